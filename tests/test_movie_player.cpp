// The movie player and its arena: placement on the work screen, the skip keys
// and the no-skip flag, pacing by the decoder's timer, and the arena's
// alignment and limits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_test_env.h"
#include "fx_bytes.h"
#include "fx_smk.h"
#include "linksmk.h"
#include "memory_table.h"
#include "qvsmack.h"
#include "smack.h"
#include "window_test_env.h"

namespace {

// Advances by one for each read, so a wait in milliseconds becomes a count of reads and the tests
// run independently of real time. It is not reset between tests, so only differences between two
// reads mean anything.
s32 fake_now = 0;
s32 fake_read() { return fake_now++; }

s32 pumps = 0;
s32 skip_key = -1; // lqKeyOn entry held from the first pump on; 0x100: left button
s32 skip_after = 0; // pumps before the key is held
// Counts the call before comparing, so with skip_after at 200 the key goes down on call 201, and
// with 0 on the first call. It never lets a key go; whoever plays the next movie has to clear
// lqKeyOn and LeftHeld first.
int fake_pump()
{
    pumps++;
    if (pumps <= skip_after)
        return 1;
    if (skip_key == 0x100)
        lqDisplay.LeftHeld = 1;
    else if (skip_key >= 0)
        lqKeyOn[skip_key] = 1;
    return 1;
}

// Two 64 x 32 frames, the second with blocks of many colours.
FxSmkMovie small_blocks_movie()
{
    FxSmkMovie m = fx_smk_bars(64, 32, 2, 10, 22050, 0);
    // Blocks of 4 x 4 pixels, 16 across and 8 down, numbered by rows and turned into odd values.
    // The last block gives (7 * 16 + 15) * 2 + 1 = 255, so the 128 blocks have different colours
    // and none wraps in a u8.
    for (u32 y = 0; y < 32; y++)
        for (u32 x = 0; x < 64; x++)
            m.pixels[1][y * 64 + x] = (u8)(((y / 4) * 16 + x / 4) * 2 + 1);
    return m;
}

// Gives each test a 640 x 480 screen of 8 bits, a scratch region for the arena, and a pump and
// timer that run on counts. These are set through globals, so TearDown has to undo them before the
// next test.
class MoviePlayer : public ::testing::Test {
protected:
    // Declared before log, which is built from it: members are constructed in this order and
    // destroyed in the reverse one.
    CoreTempDir dir;
    CoreScopedLog log{dir};
    // Memory the arena hands its blocks out from. The fixture owns it, and TearDown clears the
    // global pointer before the vector is destroyed.
    std::vector<u8> scratch = std::vector<u8>(1 << 20);
    void SetUp() override
    {
        window_test_reset();
        std::vector<u8> pal = window_test_palette();
        u16 mode = LqRegisterVideoModeString("640 x 480 w 8");
        ASSERT_EQ(LqScreenSetup(mode, 640, 480, pal.data()), 1);
        scratch_malloc_mem = scratch.data();
        scratch_malloc_size = (u32)scratch.size();
        smack_malloc_setup();
        smack_pump = fake_pump;
        SmackTimerSetupAddr = nullptr;
        SmackTimerReadAddr = fake_read;
        pumps = 0;
        skip_key = -1;
        skip_after = 0;
    }
    void TearDown() override
    {
        // The pump leaves keys and the button held; without this a later test's movie would be
        // skipped at once.
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqDisplay.LeftHeld = 0;
        SmackTimerReadAddr = nullptr;
        SmackTimerSetupAddr = DEFSMACKTIMERSETUP;
        smack_pump = nullptr;
        // TearDown also runs when an assertion in SetUp has failed, so the screen may not have
        // been set up.
        if (lqScreenInitialised)
            LqScreenReset();
        scratch_malloc_mem = nullptr;
        scratch_malloc_size = 0;
    }
};

} // namespace

