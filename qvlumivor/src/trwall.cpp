// Forced edges and thin walls on the current mesh (slot 0).
#include "trwall.h"

#include "lqlog.h"
#include "trbuild.h"
#include "triangls.h"

// The points of the wall being made, in order from its start; each pair of neighbours becomes one
// mesh edge. make_clip_list appends at ixE without resetting it, so the caller sets ixE to 0
// first.
s32 Ex[TR_CLIP_LIST_LIMIT + 4];
s32 Ey[TR_CLIP_LIST_LIMIT];
s32 ixE;
s32 thin_wall_x1, thin_wall_y1, thin_wall_x2, thin_wall_y2;

namespace {

// A missing neighbour (-1) and a slot without arrays both give false before tri_ptr is read, so
// links can be passed in directly.
bool tri_used(s32 t)
{
    return t >= 0 && t < triangulation[0].max_Triangles && triangulation_arrays[0].Triangles != nullptr
        && tri_ptr(t)->solid != TRSOLID_FREE;
}

// t must already be known to be a valid index. The walks call this before corner(), which follows
// point indices unchecked.
bool corners_ok(s32 t)
{
    for (s32 k = 0; k < 3; k++) {
        if (!point_is_allocated(tri_ptr(t)->point[k]))
            return false;
    }
    return true;
}

const TrPoint &corner(s32 t, s32 k)
{
    return *point_ptr(tri_ptr(t)->point[k]);
}

// Sign of cross(E - S, P - E): which side of the line S-E a point lies.
s32 side_of(s32 sx, s32 sy, s32 ex, s32 ey, const TrPoint &p)
{
    // For the segment (0,0)-(10,0) the point (5,5) gives 10 * 5 - 0 = 50, so 1, and (5,-5) gives
    // -1. A clockwise triangle lies on the -1 side of its own edges.
    s64 v = ((s64)ex - sx) * ((s64)p.y - ey) - ((s64)ey - sy) * ((s64)p.x - ex);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

s32 sign_of(s64 v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool at(const TrPoint &p, s32 x, s32 y)
{
    return p.x == x && p.y == y;
}

// Walks and restarts are bounded by the number of triangles: a walk that
// meets more has gone round.
s32 walk_bound(void)
{
    return triangulation[0].count_Triangles + 1;
}

// When the list is full nothing is written, and entry ixE - 1 remains the last point reached.
bool clip_append(s32 x, s32 y)
{
    if (ixE >= TR_CLIP_LIST_LIMIT)
        return false;
    Ex[ixE] = x;
    Ey[ixE] = y;
    ixE++;
    return true;
}

} // namespace

// Finds the mesh point at exactly (x, y) as corner *k of triangle *t. Only a position outside the
// mesh is logged; a position inside it without a mesh point returns 0 quietly. On failure *t and
// *k are left alone.
s32 point_find(s32 x, s32 y, s32 *t, s32 *k)
{
    s32 tri = triangle_find8(x * 256, y * 256);
    if (tri < 0) {
        LqErrorLog("KRVN: %s: triangle not found at (%d,%d)\n", "point_find", (int)x, (int)y);
        return 0;
    }
    for (s32 i = 0; i < 3; i++) {
        if (triangle_tip_equals(tri, i, x, y)) {
            *t = tri;
            *k = i;
            return 1;
        }
    }
    return 0;
}

s32 edge_find(s32 x1, s32 y1, s32 x2, s32 y2, s32 *t, s32 *k)
{
    return ASM_edge_find(x1, y1, x2, y2, t, k);
}

// Turns around the mesh point (x1, y1) triangle by triangle and looks at the edge leaving it in
// each. The turn goes one way only and ends with 0 at a border, a broken link or after a full
// circle.
s32 ASM_edge_find(s32 x1, s32 y1, s32 x2, s32 y2, s32 *t, s32 *k)
{
    s32 c, b;
    if (!point_find(x1, y1, &c, &b))
        return 0;
    const s32 first = c;
    for (s32 steps = walk_bound(); steps > 0; steps--) {
        if (!corners_ok(c))
            return 0;
        const TrPoint &p = corner(c, MOD3[b + 1]);
        s64 dx = (s64)p.x - x1, dy = (s64)p.y - y1;
        s64 ex = (s64)x2 - x1, ey = (s64)y2 - y1;
        // Accepts an edge by direction, not by its far end. Towards (8,4) from (0,0), an edge to
        // (4,2) matches: 4 * 4 - 2 * 8 = 0 and the signs agree. An edge to (-4,-2) is also on the
        // line, but its signs differ.
        if (dx * ey - dy * ex == 0 && sign_of(dx) == sign_of(ex) && sign_of(dy) == sign_of(ey)) {
            *t = c;
            *k = b;
            return 1;
        }
        s32 n = tri_ptr(c)->neighbour[b];
        if (!tri_used(n))
            return 0;
        s32 j = link_find(n, c);
        if (j < 0)
            return 0;
        // The shared edge runs the other way in n, so the pivot, corner b of c, is corner j + 1 of
        // n.
        b = MOD3[j + 1];
        c = n;
        if (c == first)
            return 0;
    }
    return 0;
}

namespace {

// The fan of fill_concave given by its first triangle and edge: rotations
// from `first`'s edge `first_edge` on, steps across the edges that cannot be
// rotated, up to the triangle `stop`; `owner` (or -1) is where the fan began.
s32 fan_fill(s32 first, s32 first_edge, s32 owner, s32 stop)
{
    // A pass rotates each edge of the fan away at most once and steps over
    // each triangle once; the fan is passed again only after a rotation.
    s32 fan_size = 0;
    // Returns 1 when the fan is finished, 0 when it ends early at a border, the owner or a broken
    // link, and -1 when a bound is exceeded. `stop` may be -1, in which case the fan runs to the
    // mesh border.
    for (s32 pass = 0;; pass++) {
        s32 cur = first, ce = first_edge;
        s32 rotations = 0, steps = 0;
        for (s32 guard = walk_bound(); tri_ptr(cur)->neighbour[ce] != stop; guard--) {
            if (guard <= 0) {
                LqErrorLog("Lumivor: %s: fan from edge %d of triangle %d does not reach triangle %d, given up\n",
                    "fill_concave", (int)first_edge, (int)first, (int)stop);
                return -1;
            }
            // After a rotation the same edge is tried again, since another triangle may now lie
            // across it. Only an edge that cannot be rotated is stepped over.
            if (edge_rotateAC(cur, ce)) {
                rotations++;
                continue;
            }
            s32 n = tri_ptr(cur)->neighbour[ce];
            if (!tri_used(n) || n == owner)
                return 0;
            s32 j = link_find(n, cur);
            if (j < 0)
                return 0;
            // Keeps edge ce starting at the same pivot point in the next triangle.
            ce = MOD3[j + 1];
            cur = n;
            steps++;
        }
        // The first pass sets the limit for the repeats: 3 steps and 2 rotations give 6, so a fan
        // that still turns in its seventh pass (pass = 6) is given up.
        if (pass == 0)
            fan_size = steps + rotations + 1;
        // Without steps no edge is left in the way; without rotations another pass would find the
        // same fan. A rotation can make a neighbouring edge rotatable, so a pass with both is
        // repeated.
        if (steps == 0 || rotations == 0)
            return 1;
        if (pass >= fan_size) {
            LqErrorLog("Lumivor: %s: fan from edge %d of triangle %d still turns after %d passes, given up\n",
                "fill_concave", (int)first_edge, (int)first, (int)pass + 1);
            return -1;
        }
    }
}

} // namespace

// The fan turns around corner e0 of t0, beginning in the triangle across edge e0 and ending before
// `stop`.
s32 fill_concave(s32 t0, s32 e0, s32 stop)
{
    if (!tri_used(t0) || e0 < 0 || e0 > 2)
        return 0;
    s32 cur = tri_ptr(t0)->neighbour[e0];
    s32 back = tri_used(cur) ? link_find(cur, t0) : -1;
    if (back < 0)
        return 0;
    return fan_fill(cur, MOD3[back + 1], t0, stop);
}

s32 make_edge(s32 x1, s32 y1, s32 x2, s32 y2)
{
    return ASM_make_edge(x1, y1, x2, y2);
}

// Forces the segment to become a mesh edge by rotating away the edges that cross it. Each round
// walks from the start point, fills the first place where the chain bends towards the segment, and
// begins anew, because rotations change the triangles the walk has recorded. Returns 1 once the
// edge exists.
s32 ASM_make_edge(s32 x1, s32 y1, s32 x2, s32 y2)
{
    if (x1 == x2 && y1 == y2)
        return 1;
    // A walk that reaches the far end without a rotation starts again
    // unchanged: bound the restarts by the triangle count.
    const s32 restarts = walk_bound();
    for (s32 restart = 0;; restart++) {
        if (restart > restarts) {
            LqErrorLog("Lumivor: %s: no progress forcing the edge (%d,%d)-(%d,%d), given up\n", "make_edge",
                (int)x1, (int)y1, (int)x2, (int)y2);
            return 0;
        }
        s32 t, k, te, ke;
        // Both ends must already be mesh points; te and ke serve only this test.
        if (!point_find(x1, y1, &t, &k) || !point_find(x2, y2, &te, &ke))
            return 0;
        // t and k now name the triangle at the start point whose sector faces the far end. Edge e
        // = k + 1 lies opposite that corner and is the first one the segment crosses.
        s32 e = pointed_at8(x2 * 256, y2 * 256, &t, &k);
        if (e < 0 || !corners_ok(t))
            return 0;
        if (triangle_tip_equals(t, MOD3[k + 1], x2, y2) || triangle_tip_equals(t, MOD3[k + 2], x2, y2))
            return 1;
        const TrPoint m = corner(t, MOD3[k + 1]);
        // A mesh point on the line splits the job: with (4,0) on (0,0)-(10,0), the edges
        // (0,0)-(4,0) and (10,0)-(4,0) are forced separately. The second is attempted even if the
        // first fails.
        if (side_of(x1, y1, x2, y2, m) == 0) {
            s32 a = make_edge(x1, y1, m.x, m.y);
            s32 b = make_edge(x2, y2, m.x, m.y);
            return a && b;
        }
        // Walk along the segment. The chain runs along the side of the
        // crossed edges' first ends; it is held by the triangle below its
        // last edge, whose edge `le` runs along it towards E (the triangle
        // across may be missing at the border).
        s32 lower = t, le = k;
        s32 cur = t, ce = e;
        bool again = false;
        for (s32 guard = walk_bound(); !again; guard--) {
            if (guard <= 0) {
                LqErrorLog("Lumivor: %s: walk along the edge (%d,%d)-(%d,%d) crosses more than %d triangles, "
                           "given up\n",
                    "make_edge", (int)x1, (int)y1, (int)x2, (int)y2, (int)walk_bound());
                return 0;
            }
            s32 n = tri_ptr(cur)->neighbour[ce];
            if (!tri_used(n) || !corners_ok(n))
                return 0;
            s32 jn = link_find(n, cur);
            if (jn < 0)
                return 0;
            const TrPoint p = corner(n, MOD3[jn + 2]);
            // P is the corner of n opposite the crossed edge. On the negative side it replaces
            // that edge's second end, so the segment leaves through edge jn + 1; otherwise P joins
            // the chain and the way out is edge jn + 2.
            if (side_of(x1, y1, x2, y2, p) < 0) {
                ce = MOD3[jn + 1];
            } else {
                // The chain's next point is P (corner jm of the triangle
                // across n's edge jn + 1, which is missing at the border).
                s32 mt = tri_ptr(n)->neighbour[MOD3[jn + 1]];
                if (!corners_ok(lower))
                    return 0;
                const TrPoint &u = corner(lower, MOD3[le + 1]), &v = corner(lower, le);
                s64 turn = ((s64)u.x - v.x) * ((s64)p.y - u.y) - ((s64)u.y - v.y) * ((s64)p.x - u.x);
                // Negative means a clockwise bend at U, towards the segment: V (0,0), U (5,5), P
                // (10,2) gives 5 * -3 - 5 * 5 = -40. The edges leaving U across the segment can
                // then be worked on as a fan.
                if (turn < 0) {
                    // Only -1 stops the attempt. A fan that ended early with 0 leads to a new
                    // round, which the restart limit bounds.
                    if (fan_fill(lower, MOD3[le + 1], tri_ptr(lower)->neighbour[le], mt) < 0)
                        return 0;
                    break;
                }
                lower = n;
                le = MOD3[jn + 1];
                ce = MOD3[jn + 2];
            }
            cur = n;
            again = at(p, x2, y2);
        }
    }
}

void line_intersect8(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, s32 x4, s32 y4, s32 *x8, s32 *y8)
{
    // Both segments are put in order of x, so that the truncating divisions below give the same
    // point whichever way a non-vertical segment is passed.
    if (x2 < x1) {
        s32 tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    if (x4 < x3) {
        s32 tx = x3, ty = y3;
        x3 = x4;
        y3 = y4;
        x4 = tx;
        y4 = ty;
    }
    s64 dx1 = (s64)x2 - x1, dy1 = (s64)y2 - y1, dx2 = (s64)x4 - x3, dy2 = (s64)y4 - y3;
    s64 ax = (s64)x1 * 256, ay = (s64)y1 * 256;
    // Parallel lines, or a segment of zero length, would make the divisor 0. The first segment's
    // start, after ordering, is returned instead.
    if (dy2 * dx1 == dx2 * dy1) {
        *x8 = (s32)ax;
        *y8 = (s32)ay;
        return;
    }
    // r / div is the fraction of the first segment at the crossing. (0,0)-(10,10) with
    // (0,10)-(10,0) gives 100 / 200, so x8 = 10 * 256 * 100 / 200 = 1280, which is 5 map units.
    // Multiplying before dividing keeps the fraction.
    s64 r = dx2 * ((s64)y3 - y1) - ((s64)x3 - x1) * dy2;
    s64 div = dx2 * dy1 - dy2 * dx1;
    // Lines that meet far off the segments give points outside s32.
    auto clamp = [](s64 v) { return (s32)(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); };
    *x8 = clamp(ax + dx1 * 256 * r / div);
    *y8 = clamp(ay + dy1 * 256 * r / div);
}

// Places (x, y) in the quad made of t and its neighbour across edge e: 0..3 for a corner, 4..7 for
// a side, -1 for the interior, -2 for outside or an unusable edge. The diagonal is not tested, so
// a point on it counts as interior. y comes before e and x in the arguments.
s32 point_quad_status(s32 t, s32 y, s32 e, s32 x)
{
    if (!tri_used(t) || e < 0 || e > 2 || !corners_ok(t))
        return -2;
    s32 n = tri_ptr(t)->neighbour[e];
    s32 j = tri_used(n) ? link_find(n, t) : -1;
    if (j < 0 || !corners_ok(n))
        return -2;
    const TrPoint &L = corner(t, MOD3[e + 2]), &C0 = corner(t, e), &G0 = corner(t, MOD3[e + 1]);
    const TrPoint &E0 = corner(n, MOD3[j + 2]);
    const TrPoint *pts[4] = {&L, &C0, &G0, &E0};
    for (s32 i = 0; i < 4; i++) {
        if (at(*pts[i], x, y))
            return i;
    }
    // Sides in the order L-C0, C0-E0, E0-G0, G0-L, with their results.
    const TrPoint *sides[4][2] = {{&L, &C0}, {&C0, &E0}, {&E0, &G0}, {&G0, &L}};
    static const s32 on_side[4] = {4, 6, 7, 5};
    s64 values[4];
    for (s32 i = 0; i < 4; i++) {
        const TrPoint &a = *sides[i][0], &b = *sides[i][1];
        values[i] = ((s64)b.x - a.x) * ((s64)y - b.y) - ((s64)b.y - a.y) * ((s64)x - b.x);
        if (values[i] == 0)
            return on_side[i];
    }
    // The sides run clockwise, so an interior point has a negative value for all four.
    for (s32 i = 0; i < 4; i++) {
        if (values[i] > 0)
            return -2;
    }
    return -1;
}

// Gives the wall a mesh point where it crosses edge e of t. The shift rounds down (1450 >> 8 = 5),
// and the split is tried only strictly inside the quad. If both ends are equally near, corner e is
// taken.
void func_81db4(s32 t, s32 y8, s32 e, s32 x8, s32 *x, s32 *y)
{
    s32 qx = x8 >> 8, qy = y8 >> 8;
    if (point_quad_status(t, qy, e, qx) == -1 && edge_split(t, e, qx, qy) >= 0) {
        *x = qx;
        *y = qy;
        return;
    }
    // Snap to the nearer end of the edge; a failed split leaves the same.
    const TrPoint &a = corner(t, e), &b = corner(t, MOD3[e + 1]);
    s64 da = ((s64)a.x - qx) * ((s64)a.x - qx) + ((s64)a.y - qy) * ((s64)a.y - qy);
    s64 db = ((s64)b.x - qx) * ((s64)b.x - qx) + ((s64)b.y - qy) * ((s64)b.y - qy);
    const TrPoint &near = db < da ? b : a;
    *x = near.x;
    *y = near.y;
}

s32 make_clip_list(s32 x1, s32 y1, s32 x2, s32 y2)
{
    return ASM_make_clip_list(x1, y1, x2, y2);
}

// Collects the points the wall must run through: its ends, mesh points on its line, and crossings
// with edges that must be kept. t and k name the current point's triangle and corner at the start
// of each round.
s32 ASM_make_clip_list(s32 x1, s32 y1, s32 x2, s32 y2)
{
    s32 t, k;
    if (!point_find(x1, y1, &t, &k))
        return 0;
    s32 cx = x1, cy = y1;
    for (;;) {
        if (!clip_append(cx, cy)) {
            LqErrorLog("Lumivor: %s: wall (%d,%d)-(%d,%d) needs more than %d clip points, made up to (%d,%d)\n",
                "make_clip_list", (int)x1, (int)y1, (int)x2, (int)y2, (int)TR_CLIP_LIST_LIMIT,
                (int)Ex[ixE - 1], (int)Ey[ixE - 1]);
            return 0;
        }
        if (cx == x2 && cy == y2)
            return 1;
        s32 l = pointed_at8(x2 * 256, y2 * 256, &t, &k);
        if (l < 0 || !corners_ok(t))
            return 0;
        if (side_of(x1, y1, x2, y2, corner(t, l)) == 0) {
            k = l;
        } else if (side_of(x1, y1, x2, y2, corner(t, MOD3[l + 1])) == 0) {
            k = MOD3[l + 1];
        } else {
            // Walk across the edges the wall crosses to the next point.
            s32 cur = t, le = l;
            bool found = false;
            for (s32 guard = walk_bound(); !found; guard--) {
                s32 n = tri_ptr(cur)->neighbour[le];
                s32 j = tri_used(n) ? link_find(n, cur) : -1;
                if (guard <= 0) {
                    LqErrorLog("Lumivor: %s: walk along the wall (%d,%d)-(%d,%d) crosses more than %d triangles, "
                               "given up\n",
                        "make_clip_list", (int)x1, (int)y1, (int)x2, (int)y2, (int)walk_bound());
                    return 0;
                }
                if (j < 0 || !corners_ok(n))
                    return 0;
                const TrTriangle *pc = tri_ptr(cur), *pn = tri_ptr(n);
                // Such an edge separates different ground or is closed in at least one direction.
                // Rotating it away would lose that boundary, so the wall gets a point on it; other
                // edges are crossed without one.
                bool blocking = pc->solid != pn->solid || (pc->enter & (1 << le)) == 0 || (pn->enter & (1 << j)) == 0;
                if (blocking) {
                    const TrPoint a = corner(cur, le), b = corner(n, j);
                    s32 x8, y8;
                    line_intersect8(x1, y1, x2, y2, a.x, a.y, b.x, b.y, &x8, &y8);
                    // Rounds to the nearest map unit: 1450 becomes (1450 + 128) >> 8 = 6. If that
                    // is an end of the edge, the existing mesh point is used and nothing is split.
                    s32 rx = (s32)(((s64)x8 + 128) >> 8), ry = (s32)(((s64)y8 + 128) >> 8);
                    if (at(a, rx, ry)) {
                        t = cur;
                        k = le;
                    } else if (at(b, rx, ry)) {
                        t = n;
                        k = j;
                    } else {
                        s32 nx, ny;
                        func_81db4(cur, y8, le, x8, &nx, &ny);
                        // The split may have changed the triangles around the new point, so it is
                        // located afresh.
                        if (!point_find(nx, ny, &t, &k))
                            return 0;
                    }
                    found = true;
                    continue;
                }
                const TrPoint p = corner(n, MOD3[j + 2]);
                s32 s = side_of(x1, y1, x2, y2, p);
                if (s == 0) {
                    t = n;
                    k = MOD3[j + 2];
                    found = true;
                } else {
                    // The same choice as in the walk of make_edge: P on the positive side leaves
                    // through edge j + 2, on the negative side through j + 1.
                    le = MOD3[j + (s > 0 ? 2 : 1)];
                    cur = n;
                }
            }
        }
        cx = corner(t, k).x;
        cy = corner(t, k).y;
    }
}

void make_clipped_edges(s32 own_side, s32 other_side)
{
    ASM_make_clipped_edges(own_side, other_side);
}

// edge_find decides whether a piece is marked, not the result of make_edge, so a piece that could
// not be made is skipped and the rest still handled.
void ASM_make_clipped_edges(s32 own_side, s32 other_side)
{
    for (s32 i = 0; i + 1 < ixE; i++) {
        make_edge(Ex[i], Ey[i], Ex[i + 1], Ey[i + 1]);
        s32 t, k;
        if (!edge_find(Ex[i], Ey[i], Ex[i + 1], Ey[i + 1], &t, &k))
            continue;
        TrTriangle *pt = tri_ptr(t);
        // Replaces only bit k, with the lowest bit of own_side: enter 0x07 with k = 1 and own_side
        // 0 becomes 0x05, closing edge 1. The triangle found has its edge running from point i to
        // i + 1, so swapping the wall's ends swaps the two sides.
        pt->enter = (u8)((pt->enter & ~(1 << k)) | ((own_side & 1) << k));
        s32 n = pt->neighbour[k];
        s32 j = tri_used(n) ? link_find(n, t) : -1;
        // On the mesh border there is no other side to mark.
        if (j >= 0) {
            TrTriangle *pn = tri_ptr(n);
            pn->enter = (u8)((pn->enter & ~(1 << j)) | ((other_side & 1) << j));
        }
    }
}

s32 thin_wall(s32 x1, s32 y1, s32 x2, s32 y2, s32 own_side, s32 other_side)
{
    thin_wall_x1 = x1;
    thin_wall_y1 = y1;
    thin_wall_x2 = x2;
    thin_wall_y2 = y2;
    // Both ends must be mesh points before the list is made, since make_clip_list and make_edge
    // start from point_find.
    if (!insert_point(x1, y1)) {
        LqErrorLog("KRVN: %s: point1 (%d,%d) insertion failed\n", "thin_wall", (int)x1, (int)y1);
        return 0;
    }
    if (!insert_point(x2, y2)) {
        LqErrorLog("KRVN: %s: point2 (%d,%d) insertion failed\n", "thin_wall", (int)x2, (int)y2);
        return 0;
    }
    if (x1 == x2 && y1 == y2)
        return 1;
    ixE = 0;
    // The result is not tested: after a failure the list holds the points reached so far, and the
    // wall is made up to there. thin_wall returns 0 only when an end point could not be inserted.
    make_clip_list(x1, y1, x2, y2);
    make_clipped_edges(own_side, other_side);
    return 1;
}
