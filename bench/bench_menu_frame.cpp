// One frame of the menus at 640 x 480 with the main page: the program starts
// without a mission in a generated installation, and once the page's
// widgets have opened the benchmark runs the menu frame in place of the
// main loop's wait.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_in_game.h"
#include "display.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "lqscreen.h"
#include "menus.h"

namespace {

// Menu frames run before the benchmark: the page's widgets open in about
// forty.
constexpr int OPENING_FRAMES = 200;
int menu_frames;

void BM_MenuFrameMainPage(benchmark::State &state)
{
    for (auto _ : state) {
        // The idle main page would play the intro after 1100 frames.
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    if (ingame.DisplayMode != DpM_MENUS || screentype != ST_MAIN || lqDisplay.GraphicsScreenWidth != 640 ||
        lqDisplay.GraphicsScreenHeight != 480 || back_buffer == nullptr) {
        state.SkipWithError("not the main page at 640 x 480");
        return;
    }
    // The page on screen (pixels off the background colour), and what the
    // frame drew over the back buffer (the widgets keep their opened
    // backgrounds there and draw their frames, texts and buttons anew).
    const u8 *screen = lqDisplay.WScreen;
    size_t on_page = 0, drawn = 0;
    for (size_t i = 0; i < (size_t)640 * 480; i++) {
        on_page += screen[i] != screen[4 * 640 + 4];
        drawn += screen[i] != back_buffer[i];
    }
    state.counters["page_pixels"] = (double)on_page;
    state.counters["drawn_pixels"] = (double)drawn;
    if (on_page < 50000 || drawn == 0)
        state.SkipWithError("the page's widgets are not open");
}
BENCHMARK(BM_MenuFrameMainPage)->Unit(benchmark::kMicrosecond);

void run_benchmarks(s64)
{
    if (ingame.DisplayMode == DpM_MENUS && screentype == ST_MAIN)
        menu_frames++;
    if (menu_frames < OPENING_FRAMES)
        return;
    display_lock();
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_menu_frame", {"-W", "-q"}, run_benchmarks);
}
