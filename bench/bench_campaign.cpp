// Campaign loading: a generated file of 120 missions with ten objectives
// each, read with its fix-ups through the file layer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign.h"
#include "fx_conf.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "weapon.h"

namespace {

// Writes a generated campaign file into a fresh temporary directory, points the engine's memory
// and objective globals at these vectors, and times load_missions on it repeatedly.
std::vector<u8> engine(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);

void BM_LoadMissions(benchmark::State &state)
{
    char tmpl[] = "/tmp/kv_bench_campaign_XXXXXX";
    // mkdtemp writes the final name into tmpl, so it must be a writable array; the relative conf
    // paths below depend on the chdir.
    if (::mkdtemp(tmpl) == nullptr || ::chdir(tmpl) != 0) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::filesystem::create_directories("conf");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // loading begins.
    std::ofstream("conf/miss000.ini", std::ios::binary) << fx_campaign_ini_big_text(MISSIONS_MAX_COUNT, 10);
    engine_mem_alloc_ptr = engine.data();
    engine_mem_alloc_size = (u32)engine.size();
    game_used_objectives = used.data();
    int k = 0;
    for (int w = 1; w < FX_WEAPON_KINDS; w++)
        weapon_names[k++] = TqNamedEnum{fx_weapon_name(w), w};
    // The null name marks the end of the table after FX_WEAPON_KINDS - 1 entries.
    weapon_names[k] = TqNamedEnum{nullptr, 0};
    for (auto _ : state) {
        u16 n = load_missions(0);
        benchmark::DoNotOptimize(n);
    }
    state.counters["missions"] = next_mission;
    state.counters["objectives"] = next_used_objective - 1;
    game_used_objectives = nullptr;
    engine_mem_alloc_ptr = nullptr;
    engine_mem_alloc_size = 0;
    std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_LoadMissions)->Unit(benchmark::kMillisecond);

} // namespace
