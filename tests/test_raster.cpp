// The scanline rasterisers: target set-up, clipped lines, triangles in every
// mode, the span rules, gradient polygons and the filled graphics-window
// triangles. Pictures are drawn into a small window inside a larger buffer
// whose border is checked untouched after every case; expectations come from
// exact edge geometry and the pixel rules evaluated here.
#include <gtest/gtest.h>

#include "kv_log_env.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lqdraw.h"
#include "lqpalette.h"
#include "lqpng.h"
#include "lqscreen.h"
#include "lqtriangle.h"
#include "poly.h"
#include "poly_fixed.h"
#include "trigpoly.h"

namespace {

// Fills the buffer around each window; guard_damage counts the border bytes that no longer hold
// it.
constexpr u8 SENTINEL = 0xEE;

// A fixed scrambling of the index, so failures repeat exactly. The top byte is returned because
// the multiplication mixes it best.
u8 hash8(u32 i)
{
    i ^= i >> 7;
    i *= 0x9E3779B1u;
    return (u8)(i >> 24);
}

// Colour tables with distinct-looking contents, so that every rule reads a
// different byte.
void fill_colour_tables()
{
    for (u32 i = 0; i < LQ_FADE_TABLE_SIZE; i++)
        pixmap.fade_table[i] = hash8(i + 1);
    // A different offset from the fade table's, so the same index holds unrelated bytes in the two
    // tables and a mix-up shows.
    for (u32 i = 0; i < LQ_GHOST_TABLE_SIZE; i++)
        pixmap.ghost_table[i] = hash8(i + 77777);
}

// A window of w x h inside a buffer with a sentinel border.
struct Target {
    // A default 40 x 30 window has 24 bytes of border on the left, 32 on the right, 20 rows above
    // and 22 below.
    static constexpr s32 PITCH = 96, ROWS = 72, OX = 24, OY = 20;
    std::vector<u8> buf;
    s32 w, h;
    // Besides building the buffer this aims the rasteriser's globals at it, so the Target made
    // last receives the drawing. A test that keeps several alive has to set vec_screen itself.
    explicit Target(s32 width = 40, s32 height = 30, u8 bg = 0) : buf(PITCH * ROWS, SENTINEL), w(width), h(height)
    {
        for (s32 y = 0; y < h; y++)
            memset(win() + y * PITCH, bg, (size_t)w);
        vec_screen = win();
        vec_screen_width = PITCH;
        vec_window_width = w;
        vec_window_height = h;
    }
    u8 *win() { return buf.data() + OY * PITCH + OX; }
    u8 &at(s32 x, s32 y) { return win()[y * PITCH + x]; }
    void fill(u8 (*f)(s32, s32))
    {
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                at(x, y) = f(x, y);
    }
    // Bytes outside the window that changed.
    int guard_damage() const
    {
        int bad = 0;
        for (s32 y = 0; y < ROWS; y++)
            for (s32 x = 0; x < PITCH; x++) {
                bool inside = x >= OX && x < OX + w && y >= OY && y < OY + h;
                if (!inside && buf[y * PITCH + x] != SENTINEL)
                    bad++;
            }
        return bad;
    }
    // Positions are relative to the window. A pixel drawn in the background colour is not seen, so
    // tests choose colours that differ from it.
    std::set<std::pair<s32, s32>> changed(u8 bg)
    {
        std::set<std::pair<s32, s32>> s;
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                if (at(x, y) != bg)
                    s.insert({x, y});
        return s;
    }
};

using PixelSet = std::set<std::pair<s32, s32>>;

// X and Y are whole pixels; u, v and s are 16.16 fixed-point values.
TqPolyPoint pt(s32 x, s32 y, s32 u = 0, s32 v = 0, s32 s = 0)
{
    return TqPolyPoint{x, y, u, v, s};
}

// floor(a / b) for b > 0.
s64 floor_div(s64 a, s64 b)
{
    // C++ division rounds toward zero: -5 / 2 is -2 with remainder -1, and the correction makes it
    // -3. Edges left of the window need this.
    s64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Exact coverage of a triangle: row y (from the top row, the bottom row
// excluded) covers floor(left edge) up to floor(right edge), cut to the
// window. Edges are evaluated exactly at the row; the corners are taken
// clockwise on the screen.
PixelSet model_coverage(TqPolyPoint a, TqPolyPoint b, TqPolyPoint c, s32 w, s32 h)
{
    // Winding plays no part here, as the sides are found by comparison. A caller that expects a
    // back face to draw nothing has to know so itself.
    TqPolyPoint p[3] = {a, b, c};
    PixelSet s;
    s32 ytop = std::min({a.Y, b.Y, c.Y}), ybot = std::max({a.Y, b.Y, c.Y});
    for (s32 y = std::max(ytop, 0); y < std::min(ybot, h); y++) {
        // X of each edge crossing row y, as a fraction num / den (den > 0);
        // the left is the smallest, the right the largest.
        bool any = false;
        s64 ln = 0, ld = 1, rn = 0, rd = 1;
        for (int i = 0; i < 3; i++) {
            TqPolyPoint e0 = p[i], e1 = p[(i + 1) % 3];
            if (e0.Y > e1.Y)
                std::swap(e0, e1);
            // An edge owns its top row but not its bottom row, so a corner shared by two edges is
            // taken once, and horizontal edges drop out.
            if (e0.Y == e1.Y || y < e0.Y || y >= e1.Y)
                continue;
            // The edge position is kept as a fraction, so nothing is rounded before the final
            // floor.
            s64 den = e1.Y - e0.Y;
            s64 num = (s64)e0.X * den + (s64)(e1.X - e0.X) * (y - e0.Y);
            // Fractions are compared by cross multiplication, which is valid because both
            // denominators are positive.
            if (!any || num * ld < ln * den)
                ln = num, ld = den;
            if (!any || num * rd > rn * den)
                rn = num, rd = den;
            any = true;
        }
        if (!any)
            continue;
        // The right column is excluded. For corners (0, 0), (10, 0), (5, 10), row 5 runs from 2.5
        // to 7.5 and covers columns 2 to 6.
        s64 xl = floor_div(ln, ld), xr = floor_div(rn, rd);
        for (s64 x = std::max<s64>(xl, 0); x < std::min<s64>(xr, w); x++)
            s.insert({(s32)x, y});
    }
    return s;
}

class Raster : public ::testing::Test {
protected:
    // A texture page of 256 x 256 texels, addressed as v * 256 + u.
    std::vector<u8> page = std::vector<u8>(65536);
    void SetUp() override
    {
        // Refilled for each test, because some overwrite parts of the tables with their own
        // patterns.
        fill_colour_tables();
        for (u32 i = 0; i < page.size(); i++)
            page[i] = (u8)((i & 255) * 7 + (i >> 8) * 13);
        // Set again each time, since one test leaves it null.
        vec_map = page.data();
        vec_mode = VEC_MODE_SOLID;
        vec_colour = 0x70;
    }
    // A page whose texel (u, v) is u.
    void page_u()
    {
        for (u32 i = 0; i < page.size(); i++)
            page[i] = (u8)(i & 255);
    }
};

/******************************************************************************/
// Integer helpers

TEST(RasterMaths, FixedPointHelpers)
{
    struct { s64 p, q; s32 rot1, rot2; } cases[] = {
        {1, 1 << 15, 1, 0},                     // 2pq = 65536
        {0x40000000, 1, 32769, 16384},          // 2pq = 2^31: bit 31 rounds up
        {-1, 1, 0, 0},                          // -2: bits 16.. are -1, bit 31 set
        {0x7fffffff / 10, 5, 32767, 16384},     // half a pixel per row, just under
        {0x7fffffff / 3, -2 * 65536, -1431655765 + 1, -715827882},
    };
    for (const auto &c : cases) {
        // The reference works in 128 bits: the product, doubled for the first function, is shifted
        // down by 16 and its bit 31 is added. For 0x40000000 and 1 the doubled product is 2^31,
        // giving 32768 + 1.
        __int128 prod2 = (__int128)2 * c.p * c.q, prod1 = (__int128)c.p * c.q;
        EXPECT_EQ(gpoly_mul_rot_1(c.p, c.q), (s32)(s64)((prod2 >> 16) + ((prod2 >> 31) & 1))) << c.p << " " << c.q;
        EXPECT_EQ(gpoly_mul_rot_2(c.p, c.q), (s32)(s64)((prod1 >> 16) + ((prod1 >> 31) & 1))) << c.p << " " << c.q;
    }
    EXPECT_EQ(gpoly_mul_rot_1(1, 1 << 15), 1);
    EXPECT_EQ(gpoly_mul_rot_1(0x40000000, 1), 32769);
    EXPECT_EQ(gpoly_mul_rot_1(0x7fffffff / 10, 5), 32767);
    EXPECT_EQ(fx_slope(5, 10), 32768);
    // -16 * 65536 / 22 is about -47662.5, which a floor would have made -47663.
    EXPECT_EQ(fx_slope(-16, 22), -47662); // truncated toward zero
    // The quotient is 2^31, one more than a 32-bit value can hold, so the result has to be 64 bits
    // wide.
    EXPECT_EQ(fx_div(INT32_MIN, -1), 2147483648LL);
    // Division by zero is defined as 0 and does not trap.
    EXPECT_EQ(fx_div(7, 0), 0);
    // The shift rounds down, unlike the slope above: -1.5 becomes -2.
    EXPECT_EQ(fx_asr(-3, 1), -2);
    EXPECT_EQ(fx_from_int(-1), -65536);
}

TEST(RasterMaths, ReciprocalAndSlopeTablesAreTheDivisions)
{
    EXPECT_EQ(gpoly_reptable[0], 0);
    // Each entry is the largest 32-bit value divided by n and rounded down; entry 0 is a plain 0.
    for (s32 n = 1; n < 256; n++)
        ASSERT_EQ(gpoly_reptable[n], (s32)(2147483647LL / n)) << n;
    // Each dy has a row of 64 entries, with dx moved up by 32 to keep the index positive. dx 5 and
    // dy 10 give entry 677, which is 32768.
    for (s32 dy = 1; dy < 32; dy++)
        for (s32 dx = -32; dx < 32; dx++)
            ASSERT_EQ(gpoly_divtable[dy * 64 + dx + 32], (s32)((s64)dx * 65536 / dy)) << dx << "/" << dy;
}

/******************************************************************************/
// Target set-up

TEST(RasterSetup, PartialUpdatesAndClamps)
{
    // The arrays supply addresses to compare; nothing is drawn into them.
    u8 a[16], b[16], map[4];
    vec_screen = a;
    vec_map = map;
    vec_screen_width = 320;
    vec_window_width = 300;
    vec_window_height = 200;
    // A null pointer or a zero size means keep the present value, so this call has to change
    // nothing.
    setup_vecs(nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(vec_screen, a);
    EXPECT_EQ(vec_map, map);
    EXPECT_EQ(vec_screen_width, 320);
    EXPECT_EQ(vec_window_width, 300);
    EXPECT_EQ(vec_window_height, 200);
    setup_vecs(b, nullptr, 256, 96, 64);
    EXPECT_EQ(vec_screen, b);
    EXPECT_EQ(vec_map, map);
    EXPECT_EQ((std::vector<s32>{vec_screen_width, vec_window_width, vec_window_height}), (std::vector<s32>{256, 96, 64}));
    setup_vecs(nullptr, nullptr, 0, 0, 100);
    EXPECT_EQ(vec_window_height, 100);
    EXPECT_EQ(vec_window_width, 96);

    // A window taller than the row table or wider than the scanline is cut.
    size_t mark = log_mark();
    // The row table allows POLY_SCANS_COUNT - 1 = 1727 window rows.
    setup_vecs(a, nullptr, 640, 640, 2000);
    EXPECT_EQ(vec_window_height, POLY_SCANS_COUNT - 1);
    // The limit comes from the scanline of 640 set by the previous call, which a zero leaves in
    // force.
    setup_vecs(nullptr, nullptr, 0, 700, 0);
    EXPECT_EQ(vec_window_width, 640);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Vuvoz: setup_vecs: window height 2000 cut to 1727 rows"), std::string::npos) << log;
    EXPECT_NE(log.find("Vuvoz: setup_vecs: window width 700 cut to 640 columns"), std::string::npos) << log;
}

/******************************************************************************/
// Lines

TEST_F(Raster, LineCases)
{
    // Lines include both end points, and each inclined pair gives the same pixels from either end:
    // from (0, 0) to (3, 1), column 2 lies at 0.67 and is drawn on row 1.
    struct Case {
        TqPolyPoint a, b;
        PixelSet want;
    } cases[] = {
        {pt(-5, -3), pt(10, -1), {}},
        {pt(45, 3), pt(50, 10), {}},
        {pt(-5, 3), pt(-1, 20), {}},
        {pt(0, 0), pt(3, 1), {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {pt(3, 1), pt(0, 0), {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {pt(5, -5), pt(5, 5), {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}},
        // Ending below the window: ends on the last row where it crosses row H.
        {pt(0, 20), pt(20, 40), {{0, 20}, {1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 25}, {7, 26}, {8, 27}, {9, 28}, {10, 29}}},
        // Right of the window at the top, ending inside.
        {pt(50, 0), pt(30, 10), {{39, 5}, {38, 6}, {37, 6}, {36, 7}, {35, 7}, {34, 8}, {33, 8}, {32, 9}, {31, 9}, {30, 10}}},
    };
    // Columns 0 to 10 of row 5, the visible part of a line that begins at column -10.
    PixelSet row5;
    for (s32 x = 0; x <= 10; x++)
        row5.insert({x, 5});
    for (auto &c : cases) {
        Target t;
        vec_colour = 9;
        poly_line(&c.a, &c.b);
        EXPECT_EQ(t.changed(0), c.want) << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y;
        EXPECT_EQ(t.guard_damage(), 0);
    }
    Target t;
    TqPolyPoint a = pt(-10, 5), b = pt(10, 5);
    poly_line(&a, &b);
    EXPECT_EQ(t.changed(0), row5);
}

/******************************************************************************/
// Triangle coverage

// Clockwise triangles whose 16.16 slopes are exact, so that the exact edge
// model gives the same columns; each exercises a shape or a clip.
struct TriCase {
    const char *what;
    TqPolyPoint a, b, c;
};
// TextureFollowsTheColumn picks entries 1, 2, 3 and 8 by position, so inserting or reordering
// cases changes what it tests.
const TriCase coverage_cases[] = {
    {"flat top", pt(0, 0), pt(10, 0), pt(5, 10)},
    {"flat bottom", pt(8, 2), pt(24, 18), pt(0, 18)},
    {"long left", pt(4, 1), pt(36, 9), pt(12, 17)},
    {"long right", pt(20, 0), pt(28, 16), pt(4, 8)},
    {"top above the window", pt(0, -5), pt(20, 3), pt(0, 3)},
    {"bottom on row H", pt(0, 20), pt(10, 30), pt(0, 30)},
    {"middle above row 0", pt(0, -16), pt(32, -8), pt(8, 16)},
    {"middle below the window", pt(10, 6), pt(34, 38), pt(2, 70)},
    {"left of the window", pt(-20, 2), pt(16, 10), pt(-8, 34)},
    {"right of the window", pt(30, -4), pt(62, 12), pt(22, 28)},
    {"corner on column W", pt(40, 0), pt(40, 16), pt(24, 8)},
    {"wider than the window", pt(-64, -32), pt(96, 0), pt(-32, 32)},
};

TEST_F(Raster, TriangleCoverageMatchesEdgeGeometry)
{
    for (const auto &c : coverage_cases) {
        Target t;
        // Set on each pass, as the gradient part at the end of the loop leaves another mode
        // behind.
        vec_mode = VEC_MODE_SOLID;
        vec_colour = 5;
        trig(&c.a, &c.b, &c.c);
        PixelSet want = model_coverage(c.a, c.b, c.c, t.w, t.h);
        EXPECT_EQ(t.changed(0), want) << c.what;
        // Guards against a case that misses the window altogether, where two empty sets would
        // agree.
        EXPECT_FALSE(want.empty()) << c.what;
        EXPECT_EQ(t.guard_damage(), 0) << c.what;
        // The same corners the other way round are a back face.
        Target r;
        trig(&c.a, &c.c, &c.b);
        EXPECT_TRUE(r.changed(0).empty()) << c.what;
        // The gradient rasteriser draws the same columns in either winding.
        for (int wind = 0; wind < 2; wind++) {
            Target g;
            // A page of one non-zero texel makes each drawn pixel show, whatever texture
            // coordinate it gets.
            page.assign(page.size(), 3);
            vec_mode = VEC_MODE_GPOLY_TEXTURE;
            if (wind == 0)
                draw_gpoly(&c.a, &c.b, &c.c);
            else
                draw_gpoly(&c.c, &c.b, &c.a);
            EXPECT_EQ(g.changed(0), want) << c.what << " gpoly winding " << wind;
            EXPECT_EQ(g.guard_damage(), 0) << c.what;
        }
    }
}

TEST_F(Raster, TriangleEdgeCases)
{
    Target t;
    vec_colour = 5;
    TqPolyPoint a = pt(0, 0), b = pt(10, 0), c = pt(5, 10);
    trig(&a, &b, &c);
    PixelSet s = t.changed(0);
    // The rows shrink by one pixel each, 10 + 9 + ... + 1 = 55.
    EXPECT_EQ(s.size(), 55u);
    for (s32 y = 0; y < 10; y++)
        EXPECT_EQ(s.count({4, y}), 1u) << y;
    // The bottom row belongs to whatever lies below, so neighbouring shapes do not draw it twice.
    EXPECT_EQ(s.count({4, 10}), 0u);
    // Top on row H, all corners on one row, mode 27 and above through trig.
    Target n;
    TqPolyPoint d = pt(0, 30), e = pt(10, 35), f = pt(0, 35);
    trig(&d, &e, &f);
    TqPolyPoint g = pt(0, 5), h = pt(10, 5), i = pt(20, 5);
    trig(&g, &h, &i);
    // The corners form a triangle that does draw in solid mode, so here it is the mode number that
    // stops it.
    for (int mode : {27, 28, 255}) {
        vec_mode = (u8)mode;
        trig(&a, &b, &c);
    }
    for (int mode : {5, 27}) {
        vec_mode = (u8)mode;
        draw_gpoly(&g, &h, &i);
    }
    EXPECT_TRUE(n.changed(0).empty());
    // Top at row -5 and bottom at row 3: rows 0, 1 and 2 (13, 15 and 17 pixels).
    Target m;
    vec_mode = VEC_MODE_SOLID;
    TqPolyPoint j = pt(0, -5), k = pt(20, 3), l = pt(0, 3);
    trig(&j, &k, &l);
    PixelSet ms = m.changed(0);
    // The sloping edge is at 12.5, 15 and 17.5 on the three visible rows, which floors to 12, 15
    // and 17 pixels from column 0.
    EXPECT_EQ(ms.size(), 12u + 15u + 17u);
    EXPECT_TRUE(ms.count({16, 2}) && !ms.count({0, 3}));
}

/******************************************************************************/
// Span rules

// The filler of a mode run on one prepared row.
TEST_F(Raster, RowFromMinusTwoAndAHalfToThree)
{
    page_u();
    Target t(40, 30, 200);
    // The left end is -2.5 and the right end 3.0 in 16.16, with U starting at 10. These values
    // bypass trig, so the filler is tested by itself.
    polyscans[0] = TqPolyScan{-163840, 3 * 65536, 10 * 65536, 0, 0};
    TqTrigRender tr{0, 1, 65536, 0, 0};
    vec_mode = VEC_MODE_TEXTURE;
    trig_render_md02(&tr);
    EXPECT_EQ(tr.RowsLeft, 0);
    // The floor of -2.5 is -3, so three pixels are clipped and U moves on by three steps before
    // column 0 gets texel 13. Column 3 is the excluded right end and keeps 200.
    EXPECT_EQ((std::vector<int>{t.at(0, 0), t.at(1, 0), t.at(2, 0), t.at(3, 0)}), (std::vector<int>{13, 14, 15, 200}));
    // floor(X right) = floor(X left): nothing; beyond the window: stops at W - 1.
    polyscans[0] = TqPolyScan{5 * 65536 + 100, 5 * 65536 + 60000, 0, 0, 0};
    polyscans[1] = TqPolyScan{30 * 65536, 90 * 65536, 0, 0, 0};
    TqTrigRender tr2{4, 2, 0, 0, 0};
    vec_colour = 1;
    trig_render_md00(&tr2);
    // Three pixels from the first filler, none on row 4, and columns 30 to 39 on row 5.
    EXPECT_EQ(t.changed(200).size(), 3u + 10u);
    EXPECT_EQ(t.at(39, 5), 1);
    EXPECT_EQ(t.guard_damage(), 0);
}

// Varies with both coordinates, so a blend that reads the wrong pixel gives a wrong result.
u8 background(s32 x, s32 y)
{
    return (u8)(x * 5 + y * 11 + 1);
}

// The new pixel of each mode, written out from the rules.
int rule(int mode, u32 t, u32 s, u32 c, u32 b)
{
    // t is the texel, s the shade, c the colour and b the pixel already there. -1 means that the
    // pixel stays as it was, and -2 marks a mode without a rule.
    const u8 *fade = pixmap.fade_table, *ghost = pixmap.ghost_table;
    // A row number too large for the fade table reads on into the ghost table, as if the two were
    // one array.
    auto tables = [&](u32 i) { return i < LQ_FADE_TABLE_SIZE ? fade[i] : ghost[i - LQ_FADE_TABLE_SIZE]; };
    // In these modes texel 0 is transparent.
    bool masked = mode == 3 || mode == 6 || mode == 8 || mode == 9 || mode == 10 || (mode >= 22 && mode <= 25);
    if (masked && t == 0)
        return -1;
    switch (mode) {
    case 0: return c;
    case 1: return s;
    case 2: case 3: return t;
    case 4: return tables(s * 256 + c);
    case 5: case 6: return tables(s * 256 + t);
    // Colour 32 gives the texel itself without a table lookup.
    case 7: case 11: return c == 32 ? t : tables(c * 256 + t);
    case 8: return tables(c * 256 + t);
    case 9: return tables(t * 256 + b);
    case 10: return tables(c * 256 + b);
    case 12: return ghost[t * 256 + c];
    case 13: return ghost[c * 256 + t];
    case 14: return ghost[c * 256 + b];
    case 15: return ghost[b * 256 + c];
    case 16: return ghost[tables(s * 256 + c) * 256 + b];
    case 17: return ghost[b * 256 + tables(s * 256 + c)];
    case 18: case 22: return ghost[t * 256 + b];
    case 19: case 23: return ghost[b * 256 + t];
    case 20: case 24: return ghost[tables(s * 256 + t) * 256 + b];
    case 21: case 25: return ghost[b * 256 + tables(s * 256 + t)];
    // Texels up to 12 are shaded and then blended with the background; larger ones are just
    // shaded.
    case 26: return t > 12 ? tables(s * 256 + t) : ghost[b * 256 + tables(s * 256 + t)];
    }
    return -2;
}

TEST_F(Raster, OneRowInEveryModeFollowsThePixelRule)
{
    // Texels: zeros and small values here and there for the masked and glass modes.
    for (u32 i = 0; i < page.size(); i++)
        page[i] = (i % 5 == 0) ? 0 : (i % 7 == 0) ? (u8)(i % 13) : hash8(i);
    // One row (0) from column 0 to 15: flat top, per-pixel steps (A1 - A0) / 16.
    const s32 u0 = 250 * 65536 + 32768, du = 65536 + 16384;
    // V starts at 254 and gains a quarter texel per pixel, so it passes 255 within the row and has
    // to wrap to 0. U starts at 250.5 and wraps as well.
    const s32 v0 = 254 * 65536, dv = 16384;
    const s32 s0 = 20 * 65536 + 20000, ds = 45000;
    // b carries the values for column 16, so the difference over 16 pixels gives back the exact
    // steps. c is one row down, which leaves row 0 as the single row covered.
    TqPolyPoint a = pt(0, 0, u0, v0, s0), b = pt(16, 0, u0 + 16 * du, v0 + 16 * dv, s0 + 16 * ds), c = pt(8, 1);
    for (int mode = 0; mode < 27; mode++) {
        for (u8 colour : {(u8)32, (u8)70}) {
            // Colour 32 is tried in mode 0 and in modes 7 to 11; the others run with 70 alone.
            if (colour == 32 && !(mode >= 7 && mode <= 11) && mode != 0)
                continue;
            Target t;
            t.fill(background);
            vec_mode = (u8)mode;
            vec_colour = colour;
            trig(&a, &b, &c);
            for (s32 x = 0; x < 40; x++) {
                int want = background(x, 0);
                if (x < 16) {
                    // Unsigned sums wrap in the same way as the coordinates, and the masks below
                    // keep the texel inside the page.
                    u32 u = (u32)u0 + (u32)x * du, v = (u32)v0 + (u32)x * dv;
                    u32 tex = page[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
                    u32 s = (((u32)s0 + (u32)x * (u32)ds) >> 16) & 255;
                    // These modes carry the shade with 8 fraction bits in 16: the step of 45000
                    // becomes 175 units of 1/256, where the exact value is 175.78.
                    if (mode == 5 || mode == 6 || mode == 26) // S to 1/256 in 16 bits
                        s = (u16)((s0 >> 8) + x * (ds >> 8)) >> 8;
                    int r = rule(mode, tex, s, colour, background(x, 0));
                    if (r >= 0)
                        want = r;
                }
                ASSERT_EQ(t.at(x, 0), want) << "mode " << mode << " colour " << (int)colour << " x " << x;
            }
            // The row of the lowest corner has to be untouched in each mode.
            for (s32 x = 0; x < 40; x++)
                ASSERT_EQ(t.at(x, 1), background(x, 1)) << "mode " << mode;
            EXPECT_EQ(t.guard_damage(), 0);
        }
    }
}

TEST_F(Raster, GouraudWritesTheShade)
{
    Target t;
    vec_mode = VEC_MODE_GOURAUD;
    // The shade rises by 4 over 4 pixels, so each pixel is one more than the last, starting from
    // exactly 100.
    TqPolyPoint a = pt(0, 0, 0, 0, 100 * 65536), b = pt(4, 0, 0, 0, 104 * 65536), c = pt(2, 1);
    trig(&a, &b, &c);
    EXPECT_EQ((std::vector<int>{t.at(0, 0), t.at(1, 0), t.at(2, 0), t.at(3, 0)}), (std::vector<int>{100, 101, 102, 103}));
}

// Texel (u, v) = u: each pixel gives back the U interpolated to it, which the
// corners make equal to the column. Flat triangles step by exactly one texel
// a pixel; the others spread the middle row's change over one pixel more
// than its width, so they may fall a texel behind, two after a long left clip.
TEST_F(Raster, TextureFollowsTheColumn)
{
    page_u();
    const TriCase *cases[] = {&coverage_cases[1], &coverage_cases[2], &coverage_cases[3], &coverage_cases[8]};
    for (const TriCase *c : cases) {
        TqPolyPoint a = c->a, b = c->b, d = c->c;
        // With U equal to X at the three corners, U equals the column across the whole plane of
        // the triangle.
        for (TqPolyPoint *p : {&a, &b, &d})
            p->U = fx_from_int(p->X);
        Target t(40, 30, 0);
        vec_mode = VEC_MODE_TEXTURE;
        trig(&a, &b, &d);
        const bool flat = a.Y == b.Y || b.Y == d.Y || a.Y == d.Y;
        int n = 0;
        for (auto [x, y] : model_coverage(a, b, d, 40, 30)) {
            // The difference is taken modulo 256 and read as signed, so texel 255 at column 0
            // counts as one behind and not as 255 ahead.
            int behind = (s8)(u8)(x - t.at(x, y));
            EXPECT_TRUE(behind == 0 || (!flat && behind >= 0 && behind <= 2)) << c->what << " at " << x << "," << y << " got " << (int)t.at(x, y);
            n++;
        }
        // Ensures that the loop has looked at some pixels.
        EXPECT_GT(n, 0);
        // The gradient rasteriser works from whole texels and a plane
        // gradient of the widened area: within two texels.
        for (u8 mode : {VEC_MODE_TEXTURE_SHADED, VEC_MODE_GPOLY_TEXTURE}) {
            Target g(40, 30, 0);
            // Row 32 of the fade table becomes the identity, and the corners get shade 32, so the
            // shaded mode shows the bare texel and can be compared with the column.
            for (int i = 0; i < 256; i++)
                pixmap.fade_table[32 * 256 + i] = (u8)i;
            for (TqPolyPoint *p : {&a, &b, &d})
                p->S = 32 * 65536;
            vec_mode = mode;
            draw_trigpoly(&a, &b, &d);
            for (auto [x, y] : model_coverage(a, b, d, 40, 30)) {
                int diff = (int)(s8)(u8)(g.at(x, y) - x);
                EXPECT_LE(std::abs(diff), 2) << c->what << " mode " << (int)mode << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Raster, FadedWithTheNeutralRowIsThePlainTexture)
{
    const TqPolyPoint a = pt(3, 1, 5 << 16, 9 << 16), b = pt(37, 13, 60 << 16, 2 << 16), c = pt(9, 28, 20 << 16, 70 << 16);
    // The three windows are alike in size, so switching vec_screen is enough to move from one to
    // the next; the other globals fit them all.
    Target plain, faded, alt;
    vec_mode = VEC_MODE_TEXTURE;
    vec_screen = plain.win();
    trig(&a, &b, &c);
    vec_colour = 32;
    vec_mode = VEC_MODE_TEXTURE_FADED;
    vec_screen = faded.win();
    trig(&a, &b, &c);
    vec_mode = VEC_MODE_TEXTURE_FADED_ALT;
    vec_screen = alt.win();
    trig(&a, &b, &c);
    // Without this, three empty pictures would also count as equal.
    EXPECT_FALSE(plain.changed(0).empty());
    // Whole buffers are compared, so a stray write in the border would show as well.
    EXPECT_EQ(faded.buf, plain.buf);
    EXPECT_EQ(alt.buf, plain.buf);
}

// The two halves of a quad blended through a counting table: every pixel of
// the quad once, and each row one unbroken run.
TEST_F(Raster, SplitQuadCoversEveryPixelOnce)
{
    // The table row is the pixel already there, and the entry is that value plus one. Each draw
    // therefore raises a pixel by one, whatever the colour, and the picture becomes a count.
    for (u32 b = 0; b < 256; b++)
        for (u32 c = 0; c < 256; c++)
            pixmap.ghost_table[b * 256 + c] = (u8)(b + 1);
    const TqPolyPoint quads[][4] = {
        {pt(0, 0), pt(20, 0), pt(20, 16), pt(0, 16)},
        {pt(3, 1), pt(30, 4), pt(25, 27), pt(1, 20)},
        {pt(-7, 3), pt(33, -5), pt(45, 22), pt(6, 35)},
        {pt(11, 2), pt(38, 13), pt(17, 29), pt(2, 9)},
    };
    for (const auto &q : quads) {
        for (int diag = 0; diag < 2; diag++) {
            Target t;
            vec_mode = VEC_MODE_GHOST_COLOUR_REV;
            // The second pass begins one corner later, which splits the same quad along its other
            // diagonal. Both halves keep the corner order of the quad, so neither is a back face.
            const TqPolyPoint &p0 = q[diag], &p1 = q[diag + 1], &p2 = q[diag + 2], &p3 = q[(diag + 3) % 4];
            trig(&p0, &p1, &p2);
            trig(&p0, &p2, &p3);
            int once = 0;
            for (s32 y = 0; y < t.h; y++) {
                s32 first = -1, last = -1;
                for (s32 x = 0; x < t.w; x++) {
                    ASSERT_LE(t.at(x, y), 1) << "pixel " << x << "," << y << " drawn twice";
                    if (t.at(x, y) == 1) {
                        once++;
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                }
                // A gap between the first and last pixel of a row would be a seam along the shared
                // diagonal. Rows without pixels are skipped by first being -1.
                for (s32 x = first; first >= 0 && x <= last; x++)
                    ASSERT_EQ(t.at(x, y), 1) << "seam at " << x << "," << y;
            }
            PixelSet both = model_coverage(p0, p1, p2, t.w, t.h);
            PixelSet other = model_coverage(p0, p2, p3, t.w, t.h);
            both.insert(other.begin(), other.end());
            // These slopes are not exact in 16.16, so the count may fall short of the exact model
            // by one pixel per row on average.
            EXPECT_GE(once, (int)both.size() - t.h);
            EXPECT_EQ(t.guard_damage(), 0);
        }
    }
}

/******************************************************************************/
// Gradient polygons

TEST_F(Raster, GradientPolygonsDrawBothWindings)
{
    const TqPolyPoint a = pt(2, 1, 10 << 16, 3 << 16, 40 << 16), b = pt(37, 9, 90 << 16, 40 << 16, 20 << 16),
                      c = pt(12, 27, 30 << 16, 80 << 16, 60 << 16);
    for (u8 mode : {VEC_MODE_TEXTURE_SHADED, VEC_MODE_GPOLY_TEXTURE}) {
        // ccw is built last and would receive both drawings, hence the explicit vec_screen before
        // each.
        Target cw, ccw;
        vec_mode = mode;
        vec_screen = cw.win();
        draw_trigpoly(&a, &b, &c);
        vec_screen = ccw.win();
        draw_trigpoly(&a, &c, &b);
        EXPECT_FALSE(cw.changed(0).empty());
        // Winding must change neither the columns nor the texture, so the buffers have to match
        // byte for byte.
        EXPECT_EQ(cw.buf, ccw.buf) << (int)mode;
    }
    // Mode 6 goes to the triangle rasteriser, which skips back faces.
    Target t6;
    vec_mode = VEC_MODE_TEXTURE_SHADED_MASKED;
    draw_trigpoly(&a, &c, &b);
    EXPECT_TRUE(t6.changed(0).empty());
    draw_trigpoly(&a, &b, &c);
    EXPECT_FALSE(t6.changed(0).empty());
}

TEST_F(Raster, GradientPolygonWithOneTexelEverywhere)
{
    page[0] = 77;
    Target t;
    vec_mode = VEC_MODE_GPOLY_TEXTURE;
    // All three corners lie outside the window, while their U and V of 0 select the texel just set
    // to 77.
    const TqPolyPoint a = pt(-10, -6), b = pt(50, 4), c = pt(8, 40);
    draw_gpoly(&a, &b, &c);
    PixelSet want = model_coverage(a, b, c, 40, 30);
    EXPECT_EQ(t.changed(0), want);
    for (auto [x, y] : want)
        ASSERT_EQ(t.at(x, y), 77);
    EXPECT_EQ(t.guard_damage(), 0);
}

// A triangle far larger than the window: the plane gradient still holds the
// texture to the column hundreds of pixels from the corners.
TEST_F(Raster, LargeTriangleKeepsItsGradient)
{
    page_u();
    Target t;
    vec_mode = VEC_MODE_GPOLY_TEXTURE;
    TqPolyPoint a = pt(-600, -500), b = pt(700, -400), c = pt(-100, 900);
    for (TqPolyPoint *p : {&a, &b, &c})
        p->U = fx_from_int(p->X);
    draw_gpoly(&a, &b, &c);
    int bad = 0;
    for (s32 y = 0; y < 30; y++)
        for (s32 x = 0; x < 40; x++)
            bad += std::abs((int)(s8)(u8)(t.at(x, y) - x)) > 2;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(t.guard_damage(), 0);
}

/******************************************************************************/
// Refused input

TEST_F(Raster, EmptyTexturePageIsLoggedAndNothingDrawn)
{
    vec_map = nullptr;
    const TqPolyPoint a = pt(2, 1, 0, 0, 50 << 16), b = pt(37, 9, 0, 0, 50 << 16), c = pt(12, 27, 0, 0, 50 << 16);
    for (int mode = 0; mode <= 27; mode++) {
        Target t;
        vec_mode = (u8)mode;
        // With colour 32, modes 7 and 11 are passed on to the plain texture filler, which is why
        // the message expected below for them names trig_render_md02.
        vec_colour = 32;
        size_t mark = log_mark();
        draw_trigpoly(&a, &b, &c);
        std::string log = log_since(mark);
        // Modes that read no texture have to draw as usual and log nothing, even though the page
        // is missing.
        if (!vec_mode_is_textured((u8)mode)) {
            EXPECT_EQ(log, "") << mode;
            EXPECT_FALSE(t.changed(0).empty()) << mode;
            continue;
        }
        EXPECT_TRUE(t.changed(0).empty()) << mode;
        // Modes 5 and 27 go through the gradient rasteriser, so their message carries its name;
        // the remaining names are built from the two-digit mode number.
        std::string name = (mode == 5 || mode == 27) ? "draw_gpoly"
                           : (mode == 7 || mode == 11) ? "trig_render_md02"
                                                       : "trig_render_md" + std::string(mode < 10 ? "0" : "") + std::to_string(mode);
        EXPECT_NE(log.find("Vuvoz: " + name + ": global arrays not set: 0x"), std::string::npos) << mode << " " << log;
    }
    Target t;
    vec_mode = VEC_MODE_TEXTURE_FADED_ALT;
    // With another colour the faded mode no longer falls back to plain texture, and its own filler
    // reports the missing page.
    vec_colour = 40;
    size_t mark = log_mark();
    trig(&a, &b, &c);
    EXPECT_NE(log_since(mark).find("Vuvoz: trig_render_md07: global arrays not set: 0x"), std::string::npos);
}

TEST_F(Raster, CornersTooFarApartDrawNothing)
{
    // The first triangle spans 40000 columns and the second 40000 rows, each beyond the 32767 that
    // a signed 16-bit difference can hold.
    const TqPolyPoint a = pt(-20000, 0), b = pt(20000, 5), c = pt(0, 20);
    const TqPolyPoint d = pt(0, -20000), e = pt(10, 0), f = pt(0, 20000);
    for (u8 mode : {VEC_MODE_SOLID, VEC_MODE_TEXTURE_SHADED, VEC_MODE_GPOLY_TEXTURE}) {
        Target t;
        vec_mode = mode;
        draw_trigpoly(&a, &b, &c);
        draw_trigpoly(&d, &e, &f);
        draw_trigpoly(&a, &c, &b);
        EXPECT_TRUE(t.changed(0).empty()) << (int)mode;
    }
}

/******************************************************************************/
// Filled triangles in the graphics window

struct Screen {
    std::vector<u8> buf;
    // Copied before the constructor body changes the global; the destructor puts it back, so each
    // Screen leaves the display as it found it.
    TqDisplay saved = lqDisplay;
    Screen(s32 w, s32 h, s32 wx, s32 wy, s32 ww, s32 wh) : buf((size_t)w * h, 0)
    {
        lqDisplay.WScreen = buf.data();
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        lqDisplay.GraphicsWindowX = wx;
        lqDisplay.GraphicsWindowY = wy;
        lqDisplay.GraphicsWindowWidth = ww;
        lqDisplay.GraphicsWindowHeight = wh;
        // Has to agree with the window position above, as drawing may start from this pointer.
        lqDisplay.GraphicsWindowPtr = buf.data() + wy * w + wx;
        lqDisplay.DrawFlags = 0;
        lqDisplay.GhostTable = pixmap.ghost_table;
    }
    ~Screen() { lqDisplay = saved; }
    // Takes screen coordinates, not window ones, and uses the width in lqDisplay, so it holds for
    // the Screen that is current.
    u8 at(s32 x, s32 y) const { return buf[(size_t)y * lqDisplay.GraphicsScreenWidth + x]; }
    PixelSet changed() const
    {
        PixelSet s;
        for (size_t i = 0; i < buf.size(); i++)
            if (buf[i] != 0)
                s.insert({(s32)(i % lqDisplay.GraphicsScreenWidth), (s32)(i / lqDisplay.GraphicsScreenWidth)});
        return s;
    }
};

// Turns window coordinates from model_coverage into the screen coordinates that Screen::changed
// returns.
PixelSet shifted(const PixelSet &s, s32 dx, s32 dy)
{
    PixelSet out;
    for (auto [x, y] : s)
        out.insert({x + dx, y + dy});
    return out;
}

TEST_F(Raster, FilledTriangleInTheGraphicsWindow)
{
    {
        Screen s(200, 100, 100, 50, 60, 40);
        LqDrawTriangle(0, 0, 10, 0, 0, 10, 9);
        PixelSet got = s.changed();
        EXPECT_EQ(got.size(), 55u);
        EXPECT_EQ(got, shifted(model_coverage(pt(0, 0), pt(10, 0), pt(0, 10), 60, 40), 100, 50));
        // The set is ordered by column and then row, so its first element is the window's top-left
        // corner.
        EXPECT_EQ(*got.begin(), std::make_pair(100, 50));
        // As a back face it adds nothing, and the earlier triangle is still the whole picture.
        LqDrawTriangle(0, 20, 0, 30, 10, 20, 9); // counter-clockwise
        EXPECT_EQ(s.changed(), got);
    }
    // The same shapes and clips as the rasteriser, at the top of the screen.
    for (const auto &c : coverage_cases) {
        Screen s(64, 48, 0, 0, 40, 30);
        LqDrawTriangle(c.a.X, c.a.Y, c.b.X, c.b.Y, c.c.X, c.c.Y, 3);
        EXPECT_EQ(s.changed(), model_coverage(c.a, c.b, c.c, 40, 30)) << c.what;
    }
    // Taken as 16-bit values: x = 40000 is -25536, so this one is clockwise.
    {
        Screen s(64, 48, 4, 4, 40, 30);
        // From -25536 to 10 is 25546 columns, within the 16-bit range. Clipping leaves columns 0
        // to 9 on ten rows, 100 pixels.
        LqDrawTriangle(40000, 0, 10, 0, 10, 10, 3);
        EXPECT_EQ(s.changed().size(), 100u);
    }
    // Corners more than 32767 rows apart draw nothing.
    {
        Screen s(64, 48, 4, 4, 40, 30);
        LqDrawTriangle(0, -20000, 10, 0, 0, 20000, 3);
        EXPECT_TRUE(s.changed().empty());
    }
}

TEST_F(Raster, FilledTriangleBlendsAndOutlines)
{
    struct { u16 flags; bool rev; } cases[] = {{DRAW_TRANS1, true}, {DRAW_TRANS2, false},
                                               {DRAW_TRANS1 | DRAW_TRANS2, true}};
    for (const auto &c : cases) {
        Screen s(64, 48, 2, 3, 40, 30);
        // A changing background makes each blended pixel depend on the right source byte.
        for (size_t i = 0; i < s.buf.size(); i++)
            s.buf[i] = (u8)(i * 3 + 1);
        std::vector<u8> before = s.buf;
        lqDisplay.DrawFlags = c.flags;
        LqDrawTriangle(0, 0, 10, 0, 5, 10, 200);
        PixelSet area = shifted(model_coverage(pt(0, 0), pt(10, 0), pt(5, 10), 40, 30), 2, 3);
        for (size_t i = 0; i < s.buf.size(); i++) {
            std::pair<s32, s32> p{(s32)(i % 64), (s32)(i / 64)};
            u8 b = before[i];
            // The first flag looks up the row of the colour, the second the row of the background.
            // With both set the first one wins.
            u8 want = !area.count(p) ? b : c.rev ? pixmap.ghost_table[200 * 256 + b] : pixmap.ghost_table[b * 256 + 200];
            ASSERT_EQ(s.buf[i], want) << c.flags << " at " << p.first << "," << p.second;
        }
    }
    // Outline: the corners are on the lines and the inside is left alone,
    // whatever the winding.
    for (int wind = 0; wind < 2; wind++) {
        Screen s(64, 48, 2, 3, 40, 30);
        lqDisplay.DrawFlags = DRAW_OUTLINE;
        if (wind == 0)
            LqDrawTriangle(1, 1, 30, 1, 15, 25, 7);
        else
            LqDrawTriangle(1, 1, 15, 25, 30, 1, 7);
        // The window begins at (2, 3), so corner (1, 1) is screen pixel (3, 4). The last of the
        // four points is (15, 7) in the window, well inside the outline.
        EXPECT_EQ(s.at(3, 4), 7);
        EXPECT_EQ(s.at(32, 4), 7);
        EXPECT_EQ(s.at(17, 28), 7);
        EXPECT_EQ(s.at(17, 10), 0);
    }
}

TEST_F(Raster, FilledTriangleInAWindowTallerThanTheRangeTable)
{
    Screen s(8, 2000, 0, 0, 8, 2000);
    size_t mark = log_mark();
    // The left edge reaches column 6.9 on row 1727, so column 7 is covered there and would be on
    // the following rows too if they were not cut.
    LqDrawTriangle(0, 0, 8, 0, 8, 1990, 5);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Vuvoz: LqDrawTriangleFilled: graphics window height 2000 cut to 1728 rows"), std::string::npos)
        << log;
    // Row 1727 is the last of the 1728 rows kept.
    EXPECT_NE(s.at(7, 1727), 0);
    for (s32 y = 1728; y < 2000; y++)
        ASSERT_EQ(s.at(7, y), 0);
}

} // namespace

::testing::Environment *const raster_env = add_temp_dir_log_env("raster");

namespace {

// The common CRC-32 worked bit by bit: it starts from all ones and is inverted at the end. The
// subtraction makes a mask of all ones when the low bit is set, which replaces a branch.
u32 crc32_of(const u8 *p, size_t n)
{
    u32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Reviewed pictures: a checker texture on a grey palette, shaded, blended and
// clipped. Set KV_RASTER_PNG to write them as PNG files for a look.
TEST(RasterPictures, TexturedAndShadedTriangles)
{
    // Squares of 8 x 8 texels. The light ones brighten with u and the dark ones with v, so a shift
    // or an exchange of the axes changes the picture.
    std::vector<u8> page(65536);
    for (s32 v = 0; v < 256; v++)
        for (s32 u = 0; u < 256; u++)
            page[v * 256 + u] = (((u >> 3) ^ (v >> 3)) & 1) ? (u8)(128 + u / 2) : (u8)(40 + v / 4);
    // Row 32 leaves a colour as it is, and lower rows darken it: 200 in row 16 becomes 100. In row
    // 63 it would be 393 and is held at 255.
    for (s32 r = 0; r < 64; r++)
        for (s32 c = 0; c < 256; c++)
            pixmap.fade_table[r * 256 + c] = (u8)std::min(255, c * r / 32);
    // An even mix, the same in either order.
    for (s32 a = 0; a < 256; a++)
        for (s32 b = 0; b < 256; b++)
            pixmap.ghost_table[a * 256 + b] = (u8)((a + b) / 2);
    u8 palette[768];
    // Palette components are 6 bits wide, so 255 becomes 63.
    for (int i = 0; i < 256; i++)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = (u8)(i / 4);
    struct Picture {
        const char *name;
        u8 mode;
        TqPolyPoint a, b, c;
        u32 crc;
    } pictures[] = {
        {"texture", VEC_MODE_TEXTURE, pt(4, 2, 0, 0), pt(60, 10, 64 << 16, 8 << 16), pt(14, 44, 4 << 16, 48 << 16), 0xb8c0b240},
        {"shaded", VEC_MODE_TEXTURE_SHADED, pt(-8, 4, 0, 0, 8 << 16), pt(70, 0, 80 << 16, 0, 60 << 16),
         pt(30, 60, 30 << 16, 60 << 16, 32 << 16), 0x4ff799eb},
        {"gpoly", VEC_MODE_GPOLY_TEXTURE, pt(32, -10, 16 << 16, 0), pt(66, 30, 50 << 16, 40 << 16), pt(2, 40, 0, 50 << 16), 0x8a88d4c8},
        {"gouraud", VEC_MODE_GOURAUD, pt(0, 0, 0, 0, 20 << 16), pt(64, 0, 0, 0, 240 << 16), pt(0, 48, 0, 0, 130 << 16), 0x6253a5da},
        {"ghost_shaded", VEC_MODE_GHOST_TEXTURE_SHADED, pt(6, 40, 0, 32 << 16, 50 << 16), pt(20, 2, 32 << 16, 0, 10 << 16),
         pt(58, 30, 64 << 16, 64 << 16, 40 << 16), 0x44deabc5},
    };
    for (auto &pic : pictures) {
        // A grey ramp from 0 to 252 across each row, which lets the blended picture show what lay
        // underneath.
        std::vector<u8> screen(64 * 48);
        for (size_t i = 0; i < screen.size(); i++)
            screen[i] = (u8)((i % 64) * 4);
        setup_vecs(screen.data(), page.data(), 64, 64, 48);
        vec_mode = pic.mode;
        draw_trigpoly(&pic.a, &pic.b, &pic.c);
        // Covers all 3072 bytes, background included. A deliberate change to the drawing, the
        // page, the tables or the ramp calls for new expected values.
        u32 crc = crc32_of(screen.data(), screen.size());
        // The variable names the directory to write to. Beside each PNG goes a .raw file with the
        // bare pixels, and the printed value is in the form used in the table above.
        if (getenv("KV_RASTER_PNG") != nullptr) {
            std::string file = std::string(getenv("KV_RASTER_PNG")) + "/" + pic.name + ".png";
            EXPECT_EQ(LqPngSave(file.c_str(), screen.data(), 64, 48, palette, 1), 1);
            FILE *raw = fopen((file + ".raw").c_str(), "wb");
            if (raw != nullptr) {
                fwrite(screen.data(), 1, screen.size(), raw);
                fclose(raw);
            }
            printf("%s 0x%08x\n", pic.name, crc);
        }
        EXPECT_EQ(crc, pic.crc) << pic.name;
    }
}

} // namespace
