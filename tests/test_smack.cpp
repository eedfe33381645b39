// The Smacker decoder over FFmpeg: movies of the fixture writer come back as
// written (pictures, palettes, sound), damaged files are refused, and frames
// are clipped to the buffer they are drawn into.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "fx_bytes.h"
#include "fx_smk.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "smack.h"
#include "smack_av.h"

namespace {

::testing::Environment *const smack_env = add_temp_dir_log_env("smack");

std::vector<u8> arena;
size_t arena_used = 0;
void *test_malloc(u32 size)
{
    size = (size + 15) & ~15u;
    if (arena_used + size > arena.size())
        return nullptr;
    void *p = arena.data() + arena_used;
    arena_used += size;
    return p;
}
void test_free(void *) {}

FILE *files[8];
s32 t_open(const char *name, s32)
{
    for (s32 i = 0; i < 8; i++)
        if (!files[i]) {
            files[i] = std::fopen(name, "rb");
            return files[i] ? i : -1;
        }
    return -1;
}
u32 t_read(s32 f, void *buf, u32 size) { return (u32)std::fread(buf, 1, size, files[f]); }
s32 t_seek_begin(s32 f, s32 off) { return std::fseek(files[f], off, SEEK_SET) == 0 ? off : 0; }
s32 t_seek_cur(s32 f, s32 off) { return std::fseek(files[f], off, SEEK_CUR) == 0 ? (s32)std::ftell(files[f]) : 0; }
void t_close(s32 f)
{
    std::fclose(files[f]);
    files[f] = nullptr;
}

s32 sound_open(u32, SmackSndTrack *) { return 1; }

struct SmackEnv {
    SmackEnv(size_t arena_size = 1 << 20)
    {
        arena.assign(arena_size, 0);
        arena_used = 0;
        set_smack_malloc(test_malloc);
        set_smack_free(test_free);
        smack_file_hooks = {t_open, t_read, t_seek_cur, t_seek_begin, t_close};
        LowSoundOpenAddr = sound_open;
    }
    ~SmackEnv()
    {
        LowSoundOpenAddr = nullptr;
        smack_file_hooks = {};
    }
};

FxSmkMovie small_movie()
{
    FxSmkMovie m = fx_smk_bars(64, 32, 3, 40, 8000, 500);
    // Blocks of every colour somewhere, and a second palette.
    for (u32 y = 0; y < 32; y++)
        for (u32 x = 0; x < 64; x++)
            m.pixels[1][y * 64 + x] = (u8)(((y / 4) * 16 + x / 4) * 2 + 1);
    m.palettes[2].assign(768, 0);
    for (u32 i = 0; i < 768; i++)
        m.palettes[2][i] = (u8)((i * 7) % 64);
    return m;
}

} // namespace

TEST(Smack, WriterMoviesDecodeExactly)
{
    SmackEnv env;
    FxSmkMovie m = small_movie();
    ASSERT_EQ(fx_write_file(".", "round.smk", fx_smk_encode(m)), 1);
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, "round.smk");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width, 64u);
    EXPECT_EQ(movie->Height, 32u);
    EXPECT_EQ(movie->Frames, 3u);
    ASSERT_NE(movie->Tracks[0], nullptr);
    std::vector<u8> screen(64 * 32, 0xEE);
    SMACKTOBUFFER(movie, 0, 0, 64, 32, screen.data(), 0);
    FxBytes palette = m.palettes[0];
    for (u32 f = 0; f < 3; f++) {
        ASSERT_EQ(SMACKDOFRAME(movie), 0) << f;
        EXPECT_EQ(screen, m.pixels[f]) << "frame " << f;
        if (!m.palettes[f].empty())
            palette = m.palettes[f];
        EXPECT_EQ(0, std::memcmp(movie->Palette, palette.data(), 768)) << "frame " << f;
        SMACKNEXTFRAME(movie);
    }
    // Each frame's sound is in once it is drawn; the last is marked so.
    FxBytes pcm;
    for (const FxBytes &c : m.tracks[0].chunks)
        pcm.insert(pcm.end(), c.begin(), c.end());
    SmackSndTrack *track = movie->Tracks[0];
    EXPECT_EQ(track->rate, 8000u);
    ASSERT_EQ(track->pending, pcm.size());
    FxBytes got(pcm.size());
    SMACKWRAPCOPY((u32)got.size(), track->ring_end, track->ring_start, track->ring_read, got.data());
    EXPECT_EQ(got, pcm);
    EXPECT_EQ(track->last_delivered, 1u);
    SMACKCLOSE(movie);
}

