// The XMIDI driver and its sequences over the recording OpenAL stand-in and a
// WildMidi stand-in; WildMidi itself renders the writer's songs at the end.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "ail.h"
#include "fake_al.h"
#include "fake_midi.h"
#include "fx_music.h"
#include "msssys.h"
#include "mssxmidi.h"

#include <wildmidi_lib.h>
#include <algorithm>

namespace {

// One call of the trigger callback. The callbacks get no pointer for a test's own data, so what
// they record goes into these namespace-level vectors, which SetUp empties before each test.
struct TriggerCall {
    SNDSEQUENCE *Sequence;
    s32 Channel, Value;
};
std::vector<TriggerCall> triggers;
void record_trigger(SNDSEQUENCE *s, s32 channel, s32 value) { triggers.push_back({s, channel, value}); }
// The two empty callbacks are only there to be registered: they give the driver a non-null pointer
// that InitClearsTheCallbacks can then see gone.
void no_beat(MdiDriver *, SNDSEQUENCE *, s32, s32) {}
void no_end(SNDSEQUENCE *) {}
std::vector<s32> volume_events;
// Keeps the value of channel volume messages (controller 7). The mask drops the low four bits of
// the status, so a message on any of the 16 channels counts: 0xB2 & 0xF0 is 0xB0.
s32 record_volume(MdiDriver *, SNDSEQUENCE *, s32 status, s32 data1, s32 data2)
{
    if ((status & 0xF0) == 0xB0 && data1 == 7)
        volume_events.push_back(data2);
    return 0;
}

class Xmidi : public ::testing::Test {
protected:
    MdiDriver *mdi = nullptr;
    SNDSEQUENCE *s = nullptr;
    // WildMidi is handed a pointer into this image, not a copy, so it has to live as long as the
    // sequence does. As a member it outlasts TearDown.
    FxBytes two_songs = fx_xmi_image({fx_xmi_song(60, 4), fx_xmi_song(48, 4)});

