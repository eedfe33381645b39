// People at a full pool: one turn of process_things over 996 persons of mixed
// types in mixed states and flags (scripts, insanity, fleeing, persuasion,
// blocked movement, agents), the later People modules being their stand-ins.
#include <benchmark/benchmark.h>

#include <vector>

#include "command.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "thing_process.h"
#include "people_danger.h"
#include "people_protect.h"
#include "pathfind.h"
#include "control.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Command> commands;

void build_people_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    commands.resize((size_t)get_memory_ptr_allocated_count((void **)&game_commands));
    game_commands = commands.data();
    for (size_t i = 1; i + 1 < commands.size(); i++) {
        commands[i].Next = (u16)(i + 1);
        commands[i].Flags = (i % 3 == 0) ? (u32)CMDF_HAS_UNTIL : 0u;
    }
    init_search_spiral();
    init_things();
    ingame.Flags = GamF_ExplodeFaces;
    execute_commands = 1;
    static const s32 types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (s32 n = 0;; n++) {
        s32 mx = (n * 7919) % 32000 + 256, mz = (n * 104729) % 32000 + 256;
        Thing *p = new_sim_person(mx, AltHeight(0), mz, types[n % 15]);
        if (p == nullptr)
            break;
        TngUPerson &u = p->U.UPerson;
        u.ComHead = u.ComCur = (s16)(1 + n % 2000);
        u.Mood = (s16)(n % 90 - 45);
        switch (n % 10) {
        case 0: p->State = WAIT; break;
        case 1: p->State = GOTO_POINT; break;
        case 2:
            p->Flag2 |= PF2_INSANE;
            u.BumpCount = 200;
            u.Timer2 = (s16)(n & 1);
            break;
        case 3: p->Flag |= PF_FLEEING; break;
        case 4: p->Flag |= PF_PERSUADED; break;
        case 5: u.BumpCount = 7; break;
        case 6: p->Flag |= PF_PLAYER_AGENT; break;
        case 7: p->Flag2 |= PF2_INDOORS | PF2_TEMP_PATH; break;
        case 8: u.Target2 = 1; break;
        default: p->State = BOMB_BUILDING; break;
        }
    }
}

void BM_process_things_full_pool_of_persons(benchmark::State &state)
{
    build_people_world();
    for (auto _ : state) {
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    state.counters["persons"] = things_used;
}
BENCHMARK(BM_process_things_full_pool_of_persons)->Unit(benchmark::kMicrosecond);

void BM_new_sim_person_and_remove(benchmark::State &state)
{
    build_people_world();
    s16 victim = things_used_head;
    for (auto _ : state) {
        delete_node(&things[victim]);
        remove_thing(victim);
        Thing *p = new_sim_person(5000, AltHeight(0), 5000, 7);
        victim = p->SelfIndex;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_new_sim_person_and_remove)->Unit(benchmark::kNanosecond);

// A street of 300 persons: 150 wanderers on painted rows, 40 fleeing, 12
// protectors of 4 protected persons, 94 standing civilians, and 30 weapon
// items lying about; the turn is the whole of process_things.
void build_street_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    commands.assign((size_t)get_memory_ptr_allocated_count((void **)&game_commands), Command{});
    game_commands = commands.data();
    commands[1].Type = TNG_CMD_WAND_TIME;
    commands[1].Time = 9999;
    for (auto &m : grid)
        m = MapElement{};
    for (s32 x = 0; x < MAP_TILE_WIDTH; x++)
        for (s32 z : {40, 44, 48, 52})
            grid[(size_t)(z * MAP_TILE_WIDTH + x)].Flags2 = (u8)(0x10 | ((z % 8 == 0 ? 2 : 6) << 5));
    init_search_spiral();
    init_things();
    init_my_paths();
    ingame.Flags = GamF_ExplodeFaces;
    execute_commands = 1;
    playable_agents = 4;
    for (s32 n = 0; n < 300; n++) {
        const s32 mx = 2000 + (n % 30) * 200, mz = 10000 + (n / 30) * 180;
        Thing *p = new_sim_person(mx, AltHeight(0), mz, (n % 3 == 2) ? 5 : 4);
        if (p == nullptr)
            break;
        TngUPerson &u = p->U.UPerson;
        p->Radius = 40;
        u.Angle = (u8)(n & 7);
        if (n < 150) {
            p->State = WANDER;
            u.ComHead = u.ComCur = 1;
            u.StartTimer2 = 20;
        } else if (n < 190) {
            make_peep_flee(n & 1 ? 100 : -100, 37, p);
            u.SpecialTimer = 200; // keeps fleeing through the measurement
        } else if (n < 206) {
            // Four protected persons, each with three protectors.
            const s32 k = n - 190;
            if (k % 4 != 0)
                make_peep_protect_peep(p, &things[p->SelfIndex - k % 4]);
        }
    }
    for (s32 n = 0; n < 30; n++)
        create_item(2100 + n * 190, AltHeight(0), 9900, 1004, (u16)(1 + n % 5));
    build_same_type_headers();
}

void BM_street_turn_of_300_persons(benchmark::State &state)
{
    build_street_world();
    for (auto _ : state) {
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    state.counters["persons"] = things_used;
}
BENCHMARK(BM_street_turn_of_300_persons)->Unit(benchmark::kMicrosecond);

// Gunfire heard by 400 persons standing in the 9 x 9 cells around it.
void BM_alert_peeps_400_persons(benchmark::State &state)
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    for (auto &m : grid)
        m = MapElement{};
    init_search_spiral();
    init_things();
    for (s32 n = 0; n < 400; n++) {
        Thing *p = new_sim_person(10000 - 1100 + (n % 20) * 115, AltHeight(0), 10000 - 1100 + (n / 20) * 115, n % 4 ? 4 : 6);
        if (p == nullptr)
            break;
        p->U.UPerson.EffectiveGroup = (u8)(n % 4 ? 5 : 11);
        // Already fleeing: each turn of the loop sees the same crowd.
        p->Flag |= PF_FLEEING;
    }
    Thing *shooter = new_sim_person(9000, AltHeight(0), 9000, 1);
    build_same_type_headers();
    for (auto _ : state) {
        alert_peeps(10000, AltHeight(0), 10000, shooter);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_alert_peeps_400_persons)->Unit(benchmark::kMicrosecond);

} // namespace
