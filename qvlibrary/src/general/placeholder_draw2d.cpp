// Stand-in for the parts of the 2D raster graphics still to be written: the
// scaled sprite step tables, text in a small built-in look through the text
// windows.
#include <cstring>

#include "lqdraw.h"
#include "lqscreen.h"

// Draws scaled run-length sprites and small fixed-cell text into 8-bit pixel buffers. For a
// sprite, one step table for the columns and one for the rows must be filled first; the drawer
// then takes the opaque runs of each row and repeats every pixel over the block its two table
// entries give. Text takes a separate path: each character is looked up as a pattern of 15 cells,
// and the set cells go through a clipped pixel write to the work screen. That path depends on the
// shared display state (buffer, size, colour) and on the two text windows, so these must be set
// before drawing.
u8 *render_ghost;

/******************************************************************************/
// Pixels

// Absolute work-screen pixel, clipped to the rectangle [cx1,cx2) x [cy1,cy2).
struct ClipRect {
    s32 x1, y1, x2, y2;
};

// The limits are read from the display on each call, so a change of its size takes effect with the
// next text drawn.
static ClipRect work_screen_clip(void)
{
    return ClipRect{0, 0, lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight};
}

static inline void put_pixel_abs(const ClipRect &c, s32 x, s32 y, u8 colour)
{
    // The test has to come before the index: a negative y cast to size_t would turn into a huge
    // offset.
    if (x < c.x1 || x >= c.x2 || y < c.y1 || y >= c.y2)
        return;
    lqDisplay.WScreen[(size_t)y * lqDisplay.GraphicsScreenWidth + x] = colour;
}

// Walks a run-length sprite row by row, handing every opaque run (column,
// row, pixels, length) to the visitor. Runs are cut at the sprite width.
template <typename Visit>
static void sprite_runs(const TqSprite *spr, Visit visit)
{
    const u8 *d = spr->Data;
    for (s32 row = 0; row < spr->Height; row++) {
        s32 col = 0;
        for (;;) {
            // The count byte is signed: 0 ends the row, a negative value skips columns, a positive
            // one is followed by that many pixels. A byte of 0xFD reads as -3 and moves col three
            // to the right.
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                col -= n;
                continue;
            }
            if (col < spr->Width) {
                // With a width of 10, a run of 5 at column 8 is passed on as 2 pixels. The data
                // pointer still moves over all 5 below, or the next count would be read out of
                // pixel data.
                s32 len = (col + n > spr->Width) ? spr->Width - col : n;
                visit(col, row, d, len);
            }
            d += n;
            col += n;
        }
    }
}

/******************************************************************************/
// Scaled sprite step tables

static s32 scaling_steps(s32 *steps, s32 start, s32 src, s32 dst, s32 clip, bool clipped)
{
    // src is the divisor below, so zero must be refused here. The array needs room for 2 * src
    // values, a start and a count for each source pixel.
    if (steps == nullptr || src <= 0)
        return -1;
    // Each source pixel covers dst/src destination pixels; the edges are
    // computed exactly so that the steps together cover the scaled size.
    for (s32 i = 0; i < src; i++) {
        // Each end is computed by the same formula as the next pixel's start, so rounding leaves
        // no gap or overlap. With start 10, src 4 and dst 10 the pairs are (10,2), (12,3), (15,2),
        // (17,3), together 10 pixels.
        s32 a = start + (s32)(((s64)i * dst) / src);
        s32 b = start + (s32)(((s64)(i + 1) * dst) / src);
        if (clipped) {
            if (a < 0)
                a = 0;
            if (b > clip)
                b = clip;
            if (a > clip)
                a = clip;
        }
        steps[2 * i] = a;
        // A pixel wholly outside keeps its entry with a count of 0, so the table can still be
        // indexed by source column or row. For a = -3 and b = -1, a is raised to 0 and the count
        // becomes 0.
        steps[2 * i + 1] = (b > a) ? b - a : 0;
    }
    return 1;
}

s32 LqSpriteSetScalingWidthSimpleArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth)
{
    return scaling_steps(xsteps, x, swidth, dwidth, 0, false);
}

s32 LqSpriteSetScalingWidthClippedArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth, s32 gwidth)
{
    return scaling_steps(xsteps, x, swidth, dwidth, gwidth, true);
}

