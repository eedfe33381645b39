// The graphics window records, the text windows and the primitives drawn
// straight into the work screen: pixels, horizontal and vertical lines,
// general lines, boxes, circles and the front-end noise box.
#include "lqdraw.h"

#include <cstring>

#include "lqassert.h"
#include "lqmaths.h"
#include "lqscreen.h"

// Internal invariants that cost a test per pixel are checked in debug builds.
#ifdef NDEBUG
#define DRAW_DEBUG_ASSERT(expr) ((void)0)
#else
#define DRAW_DEBUG_ASSERT(expr) LQASSERT(expr, "../../qvlibrary/src/general/lqdraw")
#endif

TqGraphicsWindow lqTextJustifyWindow;
TqGraphicsWindow lqTextClipWindow;

/******************************************************************************/
// Translucency

// How a drawn colour c meets the screen pixel s: written as it is, or
// through the ghost table as [c][s] (DRAW_TRANS1, which wins) or [s][c]
// (DRAW_TRANS2). Without a ghost table the colour is written as it is.
struct PixelRule {
    const u8 *ghost;
    bool first; // c is the row
};

static PixelRule pixel_rule(void)
{
    PixelRule r{nullptr, false};
    if (lqDisplay.GhostTable == nullptr)
        return r;
    if (lqDisplay.DrawFlags & DRAW_TRANS1)
        r = PixelRule{lqDisplay.GhostTable, true};
    else if (lqDisplay.DrawFlags & DRAW_TRANS2)
        r = PixelRule{lqDisplay.GhostTable, false};
    return r;
}

static inline void put(const PixelRule &r, u8 *p, u8 c)
{
    if (r.ghost == nullptr)
        *p = c;
    else if (r.first)
        *p = r.ghost[(c << 8) | *p];
    else
        *p = r.ghost[(*p << 8) | c];
}

// A run of n pixels: one memory fill when opaque.
static inline void put_run(const PixelRule &r, u8 *p, s32 n, u8 c)
{
    if (r.ghost == nullptr) {
        memset(p, c, (size_t)n);
        return;
    }
    for (s32 i = 0; i < n; i++)
        put(r, p + i, c);
}

// Whether there is a window to draw into at all.
static inline bool window_usable(void)
{
    return lqDisplay.WScreen != nullptr && lqDisplay.GraphicsWindowWidth > 0 &&
        lqDisplay.GraphicsWindowHeight > 0;
}

// The work-screen byte of window position (x, y).
static inline u8 *window_pixel(s32 x, s32 y)
{
    return lqDisplay.WScreen +
        (ptrdiff_t)(lqDisplay.GraphicsWindowY + y) * lqDisplay.GraphicsScreenWidth +
        lqDisplay.GraphicsWindowX + x;
}

/******************************************************************************/
// Window records and text windows

s32 LqScreenStoreGraphicsWindow(TqGraphicsWindow *gwin)
{
    gwin->X = lqDisplay.GraphicsWindowX;
    gwin->Y = lqDisplay.GraphicsWindowY;
    gwin->Width = lqDisplay.GraphicsWindowWidth;
    gwin->Height = lqDisplay.GraphicsWindowHeight;
    gwin->Ptr = nullptr;
    return 1;
}

s32 LqScreenLoadGraphicsWindow(const TqGraphicsWindow *gwin)
{
    // Clipped like any new window: a record saved over another screen, or
    // never filled, must not let the clipped primitives leave this one.
    LqScreenSetGraphicsWindow((u32)gwin->X, (u32)gwin->Y, (u32)gwin->Width, (u32)gwin->Height);
    return 1;
}

// The work-screen byte at (x, y), or null without a work screen; positions
// off the screen are kept as numbers only, never as pointers.
static u8 *text_window_ptr(s32 x, s32 y)
{
    if (lqDisplay.WScreen == nullptr || x < 0 || y < 0 || x >= lqDisplay.GraphicsScreenWidth ||
        y >= lqDisplay.GraphicsScreenHeight)
        return nullptr;
    return lqDisplay.WScreen + x + (ptrdiff_t)y * lqDisplay.GraphicsScreenWidth;
}

