// The graphics window, the primitives, the built-in font and the screen
// copies, against pictures worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_canvas.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqmaths.h"
#include "lqscreen.h"

namespace {

constexpr u8 INK = 9;

// Art rows joined by '|' as DrawCanvas::art gives them.
std::string rows(std::initializer_list<const char *> r)
{
    std::string s;
    for (const char *row : r)
        s += std::string(row) + "|";
    return s;
}

TEST(DrawWindow, LoadingARecordClipsItToTheWorkScreen)
{
    DrawCanvas c(32, 20, 0, 0, 32, 20);
    struct Case {
        TqGraphicsWindow rec;
        s32 x, y, w, h;
    } cases[] = {
        {{4, 5, 10, 6, nullptr}, 4, 5, 10, 6},
        {{20, 15, 100, 100, nullptr}, 20, 15, 12, 5},   // saved over a larger screen
        {{40, 30, 8, 8, nullptr}, 32, 20, 0, 0},        // wholly off this screen
    };
    for (const Case &k : cases) {
        EXPECT_EQ(LqScreenLoadGraphicsWindow(&k.rec), 1);
        EXPECT_EQ(lqDisplay.GraphicsWindowX, k.x);
        EXPECT_EQ(lqDisplay.GraphicsWindowY, k.y);
        EXPECT_EQ(lqDisplay.GraphicsWindowWidth, k.w);
        EXPECT_EQ(lqDisplay.GraphicsWindowHeight, k.h);
        EXPECT_EQ(lqDisplay.GraphicsWindowPtr, c.screen + k.x + k.y * 32);
        TqGraphicsWindow back{};
        back.Ptr = c.screen;
        EXPECT_EQ(LqScreenStoreGraphicsWindow(&back), 1);
        EXPECT_EQ(back.X, k.x);
        EXPECT_EQ(back.Width, k.w);
        EXPECT_EQ(back.Ptr, nullptr);
        // The clipped primitives stay inside the screen whatever was loaded.
        lqDisplay.DrawFlags = 0;
        LqDrawBox(-50, -50, 500, 500, INK);
        LqDrawLine(-100, 3, 300, 4, INK);
        LqDrawCircle(5, 5, 40, INK);
        EXPECT_TRUE(c.guards_intact());
        c.clear(0);
    }
}

TEST(DrawWindow, TextWindowsTakeNegativeExtentsAndClip)
{
    DrawCanvas c(320, 200, 0, 0, 320, 200);
    struct Case {
        s32 x, y, w, h;
        s32 ex, ey, ew, eh;
    } cases[] = {
        {100, 50, -30, -20, 70, 30, 30, 20},    // extends left and up
        {-10, 190, 50, 40, 0, 190, 40, 10},     // cut at the left and bottom
        {300, 10, 50, -20, 300, 0, 20, 10},     // cut at the right and top
        {400, 250, 10, 10, 320, 200, 0, 0},     // wholly off the screen
    };
    for (const Case &k : cases) {
        lqTextJustifyWindow.Height = 77;
        EXPECT_EQ(LqTextSetWindow(k.x, k.y, k.w, k.h), 1);
        EXPECT_EQ(lqTextClipWindow.X, k.ex);
        EXPECT_EQ(lqTextClipWindow.Y, k.ey);
        EXPECT_EQ(lqTextClipWindow.Width, k.ew);
        EXPECT_EQ(lqTextClipWindow.Height, k.eh);
        // The justify window keeps the numbers as given, and its height.
        EXPECT_EQ(lqTextJustifyWindow.X, k.x);
        EXPECT_EQ(lqTextJustifyWindow.Y, k.y);
        EXPECT_EQ(lqTextJustifyWindow.Width, k.w);
        EXPECT_EQ(lqTextJustifyWindow.Height, 77);
    }
}

// Horizontal and vertical lines in a 12 x 10 window at (3, 2) of a 20 x 16
// screen: result and the rectangle drawn (window coordinates).
TEST(DrawPrimitives, HorizontalAndVerticalLines)
{
    struct Case {
        s32 x1, y1, x2, y2;
        s32 ret;
        s32 rx, ry, rw, rh; // rw 0: nothing drawn
    } cases[] = {
        {5, 3, 5, 9, 1, 5, 3, 1, 7},       // a column, both ends inclusive
        {5, 9, 5, 3, 1, 5, 3, 1, 7},       // ends given bottom first
        {2, 3, 8, 9, 1, 2, 3, 7, 1},       // two rows and two columns: the upper row only
        {8, 9, 2, 3, 1, 2, 3, 7, 1},
        {-5, 4, 0, 4, 1, 0, 4, 1, 1},      // clamps to the single pixel (0, 4)
        {-5, 4, 30, 4, 1, 0, 4, 12, 1},    // whole row
        {4, -3, 4, 30, 1, 4, 0, 1, 10},    // whole column
        {2, -6, 9, -1, -1, 0, 0, 0, 0},    // above
        {-9, 1, -1, 1, -1, 0, 0, 0, 0},    // left
        {12, 1, 20, 1, -1, 0, 0, 0, 0},    // right
        {1, 10, 1, 12, -1, 0, 0, 0, 0},    // below
    };
    DrawCanvas c(20, 16, 3, 2, 12, 10);
    for (const Case &k : cases) {
        c.clear(0);
        EXPECT_EQ(LqDrawHVLine(k.x1, k.y1, k.x2, k.y2, INK), k.ret) << k.x1 << "," << k.y1;
        for (s32 y = -2; y < 14; y++)
            for (s32 x = -3; x < 17; x++) {
                bool in = x >= k.rx && x < k.rx + k.rw && y >= k.ry && y < k.ry + k.rh;
                ASSERT_EQ(c.win(x, y), in ? INK : 0) << k.x1 << "," << k.y1 << " at " << x << "," << y;
            }
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(DrawPrimitives, LinesClipAndReportIt)
{
    DrawCanvas c(20, 14, 2, 2, 12, 10);
    struct Case {
        s32 x1, y1, x2, y2;
        s32 ret;
        std::string art; // window 12 x 10
    } cases[] = {
        {-10, 5, 5, -10, 1, ""},                 // wholly outside: nothing
        {0, 0, 3, 3, 0, rows({"#...........", ".#..........", "..#.........", "...#........"})},
        {4, 2, 4, 2, 0, rows({"", "", "....#......."})},
        // From (-4, 2) the line enters at (0, 4) and goes on to (8, 8).
        {-4, 2, 8, 8, 1, rows({"", "", "", "", "#...........", ".##.........", "...##.......",
                                 ".....##.....", ".......##..."})},
        // Clipped at the right to (11, 10), then at the bottom to (10, 9).
        {8, 8, 20, 14, 1, rows({"", "", "", "", "", "", "", "", "........#...", ".........##."})},
    };
    for (const Case &k : cases) {
        c.clear(0);
        EXPECT_EQ(LqDrawLine(k.x1, k.y1, k.x2, k.y2, INK), k.ret) << k.x1 << "," << k.y1;
        std::string want = k.art;
        // Pad the art to the whole window.
        std::string full;
        size_t pos = 0;
        for (s32 y = 0; y < 10; y++) {
            std::string row;
            size_t bar = want.find('|', pos);
            if (bar != std::string::npos) {
                row = want.substr(pos, bar - pos);
                pos = bar + 1;
            }
            row.resize(12, '.');
            full += row + "|";
        }
        EXPECT_EQ(c.art(12, 10, INK), full) << k.x1 << "," << k.y1;
        EXPECT_EQ(c.count_not(0), (s32)std::count(full.begin(), full.end(), '#'));
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(DrawPrimitives, FarEndsStillClipInsideTheWindow)
{
    DrawCanvas c(20, 14, 2, 2, 12, 10);
    const s32 far[][4] = {
        {-2000000000, -5, 2000000000, 7}, {5, -2100000000, 6, 2100000000},
        {-1500000000, -1500000000, 1500000000, 1500000000}, {11, 0, -2147483647, 9},
    };
    for (const auto &l : far) {
        c.clear(0);
        EXPECT_EQ(LqDrawLine(l[0], l[1], l[2], l[3], INK), 1);
        EXPECT_GT(c.count_not(0), 0);
        for (s32 y = -2; y < 12; y++)
            for (s32 x = -2; x < 18; x++)
                if (x < 0 || y < 0 || x >= 12 || y >= 10) {
                    ASSERT_EQ(c.win(x, y), 0);
                }
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(DrawPrimitives, BoxesFilledAndOutlined)
{
    DrawCanvas c(20, 14, 2, 2, 12, 10);
    struct Case {
        u16 flags;
        s32 x, y, w, h;
        s32 ret;
        std::string art; // window rows 0..3, columns 0..7
    } cases[] = {
        {0, 1, 1, 3, 2, 1, rows({"........", ".###....", ".###....", "........"})},
        {DRAW_OUTLINE, 1, 0, 4, 4, 1, rows({".####...", ".#..#...", ".#..#...", ".####..."})},
        {DRAW_OUTLINE, 1, 1, 4, 2, 1, rows({"........", ".####...", ".####...", "........"})},
        {DRAW_OUTLINE, 1, 1, 4, 1, 1, rows({"........", ".####...", "........", "........"})},
        {DRAW_OUTLINE, 1, 1, 0, 3, -1, rows({"........", "........", "........", "........"})},
        {0, 1, 1, 0, 3, 1, rows({"........", "........", "........", "........"})},
        {0, -3, -2, 5, 4, 1, rows({"##......", "##......", "........", "........"})},
    };
    for (const Case &k : cases) {
        c.clear(0);
        lqDisplay.DrawFlags = k.flags;
        EXPECT_EQ(LqDrawBox(k.x, k.y, k.w, k.h, INK), k.ret);
        EXPECT_EQ(c.art(8, 4, INK), k.art) << k.flags << " " << k.w << "x" << k.h;
        EXPECT_EQ(c.count_not(0), (s32)std::count(k.art.begin(), k.art.end(), '#'));
    }
    // Corners in either order, inclusive.
    c.clear(0);
    lqDisplay.DrawFlags = 0;
    EXPECT_EQ(LqDrawBoxCoords(3, 2, 1, 1, INK), 1);
    EXPECT_EQ(c.art(5, 4, INK), rows({".....", ".###.", ".###.", "....."}));
    // The clipped box reports what was left.
    EXPECT_EQ(LqDrawBoxClip(12, 0, 5, 5, INK), -1);
    EXPECT_EQ(LqDrawBoxClip(-5, 0, 5, 5, INK), -1);
    EXPECT_EQ(LqDrawBoxClip(0, 0, 5, -2, INK), -1);
    EXPECT_EQ(LqDrawBoxClip(10, 8, 5, 5, INK), 1);
    EXPECT_EQ(c.win(11, 9), INK);
    EXPECT_TRUE(c.guards_intact());
}

TEST(DrawPrimitives, TranslucencyOperandOrder)
{
    // Ghost [a][b] = a + 2b: colour 10 over 20 gives 50 as [colour][screen]
    // and 40 as [screen][colour].
    std::vector<u8> ghost = encoding_ghost_table();
    DrawCanvas c(20, 14, 2, 2, 12, 10);
    lqDisplay.GhostTable = ghost.data();
    struct Case {
        u16 flags;
        u8 once, twice;
    } cases[] = {
        {0, 10, 10},
        {DRAW_TRANS1, 50, (u8)(10 + 2 * 50)},
        {DRAW_TRANS2, 40, (u8)(40 + 2 * 10)},
        {DRAW_TRANS1 | DRAW_TRANS2, 50, (u8)(10 + 2 * 50)},
    };
    for (const Case &k : cases) {
        lqDisplay.DrawFlags = k.flags;
        c.clear(20);
        LqDrawPixelClip(0, 0, 10);
        LqDrawHVLine(0, 1, 3, 1, 10);
        LqDrawHVLine(0, 2, 0, 3, 10);
        draw_b_line(2, 2, 3, 3, 10);
        LqDrawBox(5, 0, 2, 2, 10);
        EXPECT_EQ(c.win(0, 0), k.once) << k.flags;
        EXPECT_EQ(c.win(3, 1), k.once);
        EXPECT_EQ(c.win(0, 3), k.once);
        EXPECT_EQ(c.win(3, 3), k.once);
        EXPECT_EQ(c.win(6, 1), k.once);
        // An outlined box one row high draws its row twice.
        lqDisplay.DrawFlags = k.flags | DRAW_OUTLINE;
        LqDrawBox(8, 5, 3, 1, 10);
        EXPECT_EQ(c.win(9, 5), k.twice);
        EXPECT_EQ(c.win(9, 6), 20);
        // LqDrawPixel stores the colour as it is.
        LqDrawPixel(1, 8, 10);
        EXPECT_EQ(c.win(1, 8), 10);
    }
}

TEST(DrawPrimitives, Circles)
{
    DrawCanvas c(24, 20, 2, 2, 16, 14);
    struct Case {
        u16 flags;
        s32 radius;
        std::string art; // 7 x 7 around the centre (3, 3)
    } cases[] = {
        {DRAW_OUTLINE, 2, rows({".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."})},
        {DRAW_OUTLINE, 1, rows({".......", ".......", ".......", "...#...", ".......", ".......", "......."})},
        {DRAW_OUTLINE, 0, rows({".......", ".......", ".......", "...#...", ".......", ".......", "......."})},
        {0, 1, rows({".......", ".......", "...#...", "..###..", "...#...", ".......", "......."})},
        {0, 0, rows({".......", ".......", ".......", "...#...", ".......", ".......", "......."})},
        {0, 2, rows({".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."})},
        {0, 3, rows({"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."})},
        {0, -1, rows({".......", ".......", ".......", ".......", ".......", ".......", "......."})},
        {DRAW_OUTLINE, -2, rows({".......", ".......", ".......", ".......", ".......", ".......", "......."})},
    };
    for (const Case &k : cases) {
        c.clear(0);
        lqDisplay.DrawFlags = k.flags;
        EXPECT_EQ(LqDrawCircle(3, 3, k.radius, INK), 1);
        EXPECT_EQ(c.art(7, 7, INK), k.art) << k.flags << " r" << k.radius;
        EXPECT_EQ(c.count_not(0), (s32)std::count(k.art.begin(), k.art.end(), '#'));
    }
    // A filled circle blends every pixel once; an outline blends the points
    // where two of its eight coincide twice.
    std::vector<u8> ghost(65536);
    for (s32 a = 0; a < 256; a++)
        for (s32 b = 0; b < 256; b++)
            ghost[(size_t)(a * 256 + b)] = (u8)(b + 1);
    lqDisplay.GhostTable = ghost.data();
    c.clear(0);
    lqDisplay.DrawFlags = DRAW_TRANS1;
    LqDrawCircle(7, 7, 5, INK);
    for (s32 y = 0; y < 14; y++)
        for (s32 x = 0; x < 16; x++)
            ASSERT_LE(c.win(x, y), 1) << x << "," << y;
    c.clear(0);
    lqDisplay.DrawFlags = DRAW_TRANS1 | DRAW_OUTLINE;
    LqDrawCircle(7, 7, 2, INK);
    EXPECT_EQ(c.win(7, 5), 2);   // (cx, cy - r), x = 0
    EXPECT_EQ(c.win(6, 5), 1);
    // Clipped at every edge, nothing leaves the window.
    c.clear(0);
    lqDisplay.DrawFlags = 0;
    lqDisplay.GhostTable = nullptr;
    LqDrawCircle(0, 0, 9, INK);
    LqDrawCircle(15, 13, 30, INK);
    for (s32 y = -2; y < 16; y++)
        for (s32 x = -2; x < 20; x++)
            if (x < 0 || y < 0 || x >= 16 || y >= 14) {
                ASSERT_EQ(c.win(x, y), 0);
            }
    EXPECT_TRUE(c.guards_intact());
}

// The generator as the base library defines it, stepped here on its own.
u16 next_random(u32 &seed)
{
    seed = seed * LQ_RANDOM_MULTIPLIER + LQ_RANDOM_ADDEND;
    return (u16)((seed >> 8) & 0xFFFF);
}

TEST(DrawPrimitives, NoiseBox)
{
    // The noise row is made on the first call of the run: this is it.
    draw_noise_box_reset_row();
    DrawCanvas c(700, 12, 0, 0, 700, 12);
    c.clear(5);
    lqSeed = 12345;
    u32 seed = 12345;
    std::vector<u8> row(640);
    for (u8 &b : row)
        b = (next_random(seed) % 9 > 4) ? 247 : 0;

    // Width 2 copies nothing but still takes one number per inner row.
    draw_noise_box(10, 0, 2, 6);
    for (int i = 0; i < 4; i++)
        next_random(seed);
    EXPECT_EQ(c.count_not(5), 0);
    EXPECT_EQ(lqSeed, seed);

    // An ordinary box: inner rows from the noise row, border untouched.
    draw_noise_box(20, 1, 12, 5);
    for (s32 i = 1; i <= 3; i++) {
        u16 r = next_random(seed);
        for (s32 x = 0; x < 10; x++)
            ASSERT_EQ(c.screen[(1 + i) * 700 + 21 + x], row[r % 628 + x]);
        EXPECT_EQ(c.screen[(1 + i) * 700 + 20], 5);
        EXPECT_EQ(c.screen[(1 + i) * 700 + 31], 5);
    }
    EXPECT_EQ(c.screen[1 * 700 + 25], 5);
    EXPECT_EQ(c.screen[5 * 700 + 25], 5);
    EXPECT_EQ(lqSeed, seed);

    // Width 640 and more take 639; a box hanging off the screen is cut to it
    // and shows what it would show there.
    c.clear(5);
    draw_noise_box(-100, 8, 900, 8);
    for (s32 i = 1; i <= 6; i++) {
        u16 r = next_random(seed);
        if (8 + i >= 12)
            continue;
        // Columns -99 .. 537 of the box; the modulus is 640 - 639.
        for (s32 x = 0; x <= 537; x++)
            ASSERT_EQ(c.screen[(8 + i) * 700 + x], row[(s32)(r % 1) + 99 + x]) << i << "," << x;
        EXPECT_EQ(c.screen[(8 + i) * 700 + 538], 5);
    }
    EXPECT_EQ(lqSeed, seed);
    EXPECT_TRUE(c.guards_intact());
}

/******************************************************************************/
// Built-in font

TEST(BitmapFont, GlyphTable)
{
    for (s32 code = LQ_FONT_FIRST_CODE; code <= LQ_FONT_LAST_CODE; code++) {
        const u8 *e = &font[(size_t)(code - LQ_FONT_FIRST_CODE) * LQ_FONT_ENTRY_SIZE];
        for (s32 r = 0; r < LQ_FONT_ROWS; r++)
            EXPECT_EQ(e[r] & 3, 0) << code;
        EXPECT_GE(e[LQ_FONT_ADVANCE], 2) << code;
        EXPECT_LE(e[LQ_FONT_ADVANCE], 6) << code;
        EXPECT_EQ(e[7], 0);
        if (code != ' ') {
            EXPECT_NE(e[0] | e[1] | e[2] | e[3] | e[4] | e[5], 0) << code;
        }
    }
    auto advance = [](char ch) { return font[(size_t)(ch - 32) * 8 + 6]; };
    EXPECT_EQ(advance(' '), 4);
    for (char d = '0'; d <= '9'; d++)
        EXPECT_EQ(advance(d), 5);
    s32 fours = 0;
    for (char l = 'a'; l <= 'z'; l++)
        fours += advance(l) == 4;
    EXPECT_GT(fours, 13);
}

// The picture prop_text should give, put together here glyph by glyph from
// the table at the given places.
struct Placed {
    char ch;
    s32 x, y;
};

std::vector<u8> expected_text(s32 w, s32 h, std::initializer_list<Placed> glyphs)
{
    std::vector<u8> img((size_t)(w * h), 0);
    for (const Placed &g : glyphs) {
        const u8 *e = &font[(size_t)((u8)g.ch - 32) * 8];
        for (s32 r = 0; r < 6; r++)
            for (s32 b = 0; b < 6; b++)
                if ((e[r] & (0x80 >> b)) && g.x + b < w && g.y + r < h)
                    img[(size_t)((g.y + r) * w + g.x + b)] = INK;
    }
    return img;
}

TEST(BitmapFont, PlacementWithTabsAndNewlines)
{
    const s32 W = 120, H = 20;
    struct Case {
        const char *text;
        std::vector<u8> want;
    } cases[] = {
        {"A\tB", expected_text(W, H, {{'A', 0, 0}, {'B', 46, 0}})},
        {"0123456789\tZ", expected_text(W, H, {{'0', 0, 0}, {'1', 5, 0}, {'2', 10, 0}, {'3', 15, 0},
                                               {'4', 20, 0}, {'5', 25, 0}, {'6', 30, 0}, {'7', 35, 0},
                                               {'8', 40, 0}, {'9', 45, 0}, {'Z', 92, 0}})},
        {"7\n8", expected_text(W, H, {{'7', 0, 0}, {'8', 0, 6}})},
        {"il\tx", expected_text(W, H, {{'i', 0, 0}, {'l', 2, 0}, {'x', 46, 0}})},
        // Codes without a glyph are skipped and take no room.
        {"A\x01\x1f\x89\xff" "B", expected_text(W, H, {{'A', 0, 0}, {'B', 5, 0}})},
        {"", expected_text(W, H, {})},
    };
    for (const Case &k : cases) {
        std::vector<u8> buf((size_t)(W * H), 0);
        prop_text(k.text, buf.data(), W, INK, W, H);
        EXPECT_EQ(buf, k.want) << k.text;
    }
}

TEST(BitmapFont, RowsAndClipping)
{
    struct Case {
        u8 bits;
        const char *row;
    } cases[] = {
        {0xFC, "######.."}, {0x84, "#....#.."}, {0x80, "#......."}, {0xFD, "........"}, {0x86, "........"},
    };
    for (const Case &k : cases) {
        u8 row[8] = {};
        prop_text_qaz(row, k.bits, INK, 8);
        std::string got;
        for (u8 p : row)
            got += p ? '#' : '.';
        EXPECT_EQ(got, k.row) << (int)k.bits;
    }
    // Near the right and bottom edges of a buffer inside a larger one: only
    // what falls inside is drawn, and it is what the glyphs would put there.
    const s32 W = 30, H = 10, PITCH = 40;
    std::vector<u8> mem((size_t)(PITCH * 16), 0xEE);
    for (s32 y = 0; y < H; y++)
        std::fill(&mem[(size_t)(y * PITCH)], &mem[(size_t)(y * PITCH + W)], 0);
    prop_text("MMMMMMMM\nMM\nMM", &mem[(size_t)(2 * PITCH + 4)], PITCH, INK, W - 4, H - 2);
    std::vector<u8> want = expected_text(W, H, {{'M', 4, 2}, {'M', 10, 2}, {'M', 16, 2}, {'M', 22, 2},
                                                {'M', 28, 2}, {'M', 4, 8}, {'M', 10, 8}});
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < PITCH; x++) {
            u8 expect = (x < W && y < H) ? want[(size_t)(y * W + x)] : 0xEE;
            ASSERT_EQ(mem[(size_t)(y * PITCH + x)], expect) << x << "," << y;
        }
}

/******************************************************************************/
// Screen copies

TEST(ScreenCopies, WidthsRoundDownToWords)
{
    // A 318-pixel window: 316 bytes of each row, the source still 318 apart.
    DrawCanvas c(320, 4, 1, 0, 318, 4);
    std::vector<u8> src(318 * 3);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (u8)(1 + i % 251);
    EXPECT_EQ(LqScreenCopy(src.data(), lqDisplay.GraphicsWindowPtr, 3), 1);
    for (s32 y = 0; y < 3; y++) {
        for (s32 x = 0; x < 316; x++)
            ASSERT_EQ(c.win(x, y), src[(size_t)(y * 318 + x)]);
        EXPECT_EQ(c.win(316, y), 0);
        EXPECT_EQ(c.win(317, y), 0);
    }
    EXPECT_EQ(c.win(0, 3), 0);
    // And back into a packed buffer.
    std::vector<u8> saved(318 * 3, 0xAA);
    EXPECT_EQ(LqScreenSave(lqDisplay.GraphicsWindowPtr, saved.data(), 3), 1);
    for (s32 y = 0; y < 3; y++) {
        EXPECT_EQ(std::memcmp(&saved[(size_t)(y * 318)], &src[(size_t)(y * 318)], 316), 0);
        EXPECT_EQ(saved[(size_t)(y * 318 + 316)], 0xAA);
    }

    // A box 7 wide copies 4 columns.
    c.clear(0);
    std::vector<u8> other(320 * 4);
    for (size_t i = 0; i < other.size(); i++)
        other[i] = (u8)(100 + i % 7);
    EXPECT_EQ(LqScreenCopyBox(other.data(), c.screen, 2, 1, 10, 0, 7, 2), 1);
    for (s32 y = 0; y < 4; y++)
        for (s32 x = 0; x < 320; x++) {
            bool in = y < 2 && x >= 10 && x < 14;
            ASSERT_EQ(c.screen[y * 320 + x], in ? other[(size_t)((1 + y) * 320 + 2 + x - 10)] : 0) << x << "," << y;
        }
    EXPECT_TRUE(c.guards_intact());
}

TEST(ScreenCopies, Mirrored)
{
    DrawCanvas c(16, 6, 2, 1, 8, 4);
    const u8 src[3][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}, {21, 22, 23, 24, 25, 26, 27, 28}};
    struct Case {
        u16 flags;
        u8 top_left, top_right, bottom_left;
    } cases[] = {
        {0, 1, 8, 21},
        {DRAW_MIRROR_Y, 21, 28, 1},          // source row 2 on top
        {DRAW_MIRROR_X, 8, 1, 28},
        {DRAW_MIRROR_X | DRAW_MIRROR_Y, 28, 21, 8},
    };
    for (const Case &k : cases) {
        c.clear(0);
        lqDisplay.DrawFlags = k.flags;
        LqScreenCopy(&src[0][0], lqDisplay.GraphicsWindowPtr, 3);
        EXPECT_EQ(c.win(0, 0), k.top_left) << k.flags;
        EXPECT_EQ(c.win(7, 0), k.top_right) << k.flags;
        EXPECT_EQ(c.win(0, 2), k.bottom_left) << k.flags;
        EXPECT_EQ(c.win(0, 3), 0);
        EXPECT_EQ(c.count_not(0), 24);
    }
    // Through a colour table, not mirrored.
    u8 cmap[256];
    for (s32 i = 0; i < 256; i++)
        cmap[i] = (u8)(255 - i);
    c.clear(0);
    LqScreenCopyRemap(&src[0][0], lqDisplay.GraphicsWindowPtr, 3, cmap);
    EXPECT_EQ(c.win(0, 0), 254);
    EXPECT_EQ(c.win(7, 2), 227);
}

} // namespace
