// The movie decoder's sound hooks over the digital driver (on the recording
// OpenAL stand-in): hook installation, a track's buffer sizes, volume and pan,
// and a writer movie's sound reaching the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "ail.h"
#include "aildebug.h"
#include "ailss.h"
#include "fake_al.h"
#include "fx_bytes.h"
#include "fx_smk.h"
#include "kv_process.h"
#include "smack.h"
#include "smack_mss.h"

namespace {

std::vector<u8> arena;
size_t arena_used;
void *bump(u32 size)
{
    size_t start = (arena_used + 15) & ~(size_t)15;
    if (start + size >= arena.size())
        return nullptr;
    arena_used = start + size;
    return arena.data() + start;
}
void no_free(void *) {}
FILE *file;
s32 f_open(const char *name, s32)
{
    file = std::fopen(name, "rb");
    return file ? 3 : -1;
}
u32 f_read(s32, void *buf, u32 size) { return (u32)std::fread(buf, 1, size, file); }
s32 f_seek_begin(s32, s32 off) { return std::fseek(file, off, SEEK_SET) == 0 ? off : 0; }
s32 f_seek_cur(s32, s32 off) { return std::fseek(file, off, SEEK_CUR) == 0 ? (s32)std::ftell(file) : 0; }
void f_close(s32) { std::fclose(file); }

class SmackSound : public ::testing::Test {
protected:
    DigDriver *dig = nullptr;
    void SetUp() override
    {
        fake_al_install();
        AIL_ms_count();
        ASSERT_EQ(AIL_startup(), 1);
        dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
        ASSERT_NE(dig, nullptr);
        arena.assign(1 << 20, 0);
        arena_used = 0;
        set_smack_malloc(bump);
        set_smack_free(no_free);
        smack_file_hooks = {f_open, f_read, f_seek_cur, f_seek_begin, f_close};
        SmackTimerReadAddr = nullptr;
        // The timer service is already known to run.
        sndinit = 1;
    }
    void TearDown() override
    {
        LowSoundOpenAddr = nullptr;
        LowSoundCloseAddr = nullptr;
        LowSoundPlayedAddr = nullptr;
        LowSoundPurgeAddr = nullptr;
        LowSoundOffAddr = nullptr;
        LowSoundCheckAddr = nullptr;
        LowSoundVolPanAddr = nullptr;
        SmackTimerSetupAddr = DEFSMACKTIMERSETUP;
        SmackTimerReadAddr = nullptr;
        SmackTimerDoneAddr = nullptr;
        sndinit = 0;
        fss = nullptr;
        MSSLiteInit = 0;
        smack_file_hooks = {};
        fake_clock_step_us = 1000;
        AIL_shutdown();
    }
};

// The same, with the sound interface's call log on, to see which driver files
// the hooks ask for.
class SmackSoundOwnDriver : public SmackSound {
protected:
    static constexpr const char *LOG = "smack_sound_ail.log";
    void SetUp() override
    {
        setenv("AIL_DEBUG", LOG, 1);
        unsetenv("AIL_SYS_DEBUG");
        SmackSound::SetUp();
    }
    void TearDown() override
    {
        fake_al.BuffersFail = false;
        SmackSound::TearDown();
        unsetenv("AIL_DEBUG");
        std::remove(LOG);
    }
    // The driver files asked for since the log was at `mark` bytes.
    static std::vector<std::string> files_tried(size_t mark)
    {
        fflush(AIL_debugfile);
        std::string text = read_text_file(LOG).substr(mark);
        std::vector<std::string> names;
        const std::string call = "AIL_install_DIG_driver_file(\"";
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            size_t from = at + call.size();
            names.push_back(text.substr(from, text.find('"', from) - from));
        }
        return names;
    }
    static size_t log_end()
    {
        fflush(AIL_debugfile);
        return read_text_file(LOG).size();
    }
    static SmackSndTrack track_of(u32 stereo, u32 bits16)
    {
        SmackSndTrack t{};
        t.rate = 22050;
        t.stereo = stereo;
        t.bits16 = bits16;
        t.bytes_per_sec = 22050 * (stereo ? 2 : 1) * (bits16 ? 2 : 1);
        t.sound_size = 100000;
        return t;
    }
};

} // namespace

