// The digital driver, its sample handles and their queueing into OpenAL, over
// the recording OpenAL stand-in and a hand-moved clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ail.h"
#include "ailss.h"
#include "fake_al.h"
#include "msssys.h"

namespace {

int eos_calls;
SNDSAMPLE *eos_last;
void count_eos(SNDSAMPLE *s)
{
    eos_calls++;
    eos_last = s;
}

class AilSamples : public ::testing::Test {
protected:
    DigDriver *dig = nullptr;
    std::vector<u8> data = std::vector<u8>(20000);

    void SetUp() override
    {
        fake_al_install();
        AIL_ms_count();
        eos_calls = 0;
        eos_last = nullptr;
        for (size_t i = 0; i < data.size(); i++)
            data[i] = (u8)i;
        ASSERT_EQ(AIL_startup(), 1);
    }
    void TearDown() override
    {
        fake_clock_step_us = 1000;  // the tear-down waits 160 ms for playback
        AIL_shutdown();
        EXPECT_EQ(sound_total_buffer_count, 0);
        EXPECT_EQ(sound_free_buffer_count, 0);
    }
    void install()
    {
        dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
        ASSERT_NE(dig, nullptr) << AIL_API_last_error();
    }
    // One pass of the driver's 200 Hz service.
    void serve()
    {
        fake_clock_us += 5000;
        AIL_API_timer();
    }
    SNDSAMPLE *playing(u32 bytes, s32 loops = 1, s32 format = DIG_F_MONO_8, u32 flags = 0)
    {
        SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
        EXPECT_NE(s, nullptr);
        AIL_set_sample_address(s, data.data(), bytes);
        AIL_set_sample_type(s, format, flags);
        AIL_set_sample_loop_count(s, loops);
        AIL_register_EOS_callback(s, count_eos);
        AIL_start_sample(s);
        return s;
    }
    std::vector<int> piece_sizes(ALuint source)
    {
        std::vector<int> out;
        for (const FakeAlPiece &p : fake_al.Pieces) {
            if (p.Source == source)
                out.push_back(p.Size);
        }
        return out;
    }
};

TEST_F(AilSamples, TheDriverOutputsStereo16At44100InHalvesOf2048)
{
    install();
    EXPECT_EQ(dig->hw_format, DIG_F_STEREO_16);
    EXPECT_EQ(dig->DMA_rate, 44100);
    EXPECT_EQ(dig->half_buffer_size, 2048);
    EXPECT_EQ(dig->channels_per_sample, 2);
    EXPECT_EQ(dig->bytes_per_channel, 2);
    EXPECT_EQ(dig->n_samples, 16);
    EXPECT_EQ(dig->master_volume, 127);
    EXPECT_EQ(dig->playing, 0);
    EXPECT_EQ(dig->drvr->Initialized, 1);
    EXPECT_EQ(sound_total_buffer_count, 48);
    EXPECT_EQ(timer_cb_periods[dig->timer], 5000u);
    EXPECT_EQ(timer_status[dig->timer], AIL_TIMER_RUNNING);
    EXPECT_EQ(AIL_minimum_sample_buffer_size(dig, 22050, DIG_F_MONO_16), 768);
    s32 result = -1;
    DigDriver *other = nullptr;
    result = AIL_install_DIG_INI(&other);
    EXPECT_EQ(result, 0);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(sound_total_buffer_count, 96);
    AIL_uninstall_DIG_driver(other);
    EXPECT_EQ(sound_total_buffer_count, 48);
}

// Movie tracks pass their own rates: the product must not wrap in 32 bits.
TEST_F(AilSamples, MinimumBufferSizes)
{
    install();
    const struct {
        s32 rate;
        s32 format;
        s32 bytes;
    } cases[] = {
        {22050, DIG_F_MONO_16, 768},
        {44100, DIG_F_STEREO_16, 2304},
        {11025, DIG_F_MONO_8, 256},
        {8000, DIG_F_MONO_8, 256},
        {2000000, DIG_F_STEREO_16, 94976},
        {0, DIG_F_MONO_8, 0},
        {-22050, DIG_F_MONO_16, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AIL_minimum_sample_buffer_size(dig, c.rate, c.format), c.bytes)
            << c.rate << " Hz, format " << c.format;
}

TEST_F(AilSamples, HandleStates)
{
    install();
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    EXPECT_EQ(AIL_sample_volume(s), 100);
    EXPECT_EQ(AIL_sample_pan(s), 64);
    EXPECT_EQ(AIL_sample_playback_rate(s), 11025);
    AIL_start_sample(s);  // no address yet
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    AIL_set_sample_address(s, data.data(), 100);
    AIL_register_EOS_callback(s, count_eos);
    const struct {
        void (*op)(SNDSAMPLE *);
        u32 status;
    } steps[] = {
        {AIL_resume_sample, SMP_DONE},   {AIL_start_sample, SMP_PLAYING}, {AIL_stop_sample, SMP_STOPPED},
        {AIL_stop_sample, SMP_STOPPED},  {AIL_resume_sample, SMP_PLAYING}, {AIL_end_sample, SMP_DONE},
        {AIL_end_sample, SMP_DONE},      {AIL_start_sample, SMP_PLAYING}, {AIL_init_sample, SMP_DONE},
        {AIL_release_sample_handle, SMP_FREE}, {AIL_start_sample, SMP_FREE},  {AIL_end_sample, SMP_FREE},
    };
    int i = 0;
    for (const auto &st : steps) {
        st.op(s);
        EXPECT_EQ(AIL_sample_status(s), st.status) << "step " << i;
        i++;
    }
    // The end-of-sample callback ran once: a done handle is not ended again.
    EXPECT_EQ(eos_calls, 1);
    // Sixteen handles, then none.
    std::vector<SNDSAMPLE *> all;
    for (int n = 0; n < 16; n++)
        all.push_back(AIL_allocate_sample_handle(dig));
    EXPECT_NE(all.back(), nullptr);
    EXPECT_EQ(AIL_allocate_sample_handle(dig), nullptr);
    EXPECT_STREQ(AIL_API_last_error(), "Out of sample handles.");
}

TEST_F(AilSamples, UserDataOutsideTheEightWordsIsIgnored)
{
    install();
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    SNDSAMPLE before = *s;
    AIL_set_sample_user_data(s, 7, (intptr_t)&before);
    EXPECT_EQ(AIL_sample_user_data(s, 7), (intptr_t)&before);
    for (u32 index : {8u, 9u, 100u, 0xFFFFFFFFu}) {
        AIL_set_sample_user_data(s, index, 1234);
        EXPECT_EQ(AIL_sample_user_data(s, index), 0) << index;
    }
    EXPECT_EQ(s->file_image, before.file_image);
    EXPECT_EQ(s->file_length, before.file_length);
    EXPECT_EQ(s->source, before.source);
}

TEST_F(AilSamples, AOneShotSampleIsQueuedIn2048BytePiecesAndEnds)
{
    install();
    SNDSAMPLE *s = playing(5000);
    EXPECT_EQ(dig->playing, 1);
    serve();
    EXPECT_EQ(piece_sizes(s->source), (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(s->queued, 3);
    EXPECT_EQ(fake_al.Pieces[0].Data, data.data());
    EXPECT_EQ(fake_al.Pieces[2].Data, data.data() + 4096);
    EXPECT_EQ(fake_al.Pieces[0].Format, AL_FORMAT_MONO8);
    EXPECT_EQ(fake_al.Pieces[0].Rate, 11025);
    EXPECT_EQ(fake_al.Plays, 1);
    fake_al_process(s->source, 2);
    serve();
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_PLAYING);
    EXPECT_EQ(s->queued, 1);
    EXPECT_EQ(eos_calls, 0);
    fake_al_process(s->source);
    serve();
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    EXPECT_EQ(eos_calls, 1);
    EXPECT_EQ(eos_last, s);
    EXPECT_EQ(sound_free_buffer_count, 48);
    // Three services with nothing playing stop the driver's playback; a
    // start begins it again.
    serve();
    EXPECT_EQ(dig->playing, 1);
    serve();
    EXPECT_EQ(dig->playing, 0);
    EXPECT_EQ(eos_calls, 1);
    AIL_start_sample(s);
    EXPECT_EQ(dig->playing, 1);
}

// A sample ended while all its data is queued ends once: the pieces given
// back at the next services do not end it again.
TEST_F(AilSamples, ASampleEndedWithAllItsDataQueuedEndsOnce)
{
    install();
    SNDSAMPLE *s = playing(5000);
    serve();
    ASSERT_EQ(s->queued, 3) << "all the data is queued";
    AIL_end_sample(s);
    EXPECT_EQ(eos_calls, 1);
    // The stopped source's pieces count as processed.
    fake_al_process(s->source);
    for (int i = 0; i < 3; i++)
        serve();
    EXPECT_EQ(s->queued, 0);
    EXPECT_EQ(sound_free_buffer_count, 48);
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    EXPECT_EQ(eos_calls, 1);
}

// Playback stops at the third service in a row with nothing playing, counted
// afresh from every start of it: a sample started and ended between two
// services does not stop it at the next one.
TEST_F(AilSamples, PlaybackStopsAtTheThirdQuietServiceAfterEachStart)
{
    install();
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    ASSERT_NE(s, nullptr);
    AIL_set_sample_address(s, data.data(), 100);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        AIL_start_sample(s);
        AIL_end_sample(s);
        ASSERT_EQ(dig->playing, 1);
        serve();
        serve();
        EXPECT_EQ(dig->playing, 1);
        serve();
        EXPECT_EQ(dig->playing, 0);
    }
}

TEST_F(AilSamples, ALoopingSampleKeepsThreePiecesQueued)
{
    install();
    SNDSAMPLE *s = playing(1000, 0);
    for (int round = 0; round < 4; round++) {
        serve();
        EXPECT_EQ(s->queued, 3);
        fake_al_process(s->source, 2);
    }
    std::vector<int> sizes = piece_sizes(s->source);
    EXPECT_EQ(sizes.size(), 3u + 3 * 2);
    for (int size : sizes)
        EXPECT_EQ(size, 1000);
    for (const FakeAlPiece &p : fake_al.Pieces)
        EXPECT_EQ(p.Data, data.data());
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_PLAYING);
    EXPECT_EQ(eos_calls, 0);
}

TEST_F(AilSamples, ALoopCountOtherThanZeroPlaysOnce)
{
    install();
    SNDSAMPLE *s = playing(3000, 2);
    for (int i = 0; i < 5; i++) {
        serve();
        fake_al_process(s->source);
    }
    EXPECT_EQ(piece_sizes(s->source), (std::vector<int>{2048, 952}));
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    EXPECT_EQ(eos_calls, 1);
}

// Data shorter than one whole frame plays nothing, and the sample still ends,
// once: its end callback runs and its handle is done.
TEST_F(AilSamples, ASampleShorterThanOneFrameEnds)
{
    install();
    struct Case {
        u32 bytes;
        s32 format;
        u32 flags;
    } cases[] = {{1, DIG_F_MONO_16, DIG_PCM_SIGNED}, {1, DIG_F_STEREO_8, 0}, {3, DIG_F_STEREO_16, DIG_PCM_SIGNED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        eos_calls = 0;
        fake_al.Pieces.clear();
        SNDSAMPLE *s = playing(c.bytes, 1, c.format, c.flags);
        for (int i = 0; i < 3; i++)
            serve();
        EXPECT_TRUE(piece_sizes(s->source).empty());
        EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
        EXPECT_EQ(eos_calls, 1);
        EXPECT_EQ(eos_last, s);
        AIL_release_sample_handle(s);
    }
    EXPECT_EQ(sound_free_buffer_count, 48);
}

TEST_F(AilSamples, AStoppedSampleQueuesNoMore)
{
    install();
    SNDSAMPLE *s = playing(20000);
    serve();
    AIL_stop_sample(s);
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_STOPPED);
    for (int i = 0; i < 3; i++) {
        fake_al_process(s->source);
        serve();
    }
    // Only what was queued before the stop was heard: at most 6144 bytes.
    int queued_bytes = 0;
    for (int size : piece_sizes(s->source))
        queued_bytes += size;
    EXPECT_EQ(queued_bytes, 6144);
    AIL_resume_sample(s);
    serve();
    EXPECT_EQ(piece_sizes(s->source).size(), 6u);
    EXPECT_EQ(fake_al.Pieces[3].Data, data.data() + 6144);
}

TEST_F(AilSamples, GainAndPositionOfEachPiece)
{
    install();
    AIL_set_digital_master_volume(dig, 64);
    EXPECT_EQ(AIL_digital_master_volume(dig), 64);
    const struct {
        s32 pan;
        float x;
    } cases[] = {{0, 0.0f}, {1, -0.984375f}, {64, 0.0f}, {127, 0.984375f}};  // pan 1 left, 127 right
    const float k = 0.007874016f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pan);
        SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
        AIL_set_sample_address(s, data.data(), 100);
        AIL_set_sample_volume(s, 127);
        AIL_set_sample_pan(s, c.pan);
        AIL_start_sample(s);
        serve();
        const FakeAlSource &src = fake_al.Sources[s->source - 1];
        EXPECT_FLOAT_EQ(src.Gain, 127.0f * k * 64.0f * k);
        EXPECT_FLOAT_EQ(src.X, c.x);
        EXPECT_FLOAT_EQ(src.Y, 0.0f);
        EXPECT_FLOAT_EQ(src.Z, -0.25f);
    }
}

