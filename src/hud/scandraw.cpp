// The scanner's drawing: the map bitmap rotated and zoomed into the screen
// box one row at a time (solid for the briefing, translucent in the HUD),
// the blips with their rings, the arcs, the people and vehicles as blinking
// marks, the arrow and the frame; and the ground marks of the 3D view.
//
// The box comes from a layout file and may reach off the work screen: every
// pixel written is kept inside the screen as well as inside the box.
#include "scandraw.h"
#include "scanner.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "control.h"
#include "engincam.h"
#include "game.h"
#include "hud.h"
#include "lqdraw.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lvtrains.h"
#include "map.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"

// Draws the scanner picture from the shared state in ingame.Scanner, together with the marks the
// 3D view lays on the ground. A map pass walks the box row by row and steps a 16.16 texel point by
// the zoomed sine and cosine, while the signal pass uses the inverse of that mapping to turn world
// positions into box pixels. Marks are tables of pixel offsets plotted straight into the work
// screen with their own clipping; rings, arcs, frame and arrow are lines that go through the
// current graphics window. The window must therefore be set to the box before rings and arcs and
// restored afterwards. File-level state carries the brightness, the coordinate mode of the marks
// and the nearest signalled thing from one step to the next.
s32 SCANNER_brig, SCANNER_cont;