TEST(Smack, PaletteIsKnownBeforeTheFrameIsDrawnAndTheLastFrameLeadsToTheFirst)
{
    SmackEnv env;
    FxSmkMovie m = small_movie();
    ASSERT_EQ(fx_write_file(".", "again.smk", fx_smk_encode(m)), 1);
    SmackMovie *movie = SMACKOPEN(-1, 0, "again.smk");
    ASSERT_NE(movie, nullptr);
    std::vector<u8> screen(64 * 32, 0xEE);
    SMACKTOBUFFER(movie, 0, 0, 64, 32, screen.data(), 0);
    const s32 start = movie->StartTime;
    for (u32 round = 0; round < 2; round++) {
        FxBytes palette = m.palettes[0];
        for (u32 f = 0; f < 3; f++) {
            SCOPED_TRACE(testing::Message() << "round " << round << " frame " << f);
            EXPECT_EQ(movie->FrameNum, f);
            if (!m.palettes[f].empty())
                palette = m.palettes[f];
            EXPECT_EQ(0, std::memcmp(movie->Palette, palette.data(), 768));
            ASSERT_EQ(SMACKDOFRAME(movie), 0);
            EXPECT_EQ(screen, m.pixels[f]);
            SMACKNEXTFRAME(movie);
        }
    }
    EXPECT_FALSE(movie->Ended);
    // The clock goes on over the new start: two rounds of three 40 ms frames.
    EXPECT_EQ(movie->StartTime, start + 2 * 3 * 40);
    SMACKCLOSE(movie);
}

TEST(Smack, MovieMemoryTotalsFollowItsAllocations)
{
    SmackEnv env;
    ASSERT_EQ(fx_write_file(".", "mem.smk", fx_smk_encode(small_movie())), 1);
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, "mem.smk");
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->Tracks[0], nullptr);
    u32 held = sizeof(SmackMovie);
    for (const SmackSndTrack *t : movie->Tracks)
        if (t != nullptr)
            held += (u32)sizeof(SmackSndTrack) + (u32)(t->ring_end - t->ring_start);
    EXPECT_EQ(movie->MemUsed, held);
    EXPECT_EQ(movie->MemPeak, held);
    void *block = smkmalloc(movie, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(movie->MemUsed, held + 1000);
    smkmfree(movie, block, 1000);
    EXPECT_EQ(movie->MemUsed, held);
    EXPECT_EQ(movie->MemPeak, held + 1000) << "the peak stays";
    // Refused requests change nothing.
    EXPECT_EQ(smkmalloc(movie, 0), nullptr);
    EXPECT_EQ(smkmalloc(movie, (s32)arena.size()), nullptr);
    EXPECT_EQ(movie->MemUsed, held);
    EXPECT_EQ(movie->MemPeak, held + 1000);
    SMACKCLOSE(movie);
}

TEST(Smack, DamagedFilesAreRefused)
{
    SmackEnv env;
    FxBytes good = fx_smk_encode(small_movie());
    ASSERT_FALSE(good.empty());
    struct Case {
        const char *what;
        FxBytes bytes;
    };
    std::vector<Case> cases;
    FxBytes b = good;
    b[3] = '4';
    cases.push_back({"not SMK2", b});
    cases.push_back({"truncated header", FxBytes(good.begin(), good.begin() + 60)});
    b = good;
    b[104] = 0xff, b[105] = 0xff, b[106] = 0xff; // first frame's size
    cases.push_back({"frame size past the file", b});
    b = good;
    b[5] = 0x10; // width 4096 + 64
    cases.push_back({"huge width", b});
    b = good;
    b[12] = 0, b[13] = 0; // frame count 0
    cases.push_back({"no frames", b});
    for (const Case &c : cases) {
        ASSERT_EQ(fx_write_file(".", "bad.smk", c.bytes), 1);
        SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, "bad.smk");
        if (!movie)
            continue; // refused at open
        // What the open step lets through must fail frame by frame, safely.
        std::vector<u8> screen(64 * 32);
        SMACKTOBUFFER(movie, 0, 0, 64, 32, screen.data(), 0);
        s32 decoded = 0;
        for (u32 f = 0; f < movie->Frames && f < 8; f++, SMACKNEXTFRAME(movie))
            decoded += SMACKDOFRAME(movie) == 0;
        EXPECT_LT(decoded, 3) << c.what;
        SMACKCLOSE(movie);
    }
    // A track of rate 0 is dropped; the picture still plays.
    FxSmkMovie m = small_movie();
    b = fx_smk_encode(m);
    b[72] = b[73] = b[74] = 0; // track 1's rate
    ASSERT_EQ(fx_write_file(".", "rate0.smk", b), 1);
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, "rate0.smk");
    if (movie) {
        EXPECT_EQ(movie->Tracks[0], nullptr);
        std::vector<u8> screen(64 * 32);
        SMACKTOBUFFER(movie, 0, 0, 64, 32, screen.data(), 0);
        EXPECT_EQ(SMACKDOFRAME(movie), 0);
        EXPECT_EQ(screen, m.pixels[0]);
        SMACKCLOSE(movie);
    }
    // Out of arena room: no movie.
    SmackEnv tight(64);
    EXPECT_EQ(SMACKOPEN(-1, SMACK_ALL_TRACKS, "round.smk"), nullptr);
}

