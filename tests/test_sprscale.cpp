// Scaled sprites: the step fills against their worked examples and a
// property check, every worker against a reference scaler of the test's own
// on the same steps, and the shadowed frame drawer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "draw_canvas.h"
#include "kv_log_env.h"
#include "lqpalette.h"
#include "lqsprscale.h"

namespace {

// One source column or row after scaling: the first target cell it fills and how many. A count of
// 0 means it is dropped, or lies outside the window in the clipped form.
struct Entry {
    s32 Start, Count;
    bool operator==(const Entry &o) const { return Start == o.Start && Count == o.Count; }
};

// Runs one of the two step fills into a raw array and repacks its interleaved Start, Count values
// as entries. The limit g matters to the clipped form alone; the simple fill never receives it.
std::vector<Entry> fill(bool clipped, s32 p, s32 s, s32 d, s32 g)
{
    // Two values per source position plus two spare ones. The marker value fills the whole array,
    // so the spare value right after the last pair shows whether the fill ran past its 2 * s
    // values.
    std::vector<s32> a((size_t)(2 * s + 2), 0x5A5A);
    if (clipped)
        LqSpriteSetScalingWidthClippedArray(a.data(), p, s, d, g);
    else
        LqSpriteSetScalingWidthSimpleArray(a.data(), p, s, d);
    EXPECT_EQ(a[(size_t)(2 * s)], 0x5A5A) << "written past the source size";
    std::vector<Entry> e;
    for (s32 i = 0; i < s; i++)
        e.push_back({a[(size_t)(2 * i)], a[(size_t)(2 * i + 1)]});
    return e;
}

TEST(ScaleSteps, WorkedExamples)
{
    // Target edges are i * d / s rounded to nearest, halves up. For 3 -> 7 the edges 0, 2.33,
    // 4.67, 7 become 0, 2, 5, 7, which gives counts 2, 3, 2. For 4 -> 2 the edges 0, 0.5, 1, 1.5,
    // 2 become 0, 1, 1, 2, 2, so alternate columns vanish. In the last case the edges are 3, 5, 7,
    // 9, 11: the limit 6 cuts the second entry to one cell, and the later ones rest empty at 5.
    struct Case {
        bool clipped;
        s32 p, s, d, g;
        std::vector<Entry> want;
    } cases[] = {
        {false, 7, 10, 10, 0, {{7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}}},
        {false, 0, 3, 7, 0, {{0, 2}, {2, 3}, {5, 2}}},
        {false, 0, 4, 2, 0, {{0, 1}, {1, 0}, {1, 1}, {2, 0}}},
        // A 4x enlarged box at x = -5: the column over -1..2 draws nothing.
        {true, -5, 3, 12, 100, {{0, 0}, {0, 0}, {3, 4}}},
        {true, 3, 4, 8, 6, {{3, 2}, {5, 1}, {5, 0}, {5, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fill(c.clipped, c.p, c.s, c.d, c.g), c.want) << c.p << " " << c.s << " -> " << c.d;
}

TEST(ScaleSteps, EntriesTileTheBoxAndClippedOnesStayInside)
{
    // The fixed seed repeats the same 3000 cases on each run, so a failing size can be reproduced.
    std::mt19937 rng(12345);
    for (int n = 0; n < 3000; n++) {
        const s32 s = 1 + (s32)(rng() % 2560);
        // A target size of 0 is among the cases: the counts must then add up to nothing, with each
        // Start still at p.
        const s32 d = (s32)(rng() % 32768);
        const s32 p = (s32)(rng() % 80001) - 40000;
        const s32 g = 1 + (s32)(rng() % 2000);
        std::vector<Entry> e = fill(false, p, s, d, 0);
        // The running edge: each entry must begin where the one before it ended, so together they
        // cover p to p + d with no gap or overlap.
        s64 at = p;
        for (const Entry &x : e) {
            ASSERT_EQ(x.Start, at) << "gap or overlap: " << s << " -> " << d << " at " << p;
            ASSERT_GE(x.Count, 0);
            at += x.Count;
        }
        ASSERT_EQ(at, (s64)p + d) << s << " -> " << d << " at " << p;
        std::vector<Entry> c = fill(true, p, s, d, g);
        for (size_t i = 0; i < c.size(); i++) {
            ASSERT_GE(c[i].Start, 0);
            // Even an empty clipped entry must have a Start inside the window, because callers
            // work out their first output address from an entry without looking at its count.
            ASSERT_LT(c[i].Start, g);
            ASSERT_LE(c[i].Start + c[i].Count, g);
            // Clipping may move a Start only if it lay outside the window. A start already inside
            // must be kept, or the visible part of the sprite would shift.
            if (e[i].Start >= 0 && e[i].Start < g) {
                ASSERT_EQ(c[i].Start, e[i].Start);
            }
        }
    }
}

TEST(ScaleSteps, PreparationWarnsAndClears)
{
    DrawCanvas cv(64, 48, 0, 0, 64, 48);
    LqSpriteSetScalingData(0, 0, 4, 4, 8, 8);
    EXPECT_EQ(scale_up, 1);
    size_t mark = log_mark();
    // A source width of 0 is the invalid half of this call. The height 4 -> 3 is valid, so the log
    // must name the width and not the height.
    LqSpriteSetScalingData(0, 0, 0, 4, 20, 3);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Vuvoz: LqSpriteSetScalingData: tried scaling width 0 -> 20"), std::string::npos) << log;
    EXPECT_EQ(log.find("height"), std::string::npos);
    EXPECT_EQ(scale_up, 1); // the width grows from 0
    // The earlier 4 -> 8 preparation left a count of 2 in both first entries. The 0 shows that the
    // bad axis was cleared instead of keeping old steps, and the 1 that the valid axis was still
    // filled: its first edge, 3 / 4, rounds to 1.
    EXPECT_EQ(xsteps_array[0].Count, 0);
    EXPECT_EQ(ysteps_array[0].Count, 1);
    mark = log_mark();
    SetAlphaScalingData(0, 0, 4, 4, 4, 0);
    EXPECT_NE(log_since(mark).find("Vuvoz: SetAlphaScalingData: tried scaling height 4 -> 0"), std::string::npos);
    // An empty sprite at an entry point: the warning, nothing drawn.
    const u8 row[] = {0};
    TqSprite empty = {row, 0, 1};
    mark = log_mark();
    // The three results differ: 0 for the empty sprite, though it logs a warning, -1 for a null
    // sprite and 1 for a target width of 0.
    EXPECT_EQ(LqSpriteDrawScaled(0, 0, &empty, 20, 5), 0);
    EXPECT_NE(log_since(mark).find("tried scaling width 0 -> 20"), std::string::npos);
    EXPECT_EQ(cv.count_not(0), 0);
    EXPECT_EQ(LqSpriteDrawScaled(0, 0, nullptr, 20, 5), -1);
    EXPECT_EQ(LqSpriteDrawScaled(0, 0, &empty, 0, 5), 1);
}

// A 5 x 4 sprite with a skip at a row start, between runs and a skipped
// trailing run; pixel values are distinct.
const u8 SPR[] = {
    0xFF, 3, 11, 12, 13, 0,
    5, 21, 22, 23, 24, 25, 0,
    1, 31, 0xFE, 2, 34, 35, 0,
    0xFD, 1, 44, 0,
};
// These must agree with the rows encoded in SPR: they size the decoded image and pick the last
// step entry when a draw is mirrored.
constexpr s32 SW = 5, SH = 4;

// Decodes SPR into one value per pixel, with -1 for transparent. The s16 elements keep -1 apart
// from all byte values. Row 0 becomes -1, 11, 12, 13, -1: its last column is never stored and
// keeps the initial value.
std::vector<s16> dense()
{
    std::vector<s16> img(SW * SH, -1);
    const u8 *d = SPR;
    for (s32 y = 0; y < SH; y++) {
        s32 x = 0;
        for (;;) {
            // The length byte is signed: 0 ends the row, a positive n is followed by n pixels, and
            // a negative one skips -n columns with no pixel bytes after it. So 0xFE reads as -2
            // and moves x two columns right.
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                x -= n;
                continue;
            }
            for (s32 i = 0; i < n; i++)
                img[(size_t)(y * SW + x + i)] = d[i];
            d += n;
            x += n;
        }
    }
    return img;
}

// Where a drawn value comes from: the stored pixel, the one fixed colour, or the map. REMAP and
// ALPHA give the same result in the reference, which looks both up in the map.
enum Src { STORED, ONE, REMAP, ALPHA };
// T1 and T2 differ in which value picks the row of the ghost table: the source pixel for T1, the
// background pixel for T2.
enum Op { SOLID, T1, T2 };

// One scaled drawing function under test, with what the reference needs to predict its output. The
// call member gives functions with different argument lists one signature; each wrapper ignores
// what its function doesn't take.
struct Worker {
    const char *name;
    Src src;
    Op op;
    bool up, rl;
    s32 (*call)(u8 *, s32, s32, const s32 *, const s32 *, const TqSprite *, const u8 *map, const u8 *ghost);
};

// Kept at namespace scope so that the wrappers can use it without a capture; a lambda with a
// capture would not convert to the function pointer in Worker.
const u8 COLOUR = 77;

// Makes three table rows, for the stored, one-colour and remap forms of one scale, operation and
// direction. The function names are pasted from the arguments, so a misspelt argument fails to
// compile.
#define W_STD(scale, op, dir, UP, RL, OP) \
    {"LqSpriteDrawUsingScaling" #scale "Data" #op #dir, STORED, OP, UP, RL, \
        [](u8 *o, s32 p, s32 h, const s32 *x, const s32 *y, const TqSprite *s, const u8 *, const u8 *g) { \
            (void)g; \
            return LqSpriteDrawUsingScaling##scale##Data##op##dir(o, p, h, x, y, s LQ_GHOST_ARG_##op); \
        }}, \
    {"LqSpriteDrawOneColourUsingScaling" #scale "Data" #op #dir, ONE, OP, UP, RL, \
        [](u8 *o, s32 p, s32 h, const s32 *x, const s32 *y, const TqSprite *s, const u8 *, const u8 *g) { \
            (void)g; \
            return LqSpriteDrawOneColourUsingScaling##scale##Data##op##dir(o, p, h, x, y, s, COLOUR \
                LQ_GHOST_ARG_##op); \
        }}, \
    {"LqSpriteDrawRemapUsingScaling" #scale "Data" #op #dir, REMAP, OP, UP, RL, \
        [](u8 *o, s32 p, s32 h, const s32 *x, const s32 *y, const TqSprite *s, const u8 *m, const u8 *g) { \
            (void)g; \
            return LqSpriteDrawRemapUsingScaling##scale##Data##op##dir(o, p, h, x, y, s, m LQ_GHOST_ARG_##op); \
        }}
#define LQ_GHOST_ARG_Solid
// The comma belongs to the expansion, so the solid workers, whose macro is empty, get no trailing
// argument.
#define LQ_GHOST_ARG_Trans1 , g
#define LQ_GHOST_ARG_Trans2 , g
// Six combinations of operation and direction, three rows each: 18 workers per scale.
#define W_SCALE(scale, UP) \
    W_STD(scale, Solid, LR, UP, false, SOLID), W_STD(scale, Solid, RL, UP, true, SOLID), \
    W_STD(scale, Trans1, LR, UP, false, T1), W_STD(scale, Trans1, RL, UP, true, T1), \
    W_STD(scale, Trans2, LR, UP, false, T2), W_STD(scale, Trans2, RL, UP, true, T2)
// The variable arguments are pasted straight after the sprite, so a call passes an empty argument
// first: ", , m" leaves ", m" here, and a worker without a table passes nothing.
#define W_SUB(n, SRC, OP, UP, RL, ...) \
    {"LqSpriteDrawRemapUsingScaling" #n, SRC, OP, UP, RL, \
        [](u8 *o, s32 p, s32 h, const s32 *x, const s32 *y, const TqSprite *s, const u8 *m, const u8 *g) { \
            (void)m, (void)g; \
            return LqSpriteDrawRemapUsingScaling##n(o, p, h, x, y, s __VA_ARGS__); \
        }}

const Worker WORKERS[] = {
    W_SCALE(Up, true),
    W_SCALE(Down, false),
    W_SUB(Sub1, ALPHA, SOLID, true, true, , m), W_SUB(Sub2, ALPHA, SOLID, true, false, , m),
    W_SUB(Sub3, STORED, T1, true, true, , g), W_SUB(Sub4, STORED, T1, true, false, , g),
    W_SUB(Sub5, STORED, SOLID, true, true), W_SUB(Sub6, STORED, SOLID, true, false),
    W_SUB(Sub7, ALPHA, SOLID, false, true, , m), W_SUB(Sub08, ALPHA, SOLID, false, false, , m),
    W_SUB(Sub09, STORED, T1, false, true, , g), W_SUB(Sub10, STORED, T1, false, false, , g),
    W_SUB(Sub11, STORED, SOLID, false, true), W_SUB(Sub12, STORED, SOLID, false, false),
};
// Two scales of 18 workers plus the 12 numbered ones make 48. The minimum number of checks at the
// end of the reference test uses the same figure.
static_assert(sizeof(WORKERS) / sizeof(WORKERS[0]) == 48);

// Neighbouring cells differ by 7 across and 13 down, modulo 256, so a misplaced pixel or a blend
// with the wrong background cell shows up.
u8 background(s32 x, s32 y)
{
    return (u8)(x * 7 + y * 13 + 1);
}

TEST(ScaledWorkers, MatchTheReferenceScaler)
{
    const std::vector<u8> ghost = encoding_ghost_table();
    u8 map[256];
    for (int i = 0; i < 256; i++)
        map[i] = (u8)(255 - i);
    const std::vector<s16> img = dense();
    const TqSprite spr = {SPR, SW, SH};
    // The window lies well inside the screen, leaving a margin on all sides where stray writes
    // land in memory that is compared.
    const s32 SCR_W = 48, SCR_H = 40, WX = 12, WY = 10, WW = 20, WH = 16;
    struct Size {
        // Both axes shrink, width alone shrinks, both grow, and width grows while height shrinks.
        // Growth on either axis calls for the Up workers, so the last size skips the Down ones.
        s32 w, h;
    } sizes[] = {{3, 3}, {2, 4}, {11, 9}, {13, 3}};
    int checked = 0;
    for (const Worker &wk : WORKERS) {
        for (const Size &sz : sizes) {
            const bool grows = sz.w > SW || sz.h > SH;
            if (!wk.up && grows)
                continue; // Down workers serve only shrinking preparations
            // The positions push the box over the window's edges: at -8 a box 3 wide lies wholly
            // to the left, and at 8 one 13 wide ends one column past the 20 visible ones.
            for (s32 pos = -8; pos <= 8; pos++) {
                for (int mirror_y = 0; mirror_y < 2; mirror_y++) {
                    DrawCanvas cv(SCR_W, SCR_H, WX, WY, WW, WH);
                    for (s32 y = 0; y < SCR_H; y++)
                        for (s32 x = 0; x < SCR_W; x++)
                            cv.screen[y * SCR_W + x] = background(x, y);
                    const s32 px = pos, py = (pos * 5) / 3 + 2;
                    LqSpriteSetScalingData(px, py, SW, SH, sz.w, sz.h);
                    const s32 *xs = &xsteps_array[0].Start, *ys = &ysteps_array[0].Start;
                    // The step arrays are read as flat pairs, so the last column's Start is at
                    // index 2 * (SW - 1) = 8. Right-to-left workers begin there and walk the pairs
                    // backwards.
                    const s32 *xf = wk.rl ? xs + 2 * (SW - 1) : xs;
                    const s32 *yf = mirror_y ? ys + 2 * (SH - 1) : ys;
                    // A mirrored draw starts at the last cell of its first entry, Start + Count -
                    // 1. For an empty entry at 0 this is -1, which the window's offset still keeps
                    // inside the screen.
                    const s32 row = yf[0] + (mirror_y ? yf[1] - 1 : 0);
                    const s32 col = xf[0] + (wk.rl ? xf[1] - 1 : 0);
                    u8 *out = lqDisplay.GraphicsWindowPtr + row * SCR_W + col;
                    // Vertical mirroring needs no worker of its own: the row steps are taken from
                    // the far end and the negative line length moves the output upwards.
                    wk.call(out, mirror_y ? -SCR_W : SCR_W, SCR_H - WY, xf, yf, &spr, map, ghost.data());
                    // The reference: every opaque source pixel fills the cells
                    // of its column's and row's entries.
                    std::vector<u8> want(SCR_W * SCR_H);
                    for (s32 y = 0; y < SCR_H; y++)
                        for (s32 x = 0; x < SCR_W; x++)
                            want[(size_t)(y * SCR_W + x)] = background(x, y);
                    for (s32 r = 0; r < SH; r++) {
                        for (s32 c = 0; c < SW; c++) {
                            const s16 p = img[(size_t)(r * SW + c)];
                            if (p < 0)
                                continue;
                            // Mirroring takes the entry from the opposite end, while the pixel
                            // still comes from its stored column. The target cells stay the same
                            // and their contents are reversed.
                            const TqScaleStep xe = xsteps_array[wk.rl ? SW - 1 - c : c];
                            const TqScaleStep ye = ysteps_array[mirror_y ? SH - 1 - r : r];
                            // Down workers use an entry as a yes or no. Shrinking 5 columns to 3
                            // gives counts 1, 0, 1, 0, 1, so stored columns 1 and 3 disappear.
                            const s32 xn = wk.up ? xe.Count : std::min(xe.Count, 1);
                            const s32 yn = wk.up ? ye.Count : std::min(ye.Count, 1);
                            const u8 v = (wk.src == STORED) ? (u8)p
                                : (wk.src == ONE)           ? COLOUR
                                                            : map[p];
                            for (s32 yy = ye.Start; yy < ye.Start + yn; yy++)
                                for (s32 xx = xe.Start; xx < xe.Start + xn; xx++) {
                                    // Step entries count from the window's corner, the compared
                                    // image from the screen's, hence the added offsets.
                                    u8 &d = want[(size_t)((yy + WY) * SCR_W + xx + WX)];
                                    d = (wk.op == SOLID) ? v
                                        : (wk.op == T1)  ? ghost[(size_t)v * 256 + d]
                                                         : ghost[(size_t)d * 256 + v];
                                }
                        }
                    }
                    ASSERT_TRUE(cv.guards_intact()) << wk.name;
                    // The whole screen is compared, margin included, so a write outside the window
                    // fails as surely as a wrong pixel inside it.
                    for (s32 i = 0; i < SCR_W * SCR_H; i++)
                        ASSERT_EQ(cv.screen[i], want[(size_t)i])
                            << wk.name << " size " << sz.w << "x" << sz.h << " at " << px << "," << py
                            << " mirror_y " << mirror_y << " pixel " << i % SCR_W << "," << i / SCR_W;
                    checked++;
                }
            }
        }
    }
    // Guards against loops that skip too much: the 24 Up workers run 4 sizes and the 24 Down ones
    // 2, at 34 placements each, 4896 checks in all.
    EXPECT_GT(checked, 48 * 34);
}

TEST(ScaledSprites, FadedUsesTheFadeRowOfTheStepModulo64)
{
    DrawCanvas cv(32, 32, 0, 0, 32, 32);
    std::vector<u8> fade(64 * 256);
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < 256; c++)
            fade[(size_t)(row * 256 + c)] = (u8)(row * 3 + c);
    lqDisplay.FadeTable = fade.data();
    // Past the table's 64 rows on purpose: 70 modulo 64 selects row 6.
    lqDisplay.FadeStep = 70;
    lqDisplay.DrawFlags = DRAW_FADED;
    const TqSprite spr = {SPR, SW, SH};
    EXPECT_EQ(LqSpriteDrawScaled(0, 0, &spr, 10, 8), 0);
    // Row 1 of the doubled sprite starts at y = 2 with pixel 21, and fade row 6 turns it into 6 *
    // 3 + 21 = 39.
    EXPECT_EQ(cv.win(0, 2), (u8)(6 * 3 + 21));
    EXPECT_EQ(lqSpriteReMapPtr, fade.data() + 6 * 256);
    // The table is a local vector, so the shared display state must let go of it before the test
    // returns.
    lqDisplay.FadeTable = nullptr;
}

TEST(ScaledSprites, MirroredEnlargedSpriteStartsAtTheRightEnd)
{
    DrawCanvas cv(32, 32, 2, 2, 28, 28);
    lqDisplay.DrawFlags = DRAW_MIRROR_X;
    const TqSprite spr = {SPR, SW, SH};
    LqSpriteDrawScaled(1, 1, &spr, 10, 8);
    // The box covers x 1 to 10, two cells per stored column, and sprite row 1 begins at y = 1 + 2
    // = 3. Pixel 21 therefore fills 9 and 10, and 25 the left end.
    EXPECT_EQ(cv.win(10, 3), 21); // first stored column at the box's right end
    EXPECT_EQ(cv.win(9, 3), 21);
    EXPECT_EQ(cv.win(1, 3), 25);
    EXPECT_TRUE(cv.guards_intact());
}

// A frame of two 5 x 4 parts side by side (the right one at offset 5).
TEST(ShadowedFrames, PartsMeetAndKeepTheirPlaces)
{
    DrawCanvas cv(64, 32, 0, 0, 64, 32);
    u8 alpha[256];
    for (int i = 0; i < 256; i++)
        alpha[i] = (u8)(i + 100);
    lqSpriteReMapPtr = alpha;
    const TqSprite spr = {SPR, SW, SH};
    // Full rows of 10 and 20 columns: row 1 of the sprite is full.
    SetAlphaScalingData(4, 0, 10, 4, 20, 8);
    DrawSpriteWthShadowUsingScalingData(0, 0, &spr);
    DrawSpriteWthShadowUsingScalingData(5, 0, &spr);
    // The frame is prepared as a whole, 10 columns to 20 from x = 4, and each part picks its
    // entries by its offset. The left part's last column fills frame cells 8 and 9, and the right
    // part begins at 5 * 2 = 10 with no gap.
    EXPECT_EQ(cv.win(4 + 9, 2), 25);
    EXPECT_EQ(cv.win(4 + 10, 2), 21); // the right part starts at column 10 of the frame
    EXPECT_EQ(cv.win(4 + 19, 2), 25);
    EXPECT_EQ(cv.win(4 + 20, 2), 0);
    // Both translucency flags: the alpha kind.
    cv.clear(0);
    lqDisplay.DrawFlags = DRAW_TRANS1 | DRAW_TRANS2;
    DrawSpriteWthShadowUsingScalingData(5, 0, &spr);
    // The remap table adds 100, so pixel 21 comes out as 121.
    EXPECT_EQ(cv.win(4 + 10, 2), 121);
    // Mirrored: the part stays in its place, its pixels reversed.
    cv.clear(0);
    lqDisplay.DrawFlags = DRAW_MIRROR_X;
    DrawSpriteWthShadowUsingScalingData(5, 0, &spr);
    EXPECT_EQ(cv.win(4 + 10, 2), 25);
    EXPECT_EQ(cv.win(4 + 19, 2), 21);
    EXPECT_EQ(cv.win(4 + 9, 2), 0);
    EXPECT_EQ(cv.win(4 + 20, 2), 0);
    // Prepared at x < 0: entries left of the window draw nothing there.
    cv.clear(0);
    lqDisplay.DrawFlags = 0;
    SetAlphaScalingData(-10, 0, 10, 4, 20, 8);
    DrawSpriteWthShadowUsingScalingData(0, 0, &spr);
    EXPECT_EQ(cv.count_not(0), 0);
    DrawSpriteWthShadowUsingScalingData(5, 0, &spr);
    // The frame covers -10 to 9, so the left part falls wholly outside and the right one starts
    // exactly at the window's first column.
    EXPECT_EQ(cv.win(0, 2), 21);
    EXPECT_TRUE(cv.guards_intact());
    lqSpriteReMapPtr = nullptr;
}

TEST(ShadowedFrames, PartsPastTheFrameDrawOnlyTheirInsideColumns)
{
    DrawCanvas cv(64, 32, 0, 0, 64, 32);
    u8 alpha[256] = {};
    lqSpriteReMapPtr = alpha;
    const TqSprite spr = {SPR, SW, SH};
    // A stale, wider preparation first: its entries must not be used.
    SetAlphaScalingData(0, 0, 40, 8, 40, 8);
    SetAlphaScalingData(0, 0, 7, 3, 14, 6);
    // The part covers frame columns 4 to 8 and rows 1 to 4, of which the 7 x 3 frame holds three
    // columns and two rows. Its row 1 lands on frame row 2, at y = 4, and shows 21, 22, 23 from x
    // = 8 to 13.
    EXPECT_EQ(DrawSpriteWthShadowUsingScalingData(4, 1, &spr), 1);
    // Frame columns 4..6 and rows 1..2 exist; the part's others do not.
    EXPECT_EQ(cv.win(8, 4), 21);
    EXPECT_EQ(cv.win(13, 4), 23);
    EXPECT_EQ(cv.win(14, 4), 0);
    EXPECT_EQ(cv.win(8, 3), 0); // row 2's 31 through a stale entry
    // Each source pixel covers 2 x 2 cells: part row 0 has two opaque pixels among its three
    // visible columns, giving 8 cells, and part row 1 has three, giving 12.
    EXPECT_EQ(cv.count_not(0), 2 * 2 * 2 + 6 * 2);
    EXPECT_EQ(DrawSpriteWthShadowUsingScalingData(-3, -1, &spr), 1);
    EXPECT_EQ(cv.win(0, 0), 24); // part column 3, row 1 at frame (0, 0)
    // An offset far beyond the frame must return like a partly visible part, without looking up
    // steps at that index.
    EXPECT_EQ(DrawSpriteWthShadowUsingScalingData(100000, 100000, &spr), 1);
    EXPECT_EQ(DrawSpriteWthShadowUsingScalingData(0, 0, nullptr), -1);
    EXPECT_TRUE(cv.guards_intact());
    lqSpriteReMapPtr = nullptr;
}

} // namespace

::testing::Environment *const sprscale_env = add_temp_dir_log_env("sprscale");
