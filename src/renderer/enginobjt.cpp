// Object drawing: points projected into the screen point pool, faces handed
// to the enlisting.
#include "enginobjt.h"

#include "camera_height.h"

#include "enginlist.h"

#include <algorithm>

#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "enginwaft.h"
#include "game.h"
#include "level.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "poly.h"
#include "renderer.h"
#include "thing.h"
#include "vehicle.h"

// Spark countdown for vehicles that are crashing or burning, set and lowered in draw_rot_object.
// There is one counter for the whole program, so such vehicles drawn in the same frame share it.
s32 dword_176CB0;
s32 stat_drawlist_faces;

// The object drawing reaches the enlisting through this table, so swapping an entry redirects the
// faces, poles or sparks without touching the drawing loops. A replacement has to keep the return
// rule: 0 ends the loop that called it, anything else lets it go on.
ObjectEnlistCalls object_enlist_calls = {enlist_draw_face3_prealloc, enlist_draw_face4_prealloc,
    enlist_draw_face4_pole, enlist_draw_plasma_sparks_on_object};

// Puts the standard routines back after entries were swapped. The list must stay the same as the
// initialiser above.
void object_enlist_calls_reset()
{
    object_enlist_calls = ObjectEnlistCalls{enlist_draw_face3_prealloc, enlist_draw_face4_prealloc,
        enlist_draw_face4_pole, enlist_draw_plasma_sparks_on_object};
}

namespace {

// Objects come from map files and level data: bad ones are skipped, and the
// log gets the first few of them, not one line per frame.
constexpr s32 BAD_OBJECT_LOG_LINES = 16;
// Lines logged so far, shared by the object, face point and matrix checks; object_draw_reset_log
// sets it back to 0 so that bad records are reported again.
s32 bad_object_lines;

}  // namespace

void object_draw_reset_log() { bad_object_lines = 0; }

