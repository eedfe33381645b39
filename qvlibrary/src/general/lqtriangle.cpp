// One-colour triangles in the graphics window.
#include "lqtriangle.h"

#include <cstring>

#include "lqdraw.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "poly.h"
#include "poly_fixed.h"

// Scratch rows shared by all filled triangles: LqDrawTriangleFilled writes entry 0 for the first
// visible row and LqBlitSolidRanges reads the entries back before it returns, so nothing is kept
// between calls and two fills must not overlap in time.
static TqRange draw_ranges[LQ_DRAW_RANGES_COUNT];

// Moves a 16.16 position n rows along its slope. The sum is unsigned so that an overflow wraps
// instead of being undefined; 1.0 with slope 0.5 over 3 rows gives 0x10000 + 3 * 0x8000 = 0x28000,
// or 2.5.
static inline s32 advance(s32 x, s32 step, s32 n)
{
    return (s32)((u32)x + (u32)step * (u32)n);
}

static inline s32 max_s32(s32 a, s32 b)
{
    return a > b ? a : b;
}

static inline s32 min_s32(s32 a, s32 b)
{
    return a < b ? a : b;
}

// Each row is stored before stepping, so entry i holds xl + i * sl. A count of 0 writes nothing,
// which the two-ramp fills rely on when one part is clipped away.
void LqI_RangeFillSingleRamp(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr)
{
    for (s32 i = 0; i < count; i++, ranges++) {
        ranges->XLeft = xl;
        ranges->XRight = xr;
        xl = advance(xl, sl, 1);
        xr = advance(xr, sr, 1);
    }
}

void LqI_RangeFillTwoRampsSmoothLeft(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr, s32 count2,
                                     s32 xr2, s32 sr2)
{
    LqI_RangeFillSingleRamp(ranges, count, xl, sl, xr, sr);
    // The left edge carries on from where the upper part ended, while the right one restarts at
    // its own x and slope.
    LqI_RangeFillSingleRamp(ranges + count, count2, advance(xl, sl, count), sl, xr2, sr2);
}

void LqI_RangeFillTwoRampsSmoothRight(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr, s32 count2,
                                      s32 xl2, s32 sl2)
{
    LqI_RangeFillSingleRamp(ranges, count, xl, sl, xr, sr);
    LqI_RangeFillSingleRamp(ranges + count, count2, xl2, sl2, advance(xr, sr, count), sr);
}

// Clips columns only: first_row must be the window's left column, and the caller keeps the rows
// inside the window.
void LqBlitSolidRanges(u8 *first_row, const TqRange *ranges, s32 count, u8 colour)
{
    const s32 W = lqDisplay.GraphicsWindowWidth;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    const u16 flags = lqDisplay.DrawFlags;
    const u8 *ghost = lqDisplay.GhostTable;
    const bool rev = (flags & DRAW_TRANS1) != 0;
    // With both translucent flags set, DRAW_TRANS1 wins: the colour then picks the ghost row,
    // otherwise the screen pixel does. Without a ghost table the fill is solid.
    const bool blend = ghost != nullptr && (flags & (DRAW_TRANS1 | DRAW_TRANS2)) != 0;
    for (s32 r = 0; r < count; r++, ranges++) {
        // The shift rounds down and the right end is exclusive: 3.75 to 7.5 paints columns 3 to 6,
        // so spans meeting at the same x do not paint a column twice.
        s32 xl = (s16)(ranges->XLeft >> 16);
        s32 xr = (s16)(ranges->XRight >> 16);
        if (xl < 0)
            xl = 0;
        if (xr > W)
            xr = W;
        if (xr <= xl)
            continue;
        u8 *o = first_row + (ptrdiff_t)r * pitch + xl;
        if (!blend) {
            memset(o, colour, (size_t)(xr - xl));
            continue;
        }
        for (s32 x = xl; x < xr; x++, o++)
            *o = rev ? ghost[colour * 256 + *o] : ghost[*o * 256 + colour];
    }
}

void LqDrawTriangleOutline(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour)
{
    // Cut to 16 bits as in the filled variant, so both modes see the same corners; 70000 becomes
    // 4464.
    x1 = (s16)x1, y1 = (s16)y1, x2 = (s16)x2, y2 = (s16)y2, x3 = (s16)x3, y3 = (s16)y3;
    LqDrawLine(x1, y1, x2, y2, colour);
    LqDrawLine(x2, y2, x3, y3, colour);
    LqDrawLine(x3, y3, x1, y1, colour);
}