s32 LqTextSetJustifyWindow(s32 x, s32 y, s32 width)
{
    lqTextJustifyWindow.X = x;
    lqTextJustifyWindow.Y = y;
    lqTextJustifyWindow.Width = width;
    lqTextJustifyWindow.Ptr = text_window_ptr(x, y);
    return 1;
}

s32 LqTextSetClipWindow(s32 x, s32 y, s32 width, s32 height)
{
    s64 a = x, b = (s64)x + width;
    s64 left = (a < b) ? a : b, right = (a < b) ? b : a;
    a = y;
    b = (s64)y + height;
    s64 top = (a < b) ? a : b, bottom = (a < b) ? b : a;
    if (left < 0) left = 0;
    if (right < 0) right = 0;
    if (top < 0) top = 0;
    if (bottom < 0) bottom = 0;
    if (left > lqDisplay.GraphicsScreenWidth) left = lqDisplay.GraphicsScreenWidth;
    if (right > lqDisplay.GraphicsScreenWidth) right = lqDisplay.GraphicsScreenWidth;
    if (top > lqDisplay.GraphicsScreenHeight) top = lqDisplay.GraphicsScreenHeight;
    if (bottom > lqDisplay.GraphicsScreenHeight) bottom = lqDisplay.GraphicsScreenHeight;
    lqTextClipWindow.X = (s32)left;
    lqTextClipWindow.Y = (s32)top;
    lqTextClipWindow.Width = (s32)(right - left);
    lqTextClipWindow.Height = (s32)(bottom - top);
    lqTextClipWindow.Ptr = text_window_ptr(x, y);
    return 1;
}

s32 LqTextSetWindow(s32 x, s32 y, s32 width, s32 height)
{
    LqTextSetJustifyWindow(x, y, width);
    LqTextSetClipWindow(x, y, width, height);
    return 1;
}

/******************************************************************************/
// Pixels and straight lines

s32 LqDrawPixel(s32 x, s32 y, u8 colour)
{
    DRAW_DEBUG_ASSERT(lqDisplay.WScreen != nullptr);
    DRAW_DEBUG_ASSERT(lqDisplay.GraphicsWindowX + x >= 0 && lqDisplay.GraphicsWindowX + x < lqDisplay.GraphicsScreenWidth);
    DRAW_DEBUG_ASSERT(lqDisplay.GraphicsWindowY + y >= 0 && lqDisplay.GraphicsWindowY + y < lqDisplay.GraphicsScreenHeight);
    *window_pixel(x, y) = colour;
    return 1;
}

s32 LqDrawPixelClip(s32 x, s32 y, u8 colour)
{
    if (!window_usable() || x < 0 || y < 0 || x >= lqDisplay.GraphicsWindowWidth ||
        y >= lqDisplay.GraphicsWindowHeight)
        return -1;
    put(pixel_rule(), window_pixel(x, y), colour);
    return 1;
}

s32 LqDrawHVLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    if (!window_usable())
        return -1;
    const s32 w = lqDisplay.GraphicsWindowWidth, h = lqDisplay.GraphicsWindowHeight;
    if (x2 < x1) { s32 t = x1; x1 = x2; x2 = t; }
    if (x2 < 0 || x1 > w - 1)
        return -1;
    if (x1 < 0) x1 = 0;
    if (x2 > w - 1) x2 = w - 1;
    if (y2 < y1) { s32 t = y1; y1 = y2; y2 = t; }
    if (y2 < 0 || y1 > h - 1)
        return -1;
    if (y1 < 0) y1 = 0;
    const PixelRule rule = pixel_rule();
    if (x1 == x2) {
        if (y2 > h - 1) y2 = h - 1;
        s32 n = y2 - y1 + 1;
        LQASSERT(n > 0, "../../qvlibrary/src/general/lqdraw");
        u8 *p = window_pixel(x1, y1);
        for (; n > 0; n--, p += lqDisplay.GraphicsScreenWidth)
            put(rule, p, colour);
        return 1;
    }
    // Two different rows: y2 only took part in the range test, the line is
    // drawn in the upper row.
    s32 n = x2 - x1 + 1;
    LQASSERT(n > 0, "../../qvlibrary/src/general/lqdraw");
    put_run(rule, window_pixel(x1, y1), n, colour);
    return 1;
}

