// The sample mission's start, from the map change to the end of its first
// turn: the program starts as "-m 0,1" does in a generated installation, and
// the benchmarks run at the first wait of its main loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "level.h"
#include "lvfiles.h"
#include "thing_process.h"
#include "weapon.h"

namespace {

int bench_argc;
char **bench_argv;
std::filesystem::path bench_dir;

void BM_SampleLevelStartToFirstTurn(benchmark::State &state)
{
    for (auto _ : state) {
        init_game(0);
        preprogress_game_turns();
        process_things();
        process_explode();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    if (current_map != 1 || current_level != 1)
        state.SkipWithError("the sample map and level are not loaded");
}
BENCHMARK(BM_SampleLevelStartToFirstTurn)->Unit(benchmark::kMillisecond);

[[noreturn]] void run_benchmarks(s64)
{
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
        std::filesystem::temp_directory_path() / ("kv_bench_level_start_" + std::to_string(::getpid()));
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
    char arg0[] = "korvath", a1[] = "-W", a2[] = "-q", a3[] = "-m", a4[] = "0,1";
    char *game_argv[] = {arg0, a1, a2, a3, a4, nullptr};
    game_main(5, game_argv);
    return 1;
}
