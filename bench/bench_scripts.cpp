// Scripted people: one turn of process_things over 500 persons running
// level scripts (group waits over 30-member groups, walkers whose
// GO_TO_POINT carries a three-condition UNTIL run, WAIT_TIME loops), and one
// group test walking a group of a full pool.
#include <benchmark/benchmark.h>

#include <vector>

#include "command.h"
#include "game.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "thing.h"
#include "thing_process.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Command> commands(4000);

// Takes a command slot, clears what an earlier use left in it and links it behind prev. A prev of
// 0 starts a new chain, so index 0 never counts as a predecessor here.
u16 add_command(u8 type, u16 prev)
{
    u16 c = get_new_command();
    game_commands[c] = Command{};
    game_commands[c].Type = type;
    if (prev != 0)
        game_commands[prev].Next = c;
    return c;
}

// Both benchmarks share the static buffers, so each run clears the grid and starts the pools
// again. The pointers have to be set before the init calls that work on them.
void world_start()
{
    game_user_heap = heap.data();
    for (MapElement &m : grid)
        m = MapElement{};
    game_my_big_map = grid.data();
    game_commands = commands.data();
    game_commands_limit = (u32)commands.size();
    init_commands();
    init_search_spiral();
    init_things();
    init_my_paths();
    thing_groups_clear_all_actions();
    ingame.Flags = GamF_ExplodeFaces;
    execute_commands = 1;
    gameturn = 0;
}

void build_scripted_world()
{
    world_start();
    for (s32 n = 0; n < 500; n++) {
        // Places people 300 apart in rows of 25: person 499 has column 24 and row 19, which gives
        // mx 9200 and mz 7700.
        s32 mx = 2000 + (n % 25) * 300, mz = 2000 + (n / 25) * 300;
        Thing *p = new_sim_person(mx, AltHeight(0), mz, 4 + n % 3);
        if (p == nullptr)
            break;
        TngUPerson &u = p->U.UPerson;
        u.Group = u.EffectiveGroup = (u8)(1 + n % 17); // about 30 members each
        group_actions[u.Group].Alive++;
        u16 first = 0;
        switch (n % 3) {
        case 0: { // waits for its whole group to gather somewhere else
            first = add_command(TNG_CMD_WAIT_ALL_G_ARRIVE, 0);
            Command &c = game_commands[first];
            // The meeting point (100, 100) is far from the crowd, whose coordinates start at 2000.
            c.OtherThing = u.Group;
            c.X = 100;
            c.Z = 100;
            c.Arg1 = 4;
            break;
        }
        case 1: { // walks to and fro until one of three conditions holds
            first = add_command(TNG_CMD_GO_TO_POINT, 0);
            game_commands[first].X = (s16)(mx + 1200);
            game_commands[first].Z = (s16)mz;
            // CMDF_HAS_UNTIL says that a condition follows. The first two conditions carry it as
            // well, and the third has only CMDF_IS_UNTIL, which ends the run.
            game_commands[first].Flags = CMDF_HAS_UNTIL;
            u16 u1 = add_command(TNG_CMD_UNTIL_TIME, first);
            game_commands[u1].Time = 9000;
            game_commands[u1].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
            u16 u2 = add_command(TNG_CMD_UNTIL_MEM_G_NEAR, u1);
            // Names the next group, wrapping at the end: group 16 gives 17 and group 17 gives 1.
            game_commands[u2].OtherThing = (s16)((u.Group % 17) + 1);
            game_commands[u2].Arg1 = 1;
            game_commands[u2].Arg2 = 30;
            game_commands[u2].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
            u16 u3 = add_command(TNG_CMD_UNTIL_P_V_DEAD, u2);
            // The third condition refers to the walker himself.
            game_commands[u3].OtherThing = p->SelfIndex;
            game_commands[u3].Flags = CMDF_IS_UNTIL;
            u16 back = add_command(TNG_CMD_GO_TO_POINT, u3);
            game_commands[back].X = (s16)mx;
            game_commands[back].Z = (s16)mz;
            u16 loop = add_command(TNG_CMD_LOOP_COM, back);
            // The loop command keeps the index of the chain's first command in OtherThing, so the
            // walk out and back starts again.
            game_commands[loop].OtherThing = (s16)first;
            break;
        }
        default: { // a timed wait in a loop
            first = add_command(TNG_CMD_WAIT_TIME, 0);
            game_commands[first].Time = 40;
            u16 loop = add_command(TNG_CMD_LOOP_COM, first);
            game_commands[loop].OtherThing = (s16)first;
            break;
        }
        }
        u.ComHead = u.ComCur = (s16)first;
        p->Flag |= PF_INIT_COMMAND;
    }
    // Sixteen untimed turns take the first handling of the new commands out of the measurement. As
    // in the timed loop, gameturn is advanced by hand after each turn.
    for (s32 t = 0; t < 16; t++) {
        process_things();
        gameturn++;
    }
}

void BM_turn_of_500_scripted_persons(benchmark::State &state)
{
    build_scripted_world();
    for (auto _ : state) {
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    state.counters["persons"] = things_used;
}
BENCHMARK(BM_turn_of_500_scripted_persons)->Unit(benchmark::kMicrosecond);

void BM_group_test_over_a_full_pool_group(benchmark::State &state)
{
    world_start();
    // The call in the condition does the work: people are added at one spot until no more can be
    // made.
    while (new_sim_person(3000, AltHeight(0), 3000, 4) != nullptr) {
    }
    // Slot 0 is passed over, since index 0 stands for no thing.
    for (s16 i = 1; i < THINGS_LIMIT; i++)
        if (things[i].Type == TT_PERSON)
            things[i].U.UPerson.Group = 1;
    // Builds the lists that chain things of the same type, after the last person has been made, so
    // that they take in the whole crowd.
    build_same_type_headers();
    for (auto _ : state) {
        // Nobody here has been killed, so the number of dead stays far from the 1000 asked for.
        TqBool r = group_has_no_less_members_dead(1, 1000);
        benchmark::DoNotOptimize(r);
    }
    state.counters["members"] = things_used;
}
BENCHMARK(BM_group_test_over_a_full_pool_group)->Unit(benchmark::kMicrosecond);

} // namespace