namespace {

// Must stay above 8, the highest level rot_object_fade_bits accepts, so that a position away from
// the edges yields no fade.
constexpr s32 FADE_LEVEL_NONE = 9;
constexpr s32 FADE_NEAR_EDGE = 2047;
constexpr s32 FADE_FAR_EDGE = 30720;
constexpr s32 MAP_FINE_END = 32768;
constexpr u16 VEH_TRAFFIC_BURNING = 0x80;
constexpr u32 THING_FLAG_DIMMED = 0x1000000;
// Clears bits 0x1c of a face's flags, the place of the fade level: levels 1 to 7 times 4 give 0x04
// to 0x1c.
constexpr u8 ROT_FACE_KEEP_BITS = 0xe3;

void log_bad(const char *func, const char *what, s32 index, u32 value)
{
    if (bad_object_lines >= BAD_OBJECT_LOG_LINES)
        return;
    bad_object_lines++;
    LqErrorLog("KRVN: %s: %s %d (%u) out of range, not drawn\n", func, what, (int)index, (unsigned)value);
}

// The lower of the fill counter and the pool's capacity, so an index that passes the checks lies
// inside the allocated records even if the counter has run past them. The two face versions below
// work alike.
inline u32 points_in_use() { return std::min<u32>(next_object_point, game_object_points_limit); }
inline u32 faces3_in_use() { return std::min<u32>(next_object_face3, game_object_faces3_limit); }
inline u32 faces4_in_use() { return std::min<u32>(next_object_face4, game_object_faces4_limit); }

// The object, when it and its point and face ranges lie inside the records in
// use; else null (logged).
const Object *drawable_object(u16 object, const char *func)
{
    // The table pointers are tested before the record is read, and the number against both the
    // count in use and the capacity.
    if (game_objects == nullptr || game_object_points == nullptr || object >= next_object ||
        object >= game_objects_limit) {
        log_bad(func, "Object", object, next_object);
        return nullptr;
    }
    const Object &o = game_objects[object];
    // EndPoint is the last point itself, not one past it, hence >= here. An object with StartPoint
    // equal to EndPoint has one point and passes.
    if (o.StartPoint > o.EndPoint || o.EndPoint >= points_in_use()) {
        log_bad(func, "Object points of", object, o.EndPoint);
        return nullptr;
    }
    // Faces are stored as start and count, so the sum is one past the last face and may equal the
    // number in use. A missing face table matters only when the object has faces of that kind.
    if ((o.NumbFaces > 0 && (game_object_faces3 == nullptr || (u32)o.StartFace + o.NumbFaces > faces3_in_use())) ||
        (o.NumbFaces4 > 0 && (game_object_faces4 == nullptr || (u32)o.StartFace4 + o.NumbFaces4 > faces4_in_use()))) {
        log_bad(func, "Object faces of", object, o.StartFace);
        return nullptr;
    }
    return &o;
}

template <size_t N>
inline TqBool face_points_ok(const u16 (&point_no)[N], const char *func, u16 face)
{
    // Compares with the points in use in the whole pool, not with the object's own range. The
    // array size is a template parameter so that triangles, quads and the two ends of a pole share
    // the check.
    const u32 n = points_in_use();
    for (u16 p : point_no) {
        if (p >= n) {
            log_bad(func, "Face point of face", face, p);
            return false;
        }
    }
    return true;
}

// A thing's matrix: one of the local matrices, and one in use unless the
// thing is a rocket (rockets borrow the first free one).
TqBool thing_matrix_ok(const Thing *p_thing, TqBool rocket_borrows, const char *func)
{
    const u16 m = p_thing->U.UObject.MatrixIndex;
    // Two limits apply: no matrix number may reach the end of the table, while the limit of those
    // in use is waived for a rocket when the caller allows it. draw_rot_object allows it,
    // draw_rot_object2 does not.
    if (m >= LOCAL_MATS_COUNT || (m >= next_local_mat && !(rocket_borrows && p_thing->Type == TT_ROCKET))) {
        log_bad(func, "Matrix of thing", p_thing->SelfIndex, m);
        return false;
    }
    return true;
}

inline EighthHeight bob_offset() { return EighthHeight(waft_between_turns(render_anim_turn)); }

inline void store_screen_point(u16 slot, const ShEnginePoint &sp)
{
    // Does not test the slot: callers make sure of room in the pool first. The depth is cut to 16
    // bits here, so a point read back from the pool carries the shortened value.
    ScreenPoint &p = game_screen_point_pool[slot];
    p.X = sp.X;
    p.Y = sp.Y;
    p.Z = (s16)sp.Z;
}

// The edge fade level of one axis, or FADE_LEVEL_NONE away from the edges.
inline s32 fade_level_axis(s32 v)
{
    // One level per 128 units from the edge: 500 gives 3, and on the far side 32268 gives (32768 -
    // 500) >> 7, also 3. Inside the edge bands the result can reach 15, which the caller treats as
    // no fade.
    if (v <= FADE_NEAR_EDGE)
        return v >> 7;
    if (v > FADE_FAR_EDGE)
        return (MAP_FINE_END - v) >> 7;
    return FADE_LEVEL_NONE;
}

}  // namespace

void reset_drawlist_stats()
{
    stat_drawlist_faces = 0;
    stat_drawexec_faces = 0;
}

// Turns a map position into the fade bits of a face, 0 for no fade. At x = 500 the level is 3 and
// the result 12, whatever z is, because z is consulted only when x is clear of both edge bands.
u8 rot_object_fade_bits(s32 x, s32 z)
{
    // The cut to 16 bits makes a position from 32768 to 65535 negative; its level is then negative
    // too and gives no fade.
    const s32 ax = (s16)x, az = (s16)z;
    s32 level = std::min(FADE_LEVEL_NONE, fade_level_axis(ax));
    if (ax > FADE_NEAR_EDGE && ax <= FADE_FAR_EDGE)
        level = std::min(level, fade_level_axis(az));
    if (level < 0 || level > 8)
        return 0;
    // Level 0 would look like no fade and level 8 would need a bit outside the fade field, so they
    // become 1 and 7.
    level = std::clamp(level, 1, 7);
    return (u8)(level * 4);
}

