// Map preparation: the collision data of a map of 400 box buildings rebuilt
// (walk lists, vectors, columns), and the whole pass with both walk meshes
// over the sample city as loaded from its map image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "building.h"
#include "collision.h"
#include "engine_records.h"
#include "fx_map.h"
#include "fx_mapgen.h"
#include "lvfiles_map.h"
#include "map.h"
#include "mapgen.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "trstate.h"

namespace {

// The first two benchmarks point the engine's globals at these file-scope pools, which therefore
// must not be resized while in use. One fills them with a town built by box and quad, the other
// loads a map image and then swaps in the pools for generated data only. The third leaves all of
// that to fx_map_generate and times it from outside. Pool slot 0 stays unused, so a count is the
// next free index less one.
std::vector<u8> heap(292228);
std::vector<u8> page(TEXTURE_PAGE_SIZE);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Object> objects(512);
std::vector<ObjectPoint> points(4096);
std::vector<ObjectFace4> faces4(2400);
std::vector<Normal> normals(4);
std::vector<ColVect> vects(8000);
std::vector<ColVectList> vlist(30000);
std::vector<ColColumn> columns(4096);
std::vector<WalkHeader> wheads(1024);
std::vector<s16> witems(8192);

// Pools for the generated data, in place of the loaded map's.
void give_generated_pools()
{
    // Each limit comes from its vector's size. The walk pools have theirs in the memory table
    // entries instead, so a change of pointer without N would leave the old map's bound in force.
    game_col_vects = vects.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list = vlist.data();
    game_col_vects_list_limit = (u32)vlist.size();
    game_col_columns = columns.data();
    game_col_columns_limit = (u32)columns.size();
    game_walk_headers = wheads.data();
    game_walk_items = witems.data();
    mem_game[MemG_WALK_HEADERS].N = (u32)wheads.size();
    mem_game[MemG_WALK_ITEMS].N = (u32)witems.size();
}

// Appends one four-cornered face at next_object_face4 without a bounds check. The 400 boxes need
// 2000 faces from index 1, which fits the 2400 allocated.
void quad(u16 obj, u16 a, u16 b, u16 c, u16 d, u8 flags, u16 normal)
{
    ObjectFace4 &f = faces4[next_object_face4++];
    f = ObjectFace4{};
    f.PointNo[0] = a;
    f.PointNo[1] = b;
    f.PointNo[2] = c;
    f.PointNo[3] = d;
    f.Flags = flags;
    f.Object = obj;
    f.FaceNormal = normal;
}

// Adds a building as eight points, four walls and a roof. The object's face and point ranges rest
// on its entries being contiguous, so nothing else may be appended to these pools midway.
void box(s32 x1, s32 z1, s32 x2, s32 z2, s16 h)
{
    const u16 obj = next_object++;
    const u16 p0 = next_object_point;
    // Points are stored relative to the middle of the box, which becomes the object's map
    // position. A box from 1024 to 1280 has its middle at 1152 and corners at -128 and +128.
    const s32 mx = (x1 + x2) / 2, mz = (z1 + z2) / 2;
    const s32 px[4] = {x1, x2, x2, x1}, pz[4] = {z1, z1, z2, z2};
    // The ground corners take p0 to p0 + 3 and the roof corners p0 + 4 to p0 + 7, so adding 4 to a
    // corner gives the one above it.
    for (s32 top = 0; top < 2; top++)
        for (s32 c = 0; c < 4; c++)
            points[next_object_point++] = ObjectPoint{0, (s16)(px[c] - mx), (s16)(top ? h : 0), (s16)(pz[c] - mz), 0, 0};
    Object &o = objects[obj];
    o = Object{};
    o.StartFace4 = next_object_face4;
    for (u16 w = 0; w < 4; w++) {
        // The remainder closes the ring: wall 3 runs from corner 3 back to corner 0.
        const u16 a = (u16)(p0 + w), b = (u16)(p0 + (w + 1) % 4);
        quad(obj, a, b, (u16)(b + 4), (u16)(a + 4), 0, 2);
    }
    // The roof is the only walkable face, and its corners go row by row, 4, 5, 7, 6, rather than
    // round the edge.
    quad(obj, (u16)(p0 + 4), (u16)(p0 + 5), (u16)(p0 + 7), (u16)(p0 + 6), FACE_FLAG_WALKABLE, 1);
    o.NumbFaces4 = 5;
    o.StartPoint = p0;
    // Inclusive, so p0 + 7 for a box.
    o.EndPoint = (u16)(next_object_point - 1);
    o.MapX = (s16)mx;
    o.MapZ = (s16)mz;
    create_building_thing(mx, 0, mz, obj, 1, -1);
}

void BM_CollisionData400Boxes(benchmark::State &state)
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_objects = objects.data();
    game_objects_limit = (u32)objects.size();
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_object_faces4 = faces4.data();
    game_object_faces4_limit = (u32)faces4.size();
    game_object_faces3 = nullptr;
    game_object_faces3_limit = 0;
    game_normals = normals.data();
    game_normals_limit = (u32)normals.size();
    // Normal 1 points up for the roofs and normal 2 along X for all walls.
    normals[1] = Normal{0, 0x4000, 0, 0};
    normals[2] = Normal{0x4000, 0, 0, 0};
    give_generated_pools();
    init_search_spiral();
    init_things();
    std::fill(grid.begin(), grid.end(), MapElement{});
    next_object = next_object_point = next_object_face4 = 1;
    next_object_face3 = 1;
    // A 20 x 20 grid of one-cell boxes, 6 cells apart (their columns fit
    // the 4095 a map can index).
    for (s32 i = 0; i < 400; i++) {
        // Boxes start at cells 4, 10 and so on to 118, so the largest coordinate is 119 * 256 =
        // 30464, still within s16. Heights repeat as 512, 768, 1024 and 1280.
        const s32 tx = 4 + (i % 20) * 6, tz = 4 + (i / 20) * 6;
        box(tx * 256, tz * 256, (tx + 1) * 256, (tz + 1) * 256, (s16)(512 + (i % 4) * 256));
    }
    for (auto _ : state) {
        // Comes first so that a pass rebuilds the vectors instead of adding to those of the pass
        // before.
        init_collision_vects();
        generate_walk_items();
        update_mapel_collision_columns();
        generate_collision_vects();
        benchmark::DoNotOptimize(next_vects_list);
    }
    state.counters["vectors"] = next_col_vect - 1;
    state.counters["entries"] = next_vects_list - 1;
    state.counters["columns"] = next_col_column - 1;
    state.counters["walk_lists"] = next_walk_header - 1;
}
BENCHMARK(BM_CollisionData400Boxes)->Unit(benchmark::kMillisecond);