void LqDrawTriangleFilled(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour)
{
    if (lqDisplay.WScreen == nullptr)
        return;
    const TqPolyPoint a{(s16)x1, (s16)y1, 0, 0, 0}, b{(s16)x2, (s16)y2, 0, 0, 0}, c{(s16)x3, (s16)y3, 0, 0, 0};
    // Corners further apart than the 16.16 slopes hold draw nothing.
    if (!poly_corners_in_range(&a, &b, &c))
        return;
    const TqPolyPoint *p0 = &a, *p1 = &b, *p2 = &c;
    // Repoints p0, p1 and p2 so that each shape below has fixed roles for them; the slopes depend
    // on this order.
    const u8 shape = trig_reorder_input_points(&p0, &p1, &p2);
    if (shape == TRIG_SHAPE_NONE)
        return;
    // The row limit also bounds draw_ranges, since no more than H entries are filled.
    s32 H = lqDisplay.GraphicsWindowHeight;
    if (H > LQ_DRAW_RANGES_COUNT) {
        LqErrorLog("Vuvoz: %s: graphics window height %d cut to %d rows\n", __func__, (int)H,
                   (int)LQ_DRAW_RANGES_COUNT);
        H = LQ_DRAW_RANGES_COUNT;
    }
    if (p0->Y >= H)
        return;
    // Edges from the top corner: the single side (sl0 or sr0 over all rows)
    // and the two-edge side, which restarts at the middle corner.
    s32 sl = 0, sr = 0, s3 = 0, x3start = 0, y_mid, y_bot;
    s32 xl = fx_from_int(p0->X), xr = fx_from_int(p0->X);
    switch (shape) {
    case TRIG_SHAPE_LONG_LEFT:
        sl = fx_slope(p2->X - p0->X, p2->Y - p0->Y);
        sr = fx_slope(p1->X - p0->X, p1->Y - p0->Y);
        s3 = fx_slope(p2->X - p1->X, p2->Y - p1->Y);
        x3start = fx_from_int(p1->X);
        y_mid = p1->Y;
        y_bot = p2->Y;
        break;
    // Mirror of the case above: p2 is now the middle corner on the left, and p1 the bottom one.
    case TRIG_SHAPE_LONG_RIGHT:
        sl = fx_slope(p2->X - p0->X, p2->Y - p0->Y);
        sr = fx_slope(p1->X - p0->X, p1->Y - p0->Y);
        s3 = fx_slope(p1->X - p2->X, p1->Y - p2->Y);
        x3start = fx_from_int(p2->X);
        y_mid = p2->Y;
        y_bot = p1->Y;
        break;
    case TRIG_SHAPE_FLAT_BOTTOM:
        sl = fx_slope(p2->X - p0->X, p2->Y - p0->Y);
        sr = fx_slope(p1->X - p0->X, p1->Y - p0->Y);
        y_mid = y_bot = p2->Y;
        break;
    // Flat top: the sides start at different corners, p0 left and p1 right, and meet at p2.
    default:
        sl = fx_slope(p2->X - p0->X, p2->Y - p0->Y);
        sr = fx_slope(p2->X - p1->X, p2->Y - p1->Y);
        xr = fx_from_int(p1->X);
        y_mid = y_bot = p2->Y;
        break;
    }
    if ((shape == TRIG_SHAPE_LONG_LEFT || shape == TRIG_SHAPE_LONG_RIGHT) && sr <= sl)
        return;
    // Rows from max(top, 0) to min(bottom, height) - 1; the middle row
    // belongs to the lower part.
    const s32 first = max_s32(p0->Y, 0);
    const s32 k = first - p0->Y;
    const s32 n_up = max_s32(min_s32(y_mid, H) - first, 0);
    const s32 n_low = y_mid == y_bot ? 0 : max_s32(min_s32(y_bot, H) - max_s32(y_mid, first), 0);
    if (n_up + n_low <= 0)
        return;
    // Rows skipped above the window are split between the two edges of the broken side; the long
    // side skips all k. With corners at y -10, -4 and 6, k is 10, k_up 6 and k_low 4, so the lower
    // edge starts 4 rows in and n_low is 6.
    const s32 k_up = min_s32(k, y_mid - p0->Y);
    const s32 k_low = k - k_up;
    switch (shape) {
    case TRIG_SHAPE_LONG_LEFT:
        LqI_RangeFillTwoRampsSmoothLeft(draw_ranges, n_up, advance(xl, sl, k), sl, advance(xr, sr, k_up), sr, n_low,
                                        advance(x3start, s3, k_low), s3);
        break;
    case TRIG_SHAPE_LONG_RIGHT:
        LqI_RangeFillTwoRampsSmoothRight(draw_ranges, n_up, advance(xl, sl, k_up), sl, advance(xr, sr, k), sr,
                                         n_low, advance(x3start, s3, k_low), s3);
        break;
    default:
        LqI_RangeFillSingleRamp(draw_ranges, n_up, advance(xl, sl, k), sl, advance(xr, sr, k), sr);
        break;
    }
    // Entry 0 belongs to window row first, not to the top corner's row, so the pointer starts
    // there too.
    u8 *row = lqDisplay.WScreen +
              (ptrdiff_t)(lqDisplay.GraphicsWindowY + first) * lqDisplay.GraphicsScreenWidth +
              lqDisplay.GraphicsWindowX;
    LqBlitSolidRanges(row, draw_ranges, n_up + n_low, colour);
}

void LqDrawTriangle(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour)
{
    if (lqDisplay.DrawFlags & DRAW_OUTLINE)
        LqDrawTriangleOutline(x1, y1, x2, y2, x3, y3, colour);
    else
        LqDrawTriangleFilled(x1, y1, x2, y2, x3, y3, colour);
}