namespace {

// Has to be a power of two, because map_texel wraps coordinates with SIDE - 1 used as a bit mask.
constexpr s32 SIDE = SCANNER_DATA_SIDE;
constexpr s64 SIDE_FX = (s64)SIDE << 16;
constexpr s32 ROW_PART_MAX = 400;    // the longest inside or outside part drawn after a crossing
// The fade table is read as 64 levels of 256 colours, at level * 256 + colour, so 63 is the last
// level.
constexpr s32 FADE_LEVEL_MAX = 63;
constexpr s32 FLOWING_ARC_LENGTH = 409;
constexpr s32 ARROW_INSET = 5;
constexpr s32 HIGH_SCREEN = 600;
constexpr s32 WEAPON_CLONE_DISGUISE = 30;
constexpr s32 MINE_SHOWN_SUBTYPE = 48;
constexpr u32 FLAG_AT_VEHICLE = 0x4000;
// A thing with even one of these bits set is kept off the scanner.
constexpr u32 FLAG2_OFF_SCANNER = 0x2 | 0x1000000 | 0x20000000;

// Falls back to the pixmap's table while the display has none of its own.
const u8 *fade_table() { return (lqDisplay.FadeTable != nullptr) ? lqDisplay.FadeTable : pixmap.fade_table; }

// A snapshot of the work screen. W serves both as the clipping limit and as the distance between
// rows in bytes.
struct Screen {
    u8 *Base;
    s32 W, H;
};
Screen work_screen() { return Screen{lqDisplay.WScreen, lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight}; }

// --- Map rows.

enum RowMode { ROW_SOLID, ROW_TRANSLUCENT };

// The walking point of one row. Whoever moves Ptr must move R and K by the same number of steps,
// or the texels slide against the pixels.
struct RowState {
    s64 R, K;        // row (Z) and column (X) coordinates, 16.16 texels
    s64 S, C;        // their steps per pixel
    u8 *Ptr;
    const u8 *Fade;
    RowMode Mode;
};

// Names the sides of the bitmap a point lies beyond, one bit each: 1 and 2 for a row too low or
// too high, 4 and 8 for a column. A point at row -1 and column SIDE gives 1 | 8 = 9; 0 means
// inside. Two points that share a bit lie beyond the same side, and so does the whole line between
// them.
inline u32 point_class(s64 r, s64 k)
{
    return (r < 0 ? 1u : 0u) | (r >= SIDE_FX ? 2u : 0u) | (k < 0 ? 4u : 0u) | (k >= SIDE_FX ? 8u : 0u);
}

// The masks wrap a coordinate that rounding has carried just over a side, so the read stays within
// the bitmap.
inline u8 map_texel(s64 r, s64 k) { return SCANNER_data[((r >> 16) & (SIDE - 1)) * SIDE + ((k >> 16) & (SIDE - 1))]; }

// n texels copied (solid mode).
inline void SCANNER_map_line_sample(RowState &st, s32 n)
{
    // Works on local copies and writes them back at the end, so the next part of the row continues
    // from where this one stopped.
    u8 *p = st.Ptr;
    s64 r = st.R, k = st.K;
    for (s32 i = 0; i < n; i++, p++, r += st.S, k += st.C)
        *p = map_texel(r, k);
    st.Ptr = p;
    st.R = r;
    st.K = k;
}

// n texels blended with the screen below (translucent mode).
inline void SCANNER_map_line_sample_blend(RowState &st, s32 n)
{
    u8 *p = st.Ptr;
    s64 r = st.R, k = st.K;
    for (s32 i = 0; i < n; i++, p++, r += st.S, k += st.C) {
        const u8 m = map_texel(r, k);
        // The map texel counts in full and the screen pixel by half; the sum goes through the
        // limit table to pick the fade level for the map's own colour. The mask keeps the table
        // index within 0..255.
        const s32 sum = low_trans_grey_pal_bright[m] + low_trans_grey_pal_bright[*p] / 2 + SCANNER_brig;
        const s32 level = low_trans_grey_bright_limit[sum & 0xFF];
        *p = st.Fade[(level & FADE_LEVEL_MAX) * 256 + m];
    }
    st.Ptr = p;
    st.R = r;
    st.K = k;
}

inline void row_sample(RowState &st, s32 n)
{
    if (st.Mode == ROW_SOLID)
        SCANNER_map_line_sample(st, n);
    else
        SCANNER_map_line_sample_blend(st, n);
}

inline void step_pixel(RowState &st)
{
    st.Ptr++;
    st.R += st.S;
    st.K += st.C;
}

// One pixel outside the map: blank in solid mode, the screen dimmed in translucent mode.
inline void blank_pixel(RowState &st)
{
    *st.Ptr = 0;
    step_pixel(st);
}

inline void dim_pixel(RowState &st)
{
    // Only the brightness of the screen pixel survives, not its hue: a brightness of 40 with
    // SCANNER_brig 0 gives level 20 of SCANNER_DIM_COLOUR.
    s32 level = low_trans_grey_pal_bright[*st.Ptr] / 2 + SCANNER_brig;
    if (level > FADE_LEVEL_MAX)
        level = FADE_LEVEL_MAX;
    *st.Ptr = st.Fade[level * 256 + SCANNER_DIM_COLOUR];
    step_pixel(st);
}

// The rest of the row, n pixels, lies outside the map.
inline void SCANNER_map_line_blank(RowState &st, s32 n)
{
    for (s32 i = 0; i < n; i++)
        blank_pixel(st);
}

inline void SCANNER_map_line_dim(RowState &st, s32 n)
{
    for (s32 i = 0; i < n; i++)
        dim_pixel(st);
}

inline void row_blank(RowState &st, s32 n)
{
    if (st.Mode == ROW_SOLID)
        SCANNER_map_line_blank(st, n);
    else
        SCANNER_map_line_dim(st, n);
}

// Pixels while the point stays outside the sides named by s; returns the pixels left of n.
inline s32 SCANNER_map_line_blank_while_oob(RowState &st, s32 n, u32 s)
{
    // The test asks for every bit of s, so a point that began beyond two sides stops as soon as it
    // has passed one of them, and draw_map_row then classifies it again.
    while (n > 0 && (point_class(st.R, st.K) & s) == s) {
        blank_pixel(st);
        n--;
    }
    return n;
}

inline s32 SCANNER_map_line_dim_while_oob(RowState &st, s32 n, u32 s)
{
    while (n > 0 && (point_class(st.R, st.K) & s) == s) {
        dim_pixel(st);
        n--;
    }
    return n;
}

// Pixels until the point crosses the bitmap's sides named by e.
s64 SCANNER_dnt_ln_width_update(const RowState &st, u32 e, s64 n)
{
    // Distance and step are both 16.16, so shifting the distance by another 16 gives a 16.16 pixel
    // count. With 10 texels left and a step of half a texel, t is 20 << 16 and the result 20. A
    // zero step can't reach the side, and its huge answer leaves n as it was.
    auto to_side = [](s64 v, s64 step, TqBool low) -> s64 {
        if (step == 0)
            return INT32_MAX;
        const s64 t = low ? (-(v << 16) / step) : (((SIDE_FX - v) << 16) / step);
        return t >> 16;
    };
    // Only the sides the far end lies beyond can be crossed, so just those are measured and the
    // nearest crossing wins.
    if (e & 1)
        n = std::min(n, to_side(st.R, st.S, true));
    if (e & 2)
        n = std::min(n, to_side(st.R, st.S, false));
    if (e & 4)
        n = std::min(n, to_side(st.K, st.C, true));
    if (e & 8)
        n = std::min(n, to_side(st.K, st.C, false));
    return n;
}

// One row of n pixels from the state's point; e is the class of the row's
// reference end.
void draw_map_row(RowState &st, s32 n, u32 e)
{
    // Ends in one of the three returns or when no pixels are left. A start outside the map uses up
    // at least one pixel per pass, because the first point satisfies its own class, so the loop
    // can't stall.
    while (n > 0) {
        const u32 s = point_class(st.R, st.K);
        // The bitmap is a rectangle, so a line with both ends inside stays inside and needs no
        // test per pixel.
        if (s == 0 && e == 0) {
            row_sample(st, n);
            return;
        }
        // Both ends are beyond a common side, so the row can't touch the map.
        if (s & e) {
            row_blank(st, n);
            return;
        }
        // Starts inside and ends outside: sample up to the first crossing, then blank the rest. A
        // straight line can't come back in.
        if (s == 0) {
            s64 in = SCANNER_dnt_ln_width_update(st, e, n);
            if (in < 0)
                in = 0;
            // Taken from n before drawing, so the inside and outside parts together make up
            // exactly the pixels that were left.
            const s32 rest = n - (s32)in;
            if (in >= 1 && in <= ROW_PART_MAX)
                row_sample(st, (s32)in);
            else
                st.Ptr += in, st.R += st.S * in, st.K += st.C * in;
            if (rest >= 1 && rest <= ROW_PART_MAX)
                row_blank(st, rest);
            return;
        }
        // Starts outside, with no side in common with the far end: fill until a side is passed,
        // then go round again with the new point, which may be inside or beyond another side.
        n = (st.Mode == ROW_SOLID) ? SCANNER_map_line_blank_while_oob(st, n, s)
                                   : SCANNER_map_line_dim_while_oob(st, n, s);
    }
}

// Maps the box's middle pixel to (MX, MZ) and finds the texel of the left end of the first row by
// stepping back half a width and half a height. One pixel right adds S to the row coordinate and C
// to the column; one pixel down subtracts C and adds S.
void draw_map(RowMode mode)
{
    const ScannerState &sc = ingame.Scanner;
    const Screen scr = work_screen();
    if (scr.Base == nullptr)
        return;
    // 16.16 texels per screen pixel. At angle 0 a Zoom of 256 gives C = 65536, one texel a pixel,
    // so a larger Zoom shows more of the map.
    s32 s32s, s32c;
    SCANNER_update_shifts(&s32s, &s32c);
    const s64 S = s32s, C = s32c;
    const s64 hw = (sc.X2 - sc.X1) >> 1, hh = (sc.Y2 - sc.Y1) >> 1;
    s64 r0 = ((s64)sc.MZ << 16) + C * hh - S * hw, k0 = ((s64)sc.MX << 16) - C * hw - S * hh;
    // The point at the right end of a full-width row. The class passed to draw_map_row comes from
    // it even where the cut corner or the screen edge makes the row shorter.
    s64 re = ((s64)sc.MZ << 16) + S * hw + C * hh, ke = ((s64)sc.MX << 16) + C * hw - S * hh;
    // Copied before the first row, because the translucent pixels take their brightness from this
    // global.
    SCANNER_brig = sc.Brightness;
    SCANNER_cont = sc.Contrast;
    // Y2 is included, and the row limit protects the SCANNER_width lookup. The end points move in
    // the loop header, so rows skipped by the continue statements still advance them.
    for (s32 y = sc.Y1; y <= sc.Y2 && y - sc.Y1 < SCANNER_ROWS_MAX; y++, r0 -= C, re -= C, k0 += S, ke += S) {
        if (y < 0 || y >= scr.H)
            continue;
        s32 x = sc.X1;
        // The width table holds the last pixel's offset, hence one more pixel than its value.
        s64 n = (s64)SCANNER_width[y - sc.Y1] + 1;
        RowState st{r0, k0, S, C, nullptr, fade_table(), mode};
        // Skips the part left of the screen by advancing the texel point as well: with x = -5 it
        // moves five steps and n loses five pixels, so the map doesn't shift.
        if (x < 0) {
            st.R += S * -x;
            st.K += C * -x;
            n += x;
            x = 0;
        }
        if (x + n > scr.W)
            n = scr.W - x;
        if (n <= 0)
            continue;
        st.Ptr = scr.Base + (ptrdiff_t)y * scr.W + x;
        draw_map_row(st, (s32)n, point_class(re, ke));
    }
}

// --- Clipped pixels and lines.

// Where marks may draw: the box's inside, and the work screen.
TqBool box_pixel_ok(s32 x, s32 y, s32 yc)
{
    // The row width is looked up for the mark's centre row, not for y, so beside the cut corner a
    // mark is trimmed along one vertical edge. The row test must come before the table read, and
    // the box's border pixels are excluded.
    const ScannerState &sc = ingame.Scanner;
    const s32 row = yc - sc.Y1;
    if (!(sc.Y1 < y && y < sc.Y2) || row < 0 || row >= SCANNER_ROWS_MAX)
        return false;
    return sc.X1 < x && x < sc.X1 + SCANNER_width[row];
}

inline void screen_pixel(s32 x, s32 y, u8 colour)
{
    const Screen scr = work_screen();
    // Marks bypass the graphics window, so this test is what keeps their writes inside the work
    // screen.
    if (scr.Base != nullptr && x >= 0 && y >= 0 && x < scr.W && y < scr.H)
        scr.Base[(ptrdiff_t)y * scr.W + x] = colour;
}

// A pixel of a mark in screen coordinates whose centre row is yc.
inline void mark_pixel(s32 x, s32 y, s32 yc, u8 colour)
{
    if (box_pixel_ok(x, y, yc))
        screen_pixel(x, y, colour);
}

// A line in screen coordinates through the current graphics window.
void screen_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    // LqDrawLine counts from the window's origin, which is taken off first.
    const s32 ox = lqDisplay.GraphicsWindowX, oy = lqDisplay.GraphicsWindowY;
    LqDrawLine(x1 - ox, y1 - oy, x2 - ox, y2 - oy, colour);
}

