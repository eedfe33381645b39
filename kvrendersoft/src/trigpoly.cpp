// The renderer's triangle entry.
#include "trigpoly.h"

// Hands triangles and lines to the hook in this object if one is set, else to a rasteriser; as a
// global it starts out zeroed, so both hooks are null and drawing is normal until they are set.
RenderRasterSink render_raster_sink;

void draw_trigpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c)
{
    if (render_raster_sink.Trig != nullptr) {
        render_raster_sink.Trig(point_a, point_b, point_c);
        return;
    }
    if (vec_mode == VEC_MODE_TEXTURE_SHADED || vec_mode == VEC_MODE_GPOLY_TEXTURE)
        draw_gpoly(point_a, point_b, point_c);
    else
        trig(point_a, point_b, point_c);
}

void draw_trigpoly_line(const TqPolyPoint *point_a, const TqPolyPoint *point_b)
{
    if (render_raster_sink.Line != nullptr) {
        render_raster_sink.Line(point_a, point_b);
        return;
    }
    poly_line(point_a, point_b);
}