// Projects one point of a rotated object and records its pool slot and flags in the point, so the
// next face using the point reads the result back instead of projecting again. The point flags
// must be cleared before each object is drawn, or an old slot would be reused. A new point takes a
// slot without a room test, which the face routines below do beforehand.
ShEnginePoint *transform_rot_object_shpoint(ShEnginePoint *p_out, s32 x, EighthHeight y, s32 z, u16 matrix,
    u16 point)
{
    LQASSERT(matrix < LOCAL_MATS_COUNT, "../../src/enginobjt");
    ObjectPoint &pt = game_object_points[point];
    if (pt.Flags & EPF_PROJECTED) {
        const ScreenPoint &sp = game_screen_point_pool[pt.PointOffset];
        p_out->X = sp.X;
        p_out->Y = sp.Y;
        p_out->Z = sp.Z;
        p_out->Flags = pt.Flags;
        return p_out;
    }
    const LocalMat &m = local_mats[matrix];
    // Doubling the point and shifting by 15 amounts to a shift by 14, so a matrix entry of 16384
    // stands for 1: 100 becomes 200 * 16384 >> 15 = 100. The 64-bit type keeps the sums of
    // products from overflowing.
    const s64 px = 2 * pt.X, py = 2 * pt.Y, pz = 2 * pt.Z;
    const s32 rx = (s32)((m.R[0][0] * px + m.R[0][1] * py + m.R[0][2] * pz) >> 15);
    const s32 ry = (s32)((m.R[1][0] * px + m.R[1][1] * py + m.R[1][2] * pz) >> 15);
    const s32 rz = (s32)((m.R[2][0] * px + m.R[2][1] * py + m.R[2][2] * pz) >> 15);
    // The rotated height is still in eighths of world height, so it is added to the base before
    // the camera's height is taken off.
    transform_shpoint(p_out, x + rx, eighths_from_camera(y + EighthHeight(ry)), z + rz);
    store_screen_point(next_screen_point, *p_out);
    pt.PointOffset = next_screen_point++;
    pt.Flags = p_out->Flags;
    return p_out;
}

s32 enlist_draw_face3_rot(s32 x, EighthHeight y, s32 z, u16 face, s16 depth_bias, u16 matrix, u16 face_flags,
    s32 *p_max_depth)
{
    // Counts three new slots even if some points are already projected, as the worst case. The 0
    // returned tells the caller's loop to stop.
    if ((u32)next_screen_point + 3 >= screen_points_limit)
        return 0;
    const ObjectFace3 &f = game_object_faces3[face];
    ShEnginePoint sp;
    // The projected values in sp are not used: the enlisting finds the points through the
    // PointOffset and Flags left in the point records.
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[0]);
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[2]);
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[1]);
    return object_enlist_calls.Face3Prealloc(face, depth_bias, face_flags, p_max_depth);
}

s32 enlist_draw_face4_rot(s32 x, EighthHeight y, s32 z, u16 face, s16 depth_bias, u16 matrix, u16 face_flags,
    s32 *p_max_depth)
{
    // Same worst-case test as for triangles, with four slots.
    if ((u32)next_screen_point + 4 >= screen_points_limit)
        return 0;
    const ObjectFace4 &f = game_object_faces4[face];
    ShEnginePoint sp;
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[0]);
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[2]);
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[1]);
    transform_rot_object_shpoint(&sp, x, y, z, matrix, f.PointNo[3]);
    return object_enlist_calls.Face4Prealloc(face, depth_bias, face_flags, p_max_depth);
}

// Rotates the normals first to end - 1 by the object's matrix, then by the camera's yaw and tilt,
// and packs the result into LightRatio: x in the low byte, y in the next, z in the upper 16 bits.
// The ratios depend on both the thing's matrix and the view, so they are recomputed at each draw.
void compute_normals_light_ratio(u16 first, u16 end, u16 matrix)
{
    if (game_normals == nullptr || matrix >= LOCAL_MATS_COUNT)
        return;
    const u32 last = std::min<u32>({end, next_normal, game_normals_limit});
    const LocalMat &m = local_mats[matrix];
    const s32 yx = transf_vec_yaw_x, yz = transf_vec_yaw_z, ty = transf_vec_tlt_y, txz = transf_vec_tlt_xz;
    for (u32 i = first; i < last; i++) {
        Normal &n = game_normals[i];
        const s32 nx = (m.R[0][0] * n.X + m.R[0][1] * n.Y + m.R[0][2] * n.Z) >> 14;
        const s32 ny = (m.R[1][0] * n.X + m.R[1][1] * n.Y + m.R[1][2] * n.Z) >> 14;
        const s32 nz = (m.R[2][0] * n.X + m.R[2][1] * n.Y + m.R[2][2] * n.Z) >> 14;
        // sx and sy keep the 16 fraction bits of the yaw and tilt factors, while e and sz are
        // shifted back at once. That is why the packing shifts x and y by 19: 16 for the fraction
        // and 3 more to divide by eight. An x of 128 after the rotations is stored as 16.
        const s32 sx = nx * yz - nz * yx;
        const s32 e = (nz * yz + nx * yx) >> 16;
        const s32 sy = ny * txz - ty * e;
        const s32 sz = (ny * ty + txz * e) >> 16;
        n.LightRatio = ((u32)(sx >> 19) & 0xff) | (((u32)(sy >> 19) & 0xff) << 8) | ((u32)sz << 16);
    }
}

