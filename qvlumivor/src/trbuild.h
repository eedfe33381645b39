// Building meshes: the triangle and point pools of the current mesh (slot 0),
// the edits that keep a triangulation whole (splits, diagonal rotation, point
// insertion), the shorter-diagonal pass, jump links, sealing, and the fringe
// that cuts a byte map into rectangles of equal value.
#pragma once
#include "lqtypes.h"
#include "trstate.h"

enum TrFringeLimits {
    FRINGE_MAP_WIDTH = 256,   // bytes in a row of a fringe map, and its most rows
};

// Pools of the current mesh. tri_new and point_new return the index taken, or
// -1 (logged for triangles) when the pool is exhausted.
s32 tri_new(void);
void tri_clear(s32 t);
void tri_dispose(s32 t);
s32 point_new(void);
s32 point_set(s32 p, s32 x, s32 y);
s32 point_set_new_or_reuse(s32 x, s32 y);
void point_clear(s32 p);
void point_dispose(s32 p);

// Questions about records of the current mesh; a negative index answers no.
TqBool point_is_allocated(s32 p);
TqBool point_equals(s32 p, s32 x, s32 y);
TqBool points_equal(s32 p, s32 q);
TqBool point_within_rect_coords(s32 p, s32 x1, s32 y1, s32 x2, s32 y2);
// The first edge of t whose neighbour is u, else -1.
s32 link_find(s32 t, s32 u);
TqBool triangle_tip_equals(s32 t, s32 k, s32 x, s32 y);
TqBool triangle_has_point_coord(s32 t, s32 x, s32 y);
TqBool triangle_contained_within_rect_coords(s32 t, s32 x1, s32 y1, s32 x2, s32 y2);
TqBool triangleptr_is_border(const TrTriangle *p_tri);
// Twice the area of t (32-bit: exact for any triangle inside the mesh frame).
s32 triangle_area1(s32 t);
// Sign of cross(Pj - Pi, Q - Pj) for corners i, j of t and Q = (x, y).
s32 triangle_divide_areas_differ(s32 t, s32 i, s32 j, s32 x, s32 y);
// Sign of cross(Pa - Pb, Pe - Pb) for points e, a, b.
s32 compare_point_cross_distances(s32 e, s32 a, s32 b);

// Edits. Each takes what it needs from the pools before it changes the mesh,
// so that a failure (-1 or 0) leaves the mesh as it was.
s32 tri_split2(s32 t, s32 e, s32 p);
s32 tri_split3(s32 t, s32 x, s32 y);
s32 edge_split(s32 t, s32 e, s32 x, s32 y);
s32 edge_rotateAC(s32 t, s32 e);
// 1 when (x, y) (map units) is a mesh point afterwards, else 0.
s32 insert_point(s32 x, s32 y);
// True when edge e of t should be rotated: both sides walkable alike and the
// other diagonal strictly shorter.
TqBool optimise_heuristic(s32 t, s32 e);
// Rotates diagonals until none gets shorter; returns the rotations made.
s32 delaunay_step(void);

TqBool triangles_find_shared_edge_using_points(s32 t, s32 u, s32 *e, s32 *f);
void triangles_link_by_jump(s32 t, s32 u);
void triangle_clear_enter_into_solid_gnd(s32 t);
void triangle_clear_enter_into_solid_air(s32 t);
void triangulation_clear_enter_into_solid_gnd(void);
void triangulation_clear_enter_into_solid_air(void);
void triangulation_clear_enter_into_solid(void);

// The fringe: rectangles of equal bytes in a map of rows of 256 bytes, taken
// from the lowest uncovered run of columns first. Ends are exclusive.
extern const u8 *fringe_map;
extern s32 fringe_x1, fringe_x2, fringe_y1, fringe_y2;
extern s32 fringe_y[FRINGE_MAP_WIDTH];
void fringe_init(const u8 *map, s32 x1, s32 y1, s32 x2, s32 y2);
s32 fringe_scan(s32 *x, s32 *y, s32 *length, s32 *height);
s32 fringe_get_rectangle(s32 *x1, s32 *y1, s32 *x2, s32 *y2, s32 *value);
