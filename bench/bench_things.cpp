// The thing world at full pools: one turn of process_things over 999 things
// and 1496 simple things of mixed kinds spread over the map (the handlers of
// the subsystems still to be written are their stand-ins), and the spiral,
// list and cell searches around a point.
#include <benchmark/benchmark.h>

#include <vector>

#include "command.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"

namespace {

// Fills both thing pools once, then times the whole turn, the rebuilding of the type lists and
// several searches over that world. Nothing restores it between benchmarks: the full-turn one
// moves it on, and those that run later search whatever state it left. Each benchmark calls
// build_full_world first, and only the first call in a process does any work.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);

// The sign of idx picks the pool: positive for things, negative for simple things. Callers never
// pass 0, which is what the allocators return when they run out.
void place(s16 idx, s32 n)
{
    // Spread over the map with a fixed pattern.
    s32 mx = (n * 7919) % 32000 + 256;
    // For n = 1 the position is (8175, 8985). Both coordinates stay within 256 to 32255, and n
    // stays small enough for the product to fit in 32 bits.
    s32 mz = (n * 104729) % 32000 + 256;
    if (idx > 0) {
        things[idx].X = mx << 8;
        things[idx].Z = mz << 8;
        things[idx].MapwhoPrev = things[idx].MapwhoNext = 0;
        // The position is stored and the links cleared first, because the node is filed by the
        // tile it stands on.
        add_node_thing(idx);
    } else {
        sthings[idx].X = mx << 8;
        sthings[idx].Z = mz << 8;
        sthings[idx].MapwhoPrev = sthings[idx].MapwhoNext = 0;
        add_node_sthing(idx);
    }
}

void build_full_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_search_spiral();
    init_things();
    ingame.Flags = GamF_ExplodeFaces;
    execute_commands = 1;
    static const u8 thing_kinds[][2] = {
        {TT_PERSON, 3}, {TT_PERSON, 1}, {TT_VEHICLE, 40}, {TT_VEHICLE, 54}, {TT_BUILDING, 1},
        {TT_BUILDING, 32}, {TT_MINE, 48}, {TT_RAZOR_WIRE, 0}, {TT_UNKN35, 0},
    };
    s32 n = 0;
    // Allocating until 0 comes back drains the free things, whatever their number; the kinds
    // repeat every nine.
    for (;; n++) {
        s16 i = get_new_thing();
        if (i == 0)
            break;
        const u8 *k = thing_kinds[n % 9];
        things[i].Type = k[0];
        things[i].SubType = k[1];
        things[i].U.UPerson.Group = (u8)(n % 32);
        place(i, n);
    }
    // The last three slots are taken by index, after the allocator has run out.
    for (s16 i = 997; i <= 999; i++, n++) {
        func_75ef8(i);
        things[i].Type = TT_PERSON;
        place(i, n);
    }
    static const u8 sthing_kinds[] = {TT_STATIC, TT_DROPPED_ITEM, TT_SMOKE_GENERTR, TT_INTELLIG_DOOR, TT_SOUL,
        TT_CARRIED_ITEM};
    for (s32 m = 0;; m++) {
        s16 i = get_new_sthing();
        if (i == 0)
            break;
        sthings[i].Type = sthing_kinds[m % 6];
        sthings[i].U.UEffect.Carrier = 1;
        // Since n already counts the things placed, the simple things carry on the position
        // pattern instead of starting on top of the things.
        place(i, n + m);
    }
}

// Each pass continues from the world the previous one left, with the turn counter advanced by
// hand. The counters report how many things remain in use after the last pass.
void BM_process_things_full_world(benchmark::State &state)
{
    build_full_world();
    for (auto _ : state) {
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    state.counters["things"] = things_used;
    state.counters["sthings"] = sthings_used;
}
BENCHMARK(BM_process_things_full_world)->Unit(benchmark::kMicrosecond);

void BM_build_same_type_headers(benchmark::State &state)
{
    build_full_world();
    for (auto _ : state) {
        build_same_type_headers();
        benchmark::DoNotOptimize(same_type_head[1]);
    }
}
BENCHMARK(BM_build_same_type_headers)->Unit(benchmark::kMicrosecond);

// A search that finds nothing visits every candidate: the worst case.
void BM_spiral_search_miss(benchmark::State &state)
{
    build_full_world();
    s32 r = (s32)state.range(0);
    ThingFilterParams params = {0, 0, 0, 0};
    for (auto _ : state) {
        // No person is given subtype 99 by the set-up, so the search cannot end early on a match.
        s16 found = find_thing_type_within_circle_with_bfilter(16000, 16000, r, TT_PERSON, 99,
            bfilter_match_all, &params);
        benchmark::DoNotOptimize(found);
    }
}
// With tiles of 256 units, these radii are 0, 4 and 15 tiles.
BENCHMARK(BM_spiral_search_miss)->Arg(0)->Arg(1024)->Arg(3840)->Unit(benchmark::kMicrosecond);

void BM_spiral_nearest(benchmark::State &state)
{
    build_full_world();
    s32 r = (s32)state.range(0);
    ThingFilterParams params = {0, 0, 0, 0};
    for (auto _ : state) {
        s16 found = find_thing_type_within_circle_with_mfilter(16000, 16000, r, TT_STATIC, -1,
            mfilter_nearest, &params);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_spiral_nearest)->Arg(1024)->Arg(3840)->Unit(benchmark::kMicrosecond);

void BM_same_type_list_search(benchmark::State &state)
{
    build_full_world();
    // The type lists are rebuilt before timing, since earlier turns may have changed which things
    // exist.
    build_same_type_headers();
    ThingFilterParams params = {0, 0, 0, 0};
    for (auto _ : state) {
        // The circle takes in nearly the whole area where things are placed: its edges lie at most
        // 16255 units from the centre along an axis, and only the corners fall outside 20000.
        s16 found = find_thing_type_within_circle_with_mfilter(16000, 16000, 20000, TT_PERSON, -1,
            mfilter_nearest, &params);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_same_type_list_search)->Unit(benchmark::kMicrosecond);

void BM_cell_search(benchmark::State &state)
{
    build_full_world();
    ThingFilterParams params = {0, 0, 0, 0};
    s16 tx = 0;
    for (auto _ : state) {
        // The search point is the middle of the tile: tx = 5 gives X = 5 * 256 + 128 = 1408.
        s16 found = find_thing_on_mapwho_tile_within_circle_with_bfilter(tx, 64, tx * 256 + 128, 64 * 256 + 128,
            256, TT_PERSON, 99, bfilter_match_all, &params);
        benchmark::DoNotOptimize(found);
        // The mask wraps 127 to 0, so the passes walk along row 64 and mix crowded tiles with
        // empty ones.
        tx = (tx + 1) & 127;
    }
}
BENCHMARK(BM_cell_search)->Unit(benchmark::kNanosecond);

} // namespace
