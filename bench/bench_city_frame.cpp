// One whole 640 x 480 mission-view frame of the installed sample city (floor
// and buildings) from above the agents' start: the enlisting with the cell
// walk, the rasterisation of the draw list, and the two together, at render
// areas 24, 32 and 88. Every run counts the heap allocations made inside the
// frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "frame_buffers.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginfloor.h"
#include "engintxtr.h"
#include "fx_map.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "fx_texture.h"
#include "game.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "poly.h"
#include "renderer.h"
#include "thing.h"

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
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

void no_screen() {}

struct SampleCity : FrameBuffers {
    FxBytes image;
    std::vector<u8> heap = std::vector<u8>(292228);
    bool ok = false;

    SampleCity()
    {
        game_user_heap = heap.data();
        init_things();
        const FxBytes mad = fx_map_mad(fx_map_sample_installed());
        image = mad;
        image.resize(mad.size() + MAD_MECH_ROOM);
        ok = load_mad_pc_buffer(std::span<u8>(image.data(), mad.size()), image.size(), "bench.mad") == 1;
        if (!ok)
            return;
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        install();
        ingame.Flags = GamF_Unkn0040;
        // Above the agents' start, looking down at an angle, as the level starts.
        engn_xc = 62 * 256;
        engn_zc = 72 * 256;
        engn_yc = 0;
        engn_cam_yaw = 300 << 5;
        engn_cam_tilt = -172;
        reset_drawlist();
    }
};

SampleCity &city()
{
    static SampleCity s;
    return s;
}

// Scale that fits the render area into the 640-pixel window.
u16 scale_for_area(s32 area) { return (u16)std::min(295, 640 * 2048 / (area * 256) * 3 / 4); }

bool set_area(benchmark::State &state)
{
    if (!city().ok) {
        state.SkipWithError("the sample map did not load");
        return false;
    }
    render_area_a = render_area_b = (u16)state.range(0);
    overall_scale = scale_for_area((s32)state.range(0));
    return true;
}

struct FrameCounts {
    s32 listed = 0, executed = 0, items = 0, points = 0, tiles = 0;
};

void report(benchmark::State &state, const FrameCounts &c, long allocs)
{
    state.counters["drawlist_faces"] = c.listed;
    state.counters["drawexec_faces"] = c.executed;
    state.counters["draw_items"] = c.items;
    state.counters["screen_points"] = c.points;
    state.counters["floor_tiles"] = c.tiles;
    state.counters["heap_allocs"] = (double)allocs;
}

FrameCounts enlisted_counts()
{
    FrameCounts c;
    c.listed = stat_drawlist_faces;
    c.items = next_draw_item - 1;
    c.points = next_screen_point;
    c.tiles = next_floor_tile - 1;
    return c;
}

// The enlisting and the cell walk: the frame without its rasterisation.
void BM_CityFrameEnlist(benchmark::State &state)
{
    if (!set_area(state))
        return;
    engine_frame_calls_reset();
    engine_frame_calls.DrawScreen = no_screen;
    FrameCounts c;
    const long before = heap_allocs.load();
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        c = enlisted_counts();
        reset_drawlist();
    }
    const long allocs = heap_allocs.load() - before;
    engine_frame_calls_reset();
    report(state, c, allocs);
}
BENCHMARK(BM_CityFrameEnlist)->Arg(24)->Arg(32)->Arg(88)->Unit(benchmark::kMicrosecond);

// The rasterisation of the enlisted frame alone (timed by hand around it).
void BM_CityFrameRaster(benchmark::State &state)
{
    if (!set_area(state))
        return;
    engine_frame_calls_reset();
    engine_frame_calls.DrawScreen = no_screen;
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
    benchmark::DoNotOptimize(city().screen.data());
    report(state, c, allocs);
}
BENCHMARK(BM_CityFrameRaster)->Arg(24)->Arg(32)->Arg(88)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole frame as the mission view draws it.
void BM_CityFrameWhole(benchmark::State &state)
{
    if (!set_area(state))
        return;
    engine_frame_calls_reset();
    const long before = heap_allocs.load();
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        benchmark::DoNotOptimize(city().screen.data());
    }
    const long allocs = heap_allocs.load() - before;
    // The pools are emptied by the rasterisation; the other runs count them.
    state.counters["drawlist_faces"] = stat_drawlist_faces;
    state.counters["drawexec_faces"] = stat_drawexec_faces;
    state.counters["heap_allocs"] = (double)allocs;
}
BENCHMARK(BM_CityFrameWhole)->Arg(24)->Arg(32)->Arg(88)->Unit(benchmark::kMicrosecond);

}  // namespace