TEST_F(AilSamples, DoubleBuffersAreAskedForInTurn)
{
    install();
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    EXPECT_EQ(AIL_sample_buffer_ready(s), 0);
    EXPECT_EQ(s->done[1], 0);
    EXPECT_EQ(AIL_sample_buffer_ready(s), 1);
    EXPECT_EQ(AIL_sample_buffer_ready(s), -1);
    EXPECT_EQ(AIL_sample_buffer_ready(s), -1);
    AIL_load_sample_buffer(s, 0, data.data(), 2048);
    AIL_load_sample_buffer(s, 1, data.data() + 2048, 2048);
    AIL_load_sample_buffer(s, 2, data.data(), 1);  // no third buffer
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_PLAYING);
    serve();
    fake_al_process(s->source);
    serve();
    // The first buffer has played: the queueing moved on to the second.
    EXPECT_EQ(s->current_buffer, 1);
    EXPECT_EQ(AIL_sample_buffer_ready(s), 0);
    EXPECT_EQ(AIL_sample_buffer_ready(s), -1);
    // A buffer loaded with length 0 ends the stream.
    AIL_load_sample_buffer(s, 0, nullptr, 0);
    for (int i = 0; i < 3; i++) {
        fake_al_process(s->source);
        serve();
    }
    EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    EXPECT_EQ(piece_sizes(s->source), (std::vector<int>{2048, 2048}));
}