s32 draw_b_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    DRAW_DEBUG_ASSERT(lqDisplay.WScreen != nullptr);
    DRAW_DEBUG_ASSERT(x1 >= 0 && x1 < lqDisplay.GraphicsWindowWidth && x2 >= 0 && x2 < lqDisplay.GraphicsWindowWidth);
    DRAW_DEBUG_ASSERT(y1 >= 0 && y1 < lqDisplay.GraphicsWindowHeight && y2 >= 0 && y2 < lqDisplay.GraphicsWindowHeight);
    const PixelRule rule = pixel_rule();
    const s32 dx = x2 - x1, dy = y2 - y1;
    const s32 sx = (dx > 0) ? 1 : -1;
    const s32 row = ((dy > 0) ? 1 : -1) * lqDisplay.GraphicsScreenWidth;
    const s32 adx = (dx < 0) ? -dx : dx, ady = (dy < 0) ? -dy : dy;
    u8 *p = window_pixel(x1, y1);
    if (ady < adx) {
        s32 e = 2 * ady - adx;
        for (s32 x = x1;; x += sx, p += sx) {
            put(rule, p, colour);
            if (x == x2)
                break;
            if (e >= 0) {
                p += row;
                e -= 2 * adx;
            }
            e += 2 * ady;
        }
    } else {
        s32 e = 2 * adx - ady;
        for (s32 y = y1;; y += (dy > 0) ? 1 : -1, p += row) {
            put(rule, p, colour);
            if (y == y2)
                break;
            if (e >= 0) {
                p += sx;
                e -= 2 * ady;
            }
            e += 2 * adx;
        }
    }
    return 1;
}

// One end of a line moved onto an edge: the other coordinate of end a
// moves along the line towards end b. Products in 64 bits, so that far ends
// still land between the two; the quotient truncates toward zero.
static inline s32 clip_along(s32 ua, s32 ub, s32 va, s32 vb, s32 edge)
{
    return (s32)(ua - ((s64)ua - ub) * ((s64)va - edge) / ((s64)va - vb));
}

// Clips both ends to 0..lim along one axis (u the other axis). Returns -1
// when the line lies wholly outside, 1 when an end moved, else 0.
static s32 clip_axis(s32 &v1, s32 &u1, s32 &v2, s32 &u2, s32 lim)
{
    s32 clipped = 0;
    if (v1 < 0) {
        if (v2 < 0)
            return -1;
        u1 = clip_along(u1, u2, v1, v2, 0);
        v1 = 0;
        clipped = 1;
        if (v2 > lim) {
            u2 = clip_along(u2, u1, v2, v1, lim);
            v2 = lim;
        }
    } else if (v1 > lim) {
        if (v2 > lim)
            return -1;
        u1 = clip_along(u1, u2, v1, v2, lim);
        v1 = lim;
        clipped = 1;
        if (v2 < 0) {
            u2 = clip_along(u2, u1, v2, v1, 0);
            v2 = 0;
        }
    } else if (v2 < 0) {
        u2 = clip_along(u2, u1, v2, v1, 0);
        v2 = 0;
        clipped = 1;
    } else if (v2 > lim) {
        u2 = clip_along(u2, u1, v2, v1, lim);
        v2 = lim;
        clipped = 1;
    }
    return clipped;
}

