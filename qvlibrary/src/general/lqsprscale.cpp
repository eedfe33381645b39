// Scaled sprites: step fills, preparations, dispatchers and the workers of
// the three families and of the shadowed frames, all made from one walk over
// the run-length rows.
#include "lqsprscale.h"

#include <cstring>

#include "lqassert.h"
#include "lqdraw.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"

// State shared by the scaled drawing. An array holds one entry per source column or row: its first
// output position from the window's corner and how many positions it covers. A preparation fills a
// pair of arrays and their scale flag; the dispatchers then draw sprites through them until the
// next preparation overwrites them. The families use the first pair and the shadowed frames the
// alpha pair, so preparing one leaves the other intact.
TqScaleStep xsteps_array[LQ_SCALE_XSTEPS];
TqScaleStep ysteps_array[LQ_SCALE_YSTEPS];
s32 scale_up;
TqScaleStep alpha_xsteps_array[LQ_SCALE_XSTEPS];
TqScaleStep alpha_ysteps_array[LQ_SCALE_YSTEPS];
s32 alpha_scale_up;
// Read by the family dispatchers when a translucency flag is set, so it must point to a ghost
// table by then.
u8 *render_ghost;
// The colour table used under DRAW_FADED, and the alpha table of the shadowed frames. The entry
// points at the end set it to a fade row when that flag is on; callers that go straight to a
// dispatcher must set it themselves.
const u8 *lqSpriteReMapPtr;
const u8 *render_alpha;

static const char SOURCE_NAME[] = "qvlibrary/src/general/lqsprscale";

// Source columns and rows of the last preparation of each pair of arrays:
// entries past them belong to an earlier preparation and are never read.
struct ScaleArrays {
    TqScaleStep *X;
    TqScaleStep *Y;
    s32 PreparedW;
    s32 PreparedH;
};
// Prepared sizes start at 0, so a dispatcher called before the first preparation finds no entries
// and draws nothing.
static ScaleArrays family_arrays = {xsteps_array, ysteps_array, 0, 0};
static ScaleArrays alpha_arrays = {alpha_xsteps_array, alpha_ysteps_array, 0, 0};

// Views the entries as a flat run of s32, with the start at 2 * i and the count at 2 * i + 1. This
// relies on TqScaleStep being exactly two s32 with Start first.
static inline s32 *pairs(TqScaleStep *a)
{
    return &a[0].Start;
}

/******************************************************************************/
// Fills

// 16.16 positions in 64 bits: no size or position of an s32 wraps. Where
// 32 bits suffice the entries are the same.
static s32 fill_steps(s32 *arr, s32 p, s32 s, s32 d, s32 g, bool clipped)
{
    if (arr == nullptr || s < 1)
        return -1;
    // The added halves make up for the division's remainder, so for s up to 65535 and a positive d
    // the last step ends exactly at p + d. With p = 10, s = 4, d = 8 the step is 139263 and the
    // ends are 12, 14, 16 and 18, a count of 2 each. With p = 0, s = 4, d = 2 the counts are 1, 0,
    // 1, 0.
    const s64 step = ((s64)d * 65536 + 32767) / s;
    s64 pos = (s64)p * 65536 + 32767;
    s64 prev = p;
    for (s32 i = 0; i < s; i++) {
        pos += step;
        const s64 end = pos >> 16;
        s32 *e = arr + 2 * i;
        // Clipping judges a step by its start: before 0 or from g on, the count becomes 0 and the
        // start is set to 0 or g - 1. The others are cut at g, so with g = 320 a step from 318 to
        // 322 becomes {318, 2}.
        if (!clipped) {
            e[0] = (s32)prev;
            e[1] = (s32)(end - prev);
        } else if (prev < 0) {
            e[0] = 0;
            e[1] = 0;
        } else if (prev >= g) {
            e[0] = g - 1;
            e[1] = 0;
        } else {
            e[0] = (s32)prev;
            e[1] = (s32)(((end < g) ? end : g) - prev);
            if (e[1] < 0)
                e[1] = 0;
        }
        // Moves on for dropped steps too, so the steps after them keep their places and
        // neighbouring steps touch without gap or overlap.
        prev = end;
    }
    return 1;
}

// Fills an array of the caller's, which must have room for 2 * swidth values, as no cap is applied
// here. The prepared sizes are not updated; the wrappers further down do that.
s32 LqSpriteSetScalingWidthSimpleArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth)
{
    return fill_steps(xsteps, x, swidth, dwidth, 0, false);
}

s32 LqSpriteSetScalingWidthClippedArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth, s32 gwidth)
{
    return fill_steps(xsteps, x, swidth, dwidth, gwidth, true);
}