void BM_SampleCityWholePass(benchmark::State &state)
{
    FxMap city = fx_map_sample_installed();
    // Marked before the image is made, so every reload in the loop brings the hill with it.
    fx_map_mark_steep_hill(city);
    const FxBytes image = fx_map_mad(city);
    std::vector<u8> buf(image.size() + MAD_MECH_ROOM);
    game_user_heap = heap.data();
    init_things_memory_with_user_heap();
    for (int i = 0; i < 6; i++)
        vec_tmap[i] = page.data();
    for (auto _ : state) {
        // The pass alters the loaded map, so it is loaded anew each time with the clock stopped;
        // only prepare_map_dat_to_play is timed.
        state.PauseTiming();
        init_things();
        std::memcpy(buf.data(), image.data(), image.size());
        if (load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "bench.mad") != 1) {
            state.SkipWithError("map refused");
            break;
        }
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        // Has to come after the load, which sets these pointers for the map's own data.
        give_generated_pools();
        state.ResumeTiming();
        benchmark::DoNotOptimize(prepare_map_dat_to_play());
    }
    triangulation_select(1);
    state.counters["vectors"] = next_col_vect - 1;
    state.counters["entries"] = next_vects_list - 1;
    state.counters["columns"] = next_col_column - 1;
    state.counters["walk_lists"] = next_walk_header - 1;
    // Slots are numbered from 1 but the array from 0, so slot 1 is triangulation[0].
    state.counters["triangles_slot1"] = triangulation[0].count_Triangles;
    state.counters["points_slot1"] = triangulation[0].count_Points;
    // Must happen before buf is freed on return, as the loaded map lies in it.
    reset_memory_table();
    triangulation_initialize();
}
BENCHMARK(BM_SampleCityWholePass)->Unit(benchmark::kMillisecond);

// The installation writer's whole pass: the child process, the map loaded,
// generated and copied back (what writing a sample installation adds).
void BM_SampleInstallationMapPass(benchmark::State &state)
{
    const FxMap city = fx_map_sample_installed();
    FxMapGenReport rep;
    for (auto _ : state) {
        // Generation writes into the map it is given, so each pass works on a copy; copying and
        // marking the hill are timed too.
        FxMap m = city;
        fx_map_mark_steep_hill(m);
        if (!fx_map_generate(m, &rep)) {
            state.SkipWithError("pass failed");
            break;
        }
        benchmark::DoNotOptimize(m.MeshSection.data());
    }
    state.counters["triangles_slot1"] = rep.Triangles[0];
    // Measured on the fixture's own generated map, outside the timed loop, not on the m of the
    // last pass.
    state.counters["map_bytes"] = (double)fx_map_mad(fx_map_sample_generated()).size();
}
BENCHMARK(BM_SampleInstallationMapPass)->Unit(benchmark::kMillisecond);

}  // namespace
