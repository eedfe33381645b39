// Whether a point of the world lies in the mission's 3D view as the last
// frame projected it: for tests that show a player sees what they check.
#pragma once
#include "engincam.h"
#include "poly.h"

// Pixels along the view's edges that the panels may cover; a point counts as
// in view only inside them (half as many above and below).
constexpr s32 VIEW_MARGIN = 96;

// A map point (map units; height in the renderer's eighths) in view.
inline bool map_point_in_view(s32 x, s32 y, s32 z)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x - engn_xc, y - 9 * engn_yc, z - engn_zc);
    return (sp.Flags & (EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW)) == 0 && sp.X >= VIEW_MARGIN
        && sp.X < vec_window_width - VIEW_MARGIN && sp.Y >= VIEW_MARGIN / 2
        && sp.Y < vec_window_height - VIEW_MARGIN / 2;
}