// Has to run before the faces of a rotated object are drawn, because transform_rot_object_shpoint
// skips points still marked as projected. The object must have passed drawable_object.
void object_points_clear_flags(u16 object)
{
    const Object &o = game_objects[object];
    // The last point belongs to the object too: it is cleared with the others.
    for (u32 p = o.StartPoint; p <= o.EndPoint; p++)
        game_object_points[p].Flags = 0;
}

// Resets the points through the faces' point lists instead of the object's point range, so a point
// no face uses keeps its flags. A point shared by several faces is simply cleared again.
void object_points_in_faces_clear_flags(u16 object)
{
    const Object &o = game_objects[object];
    for (s32 i = 0; i < o.NumbFaces; i++) {
        for (u16 p : game_object_faces3[o.StartFace + i].PointNo)
            game_object_points[p].Flags = 0;
    }
    for (s32 i = 0; i < o.NumbFaces4; i++) {
        for (u16 p : game_object_faces4[o.StartFace4 + i].PointNo)
            game_object_points[p].Flags = 0;
    }
}

// A rotated object's face takes the frame's fade bits and dimming; the
// enlisting flags it is drawn with.
template <typename Face> static u16 rot_face_prepare(Face &f, u16 dim, u8 fade_bits)
{
    // The old fade level is removed before the new one goes in: flags 0x1d with fade 0x08 become
    // 0x01 and then 0x09. Fade and dimming are written into the shared face record at each draw,
    // zeros included, so nothing is left over from the thing that used the object before.
    f.Flags = (u8)((f.Flags & ROT_FACE_KEEP_BITS) | fade_bits);
    f.Dim = dim;
    return (f.Flags & FACE_FLAG_REFLECTIVE) ? (OBJ_DRAW_GOURAUD | OBJ_DRAW_REFLECT | OBJ_DRAW_NEAR)
                                            : (OBJ_DRAW_GOURAUD | OBJ_DRAW_NEAR);
}

// Enlists triangles, then quads, and returns the greatest depth met, or 0 if none was raised above
// it. A face with a bad point number is skipped, while a refusal ends just the loop it happens in,
// so quads are still tried after the triangles stopped.
s32 draw_rot_object_faces(s32 x, EighthHeight y, s32 z, u16 object, s16 depth_bias, u16 matrix, u16 dim,
    u8 fade_bits)
{
    const Object &o = game_objects[object];
    s32 max_depth = 0;
    for (s32 i = 0; i < o.NumbFaces; i++) {
        const u16 face = (u16)(o.StartFace + i);
        ObjectFace3 &f = game_object_faces3[face];
        if (!face_points_ok(f.PointNo, "draw_rot_object_faces", face))
            continue;
        // rot_face_prepare is evaluated as an argument, so the face record already holds its new
        // fade and dimming when the enlisting reads it.
        if (enlist_draw_face3_rot(x, y, z, face, depth_bias, matrix, rot_face_prepare(f, dim, fade_bits), &max_depth) == 0)
            break;
    }
    for (s32 i = 0; i < o.NumbFaces4; i++) {
        const u16 face = (u16)(o.StartFace4 + i);
        ObjectFace4 &f = game_object_faces4[face];
        if (!face_points_ok(f.PointNo, "draw_rot_object_faces", face))
            continue;
        if (enlist_draw_face4_rot(x, y, z, face, depth_bias, matrix, rot_face_prepare(f, dim, fade_bits), &max_depth) == 0)
            break;
    }
    return max_depth;
}

