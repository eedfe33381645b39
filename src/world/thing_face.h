// Things standing on the faces of 3D objects (roofs, bridges, platforms):
// point-in-face tests, the height of a point on a face, and the step from a
// thing's face onto a connected walkable one.
//
// Face numbers: positive n is triangle face n, negative -n quad face n, 0 none.
// Points are fine coordinates (map units times 256).
#pragma once
#include "lqtypes.h"

struct Thing;

enum ThingFaceLimits {
    FACE_HEIGHT_MAX_DIST = 2560,     // map units from a triangle's first point
    FACE_STEP_MAX_HEIGHT = 4000,     // height change a step onto a face may make
};

TqBool inside_the_triangle(s32 face, s32 x, s32 z);
// 1 inside the quad's first triangle, 2 inside its second, 0 outside.
u8 inside_the_quad(s32 face, s32 x, s32 z);
u16 set_thing_height_on_face_tri(Thing *p_thing, s32 x, s32 z, s32 face);
u16 set_thing_height_on_face_quad(Thing *p_thing, s32 x, s32 z, s32 face);
u16 set_thing_height_on_face(Thing *p_thing, s32 x, s32 z, s16 face);
u16 set_thing_height_on_face_tri64(Thing *p_thing, s32 x, s32 z, s32 face);
u16 set_thing_height_on_face_quad64(Thing *p_thing, s32 x, s32 z, s32 face);
s16 find_and_set_connected_face(Thing *p_thing, s32 x, s32 z);
u8 check_big_point_triangle(s32 px, s32 pz, s32 ax, s32 az, s32 bx, s32 bz, s32 cx, s32 cz);
