// Rasteriser state: the target, the window, the texture page and the mode;
// the clipped line drawer.
#include "poly.h"

#include <cstring>

#include "lqassert.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "poly_fixed.h"

// Holds the one drawing state that the vec_ names refer to, and draws clipped one-pixel lines with
// it. The target must be set up first, since the line drawer takes its buffer, pitch, window size
// and colour from this state and returns at once while the buffer is null or the window empty. A
// line is ordered from top to bottom, cut to the rows, then to the columns, and only then stepped
// pixel by pixel. Two checks serve polygon drawing: whether three corners suit the fixed-point
// arithmetic, and whether a textured mode has its page.
TqRasterState lqRaster = {nullptr, nullptr, 0, 0, 0, 0, VEC_MODE_SOLID, 0x70, {}};

void setup_vecs(u8 *screenbuf, u8 *vec_tmap_page, s32 line_len, s32 width, s32 height)
{
    // The pitch is settled before the window, because the width is cut against it further down.
    if (line_len > 0) {
        vec_screen_width = line_len;
    } else if (line_len < 0) {
        LqErrorLog("Vuvoz: %s: scanline %d refused, keeping %d\n", __func__, (int)line_len,
                   (int)vec_screen_width);
    }
    if (screenbuf != nullptr)
        vec_screen = screenbuf;
    if (vec_tmap_page != nullptr)
        vec_map = vec_tmap_page;
    if (height != 0)
        vec_window_height = height;
    if (width != 0)
        vec_window_width = width;
    // The triangle rows must fit polyscans (one row spare), and a row must not
    // run into the next one.
    if (vec_window_height > POLY_SCANS_COUNT - 1 || vec_window_height < 0) {
        s32 cut = vec_window_height < 0 ? 0 : POLY_SCANS_COUNT - 1;
        LqErrorLog("Vuvoz: %s: window height %d cut to %d rows\n", __func__, (int)vec_window_height, (int)cut);
        vec_window_height = cut;
    }
    // This runs on every call, even when only the pitch changed: a window of 640 columns is cut to
    // 320 by a new pitch of 320. The cut value is stored, so a larger pitch later does not bring
    // the old width back.
    if (vec_window_width > vec_screen_width || vec_window_width < 0) {
        s32 cut = vec_window_width < 0 ? 0 : vec_screen_width;
        LqErrorLog("Vuvoz: %s: window width %d cut to %d columns\n", __func__, (int)vec_window_width, (int)cut);
        vec_window_width = cut;
    }
}

bool poly_corners_in_range(const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    const TqPolyPoint *p[3] = {p0, p1, p2};
    // Single coordinates are tested first, so the subtractions in the second loop cannot overflow.
    for (int i = 0; i < 3; i++) {
        if (p[i]->X < -32768 || p[i]->X > 32767 || p[i]->Y < -32768 || p[i]->Y > 32767)
            return false;
    }
    for (int i = 0; i < 3; i++) {
        const TqPolyPoint *a = p[i], *b = p[(i + 1) % 3];
        s32 dx = a->X - b->X, dy = a->Y - b->Y;
        // Two valid coordinates can still be too far apart: -20000 and 20000 differ by 40000. A
        // difference of 32767 shifted left 16 still fits a signed 32-bit value, 32768 does not.
        if (dx < -32767 || dx > 32767 || dy < -32767 || dy > 32767)
            return false;
    }
    return true;
}

bool poly_texture_page_ready(const char *drawer, u8 mode)
{
    if (vec_map != nullptr || !vec_mode_is_textured(mode))
        return true;
    switch (mode) {
    case VEC_MODE_TEXTURE:
    case VEC_MODE_TEXTURE_MASKED:
    case VEC_MODE_GPOLY_TEXTURE:
        LqErrorLog("Vuvoz: %s: global arrays not set: 0x%p 0x%p\n", drawer, (void *)vec_map, (void *)polyscans);
        break;
    case VEC_MODE_TEXTURE_SHADED:
    case VEC_MODE_TEXTURE_SHADED_MASKED:
    case VEC_MODE_TEXTURE_FADED:
    case VEC_MODE_TEXTURE_FADED_MASKED:
    case VEC_MODE_SHADOW_TEXTURE:
    case VEC_MODE_SHADOW_MASK:
    case VEC_MODE_TEXTURE_FADED_ALT:
    case VEC_MODE_TEXTURE_SHADED_GLASS:
        LqErrorLog("Vuvoz: %s: global arrays not set: 0x%p 0x%p 0x%p\n", drawer, (void *)vec_map,
                   (void *)pixmap.fade_table, (void *)polyscans);
        break;
    // Modes 12, 13 and 18 to 25 arrive here, the untextured ones having returned above; the ghost
    // table is logged in place of the fade table.
    default:
        LqErrorLog("Vuvoz: %s: global arrays not set: 0x%p 0x%p 0x%p\n", drawer, (void *)vec_map,
                   (void *)pixmap.ghost_table, (void *)polyscans);
        break;
    }
    return false;
}

/******************************************************************************/
// Lines

static void poly_line_pixel(s32 x, s32 y)
{
    // The clipping below keeps every pixel inside the window.
    u8 *obuf = vec_screen + (ptrdiff_t)y * vec_screen_width + x;
    LQASSERT(obuf < vec_screen + vec_screen_width * vec_window_height, "poly");
    *obuf = vec_colour;
}

