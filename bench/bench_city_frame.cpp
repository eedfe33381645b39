// One whole 640 x 480 mission-view frame of the installed sample city with
// its mission's things (agents, civilians, cars, the tank, the item) from
// above the agents' start: the enlisting with the cell walk, the same without
// the things, the rasterisation of the draw list, and the two together, at
// render areas 24, 32 and 88. The program starts as "-m 0,1" does in a
// generated installation and the benchmarks run at the first wait of its
// main loop. Every run counts the heap allocations made inside the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "bench_in_game.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "game.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "tngobjdrw.h"
#include "enginobjt.h"

namespace {
std::atomic<long> heap_allocs{0};
}

void *operator new(std::size_t n)
{
    heap_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The pair replaces the global allocator, so new's memory comes from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

void no_screen() {}
void no_hud(s32 thing) { (void)thing; }

// The mission's things are drawn as the walk of the map cells finds them;
// this one draws only the buildings.
s16 skip_thing(s16 idx)
{
    if (idx > 0 && things[idx].Type == TT_BUILDING)
        return draw_thing_object(idx);
    return (idx > 0) ? things[idx].MapwhoNext : sthings[idx].MapwhoNext;
}

// Scale that fits the render area into the 640-pixel window.
u16 scale_for_area(s32 area) { return (u16)std::min(295, 640 * 2048 / (area * 256) * 3 / 4); }

bool set_area(benchmark::State &state)
{
    if (current_map != 1 || current_level != 1 || lqDisplay.WScreen == nullptr) {
        state.SkipWithError("the sample mission is not loaded");
        return false;
    }
    // Above the agents' start, looking down at an angle, as the level starts.
    engn_xc = 62 * 256;
    engn_zc = 72 * 256;
    engn_yc = 0;
    engn_cam_yaw = 300 << 5;
    engn_cam_tilt = -172;
    render_area_a = render_area_b = (u16)state.range(0);
    overall_scale = scale_for_area((s32)state.range(0));
    return true;
}

// The draw list's bucket heads are emptied by the walk of the
// rasterisation; a run without it leaves them set, so every run starts from
// empty buckets and the enlisting alone empties them after each frame.
void empty_buckets() { std::fill(std::begin(buckets), std::end(buckets), (u16)0); }

// The frame's calls with the HUD left out (and, for the enlisting alone,
// the rasterisation).
void frame_calls(bool raster, bool with_things)
{
    engine_frame_calls_reset();
    engine_frame_calls.DrawHud = no_hud;
    if (!raster)
        engine_frame_calls.DrawScreen = no_screen;
    if (!with_things)
        engine_frame_calls.DrawThingObject = skip_thing;
}

struct FrameCounts {
    s32 listed = 0, executed = 0, items = 0, points = 0, tiles = 0, sprites = 0;
};

void report(benchmark::State &state, const FrameCounts &c, long allocs)
{
    state.counters["drawlist_faces"] = c.listed;
    state.counters["drawexec_faces"] = c.executed;
    state.counters["draw_items"] = c.items;
    state.counters["screen_points"] = c.points;
    state.counters["floor_tiles"] = c.tiles;
    state.counters["sort_sprites"] = c.sprites;
    state.counters["heap_allocs"] = (double)allocs;
}

FrameCounts enlisted_counts()
{
    FrameCounts c;
    c.listed = stat_drawlist_faces;
    c.items = next_draw_item - 1;
    c.points = next_screen_point;
    c.tiles = next_floor_tile - 1;
    c.sprites = next_sort_sprite;
    return c;
}

// The enlisting and the cell walk: the frame without its rasterisation; with
// the things and with the buildings alone, whose difference is the
// things' share. Timed by hand: the buckets are emptied after each frame,
// outside the time, as the rasterisation's walk would.
void BM_CityFrameEnlist(benchmark::State &state, bool with_things)
{
    if (!set_area(state))
        return;
    frame_calls(false, with_things);
    empty_buckets();
    FrameCounts c;
    long allocs = 0;
    for (auto _ : state) {
        const long before = heap_allocs.load();
        const auto t0 = std::chrono::steady_clock::now();
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += heap_allocs.load() - before;
        c = enlisted_counts();
        reset_drawlist();
        empty_buckets();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    engine_frame_calls_reset();
    report(state, c, allocs);
}
BENCHMARK_CAPTURE(BM_CityFrameEnlist, things, true)->Arg(24)->Arg(32)->Arg(88)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CityFrameEnlist, no_things, false)->Arg(24)->Arg(32)->Arg(88)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The rasterisation of the enlisted frame alone (timed by hand around it).
void BM_CityFrameRaster(benchmark::State &state, bool with_things)
{
    if (!set_area(state))
        return;
    frame_calls(false, with_things);
    empty_buckets();
    FrameCounts c;
    long allocs = 0;
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        c = enlisted_counts();
        const long before = heap_allocs.load();
        const auto t0 = std::chrono::steady_clock::now();
        draw_screen();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += heap_allocs.load() - before;
        c.executed = stat_drawexec_faces;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    engine_frame_calls_reset();
    benchmark::DoNotOptimize(lqDisplay.WScreen);
    report(state, c, allocs);
}
BENCHMARK_CAPTURE(BM_CityFrameRaster, things, true)->Arg(24)->Arg(32)->Arg(88)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CityFrameRaster, no_things, false)->Arg(24)->Arg(32)->Arg(88)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The whole frame as the mission view draws it (without the HUD).
void BM_CityFrameWhole(benchmark::State &state, bool with_things)
{
    if (!set_area(state))
        return;
    frame_calls(true, with_things);
    empty_buckets();
    const long before = heap_allocs.load();
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    const long allocs = heap_allocs.load() - before;
    engine_frame_calls_reset();
    // The pools are emptied by the rasterisation; the other runs count them.
    state.counters["drawlist_faces"] = stat_drawlist_faces;
    state.counters["drawexec_faces"] = stat_drawexec_faces;
    state.counters["heap_allocs"] = (double)allocs;
}
BENCHMARK_CAPTURE(BM_CityFrameWhole, things, true)->Arg(24)->Arg(32)->Arg(88)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CityFrameWhole, no_things, false)->Arg(24)->Arg(32)->Arg(88)->Unit(benchmark::kMicrosecond);

[[noreturn]] void run_benchmarks(s64)
{
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_city_frame", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
