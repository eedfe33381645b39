// Drawing of 3D objects: the static objects of the map (building shells,
// walls, roofs) and the rotated objects of things (vehicles, rockets, rotors,
// mounted guns). Each call projects the object's points into the frame's
// screen point pool and enlists its faces into the draw list.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct ShEnginePoint;

// Depth biases of the faces of rotated objects.
#define ROT_OBJECT_DEPTH_BIAS (-250)
#define ROT_OBJECT2_TRI_DEPTH_BIAS (-150)
// Buildings no taller than this are never drawn see-through.
#define SEE_THROUGH_MIN_SIZE 1400

// Bits of an object's `ObjFlags`.
enum ObjectFlags : u16 {
    OBJ_FLAG_BOBS = 0x100,
};
// Draw flags an object hands to the enlisting (the enlisting module owns the
// meaning): two-sided, accept points behind, reflective, tinted see-through,
// gouraud.
enum ObjectDrawFlags : u16 {
    OBJ_DRAW_TWO_SIDED = 0x001,
    OBJ_DRAW_NEAR = 0x100,
    OBJ_DRAW_REFLECT = 0x200,
    OBJ_DRAW_TINTED = 0x400,
    OBJ_DRAW_GOURAUD = 0x800,
};
// The static object's own flag: it stands between the camera and the bottom
// of the view.
#define OBJ_SEE_THROUGH 0x200
// Bits of a rotated face's `Flags` holding its edge fade level.
#define FACE_FADE_BITS 0x1c

// The enlisting calls objects make. They start as the enlisting module's
// operations; a test may put recorders here.
struct ObjectEnlistCalls {
    s32 (*Face3Prealloc)(u16 face, s16 bias, u16 flags, s32 *p_max_depth);
    s32 (*Face4Prealloc)(u16 face, s16 bias, u16 flags, s32 *p_max_depth);
    s32 (*Face4Pole)(s32 x, EighthHeight y, s32 z, u16 face, s16 bias, s32 *p_max_depth);
    s32 (*PlasmaSparks)(u16 object);
};
extern ObjectEnlistCalls object_enlist_calls;
void object_enlist_calls_reset();
// Forgets the bad objects logged: the next ones are logged again (a run logs
// the first few).
void object_draw_reset_log();


// The plasma spark counter shared by all vehicles.
extern s32 dword_176CB0;
extern s32 stat_drawlist_faces;
void reset_drawlist_stats();

// Static map objects; each returns the largest enlisted depth, 0 when none.
// The faces at camera-relative x, z and the world height y in eighths.
s32 draw_object(u16 object);
s32 draw_object_faces(s32 x, EighthHeight y, s32 z, u16 object, u16 flags);

// Rotated objects at camera-relative x, z and the world height y in eighths.
s32 draw_rot_object(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing);
s32 draw_rot_object2(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing);
s32 draw_rot_object_faces(s32 x, EighthHeight y, s32 z, u16 object, s16 depth_bias, u16 matrix, u16 dim,
    u8 fade_bits);
s32 draw_rot_object2_faces(s32 x, EighthHeight y, s32 z, u16 object, u16 matrix);
// One face through a matrix: 0 when the screen point pool cannot take it.
s32 enlist_draw_face3_rot(s32 x, EighthHeight y, s32 z, u16 face, s16 depth_bias, u16 matrix, u16 face_flags,
    s32 *p_max_depth);
s32 enlist_draw_face4_rot(s32 x, EighthHeight y, s32 z, u16 face, s16 depth_bias, u16 matrix, u16 face_flags,
    s32 *p_max_depth);
ShEnginePoint *transform_rot_object_shpoint(ShEnginePoint *p_out, s32 x, EighthHeight y, s32 z, u16 matrix,
    u16 point);
void compute_normals_light_ratio(u16 first, u16 end, u16 matrix);
void object_points_clear_flags(u16 object);
void object_points_in_faces_clear_flags(u16 object);
// Edge fade level bits (0 or 4 .. 28) of a rotated object at absolute map
// position (x, z).
u8 rot_object_fade_bits(s32 x, s32 z);
