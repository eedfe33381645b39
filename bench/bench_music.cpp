// Music: the XMIDI service rendering a song through WildMidi (Debian's
// freepats) into the OpenAL stand-in, and a refill tick of the Ogg track
// stream with two 16 KB decodes. The counters give the music rendered per
// second of CPU time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "fake_al.h"
#include "fx_music.h"
#include "msssys.h"
#include "mssxmidi.h"
#include "oggvorbis.h"

#include <wildmidi_lib.h>

namespace {

// Runs two music paths against a fake OpenAL. The XMIDI benchmark routes the synthesizer's output
// through a counting wrapper, so that rendered bytes can be turned into seconds of music. The Ogg
// benchmark empties the source with the timer paused and times only the refill. Each run writes
// its input to a directory named after the process and starts the AIL layer before it opens a
// driver or stream.
constexpr double STEREO16_BYTES_PER_S = 22050.0 * 4;

u64 rendered_bytes;
// Only positive results are counted, so a failed or empty render does not disturb the total; the
// caller still gets the result unchanged.
int counting_get_output(midi *song, int8_t *buffer, uint32_t size)
{
    int n = WildMidi_GetOutput(song, buffer, size);
    if (n > 0)
        rendered_bytes += (u64)n;
    return n;
}

void BM_XmiServeOneSong(benchmark::State &state)
{
    if (access(FX_FREEPATS_CFG, R_OK) != 0) {
        state.SkipWithError("freepats is not installed");
        return;
    }
    const std::filesystem::path dir = "/tmp/bench_music." + std::to_string(getpid());
    // Kept because the run moves into dir, where the patch configuration lies under a relative
    // path; both later exits return here.
    const std::filesystem::path back = std::filesystem::current_path();
    fx_write_text_file(dir, "conf/midipats.cfg", fx_midipats_cfg());
    std::filesystem::current_path(dir);
    fake_al_install();
    fake_al.RecordPieces = false;
    fake_clock_step_us = 1000;
    // The whole library table is copied first and one entry replaced, so the other calls still
    // reach the library.
    xmi_midi_api = xmi_midi_library_api;
    xmi_midi_api.GetOutput = counting_get_output;
    AIL_startup();
    MdiDriver *mdi = AIL_open_XMIDI_driver(0);
    if (mdi == nullptr) {
        state.SkipWithError(AIL_API_last_error());
        std::filesystem::current_path(back);
        return;
    }
    SNDSEQUENCE *s = AIL_allocate_sequence_handle(mdi);
    FxBytes image = fx_xmi_image({fx_xmi_song(48, 40)});
    AIL_init_sequence(s, image.data(), (u32)image.size(), 0);
    AIL_start_sequence(s);
    // Cleared after the sequence has started, so that only bytes rendered inside the timed loop
    // count.
    rendered_bytes = 0;
    for (auto _ : state) {
        fake_al_process(s->source);
        XMI_serve(mdi);
    }
    // A second of music is 22050 frames of 4 bytes, 88200 bytes. With kIsRate the seconds of music
    // are divided by the time spent: 8,820,000 bytes in 0.5 s give 200.
    state.counters["music_s_per_cpu_s"] =
        benchmark::Counter((double)rendered_bytes / STEREO16_BYTES_PER_S, benchmark::Counter::kIsRate);
    AIL_shutdown();
    xmi_midi_api = xmi_midi_library_api;
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_XmiServeOneSong);

void BM_OggTickTwoDecodes(benchmark::State &state)
{
    const std::filesystem::path dir = "/tmp/bench_music_ogg." + std::to_string(getpid());
    fx_write_file(dir, "track_0.ogg", fx_ogg_tone(44100, 2, 440.0, 20.0, 0.5));
    fake_al_install();
    fake_al.RecordPieces = false;
    AIL_startup();
    static OggVorbisStream stream;
    if (!ogg_vorbis_stream_init(&stream) || !ogg_vorbis_stream_open(&stream, (dir / "track_0.ogg").c_str())) {
        state.SkipWithError("cannot open the track");
        return;
    }
    ogg_vorbis_stream_play(&stream);
    for (auto _ : state) {
        // An emptied source takes two buffers in one tick.
        state.PauseTiming();
        fake_al_process(stream.source);
        ALint processed = 0;
        openal_api.alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &processed);
        // Played buffers go back on the stream's free list here, outside the timing, so the update
        // finds them ready to fill.
        for (ALint i = 0; i < processed; i++) {
            ALuint b = 0;
            openal_api.alSourceUnqueueBuffers(stream.source, 1, &b);
            stream.buffers[stream.buffer_count++] = b;
        }
        state.ResumeTiming();
        ogg_vorbis_stream_update(&stream);
    }
    // Worked out from two full decodes per iteration, not counted from the stream.
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * OGG_DECODE_BYTES);
    ogg_vorbis_stream_free(&stream);
    AIL_shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OggTickTwoDecodes);

} // namespace
