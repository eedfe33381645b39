// Generating a mesh slot: arrays, the starting square, solid rectangles and
// the byte-map cut.
#include "trgen.h"

#include <cstdlib>

#include "lqlog.h"
#include "trbuild.h"
#include "trwall.h"

// Gives a mesh slot its arrays and builds the current mesh, slot 0, from two triangles over a
// square. Solid areas are then cut in as rectangles: corners are inserted, sides forced in as
// edges, and the triangles inside given the solid value. A byte map takes the same path, one
// fringe rectangle at a time. Allocation refuses slot 0 while building works on slot 0 alone, so
// its arrays must be in place beforehand. Blocks from triangulation_calloc are released with
// free(), so a replacement must return memory that free() accepts.
void *(*triangulation_calloc)(size_t count, size_t size) = calloc;

s32 triangulation_allocate(s32 slot, s32 triangles)
{
    return ASM_triangulation_allocate(slot, triangles);
}

s32 ASM_triangulation_allocate(s32 slot, s32 triangles)
{
    if (!triangulation_initied)
        triangulation_initialize();
    // The upper limit keeps triangle indices below TR_INDEX_LIMIT; neighbours are stored as s16. A
    // count of 2 passes here but yields one point, and triangulation_initxy wants four, so a
    // usable mesh needs at least 8 triangles.
    if (slot <= 0 || slot >= TRIANGULATIONS_COUNT || triangles < 2 || triangles >= TR_INDEX_LIMIT) {
        LqErrorLog("Lumivor: %s: slot %d with %d triangles refused\n", "triangulation_allocate", (int)slot,
            (int)triangles);
        return 0;
    }
    triangulation_init_single(slot);
    const s32 points = triangles / 2;
    TrTriangle *tris = (TrTriangle *)triangulation_calloc((size_t)triangles, sizeof(TrTriangle));
    TrPoint *pts = (TrPoint *)triangulation_calloc((size_t)points, sizeof(TrPoint));
    if (tris == nullptr || pts == nullptr) {
        LqErrorLog("Lumivor: %s: no memory for slot %d of %d triangles\n", "triangulation_allocate", (int)slot,
            (int)triangles);
        // Either block may have been obtained; free() ignores the null one.
        free(tris);
        free(pts);
        return 0;
    }
    Triangulation &tr = triangulation[slot];
    tr.allocated = 1;
    tr.max_Triangles = tr.base_Triangles = triangles;
    tr.max_Points = tr.base_Points = points;
    triangulation_arrays[slot] = TrSlotArrays{tris, pts};
    triangulation_owned[slot] = TrSlotArrays{tris, pts};
    return 1;
}

void triangulation_initxy(s32 x1, s32 y1, s32 x2, s32 y2)
{
    Triangulation &tr = triangulation[0];
    if (triangulation_arrays[0].Triangles == nullptr || triangulation_arrays[0].Points == nullptr
        || tr.max_Triangles < 2 || tr.max_Points < 4) {
        LqErrorLog("Lumivor: %s: current mesh has no room\n", "triangulation_initxy");
        return;
    }
    tr.initialised = 1;
    for (s32 t = 0; t < tr.max_Triangles; t++)
        tri_clear(t);
    for (s32 p = 0; p < tr.max_Points; p++)
        point_clear(p);
    tr.free_Triangles = -1;
    tr.free_Points = -1;
    const s32 xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    for (s32 p = 0; p < 4; p++) {
        point_ptr(p)->x = xs[p];
        point_ptr(p)->y = ys[p];
    }
    tr.ix_Points = tr.count_Points = 4;
    // Edge 0 of both triangles is the shared diagonal, 3 to 1 in one and 1 to 3 in the other,
    // hence neighbour[0] = 1 - t. With x1 < x2 and y1 < y2 this winding puts the inside on the
    // non-positive side that triangle_contains8 tests for.
    const s16 corners[2][3] = {{3, 1, 0}, {1, 3, 2}};
    for (s32 t = 0; t < 2; t++) {
        TrTriangle *p_tri = tri_ptr(t);
        for (s32 k = 0; k < 3; k++) {
            p_tri->point[k] = corners[t][k];
            p_tri->neighbour[k] = -1;
        }
        p_tri->neighbour[0] = (s16)(1 - t);
        p_tri->solid = 0;
        p_tri->enter = 7;
        p_tri->jump = -1;
    }
    tr.ix_Triangles = tr.count_Triangles = 2;
}

void triangulation_init(void)
{
    Triangulation &tr = triangulation[0];
    tr.base_Triangles = tr.max_Triangles;
    tr.base_Points = tr.max_Points;
    triangulation_initxy(TRGEN_OUTER_MIN, TRGEN_OUTER_MIN, TRGEN_OUTER_MAX, TRGEN_OUTER_MAX);
    // The remembered triangle belongs to the old mesh; -1 makes the next triangle_find8 scan
    // instead of walking from it.
    tr.found_Triangle = -1;
}

