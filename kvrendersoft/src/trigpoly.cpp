// The renderer's triangle entry.
#include "trigpoly.h"

void draw_trigpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c)
{
    if (vec_mode == VEC_MODE_TEXTURE_SHADED || vec_mode == VEC_MODE_GPOLY_TEXTURE)
        draw_gpoly(point_a, point_b, point_c);
    else
        trig(point_a, point_b, point_c);
}