s32 LqSpriteSetScalingHeightSimpleArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight)
{
    return scaling_steps(ysteps, y, sheight, dheight, 0, false);
}

s32 LqSpriteSetScalingHeightClippedArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight, s32 gheight)
{
    return scaling_steps(ysteps, y, sheight, dheight, gheight, true);
}

s32 LqSpriteDrawUsingScalingUpDataSolidLR(u8 *outbuf, s32 scanline, s32 outheight,
                                          const s32 *xstep, const s32 *ystep, const TqSprite *sprite)
{
    if (outbuf == nullptr || xstep == nullptr || ystep == nullptr || sprite == nullptr || sprite->Data == nullptr)
        return 1;
    // outbuf is the place of the first table entry, not of coordinate 0, so target positions are
    // taken relative to these two values: with x0 = 100, an entry at 106 lands 6 bytes into the
    // line.
    const s32 x0 = xstep[0];
    const s32 y0 = ystep[0];
    sprite_runs(sprite, [&](s32 col, s32 row, const u8 *px, s32 len) {
        s32 dy = ystep[2 * row];
        s32 rows = ystep[2 * row + 1];
        // outheight is compared with the row from the table, so it is a limit in the table's
        // coordinates and not a number of rows counted from outbuf.
        if (dy + rows > outheight)
            rows = outheight - dy;
        if (rows <= 0)
            return;
        u8 *line = outbuf + (ptrdiff_t)(dy - y0) * scanline;
        for (s32 r = 0; r < rows; r++, line += scanline) {
            for (s32 i = 0; i < len; i++) {
                s32 dx = xstep[2 * (col + i)];
                s32 n = xstep[2 * (col + i) + 1];
                // Columns are limited by the table alone, so it must be a clipped one when the
                // sprite can cross the side of the target. A count of 0 also occurs when
                // shrinking, where several source pixels share one column.
                if (n > 0)
                    memset(line + (dx - x0), px[i], n);
            }
        }
    });
    return 1;
}

/******************************************************************************/
// Text: a 3 x 5 font in 4 x 6 cells

static constexpr s32 FONT_CELL_W = 4;
// One row more than a glyph has, as the cell is one column wider; this leaves the gap between
// lines and between letters.
static constexpr s32 FONT_CELL_H = 6;

// Rows of each glyph, '#' set; characters 32..95 (letters are shown as
// capitals, 96..126 map onto the glyphs below or onto their own).
static const char *const font_glyphs[] = {
    "..............." /*   */, ".#..#..#.....#." /* ! */, "#.##.#........." /* " */,
    "#.####.####.#.#" /* # */, ".###.#.#.###.#." /* $ */, "#....#.#.#....#" /* % */,
    ".#.#.#.#.#.####" /* & */, ".#..#.........." /* ' */, "..#.#.#.#...#.." /* ( */,
    "#...#...#.#.#.." /* ) */, "#.#.#.#.#.#...." /* * */, "....#.###.#...." /* + */,
    "..........#.#.." /* , */, "......###......" /* - */, "............#.." /* . */,
    "..#..#.#.#..#.." /* / */, "####.##.##.####" /* 0 */, ".#.##..#..#.###" /* 1 */,
    "###..#####..###" /* 2 */, "###..####..####" /* 3 */, "#.##.####..#..#" /* 4 */,
    "####..###..####" /* 5 */, "####..####.####" /* 6 */, "###..#..#..#..#" /* 7 */,
    "####.#####.####" /* 8 */, "####.####..####" /* 9 */, "....#.....#...." /* : */,
    "....#.....#.#.." /* ; */, "..#.#.#...#...#" /* < */, "...###...###..." /* = */,
    "#...#...#.#.#.." /* > */, "###..#.#.....#." /* ? */, "####.####..###." /* @ */,
    ".#.#.####.##.##" /* A */, "##.#.###.#.###." /* B */, ".###..#..#...##" /* C */,
    "##.#.##.##.###." /* D */, "####..###..####" /* E */, "####..###..#..." /* F */,
    ".###..#.##.#.##" /* G */, "#.##.####.##.##" /* H */, "###.#..#..#.###" /* I */,
    "..#..#..##.#.#." /* J */, "#.##.###.#.##.#" /* K */, "#..#..#..#..###" /* L */,
    "#.#####.##.##.#" /* M */, "##.#.##.##.##.#" /* N */, ".#.#.##.##.#.#." /* O */,
    "##.#.###.#..#.." /* P */, ".#.#.##.##.#.##" /* Q */, "##.#.###.#.##.#" /* R */,
    ".###...#...###." /* S */, "###.#..#..#..#." /* T */, "#.##.##.##.####" /* U */,
    "#.##.##.##.#.#." /* V */, "#.##.##.######." /* W */, "#.##.#.#.#.##.#" /* X */,
    "#.##.#.#..#..#." /* Y */, "###..#.#.#..###" /* Z */, "##.#..#..#..##." /* [ */,
    "#..#...#...#..#" /* \ */, ".##..#..#..#.##" /* ] */, ".#.#.#........." /* ^ */,
    "............###" /* _ */,
};
static constexpr s32 FONT_FIRST = 32;
static constexpr s32 FONT_COUNT = (s32)(sizeof(font_glyphs) / sizeof(font_glyphs[0]));

