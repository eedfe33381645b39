// One turn of 20 tanks with turrets driving among 300 statics and 50 people,
// and 20 road cars pulling in to park. Every iteration starts from the same
// world.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "search.h"
#include "thing.h"
#include "vehicle.h"
#include "vehtraffic.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<TrafficNode> tnodes(4);
std::vector<u8> heap_snapshot;
std::vector<MapElement> grid_snapshot;
LocalMat mats_snapshot[LOCAL_MATS_COUNT];
std::vector<s16> movers;

s16 new_thing_at(u8 type, u8 subtype, s32 mx, s32 mz)
{
    s16 i = get_new_thing();
    Thing *p = &things[i];
    p->Type = type;
    p->SubType = subtype;
    p->SelfIndex = i;
    p->X = mx << 8;
    p->Z = mz << 8;
    p->Y = 0;
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(i);
    return i;
}

s16 with_matrix(s16 i, s16 heading)
{
    const u16 m = next_local_mat++;
    rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
    things[i].U.UVehicle.MatrixIndex = m;
    things[i].U.UVehicle.Heading = heading;
    return i;
}

void build_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_traffic_nodes = tnodes.data();
    next_traffic_node = 1;
    init_search_spiral();
    init_things();
    next_local_mat = 1;
    lqSeed = 0x13579BDu;
    for (int n = 0; n < 50; n++)
        new_thing_at(TT_PERSON, 1, 1000 + (n * 577) % 30000, 1000 + (n % 10) * 3000 + 200);
    for (int n = 0; n < 300; n++) {
        s16 s = get_new_sthing();
        SimpleThing *p = &sthings[s];
        p->Type = 1;
        p->StartFrame = (u16)(n % 3 ? 1004 : 1003);
        p->X = (1500 + (n * 97) % 30000) << 8;
        p->Z = (1000 + (n % 10) * 3000) << 8;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_sthing(s);
    }
    for (int n = 0; n < 20; n++) {
        const s32 mx = 1200 + (n % 10) * 3000, mz = 1000 + (n / 10) * 3000;
        s16 t = with_matrix(new_thing_at(TT_VEHICLE, SubTT_VEH_TANK, mx, mz), 512);
        Thing *p = &things[t];
        p->State = VehSt_GOTO_LOC;
        p->Radius = 200;
        p->Health = 30000;
        p->Speed = 400;
        p->U.UVehicle.DestX = (s16)(mx + 2500);
        p->U.UVehicle.DestZ = (s16)(mz + 300);
        s16 g = get_new_thing();
        things[g].Type = TT_VEH_TURRET;
        things[g].SelfIndex = g;
        with_matrix(g, 0);
        p->U.UVehicle.Turret = g;
        p->PTarget = (u32)(1 + n);   // one of the people
        movers.push_back(t);
    }
    for (int n = 0; n < 20; n++) {
        s16 c = with_matrix(new_thing_at(TT_VEHICLE, SubTT_VEH_GROUND, 2000 + n * 1400, 20000), 512);
        Thing *p = &things[c];
        p->State = VehSt_PULLING_IN;
        p->Radius = 120;
        p->Health = 1000;
        p->Speed = 300;
        p->U.UVehicle.StopCount = 17;
        p->U.UVehicle.StopHeading = 512;
        p->U.UVehicle.SideDZ = 20;
        movers.push_back(c);
    }
    heap_snapshot = heap;
    grid_snapshot = grid;
    std::memcpy(mats_snapshot, local_mats, sizeof(local_mats));
}

void BM_TanksAndParkingTurn(benchmark::State &state)
{
    if (movers.empty())
        build_world();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(heap.data(), heap_snapshot.data(), heap.size());
        std::memcpy(grid.data(), grid_snapshot.data(), grid.size() * sizeof(MapElement));
        std::memcpy(local_mats, mats_snapshot, sizeof(local_mats));
        gameturn = 1;
        state.ResumeTiming();
        for (s16 v : movers)
            if (things[v].Type == TT_VEHICLE)
                process_vehicle(&things[v]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (s64)movers.size());
}
BENCHMARK(BM_TanksAndParkingTurn)->Unit(benchmark::kMicrosecond);

} // namespace