s32 LqSpriteSetScalingHeightSimpleArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight)
{
    return fill_steps(ysteps, y, sheight, dheight, 0, false);
}

s32 LqSpriteSetScalingHeightClippedArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight, s32 gheight)
{
    return fill_steps(ysteps, y, sheight, dheight, gheight, true);
}

// Clears the full LQ_SCALE_XSTEPS entries, so the array must have that size even if a fill used
// fewer.
s32 LqSpriteClearScalingWidthArray(s32 *xsteps)
{
    if (xsteps == nullptr)
        return -1;
    memset(xsteps, 0, sizeof(s32) * 2 * LQ_SCALE_XSTEPS);
    return 1;
}

s32 LqSpriteClearScalingHeightArray(s32 *ysteps)
{
    if (ysteps == nullptr)
        return -1;
    memset(ysteps, 0, sizeof(s32) * 2 * LQ_SCALE_YSTEPS);
    return 1;
}

static inline s32 cut(s32 v, s32 cap)
{
    return (v > cap) ? cap : v;
}

// The wrappers of one pair of arrays: fill and remember the prepared size.
static s32 fill_x(ScaleArrays &a, s32 x, s32 sw, s32 dw, s32 gw, bool clipped)
{
    // Source columns beyond the array are dropped before the step is computed, so the whole output
    // width is spread over those kept. A failed fill records 0, which makes the dispatchers ignore
    // every old entry.
    sw = cut(sw, LQ_SCALE_XSTEPS);
    s32 r = fill_steps(pairs(a.X), x, sw, dw, gw, clipped);
    a.PreparedW = (r == 1) ? sw : 0;
    return r;
}

static s32 fill_y(ScaleArrays &a, s32 y, s32 sh, s32 dh, s32 gh, bool clipped)
{
    sh = cut(sh, LQ_SCALE_YSTEPS);
    s32 r = fill_steps(pairs(a.Y), y, sh, dh, gh, clipped);
    a.PreparedH = (r == 1) ? sh : 0;
    return r;
}

static s32 clear_x(ScaleArrays &a)
{
    // The recorded 0 is enough to stop the dispatchers; zeroing the entries does the same for
    // workers that are handed the array directly.
    a.PreparedW = 0;
    return LqSpriteClearScalingWidthArray(pairs(a.X));
}

static s32 clear_y(ScaleArrays &a)
{
    a.PreparedH = 0;
    return LqSpriteClearScalingHeightArray(pairs(a.Y));
}

// These set one axis and leave scale_up alone. A caller using them to enlarge must also have
// scale_up nonzero, because the shrinking walk cuts every count to 1 and would leave gaps.
s32 LqSpriteSetScalingWidthClipped(s32 x, s32 sw, s32 dw, s32 gw) { return fill_x(family_arrays, x, sw, dw, gw, true); }
s32 LqSpriteSetScalingWidthSimple(s32 x, s32 sw, s32 dw) { return fill_x(family_arrays, x, sw, dw, 0, false); }
s32 LqSpriteSetScalingHeightClipped(s32 y, s32 sh, s32 dh, s32 gh) { return fill_y(family_arrays, y, sh, dh, gh, true); }
s32 LqSpriteSetScalingHeightSimple(s32 y, s32 sh, s32 dh) { return fill_y(family_arrays, y, sh, dh, 0, false); }
s32 LqSpriteClearScalingWidth(void) { return clear_x(family_arrays); }
s32 LqSpriteClearScalingHeight(void) { return clear_y(family_arrays); }
// The same calls for the alpha pair, whose flag is alpha_scale_up.
s32 LqSpriteSetAlphaScalingWidthClipped(s32 x, s32 sw, s32 dw, s32 gw) { return fill_x(alpha_arrays, x, sw, dw, gw, true); }
s32 LqSpriteSetAlphaScalingWidthSimple(s32 x, s32 sw, s32 dw) { return fill_x(alpha_arrays, x, sw, dw, 0, false); }
s32 LqSpriteSetAlphaScalingHeightClipped(s32 y, s32 sh, s32 dh, s32 gh) { return fill_y(alpha_arrays, y, sh, dh, gh, true); }
s32 LqSpriteSetAlphaScalingHeightSimple(s32 y, s32 sh, s32 dh) { return fill_y(alpha_arrays, y, sh, dh, 0, false); }
s32 LqSpriteClearAlphaScalingWidth(void) { return clear_x(alpha_arrays); }
s32 LqSpriteClearAlphaScalingHeight(void) { return clear_y(alpha_arrays); }

/******************************************************************************/
// Preparations