// A ring or arc segment in box coordinates: drawn when an end lies on the
// inner side of the cut corner, clipped at the corner and to the box.
void box_segment(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    const ScannerState &sc = ingame.Scanner;
    // The corner's diagonal is y = x - k in box coordinates, and points with a smaller y are cut
    // away. With k = 80 the point (95, 10) is beyond it, because 10 < 15.
    const s32 k = (sc.X2 - sc.X1) - SCANNER_CUT;
    if (y1 < x1 - k && y2 < x2 - k)
        return;
    // The corner is clipped here; the other edges depend on the window that set_box_window put in
    // place.
    scanner_coords_line_clip(&x1, &y1, &x2, &y2, k);
    LqDrawLine(x1 + sc.X1 - lqDisplay.GraphicsWindowX, y1 + sc.Y1 - lqDisplay.GraphicsWindowY,
        x2 + sc.X1 - lqDisplay.GraphicsWindowX, y2 + sc.Y1 - lqDisplay.GraphicsWindowY, colour);
}

// --- Shapes.

struct Offset {
    s8 dx, dy;
};
struct Shape {
    const Offset *P;
    s32 N;
};

constexpr Offset CENTRE[] = {{0, 0}};
constexpr Offset NEIGHBOURS4[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr Offset NEIGHBOURS8[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
// Ring points run clockwise from the top without gaps. SCANNER_draw_circle_arc_line takes a
// point's place in the table as its angle, so a new ring must keep that order.
constexpr Offset circle_line_sz5[] = {{0, -2}, {1, -2}, {2, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 2}, {-2, 1}, {-2, 0},
    {-2, -1}, {-1, -2}};
constexpr Offset circle_line_sz7[] = {{0, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 3},
    {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-2, -2}, {-1, -3}};
constexpr Offset circle_line_sz9[] = {{0, -4}, {1, -4}, {2, -3}, {3, -3}, {3, -2}, {4, -1}, {4, 0}, {4, 1}, {3, 2}, {3, 3},
    {2, 3}, {1, 4}, {0, 4}, {-1, 4}, {-2, 3}, {-3, 3}, {-3, 2}, {-4, 1}, {-4, 0}, {-4, -1}, {-3, -2}, {-3, -3},
    {-2, -3}, {-1, -4}};
constexpr Offset circle_line_sz11[] = {{0, -5}, {1, -5}, {2, -4}, {3, -4}, {4, -3}, {4, -2}, {5, -1}, {5, 0}, {5, 1}, {4, 2},
    {4, 3}, {3, 4}, {2, 4}, {1, 5}, {0, 5}, {-1, 5}, {-2, 4}, {-3, 4}, {-4, 3}, {-4, 2}, {-5, 1}, {-5, 0}, {-5, -1},
    {-4, -2}, {-4, -3}, {-3, -4}, {-2, -4}, {-1, -5}};
constexpr Offset circle_line_sz13[] = {{0, -6}, {1, -6}, {2, -5}, {3, -5}, {4, -4}, {5, -3}, {5, -2}, {6, -1}, {6, 0}, {6, 1},
    {5, 2}, {5, 3}, {4, 4}, {3, 5}, {2, 5}, {1, 6}, {0, 6}, {-1, 6}, {-2, 5}, {-3, 5}, {-4, 4}, {-5, 3}, {-5, 2},
    {-6, 1}, {-6, 0}, {-6, -1}, {-5, -2}, {-5, -3}, {-4, -4}, {-3, -5}, {-2, -5}, {-1, -6}};
constexpr Offset circle_line_sz15[] = {{0, -7}, {1, -7}, {2, -7}, {2, -6}, {3, -6}, {4, -6}, {4, -5}, {5, -5}, {5, -4},
    {6, -4}, {6, -3}, {6, -2}, {7, -2}, {7, -1}, {7, 0}, {7, 1}, {7, 2}, {6, 2}, {6, 3}, {6, 4}, {5, 4}, {5, 5},
    {4, 5}, {4, 6}, {3, 6}, {2, 6}, {2, 7}, {1, 7}, {0, 7}, {-1, 7}, {-2, 7}, {-2, 6}, {-3, 6}, {-4, 6}, {-4, 5},
    {-5, 5}, {-5, 4}, {-6, 4}, {-6, 3}, {-6, 2}, {-7, 2}, {-7, 1}, {-7, 0}, {-7, -1}, {-7, -2}, {-6, -2}, {-6, -3},
    {-6, -4}, {-5, -4}, {-5, -5}, {-4, -5}, {-4, -6}, {-3, -6}, {-2, -6}, {-2, -7}, {-1, -7}};
// The dotted rings leave gaps between their points; a table named for size 8 spans -3..3 and
// serves sizes 7 and 8.
constexpr Offset circle_dots_sz8[] = {{0, -3}, {2, -3}, {3, -2}, {3, 0}, {3, 2}, {2, 3}, {0, 3}, {-2, 3}, {-3, 2}, {-3, 0},
    {-3, -2}, {-2, -3}};
constexpr Offset circle_dots_sz10[] = {{1, -4}, {3, -3}, {4, -1}, {4, 1}, {3, 3}, {1, 4}, {-1, 4}, {-3, 3}, {-4, 1}, {-4, -1},
    {-3, -3}, {-1, -4}};
constexpr Offset circle_dots_sz12[] = {{0, -5}, {2, -5}, {4, -4}, {5, -2}, {5, 0}, {5, 2}, {4, 4}, {2, 5}, {0, 5}, {-2, 5},
    {-4, 4}, {-5, 2}, {-5, 0}, {-5, -2}, {-4, -4}, {-2, -5}};
constexpr Offset circle_dots_sz14[] = {{0, -6}, {2, -6}, {4, -5}, {5, -4}, {6, -2}, {6, 0}, {6, 2}, {5, 4}, {4, 5}, {2, 6},
    {0, 6}, {-2, 6}, {-4, 5}, {-5, 4}, {-6, 2}, {-6, 0}, {-6, -2}, {-5, -4}, {-4, -5}, {-2, -6}};
constexpr Offset circle_dots_sz16[] = {{1, -7}, {3, -7}, {5, -6}, {6, -5}, {7, -3}, {7, -1}, {7, 1}, {7, 3}, {6, 5}, {5, 6},
    {3, 7}, {1, 7}, {-1, 7}, {-3, 7}, {-5, 6}, {-6, 5}, {-7, 3}, {-7, 1}, {-7, -1}, {-7, -3}, {-6, -5}, {-5, -6},
    {-3, -7}, {-1, -7}};

template <size_t N>
constexpr Shape shape(const Offset (&p)[N])
{
    return Shape{p, (s32)N};
}

// The solid shapes in growing order: centre, 4 and 8 neighbours, rings 5 to 15.
constexpr Shape LINE_SHAPES[] = {shape(CENTRE), shape(NEIGHBOURS4), shape(NEIGHBOURS8), shape(circle_line_sz5),
    shape(circle_line_sz7), shape(circle_line_sz9), shape(circle_line_sz11), shape(circle_line_sz13), shape(circle_line_sz15)};
// Must match the place of circle_line_sz5 in LINE_SHAPES.
constexpr s32 RING_SHAPE_FIRST = 3;

// The index in LINE_SHAPES of a size 1..16.
s32 line_shape_index(s32 size)
{
    if (size <= 2)
        return 0;
    if (size == 3)
        return 1;
    if (size == 4)
        return 2;
    // Two sizes share a ring: 5 and 6 give 3, 7 and 8 give 4, and 15 and 16 give 8, the last
    // entry. A size above 16 would index past the table, so callers check it first.
    return RING_SHAPE_FIRST + (size - 5) / 2;
}

void shape_draw(const Shape &sh, s32 x, s32 y, s32 yc, u8 colour)
{
    for (s32 i = 0; i < sh.N; i++)
        mark_pixel(x + sh.P[i].dx, y + sh.P[i].dy, yc, colour);
}

// Marks of one drawing pass: screen coordinates (things, the briefing's
// blips) or box coordinates (the HUD's flowing blip arcs).
TqBool marks_in_box_coords;

// A flowing arc pixel in box coordinates: strictly inside the box's row.
void box_mark_pixel(s32 x, s32 y, u8 colour)
{
    const ScannerState &sc = ingame.Scanner;
    // The range of y is tested before it indexes SCANNER_width.
    if (0 < y && y < sc.Y2 - sc.Y1 && y < SCANNER_ROWS_MAX && 0 < x && x < SCANNER_width[y])
        screen_pixel(sc.X1 + x, sc.Y1 + y, colour);
}

void SCANNER_draw_circle_point7_flowing(s32 x, s32 y, u8 colour)
{
    s32 size = SCANNER_scale_size(7);
    // SCANNER_draw_circle_arc_line draws nothing for sizes of 4 or less, so a small scale is
    // raised to the first ring.
    if (size < 5)
        size = 5;
    // Each game turn advances the head by 128 of the 2048 units in a circle, one round in 16
    // turns. The length of 409 covers about a fifth of the ring.
    SCANNER_draw_circle_arc_line(x, y, size, (s16)((gameturn - 1) * 128), FLOWING_ARC_LENGTH, colour);
}

// --- Blips, rings and arcs.

struct MapFrame {
    // Carries the texel coordinates of the box's top left pixel and the cosine and sine steps,
    // everything map_point needs. Build it again after Zoom, Angle, centre or box change.
    s32 X0, Z0, A, B;
};

MapFrame map_frame()
{
    const ScannerState &sc = ingame.Scanner;
    s32 s, c;
    SCANNER_update_shifts(&s, &c);
    const s64 hw = (sc.X2 - sc.X1) >> 1, hh = (sc.Y2 - sc.Y1) >> 1;
    // Must agree with r0 and k0 in draw_map, or the marks would drift off the map under them.
    const s64 r0 = ((s64)sc.MZ << 16) + (s64)c * hh - (s64)s * hw;
    const s64 k0 = ((s64)sc.MX << 16) - (s64)c * hw - (s64)s * hh;
    return MapFrame{(s32)k0, (s32)r0, c, s};
}

void map_point(const MapFrame &f, s32 x, s32 z, s32 *p_px, s32 *p_py)
{
    // Doubling a world coordinate turns it into 16.16 texels: 32768 becomes 65536, one texel. The
    // result is relative to the box's top left and may lie outside the box.
    map_coords_to_scanner(p_px, p_py, f.A, f.B, 2 * x - f.X0, 2 * z - f.Z0);
}

u8 ring_colour(const ScannerBlip &b)
{
    // The level drops by two for each step of the counter: 62 at 0, 42 at 10, and 0 from 31 on.
    s32 level = 2 * (31 - (s32)b.Counter);
    level = level < 0 ? 0 : (level > FADE_LEVEL_MAX ? FADE_LEVEL_MAX : level);
    return fade_table()[level * 256 + b.Colour];
}

void draw_ring(const MapFrame &f, s32 b)
{
    s32 px[SCANNER_RING_POINTS], py[SCANNER_RING_POINTS];
    for (s32 j = 0; j < SCANNER_RING_POINTS; j++)
        map_point(f, SCANNER_bbpoint[b][j].X, SCANNER_bbpoint[b][j].Z, &px[j], &py[j]);
    const u8 colour = ring_colour(ingame.Scanner.BigBlip[b]);
    for (s32 j = 0; j < SCANNER_RING_POINTS; j++) {
        // The modulo joins the last point to the first and closes the ring.
        const s32 n = (j + 1) % SCANNER_RING_POINTS;
        box_segment(px[j], py[j], px[n], py[n], colour);
    }
}

void SCANNER_draw_blips(const MapFrame &f)
{
    // SCANNER_draw_circle_arc_line picks its clipping by this switch. It has to be cleared again
    // after the loop, since later marks pass screen coordinates.
    marks_in_box_coords = true;
    for (s32 b = 0; b < SCANNER_BLIPS_COUNT; b++) {
        const ScannerBlip &blip = ingame.Scanner.BigBlip[b];
        if (blip.Period == 0)
            continue;
        s32 px, py;
        map_point(f, blip.X, blip.Z, &px, &py);
        SCANNER_draw_circle_point7_flowing(px, py, blip.Colour);
        draw_ring(f, b);
    }
    marks_in_box_coords = false;
}

void SCANNER_draw_solid_blips(const MapFrame &f)
{
    const ScannerState &sc = ingame.Scanner;
    for (s32 b = 0; b < SCANNER_BLIPS_COUNT; b++) {
        const ScannerBlip &blip = ingame.Scanner.BigBlip[b];
        if (blip.Period == 0)
            continue;
        s32 px, py;
        map_point(f, blip.X, blip.Z, &px, &py);
        // Keeps the centre inside the box and py within SCANNER_width; the mark's own pixels are
        // clipped again one by one.
        if (0 < py && sc.Y1 + py <= sc.Y2 && py < SCANNER_ROWS_MAX && 0 < px && px <= SCANNER_width[py])
            SCANNER_draw_mark_point5_blink4(sc.X1 + px, sc.Y1 + py, SCANNER_NETSCAN_COLOUR);
        draw_ring(f, b);
    }
}

void SCANNER_draw_arcs()
{
    // Arcs last only while something sets SCANNER_keep_arcs between two drawings. The flag is used
    // up here, and without it every slot is cleared before the points are processed.
    if (SCANNER_keep_arcs == 0)
        for (ScannerArc &arc : ingame.Scanner.Arc)
            arc.Period = arc.Countdown = 0;
    SCANNER_keep_arcs = 0;
    SCANNER_process_arcpoints();
    const MapFrame f = map_frame();
    for (s32 slot = 0; slot < SCANNER_ARCS_COUNT; slot++) {
        const ScannerArc &arc = ingame.Scanner.Arc[slot];
        if (arc.Period == 0 && arc.Countdown == 0)
            continue;
        s32 px[SCANNER_ARC_POINTS], py[SCANNER_ARC_POINTS];
        for (s32 k = 0; k < SCANNER_ARC_POINTS; k++)
            map_point(f, SCANNER_arcpoint[slot][k].X, SCANNER_arcpoint[slot][k].Z, &px[k], &py[k]);
        // Arcs stay open, so there is one segment fewer than points, unlike the closed rings.
        for (s32 k = 0; k + 1 < SCANNER_ARC_POINTS; k++)
            box_segment(px[k], py[k], px[k + 1], py[k + 1], arc.Colour);
    }
}

// The graphics window set to the box (cut to the screen) for the box's
// lines; false when nothing of the box is on the screen.
TqBool set_box_window()
{
    const ScannerState &sc = ingame.Scanner;
    const Screen scr = work_screen();
    const s32 x1 = std::max(sc.X1, 0), y1 = std::max(sc.Y1, 0);
    // X2 and Y2 belong to the box, so the exclusive ends are one further. Clamping to 0 and to the
    // screen also makes the unsigned casts below valid.
    const s32 x2 = std::min(sc.X2 + 1, scr.W), y2 = std::min(sc.Y2 + 1, scr.H);
    if (x2 <= x1 || y2 <= y1)
        return false;
    LqScreenSetGraphicsWindow((u32)x1, (u32)y1, (u32)(x2 - x1), (u32)(y2 - y1));
    return true;
}

// --- Things.

struct Nearest {
    // Squared distance in pixels from the box's middle; INT32_MAX means that no signalled thing
    // has been met in this pass.
    s32 Dist;
    s16 DX, DY;
};
Nearest nearest;

s32 signal_group_index(u8 group)
{
    const ScannerState &sc = ingame.Scanner;
    for (s32 i = 0; i < sc.SignalGroupCount && i < SCANNER_GROUPS_COUNT; i++)
        if (sc.SignalGroup[i] == group)
            return i;
    return -1;
}

TqBool thing_visible_on_scanner(const Thing *p_thing)
{
    if (p_thing->Flag2 & FLAG2_OFF_SCANNER)
        return false;
    if (p_thing->Type == TT_VEHICLE || p_thing->Type == TT_PERSON)
        return true;
    return p_thing->Type == TT_MINE && p_thing->SubType == MINE_SHOWN_SUBTYPE;
}

TqBool thing_visible_on_scanner_this_turn(const Thing *p_thing)
{
    // An occupied vehicle and its passengers take turns every eight game turns: with the bit set
    // the passengers are hidden, otherwise the vehicle is. Empty vehicles and people on foot show
    // in both halves.
    if (gameturn & 8)
        return p_thing->Type != TT_PERSON || !(p_thing->Flag & TngF_InVehicle);
    return p_thing->Type != TT_VEHICLE || p_thing->U.UVehicle.PassengerHead == 0;
}

// Returns 0 for a thing that gets no mark. The order of the tests matters: a persuaded person
// keeps that colour whatever weapon is held.
u8 SCANNER_thing_colour(const Thing *p_thing)
{
    if (p_thing->Type == TT_VEHICLE || p_thing->Type == TT_MINE)
        return 1;
    if (p_thing->Type != TT_PERSON)
        return 0;
    if (p_thing->Flag & TngF_Persuaded)
        return colour_lookup[5];
    if (is_agent(p_thing) && p_thing->U.UPerson.CurrentWeapon == WEAPON_CLONE_DISGUISE)
        return SCANNER_people_colours[4];
    // A SubType beyond the table is drawn as type 0: not at all.
    return (p_thing->SubType < SCANNER_PEOPLE_COLOURS) ? SCANNER_people_colours[p_thing->SubType] : 0;
}

void SCANNER_draw_thing(const MapFrame &f, const Thing *p_thing, s32 cx, s32 cy)
{
    const ScannerState &sc = ingame.Scanner;
    s32 x = p_thing->X, z = p_thing->Z;
    if (p_thing->Type == TT_PERSON && (p_thing->Flag & FLAG_AT_VEHICLE)) {
        const s16 v = p_thing->U.UPerson.Vehicle;
        // A vehicle number out of range leaves the person's own position in use.
        if (v > 0 && v < THINGS_LIMIT)
            x = things[v].X, z = things[v].Z;
    }
    s32 px, py;
    map_point(f, x, z, &px, &py);
    const s32 group = signal_group_index(p_thing->U.UPerson.EffectiveGroup);
    // Measured before the box test, so a signalled thing off the scanner can still steer the
    // arrow.
    if (scanner_arrow_mode == 0 && group >= 0) {
        const s64 dx = (s64)sc.X1 + px - cx, dy = (s64)sc.Y1 + py - cy;
        const s64 d = dx * dx + dy * dy;
        // The comparison is made in 64 bits; a smaller d is below INT32_MAX and fits the cast.
        if (d < nearest.Dist) {
            nearest.Dist = (s32)d;
            nearest.DX = (s16)dx;
            nearest.DY = (s16)dy;
        }
    }
    // The checks on py come first because it then indexes SCANNER_width.
    if (py < 0 || sc.Y1 + py > sc.Y2 || py >= SCANNER_ROWS_MAX || px < 0 || px > SCANNER_width[py])
        return;
    const u8 colour = SCANNER_thing_colour(p_thing);
    if (colour == 0)
        return;
    const s32 mx = sc.X1 + px, my = sc.Y1 + py;
    if (!(p_thing->Flag & TngF_Destroyed)) {
        const TqBool person = p_thing->Type == TT_PERSON;
        // Other things get -1, which ends the condition below before the weapon is read.
        // Player-controlled people get the larger blinking mark, unless the disguise weapon hides
        // them among the small ones.
        const s32 p = person ? person_get_dcontrol_player(p_thing->SelfIndex) : -1;
        if (p < 0 || p >= PLAYERS_LIMIT || p_thing->U.UPerson.CurrentWeapon == WEAPON_CLONE_DISGUISE)
            SCANNER_draw_mark_point3_blink2_filled(mx, my, colour);
        else
            SCANNER_draw_mark_point5_blink4(mx, my, in_network_game ? net_player_colours[p] : colour);
    }
    // Also reached by destroyed things, which lose their ordinary mark but keep the group's ring
    // on every eighth turn.
    if ((gameturn % 8) == 0 && group >= 0)
        SCANNER_draw_mark_point7(mx, my, ingame.Scanner.SignalGroupColour[group]);
}

} // namespace

// --- Steps and the inverse mapping.

void SCANNER_update_shifts(s32 *p_s, s32 *p_c)
{
    *p_s = (s32)(((s64)ingame.Scanner.Zoom * lq_sin(ingame.Scanner.Angle)) >> 8);
    *p_c = (s32)(((s64)ingame.Scanner.Zoom * lq_cos(ingame.Scanner.Angle)) >> 8);
}

// Inverts the step of draw_map: with a the cosine and b the sine step, px = (a*u + b*v) / (a*a +
// b*b) and py = (b*u - a*v) / (a*a + b*b). For a = 65536, b = 0, u = 5 << 16 and v = -3 << 16 the
// result is (5, 3). The final shift rounds down, so a point half a pixel left of the box gives -1
// and not 0.
void map_coords_to_scanner(s32 *p_px, s32 *p_py, s32 a, s32 b, s32 u, s32 v)
{
    auto mul = [](s64 p, s64 q) { return (p * q) >> 16; };
    const s64 den = mul(a, a) + mul(b, b);
    // Steps of zero, or too small to survive the shift, have no inverse; the point then falls on
    // the box's corner.
    if (den == 0) {
        *p_px = *p_py = 0;
        return;
    }
    *p_px = (s32)(((mul(a, u) + mul(b, v)) << 16) / den >> 16);
    *p_py = (s32)(((mul(b, u) - mul(a, v)) << 16) / den >> 16);
}

// Expects at most one end beyond the diagonal, because only one is moved; box_segment drops
// segments with both ends beyond. With k = 80, (70, 10) to (110, 10) has 20 of 40 pixels inside, t
// is one half, and the second end moves to (90, 10).
void scanner_coords_line_clip(s32 *p_x1, s32 *p_y1, s32 *p_x2, s32 *p_y2, s32 k)
{
    auto beyond = [k](s32 x, s32 y) { return y < x - k; };
    // Moves (bx, by) along the line from (ax, ay) to the corner's diagonal.
    auto cut = [k](s32 ax, s32 ay, s32 *p_bx, s32 *p_by) {
        const s64 dx = *p_bx - ax, dy = *p_by - ay;
        // Parallel to the diagonal there is no crossing, and the division below would be by zero.
        if (dx == dy)
            return;
        const s64 t = ((s64)(ay - ax + k) << 32) / ((dx - dy) << 16);
        *p_bx = ax + (s32)((t * dx) >> 16);
        *p_by = ay + (s32)((t * dy) >> 16);
    };
    if (beyond(*p_x2, *p_y2))
        cut(*p_x1, *p_y1, p_x2, p_y2);
    else if (beyond(*p_x1, *p_y1))
        cut(*p_x2, *p_y2, p_x1, p_y1);
}

// --- Map drawing entries.

void SCANNER_draw_solid_map() { draw_map(ROW_SOLID); }
void SCANNER_draw_new_transparent_map() { draw_map(ROW_TRANSLUCENT); }

// Runs one pixel outside the box on each side, with the top right corner cut along the same
// diagonal as the map rows. It uses the caller's window, so the box window must already be gone.
void SCANNER_draw_area_frame()
{
    const ScannerState &sc = ingame.Scanner;
    const u8 c = SCANNER_colour[ScCol_FRAME];
    const s32 x1 = sc.X1, y1 = sc.Y1, x2 = sc.X2, y2 = sc.Y2;
    screen_line(x1 - 1, y1 - 1, x1 - 1, y2 + 1, c);
    screen_line(x1 - 1, y1 - 1, x2 - SCANNER_CUT, y1 - 1, c);
    screen_line(x1 - 1, y2 + 1, x2, y2 + 1, c);
    screen_line(x2 - SCANNER_CUT, y1 - 1, x2 + 1, y1 + SCANNER_CUT, c);
    screen_line(x2 + 1, y1 + SCANNER_CUT, x2 + 1, y2 + 1, c);
}

void SCANNER_draw_signals()
{
    const ScannerState &sc = ingame.Scanner;
    const MapFrame f = map_frame();
    TqGraphicsWindow old;
    LqScreenStoreGraphicsWindow(&old);
    if (set_box_window()) {
        SCANNER_draw_blips(f);
        SCANNER_draw_arcs();
    }
    // Restored even if the box was off the screen. The arrow drawn next goes through the caller's
    // window.
    LqScreenLoadGraphicsWindow(&old);
    const s32 hw = (sc.X2 - sc.X1) >> 1, hh = (sc.Y2 - sc.Y1) >> 1;
    // The box's middle and the arrow's radius, inset so that its tip stays within the shorter half
    // side.
    SCANNER_draw_things_dots(f.X0, f.Z0, f.A, f.B, sc.X1 + hw, sc.Y1 + hh, std::min(hw, hh) - ARROW_INSET);
}

void SCANNER_draw_solid_signals()
{
    const MapFrame f = map_frame();
    TqGraphicsWindow old;
    LqScreenStoreGraphicsWindow(&old);
    // The marks go through the caller's window; the rings through the box.
    marks_in_box_coords = false;
    if (set_box_window())
        SCANNER_draw_solid_blips(f);
    LqScreenLoadGraphicsWindow(&old);
}

void SCANNER_draw_new_transparent()
{
    SCANNER_draw_new_transparent_map();
    SCANNER_draw_signals();
    SCANNER_draw_area_frame();
}

void SCANNER_fe_draw_solid()
{
    SCANNER_draw_solid_map();
    SCANNER_draw_solid_signals();
}

void SCANNER_data_to_screen()
{
    SCANNER_fe_process_turn();
    SCANNER_fe_draw_solid();
}

// --- Marks.

s32 SCANNER_scale_size(s32 n)
{
    if (!SCANNER_scale_dots)
        return n;
    const s32 div = (lqDisplay.GraphicsScreenHeight >= HIGH_SCREEN) ? 192 : 208;
    // Dots shrink as Zoom grows, since more map is then shown. On a screen 600 high, Zoom 258
    // leaves 7 as 192 * 7 / 192 = 7. Zoom above 450 turns the value negative, and the clamp makes
    // it 1.
    const s32 s = (450 - ingame.Scanner.Zoom) * n / div;
    return s < 1 ? 1 : (s > 15 ? 15 : s);
}

void SCANNER_draw_circle_line(s32 x, s32 y, s32 size, u8 colour, TqBool filled)
{
    if (size < 1 || size > 16)
        return;
    const s32 top = line_shape_index(size);
    shape_draw(LINE_SHAPES[top], x, y, y, colour);
    if (!filled || size < 3)
        return;
    // Fills by stacking the smaller shapes: size 7 draws ring 7, ring 5, the 8 neighbours and the
    // 4 neighbours, then the centre. Sizes 1 and 2 are a single pixel already.
    for (s32 i = top - 1; i >= 1; i--)
        shape_draw(LINE_SHAPES[i], x, y, y, colour);
    shape_draw(LINE_SHAPES[0], x, y, y, colour);
}

void SCANNER_draw_circle_dotted(s32 x, s32 y, s32 size, u8 colour)
{
    static constexpr Shape DOTTED[] = {shape(circle_dots_sz8), shape(circle_dots_sz10), shape(circle_dots_sz12),
        shape(circle_dots_sz14), shape(circle_dots_sz16)};
    if (size < 1 || size > 16)
        return;
    // Sizes 7 and 8 take entry 0, 15 and 16 entry 4. Below 7 the solid outlines are used, with 4
    // treated as 3 so that it shows four points instead of a closed square.
    if (size >= 7)
        shape_draw(DOTTED[(size - 7) / 2], x, y, y, colour);
    else
        shape_draw(LINE_SHAPES[line_shape_index(size == 4 ? 3 : size)], x, y, y, colour);
}

// Part of a ring, from the head at angle start back over length (2048 a
// turn), fading from level 32 at the head to 16 at the tail.
void SCANNER_draw_circle_arc_line(s32 x, s32 y, s32 size, s32 start, s32 length, u8 colour)
{
    if (size <= 4 || size > 16)
        return;
    const Shape &ring = LINE_SHAPES[size >= 15 ? 8 : line_shape_index(size)];
    const s32 n = ring.N;
    const u16 h = (u16)(n * (s32)(s16)start / 2048);
    // The number of ring points covered. Size 7 has 16 points, so a length of 409 gives 16 * 409 /
    // 2048 = 3, drawn at levels 32, 24 and 16.
    const s32 m = n * length / 2048;
    const u8 *fade = fade_table();
    for (s32 i = 0; i < m; i++) {
        // A single point takes the head's level directly, since the formula would divide by zero.
        const s32 level = (m > 1) ? (m - i - 1) * 16 / (m - 1) + 16 : 32;
        // Walks back from the head; adding n keeps the index from going negative while i is below
        // n.
        const Offset &o = ring.P[((s32)h + n - i) % n];
        const u8 c = fade[level * 256 + colour];
        if (marks_in_box_coords)
            box_mark_pixel(x + o.dx, y + o.dy, c);
        else
            mark_pixel(x + o.dx, y + o.dy, y, c);
    }
}

void SCANNER_draw_mark_point3_blink2_filled(s32 x, s32 y, u8 colour)
{
    s32 size;
    // Alternates each turn between one pixel and a filled mark of at least size 3, so it blinks
    // even when scaling makes both sizes equal.
    if ((gameturn & 1) == 0) {
        size = SCANNER_scale_size(1);
    } else {
        size = SCANNER_scale_size(3);
        if (size <= 2)
            size = 3;
    }
    SCANNER_draw_circle_line(x, y, size, colour, true);
}

void SCANNER_draw_mark_point5_blink4(s32 x, s32 y, u8 colour)
{
    s32 size;
    // A cycle of four turns: nothing, a dot, a small mark, a ring. The lower limits keep the steps
    // apart at any scale.
    switch (gameturn % 4) {
    case 0:
        return;
    case 1:
        size = SCANNER_scale_size(1);
        break;
    case 2:
        size = std::max(SCANNER_scale_size(3), 3);
        break;
    default:
        size = std::max(SCANNER_scale_size(5), 5);
        break;
    }
    SCANNER_draw_circle_dotted(x, y, size, colour);
}

void SCANNER_draw_mark_point7(s32 x, s32 y, u8 colour)
{
    SCANNER_draw_circle_dotted(x, y, std::max(SCANNER_scale_size(7), 5), colour);
}

// --- Things and the arrow.

void SCANNER_draw_things_dots(s32 x0, s32 z0, s32 a, s32 b, s32 cx, s32 cy, s32 r)
{
    const MapFrame f{x0, z0, a, b};
    // Reset for each pass, or the arrow would keep pointing at a thing from an earlier drawing.
    nearest = Nearest{INT32_MAX, 0, 0};
    for_each_used_thing([&](s16 i) {
        const Thing *p_thing = &things[i];
        if (thing_visible_on_scanner(p_thing) && thing_visible_on_scanner_this_turn(p_thing))
            SCANNER_draw_thing(f, p_thing, cx, cy);
        // Returning true keeps the iteration going.
        return true;
    });
    const ScannerState &sc = ingame.Scanner;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing &s = sthings[i];
        if (s.Type != TT_DROPPED_ITEM)
            return true;
        s32 px, py;
        map_point(f, s.X, s.Z, &px, &py);
        if (py < 0 || sc.Y1 + py > sc.Y2 || py >= SCANNER_ROWS_MAX || px < 0 || px > SCANNER_width[py])
            return true;
        // Items that carry a weapon get another colour than the rest.
        SCANNER_draw_circle_line(sc.X1 + px, sc.Y1 + py, 1, colour_lookup[s.U.UEffect.WeaponType != 0 ? 8 : 5], false);
        return true;
    });
    // Mode 1 shows the scanner's own angle. Otherwise the arrow points to the nearest signalled
    // thing, and only if it lies farther away than the arrow's radius; this needs the loop over
    // things to have finished.
    if (scanner_arrow_mode == 1) {
        SCANNER_draw_orientation_arrow(cx, cy, r, sc.Angle);
    } else if (nearest.Dist != INT32_MAX && (s64)r * r < nearest.Dist) {
        SCANNER_draw_orientation_arrow(cx, cy, r, arctan(nearest.DX, nearest.DY));
    }
}

