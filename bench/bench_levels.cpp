// Level loading and objective tests: a full level (996 things of mixed kinds,
// 3,000 commands, 20 objectives) read from memory with its fix-ups over
// fresh pools, and one objective test per kind.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "command.h"
#include "engine_records.h"
#include "fx_level.h"
#include "game.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"

namespace {

// Times the reading of a generated level and the test of single objectives. The vectors here back
// the game's pools and tables; `setup_world` attaches them and `reset_world` empties the pools for
// a new load. `full_level` builds the level's bytes once per call, and both benchmarks feed them
// to `load_level_pc_fixed`. The objective benchmark then keeps that one loaded world for all
// types.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<ColColumn> columns(16);
std::vector<u8> nstart(2400);
std::vector<Command> cmds(3100);
std::vector<Objective> lvl(LEVEL_OBJECTIVES_COUNT);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);
std::vector<Objective> objvs(OBJECTIVES_COUNT);
std::vector<LevelMisc> miscs(LEVEL_MISCS_COUNT);

// Only attaches storage and sets the current map and level; a world loaded earlier keeps its
// contents, which the objective benchmark relies on.
void setup_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_col_columns = columns.data();
    game_col_columns_limit = (u32)columns.size();
    nstart_ani = nstart.data();
    nstart_ani_end = nstart.data() + nstart.size();
    game_commands = cmds.data();
    game_commands_limit = (u32)cmds.size();
    game_used_lvl_objectives = lvl.data();
    game_used_objectives = used.data();
    game_objectives = objvs.data();
    game_level_miscs = miscs.data();
    init_search_spiral();
    current_map = 1;
    current_level = 1;
}

// Puts the map, things, commands and matrix counter back to their start, so that one load does not
// add to the last.
void reset_world()
{
    std::memset(grid.data(), 0, grid.size() * sizeof(MapElement));
    init_things();
    init_commands();
    next_local_mat = 1;
}

FxBytes full_level()
{
    FxLevel lv;
    lv.Version = 18;
    for (int i = 0; i < 996; i++) {
        FxLevelThing t;
        // Spreads the things over 1000 to 30999 on both axes, which fits 16 bits. Thing i = 5 gets
        // mx = 39595 % 30000 + 1000 = 10595.
        s32 mx = (i * 7919) % 30000 + 1000, mz = (i * 104729) % 30000 + 1000;
        // Vehicles are i = 0, 11, up to 990, which makes 91 of them; the other 905 things are
        // persons.
        if (i % 11 == 0 && i / 11 < 99) {
            t.Rec = fx_level_vehicle((s16)(i + 1), (u16)i, mx, mz, 1);
            // An identity matrix, with 1 << 14 standing for one.
            t.Matrix = {1 << 14, 0, 0, 0, 1 << 14, 0, 0, 0, 1 << 14};
        } else {
            t.Rec = fx_level_person((s16)(i + 1), (u16)i, (u8)(i % 32), mx, mz, (u8)(1 + i % 4));
            // Gives each person a different first command: i = 1 starts at 4 and i = 2 at 7.
            t.Rec.U.UPerson.ComHead = (s16)(1 + (i * 3) % 2997);
        }
        lv.Things.push_back(t);
    }
    lv.Commands.resize(3000);
    // Command 0 stays empty, since a `Next` of 0 ends a chain. Chains end where c % 3 is 2, so a
    // person who starts at 4 runs 4, then 5, and stops.
    for (int c = 1; c < 3000; c++) {
        Command &cmd = lv.Commands[c];
        cmd.Type = (c % 2) ? TNG_CMD_WAND_TIME : TNG_CMD_GO_TO_POINT;
        cmd.Time = 100;
        cmd.Arg1 = 2;
        cmd.X = (s16)(1000 + c);
        cmd.Z = (s16)(2000 + c);
        cmd.Next = (u16)((c % 3 == 2 || c + 1 >= 3000) ? 0 : c + 1);
    }
    lv.Objectives.resize(LEVEL_OBJECTIVES_COUNT);
    for (int o = 1; o < LEVEL_OBJECTIVES_COUNT; o++) {
        Objective &ob = lv.Objectives[o];
        ob.Type = (u16)((o % 2) ? GAME_OBJ_P_DEAD : GAME_OBJ_ALL_G_ARRIVES);
        ob.Map = 1;
        ob.Level = 1;
        ob.Thing = (s16)(o % 2 ? o * 10 : o);
        // Matches the thing that the odd objectives name: objective 3 names thing 30, built from i
        // = 29 with unique number 29.
        ob.UniqueID = (u16)(o * 10 - 1);
        ob.Radius = 4;
    }
    return fx_level_bytes(lv);
}

void BM_LoadFullLevel(benchmark::State &state)
{
    setup_world();
    FxBytes bytes = full_level();
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing is kept out of the measured time.
        reset_world();
        state.ResumeTiming();
        s32 v = load_level_pc_fixed(std::span<const u8>(bytes), "bench.dat", 0, 1);
        benchmark::DoNotOptimize(v);
    }
    state.counters["things"] = things_used;
    state.counters["commands"] = next_command;
}
BENCHMARK(BM_LoadFullLevel)->Unit(benchmark::kMicrosecond);

void BM_TestObjective(benchmark::State &state)
{
    setup_world();
    // The library calls this function many times, for each type and while it settles the number of
    // runs, so the level is loaded on the first call only.
    static bool loaded = false;
    if (!loaded) {
        reset_world();
        FxBytes bytes = full_level();
        load_level_pc_fixed(std::span<const u8>(bytes), "bench.dat", 0, 1);
        loaded = true;
    }
    u16 type = (u16)state.range(0);
    // Makes the new objective take the first slot again instead of using up the table.
    next_used_objective = 1;
    u16 i = add_used_objective(1, 1);
    Objective &o = game_used_objectives[i];
    o.Type = type;
    // Number 12 belongs to the level record with i = 11, a vehicle; the time type gets a large
    // number instead.
    o.Thing = (type == GAME_OBJ_TIME) ? 30000 : 12;
    o.Arg2 = 2;
    o.X = 16000;
    o.Z = 16000;
    o.Radius = 8;
    for (auto _ : state) {
        // Cleared before each test, so that a result stored by one run does not carry over to the
        // next.
        o.Status = 0;
        benchmark::DoNotOptimize(test_objective(i, 0));
    }
    state.SetLabel(objective_type_name(type));
}
BENCHMARK(BM_TestObjective)->DenseRange(0, GAME_OBJ_TYPES_COUNT - 1);

} // namespace