// Both ends are drawn, hence the + 1 in the length, and they may come in either order, as a line
// running to the left passes its larger x first.
static void poly_line_row(s32 y, s32 x1, s32 x2)
{
    if (x1 > x2) {
        s32 t = x1;
        x1 = x2;
        x2 = t;
    }
    u8 *obuf = vec_screen + (ptrdiff_t)y * vec_screen_width + x2;
    LQASSERT(obuf < vec_screen + vec_screen_width * vec_window_height, "poly");
    memset(obuf - (x2 - x1), vec_colour, (size_t)(x2 - x1 + 1));
}

// Coordinates are signed 16-bit values; products are formed in 64 bits and
// the divisions truncate toward zero.
void poly_line(const TqPolyPoint *a, const TqPolyPoint *b)
{
    const s32 W = vec_window_width, H = vec_window_height;
    if (vec_screen == nullptr || W <= 0 || H <= 0)
        return;
    // The casts wrap larger values: an X of 70000 becomes 4464.
    s32 xa = (s16)a->X, ya = (s16)a->Y, xb0 = (s16)b->X, yb0 = (s16)b->Y;
    s32 xt, yt, xb, yb;
    if (ya < 0 && yb0 < 0)
        return;
    if (ya < 0 || yb0 < 0) {
        // The end above row 0 is the top end; move it along the line to row 0.
        if (ya < 0) {
            xt = xa, yt = ya, xb = xb0, yb = yb0;
        } else {
            xt = xb0, yt = yb0, xb = xa, yb = ya;
        }
        // Here yt is negative and yb is not, so the divisor is positive. From (0,-10) to (20,10)
        // the crossing is at x = 0 + 10 * 20 / 20 = 10.
        xt = xt + (s32)((s64)(-yt) * (xb - xt) / (yb - yt));
        yt = 0;
    } else if (ya == yb0) {
        if (ya >= H)
            return;
        s32 xs = xa < xb0 ? xa : xb0;
        s32 xe = xa < xb0 ? xb0 : xa;
        if (xs < 0) {
            if (xe < 1)
                return;
            xs = 0;
        }
        if (xs >= W)
            return;
        if (xe > W - 1)
            xe = W - 1;
        poly_line_row(ya, xs, xe);
        return;
    } else {
        if (ya < yb0) {
            xt = xa, yt = ya, xb = xb0, yb = yb0;
        } else {
            xt = xb0, yt = yb0, xb = xa, yb = ya;
        }
        if (yt >= H)
            return;
    }
    if (yb >= H) {
        // The top end is already known to lie above row H, so yb - yt cannot be zero. xb must be
        // computed before yb is overwritten.
        xb = xt + (s32)((s64)(H - yt) * (xb - xt) / (yb - yt));
        yb = H - 1;
    }
    s32 dir;
    if (xt < 0) {
        if (xb < 0)
            return;
        // Both factors are negative or zero, so yt moves down: from (-10,0) to (10,20) it becomes
        // 0 + (-10 * -20) / 20 = 10.
        yt += (s32)((s64)xt * (yt - yb) / (xb - xt));
        xt = 0;
        dir = 1;
        if (xb >= W) {
            // xt is 0 by now, so xb alone is the horizontal distance left to divide by.
            yb = yt + (s32)((s64)(yb - yt) * W / xb);
            xb = W - 1;
        }
    } else if (xt >= W) {
        if (xb >= W)
            return;
        // Mirror case, entering from the right: the share of the height that lies beyond column W
        // is added to yt, which must happen before xt is replaced.
        yt += (s32)((s64)(xt - W) * (yb - yt) / (xt - xb));
        xt = W - 1;
        dir = -1;
        if (xb < 0) {
            yb -= (s32)((s64)(-xb) * (yb - yt) / (xt - xb));
            xb = 0;
        }
    } else if (xb < 0) {
        dir = -1;
        yb = yt + (s32)((s64)xt * (yb - yt) / (xt - xb));
        xb = 0;
    } else if (xb < W) {
        // Vertical lines need a test only here, since one outside the columns has already returned
        // in the branches above.
        if (xt == xb) {
            s32 y1 = yt < yb ? yt : yb, y2 = yt < yb ? yb : yt;
            for (s32 y = y1; y <= y2; y++)
                poly_line_pixel(xt, y);
            return;
        }
        dir = xt < xb ? 1 : -1;
    } else {
        dir = 1;
        yb = yt + (s32)((s64)(W - xt) * (yb - yt) / (xb - xt));
        xb = W - 1;
    }
    // Clipping can flatten a steeper line to one row; the rest below relies on yb being greater
    // than yt.
    if (yt == yb) {
        poly_line_row(yt, xt, xb);
        return;
    }
    // The classic integer line from the top end; a tie walks along x.
    s32 dx = xb > xt ? xb - xt : xt - xb;
    s32 dy = yb - yt;
    s32 x = xt, y = yt;
    poly_line_pixel(x, y);
    if (dx >= dy) {
        // e decides when y follows x. With dx 4 and dy 2 it starts at 0, and the line from (0,0)
        // visits (1,1), (2,1), (3,2) and (4,2). Both ends are inside the window, so the pixels
        // between them are too.
        s32 e = 2 * dy - dx;
        for (s32 i = 0; i < dx; i++) {
            x += dir;
            bool minor = e >= 0;
            if (minor)
                y++;
            poly_line_pixel(x, y);
            e += 2 * dy;
            if (minor)
                e -= 2 * dx;
        }
    } else {
        // Same scheme with the axes exchanged. A dx of 0, possible after clipping, keeps e
        // negative, so x stays put.
        s32 e = 2 * dx - dy;
        for (s32 i = 0; i < dy; i++) {
            y++;
            bool minor = e >= 0;
            if (minor)
                x += dir;
            poly_line_pixel(x, y);
            e += 2 * dx;
            if (minor)
                e -= 2 * dy;
        }
    }
}
