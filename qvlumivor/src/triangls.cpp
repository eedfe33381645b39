// Point location in the current mesh: a walk from the triangle found last
// time, a scan when there is none, and the tie-break for points on edges and
// corners.
#include "triangls.h"

#include "lqlog.h"
#include "trstate.h"

namespace {

// cross(P' - P, Q - P') for mesh points P, P' (map units) and Q (fine units).
// Mesh points lie in the mesh frame, so both products stay within 2^58.
s64 side8(const TrPoint &p, const TrPoint &p1, s64 qx, s64 qy)
{
    s64 ux = ((s64)p1.x - p.x) * 256;
    s64 uy = ((s64)p1.y - p.y) * 256;
    return ux * (qy - (s64)p1.y * 256) - uy * (qx - (s64)p1.x * 256);
}

s64 edge_value8(s32 t, s32 e, s64 qx, s64 qy)
{
    const TrTriangle *tri = tri_ptr(t);
    return side8(*point_ptr(tri->point[e]), *point_ptr(tri->point[MOD3[e + 1]]), qx, qy);
}

bool tri_index_ok(s32 t)
{
    return t >= 0 && t < triangulation[0].max_Triangles;
}

} // namespace

s32 path_compare_multiplications(s32 a, s32 b, s32 c, s32 d)
{
    s64 l = (s64)a * b;
    s64 r = (s64)c * d;
    return l > r ? 1 : (l < r ? -1 : 0);
}

s32 triangle_contains8(s32 triangle, s32 X, s32 Y)
{
    if (!tri_index_ok(triangle))
        return 0;
    for (s32 e = 0; e < 3; e++) {
        if (edge_value8(triangle, e, X, Y) > 0)
            return 0;
    }
    return 1;
}

s32 pointed_at8(s32 X, s32 Y, s32 *triangle, s32 *corner)
{
    s32 t = *triangle;
    s32 k = *corner;
    // A fan closed around its corner always has a sector holding the point,
    // except when the point is the corner itself: bound the turn.
    s32 turns = triangulation[0].count_Triangles + 1;
    for (; turns > 0; turns--) {
        if (!tri_index_ok(t) || k < 0 || k > 2)
            return -1;
        const TrTriangle *tri = tri_ptr(t);
        const TrPoint &v = *point_ptr(tri->point[k]);
        const TrPoint &a = *point_ptr(tri->point[MOD3[k + 1]]);
        const TrPoint &b = *point_ptr(tri->point[MOD3[k + 2]]);
        bool s1 = side8(v, b, X, Y) > 0;
        bool s2 = side8(v, a, X, Y) > 0;
        if (s1 && !s2) {
            *triangle = t;
            *corner = k;
            return MOD3[k + 1];
        }
        // Across the edge from the corner to the next one.
        s32 n = tri->neighbour[k];
        if (n < 0)
            return -1;
        s32 j = 0;
        while (j < 3 && tri_index_ok(n) && tri_ptr(n)->neighbour[j] != t)
            j++;
        k = (j < 3) ? MOD3[j + 1] : 0;
        t = n;
    }
    return -1;
}

s32 triangle_find8(s32 X, s32 Y)
{
    Triangulation &tr = triangulation[0];
    s32 t = tr.found_Triangle;
    if (!tri_is_allocated(t)) {
        s32 found = -1;
        for (s32 i = 0; i < tr.ix_Triangles && i < tr.max_Triangles; i++) {
            if (tri_is_allocated(i) && triangle_contains8(i, X, Y)) {
                found = i;
                break;
            }
        }
        tr.found_Triangle = found;
        return found;
    }

    s32 result = -1;
    s32 budget = TR_WALK_BUDGET;
    for (;;) {
        if (--budget == 0) {
            LqErrorLog("KRVN: %s: Cannot find (%d,%d)\n", "triangle_find8", (int)X, (int)Y);
            tr.found_Triangle = -1;
            return -1;
        }
        bool a = edge_value8(t, 0, X, Y) > 0;
        bool b = edge_value8(t, 1, X, Y) > 0;
        bool c = edge_value8(t, 2, X, Y) > 0;
        if (!a && !b && !c) {
            result = t;
            break;
        }
        s32 corner = -1;
        if (a && b)
            corner = 1;
        else if (b && c)
            corner = 2;
        else if (c && a)
            corner = 0;
        if (corner >= 0) {
            if (pointed_at8(X, Y, &t, &corner) < 0)
                break;
            continue;
        }
        // Beyond one edge: step across it; beyond a border edge the walk
        // stays and runs out of budget.
        s32 e = a ? 0 : (b ? 1 : 2);
        s32 n = tri_ptr(t)->neighbour[e];
        if (tri_index_ok(n))
            t = n;
    }
    if (result >= 0 && !triangle_contains8(result, X, Y))
        result = -1;
    tr.found_Triangle = result;
    return result;
}

s32 triangle_findSE8(s32 X, s32 Y)
{
    s32 t = triangle_find8(X, Y);
    if (t < 0)
        return t;
    const TrTriangle *tri = tri_ptr(t);
    for (s32 k = 0; k < 3; k++) {
        const TrPoint &p = *point_ptr(tri->point[k]);
        if ((s64)p.x * 256 == X && (s64)p.y * 256 == Y) {
            s32 tt = t, kk = k;
            pointed_at8(TR_TIE_POINT_X8, TR_TIE_POINT_Y8, &tt, &kk);
            return tt;
        }
    }
    for (s32 k = 0; k < 3; k++) {
        if (edge_value8(t, k, X, Y) == 0 && edge_value8(t, k, TR_TIE_POINT_X8, TR_TIE_POINT_Y8) > 0)
            return tri->neighbour[k];
    }
    return t;
}
