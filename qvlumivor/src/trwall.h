// Forced edges and thin walls on the current mesh (slot 0): a segment between
// two mesh points made a chain of mesh edges, and a wall that lists where it
// meets mesh points and already blocking edges, then writes the crossing bits
// of its pieces.
#pragma once
#include "lqtypes.h"
#include "trstate.h"

enum TrWallLimits {
    TR_CLIP_LIST_LIMIT = 100,   // points a wall's clip list holds
};

// The clip list of the wall being made, in order along it (map units).
extern s32 Ex[TR_CLIP_LIST_LIMIT + 4];
extern s32 Ey[TR_CLIP_LIST_LIMIT];
extern s32 ixE;
extern s32 thin_wall_x1, thin_wall_y1, thin_wall_x2, thin_wall_y2;

// A triangle t with its corner k at exactly (x, y); 0 when no corner is there.
s32 point_find(s32 x, s32 y, s32 *t, s32 *k);
// 1 with the triangle t whose edge k starts at mesh point (x1, y1) and runs
// towards (x2, y2); else 0.
s32 edge_find(s32 x1, s32 y1, s32 x2, s32 y2, s32 *t, s32 *k);
s32 ASM_edge_find(s32 x1, s32 y1, s32 x2, s32 y2, s32 *t, s32 *k);
// Makes the segment between two mesh points a chain of mesh edges: 1 done,
// 0 when an end is missing, a border is met or no progress is made (logged).
s32 make_edge(s32 x1, s32 y1, s32 x2, s32 y2);
s32 ASM_make_edge(s32 x1, s32 y1, s32 x2, s32 y2);
// Rotates the diagonals of the fan across edge e0 of t0 up to triangle stop:
// 1 done, 0 at the border or back at t0, -1 when it does not settle (logged).
s32 fill_concave(s32 t0, s32 e0, s32 stop);
// Where the lines of two segments meet, in map units times 256; the first
// segment's start (ordered by X) for parallel lines.
void line_intersect8(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, s32 x4, s32 y4, s32 *x8, s32 *y8);
// Where (x, y) lies against the quadrilateral of t and its neighbour across
// edge e: 0..3 a corner, 4..7 a side's line, -1 inside, -2 outside.
s32 point_quad_status(s32 t, s32 y, s32 e, s32 x);
// A mesh point where a wall crosses edge e of t: the crossing split into the
// edge, or the nearer end of the edge.
void func_81db4(s32 t, s32 y8, s32 e, s32 x8, s32 *x, s32 *y);
// Fills the clip list from (x1, y1) to (x2, y2): 1 when it reaches the end, 0
// when cut short (a full list is logged and the points listed are kept).
s32 make_clip_list(s32 x1, s32 y1, s32 x2, s32 y2);
s32 ASM_make_clip_list(s32 x1, s32 y1, s32 x2, s32 y2);
void make_clipped_edges(s32 own_side, s32 other_side);
void ASM_make_clipped_edges(s32 own_side, s32 other_side);
// The whole wall; 1 made (or both ends one point), 0 when an end could not be
// inserted.
s32 thin_wall(s32 x1, s32 y1, s32 x2, s32 y2, s32 own_side, s32 other_side);
