// Generating a mesh slot from scratch: the slot's own arrays, the starting
// square with its inner frame of forced edges, solid rectangles and the
// cutting of a byte map into them.
#pragma once
#include <cstddef>
#include "lqtypes.h"
#include "trstate.h"

// Mesh frame of a generated map mesh (map units): the outer square, and the
// inner square made of forced edges. The map covers 0..32768.
enum TrGenFrame {
    TRGEN_OUTER_MIN = -4096,
    TRGEN_OUTER_MAX = 37376,
    TRGEN_INNER_MIN = -3840,
    TRGEN_INNER_MAX = 37120,
    TRGEN_MAP_UNITS_PER_ENTRY = 128,   // byte-map entries are 128 map units
};

// Allocation of the slots' arrays; tests may put a failing one in.
extern void *(*triangulation_calloc)(size_t count, size_t size);

// Gives the slot zeroed arrays for `triangles` triangles and half as many
// points: 1, or 0 (logged) when the slot or count is bad or memory runs out,
// the slot then left unallocated.
s32 triangulation_allocate(s32 slot, s32 triangles);
s32 ASM_triangulation_allocate(s32 slot, s32 triangles);
// The current mesh (slot 0) made the rectangle's two triangles.
void triangulation_initxy(s32 x1, s32 y1, s32 x2, s32 y2);
void triangulation_init(void);
void triangulation_init_edges(void);
void triangulation_clear(void);
// A rectangle whose sides become mesh edges and whose triangles get
// `solid` = value.
void tri_set_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value);
void triangulate_set_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value);
void fill_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value);
void brute_fill_rectangle(s32 x1, s32 y1, s32 x2, s32 y2, u8 value);
// Cuts the area of a byte map (rows of 256 entries of 128 map units) into
// rectangles of equal bytes, each non-zero one made solid with its byte.
void triangulate_area(const u8 *map, s32 x1, s32 y1, s32 x2, s32 y2);
void triangulate_map(const u8 *map);
// 1 when slot 0 passes the checker, else 0 with the fault logged under `what`.
s32 triangulation_check_current(const char *what);