void triangulation_init_edges(void)
{
    const s32 a = TRGEN_INNER_MIN, b = TRGEN_INNER_MAX;
    insert_point(a, a);
    insert_point(b, a);
    insert_point(b, b);
    insert_point(a, b);
    make_edge(a, a, b, a);
    make_edge(b, a, b, b);
    make_edge(b, b, a, b);
    make_edge(a, b, a, a);
}

void triangulation_clear(void)
{
    triangulation_init();
    triangulation_init_edges();
}

void tri_set_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value)
{
    // Ordered corners keep the winding of the sides and the sign of the area target in
    // fill_rectangle right.
    if (x1 > x2) {
        s32 t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        s32 t = y1;
        y1 = y2;
        y2 = t;
    }
    insert_point(x1, y1);
    insert_point(x2, y1);
    make_edge(x1, y1, x2, y1);
    insert_point(x2, y2);
    make_edge(x2, y1, x2, y2);
    insert_point(x1, y2);
    make_edge(x2, y2, x1, y2);
    make_edge(x1, y2, x1, y1);
    fill_rectangle(x1, y1, x2, y2, value);
}

void triangulate_set_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value)
{
    tri_set_rectangle(x1, y1, x2, y2, value);
}

void fill_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value)
{
    // Twice the area: 2^31 for the whole map, so the sum is kept in 64 bits.
    const s64 target = (s64)(x2 - x1) * (s64)(y2 - y1) * 2;
    // Each side runs in the direction that has the rectangle on its triangle's inner side. Left
    // and right come first: a 128 by 128 rectangle cut by one diagonal has target 32768, and those
    // two sides give its two triangles, 16384 each, so the search ends there.
    const s32 from[4][4] = {{x1, y1, x1, y2}, {x2, y2, x2, y1}, {x2, y1, x1, y1}, {x1, y2, x2, y2}};
    s32 found[4];
    s32 nfound = 0;
    s64 sum = 0;
    for (s32 c = 0; c < 4; c++) {
        s32 t, k;
        if (!edge_find(from[c][0], from[c][1], from[c][2], from[c][3], &t, &k))
            continue;
        // A triangle can own two sides; counting it twice could reach the target with part of the
        // rectangle unfilled.
        TqBool seen = false;
        for (s32 i = 0; i < nfound; i++)
            seen |= (found[i] == t);
        if (seen)
            continue;
        found[nfound++] = t;
        tri_ptr(t)->solid = value;
        sum += triangle_area1(t);
        if (sum == target)
            return;
    }
    // Reached when a side is not found as a single edge or when inner triangles touch no side.
    brute_fill_rectangle(x1, y1, x2, y2, value);
}

void brute_fill_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value)
{
    const Triangulation &tr = triangulation[0];
    for (s32 t = 0; t < tr.ix_Triangles; t++) {
        if (tri_is_allocated(t) && triangle_contained_within_rect_coords(t, x1, y1, x2, y2))
            tri_ptr(t)->solid = value;
    }
}

void triangulate_area(const u8 *map, s32 x1, s32 y1, s32 x2, s32 y2)
{
    const s32 u = TRGEN_MAP_UNITS_PER_ENTRY;
    if (!triangulation[0].initialised) {
        triangulation[0].initialised = 1;
        triangulation_init();
    }
    // The whole area is first reset to 0, which is why zero rectangles can be skipped below.
    tri_set_rectangle(x1 * u, y1 * u, x2 * u, y2 * u, 0);
    fringe_init(map, x1, y1, x2, y2);
    s32 a, b, c, d, v;
    while (fringe_get_rectangle(&a, &b, &c, &d, &v)) {
        // Fringe ends are exclusive, so scaled rectangles share borders: columns 2 to 5 become 256
        // to 640, and a neighbour starting at column 5 begins at 640.
        if (v != 0)
            tri_set_rectangle(a * u, b * u, c * u, d * u, (u8)v);
    }
}

void triangulate_map(const u8 *map)
{
    triangulate_area(map, 0, 0, FRINGE_MAP_WIDTH, FRINGE_MAP_WIDTH);
}

s32 triangulation_check_current(const char *what)
{
    const Triangulation &tr = triangulation[0];
    char fault[160];
    if (triangulation_check(tr, std::span<const TrTriangle>(triangulation_arrays[0].Triangles, (size_t)tr.max_Triangles),
            std::span<const TrPoint>(triangulation_arrays[0].Points, (size_t)tr.max_Points), fault, sizeof(fault)))
        return 1;
    LqErrorLog("Lumivor: %s: %s: %s\n", "triangulation_check_current", what, fault);
    return 0;
}