// A track opened without a driver is refused, and so is every later one,
// even once the hooks could install a driver of their own.
TEST_F(SmackSoundOwnDriver, NoDriverRefusesTracksForGood)
{
    ASSERT_EQ(SMACKSOUNDUSEMSS(0, (DigDriver *)nullptr), 1);
    SmackSndTrack t = track_of(0, 1);
    size_t mark = log_end();
    EXPECT_EQ(MSSLOWSOUNDOPEN(SMACK_ALL_TRACKS, &t), 0);
    EXPECT_EQ(SmackMSSDigDriver, (DigDriver *)-1);
    MSSLiteInit = 1;
    EXPECT_EQ(MSSLOWSOUNDOPEN(SMACK_ALL_TRACKS, &t), 0);
    EXPECT_EQ(SmackMSSDigDriver, (DigDriver *)-1);
    EXPECT_EQ(fss, nullptr);
    EXPECT_TRUE(files_tried(mark).empty());
}

// Asked to, the hooks try the three driver files in turn; none installs.
TEST_F(SmackSoundOwnDriver, OwnDriverFilesAreTriedInTurn)
{
    ASSERT_EQ(SMACKSOUNDUSEMSS(0, (DigDriver *)nullptr), 1);
    MSSLiteInit = 1;
    fake_al.BuffersFail = true;
    SmackSndTrack t = track_of(1, 1);
    size_t mark = log_end();
    EXPECT_EQ(MSSLOWSOUNDOPEN(0, &t), 0);
    EXPECT_EQ(files_tried(mark), (std::vector<std::string>{"SB16.DIG", "SBPRO.DIG", "SBLASTER.DIG"}));
    EXPECT_EQ(SmackMSSDigDriver, (DigDriver *)-1);
    // Refused from then on, without asking again.
    fake_al.BuffersFail = false;
    mark = log_end();
    EXPECT_EQ(MSSLOWSOUNDOPEN(0, &t), 0);
    EXPECT_TRUE(files_tried(mark).empty());
}

// The driver the hooks install is shaped by the open flags and the track:
// stereo when 0x20 is asked for or the track is stereo, 16-bit for a 16-bit
// track. The first file installs and the track plays through it.
TEST_F(SmackSoundOwnDriver, OwnDriverPreferencesFollowTheTrack)
{
    struct Row {
        u32 flags, stereo, bits16;
        s32 want_stereo, want_16;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0},    {SMACK_STEREO_WANTED, 0, 0, 1, 0}, {0, 0, 1, 0, 1},
        {0, 1, 0, 1, 0},    {SMACK_STEREO_WANTED, 1, 1, 1, 1}, {SMACK_ALL_TRACKS, 1, 1, 1, 1},
        {SMACK_ALL_TRACKS | SMACK_STEREO_WANTED, 0, 1, 1, 1},
    };
    ASSERT_EQ(SMACKSOUNDUSEMSS(0, (DigDriver *)nullptr), 1);
    MSSLiteInit = 1;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "flags " << r.flags << " stereo " << r.stereo << " 16-bit " << r.bits16);
        SmackMSSDigDriver = nullptr;
        AIL_set_preference(DIG_USE_STEREO, 5);
        AIL_set_preference(DIG_USE_16_BITS, 5);
        SmackSndTrack t = track_of(r.stereo, r.bits16);
        size_t mark = log_end();
        ASSERT_EQ(MSSLOWSOUNDOPEN(r.flags, &t), 1);
        EXPECT_EQ(files_tried(mark), std::vector<std::string>{"SB16.DIG"});
        EXPECT_EQ(AIL_set_preference(DIG_USE_STEREO, 0), r.want_stereo);
        EXPECT_EQ(AIL_set_preference(DIG_USE_16_BITS, 0), r.want_16);
        ASSERT_NE(SmackMSSDigDriver, nullptr);
        ASSERT_NE(SmackMSSDigDriver, (DigDriver *)-1);
        EXPECT_NE(SmackMSSDigDriver, dig);
        EXPECT_EQ(fss, &t);
        EXPECT_EQ(((SNDSAMPLE *)t.handle)->driver, SmackMSSDigDriver);
        MSSLOWSOUNDCLOSE(&t);
        AIL_uninstall_DIG_driver(SmackMSSDigDriver);
    }
}

