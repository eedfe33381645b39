// Saving and loading a game: a full campaign state (every mail row, 120
// missions, 50 cities) written crash-safe with its syncs, and read back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "fx_conf.h"
#include "game.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "savegame.h"

namespace {

std::vector<u8> engine(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);
std::vector<u8> buffer(SAVE_GAME_BUFFER_SIZE);

// Moves the process into a fresh directory: mkdtemp writes the real name over the X's in tmpl, so
// chdir goes to the directory just made, and the relative paths below resolve inside it. The
// globals are pointed at the static buffers before load_missions runs.
bool setup_game()
{
    char tmpl[] = "/tmp/kv_bench_savegame_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr || ::chdir(tmpl) != 0)
        return false;
    std::filesystem::create_directories("conf");
    std::filesystem::create_directories("qdata/savegame");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load_missions runs.
    std::ofstream("conf/miss000.ini", std::ios::binary) << fx_campaign_ini_big_text(MISSIONS_MAX_COUNT, 2);
    engine_mem_alloc_ptr = engine.data();
    engine_mem_alloc_size = (u32)engine.size();
    game_used_objectives = used.data();
    save_game_buffer = buffer.data();
    background_type = 0;
    load_missions(0);
    // These counters go to their limits after load_missions, so nothing it sets can lower them
    // again.
    next_email = EMAILS_MAX_COUNT;
    next_brief = BRIEFS_MAX_COUNT;
    new_mail = NEWMAILS_MAX_COUNT;
    num_cities = CITIES_MAX_COUNT;
    std::strcpy(login_name, "BENCH");
    return true;
}

void BM_SaveGameWrite(benchmark::State &state)
{
    if (!setup_game()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ingame.Flags = state.range(0) ? (u32)GamF_MortalGame : 0u;
    for (auto _ : state) {
        // Declared inside the loop so that each save starts from the same description, whatever
        // the call does to the array.
        char desc[SAVE_DESC_LEN] = "BENCH";
        benchmark::DoNotOptimize(save_game_write(1, desc));
    }
}
BENCHMARK(BM_SaveGameWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State &state)
{
    if (!setup_game()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ingame.Flags = 0;
    char desc[SAVE_DESC_LEN] = "BENCH";
    // Puts a save in slot 1 before the timing starts, for load_game to read.
    save_game_write(1, desc);
    for (auto _ : state)
        benchmark::DoNotOptimize(load_game(1, desc));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

} // namespace
