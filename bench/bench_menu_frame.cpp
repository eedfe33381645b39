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

#include "display.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "lqscreen.h"
#include "menus.h"

namespace {

int bench_argc;
char **bench_argv;
std::filesystem::path bench_dir;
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
    benchmark::Initialize(&bench_argc, bench_argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(bench_dir, ec);
    _exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    bench_argc = argc;
    bench_argv = argv;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_bench_menu_frame_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bench_dir = dir;
    if (fx_write_sample_installation(dir) < 0) {
        std::fprintf(stderr, "could not write the sample installation\n");
        return 1;
    }
    setenv("KORVATH_INSTALL_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "user").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (chdir(dir.c_str()) != 0)
        return 1;
    game_sleep_until = run_benchmarks;
    char arg0[] = "korvath", a1[] = "-W", a2[] = "-q";
    char *game_argv[] = {arg0, a1, a2, nullptr};
    game_main(3, game_argv);
    std::fprintf(stderr, "the game ended before its menus ran\n");
    return 1;
}
