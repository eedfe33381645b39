// The game's sound effects over the recording OpenAL stand-in: a turn's
// update of ten playing samples plus one distance play, a turn of the sample
// heap when the heap is full, and a first play that loads from the bank file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

#include "engincam.h"
#include "fake_al.h"
#include "fx_sound.h"
#include "game.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"

namespace {

// Times three paths through the sound-effects code, each on a bank file and heap that start builds
// afresh. Audio is brought up once per process, while the bank directory, the heap manager and the
// sample table are globals that one benchmark hands on to the next. The block passed to start is
// the heap's memory, so it must stay alive and keep its size until the benchmark has stopped its
// samples.
std::vector<u8> pool(THINGS_POOL_BYTES);
std::string bank_dir;

// Sound on with ten slots, a bank of n samples of the given seconds each
// and a heap of heap_size bytes set up on it.
bool start(int n, double seconds, s32 heap_size, std::vector<u8> &block)
{
    // Only the first call initialises audio; later calls keep the driver and its slots and replace
    // just the bank and the heap.
    static bool audio = false;
    if (!audio) {
        fake_al_install();
        fake_al.RecordPieces = false;
        AudioInitOptions o{};
        o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
        o.SoundType = SndTp_1622;
        o.InitFlags = AudInit_SoundWanted;
        o.MaxNumberOfSamples = 10;
        o.StereoSound = 1;
        o.DisableLoadSounds = 1;
        InitAudio(&o);
        fill_ail_sample_ids();
        audio = true;
    }
    StopAllSamples();
    bank_dir = "/tmp/bench_sound_effects." + std::to_string(getpid());
    std::vector<FxBytes> tones;
    for (int i = 0; i < n; i++)
        tones.push_back(fx_wave_tone(22050, 1, 16, 200 + 10 * i, seconds, 0.5));
    std::vector<std::vector<FxBank>> columns(9);
    columns[2].push_back(fx_sample_bank(tones));
    if (fx_write_file(bank_dir, "sound.dat", fx_sound_dat(columns)) != 1)
        return false;
    ingame.Flags |= GamF_SoundOn;
    block.assign((size_t)heap_size, 0);
    return setup_heap_manager(block.data(), heap_size, (bank_dir + "/sound.dat").c_str(), SndTp_1622) == 1;
}

void BM_MonitorTenSamplesAndADistancePlay(benchmark::State &state)
{
    std::vector<u8> block;
    if (!start(40, 0.05, 1500000, block)) {
        state.SkipWithError("no heap");
        return;
    }
    // Both arrays share one base inside the pool: things count upward from it, and simple things
    // use the STHINGS_LIMIT records below it through negative indices.
    sthings = (SimpleThing *)pool.data() + STHINGS_LIMIT;
    things = (Thing *)sthings;
    engn_xc = engn_zc = 8192;
    for (s16 i = 1; i <= 11; i++) {
        things[i].SelfIndex = i;
        // Positions are map units times 256, while engn_xc is in plain units: thing 1 stands 50
        // units from it and thing 11 stands 550.
        things[i].X = (8192 + 50 * i) << 8;
        things[i].Z = 8192 << 8;
        things[i].Type = TT_PERSON;
    }
    for (s16 i = 1; i <= 10; i++)
        play_dist_sample(&things[i], (s16)i, 127, 64, 100, -1, 1);
    monitor_all_samples();
    // Counted before timing starts, so a playing counter below 10 shows that the loop ran with a
    // lighter load.
    s32 sounding = 0;
    for (s32 i = 0; i < 10; i++)
        sounding += AIL_sample_status(sample_id[i].SampleHandle) == SMP_PLAYING;
    state.counters["playing"] = sounding;
    for (auto _ : state) {
        monitor_all_samples();
        SampleInfo *s = play_dist_sample(&things[11], 11, 127, 64, 100, 0, 3);
        benchmark::DoNotOptimize(s);
    }
    StopAllSamples();
    things = nullptr, sthings = nullptr;
}
BENCHMARK(BM_MonitorTenSamplesAndADistancePlay);

void BM_ProcessSoundHeapFull(benchmark::State &state)
{
    std::vector<u8> block;
    // 300 samples of about 8.9 kB fill a 1.5 MB heap.
    if (!start(300, 0.2, 1500000, block)) {
        state.SkipWithError("no heap");
        return;
    }
    // Some 300 plays of 8.9 kB ask for about 2.7 MB, so the heap cannot keep every sample; the
    // counters show what it ended up holding.
    for (s16 i = 1; i < samples_in_bank; i++) {
        play_sample_using_heap(0, i, 100, 64, 100, 0, 1);
        StopAllSamples();
    }
    state.counters["loaded_items"] = hmhead->ItemCount;
    state.counters["bytes_used"] = hmhead->BytesUsed;
    for (auto _ : state)
        process_sound_heap();
}
BENCHMARK(BM_ProcessSoundHeapFull);

void BM_ColdPlayLoadsFromTheFile(benchmark::State &state)
{
    std::vector<u8> block;
    if (!start(4, 0.2, 1500000, block)) {
        state.SkipWithError("no heap");
        return;
    }
    for (auto _ : state) {
        StopAllSamples();
        process_sound_heap();
        // The item is freed only after the sample is stopped and the heap has had its turn.
        // Clearing Item drops the stale handle, so the play below has to load again. All of this
        // counts in the measured time.
        HeapMgrItem *item = heapmgr_item(hmhead, sample_table[2].Item);
        if (item != nullptr) {
            heapmgr_free_handle(hmhead, item);
            sample_table[2].Item = 0;
        }
        if (play_sample_using_heap(0, 2, 100, 64, 100, 0, 1) == nullptr)
            state.SkipWithError("the play failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * sample_table[2].Length);
    StopAllSamples();
    std::filesystem::remove_all(bank_dir);
}
BENCHMARK(BM_ColdPlayLoadsFromTheFile);

} // namespace
