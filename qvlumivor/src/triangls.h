// Point location in the current mesh (slot 0), in fine coordinates (map
// units times 256), with exact 64-bit side tests.
#pragma once
#include "lqtypes.h"

// The point towards which points on edges and corners are resolved, so that
// both directions of a route agree on their end triangles (fine units).
enum TriangleTieBreak {
    TR_TIE_POINT_X8 = 257 * 256,
    TR_TIE_POINT_Y8 = 257 * 256,
};

enum TriangleWalkLimits {
    TR_WALK_BUDGET = 2000,
};

// 1 when a*b > c*d, -1 when smaller, 0 when equal; exact 64-bit products.
s32 path_compare_multiplications(s32 a, s32 b, s32 c, s32 d);
// 1 when (X, Y) lies in the triangle or on its boundary.
s32 triangle_contains8(s32 triangle, s32 X, s32 Y);
// A triangle holding (X, Y), or -1; walks from `found_Triangle` and stores
// the result there.
s32 triangle_find8(s32 X, s32 Y);
// Turns around corner *corner of *triangle to the triangle whose sector at
// that corner holds (X, Y); writes that triangle and corner back and returns
// (corner + 1) mod 3, or -1 (nothing written) at the mesh border or when no
// sector holds the point.
s32 pointed_at8(s32 X, s32 Y, s32 *triangle, s32 *corner);
// As triangle_find8, points on edges and corners resolved towards
// (257, 257) map units.
s32 triangle_findSE8(s32 X, s32 Y);
