// Questions the game asks of the 3D world: the height of a face under a map
// point, the map point under a screen point on a face, whether a face can be
// walked on, an object's height and reach, and the nearest building of a kind.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct ObjectPoint;
struct TqPolyPoint;

// Steepness (LqArcTanAngle of height change against -distance) from which a
// face is not walkable.
#define FACE_STEEP_ANGLE 120
// Half the side of the square of cells searched around the camera.
#define NEAREST_BUILDING_RANGE 20

// Height (a thing's Y, fine units) of triangle `face` at fine position (x,
// z); 0 when the point is not on it, the face is edge-on or not a face of the
// map.
FineHeight get_height_on_face(s32 x, s32 z, u16 face);
// The same for a quad, through its first three corners (the parallelogram
// they span).
FineHeight get_height_on_face_quad(s32 x, s32 z, u16 face);
// Adds the height of the plane P0 P1 P2 (map units) at fine (x, z) relative to
// P0, in map units << 8, to *p_acc; 1, or 0 when the point is outside.
s32 get_prccoord_height_on_face_points(s32 *p_acc, const ObjectPoint *p0, const ObjectPoint *p1,
    const ObjectPoint *p2, s32 x, s32 z);
// Adds to *p_x, *p_z the map point under screen point (sx, sy) inside the
// projected triangle s0 s1 s2 whose corners lie at the object points m0 m1 m2;
// 1, or 0 when the screen point is outside.
s32 get_mapcoord_on_face_points(s32 *p_x, s32 *p_z, const TqPolyPoint *s0, const TqPolyPoint *s1,
    const TqPolyPoint *s2, const ObjectPoint *m0, const ObjectPoint *m1, const ObjectPoint *m2, s32 sx, s32 sy);

// Triangle (above 0) or quad (below 0) face that lacks the walkable flag;
// false for 0 and for numbers outside the faces in use.
TqBool face_is_blocking_walk(s16 face);
// The height change (eighths, the unit of the points) between the face's
// steepest corner pair, with their horizontal distance in *p_dist (map
// units).
EighthHeight alt_change_at_face(s16 face, s32 *p_dist);
TqBool compute_face_is_blocking_walk(s16 face);
// Sets or clears the walkable flag of every face from its steepness.
void update_object_faces_flags();

// The largest point Y of an object (eighths), at least 0.
EighthHeight calc_object_height(u16 object);
// The object's horizontal reach: largest |X| or |Z| of its points, x 170 / 256.
s32 func_4225c(u16 object);
// The nearest building thing of a SubType (0: any) within 20 cells of the
// camera, or 0.
s16 ASM_map_things_unkn_func_04(u16 subtype);
