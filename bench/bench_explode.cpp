// Debris and collapsing buildings: one turn of a full debris pool (all 1023
// records, every kind), and the collapse of a 40-face building among 200
// people and 20 vehicles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bang.h"
#include "building.h"
#include "engine_records.h"
#include "explode.h"
#include "game.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"

namespace {

// Times one turn of debris animation and the blast that brings down a building, using tables held
// in the vectors here. Both benchmarks call quiet_hooks first, so that the explosion code's side
// calls do nothing, and then point the game's globals at the vectors. What a timed call uses up is
// put back with the timer paused: the debris pool from a saved copy, face flags, health and thing
// flags by loops. Hooks and pointers stay set afterwards, so each benchmark has to set up whatever
// it relies on.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Object> objects(8);
std::vector<ObjectPoint> points(256);
std::vector<ObjectFace4> faces4(64);
std::vector<ObjectFace3> faces3(8);

void quiet_hooks()
{
    // Starting from the defaults also drops the do_shockwave_person hook that BM_CollapseBuilding
    // installs for argument 0, so the run with argument 1 gets the real reaction.
    explode_hooks = explode_hooks_default;
    explode_hooks.bang_new4 = [](s32, FineHeight, s32, s32) {};
    explode_hooks.quick_crater = [](s32, s32, u32) {};
    explode_hooks.FIRE_new = [](s32, EighthHeight, s32, u8) {};
    explode_hooks.scanner_fill_in_a_little_bit = [](s32, s32, s32, s32) {};
    explode_hooks.make_triangle_solid = [](s32) {};
    explode_hooks.triangulation_unkn_func_002 = [](s32, s32, s32, s32) {};
    explode_hooks.start_crashing = [](Thing *) {};
    explode_hooks.init_mech_explode = [](Thing *) {};
    explode_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
}

// Every record of the pool active: a sixth of each kind, falling slabs high
// above the ground, flying faces half waiting and half in flight.
std::vector<ExFace> full_pool()
{
    init_object_explode_faces();
    // Record 0 is left out, as explode_face_alloc returns 0 when it has no record to give.
    for (u16 i = 1; i < EX_FACES_COUNT; i++) {
        const u16 f = explode_face_alloc();
        ExFace &e = ex_faces[f];
        e.Type = (u8)(1 + i % 6);
        // The largest x is 2000 + 23 * 1023 = 25529, which still fits an s16; z starts again every
        // 300 records and stays below 8100.
        const s16 x = (s16)(2000 + 23 * i), z = (s16)(3000 + 17 * (i % 300));
        for (int k = 0; k < 4; k++)
            e.Points[k] = ExFacePoint{(s16)(k * 40), (s16)(k * 5), (s16)((k & 1) * 40)};
        e.X = x;
        e.Z = z;
        e.VX = (s8)(i % 7 - 3);
        e.VZ = (s8)(i % 5 - 2);
        switch (e.Type) {
        case EXF_BOUNCE_TRI:
        case EXF_BOUNCE_QUAD:
            e.Y = 300;
            e.VY = 20;
            e.Timer = 400;
            break;
        case EXF_FALL_TRI:
        case EXF_FALL_QUAD:
            // The falling kinds keep their corners in map coordinates, so the offsets set above
            // are replaced by positions that include x and z. A height of 30000 keeps them in the
            // air for the turn being timed.
            for (int k = 0; k < 4; k++)
                e.Points[k] = ExFacePoint{(s16)(x + k * 40), 30000, (s16)(z + (k & 1) * 40)};
            e.VY = 0;
            e.Timer = 1;
            break;
        default:
            e.Y = 500;
            e.SpinA = 3;
            e.SpinB = -2;
            // i and i % 6 have the same parity, so all records of one Type get the same timer:
            // 1400 for even Types, 999 for odd ones.
            e.Timer = (i & 1) ? 1400 : 999;
            break;
        }
    }
    dont_bother_with_explode_faces = 0;
    return std::vector<ExFace>(ex_faces, ex_faces + EX_FACES_COUNT);
}

void BM_AnimateExplodeFullPool(benchmark::State &state)
{
    game_my_big_map = grid.data();
    quiet_hooks();
    const std::vector<ExFace> pool = full_pool();
    for (auto _ : state) {
        state.PauseTiming();
        // The animation moves the debris and runs down its timers, so without this copy later
        // passes would time a pool that is no longer full.
        std::memcpy(ex_faces, pool.data(), sizeof(ex_faces));
        dont_bother_with_explode_faces = 0;
        state.ResumeTiming();
        animate_explode();
        benchmark::DoNotOptimize(ex_faces[1].X);
    }
}
BENCHMARK(BM_AnimateExplodeFullPool)->Unit(benchmark::kMicrosecond);

// A building of two objects with 20 quads each over cells 60..67 by 60..64,
// with 200 people and 20 vehicles spread over the cells around it.
struct CollapseWorld {
    // Indices into things, not pointers.
    s16 Building;
    std::vector<s16> People, Vehicles;
};

CollapseWorld build_collapse_world()
{
    CollapseWorld w;
    // Each run of the benchmark builds the world anew on an empty map.
    for (MapElement &c : grid)
        c = MapElement{};
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_objects = objects.data();
    game_objects_limit = (u32)objects.size();
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_object_faces4 = faces4.data();
    game_object_faces4_limit = (u32)faces4.size();
    game_object_faces3 = faces3.data();
    game_object_faces3_limit = (u32)faces3.size();
    // Entry 0 of each table is left unused. The building then takes objects 1 and 2, points 1 to
    // 84 and quads 1 to 40, all within the vectors' sizes; whoever enlarges it must enlarge them
    // too.
    next_object = next_object_point = next_object_face4 = next_object_face3 = 1;
    init_search_spiral();
    init_things();
    for (int o = 0; o < 2; o++) {
        Object &obj = objects[next_object++];
        obj = Object{};
        obj.MapX = (s16)((60 + 4 * o) * 256);
        obj.MapZ = (s16)(60 * 256);
        obj.StartPoint = next_object_point;
        // The widest offset is 6 * 170 = 1020, just under the 4 * 256 = 1024 units between the two
        // objects.
        for (int k = 0; k < 42; k++)
            points[next_object_point++] =
                ObjectPoint{0, (s16)((k % 7) * 170), (s16)((k / 7) * 150), (s16)((k % 5) * 250), 0, 0};
        // EndPoint is inclusive: the first object has points 1 to 42.
        obj.EndPoint = (u16)(next_object_point - 1);
        obj.StartFace4 = next_object_face4;
        obj.NumbFaces4 = 20;
        for (int f = 0; f < 20; f++) {
            ObjectFace4 &q = faces4[next_object_face4++];
            q = ObjectFace4{};
            // The corners of a quad lie five points apart: quad 3 takes points 3, 8, 13 and 18
            // counted from StartPoint. The remainder keeps every corner inside the object's own 42
            // points.
            for (int c = 0; c < 4; c++)
                q.PointNo[c] = (u16)(obj.StartPoint + (f + c * 5) % 42);
            q.Texture = (u16)f;
            q.Flags = (f % 5 == 0) ? FACE_FLAG_WALKABLE : 0;
        }
    }
    w.Building = create_building_thing(60 * 256, 0, 60 * 256, 1, 2, -1);
    things[w.Building].SubType = SubTT_BLD_STANDARD;
    // Ten rows of 20 people on columns 54 to 73, on even rows only. The vehicles stand on row 57,
    // so none shares a cell with a person.
    for (int k = 0; k < 200; k++) {
        const s16 p = get_new_thing();
        Thing &t = things[p];
        t.Type = TT_PERSON;
        t.SubType = 4;
        t.X = ((54 + k % 20) * 256 + 100) << 8;
        t.Z = ((54 + (k / 20) * 2) * 256 + 100) << 8;
        // The position is set first, because linking puts the thing into the map where it stands.
        add_node_thing(p);
        w.People.push_back(p);
    }
    for (int k = 0; k < 20; k++) {
        const s16 v = get_new_thing();
        Thing &t = things[v];
        t.Type = TT_VEHICLE;
        // Every third vehicle is a tank: 7 of the 20.
        t.SubType = (u8)(k % 3 == 0 ? SubTT_VEH_TANK : SubTT_VEH_GROUND);
        t.X = ((55 + k) * 256 + 60) << 8;
        t.Z = (57 * 256 + 60) << 8;
        add_node_thing(v);
        w.Vehicles.push_back(v);
    }
    return w;
}

// With the people's own reaction to the blast (recoil, alerts, the sight
// tests of the civilians who see it) or, for the collapse's own work, with
// each person's shockwave only counted.
void BM_CollapseBuilding(benchmark::State &state)
{
    quiet_hooks();
    // Static so that the lambda needs no capture. It keeps its value between calls, and the
    // library may call this function several times to settle the iteration count, so it is zeroed
    // each time.
    static u32 shocked;
    shocked = 0;
    if (state.range(0) == 0)
        explode_hooks.do_shockwave_person = [](s32, s32, s32, s32, Thing *, Thing *) { shocked++; };
    CollapseWorld w = build_collapse_world();
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the debris pool, as faces left from the last collapse would take up records that
        // this one needs.
        init_object_explode_faces();
        dword_1AA5C4 = dword_1AA5C8 = 0;
        // Marks the same quads as build_collapse_world does. There f counts from 0 within an
        // object, here from 1 through the table; with 20 quads an object, the second one starts at
        // 21, which again leaves 1 when divided by 5.
        for (u32 f = 1; f < next_object_face4; f++)
            faces4[f].Flags = (f % 5 == 1) ? FACE_FLAG_WALKABLE : 0;
        // The world is built once per run, so health, flags and state changed by one blast must be
        // put back before the next.
        for (s16 p : w.People) {
            things[p].Health = 30000;
            things[p].Flag = 0;
            things[p].State = 0;
        }
        for (s16 v : w.Vehicles) {
            things[v].Health = 30000;
            things[v].Flag = 0;
        }
        state.ResumeTiming();
        ASM_explode_thing_building(w.Building, 60 * 256, AltHeight(0), 60 * 256);
        benchmark::DoNotOptimize(ex_faces[1].Timer);
    }
    // Only the counting hook raises shocked, so the average per collapse is reported for argument
    // 0 alone.
    if (state.range(0) == 0)
        state.counters["people_hit"] = (double)shocked / (double)state.iterations();
}
BENCHMARK(BM_CollapseBuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
