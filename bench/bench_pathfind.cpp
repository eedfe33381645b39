// Route finding on a ground mesh of realistic size: about 8,000 triangles
// over the map with three dozen closed blocks. A person's route as the route
// setup makes it (both ends located, the people search, the funnel, the push)
// over 1,000 fixed pairs from short to cross-map; and point location from a
// nearby triangle, as a walker asks for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "fx_mesh.h"
#include "pathtrig.h"
#include "triangls.h"
#include "trstate.h"

namespace {

constexpr s32 STEP = 648;  // 64 cells over the frame: 8,192 triangles
constexpr s32 PAIRS = 1000;

struct Pair {
    s32 ax, ay, bx, by;  // map units
};

struct Bench {
    std::vector<FxRect> blocks;
    FxBytes section;
    std::vector<Pair> pairs;

    static s32 line(s32 k) { return FX_MESH_FRAME_MIN + k * STEP; }

    bool blocked(s32 x, s32 y) const
    {
        for (const FxRect &r : blocks)
            if (x >= r.X1 - 16 && x <= r.X2 + 16 && y >= r.Y1 - 16 && y <= r.Y2 + 16)
                return true;
        return false;
    }

    Bench()
    {
        for (s32 i = 0; i < 6; i++) {
            for (s32 j = 0; j < 6; j++) {
                s32 cx = 8 + i * 8 + (j % 3), cy = 8 + j * 8 + (i % 2);
                s32 w = 2 + (i + j) % 3, h = 2 + (i * j) % 3;
                blocks.push_back(FxRect{line(cx), line(cy), line(cx + w), line(cy + h)});
            }
        }
        FxMesh ground = fx_mesh_map_ground(STEP, blocks);
        FxMesh air = fx_mesh_map_air(STEP * 2);
        section = fx_mesh_map_section(ground, air);
        triangulation_initialize();
        selected_triangulation_no = -1;
        triangulation_load_mesh_section(section);
        triangulation_select(1);

        // Fixed pairs, their distances growing from a few tiles to across the map.
        u32 seed = 12345;
        auto next = [&seed](u32 n) {
            seed = seed * 1664525u + 1013904223u;
            return (s32)((seed >> 8) % n);
        };
        while ((s32)pairs.size() < PAIRS) {
            s32 i = (s32)pairs.size();
            s32 dist = 300 + (s32)((s64)i * 40000 / PAIRS);
            s32 ax = 100 + next(32500), ay = 100 + next(32500);
            s32 dx = next(2 * dist + 1) - dist;
            s32 dy = (next(2) ? 1 : -1) * (dist - std::abs(dx) / 2);
            s32 bx = std::clamp(ax + dx, 100, 32600), by = std::clamp(ay + dy, 100, 32600);
            if (blocked(ax, ay) || blocked(bx, by))
                continue;
            pairs.push_back(Pair{ax, ay, bx, by});
        }
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

s32 person_route(const Pair &p)
{
    g_nav_data.PathLength = 0;
    tree_Ax8 = p.ax * 256;
    tree_Ay8 = p.ay * 256;
    tree_Bx8 = p.bx * 256;
    tree_By8 = p.by * 256;
    s32 a = triangle_findSE8(tree_Ax8, tree_Ay8);
    s32 b = triangle_findSE8(tree_Bx8, tree_By8);
    if (a < 0 || b < 0)
        return 0;
    s32 n = ma_triangle_route_3(a, b, tree_route);
    s32 len;
    if (n < 0 || route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &g_nav_data, &len) < 0)
        return 0;
    fatter_than_nothing(&g_nav_data, &g_fat_data, NAV_PUSH_PERSON);
    return g_fat_data.PathLength;
}

void BM_PersonRoute(benchmark::State &state)
{
    Bench &b = bench();
    s64 found = 0, waypoints = 0;
    for (auto _ : state) {
        for (const Pair &p : b.pairs) {
            s32 w = person_route(p);
            found += w > 0;
            waypoints += w;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
    state.counters["per_route"] =
        benchmark::Counter((double)state.iterations() * PAIRS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
            benchmark::Counter::kIs1000);
    state.counters["found_pct"] = 100.0 * (double)found / (double)(state.iterations() * PAIRS);
    state.counters["waypoints"] = (double)waypoints / (double)std::max<s64>(found, 1);
    state.counters["triangles"] = triangulation[0].count_Triangles;
}
BENCHMARK(BM_PersonRoute)->Unit(benchmark::kMillisecond);

// The slowest pair: each pair timed alone, the best of several tries.
void BM_SlowestPair(benchmark::State &state)
{
    Bench &b = bench();
    std::vector<double> best(PAIRS, 1e30);
    for (auto _ : state) {
        for (s32 i = 0; i < PAIRS; i++) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(person_route(b.pairs[i]));
            auto t1 = std::chrono::steady_clock::now();
            best[i] = std::min(best[i], std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    auto worst = std::max_element(best.begin(), best.end());
    state.counters["slowest_us"] = *worst;
    state.counters["slowest_pair"] = (double)(worst - best.begin());
}
BENCHMARK(BM_SlowestPair)->Iterations(5)->Unit(benchmark::kMillisecond);

// A walker's successive positions, 32 map units apart, each located from
// where the last one was found.
void BM_LocateNearby(benchmark::State &state)
{
    bench();
    std::vector<std::pair<s32, s32>> walk;
    for (s32 i = 0; i < 4000; i++) {
        s32 x = 200 + (i * 32) % 32000;
        s32 y = 300 + ((i * 32) / 32000) * 700 + (i % 50) * 5;
        walk.push_back({x * 256 + 37, y * 256 + 11});
    }
    triangulation[0].found_Triangle = -1;
    s64 found = 0;
    for (auto _ : state) {
        for (const auto &p : walk)
            found += triangle_find8(p.first, p.second) >= 0;
    }
    state.SetItemsProcessed(state.iterations() * (s64)walk.size());
    state.counters["per_locate"] = benchmark::Counter((double)state.iterations() * (double)walk.size(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found_pct"] = 100.0 * (double)found / ((double)state.iterations() * (double)walk.size());
}
BENCHMARK(BM_LocateNearby);

} // namespace
