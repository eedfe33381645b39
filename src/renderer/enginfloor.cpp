// The city floor and the super quick lights.
#include "enginfloor.h"
#include "camera_height.h"

#include <cstring>

#include "enginbckt.h"
#include "engincam.h"
#include "enginflyby.h"
#include "enginwaft.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "poly.h"
#include "renderer.h"

// Projects the grid of map corners around the camera row by row, shades the corners and queues a
// floor tile for each visible cell. The normal view adds the super quick lights to its shades, so
// those must be cleared and then applied before lvdraw_do_floor runs; the fly-by view fades with
// depth instead and does not read them. These two words keep the grid origin, in map units, of the
// latest lvdraw_do_floor.
s16 word_19CC64, word_19CC66;
// One sum of light per grid corner, row after row, with light_stride() entries to a row and the
// first entry at the floor origin.
s16 super_quick_light[SUPER_QUICK_LIGHT_COUNT];

namespace {

// Bits of the cell's `FloorFlags`.
constexpr u8 FLOOR_FULL_BRIGHT = MEFF_FullBright;
constexpr u8 FLOOR_FLAG2 = MEFF_TileFlag2;
constexpr u8 FLOOR_WOBBLE = MEFF_Wobble;
constexpr u8 FLOOR_GHOST = MEFF_Ghost;
constexpr u8 FLOOR_WAFT = MEFF_Waft;
constexpr u8 FLOOR_HIDDEN = MEFF_FloorBlown;
// The top two bits of a cell's Texture are not part of the texture number: this one picks the draw
// item kind, the next one pushes the tile deeper in the draw order.
constexpr u16 TEXTURE_KIND_B = 0x4000;
constexpr u16 TEXTURE_FAR_BACK = 0x8000;
// Fly-by grid: one slot pair per absolute column 0 .. 128.
constexpr s32 FLYBY_COLUMNS = MAP_TILE_WIDTH + 1;

// Grid origin of the frame in map units: the floor's first column (not
// clamped) and first row (clamped at the map's top edge).
void floor_origin(s32 *x0, s32 *z0)
{
    *x0 = (s16)((engn_xc & ~0xFF) - 128 * (s32)render_area_a);
    // The camera is rounded down to its cell, then half the area is taken off. With the camera at
    // 4660 and an area of 20, that is 4608 - 2560 = 2048, column 8.
    s32 z = (s16)((engn_zc & ~0xFF) - 128 * (s32)render_area_b);
    *z0 = (z < 0) ? 0 : z;
}

// A row of tiles has one more corner than tiles. Both the writers and the readers of the light
// grid must use this stride.
inline s32 light_stride() { return (s32)render_area_a + 1; }

inline u32 light_entry(s32 col, s32 row)
{
    // A negative index turns into a huge unsigned one, so it too falls back to entry 0. With a
    // stride of 21, column 3 of row 2 is entry 45.
    u32 e = (u32)(row * light_stride() + col);
    return (e < SUPER_QUICK_LIGHT_COUNT) ? e : 0;
}

// The corner cell of a tile corner, or the zeroed substitute beyond the
// map's last row or column.
inline MapElement *corner_cell(s32 col, s32 row, MapElement *p_subst)
{
    // The substitute also takes the Ambient value that the corner fill writes back, so nothing
    // outside the map is touched.
    if (col < 0 || row < 0 || col >= MAP_TILE_WIDTH || row >= MAP_TILE_HEIGHT)
        return p_subst;
    return map_element(col, row);
}

inline u8 corner_flags_hidden(u8 f0, u8 f1, u8 f2, u8 f3)
{
    // One corner behind the camera drops the tile. Otherwise all four must share one of the low
    // four bits: 1, 1, 3, 1 is hidden, while 1, 2, 1, 2 is still drawn.
    return ((f0 | f1 | f2 | f3) & EPF_BEHIND) || (f0 & f1 & f2 & f3 & 0x0F);
}

// Texture, mode and flags of a tile from its cell.
void fill_floor_tile_cell(FloorTile *p_tile, const MapElement *p_cell, TqBool ext_always)
{
    const u8 ff = p_cell->FloorFlags;
    if (p_cell->Texture != 0) {
        // The mask strips the two bits above the texture number; they were tested by the caller or
        // go into Flags.
        p_tile->Texture = p_cell->Texture & 0x3FFF;
        p_tile->Mode = (ff & FLOOR_GHOST) ? VEC_MODE_GHOST_TEXTURE_SHADED_REV : VEC_MODE_TEXTURE_SHADED;
        p_tile->Col = 0;
    } else {
        p_tile->Texture = 0;
        p_tile->Mode = VEC_MODE_SHADED_COLOUR;
        p_tile->Col = colour_grey2;
    }
    // Overwrites the four corner shades, so this must run after the corner fills. Their shades
    // stay in the points and in Ambient without the full brightness.
    if (ff & FLOOR_FULL_BRIGHT)
        p_tile->Shade[0] = p_tile->Shade[1] = p_tile->Shade[2] = p_tile->Shade[3] = 0x3F00;
    p_tile->Flags = (u8)(((p_cell->Texture & TEXTURE_FAR_BACK) ? 1 : 0) | ((ff & FLOOR_FLAG2) ? 2 : 0) | ff);
    p_tile->Flags2 = p_cell->Flags2;
    p_tile->Offset = (u16)(p_cell - game_my_big_map);
    // The normal view looks up the edge piece for every cell, the fly-by view only for textured
    // ones.
    p_tile->Ext = (ext_always || p_cell->Texture != 0) ? map_element_edge_piece(p_cell) : 0;
}

inline s32 max4(s32 a, s32 b, s32 c, s32 d)
{
    s32 m = (a > b) ? a : b;
    m = (m > c) ? m : c;
    return (m > d) ? m : d;
}

}  // namespace

