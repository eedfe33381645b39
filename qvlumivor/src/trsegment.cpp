// The segment crossing test shared by the route code and the thing world.
// Kept in a file of its own: the thing world's collision code names the same
// entry.
#include "triangls.h"

u8 two4_line_intersection(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, s32 x4, s32 y4)
{
    // Bounding ranges first, as 16-bit values.
    s16 ax1 = (s16)x1, ax2 = (s16)x2, ax3 = (s16)x3, ax4 = (s16)x4;
    s16 ay1 = (s16)y1, ay2 = (s16)y2, ay3 = (s16)y3, ay4 = (s16)y4;
    auto lo = [](s16 a, s16 b) { return a < b ? a : b; };
    auto hi = [](s16 a, s16 b) { return a > b ? a : b; };
    if (hi(ax1, ax2) < lo(ax3, ax4) || hi(ax3, ax4) < lo(ax1, ax2))
        return 0;
    if (hi(ay1, ay2) < lo(ay3, ay4) || hi(ay3, ay4) < lo(ay1, ay2))
        return 0;
    s64 Ax = (s64)x2 - x1, Ay = (s64)y2 - y1;
    s64 Bx = (s64)x3 - x4, By = (s64)y3 - y4;
    s64 Cx = (s64)x1 - x3, Cy = (s64)y1 - y3;
    s64 f = Ay * Bx - Ax * By;
    s64 d = By * Cx - Bx * Cy;
    s64 e = Cy * Ax - Ay * Cx;
    auto within = [f](s64 v) { return f > 0 ? (v >= 0 && v <= f) : (v >= f && v <= 0); };
    if (!within(d) || !within(e))
        return 0;
    return f == 0 ? 1 : 2;
}