static const char *font_glyph(u8 ch)
{
    // Folding comes before the range test because 'a' (97) would give index 65, past the last of
    // the 64 glyphs.
    if (ch >= 'a' && ch <= 'z')
        ch = (u8)(ch - 'a' + 'A');
    switch (ch) {
    case '`': ch = '\''; break;
    case '{': ch = '('; break;
    case '}': ch = ')'; break;
    case '|': ch = '!'; break;
    case '~': ch = '-'; break;
    default: break;
    }
    s32 i = (s32)ch - FONT_FIRST;
    // Control codes give a negative index and codes from 127 up one past the table; both are shown
    // as a question mark.
    if (i < 0 || i >= FONT_COUNT)
        return font_glyphs['?' - FONT_FIRST];
    return font_glyphs[i];
}

// The longest line counts, with the blank column after its last character included: "AB\nC" gives
// 8, an empty string 0.
s32 LqTextStringWidth(const char *text)
{
    if (text == nullptr)
        return 0;
    s32 best = 0, cur = 0;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n') {
            cur = 0;
            continue;
        }
        cur += FONT_CELL_W;
        if (cur > best)
            best = cur;
    }
    return best;
}

s32 LqTextStringHeight(const char *text)
{
    if (text == nullptr)
        return 0;
    // Counting starts at one, so an empty string is still 6 rows high and a trailing newline adds
    // another 6.
    s32 lines = 1;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n')
            lines++;
    }
    return lines * FONT_CELL_H;
}

// The position is measured from the justify window, while the clip window decides what is visible.
// The result is -1 when there is no text or no buffer, otherwise 1, even if all pixels were
// clipped away.
s32 LqTextDraw(s32 x, s32 y, const char *text)
{
    if (text == nullptr || lqDisplay.WScreen == nullptr)
        return -1;
    ClipRect c = work_screen_clip();
    const TqGraphicsWindow &cw = lqTextClipWindow;
    ClipRect tw{cw.X, cw.Y, cw.X + cw.Width, cw.Y + cw.Height};
    // The limits are only ever narrowed, so a clip window larger than the screen cannot let a
    // pixel out of the buffer. If the two do not overlap, a lower limit reaches or passes its
    // upper one and no pixel passes the test.
    if (tw.x1 > c.x1) c.x1 = tw.x1;
    if (tw.y1 > c.y1) c.y1 = tw.y1;
    if (tw.x2 < c.x2) c.x2 = tw.x2;
    if (tw.y2 < c.y2) c.y2 = tw.y2;
    s32 cx = lqTextJustifyWindow.X + x;
    s32 cy = lqTextJustifyWindow.Y + y;
    u8 colour = lqDisplay.DrawColour;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n') {
            cx = lqTextJustifyWindow.X + x;
            cy += FONT_CELL_H;
            continue;
        }
        const char *g = font_glyph((u8)*p);
        for (s32 r = 0; r < 5; r++)
            for (s32 k = 0; k < 3; k++)
                if (g[r * 3 + k] == '#')
                    put_pixel_abs(c, cx + k, cy + r, colour);
        cx += FONT_CELL_W;
    }
    return 1;
}