// The pool holds 201 buffer names: 16 sample handles and 8 sequence handles
// take 72 of them; a 68th handle (3 x 68 = 204) cannot be backed, and asking
// for it must not write past the stack.
TEST_F(AilSamples, ThePoolRefusesBuffersPastItsSize)
{
    install();
    ASSERT_EQ(OPENAL_create_buffers(8), 1);
    EXPECT_EQ(sound_total_buffer_count, 72);
    OPENAL_free_buffers(8);
    AIL_uninstall_DIG_driver(dig);
    size_t made = fake_al.Buffers.size();
    EXPECT_EQ(OPENAL_create_buffers(68), 0);
    EXPECT_EQ(fake_al.Buffers.size(), made);
    EXPECT_EQ(sound_total_buffer_count, 0);
    EXPECT_STRNE(AIL_API_last_error(), "");
    EXPECT_EQ(OPENAL_create_buffers(-1), 0);
    ASSERT_EQ(OPENAL_create_buffers(67), 1);
    EXPECT_EQ(sound_total_buffer_count, 201);
    EXPECT_EQ(OPENAL_create_buffers(1), 0);
    OPENAL_free_buffers(67);
}

// A driver whose handles cannot be backed by buffers or sources is not built:
// the install fails with a text and leaves nothing behind.
TEST_F(AilSamples, ADriverWithoutBuffersOrSourcesIsNotInstalled)
{
    const struct {
        const char *name;
        bool no_device;
        s32 handles;
        int sources_left;
        const char *text;
    } cases[] = {
        {"no device", true, 16, 1000, "alGenBuffers: Error code 0xa004"},
        {"68 handles", false, 68, 1000, "OPENAL_create_buffers: 68 handles"},
        {"no source", false, 16, 0, "alGenSources: Samples count truncated by OpenAL"},
        {"no handles", false, 0, 1000, "alGenSources: No sample handles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AIL_shutdown();
        fake_al_install();
        fake_al.DeviceOpens = !c.no_device;
        fake_al.SourcesLeft = c.sources_left;
        EXPECT_EQ(AIL_startup(), c.no_device ? 0 : 1);
        AIL_set_preference(DIG_MIXER_CHANNELS, c.handles);
        DigDriver *d = nullptr;
        EXPECT_EQ(AIL_install_DIG_INI(&d), 2);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(strncmp(AIL_API_last_error(), c.text, strlen(c.text)), 0) << AIL_API_last_error();
        for (int i = 0; i < AIL_DRIVERS_COUNT; i++)
            EXPECT_EQ(AIL_driver[i], nullptr);
        for (int i = 0; i < AIL_TIMERS_COUNT; i++)
            EXPECT_EQ(timer_status[i], AIL_TIMER_FREE);
        EXPECT_EQ(sound_total_buffer_count, 0);
        EXPECT_EQ(sound_free_buffer_count, 0);
    }
}

TEST_F(AilSamples, SourcesCutTheHandleCount)
{
    fake_al.SourcesLeft = 5;
    install();
    EXPECT_EQ(dig->n_samples, 5);
    EXPECT_EQ(sound_total_buffer_count, 15);
    EXPECT_STREQ(AIL_API_last_error(), "alGenSources: Samples count truncated by OpenAL");
}

// Over install/uninstall cycles, with samples still queued at the tear-down,
// every buffer name is on the free stack or on one source, and all go back.
TEST_F(AilSamples, ThePoolHoldsOverInstallCycles)
{
    fake_clock_step_us = 1000;  // the tear-down waits 160 ms for playback
    for (int cycle = 0; cycle < 5; cycle++) {
        SCOPED_TRACE(cycle);
        install();
        SNDSAMPLE *a = playing(5000);
        SNDSAMPLE *b = playing(1000, 0);
        serve();
        int on_sources = a->queued + b->queued;
        EXPECT_EQ(on_sources, 6);
        EXPECT_EQ(sound_free_buffer_count + on_sources, sound_total_buffer_count);
        fake_al_process(a->source, 1);
        serve();
        EXPECT_EQ(sound_free_buffer_count + a->queued + b->queued, sound_total_buffer_count);
        AIL_uninstall_DIG_driver(dig);
        EXPECT_EQ(sound_total_buffer_count, 0);
        EXPECT_EQ(sound_free_buffer_count, 0);
        for (const FakeAlSource &src : fake_al.Sources)
            EXPECT_FALSE(src.Exists);
    }
    size_t live = 0;
    for (bool exists : fake_al.Buffers)
        live += exists;
    EXPECT_EQ(live, 0u);
}

} // namespace