TEST(Smack, FramesAreClippedToTheBuffer)
{
    SmackEnv env;
    FxSmkMovie m = small_movie();
    ASSERT_EQ(fx_write_file(".", "clip.smk", fx_smk_encode(m)), 1);
    // A 64 x 32 movie centred on a 32 x 16 buffer: left -16, top -8.
    const u32 guard = 256;
    std::vector<u8> mem(guard + 32 * 16 + guard, 0xA5);
    u8 *screen = mem.data() + guard;
    SmackMovie *movie = SMACKOPEN(-1, 0, "clip.smk");
    ASSERT_NE(movie, nullptr);
    SMACKTOBUFFER(movie, -16, -8, 32, 16, screen, 0);
    ASSERT_EQ(SMACKDOFRAME(movie), 0);
    SMACKNEXTFRAME(movie);
    ASSERT_EQ(SMACKDOFRAME(movie), 0); // frame 1: a colour per block
    for (u32 i = 0; i < guard; i++) {
        ASSERT_EQ(mem[i], 0xA5);
        ASSERT_EQ(mem[guard + 32 * 16 + i], 0xA5);
    }
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 32; x++)
            ASSERT_EQ(screen[y * 32 + x], m.pixels[1][(y + 8) * 64 + x + 16]) << x << "," << y;
    SMACKCLOSE(movie);
}

// The default timer counts wall time: a decoder waiting on it while the
// program sleeps (no CPU time spent) still sees its frames fall due.
TEST(Smack, DefaultTimerCountsWallMilliseconds)
{
    DEFSMACKTIMERSETUP();
    const s32 t0 = DEFSMACKTIMERREAD();
    EXPECT_GE(t0, 0);
    EXPECT_LT(t0, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    const s32 t1 = DEFSMACKTIMERREAD();
    EXPECT_GE(t1 - t0, 70);
    EXPECT_LT(t1 - t0, 5000);
    SmackTimerReadAddr = nullptr;
    SmackTimerDoneAddr = nullptr;
}

namespace {
bool ffmpeg_mapped() { return read_text_file("/proc/self/maps").find("libavformat") != std::string::npos; }
} // namespace

// FFmpeg's libraries are opened by the first movie that is there and looks
// whole: a missing movie or a file that is no Smacker movie maps none of them.
TEST(Smack, FfmpegIsOpenedOnlyForAMovieToPlay)
{
    SmackEnv env;
    // Libraries once opened stay open: only a process that has not yet played
    // a movie can show it.
    if (smack_av_loaded())
        GTEST_SKIP() << "an earlier test of this process opened FFmpeg";
    EXPECT_FALSE(ffmpeg_mapped()) << "before any movie";
    FxBytes good = fx_smk_encode(small_movie()), bad = good;
    bad[0] = 'X';
    ASSERT_EQ(fx_write_file(".", "good.smk", good), 1);
    ASSERT_EQ(fx_write_file(".", "bad.smk", bad), 1);
    EXPECT_EQ(SMACKOPEN(-1, 0, "absent.smk"), nullptr);
    EXPECT_EQ(SMACKOPEN(-1, 0, "bad.smk"), nullptr);
    EXPECT_EQ(smack_av_loaded(), 0);
    EXPECT_FALSE(ffmpeg_mapped()) << "after two movies that could not play";
    SmackMovie *movie = SMACKOPEN(-1, 0, "good.smk");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(smack_av_loaded(), 1);
    EXPECT_TRUE(ffmpeg_mapped());
    SMACKCLOSE(movie);
}

// Without FFmpeg's libraries (or with one lacking an entry point) a movie is
// skipped with a warning, once; the libraries' return lets movies play again.
TEST(Smack, MissingFfmpegSkipsTheMovieWithAWarning)
{
    SmackEnv env;
    ASSERT_EQ(fx_write_file(".", "good.smk", fx_smk_encode(small_movie())), 1);
    const char *const real = smack_av_library_names[SMACK_AV_FORMAT];
    const char *const missing[] = {"libavformat-absent.so.0", "libavutil.so.57"};
    for (const char *name : missing) {
        smack_av_forget();
        smack_av_library_names[SMACK_AV_FORMAT] = name;
        const size_t mark = log_mark();
        EXPECT_EQ(SMACKOPEN(-1, 0, "good.smk"), nullptr) << name;
        EXPECT_EQ(SMACKOPEN(-1, 0, "good.smk"), nullptr) << name;
        const std::string log = log_since(mark);
        const size_t at = log.find("movies are skipped");
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("movies are skipped", at + 1), std::string::npos) << "warned once\n" << log;
        EXPECT_NE(log.find(std::string("\"") + (name == missing[0] ? name : "avio_alloc_context") + "\""),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
        EXPECT_EQ(smack_av_loaded(), 0);
    }
    smack_av_library_names[SMACK_AV_FORMAT] = real;
    smack_av_forget();
    SmackMovie *movie = SMACKOPEN(-1, 0, "good.smk");
    ASSERT_NE(movie, nullptr);
    SMACKCLOSE(movie);
}
