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
        Thing *p = new_sim_person(mx, 0, mz, types[n % 15]);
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
        Thing *p = new_sim_person(5000, 0, 5000, 7);
        victim = p->SelfIndex;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_new_sim_person_and_remove)->Unit(benchmark::kNanosecond);

} // namespace