void SCANNER_draw_orientation_arrow(s32 cx, s32 cy, s32 r, s32 angle)
{
    const s64 sn = lq_sin(angle), cs = lq_cos(angle);
    // Angle 0 points up and the angle grows clockwise, so the cosine is subtracted from y.
    const s32 tx = cx + (s32)((r * sn) >> 16), ty = cy - (s32)((r * cs) >> 16);
    // Shifting by 19 instead of 16 gives an eighth of the radius. At angle 0 with r = 40, d is 0
    // and e is -5, so the barbs run from the tip to 5 pixels left and right, 5 below.
    const s32 d = (s32)((r * sn) >> 19), e = (s32)((-r * cs) >> 19);
    const u8 c = colour_lookup[1];
    screen_line(tx, ty, tx - d - e, ty + d - e, c);
    screen_line(tx, ty, tx + e - d, ty - e - d, c);
}

// --- Ground marks of the 3D view.

namespace {

// A map point (heights in map units) projected for the 3D view. The
// projection takes heights in eighths and takes the camera's height off
// itself, so the height goes in times 8 and nothing is taken off here: a mark
// at the ground's height stands on the ground however high the ground lies.
EnginePoint project_map(s32 x, AltHeight y, s32 z)
{
    EnginePoint p{};
    p.X3d = x - engn_xc;
    p.Y3d = alt_to_eighths(y).raw();
    p.Z3d = z - engn_zc;
    transform_point(&p);
    return p;
}

} // namespace

