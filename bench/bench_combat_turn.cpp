// Whole world turns of the sample's combat mission while every side fires:
// the program starts as "-m 0,3" does and plays its first 20 turns; then 80
// turns of the world (process_things) are timed one by one. Over them agent 0
// and guard A trade uzi fire, agent 1's laser and agent 2's rifle and grenade
// go off at their spots, the mounted gun lasers agent 3 and agent 3 persuades
// civilian C.
#include <benchmark/benchmark.h>

#include "bench_in_game.h"
#include "game.h"
#include "lvfiles.h"
#include "thing.h"
#include "thing_process.h"

namespace {

constexpr int TURNS_BEFORE = 20, TURNS_TIMED = 80;

void BM_CombatMissionWorldTurn(benchmark::State &state)
{
    if (current_map != 1 || current_level != 2) {
        state.SkipWithError("the combat level is not loaded");
        return;
    }
    double shots = 0;
    for (auto _ : state) {
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
        state.PauseTiming();
        for_each_used_thing([&shots](s16 i) {
            const u8 t = things[i].Type;
            shots += (t == TT_ROCKET || t == TT_LASER11 || t == TT_GRENADE || t == TT_LASER_GUIDED) ? 1 : 0;
            return true;
        });
        state.ResumeTiming();
    }
    state.counters["shots"] = shots / (double)state.iterations();
    state.counters["things"] = things_used;
}
BENCHMARK(BM_CombatMissionWorldTurn)->Iterations(TURNS_TIMED)->Unit(benchmark::kMicrosecond);

int turns_seen;

void run_benchmarks(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY || ++turns_seen < TURNS_BEFORE)
        return;
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_combat_turn", {"-W", "-q", "-m", "0,3"}, run_benchmarks);
}
