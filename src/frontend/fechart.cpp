// Charts on the purple draw list (axes, grid, values, a thick curve with the
// dotted projection of its trend) and the special blits that copy 8-bit
// rectangles between buffers of different pitch.
#include "fechart.h"

#include <cstdio>
#include <cstring>

#include "fetext.h"
#include "game_sprts.h"
#include "lqbitfont.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "mydraw.h"
#include "purpldrwlst.h"

namespace {

// Places chart parts on the purple draw list by integer arithmetic and copies pixel blocks
// directly in memory. Grid and value functions divide the axis into the same whole-pixel steps, so
// they need the same origin, size and count to line up. Drawing options travel through the shared
// lqDisplay.DrawFlags, which is set before the draw calls it applies to. The same flags decide
// which blit ApScreenCopyRemap uses.
enum ChartSprites : u16 {
    CHART_SPR_TICK_MAJOR_Y = 145,
    CHART_SPR_TICK_MINOR = 146,
    CHART_SPR_TICK_MAJOR_X = 147,
};

enum ChartColours : u8 {
    CHART_COLOUR_AXIS = 247,
    CHART_COLOUR_CURVE = 87,
};

// A missing sprite is replaced by an empty one of size 0, so callers can use its width and height
// without a test.
const TqSprite *chart_sprite(u16 n)
{
    static const TqSprite none = {nullptr, 0, 0};
    const TqSprite *spr = sprite_set_entry(fe_icons_sprites_set(), n);
    return spr != nullptr ? spr : &none;
}

// A value right-aligned to end at x.
void chart_value_text(s32 x, s32 y, s32 value)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", (int)value);
    const char *text = loctext_to_gtext(buf);
    if (text == nullptr)
        return;
    draw_text_purple_list2(x - my_string_width(text), y, text, 0);
}

} // namespace

void draw_chartxy_axis_x_main(s32 x, s32 y, s32 w)
{
    lqDisplay.DrawFlags = 0;
    draw_box_purple_list(x, y, (u32)(w + 1), 2, CHART_COLOUR_AXIS);
}

void draw_chartxy_axis_y_main(s32 x, s32 y, s32 h)
{
    lqDisplay.DrawFlags = 0;
    draw_box_purple_list(x - 1, y, 2, (u32)(h + 1), CHART_COLOUR_AXIS);
}

void draw_chartxy_axis_y_grid(s32 x, s32 y, s32 w, s32 h, s32 n)
{
    if (n <= 0)
        return;
    const TqSprite *spr = chart_sprite(CHART_SPR_TICK_MAJOR_Y);
    lqDisplay.DrawFlags = 0;
    draw_sprite_purple_list(x - spr->Width + 1, y + h, spr);
    for (s32 i = 0; i < n; i++) {
        const s32 yi = y + i * (h / n);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_line_purple_list(x + 1, yi, x + w, yi, (u8)(h + 7));
        lqDisplay.DrawFlags = 0;
        // The larger tick marks the top and the middle.
        const TqSprite *tick = chart_sprite((i == 0 || i == n / 2) ? CHART_SPR_TICK_MAJOR_Y : CHART_SPR_TICK_MINOR);
        draw_sprite_purple_list(x - tick->Width - 1, yi, tick);
    }
}

void draw_chartxy_axis_x_grid(s32 x, s32 y, s32 w, s32 h, s32 n)
{
    if (n <= 0)
        return;
    const TqSprite *spr = chart_sprite(CHART_SPR_TICK_MAJOR_X);
    lqDisplay.DrawFlags = 0;
    draw_sprite_purple_list(65 - spr->Width, y + h, spr);
    // Starts at 1 because x itself is where the y axis stands, and so ends with a line near the
    // right edge.
    for (s32 i = 1; i <= n; i++) {
        const s32 xi = x + i * (w / n);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_line_purple_list(xi, y, xi, y + h - 1, (u8)(h + 7));
        lqDisplay.DrawFlags = 0;
        const TqSprite *tick = chart_sprite((i == n / 2 || i == n) ? CHART_SPR_TICK_MAJOR_X : CHART_SPR_TICK_MINOR);
        draw_sprite_purple_list(xi - tick->Width + 1, y + h + 2, tick);
    }
}

// Writes the values from the top down beside the grid's ticks. From 0 to 100 in 4 steps they are
// 100, 75, 50 and 25; the low end gets no number.
void draw_chartxy_axis_y_values(s32 x, s32 y, s32 h, s32 low, s32 high, s32 n)
{
    if (n <= 0)
        return;
    lqDisplay.DrawFlags = 0;
    for (s32 i = 0; i < n; i++) {
        const TqSprite *tick = chart_sprite((i == 0 || i == n / 2) ? CHART_SPR_TICK_MAJOR_Y : CHART_SPR_TICK_MINOR);
        chart_value_text(x - tick->Width - 1, y + i * (h / n), high - i * ((high - low) / n));
    }
}