    void SetUp() override
    {
        fake_al_install();
        fake_midi_install();
        fake_clock_step_us = 1000;  // the driver's start pauses between channel groups
        triggers.clear();
        volume_events.clear();
        ASSERT_EQ(AIL_startup(), 1);
        mdi = AIL_open_XMIDI_driver(0);
        ASSERT_NE(mdi, nullptr) << AIL_API_last_error();
        s = AIL_allocate_sequence_handle(mdi);
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        // The tests leave the driver and the sequence open on purpose: the shutdown alone must
        // free the buffers and stop the MIDI side, and the two checks below hold it to that.
        AIL_shutdown();
        EXPECT_EQ(sound_total_buffer_count, 0);
        EXPECT_FALSE(fake_midi.Initialised);
        // The table of MIDI functions is a global, so the real one is put back for the tests that
        // follow.
        xmi_midi_api = xmi_midi_library_api;
    }
    // Calls the driver's service directly, so a test decides how many services have run.
    void serve(int times = 1)
    {
        for (int i = 0; i < times; i++)
            XMI_serve(mdi);
    }
    // Loads song `number`, counted from 0, into `s`: 1 on success, 0 on failure with the reason in
    // AIL_API_last_error(). The image is not copied, so the caller keeps it alive while the
    // sequence uses it.
    u32 init(const FxBytes &image, s32 number) { return AIL_init_sequence(s, image.data(), (u32)image.size(), number); }
};

TEST_F(Xmidi, TheDriverStartsWildMidiAndServesAt120Hz)
{
    EXPECT_NE(fake_midi.Config.find("conf/midipats.cfg"), std::string::npos) << fake_midi.Config;
    EXPECT_EQ(mdi->n_sequences, 8);
    EXPECT_EQ(sound_total_buffer_count, 24);
    // One service in microseconds at 120 Hz: 1000000 / 120 = 8333, with the fraction dropped.
    EXPECT_EQ(mdi->interval_time, 8333);
    EXPECT_EQ(mdi->master_volume, 127);
    EXPECT_EQ(timer_status[mdi->timer], AIL_TIMER_RUNNING);
    EXPECT_EQ(AIL_MDI_driver_type(mdi), 0);
}

TEST_F(Xmidi, AMissingPatchConfigurationFailsTheDriver)
{
    // SetUp has already opened a driver with a working configuration, so the library is restarted
    // before the failure is set up. `mdi` and `s` are stale from here on and must not be used.
    AIL_shutdown();
    ASSERT_EQ(AIL_startup(), 1);
    fake_midi.InitResult = -1;
    EXPECT_EQ(AIL_open_XMIDI_driver(0), nullptr);
    EXPECT_STREQ(AIL_API_last_error(), "fake: cannot read the configuration");
    EXPECT_EQ(sound_total_buffer_count, 0);
}

// Which song of an image loads, and what WildMidi is given.
TEST_F(Xmidi, SongsOfACatAndOfAForm)
{
    // Song 1 is the second one. WildMidi gets the whole image, not just that song's form, and is
    // moved on by one song seek.
    EXPECT_EQ(init(two_songs, 1), 1u);
    EXPECT_EQ(fake_midi.Buffer, two_songs.data());
    EXPECT_EQ(fake_midi.Size, two_songs.size());
    EXPECT_EQ(fake_midi.SongSeeks, 1);
    EXPECT_EQ(s->status, SEQ_DONE);
    EXPECT_EQ(s->loop_count, 1);

    EXPECT_EQ(init(two_songs, 2), 0u);
    EXPECT_STREQ(AIL_API_last_error(), "Invalid XMIDI sequence, cannot find num.");

    // A bare form with no CAT around it holds a single song, so 0 is its only valid number.
    FxBytes form = fx_xmi_song(60, 3);
    EXPECT_EQ(init(form, 0), 1u);
    EXPECT_EQ(fake_midi.Size, form.size());
    EXPECT_EQ(init(form, 1), 0u);
    EXPECT_STREQ(AIL_API_last_error(), "Invalid XMIDI sequence, cannot find num.");

    FxBytes with_timb = fx_xmi_image({fx_xmi_form(fx_xmi_events(0, {{60, 90, 10, 10}}), true)});
    // The load succeeds and still leaves a text in the last error, so only the return value tells
    // success from failure.
    EXPECT_EQ(init(with_timb, 0), 1u);
    EXPECT_STREQ(AIL_API_last_error(), "Timbres not supported, ignoring.");
}

// Sizes in the data are bounded by the image: a chunk that passes its end
// ends the walk, and WildMidi never gets more than the image.
TEST_F(Xmidi, DamagedImagesEndTheWalkInsideTheImage)
{
    const size_t cat = 22;  // the CAT chunk after the 22-byte XDIR form
    ASSERT_EQ(memcmp(two_songs.data() + cat, "CAT ", 4), 0);
    // A CAT or FORM header is 12 bytes: a four-letter id, a big-endian size at offset 4 and a
    // four-letter type. The first form therefore starts at 22 + 12 = 34.
    const size_t first_form = cat + 12;
    struct Case {
        const char *Name;
        FxBytes Image;
        s32 Number;
        const char *Error;
    };
    std::vector<Case> cases;
    FxBytes b = two_songs;
    // The size counts from after the id and the size field, at 22 + 8 = 30, so the image's full
    // length as the size ends 30 bytes past the image.
    fx_put_be32_at(b, cat + 4, (u32)b.size());  // the CAT passes the end
    cases.push_back({"cat past the end", b, 0, "Invalid XMIDI sequence, cannot find num."});
    b = two_songs;
    // With the 8 bytes of id and size added, this size wraps to 0 in 32 bits, so a plain sum would
    // look as if it fitted.
    fx_put_be32_at(b, cat + 4, 0xFFFFFFF8u);
    cases.push_back({"cat size 0xFFFFFFF8", b, 0, "Invalid XMIDI sequence, cannot find num."});
    b = fx_xmi_song(60, 3);
    fx_put_be32_at(b, 4, 0xFFFFFFF8u);
    cases.push_back({"form size 0xFFFFFFF8", b, 0, "Invalid XMIDI sequence, cannot find num."});
    b = two_songs;
    // Song 1 is asked for, so the walk has to get past the damaged form to find it.
    fx_put_be32_at(b, first_form + 4, 4000);  // the first form passes its CAT
    cases.push_back({"form past its cat", b, 1, "Invalid XMIDI sequence, cannot find num."});
    b = two_songs;
    // The form's first chunk follows its 12-byte header, so that chunk's size is at 12 + 4 = 16.
    // The form itself is found, hence the different error.
    fx_put_be32_at(b, first_form + 16, 0xFFFFFFF0u);  // the EVNT passes its form
    cases.push_back({"evnt past its form", b, 0, "Invalid XMIDI sequence, EVNT missing."});
    cases.push_back({"cat with one form", fx_xmi_image({fx_xmi_song(60, 2)}), 1,
                     "Invalid XMIDI sequence, cannot find num."});
    cases.push_back({"no evnt", fx_xmi_image({fx_xmi_form({}, true, false)}), 0, "Invalid XMIDI sequence, EVNT missing."});
    for (const Case &c : cases) {
        // Reset for each case, so the last check shows that this image was refused before WildMidi
        // opened it.
        fake_midi.Opened = 0;
        // A copy of its own size, so that the sanitizers see any read past it.
        std::vector<u8> image(c.Image);
        EXPECT_EQ(AIL_init_sequence(s, image.data(), (u32)image.size(), c.Number), 0u) << c.Name;
        EXPECT_STREQ(AIL_API_last_error(), c.Error) << c.Name;
        EXPECT_EQ(fake_midi.Opened, 0) << c.Name;
    }
}

TEST_F(Xmidi, InitClearsTheCallbacks)
{
    AIL_register_trigger_callback(s, record_trigger);
    AIL_register_beat_callback(s, no_beat);
    AIL_register_sequence_callback(s, no_end);
    ASSERT_EQ(init(two_songs, 0), 1u);
    // Registering returns the callback that was there before, so a null result shows that the load
    // had cleared it.
    EXPECT_EQ(AIL_register_trigger_callback(s, nullptr), nullptr);
    EXPECT_EQ(AIL_register_beat_callback(s, nullptr), nullptr);
    EXPECT_EQ(AIL_register_sequence_callback(s, nullptr), nullptr);
}

TEST_F(Xmidi, AVolumeRampReachesItsGoalAndTheGainFollows)
{
    ASSERT_EQ(init(two_songs, 0), 1u);
    // Long enough that the song's data cannot run out while the ramp is going.
    fake_midi.SongBytes = 1u << 30;
    AIL_start_sequence(s);
    AIL_set_sequence_volume(s, 100, 0);
    EXPECT_EQ(s->volume, 100);
    AIL_set_sequence_volume(s, 50, 500);
    // Microseconds for each step of 1: 500 ms over a distance of 50 is 500000 / 50 = 10000.
    EXPECT_EQ(s->volume_period, 10000);
    int services = 0;
    // The limit of 200 makes a ramp that never arrives fail the count below instead of hanging the
    // test.
    while (s->volume != 50 && services < 200) {
        fake_al_process(s->source);
        serve();
        services++;
    }
    // 500 ms at 8333 us per service.
    EXPECT_NEAR(services, 60, 1);
    // One more round after the goal is reached, so the last recorded piece was queued at the final
    // volume.
    fake_al_process(s->source);
    serve();
    ASSERT_FALSE(fake_al.Pieces.empty());
    EXPECT_NEAR(fake_al.Pieces.back().Gain, 50.0f / 127.0f, 1e-4);
    EXPECT_EQ(fake_al.Pieces.back().Format, AL_FORMAT_STEREO16);
    EXPECT_EQ(fake_al.Pieces.back().Rate, 22050);
}

// A ramp shorter than its distance in microseconds has a step of 0: it must
// reach its goal at once rather than step for ever.
TEST_F(Xmidi, ARampWithAZeroStepEnds)
{
    // The body runs in a child process, where alarm(5) kills an endless loop and so fails the
    // test. The tempo ramp has 1 ms, or 1000 us: over a distance above 1000, whole-number division
    // gives a step of 0. The volume fields are set by hand to the same state. Exit code 2 means
    // that a ramp stopped short of its goal.
    EXPECT_EXIT(
        {
            alarm(5);
            ASSERT_EQ(init(two_songs, 0), 1u);
            AIL_start_sequence(s);
            AIL_set_sequence_tempo(s, 30000, 1);
            AIL_set_sequence_volume(s, 0, 0);
            s->volume = 127;
            s->volume_target = 0;
            s->volume_period = 0;
            serve(3);
            if (s->tempo_percent != 30000 || s->volume != 0)
                _exit(2);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Xmidi, ControllerMessages)
{
    ASSERT_EQ(init(two_songs, 0), 1u);
    AIL_register_trigger_callback(s, record_trigger);
    AIL_start_sequence(s);
    // 0xB0 | 3 is a controller message on channel 3, counted from 0, and controller 119 fires the
    // trigger callback.
    AIL_send_channel_voice_message(mdi, s, 0xB0 | 3, 119, 5);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].Sequence, s);
    EXPECT_EQ(triggers[0].Channel, 3);
    EXPECT_EQ(triggers[0].Value, 5);

    AIL_register_event_callback(mdi, record_volume);
    AIL_send_channel_voice_message(mdi, s, 0xB0 | 2, 7, 100);
    // A new master volume sends the channel's volume again, scaled: 100 * 64 / 127 = 50. The
    // shadow keeps the unscaled 100, so later changes do not build on a rounded value.
    AIL_set_XMIDI_master_volume(mdi, 64);
    EXPECT_EQ(s->shadow[XLOG_C7][2], 100);
    EXPECT_EQ(volume_events, (std::vector<s32>{100, 50}));
}

TEST_F(Xmidi, ChannelLocking)
{
    std::vector<s32> got;
    // Of the 16 channels, channel 10, MIDI's percussion channel, is never lent out, which leaves
    // 15. The search starts at 16, and a further request gets 0, meaning no channel.
    for (int i = 0; i < 15; i++)
        got.push_back(AIL_lock_channel(mdi));
    for (s32 ch : got)
        EXPECT_NE(ch, 10);
    EXPECT_EQ(got.front(), 16);
    EXPECT_EQ(AIL_lock_channel(mdi), 0);
    AIL_release_channel(mdi, 16);
    EXPECT_EQ(AIL_lock_channel(mdi), 16);
}

// Channels and user-data slots outside their tables are ignored.
TEST_F(Xmidi, ChannelsAndSlotsOutsideTheirTablesAreIgnored)
{
    s32 map_before[XMI_CHANNELS];
    memcpy(map_before, s->chan_map, sizeof(map_before));
    u32 source = s->source;
    // Channels count from 1 to 16 here, so these lie just outside and far outside on both sides.
    // Each is tried as either argument of the mapping.
    const s32 bad_channels[] = {0, -1, 17, 1000};
    for (s32 b : bad_channels) {
        AIL_map_sequence_channel(s, b, 1);
        AIL_map_sequence_channel(s, 1, b);
        AIL_release_channel(mdi, b);
    }
    const u32 bad_slots[] = {8, 9, 1000, 0xFFFFFFFFu};
    for (u32 b : bad_slots) {
        AIL_set_sequence_user_data(s, b, 7);
        EXPECT_EQ(AIL_sequence_user_data(s, b), 0);
    }
    EXPECT_EQ(memcmp(map_before, s->chan_map, sizeof(map_before)), 0);
    EXPECT_EQ(s->shadow[0][0], -1);
    EXPECT_EQ(s->source, source);
    // The last valid channel and slot must still work. The map is stored from 0, so channel 16
    // mapped to 2 puts 1 in entry 15.
    AIL_map_sequence_channel(s, 16, 2);
    EXPECT_EQ(s->chan_map[15], 1);
    AIL_set_sequence_user_data(s, 7, 9);
    EXPECT_EQ(AIL_sequence_user_data(s, 7), 9);
}

// With buffers queued when its data ends, a song of the default loop count
// starts over; with none queued it ends.
TEST_F(Xmidi, TheLoopRule)
{
    ASSERT_EQ(init(two_songs, 0), 1u);
    AIL_start_sequence(s);
    fake_midi.SongBytes = 3000;
    // Set after the start, so the next service finds exactly 3000 bytes left.
    fake_midi.Left = 3000;
    serve();  // 2048 + 952 bytes, then the end with buffers queued
    EXPECT_EQ(s->status, SEQ_PLAYING);
    EXPECT_EQ(s->loop_count, 0);
    // Taken after the first end, so only a rewind at the second one can raise the count.
    int seeks = fake_midi.FastSeeks;
    // Finishes a single buffer, so others are still queued when the data ends again.
    fake_al_process(s->source, 1);
    serve();  // the end again: rule 2 rewinds
    EXPECT_EQ(s->status, SEQ_PLAYING);
    EXPECT_GT(fake_midi.FastSeeks, seeks);

    ASSERT_EQ(init(two_songs, 0), 1u);
    // Static, because a lambda that captures nothing can use it and still convert to a plain
    // function pointer. It is set to 0 separately since it outlives a run of the test.
    static int ended;
    ended = 0;
    // Registered after the load, which clears the callbacks.
    AIL_register_sequence_callback(s, [](SNDSEQUENCE *) { ended++; });
    AIL_start_sequence(s);
    // No data left and, after the next line, no buffer waiting: the state in which the song ends.
    // Over both services the end callback may run only once.
    fake_midi.Left = 0;
    fake_al_process(s->source);
    serve();
    serve();
    EXPECT_EQ(s->status, SEQ_DONE);
    EXPECT_EQ(s->loop_count, 1);
    EXPECT_EQ(ended, 1);
}

// WildMidi itself, with Debian's freepats: the writer's songs render.
TEST(XmidiWildMidi, TheWritersSongsRenderThroughFreepats)
{
    if (access(FX_FREEPATS_CFG, R_OK) != 0)
        GTEST_SKIP() << FX_FREEPATS_CFG << " is missing (tools/install-deps.sh installs freepats)";
    std::string dir = ::testing::TempDir() + "xmidi_wildmidi";
    ASSERT_EQ(fx_write_text_file(dir, "midipats.cfg", fx_midipats_cfg()), 1);
    std::string cfg = dir + "/midipats.cfg";
    ASSERT_GE(WildMidi_Init(cfg.c_str(), 22050, 2), 0) << WildMidi_GetError();
    FxBytes image = fx_xmi_image({fx_xmi_song(60, 4), fx_xmi_song(48, 6)});
    for (int song = 0; song < 2; song++) {
        midi *m = WildMidi_OpenBuffer(image.data(), (uint32_t)image.size());
        ASSERT_NE(m, nullptr) << WildMidi_GetError();
        // An opened image stands at its first song, and each seek by 1 moves to the next.
        for (int i = 0; i < song; i++)
            WildMidi_SongSeek(m, 1);
        std::vector<int8_t> pcm(XMI_RENDER_BYTES);
        long bytes = 0, peak = 0;
        // The limit keeps a song that never ends from hanging the test.
        for (int pieces = 0; pieces < 2000; pieces++) {
            int n = WildMidi_GetOutput(m, pcm.data(), (uint32_t)pcm.size());
            ASSERT_GE(n, 0);
            if (n == 0)
                break;
            bytes += n;
            for (int i = 0; i + 1 < n; i += 2) {
                // The samples are 16-bit, low byte first. Both bytes go through uint8_t because a
                // negative low byte would otherwise fill the high bits: 0x80 and 0x01 give 0x0180
                // = 384, but sign extension would make it -128.
                long v = (long)(int16_t)((uint8_t)pcm[i] | ((uint8_t)pcm[i + 1] << 8));
                peak = std::max(peak, v < 0 ? -v : v);
            }
        }
        // A frame is 4 bytes, two 16-bit channels, so half a second is 22050 * 4 / 2 = 44100
        // bytes.
        EXPECT_GT(bytes, 22050 * 4 / 2) << "song " << song << " lasts under half a second";
        EXPECT_GT(peak, 1000) << "song " << song << " is silent";
        WildMidi_Close(m);
    }
    xmi_midi_library_api.Shutdown();
}

// Without "conf/midipats.cfg" WildMidi cannot start: the driver is not
// built and the error is WildMidi's own text.
TEST(XmidiWildMidi, AMissingPatchConfigurationFailsTheDriver)
{
    std::string dir = ::testing::TempDir() + "xmidi_no_cfg";
    std::filesystem::create_directories(dir);
    std::filesystem::path back = std::filesystem::current_path();
    // The configuration's path is relative, so the working directory decides whether it is found.
    // It is restored at the end for the other tests.
    std::filesystem::current_path(dir);
    fake_al_install();
    fake_clock_step_us = 1000;
    // The real WildMidi runs here over the recording OpenAL, which lets the buffer count still be
    // checked.
    xmi_midi_api = xmi_midi_library_api;
    ASSERT_EQ(AIL_startup(), 1);
    EXPECT_EQ(AIL_open_XMIDI_driver(0), nullptr);
    std::string error = AIL_API_last_error();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("Cannot init music"), std::string::npos) << error;
    EXPECT_EQ(sound_total_buffer_count, 0);
    AIL_shutdown();
    std::filesystem::current_path(back);
}