// The plainer variant: it leaves the faces' fade and dimming as they are, asks for no Gouraud
// shading, and gives triangles a depth bias of their own.
s32 draw_rot_object2_faces(s32 x, EighthHeight y, s32 z, u16 object, u16 matrix)
{
    const Object &o = game_objects[object];
    s32 max_depth = 0;
    for (s32 i = 0; i < o.NumbFaces; i++) {
        const u16 face = (u16)(o.StartFace + i);
        if (!face_points_ok(game_object_faces3[face].PointNo, "draw_rot_object2_faces", face))
            continue;
        if (enlist_draw_face3_rot(x, y, z, face, ROT_OBJECT2_TRI_DEPTH_BIAS, matrix, OBJ_DRAW_NEAR, &max_depth) == 0)
            break;
    }
    for (s32 i = 0; i < o.NumbFaces4; i++) {
        const u16 face = (u16)(o.StartFace4 + i);
        if (!face_points_ok(game_object_faces4[face].PointNo, "draw_rot_object2_faces", face))
            continue;
        if (enlist_draw_face4_rot(x, y, z, face, ROT_OBJECT_DEPTH_BIAS, matrix, OBJ_DRAW_NEAR, &max_depth) == 0)
            break;
    }
    return max_depth;
}

// Draws an object turned by its thing's matrix and returns its greatest depth, 0 if it was not
// drawn. Clearing the point flags and computing the light ratios both come before the faces, which
// depend on them.
s32 draw_rot_object(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing)
{
    if (drawable_object(object, "draw_rot_object") == nullptr || game_screen_point_pool == nullptr)
        return 0;
    u8 fade_bits = 0;
    // x and z are relative to the camera; adding the camera position gives back the map position
    // the edge fade is measured on.
    if (p_thing->Type != TT_UNKN35 && p_thing->SubType != SubTT_VEH_TRAIN)
        fade_bits = rot_object_fade_bits(x + engn_xc, z + engn_zc);
    u16 dim = 0;
    // The flag is used up by the draw, so the dimming lasts for one draw unless the flag is set
    // again. The value runs 11, 10, 9, 8 over four game turns.
    if (p_thing->Flag & THING_FLAG_DIMMED) {
        p_thing->Flag &= ~THING_FLAG_DIMMED;
        dim = (u16)(11 - (gameturn & 3));
    }
    // Level data can name any matrix: such a thing is skipped, not fatal.
    if (!thing_matrix_ok(p_thing, true, "draw_rot_object"))
        return 0;
    const u16 matrix = p_thing->U.UObject.MatrixIndex;
    if (render_floor_flags & RFF_MAP9_DRIFT)
        y += bob_offset();
    object_points_clear_flags(object);
    const Object &o = game_objects[object];
    compute_normals_light_ratio(object_first_point_normal(o), object_end_point_normal(o), matrix);
    const s32 max_depth = draw_rot_object_faces(x, y, z, object, ROT_OBJECT_DEPTH_BIAS, matrix, dim, fade_bits);
    // Comes after the faces because the sparks are placed on the points just projected.
    if (p_thing->Type == TT_VEHICLE &&
        (p_thing->State == VehSt_CRASHING || (p_thing->U.UVehicle.TrafficFlags & VEH_TRAFFIC_BURNING))) {
        // The view's own generator: drawing never moves the game's.
        const u16 r1 = LqRandomPosShort();
        // 31 of 256 values pass, so the countdown is rolled anew in about one draw out of eight.
        if ((r1 & 0xff) > 224) {
            const u16 r2 = LqRandomPosShort();
            dword_176CB0 = (s32)(r2 & 0xff) - 208;
        }
        if (dword_176CB0 != 0) {
            const u16 r3 = LqRandomPosShort();
            // Passes for 111 of 256 values, which makes the sparks flicker instead of showing in
            // each draw.
            if ((r3 & 0xff) > 144) {
                dword_176CB0--;
                object_enlist_calls.PlasmaSparks(object);
            }
        }
    }
    return max_depth;
}

// Draws without edge fade, dimming, bobbing or new light ratios, and accepts no borrowed matrix,
// not even for a rocket.
s32 draw_rot_object2(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing)
{
    if (drawable_object(object, "draw_rot_object2") == nullptr || game_screen_point_pool == nullptr)
        return 0;
    if (!thing_matrix_ok(p_thing, false, "draw_rot_object2"))
        return 0;
    object_points_in_faces_clear_flags(object);
    return draw_rot_object2_faces(x, y, z, object, p_thing->U.UObject.MatrixIndex);
}

