// Stand-in for the 2D raster graphics until that subsystem is written: the
// least drawing the base library and the game host need (boxes, lines,
// circles, run-length sprites, the scaled sprite step tables, text in a small
// built-in font, graphics window store/load).
// Coordinates are relative to the graphics window, whose rectangle clips all
// drawing but draw_b_line's (which is clipped to the work screen only).
#include <cstring>

#include "lqdraw.h"
#include "lqscreen.h"

u8 *render_ghost;

/******************************************************************************/
// Pixels

// A pixel of the given colour over the destination, through the ghost table
// when a translucency flag is set.
static inline u8 blend_pixel(u8 colour, u8 dst)
{
    const u8 *ghost = lqDisplay.GhostTable;
    if (ghost == nullptr)
        return colour;
    if (lqDisplay.DrawFlags & LQ_DF_TRANSPAR4)
        return ghost[(colour << 8) | dst];
    if (lqDisplay.DrawFlags & LQ_DF_TRANSPAR8)
        return ghost[(dst << 8) | colour];
    return colour;
}

// Absolute work-screen pixel, clipped to the rectangle [cx1,cx2) x [cy1,cy2).
struct ClipRect {
    s32 x1, y1, x2, y2;
};

static ClipRect graphics_window_clip(void)
{
    ClipRect c;
    c.x1 = lqDisplay.GraphicsWindowX;
    c.y1 = lqDisplay.GraphicsWindowY;
    c.x2 = c.x1 + lqDisplay.GraphicsWindowWidth;
    c.y2 = c.y1 + lqDisplay.GraphicsWindowHeight;
    if (c.x1 < 0) c.x1 = 0;
    if (c.y1 < 0) c.y1 = 0;
    if (c.x2 > lqDisplay.GraphicsScreenWidth) c.x2 = lqDisplay.GraphicsScreenWidth;
    if (c.y2 > lqDisplay.GraphicsScreenHeight) c.y2 = lqDisplay.GraphicsScreenHeight;
    return c;
}

static ClipRect work_screen_clip(void)
{
    return ClipRect{0, 0, lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight};
}

static inline void put_pixel_abs(const ClipRect &c, s32 x, s32 y, u8 colour)
{
    if (x < c.x1 || x >= c.x2 || y < c.y1 || y >= c.y2)
        return;
    u8 *p = lqDisplay.WScreen + (size_t)y * lqDisplay.GraphicsScreenWidth + x;
    *p = blend_pixel(colour, *p);
}

static void hline_abs(const ClipRect &c, s32 x1, s32 x2, s32 y, u8 colour)
{
    if (y < c.y1 || y >= c.y2)
        return;
    if (x1 > x2) { s32 t = x1; x1 = x2; x2 = t; }
    if (x1 < c.x1) x1 = c.x1;
    if (x2 >= c.x2) x2 = c.x2 - 1;
    if (x1 > x2)
        return;
    u8 *p = lqDisplay.WScreen + (size_t)y * lqDisplay.GraphicsScreenWidth + x1;
    if (!(lqDisplay.DrawFlags & (LQ_DF_TRANSPAR4 | LQ_DF_TRANSPAR8)) || lqDisplay.GhostTable == nullptr) {
        memset(p, colour, x2 - x1 + 1);
        return;
    }
    for (s32 x = x1; x <= x2; x++, p++)
        *p = blend_pixel(colour, *p);
}

s32 LqDrawPixel(s32 x, s32 y, u8 colour)
{
    if (lqDisplay.WScreen == nullptr)
        return -1;
    put_pixel_abs(graphics_window_clip(), x + lqDisplay.GraphicsWindowX, y + lqDisplay.GraphicsWindowY, colour);
    return 1;
}

/******************************************************************************/
// Lines, boxes, circles

static void line_abs(const ClipRect &c, s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    s32 dx = (x2 > x1) ? x2 - x1 : x1 - x2;
    s32 dy = (y2 > y1) ? y1 - y2 : y2 - y1;
    s32 sx = (x1 < x2) ? 1 : -1;
    s32 sy = (y1 < y2) ? 1 : -1;
    s32 err = dx + dy;
    // A line far outside the clip rectangle costs its length in steps only;
    // bound it so that a wild coordinate cannot hang the program.
    for (s32 n = 0; n < 65536; n++) {
        put_pixel_abs(c, x1, y1, colour);
        if (x1 == x2 && y1 == y2)
            break;
        s32 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

s32 draw_b_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    if (lqDisplay.WScreen == nullptr)
        return -1;
    line_abs(work_screen_clip(), x1, y1, x2, y2, colour);
    return 1;
}

s32 LqDrawLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    if (lqDisplay.WScreen == nullptr)
        return -1;
    s32 ox = lqDisplay.GraphicsWindowX, oy = lqDisplay.GraphicsWindowY;
    line_abs(graphics_window_clip(), x1 + ox, y1 + oy, x2 + ox, y2 + oy, colour);
    return 1;
}

