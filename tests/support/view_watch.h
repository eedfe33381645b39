// Whether a point of the world lies in the mission's 3D view as the last
// frame projected it: for tests that show a player sees what they check.
#pragma once
#include <algorithm>
#include <cstring>

#include "engincam.h"
#include "hud_panel.h"
#include "poly.h"

// Pixels along the view's edges that the panels may cover; a point counts as
// in view only inside them (half as many above and below).
constexpr s32 VIEW_MARGIN = 96;

// A map point's place on the screen as the last frame projected it (map
// units; height in the renderer's eighths); false when it is off the view.
inline bool map_point_on_screen(s32 x, s32 y, s32 z, s32 *p_sx, s32 *p_sy)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x - engn_xc, y - 9 * engn_yc, z - engn_zc);
    *p_sx = sp.X, *p_sy = sp.Y;
    return (sp.Flags & (EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW)) == 0;
}

// A map point (map units; height in the renderer's eighths) in view.
inline bool map_point_in_view(s32 x, s32 y, s32 z)
{
    s32 sx, sy;
    return map_point_on_screen(x, y, z, &sx, &sy) && sx >= VIEW_MARGIN && sx < vec_window_width - VIEW_MARGIN
        && sy >= VIEW_MARGIN / 2 && sy < vec_window_height - VIEW_MARGIN / 2;
}

// The clear area of the view: the largest rectangle of the 3D view that no
// HUD panel covers (the agents' panels, their weapon lists' column, the
// scanner and the objective ticker are all panels of the layout), worked
// out from the panels as the game laid them out for the screen.
struct ViewRect {
    s32 X1, Y1, X2, Y2;  // [X1, X2) x [Y1, Y2)
};

inline ViewRect view_clear_area()
{
    static Panel laid_out[PANELS_MAX];
    static s32 for_w = -1, for_h = -1;
    static ViewRect clear{};
    const s32 w = vec_window_width, h = vec_window_height;
    if (game_panel == nullptr)
        return ViewRect{0, 0, w, h};
    if (w == for_w && h == for_h && std::memcmp(laid_out, game_panel, sizeof(laid_out)) == 0)
        return clear;
    std::memcpy(laid_out, game_panel, sizeof(laid_out));
    for_w = w, for_h = h;
    ViewRect boxes[PANELS_MAX];
    int n = 0;
    s32 xs[2 * PANELS_MAX + 2] = {0, w}, ys[2 * PANELS_MAX + 2] = {0, h};
    int nx = 2, ny = 2;
    for (const Panel &p : laid_out) {
        if (!(p.Flags & PanF_ENABLED) || p.Width == 0 || p.Height == 0)
            continue;
        boxes[n++] = ViewRect{p.X, p.Y, p.X + p.Width, p.Y + p.Height};
        xs[nx++] = p.X, xs[nx++] = p.X + p.Width;
        ys[ny++] = p.Y, ys[ny++] = p.Y + p.Height;
    }
    s64 best = -1;
    clear = ViewRect{0, 0, w, h};
    for (int a = 0; a < nx; a++)
        for (int b = 0; b < nx; b++)
            for (int c = 0; c < ny; c++)
                for (int d = 0; d < ny; d++) {
                    const ViewRect r{std::max(xs[a], 0), std::max(ys[c], 0), std::min(xs[b], w), std::min(ys[d], h)};
                    if (r.X2 <= r.X1 || r.Y2 <= r.Y1 || (s64)(r.X2 - r.X1) * (r.Y2 - r.Y1) <= best)
                        continue;
                    bool covered = false;
                    for (int k = 0; k < n && !covered; k++)
                        covered = boxes[k].X1 < r.X2 && r.X1 < boxes[k].X2 && boxes[k].Y1 < r.Y2 && r.Y1 < boxes[k].Y2;
                    if (!covered) {
                        best = (s64)(r.X2 - r.X1) * (r.Y2 - r.Y1);
                        clear = r;
                    }
                }
    return clear;
}

// A map point in the clear area of the view: seen, and under no panel.
inline bool map_point_in_clear_view(s32 x, s32 y, s32 z)
{
    s32 sx, sy;
    const ViewRect r = view_clear_area();
    return map_point_on_screen(x, y, z, &sx, &sy) && sx >= r.X1 && sx < r.X2 && sy >= r.Y1 && sy < r.Y2;
}
