// The face drawers of the draw list.
#include "enginface.h"

#include <cassert>

#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "engintxtr.h"
#include "game.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "memory_table.h"
#include "renderer.h"
#include "trigpoly.h"

// Turns draw list entries into triangles for the rasteriser. A drawer fetches the projected screen
// points of its record, sets the colour and mode, looks up texture coordinates, works out the
// corner shades and then draws. Mode, colour and texture map travel in the globals vec_mode,
// vec_colour and vec_map, so they must be right at the moment of each draw call and are left
// changed afterwards. Setting texture coordinates also selects the map, and a failure there makes
// most drawers skip the face. The flash position and strength are shared state too, read by the
// drawers that add it to the ordinary light.
s32 engn_nuclear_shade_x, engn_nuclear_shade_y, engn_nuclear_shade_z;
s32 engn_nuclear_shade_timer;
u32 render_faces_flags;
u8 face_transp_tinted_surface_col, face_transp_tinted_line_col;
s32 stat_drawexec_faces;

// Flicker steps that show a flickering face dark.
const u8 byte_153014[FLICKER_TABLE_LEN] = {
    1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

namespace {

constexpr u8 REFLECTION_PAGE = 4;

// Missing pages already logged (bit per page), and the scratch page.
u32 logged_missing_pages;
bool logged_missing_scratch;

// Returns null for a page number outside the table or a page not loaded. The bit per page keeps a
// missing page from filling the log on every face and frame; numbers from 32 up have no bit and
// are not logged.
u8 *page_or_log(u32 page, const char *func)
{
    u8 *p = (page < TEXTURE_PAGES_MAX) ? vec_tmap[page] : nullptr;
    if (p == nullptr && page < 32 && !(logged_missing_pages & (1u << page))) {
        logged_missing_pages |= 1u << page;
        LqErrorLog("KRVN: %s: Texture page %u not loaded, faces using it are not drawn\n", func, page);
    }
    return p;
}

TqBool scratch_or_log(const char *func)
{
    if (scratch_buf1 != nullptr)
        return true;
    if (!logged_missing_scratch) {
        logged_missing_scratch = true;
        LqErrorLog("KRVN: %s: No scratch page, faces asking for it are not drawn\n", func);
    }
    return false;
}

// Texture coordinates are 16.16 fixed point, so texel 160 is stored as 0xA00000.
inline void set_uv(TqPolyPoint *c, u8 u, u8 v)
{
    c->U = (s32)u << 16;
    c->V = (s32)v << 16;
}

inline void corner_from_screen_point(TqPolyPoint *c, u32 sp)
{
    assert(game_screen_point_pool != nullptr && sp < screen_points_limit);
    const ScreenPoint &p = game_screen_point_pool[sp];
    c->X = p.X;
    c->Y = p.Y;
    // Shade and texture coordinates are cleared here, so callers must set them after fetching the
    // corner, not before.
    c->U = c->V = c->S = 0;
}

// Goes through two tables: the object point holds the index of its screen point, which must have
// been filled for this frame before the face is drawn.
inline void corner_from_object_point(TqPolyPoint *c, u16 point)
{
    assert(game_object_points != nullptr && point < game_object_points_limit);
    corner_from_screen_point(c, game_object_points[point].PointOffset);
}

// One triangle by the shared rules: opaque textures through the gradient
// rasteriser, and two-sided faces drawn in both windings.
inline void draw_face_tri(const TqPolyPoint *a, const TqPolyPoint *b, const TqPolyPoint *c, u8 flags)
{
    // The change stays in the global vec_mode, so a drawer that wants to know whether its face is
    // plainly textured must test the mode before its first call here.
    if (vec_mode == VEC_MODE_TEXTURE)
        vec_mode = VEC_MODE_GPOLY_TEXTURE;
    draw_trigpoly(a, b, c);
    if (flags & FACE_FLAG_TWO_SIDED)
        draw_trigpoly(a, c, b);
}

// Reports a drawn triangle of a walkable face to the callback, when one is set. The type tells
// which triangle it was: the callers pass 1 for a three-point face, 2 for the first half of a
// four-point face and 3 for the second.
inline void pick_face(const TqPolyPoint *a, const TqPolyPoint *b, const TqPolyPoint *c, u16 face, u8 type,
    u8 flags)
{
    if ((flags & FACE_FLAG_WALKABLE) && screen_position_face_render_cb != nullptr)
        screen_position_face_render_cb(a, b, c, face, type);
}

// Leaves vec_colour at the line colour, so a surface drawn afterwards needs its own colour set
// again.
inline void draw_edges3(const TqPolyPoint *c0, const TqPolyPoint *c1, const TqPolyPoint *c2, u8 colour)
{
    vec_colour = colour;
    draw_trigpoly_line(c0, c1);
    draw_trigpoly_line(c2, c1);
    draw_trigpoly_line(c0, c2);
}

// A face's flicker: dark (mode 5) on some steps of the flicker table.
inline TqBool map_face_flickers_dark(u16 object)
{
    // Adding the object index shifts the phase, so that objects do not all flicker in step. For
    // object 3 at a turn value of 288 (after the shift), v is 291: past 256, so table entry 291 &
    // 63 = 35 decides. While v & 511 is 256 or less the face keeps its normal mode.
    s32 v = (s32)object + (render_anim_turn >> 8);
    return (v & 511) > 256 && byte_153014[v & 63] == 0;
}

// Gouraud shade of a rotated object's corner from its normal.
inline s32 gouraud_shade(u16 normal)
{
    assert(game_normals != nullptr && normal < game_normals_limit);
    // The upper half of LightRatio is a signed light value, and normals turned away from the light
    // are held at 0. A value of 64 gives 64 << 14 = 0x100000, which is fade row 16. The two low
    // bytes belong to reflection_uv.
    s32 g = (s32)game_normals[normal].LightRatio >> 16;
    if (g < 0)
        g = 0;
    return g << 14;
}

inline void dim_corners(TqPolyPoint *cs, s32 n, u8 flags, u16 dim)
{
    // The sum is taken modulo 8 and counts eighths of brightness, except that 0 means undimmed.
    // Flags of 0x0C give 3, and with dim 2 the corners keep 5/8 of their shade: 0x100000 becomes
    // 0xA0000.
    s32 d = ((flags >> 2) + dim) & 7;
    if (d == 0)
        return;
    for (s32 i = 0; i < n; i++)
        cs[i].S = (s32)(((s64)cs[i].S * d) >> 3);
}

// The flash added to a corner at an object point.
s32 nuclear_shade(s32 s, u16 point, u16 object)
{
    assert(point < game_object_points_limit && object < game_objects_limit);
    const ObjectPoint &p = game_object_points[point];
    const Object &o = game_objects[object];
    // Object points are relative to their object, so both the point and the object's position are
    // subtracted to get the distance from the flash.
    s64 dx = (s64)engn_nuclear_shade_x - p.X - o.MapX;
    s64 dy = (s64)engn_nuclear_shade_y - p.Y - object_height_base(o).raw();
    s64 dz = (s64)engn_nuclear_shade_z - p.Z - o.MapZ;
    // In 64 bits: the squares pass 32 bits beyond about 26000 map units.
    s64 q = (dx * dx + dy * dy + dz * dz) >> 17;
    // The gain falls with the square of the distance. At 1024 units along one axis q is 1048576 >>
    // 17 = 8, so each unit of strength adds 0x200000, or 32 fade rows. Closer than about 362 units
    // q is 0; that case takes the greatest shade and avoids dividing by zero. Once q passes
    // 0x1000000 the quotient is 0 and the flash adds nothing.
    s64 v = (q == 0) ? ENGINE_SHADE_MAX : (s64)s + (s64)engn_nuclear_shade_timer * (0x1000000 / q);
    if (v > ENGINE_SHADE_MAX)
        v = ENGINE_SHADE_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return (s32)v;
}

inline u8 fade_colour(s32 shade, u8 colour)
{
    // The whole part of the 16.16 shade is the row of the fade table. It is clamped at both ends
    // so that the lookup stays within the LQ_FADE_LEVELS rows of 256 colours.
    s32 row = shade >> 16;
    if (row < 0)
        row = 0;
    if (row >= LQ_FADE_LEVELS)
        row = LQ_FADE_LEVELS - 1;
    return pixmap.fade_table[row * 256 + colour];
}

// The overlay kinds of damaged ground: U, V of the four corners.
struct DamagedGroundUV {
    u8 UV[4][2];
};
// Entry 0 belongs to kind 1. The four pairs follow the argument order of
// set_floor_texture_uv_damaged_ground, which for a floor tile is A, D, B, C and not the order
// around the tile.
constexpr DamagedGroundUV damaged_ground_uv[12] = {
    {{{160, 64}, {160, 95}, {191, 64}, {191, 95}}},
    {{{159, 64}, {159, 95}, {128, 64}, {128, 95}}},
    {{{223, 64}, {223, 95}, {192, 64}, {192, 95}}},
    {{{160, 95}, {191, 95}, {160, 64}, {191, 64}}},
    {{{159, 95}, {159, 64}, {128, 95}, {128, 64}}},
    {{{223, 95}, {223, 64}, {192, 95}, {192, 64}}},
    {{{191, 95}, {191, 64}, {160, 95}, {160, 64}}},
    {{{128, 95}, {128, 64}, {159, 95}, {159, 64}}},
    {{{192, 95}, {192, 64}, {223, 95}, {223, 64}}},
    {{{191, 64}, {160, 64}, {191, 95}, {160, 95}}},
    {{{128, 64}, {128, 95}, {159, 64}, {159, 95}}},
    {{{192, 64}, {192, 95}, {223, 64}, {223, 95}}},
};

// The facing test of floor triangles: clockwise on the screen (Y down).
inline TqBool floor_tri_faces(const TqPolyPoint *p, const TqPolyPoint *q, const TqPolyPoint *r)
{
    // The sign of the cross product of two edges gives the winding. For (0,0), (10,0), (0,10) it
    // is 10 * 10 - (-10) * 0 = 100, so the triangle faces the viewer; the reverse order gives a
    // negative result. A triangle without area gives 0 and counts as turned away.
    return (s64)(q->X - p->X) * (r->Y - q->Y) - (s64)(r->X - q->X) * (q->Y - p->Y) > 0;
}

inline void floor_tri(const TqPolyPoint *p, const TqPolyPoint *q, const TqPolyPoint *r, TqBool facing_test)
{
    if (!facing_test || floor_tri_faces(p, q, r)) {
        if (vec_mode == VEC_MODE_TEXTURE)
            vec_mode = VEC_MODE_GPOLY_TEXTURE;
        draw_trigpoly(p, q, r);
    }
    // Counted even when the facing test rejects the triangle.
    stat_drawexec_faces++;
}

// Draws a tile as two triangles that share a diagonal, B to D when split_bd is set and A to C
// otherwise. A tile with an overlay kind then gets the same two triangles a second time with the
// damaged ground texture, so the overlay must keep the same split to lie on the same surface.
void draw_floor_tile(u16 tile, TqBool split_bd)
{
    assert(game_floor_tiles != nullptr && tile < floor_tiles_limit);
    const FloorTile &t = game_floor_tiles[tile];
    TqPolyPoint c[4];
    vec_colour = t.Col;
    vec_mode = t.Mode;
    if (t.Mode == VEC_MODE_TEXTURE_SHADED || t.Mode == VEC_MODE_GHOST_TEXTURE_SHADED_REV) {
        // Without lighting the shaded modes fall back to their unshaded partners. Later tests look
        // at t.Mode, not vec_mode, because vec_mode may have been replaced here.
        if (!engine_render_lights)
            vec_mode = (t.Mode == VEC_MODE_TEXTURE_SHADED) ? VEC_MODE_TEXTURE : VEC_MODE_GHOST_TEXTURE_REV;
        else if (render_floor_flags & 0x01)
            vec_mode = VEC_MODE_TEXTURE_SHADED_MASKED;
    }
    for (s32 i = 0; i < 4; i++) {
        c[i].X = t.X[i];
        c[i].Y = t.Y[i];
        c[i].U = c[i].V = 0;
        // Tile shades use the same scale as the result of calculate_enginepoint_shade: the stored
        // value shifted by 7 becomes 16.16, so 512 is one fade row.
        c[i].S = (s32)t.Shade[i] << 7;
    }
    TqPolyPoint &A = c[0], &B = c[1], &C = c[2], &D = c[3];
    if (t.Mode == VEC_MODE_TEXTURE_SHADED || t.Mode == VEC_MODE_GHOST_TEXTURE_SHADED_REV) {
        // The corners go in as D, C, B, A, because the texture's first corner belongs to D. A
        // missing page ends the tile here, and its overlay is not drawn either.
        if (!set_floor_texture_uv(t.Texture, &D, &C, &B, &A, 0))
            return;
    }
    if (game_perspective == 7) {
        vec_mode = VEC_MODE_TEXTURE_FADED;
        vec_colour = split_bd ? (u8)(B.S >> 16) : 0;
    }
    if (split_bd) {
        floor_tri(&A, &D, &B, true);
        floor_tri(&B, &D, &C, true);
    } else {
        floor_tri(&A, &D, &C, true);
        floor_tri(&C, &B, &A, true);
    }
    if (t.Ext >= 1 && t.Ext <= 12) {
        // The mode is set anew because the base pass may have changed it, and the overlay's lookup
        // switches vec_map to its own page. The base triangles must therefore be drawn before this
        // point.
        vec_mode = VEC_MODE_TEXTURE_SHADED_MASKED;
        if (!set_floor_texture_uv_damaged_ground(&A, &D, &B, &C, t.Ext))
            return;
        if (split_bd) {
            floor_tri(&A, &D, &B, false);
            floor_tri(&B, &D, &C, false);
        } else {
            floor_tri(&A, &D, &C, false);
            floor_tri(&C, &B, &A, false);
        }
    }
}

}  // namespace

// After this each missing page, and the scratch page, can be logged once more.
void face_drawers_reset_log()
{
    logged_missing_pages = 0;
    logged_missing_scratch = false;
}

// The texture page of a face, or the scratch page under flag 0x02, becomes
// the map the rasterisers read; false (logged) when it is not loaded.
static TqBool select_texture_map(u32 page_no, u8 flags, const char *fn)
{
    // The face's own page is looked up first, even when flag 0x02 will replace it with the scratch
    // page, so a face whose own page is missing is rejected in both cases.
    u8 *page = page_or_log(page_no, fn);
    if (page == nullptr)
        return false;
    vec_map = page;
    if (flags & 0x02) {
        if (!scratch_or_log(fn))
            return false;
        vec_map = scratch_buf1;
    }
    return true;
}

// Gives the four corners the coordinates of a floor texture and makes its page the current map.
// Because vec_map is global, the call belongs directly before the triangles that use it. On
// failure the coordinates are left as they were.
TqBool set_floor_texture_uv(u32 texture, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, TqPolyPoint *c3,
    u8 flags)
{
    if (texture >= game_textures_limit) {
        LqErrorLog("Rendr: %s: Texture %d above allocated count of %d\n", "set_floor_texture_uv", (int)texture,
            (int)game_textures_limit);
        // An index past the end falls back to texture 0, so the face is still drawn with some
        // texture. The check below comes second because an empty table has no texture 0 either.
        texture = 0;
    }
    if (game_textures == nullptr || game_textures_limit == 0)
        return false;
    const FloorTexture &t = game_textures[texture];
    if (!select_texture_map(t.Page, flags, "set_floor_texture_uv"))
        return false;
    set_uv(c0, t.U0, t.V0);
    set_uv(c1, t.U1, t.V1);
    set_uv(c2, t.U2, t.V2);
    set_uv(c3, t.U3, t.V3);
    return true;
}

// Works like set_floor_texture_uv but reads the separate table of three-corner textures; the same
// index means a different texture in each table.
TqBool set_face_texture_uv(u32 texture, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, u8 flags)
{
    if (texture >= face_textures_limit) {
        LqErrorLog("Rendr: %s: Texture %d above allocated count of %d\n", "set_face_texture_uv", (int)texture,
            (int)face_textures_limit);
        texture = 0;
    }
    if (game_face_textures == nullptr || face_textures_limit == 0)
        return false;
    const FaceTexture &t = game_face_textures[texture];
    if (!select_texture_map(t.Page, flags, "set_face_texture_uv"))
        return false;
    set_uv(c0, t.U0, t.V0);
    set_uv(c1, t.U1, t.V1);
    set_uv(c2, t.U2, t.V2);
    return true;
}

namespace {

// Fakes a reflection by taking texture coordinates from the corner normals instead of a texture
// record, so the image shifts as the object turns.
TqBool reflection_uv(const u16 *normals, TqPolyPoint **cs, s32 n)
{
    u8 *page = page_or_log(REFLECTION_PAGE, "set_floor_texture_uv_shade");
    if (page == nullptr)
        return false;
    vec_map = page;
    for (s32 i = 0; i < n; i++) {
        assert(game_normals != nullptr && normals[i] < game_normals_limit);
        u32 lr = game_normals[normals[i]].LightRatio;
        // The two low bytes of LightRatio are signed offsets around the texel (32, 128). Bytes
        // 0xF0 and 0x10 are -16 and 16, giving U = 16 and V = 144.
        cs[i]->U = ((s32)(s8)(lr & 0xFF) + 32) << 16;
        cs[i]->V = ((s32)(s8)((lr >> 8) & 0xFF) + 128) << 16;
    }
    return true;
}

}  // namespace

TqBool set_floor_texture_uv_shade3(const ObjectFace3 *p_face, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2)
{
    TqPolyPoint *cs[3] = {c0, c1, c2};
    return reflection_uv(p_face->PointNormal, cs, 3);
}

TqBool set_floor_texture_uv_shade4(const ObjectFace4 *p_face, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2,
    TqPolyPoint *c3)
{
    TqPolyPoint *cs[4] = {c0, c1, c2, c3};
    return reflection_uv(p_face->PointNormal, cs, 4);
}

TqBool set_floor_texture_uv_damaged_ground(TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, TqPolyPoint *c3,
    u8 kind)
{
    u8 *page = page_or_log(REFLECTION_PAGE, "set_floor_texture_uv_damaged_ground");
    if (page == nullptr)
        return false;
    vec_map = page;
    // With a kind outside 1 to 12 the page is still selected and the call succeeds, but the
    // corners keep the coordinates they had.
    if (kind < 1 || kind > 12)
        return true;
    const DamagedGroundUV &d = damaged_ground_uv[kind - 1];
    TqPolyPoint *cs[4] = {c0, c1, c2, c3};
    for (s32 i = 0; i < 4; i++)
        set_uv(cs[i], d.UV[i][0], d.UV[i][1]);
    return true;
}

// Adds the quick lights at a point to its stored shade and returns 16.16. A shade of 100 with no
// added light is 12800, and shifted by 7 that is 0x190000, fade row 25.
s32 calculate_enginepoint_shade(s16 shade, u16 light)
{
    s32 v = (s32)shade * 128 + cummulate_shade_from_quick_lights(light);
    // The comparison is unsigned, so a negative sum ends at 32512 as well as one that is too
    // large.
    if ((u32)v > 32256)
        v = 32512;
    return v << 7;
}

// Adds the flash to the shade already in the corner, so the ordinary shade must be stored first;
// the result is both written back and returned.
s32 recalculate_enginepoint_shade_nuclear3(TqPolyPoint *p_corner, const ObjectFace3 *p_face, s32 i)
{
    p_corner->S = nuclear_shade(p_corner->S, p_face->PointNo[i], p_face->Object);
    return p_corner->S;
}

s32 recalculate_enginepoint_shade_nuclear4(TqPolyPoint *p_corner, const ObjectFace4 *p_face, s32 i)
{
    p_corner->S = nuclear_shade(p_corner->S, p_face->PointNo[i], p_face->Object);
    return p_corner->S;
}

// Also puts the strength back to 0, so set_nuclear_shade_timer has to be called after this, not
// before. The height is kept in raw units to match the object heights it is compared with.
void set_nuclear_shade_point(s32 x, EighthHeight y, s32 z)
{
    engn_nuclear_shade_x = x;
    engn_nuclear_shade_y = y.raw();
    engn_nuclear_shade_z = z;
    engn_nuclear_shade_timer = 0;
}

void set_nuclear_shade_timer(s32 strength) { engn_nuclear_shade_timer = strength; }

/******************************************************************************/
// Map object faces

void draw_object_face3d_textrd(u16 face)
{
    assert(game_object_faces3 != nullptr && face < game_object_faces3_limit);
    const ObjectFace3 &f = game_object_faces3[face];
    TqPolyPoint c[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_colour = (u8)f.Colour;
    vec_mode = f.DrawMode;
    if (f.Texture != 0) {
        // The flicker changes the mode before the test for plain modes below, so a face that is
        // normally unshaded gets real corner shades during its dark steps.
        if ((f.Flags & FACE_FLAG_FLICKER) && map_face_flickers_dark(f.Object))
            vec_mode = VEC_MODE_TEXTURE_SHADED;
        if (!set_face_texture_uv(f.Texture, &c[0], &c[1], &c[2], f.Flags))
            return;
    }
    const TqBool plain = (vec_mode == VEC_MODE_TEXTURE || vec_mode == VEC_MODE_SOLID);
    // Corner 0 is shaded first because perspective 7 paints the whole face in the fade row of this
    // one corner and needs no other.
    c[0].S = plain ? ENGINE_SHADE_NEUTRAL : calculate_enginepoint_shade(face_point_shade(f, 0), f.Light[0]);
    if (game_perspective == 7) {
        vec_mode = VEC_MODE_TEXTURE_FADED;
        vec_colour = (u8)(c[0].S >> 16);
    } else {
        c[2].S = plain ? ENGINE_SHADE_NEUTRAL : calculate_enginepoint_shade(face_point_shade(f, 2), f.Light[2]);
        c[1].S = plain ? ENGINE_SHADE_NEUTRAL : calculate_enginepoint_shade(face_point_shade(f, 1), f.Light[1]);
    }
    if (!engine_render_lights)
        c[0].S = c[1].S = c[2].S = ENGINE_SHADE_NEUTRAL;
    // This view fills the face with one faded colour and then outlines it, unless bit 0 of
    // render_faces_flags turns the lines off. The fill calls the rasteriser directly, so the
    // two-sided flag has no effect here.
    if (game_perspective == 3) {
        vec_mode = VEC_MODE_SOLID;
        vec_colour = fade_colour(c[1].S, colour_lookup[2]);
        draw_trigpoly(&c[0], &c[2], &c[1]);
        if (!(render_faces_flags & 0x01))
            draw_edges3(&c[0], &c[1], &c[2], colour_lookup[3]);
    } else {
        draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    }
    stat_drawexec_faces++;
    pick_face(&c[0], &c[2], &c[1], face, 1, f.Flags);
}

void draw_object_face4d_textrd(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    TqPolyPoint c[4];
    for (s32 i = 0; i < 4; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    // Animated textures hold their last two corners in the opposite order, so the texture's third
    // and fourth pairs are swapped for them. Without the swap the image would be twisted across
    // the face.
    const s32 i2 = (f.Flags & FACE_FLAG_ANIMATED) ? 3 : 2, i3 = (f.Flags & FACE_FLAG_ANIMATED) ? 2 : 3;
    vec_colour = (u8)f.Colour;
    vec_mode = f.DrawMode;
    if (f.Texture != 0) {
        if ((f.Flags & FACE_FLAG_FLICKER) && map_face_flickers_dark(f.Object))
            vec_mode = VEC_MODE_TEXTURE_SHADED;
        if (!set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[i2], &c[i3], f.Flags))
            return;
    }
    const TqBool plain = (vec_mode == VEC_MODE_TEXTURE || vec_mode == VEC_MODE_SOLID);
    const s32 shaded = (game_perspective == 7) ? 1 : 4;
    for (s32 i = 0; i < shaded; i++)
        c[i].S = plain ? ENGINE_SHADE_NEUTRAL : calculate_enginepoint_shade(face4_point_shade(f, i), f.Light[i]);
    if (game_perspective == 7) {
        vec_mode = VEC_MODE_TEXTURE_FADED;
        vec_colour = (u8)(c[0].S >> 16);
    }
    if (!engine_render_lights)
        c[0].S = c[1].S = c[2].S = c[3].S = ENGINE_SHADE_NEUTRAL;
    // The quad is cut along the edge from corner 1 to corner 2: this triangle is 0, 2, 1 and the
    // other is 3, 1, 2, which keeps the same winding for both.
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
    pick_face(&c[0], &c[2], &c[1], face, 2, f.Flags);
    // Selecting with flags 0 gives the second triangle the texture's own page, also when flag 0x02
    // gave the first one the scratch page.
    if (f.Texture != 0 && !set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[i2], &c[i3], 0))
        return;
    draw_face_tri(&c[3], &c[1], &c[2], f.Flags);
    stat_drawexec_faces++;
    pick_face(&c[3], &c[1], &c[2], face, 3, f.Flags);
}

void draw_object_face3d_textrd_dk(u16 face)
{
    assert(game_object_faces3 != nullptr && face < game_object_faces3_limit);
    const ObjectFace3 &f = game_object_faces3[face];
    TqPolyPoint c[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_mode = VEC_MODE_SHADED_COLOUR;
    vec_colour = 64;
    // The result is not tested: the face is drawn in shaded colour 64 even if its page is missing.
    if (f.Texture != 0)
        set_face_texture_uv(f.Texture, &c[0], &c[1], &c[2], f.Flags);
    for (s32 i = 0; i < 3; i++) {
        c[i].S = calculate_enginepoint_shade(face_point_shade(f, i), f.Light[i]);
        // Must follow the ordinary shade, because the flash is added to what the corner already
        // holds.
        recalculate_enginepoint_shade_nuclear3(&c[i], &f, i);
    }
    if (!engine_render_lights)
        c[0].S = c[1].S = c[2].S = ENGINE_SHADE_NEUTRAL;
    if (game_perspective == 3) {
        if (!(render_faces_flags & 0x01))
            draw_edges3(&c[0], &c[1], &c[2], colour_lookup[3]);
    } else {
        draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    }
    stat_drawexec_faces++;
}

void draw_object_face4d_textrd_dk(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    TqPolyPoint c[4];
    for (s32 i = 0; i < 4; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    // The same fixed mode and colour as for three-point faces; the record's own DrawMode and
    // Colour are not used. The texture's last two corners are taken unswapped here, whatever the
    // animated flag says.
    vec_mode = VEC_MODE_SHADED_COLOUR;
    vec_colour = 64;
    if (f.Texture != 0)
        set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[2], &c[3], f.Flags);
    for (s32 i = 0; i < 4; i++) {
        c[i].S = calculate_enginepoint_shade(face4_point_shade(f, i), f.Light[i]);
        recalculate_enginepoint_shade_nuclear4(&c[i], &f, i);
    }
    if (!engine_render_lights)
        c[0].S = c[1].S = c[2].S = c[3].S = ENGINE_SHADE_NEUTRAL;
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
    if (f.Texture != 0)
        set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[2], &c[3], 0);
    draw_face_tri(&c[3], &c[1], &c[2], f.Flags);
    stat_drawexec_faces++;
}

/******************************************************************************/
// Rotated object faces

void draw_object_face3g_textrd(u16 face)
{
    assert(game_object_faces3 != nullptr && face < game_object_faces3_limit);
    const ObjectFace3 &f = game_object_faces3[face];
    TqPolyPoint c[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_colour = (u8)f.Colour;
    vec_mode = f.DrawMode;
    if (f.Texture == 0) {
        // A face without a texture ignores its DrawMode and shows its colour shaded by the
        // normals.
        vec_mode = VEC_MODE_SHADED_COLOUR;
    } else {
        // The shaded mode is forced on steps 17 to 31 of every 32, shifted by the object index.
        if ((f.Flags & FACE_FLAG_FLICKER) && ((f.Object + (render_anim_turn >> 8)) & 31) > 16)
            vec_mode = VEC_MODE_TEXTURE_SHADED;
        if (!set_face_texture_uv(f.Texture, &c[0], &c[1], &c[2], f.Flags))
            return;
    }
    for (s32 i = 0; i < 3; i++)
        c[i].S = gouraud_shade(face_point_normal(f, i));
    dim_corners(c, 3, f.Flags, face_dimming(f));
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
}

void draw_object_face4g_textrd(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    TqPolyPoint c[4];
    for (s32 i = 0; i < 4; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    const s32 i2 = (f.Flags & FACE_FLAG_ANIMATED) ? 3 : 2, i3 = (f.Flags & FACE_FLAG_ANIMATED) ? 2 : 3;
    vec_colour = (u8)f.Colour;
    vec_mode = f.DrawMode;
    if (f.Texture != 0) {
        if (f.Flags & (FACE_FLAG_FLICKER | 0x02)) {
            // The blink alternates between eight steps of solid colour 0 and eight of texture. The
            // factor 4 puts objects with neighbouring indices half a phase apart: at step 4,
            // object 0 gives 4 and shows its texture, object 1 gives 8 and is blanked.
            s32 v = (render_anim_turn >> 8) + 4 * (s32)f.Object;
            if (v & 0x08) {
                vec_colour = 0;
                vec_mode = VEC_MODE_SOLID;
            } else {
                vec_mode = VEC_MODE_TEXTURE;
            }
        }
        if (!set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[i2], &c[i3], f.Flags))
            return;
    }
    for (s32 i = 0; i < 4; i++)
        c[i].S = gouraud_shade(face4_point_normal(f, i));
    dim_corners(c, 4, f.Flags, face4_dimming(f));
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
    if (f.Texture != 0 && !set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[i2], &c[i3], f.Flags))
        return;
    draw_face_tri(&c[3], &c[1], &c[2], f.Flags);
    stat_drawexec_faces++;
}

void draw_object_face3_reflect(u16 face)
{
    assert(game_object_faces3 != nullptr && face < game_object_faces3_limit);
    const ObjectFace3 &f = game_object_faces3[face];
    TqPolyPoint c[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_colour = (u8)f.Colour;
    vec_mode = VEC_MODE_GPOLY_TEXTURE;
    // Corner shades stay 0 in this drawer, and the texture number in the record is not read. If
    // the reflection page is missing the face is skipped.
    if (!set_floor_texture_uv_shade3(&f, &c[0], &c[1], &c[2]))
        return;
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
}

void draw_object_face4_reflect(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    TqPolyPoint c[4];
    for (s32 i = 0; i < 4; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_colour = (u8)f.Colour;
    vec_mode = VEC_MODE_GPOLY_TEXTURE;
    if (!set_floor_texture_uv_shade4(&f, &c[0], &c[1], &c[2], &c[3]))
        return;
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    stat_drawexec_faces++;
    draw_face_tri(&c[3], &c[1], &c[2], f.Flags);
    stat_drawexec_faces++;
}

void draw_object_face4_pole(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    // A pole is stored as two centre points with a half width for each end; the four corners are
    // built here on the screen.
    TqPolyPoint a, b, p[4];
    corner_from_object_point(&a, f.PointNo[0]);
    corner_from_object_point(&b, f.PointNo[1]);
    vec_colour = (u8)f.Colour;
    vec_mode = f.DrawMode;
    // The scale is in 1/256: at 256 a half width of 3 moves the corners 3 pixels to each side, at
    // 512 it moves them 6. The widening is along X only.
    s32 w0 = ((s32)overall_scale * pole_half_width(f, 0)) >> 8;
    s32 w1 = ((s32)overall_scale * pole_half_width(f, 1)) >> 8;
    p[0] = {a.X - w0, a.Y, 0, 0, ENGINE_SHADE_NEUTRAL};
    p[1] = {a.X + w0, a.Y, 0, 0, ENGINE_SHADE_NEUTRAL};
    p[2] = {b.X + w1, b.Y, 0, 0, ENGINE_SHADE_NEUTRAL};
    p[3] = {b.X - w1, b.Y, 0, 0, ENGINE_SHADE_NEUTRAL};
    if (f.Texture != 0 && !set_floor_texture_uv(f.Texture, &p[0], &p[1], &p[2], &p[3], f.Flags))
        return;
    // The corners run around the outline, so the cut is from 0 to 2 here, unlike the other quads
    // with their cut from 1 to 2. Flags of 0 keep both triangles one-sided.
    draw_face_tri(&p[2], &p[1], &p[0], 0);
    stat_drawexec_faces++;
    draw_face_tri(&p[3], &p[2], &p[0], 0);
    stat_drawexec_faces++;
}

void draw_special_object_face4(u16 face)
{
    assert(game_special_obj_faces4 != nullptr && face < game_special_obj_faces4_limit);
    const ObjectFace4 &f = game_special_obj_faces4[face];
    TqPolyPoint c[4];
    vec_colour = (u8)(f.Colour & 0xFF);
    vec_mode = f.DrawMode;
    for (s32 i = 0; i < 4; i++) {
        // In these records PointNo holds screen point indices directly, not object points, so the
        // lookup through the object point table must be left out.
        corner_from_screen_point(&c[i], f.PointNo[i]);
        // PointNormal carries a ready shade here instead of a normal index. Its low 16 bits are
        // signed and count half fade rows: 32 gives 0x100000, row 16.
        c[i].S = (s32)(s16)f.PointNormal[i] << 15;
    }
    // Only the two shadow modes read a texture; in other modes the coordinates stay 0.
    if (f.DrawMode == VEC_MODE_SHADOW_TEXTURE || f.DrawMode == VEC_MODE_SHADOW_MASK) {
        if (!set_floor_texture_uv(f.Texture, &c[0], &c[1], &c[2], &c[3], f.Flags))
            return;
    }
    draw_face_tri(&c[1], &c[0], &c[2], f.Flags);
    stat_drawexec_faces++;
    draw_face_tri(&c[1], &c[2], &c[3], f.Flags);
    stat_drawexec_faces++;
}

void draw_object_face3_tran_tint(u16 face)
{
    assert(game_object_faces3 != nullptr && face < game_object_faces3_limit);
    const ObjectFace3 &f = game_object_faces3[face];
    TqPolyPoint c[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    // The outline comes first, and the surface colour has to be set after it because draw_edges3
    // overwrites vec_colour.
    draw_edges3(&c[0], &c[1], &c[2], face_transp_tinted_line_col);
    vec_colour = face_transp_tinted_surface_col;
    vec_mode = VEC_MODE_GHOST_COLOUR_REV;
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    pick_face(&c[0], &c[2], &c[1], face, 1, f.Flags);
}

void draw_object_face4_tran_tint(u16 face)
{
    assert(game_object_faces4 != nullptr && face < game_object_faces4_limit);
    const ObjectFace4 &f = game_object_faces4[face];
    TqPolyPoint c[4];
    for (s32 i = 0; i < 4; i++)
        corner_from_object_point(&c[i], f.PointNo[i]);
    vec_colour = face_transp_tinted_surface_col;
    vec_mode = VEC_MODE_GHOST_COLOUR_REV;
    draw_face_tri(&c[0], &c[2], &c[1], f.Flags);
    draw_face_tri(&c[3], &c[1], &c[2], f.Flags);
    vec_colour = face_transp_tinted_line_col;
    // Only the four outer edges are drawn; the line between corners 1 and 2, where the two
    // triangles meet, is left out. The surface goes first here, so the lines lie on top of the
    // tint.
    draw_trigpoly_line(&c[0], &c[2]);
    draw_trigpoly_line(&c[1], &c[0]);
    pick_face(&c[0], &c[2], &c[1], face, 2, f.Flags);
    draw_trigpoly_line(&c[3], &c[1]);
    draw_trigpoly_line(&c[3], &c[2]);
    pick_face(&c[3], &c[1], &c[2], face, 3, f.Flags);
}

/******************************************************************************/
// Floor tiles, debris and shrapnel

void draw_floor_tile1a(u16 tile) { draw_floor_tile(tile, true); }

// Splits the tile from A to C, while the drawer above splits it from B to D; the choice changes
// how an uneven tile folds.
void draw_floor_tile1b(u16 tile) { draw_floor_tile(tile, false); }

void draw_ex_face(u16 face)
{
    assert(face < EX_FACES_COUNT);
    const ExFace &f = ex_faces[face];
    TqPolyPoint p[4];
    vec_colour = f.Colour;
    // DrawMode is the free-list link while a record is unused, so this is a draw mode only for a
    // face that has been taken and filled.
    vec_mode = (u8)(f.DrawMode & 0xFF);
    // Even types have four corners and odd ones three; another type gives 0 and nothing is drawn.
    const s32 n = (f.Type == 2 || f.Type == 4 || f.Type == 6) ? 4 : (f.Type == 1 || f.Type == 3 || f.Type == 5) ? 3 : 0;
    if (n == 0)
        return;
    for (s32 i = 0; i < n; i++) {
        // The screen points were reserved and filled when the face was enlisted, so PointOffset
        // holds good only for the frame that enlisted it.
        corner_from_screen_point(&p[i], (u32)f.PointOffset + i);
        // Debris takes no light from its surroundings: each corner gets the fixed fade row 16.
        p[i].S = 0x100000;
    }
    if (n == 4) {
        if (!set_floor_texture_uv(f.Texture, &p[0], &p[1], &p[2], &p[3], 0))
            return;
        // Tumbling debris can show either side, so each triangle is sent in both windings by hand.
        // The counter goes up once for the pair.
        draw_face_tri(&p[0], &p[1], &p[2], 0);
        draw_face_tri(&p[2], &p[1], &p[0], 0);
        stat_drawexec_faces++;
        draw_face_tri(&p[1], &p[2], &p[3], 0);
        draw_face_tri(&p[3], &p[2], &p[1], 0);
        stat_drawexec_faces++;
    } else {
        if (!set_face_texture_uv(f.Texture, &p[0], &p[1], &p[2], 0))
            return;
        draw_face_tri(&p[0], &p[2], &p[1], 0);
        draw_face_tri(&p[1], &p[2], &p[0], 0);
        stat_drawexec_faces++;
    }
}

void draw_shrapnel(u16 index)
{
    assert(index < SHRAPNEL_COUNT);
    const Shrapnel &s = shrapnel[index];
    TqPolyPoint p[3];
    for (s32 i = 0; i < 3; i++)
        corner_from_screen_point(&p[i], (u32)s.PointOffset + i);
    vec_mode = VEC_MODE_SOLID;
    vec_colour = colour_lookup[8];
    // The fragment is sent in both windings, each with its own colour. The colour must be set
    // again between the two calls because the rasteriser reads it from the global.
    draw_trigpoly(&p[0], &p[1], &p[2]);
    vec_colour = colour_lookup[9];
    draw_trigpoly(&p[0], &p[2], &p[1]);
}