// xsum is what the width test adds to x: the source and destination widths
// for the families, the destination width alone for the shadowed frames.
static void prepare(ScaleArrays &a, s32 &up, const char *fname, s32 x, s32 y, s32 sw, s32 sh, s32 dw, s32 dh,
    bool add_source)
{
    // One flag serves both axes: 32 x 32 drawn at 16 x 64 counts as up, since its rows need counts
    // above 1. The shrinking axis still comes out right, as its entries are already 0 or 1.
    up = 1;
    if (dw <= sw && dh <= sh)
        up = 0;
    const s32 gw = lqDisplay.GraphicsWindowWidth, gh = lqDisplay.GraphicsWindowHeight;
    // A size below 1 clears its own axis only. That is enough to draw nothing, since a pixel needs
    // a nonzero count on both axes.
    if (sw < 1 || dw < 1) {
        LqWarnLog("Vuvoz: %s: tried scaling width %ld -> %ld\n", fname, (long)sw, (long)dw);
        clear_x(a);
    } else if (x < 0 || (s64)x + (add_source ? sw : 0) + dw >= gw) {
        // For output that lies inside the window both fills give the same entries, so the test may
        // ask for clipping too often. In a window 320 wide, x = 230 with 32 -> 64 sums to 326 for
        // the families, which clip, and to 294 for the shadowed frames, which do not.
        fill_x(a, x, sw, dw, gw, true);
    } else {
        fill_x(a, x, sw, dw, 0, false);
    }
    if (sh < 1 || dh < 1) {
        LqWarnLog("Vuvoz: %s: tried scaling height %ld -> %ld\n", fname, (long)sh, (long)dh);
        clear_y(a);
    } else if (y < 0 || (s64)y + (add_source ? sh : 0) + dh >= gh) {
        fill_y(a, y, sh, dh, gh, true);
    } else {
        fill_y(a, y, sh, dh, 0, false);
    }
}

// Has to run before the family dispatchers. The clipping uses the window's size at this moment, so
// a changed window needs a new preparation.
void LqSpriteSetScalingData(s32 x, s32 y, s32 swidth, s32 sheight, s32 dwidth, s32 dheight)
{
    prepare(family_arrays, scale_up, "LqSpriteSetScalingData", x, y, swidth, sheight, dwidth, dheight, true);
}

// Prepares the entries read by DrawSpriteWthShadowUsingScalingData.
void SetAlphaScalingData(s32 x, s32 y, s32 swidth, s32 sheight, s32 dwidth, s32 dheight)
{
    prepare(alpha_arrays, alpha_scale_up, "SetAlphaScalingData", x, y, swidth, sheight, dwidth, dheight, false);
}

// Single bytes until dst is aligned to 4, then groups of four, then the rest: a dst one byte short
// of alignment and a length of 10 give 1 + 4 + 4 + 1. A length of 0 or less copies nothing.
void LqPixelBlockCopyForward(u8 *dst, const u8 *src, s32 length)
{
    while (length > 0 && ((uintptr_t)dst & 3) != 0) {
        *dst++ = *src++;
        length--;
    }
    while (length >= 4) {
        // Moved through a local word with memcpy because src may still be unaligned; only dst was
        // brought into line.
        u32 w;
        memcpy(&w, src, 4);
        memcpy(dst, &w, 4);
        dst += 4;
        src += 4;
        length -= 4;
    }
    while (length > 0) {
        *dst++ = *src++;
        length--;
    }
}

/******************************************************************************/
// The walk

enum PixelSource { SRC_STORED, SRC_ONE_COLOUR, SRC_REMAP };
enum PixelOp { OP_SOLID, OP_TRANS1, OP_TRANS2, OP_RULE };

// A walk reads only the members that its source and operation need, so the others may stay null.
// Map is indexed by any pixel value and needs 256 entries, Ghost 256 * 256.
struct PixelArgs {
    u8 Colour;
    const u8 *Map;
    const u8 *Ghost;
    TqScaledPixelRule Rule = nullptr;  // OP_RULE: the caller's pixel rule
    const void *RuleData = nullptr;
};

// Where the output may go: rows [0, RowLimit) and columns [0, ColLimit)
// from the graphics window's corner.
struct OutLimits {
    s32 RowLimit;
    s32 ColLimit;
};

template <PixelSource S>
static inline u8 source_pixel(u8 p, const PixelArgs &a)
{
    if constexpr (S == SRC_STORED)
        return p;
    else if constexpr (S == SRC_ONE_COLOUR)
        return a.Colour;
    else
        return a.Map[p];
}

