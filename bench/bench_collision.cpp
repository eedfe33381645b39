// Collision and face routines at realistic loads: a bullet and a laser trace
// of about 4,000 map units across cells full of vectors that the line passes
// by and persons beside it, the tank line test across the whole map, and the
// step onto a connected face at the end of a 16-face walk list.
#include <benchmark/benchmark.h>

#include <vector>

#include "collision.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "thing.h"
#include "thing_face.h"
#include "thing_process.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<ColColumn> columns(64);
std::vector<ColVect> vects(4000);
std::vector<ColVectList> vlist(8000);
std::vector<Object> objects(4);
std::vector<ObjectPoint> points(64);
std::vector<ObjectFace3> faces3(32);
std::vector<WalkHeader> headers(4);
std::vector<s16> items(32);

// The traced line runs diagonally from (1000, 1000) to (3828, 3828).
constexpr s32 START = 1000, END = 3828, SHOT_Y = 10;

void build_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_col_columns = columns.data();
    game_col_columns_limit = (u32)columns.size();
    game_col_vects = vects.data();
    game_col_vects_list = vlist.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list_limit = (u32)vlist.size();
    init_search_spiral();
    init_things();
    ingame.Flags = GamF_ExplodeFaces;
    next_col_vect = 1;
    next_vects_list = 1;
    // Every cell within 4 of the diagonal holds four walls that run along it,
    // 40 units to each side: the trace tests them all and crosses none.
    for (s32 tz = 0; tz < 24; tz++) {
        for (s32 tx = 0; tx < 24; tx++) {
            if (tx - tz > 4 || tz - tx > 4)
                continue;
            MapElement *p_mapel = map_element(tx, tz);
            for (s32 k = 0; k < 4; k++) {
                s32 off = (k < 2) ? 40 + 10 * k : -40 - 10 * k;
                s16 x1 = (s16)(tx * 256), z1 = (s16)(tx * 256 + off);
                u16 v = next_col_vect++;
                vects[v] = ColVect{x1, 0, z1, (s16)(x1 + 255), 0, (s16)(z1 + 255), 0};
                u16 e = next_vects_list++;
                vlist[e] = ColVectList{v, (u16)p_mapel->ColHead, 5};
                p_mapel->ColHead = (s16)e;
            }
        }
    }
    // Persons beside the line, 300 units off it, every 100 units along it.
    for (s32 d = START; d < END; d += 100) {
        s16 i = get_new_thing();
        things[i].Type = TT_PERSON;
        things[i].X = (d + 212) << 8;
        things[i].Z = (d - 212) << 8;
        set_thing_fine_y(&things[i], FineHeight(SHOT_Y << 8));
        things[i].MapwhoPrev = things[i].MapwhoNext = 0;
        add_node_thing(i);
    }
    // A strip of 16 walkable triangles, each 100 units wide; every face's
    // walk list is the whole strip.
    objects[1].MapX = 20000, objects[1].MapZ = 20000;
    for (s32 f = 1; f <= 16; f++) {
        s32 p = 3 * f;
        points[p] = ObjectPoint{0, (s16)(100 * (f - 1)), 0, 0, 0, 0};
        points[p + 1] = ObjectPoint{0, (s16)(100 * f), 0, 0, 0, 0};
        points[p + 2] = ObjectPoint{0, (s16)(100 * (f - 1)), 0, 100, 0, 0};
        faces3[f] = ObjectFace3{};
        faces3[f].PointNo[0] = (u16)p, faces3[f].PointNo[1] = (u16)(p + 1), faces3[f].PointNo[2] = (u16)(p + 2);
        faces3[f].Flags = FACE_FLAG_WALKABLE;
        faces3[f].Object = 1;
        faces3[f].Dim = 1;
        items[f] = (s16)f;
    }
    headers[1] = WalkHeader{16, 1};
    game_objects = objects.data();
    game_object_points = points.data();
    game_object_faces3 = faces3.data();
    game_walk_headers = headers.data();
    game_walk_items = items.data();
    game_objects_limit = (u32)objects.size();
    game_object_points_limit = (u32)points.size();
    game_object_faces3_limit = (u32)faces3.size();
    next_object = 2;
    next_object_point = 51;
    next_object_face3 = 17;
    next_walk_header = 2;
    next_walk_item = 17;
}

void BM_BulletTrace(benchmark::State &state)
{
    build_world();
    {
        s32 ex = END, ez = END;
        AltHeight ey(SHOT_Y);
        u8 kind = 0;
        if (bul_path_end(START, AltHeight(SHOT_Y), START, &ex, &ey, &ez, 50, nullptr, &kind) != 0 || ex != END)
            state.SkipWithError("the bullet should pass the whole line");
    }
    for (auto _ : state) {
        s32 ex = END, ez = END;
        AltHeight ey(SHOT_Y);
        u8 kind = 0;
        benchmark::DoNotOptimize(bul_path_end(START, AltHeight(SHOT_Y), START, &ex, &ey, &ez, 50, nullptr, &kind));
        benchmark::DoNotOptimize(ex);
    }
}
BENCHMARK(BM_BulletTrace);

void BM_LaserTrace(benchmark::State &state)
{
    build_world();
    Thing laser{};
    laser.Radius = 50;
    {
        s32 ex = END, ez = END;
        AltHeight ey(SHOT_Y);
        if (laser_hit_at(START, AltHeight(SHOT_Y), START, &ex, &ey, &ez, &laser) != 0 || ex != END)
            state.SkipWithError("the beam should pass the whole line");
    }
    for (auto _ : state) {
        s32 ex = END, ez = END;
        AltHeight ey(SHOT_Y);
        benchmark::DoNotOptimize(laser_hit_at(START, AltHeight(SHOT_Y), START, &ex, &ey, &ez, &laser));
        benchmark::DoNotOptimize(ex);
    }
}
BENCHMARK(BM_LaserTrace);

void BM_TankLineAcrossTheMap(benchmark::State &state)
{
    build_world();
    if (tank_los(600, 16000, 32000, 16100) != COL_LINE_CLEAR)
        state.SkipWithError("the line should be clear");
    for (auto _ : state)
        benchmark::DoNotOptimize(tank_los(600, 16000, 32000, 16100));
}
BENCHMARK(BM_TankLineAcrossTheMap);

void BM_ConnectedFaceOf16(benchmark::State &state)
{
    build_world();
    Thing walker{};
    walker.U.UPerson.Face = 1;
    if (find_and_set_connected_face(&walker, (20000 + 1510) << 8, (20000 + 20) << 8) != 16)
        state.SkipWithError("the walker should reach the last face");
    for (auto _ : state) {
        walker.U.UPerson.Face = 1;
        set_thing_fine_y(&walker, FineHeight(0));
        // The point lies on the last face of the list.
        benchmark::DoNotOptimize(find_and_set_connected_face(&walker, (20000 + 1510) << 8, (20000 + 20) << 8));
    }
}
BENCHMARK(BM_ConnectedFaceOf16);

}  // namespace
