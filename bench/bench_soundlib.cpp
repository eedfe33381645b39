// The sound library: loading a bank of about 1 MB (240 tones of 0.1 s at
// 22050 Hz, 16-bit), and an entry point of the sound interface with the call
// log off against its body.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "fake_al.h"
#include "fx_sound.h"
#include "mssdig.h"
#include "sndbank.h"

namespace {

void BM_LoadSoundsOneMegabyte(benchmark::State &state)
{
    const std::string dir = "/tmp/bench_soundlib." + std::to_string(getpid());
    std::vector<FxBytes> tones;
    for (int i = 0; i < 240; i++)
        tones.push_back(fx_wave_tone(22050, 1, 16, 200 + 10 * i, 0.1, 0.5));
    std::vector<std::vector<FxBank>> columns(9);
    columns[2].push_back(fx_sample_bank(tones));
    if (fx_write_file(dir, "sound.dat", fx_sound_dat(columns)) != 1) {
        state.SkipWithError("cannot write sound.dat");
        return;
    }
    snprintf(SoundDataPath, sizeof(SoundDataPath), "%s", dir.c_str());
    SoundType = SndTp_1622;
    if (!DetermineSoundType()) {
        state.SkipWithError("no column");
        return;
    }
    SoundInstalled = SoundAble = 1;
    DisableLoadSounds = 0;
    for (auto _ : state) {
        CurrentSoundBank = 255;
        if (LoadSounds(0) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(SfxPlaces[1].Data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (SfxDataSize + (u32)((u8 *)EndSfxs - (u8 *)Sfx)));
    FreeSoundBankMemory();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadSoundsOneMegabyte);

struct Handle {
    DigDriver *Dig;
    SNDSAMPLE *Sample;
};

Handle start_handle()
{
    fake_al_install();
    fake_al.RecordPieces = false;
    AIL_startup();
    DigDriver *dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
    return {dig, AIL_allocate_sample_handle(dig)};
}

// The entry point: depth counted, two tests of the log switch, the body.
void BM_EntryPointLogOff(benchmark::State &state)
{
    Handle h = start_handle();
    s32 v = 0;
    for (auto _ : state) {
        AIL_set_sample_volume(h.Sample, v & 127);
        v++;
    }
    AIL_shutdown();
}
BENCHMARK(BM_EntryPointLogOff);

// The body alone.
void BM_EntryPointBody(benchmark::State &state)
{
    Handle h = start_handle();
    s32 v = 0;
    for (auto _ : state) {
        AIL2OAL_API_set_sample_volume(h.Sample, v & 127);
        v++;
    }
    AIL_shutdown();
}
BENCHMARK(BM_EntryPointBody);

} // namespace
