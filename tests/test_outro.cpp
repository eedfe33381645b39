// The end-of-game sequence's pieces: the curtain's columns falling to the
// bottom row, the fly-by camera's steps over a few hand-placed traffic nodes,
// the typewriter's cooling trail, a credits frame revealing one character a
// frame, and the outro's fonts and texts kept inside their room.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos.h"
#include "draw_canvas.h"
#include "engincam.h"
#include "fx_bytes.h"
#include "fx_sprite.h"
#include "game.h"
#include "game_sprts.h"
#include "kv_log_env.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "outro.h"
#include "outro_text.h"
#include "vehicle.h"

namespace {

namespace fs = std::filesystem;

::testing::Environment *const outro_env = add_temp_dir_log_env("outro");

// --- The curtain

// A fade row that adds one: after the curtain every covered pixel of a zero
// screen holds the number of times it was darkened.
std::vector<u8> counting_row()
{
    std::vector<u8> row(256);
    for (int i = 0; i < 256; i++)
        row[(size_t)i] = (u8)(i + 1);
    return row;
}

TEST(Curtain, EvenColumnsOfSpeedOneTakeOneRowEachFrame)
{
    // Speed 1 at one row per unit: rows 0, then 1 (the speed now 2), then
    // every top is below the 2-row screen and the curtain is down.
    std::vector<CurtainColumn> cols(CURTAIN_COLUMNS, CurtainColumn{0, 1});
    std::vector<u8> screen(320 * 3, 0);
    const std::vector<u8> row = counting_row();
    EXPECT_EQ(curtain_frame(cols.data(), screen.data(), 320, 320, 2, row.data(), 1), CURTAIN_COLUMNS);
    EXPECT_EQ(cols[0].Position, 1);
    EXPECT_EQ(cols[0].Speed, 2);
    EXPECT_EQ(curtain_frame(cols.data(), screen.data(), 320, 320, 2, row.data(), 1), CURTAIN_COLUMNS);
    EXPECT_EQ(cols[0].Speed, 3);
    EXPECT_EQ(curtain_frame(cols.data(), screen.data(), 320, 320, 2, row.data(), 1), 0);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.begin() + 640, [](u8 v) { return v == 1; }));
    EXPECT_TRUE(std::all_of(screen.begin() + 640, screen.end(), [](u8 v) { return v == 0; }));
    // The speed grows by a 32nd and one, up to its cap.
    std::vector<CurtainColumn> fast(CURTAIN_COLUMNS, CurtainColumn{0, 5700});
    fast[1].Speed = 64;
    curtain_frame(fast.data(), nullptr, 320, 320, 200, row.data(), 16);
    EXPECT_EQ(fast[0].Speed, CURTAIN_SPEED_MAX);
    EXPECT_EQ(fast[1].Speed, 64 + 2 + 1);
}

TEST(Curtain, RandomColumnsCoverEveryRowOnceAndEndAfterRow199)
{
    struct Case {
        s32 pitch, width;
        u32 seed;
    } cases[] = {{320, 320, 1}, {320, 320, 0xBEEF}, {400, 400, 77}};
    const std::vector<u8> row = counting_row();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        lqSeed = c.seed;
        std::vector<CurtainColumn> cols(CURTAIN_COLUMNS);
        curtain_columns_init(cols.data());
        for (const CurtainColumn &col : cols)
            ASSERT_LE(col.Speed, 12) << "three sines of 16.16 shifted by 14";
        std::vector<u8> screen((size_t)c.pitch * 201, 0);
        s32 frames = 0, left = 1;
        while (left > 0 && frames < 200 * 16 + 1) {
            left = curtain_frame(cols.data(), screen.data(), c.pitch, c.width, 200, row.data(), 16);
            frames++;
        }
        ASSERT_EQ(left, 0);
        for (const CurtainColumn &col : cols)
            EXPECT_GE(col.Position / 16, 200);
        for (s32 y = 0; y < 201; y++)
            for (s32 x = 0; x < c.pitch; x++) {
                const u8 want = (y < 200 && x < 320) ? 1 : 0;
                ASSERT_EQ(screen[(size_t)(y * c.pitch + x)], want) << "x " << x << " y " << y;
            }
    }
}

