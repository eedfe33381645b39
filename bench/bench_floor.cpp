// The city floor of the sample map: enlisting the floor at several render
// areas, and a whole mission-view frame of floor (enlisting, the draw-list
// walk and the rasterisation) at 640 x 480.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "memory_table.h"
#include "poly.h"
#include "renderer.h"

namespace {

struct SampleFloor : FrameBuffers {
    FxMap m = fx_map_sample();
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(4512);

    SampleFloor()
    {
        for (MapElement &c : m.Cells)
            c.ColHead = c.MapwhoHead = 0;
        game_my_big_map = m.Cells.data();
        std::copy(m.FloorTextures.begin(), m.FloorTextures.end(), textures.begin());
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        install();
        // Above the agents' start, looking down at an angle.
        engn_xc = 62 * 256;
        engn_zc = 72 * 256;
        engn_yc = 0;
        engn_cam_yaw = 300 << 5;
        engn_cam_tilt = -172;
        reset_drawlist();
    }
};

SampleFloor &sample()
{
    static SampleFloor s;
    return s;
}

// Scale that fits the render area into the 640-pixel window.
u16 scale_for_area(s32 area) { return (u16)std::min(295, 640 * 2048 / (area * 256) * 3 / 4); }

void BM_LvdrawDoFloor(benchmark::State &state)
{
    sample();
    render_area_a = render_area_b = (u16)state.range(0);
    overall_scale = scale_for_area((s32)state.range(0));
    prepare_drawlist();
    for (auto _ : state) {
        reset_drawlist();
        lvdraw_do_floor();
        benchmark::DoNotOptimize(next_floor_tile);
    }
    state.counters["tiles"] = next_floor_tile - 1;
    reset_drawlist();
}
BENCHMARK(BM_LvdrawDoFloor)->Arg(24)->Arg(32)->Arg(88)->Unit(benchmark::kMicrosecond);

void BM_FloorFrame640x480(benchmark::State &state)
{
    sample();
    render_area_a = render_area_b = 32;
    overall_scale = scale_for_area(32);
    ingame.Flags = GamF_Unkn0040;
    for (auto _ : state) {
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        benchmark::DoNotOptimize(sample().screen.data());
    }
}
BENCHMARK(BM_FloorFrame640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
