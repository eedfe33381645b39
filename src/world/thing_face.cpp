// Things on object faces.
#include "thing_face.h"

#include "collision.h"
#include "engine_records.h"
#include "lqlog.h"
#include "map.h"
#include "memory_table.h"
#include "thing.h"

namespace {

// A face corner on the map: map units, the object's position added.
struct FacePoint {
    s32 x;
    s32 y;
    s32 z;
};

// The special object whose quad faces 9, 62 and 63 clear a thing's flag.
constexpr s16 SPECIAL_OBJ_FACES3 = 21;
// Together with the triangle count and the point span, this picks out the special object by its
// shape alone: 21 triangle faces, 64 quad faces and 83 points between StartPoint and EndPoint.
constexpr s16 SPECIAL_OBJ_FACES4 = 64;
constexpr u16 SPECIAL_OBJ_POINT_SPAN = 83;

// 16.16 fixed-point product, widened to 64 bits before the shift so the multiplication cannot
// overflow: fm(32768, 512) is half of 512, 256.
s32 fm(s32 a, s32 b)
{
    return (s32)(((s64)a * b) >> 16);
}

s32 abs32(s32 v)
{
    return (v < 0) ? -v : v;
}

// Corners of a face with its object's map position added; false for a face
// outside the used range or one whose object or points lie beyond those made.
TqBool face_corners(u16 object, const u16 *point_no, int count, FacePoint *out, const char *func)
{
    // Both bounds are checked, the count made so far and the size of the table, because the object
    // number comes straight from the face record.
    if (game_objects == nullptr || object >= next_object || object >= game_objects_limit) {
        LqErrorLog("KRVN: %s: Object %u of a face beyond %u\n", func, (unsigned)object, (unsigned)next_object);
        return false;
    }
    const Object *p_obj = &game_objects[object];
    for (int k = 0; k < count; k++) {
        // Point numbers index the shared point table directly; they are not relative to the
        // object's first point.
        u16 p = point_no[k];
        if (game_object_points == nullptr || p >= next_object_point || p >= game_object_points_limit) {
            LqErrorLog("KRVN: %s: Point %u of a face beyond %u\n", func, (unsigned)p, (unsigned)next_object_point);
            return false;
        }
        const ObjectPoint *p_pt = &game_object_points[p];
        // Corners are written as they are checked, so after a false return the first ones may
        // already be filled in and the caller must ignore them all.
        out[k].x = p_obj->MapX + p_pt->X;
        out[k].y = object_height_base(*p_obj).raw() + p_pt->Y;
        out[k].z = p_obj->MapZ + p_pt->Z;
    }
    return true;
}

// Looks up a triangle record, or nullptr for 0, a negative number or one past either bound.
// Rejecting face <= 0 first keeps the unsigned comparisons from seeing a wrapped value.
const ObjectFace3 *tri_face(s32 face)
{
    if (face <= 0 || game_object_faces3 == nullptr || (u32)face >= next_object_face3
        || (u32)face >= game_object_faces3_limit)
        return nullptr;
    return &game_object_faces3[face];
}

// Takes the positive quad number; callers holding a signed face number must negate it first.
const ObjectFace4 *quad_face(s32 face)
{
    if (face <= 0 || game_object_faces4 == nullptr || (u32)face >= next_object_face4
        || (u32)face >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[face];
}

TqBool tri_corners(s32 face, FacePoint *out, const char *func)
{
    const ObjectFace3 *p_face = tri_face(face);
    return p_face != nullptr && face_corners(p_face->Object, p_face->PointNo, 3, out, func);
}

TqBool quad_corners(s32 face, FacePoint *out, const char *func)
{
    const ObjectFace4 *p_face = quad_face(face);
    return p_face != nullptr && face_corners(p_face->Object, p_face->PointNo, 4, out, func);
}

// No edge A -> B of the outline has the point on its outer side.
TqBool point_within(const FacePoint &a, const FacePoint &b, const FacePoint &c, s32 px, s32 pz)
{
    // The order of the corners matters. For a = (0,0), b = (10,0), c = (0,10) the point (2,2)
    // gives 20, 60 and 20 and is inside, while (9,9) gives -80 on edge b-c and is outside. With
    // the opposite winding, inner points would be rejected.
    const FacePoint *edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto &edge : edges) {
        const FacePoint &p = *edge[0], &q = *edge[1];
        s64 cross = (s64)(q.x - p.x) * (pz - q.z) - (s64)(q.z - p.z) * (px - q.x);
        // A product of 0 passes, so a point exactly on an edge belongs to the face.
        if (cross < 0)
            return false;
    }
    return true;
}

// The plane through three corners at the fine point: the shares u, v of the
// second and third corner in 16.16, false when the point is off the plane's
// accepted area (u and v each 0 to 1, their sum up to sum_max).
TqBool plane_height(const FacePoint *pts, s32 x, s32 z, s64 sum_max, s32 *y_out, s64 *uv_sum)
{
    // Corners are in map units and the point in fine ones, so corners are scaled by 256 first.
    // Then dx, dz = u * e1 + v * e2 is solved by determinants. With edges of 256 map units along x
    // and z, a point 128 units along the first edge gets u = 32768, v = 0, and so half of that
    // edge's rise.
    s32 dx = x - 256 * pts[0].x, dz = z - 256 * pts[0].z;
    s32 e1x = 256 * (pts[1].x - pts[0].x), e1y = 256 * (pts[1].y - pts[0].y), e1z = 256 * (pts[1].z - pts[0].z);
    s32 e2x = 256 * (pts[2].x - pts[0].x), e2y = 256 * (pts[2].y - pts[0].y), e2z = 256 * (pts[2].z - pts[0].z);
    s32 det = fm(e2z, e1x) - fm(e2x, e1z);
    // Corners in line on the map give 0 here; dividing by 1 instead avoids a division by zero, and
    // the range test below then rejects all but tiny numerators.
    if (det == 0)
        det = 1;
    s64 u = (s64)(s32)(fm(dx, e2z) - fm(dz, e2x)) * 65536 / det;
    s64 v = (s64)(s32)(fm(dz, e1x) - fm(dx, e1z)) * 65536 / det;
    if (u < 0 || u > 65536 || v < 0 || v > 65536 || u + v > sum_max)
        return false;
    *y_out = (256 * pts[0].y + fm((s32)u, e1y) + fm((s32)v, e2y)) >> 3;
    *uv_sum = u + v;
    return true;
}

// The walk list of a face: its first item and the end (exclusive), checked
// against the lists made; false when there is none.
TqBool face_walk_list(s32 face, u32 *first, u32 *end)
{
    u16 header;
    // The sign selects the table: positive numbers read a triangle's header, negative ones a
    // quad's.
    if (face > 0) {
        const ObjectFace3 *p_face = tri_face(face);
        if (p_face == nullptr)
            return false;
        header = p_face->Dim;
    } else {
        const ObjectFace4 *p_face = quad_face(-face);
        if (p_face == nullptr && face != 0)
            return false;
        // A thing on no face takes its list from quad record 0, which quad_face() refuses to
        // return, so the record is fetched here after checking that the table has one.
        if (face == 0) {
            if (game_object_faces4 == nullptr || next_object_face4 == 0)
                return false;
            p_face = &game_object_faces4[0];
        }
        header = p_face->Dim;
    }
    if (game_walk_headers == nullptr || header >= next_walk_header) {
        LqErrorLog("KRVN: %s: Walk header %u of face %d beyond %u\n", "find_and_set_connected_face",
            (unsigned)header, (int)face, (unsigned)next_walk_header);
        return false;
    }
    const WalkHeader *p_head = &game_walk_headers[header];
    // The end is computed in 32 bits and must not pass the items made; equal is allowed, as it is
    // exclusive.
    u32 start = p_head->StartItem, stop = (u32)p_head->StartItem + p_head->Count;
    if (game_walk_items == nullptr || stop > next_walk_item) {
        LqErrorLog("KRVN: %s: Walk items %u to %u of header %u beyond %u\n", "find_and_set_connected_face",
            (unsigned)start, (unsigned)stop, (unsigned)header, (unsigned)next_walk_item);
        return false;
    }
    *first = start;
    *end = stop;
    return true;
}

}  // namespace

