// Building meshes on the current mesh (slot 0): pools, splits, diagonal
// rotation, point insertion, the shorter-diagonal pass, jump links, sealing
// and the fringe.
#include "trbuild.h"

#include <cstring>

#include "lqlog.h"
#include "triangls.h"

namespace {

// No range test is made, so callers check the index first with tri_index_ok or tri_used.
TrTriangle *tri_at(s32 t)
{
    return tri_ptr(t);
}

// The limit is the capacity of the pool and not ix_Triangles, so tri_new can use this test on a
// slot that has not been handed out yet.
bool tri_index_ok(s32 t)
{
    return t >= 0 && t < triangulation[0].max_Triangles && triangulation_arrays[0].Triangles != nullptr;
}

bool tri_used(s32 t)
{
    return tri_index_ok(t) && tri_at(t)->solid != TRSOLID_FREE;
}

bool point_index_ok(s32 p)
{
    return p >= 0 && p < triangulation[0].max_Points && triangulation_arrays[0].Points != nullptr;
}

// Needs corners_ok(t) beforehand, since the point index is used untested.
const TrPoint &corner(s32 t, s32 k)
{
    return *point_ptr(tri_at(t)->point[k]);
}

// Corners of a triangle in use name points in use (the checker's rule); edits
// test it before reading coordinates.
bool corners_ok(s32 t)
{
    const TrTriangle *tri = tri_at(t);
    for (s32 k = 0; k < 3; k++) {
        if (!point_index_ok(tri->point[k]))
            return false;
    }
    return true;
}

// The parameters are 64-bit so that differences are widened before they are multiplied: 46,341
// squared already exceeds 32 bits.
s64 cross64(s64 ux, s64 uy, s64 vx, s64 vy)
{
    return ux * vy - uy * vx;
}

// cross(a - b, c - d) of mesh points.
s64 cross_pts(const TrPoint &a, const TrPoint &b, const TrPoint &c, const TrPoint &d)
{
    // One operand of each difference is cast first, so the subtraction itself is also done in 64
    // bits.
    return cross64((s64)a.x - b.x, (s64)a.y - b.y, (s64)c.x - d.x, (s64)c.y - d.y);
}

s32 sign64(s64 v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

s64 dist2(const TrPoint &a, const TrPoint &b)
{
    s64 dx = (s64)a.x - b.x, dy = (s64)a.y - b.y;
    return dx * dx + dy * dy;
}

// Replaces the link to `from` in triangle n by `to`; a missing link is
// logged under `func` and left.
void relink(s32 n, s32 from, s32 to, const char *func)
{
    // A negative neighbour is the edge of the mesh, where no link leads back.
    if (n < 0)
        return;
    s32 j = link_find(n, from);
    if (j < 0) {
        LqErrorLog("Lumivor: %s: no two-way link between triangles %d and %d\n", func, (int)n, (int)from);
        return;
    }
    tri_at(n)->neighbour[j] = (s16)to;
}

// The edge that t's jump link joins along (its first mark), -1 none.
s32 jump_edge(u8 enter)
{
    // Marks are tried from edge 0 up, so the lowest one wins if several are set.
    for (s32 e = 0; e < 3; e++) {
        if (enter & (TRENTER_JUMP_EDGE0 << e))
            return e;
    }
    return -1;
}

// Clears this triangle's side only and keeps the crossing bits. The partner's side is changed by
// move_jump_partner.
void drop_jump(TrTriangle *p_tri)
{
    p_tri->jump = -1;
    p_tri->enter &= (u8) ~(TRENTER_JUMP | TRENTER_JUMP_EDGES);
}

// The jump partner of old triangle t now joins `keeper`, or nobody (-1).
void move_jump_partner(s32 partner, s32 t, s32 keeper)
{
    // A partner that is free, or whose jump does not lead back to t, is left alone; a partner of
    // -1 also ends here.
    if (!tri_used(partner) || tri_at(partner)->jump != t)
        return;
    if (keeper < 0)
        drop_jump(tri_at(partner));
    else
        tri_at(partner)->jump = (s16)keeper;
}

// Whether `count` triangles can be taken without touching the mesh.
bool tri_room(s32 count)
{
    const Triangulation &tr = triangulation[0];
    // Adds the untouched end of the pool to the entries on the free list, following at most count
    // of them. With 100 slots, ix_Triangles 99 and one free entry, two triangles can be taken. A
    // damaged entry ends the walk.
    s32 room = tr.max_Triangles - tr.ix_Triangles;
    s32 t = tr.free_Triangles;
    for (s32 steps = 0; room < count && t != -1 && steps < count; steps++) {
        if (!tri_index_ok(t) || tri_at(t)->solid != TRSOLID_FREE)
            break;
        room++;
        t = tri_at(t)->neighbour[0];
    }
    return room >= count;
}

} // namespace

// --- Pools ----------------------------------------------------------------------

s32 tri_new(void)
{
    Triangulation &tr = triangulation[0];
    s32 t;
    // Disposed slots are reused first, the latest one first, and the untouched end of the pool is
    // used only when the list is empty. A listed slot must still be marked free; otherwise the
    // list is not followed and -1 is returned.
    if (tr.free_Triangles != -1) {
        t = tr.free_Triangles;
        if (!tri_index_ok(t) || tri_at(t)->solid != TRSOLID_FREE) {
            LqErrorLog("Lumivor: %s: free_Triangles depeled, got %d\n", "tri_new", (int)t);
            return -1;
        }
        tr.free_Triangles = tri_at(t)->neighbour[0];
    } else {
        t = tr.ix_Triangles;
        if (!tri_index_ok(t)) {
            LqErrorLog("Lumivor: %s: ix_Triangles depeled, got %d\n", "tri_new", (int)t);
            return -1;
        }
        tr.ix_Triangles++;
    }
    // A solid value of 0 makes the slot count as used. The other fields keep what they held, so
    // the caller must fill them; the splits do so by copying a whole triangle.
    tri_at(t)->solid = 0;
    tr.count_Triangles++;
    return t;
}

// Resets the fields only. The slot does not join the free list and count_Triangles does not
// change, in contrast to tri_dispose.
void tri_clear(s32 t)
{
    if (!tri_index_ok(t))
        return;
    TrTriangle *p_tri = tri_at(t);
    p_tri->solid = TRSOLID_FREE;
    p_tri->point[0] = p_tri->point[1] = p_tri->point[2] = 0;
    p_tri->neighbour[0] = p_tri->neighbour[1] = p_tri->neighbour[2] = -1;
    p_tri->jump = -1;
    p_tri->enter = 0;
}

// Pass only a triangle in use, since the list and the count change without a further test. Links
// from its neighbours are not touched and have to be redirected by the caller.
void tri_dispose(s32 t)
{
    if (!tri_index_ok(t))
        return;
    Triangulation &tr = triangulation[0];
    // The free list runs through neighbour[0], and -1 ends it. The old head is stored before t
    // becomes the new one.
    tri_at(t)->neighbour[0] = (s16)tr.free_Triangles;
    tr.free_Triangles = t;
    tri_at(t)->solid = TRSOLID_FREE;
    tr.count_Triangles--;
}

s32 point_new(void)
{
    Triangulation &tr = triangulation[0];
    s32 p;
    if (tr.free_Points != -1) {
        p = tr.free_Points;
        // In a free point y holds the mark and x the index of the next free point, so a listed
        // point without the mark shows a broken list.
        if (!point_index_ok(p) || point_ptr(p)->y != POINT_UNALLOCATED_MARK) {
            LqErrorLog("Lumivor: %s: free_Points depeled, got %d\n", "point_new", (int)p);
            return -1;
        }
        tr.free_Points = point_ptr(p)->x;
    } else {
        p = tr.ix_Points;
        if (!point_index_ok(p))
            return -1;
        tr.ix_Points++;
    }
    // Replacing the mark makes the point count as allocated at once. x may still hold the old list
    // link until point_set is called.
    point_ptr(p)->y = 0;
    tr.count_Points++;
    return p;
}

// y must not be POINT_UNALLOCATED_MARK, because a point with that value counts as free.
s32 point_set(s32 p, s32 x, s32 y)
{
    if (!point_index_ok(p))
        return 0;
    point_ptr(p)->x = x;
    point_ptr(p)->y = y;
    return 1;
}

// Does not look for an existing point at x, y: what gets reused is a disposed slot. insert_point
// tests the corners of the triangle it found before coming here.
s32 point_set_new_or_reuse(s32 x, s32 y)
{
    s32 p = point_new();
    if (p < 0)
        return -1;
    point_set(p, x, y);
    return p;
}

void point_clear(s32 p)
{
    if (!point_index_ok(p))
        return;
    point_ptr(p)->x = 0;
    point_ptr(p)->y = POINT_UNALLOCATED_MARK;
}

void point_dispose(s32 p)
{
    if (!point_index_ok(p))
        return;
    Triangulation &tr = triangulation[0];
    // The mark goes into y and the old list head into x, which is how point_new reads them back.
    // Triangles that still name p are not checked.
    point_ptr(p)->y = POINT_UNALLOCATED_MARK;
    point_ptr(p)->x = tr.free_Points;
    tr.free_Points = p;
    tr.count_Points--;
}

// --- Questions ------------------------------------------------------------------

TqBool point_is_allocated(s32 p)
{
    return point_index_ok(p) && point_ptr(p)->y != POINT_UNALLOCATED_MARK;
}

TqBool point_equals(s32 p, s32 x, s32 y)
{
    return point_index_ok(p) && point_ptr(p)->x == x && point_ptr(p)->y == y;
}

TqBool points_equal(s32 p, s32 q)
{
    if (!point_index_ok(p) || !point_index_ok(q))
        return false;
    // Two separate points with the same coordinates count as equal. The shared-edge search depends
    // on this when triangles do not use the same point records.
    return p == q || (point_ptr(p)->x == point_ptr(q)->x && point_ptr(p)->y == point_ptr(q)->y);
}

TqBool point_within_rect_coords(s32 p, s32 x1, s32 y1, s32 x2, s32 y2)
{
    if (!point_index_ok(p))
        return false;
    const TrPoint &pt = *point_ptr(p);
    // All four sides belong to the rectangle.
    return x1 <= pt.x && pt.x <= x2 && y1 <= pt.y && pt.y <= y2;
}

// Returns the first edge of t whose neighbour is u. Passing -1 for u thus finds the first edge
// without a neighbour, while a result of -1 means that there is none.
s32 link_find(s32 t, s32 u)
{
    if (!tri_index_ok(t))
        return -1;
    for (s32 e = 0; e < 3; e++) {
        if (tri_at(t)->neighbour[e] == u)
            return e;
    }
    return -1;
}

TqBool triangle_tip_equals(s32 t, s32 k, s32 x, s32 y)
{
    return tri_index_ok(t) && k >= 0 && k <= 2 && point_equals(tri_at(t)->point[k], x, y);
}

TqBool triangle_has_point_coord(s32 t, s32 x, s32 y)
{
    for (s32 k = 0; k < 3; k++) {
        if (triangle_tip_equals(t, k, x, y))
            return true;
    }
    return false;
}

TqBool triangle_contained_within_rect_coords(s32 t, s32 x1, s32 y1, s32 x2, s32 y2)
{
    if (!tri_index_ok(t))
        return false;
    for (s32 k = 0; k < 3; k++) {
        if (!point_within_rect_coords(tri_at(t)->point[k], x1, y1, x2, y2))
            return false;
    }
    return true;
}

TqBool triangleptr_is_border(const TrTriangle *p_tri)
{
    return p_tri->neighbour[0] == -1 || p_tri->neighbour[1] == -1 || p_tri->neighbour[2] == -1;
}

// Gives twice the area, whatever the winding: corners (0,0), (4,0) and (0,3) return 12. An
// unusable triangle returns 0, just like one whose corners lie on a line.
s32 triangle_area1(s32 t)
{
    if (!tri_index_ok(t) || !corners_ok(t))
        return 0;
    const TrPoint &p0 = corner(t, 0), &p1 = corner(t, 1), &p2 = corner(t, 2);
    s32 a = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    return a < 0 ? -a : a;
}

// Tells on which side of the line from corner i to corner j the position lies. From (0,0) to
// (4,0), position (2,3) gives 1, and (2,-3) gives -1. 0 means on the line, even beyond the
// corners, but is also the answer for bad arguments, so callers check those first.
s32 triangle_divide_areas_differ(s32 t, s32 i, s32 j, s32 x, s32 y)
{
    if (!tri_index_ok(t) || !corners_ok(t) || i < 0 || i > 2 || j < 0 || j > 2)
        return 0;
    const TrPoint &pi = corner(t, i), &pj = corner(t, j);
    return sign64(cross64((s64)pj.x - pi.x, (s64)pj.y - pi.y, (s64)x - pj.x, (s64)y - pj.y));
}

// Gives the side of the line from b to a on which e lies: with b (0,0), a (4,0) and e (0,3) the
// result is 1. Invalid points give 0, the same as a point on the line.
s32 compare_point_cross_distances(s32 e, s32 a, s32 b)
{
    if (!point_index_ok(e) || !point_index_ok(a) || !point_index_ok(b))
        return 0;
    return sign64(cross_pts(*point_ptr(a), *point_ptr(b), *point_ptr(e), *point_ptr(b)));
}

// --- Edits ----------------------------------------------------------------------

s32 tri_split3(s32 t, s32 x, s32 y)
{
    if (!tri_used(t))
        return -1;
    // Both triangles and the point are taken before the mesh is touched, so a failure only has to
    // give back what was taken.
    s32 r = tri_new();
    if (r < 0)
        return -1;
    s32 q = tri_new();
    if (q < 0) {
        tri_dispose(r);
        return -1;
    }
    s32 p = point_set_new_or_reuse(x, y);
    if (p < 0) {
        tri_dispose(q);
        tri_dispose(r);
        return -1;
    }
    // The copy keeps the old links and bits, which are needed after t itself has been changed.
    const TrTriangle old = *tri_at(t);
    TrTriangle *pt = tri_at(t), *pr = tri_at(r), *pq = tri_at(q);
    *pr = old;
    *pq = old;
    // t keeps edge 0 of the old triangle, r edge 1, q edge 2.
    pt->point[2] = (s16)p;
    // Edge k runs from point k to the next one. With corners A, B, C the parts become t = A B P, r
    // = P B C and q = A P C, so each keeps the winding and has its old edge at the old number.
    pr->point[0] = (s16)p;
    pq->point[1] = (s16)p;
    pt->neighbour[1] = (s16)r;
    pt->neighbour[2] = (s16)q;
    pr->neighbour[0] = (s16)t;
    pr->neighbour[2] = (s16)q;
    pq->neighbour[0] = (s16)t;
    pq->neighbour[1] = (s16)r;
    // The neighbours across edges 1 and 2 still point to t and must now point to r and q. The one
    // across edge 0 keeps t.
    relink(old.neighbour[1], t, r, "tri_split3");
    relink(old.neighbour[2], t, q, "tri_split3");

    const u8 e = old.enter;
    // The values 6, 5 and 3 set the bits of the two new inner edges of each part, so the parts can
    // be crossed freely. The bit of the edge kept from the old triangle stays as it was.
    pt->enter = (u8)(e | 6);
    pr->enter = (u8)(e | 5);
    pq->enter = (u8)(e | 3);
    // The jump link stays with the part that keeps its edge.
    const bool keep_t = (e & 0x18) == 0x18, keep_r = (e & 0x28) == 0x28, keep_q = (e & 0x48) == 0x48;
    // Each mask asks for bit 3 and one of the bits 4, 5 and 6, which belong to the edges kept by
    // t, r and q. If the partner's keeper is t, its link is already right and is not moved.
    s32 keeper = keep_t ? t : (keep_r ? r : (keep_q ? q : -1));
    if (!keep_t)
        drop_jump(pt);
    if (!keep_r)
        drop_jump(pr);
    if (!keep_q)
        drop_jump(pq);
    if (old.jump != -1 && keeper != t)
        move_jump_partner(old.jump, t, keeper);
    return p;
}

// Splits t by a line from p, a point on edge e, to the opposite corner. With e 0 and corners A, B,
// C, t becomes A p C and the new triangle p B C. The halves' links across edge e still lead to the
// old neighbour; edge_split, which splits that neighbour too, completes them.
s32 tri_split2(s32 t, s32 e, s32 p)
{
    if (!tri_used(t) || e < 0 || e > 2)
        return -1;
    s32 b = tri_new();
    if (b < 0)
        return -1;
    const s32 i1 = MOD3[e + 1], i2 = MOD3[e + 2];
    const TrTriangle old = *tri_at(t);
    TrTriangle *pt = tri_at(t), *pb = tri_at(b);
    *pb = old;
    pt->point[i1] = (s16)p;
    pt->neighbour[i1] = (s16)b;
    pb->point[e] = (s16)p;
    pb->neighbour[i2] = (s16)t;
    // The new inner edge is open from both sides; the other crossing bits are inherited from the
    // old triangle.
    pt->enter |= (u8)(1 << i1);
    pb->enter |= (u8)(1 << i2);
    relink(old.neighbour[i1], t, b, "tri_split2");

    // t keeps old edge i2 whole and b old edge i1; a split jump edge (e)
    // loses its link on both sides.
    if (old.jump == -1)
        return b;
    // A mark on edge i1 moves the link to b, as that edge is now b's. One on edge e was cut in two
    // and is dropped. In the remaining case t keeps the link and only b's copied one is removed.
    const s32 je = jump_edge(old.enter);
    if (je == i1) {
        drop_jump(pt);
        move_jump_partner(old.jump, t, b);
    } else if (je == e) {
        drop_jump(pt);
        drop_jump(pb);
        move_jump_partner(old.jump, t, -1);
    } else {
        drop_jump(pb);
    }
    return b;
}

s32 edge_split(s32 t, s32 e, s32 x, s32 y)
{
    if (!tri_used(t) || e < 0 || e > 2)
        return -1;
    s32 p = point_set_new_or_reuse(x, y);
    if (p < 0)
        return -1;
    s32 n = tri_at(t)->neighbour[e];
    // The edge needs a used triangle on its other side that links back, so an edge on the rim of
    // the mesh is refused. The point already taken is then given back.
    s32 j = tri_used(n) ? link_find(n, t) : -1;
    if (j < 0) {
        LqErrorLog("Lumivor: %s: no two-way link between triangles %d and %d\n", "edge_split", (int)t, (int)n);
        point_dispose(p);
        return -1;
    }
    // Both halves need a triangle: take neither unless both are there.
    if (!tri_room(2)) {
        LqErrorLog("Lumivor: %s: no room for the two triangles splitting triangles %d and %d\n", "edge_split",
            (int)t, (int)n);
        point_dispose(p);
        return -1;
    }
    // The two triangles run along the edge in opposite directions. t keeps the part at its start
    // and n the part at the other end, so t now faces g and n faces f. The new halves already hold
    // the right links, copied from t and n.
    s32 f = tri_split2(t, e, p);
    s32 g = tri_split2(n, j, p);
    tri_at(n)->neighbour[j] = (s16)f;
    tri_at(t)->neighbour[e] = (s16)g;
    return p;
}

// Replaces the shared edge A B by the other diagonal C D. t changes from A B C to A D C, and n
// from B A D to B C D. Returns 1 after a rotation and 0 with the mesh unchanged.
s32 edge_rotateAC(s32 t, s32 e)
{
    if (!tri_used(t) || e < 0 || e > 2)
        return 0;
    s32 n = tri_at(t)->neighbour[e];
    if (n < 0)
        return 0;
    s32 j = tri_used(n) ? link_find(n, t) : -1;
    if (j < 0) {
        LqErrorLog("Lumivor: %s: no two-way link between triangles %d and %d\n", "edge_rotateAC", (int)n, (int)t);
        return 0;
    }
    if (!corners_ok(t) || !corners_ok(n))
        return 0;
    const s32 e1 = MOD3[e + 1], e2 = MOD3[e + 2], j1 = MOD3[j + 1], j2 = MOD3[j + 2];
    TrTriangle *pt = tri_at(t), *pn = tri_at(n);
    const TrPoint &A = corner(t, e), &B = corner(t, e1), &C = corner(t, e2), &D = corner(n, j2);
    // A and B must lie strictly on opposite sides of the line C D. Otherwise the new diagonal
    // would leave the four-sided shape or produce a flat or reversed triangle.
    if (!(cross_pts(A, D, C, D) > 0 && cross_pts(B, D, C, D) < 0))
        return 0;
    // These outer neighbours and the crossing bits are read first because the lines below
    // overwrite them.
    const s32 f = pt->neighbour[e1], l = pn->neighbour[j1];
    const u8 te = pt->enter, ne = pn->enter;
    pt->point[e1] = pn->point[j2];
    pn->point[j1] = pt->point[e2];
    pt->neighbour[e] = (s16)l;
    pt->neighbour[e1] = (s16)n;
    pn->neighbour[j] = (s16)f;
    pn->neighbour[j1] = (s16)t;
    // The edge B C passes from t to n and the edge A D from n to t, so the triangles behind them
    // have to change their links as well.
    relink(f, t, n, "edge_rotateAC");
    relink(l, n, t, "edge_rotateAC");
    // The crossing bits follow their edges.
    auto bit = [](u8 v, s32 i) { return (v >> i) & 1; };
    // In t, bit e takes the value of edge A D from n, and bit e1 that of the old diagonal. n
    // receives the bits of B C and of the diagonal in the same way. Bits of edges that did not
    // move stay.
    u8 nt = (u8)(te & ~((1 << e) | (1 << e1)));
    nt |= (u8)(bit(ne, j1) << e) | (u8)(bit(te, e) << e1);
    u8 nn = (u8)(ne & ~((1 << j) | (1 << j1)));
    nn |= (u8)(bit(te, e1) << j) | (u8)(bit(ne, j) << j1);
    pt->enter = nt;
    pn->enter = nn;
    return 1;
}

s32 insert_point(s32 x, s32 y)
{
    // The search takes coordinates multiplied by 256.
    s32 t = triangle_find8(x * 256, y * 256);
    if (t < 0) {
        LqErrorLog("Lumivor: %s: triangle not found at (%d,%d)\n", "insert_point", (int)x, (int)y);
        return 0;
    }
    if (!corners_ok(t))
        return 0;
    // A position that is already a corner counts as inserted. It must be caught before the side
    // tests, as a corner lies on the lines of two edges and a split there would make triangles
    // without area.
    if (triangle_has_point_coord(t, x, y))
        return 1;
    s32 p;
    // A position on an edge splits both triangles at that edge, because splitting t in three would
    // leave one part flat. The result is 0 if the edge has no triangle behind it or a pool is
    // full.
    if (triangle_divide_areas_differ(t, 0, 1, x, y) == 0)
        p = edge_split(t, 0, x, y);
    else if (triangle_divide_areas_differ(t, 1, 2, x, y) == 0)
        p = edge_split(t, 1, x, y);
    else if (triangle_divide_areas_differ(t, 2, 0, x, y) != 0)
        p = tri_split3(t, x, y);
    else
        p = edge_split(t, 2, x, y);
    return p >= 0 ? 1 : 0;
}

TqBool optimise_heuristic(s32 t, s32 e)
{
    if (!tri_used(t) || e < 0 || e > 2)
        return false;
    s32 n = tri_at(t)->neighbour[e];
    if (!tri_used(n))
        return false;
    const TrTriangle *pt = tri_at(t), *pn = tri_at(n);
    // Rotating between triangles of different solid values would shift the border between the two
    // kinds of ground.
    if (pt->solid != pn->solid)
        return false;
    s32 j = link_find(n, t);
    // An edge closed from either side is kept, so closed edges hold their place in the mesh.
    if (j < 0 || (pt->enter & (1 << e)) == 0 || (pn->enter & (1 << j)) == 0)
        return false;
    if (!corners_ok(t) || !corners_ok(n))
        return false;
    const TrPoint &A = corner(t, e), &B = corner(t, MOD3[e + 1]), &C = corner(t, MOD3[e + 2]);
    const TrPoint &D = corner(n, MOD3[j + 2]);
    // This is the same strict side test as in edge_rotateAC. With A (4,0), B (0,0), C (2,1) and D
    // (2,-1) it gives -4 and 4, and the squared lengths 4 and 16 then favour the rotation. Equal
    // lengths do not, which prevents turning back and forth.
    if (!(cross_pts(A, C, D, A) < 0 && cross_pts(B, C, D, B) > 0))
        return false;
    // Diagonals across the mesh frame pass 46,000 units: squares in 64 bits.
    return dist2(C, D) < dist2(A, B);
}

s32 delaunay_step(void)
{
    tag_current++;
    // When the counter wraps to 0, tags left from earlier rounds could match new values, so they
    // are all cleared and counting restarts at 1.
    if (tag_current == 0) {
        memset(routeTags, 0, sizeof(routeTags));
        tag_current = 1;
    }
    // Each rotation makes a diagonal strictly shorter, so the sweeps end.
    s32 total = 0;
    for (;;) {
        s32 rotations = 0;
        for (s32 t = 0; t < triangulation[0].ix_Triangles; t++) {
            if (!tri_used(t))
                continue;
            for (s32 e = 0; e < 3; e++) {
                if (!optimise_heuristic(t, e))
                    continue;
                if (edge_rotateAC(t, e)) {
                    routeTags[t] = tag_current;
                    rotations++;
                }
                // A rotation changes the edges of t, so the rest of them wait for the next sweep.
                // A sweep that rotated anything is followed by another one, which ends the work
                // only when no edge qualifies.
                break;
            }
        }
        total += rotations;
        if (rotations == 0)
            return total;
    }
}

// --- Jump links and sealing -----------------------------------------------------

TqBool triangles_find_shared_edge_using_points(s32 t, s32 u, s32 *e, s32 *f)
{
    if (!tri_used(t) || !tri_used(u))
        return false;
    const TrTriangle *pt = tri_at(t), *pu = tri_at(u);
    for (s32 i = 0; i < 3; i++) {
        s32 a = pt->point[i], b = pt->point[MOD3[i + 1]];
        for (s32 k = 0; k < 3; k++) {
            s32 c = pu->point[k], d = pu->point[MOD3[k + 1]];
            // Edges match in either direction, by coordinates and not only by point number. e and
            // f are written only on success and give the first match.
            if ((points_equal(a, c) && points_equal(b, d)) || (points_equal(a, d) && points_equal(b, c))) {
                *e = i;
                *f = k;
                return true;
            }
        }
    }
    return false;
}

void triangles_link_by_jump(s32 t, s32 u)
{
    s32 i, k;
    if (!triangles_find_shared_edge_using_points(t, u, &i, &k)) {
        LqErrorLog("Lumivor: %s: Triangles do not have a shared edge.\n", "triangles_link_by_jump");
        return;
    }
    // The jump and its edge mark are set on both sides, since jump_edge and move_jump_partner
    // expect a link that leads back. Marks are added to those present, so neither triangle should
    // still carry an older jump link.
    tri_at(t)->jump = (s16)u;
    tri_at(t)->enter |= (u8)(TRENTER_JUMP | (TRENTER_JUMP_EDGE0 << i));
    tri_at(u)->jump = (s16)t;
    tri_at(u)->enter |= (u8)(TRENTER_JUMP | (TRENTER_JUMP_EDGE0 << k));
}

void triangle_clear_enter_into_solid_gnd(s32 t)
{
    if (!tri_used(t))
        return;
    TrTriangle *pt = tri_at(t);
    // A solid or rim triangle is closed from inside and outside: its own crossing bits go, and
    // each neighbour loses just the bit that leads into it.
    if ((pt->solid & TRSOLID_MADE_SOLID) || triangleptr_is_border(pt)) {
        pt->enter &= (u8)~TRENTER_EDGES;
        for (s32 e = 0; e < 3; e++) {
            s32 n = pt->neighbour[e];
            s32 j = tri_used(n) ? link_find(n, t) : -1;
            if (j >= 0)
                tri_at(n)->enter &= (u8) ~(1 << j);
        }
    }
    for (s32 e = 0; e < 3; e++) {
        if (pt->neighbour[e] == -1)
            pt->enter &= (u8) ~(1 << e);
    }
}

void triangle_clear_enter_into_solid_air(s32 t)
{
    // Rim triangles of this mesh are barred through their solid value; their crossing bits stay,
    // unlike in the ground version.
    if (tri_used(t) && triangleptr_is_border(tri_at(t)))
        tri_at(t)->solid |= TRSOLID_NO_TANKS | TRSOLID_NO_FLYERS;
}

static void seal_all(void (*seal)(s32), const char *func)
{
    if (!triangulation[0].initialised) {
        LqErrorLog("Lumivor: %s: triangulation %d not initialized\n", func, (int)selected_triangulation_no);
        return;
    }
    // The range also contains disposed slots; both seal functions skip them through tri_used.
    for (s32 t = 0; t < triangulation[0].ix_Triangles; t++)
        seal(t);
}

void triangulation_clear_enter_into_solid_gnd(void)
{
    seal_all(triangle_clear_enter_into_solid_gnd, "triangulation_clear_enter_into_solid_gnd");
}

void triangulation_clear_enter_into_solid_air(void)
{
    seal_all(triangle_clear_enter_into_solid_air, "triangulation_clear_enter_into_solid_air");
}

void triangulation_clear_enter_into_solid(void)
{
    // The seal functions work on the selected mesh, so mesh 1 and mesh 2 are selected in turn. The
    // earlier selection returns only if it was above 0; otherwise mesh 2 stays selected.
    s32 before = selected_triangulation_no;
    triangulation_select(1);
    triangulation_clear_enter_into_solid_gnd();
    triangulation_select(2);
    triangulation_clear_enter_into_solid_air();
    if (before > 0)
        triangulation_select(before);
}

// --- Fringe ---------------------------------------------------------------------

const u8 *fringe_map;
// The area runs from x1 and y1 up to but not including x2 and y2, which is why the limits may be
// as large as 256.
s32 fringe_x1, fringe_x2, fringe_y1, fringe_y2;
// For each column, the first row that no rectangle has covered yet. Rows above it are done.
s32 fringe_y[FRINGE_MAP_WIDTH];

void fringe_init(const u8 *map, s32 x1, s32 y1, s32 x2, s32 y2)
{
    // The map has rows of 256 bytes and at most 256 rows.
    auto clamp = [](s32 v) { return v < 0 ? 0 : (v > FRINGE_MAP_WIDTH ? FRINGE_MAP_WIDTH : v); };
    if (x1 != clamp(x1) || x2 != clamp(x2) || y1 != clamp(y1) || y2 != clamp(y2))
        LqErrorLog("Lumivor: %s: area (%d,%d)-(%d,%d) cut to the 256 x 256 map\n", "fringe_init", (int)x1, (int)y1,
            (int)x2, (int)y2);
    // Only the pointer is kept, so the map must stay in place while rectangles are being fetched.
    fringe_map = map;
    fringe_x1 = clamp(x1);
    fringe_x2 = clamp(x2);
    fringe_y1 = clamp(y1);
    fringe_y2 = clamp(y2);
    for (s32 x = fringe_x1; x < fringe_x2; x++)
        fringe_y[x] = fringe_y1;
}

s32 fringe_scan(s32 *x, s32 *y, s32 *length, s32 *height)
{
    // Finds the smallest fringe row and the run of neighbouring columns that share it; on a tie
    // the leftmost run wins. Fringe rows 2, 0, 0, 1 with fringe_y2 4 give x 1, y 0, length 2 and
    // height 4.
    s32 best = fringe_y2, start = fringe_x1, run = 0;
    for (s32 i = fringe_x1; i < fringe_x2; i++) {
        if (fringe_y[i] >= best)
            continue;
        best = fringe_y[i];
        start = i;
        run = 1;
        while (i + 1 < fringe_x2 && fringe_y[i + 1] == best) {
            i++;
            run++;
        }
    }
    // No run means that every column has reached fringe_y2, or that the area is empty. The outputs
    // are then left unwritten.
    if (fringe_map == nullptr || run == 0 || best >= fringe_y2)
        return 0;
    *x = start;
    *y = best;
    *length = run;
    *height = fringe_y2 - best;
    return 1;
}

s32 fringe_get_rectangle(s32 *x1, s32 *y1, s32 *x2, s32 *y2, s32 *value)
{
    s32 x, y, len, h;
    if (!fringe_scan(&x, &y, &len, &h))
        return 0;
    const u8 *row = fringe_map + y * FRINGE_MAP_WIDTH + x;
    const u8 v = row[0];
    s32 w = 1;
    // The width is fixed first, along equal bytes of the top row, and then rows are added while
    // they repeat that stretch exactly. For rows 5 5 7 and 5 5 5 the first rectangle covers
    // columns 0 and 1 in both rows; two single cells, 7 and then 5, follow.
    while (w < len && row[w] == v)
        w++;
    s32 rows = 1;
    while (rows < h && memcmp(row + rows * FRINGE_MAP_WIDTH, row, (size_t)w) == 0)
        rows++;
    // Moving these columns past the rectangle prevents them from being given out twice. At least
    // one cell is covered per call, so repeated calls reach the end.
    for (s32 i = x; i < x + w; i++)
        fringe_y[i] = y + rows;
    *x1 = x;
    *y1 = y;
    *x2 = x + w;
    *y2 = y + rows;
    *value = v;
    return 1;
}
