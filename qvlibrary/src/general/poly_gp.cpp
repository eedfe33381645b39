// Gradient polygons: shaded and plain textured triangles of either winding,
// drawn from one plane gradient per attribute. U, V and S are each held in
// their own 16.16 value (U and V wrap at 256 texels); along a row S is held
// to 1/256.
#include <cstdint>
#include <cstring>

#include "lqpalette.h"
#include "poly.h"
#include "poly_fixed.h"

// Working in unsigned makes overflow wrap, so one jump of n steps equals n single additions; n may
// also be negative, as when a row starts left of the tracked column.
static inline s32 advance(s32 x, s32 step, s32 n)
{
    return (s32)((u32)x + (u32)step * (u32)n);
}

// Sorts the three pointers by Y with compare-and-swap; the points themselves stay put. After
// sorting, equal first and last Y means all corners share one row, and the result 0 tells
// draw_gpoly to stop.
u8 gpoly_reorder_input_points(const TqPolyPoint **opt_a, const TqPolyPoint **opt_b, const TqPolyPoint **opt_c)
{
    const TqPolyPoint *t;
    if ((*opt_b)->Y < (*opt_a)->Y) {
        t = *opt_a, *opt_a = *opt_b, *opt_b = t;
    }
    if ((*opt_c)->Y < (*opt_a)->Y) {
        t = *opt_a, *opt_a = *opt_c, *opt_c = t;
    }
    if ((*opt_c)->Y < (*opt_b)->Y) {
        t = *opt_b, *opt_b = *opt_c, *opt_c = t;
    }
    return (*opt_a)->Y != (*opt_c)->Y;
}

// X change per row of an edge; the slope table serves the short ones.
static s32 gpoly_slope(s32 dx, s32 dy)
{
    // Each dy owns 64 table entries and dx is biased by 32 to give column 0 to 63: dx -5 with dy 3
    // reads entry 219. Callers pass a positive dy, since corners are sorted and flat edges are
    // skipped.
    if (dy < 32 && dx >= -32 && dx <= 31)
        return gpoly_divtable[dy * 64 + dx + 32];
    return fx_slope(dx, dy);
}

