// Face heights, walk flags and object queries.
#include "enginfacq.h"

#include "engincam.h"
#include "engine_records.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "poly.h"
#include "thing.h"

namespace {

// A face number handed in by a thing counts only inside the faces in use.
const ObjectFace3 *used_face3(u32 face)
{
    // Number 0 means no face, so it is refused along with numbers past either the count in use or
    // the pool size. Callers get null and need no range check of their own.
    if (face == 0 || game_object_faces3 == nullptr || face >= next_object_face3 || face >= game_object_faces3_limit)
        return nullptr;
    return &game_object_faces3[face];
}

const ObjectFace4 *used_face4(u32 face)
{
    if (face == 0 || game_object_faces4 == nullptr || face >= next_object_face4 || face >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[face];
}

// Unlike the face lookups, object number 0 is accepted here, and so is point number 0 in
// used_point.
const Object *used_object(u32 object)
{
    if (game_objects == nullptr || object >= next_object || object >= game_objects_limit)
        return nullptr;
    return &game_objects[object];
}

const ObjectPoint *used_point(u32 point)
{
    if (game_object_points == nullptr || point >= next_object_point || point >= game_object_points_limit)
        return nullptr;
    return &game_object_points[point];
}

// The points of an object that lie inside the points in use.
template <typename Visit>
void for_each_object_point(const Object &o, Visit visit)
{
    // EndPoint is inclusive. The numbers only rise, so after the first point outside the pool the
    // rest would fail too and the walk ends.
    for (u32 p = o.StartPoint; p <= o.EndPoint; p++) {
        const ObjectPoint *p_pt = used_point(p);
        if (p_pt == nullptr)
            break;
        visit(*p_pt);
    }
}

// Signed product of two 16.16 numbers, kept in 64 bits: the share products of
// large faces pass 32 bits.
inline s64 mul16(s64 a, s64 b) { return (a * b) >> 16; }

// Shares (alpha of the second corner, beta of the third) of a point q in the
// triangle e1 e2, 16.16; false unless both lie in (0, 1].
TqBool plane_shares(s64 e1x, s64 e1z, s64 e2x, s64 e2z, s64 qx, s64 qz, s64 *p_alpha, s64 *p_beta)
{
    // Solves q = alpha * e1 + beta * e2 by Cramer's rule. Numerators and determinant scale alike,
    // so callers may pass any common scale. With e1 = (65536, 0), e2 = (0, 65536) and q = (16384,
    // 32768), det is 65536, alpha 16384 (a quarter) and beta 32768 (a half).
    const s64 m1 = mul16(e1x, e2z), m2 = mul16(e1z, e2x);
    // Parallel edges give equal products; the 1 keeps the divisions below from dividing by zero.
    const s64 det = (m1 == m2) ? 1 : m1 - m2;
    const s64 alpha = ((mul16(e2z, qx) - mul16(e2x, qz)) * 65536) / det;
    const s64 beta = ((mul16(e1x, qz) - mul16(e1z, qx)) * 65536) / det;
    // The sum of the shares is not tested, so the accepted area is the whole parallelogram of e1
    // and e2, not just the triangle. A share of exactly 0 fails, which leaves out the first corner
    // and the two edges that meet there.
    if (alpha <= 0 || alpha > 0x10000 || beta <= 0 || beta > 0x10000)
        return false;
    *p_alpha = alpha;
    *p_beta = beta;
    return true;
}

// Overflows for the most negative s32; the callers here pass point coordinates and their
// differences, which stay far from it.
s32 abs32(s32 v) { return (v < 0) ? -v : v; }

// Corners of a face: object points, in PointNo order; false when any lies
// outside the points in use.
TqBool face_corner_points(s16 face, const ObjectPoint **out, s32 *p_count)
{
    // The sign picks the pool: above 0 a triangle, below 0 a quad. Face 0 falls into the quad
    // branch, where used_face4 refuses it. `out` must have room for four points.
    const u16 *point_no;
    if (face > 0) {
        const ObjectFace3 *p_face = used_face3((u32)face);
        if (p_face == nullptr)
            return false;
        point_no = p_face->PointNo;
        *p_count = 3;
    } else {
        // Widening before the negation keeps -32768 from overflowing 16 bits.
        const ObjectFace4 *p_face = used_face4((u32)(-(s32)face));
        if (p_face == nullptr)
            return false;
        point_no = p_face->PointNo;
        *p_count = 4;
    }
    for (s32 k = 0; k < *p_count; k++) {
        out[k] = used_point(point_no[k]);
        if (out[k] == nullptr)
            return false;
    }
    return true;
}

// The face's object and its first three corners; null when any of them is
// not in use.
const Object *face_object_and_corners(u16 object, const u16 *point_no, const ObjectPoint *pt[3])
{
    // On a null result pt may be only partly filled, so callers must test the result before they
    // read a corner.
    for (int k = 0; k < 3; k++) {
        pt[k] = used_point(point_no[k]);
        if (pt[k] == nullptr)
            return nullptr;
    }
    return used_object(object);
}

}  // namespace

// Finds the point's shares of the second and third corner and blends the corner heights with them.
// For corners (0,0), (256,0), (0,256) with heights 0, 8, 16 and the point (64,128), a is 128, b is
// 256 and the height 0 + 8 + 2 = 10 eighths. A result of 0 can also be a real height, so it does
// not prove a miss.
FineHeight get_height_on_face(s32 x, s32 z, u16 face)
{
    const ObjectFace3 *p_face = used_face3(face);
    if (p_face == nullptr)
        return FineHeight(0);
    const ObjectPoint *pt[3];
    const Object *p_obj = face_object_and_corners(p_face->Object, p_face->PointNo, pt);
    if (p_obj == nullptr)
        return FineHeight(0);
    s64 wx[3], wy[3], wz[3];
    for (int k = 0; k < 3; k++) {
        wx[k] = (s64)p_obj->MapX + pt[k]->X;
        wy[k] = (s64)object_height_base(*p_obj).raw() + pt[k]->Y;
        wz[k] = (s64)p_obj->MapZ + pt[k]->Z;
    }
    const s64 px = x >> 8, pz = z >> 8;
    const s64 dx1 = wx[1] - wx[0], dz1 = wz[1] - wz[0];
    const s64 dx2 = wx[2] - wx[0], dz2 = wz[2] - wz[0];
    const s64 det = dz1 * dx2 - dx1 * dz2;
    // A zero determinant means the face has no area seen from above, and the shares could not be
    // divided out.
    if (det == 0)
        return FineHeight(0);
    // Shares of the second and third corner in 1/512; far from the face their
    // products need more than 32 bits.
    const s64 a = ((dz2 * (wx[0] - px) + (pz - wz[0]) * dx2) * 512) / det;
    if (a < 0)
        return FineHeight(0);
    s64 b;
    // b comes from whichever axis the third corner's edge extends along. When dx2 is 0, dz2 cannot
    // be, because det would then have been 0.
    if (dx2 == 0)
        b = (512 * (pz - wz[0]) - dz1 * a) / dz2;
    else
        b = (512 * (px - wx[0]) - dx1 * a) / dx2;
    // Limiting the sum is what keeps the point inside the triangle; the edge opposite the first
    // corner, where a + b reaches 512, counts as outside.
    if (b < 0 || a + b > 511)
        return FineHeight(0);
    // The plane's height in eighths, the unit of the points.
    const s64 h = wy[0] + ((b * (wy[2] - wy[0])) >> 9) + (((wy[1] - wy[0]) * a) >> 9);
    return eighths_to_fine(EighthHeight((s32)h));
}

FineHeight get_height_on_face_quad(s32 x, s32 z, u16 face)
{
    const ObjectFace4 *p_face = used_face4(face);
    if (p_face == nullptr)
        return FineHeight(0);
    const ObjectPoint *pt[3];
    const Object *p_obj = face_object_and_corners(p_face->Object, p_face->PointNo, pt);
    if (p_obj == nullptr)
        return FineHeight(0);
    // The plane's height in eightfold fine units (eighths x 256).
    s32 acc = eighths_to_fine8(object_height_base(*p_obj)).raw();
    // The points are relative to their object, so the position is moved to the object's origin
    // first. A miss returns 0, not the object's base height already held in acc.
    if (!get_prccoord_height_on_face_points(&acc, pt[0], pt[1], pt[2], x - 256 * p_obj->MapX,
            z - 256 * p_obj->MapZ))
        return FineHeight(0);
    return fine8_to_fine(Fine8Height(acc));
}

s32 get_prccoord_height_on_face_points(s32 *p_acc, const ObjectPoint *p0, const ObjectPoint *p1,
    const ObjectPoint *p2, s32 x, s32 z)
{
    // Edges become fine units to match x and z, which count from the origin of the points; P0 is
    // subtracted here. On a miss *p_acc stays as it was.
    const s64 e1x = (s64)(p1->X - p0->X) * 256, e1z = (s64)(p1->Z - p0->Z) * 256;
    const s64 e2x = (s64)(p2->X - p0->X) * 256, e2z = (s64)(p2->Z - p0->Z) * 256;
    const s64 qx = (s64)x - 256 * p0->X, qz = (s64)z - 256 * p0->Z;
    s64 alpha, beta;
    if (!plane_shares(e1x, e1z, e2x, e2z, qx, qz, &alpha, &beta))
        return 0;
    const s64 h = 256 * (s64)p0->Y + mul16((s64)(p1->Y - p0->Y) * 256, alpha) +
        mul16((s64)(p2->Y - p0->Y) * 256, beta);
    *p_acc += (s32)h;
    return 1;
}

s32 get_mapcoord_on_face_points(s32 *p_x, s32 *p_z, const TqPolyPoint *s0, const TqPolyPoint *s1,
    const TqPolyPoint *s2, const ObjectPoint *m0, const ObjectPoint *m1, const ObjectPoint *m2, s32 sx, s32 sy)
{
    // Whole screen units become 16.16, so mul16 keeps their products exact. On a miss neither
    // output is touched.
    const s64 e1x = (s64)(s1->X - s0->X) * 65536, e1y = (s64)(s1->Y - s0->Y) * 65536;
    const s64 e2x = (s64)(s2->X - s0->X) * 65536, e2y = (s64)(s2->Y - s0->Y) * 65536;
    const s64 qx = (s64)(sx - s0->X) * 65536, qy = (s64)(sy - s0->Y) * 65536;
    s64 alpha, beta;
    if (!plane_shares(e1x, e1y, e2x, e2y, qx, qy, &alpha, &beta))
        return 0;
    *p_x += (s32)(m2->X + (mul16((s64)(m0->X - m2->X) * 65536, alpha) >> 16) +
        (mul16((s64)(m1->X - m2->X) * 65536, beta) >> 16));
    *p_z += (s32)(m2->Z + (mul16((s64)(m0->Z - m2->Z) * 65536, alpha) >> 16) +
        (mul16((s64)(m1->Z - m2->Z) * 65536, beta) >> 16));
    return 1;
}

TqBool face_is_blocking_walk(s16 face)
{
    if (face > 0) {
        const ObjectFace3 *p_face = used_face3((u32)face);
        // A face number that is not in use does not block. The answer comes from the stored flag,
        // so moved points count only once update_object_faces_flags has rebuilt it.
        return p_face != nullptr && (p_face->Flags & FACE_FLAG_WALKABLE) == 0;
    }
    if (face < 0) {
        const ObjectFace4 *p_face = used_face4((u32)(-(s32)face));
        return p_face != nullptr && (p_face->Flags & FACE_FLAG_WALKABLE) == 0;
    }
    return false;
}

EighthHeight alt_change_at_face(s16 face, s32 *p_dist)
{
    const ObjectPoint *pt[4];
    s32 count;
    *p_dist = 0;
    if (face == 0 || !face_corner_points(face, pt, &count))
        return EighthHeight(0);
    s32 best_dh = 0, best_dist = 1;
    for (s32 i = 0; i < count; i++) {
        // Every pair is compared, so for a quad both diagonals count besides the four sides.
        for (s32 j = i + 1; j < count; j++) {
            const s32 dx = pt[i]->X - pt[j]->X, dz = pt[i]->Z - pt[j]->Z;
            const s32 dh = abs32(pt[i]->Y - pt[j]->Y);
            s32 dist = (s32)LqSqrL((u32)(dx * dx + dz * dz));
            // Corners straight above each other count as one unit apart, which makes them very
            // steep without a zero distance.
            if (dist == 0)
                dist = 1;
            // The steeper pair has the larger height change per distance.
            if ((s64)dh * best_dist > (s64)best_dh * dist) {
                best_dh = dh;
                best_dist = dist;
            }
        }
    }
    *p_dist = best_dist;
    return EighthHeight(best_dh);
}

// Works from the corner points and never reads the stored flag, so update_object_faces_flags can
// clear the flag before it calls this.
TqBool compute_face_is_blocking_walk(s16 face)
{
    s32 dist;
    const s32 dh = alt_change_at_face(face, &dist).raw();
    return LqArcTanAngle(dh, -dist) >= FACE_STEEP_ANGLE;
}

void update_object_faces_flags()
{
    // Starts at 1 because number 0 stands for no face.
    for (u32 f = 1; f < next_object_face3 && f < game_object_faces3_limit && game_object_faces3 != nullptr; f++) {
        ObjectFace3 &face = game_object_faces3[f];
        face.Flags &= ~FACE_FLAG_WALKABLE;
        if (!compute_face_is_blocking_walk((s16)f))
            face.Flags |= FACE_FLAG_WALKABLE;
    }
    for (u32 f = 1; f < next_object_face4 && f < game_object_faces4_limit && game_object_faces4 != nullptr; f++) {
        ObjectFace4 &face = game_object_faces4[f];
        face.Flags &= ~FACE_FLAG_WALKABLE;
        // Quads are handed over as negative numbers, as face_corner_points expects.
        if (!compute_face_is_blocking_walk((s16)(-(s32)f)))
            face.Flags |= FACE_FLAG_WALKABLE;
    }
}

EighthHeight calc_object_height(u16 object)
{
    const Object *p_obj = used_object(object);
    if (p_obj == nullptr)
        return EighthHeight(0);
    // Starting from 0 gives 0 for an object whose points all lie below its origin.
    s32 h = 0;
    for_each_object_point(*p_obj, [&](const ObjectPoint &p) {
        if (p.Y > h)
            h = p.Y;
    });
    return EighthHeight(h);
}

// The larger axis distance counts, not the diagonal one. A reach of 300 gives 300 * 170 >> 8 =
// 199.
s32 func_4225c(u16 object)
{
    const Object *p_obj = used_object(object);
    if (p_obj == nullptr)
        return 0;
    s32 r = 0;
    for_each_object_point(*p_obj, [&](const ObjectPoint &p) {
        if (abs32(p.X) > r)
            r = abs32(p.X);
        if (abs32(p.Z) > r)
            r = abs32(p.Z);
    });
    return (r * 170) >> 8;
}

s16 ASM_map_things_unkn_func_04(u16 subtype)
{
    if (game_my_big_map == nullptr || things == nullptr || sthings == nullptr)
        return 0;
    // The camera position is in map units, 256 to a cell.
    const s32 cx = engn_xc >> 8, cz = engn_zc >> 8;
    s16 best = 0;
    s64 best_dist = 0;
    // The upper end is left out, so the square runs from 20 cells before the camera's cell to 19
    // after it.
    for (s32 x = cx - NEAREST_BUILDING_RANGE; x < cx + NEAREST_BUILDING_RANGE; x++) {
        if (x < 1 || x > 127)
            continue;
        for (s32 z = cz - NEAREST_BUILDING_RANGE; z < cz + NEAREST_BUILDING_RANGE; z++) {
            if (z < 1 || z > 127)
                continue;
            // A broken chain ends after as many steps as both pools hold.
            for_each_thing_on_mapwho(map_element(x, z)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 i) {
                // Negative numbers in the chain do not index `things`; returning true goes on to
                // the next entry.
                if (i < 0)
                    return true;
                const Thing &t = things[i];
                if (t.Type != TT_BUILDING || (subtype != 0 && t.SubType != subtype))
                    return true;
                // Thing positions are fine units and are brought down to the camera's map units
                // before the squared distance is taken.
                const s64 dx = (s64)(t.X >> 8) - engn_xc, dz = (s64)(t.Z >> 8) - engn_zc;
                const s64 d = dx * dx + dz * dz;
                // best == 0 marks that nothing is found yet, which is also the result for no
                // match. Equal distances keep the building met first.
                if (best == 0 || d < best_dist) {
                    best = i;
                    best_dist = d;
                }
                return true;
            });
        }
    }
    return best;
}