s32 LqDrawLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    if (!window_usable())
        return 1;
    s32 cx = clip_axis(x1, y1, x2, y2, lqDisplay.GraphicsWindowWidth - 1);
    if (cx < 0)
        return 1;
    s32 cy = clip_axis(y1, x1, y2, x2, lqDisplay.GraphicsWindowHeight - 1);
    if (cy < 0)
        return 1;
    draw_b_line(x1, y1, x2, y2, colour);
    return (cx | cy) ? 1 : 0;
}

/******************************************************************************/
// Boxes

s32 LqDrawBoxClip(s32 x, s32 y, s32 width, s32 height, u8 colour)
{
    if (!window_usable())
        return -1;
    const s32 ww = lqDisplay.GraphicsWindowWidth, wh = lqDisplay.GraphicsWindowHeight;
    if (y >= wh)
        return -1;
    if (y < 0) {
        height = (height < INT32_MIN - y) ? INT32_MIN : height + y;
        y = 0;
    }
    if (height > wh - y)
        height = wh - y;
    if (height <= 0)
        return -1;
    if (x >= ww)
        return -1;
    if (x < 0) {
        width = (width < INT32_MIN - x) ? INT32_MIN : width + x;
        x = 0;
    }
    if (width > ww - x)
        width = ww - x;
    if (width <= 0)
        return -1;
    const PixelRule rule = pixel_rule();
    u8 *p = window_pixel(x, y);
    for (; height > 0; height--, p += lqDisplay.GraphicsScreenWidth)
        put_run(rule, p, width, colour);
    return 1;
}

s32 LqDrawBoxNoClip(s32 x, s32 y, s32 width, s32 height, u8 colour)
{
    DRAW_DEBUG_ASSERT(lqDisplay.WScreen != nullptr);
    DRAW_DEBUG_ASSERT(x >= 0 && y >= 0 && width >= 0 && height >= 0);
    DRAW_DEBUG_ASSERT(x + width <= lqDisplay.GraphicsWindowWidth && y + height <= lqDisplay.GraphicsWindowHeight);
    const PixelRule rule = pixel_rule();
    u8 *p = window_pixel(x, y);
    for (; height > 0; height--, p += lqDisplay.GraphicsScreenWidth)
        put_run(rule, p, width, colour);
    return 1;
}

s32 LqDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour)
{
    if (!(lqDisplay.DrawFlags & DRAW_OUTLINE)) {
        LqDrawBoxClip(x, y, width, height, colour);
        return 1;
    }
    if (width <= 0 || height <= 0)
        return -1;
    const s32 right = x + width - 1;
    LqDrawHVLine(x, y, right, y, colour);
    LqDrawHVLine(x, y + height - 1, right, y + height - 1, colour);
    if (height > 2) {
        LqDrawHVLine(x, y + 1, x, y + height - 2, colour);
        LqDrawHVLine(right, y + 1, right, y + height - 2, colour);
    }
    return 1;
}

s32 LqDrawBoxCoords(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    s32 left = (x1 < x2) ? x1 : x2, right = (x1 < x2) ? x2 : x1;
    s32 top = (y1 < y2) ? y1 : y2, bottom = (y1 < y2) ? y2 : y1;
    LqDrawBox(left, top, right - left + 1, bottom - top + 1, colour);
    return 1;
}

/******************************************************************************/
// Circles

s32 LqDrawCircleOutline(s32 x, s32 y, s32 radius, u8 colour)
{
    if (radius < 0)
        return 1;
    if (radius <= 1) {
        LqDrawPixelClip(x, y, colour);
        return 1;
    }
    // Every one of the eight points is drawn, even where two coincide.
    auto eight = [&](s32 a, s32 b) {
        LqDrawPixelClip(x + a, y + b, colour);
        LqDrawPixelClip(x - a, y + b, colour);
        LqDrawPixelClip(x + a, y - b, colour);
        LqDrawPixelClip(x - a, y - b, colour);
        LqDrawPixelClip(x + b, y + a, colour);
        LqDrawPixelClip(x - b, y + a, colour);
        LqDrawPixelClip(x + b, y - a, colour);
        LqDrawPixelClip(x - b, y - a, colour);
    };
    s32 cx = 0, cy = radius, d = 3 - 2 * radius;
    while (cx < cy) {
        eight(cx, cy);
        if (d < 0) {
            d += 4 * cx + 6;
        } else {
            d += 4 * (cx - cy) + 10;
            cy--;
        }
        cx++;
    }
    if (cx == cy)
        eight(cx, cy);
    return 1;
}

