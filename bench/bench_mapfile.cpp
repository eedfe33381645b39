// Map and text loading: the sample city's ".mad" image installed from memory
// with its fix-ups (the image copied in first, as a file load leaves it), and
// a text archive look-up through the file layer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "fx_map.h"
#include "fx_textarchive.h"
#include "lvfiles_map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "trstate.h"
#include "wadfile.h"

namespace {

// Both benchmarks prepare their input outside the timed loop, one as a map image in memory and the
// other as an archive in a temporary directory. The engine keeps plain pointers to the heap and
// texture page, so these live at file scope and outlast the function that installs them.
std::vector<u8> heap(292228);
std::vector<u8> page(TEXTURE_PAGE_SIZE);

void BM_LoadSampleMap(benchmark::State &state)
{
    const FxBytes image = fx_map_mad(fx_map_sample_with_meshes());
    // The spare room follows the image; the loader gets the image's length and the buffer's full
    // size separately.
    std::vector<u8> buf(image.size() + MAD_MECH_ROOM);
    game_user_heap = heap.data();
    init_things_memory_with_user_heap();
    for (int i = 0; i < 6; i++)
        vec_tmap[i] = page.data();
    for (auto _ : state) {
        init_things();
        // Installing changes the buffer in place, so each pass needs a fresh copy, and the copy is
        // part of the time.
        std::memcpy(buf.data(), image.data(), image.size());
        if (load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "bench.mad") != 1) {
            state.SkipWithError("map refused");
            break;
        }
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        benchmark::DoNotOptimize(next_object);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)image.size());
    // Done while buf still exists, as the installed tables point into it.
    reset_memory_table();
    triangulation_initialize();
}
BENCHMARK(BM_LoadSampleMap)->Unit(benchmark::kMillisecond);

void BM_ArchiveLookUp(benchmark::State &state)
{
    // The process id keeps two simultaneous runs out of each other's directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv_bench_wad_" + std::to_string(::getpid()));
    std::vector<FxTextEntry> entries;
    // Entry 150 is T150.TXT, 500 bytes of 'u' (150 % 26 = 20). The look-up asks for it in lower
    // case and with a directory in front.
    for (int i = 0; i < 200; i++)
        entries.push_back({"T" + std::to_string(i) + ".TXT", FxBytes(500, (u8)('a' + i % 26))});
    FxTextArchive a = fx_text_archive(entries);
    fx_write_file(dir, "arch.idx", a.Idx);
    fx_write_file(dir, "arch.wad", a.Wad);
    std::string base = (dir / "arch").string();
    char buf[1024];
    for (auto _ : state) {
        s32 got = load_file_wad("text/t150.txt", base.c_str(), buf, sizeof(buf), nullptr);
        benchmark::DoNotOptimize(got);
    }
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ArchiveLookUp)->Unit(benchmark::kMicrosecond);

} // namespace
