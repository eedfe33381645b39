// The movie decoder's sound hooks over the digital driver (on the recording
// OpenAL stand-in): hook installation, a track's buffer sizes, volume and pan,
// and a writer movie's sound reaching the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "ail.h"
#include "ailss.h"
#include "fake_al.h"
#include "fx_bytes.h"
#include "fx_smk.h"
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
        smack_file_hooks = {};
        fake_clock_step_us = 1000;
        AIL_shutdown();
    }
};

} // namespace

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
