// The renderer's triangle entry: every face, tile and shadow of the 3D view
// is drawn through it.
#pragma once
#include "poly.h"

// Shaded and plain textured triangles (modes 5 and 27) go to the gradient
// rasteriser, every other mode to the triangle rasteriser.
void draw_trigpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c);