template <PixelOp O>
static inline u8 blend(u8 v, u8 s, const PixelArgs &a)
{
    // v is the sprite's pixel and s the one on the screen. For v = 5 and s = 9, OP_TRANS1 reads
    // entry 1289 and OP_TRANS2 entry 2309.
    if constexpr (O == OP_SOLID)
        return v;
    else if constexpr (O == OP_TRANS1)
        return a.Ghost[(u32)v * 256 + s];
    else if constexpr (O == OP_TRANS2)
        return a.Ghost[(u32)s * 256 + v];
    else
        return a.Rule(v, s, a.RuleData);
}

// Passes one row of run-length data.
static inline const u8 *skip_row(const u8 *d)
{
    // No end is tested, so the data must be rows known to end, as LqSpriteSetup checks.
    for (;;) {
        s8 c = (s8)*d++;
        if (c == 0)
            return d;
        if (c > 0)
            d += c;
    }
}

// Columns of a sprite (its width is a byte).
static constexpr s32 SPRITE_COLUMNS_MAX = 256;

// The x entries of a sprite's columns as the walk uses them: the first
// output column and the count (at most 1 when shrinking) cut to the row, or a
// count of 0 for a column that draws nothing. Made once per sprite, not per
// row.
struct ColumnEntries {
    s32 Start[SPRITE_COLUMNS_MAX];
    s32 Count[SPRITE_COLUMNS_MAX];
};

template <bool Up, bool RL>
static inline void column_entries(ColumnEntries &ce, const s32 *xfirst, s32 w, const OutLimits &lim)
{
    // Backwards, source column c takes the entry c places before xfirst, so xfirst must then be
    // the entry of the last column.
    const s32 xdir = RL ? -2 : 2;
    for (s32 c = 0; c < w; c++) {
        const s32 *xe = xfirst + xdir * c;
        const s32 xs = xe[0];
        s32 cnt = xe[1];
        if (!Up && cnt > 1)
            cnt = 1;
        if (xs < 0 || xs >= lim.ColLimit)
            cnt = 0;
        else if (cnt > lim.ColLimit - xs)
            cnt = lim.ColLimit - xs;
        ce.Start[c] = xs;
        ce.Count[c] = (cnt > 0) ? cnt : 0;
    }
}

// Draws the sprite through the step entries. xfirst and yfirst are the
// entries of source column 0 and row 0; RL walks x entries backwards, a
// negative pitch the y entries. Every destination pixel is addressed from
// the window corner by its entry, so the entries alone place the drawing.
template <PixelSource S, PixelOp O, bool Up, bool RL>
static s32 scaled_walk(u8 *out, s32 pitch, const OutLimits &lim, const s32 *xfirst, const s32 *yfirst,
    const TqSprite *spr, const PixelArgs &args)
{
    // Null input gives 1 as well, so the result does not tell whether anything was drawn.
    if (out == nullptr || xfirst == nullptr || yfirst == nullptr || spr == nullptr || spr->Data == nullptr)
        return 1;
    // The sign of pitch only says that rows are mirrored; lines are addressed downwards with the
    // positive scan in both cases.
    const bool up_rows = pitch < 0;
    const s32 scan = up_rows ? -pitch : pitch;
    // out is the pixel where source row 0 and column 0 begin, which is the last line or column of
    // their entry when mirrored. Taking that offset off gives the address of output position (0,
    // 0): for row 2, column 10 and a scan of 640, out - 1290. Callers must compute out by the same
    // formula, even where a count is 0.
    const s32 start_row = yfirst[0] + (up_rows ? yfirst[1] - 1 : 0);
    const s32 start_col = xfirst[0] + (RL ? xfirst[1] - 1 : 0);
    u8 *const origin = out - ((ptrdiff_t)start_row * scan + start_col);
    const s32 ydir = up_rows ? -2 : 2;
    const s32 w = spr->Width;
    const u8 *d = spr->Data;
    ColumnEntries cols;
    column_entries<Up, RL>(cols, xfirst, w, lim);

    for (s32 row = 0; row < spr->Height; row++) {
        const s32 *ye = yfirst + ydir * row;
        s32 ystart = ye[0];
        s32 lines = ye[1];
        if (!Up && lines > 1)
            lines = 1;
        if (ystart < 0 || ystart >= lim.RowLimit)
            lines = 0;
        else if (lines > lim.RowLimit - ystart)
            lines = lim.RowLimit - ystart;
        // A row dropped by shrinking or clipping must still be read through, or the next row would
        // start in its data.
        if (lines <= 0) {
            d = skip_row(d);
            continue;
        }
        u8 *const line0 = origin + (ptrdiff_t)ystart * scan;
        s32 col = 0;
        for (;;) {
            const s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                // n is negative here, so col moves right over the transparent pixels.
                col -= n;
                continue;
            }
            const u8 *px = d;
            d += n;
            s32 c0 = col, c1 = col + n;
            col = c1;
            // A row may hold more pixels than Width, while entries were made for w columns only.
            if (c1 > w)
                c1 = w;
            // Starts as an empty span, so a run whose columns are all dropped copies nothing.
            // Neighbouring entries touch, so the span between the first and last pixel written has
            // no holes.
            s32 span_lo = 0x7FFFFFFF, span_hi = -1;
            for (s32 c = c0; c < c1; c++) {
                const s32 cnt = cols.Count[c];
                if (cnt == 0)
                    continue;
                const s32 xs = cols.Start[c];
                const u8 v = source_pixel<S>(px[c - c0], args);
                if constexpr (O == OP_SOLID) {
                    u8 *o = line0 + xs;
                    if (cnt == 1) {
                        o[0] = v;
                    } else if (cnt == 2) {
                        o[0] = v;
                        o[1] = v;
                    } else {
                        memset(o, v, (size_t)cnt);
                    }
                    if (xs < span_lo)
                        span_lo = xs;
                    if (xs + cnt > span_hi)
                        span_hi = xs + cnt;
                } else {
                    // Blended line by line, because the result depends on what each line already
                    // holds; one finished line cannot be repeated as for opaque runs.
                    for (s32 l = 0; l < lines; l++) {
                        u8 *o = line0 + (ptrdiff_t)l * scan + xs;
                        for (s32 k = 0; k < cnt; k++)
                            o[k] = blend<O>(v, o[k], args);
                    }
                }
            }
            if constexpr (O == OP_SOLID) {
                // The run's pixels, once written, repeat on the row's other
                // lines; the copies never overlap their source.
                if (span_hi > span_lo)
                    for (s32 l = 1; l < lines; l++)
                        LqPixelBlockCopyForward(line0 + (ptrdiff_t)l * scan + span_lo, line0 + span_lo,
                            span_hi - span_lo);
            }
        }
    }
    return 1;
}