s32 LqDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour)
{
    if (width <= 0 || height <= 0)
        return -1;
    if (lqDisplay.WScreen == nullptr)
        return -1;
    ClipRect c = graphics_window_clip();
    s32 x1 = x + lqDisplay.GraphicsWindowX;
    s32 y1 = y + lqDisplay.GraphicsWindowY;
    s32 x2 = x1 + width - 1;
    s32 y2 = y1 + height - 1;
    if (lqDisplay.DrawFlags & LQ_DF_OUTLINE) {
        hline_abs(c, x1, x2, y1, colour);
        if (y2 != y1)
            hline_abs(c, x1, x2, y2, colour);
        for (s32 yy = y1 + 1; yy < y2; yy++) {
            put_pixel_abs(c, x1, yy, colour);
            if (x2 != x1)
                put_pixel_abs(c, x2, yy, colour);
        }
        return 1;
    }
    if (y1 < c.y1) y1 = c.y1;
    if (y2 >= c.y2) y2 = c.y2 - 1;
    for (s32 yy = y1; yy <= y2; yy++)
        hline_abs(c, x1, x2, yy, colour);
    return 1;
}

s32 LqDrawCircle(s32 x, s32 y, s32 radius, u8 colour)
{
    if (lqDisplay.WScreen == nullptr || radius < 0)
        return -1;
    ClipRect c = graphics_window_clip();
    s32 cx = x + lqDisplay.GraphicsWindowX;
    s32 cy = y + lqDisplay.GraphicsWindowY;
    if (!(lqDisplay.DrawFlags & LQ_DF_OUTLINE)) {
        // Filled: one span per row, so translucent fills blend each pixel once.
        for (s32 dy = -radius; dy <= radius; dy++) {
            s32 rest = radius * radius - dy * dy;
            s32 half = 0;
            while ((half + 1) * (half + 1) <= rest)
                half++;
            hline_abs(c, cx - half, cx + half, cy + dy, colour);
        }
        return 1;
    }
    s32 px = radius, py = 0, err = 1 - radius;
    while (px >= py) {
        const s32 pts[8][2] = {{px, py}, {py, px}, {-py, px}, {-px, py},
                               {-px, -py}, {-py, -px}, {py, -px}, {px, -py}};
        for (const auto &p : pts)
            put_pixel_abs(c, cx + p[0], cy + p[1], colour);
        py++;
        if (err < 0) {
            err += 2 * py + 1;
        } else {
            px--;
            err += 2 * (py - px) + 1;
        }
    }
    return 1;
}

/******************************************************************************/
// Graphics window store and load

s32 LqScreenStoreGraphicsWindow(TqGraphicsWindow *gwin)
{
    if (gwin == nullptr)
        return -1;
    gwin->Ptr = lqDisplay.GraphicsWindowPtr;
    gwin->X = lqDisplay.GraphicsWindowX;
    gwin->Y = lqDisplay.GraphicsWindowY;
    gwin->Width = lqDisplay.GraphicsWindowWidth;
    gwin->Height = lqDisplay.GraphicsWindowHeight;
    return 1;
}

s32 LqScreenLoadGraphicsWindow(const TqGraphicsWindow *gwin)
{
    if (gwin == nullptr)
        return -1;
    return LqScreenSetGraphicsWindow(gwin->X, gwin->Y, gwin->Width, gwin->Height);
}

/******************************************************************************/
// Sprites

// Walks a run-length sprite row by row, handing every opaque run (column,
// row, pixels, length) to the visitor. Runs are cut at the sprite width, so a
// malformed row cannot carry drawing past the sprite's box.
template <typename Visit>
static void sprite_runs(const TqSprite *spr, Visit visit)
{
    const u8 *d = spr->Data;
    for (s32 row = 0; row < spr->SHeight; row++) {
        s32 col = 0;
        for (;;) {
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                col -= n;
                continue;
            }
            if (col < spr->SWidth) {
                s32 len = (col + n > spr->SWidth) ? spr->SWidth - col : n;
                visit(col, row, d, len);
            }
            d += n;
            col += n;
        }
    }
}