// --- The fly-by camera

class Flyby : public ::testing::Test {
protected:
    std::vector<TrafficNode> nodes = std::vector<TrafficNode>(6);
    TrafficNode *saved_nodes = game_traffic_nodes;
    u16 saved_next = next_traffic_node;

    void node(s16 i, s16 x, s16 y, s16 z, u16 flags)
    {
        nodes[(size_t)i].X = x;
        nodes[(size_t)i].Y = y;
        nodes[(size_t)i].Z = z;
        nodes[(size_t)i].Flags = flags;
    }
    void link(s16 from, int l, s16 to, u8 flags)
    {
        nodes[(size_t)from].Link[l] = (s16)-to;
        nodes[(size_t)from].LinkFlags[l] = flags;
    }
    void SetUp() override
    {
        game_traffic_nodes = nodes.data();
        next_traffic_node = (u16)nodes.size();
        flyby_camera_reset();
    }
    void TearDown() override
    {
        game_traffic_nodes = saved_nodes;
        next_traffic_node = saved_next;
        flyby_camera_reset();
    }
};

TEST_F(Flyby, LengthEstimate)
{
    struct Case {
        s32 dx, dy, dz, len;
    } cases[] = {
        {0, 0, 0, 1}, {1000, 0, 0, 938}, {0, 0, -1000, 938}, {-1600, 800, 400, 1950}, {16, 16, 16, 27}, {1, 0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(flyby_length_estimate(c.dx, c.dy, c.dz), c.len) << c.dx << " " << c.dy << " " << c.dz;
}

TEST_F(Flyby, StartsAtTheMarkedNodeAndTurnsAlongItsLinks)
{
    // Node 1 is not in use, node 2 the first start; node 3 lies north of 2
    // along a turning link, node 4 east of it along a plain one.
    node(1, 9000, 0, 9000, 255);
    node(2, 1000, 100, 2000, 0x1000);
    node(3, 1000, 100, 1000, 0);
    node(4, 3000, 100, 2000, 0x800 | 0x20);
    node(5, 5000, 100, 2000, 0x1000);
    link(2, 0, 3, 0x80);
    link(2, 1, 4, 0);
    ASM_traffic_unkn_func_01();
    const FlybyCamera &c = flyby_camera;
    EXPECT_EQ(render_area_a, 40);
    EXPECT_EQ(render_area_b, 40);
    // Due north (dz < 0) is arctan 1024, times 32.
    EXPECT_EQ(c.YawTarget, 32768);
    EXPECT_EQ(c.Yaw, 32768);
    // At the node: the plain link makes node 4 current at speed 4096 with the
    // steep tilt; this step still heads along the turning link's (0, 0, -1000).
    EXPECT_EQ(c.Node, 4);
    EXPECT_EQ(c.Speed, 4096);
    EXPECT_EQ(c.TiltTarget, -250);
    // wanted z 4096 * -1000 / 938 = -4366; step (-4366 >> 3) clamped to -200;
    // position -200 >> 4 = -13.
    EXPECT_EQ(c.VelZ, -200);
    EXPECT_EQ(c.VelX, 0);
    EXPECT_EQ(c.Z, 1987);
    EXPECT_EQ(c.X, 1000);
    EXPECT_EQ(engn_zc, 1987);
    EXPECT_EQ(engn_yc, 100);
    // Tilt from 1923 (-125) toward -250: difference -125, speed -125 >> 3 =
    // -16, tilt 1923 + (-16 >> 3) = 1921.
    EXPECT_EQ(c.TiltSpeed, -16);
    EXPECT_EQ(c.Tilt, 1921);
    EXPECT_EQ(engn_cam_tilt, 1921);

    // Next step toward node 4 at (2000, 0, 13) away: L = 2000 - 125 + 6 - 1 =
    // 1880; wanted x 4096 * 2000 / 1880 = 4357, step 200; z wanted 28, step
    // (28 + 200) >> 3 = 28.
    ASM_traffic_unkn_func_01();
    EXPECT_EQ(c.VelX, 200);
    EXPECT_EQ(c.VelZ, -172);
    EXPECT_EQ(c.X, 1000 + 12);
    EXPECT_EQ(c.Z, 1987 - 11);
    EXPECT_EQ(c.Node, 4);
}

TEST_F(Flyby, WithoutAStartNodeNodeZeroIsUsedAndYawWrapsTheShortWay)
{
    node(1, 500, 0, 500, 0);
    ASM_traffic_unkn_func_01();
    EXPECT_EQ(flyby_camera.Node, 0);
    EXPECT_EQ(flyby_camera.X, 0);

    // Yaw 65000 toward 100: the difference wraps to +636, speed 636 >> 3 = 79,
    // yaw 65000 + 9 = 65009; a large turn is clamped to 350 a step.
    struct Case {
        s32 yaw, target, speed, yaw_after;
    } cases[] = {{65000, 100, 79, 65009}, {100, 65000, -80, 90}, {0, 32000, 350, 43}, {0, 0, 0, 0}};
    for (const Case &k : cases) {
        flyby_camera.Yaw = k.yaw;
        flyby_camera.YawTarget = k.target;
        flyby_camera.YawSpeed = 0;
        ASM_traffic_unkn_func_01();
        EXPECT_EQ(flyby_camera.YawSpeed, k.speed) << k.yaw << " to " << k.target;
        EXPECT_EQ(flyby_camera.Yaw, k.yaw_after) << k.yaw << " to " << k.target;
        EXPECT_EQ(engn_cam_yaw, k.yaw_after);
    }
}

// --- Fonts, the typewriter and the credits

constexpr int SMALL_H = 5, BIG_H = 9;

int glyph_w(int c) { return c == ' ' ? 2 : 3 + c % 3; }

// Glyph c: a block of colour c (its first column free), h rows high.
FxSpriteSet block_font(int h)
{
    std::vector<FxImage> images;
    for (int n = 0; n < (int)SPRSET_MIN_FONT; n++) {
        const int c = n + 31;
        if (c == 31) {
            images.push_back(FxImage{});
            continue;
        }
        FxImage img = fx_image_new(glyph_w(c), h);
        if (c != ' ')
            fx_image_fill_rect(img, 1, 0, glyph_w(c) - 1, h, (s16)c);
        images.push_back(img);
    }
    return fx_sprite_set_build(images);
}

// A fade table whose row r turns every colour but 0 into r: a drawn pixel
// tells the row it was drawn through.
std::vector<u8> row_table()
{
    std::vector<u8> t(64 * 256);
    for (int r = 0; r < 64; r++)
        for (int c = 1; c < 256; c++)
            t[(size_t)(r * 256 + c)] = (u8)r;
    return t;
}

s64 fake_ms = 0;
s64 fake_clock() { return fake_ms += 10; }

class OutroDraw : public ::testing::Test {
protected:
    std::vector<u8> engine = std::vector<u8>(ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE + 4096, 0);
    u8 *saved_ptr = engine_mem_alloc_ptr;
    u32 saved_size = engine_mem_alloc_size;
    std::vector<u8> fade = row_table();
    u8 *saved_fade = lqDisplay.FadeTable;
    s64 (*saved_clock)(void) = dos_clock_ms_source;

    void SetUp() override
    {
        ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc7-0", block_font(SMALL_H)), 1);
        ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc6-1", block_font(BIG_H)), 1);
        ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc12-0", block_font(SMALL_H)), 1);
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        lqDisplay.FadeTable = fade.data();
        dos_clock_ms_source = fake_clock;
    }
    void TearDown() override
    {
        engine_mem_alloc_ptr = saved_ptr;
        engine_mem_alloc_size = saved_size;
        lqDisplay.FadeTable = saved_fade;
        dos_clock_ms_source = saved_clock;
        std::remove("data/people.txt");
    }
    u8 *room() { return engine.data() + 4096; }
};

TEST_F(OutroDraw, FontsAndTextsStayInTheirRoom)
{
    const std::string people = "#1 [CODE][ANN] [END] #0 [TEAM][1] [END]";
    ASSERT_EQ(fx_write_file(".", "data/people.txt", FxBytes(people.begin(), people.end())), 1);
    std::fill(room() + ENGINE_MEM_OUTRO_SIZE, engine.data() + engine.size(), 0xEE);
    EXPECT_EQ(load_outro_sprites(), 1);
    ASSERT_NE(big_font_set(), nullptr);
    EXPECT_EQ(dev_credits_groups_count, 1);
    EXPECT_STREQ(dev_credits_desc[1].Body, "ANN");
    EXPECT_GE((u8 *)dev_credits_desc[1].Body, room());
    EXPECT_LT((u8 *)dev_credits_desc[1].Body, room() + ENGINE_MEM_OUTRO_SIZE);
    EXPECT_TRUE(std::all_of(room() + ENGINE_MEM_OUTRO_SIZE, engine.data() + engine.size(),
        [](u8 v) { return v == 0xEE; }))
        << "the string pool behind the room is left alone";

    // A big font that cannot fit: refused before it is read with a log line,
    // its set left empty, the failure returned; the texts take the room left.
    std::vector<FxImage> huge(SPRSET_MIN_FONT, fx_image_new(40, 40));
    for (FxImage &img : huge)
        for (int y = 0; y < 40; y++)
            for (int x = y % 2; x < 40; x += 2)
                fx_image_fill_rect(img, x, y, 1, 1, 7);
    ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc6-1", fx_sprite_set_build(huge)), 1);
    const size_t mark = log_mark();
    EXPECT_EQ(load_outro_sprites(), -1);
    EXPECT_NE(log_since(mark).find("load_outro_sprites: Some files were not loaded successfully"), std::string::npos)
        << log_since(mark);
    EXPECT_NE(log_since(mark).find("\"data/fontc6-1.dat\" of "), std::string::npos) << log_since(mark);
    EXPECT_EQ(log_since(mark).find("overflow"), std::string::npos) << "nothing of it read";
    EXPECT_EQ(sprite_set_entry(big_font_set(), 'A' - 31), nullptr);
    EXPECT_NE(sprite_set_entry(med_font_set(), 'A' - 31), nullptr);
    EXPECT_STREQ(dev_credits_desc[1].Body, "ANN");
    EXPECT_TRUE(std::all_of(room() + ENGINE_MEM_OUTRO_SIZE, engine.data() + engine.size(),
        [](u8 v) { return v == 0xEE; }));
    // A people text too large for what the fonts left is refused in turn.
    const std::string big_people = "[END] #0 [G][" + std::string(ENGINE_MEM_OUTRO_SIZE, '1') + "]";
    ASSERT_EQ(fx_write_file(".", "data/people.txt", FxBytes(big_people.begin(), big_people.end())), 1);
    ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc6-1", block_font(BIG_H)), 1);
    const size_t mark2 = log_mark();
    EXPECT_EQ(load_outro_sprites(), 1);
    EXPECT_NE(log_since(mark2).find("\"data/people.txt\" of 40614 bytes does not fit"), std::string::npos)
        << log_since(mark2);
    EXPECT_EQ(dev_credits_groups_count, 0);
    EXPECT_TRUE(std::all_of(room() + ENGINE_MEM_OUTRO_SIZE, engine.data() + engine.size(),
        [](u8 v) { return v == 0xEE; }));
}

TEST_F(OutroDraw, TypewriterTrailCoolsEveryCharacterToTheSameRow)
{
    // The trail's shift: toward the oldest, rows above 32 lowered by 4.
    outro_hot_chars_clear();
    outro_hot_chars[7] = OutroHotChar{1, 2, 'A', 63, 2};
    outro_hot_chars[6] = OutroHotChar{3, 4, 'B', 34, 2};
    outro_hot_chars[5] = OutroHotChar{5, 6, 'C', 32, 2};
    outro_hot_chars_shift_cool();
    EXPECT_EQ(outro_hot_chars[6].Char, 'A');
    EXPECT_EQ(outro_hot_chars[6].Row, 59);
    EXPECT_EQ(outro_hot_chars[5].Row, 30);
    EXPECT_EQ(outro_hot_chars[4].Row, 32);
    EXPECT_EQ(outro_hot_chars[7].Char, 0);

    ASSERT_EQ(load_outro_sprites(), 1);
    DrawCanvas canvas(320, 200, 0, 0, 320, 200);
    lqDisplay.PhysicalScreenWidth = 320;
    // Each character is drawn eight times while it cools, ending at row 35:
    // "AB" on the first line below the big font's M, then "C" after a 4-pixel
    // space, a line feed 6 lower, and a word too long for the line 9 lower.
    const std::string long_word(110, 'W');
    const std::string text = "AB C\nD " + long_word;
    func_cc638("", text.c_str());
    const s32 y0 = 14 + BIG_H;
    const s32 xb = 12 + glyph_w('A'), xc = xb + glyph_w('B') + 4;
    struct Spot {
        s32 x, y;
        u8 want;
    } spots[] = {
        {12 + 1, y0, 35}, {xb + 1, y0, 35}, {xc + 1, y0 + SMALL_H - 1, 35}, {12 + 1, y0 + 6 + 1, 35},
        {12 + 1, y0 + 6 + 9, 35}, {12, y0, 0}, {xc + glyph_w('C'), y0, 0},
    };
    for (const Spot &s : spots)
        EXPECT_EQ(canvas.win(s.x, s.y), s.want) << s.x << "," << s.y;
    for (const OutroHotChar &h : outro_hot_chars)
        EXPECT_EQ(h.Char, 0) << "the trail has cooled down";
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(OutroDraw, CreditsFrameRevealsOneCharacterAFrame)
{
    const std::string people = "#1 [C][D E] [END] #0 [AB][1, 1] [END]";
    ASSERT_EQ(fx_write_file(".", "data/people.txt", FxBytes(people.begin(), people.end())), 1);
    ASSERT_EQ(load_outro_sprites(), 1);
    DrawCanvas canvas(320, 200, 0, 0, 320, 200);
    lqDisplay.PhysicalScreenWidth = 320;
    // Frame 2 at turn 15: A (count 1) level 2 + sin(0), B (count 2) level 0 +
    // sin(128) >> 13 = 3, then the entry's typing sound, C (count 3) level -2
    // + sin(256) >> 13 = 5: rows 61, 60, 60; nothing further is shown.
    gameturn = 15;
    outro_unkn02 = 2;
    data_155704 = -1;
    lqSeed = 5;
    func_cc0d4(0);
    EXPECT_EQ(dword_1DDB68, 3);
    EXPECT_EQ(canvas.win(6 + 1, 6), 61);
    EXPECT_EQ(canvas.win(6 + glyph_w('A') + 1, 6), 60);
    EXPECT_EQ(canvas.win(12 + 1, 14), 60);
    EXPECT_EQ(canvas.win(12 + 1, 14 + BIG_H), 0) << "D is not revealed yet";
    EXPECT_GE(data_155704, 2);
    EXPECT_LE(data_155704, 6);
    // Long after: every character shown, the old ones settled at row 32 (with
    // the shimmer), the sound changed for neither entry.
    canvas.clear(0);
    outro_unkn02 = 500;
    data_155704 = -1;
    func_cc0d4(0);
    EXPECT_EQ(dword_1DDB68, 2 + 2 * 3);
    EXPECT_EQ(data_155704, -1);
    const u8 d = canvas.win(12 + 1, 14 + BIG_H);
    EXPECT_GE(d, 32 - 8);
    EXPECT_LE(d, 32 + 8);
    // A group past the table draws nothing.
    canvas.clear(0);
    func_cc0d4(OUTRO_CREDIT_GROUPS);
    EXPECT_EQ(canvas.count_not(0), 0);
}

} // namespace
