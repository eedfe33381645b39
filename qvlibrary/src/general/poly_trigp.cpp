// Triangle rasteriser: classification, back-face cull, edge set-up with row
// clipping into polyscans, then the span filler of the mode.
#include <cstring>

#include "lqassert.h"
#include "poly.h"
#include "poly_fixed.h"

// What each variant interpolates besides X.
enum TrigAttrSet : u8 {
    // Values 0 to 3 are also the column numbers of trig_variants, so the order here and there must
    // match.
    TRIG_SET_X = 0,    // md00
    TRIG_SET_XS = 1,   // md01
    TRIG_SET_XUV = 2,  // md02
    TRIG_SET_XUVS = 3, // md05
    TRIG_SET_NONE = 4, // drawn by nobody here
};

// Mode -> interpolated set.
static constexpr u8 trig_mode_set[VEC_MODE_GPOLY_TEXTURE] = {
    TRIG_SET_X,    TRIG_SET_XS,   TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XS,   TRIG_SET_XUVS, TRIG_SET_XUVS,
    TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUV,
    TRIG_SET_X,    TRIG_SET_X,    TRIG_SET_XS,   TRIG_SET_XS,   TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUVS,
    TRIG_SET_XUVS, TRIG_SET_XUV,  TRIG_SET_XUV,  TRIG_SET_XUVS, TRIG_SET_XUVS, TRIG_SET_XUVS,
};

static inline s32 max_s32(s32 a, s32 b)
{
    return a > b ? a : b;
}

static inline s32 min_s32(s32 a, s32 b)
{
    return a < b ? a : b;
}

// x advanced by n steps, wrapping as repeated 32-bit additions would.
static inline s32 advance(s32 x, s32 step, s32 n)
{
    return (s32)((u32)x + (u32)step * (u32)n);
}

/******************************************************************************/
// Classification

u8 trig_reorder_input_points(const TqPolyPoint **opt_a, const TqPolyPoint **opt_b, const TqPolyPoint **opt_c)
{
    // Only rotates the corners, never swaps two of them, so the winding survives for the back-face
    // tests here and in trig_start.
    const TqPolyPoint *p[3] = {*opt_a, *opt_b, *opt_c};
    const s32 y0 = p[0]->Y, y1 = p[1]->Y, y2 = p[2]->Y;
    if (y0 == y1 && y1 == y2)
        return TRIG_SHAPE_NONE;
    // Rotate so that a top corner comes first; when two share the top row,
    // the second of them (in the cyclic order) comes next.
    int r;
    s32 ymin = min_s32(y0, min_s32(y1, y2));
    // With a shared top row the rotation puts both top corners first: Y values 2, 5, 2 give r = 2
    // and the order third, first, second.
    if (y0 == ymin && y1 == ymin)
        r = 0;
    else if (y1 == ymin && y2 == ymin)
        r = 1;
    else if (y2 == ymin && y0 == ymin)
        r = 2;
    else
        r = (y0 == ymin) ? 0 : (y1 == ymin) ? 1 : 2;
    const TqPolyPoint *q0 = p[r], *q1 = p[(r + 1) % 3], *q2 = p[(r + 2) % 3];
    *opt_a = q0;
    *opt_b = q1;
    *opt_c = q2;
    // For flat shapes the winding shows in the X order of the level edge, so triangles facing
    // away, and those with a level edge of no width, are dropped here.
    if (q0->Y == q1->Y)
        return q1->X > q0->X ? TRIG_SHAPE_FLAT_TOP : TRIG_SHAPE_NONE;
    if (q1->Y == q2->Y)
        return q1->X > q2->X ? TRIG_SHAPE_FLAT_BOTTOM : TRIG_SHAPE_NONE;
    // The long edge runs from q0 to whichever other corner is lower. If that is q2 it is taken as
    // the left side, if q1 as the right; trig_start then rejects the triangles where this does not
    // hold.
    return q1->Y < q2->Y ? TRIG_SHAPE_LONG_LEFT : TRIG_SHAPE_LONG_RIGHT;
}

/******************************************************************************/
// Variants: gradients, edge walk with row clipping, rows into polyscans

