// One turn of 20 tanks with turrets driving among 300 statics and 50 people,
// 10 trains of four carriages (half of them running, half boarding the
// people waiting at their station) and 20 road cars pulling in to park.
// Every iteration starts from the same world.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "building.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "search.h"
#include "bench_things.h"
#include "thing.h"
#include "vehicle.h"
#include "vehtraffic.h"

namespace {

// Builds one crowded world and times a turn of its vehicles. build_world fills the heap, the map
// grid and the local matrices, lists the vehicles to drive in movers, and copies all three stores
// to snapshots. Each iteration copies them back with the clock paused, then runs process_vehicle
// over movers. The station's objects, points, faces and walk lists sit in vectors of their own,
// outside the snapshots.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<TrafficNode> tnodes(4);
std::vector<u8> heap_snapshot;
std::vector<MapElement> grid_snapshot;
LocalMat mats_snapshot[LOCAL_MATS_COUNT];
std::vector<s16> movers;

// Gives the thing the next free matrix, turned by the negated heading, and returns the same index
// so that calls can wrap new_thing_at. The world takes 100 matrices this way: 40 for tanks and
// turrets, 20 for cars and 40 for carriages.
s16 with_matrix(s16 i, s16 heading)
{
    const u16 m = next_local_mat++;
    rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
    things[i].U.UVehicle.MatrixIndex = m;
    things[i].U.UVehicle.Heading = heading;
    return i;
}

// One station: an object with a flat quad (face 1, the boarding face, whose
// walk list names face 2, the exit face).
std::vector<Object> objs(2);
// Entry 0 stays unused in these arrays, so eight points need nine entries and two faces need
// three.
std::vector<ObjectPoint> pts(9);
std::vector<ObjectFace4> quads(3);
std::vector<WalkHeader> walk_heads(2);
std::vector<s16> walk_list(2);

void build_station()
{
    game_objects = objs.data();
    game_objects_limit = (u32)objs.size();
    game_object_points = pts.data();
    game_object_points_limit = (u32)pts.size();
    game_object_faces4 = quads.data();
    game_object_faces4_limit = (u32)quads.size();
    objs[1].MapX = 1000;
    objs[1].MapZ = 27000;
    for (int f = 0; f < 2; f++) {
        // The bits of c choose the corner, and face f owns points 1 + 4f to 4 + 4f. For f = 1 and
        // c = 3 that is point 8, at X = 512 and Z = 256.
        for (int c = 0; c < 4; c++) {
            pts[1 + 4 * f + c].X = (s16)(256 * f + ((c & 1) ? 256 : 0));
            pts[1 + 4 * f + c].Z = (s16)((c & 2) ? 256 : 0);
            quads[1 + f].PointNo[c] = (u16)(1 + 4 * f + c);
        }
        quads[1 + f].Object = 1;
    }
    next_object = 2;
    next_object_point = 9;
    next_object_face4 = 3;
    game_walk_headers = walk_heads.data();
    game_walk_items = walk_list.data();
    walk_heads[1] = {1, 1};
    // Faces are named by negated numbers here, so -2 stands for face 2.
    walk_list[1] = -2;
    quads[1].Dim = 1;
    next_walk_header = 2;
    next_walk_item = 2;
}

// Ten lines of eight track pieces northward, each with a train of four
// carriages: the even ones at the first piece running, the odd ones
// standing at the far end taking people on.
void build_trains()
{
    for (int n = 0; n < 10; n++) {
        const s32 x = 1600 + n * 3000;
        s16 piece[8];
        for (int k = 0; k < 8; k++)
            piece[k] = new_thing_at(TT_BUILDING, SubTT_BLD_TRAIN_TRACK, x, 29000 - 1024 * k);
        for (int k = 0; k < 8; k++) {
            // Link A leads to the next piece north and link B to the one before; 0 ends the line
            // at either end.
            things[piece[k]].U.UObject.ChainLinkA = k < 7 ? piece[k + 1] : 0;
            things[piece[k]].U.UObject.ChainLinkB = k > 0 ? piece[k - 1] : 0;
            things[piece[k]].U.UObject.StationFace1 = 1;
            things[piece[k]].U.UObject.StationFace2 = 2;
        }
        const TqBool boarding = n & 1;
        // A boarding train starts at Z = 29000 - 7168 = 21832 and a running one at 29000, with
        // carriages 550 units apart behind that.
        const s32 z0 = boarding ? 29000 - 1024 * 7 : 29000;
        s16 prev = 0;
        for (int c = 0; c < 4; c++) {
            s16 t = with_matrix(new_thing_at(TT_VEHICLE, SubTT_VEH_TRAIN, x, z0 + 550 * c), 1024);
            Thing *p = &things[t];
            p->Radius = 150;
            p->Health = 30000;
            // Only the leading carriage of a standing train boards; the three behind it wait.
            p->State = boarding ? (c == 0 ? VehSt_TRAIN_BOARD : VehSt_TRAIN_WAIT) : VehSt_TRAIN_RUN;
            p->Speed = p->U.UVehicle.ReqdSpeed = boarding ? 0 : 1350;
            p->U.UVehicle.TNode = boarding ? piece[2] : piece[1];
            p->U.UVehicle.TrainBoardFace = boarding ? 1 : 0;
            p->U.UVehicle.TrainExitFace = boarding ? 2 : 0;
            p->U.UVehicle.BoardTimer = 50;
            if (boarding)
                p->Flag |= VehF_CHAIN_BACKWARD;
            // Owner points to the carriage ahead and NextCarriage to the one behind. The first
            // carriage has prev = 0, and the test keeps the link from being written into thing 0.
            p->Owner = prev;
            if (prev != 0)
                things[prev].U.UVehicle.NextCarriage = t;
            prev = t;
            movers.push_back(t);
        }
    }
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
    // The people are created before any other thing, because the tanks below pick their targets by
    // the indices 1 to 20.
    for (int n = 0; n < 50; n++) {
        s16 p = new_thing_at(TT_PERSON, 1, 1000 + (n * 577) % 30000, 1000 + (n % 10) * 3000 + 200);
        // Every fifth waits on the station's boarding face or beside it.
        if (n % 5 == 0)
            things[p].U.UPerson.OnFace = (s16)(n % 10 ? -1 : -2);
    }
    for (int n = 0; n < 300; n++) {
        s16 s = get_new_sthing();
        SimpleThing *p = &sthings[s];
        p->Type = 1;
        p->StartFrame = (u16)(n % 3 ? 1004 : 1003);
        p->X = (1500 + (n * 97) % 30000) << 8;
        p->Z = (1000 + (n % 10) * 3000) << 8;
        // Position and links must be set before the node is added, because the thing is filed
        // under the map tile it stands on.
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
        // The largest mx is 1200 + 9 * 3000 = 28200, so the destination reaches 30700 and still
        // fits in 16 bits.
        p->U.UVehicle.DestX = (s16)(mx + 2500);
        p->U.UVehicle.DestZ = (s16)(mz + 300);
        // The turret is a thing with its own matrix, reached through its tank; it is not put in
        // movers, so the loop never processes it directly.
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
    build_trains();
    build_station();
    build_same_type_headers();
    // The snapshots come last, once every thing is placed and the type lists are built; anything
    // set up later would be lost at the first restore.
    heap_snapshot = heap;
    grid_snapshot = grid;
    std::memcpy(mats_snapshot, local_mats, sizeof(local_mats));
}

void BM_TanksTrainsAndParkingTurn(benchmark::State &state)
{
    if (movers.empty())
        build_world();
    for (auto _ : state) {
        state.PauseTiming();
        // Copying into the existing storage keeps the addresses held by game_user_heap and
        // game_my_big_map valid.
        std::memcpy(heap.data(), heap_snapshot.data(), heap.size());
        std::memcpy(grid.data(), grid_snapshot.data(), grid.size() * sizeof(MapElement));
        std::memcpy(local_mats, mats_snapshot, sizeof(local_mats));
        gameturn = 1;
        state.ResumeTiming();
        // The type is checked at each step, since a vehicle handled earlier in the turn may have
        // changed a later one.
        for (s16 v : movers)
            if (things[v].Type == TT_VEHICLE)
                process_vehicle(&things[v]);
        benchmark::ClobberMemory();
    }
    // There are 80 movers: 20 tanks, 20 cars and 40 carriages.
    state.SetItemsProcessed(state.iterations() * (s64)movers.size());
}
BENCHMARK(BM_TanksTrainsAndParkingTurn)->Unit(benchmark::kMicrosecond);

} // namespace
