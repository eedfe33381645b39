// Triangle throughput of the rasterisers: triangles of about 10, 150 and 2000
// pixels in the gradient modes (5, 27) and the triangle rasteriser's modes
// (2, 6, 18), and a whole 640 x 480 frame of 16 x 16 floor tiles.
#include <benchmark/benchmark.h>

#include <vector>

#include "lqpalette.h"
#include "poly.h"
#include "trigpoly.h"

namespace {

constexpr s32 SCREEN_W = 640, SCREEN_H = 480;

struct Scene {
    std::vector<u8> screen = std::vector<u8>(SCREEN_W * SCREEN_H);
    std::vector<u8> page = std::vector<u8>(65536);
    Scene()
    {
        for (u32 i = 0; i < page.size(); i++)
            page[i] = (u8)((i * 2654435761u) >> 24);
        for (u32 i = 0; i < LQ_FADE_TABLE_SIZE; i++)
            pixmap.fade_table[i] = (u8)(i * 31 + 7);
        for (u32 i = 0; i < LQ_GHOST_TABLE_SIZE; i++)
            pixmap.ghost_table[i] = (u8)(i * 17 + 3);
        setup_vecs(screen.data(), page.data(), SCREEN_W, SCREEN_W, SCREEN_H);
    }
};

// A clockwise right triangle with legs of `leg` pixels and texture and
// shade changing over it.
void make_triangle(TqPolyPoint *p, s32 x, s32 y, s32 leg)
{
    p[0] = TqPolyPoint{x, y, 3 << 16, 5 << 16, 40 << 16};
    p[1] = TqPolyPoint{x + leg, y, (3 + leg) << 16, 9 << 16, 20 << 16};
    p[2] = TqPolyPoint{x, y + leg, 7 << 16, (5 + leg) << 16, 50 << 16};
}

// Pixels one triangle of the size covers (drawn once and counted).
s64 pixels_of(s32 leg)
{
    Scene s;
    vec_mode = VEC_MODE_SOLID;
    vec_colour = 1;
    TqPolyPoint p[3];
    make_triangle(p, 0, 0, leg);
    trig(&p[0], &p[1], &p[2]);
    s64 n = 0;
    for (u8 b : s.screen)
        n += b != 0;
    return n;
}

void BM_Triangle(benchmark::State &state)
{
    Scene s;
    const u8 mode = (u8)state.range(0);
    const s32 leg = (s32)state.range(1);
    const s64 pixels = pixels_of(leg);
    setup_vecs(s.screen.data(), s.page.data(), SCREEN_W, SCREEN_W, SCREEN_H);
    vec_mode = mode;
    vec_colour = 70;
    // Triangles spread over the screen, as a frame's faces are.
    std::vector<TqPolyPoint> tris;
    for (s32 y = 0; y + leg < SCREEN_H; y += leg + 3)
        for (s32 x = 0; x + leg < SCREEN_W; x += leg + 5) {
            TqPolyPoint p[3];
            make_triangle(p, x, y, leg);
            tris.insert(tris.end(), p, p + 3);
        }
    const size_t n = tris.size() / 3;
    size_t i = 0;
    for (auto _ : state) {
        const TqPolyPoint *p = &tris[3 * i];
        draw_trigpoly(&p[0], &p[1], &p[2]);
        if (++i == n)
            i = 0;
    }
    benchmark::DoNotOptimize(s.screen.data());
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels"] = (double)pixels;
    state.SetLabel(mode == 5 || mode == 27 ? "draw_gpoly" : "trig");
}

// Leg lengths giving about 10, 150 and 2000 pixels.
void triangle_args(benchmark::internal::Benchmark *b)
{
    for (int mode : {5, 27, 2, 6, 18})
        for (int leg : {5, 17, 63})
            b->Args({mode, leg});
}
BENCHMARK(BM_Triangle)->Apply(triangle_args);

// The floor of a frame: 40 x 30 tiles of 16 x 16 pixels, each two triangles.
void BM_FrameOfTiles(benchmark::State &state)
{
    Scene s;
    vec_mode = (u8)state.range(0);
    std::vector<TqPolyPoint> tris;
    for (s32 ty = 0; ty < SCREEN_H / 16; ty++)
        for (s32 tx = 0; tx < SCREEN_W / 16; tx++) {
            s32 x = tx * 16, y = ty * 16;
            s32 sh = (20 + (tx + ty) % 30) << 16;
            TqPolyPoint a{x, y, 0, 0, sh}, b{x + 16, y, 31 << 16, 0, sh + (4 << 16)};
            TqPolyPoint c{x + 16, y + 16, 31 << 16, 31 << 16, sh}, d{x, y + 16, 0, 31 << 16, sh + (2 << 16)};
            tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    for (auto _ : state) {
        for (size_t i = 0; i < tris.size(); i += 3)
            draw_trigpoly(&tris[i], &tris[i + 1], &tris[i + 2]);
        benchmark::ClobberMemory();
    }
    s64 covered = 0;
    for (u8 b : s.screen)
        covered += b != 0 ? 1 : 0;
    state.counters["triangles"] = (double)(tris.size() / 3);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameOfTiles)->Arg(5)->Arg(27)->Unit(benchmark::kMicrosecond);

} // namespace
