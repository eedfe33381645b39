// The per-turn mission test on a full world: a mission with 100 success
// objectives (all in the bank under test, on living persons, so that every
// one is tested and none is done) and 90 fail objectives (group protection
// and person deaths that never happen), with 999 things and 1500 simple
// things in the pools.
#include <benchmark/benchmark.h>

#include <vector>

#include "campaign.h"
#include "control.h"
#include "game.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "map.h"
#include "memory_table.h"
#include "mission.h"
#include "people.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"
#include "mission_end.h"

namespace {

// Measures test_missions on a world that is built once and kept for all iterations. These vectors
// are the storage behind the game's global pointers, so they have to live as long as the process.
// Setup takes things and simple things until the allocators return 0, chains objectives to mission
// 1, and then sets the current map, level, players and mission state. A final result other than 0
// marks the run as failed.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);

// Stands in for the mission code's sound call, so the timed turns start no samples.
SampleInfo *silent_sample(s16, s16, u16, u16, u16, s8, u8) { return nullptr; }

void build_world_and_mission()
{
    // The benchmark library may call the function several times while it settles the iteration
    // count; the flag keeps the world from being built again.
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_search_spiral();
    init_things();
    ingame = InGame{};
    std::vector<s16> persons;
    for (s32 n = 0;; n++) {
        const s16 i = get_new_thing();
        if (i == 0)
            break;
        Thing *p = &things[i];
        p->Type = TT_PERSON;
        p->SubType = 3;
        p->State = WAIT;
        p->Health = 100;
        // Groups run from 1 to 30 and repeat, so the groups named by the protection objectives
        // below have living members.
        p->U.UPerson.Group = (u8)(n % 30 + 1);
        p->U.UPerson.EffectiveGroup = p->U.UPerson.Group;
        // The factor shares no divisor with 32000, so positions spread without early repeats: n =
        // 5 gives 39595 % 32000 + 256 = 7851 before the shift.
        p->X = ((n * 7919) % 32000 + 256) << 8;
        p->Z = ((n * 104729) % 32000 + 256) << 8;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
        persons.push_back(i);
    }
    for (s32 n = 0;; n++) {
        const s16 i = get_new_sthing();
        if (i == 0)
            break;
        sthings[i].Type = TT_DROPPED_ITEM;
        sthings[i].X = ((n * 613) % 32000 + 256) << 8;
        sthings[i].Z = ((n * 1499) % 32000 + 256) << 8;
        sthings[i].MapwhoPrev = sthings[i].MapwhoNext = 0;
        add_node_sthing(i);
    }
    build_same_type_headers();

    game_used_objectives = used.data();
    // Numbering starts at 1 because the cleared mission's heads hold 0, and the first objective of
    // a chain takes that 0 as its Next.
    next_used_objective = 1;
    next_mission = 2;
    Mission &m = mission_list[1];
    m = Mission{};
    m.MapNo = 1;
    m.LevelNo = 1;
    // Pushes at the front, so a chain runs from the newest objective to the oldest. The success
    // objectives take 1 to 100 and the fail ones 101 to 190, which leaves the heads at 100 and
    // 190.
    auto add = [&](u16 *p_head, u16 type, s16 target, u8 bank) {
        const u16 i = next_used_objective++;
        Objective &o = used[i];
        o = Objective{};
        o.Type = type;
        o.Map = 1;
        o.Level = 1;
        o.Thing = target;
        o.Bank = bank;
        o.Arg2 = 1;
        o.Next = *p_head;
        *p_head = i;
    };
    for (s32 k = 0; k < 100; k++)
        add(&m.SuccessHead, GAME_OBJ_P_DEAD, persons[(size_t)k * 7 % persons.size()], 0);
    // Odd k protects a group, even k watches a person, and every third goes to bank 3. For
    // example, k = 3 is group 4 in bank 3, and k = 4 is person 44 in bank 0.
    for (s32 k = 0; k < 90; k++)
        add(&m.FailHead, k % 2 ? GAME_OBJ_PROTECT_G : GAME_OBJ_P_DEAD,
            k % 2 ? (s16)(k % 30 + 1) : persons[(size_t)k * 11 % persons.size()], (u8)(k % 3 == 0 ? 3 : 0));
    current_map = 1;
    current_level = 1;
    ingame.CurrentMission = 1;
    clear_mission_state_slots();
    set_mission_state_using_state_slot(1, 0);
    local_player_no = 0;
    playable_agents = 4;
    for (s32 a = 0; a < 4; a++)
        players[0].Agents[a] = (u32)persons[(size_t)a];
    players[0].ControlledThing[0] = (u32)persons[0];
    for (s32 b = 0; b < 15; b++)
        ingame.Scanner.BigBlip[b] = ScannerBlip{.X = (b * 2000 + 3000) << 8, .Z = (b * 1500 + 2000) << 8, .Colour = 0, .Period = 4, .Speed = 0, .Counter = 0};
    mission_calls.play_sample = silent_sample;
    init_mission_states();
}

void BM_TestMissions(benchmark::State &state)
{
    build_world_and_mission();
    s16 r = 0;
    for (auto _ : state) {
        r = test_missions(0);
        benchmark::DoNotOptimize(r);
    }
    if (r != 0)
        state.SkipWithError("the benchmark mission was decided");
}
BENCHMARK(BM_TestMissions);

} // namespace