/******************************************************************************/
// Named workers

#define LQ_WORKER_LIMITS OutLimits{outheight, (pitch < 0) ? -pitch : pitch}

// One use defines nine workers, three pixel sources times three operations. scale and dir only
// form the names, while UP and RL select the walk: LqSpriteDrawUsingScalingUpDataTrans1LR enlarges
// stored pixels rightwards in the first translucent order. xstep and ystep are the entries of
// source column 0 and row 0, so the RL workers expect the last column's entry. Columns are limited
// to one whole line, rows to outheight.
#define LQ_DEFINE_SCALED_WORKERS(scale, dir, UP, RL) \
    s32 LqSpriteDrawUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS) \
    { \
        return scaled_walk<SRC_STORED, OP_SOLID, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, nullptr, nullptr}); \
    } \
    s32 LqSpriteDrawUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, const u8 *ghost) \
    { \
        return scaled_walk<SRC_STORED, OP_TRANS1, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, nullptr, ghost}); \
    } \
    s32 LqSpriteDrawUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, const u8 *ghost) \
    { \
        return scaled_walk<SRC_STORED, OP_TRANS2, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, nullptr, ghost}); \
    } \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS, u8 colour) \
    { \
        return scaled_walk<SRC_ONE_COLOUR, OP_SOLID, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, \
            sprite, PixelArgs{colour, nullptr, nullptr}); \
    } \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, u8 colour, \
        const u8 *ghost) \
    { \
        return scaled_walk<SRC_ONE_COLOUR, OP_TRANS1, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, \
            sprite, PixelArgs{colour, nullptr, ghost}); \
    } \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, u8 colour, \
        const u8 *ghost) \
    { \
        return scaled_walk<SRC_ONE_COLOUR, OP_TRANS2, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, \
            sprite, PixelArgs{colour, nullptr, ghost}); \
    } \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap) \
    { \
        return scaled_walk<SRC_REMAP, OP_SOLID, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, cmap, nullptr}); \
    } \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap, \
        const u8 *ghost) \
    { \
        return scaled_walk<SRC_REMAP, OP_TRANS1, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, cmap, ghost}); \
    } \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap, \
        const u8 *ghost) \
    { \
        return scaled_walk<SRC_REMAP, OP_TRANS2, UP, RL>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite, \
            PixelArgs{0, cmap, ghost}); \
    }