template <u8 Shape, u8 Set>
static u8 trig_variant(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1,
                       const TqPolyPoint *p2)
{
    constexpr bool has_uv = Set == TRIG_SET_XUV || Set == TRIG_SET_XUVS;
    constexpr bool has_s = Set == TRIG_SET_XS || Set == TRIG_SET_XUVS;
    constexpr bool long_left = Shape == TRIG_SHAPE_LONG_LEFT;
    constexpr bool long_right = Shape == TRIG_SHAPE_LONG_RIGHT;
    constexpr bool flat = !long_left && !long_right;
    // Attributes in the order U, V, S.
    const s64 a0[3] = {p0->U, p0->V, p0->S};
    const s64 a1[3] = {p1->U, p1->V, p1->S};
    const s64 a2[3] = {p2->U, p2->V, p2->S};
    constexpr bool used[3] = {has_uv, has_uv, has_s};
    s32 grad[3] = {0, 0, 0}, step[3] = {0, 0, 0}, step_low[3] = {0, 0, 0};
    if constexpr (has_uv || has_s) {
        if constexpr (long_left) {
            // f is the share of the long edge's height reached at the middle corner, in 16.16, and
            // w is the triangle's width on that row. Corners (10,0), (30,10), (20,20) give f
            // 32768, the long edge at X 15 there, and w = 20 - 5 = 15.
            s64 f = fx_div((s64)st->Height01 * 65536, st->Height02);
            s64 w = (s64)(p1->X - p0->X) + fx_asr(f * (p0->X - p2->X), 16);
            if (w < 0)
                return 0;
            // The attribute difference across the middle row is spread over w + 1 columns, so a
            // width of 15 divides by 16. A width of 0 keeps the gradient 0.
            for (int i = 0; i < 3; i++)
                if (used[i] && w > 0)
                    grad[i] = fx_wrap(fx_div(fx_asr((a0[i] - a2[i]) * f, 16) + a1[i] - a0[i], w + 1));
        } else if constexpr (long_right) {
            // Mirror of the case above: the long edge is p0 to p1 on the right, and the width is
            // measured from p2 to it.
            s64 f = fx_div((s64)st->Height02 * 65536, st->Height01);
            s64 w = (s64)(p0->X - p2->X) + fx_asr(f * (p1->X - p0->X), 16);
            if (w < 0)
                return 0;
            for (int i = 0; i < 3; i++)
                if (used[i] && w > 0)
                    grad[i] = fx_wrap(fx_div(fx_asr((a1[i] - a0[i]) * f, 16) + a0[i] - a2[i], w + 1));
        } else if constexpr (Shape == TRIG_SHAPE_FLAT_BOTTOM) {
            // The level edge gives the gradient directly, divided by its plain width without the
            // extra column. The classification has made that width positive.
            for (int i = 0; i < 3; i++)
                if (used[i])
                    grad[i] = fx_wrap(fx_div(a1[i] - a2[i], p1->X - p2->X));
        } else {
            for (int i = 0; i < 3; i++)
                if (used[i])
                    grad[i] = fx_wrap(fx_div(a1[i] - a0[i], p1->X - p0->X));
        }
        for (int i = 0; i < 3; i++) {
            if (!used[i])
                continue;
            // The left edge leaves p0 toward p2 in all four shapes, so this step serves the upper
            // rows; only the long-right shape bends on the left and needs a second step from p2 to
            // p1.
            step[i] = fx_wrap(fx_div(a2[i] - a0[i], st->Height02));
            if constexpr (long_right)
                step_low[i] = fx_wrap(fx_div(a1[i] - a2[i], st->HeightThird));
        }
    }
    st->UStep = step[0];
    st->VStep = step[1];
    st->SStep = step[2];
    st->UStepLower = step_low[0];
    st->VStepLower = step_low[1];
    st->SStepLower = step_low[2];
    // The per-column gradients go to the span filler, while the per-row steps above stay with the
    // set-up record.
    tr->UStep = grad[0];
    tr->VStep = grad[1];
    tr->SStep = grad[2];

    // Rows: the upper part runs from the top to the middle row, the lower part
    // from the middle row to the bottom; both are cut to the window's rows.
    const s32 H = vec_window_height;
    const s32 y_top = p0->Y;
    const s32 y_mid = long_left ? p1->Y : p2->Y;
    const s32 y_bot = long_left ? p2->Y : long_right ? p1->Y : p2->Y;
    const s32 first = max_s32(y_top, 0);
    // k counts the rows hidden above the window. Attributes and edges must still be moved over
    // them, or the visible part would be drawn with the values of the top corner.
    const s32 k = first - y_top;
    s32 n_up = max_s32(min_s32(y_mid, H) - first, 0);
    s32 n_low = flat ? 0 : max_s32(min_s32(y_bot, H) - max_s32(y_mid, first), 0);
    if (n_up + n_low <= 0)
        return 0;
    // Splits the hidden rows between the two parts. Top -5, middle -2, bottom 10 gives k = 5, k_up
    // = 3, k_low = 2, no upper rows and 10 lower rows; with the middle at 3 instead, k_up is 5 and
    // k_low 0.
    const s32 k_up = min_s32(k, y_mid - y_top);
    const s32 k_low = k - k_up;

    s32 xl = fx_from_int(p0->X);
    // A flat top starts with its full width, the right edge at p1; the other shapes open from the
    // single point p0.
    s32 xr = Shape == TRIG_SHAPE_FLAT_TOP ? fx_from_int(p1->X) : fx_from_int(p0->X);
    s32 sl = st->Slope02, sr = st->Slope01;
    s32 a[3] = {p0->U, p0->V, p0->S};
    xl = advance(xl, sl, k_up);
    xr = advance(xr, sr, k_up);
    for (int i = 0; i < 3; i++)
        a[i] = advance(a[i], step[i], k_up);

    // Entry 0 belongs to the first visible row, not to row 0 of the window; FirstRow carries the
    // offset to the filler.
    TqPolyScan *pp = polyscans;
    for (s32 n = 0; n < n_up; n++, pp++) {
        // Values are stored before stepping, so a row gets the edges as they are at its own Y.
        // Fields outside the mode's set keep what an earlier triangle left there, so the filler
        // must read no more than this set.
        pp->XLeft = xl;
        pp->XRight = xr;
        xl = advance(xl, sl, 1);
        xr = advance(xr, sr, 1);
        if constexpr (has_uv) {
            pp->U = a[0];
            pp->V = a[1];
            a[0] = advance(a[0], step[0], 1);
            a[1] = advance(a[1], step[1], 1);
        }
        if constexpr (has_s) {
            pp->S = a[2];
            a[2] = advance(a[2], step[2], 1);
        }
    }
    if (n_low > 0) {
        // The two-edge side restarts at its middle corner; the single edge
        // and the attributes go on accumulating.
        if constexpr (long_left) {
            // k_low is above 0 only when the middle corner itself is above the window; then the
            // new right edge has hidden rows of its own to pass.
            xr = advance(st->ThirdStartX, st->SlopeThird, k_low);
            sr = st->SlopeThird;
            xl = advance(xl, sl, k_low);
            for (int i = 0; i < 3; i++)
                a[i] = advance(a[i], step[i], k_low);
        } else if constexpr (long_right) {
            xl = advance(st->ThirdStartX, st->SlopeThird, k_low);
            sl = st->SlopeThird;
            xr = advance(xr, sr, k_low);
            // The step is switched before the advance so that hidden rows below the middle corner
            // use the lower edge's step. The attributes are not reloaded from p2.
            for (int i = 0; i < 3; i++) {
                step[i] = step_low[i];
                a[i] = advance(a[i], step[i], k_low);
            }
        }
        for (s32 n = 0; n < n_low; n++, pp++) {
            pp->XLeft = xl;
            pp->XRight = xr;
            xl = advance(xl, sl, 1);
            xr = advance(xr, sr, 1);
            if constexpr (has_uv) {
                pp->U = a[0];
                pp->V = a[1];
                a[0] = advance(a[0], step[0], 1);
                a[1] = advance(a[1], step[1], 1);
            }
            if constexpr (has_s) {
                pp->S = a[2];
                a[2] = advance(a[2], step[2], 1);
            }
        }
    }
    LQASSERT(pp < &polyscans[POLY_SCANS_COUNT], "poly_trigp");
    // Replaces the provisional values from trig_start with the rows really stored in polyscans.
    tr->FirstRow = first;
    tr->RowsLeft = n_up + n_low;
    return 1;
}

