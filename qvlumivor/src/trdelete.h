// Point removal from the current mesh (slot 0): the edges around an inner
// point are rotated away until three or four triangles surround it, which are
// then merged into one or two. The point V is named by (t, k): corner k of
// triangle t.
#pragma once
#include "lqtypes.h"

// The number of triangles around V, -1 when the ring is open (border) or
// broken.
s32 point_degree(s32 t, s32 k);
// 1 done, 0 refused (border point, the ring not closed, a jump link in the
// ring, or rotations that cannot bring the degree down to 4). A refused
// deletion keeps the rotations it made: the mesh stays valid, only shaped
// differently around V.
s32 delete_point(s32 t, s32 k);
// One turn around V rotating edges away: the steps of the turn, -1 at the
// border; (t, k) left on V.
s32 reduce_point(s32 *t, s32 *k);
// reduce_point until the degree is 4 or less: the degree, -1 at the border,
// 0 when a turn rotates nothing and the degree stays above 4.
s32 func_80b24(s32 *t, s32 *k);
// Merges a ring of three triangles into one; 1, or 0 refused.
s32 func_81218(s32 t, s32 k);
// Merges a ring of four triangles into two; 1, or 0 refused.
s32 func_80d44(s32 t, s32 k);
// Triangle a (V its corner ka) takes over triangle b (V its corner kb), its
// neighbour across an edge at V: a's V becomes b's corner outside a and a's
// edge along b's outer edge kb + 1 gets b's outer neighbour. b is left for the
// caller to free. 1, or 0 when they are not neighbours at V.
s32 edge_collapse(s32 a, s32 ka, s32 b, s32 kb);