// All four pairings of scale and direction, 36 workers in total. RL concerns columns only;
// vertical mirroring comes from a negative pitch.
LQ_DEFINE_SCALED_WORKERS(Up, LR, true, false)
LQ_DEFINE_SCALED_WORKERS(Up, RL, true, true)
LQ_DEFINE_SCALED_WORKERS(Down, LR, false, false)
LQ_DEFINE_SCALED_WORKERS(Down, RL, false, true)
#undef LQ_DEFINE_SCALED_WORKERS

// Shadow workers: alpha is the remapped opaque walk through the alpha table,
// blend the stored pixel over the screen, copy the stored pixel.
s32 LqSpriteDrawRemapUsingScalingSub1(LQ_SCALED_WORKER_ARGS, const u8 *alpha)
{
    return scaled_walk<SRC_REMAP, OP_SOLID, true, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, alpha, nullptr});
}

// Of the twelve shadow workers the odd numbers go right to left and the even ones left to right; 1
// to 6 enlarge, 7 to 12 shrink. Alpha is 1, 2, 7 and 8, blend 3, 4, 9 and 10, copy 5, 6, 11 and
// 12.
s32 LqSpriteDrawRemapUsingScalingSub2(LQ_SCALED_WORKER_ARGS, const u8 *alpha)
{
    return scaled_walk<SRC_REMAP, OP_SOLID, true, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, alpha, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingSub3(LQ_SCALED_WORKER_ARGS, const u8 *ghost)
{
    return scaled_walk<SRC_STORED, OP_TRANS1, true, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, ghost});
}

s32 LqSpriteDrawRemapUsingScalingSub4(LQ_SCALED_WORKER_ARGS, const u8 *ghost)
{
    return scaled_walk<SRC_STORED, OP_TRANS1, true, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, ghost});
}

s32 LqSpriteDrawRemapUsingScalingSub5(LQ_SCALED_WORKER_ARGS)
{
    return scaled_walk<SRC_STORED, OP_SOLID, true, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingSub6(LQ_SCALED_WORKER_ARGS)
{
    return scaled_walk<SRC_STORED, OP_SOLID, true, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, nullptr});
}

// From here on counts are cut to 1, so these workers suit entries made for shrinking on both axes;
// larger counts would leave pixels out.
s32 LqSpriteDrawRemapUsingScalingSub7(LQ_SCALED_WORKER_ARGS, const u8 *alpha)
{
    return scaled_walk<SRC_REMAP, OP_SOLID, false, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, alpha, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingSub08(LQ_SCALED_WORKER_ARGS, const u8 *alpha)
{
    return scaled_walk<SRC_REMAP, OP_SOLID, false, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, alpha, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingSub09(LQ_SCALED_WORKER_ARGS, const u8 *ghost)
{
    return scaled_walk<SRC_STORED, OP_TRANS1, false, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, ghost});
}

s32 LqSpriteDrawRemapUsingScalingSub10(LQ_SCALED_WORKER_ARGS, const u8 *ghost)
{
    return scaled_walk<SRC_STORED, OP_TRANS1, false, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, ghost});
}