void draw_map_flat_circle(s32 x, AltHeight y, s32 z, s32 radius, u8 colour)
{
    // Position and radius are cut to 16 bits before projecting, so larger values wrap.
    const s16 cx = (s16)x, cz = (s16)z, r = (s16)radius;
    const AltHeight cy = y.wrapped16();
    const EnginePoint first = project_map(cx, cy, cz + r);
    EnginePoint prev = first;
    // 64 steps of 32 make the full 2048 units. Each corner is projected separately, so the circle
    // follows the perspective; the line after the loop closes it.
    for (s32 i = 1; i < 64; i++) {
        const EnginePoint p =
            project_map(cx + (s32)(((s64)r * lq_sin(32 * i)) >> 16), cy, cz + (s32)(((s64)r * lq_cos(32 * i)) >> 16));
        LqDrawLine(prev.X, prev.Y, p.X, p.Y, colour);
        prev = p;
    }
    LqDrawLine(prev.X, prev.Y, first.X, first.Y, colour);
}

void draw_map_flat_rect(s32 x, AltHeight y, s32 z, s32 w, s32 d, u8 colour)
{
    // Corners go round the rectangle in order, which lets the modulo in the loop draw the four
    // sides without a diagonal.
    const EnginePoint c[4] = {project_map(x, y, z), project_map(x + w, y, z), project_map(x + w, y, z + d),
        project_map(x, y, z + d)};
    for (s32 i = 0; i < 4; i++)
        LqDrawLine(c[i].X, c[i].Y, c[(i + 1) % 4].X, c[(i + 1) % 4].Y, colour);
}

