// Point removal: rotate the point's edges away, then merge its ring.
#include "trdelete.h"

#include "lqlog.h"
#include "trbuild.h"
#include "trstate.h"

namespace {

TqBool used(s32 t)
{
    return t >= 0 && t < triangulation[0].max_Triangles && triangulation_arrays[0].Triangles != nullptr
        && tri_ptr(t)->solid != TRSOLID_FREE;
}

// The ring's next triangle after (c, b) and V's corner in it; false at the
// border or a broken link.
TqBool ring_next(s32 c, s32 b, s32 *n, s32 *nb)
{
    const s32 m = tri_ptr(c)->neighbour[b];
    if (!used(m))
        return false;
    const s32 j = link_find(m, c);
    if (j < 0)
        return false;
    *n = m;
    *nb = MOD3[j + 1];
    return true;
}

void relink_to(s32 n, s32 from, s32 to)
{
    if (n < 0)
        return;
    const s32 j = link_find(n, from);
    if (j >= 0)
        tri_ptr(n)->neighbour[j] = (s16)to;
}

void set_enter_bit(s32 t, s32 e, u32 bit)
{
    TrTriangle *p = tri_ptr(t);
    p->enter = (u8)((p->enter & ~(1u << e)) | ((bit & 1u) << e));
}

// Frees V and the given spare triangles.
void free_ring(s32 v, s32 a, s32 b)
{
    Triangulation &tr = triangulation[0];
    if (tr.found_Triangle == a || tr.found_Triangle == b)
        tr.found_Triangle = -1;
    tri_dispose(a);
    tri_dispose(b);
    point_dispose(v);
}

}  // namespace

s32 point_degree(s32 t, s32 k)
{
    if (!used(t) || k < 0 || k > 2)
        return -1;
    s32 c = t, b = k, n = 0;
    const s32 bound = triangulation[0].ix_Triangles + 1;
    do {
        if (!ring_next(c, b, &c, &b) || ++n > bound)
            return -1;
    } while (c != t);
    return n;
}

s32 reduce_point(s32 *t, s32 *k)
{
    if (!used(*t) || *k < 0 || *k > 2)
        return -1;
    const s32 start = *t;
    s32 c = *t, b = *k, steps = 0;
    const s32 bound = 2 * triangulation[0].ix_Triangles + 2;
    for (s32 guard = 0; guard < bound; guard++) {
        const s32 n = tri_ptr(c)->neighbour[b];
        if (n < 0)
            return -1;
        if (!edge_rotateAC(c, b)) {
            s32 nb;
            if (!ring_next(c, b, &c, &nb))
                return -1;
            b = nb;
            steps++;
        }
        if (n == start)
            break;
    }
    *t = c;
    *k = b;
    return steps;
}

s32 func_80b24(s32 *t, s32 *k)
{
    for (s32 guard = 0; guard < 64; guard++) {
        const s32 before = point_degree(*t, *k);
        const s32 n = reduce_point(t, k);
        if (n == -1)
            return -1;
        const s32 after = point_degree(*t, *k);
        if (after == n && (n == 3 || n == 4))
            return n;
        if (n <= 4)
            return n;
        // A turn that rotated nothing (collinear neighbours) would repeat
        // for ever.
        if (after == before)
            return 0;
    }
    return 0;
}

s32 edge_collapse(s32 a, s32 ka, s32 b, s32 kb)
{
    if (!used(a) || !used(b) || ka < 0 || ka > 2 || kb < 0 || kb > 2)
        return 0;
    TrTriangle *pa = tri_ptr(a), *pb = tri_ptr(b);
    if (pa->point[ka] != pb->point[kb])
        return 0;
    const s32 kb1 = MOD3[kb + 1];
    const s32 outer = pb->neighbour[kb1];
    const u32 outer_bit = (pb->enter >> kb1) & 1;
    s32 edge;
    s16 q;
    if (pa->neighbour[ka] == b && pb->neighbour[MOD3[kb + 2]] == a) {
        // b follows a around V: b = (V, Q, A1).
        q = pb->point[kb1];
        edge = ka;
    } else if (pa->neighbour[MOD3[ka + 2]] == b && pb->neighbour[kb] == a) {
        // b precedes a: b = (V, A2, Q).
        q = pb->point[MOD3[kb + 2]];
        edge = MOD3[ka + 2];
    } else {
        return 0;
    }
    pa->point[ka] = q;
    pa->neighbour[edge] = (s16)outer;
    set_enter_bit(a, edge, outer_bit);
    relink_to(outer, b, a);
    return 1;
}