TEST_F(SmackSound, SecondInstallIsRefusedAndKeepsTheFirstDriver)
{
    EXPECT_EQ(SMACKSOUNDUSEMSS(0, dig), 1);
    EXPECT_EQ(MSSSpeed, 200u);
    EXPECT_EQ(MSSTimerPeriod, 1193181u / 200);
    EXPECT_EQ(SMACKSOUNDUSEMSS(0, (DigDriver *)nullptr), 0);
    EXPECT_EQ(SmackMSSDigDriver, dig);
    EXPECT_EQ(LowSoundOpenAddr, MSSLOWSOUNDOPEN);
}

TEST_F(SmackSound, HalfBufferSizes)
{
    EXPECT_EQ(smack_half_buffer_size(100000, 0), 28672u);
    EXPECT_EQ(smack_half_buffer_size(100000, 40000), 40000u);
    // A sound size near 4 GB does not wrap.
    EXPECT_EQ(smack_half_buffer_size(0xffffffffu, 0), 0x40000000u);
}

TEST_F(SmackSound, MovieSoundReachesTheDriver)
{
    ASSERT_EQ(SMACKSOUNDUSEMSS(0, dig), 1);
    // 10 frames of 10,000 bytes: a sound size of 100,000.
    FxSmkMovie m = fx_smk_bars(16, 16, 10, 20, 22050, 0);
    FxSmkTrack t;
    t.rate = 22050;
    for (u32 f = 0; f < 10; f++)
        t.chunks.push_back(FxBytes(10000, (u8)(0x40 + f)));
    m.tracks.push_back(t);
    ASSERT_EQ(fx_write_file(".", "snd.smk", fx_smk_encode(m)), 1);
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, "snd.smk");
    ASSERT_NE(movie, nullptr);
    SmackSndTrack *track = movie->Tracks[0];
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->half_size, track->min_buffer > 28672 ? track->min_buffer : 28672u);
    EXPECT_EQ(fss, track);
    MSSLOWSOUNDVOLPAN(0, 40000, track);
    EXPECT_EQ(AIL_sample_volume((SNDSAMPLE *)track->handle), 127);
    EXPECT_EQ(AIL_sample_pan((SNDSAMPLE *)track->handle), 0);
    MSSLOWSOUNDVOLPAN(32768, 16384, track);
    EXPECT_EQ(AIL_sample_pan((SNDSAMPLE *)track->handle), 64);
    std::vector<u8> screen(16 * 16);
    SMACKTOBUFFER(movie, 0, 0, 16, 16, screen.data(), 0);
    for (u32 f = 0; f < 3; f++) {
        ASSERT_EQ(SMACKDOFRAME(movie), 0);
        SMACKNEXTFRAME(movie);
    }
    // The ring's sound went into the sample's halves; a frame's sound goes
    // to its track when the frame is drawn, the fourth frame's not yet.
    EXPECT_GT(track->loaded_since + track->played_before, 0u);
    EXPECT_EQ(track->loaded_since + track->played_before + track->pending, 30000u);
    EXPECT_EQ(track->double_buffer[0], 0x40);
    EXPECT_LE(MSSLOWSOUNDPLAYED(track), 30000u);
    SMACKCLOSE(movie);
    EXPECT_EQ(fss, nullptr);
}

// Starting the timer waits for the timer service to tick, but not for ever:
// here nothing serves the timers.
TEST_F(SmackSound, TimerStartWaitsAtMostAboutASecond)
{
    ASSERT_EQ(SMACKSOUNDUSEMSS(0, dig), 1);
    sndinit = 0;
    const auto start = std::chrono::steady_clock::now();
    MSSSMACKTIMERSETUP();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(waited.count(), 3000);
    EXPECT_EQ(sndinit, 1);
    MSSSMACKTIMERDONE();
    EXPECT_EQ(sndinit, 0);
}