MapElement *map_element_for_clipped_cords(s32 x, s32 z)
{
    // A corner on the far edge at 0x8000, or beyond it, borrows the last cell of its row or
    // column.
    s32 cx = (x < 0) ? 0 : (x >= 0x8000) ? MAP_TILE_WIDTH - 1 : (x >> 8);
    s32 cz = (z < 0) ? 0 : (z >= 0x8000) ? MAP_TILE_HEIGHT - 1 : (z >> 8);
    return map_element(cx, cz);
}

// Returns the corner's height and leaves the matching brightness change in WobbleShade, which the
// shading reads later, so it must run before the point is shaded.
EighthHeight shpoint_compute_coord_y(ShEnginePoint *p_point, const MapElement *p_cell, s32 x, s32 z,
    s32 amplitude)
{
    EighthHeight height;
    if (game_perspective == 1) {
        p_point->WobbleShade = 0;
        return EighthHeight(0);
    }
    if (p_cell->FloorFlags & FLOOR_WOBBLE) {
        height = alt_to_eighths(cell_alt(p_cell));
        // The period, 140 to 267, depends only on the corner's cell coordinates. Tiles that share
        // a corner therefore move it alike and no gaps open.
        u32 period = ((bw_rotl32(0x5D3BA6C3u, (z >> 8) & 0xFF) ^ bw_rotr32(0xA7B4D8ACu, (x >> 8) & 0xFF)) & 0x7F) + 140;
        u32 t = (u32)render_anim_turn;
        s32 w = floor_wobble_at_turn(x, z, period, t >> 8);
        // The low eight bits are the fraction of a turn. Halfway, at 128, a wobble going from 10
        // to 20 gives 10 + 128 * 10 / 256 = 15.
        if (t & 0xFF) {
            s32 w_next = floor_wobble_at_turn(x, z, period, (t >> 8) + 1);
            w += ((s32)(t & 0xFF) * (w_next - w)) / 256;
        }
        height += EighthHeight(amplitude * w);
        p_point->WobbleShade = (s16)((w + 32) << 2);
    } else {
        height = alt_to_eighths(cell_alt(p_cell));
        if (p_cell->FloorFlags & FLOOR_WAFT)
            height += EighthHeight(waft_between_turns(render_anim_turn));
        p_point->WobbleShade = 0;
    }
    // Corners on the map's edge keep their moved height but lose the wobble's brightness.
    if (x <= 0 || z <= 0 || x > 0x7FFE || z > 0x7FFE)
        p_point->WobbleShade = 0;
    return height;
}

