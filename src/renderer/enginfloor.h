// The city floor: one tile per map cell of the render area, projected from
// a two-row grid of corner points with their heights and shades, and the
// per-frame grid of super quick lights.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "renderer.h"

struct MapElement;
struct ShEnginePoint;
struct FloorTile;
struct FloorRange;

// The light grid: one entry per floor grid point, (render_area_a + 1) per row.
#define SUPER_QUICK_LIGHT_COUNT ((88 + 1) * (88 + 1))

// Map x and z of the drawn floor area's corner, set by `lvdraw_do_floor` (and level start).
extern s16 word_19CC64, word_19CC66;
extern s16 super_quick_light[SUPER_QUICK_LIGHT_COUNT];

void lvdraw_do_floor();
void lvdraw_do_floor_flyby(s32 z_first, s32 count, const FloorRange *floor_ranges, const FloorRange *tile_ranges);
void apply_super_quick_light(s16 x, s16 z, u16 intensity);
void clear_super_quick_lights();
// The whole light grid dark, whatever the render area (a level start).
void super_quick_lights_reset();
// Grid column and row of a map point (cells from the grid's origin, which
// the floor and the lights share); false outside the light grid.
TqBool super_quick_light_grid_pos(s32 map_col, s32 map_row, s32 *col, s32 *row);

MapElement *map_element_for_clipped_cords(s32 x, s32 z);
// The height of a floor grid point in eighths (the cell's, wobbling or
// wafting); sets the point's wobble shade.
EighthHeight shpoint_compute_coord_y(ShEnginePoint *p_point, const MapElement *p_cell, s32 x, s32 z, s32 amplitude);
s16 calculate_shpoint_shade(s16 base, u16 qlight, u32 grid_entry);
s16 calculate_shpoint_shade_fading(s16 base, u16 qlight, s32 depth);
void fill_floor_tile_pos_and_shade(FloorTile *p_tile, MapElement *p_cell, s32 corner, u32 grid_entry,
    ShEnginePoint *p_point);
void fill_floor_tile_pos_and_shade_fading(FloorTile *p_tile, MapElement *p_cell, ShEnginePoint *p_point,
    s32 corner, const ShEnginePoint *p_wobble_point);