s32 draw_object(u16 object)
{
    if (game_perspective == 2 && engine_render_lights != 0)
        return 0;
    const Object *p_obj = drawable_object(object, "draw_object");
    if (p_obj == nullptr)
        return 0;
    const s32 x = p_obj->MapX - engn_xc;
    const EighthHeight y = object_height_base(*p_obj);
    const s32 z = p_obj->MapZ - engn_zc;
    u16 flags = 0;
    // See-through drawing is requested when the object's base projects more than 9 below the
    // window height.
    if ((ingame.Flags & GamF_DeepRadar) && current_map != 11) {
        if (transform_shpoint_y(x, eighths_from_camera(y), z) > vec_window_height + 9)
            flags |= OBJ_SEE_THROUGH;
    }
    const s16 owner = p_obj->ThingIndex;
    // An object without a valid owning thing counts as size 0, so the test below takes the
    // see-through flag away again.
    const u32 size = (owner > 0 && owner < THINGS_LIMIT && things != nullptr) ? (u32)things[owner].U.UObject.Height : 0;
    if (size <= SEE_THROUGH_MIN_SIZE)
        flags &= ~OBJ_SEE_THROUGH;
    return draw_object_faces(x, y, z, object, flags);
}

// Draws an unrotated object: projects its whole point range, then enlists quads and poles, then
// triangles. Returns the greatest depth, 0 when nothing could be drawn.
s32 draw_object_faces(s32 x, EighthHeight y, s32 z, u16 object, u16 flags)
{
    const Object *p_obj = drawable_object(object, "draw_object_faces");
    if (p_obj == nullptr || game_screen_point_pool == nullptr)
        return 0;
    const Object &o = *p_obj;
    // Done before the projection, so that points and poles move together.
    if (o.ObjFlags & OBJ_FLAG_BOBS)
        y += bob_offset();
    // Room for every point, the last one included.
    const u32 count = (u32)o.EndPoint - o.StartPoint + 1;
    // All or nothing: if the points do not fit, the object is left out, since its faces rely on
    // each point having a fresh slot. An exact fit is accepted.
    if (screen_points_limit < (u32)next_screen_point + count)
        return 0;
    // Slot and flags are overwritten for each point without looking at the old flags, so no
    // clearing pass is needed here. The 32-bit counter lets the inclusive loop end even at point
    // 65535.
    for (u32 p = o.StartPoint; p <= o.EndPoint; p++) {
        ObjectPoint &pt = game_object_points[p];
        ShEnginePoint sp;
        transform_shpoint(&sp, x + pt.X, eighths_from_camera(y + EighthHeight(pt.Y)), z + pt.Z);
        store_screen_point(next_screen_point, sp);
        pt.PointOffset = next_screen_point++;
        pt.Flags = sp.Flags;
    }
    const u16 enlist_flags = (flags & OBJ_SEE_THROUGH) ? OBJ_DRAW_TINTED : 0;
    s32 max_depth = 0;
    for (s32 i = 0; i < o.NumbFaces4; i++) {
        const u16 face = (u16)(o.StartFace4 + i);
        const ObjectFace4 &f = game_object_faces4[face];
        s32 r;
        if (f.Flags & FACE_FLAG_POLE) {
            // A pole's last two point words hold its half widths.
            const u16 ends[2] = {f.PointNo[0], f.PointNo[1]};
            if (!face_points_ok(ends, "draw_object_faces", face))
                continue;
            // A pole gets the object's position because it projects its two ends itself; the other
            // faces use the slots stored above.
            r = object_enlist_calls.Face4Pole(x, y, z, face, 0, &max_depth);
        } else {
            if (!face_points_ok(f.PointNo, "draw_object_faces", face))
                continue;
            r = object_enlist_calls.Face4Prealloc(face, o.DepthBias, enlist_flags, &max_depth);
        }
        // Zero means a full list or no screen points left. Hidden faces return 1 and do not end
        // the loop.
        if (r == 0)
            break;
    }
    for (s32 i = 0; i < o.NumbFaces; i++) {
        const u16 face = (u16)(o.StartFace + i);
        if (!face_points_ok(game_object_faces3[face].PointNo, "draw_object_faces", face))
            continue;
        if (object_enlist_calls.Face3Prealloc(face, o.DepthBias, enlist_flags, &max_depth) == 0)
            break;
    }
    return max_depth;
}