namespace {

// Holds the result within 0 to 0x7F00. It must not be negative for another reason too: a negative
// Shade in a point means not shaded yet.
inline s16 shade_finish(s32 s)
{
    if (s >= 32257)
        return 0x7F00;
    // A shade below black would reach below the fade table.
    return (s < 0) ? 0 : (s16)s;
}

}  // namespace

s16 calculate_shpoint_shade(s16 base, u16 qlight, u32 grid_entry)
{
    s32 sql = (grid_entry < SUPER_QUICK_LIGHT_COUNT) ? super_quick_light[grid_entry] : 0;
    // One step of base is worth 128 and one of super quick light 256. A base of 40 with a light
    // sum of 3 gives 5120 + 768 = 5888 before the quick lights.
    s32 s = 128 * (s32)base + 256 * sql + cummulate_shade_from_quick_lights(qlight);
    return shade_finish(s);
}

s16 calculate_shpoint_shade_fading(s16 base, u16 qlight, s32 depth)
{
    s32 s = 128 * (s32)base + cummulate_shade_from_quick_lights(qlight);
    // Full shade up to depth 3000, then a straight fall to black at 3512. At 3256 the factor is
    // 256 / 512, half the shade.
    if (depth > 3000)
        s = (depth > 3511) ? 0 : (s32)(((s64)s * (3512 - depth)) >> 9);
    return shade_finish(s);
}

void fill_floor_tile_pos_and_shade(FloorTile *p_tile, MapElement *p_cell, s32 corner, u32 grid_entry,
    ShEnginePoint *p_point)
{
    p_tile->X[corner] = p_point->X;
    p_tile->Y[corner] = p_point->Y;
    // Shading waits until a visible tile needs the corner and is then kept in the point, so
    // neighbouring tiles reuse it.
    if (p_point->Shade < 0) {
        s16 base = (s16)(p_cell->Shade + p_point->WobbleShade + 2);
        p_point->Shade = calculate_shpoint_shade(base, (u16)p_cell->QLightHead, grid_entry);
    }
    p_tile->Shade[corner] = p_point->Shade;
    // Gives 0 to 63, since a finished shade is at most 0x7F00.
    p_cell->Ambient = (u8)(p_point->Shade >> 9);
}

// Differs from the plain fill in that the point's depth drives the fade, no light grid is read,
// and the wobble brightness comes from a point the caller chooses.
void fill_floor_tile_pos_and_shade_fading(FloorTile *p_tile, MapElement *p_cell, ShEnginePoint *p_point,
    s32 corner, const ShEnginePoint *p_wobble_point)
{
    p_tile->X[corner] = p_point->X;
    p_tile->Y[corner] = p_point->Y;
    if (p_point->Shade < 0) {
        s16 base = (s16)(p_cell->Shade + p_wobble_point->WobbleShade + 2);
        p_point->Shade = calculate_shpoint_shade_fading(base, (u16)p_cell->QLightHead, p_point->Z);
    }
    p_tile->Shade[corner] = p_point->Shade;
    p_cell->Ambient = (u8)(p_point->Shade >> 9);
}