s32 LqDrawCircleFilled(s32 x, s32 y, s32 radius, u8 colour)
{
    if (radius < 0)
        return 1;
    if (radius == 0) {
        LqDrawPixelClip(x, y, colour);
        return 1;
    }
    if (radius == 1) {
        LqDrawPixelClip(x - 1, y, colour);
        LqDrawPixelClip(x, y - 1, colour);
        LqDrawPixelClip(x + 1, y, colour);
        LqDrawPixelClip(x, y + 1, colour);
        LqDrawPixelClip(x, y, colour);
        return 1;
    }
    s32 r = radius;
    LqDrawHVLine(x - r, y, x + r, y, colour);
    s32 i = 0, d = 3 - 2 * r;
    for (;;) {
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            LqDrawHVLine(x - i, y - r, x + i, y - r, colour);
            LqDrawHVLine(x - i, y + r, x + i, y + r, colour);
            d += 4 * (i - r) + 10;
            r--;
        }
        i++;
        if (i >= r)
            break;
        LqDrawHVLine(x - r, y - i, x + r, y - i, colour);
        LqDrawHVLine(x - r, y + i, x + r, y + i, colour);
    }
    if (i == r) {
        LqDrawHVLine(x - r, y - i, x + r, y - i, colour);
        LqDrawHVLine(x - r, y + i, x + r, y + i, colour);
    }
    return 1;
}

s32 LqDrawCircle(s32 x, s32 y, s32 radius, u8 colour)
{
    if (lqDisplay.DrawFlags & DRAW_OUTLINE)
        return LqDrawCircleOutline(x, y, radius, colour);
    return LqDrawCircleFilled(x, y, radius, colour);
}

/******************************************************************************/
// Noise box

#define NOISE_ROW_LEN 640
#define NOISE_COLOUR 247

static u8 noise_row[NOISE_ROW_LEN];
static bool noise_row_made;

void draw_noise_box_reset_row() { noise_row_made = false; }

void draw_noise_box(s16 x, s16 y, u16 width, u16 height)
{
    if (!noise_row_made) {
        for (s32 i = 0; i < NOISE_ROW_LEN; i++) {
            u16 r = LqRandomAnyShort();
            noise_row[i] = (r % 9 > 4) ? NOISE_COLOUR : 0;
        }
        noise_row_made = true;
    }
    // The row has 640 bytes: wider boxes take the widest that it serves.
    if (width >= NOISE_ROW_LEN)
        width = NOISE_ROW_LEN - 1;
    const s32 n = (s32)width - 2;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // Columns x + 1 .. x + width - 2, cut to the work screen; the part that
    // is left shows what it would show unclipped.
    s32 first = x + 1, last = x + n; // inclusive
    s32 cut = 0;
    if (first < 0) {
        cut = -first;
        first = 0;
    }
    if (last > sw - 1)
        last = sw - 1;
    for (s32 i = 1; i <= (s32)height - 2; i++) {
        // One draw per inner row, visible or not.
        u16 r = LqRandomAnyShort();
        s32 row = y + i;
        if (n <= 0 || lqDisplay.WScreen == nullptr || row < 0 || row >= sh || first > last)
            continue;
        s32 start = r % (NOISE_ROW_LEN - (s32)width);
        memcpy(lqDisplay.WScreen + (ptrdiff_t)row * sw + first, noise_row + start + cut, (size_t)(last - first + 1));
    }
}