// Gives each pairing of shape and set a plain function with the signature that the trig_variants
// table holds.
#define TRIG_VARIANT(name, shape, set) \
    u8 name(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2) \
    { \
        return trig_variant<shape, set>(st, tr, p0, p1, p2); \
    }
TRIG_VARIANT(trig_ll_md00, TRIG_SHAPE_LONG_LEFT, TRIG_SET_X)
TRIG_VARIANT(trig_ll_md01, TRIG_SHAPE_LONG_LEFT, TRIG_SET_XS)
TRIG_VARIANT(trig_ll_md02, TRIG_SHAPE_LONG_LEFT, TRIG_SET_XUV)
TRIG_VARIANT(trig_ll_md05, TRIG_SHAPE_LONG_LEFT, TRIG_SET_XUVS)
TRIG_VARIANT(trig_rl_md00, TRIG_SHAPE_LONG_RIGHT, TRIG_SET_X)
TRIG_VARIANT(trig_rl_md01, TRIG_SHAPE_LONG_RIGHT, TRIG_SET_XS)
TRIG_VARIANT(trig_rl_md02, TRIG_SHAPE_LONG_RIGHT, TRIG_SET_XUV)
TRIG_VARIANT(trig_rl_md05, TRIG_SHAPE_LONG_RIGHT, TRIG_SET_XUVS)
TRIG_VARIANT(trig_fb_md00, TRIG_SHAPE_FLAT_BOTTOM, TRIG_SET_X)
TRIG_VARIANT(trig_fb_md01, TRIG_SHAPE_FLAT_BOTTOM, TRIG_SET_XS)
TRIG_VARIANT(trig_fb_md02, TRIG_SHAPE_FLAT_BOTTOM, TRIG_SET_XUV)
TRIG_VARIANT(trig_fb_md05, TRIG_SHAPE_FLAT_BOTTOM, TRIG_SET_XUVS)
TRIG_VARIANT(trig_ft_md00, TRIG_SHAPE_FLAT_TOP, TRIG_SET_X)
TRIG_VARIANT(trig_ft_md01, TRIG_SHAPE_FLAT_TOP, TRIG_SET_XS)
TRIG_VARIANT(trig_ft_md02, TRIG_SHAPE_FLAT_TOP, TRIG_SET_XUV)
TRIG_VARIANT(trig_ft_md05, TRIG_SHAPE_FLAT_TOP, TRIG_SET_XUVS)
#undef TRIG_VARIANT