s32 LqSpriteDrawRemapUsingScalingSub11(LQ_SCALED_WORKER_ARGS)
{
    return scaled_walk<SRC_STORED, OP_SOLID, false, true>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingSub12(LQ_SCALED_WORKER_ARGS)
{
    return scaled_walk<SRC_STORED, OP_SOLID, false, false>(outbuf, pitch, LQ_WORKER_LIMITS, xstep, ystep, sprite,
        PixelArgs{0, nullptr, nullptr});
}

/******************************************************************************/
// Dispatch

typedef s32 (*ScaledWalk)(u8 *out, s32 pitch, const OutLimits &lim, const s32 *xfirst, const s32 *yfirst,
    const TqSprite *spr, const PixelArgs &args);

// The walk of one source and operation for the prepared scaling and the
// direction.
template <PixelSource S, PixelOp O>
static ScaledWalk pick_walk(bool up, bool rl)
{
    // Scale and direction are template parameters, so one of four ready loops is picked once per
    // sprite instead of being tested for every pixel.
    if (up)
        return rl ? scaled_walk<S, O, true, true> : scaled_walk<S, O, true, false>;
    return rl ? scaled_walk<S, O, false, true> : scaled_walk<S, O, false, false>;
}

// Entries of the part's columns (or rows) [o, o + n) of a prepared array
// of prepared entries: the array itself when the part lies inside, else a
// copy in which the entries outside are {0, 0} and draw nothing.
static const s32 *part_entries(TqScaleStep *arr, s32 prepared, s32 o, s32 n, s32 *local)
{
    // o is where the part begins within the prepared size: a part 20 wide at 40 uses entries 40 to
    // 59. The sum is made in 64 bits so that a large o cannot wrap.
    if (o >= 0 && (s64)o + n <= prepared)
        return pairs(arr) + 2 * (ptrdiff_t)o;
    const s32 *src = pairs(arr);
    // With only 50 entries prepared, that part gets 40 to 49 copied and its last ten zeroed. local
    // needs room for 2 * n values and must live until the drawing is done.
    for (s32 k = 0; k < n; k++) {
        const s64 i = (s64)o + k;
        if (i >= 0 && i < prepared) {
            local[2 * k] = src[2 * i];
            local[2 * k + 1] = src[2 * i + 1];
        } else {
            local[2 * k] = 0;
            local[2 * k + 1] = 0;
        }
    }
    return local;
}

// Turns the draw flags and a prepared pair into the arguments of one walk. The result is 0 whether
// or not anything was drawn.
static s32 dispatch(const ScaleArrays &a, s32 up, s32 ox, s32 oy, const TqSprite *spr, ScaledWalk (*pick)(bool, bool),
    const PixelArgs &args)
{
    const s32 w = spr->Width, h = spr->Height;
    if (w == 0 || h == 0 || spr->Data == nullptr || lqDisplay.WScreen == nullptr ||
        lqDisplay.GraphicsWindowPtr == nullptr)
        return 0;
    const bool mirror_x = (lqDisplay.DrawFlags & DRAW_MIRROR_X) != 0;
    const bool mirror_y = (lqDisplay.DrawFlags & DRAW_MIRROR_Y) != 0;
    s32 lx[2 * 256], ly[2 * 256];
    const s32 *xs = part_entries(a.X, a.PreparedW, ox, w, lx);
    const s32 *ys = part_entries(a.Y, a.PreparedH, oy, h, ly);
    // When mirrored, the walk gets the last entry as that of source column 0 or row 0 and steps
    // backwards, so the sprite is flipped within the same output rectangle.
    const s32 *xf = mirror_x ? xs + 2 * (w - 1) : xs;
    const s32 *yf = mirror_y ? ys + 2 * (h - 1) : ys;
    const s32 scan = lqDisplay.GraphicsScreenWidth;
    // The walk takes this same offset off again and so addresses from GraphicsWindowPtr. The two
    // computations must be changed together.
    const s32 start_row = yf[0] + (mirror_y ? yf[1] - 1 : 0);
    const s32 start_col = xf[0] + (mirror_x ? xf[1] - 1 : 0);
    u8 *out = lqDisplay.GraphicsWindowPtr + ((ptrdiff_t)start_row * scan + start_col);
    // These are the screen's edges seen from the window's corner; cutting at the window's own
    // edges is the work of the clipped fill.
    const OutLimits lim{lqDisplay.GraphicsScreenHeight - lqDisplay.GraphicsWindowY,
        scan - lqDisplay.GraphicsWindowX};
    pick(up != 0, mirror_x)(out, mirror_y ? -scan : scan, lim, xf, yf, spr, args);
    return 0;
}

static const u8 *fade_row(void)
{
    // The display's own table goes before the one in pixmap. The step wraps at 64, so step 70
    // takes row 6, 1536 bytes in, and the table must hold 64 rows of 256 bytes.
    const u8 *fade = (lqDisplay.FadeTable != nullptr) ? lqDisplay.FadeTable : pixmap.fade_table;
    return fade + (size_t)(lqDisplay.FadeStep & 63) * 256;
}

s32 LqSpriteDrawUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite)
{
    if (sprite == nullptr)
        return -1;
    // DRAW_FADED goes first and draws opaque through lqSpriteReMapPtr, so the translucency flags
    // have no effect with it. Next DRAW_TRANS1 wins over DRAW_TRANS2.
    const u16 f = lqDisplay.DrawFlags;
    if (f & DRAW_FADED)
        return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<SRC_REMAP, OP_SOLID>,
            PixelArgs{0, lqSpriteReMapPtr, nullptr});
    if (f & (DRAW_TRANS1 | DRAW_TRANS2))
        LQASSERT(render_ghost != NULL, SOURCE_NAME);
    if (f & DRAW_TRANS1)
        return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_TRANS1>,
            PixelArgs{0, nullptr, render_ghost});
    if (f & DRAW_TRANS2)
        return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_TRANS2>,
            PixelArgs{0, nullptr, render_ghost});
    return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_SOLID>,
        PixelArgs{0, nullptr, nullptr});
}