void lvdraw_do_floor()
{
    if (game_my_big_map == nullptr)
        return;
    // The point buffer below has room for RENDER_AREA_MAX + 1 corners in each of two rows; a
    // larger area would write past it.
    const s32 A = (render_area_a > RENDER_AREA_MAX) ? RENDER_AREA_MAX : render_area_a;
    const s32 B = (render_area_b > RENDER_AREA_MAX) ? RENDER_AREA_MAX : render_area_b;
    ShEnginePoint pts[2 * (RENDER_AREA_MAX + 1)];
    MapElement subst;
    std::memset(&subst, 0, sizeof(subst));
    s32 x0, z0;
    floor_origin(&x0, &z0);
    word_19CC64 = (s16)x0;
    word_19CC66 = (s16)z0;
    const s32 col0 = x0 >> 8;

    // Two rows of corners share pts, interleaved by parity, so each new row replaces the one from
    // two rows before. Shade is set to -1 to leave the shading to the tile fill, unless shade_now
    // asks for it at once.
    auto project_row = [&](s32 z, s32 parity, s32 grid_row, TqBool shade_now) {
        for (s32 j = 0; j <= A; j++) {
            s32 x = x0 + 256 * j;
            ShEnginePoint *p = &pts[2 * j + parity];
            MapElement *p_cell = map_element_for_clipped_cords(x, z);
            const EighthHeight h = shpoint_compute_coord_y(p, p_cell, x, z, 4);
            transform_shpoint(p, x - engn_xc, eighths_from_camera(h), z - engn_zc);
            p->Shade = -1;
            if (shade_now) {
                s16 base = (s16)(p_cell->Shade + p->WobbleShade + 2);
                p->Shade = calculate_shpoint_shade(base, (u16)p_cell->QLightHead, light_entry(j, grid_row));
            }
        }
    };

    s32 z = (z0 > MAP_COORD_MAX) ? MAP_COORD_MAX : z0;
    project_row(z, 0, 0, true);
    for (s32 i = 1; i < B; i++) {
        s32 zp = z;
        z += 256;
        // The row ending exactly at 0x8000 is still drawn, with its lower corners held at
        // MAP_COORD_MAX. The step after it passes 0x8000 and ends the floor.
        if (z > 0x8000)
            break;
        if (z > MAP_COORD_MAX)
            z = MAP_COORD_MAX;
        // Row i - 1 holds the tile's upper corners and row i its lower ones; the corners p0 to p3
        // run around the tile.
        const s32 cur = i & 1, prev = cur ^ 1;
        project_row(z, cur, i, false);
        const s32 cell_row = zp >> 8;
        s32 x_last = -1;
        for (s32 j = 0; j < A; j++) {
            if (x_last == MAP_COORD_MAX)
                break;
            s32 x = x0 + 256 * j;
            if (x > MAP_COORD_MAX)
                x = MAP_COORD_MAX;
            x_last = x;
            ShEnginePoint *p0 = &pts[2 * j + prev], *p1 = &pts[2 * (j + 1) + prev];
            ShEnginePoint *p2 = &pts[2 * (j + 1) + cur], *p3 = &pts[2 * j + cur];
            if (corner_flags_hidden(p0->Flags, p1->Flags, p2->Flags, p3->Flags) || x < 0 || zp < 0)
                continue;
            const s32 cell_col = x >> 8;
            MapElement *p_cell = map_element(cell_col, cell_row);
            // Perspective 2 draws these cells all the same.
            if ((p_cell->FloorFlags & FLOOR_HIDDEN) && game_perspective != 2)
                continue;
            // The farthest corner decides the depth, and marked textures go deeper still, less so
            // when the cell lies above height 0.
            s32 depth = max4(p0->Z, p1->Z, p2->Z, p3->Z) + 200 + BUCKET_DEPTH_BIAS;
            if (p_cell->Texture & TEXTURE_FAR_BACK)
                depth += (p_cell->Alt > 0) ? 2500 : 3500;
            u8 kind = (p_cell->Texture & TEXTURE_KIND_B) ? DrIT_FLOOR_TILE_B : DrIT_FLOOR_TILE;
            FloorTile *p_tile = draw_item_add_floor_tile(kind, depth);
            // Ends only this row; the following rows still project their corners and try again.
            if (p_tile == nullptr)
                break;
            const TqBool last_col = (x == MAP_COORD_MAX);
            const TqBool last_row = (z == MAP_COORD_MAX);
            MapElement *c_right = last_col ? &subst : corner_cell(cell_col + 1, cell_row, &subst);
            MapElement *c_diag = (last_col || last_row) ? &subst : corner_cell(cell_col + 1, cell_row + 1, &subst);
            // Row i - 1 is the upper corner row, the same numbering project_row uses for its first
            // row at 0.
            MapElement *c_low = last_row ? &subst : corner_cell(cell_col, cell_row + 1, &subst);
            // Light grid entries by (column, row) of the points from the shared origin.
            const s32 gc = cell_col - col0, gr = (i - 1);
            fill_floor_tile_pos_and_shade(p_tile, p_cell, 0, light_entry(gc, gr), p0);
            fill_floor_tile_pos_and_shade(p_tile, c_right, 1, light_entry(gc + 1, gr), p1);
            fill_floor_tile_pos_and_shade(p_tile, c_diag, 2, light_entry(gc + 1, gr + 1), p2);
            fill_floor_tile_pos_and_shade(p_tile, c_low, 3, light_entry(gc, gr + 1), p3);
            fill_floor_tile_cell(p_tile, p_cell, true);
        }
    }
}