TEST_F(MoviePlayer, PlacesCentredAndSkipsByKeyUnlessTold)
{
    FxSmkMovie m = fx_smk_bars(320, 200, 3, 10, 22050, 0);
    std::string path = dir / "bars.smk";
    ASSERT_EQ(fx_write_file(dir.path, "bars.smk", fx_smk_encode(m)), 1);
    struct Case {
        u16 flags;
        s32 key;
        // Index of the frame left on the screen when play ends: 2 when all three are shown, 0 when
        // the key is down from the first pump.
        u32 last_frame;
    } cases[] = {
        {0, -1, 2}, {0, 1, 0}, {0, 28, 0}, {0, 57, 0}, {0, 0x100, 0}, {SMK_NO_SKIP, 1, 2}, {SMK_NO_SKIP, 0x100, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " key " << c.key);
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqDisplay.LeftHeld = 0;
        skip_key = c.key;
        pumps = 0;
        // A marker value for pixels the player must leave alone, checked around the picture below.
        std::memset(lqDisplay.WScreen, 0xEE, 640 * 480);
        EXPECT_EQ(play_smk(path.c_str(), 13, c.flags), 1);
        EXPECT_EQ(smack_malloc_used_tot > 0, true);
        // Blocks are still in use after play_smk returns, as the line above checks, so they are
        // released here before the next case plays.
        smack_malloc_free_all();
        const u8 *ws = lqDisplay.WScreen;
        // A 320 x 200 frame centred on 640 x 480 starts at column (640 - 320) / 2 = 160 and row
        // (480 - 200) / 2 = 140. Sampling four rows and every seventh column is enough for
        // vertical bars.
        for (u32 y = 0; y < 200; y += 50)
            for (u32 x = 0; x < 320; x += 7)
                ASSERT_EQ(ws[(140 + y) * 640 + 160 + x], m.pixels[c.last_frame][y * 320 + x]) << x << "," << y;
        // The pixels just left of, above, below and right of the picture, which covers columns 160
        // to 479 and rows 140 to 339.
        EXPECT_EQ(ws[140 * 640 + 159], 0xEE);
        EXPECT_EQ(ws[139 * 640 + 160], 0xEE);
        EXPECT_EQ(ws[340 * 640 + 160], 0xEE);
        EXPECT_EQ(ws[140 * 640 + 480], 0xEE);
        // Each frame waits its 10 ms of the fake clock, one read per pump.
        EXPECT_GE(pumps, (s32)(c.last_frame + 1) * 5);
        // That is 15 to 36 pumps for the whole movie and 5 to 12 for one skipped on its first
        // pump. The lower bound also means that a skip does not cut short the wait of the frame
        // already shown.
        EXPECT_LE(pumps, (s32)(c.last_frame + 1) * 12);
    }
}

TEST_F(MoviePlayer, LoopFlagPlaysOnUntilSkipped)
{
    // Three frames of 10 ms: without the loop the movie is over within 36 pumps.
    FxSmkMovie m = fx_smk_bars(320, 200, 3, 10, 22050, 0);
    std::string path = dir / "loop.smk";
    ASSERT_EQ(fx_write_file(dir.path, "loop.smk", fx_smk_encode(m)), 1);
    // No extra flag plays straight to the screen; doubling the width takes the buffered path, so
    // looping is checked on both.
    for (u16 extra : {(u16)0, (u16)SMK_DOUBLE_WIDTH}) {
        SCOPED_TRACE(testing::Message() << "flags " << extra);
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        pumps = 0;
        skip_key = 1;
        skip_after = 200;
        EXPECT_EQ(play_smk(path.c_str(), 13, (u16)(SMK_LOOP | extra)), 1);
        smack_malloc_free_all();
        EXPECT_GT(pumps, 200);
        // The key goes down on pump 201, after several rounds of the three frames; what may follow
        // is at most the rest of one frame's wait.
        EXPECT_LE(pumps, 200 + 12);
        // Going back to the first frame must not be reported as a file that ran out of data.
        EXPECT_EQ(log.text().find("data ends"), std::string::npos);
    }
}

// The buffered path: the frame goes through a surface of the movie's size to
// the screen's top left, doubled in width and in height by the flags, and a
// draw callback sees the screen after each frame.
s32 callback_frames = 0;
// Counts a call only when it is handed the full screen, so wrong arguments show up as a missing
// frame in the count.
void count_frames(u8 *screen, s32 width, s32 height)
{
    if (screen != nullptr && width == 640 && height == 480)
        callback_frames++;
}