// Expects corners sorted by Y. An edge without height keeps slope 0, and attributes that a later
// set-up step leaves alone stay 0 for the walker to copy.
void gpoly_init_state(TqGPolyState *st, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
{
    // Field by field: a block clear of the whole record costs more than the
    // small triangles it is made for.
    st->Slope02 = st->Slope01 = st->Slope12 = 0;
    st->SGradRow = 0;
    st->Bound = 0;
    for (int a = 0; a < GPOLY_ATTR_COUNT; a++) {
        st->LowerStep[a] = st->UpperStep[a] = st->Grad[a] = 0;
        st->UpperStart[a] = st->LowerStart[a] = 0;
    }
    const TqPolyPoint *p[3] = {p0, p1, p2};
    for (int i = 0; i < 3; i++) {
        TqGPolyCorner &c = st->C[i];
        c.Y = p[i]->Y;
        c.X = p[i]->X;
        c.XF = fx_from_int(p[i]->X);
        // Corner attributes keep only their whole part; the set-up steps shift them back to 16.16
        // with a zero fraction.
        c.S = p[i]->S >> 16;
        c.U = p[i]->U >> 16;
        c.V = p[i]->V >> 16;
    }
    const TqGPolyCorner &c0 = st->C[0], &c1 = st->C[1], &c2 = st->C[2];
    if (c2.Y != c0.Y)
        st->Slope02 = gpoly_slope(c2.X - c0.X, c2.Y - c0.Y);
    if (c1.Y != c0.Y)
        st->Slope01 = gpoly_slope(c1.X - c0.X, c1.Y - c0.Y);
    if (c2.Y != c1.Y)
        st->Slope12 = gpoly_slope(c2.X - c1.X, c2.Y - c1.Y);
    // The long edge's X on the middle corner's row minus that corner's X, in 16.16. Corners
    // (10,0), (30,10), (10,20) give -20 * 65536: negative, so the long edge is on the left.
    st->MiddleOffset = (s64)(c1.Y - c0.Y) * st->Slope02 + ((s64)c0.X - c1.X) * 65536;
}

// Attribute change per row, as a reciprocal of dy times da. For dy 300 and da 3 the reciprocal is
// 7158278, times 6 and shifted right 16 gives 655, about 0.01 in 16.16. An edge with dy 0 takes
// table entry 0, but the walker skips the part that would use it.
s32 gpoly_get_uv_simp(s32 dy, s32 da)
{
    s64 r = (dy >= 0 && dy < 256) ? gpoly_reptable[dy] : fx_div(0x7fffffff, dy);
    return gpoly_mul_rot_2(r, 2 * (s64)da);
}

// Turns a step along a slanted edge into a step down a fixed column by removing what the edge's
// sideways move adds: step 3.0, gradient 2.0 and slope 1.0 leave 1.0 per row.
s32 gpoly_get_uv_inc(s32 step, s32 grad, s32 slope)
{
    return (s32)((u32)step - (u32)fx_mul_16(grad, slope));
}

static inline s32 corner_attr(const TqGPolyCorner &c, int a)
{
    return a == GPOLY_ATTR_S ? c.S : a == GPOLY_ATTR_U ? c.U : c.V;
}

// Plane gradients of the given attributes and the left edges' row steps.
static void gpoly_gradients(TqGPolyState *st, bool shaded)
{
    const TqGPolyCorner &c0 = st->C[0], &c1 = st->C[1], &c2 = st->C[2];
    const s64 dy01 = c1.Y - c0.Y, dy02 = c2.Y - c0.Y;
    const s64 d = (s64)(c2.X - c0.X) * dy01 - (s64)(c1.X - c0.X) * dy02;
    // d is the middle row's signed width times dy02, so this makes the width one column larger.
    // Corners (10,0), (30,10), (10,20) give d -400 and den -420; with U 0, 21, 0 the numerator is
    // also -420 and the gradient comes out as exactly 65536.
    const s64 den = st->MiddleOffset < 0 ? d - dy02 : d + dy02;
    // One division per triangle; the guarded corners keep den within 32 bits.
    const s64 r = (den >= INT32_MIN && den <= INT32_MAX && den != 0) ? (s64)(0x7fffffff / (s32)den)
                                                                       : fx_div(0x7fffffff, den);
    const bool left_long = st->MiddleOffset < 0;
    // Relies on S coming before U and V in the attribute order; the plain case starts at U and
    // leaves S at 0.
    const int first = shaded ? GPOLY_ATTR_S : GPOLY_ATTR_U;
    for (int a = first; a < GPOLY_ATTR_COUNT; a++) {
        const s64 a0 = corner_attr(c0, a), a1 = corner_attr(c1, a), a2 = corner_attr(c2, a);
        st->Grad[a] = den == 0 ? 0 : gpoly_mul_rot_1(r, dy01 * (a2 - a0) - dy02 * (a1 - a0));
        // Attributes follow the left edge. When that is the long edge, one step from corner 0 to
        // corner 2 serves both parts; otherwise the left edge bends at corner 1 and LowerStep
        // takes over there.
        if (left_long) {
            st->UpperStep[a] = gpoly_get_uv_simp(c2.Y - c0.Y, (s32)(a2 - a0));
        } else {
            st->UpperStep[a] = gpoly_get_uv_simp(c1.Y - c0.Y, (s32)(a1 - a0));
        }
        st->LowerStep[a] = gpoly_get_uv_simp(c2.Y - c1.Y, (s32)(a2 - a1));
    }
}

void gpoly_sta_md05(TqGPolyState *st)
{
    gpoly_gradients(st, true);
    s32 g = st->Grad[GPOLY_ATTR_S];
    // The shift rounds down, so a negative gradient is moved up by one: -300 gives -2, then -1. An
    // exact multiple moves too: -512 also ends at -1.
    st->SGradRow = (g >> 8) + (g < 0 ? 1 : 0);
    for (int a = 0; a < GPOLY_ATTR_COUNT; a++) {
        st->UpperStart[a] = fx_from_int(corner_attr(st->C[0], a));
        st->LowerStart[a] = fx_from_int(corner_attr(st->C[1], a));
    }
}

void gpoly_sta_md27(TqGPolyState *st)
{
    gpoly_gradients(st, false);
    const bool left_long = st->MiddleOffset < 0;
    // Must be the same left edge that gpoly_walk selects, since UpperStep was measured along it.
    const s32 upper_slope = left_long ? st->Slope02 : st->Slope01;
    for (int a = GPOLY_ATTR_U; a < GPOLY_ATTR_COUNT; a++) {
        st->UpperStep[a] = gpoly_get_uv_inc(st->UpperStep[a], st->Grad[a], upper_slope);
        st->LowerStep[a] = gpoly_get_uv_inc(st->LowerStep[a], st->Grad[a], st->Slope12);
        // The tracked column starts one gradient past the corner's value: U 5 with gradient 0.5
        // starts at 5.5.
        st->UpperStart[a] = (s32)((u32)fx_from_int(corner_attr(st->C[0], a)) + (u32)st->Grad[a]);
        st->LowerStart[a] = (s32)((u32)fx_from_int(corner_attr(st->C[1], a)) + (u32)st->Grad[a]);
    }
}

// The row walker. Shaded: the attributes follow the left edge and each row
// starts with the edge's values at its first column. Plain: the attributes
// belong to a fixed tracked column and are stepped along the row to its
// first column. Bound: rows are cut to the window's columns.
template <bool Shaded, bool Bound>
static void gpoly_walk(TqGPolyState *st)
{
    const s32 H = vec_window_height, W = vec_window_width;
    const s32 pitch = vec_screen_width;
    const TqGPolyCorner &c0 = st->C[0], &c1 = st->C[1], &c2 = st->C[2];
    if (c0.Y > H)
        return;
    const u8 *map = vec_map;
    const u8 *tables = reinterpret_cast<const u8 *>(&pixmap);
    const bool left_long = st->MiddleOffset < 0;
    s32 xl = c0.XF, xr = c0.XF;
    s32 sl = left_long ? st->Slope02 : st->Slope01;
    s32 sr = left_long ? st->Slope01 : st->Slope02;
    s32 a[GPOLY_ATTR_COUNT], step[GPOLY_ATTR_COUNT];
    memcpy(a, st->UpperStart, sizeof(a));
    memcpy(step, st->UpperStep, sizeof(step));
    s32 tracked = c0.X;
    const u32 du = (u32)st->Grad[GPOLY_ATTR_U], dv = (u32)st->Grad[GPOLY_ATTR_V];
    const u32 ds = (u32)st->SGradRow;
    for (int part = 0; part < 2; part++) {
        s32 ys, ye;
        if (part == 0) {
            ys = c0.Y;
            ye = c1.Y;
        } else {
            ys = c1.Y;
            ye = c2.Y;
            // Only the side that bends at the middle corner restarts. The long edge carries on
            // from the first part, which is why that part must advance it over hidden rows as
            // well.
            if (left_long) {
                xr = c1.XF;
                sr = st->Slope12;
            } else {
                xl = c1.XF;
                sl = st->Slope12;
                memcpy(a, st->LowerStart, sizeof(a));
                memcpy(step, st->LowerStep, sizeof(step));
                tracked = c1.X;
            }
        }
        if (ye <= ys)
            continue;
        s32 y = ys;
        if (y < 0) {
            // Rows above the window only move the edges and the attributes.
            s32 k = ye < 0 ? ye - y : -y;
            // A part from row -10 to -4 is skipped whole with k = 6; one from -10 to 5 skips 10
            // rows and starts drawing at row 0.
            xl = advance(xl, sl, k);
            xr = advance(xr, sr, k);
            for (int i = 0; i < GPOLY_ATTR_COUNT; i++)
                a[i] = advance(a[i], step[i], k);
            y += k;
        }
        const s32 yend = ye < H ? ye : H;
        for (; y < yend; y++) {
            s32 xs = xl >> 16, xe = xr >> 16;
            u32 u, v, s = 0;
            if constexpr (Shaded) {
                u = (u32)a[GPOLY_ATTR_U];
                v = (u32)a[GPOLY_ATTR_V];
                s = (u32)(a[GPOLY_ATTR_S] >> 8);
            } else {
                // xs - tracked may be negative; the wrapped product then steps the attribute back
                // to the left.
                u = (u32)advance(a[GPOLY_ATTR_U], (s32)du, xs - tracked);
                v = (u32)advance(a[GPOLY_ATTR_V], (s32)dv, xs - tracked);
            }
            if constexpr (Bound) {
                if (xs < 0) {
                    // The attributes must pass the hidden columns too: with xs = -3 they move
                    // three gradients, otherwise the texture would shift with the window's edge.
                    u32 k = (u32)-xs;
                    u += du * k;
                    v += dv * k;
                    s += ds * k;
                    xs = 0;
                }
                if (xe > W)
                    xe = W;
            }
            if (xe > xs) {
                u8 *o = vec_screen + (ptrdiff_t)y * pitch + xs;
                u8 *const end = o + (xe - xs);
                for (; o < end; o++) {
                    // V's whole part picks the row and U's the column of a 256-wide map; masking
                    // to 8 bits makes both wrap. U 3.5 and V 2.0 read entry 0x203.
                    u32 t = map[((v >> 8) & 0xFF00u) | (u >> 16 & 0xFFu)];
                    if constexpr (Shaded)
                        *o = tables[(s & 0xFF00u) | t]; // fade row s >> 8, column t
                    else
                        *o = (u8)t;
                    u += du;
                    v += dv;
                    if constexpr (Shaded)
                        s += ds;
                }
            }
            xl = advance(xl, sl, 1);
            xr = advance(xr, sr, 1);
            for (int i = 0; i < GPOLY_ATTR_COUNT; i++)
                a[i] = advance(a[i], step[i], 1);
        }
        // The window's bottom was reached inside this part, so the part below has nothing to draw.
        if (yend < ye)
            return;
    }
}

void gpoly_rasterize_shaded_bound(TqGPolyState *st)
{
    gpoly_walk<true, true>(st);
}

// Does no column clipping, so every corner's X must lie in 0 to vec_window_width, as draw_gpoly
// checks.
void gpoly_rasterize_shaded_nobound(TqGPolyState *st)
{
    gpoly_walk<true, false>(st);
}

void gpoly_rasterize_noshade_bound(TqGPolyState *st)
{
    gpoly_walk<false, true>(st);
}

void gpoly_rasterize_noshade_nobound(TqGPolyState *st)
{
    gpoly_walk<false, false>(st);
}

void draw_gpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c)
{
    gpoly_mode = vec_mode;
    const bool shaded = gpoly_mode == VEC_MODE_TEXTURE_SHADED;
    if (!shaded && gpoly_mode != VEC_MODE_GPOLY_TEXTURE)
        return;
    if (!poly_texture_page_ready(__func__, (u8)gpoly_mode))
        return;
    if (vec_screen == nullptr)
        return;
    if (!poly_corners_in_range(point_a, point_b, point_c))
        return;
    const s32 W = vec_window_width;
    const TqPolyPoint *p0 = point_a, *p1 = point_b, *p2 = point_c;
    TqGPolyState st;
    // X equal to W counts as inside because the right end of a row is exclusive.
    const bool bound = p0->X < 0 || p0->X > W || p1->X < 0 || p1->X > W || p2->X < 0 || p2->X > W;
    if (!gpoly_reorder_input_points(&p0, &p1, &p2))
        return;
    gpoly_init_state(&st, p0, p1, p2);
    // Set after gpoly_init_state, which clears it.
    st.Bound = bound;
    if (shaded) {
        gpoly_sta_md05(&st);
        if (bound)
            gpoly_rasterize_shaded_bound(&st);
        else
            gpoly_rasterize_shaded_nobound(&st);
    } else {
        gpoly_sta_md27(&st);
        if (bound)
            gpoly_rasterize_noshade_bound(&st);
        else
            gpoly_rasterize_noshade_nobound(&st);
    }
}