void lvdraw_do_floor_flyby(s32 z_first, s32 count, const FloorRange *floor_ranges, const FloorRange *tile_ranges)
{
    if (game_my_big_map == nullptr || count <= 0)
        return;
    if (count > FLYBY_ROWS_MAX)
        count = FLYBY_ROWS_MAX;
    // Slots go by absolute map column because each row has its own range and no common first
    // column.
    ShEnginePoint pts[2 * FLYBY_COLUMNS];
    std::memset(pts, 0, sizeof(pts));
    MapElement subst;
    std::memset(&subst, 0, sizeof(subst));

    // From and To are both included. Values up to 0x8000 are allowed, since column 128 is the
    // right corner of the last tile.
    auto project_row = [&](s32 z, s32 parity, const FloorRange &r, TqBool shade_now) {
        for (s32 x = r.From; x <= r.To; x += 256) {
            if (x < 0 || x > 0x8000)
                continue;
            ShEnginePoint *p = &pts[2 * (x >> 8) + parity];
            MapElement *p_cell = map_element_for_clipped_cords(x, z);
            const EighthHeight h = shpoint_compute_coord_y(p, p_cell, x, z, 8);
            transform_shpoint_fpv(p, x - engn_xc, eighths_from_camera(h), z - engn_zc);
            p->Shade = -1;
            if (shade_now) {
                s16 base = (s16)(p_cell->Shade + p->WobbleShade + 2);
                p->Shade = calculate_shpoint_shade_fading(base, (u16)p_cell->QLightHead, p->Z);
            }
        }
    };

    project_row(z_first, 0, floor_ranges[0], true);
    // tile_ranges[i] covers the tiles between corner rows i - 1 and i, so entry 0 is not read. The
    // floor ranges of both rows must include each tile's column and the one after it, or a slot
    // holds an older row's point or zeroes.
    for (s32 i = 1; i < count; i++) {
        const s32 z = z_first + 256 * i, zp = z - 256;
        const s32 cur = i & 1, prev = cur ^ 1;
        project_row(z, cur, floor_ranges[i], false);
        // Tested only after the projection, because the next row needs these corners even when
        // this row of tiles lies off the map.
        if (zp < 1 || zp > MAP_COORD_MAX)
            continue;
        const s32 cell_row = zp >> 8;
        for (s32 x = tile_ranges[i].From; x <= tile_ranges[i].To; x += 256) {
            if (x < 1 || x > MAP_COORD_MAX)
                continue;
            const s32 cell_col = x >> 8;
            ShEnginePoint *p0 = &pts[2 * cell_col + prev], *p1 = &pts[2 * (cell_col + 1) + prev];
            ShEnginePoint *p2 = &pts[2 * (cell_col + 1) + cur], *p3 = &pts[2 * cell_col + cur];
            if (corner_flags_hidden(p0->Flags, p1->Flags, p2->Flags, p3->Flags))
                continue;
            MapElement *p_cell = map_element(cell_col, cell_row);
            s32 depth = max4(p0->Z, p1->Z, p2->Z, p3->Z) + BUCKET_DEPTH_BIAS;
            if (p_cell->Texture & TEXTURE_FAR_BACK)
                depth += (p_cell->Alt > 0) ? 1000 : 2000;
            u8 kind = (p_cell->Texture & TEXTURE_KIND_B) ? DrIT_FLOOR_TILE_B : DrIT_FLOOR_TILE;
            FloorTile *p_tile = draw_item_add_floor_tile(kind, depth);
            if (p_tile == nullptr)
                break;
            MapElement *c_right = corner_cell(cell_col + 1, cell_row, &subst);
            MapElement *c_diag = corner_cell(cell_col + 1, cell_row + 1, &subst);
            MapElement *c_low = corner_cell(cell_col, cell_row + 1, &subst);
            fill_floor_tile_pos_and_shade_fading(p_tile, p_cell, p0, 0, p0);
            fill_floor_tile_pos_and_shade_fading(p_tile, c_right, p1, 1, p1);
            fill_floor_tile_pos_and_shade_fading(p_tile, c_diag, p2, 2, p1);
            fill_floor_tile_pos_and_shade_fading(p_tile, c_low, p3, 3, p1);
            fill_floor_tile_cell(p_tile, p_cell, false);
        }
    }
}

