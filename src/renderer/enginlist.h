// Enlisting of the 3D view's items: each operation projects a position with
// the camera, decides whether the result can be seen, computes its depth and
// puts the item with its record into the draw list. Object faces and poles,
// sprites, numbers, short texts and bars, plain, wobbling and laser lines,
// screen polygons (beam slices, discs, glares) and the effect chains of fire
// flames, explosion puffs and shrapnel.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct ScreenPoint;
struct SortLine;
struct SortSprite;
struct ObjectFace4;

// Draw flags of the face enlisting (the caller's flags, or-ed with the
// face's own Flags for the tests).
enum FaceDrawFlags : u16 {
    FDF_TWO_SIDED = 0x001,
    FDF_ACCEPT_BEHIND = 0x100,  // points behind the near plane do not hide it
    FDF_REFLECTIVE = 0x200,
    FDF_TINTED = 0x400,         // see-through, tinted
    FDF_GOURAUD = 0x800,
};

// The depth of a hidden face.
#define FACE_HIDDEN_DEPTH (-32769)
// Eight bytes of a short text, not ended when all are used.
#define ENLIST_TEXT_LEN 8
// The five version bytes of a versioned frame.
#define FRAME_VERSIONS_COUNT 5
// Lines a burst of plasma sparks draws.
#define PLASMA_SPARK_LINES 10

// End points of the last beam slice, from which the next slice of the same
// beam continues.
extern s16 prevpt1_x, prevpt1_y, prevpt2_x, prevpt2_y;
// Wobble offsets of the zigzag lines (low three bits used).
extern const u16 zig_zag[32];

// Faces. The face's points must already be projected (their PointOffset and
// Flags set). Return 1 when the face is hidden, else the result of
// draw_item_add (0: the list is full). max_depth is raised to every enlisted
// depth.
s32 object_face_get_visible_max_depth(s32 p0, s32 p1, s32 p2, s32 p3, u16 flags);
TqBool triangle_not_visible(const ScreenPoint *a, const ScreenPoint *b, const ScreenPoint *c);
s32 enlist_draw_face3_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth);
s32 enlist_draw_face4_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth);
s32 enlist_draw_face2_2pt_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth);
// Projects the pole's two points at (x, y, z) (camera-relative x, z; y the
// world height in eighths) first; 0 when two screen points are not left.
s32 enlist_draw_face4_pole(s32 x, EighthHeight y, s32 z, u16 face, s16 bias, s32 *max_depth);

// Sprites at a camera-relative x, z and a world height in altitude units.
SortSprite *enlist_draw_frame_graphic(s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness, s32 bias,
    s16 thing);
SortSprite *enlist_draw_frame_graphic_scale(s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness,
    u16 scale, s16 thing);
SortSprite *enlist_draw_number(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, s32 number, s32 radius, u8 colour);
SortSprite *enlist_draw_text(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, const char *text, s32 radius, u8 colour);
// Sprites at a screen position already known; depth without the list's bias.
u16 frame_versions_word(const u8 *versions);
SortSprite *enlist_draw_frame_pers_basic(s32 sx, s32 sy, s32 depth, u16 frame, u8 angle, u8 brightness, s16 thing);
SortSprite *enlist_draw_frame_pers_rot_versioned(s32 sx, s32 sy, s32 depth, u16 frame, const u8 *versions, u8 angle,
    u8 brightness, s16 thing);
SortSprite *enlist_draw_frame_effect_versioned(s32 sx, s32 sy, s32 depth, u16 frame, const u8 *versions, u8 angle,
    u8 brightness, s16 thing);
SortSprite *enlist_draw_tall_spr_shadow(s32 sx, s32 sy, s32 depth, u16 frame, u8 angle, u8 brightness, s16 z,
    u16 scale, s16 thing);
// Bars: map position (y a world height in eighths) or screen position.
SortSprite *enlist_draw_long_health_bar(s32 x, EighthHeight y, s32 z, s32 depth_offset, s32 depth_limit, u16 value,
    u16 maximum, s32 data, u8 colour1, u8 colour2);
SortSprite *enlist_draw_long_health_bar_2d(s32 sx, s32 sy, s32 depth, s32 depth_limit, u16 value, u16 maximum,
    s32 data, u8 colour1, u8 colour2);

// Lines. The plain ones take camera-relative x, z and world heights in
// altitude units, and return the line, or nothing.
SortLine *enlist_draw_mapwho_vect(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, u8 colour);
SortLine *enlist_draw_mapwho_vect_len(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 length,
    u8 colour);
// Screen points; returns the number of segments enlisted, 0 when there is
// nothing to draw or a line is refused.
s32 enlist_draw_wobble_line(s32 sx1, s32 sy1, s32 depth1, s32 sx2, s32 sy2, s32 depth2, s32 colour_kind,
    u8 line_flags, TqBool zigzag);
s32 enlist_draw_bang_wobble_line(u16 shrap);
// Sparks over the last projected points of an object; returns the lines
// drawn (none for an object of five points or fewer).
s32 enlist_draw_plasma_sparks_on_object(u16 object);
// Map points (heights in altitude units); 0 when a pool refused, else 1.
s32 enlist_draw_laser(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 bias, s32 kind, s32 offset_x,
    s32 offset_y, u8 colour);

// Screen polygons (special quad faces). Each returns 0 when a pool refused.
s32 build_polygon_slice(s16 sx1, s16 sy1, s16 sx2, s16 sy2, s32 width1, s32 width2, u8 colour, s32 depth,
    TqBool continued);
// Returns the number of segments of the disc.
s32 build_polygon_circle_2d(s32 sx, s32 sy, s32 radius, s32 unused1, s32 unused2, s32 unused3, u8 colour,
    s16 rim_shade, s16 centre_shade, s32 depth);
// A disc around a map point, its height in altitude units.
s32 build_polygon_circle(s32 x, AltHeight y, s32 z, s32 radius, s32 unused1, s32 unused2, s32 unused3, u8 colour,
    s16 rim_shade, s16 centre_shade);
// A glare at a map point, its height in eighths.
s32 build_glare(s32 x, EighthHeight y, s32 z, s32 size);

// Effect chains, from their first record; 0 when the screen points ran out.
s32 enlist_draw_fire_flames(u16 first);
s32 enlist_draw_bang_phwoars(u16 first);
s32 enlist_draw_bang_shrapnels(u16 first);
u16 shrapnel_get_child_type_not_3(u16 shrap);