TEST_F(MoviePlayer, BufferedPathDoublesByTheFlags)
{
    FxSmkMovie m = small_blocks_movie();
    ASSERT_EQ(fx_write_file(dir.path, "blocks.smk", fx_smk_encode(m)), 1);
    const std::string path = dir / "blocks.smk";
    struct Case {
        u16 flags;
        u32 sx, sy;
        // A callback is enough to choose the buffered path: the last case has no doubling flag,
        // yet its frame belongs at the top left and not in the centre.
        bool callback;
    } cases[] = {{SMK_DOUBLE_WIDTH | SMK_DOUBLE_HEIGHT, 2, 2, false}, {SMK_DOUBLE_WIDTH, 2, 1, false},
                 {SMK_DOUBLE_HEIGHT, 1, 2, false}, {0, 1, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        smack_draw_callback = c.callback ? count_frames : nullptr;
        callback_frames = 0;
        LqScreenClear(0xEE);
        EXPECT_EQ(play_smk(path.c_str(), 13, c.flags), 1);
        // Cleared before the assertions, because a failing ASSERT leaves the test at once and
        // TearDown does not reset this pointer.
        smack_draw_callback = nullptr;
        smack_malloc_free_all();
        const u8 *ws = lqDisplay.WScreen;
        // Each screen pixel is traced back to its source by division: with both flags, screen
        // pixel (5, 3) must equal movie pixel (2, 1). The second frame is compared, as it is the
        // last one shown.
        for (u32 y = 0; y < 32 * c.sy; y++)
            for (u32 x = 0; x < 64 * c.sx; x++)
                ASSERT_EQ(ws[y * 640 + x], m.pixels[1][(y / c.sy) * 64 + x / c.sx]) << x << "," << y;
        EXPECT_EQ(ws[0 * 640 + 64 * c.sx], 0xEE);
        EXPECT_EQ(ws[32 * c.sy * 640], 0xEE);
        EXPECT_EQ(callback_frames, c.callback ? 2 : 0);
    }
}

// The frame copy centres the frame, doubles by the flags and cuts what falls
// outside the screen.
TEST_F(MoviePlayer, FrameCopyCentresDoublesAndCutsToTheScreen)
{
    struct Case {
        u32 w, h;
        u16 flags;
        bool callback;
    } cases[] = {{64, 32, 0, true}, {64, 32, SMK_DOUBLE_WIDTH, false}, {64, 32, SMK_DOUBLE_HEIGHT, false},
                 {64, 32, SMK_DOUBLE_WIDTH | SMK_DOUBLE_HEIGHT, false}, {400, 300, SMK_DOUBLE_WIDTH, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " flags " << c.flags);
        std::vector<u8> frame(c.w * c.h);
        // Values run from 1 to 251, so no frame pixel equals the cleared background of 0. As
        // neither width is a multiple of 251, a copy that is off by a row gives different values.
        for (u32 i = 0; i < frame.size(); i++)
            frame[i] = (u8)(i % 251 + 1);
        smack_draw_callback = c.callback ? count_frames : nullptr;
        callback_frames = 0;
        std::memset(lqDisplay.WScreen, 0, 640 * 480);
        copy_to_screen_smk(frame.data(), c.w, c.h, c.flags);
        smack_draw_callback = nullptr;
        const s32 sx = (c.flags & SMK_DOUBLE_WIDTH) ? 2 : 1, sy = (c.flags & SMK_DOUBLE_HEIGHT) ? 2 : 1;
        // Negative when the doubled frame is wider than the screen: 400 doubled is 800, so left is
        // -80, screen column 0 shows frame column 40 and column 639 shows column 359.
        const s32 left = (640 - (s32)c.w * sx) / 2, top = (480 - (s32)c.h * sy) / 2;
        const u8 *ws = lqDisplay.WScreen;
        for (s32 y = 0; y < 480; y++)
            for (s32 x = 0; x < 640; x++) {
                const s32 fx = x - left, fy = y - top;
                const bool inside = fx >= 0 && fy >= 0 && fx < (s32)c.w * sx && fy < (s32)c.h * sy;
                // The frame is indexed only when the pixel lies inside it, so negative offsets
                // never reach the division or the vector.
                const u8 want = inside ? frame[(fy / sy) * c.w + fx / sx] : 0;
                ASSERT_EQ(ws[y * 640 + x], want) << x << "," << y;
            }
        EXPECT_EQ(callback_frames, c.callback ? 1 : 0);
    }
}

TEST_F(MoviePlayer, MissingOrDamagedFileGivesMinusOne)
{
    std::string path = dir / "none.smk";
    EXPECT_EQ(play_smk(path.c_str(), 13, 0), -1);
    // A file that exists and can be read but holds no movie header must give the same result as
    // one that is missing.
    ASSERT_EQ(fx_write_file(dir.path, "text.smk", FxBytes(200, 'x')), 1);
    path = dir / "text.smk";
    EXPECT_EQ(play_smk(path.c_str(), 13, 0), -1);
}

// A movie cut short ends where its data ends, on both paths, with one line
// naming the file and the frame, instead of black frames to the header's count.
TEST_F(MoviePlayer, MovieCutShortEndsWithOneLine)
{
    FxBytes whole = fx_smk_encode(fx_smk_bars(64, 32, 40, 10, 22050, 0));
    ASSERT_FALSE(whole.empty());
    // The header survives and still promises 40 frames. Where the cut falls among the frames
    // depends on their encoded sizes, so the test looks for the text around the frame number and
    // not for the number itself.
    FxBytes cut(whole.begin(), whole.begin() + (long)(whole.size() * 2 / 5));
    ASSERT_EQ(fx_write_file(dir.path, "cut.smk", cut), 1);
    std::string path = dir / "cut.smk";
    for (u16 flags : {(u16)0, (u16)SMK_DOUBLE_WIDTH}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        // Marks the end of the log so that the second pass does not find the first pass's line.
        size_t before = log.text().size();
        pumps = 0;
        EXPECT_EQ(play_smk(path.c_str(), 13, flags), 1);
        smack_malloc_free_all();
        std::string text = log.text().substr(before);
        const std::string line = "movie \"" + path + "\": its data ends at frame ";
        size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
        EXPECT_NE(text.find(" of 40\n", at), std::string::npos) << text;
        EXPECT_EQ(text.find("not decoded"), std::string::npos) << text;
        // Far fewer than the header's 40 frames of 10 ms were waited for.
        EXPECT_LT(pumps, 30 * 5);
    }
}

TEST_F(MoviePlayer, ArenaAlignsAndKeepsBelowItsSize)
{
    // Scratch memory 4 bytes past a 16-byte boundary: blocks are aligned in
    // memory, not by their offset into it.
    u8 *const aligned = (u8 *)(((uintptr_t)scratch.data() + 15) & ~(uintptr_t)15);
    // With this start the first aligned address is 12 bytes in. Block a takes offsets 12 to 14,
    // and b starts at offset 28, which is aligned + 32.
    scratch_malloc_mem = aligned + 4;
    scratch_malloc_size = 1000;
    smack_malloc_free_all();
    u8 *a = (u8 *)opti_smack_malloc(3);
    u8 *b = (u8 *)opti_smack_malloc(5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    EXPECT_EQ((uintptr_t)b % 16, 0u);
    EXPECT_GE(b, a + 3);
    EXPECT_EQ(b, aligned + 32);
    // The total counts the padding before blocks as well as their bytes: 28 up to b, plus its 5.
    EXPECT_EQ(smack_malloc_used_tot, 28 + 5);
    // The rest from the next aligned address: exactly all of it fails, one less fits.
    EXPECT_EQ(opti_smack_malloc(1000 - 44), nullptr);
    // The next aligned offset is 44. A block of 956 would end exactly at 1000 and is refused; 955
    // ends at 999, after which even one byte has no room.
    EXPECT_NE(opti_smack_malloc(1000 - 44 - 1), nullptr);
    EXPECT_EQ(opti_smack_malloc(1), nullptr);
    // Sizes that read negative, or would wrap a 32-bit sum, are refused.
    smack_malloc_free_all();
    EXPECT_EQ(opti_smack_malloc(0x80000000u), nullptr);
    EXPECT_EQ(opti_smack_malloc(0xfffffff0u), nullptr);
    // A refused request must leave the total as it was.
    EXPECT_EQ(smack_malloc_used_tot, 0);
    EXPECT_EQ(RADMALLOC(-1), nullptr);
    EXPECT_EQ(RADMALLOC(0), nullptr);
}

#include "campaign.h"
#include "confini.h"
#include "dirs.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "movies.h"
#include "options.h"

// There is no fixture here, so the globals are saved first and put back at the end. The checks are
// EXPECTs, which do not leave the test, so the restoring lines are reached even after a failure.
TEST(MovieNames, PerCampaignAndMovie)
{
    const u8 saved_type = background_type;
    const u16 saved_map = current_map;
    const u8 saved_cd[2] = {game_dirs[DirPlace_Data].use_cd, game_dirs[DirPlace_Sound].use_cd};
    const char *saved_outro = campaigns[0].OutroFMV;
    campaigns[0].OutroFMV = "qdata/outro0.smk";
    game_dirs[DirPlace_Data].use_cd = 0;
    game_dirs[DirPlace_Sound].use_cd = 0;
    struct Case {
        u8 campaign;
        s32 movie;
        // Decides the result for movie 3, which has a name on map 46 and none on map 1.
        u16 map;
        const char *name;
    } cases[] = {
        {0, 0, 1, "intro/intro.smk"},     {2, 0, 1, "intro/intro.smk"},   {0, 1, 1, "qdata/kor_mc.smk"},
        {1, 1, 1, "qdata/nax-mc.smk"},    {2, 1, 1, ""},                  {0, 2, 1, "qdata/kor_fail.smk"},
        {1, 2, 1, "qdata/kor_fail.smk"},  {2, 2, 1, ""},                  {0, 3, 1, ""},
        {0, 3, 46, "data/kor_ele.smk"},   {1, 3, 46, "data/pym_ele.smk"}, {2, 3, 46, ""},
        {0, 4, 1, "qdata/kor_go.smk"},    {1, 4, 1, "qdata/nax-go.smk"},  {2, 4, 1, ""},
        {0, 5, 1, "qdata/outro0.smk"},    {0, 6, 1, ""},                  {0, -1, 1, ""},
    };
    for (const Case &c : cases) {
        background_type = c.campaign;
        current_map = c.map;
        // Filled beforehand so that a movie without a name has to write an empty string and cannot
        // pass by leaving the buffer untouched.
        char name[FMV_FNAME_SIZE] = "junk";
        sprint_fmv_filename(c.movie, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << "campaign " << (int)c.campaign << " movie " << c.movie;
    }
    // From the CD, the directory given with or without its closing separator.
    game_dirs[DirPlace_Data].use_cd = 1;
    game_dirs[DirPlace_Sound].use_cd = 1;
    char saved_drive[CD_DRIVE_SIZE], saved_language[GAME_DIR_LANGUAGE_SIZE];
    // Both strings are copied out before they are overwritten; a saved pointer would see the
    // test's own values.
    LqStringCopy(saved_drive, cd_drive, sizeof(saved_drive));
    LqStringCopy(saved_language, game_dir_language, sizeof(saved_language));
    LqStringCopy(game_dir_language, "language/eng", sizeof(game_dir_language));
    // The CD name is the drive, the language directory and the bare file name: "intro/" and
    // "data/" from the names above are dropped, and a separator is added only if the drive lacks
    // one.
    struct CdCase {
        const char *drive;
        s32 movie;
        const char *name;
    } cd_cases[] = {
        {"/some/dir", 0, "/some/dir/language/eng/intro.smk"},
        {"/some/dir/", 0, "/some/dir/language/eng/intro.smk"},
        {"/some/dir", 3, "/some/dir/language/eng/kor_ele.smk"},
        {"/some/dir/", 3, "/some/dir/language/eng/kor_ele.smk"},
    };
    background_type = 0;
    // Needed for movie 3 to have a name at all.
    current_map = 46;
    for (const CdCase &c : cd_cases) {
        LqStringCopy(cd_drive, c.drive, sizeof(cd_drive));
        char name[FMV_FNAME_SIZE] = "junk";
        sprint_fmv_filename(c.movie, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.drive << " movie " << c.movie;
    }
    LqStringCopy(cd_drive, saved_drive, sizeof(cd_drive));
    LqStringCopy(game_dir_language, saved_language, sizeof(game_dir_language));
    background_type = saved_type;
    current_map = saved_map;
    game_dirs[DirPlace_Data].use_cd = saved_cd[0];
    game_dirs[DirPlace_Sound].use_cd = saved_cd[1];
    campaigns[0].OutroFMV = saved_outro;
}