void draw_chartxy_axis_x_values(s32 x, s32 y, s32 w, s32 low, s32 high, s32 n)
{
    if (n <= 0)
        return;
    lqDisplay.DrawFlags = 0;
    for (s32 i = 0; i < n; i++) {
        const s32 v = low + i * ((high - low) / n);
        // The grid counts its ticks from 1 and this loop from 0, so i + 1 finds the tick above
        // this value and its height.
        const TqSprite *tick =
            chart_sprite((i + 1 == n / 2 || i + 1 == n) ? CHART_SPR_TICK_MAJOR_X : CHART_SPR_TICK_MINOR);
        chart_value_text(x + 32 + i * (w / n) + (v == 1 ? 5 : 3), y + tick->Height + 4, v);
    }
}

// Builds the thickness from six parallel lines: the middle one, one on either side in c1, and
// three more in c2 on the side of larger coordinates.
void draw_line_purple_thick(s32 x1, s32 y1, s32 x2, s32 y2, u8 c1, u8 c2)
{
    const u16 flags = lqDisplay.DrawFlags;
    draw_line_purple_list(x1, y1, x2, y2, CHART_COLOUR_CURVE);
    // Screen y grows downwards, so y1 - y2 is the rise. A line going 10 right and 20 up is steep
    // and is widened sideways; flatter ones are widened vertically, as copies shifted along a line
    // would mostly cover it.
    const bool steep = x2 - x1 < y1 - y2;
    const s32 near[] = {-1, 1};
    const s32 far[] = {2, 3, 4};
    for (s32 s : near) {
        // Set again before each line, so that every copy uses the flags the caller gave.
        lqDisplay.DrawFlags = flags;
        if (steep)
            draw_line_purple_list(x1 + s, y1, x2 + s, y2, c1);
        else
            draw_line_purple_list(x1, y1 + s, x2, y2 + s, c1);
    }
    for (s32 s : far) {
        lqDisplay.DrawFlags = flags;
        if (steep)
            draw_line_purple_list(x1 + s, y1, x2 + s, y2, c2);
        else
            draw_line_purple_list(x1, y1 + s, x2, y2 + s, c2);
    }
    lqDisplay.DrawFlags = flags;
}

// Draws the values as joined segments, then the projection from the last point, and returns how
// many pieces were drawn.
s32 draw_chartxy_curve(s32 x, s32 y, s32 w, s32 h, const s32 *values, s32 count, s32 max, s32 trend, s32 scale)
{
    if (scale <= 0 || values == nullptr || count <= 0) {
        LqErrorLog("KRVN: %s: No curve of %d values at scale %d\n", __func__, (int)count, (int)scale);
        return 0;
    }
    const s32 sx = w / scale, u = h / scale, d = max / scale;
    // A maximum below the scale divides to 0, and d is the divisor of every height below.
    if (d == 0) {
        LqErrorLog("KRVN: %s: Maximum %d is below the scale %d\n", __func__, (int)max, (int)scale);
        return 0;
    }
    s32 segments = 0;
    // m is the screen y multiplied by d, so rounding happens only when drawing and does not add up
    // along the curve. With y 0, h 100, max 50 and scale 10, a value of 25 gives 5 * 100 - 10 * 25
    // = 250, and 250 / 5 is row 50, half way up.
    s32 m = d * (y + h) - u * values[0];
    lqDisplay.DrawFlags = 0;
    for (s32 i = 1; i < count; i++) {
        const s32 m2 = m - u * (values[i] - values[i - 1]);
        draw_line_purple_thick(x, m / d, x + sx, m2 / d, CHART_COLOUR_CURVE, 0);
        m = m2;
        x += sx;
        segments++;
    }
    // Steps left of ten: 4 values use 3 steps and leave 7 for the projection.
    const s32 k = (count <= 1) ? 10 : 11 - count;
    const s32 y_start = m / d;
    // The trend is the change of value per step, so k steps raise the line by u * trend * k in the
    // scaled units.
    const s32 y_end = (m - u * trend * k) / d;
    s32 end_x, end_y;
    if (y_end < y) {
        // The trend leaves the plot at its top edge: the projection ends
        // where it crosses that edge, the fraction (y_start - y) of its rise
        // along its run. A curve already above the plot has no projection in
        // it.
        if (y_start < y)
            return segments;
        end_y = y;
        // With y 0, a start at 30, an end at -60 and a run of 60, the line is cut after 60 * 30 /
        // 90 = 20 pixels. The divisor is positive, since y_end is above the edge and y_start is
        // not.
        end_x = x + sx * k * (y_start - y) / (y_start - y_end);
    } else {
        end_x = x + sx * k;
        end_y = y_end;
    }
    lqDisplay.DrawFlags = DRAW_TRANS1;
    draw_line_purple_thick(x, y_start, end_x, end_y, CHART_COLOUR_CURVE, 0);
    lqDisplay.DrawFlags = 0;
    return segments + 1;
}