// Uses the same origin as the floor drawing, so a light lands on the entry the corner later reads.
// *col and *row are written even when the result is false.
TqBool super_quick_light_grid_pos(s32 map_col, s32 map_row, s32 *col, s32 *row)
{
    s32 x0, z0;
    floor_origin(&x0, &z0);
    *col = map_col - (x0 >> 8);
    *row = map_row - (z0 >> 8);
    return *col >= 0 && *col <= (s32)render_area_a && *row >= 0 && *row < (s32)render_area_b &&
        (u32)(*row * light_stride() + *col) < SUPER_QUICK_LIGHT_COUNT;
}

void apply_super_quick_light(s16 x, s16 z, u16 intensity)
{
    if (x < -512 || z < -512)
        return;
    const s32 A = render_area_a, B = render_area_b;
    // A light whose centre lies outside the drawn square is dropped whole, even where its reach
    // would touch the square.
    if (!(z > engn_zc - 128 * B && z < engn_zc + 128 * B))
        return;
    if (!(x > engn_xc - 128 * A && x < engn_xc + 128 * A))
        return;
    const s32 cx = x >> 8, cz = z >> 8;
    // Lights the 5 by 5 corners around the light's cell, falling off with the squared distance.
    // One 256 units away gives 1088608 / 65536 = 16, and an intensity of 32 leaves that at 16.
    for (s32 r = cz - 2; r <= cz + 2; r++) {
        for (s32 c = cx - 2; c <= cx + 2; c++) {
            if (!map_tile_in_range(c, r))
                continue;
            s32 gc, gr;
            if (!super_quick_light_grid_pos(c, r, &gc, &gr))
                continue;
            s32 u = 256 * c - x, v = 256 * r - z;
            s32 d = u * u + v * v;
            // A light a few units from the corner gives a weight far above
            // 32: it is held at 32 before it is taken as 16 bits, where it
            // would wrap to a negative shade and draw the corner black.
            s64 w = ((s64)((d <= 0) ? 32 : 1088608 / d) * intensity) >> 5;
            if (w > 32)
                w = 32;
            s16 &e = super_quick_light[gr * light_stride() + gc];
            // Lights add up in the entry, so without a clear between frames they would grow
            // brighter each time.
            e = (s16)(e + w);
        }
    }
}

void super_quick_lights_reset() { std::memset(super_quick_light, 0, sizeof(super_quick_light)); }

// Clears just the entries the current area can use and leaves the rest of the table as it is;
// super_quick_lights_reset zeroes all of it.
void clear_super_quick_lights()
{
    u32 n = (u32)light_stride() * ((u32)render_area_b + 1);
    if (n > SUPER_QUICK_LIGHT_COUNT)
        n = SUPER_QUICK_LIGHT_COUNT;
    std::memset(super_quick_light, 0, n * sizeof(super_quick_light[0]));
}
