// Road traffic: a turn of 200 road cars wandering a 500-node grid network
// with junction locks and crossings among 100 people, and 20 hovering
// flyers; a route search over the 500 nodes; the level-start preparation
// of the 500 nodes. The traffic runs on from turn to turn: the grid wraps
// round, so no car ever reaches a dead end.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "search.h"
#include "thing.h"
#include "vehtraffic.h"
#include "vehnav.h"

namespace {

// The grid fits the nodes' 16-bit coordinates: the last column stands at 1000 + 24 * 1200 = 29800
// and the last row at 1000 + 19 * 1200 = 23800.
constexpr int GRID_W = 25, GRID_H = 20, SPACING = 1200, ORIGIN = 1000;
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
// One element more than there are nodes, because node_at() numbers them from 1.
std::vector<TrafficNode> nodes(GRID_W * GRID_H + 1);
// Filled once by build_world(); while it is empty the world counts as not built, which lets the
// three benchmarks share one world in whatever order they run.
std::vector<s16> vehicles;

// Adding the grid size before the remainder wraps a coordinate of -1 to the far side: node_at(-1,
// 0) is 25 and node_at(0, -1) is 476.
s16 node_at(int gx, int gz) { return (s16)(1 + ((gz + GRID_H) % GRID_H) * GRID_W + (gx + GRID_W) % GRID_W); }

void build_network()
{
    // The game keeps a bare pointer into the vector, so it must not be resized after this.
    game_traffic_nodes = nodes.data();
    next_traffic_node = (u16)nodes.size();
    for (int gz = 0; gz < GRID_H; gz++)
        for (int gx = 0; gx < GRID_W; gx++) {
            TrafficNode &n = nodes[node_at(gx, gz)];
            n = TrafficNode{};
            n.X = (s16)(ORIGIN + gx * SPACING);
            n.Z = (s16)(ORIGIN + gz * SPACING);
            // Links hold negated node numbers. The corner node 1 gets -2, -26, -25 and -476, the
            // last two through the wrap, and each neighbour links back.
            n.Link[0] = (s16)-node_at(gx + 1, gz);
            n.Link[1] = (s16)-node_at(gx, gz + 1);
            n.Link[2] = (s16)-node_at(gx - 1, gz);
            n.Link[3] = (s16)-node_at(gx, gz - 1);
            if ((gx + gz) % 3 == 0)
                n.Flags |= TNF_STOP_A;
            if ((gx * 7 + gz) % 11 == 0)
                n.Flags |= TNF_CROSSING;
            if ((gx + 2 * gz) % 5 == 0)
                n.LinkFlags[1] = TLF_GIVE_WAY;
        }
}

s16 new_thing_at(u8 type, u8 subtype, s32 mx, s32 mz)
{
    s16 i = get_new_thing();
    Thing *p = &things[i];
    p->Type = type;
    p->SubType = subtype;
    p->SelfIndex = i;
    p->X = mx << 8;
    p->Z = mz << 8;
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(i);
    return i;
}

void build_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_search_spiral();
    init_things();
    ingame.Flags = 0;
    next_local_mat = 1;
    lqSeed = 0x2468ACEu;
    // The nodes must be filled in before the traffic system prepares them.
    build_network();
    VNAV_init_new_traffic_system();
    vnav_size_tables();
    for (int n = 0; n < 100; n++)
        new_thing_at(TT_PERSON, 1, ORIGIN + (n * 613) % (GRID_W * SPACING), ORIGIN + (n % GRID_H) * SPACING + 60);
    // Matrix 0 is left out, and next_local_mat then stands past the last one, marking the whole
    // table as taken.
    for (u16 m = 1; m < LOCAL_MATS_COUNT; m++)
        rotate_obj(0, -512, 0, &local_mats[m]);
    next_local_mat = LOCAL_MATS_COUNT;
    for (int n = 0; n < 220; n++) {
        TqBool flyer = n >= 200;
        // The pattern repeats after 100, so cars n and n + 100 start on the same spot, and the
        // flyers hang above cars 0 to 19.
        const int gx = (n * 7) % GRID_W, gz = (n * 3) % GRID_H;
        const s32 mx = ORIGIN + gx * SPACING + 400, mz = ORIGIN + gz * SPACING;
        s16 v = new_thing_at(TT_VEHICLE, flyer ? SubTT_VEH_FLYING : SubTT_VEH_GROUND, mx, mz);
        Thing *p = &things[v];
        p->Radius = 120;
        p->Health = 3000;
        p->U.UVehicle.Heading = 512;
        // The movers turn each car's own matrix; cars share the 99 there are.
        p->U.UVehicle.MatrixIndex = (u16)(1 + n % (LOCAL_MATS_COUNT - 1));
        if (flyer) {
            p->State = VehSt_HOVER;
            set_thing_fine_y(p, FineHeight(20000));
        } else {
            p->State = VehSt_WANDER;
            // The car stands 400 units past the node behind it, a third of the way to the node
            // ahead. From the last column the node ahead is in column 0.
            p->U.UVehicle.PrevTNode = (s16)-node_at(gx, gz);
            p->U.UVehicle.TNode = (s16)-node_at(gx + 1, gz);
        }
        vehicles.push_back(v);
    }
}

void BM_TrafficTurn(benchmark::State &state)
{
    if (vehicles.empty())
        build_world();
    for (auto _ : state) {
        // The world is not restored between iterations; a slot that no longer holds a vehicle is
        // skipped, yet still counted as an item below.
        for (s16 v : vehicles)
            if (things[v].Type == TT_VEHICLE)
                process_vehicle(&things[v]);
        gameturn++;
        benchmark::ClobberMemory();
    }
    s64 driving = 0;
    for (s16 v : vehicles)
        driving += things[v].State == VehSt_WANDER;
    state.counters["wandering"] = (double)driving;
    state.SetItemsProcessed(state.iterations() * (s64)vehicles.size());
}
BENCHMARK(BM_TrafficTurn)->Unit(benchmark::kMicrosecond);

void BM_RouteSearch500(benchmark::State &state)
{
    if (vehicles.empty())
        build_world();
    s32 found = 0;
    // Because the grid wraps, a node 12 columns and 10 rows away is as far as one can be: at least
    // 22 links from the start.
    for (auto _ : state)
        found += VNAV_do((s16)-node_at(0, 0), (s16)-node_at(GRID_W / 2, GRID_H / 2), &VNAV_route);
    state.counters["route"] = VNAV_route.Count;
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RouteSearch500)->Unit(benchmark::kMicrosecond);

void BM_InitTraffic500(benchmark::State &state)
{
    if (vehicles.empty())
        build_world();
    for (auto _ : state) {
        VNAV_init_new_traffic_system();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InitTraffic500)->Unit(benchmark::kMicrosecond);

} // namespace