// --- Special blits.

void ApScreenSetRect(u8 *dst, u8 colour, s32 width, s32 pitch, s32 rows)
{
    // A width beyond the pitch is cut, so a row does not run into the next; a negative one fills
    // nothing.
    const s32 n = width < pitch ? width : pitch;
    for (s32 r = 0; r < rows; r++, dst += pitch)
        LqMemorySet(dst, colour, (size_t)(n > 0 ? n : 0));
}

void ApScreenCopyRect(const u8 *src, u8 *dst, s32 src_pitch, s32 dst_pitch, s32 rows)
{
    // The smaller pitch is the copied width: from rows of 320 into rows of 640, 320 bytes are
    // copied and the rest of each row stays.
    const s32 n = src_pitch < dst_pitch ? src_pitch : dst_pitch;
    for (s32 r = 0; r < rows; r++, src += src_pitch, dst += dst_pitch)
        LqMemoryCopy(dst, src, (size_t)(n > 0 ? n : 0));
}

// Source rows are packed at the given width, while destination rows lie dst_pitch apart.
void ApScreenCopyRectColorKey(const u8 *src, u8 *dst, s32 width, s32 dst_pitch, s32 rows, u8 key)
{
    constexpr u64 low7 = 0x7F7F7F7F7F7F7F7Full;
    // Repeats the key in all eight bytes, so the XOR below makes a byte zero exactly where the
    // source holds the key.
    const u64 keys = 0x0101010101010101ull * key;
    for (s32 r = 0; r < rows; r++) {
        s32 i = 0;
        // Eight bytes at a time: a byte mask of the key's places keeps the
        // destination there.
        for (; i + 8 <= width; i += 8) {
            u64 s, d;
            std::memcpy(&s, src + i, 8);
            std::memcpy(&d, dst + i, 8);
            const u64 x = s ^ keys;
            // Leaves 0x80 in the zero bytes and 0 in the others. Adding 0x7F to seven bits reaches
            // at most 0xFE, so no carry spills into the next byte.
            const u64 zero_high = ~(((x & low7) + low7) | x | low7);
            // Turns each 0x80 into 1 and then into 0xFF, a full byte of mask.
            const u64 keep = (zero_high >> 7) * 0xFF;
            const u64 out = (s & ~keep) | (d & keep);
            std::memcpy(dst + i, &out, 8);
        }
        for (; i < width; i++)
            if (src[i] != key)
                dst[i] = src[i];
        src += width;
        dst += dst_pitch;
    }
}

void ApScreenCopyColorKey(const u8 *src, u8 *dst, s32 rows, u8 key)
{
    ApScreenCopyRectColorKey(src, dst, lqDisplay.GraphicsWindowWidth, lqDisplay.GraphicsScreenWidth, rows, key);
}

// The table is indexed with the destination as the high byte: source 5 over destination 2 reads
// entry 5 + 512 = 517. ApScreenCopyTrans2LR swaps the roles and reads 1280 + 2 = 1282.
void ApScreenCopyTrans1LR(const u8 *src, u8 *dst, s32 rows, const u8 *table)
{
    const s32 g = lqDisplay.GraphicsWindowWidth, pitch = lqDisplay.GraphicsScreenWidth;
    for (s32 r = 0; r < rows; r++) {
        for (s32 i = 0; i < g; i++, src++, dst++)
            *dst = table[*src + 256 * *dst];
        // The source is packed at window width, so only the destination skips the rest of the
        // screen row.
        dst += pitch - g;
    }
}

void ApScreenCopyTrans2LR(const u8 *src, u8 *dst, s32 rows, const u8 *table)
{
    const s32 g = lqDisplay.GraphicsWindowWidth, pitch = lqDisplay.GraphicsScreenWidth;
    for (s32 r = 0; r < rows; r++) {
        for (s32 i = 0; i < g; i++, src++, dst++)
            *dst = table[256 * *src + *dst];
        dst += pitch - g;
    }
}

void ApScreenCopyRemap(const u8 *src, u8 *dst, s32 rows, const u8 *table)
{
    const u16 flags = lqDisplay.DrawFlags;
    // Mirrored output is not drawn at all.
    if (flags & DRAW_MIRROR_X)
        return;
    // Tested first, so DRAW_TRANS1 wins when both flags are set. Without either the table is not
    // used.
    if (flags & DRAW_TRANS1)
        ApScreenCopyTrans1LR(src, dst, rows, table);
    else if (flags & DRAW_TRANS2)
        ApScreenCopyTrans2LR(src, dst, rows, table);
    else
        LqScreenCopy(src, dst, rows);
}