TqBool inside_the_triangle(s32 face, s32 x, s32 z)
{
    FacePoint pts[3];
    if (!tri_corners(face, pts, __func__))
        return false;
    // The fraction is dropped before the test, so it works on whole map units, unlike the height
    // calculation, which keeps the fine position.
    return point_within(pts[0], pts[1], pts[2], x >> 8, z >> 8);
}

u8 inside_the_quad(s32 face, s32 x, s32 z)
{
    FacePoint pts[4];
    if (!quad_corners(face, pts, __func__))
        return 0;
    // The quad is split along the line between corners 1 and 2. A point on that line is in both
    // halves and counts as the first, which is tested first.
    if (point_within(pts[0], pts[1], pts[2], x >> 8, z >> 8))
        return 1;
    // Corners 3, 2, 1 rather than 1, 2, 3 give the second half the same winding as the first, as
    // point_within() needs.
    if (point_within(pts[3], pts[2], pts[1], x >> 8, z >> 8))
        return 2;
    return 0;
}

// Puts the thing on the triangle's plane without the whole-unit inside test. On a 0 return the
// thing's height is unchanged.
u16 set_thing_height_on_face_tri64(Thing *p_thing, s32 x, s32 z, s32 face)
{
    FacePoint pts[3];
    if (!tri_corners(face, pts, __func__))
        return 0;
    s32 ddx = abs32((x - 256 * pts[0].x) >> 8), ddz = abs32((z - 256 * pts[0].z) >> 8);
    // Distance without a square root: the longer side plus half the shorter. Sides of 300 and 400
    // give 400 + 150 = 550, where the true distance is 500.
    s32 dist = (ddx > ddz) ? ddx + (ddz >> 1) : ddz + (ddx >> 1);
    if (dist > FACE_HEIGHT_MAX_DIST)
        return 0;
    s32 y;
    s64 uv;
    if (!plane_height(pts, x, z, 65536, &y, &uv))
        return 0;
    set_thing_fine_y(p_thing, FineHeight(y));
    return 1;
}

