// The renderer's per-frame costs: projecting the floor grid, enlisting and
// walking a full draw list, walking the empty buckets, and reading a template
// file at full capacities.
#include <benchmark/benchmark.h>

#include <vector>

#include "enginbckt.h"
#include "engincam.h"
#include "enginprim.h"
#include "engintxtr.h"
#include "fx_primveh.h"
#include "memory_table.h"
#include "poly.h"

namespace {

void noop_drawer(u16) {}
void noop_face_cb(const TqPolyPoint *, const TqPolyPoint *, const TqPolyPoint *, u16, u8) {}
void noop_sprite_cb(u16) {}

struct DrawPools {
    std::vector<DrawItem> items = std::vector<DrawItem>(45001);
    std::vector<ScreenPoint> points = std::vector<ScreenPoint>(45000);
    DrawPools()
    {
        game_draw_list = items.data();
        draw_items_limit = 45001;
        game_screen_point_pool = points.data();
        screen_points_limit = 45000;
        for (auto &d : draw_item_drawers_2)
            d = noop_drawer;
        screen_position_face_render_cb = noop_face_cb;
        screen_sorted_sprite_statc_render_cb = screen_sorted_sprite_persn_render_cb = noop_sprite_cb;
        reset_drawlist();
    }
};

void BM_TransformShpointGrid(benchmark::State &state)
{
    engn_cam_yaw = 300 << 5;
    engn_cam_tilt = -172;
    overall_scale = 295;
    vec_window_width = 640;
    vec_window_height = 480;
    transform_reinit_camera();
    transform_reinit_vec_window();
    ShEnginePoint grid[25][33];
    for (auto _ : state) {
        for (int z = 0; z < 25; z++)
            for (int x = 0; x < 33; x++)
                transform_shpoint(&grid[z][x], (x - 16) * 256, (x ^ z) & 63, (z - 12) * 256);
        benchmark::DoNotOptimize(grid);
    }
    state.SetItemsProcessed(state.iterations() * 33 * 25);
}
BENCHMARK(BM_TransformShpointGrid);

void BM_DrawListFull(benchmark::State &state)
{
    static DrawPools pools;
    for (auto _ : state) {
        for (u32 i = 0; i < 45000; i++)
            draw_item_add(DrIT_SPRITE, (u16)i, (s32)((i * 7919u) % 24000u));
        draw_drawlist_2();
        reset_drawlist();
    }
    state.SetItemsProcessed(state.iterations() * 45000);
}
BENCHMARK(BM_DrawListFull);

// Argument: the scene effect (0 none; 1 rain calls the post effect, here a
// no-op, before every bucket).
void BM_DrawListEmptyWalk(benchmark::State &state)
{
    static DrawPools pools;
    gamep_scene_effect_type = (s16)state.range(0);
    for (auto _ : state)
        draw_drawlist_2();
    gamep_scene_effect_type = SEfT_NONE;
}
BENCHMARK(BM_DrawListEmptyWalk)->Arg(SEfT_NONE)->Arg(SEfT_RAIN);

void BM_TemplateReaderFullCapacities(benchmark::State &state)
{
    static std::vector<ObjectPoint> pts(2000);
    static std::vector<ObjectFace3> f3(800);
    static std::vector<ObjectFace4> f4(1300);
    static std::vector<Object> objs(60);
    static std::vector<FloorTexture> ft(1200);
    static std::vector<FaceTexture> fc(500);
    auto row = [](int r, void *buf, u32 n) {
        mem_game[r].Buffer = buf;
        mem_game[r].N = n;
    };
    prim_object_points = pts.data(), row(MemG_PRIM_OBJECT_POINTS, pts.data(), 2000);
    prim_object_faces3 = f3.data(), row(MemG_PRIM_OBJECT_FACES3, f3.data(), 800);
    prim_object_faces4 = f4.data(), row(MemG_PRIM_OBJECT_FACES4, f4.data(), 1300);
    prim_objects = objs.data(), row(MemG_PRIM_OBJECTS, objs.data(), 60);
    prim4_textures = ft.data(), row(MemG_PRIM4_TEXTURES, ft.data(), 1200);
    prim_face_textures = fc.data(), row(MemG_PRIM_FACE_TEXTURES, fc.data(), 500);
    // 60 boxes fill the objects; the rest of every array is padded to its capacity.
    FxPrimFile f;
    f.floor_textures.resize(2);
    f.face_textures.resize(2);
    for (int i = 0; i < 60; i++)
        fx_prim_add_box(f, 40, 20, 60, 1, 1);
    f.points.resize(2000);
    f.faces3.resize(800);
    f.faces4.resize(1300);
    f.floor_textures.resize(1200);
    f.face_textures.resize(500);
    FxBytes bytes = fx_primveh_bytes(f);
    if (primveh_parse(bytes, "bench") != 1) {
        state.SkipWithError("template file refused");
        return;
    }
    for (auto _ : state) {
        int r = primveh_parse(bytes, "bench");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_TemplateReaderFullCapacities);

}  // namespace