// A start without the patch configuration, a start with it and the driver
// closed, then a start without it again: the last start fails as the first
// did, with WildMidi's own text, and nothing is freed twice.
TEST(XmidiWildMidi, AFailedStartAfterAClosedDriverFailsAsTheFirst)
{
    if (access(FX_FREEPATS_CFG, R_OK) != 0)
        GTEST_SKIP() << FX_FREEPATS_CFG << " is missing (tools/install-deps.sh installs freepats)";
    namespace fs = std::filesystem;
    const fs::path dir = ::testing::TempDir() + "xmidi_restart";
    // A configuration left by an earlier run would let the first step succeed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    fake_al_install();
    fake_clock_step_us = 1000;
    xmi_midi_api = xmi_midi_library_api;
    ASSERT_EQ(AIL_startup(), 1);
    // The library stays started through all three steps; only the driver is opened anew. The order
    // matters: the last step has to follow a driver that was opened and closed.
    for (const char *step : {"without", "with", "without again"}) {
        SCOPED_TRACE(step);
        const bool with = std::strcmp(step, "with") == 0;
        if (with)
            ASSERT_EQ(fx_write_text_file(dir, XMI_PATCH_CONFIG, fx_midipats_cfg()), 1);
        else
            fs::remove(dir / XMI_PATCH_CONFIG);
        MdiDriver *driver = AIL_open_XMIDI_driver(0);
        EXPECT_EQ(driver != nullptr, with) << AIL_API_last_error();
        if (driver != nullptr) {
            AIL_close_XMIDI_driver(driver);
        } else {
            const std::string error = AIL_API_last_error();
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find("Cannot init music"), std::string::npos) << error;
        }
        // Holds after a failed open as well as after a close, so no step hands buffers on to the
        // next.
        EXPECT_EQ(sound_total_buffer_count, 0);
    }
    AIL_shutdown();
    fs::current_path(back);
}

} // namespace
