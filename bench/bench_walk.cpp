// Walking at load: a turn of 500 persons stepping among walls and each other,
// and the round trip of a route request stored, walked to its end and freed
// over a map ground mesh with buildings.
#include <benchmark/benchmark.h>

#include <vector>

#include "fx_mesh.h"
#include "game.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "pathtrig.h"
#include "people.h"
#include "person_move.h"
#include "thing.h"
#include "trstate.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<ColVect> vects(2000);
std::vector<ColVectList> vlist(8000);
std::vector<Thing *> walkers;

void build_walk_world()
{
    // Both benchmarks call this, but the world is built only once, so the route benchmark may find
    // the walkers already moved.
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_col_vects = vects.data();
    game_col_vects_list = vlist.data();
    // The limits are the sizes of the two vectors; the loops below use 140 walls and 280 list
    // entries.
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list_limit = (u32)vlist.size();
    init_search_spiral();
    init_things();
    // Walls along Z in every fourth cell column of a 40 by 40 cell block,
    // with gaps; each listed in the cells it runs through.
    s32 nv = 1, ne = 1;
    for (s32 cx = 12; cx < 52; cx += 4) {
        // A wall covers two cells and leaves the third open: the one from cell 10 spans Z 2560 to
        // 3072, and cell 12 is the gap.
        for (s32 cz = 10; cz < 50; cz += 3) {
            s32 v = nv++;
            s16 x = (s16)(cx * 256 + 128);
            vects[v] = ColVect{x, 0, (s16)(cz * 256), x, 0, (s16)((cz + 2) * 256), -1};
            for (s32 z = cz; z < cz + 2; z++) {
                MapElement *p_mapel = map_element(cx, z);
                // The new entry takes over the cell's old head and then becomes the head, so walls
                // already listed there stay reachable.
                vlist[ne] = ColVectList{(u16)v, (u16)p_mapel->ColHead, 0};
                p_mapel->ColHead = (s16)ne++;
            }
        }
    }
    for (s32 n = 0; n < 500; n++) {
        // The remainders scatter the persons over cells 10 to 49 the same way on every run: person
        // 1 lands at 10479, 4889.
        s32 mx = 10 * 256 + (n * 7919) % (40 * 256), mz = 10 * 256 + (n * 104729) % (40 * 256);
        Thing *p = new_sim_person(mx, AltHeight(0), mz, 1 + n % 15);
        // When no more persons can be made, the benchmark goes on with those it has, and the
        // "walkers" counter shows how many.
        if (p == nullptr)
            break;
        p->State = GOTO_POINT;
        p->Speed = 64;
        p->VX = angle_direction[n & 7][0];
        p->VZ = angle_direction[n & 7][1];
        walkers.push_back(p);
    }
}

void BM_person_move_500_walkers(benchmark::State &state)
{
    build_walk_world();
    for (auto _ : state) {
        for (Thing *p : walkers) {
            if (person_move(p) != 0) {
                // Turn a quarter on a refused step.
                s32 vx = p->VX;
                // The old VX is saved because it is overwritten first. (1, 0) becomes (0, -1), and
                // four refusals bring back the first direction.
                p->VX = p->VZ;
                p->VZ = -vx;
            }
        }
    }
    state.counters["walkers"] = (double)walkers.size();
}
BENCHMARK(BM_person_move_500_walkers)->Unit(benchmark::kMicrosecond);

constexpr s32 STEP = 512;

void BM_route_store_walk_free(benchmark::State &state)
{
    build_walk_world();
    // The library may call this function several times with different iteration counts; the mesh
    // is built and loaded only on the first call.
    static FxBytes section;
    if (section.empty()) {
        std::vector<FxRect> blocks;
        for (s32 i = 0; i < 6; i++)
            for (s32 j = 0; j < 6; j++) {
                // Blocks are 3 by 2 steps and start 8 steps apart, leaving lanes 5 and 6 steps
                // wide between them.
                s32 x = FX_MESH_FRAME_MIN + (10 + i * 8) * STEP, y = FX_MESH_FRAME_MIN + (10 + j * 8) * STEP;
                blocks.push_back(FxRect{x, y, x + 3 * STEP, y + 2 * STEP});
            }
        FxMesh ground = fx_mesh_map_ground(STEP, blocks);
        FxMesh air = fx_mesh_map_air(STEP * 2);
        section = fx_mesh_map_section(ground, air);
        triangulation_initialize();
        selected_triangulation_no = -1;
        triangulation_load_mesh_section(section);
        triangulation_select(1);
    }
    // Path records start afresh on each call, so the closing count covers this run alone.
    init_my_paths();
    Thing *p = walkers.front();
    s32 waypoints = 0, k = 0;
    for (auto _ : state) {
        s32 ax = 1000 + (k * 977) % 30000, az = 1000 + (k * 1597) % 30000;
        // The ends follow from k, so each run repeats the same routes. The first has both ends at
        // 1000, 1000; the second goes from 1977, 2597 to 4571, 3111.
        s32 bx = 1000 + (k * 3571) % 30000, bz = 1000 + (k * 2111) % 30000;
        k++;
        p->X = ax << 8;
        p->Z = az << 8;
        // Clears the route flags the previous trip may have left on the person.
        p->Flag2 &= ~(PF2_TEMP_PATH | PF2_NO_ROUTE);
        build_navigate_path(p, bx, bz, 0);
        // A nonzero result ends the route, so that last call is not counted as a waypoint.
        while (do_next_navigate_index(p) == 0)
            waypoints++;
    }
    state.counters["waypoints/route"] = benchmark::Counter((double)waypoints, benchmark::Counter::kAvgIterations);
    // Reads 0 when path_count is back at 1; a higher figure means routes were not given back.
    state.counters["records_in_use"] = path_count - 1;
}
BENCHMARK(BM_route_store_walk_free)->Unit(benchmark::kMicrosecond);

}  // namespace