void unkn_draw_transformed_point(s32 scr_x, s32 scr_y, s32 x, AltHeight y, s32 z, u8 colour)
{
    const EnginePoint p = project_map(x, y, z);
    LqDrawLine(scr_x, scr_y, p.X, p.Y, colour);
}

void draw_objective_point(s32 scr_x, s32 scr_y, s16 thing, u8 flag, u8 colour)
{
    // A non-zero flag suppresses the line, and a non-zero number has to be a valid index before
    // either array is read.
    if (flag != 0 || (thing != 0 && !thing_index_is_valid(thing)))
        return;
    // The thing's map point; its height in map units is its map height, which
    // a building other than a mounted gun keeps in its eightfold Y.
    s32 x, z;
    AltHeight y;
    // The sign selects the array: positive numbers index things, the others sthings. The two keep
    // height in different units, so each has its own conversion.
    if (thing > 0) {
        const Thing *p_thing = &things[thing];
        x = p_thing->X, z = p_thing->Z, y = eighths_to_alt(thing_map_height(p_thing));
    } else {
        const SimpleThing *p_sthing = &sthings[thing];
        x = p_sthing->X, z = p_sthing->Z, y = fine_to_alt(thing_fine_y(p_sthing));
    }
    // Positions lose their low 8 bits to become map units, which is what the projection expects;
    // the height was converted above.
    unkn_draw_transformed_point(scr_x, scr_y, x >> 8, y, z >> 8, colour);
}