// Variants by shape (1..4) and interpolated set.
static constexpr TqTrigStart trig_variants[5][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {trig_ll_md00, trig_ll_md01, trig_ll_md02, trig_ll_md05},
    {trig_rl_md00, trig_rl_md01, trig_rl_md02, trig_rl_md05},
    {trig_fb_md00, trig_fb_md01, trig_fb_md02, trig_fb_md05},
    {trig_ft_md00, trig_ft_md01, trig_ft_md02, trig_ft_md05},
};

/******************************************************************************/
// Start routines: slopes, back-face test, clip flags

template <u8 Shape>
static u8 trig_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1,
                     const TqPolyPoint *p2)
{
    const s32 H = vec_window_height;
    // trig_mode_set has entries only below this mode, so a larger one must not reach the lookup
    // further down.
    if (vec_mode >= VEC_MODE_GPOLY_TEXTURE)
        return 0;
    // p0 is a top corner after the reordering, so if it is at or below the window's end no row can
    // be visible.
    if (p0->Y >= H)
        return 0;
    *st = TqTrigSetup{};
    st->TopY = p0->Y;
    st->TopClipped = p0->Y < 0;
    tr->FirstRow = max_s32(p0->Y, 0);
    s32 y_mid, y_bot;
    if constexpr (Shape == TRIG_SHAPE_LONG_LEFT) {
        st->Height02 = p2->Y - p0->Y;
        st->Height01 = p1->Y - p0->Y;
        st->HeightThird = p2->Y - p1->Y;
        st->Slope02 = fx_slope(p2->X - p0->X, st->Height02);
        st->Slope01 = fx_slope(p1->X - p0->X, st->Height01);
        // On the upper rows Slope01 is the right edge and Slope02 the left, so the right one must
        // open faster. Corners (10,0), (30,10), (20,20) give 131072 against 32768 and pass; moving
        // the second corner to X 0 gives -65536 and the triangle is dropped.
        if (st->Slope01 <= st->Slope02)
            return 0;
        st->SlopeThird = fx_slope(p2->X - p1->X, st->HeightThird);
        st->ThirdStartX = fx_from_int(p1->X);
        tr->RowsLeft = st->Height02;
        y_mid = p1->Y;
        y_bot = p2->Y;
    } else if constexpr (Shape == TRIG_SHAPE_LONG_RIGHT) {
        st->Height02 = p2->Y - p0->Y;
        st->Height01 = p1->Y - p0->Y;
        st->HeightThird = p1->Y - p2->Y;
        st->Slope02 = fx_slope(p2->X - p0->X, st->Height02);
        st->Slope01 = fx_slope(p1->X - p0->X, st->Height01);
        // Same test as for the long-left shape, though here Slope01 belongs to the long edge.
        if (st->Slope01 <= st->Slope02)
            return 0;
        st->SlopeThird = fx_slope(p1->X - p2->X, st->HeightThird);
        st->ThirdStartX = fx_from_int(p2->X);
        tr->RowsLeft = st->Height01;
        y_mid = p2->Y;
        y_bot = p1->Y;
    } else if constexpr (Shape == TRIG_SHAPE_FLAT_BOTTOM) {
        st->Height02 = p2->Y - p0->Y;
        st->Height01 = p1->Y - p0->Y;
        st->Slope02 = fx_slope(p2->X - p0->X, st->Height02);
        st->Slope01 = fx_slope(p1->X - p0->X, st->Height01);
        tr->RowsLeft = st->Height02;
        y_mid = y_bot = p2->Y;
    } else {
        st->Height02 = p2->Y - p0->Y;
        // Both edges of a flat top end at p2, so the right one is measured from p1 down to p2
        // instead of from p0.
        st->Height01 = p2->Y - p1->Y;
        st->Slope02 = fx_slope(p2->X - p0->X, st->Height02);
        st->Slope01 = fx_slope(p2->X - p1->X, st->Height01);
        tr->RowsLeft = st->Height02;
        y_mid = y_bot = p2->Y;
    }
    // Bottom rows are exclusive, so a corner exactly on row H is not beyond the window.
    st->MiddleBeyond = y_mid > H;
    st->BottomBeyond = y_bot > H;
    const u8 set = trig_mode_set[vec_mode];
    // The result is passed on unchanged: 0 when the variant finds no visible row or a negative
    // width, 1 when polyscans is ready.
    return trig_variants[Shape][set](st, tr, p0, p1, p2);
}

