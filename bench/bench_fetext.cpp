// Interface texts: loading and listing "guitext.dat" from a file (the
// sample installation's and one of long captions), and setting up the
// weapon and mod descriptions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "dirs.h"
#include "fetext.h"
#include "fx_guitext.h"
#include "fx_textarchive.h"

namespace {

// Times the loading of interface texts and the set-up of descriptions. The two loading benchmarks
// hand generated bytes to `load_strings`, which writes them to a scratch folder named by process
// number and tag, points `game_dir_language` at it and repeats the read and the listing before
// removing the folder. The description benchmark uses no file and works on
// `memload_wep_mod_desc_text` in memory.
std::string temp_language_dir(const char *tag)
{
    std::string dir = (std::filesystem::temp_directory_path() / ("kv_bench_fetext_" + std::to_string(::getpid())
                                                                   + "_" + tag))
                          .string();
    std::filesystem::create_directories(dir);
    return dir;
}

void load_strings(benchmark::State &state, const FxBytes &file, const char *tag)
{
    std::string dir = temp_language_dir(tag);
    if (fx_write_file(dir, "guitext.dat", file) != 1) {
        state.SkipWithError("could not write guitext.dat");
        return;
    }
    std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", dir.c_str());
    for (auto _ : state) {
        // Reading comes before listing, because the list is made over the text between
        // `gui_strings_data` and its end pointer. Both steps are timed, file access included.
        read_strings_file();
        bool ok = create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(gui_strings[STRINGS_MAX - 1]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
    std::filesystem::remove_all(dir);
}

void BM_LoadSampleGuiText(benchmark::State &state)
{
    load_strings(state, fx_guitext_bytes(fx_guitext_strings()), "sample");
}
BENCHMARK(BM_LoadSampleGuiText);

// 2000 captions of 60 to 250 characters, as a translated file may hold.
void BM_LoadLongGuiText(benchmark::State &state)
{
    std::vector<std::string> strings;
    // Lengths run from 60 to 249: caption 6 gets 60 + 222 % 190 = 92 times the letter G.
    for (int i = 0; i < STRINGS_MAX; i++)
        strings.push_back(std::string(60 + (i * 37) % 190, (char)('A' + i % 26)));
    load_strings(state, fx_guitext_bytes(strings), "long");
}
BENCHMARK(BM_LoadLongGuiText);

void BM_SetUpDescriptions(benchmark::State &state)
{
    const std::string text = fx_wms_text("\r\n");
    for (auto _ : state) {
        // Copied in again on each run, so that the set-up starts from the same bytes; the copy is
        // part of the measured time.
        std::memcpy(memload_wep_mod_desc_text, text.data(), text.size());
        wep_mod_desc_text_setup((u32)text.size());
        benchmark::DoNotOptimize(weapon_description_text(1));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_SetUpDescriptions);

} // namespace
