// Mesh building at map size: the frame square of the fixture builder, 4,000
// points inserted from a fixed list, the shorter-diagonal pass, then 300
// walls of one to two cells across it; and the picture of that mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fx_mesh.h"
#include "trbuild.h"
#include "trdebug.h"
#include "trstate.h"
#include "trwall.h"

namespace {

// Generates a mesh once from a fixed-seed number sequence and times three kinds of work on it:
// building, saving as a PNG file and drawing into memory. build() puts the triangulation globals
// back to a starting state, loads a fresh copy of the prepared section, selects it and then adds
// points and walls, in that order. The two picture benchmarks call build() once before their
// loops, so only the output step is timed.
constexpr s32 POINTS = 4000;
constexpr s32 WALLS = 300;

struct Wall {
    s32 x1, y1, x2, y2;
};

struct Input {
    FxBytes section;
    std::vector<TrPoint> points;
    std::vector<Wall> walls;

    Input()
    {
        FxMesh m = fx_mesh_square(FX_MESH_FRAME_MIN, FX_MESH_FRAME_MIN, FX_MESH_FRAME_MAX, FX_MESH_FRAME_MAX);
        m.MaxTris = 16000;
        m.MaxPoints = 8000;
        const FxMesh *slots[TRIANGULATIONS_STORED] = {&m, &m, nullptr, nullptr};
        section = fx_mesh_section(1, 1, slots);
        u32 seed = 20240501u;
        // A linear congruential step in wrapping 32-bit arithmetic. The low eight bits are dropped
        // because they repeat after short periods; the remainder lies in 0 to n - 1.
        auto next = [&seed](u32 n) {
            seed = seed * 1664525u + 1013904223u;
            return (s32)((seed >> 8) % n);
        };
        for (s32 i = 0; i < POINTS; i++)
            points.push_back(TrPoint{next(32768), next(32768)});
        for (s32 i = 0; i < WALLS; i++) {
            // The start lies in 512..32255. Odd walls run 128..639 along x and -256..255 along y,
            // even walls the other way round, so no wall has zero length.
            s32 x = 512 + next(31744), y = 512 + next(31744);
            walls.push_back(Wall{x, y, x + next(512) - 256 + (i & 1 ? 384 : 0), y + next(512) - 256 + (i & 1 ? 0 : 384)});
        }
    }
};

// Built on the first call and then kept. Callers fetch it before their timed loops, so generating
// the lists is not measured.
const Input &input()
{
    static const Input in;
    return in;
}

// Working copy of the section, overwritten from the input at each build, so changes made to it by
// one run do not reach the next.
FxBytes live;

void build(const Input &in)
{
    live = in.section;
    triangulation_initialize();
    selected_triangulation_no = -1;
    triangulation_load_mesh_section(live);
    triangulation_select(1);
    for (const TrPoint &p : in.points)
        insert_point(p.x, p.y);
    delaunay_step();
    for (const Wall &w : in.walls)
        thin_wall(w.x1, w.y1, w.x2, w.y2, 0, 0);
}

void BM_MeshBuild(benchmark::State &state)
{
    const Input &in = input();
    for (auto _ : state) {
        build(in);
        benchmark::DoNotOptimize(triangulation[0].count_Triangles);
    }
    state.counters["triangles"] = triangulation[0].count_Triangles;
    state.counters["points"] = triangulation[0].count_Points;
}
BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond);

void BM_MeshPicture(benchmark::State &state)
{
    build(input());
    const std::string name = "/tmp/bench_meshbuild_picture.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(save_triangulation_png(name.c_str()));
    std::remove(name.c_str());
}
BENCHMARK(BM_MeshPicture)->Unit(benchmark::kMillisecond);

// The drawing alone, without the PNG writer.
void BM_MeshDraw(benchmark::State &state)
{
    build(input());
    std::vector<u8> image((size_t)TRDEBUG_PICTURE_SIZE * TRDEBUG_PICTURE_SIZE);
    for (auto _ : state) {
        draw_triangulation_debug_image(image.data(), TRDEBUG_PICTURE_ORIGIN, TRDEBUG_PICTURE_ORIGIN,
            TRDEBUG_PICTURE_SIZE, TRDEBUG_PICTURE_SIZE, TRDEBUG_PICTURE_SHIFT);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_MeshDraw)->Unit(benchmark::kMillisecond);

} // namespace