template <PixelSource S>
static s32 dispatch_family(s32 ox, s32 oy, const TqSprite *sprite, const PixelArgs &args)
{
    if (sprite == nullptr)
        return -1;
    const u16 f = lqDisplay.DrawFlags;
    if (f & (DRAW_TRANS1 | DRAW_TRANS2))
        LQASSERT(render_ghost != NULL, SOURCE_NAME);
    // A copy, so that the ghost table can be added; the opaque walk does not read it.
    PixelArgs g = args;
    g.Ghost = render_ghost;
    if (f & DRAW_TRANS1)
        return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<S, OP_TRANS1>, g);
    if (f & DRAW_TRANS2)
        return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<S, OP_TRANS2>, g);
    return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<S, OP_SOLID>, g);
}

s32 LqSpriteDrawOneColourUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, u8 colour)
{
    return dispatch_family<SRC_ONE_COLOUR>(ox, oy, sprite, PixelArgs{colour, nullptr, nullptr});
}

s32 LqSpriteDrawRemapUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, const u8 *cmap)
{
    if (cmap == nullptr)
        return -1;
    return dispatch_family<SRC_REMAP>(ox, oy, sprite, PixelArgs{0, cmap, nullptr});
}

// The rule alone decides each pixel, from the sprite's pixel, the screen's pixel and data; the
// fade and translucency flags are not looked at, while mirroring still applies. It is called once
// per output pixel, so an enlarged source pixel calls it several times.
s32 LqSpriteDrawRuleUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, TqScaledPixelRule rule, const void *data)
{
    if (sprite == nullptr || rule == nullptr)
        return -1;
    return dispatch(family_arrays, scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_RULE>,
        PixelArgs{0, nullptr, nullptr, rule, data});
}

// Needs SetAlphaScalingData first and the alpha table in lqSpriteReMapPtr. Unlike in the families,
// DRAW_TRANS2 is tested before DRAW_TRANS1 and selects the opaque alpha remap, and the blend reads
// pixmap.ghost_table rather than render_ghost.
s32 DrawSpriteWthShadowUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite)
{
    render_alpha = lqSpriteReMapPtr;
    LQASSERT(render_alpha != NULL, SOURCE_NAME);
    if (sprite == nullptr)
        return -1;
    const u16 f = lqDisplay.DrawFlags;
    if (f & DRAW_TRANS2)
        dispatch(alpha_arrays, alpha_scale_up, ox, oy, sprite, pick_walk<SRC_REMAP, OP_SOLID>,
            PixelArgs{0, render_alpha, nullptr});
    else if (f & DRAW_TRANS1)
        dispatch(alpha_arrays, alpha_scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_TRANS1>,
            PixelArgs{0, nullptr, pixmap.ghost_table});
    else
        dispatch(alpha_arrays, alpha_scale_up, ox, oy, sprite, pick_walk<SRC_STORED, OP_SOLID>,
            PixelArgs{0, nullptr, nullptr});
    return 1;
}

/******************************************************************************/
// Entry points

s32 LqSpriteDrawScaled(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height)
{
    if (sprite == nullptr)
        return -1;
    // A size below 1 is not treated as an error; it returns 1 without touching the prepared
    // arrays, while a call that reaches the dispatcher returns its 0.
    if (width < 1 || height < 1)
        return 1;
    if (lqDisplay.DrawFlags & DRAW_FADED)
        lqSpriteReMapPtr = fade_row();
    // The position goes into the entries, so the part offset is (0, 0). This replaces the
    // families' preparation, and a caller drawing a frame in parts must prepare again afterwards.
    LqSpriteSetScalingData(x, y, sprite->Width, sprite->Height, width, height);
    return LqSpriteDrawUsingScalingData(0, 0, sprite);
}

s32 LqSpriteDrawScaledOneColour(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height, u8 colour)
{
    if (sprite == nullptr)
        return -1;
    if (width < 1 || height < 1)
        return 1;
    if (lqDisplay.DrawFlags & DRAW_FADED)
        lqSpriteReMapPtr = fade_row();
    // The entries must be made before the dispatcher reads them, and from this sprite's own size,
    // so that each of its columns and rows has one.
    LqSpriteSetScalingData(x, y, sprite->Width, sprite->Height, width, height);
    return LqSpriteDrawOneColourUsingScalingData(0, 0, sprite, colour);
}

s32 LqSpriteDrawScaledRemap(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height, const u8 *cmap)
{
    // Both pointers are tested before the preparation, so a refused call leaves the shared arrays
    // as they were.
    if (sprite == nullptr || cmap == nullptr)
        return -1;
    if (width < 1 || height < 1)
        return 1;
    if (lqDisplay.DrawFlags & DRAW_FADED)
        lqSpriteReMapPtr = fade_row();
    LqSpriteSetScalingData(x, y, sprite->Width, sprite->Height, width, height);
    return LqSpriteDrawRemapUsingScalingData(0, 0, sprite, cmap);
}