s32 func_81218(s32 t, s32 k)
{
    if (!used(t) || k < 0 || k > 2)
        return 0;
    s32 d, kd, g, kg, back, kback;
    if (!ring_next(t, k, &d, &kd) || !ring_next(d, kd, &g, &kg) || !ring_next(g, kg, &back, &kback) || back != t)
        return 0;
    if (tri_ptr(t)->jump >= 0 || tri_ptr(d)->jump >= 0 || tri_ptr(g)->jump >= 0)
        return 0;
    const s32 v = tri_ptr(t)->point[k];
    // d = (V, Q, P1), g = (V, P2, Q) around t = (V, P1, P2).
    if (!edge_collapse(t, k, d, kd))
        return 0;
    // t = (Q, P1, P2); its edge k + 2 (P2 -> Q) takes g's outer edge.
    TrTriangle *pg = tri_ptr(g);
    const s32 kg1 = MOD3[kg + 1];
    const s32 e2 = MOD3[k + 2];
    tri_ptr(t)->neighbour[e2] = pg->neighbour[kg1];
    set_enter_bit(t, e2, (pg->enter >> kg1) & 1);
    relink_to(pg->neighbour[kg1], g, t);
    free_ring(v, d, g);
    return 1;
}

s32 func_80d44(s32 t, s32 k)
{
    if (!used(t) || k < 0 || k > 2)
        return 0;
    s32 h3, k3, h4, k4, l, kl, back, kback;
    if (!ring_next(t, k, &h3, &k3) || !ring_next(h3, k3, &h4, &k4) || !ring_next(h4, k4, &l, &kl)
        || !ring_next(l, kl, &back, &kback) || back != t)
        return 0;
    for (s32 r : {t, h3, h4, l})
        if (tri_ptr(r)->jump >= 0)
            return 0;
    const s32 v = tri_ptr(t)->point[k];
    const TrPoint T1 = *point_ptr(tri_ptr(t)->point[MOD3[k + 1]]);
    const TrPoint T2 = *point_ptr(tri_ptr(t)->point[MOD3[k + 2]]);
    const TrPoint H3 = *point_ptr(tri_ptr(h3)->point[MOD3[k3 + 1]]);
    const TrPoint H4 = *point_ptr(tri_ptr(h4)->point[MOD3[k4 + 1]]);
    auto cross = [](const TrPoint &a, const TrPoint &b, const TrPoint &c, const TrPoint &d) {
        return ((s64)a.x - b.x) * ((s64)c.y - d.y) - ((s64)a.y - b.y) * ((s64)c.x - d.x);
    };
    // Each absorbing triangle keeps its corner index of V, which is then the
    // far end of the new diagonal; the diagonal is its edge k + 2.
    s32 a1, ka1, a2, ka2, f1, f2;
    if (cross(H3, H4, T1, H3) < 0 && cross(T2, H4, T1, T2) > 0) {
        // Diagonal T1-H4: h3 takes h4, l takes t.
        if (!edge_collapse(h3, k3, h4, k4) || !edge_collapse(l, kl, t, k))
            return 0;
        a1 = h3, ka1 = k3, a2 = l, ka2 = kl, f1 = h4, f2 = t;
    } else {
        // Diagonal H3-T2: t takes h3, h4 takes l.
        if (!edge_collapse(t, k, h3, k3) || !edge_collapse(h4, k4, l, kl))
            return 0;
        a1 = t, ka1 = k, a2 = h4, ka2 = k4, f1 = h3, f2 = l;
    }
    const s32 e1 = MOD3[ka1 + 2], e2 = MOD3[ka2 + 2];
    tri_ptr(a1)->neighbour[e1] = (s16)a2;
    tri_ptr(a2)->neighbour[e2] = (s16)a1;
    // The new diagonal crosses open ground inside the old ring.
    set_enter_bit(a1, e1, 1);
    set_enter_bit(a2, e2, 1);
    free_ring(v, f1, f2);
    return 1;
}

s32 delete_point(s32 t, s32 k)
{
    if (!used(t) || k < 0 || k > 2)
        return 0;
    const s32 d = func_80b24(&t, &k);
    if (d <= 0)
        return 0;
    if (d == 4)
        return func_80d44(t, k);
    return func_81218(t, k);
}