u8 trig_ll_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    return trig_start<TRIG_SHAPE_LONG_LEFT>(st, tr, p0, p1, p2);
}

u8 trig_rl_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    return trig_start<TRIG_SHAPE_LONG_RIGHT>(st, tr, p0, p1, p2);
}

u8 trig_fb_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    return trig_start<TRIG_SHAPE_FLAT_BOTTOM>(st, tr, p0, p1, p2);
}

u8 trig_ft_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    return trig_start<TRIG_SHAPE_FLAT_TOP>(st, tr, p0, p1, p2);
}

// Indexed by shape; trig returns on TRIG_SHAPE_NONE before it could reach the null entry.
static constexpr TqTrigStart trig_starts[5] = {nullptr, trig_ll_start, trig_rl_start, trig_fb_start,
                                               trig_ft_start};

/******************************************************************************/

void trig(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c)
{
    const u8 mode = vec_mode;
    if (mode >= VEC_MODE_GPOLY_TEXTURE)
        return;
    // Modes 7 and 11 with the neutral fade row are the plain texture.
    u8 filler = mode;
    // Only the filler changes here; trig_start still looks up vec_mode. That works because these
    // modes and both possible fillers all use U and V without S.
    if (mode == VEC_MODE_TEXTURE_FADED || mode == VEC_MODE_TEXTURE_FADED_ALT)
        filler = vec_colour == 32 ? VEC_MODE_TEXTURE : VEC_MODE_TEXTURE_FADED;
    if (!poly_texture_page_ready(trig_renderer_names[filler], filler))
        return;
    if (vec_screen == nullptr)
        return;
    if (!poly_corners_in_range(point_a, point_b, point_c))
        return;
    // Local copies, so the reordering does not touch the caller's pointers.
    const TqPolyPoint *p0 = point_a, *p1 = point_b, *p2 = point_c;
    const u8 shape = trig_reorder_input_points(&p0, &p1, &p2);
    if (shape == TRIG_SHAPE_NONE)
        return;
    TqTrigSetup st;
    TqTrigRender tr;
    // A result of 1 means the fields of tr that the filler reads have been set; on 0 they may not
    // be, and nothing is drawn.
    if (!trig_starts[shape](&st, &tr, p0, p1, p2))
        return;
    // polyscans is shared and refilled from entry 0 by the next triangle, so its rows are drawn at
    // once.
    trig_renderers[filler](&tr);
}
