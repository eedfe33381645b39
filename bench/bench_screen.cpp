// Presenting a frame: the 8-bit work screen scaled into the window surface.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "lqbase.h"
#include "lqpalette.h"
#include "lqscreen.h"

namespace {

void start_headless()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!lqLibInitialised)
        LqBaseInitialise();
}

SDL_Surface *work_surface(int w, int h)
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color cols[256];
    for (int i = 0; i < 256; i++)
        cols[i] = SDL_Color{(Uint8)i, (Uint8)(255 - i), (Uint8)(i * 3), 255};
    SDL_SetPaletteColors(s->format->palette, cols, 0, 256);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ((Uint8 *)s->pixels)[y * s->pitch + x] = (Uint8)(x * 7 + y * 13);
    return s;
}

// The copy alone, into a 32-bit surface like a window's.
void BM_BlitScaled(benchmark::State &state)
{
    start_headless();
    int sw = (int)state.range(0), sh = (int)state.range(1);
    int dw = (int)state.range(2), dh = (int)state.range(3);
    SDL_Surface *src = work_surface(sw, sh);
    SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_RGB888);
    for (auto _ : state) {
        LqI_SDL_BlitScaled(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_BlitScaled)
    ->Args({320, 200, 640, 400})
    ->Args({320, 200, 640, 480})
    ->Args({320, 240, 640, 480})  // exactly 2x: a 640x480 present
    ->Args({640, 480, 640, 480})  // same size: SDL's own 8-to-32-bit blit
    ->Unit(benchmark::kMicrosecond);

// The whole presentation through the window under the dummy video driver.
void BM_ScreenSwap(benchmark::State &state)
{
    start_headless();
    static std::vector<u8> wscreen(2560 * 1441);
    lqDisplay.WScreen = wscreen.data();
    int w = (int)state.range(0), h = (int)state.range(1);
    LqScreenSetMinScreenSurfaceDimension((int)state.range(2));
    char name[32];
    snprintf(name, sizeof(name), "%d x %d w 8", w, h);
    u16 mode = LqRegisterVideoModeString(name);
    std::vector<u8> pal(768);
    for (int i = 0; i < 768; i++)
        pal[i] = (u8)(i % 64);
    if (LqScreenSetup(mode, w, h, pal.data()) != 1) {
        state.SkipWithError("screen set-up failed");
        return;
    }
    for (int i = 0; i < w * h; i++)
        wscreen[i] = (u8)i;
    // Argument 3: 1 draws a pixel before every presentation (a copy each
    // time), 0 presents the same picture again (the copy is skipped).
    const bool changing = state.range(3) != 0;
    u8 n = 0;
    for (auto _ : state) {
        if (changing) {
            wscreen[(size_t)(n % 64) * w] = n;
            n++;
        }
        LqScreenSwap();
        benchmark::ClobberMemory();
    }
    state.counters["window_w"] = lqScreenSurface->w;
    state.counters["window_h"] = lqScreenSurface->h;
    LqScreenReset();
}
BENCHMARK(BM_ScreenSwap)
    ->Args({320, 200, 400, 1})
    ->Args({640, 480, 1, 1})
    ->Args({320, 200, 400, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
