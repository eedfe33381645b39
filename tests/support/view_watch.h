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

struct ViewRect {
    s32 X1, Y1, X2, Y2;  // [X1, X2) x [Y1, Y2)
};

// The largest rectangle of a w x h screen that none of the boxes covers.
inline ViewRect largest_uncovered_rect(const ViewRect *boxes, int n, s32 w, s32 h)
{
    s32 xs[2 * PANELS_MAX + 2] = {0, w}, ys[2 * PANELS_MAX + 2] = {0, h};
    int nx = 2, ny = 2;
    for (int k = 0; k < n; k++) {
        xs[nx++] = boxes[k].X1, xs[nx++] = boxes[k].X2;
        ys[ny++] = boxes[k].Y1, ys[ny++] = boxes[k].Y2;
    }
    s64 best = -1;
    ViewRect found{0, 0, w, h};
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
                        found = r;
                    }
                }
    return found;
}

// The enabled panels of the layout as the game laid it out, as boxes; with
// `whole_ticker_band` the objective ticker's rows count across the whole
// screen, as its translucent band is drawn under the view.
inline int laid_out_panel_boxes(ViewRect *boxes, bool whole_ticker_band)
{
    int n = 0;
    for (int k = 0; k < PANELS_MAX; k++) {
        const Panel &p = game_panel[k];
        if (!(p.Flags & PanF_ENABLED) || p.Width == 0 || p.Height == 0)
            continue;
        boxes[n++] = (whole_ticker_band && p.Type == PanT_Objective)
            ? ViewRect{0, p.Y, vec_window_width, p.Y + p.Height}
            : ViewRect{p.X, p.Y, p.X + p.Width, p.Y + p.Height};
    }
    return n;
}

// The largest rectangle clear of the panels as laid out now, worked out
// again only when the layout or the screen changed; see laid_out_panel_boxes.
inline ViewRect uncovered_rect_of_layout(bool whole_ticker_band)
{
    static Panel laid_out[2][PANELS_MAX];
    static s32 for_w[2] = {-1, -1}, for_h[2] = {-1, -1};
    static ViewRect found[2];
    const s32 w = vec_window_width, h = vec_window_height;
    if (game_panel == nullptr)
        return ViewRect{0, 0, w, h};
    const int k = whole_ticker_band ? 1 : 0;
    if (w == for_w[k] && h == for_h[k] && std::memcmp(laid_out[k], game_panel, sizeof(laid_out[k])) == 0)
        return found[k];
    std::memcpy(laid_out[k], game_panel, sizeof(laid_out[k]));
    for_w[k] = w, for_h[k] = h;
    ViewRect boxes[PANELS_MAX];
    const int n = laid_out_panel_boxes(boxes, whole_ticker_band);
    found[k] = largest_uncovered_rect(boxes, n, w, h);
    return found[k];
}

// The clear area of the view: the largest rectangle of the 3D view that no
// HUD panel covers (the agents' panels, their weapon lists' column, the
// scanner and the objective ticker are all panels of the layout), worked
// out from the panels as the game laid them out for the screen.
inline ViewRect view_clear_area() { return uncovered_rect_of_layout(false); }

// Pixels the middle of the view keeps from every panel and screen edge: at
// 640x480 it spans x 320-544 and y 132-366, where an effect stands clear of
// the HUD; the rows just above the ticker's band and the strip beside the
// agents' panels read as the view's edges to a player.
constexpr s32 VIEW_MIDDLE_MARGIN = 96;

// The middle of the view, where a player looks: the largest rectangle of
// the 3D view clear of every panel (the agents' panels, the weapon column,
// the scanner, and the objective ticker's whole band across the screen),
// drawn in by VIEW_MIDDLE_MARGIN on every side, so that it keeps that far
// from each panel and from the screen's edges. Empty when no such room is
// left.
inline ViewRect view_middle_area()
{
    const ViewRect r = uncovered_rect_of_layout(true);
    const s32 m = VIEW_MIDDLE_MARGIN;
    if (r.X2 - r.X1 <= 2 * m || r.Y2 - r.Y1 <= 2 * m)
        return ViewRect{0, 0, 0, 0};
    return ViewRect{r.X1 + m, r.Y1 + m, r.X2 - m, r.Y2 - m};
}

// A screen point in the middle of the view.
inline bool screen_point_in_middle(s32 sx, s32 sy)
{
    const ViewRect r = view_middle_area();
    return sx >= r.X1 && sx < r.X2 && sy >= r.Y1 && sy < r.Y2;
}

// A map point (map units; height in the renderer's eighths) whose projection
// in the last frame lies in the middle of the view.
inline bool map_point_in_middle_view(s32 x, s32 y, s32 z)
{
    s32 sx, sy;
    return map_point_on_screen(x, y, z, &sx, &sy) && screen_point_in_middle(sx, sy);
}

// A map point in the clear area of the view: seen, and under no panel.
inline bool map_point_in_clear_view(s32 x, s32 y, s32 z)
{
    s32 sx, sy;
    const ViewRect r = view_clear_area();
    return map_point_on_screen(x, y, z, &sx, &sy) && sx >= r.X1 && sx < r.X2 && sy >= r.Y1 && sy < r.Y2;
}
