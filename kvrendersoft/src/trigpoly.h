// The renderer's triangle entry: every face, tile and shadow of the 3D view
// is drawn through it.
#pragma once
#include "poly.h"

// Shaded and plain textured triangles (modes 5 and 27) go to the gradient
// rasteriser, every other mode to the triangle rasteriser.
void draw_trigpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c);
// The renderer's outline entry: a one-pixel line in vec_colour.
void draw_trigpoly_line(const TqPolyPoint *point_a, const TqPolyPoint *point_b);

// Where the two entries send their work instead of the rasterisers when set
// (a recorder of a test or a tool); null members draw normally. The current
// vec_mode, vec_colour and vec_map are the call's state.
struct RenderRasterSink {
    void (*Trig)(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c);
    void (*Line)(const TqPolyPoint *point_a, const TqPolyPoint *point_b);
};
extern RenderRasterSink render_raster_sink;
