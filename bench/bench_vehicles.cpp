// One turn of 100 vehicles on a 128 x 128 map: road cars with passengers
// driving among 300 people and some mines, a few flyers, some cars burning
// and some wrecks falling. Every iteration starts from the same world.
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
#include "bench_things.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
// Copies of the finished world, taken at the end of build_world() and put back before each timed
// turn.
std::vector<u8> heap_snapshot;
std::vector<MapElement> grid_snapshot;
LocalMat mats_snapshot[LOCAL_MATS_COUNT];
std::vector<s16> vehicles;


void build_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_search_spiral();
    init_things();
    ingame.Flags = GamF_ExplodeFaces;
    next_local_mat = 1;
    lqSeed = 0x13579BDu;
    // People walking along the roads.
    for (int n = 0; n < 100; n++)
        new_thing_at(TT_PERSON, 1, 1000 + (n * 311) % 30000, 1000 + (n % 10) * 3000 + 40);
    for (int n = 0; n < 100; n++) {
        // Ten roads along X, ten cars on each.
        const s32 mx = 1200 + (n % 10) * 3000, mz = 1000 + (n / 10) * 3000;
        u8 subtype = 40;
        s16 state = 17;
        // Five cars (7, 27, 47, 67, 87) match this test and four (11, 36, 61, 86) the next. The
        // sets do not overlap, so neither overrides the other's state.
        if (n % 20 == 7)
            subtype = 50, state = 58;
        if (n % 25 == 11)
            state = 69;
        s16 v = new_thing_at(TT_VEHICLE, subtype, mx, mz);
        Thing *p = &things[v];
        p->State = state;
        p->Radius = 120;
        p->Health = 30000;
        p->Speed = 600;
        p->U.UVehicle.ReqdSpeed = 600;
        p->U.UVehicle.Heading = 512;
        // Turn rates run from -2 to 2, so neighbours on a road steer differently.
        p->U.UVehicle.TurnRate = (s16)((n % 5) - 2);
        if (n % 9 == 4)
            p->U.UVehicle.TrafficFlags = VehTF_BURNING;
        if (state == 69)
            set_thing_fine_y(p, FineHeight(400000));
        const u16 m = next_local_mat++;
        rotate_obj(0, -512, 0, &local_mats[m]);
        p->U.UVehicle.MatrixIndex = m;
        // Two passengers each.
        for (int k = 0; k < 2; k++) {
            // The passenger is made at the car's own position and then moved into it; with the
            // walkers this gives 300 people.
            s16 q = new_thing_at(TT_PERSON, 1, mx, mz);
            person_clear_route_and_teleport_to_vehicle(p, &things[q]);
        }
        vehicles.push_back(v);
    }
    for (int n = 0; n < 40; n++) {
        // Mines come from the separate pool of simple things, with its own allocator and link
        // call.
        s16 m = get_new_sthing();
        SimpleThing *p = &sthings[m];
        p->Type = TT_MINE;
        p->SubType = 12;
        p->Timer1 = 999;
        p->X = (2000 + n * 700) << 8;
        p->Z = (1000 + (n % 10) * 3000) << 8;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_sthing(m);
    }
    // Taken last, so that the copies hold every link, passenger and matrix set up above.
    heap_snapshot = heap;
    grid_snapshot = grid;
    std::memcpy(mats_snapshot, local_mats, sizeof(local_mats));
}

void BM_VehicleTurn(benchmark::State &state)
{
    if (vehicles.empty())
        build_world();
    for (auto _ : state) {
        // Putting the world back is kept out of the measured time.
        state.PauseTiming();
        // The bytes are copied into the existing buffers, because the game's pointers refer to
        // that storage.
        std::memcpy(heap.data(), heap_snapshot.data(), heap.size());
        std::memcpy(grid.data(), grid_snapshot.data(), grid.size() * sizeof(MapElement));
        std::memcpy(local_mats, mats_snapshot, sizeof(local_mats));
        // The turn counter is reset separately, as it is not part of the restored buffers.
        gameturn = 1;
        state.ResumeTiming();
        for (s16 v : vehicles)
            if (things[v].Type == TT_VEHICLE)
                process_vehicle(&things[v]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (s64)vehicles.size());
}
BENCHMARK(BM_VehicleTurn)->Unit(benchmark::kMicrosecond);

} // namespace
