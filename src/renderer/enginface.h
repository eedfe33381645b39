// The face drawers of the draw list: triangles and quads of map and rotated
// objects, special quads, floor tiles, debris and shrapnel turned into
// rasteriser corners and drawn through the renderer's triangle entry.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "renderer.h"

struct TqPolyPoint;
struct ObjectFace3;
struct ObjectFace4;

// 16.16 shade of the unchanged fade row.
#define ENGINE_SHADE_NEUTRAL 0x200000
#define ENGINE_SHADE_MAX 0x3F0000
#define FLICKER_TABLE_LEN 64

extern s32 engn_nuclear_shade_x, engn_nuclear_shade_y, engn_nuclear_shade_z;
extern s32 engn_nuclear_shade_timer;
// Bit 0: no outlines of map triangles in the outline view (perspective 3).
extern u32 render_faces_flags;
extern u8 face_transp_tinted_surface_col, face_transp_tinted_line_col;
// Fixed flicker steps (0: the face shows dark), read by the map face drawers.
extern const u8 byte_153014[FLICKER_TABLE_LEN];

// Texture coordinates. False when the face cannot be drawn: its page (or the
// scratch page it asks for) is not loaded; that is logged once per page.
TqBool set_floor_texture_uv(u32 texture, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, TqPolyPoint *c3,
    u8 flags);
TqBool set_face_texture_uv(u32 texture, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, u8 flags);
TqBool set_floor_texture_uv_shade3(const ObjectFace3 *p_face, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2);
TqBool set_floor_texture_uv_shade4(const ObjectFace4 *p_face, TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2,
    TqPolyPoint *c3);
TqBool set_floor_texture_uv_damaged_ground(TqPolyPoint *c0, TqPolyPoint *c1, TqPolyPoint *c2, TqPolyPoint *c3,
    u8 kind);

// Shades.
s32 calculate_enginepoint_shade(s16 shade, u16 light);
s32 recalculate_enginepoint_shade_nuclear3(TqPolyPoint *p_corner, const ObjectFace3 *p_face, s32 i);
s32 recalculate_enginepoint_shade_nuclear4(TqPolyPoint *p_corner, const ObjectFace4 *p_face, s32 i);
// The centre of the nuclear flash: map x, z and the height in eighths, the
// unit of the object points it lights.
void set_nuclear_shade_point(s32 x, EighthHeight y, s32 z);
void set_nuclear_shade_timer(s32 strength);

// Forgets which missing pages were already logged (a new installation).
void face_drawers_reset_log();
extern s32 stat_drawexec_faces;

// Drawers of the kinds.
void draw_object_face3d_textrd(u16 face);
void draw_object_face3d_textrd_dk(u16 face);
void draw_floor_tile1a(u16 tile);
void draw_ex_face(u16 face);
void draw_floor_tile1b(u16 tile);
void draw_object_face3g_textrd(u16 face);
void draw_object_face4d_textrd(u16 face);
void draw_object_face4d_textrd_dk(u16 face);
void draw_special_object_face4(u16 face);
void draw_object_face4_pole(u16 face);
void draw_object_face4g_textrd(u16 face);
void draw_object_face3_reflect(u16 face);
void draw_object_face4_reflect(u16 face);
void draw_shrapnel(u16 shrapnel);
void draw_object_face4_tran_tint(u16 face);
void draw_object_face3_tran_tint(u16 face);