static s32 sprite_draw_mapped(s32 x, s32 y, const TqSprite *spr, const u8 *cmap)
{
    if (spr == nullptr || spr->Data == nullptr || spr->SWidth == 0 || spr->SHeight == 0)
        return -1;
    if (lqDisplay.WScreen == nullptr)
        return -1;
    ClipRect c = graphics_window_clip();
    s32 ox = x + lqDisplay.GraphicsWindowX;
    s32 oy = y + lqDisplay.GraphicsWindowY;
    if (ox >= c.x2 || oy >= c.y2 || ox + spr->SWidth <= c.x1 || oy + spr->SHeight <= c.y1)
        return -2;
    bool flip = (lqDisplay.DrawFlags & LQ_DF_FLIP_HORIZ) != 0;
    sprite_runs(spr, [&](s32 col, s32 row, const u8 *px, s32 len) {
        s32 yy = oy + row;
        if (yy < c.y1 || yy >= c.y2)
            return;
        u8 *line = lqDisplay.WScreen + (size_t)yy * lqDisplay.GraphicsScreenWidth;
        for (s32 i = 0; i < len; i++) {
            s32 xx = flip ? ox + spr->SWidth - 1 - (col + i) : ox + col + i;
            if (xx < c.x1 || xx >= c.x2)
                continue;
            u8 colour = px[i];
            if (cmap != nullptr)
                colour = cmap[colour];
            line[xx] = blend_pixel(colour, line[xx]);
        }
    });
    return 1;
}

s32 LqSpriteDraw(s32 x, s32 y, const TqSprite *spr)
{
    return sprite_draw_mapped(x, y, spr, nullptr);
}

s32 LqSpriteDrawRemap(s32 x, s32 y, const TqSprite *spr, const u8 *cmap)
{
    return sprite_draw_mapped(x, y, spr, cmap);
}

/******************************************************************************/
// Scaled sprite step tables

static s32 scaling_steps(s32 *steps, s32 start, s32 src, s32 dst, s32 clip, bool clipped)
{
    if (steps == nullptr || src <= 0)
        return -1;
    // Each source pixel covers dst/src destination pixels; the edges are
    // computed exactly so that the steps together cover the scaled size.
    for (s32 i = 0; i < src; i++) {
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
    const s32 x0 = xstep[0];
    const s32 y0 = ystep[0];
    sprite_runs(sprite, [&](s32 col, s32 row, const u8 *px, s32 len) {
        s32 dy = ystep[2 * row];
        s32 rows = ystep[2 * row + 1];
        if (dy + rows > outheight)
            rows = outheight - dy;
        if (rows <= 0)
            return;
        u8 *line = outbuf + (ptrdiff_t)(dy - y0) * scanline;
        for (s32 r = 0; r < rows; r++, line += scanline) {
            for (s32 i = 0; i < len; i++) {
                s32 dx = xstep[2 * (col + i)];
                s32 n = xstep[2 * (col + i) + 1];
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
    if (i < 0 || i >= FONT_COUNT)
        return font_glyphs['?' - FONT_FIRST];
    return font_glyphs[i];
}

static s32 text_win_x, text_win_y, text_win_w, text_win_h;

s32 LqTextSetWindow(s32 x, s32 y, s32 width, s32 height)
{
    text_win_x = x;
    text_win_y = y;
    text_win_w = width;
    text_win_h = height;
    return 1;
}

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
    s32 lines = 1;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n')
            lines++;
    }
    return lines * FONT_CELL_H;
}

s32 LqTextDraw(s32 x, s32 y, const char *text)
{
    if (text == nullptr || lqDisplay.WScreen == nullptr)
        return -1;
    ClipRect c = work_screen_clip();
    ClipRect tw{text_win_x, text_win_y, text_win_x + text_win_w, text_win_y + text_win_h};
    if (tw.x1 > c.x1) c.x1 = tw.x1;
    if (tw.y1 > c.y1) c.y1 = tw.y1;
    if (tw.x2 < c.x2) c.x2 = tw.x2;
    if (tw.y2 < c.y2) c.y2 = tw.y2;
    s32 cx = text_win_x + x;
    s32 cy = text_win_y + y;
    u8 colour = lqDisplay.DrawColour;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n') {
            cx = text_win_x + x;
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