u16 set_thing_height_on_face_quad64(Thing *p_thing, s32 x, s32 z, s32 face)
{
    FacePoint pts[4];
    if (!quad_corners(face, pts, __func__))
        return 0;
    s32 y;
    s64 uv;
    // A limit of 2.0 on u + v accepts the whole parallelogram spanned by the first three corners.
    // The fourth corner's height is not used, so the second half continues the plane of the first.
    if (!plane_height(pts, x, z, 131072, &y, &uv))
        return 0;
    set_thing_fine_y(p_thing, FineHeight(y));
    // Past the diagonal, where u + v exceeds 1.0, the point lies in the second half.
    return (uv > 65536) ? 2 : 1;
}

u16 set_thing_height_on_face_tri(Thing *p_thing, s32 x, s32 z, s32 face)
{
    if (!inside_the_triangle(face, x, z))
        return 0;
    return set_thing_height_on_face_tri64(p_thing, x, z, face);
}

u16 set_thing_height_on_face_quad(Thing *p_thing, s32 x, s32 z, s32 face)
{
    u8 half = inside_the_quad(face, x, z);
    if (half == 0)
        return 0;
    if (set_thing_height_on_face_quad64(p_thing, x, z, face) == 0)
        return 0;
    // The half reported is the one found by the inside test, not the one derived from u + v.
    return half;
}

u16 set_thing_height_on_face(Thing *p_thing, s32 x, s32 z, s16 face)
{
    if (face > 0)
        return set_thing_height_on_face_tri(p_thing, x, z, face);
    // Widened before the negation, so that even -32768 has a positive counterpart.
    if (face < 0)
        return set_thing_height_on_face_quad(p_thing, x, z, -(s32)face);
    return 0;
}

// Looks through the walk list of the thing's present face for a walkable face under the point,
// moves the thing to its height and makes it the thing's face. Returns the new face, or 0 when
// none fits or the step is too high.
s16 find_and_set_connected_face(Thing *p_thing, s32 x, s32 z)
{
    u32 first, end;
    if (!face_walk_list(p_thing->U.UPerson.Face, &first, &end))
        return 0;
    s16 taken = 0;
    TqBool found = false;
    // The first walkable face holding the point wins, so where faces overlap on the map the order
    // of the list decides.
    for (u32 i = first; i < end; i++) {
        s16 item = game_walk_items[i];
        if (item >= 0) {
            const ObjectFace3 *p_face = tri_face(item);
            if (p_face != nullptr && (p_face->Flags & FACE_FLAG_WALKABLE) && inside_the_triangle(item, x, z)) {
                taken = item;
                found = true;
                break;
            }
        } else {
            s32 q = -(s32)item;
            const ObjectFace4 *p_face = quad_face(q);
            if (p_face == nullptr || !(p_face->Flags & FACE_FLAG_WALKABLE))
                continue;
            u8 half = inside_the_quad(q, x, z);
            if (half == 0)
                continue;
            // The flag remembers which half of the quad the thing is on; a triangle leaves it as
            // it was.
            if (half == 2)
                p_thing->Flag |= TngF_QuadHalfB;
            else
                p_thing->Flag &= ~TngF_QuadHalfB;
            taken = item;
            found = true;
            break;
        }
    }
    if (!found || taken == 0)
        return 0;
    // Kept so that a step that turns out too high can be undone.
    s32 old_y = thing_fine_y(p_thing).raw();
    if (taken > 0) {
        set_thing_height_on_face_tri64(p_thing, x, z, taken);
    } else {
        s32 q = -(s32)taken;
        const ObjectFace4 *p_face = quad_face(q);
        const Object *p_obj = &game_objects[p_face->Object];
        // The quad's position among its object's own quads: with StartFace4 at 100, quad 109 is
        // number 9.
        s32 nth = q - p_obj->StartFace4;
        if ((nth == 9 || nth == 62 || nth == 63) && p_obj->NumbFaces == SPECIAL_OBJ_FACES3
            && p_obj->NumbFaces4 == SPECIAL_OBJ_FACES4 && (u16)(p_obj->EndPoint - p_obj->StartPoint) == SPECIAL_OBJ_POINT_SPAN)
            p_thing->Flag2 &= ~TgF2_Unkn20000000;
        set_thing_height_on_face_quad64(p_thing, x, z, q);
    }
    // A change of exactly 4000 is still accepted; from 10000 a thing may step to 14000 but not to
    // 14001.
    if (abs32(thing_fine_y(p_thing).raw() - old_y) > FACE_STEP_MAX_HEIGHT) {
        set_thing_fine_y(p_thing, FineHeight(old_y));
        return 0;
    }
    // Stored only once the height has passed, so a refused step leaves the thing on its old face.
    p_thing->U.UPerson.Face = taken;
    return taken;
}

u8 check_big_point_triangle(s32 px, s32 pz, s32 ax, s32 az, s32 bx, s32 bz, s32 cx, s32 cz)
{
    return ASM_check_big_point_triangle(px, pz, ax, az, bx, bz, cx, cz) ? 1 : 0;
}
