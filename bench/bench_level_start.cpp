// The sample mission's start, from the map change to the end of its first
// turn: the program starts as "-m 0,1" does in a generated installation, and
// the benchmarks run at the first wait of its main loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_in_game.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "level.h"
#include "lvfiles.h"
#include "thing_process.h"
#include "weapon.h"
#include "explode.h"

namespace {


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
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_level_start", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
