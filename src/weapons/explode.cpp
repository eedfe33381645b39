// Debris faces and exploding objects and buildings.
//
// Map files name objects, faces, points and matrices by index; an object
// whose record, faces or points lie outside the arrays in use makes no debris
// and no footprint, with one log line for that object.
#include "explode.h"

#include "bang.h"
#include "building.h"
#include "collision.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "packet_input.h"
#include "pathfind.h"
#include "people.h"
#include "scanner.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "vehtraffic.h"
#include "weapon.h"
#include "crater.h"
#include "fire.h"
#include "vehmech.h"

// While this is 1, animate_explode passes over the faces and empties the scanner queue instead,
// and draw_explode returns at once. Code that makes debris must clear it first; animate_explode
// sets it again after a pass that finds no live face.
u8 dont_bother_with_explode_faces = 1;
// The point from which setup_wait_by_distance measures how long a flying face waits, in the same
// units as the X and Z of a face.
s32 expl_unkn_cor_x, expl_unkn_cor_z;
s32 ex_face_anim_enabled = 1;
// A ring of scanner areas to redraw, held back until no debris is live. Positions wrap with a
// mask, so the count has to be a power of two.
RedoScanner redo_scanner[REDO_SCANNER_COUNT];
// The ring's write and read positions, in this order. Equal positions mean an empty ring, so
// queue_scanner_redraw leaves one entry unused to tell a full ring from an empty one.
s32 dword_1AA5C4, dword_1AA5C8;

// Positional like the struct: the order here has to follow the members of ExplodeHooks.
const ExplodeHooks explode_hooks_default = {
    bang_new4,
    quick_crater,
    FIRE_new,
    SCANNER_fill_in_a_little_bit,
    collapse_building,
    init_mgun_explode,
    make_triangle_solid,
    triangulation_unkn_func_002,
    do_shockwave_person,
    set_person_dead,
    start_crashing,
    init_mech_explode,
    play_dist_sample,
    remove_thing,
    remove_sthing,
};
ExplodeHooks explode_hooks = explode_hooks_default;

namespace {

enum ExplodeNumbers {
    // Bangs of debris.
    BANG_FACE_END = 35,
    BANG_FACE_LAUNCH = 100,
    BANG_SLAB_HIT = 65,
    BANG_SLAB_CRATER = 20,
    BANG_SENTRY = 20,
    // Fire a landing quad slab may start.
    FIRE_KIND_DEBRIS = 3,
    // Vehicle damage around a falling building.
    VEH_COLLAPSE_DAMAGE = 3500,
    VEH_COLLAPSE_DAMAGE_TANK = 1750,
    VEH_COLLAPSE_DAMAGE_MECH = 875,
    SMP_VEHICLE_WRECKED = 95,
    // A building's shockwave strength is capped here.
    COLLAPSE_STRENGTH_MAX = 20000,
    // Cells around the footprint that feel a building go.
    COLLAPSE_SURROUND_CELLS = 6,
    // The person state that a building's shockwave passes by.
    PERSON_STATE_BURNING = 36,
    DEATH_KIND_FALL = 10,
    // Map whose nuclear blast starts the orbital station's countdown.
    MAP_ORBITAL_STATION = 11,
    STATION_COUNTDOWN_TURNS = 50,
};

// Bit 0 of a face's type tells triangles from quads, so any new kind has to be odd for three
// corners and even for four.
s32 face_corner_count(u8 kind) { return (kind & 1) ? 3 : 4; }

s32 iabs(s32 v) { return v < 0 ? -v : v; }

// The integer mean of the corners, the centre a falling slab carries so that
// the drawing's area test reads its own position.
void slab_set_centre(ExFace &f)
{
    // The corners of a falling slab are places in the world, unlike those of bouncing and flying
    // faces, which are offsets from X, Y, Z. The centre therefore has to be worked out again after
    // each move of the corners.
    const s32 n = face_corner_count(f.Type);
    s32 x = 0, y = 0, z = 0;
    for (s32 k = 0; k < n; k++) {
        x += f.Points[k].X;
        y += f.Points[k].Y;
        z += f.Points[k].Z;
    }
    f.X = (s16)(x / n);
    f.Y = (s16)(y / n);
    f.Z = (s16)(z / n);
}

void free_face(u16 face) { explode_face_delete(face); }

// Debris heights are in the units of Y >> 5 (as the floor and the objects);
// a bang takes the fine units of Thing.Y.
FineHeight face_height_to_fine(s32 y) { return eighths_to_fine(EighthHeight(y)); }

/******************************************************************************/
// Checked views of the world arrays.

const Object *used_object(s32 object)
{
    // Index 0 means no object. The index is held against both the count in use and the size of the
    // array.
    if (game_objects == nullptr || object <= 0 || object >= (s32)next_object || object >= (s32)game_objects_limit)
        return nullptr;
    return &game_objects[object];
}

TqBool point_in_use(u32 point)
{
    return game_object_points != nullptr && point < next_object_point && point < game_object_points_limit;
}

// Every face of the object, every point its faces name and its own point
// range lie inside the arrays in use.
TqBool object_records_ok(const Object &o)
{
    // Negative counts go first, because the range tests below cast them to unsigned. A kind with a
    // count of 0 passes whatever its start index is.
    if (o.NumbFaces < 0 || o.NumbFaces4 < 0)
        return false;
    if (o.NumbFaces > 0
        && (game_object_faces3 == nullptr || (u32)o.StartFace == 0
            || (u32)o.StartFace + (u32)o.NumbFaces > next_object_face3
            || (u32)o.StartFace + (u32)o.NumbFaces > game_object_faces3_limit))
        return false;
    if (o.NumbFaces4 > 0
        && (game_object_faces4 == nullptr || (u32)o.StartFace4 == 0
            || (u32)o.StartFace4 + (u32)o.NumbFaces4 > next_object_face4
            || (u32)o.StartFace4 + (u32)o.NumbFaces4 > game_object_faces4_limit))
        return false;
    for (s32 k = 0; k < o.NumbFaces; k++) {
        const ObjectFace3 &f = game_object_faces3[o.StartFace + k];
        for (u16 p : f.PointNo)
            if (!point_in_use(p))
                return false;
    }
    for (s32 k = 0; k < o.NumbFaces4; k++) {
        const ObjectFace4 &f = game_object_faces4[o.StartFace4 + k];
        for (u16 p : f.PointNo)
            if (!point_in_use(p))
                return false;
    }
    // An end below the start is an empty range and passes. EndPoint is itself part of the range,
    // and testing both ends covers the points between them.
    return o.EndPoint < o.StartPoint || (point_in_use(o.StartPoint) && point_in_use(o.EndPoint));
}

// The object when it and all its records are in use; else null and one log
// line naming the caller and the object.
const Object *checked_object(s32 object, const char *func)
{
    const Object *p_obj = used_object(object);
    if (p_obj == nullptr) {
        LqErrorLog("KRVN: %s: Object %d outside the %hu in use; no debris\n", func, (int)object, next_object);
        return nullptr;
    }
    if (!object_records_ok(*p_obj)) {
        LqErrorLog("KRVN: %s: Object %d names faces or points outside those in use; no debris\n", func,
            (int)object);
        return nullptr;
    }
    return p_obj;
}

// Turns a point of an object into a world place by shifting it only. The sums are cut to 16 bits,
// the size of a debris corner.
ExFacePoint point_plus(u16 point, s32 ox, s32 oy, s32 oz)
{
    const ObjectPoint &p = game_object_points[point];
    return ExFacePoint{(s16)(p.X + ox), (s16)(p.Y + oy), (s16)(p.Z + oz)};
}

// Where an object's points stand in the world: around a centre, turned by a
// rotation matrix when there is one.
struct ObjectPlace {
    s32 X, Y, Z;
    const LocalMat *Mat;
};

ExFacePoint placed_point(const ObjectPlace &at, u16 point)
{
    if (at.Mat == nullptr)
        return point_plus(point, at.X, at.Y, at.Z);
    const ObjectPoint &p = game_object_points[point];
    // The matrix is fixed point with 16384 as one: the coordinates are doubled and the sum shifted
    // by 15, so an entry of 16384 and an X of 100 give 200 * 16384 >> 15 = 100. The 64-bit
    // products keep the sum from overflowing.
    const s64 x2 = 2 * (s64)p.X, y2 = 2 * (s64)p.Y, z2 = 2 * (s64)p.Z;
    s32 r[3];
    for (s32 k = 0; k < 3; k++)
        r[k] = (s32)((at.Mat->R[k][0] * x2 + at.Mat->R[k][1] * y2 + at.Mat->R[k][2] * z2) >> 15);
    return ExFacePoint{(s16)(at.X + r[0]), (s16)(at.Y + r[1]), (s16)(at.Z + r[2])};
}

// Whether a thing's first object is drawn at the thing's own place, turned
// by the thing's matrix: a vehicle's body, a mounted gun, a rotor. Their
// objects keep the place where the map or the level put them.
TqBool object_drawn_at_thing(const Thing *p_thing)
{
    if (p_thing->Type == TT_VEHICLE)
        return true;
    return p_thing->Type == TT_BUILDING
        && (p_thing->SubType == SubTT_BLD_MGUN || p_thing->SubType == SubTT_BLD_ROTOR);
}

s32 thing_first_object(const Thing *p_thing)
{
    return p_thing->Type == TT_VEHICLE ? p_thing->U.UVehicle.Object : p_thing->U.UObject.Object;
}

// A thing's first object where it is seen now: one drawn at its thing's
// place stands there, any other where the map put it; both turned by the
// thing's matrix. False, with a line, when that matrix is not one in use.
TqBool thing_object_place(const Thing *p_thing, const Object &o, const char *func, ObjectPlace *p_at)
{
    // Vehicles and buildings keep the matrix index in different members of the union, so the type
    // has to be looked at first.
    const u16 m = p_thing->Type == TT_VEHICLE ? p_thing->U.UVehicle.MatrixIndex : p_thing->U.UObject.MatrixIndex;
    if (m >= next_local_mat || m >= LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: Thing %hd matrix %hu not below next_local_mat %hu; no debris\n", func,
            (s16)(p_thing - things), m, next_local_mat);
        return false;
    }
    // Thing positions are fine units and are shifted down to map units, while the object's MapX
    // and MapZ are map units already.
    if (object_drawn_at_thing(p_thing))
        *p_at = ObjectPlace{p_thing->X >> 8, thing_map_height(p_thing).raw(), p_thing->Z >> 8, &local_mats[m]};
    else
        *p_at = ObjectPlace{o.MapX, object_height_base(o).raw(), o.MapZ, &local_mats[m]};
    return true;
}

/******************************************************************************/
// One turn of each debris kind.

void animate_bouncing(u16 i, ExFace &f)
{
    // The turning step comes from the slot number, so neighbouring faces tumble differently and
    // each keeps its own rate: slot 3 gets 64 and 32. The rotation calls at the end use it.
    set_explode_face_rotate_angle((i & 7) * 8 + 40, ((i & 7) + 5) * 4);
    f.Timer--;
    if (f.Timer == 0) {
        free_face(i);
        explode_hooks.bang_new4(f.X * 256, face_height_to_fine(f.Y), f.Z * 256, BANG_FACE_END);
        return;
    }
    f.X = (s16)(f.X + f.VX);
    f.Y = (s16)(f.Y + f.VY);
    f.Z = (s16)(f.Z + f.VZ);
    // A face that crosses the low edge of the map ends at once without a bang.
    if (f.X < 0 || f.Z < 0) {
        free_face(i);
        return;
    }
    const s32 n = face_corner_count(f.Type);
    if (f.VY < 0) {
        // The face bounces on the ground under its centre, in the eighths its
        // corners are drawn in.
        const s32 ground = fine_to_eighths(alt_at_point(f.X, f.Z)).raw();
        // One corner under the ground is enough for a bounce. The test is made only while the face
        // is falling, so a face on its way up is not bounced again.
        TqBool below = false;
        for (s32 k = 0; k < n; k++)
            if (f.Y + f.Points[k].Y < ground)
                below = true;
        if (below) {
            // The last step down is undone and the speed turned round at 200/256 of its size: -50
            // becomes 40, and the gravity below leaves 30 for the next turn.
            f.Y = (s16)(f.Y - f.VY);
            f.VY = (s8)(-((f.VY * 200) >> 8));
            // A negative timer counts away from 0 and would not end the face; its first bounce
            // gives it ten more turns.
            if (f.Timer < 0)
                f.Timer = 10;
        }
    }
    f.VY = (s8)(f.VY - 10);
    for (s32 k = 0; k < n; k++)
        explode_face_point_rotate(&f.Points[k].X, &f.Points[k].Y, &f.Points[k].Z);
}

void make_slab(const ExFace &parent, const ExFacePoint *corners)
{
    // When the pool has no free slot, this piece of the parent is left out.
    const u16 i = explode_face_alloc();
    if (i == 0)
        return;
    ExFace &f = ex_faces[i];
    f.Type = parent.Type;
    f.Texture = parent.Texture;
    f.DrawMode = parent.DrawMode;
    f.Colour = parent.Colour;
    f.VX = parent.VX;
    f.VY = parent.VY;
    f.VZ = parent.VZ;
    f.SpinA = f.SpinB = 0;
    const s32 n = face_corner_count(parent.Type);
    for (s32 k = 0; k < n; k++)
        f.Points[k] = corners[k];
    slab_set_centre(f);
    // Falling slabs do not count their timer down. The 1 only marks the slot as live for
    // animate_explode and draw_explode, which skip a timer of 0.
    f.Timer = 1;
}

ExFacePoint midpoint(const ExFacePoint &p, const ExFacePoint &q)
{
    return ExFacePoint{(s16)((p.X + q.X) >> 1), (s16)((p.Y + q.Y) >> 1), (s16)((p.Z + q.Z) >> 1)};
}

void explode_face_tri_divide_face(const ExFace &f)
{
    const ExFacePoint &a = f.Points[0], &b = f.Points[1], &c = f.Points[2];
    const ExFacePoint ab = midpoint(a, b), bc = midpoint(b, c), ac = midpoint(a, c);
    // Three pieces keep one old corner each and the fourth is the middle triangle. Their edges are
    // half as long as the parent's, so repeated division comes to an end.
    const ExFacePoint parts[4][3] = {{a, ab, ac}, {ab, b, bc}, {bc, c, ac}, {ab, bc, ac}};
    for (const auto &p : parts)
        make_slab(f, p);
}

void explode_face_quad_divide_face(const ExFace &f)
{
    const ExFacePoint &a = f.Points[0], &b = f.Points[1], &c = f.Points[2], &d = f.Points[3];
    // The corners run in rows, not round the edge: a-b and c-d are opposite sides and d lies
    // across from a. The edges are therefore ab, bd, cd and ac, and each piece has to list its
    // corners in the same pattern.
    const ExFacePoint ab = midpoint(a, b), bd = midpoint(b, d), cd = midpoint(c, d), ac = midpoint(a, c);
    // The middle is the mean of the four edge midpoints and is shared by all four pieces, so they
    // start out joined.
    const ExFacePoint m{(s16)((ac.X + cd.X + bd.X + ab.X) >> 2), (s16)((ac.Y + cd.Y + bd.Y + ab.Y) >> 2),
        (s16)((ac.Z + cd.Z + bd.Z + ab.Z) >> 2)};
    const ExFacePoint parts[4][4] = {{a, ab, ac, m}, {ab, b, m, bd}, {m, bd, cd, d}, {ac, m, c, cd}};
    for (const auto &p : parts)
        make_slab(f, p);
}

void slab_final_hit(const ExFace &f, EighthHeight ground)
{
    const ExFacePoint &a = f.Points[0];
    if (f.Type == EXF_FALL_TRI) {
        // A triangle ends with one bang within -31..32 units of its first corner and leaves no
        // crater.
        const s32 z = a.Z + (LqRandomAnyShort() & 63) - 31;
        const s32 x = a.X + (LqRandomAnyShort() & 63) - 31;
        explode_hooks.bang_new4(x * 256, eighths_to_fine(ground), z * 256, BANG_SLAB_HIT);
        return;
    }
    const s32 x = a.X + (LqRandomAnyShort() & 511) - 255;
    const s32 z = a.Z + (LqRandomAnyShort() & 511) - 255;
    explode_hooks.bang_new4(x * 256, eighths_to_fine(ground), z * 256, BANG_SLAB_HIT);
    // The corners of a slab drift by minus VX and VZ, so the crater lies 16 turns of drift further
    // on from the bang.
    const s32 cx = x - f.VX * 16, cz = z - f.VZ * 16;
    // A place off the map gets neither crater nor fire; the first bang has been made by then.
    if (!map_tile_in_range(cx >> 8, cz >> 8))
        return;
    // The mask sets how rare craters are: a mask of 3 lets one landing in four through, a mask of
    // 0 all of them.
    if ((LqRandomAnyShort() & minimum_explode_and) != 0)
        return;
    explode_hooks.quick_crater(cx >> 8, cz >> 8, (u32)minimum_explode_depth);
    explode_hooks.bang_new4(cx * 256, eighths_to_fine(ground), cz * 256, BANG_SLAB_CRATER);
    if ((LqRandomAnyShort() & 7) == 0)
        explode_hooks.FIRE_new(cx * 256, ground, cz * 256, FIRE_KIND_DEBRIS);
}

// A slab still above the ground falls one turn, its corners drifting apart.
void explode_face3_move_above_ground(ExFace &f)
{
    const s32 n = face_corner_count(f.Type);
    for (s32 k = 0; k < n; k++) {
        ExFacePoint &p = f.Points[k];
        // Each corner rolls for itself, so the slab warps as it falls. The higher the corner, the
        // likelier the drift: at Y 512 about half the turns, above 1023 on each turn, at 0 or
        // below not at all.
        if ((s32)(LqRandomAnyShort() & 1023) < p.Y) {
            p.X = (s16)(p.X - f.VX);
            p.Z = (s16)(p.Z - f.VZ);
        }
        p.Y = (s16)(p.Y + f.VY - (LqRandomAnyShort() & 7));
    }
    // Speeding up stops below -119, so the speed gets no lower than -122 this way and stays within
    // its signed byte.
    if (f.VY >= -119)
        f.VY = (s8)(f.VY - 3);
    slab_set_centre(f);
}

void animate_falling(u16 i, ExFace &f)
{
    const s32 n = face_corner_count(f.Type);
    // The ground is read under the first corner only, and all corners are compared with that
    // height.
    const EighthHeight ground = fine_to_eighths(alt_at_point(f.Points[0].X, f.Points[0].Z));
    TqBool above = true;
    for (s32 k = 0; k < n; k++)
        if (EighthHeight(f.Points[k].Y) < ground)
            above = false;
    if (above) {
        explode_face3_move_above_ground(f);
        return;
    }
    const ExFacePoint &a = f.Points[0], &b = f.Points[1], &c = f.Points[2];
    // The size is the length of the two edges from the first corner, summed over the axes: a flat
    // quad of 256 by 256 units measures 512.
    const s32 size = iabs(a.X - b.X) + iabs(a.X - c.X) + iabs(a.Y - b.Y) + iabs(a.Y - c.Y) + iabs(a.Z - b.Z)
        + iabs(a.Z - c.Z);
    if (f.Type == EXF_FALL_TRI) {
        // A grounded triangle of size 400 or more breaks into four, and smaller ones make their
        // final hit. Pieces still touching the ground go through the same test when they are
        // visited, and the others fall on.
        if (size > 399)
            explode_face_tri_divide_face(f);
        else
            slab_final_hit(f, ground);
    } else {
        if (size >= minimum_explode_size)
            explode_face_quad_divide_face(f);
        else
            slab_final_hit(f, ground);
    }
    // The parent is freed only after the division, which reads its corners; freeing it first could
    // hand its slot to one of its own pieces.
    free_face(i);
}

void animate_flying(u16 i, ExFace &f)
{
    // Above EXF_FLY_WAIT_END the timer is a delay and the face hangs where it was made. When the
    // delay ends, one face in 32 sets off a launch bang; the flight itself starts on the next
    // turn.
    if (f.Timer > EXF_FLY_WAIT_END) {
        f.Timer--;
        if (f.Timer == EXF_FLY_WAIT_END && (LqRandomAnyShort() & 31) == 0)
            explode_hooks.bang_new4(f.X * 256, face_height_to_fine(f.Y), f.Z * 256, BANG_FACE_LAUNCH);
        return;
    }
    // The chance of an early end grows as the timer runs down. At a timer of 511 half of the first
    // rolls pass, and then one in 16, which makes one in 32 for that turn.
    const s32 r = LqRandomAnyShort() & 1023;
    if (r > f.Timer && (LqRandomAnyShort() & 15) == 0) {
        free_face(i);
        explode_hooks.bang_new4(f.X * 256, face_height_to_fine(f.Y), f.Z * 256, BANG_FACE_END);
        return;
    }
    set_explode_face_rotate_angle(f.SpinA, f.SpinB);
    f.Timer--;
    f.X = (s16)(f.X + f.VX * 8);
    f.Y = (s16)(f.Y + f.VY * 8);
    f.Z = (s16)(f.Z + f.VZ * 8);
    if (f.X < 0 || f.Z < 0) {
        free_face(i);
        return;
    }
    // A face whose time has run out ends as the chance ending above does,
    // with its bang, and goes back to the free list.
    if (f.Timer == 0) {
        free_face(i);
        explode_hooks.bang_new4(f.X * 256, face_height_to_fine(f.Y), f.Z * 256, BANG_FACE_END);
        return;
    }
    // Drag takes about 1/32 of the speed each turn: 96 becomes 93. The shift rounds down, so a
    // speed of 0..31 stays as it is, while -20 goes to -19 and on towards 0.
    f.VX = (s8)(f.VX - (f.VX >> 5));
    f.VY = (s8)(f.VY - (f.VY >> 5));
    f.VZ = (s8)(f.VZ - (f.VZ >> 5));
    const s32 n = face_corner_count(f.Type);
    for (s32 k = 0; k < n; k++)
        explode_face_point_rotate(&f.Points[k].X, &f.Points[k].Y, &f.Points[k].Z);
}

} // namespace

/******************************************************************************/
// Making debris

void init_object_explode_faces(void)
{
    init_explode_faces();
    dont_bother_with_explode_faces = 1;
}

// Makes a flying triangle with its corners stored as offsets from its centre, which lets it be
// turned in place. Speed, spin and timer are not set here: the caller has to go on to one of the
// explode_face_setup_move functions. Returns 0 when no slot is free.
u16 create_explode_face_tri(const ExFacePoint &a, const ExFacePoint &b, const ExFacePoint &c, u16 texture,
    u16 draw_mode, s32 colour)
{
    const u16 i = explode_face_alloc();
    if (i == 0)
        return 0;
    ExFace &f = ex_faces[i];
    f.Type = EXF_FLY_TRI;
    f.Texture = texture;
    f.DrawMode = draw_mode;
    f.Colour = (u8)colour;
    f.X = (s16)((a.X + b.X + c.X) / 3);
    f.Y = (s16)((a.Y + b.Y + c.Y) / 3);
    f.Z = (s16)((a.Z + b.Z + c.Z) / 3);
    const ExFacePoint *corners[3] = {&a, &b, &c};
    for (s32 k = 0; k < 3; k++)
        f.Points[k] = ExFacePoint{(s16)(corners[k]->X - f.X), (s16)(corners[k]->Y - f.Y), (s16)(corners[k]->Z - f.Z)};
    // A triangle has no fourth corner; clearing it keeps an earlier quad's corner from staying in
    // a reused slot.
    f.Points[3] = ExFacePoint{};
    return i;
}

u16 create_explode_face_quad(const ExFacePoint &a, const ExFacePoint &b, const ExFacePoint &c,
    const ExFacePoint &d, u16 texture, u16 draw_mode, s32 colour)
{
    const u16 i = explode_face_alloc();
    if (i == 0)
        return 0;
    ExFace &f = ex_faces[i];
    f.Type = EXF_FLY_QUAD;
    f.Texture = texture;
    f.DrawMode = draw_mode;
    f.Colour = (u8)colour;
    f.X = (s16)((a.X + b.X + c.X + d.X) / 4);
    f.Y = (s16)((a.Y + b.Y + c.Y + d.Y) / 4);
    f.Z = (s16)((a.Z + b.Z + c.Z + d.Z) / 4);
    const ExFacePoint *corners[4] = {&a, &b, &c, &d};
    for (s32 k = 0; k < 4; k++)
        f.Points[k] = ExFacePoint{(s16)(corners[k]->X - f.X), (s16)(corners[k]->Y - f.Y), (s16)(corners[k]->Z - f.Z)};
    return i;
}

namespace {

void setup_wait_by_distance(ExFace &f)
{
    // The delay is the squared distance in cells divided by 8, plus 2, so faces near the reference
    // point leave first. A face 8 cells off in X and 4 in Z waits (64 + 16) / 8 + 2 = 12 turns.
    const s32 dx = (expl_unkn_cor_x - f.X) >> 8;
    const s32 dz = (expl_unkn_cor_z - f.Z) >> 8;
    f.Timer = (s16)(((dx * dx + dz * dz) >> 3) + EXF_FLY_WAIT_END + 2);
}

} // namespace

void explode_face_setup_move_from_epicenter(u16 face, s32 ox, s32 oy, s32 oz)
{
    (void)oy;
    // Face 0 is what the create functions return when the pool is empty, so their result can be
    // passed on unchecked.
    if (face == 0 || face >= EX_FACES_COUNT)
        return;
    ExFace &f = ex_faces[face];
    f.SpinA = (s8)((LqRandomAnyShort() & 15) - 7);
    f.SpinB = (s8)((LqRandomAnyShort() & 15) - 7);
    // The push grows with the distance from the centre: 320 units away gives a speed of 10, which
    // animate_flying turns into 80 units a turn.
    f.VX = (s8)((f.X - ox) >> 5);
    // The shift leaves only two results: 0 for a roll of 0 or 1, and -1 for the other six.
    f.VY = (s8)((1 - (s32)(LqRandomAnyShort() & 7)) >> 3);
    f.VZ = (s8)((f.Z - oz) >> 5);
    setup_wait_by_distance(f);
}

void explode_face_setup_move_random(u16 face)
{
    if (face == 0 || face >= EX_FACES_COUNT)
        return;
    ExFace &f = ex_faces[face];
    f.SpinA = (s8)((LqRandomAnyShort() & 15) - 7);
    f.SpinB = (s8)((LqRandomAnyShort() & 15) - 7);
    // Each speed is a roll in -3..4, so a floor piece has no common centre to fly from.
    f.VX = (s8)((LqRandomAnyShort() & 7) - 3);
    f.VY = (s8)((LqRandomAnyShort() & 7) - 3);
    f.VZ = (s8)((LqRandomAnyShort() & 7) - 3);
    setup_wait_by_distance(f);
}

namespace {

// Flying debris of every face of an object placed as given, quads first,
// each launched from the place's centre.
s32 placed_object_explode_faces(const Object &o, const ObjectPlace &at)
{
    s32 made = 0;
    for (s32 k = 0; k < o.NumbFaces4; k++) {
        const ObjectFace4 &q = game_object_faces4[o.StartFace4 + k];
        const u16 i = create_explode_face_quad(placed_point(at, q.PointNo[0]), placed_point(at, q.PointNo[1]),
            placed_point(at, q.PointNo[2]), placed_point(at, q.PointNo[3]), q.Texture, q.DrawMode, q.Colour);
        if (i == 0)
            continue;
        explode_face_setup_move_from_epicenter(i, at.X, at.Y, at.Z);
        made++;
    }
    for (s32 k = 0; k < o.NumbFaces; k++) {
        const ObjectFace3 &t = game_object_faces3[o.StartFace + k];
        const u16 i = create_explode_face_tri(placed_point(at, t.PointNo[0]), placed_point(at, t.PointNo[1]),
            placed_point(at, t.PointNo[2]), t.Texture, t.DrawMode, t.Colour);
        if (i == 0)
            continue;
        explode_face_setup_move_from_epicenter(i, at.X, at.Y, at.Z);
        made++;
    }
    return made;
}

} // namespace

s32 object_explode_faces(s32 object)
{
    const Object *p_obj = checked_object(object, __func__);
    if (p_obj == nullptr)
        return 0;
    // There is no matrix here: the points are used as stored, around the object's place on the
    // map. thing_explode_faces takes this path for the ordinary objects of a building.
    return placed_object_explode_faces(*p_obj, ObjectPlace{p_obj->MapX, object_height_base(*p_obj).raw(), p_obj->MapZ, nullptr});
}

s32 thing_explode_faces(Thing *p_thing)
{
    dont_bother_with_explode_faces = 0;
    if (p_thing == nullptr)
        return 0;
    // An object drawn at its thing's place (a vehicle's body, a mounted gun,
    // a rotor) breaks up there, turned as it is drawn; a building's other
    // objects where the map put them. Other kinds keep other fields where a
    // building keeps its objects: no debris.
    if (object_drawn_at_thing(p_thing)) {
        const Object *p_obj = checked_object(thing_first_object(p_thing), __func__);
        ObjectPlace at;
        if (p_obj != nullptr && thing_object_place(p_thing, *p_obj, __func__, &at))
            placed_object_explode_faces(*p_obj, at);
        // The result counts objects, not faces, and is 1 even when a bad record or a full pool
        // left no debris.
        return 1;
    }
    if (p_thing->Type != TT_BUILDING)
        return 0;
    const s32 first = p_thing->U.UObject.Object, count = p_thing->U.UObject.NumbObjects;
    for (s32 k = 0; k < count; k++)
        object_explode_faces(first + k);
    // The count stored in the thing is returned, including objects that checked_object refused.
    return count;
}

void floor_explode_faces(s32 tile_x, s32 tile_z)
{
    dont_bother_with_explode_faces = 0;
    if (game_my_big_map == nullptr || !map_tile_in_range(tile_x, tile_z))
        return;
    MapElement *p_mapel = map_element(tile_x, tile_z);
    // A cell marked as blown gives no second floor piece. The flag is read here but not set.
    if (p_mapel->FloorFlags & MEFF_FloorBlown)
        return;
    const s32 x = tile_x * 256, z = tile_z * 256;
    // Debris heights are in the units the floor and the objects are drawn in.
    auto corner = [](s32 cx, s32 cz) {
        // Each corner takes the height of the ground at its own place, so the piece starts with
        // the slope of the cell it comes from.
        return ExFacePoint{(s16)cx, (s16)fine_to_eighths(alt_at_point((s16)cx, (s16)cz)).raw(), (s16)cz};
    };
    // The corners go row by row, the order in which quads are divided and drawn. Only the low 14
    // bits of the cell's texture word are passed on.
    const u16 i = create_explode_face_quad(corner(x, z), corner(x + 256, z), corner(x, z + 256),
        corner(x + 256, z + 256), p_mapel->Texture & 0x3FFF, 6, 0);
    if (i == 0)
        return;
    explode_face_setup_move_random(i);
}

/******************************************************************************/
// Each turn

void animate_explode(void)
{
    if (dont_bother_with_explode_faces) {
        // With no debris about, the queue is emptied in one call. The bound on k ends the loop
        // after one trip round the ring even if the two positions do not meet.
        for (s32 k = 0; dword_1AA5C8 != dword_1AA5C4 && k < REDO_SCANNER_COUNT; k++) {
            const RedoScanner &e = redo_scanner[dword_1AA5C8 & (REDO_SCANNER_COUNT - 1)];
            explode_hooks.scanner_fill_in_a_little_bit(e.Row1, e.Col1, e.Row2, e.Col2);
            dword_1AA5C8 = (dword_1AA5C8 + 1) & (REDO_SCANNER_COUNT - 1);
        }
        return;
    }
    s32 active = 0;
    // Slot 0 is the no-face value and is skipped. A slab put into a later slot during this pass is
    // still visited in it.
    for (u16 i = 1; i < EX_FACES_COUNT; i++) {
        ExFace &f = ex_faces[i];
        if (f.Timer == 0)
            continue;
        // Faces that end during this pass are counted too, so the flag goes up one pass after the
        // last face is gone.
        active++;
        switch (f.Type) {
        case EXF_BOUNCE_TRI:
        case EXF_BOUNCE_QUAD:
            animate_bouncing(i, f);
            break;
        case EXF_FALL_TRI:
        case EXF_FALL_QUAD:
            animate_falling(i, f);
            break;
        case EXF_FLY_TRI:
        case EXF_FLY_QUAD:
            animate_flying(i, f);
            break;
        default:
            break;
        }
    }
    if (active == 0)
        dont_bother_with_explode_faces = 1;
}

void process_explode(void)
{
    // Switching the animation off also stops the scanner queue, because animate_explode serves
    // both.
    if (ex_face_anim_enabled)
        animate_explode();
}

void draw_explode()
{
    if (dont_bother_with_explode_faces)
        return;
    for (u16 i = 1; i < EX_FACES_COUNT; i++) {
        // A quad needs up to four screen points, so drawing stops for this frame once fewer than
        // four are left.
        if ((u32)next_screen_point + 3 >= screen_points_limit)
            break;
        const ExFace &f = ex_faces[i];
        if (f.Timer == 0 || !area_overlaps_render_area(f.X, f.Z, 2048))
            continue;
        const u16 points = (u16)face_corner_count(f.Type);
        switch (f.Type) {
        case EXF_BOUNCE_TRI:
        case EXF_BOUNCE_QUAD:
            enlist_draw_explode_type1(i, points);
            break;
        case EXF_FALL_TRI:
        case EXF_FALL_QUAD:
            enlist_draw_explode_type3(i, points);
            break;
        case EXF_FLY_TRI:
        case EXF_FLY_QUAD:
            enlist_draw_explode_type5(i, points);
            break;
        default:
            break;
        }
    }
}

/******************************************************************************/
// Exploding objects and buildings

void explode_thing_object(s16 thing)
{
    dont_bother_with_explode_faces = 0;
    Thing *p_thing = thing_in_pool(thing);
    if (p_thing == nullptr)
        return;
    // Only the thing's first object breaks up here, into bouncing faces, and the object's records
    // are left unchanged. Both checks come before the first slot is taken.
    const Object *p_obj = checked_object(thing_first_object(p_thing), __func__);
    ObjectPlace at;
    if (p_obj == nullptr || !thing_object_place(p_thing, *p_obj, __func__, &at))
        return;
    const Object &o = *p_obj;
    const s32 px = at.X, py = at.Y, pz = at.Z;
    auto corner = [&](u16 point) { return placed_point(at, point); };
    auto fill = [&](u16 i, u8 kind, const ExFacePoint *c4, s32 n, u16 texture, u8 draw_mode, s16 colour) {
        ExFace &f = ex_faces[i];
        f.Type = kind;
        f.Texture = texture;
        f.DrawMode = draw_mode;
        f.Colour = (u8)colour;
        s32 sx = 0, sy = 0, sz = 0;
        for (s32 k = 0; k < n; k++) {
            sx += c4[k].X;
            sy += c4[k].Y;
            sz += c4[k].Z;
        }
        // 85/256 stands in for a third: a sum of 768 gives 255, not 256. The offsets are taken
        // from this same centre, so the corners still start exactly where the object had them.
        if (n == 3) {
            f.X = (s16)((sx * 85) >> 8);
            f.Y = (s16)((sy * 85) >> 8);
            f.Z = (s16)((sz * 85) >> 8);
        } else {
            f.X = (s16)(sx >> 2);
            f.Y = (s16)(sy >> 2);
            f.Z = (s16)(sz >> 2);
        }
        for (s32 k = 0; k < 4; k++)
            f.Points[k] = k < n ? ExFacePoint{(s16)(c4[k].X - f.X), (s16)(c4[k].Y - f.Y), (s16)(c4[k].Z - f.Z)}
                                : ExFacePoint{};
        // Faces fly away from the object's centre at an eighth of their distance to it: 80 units
        // off gives 10. The 50 added to VY throws them upwards at first.
        f.VX = (s8)((f.X - px) >> 3);
        f.VZ = (s8)((f.Z - pz) >> 3);
        f.VY = (s8)(((f.Y - py) >> 3) + 50);
        f.SpinA = f.SpinB = 0;
        // The life is 19..50 turns by slot number, so the faces of one object do not all end
        // together.
        f.Timer = (s16)(50 - (i & 31));
    };
    for (s32 k = 0; k < o.NumbFaces; k++) {
        const ObjectFace3 &t = game_object_faces3[o.StartFace + k];
        const u16 i = explode_face_alloc();
        if (i == 0)
            continue;
        const ExFacePoint c3[3] = {corner(t.PointNo[0]), corner(t.PointNo[1]), corner(t.PointNo[2])};
        fill(i, EXF_BOUNCE_TRI, c3, 3, t.Texture, t.DrawMode, t.Colour);
    }
    for (s32 k = 0; k < o.NumbFaces4; k++) {
        const ObjectFace4 &q = game_object_faces4[o.StartFace4 + k];
        const u16 i = explode_face_alloc();
        if (i == 0)
            continue;
        const ExFacePoint c4[4] = {corner(q.PointNo[0]), corner(q.PointNo[1]), corner(q.PointNo[2]),
            corner(q.PointNo[3])};
        fill(i, EXF_BOUNCE_QUAD, c4, 4, q.Texture, q.DrawMode, q.Colour);
    }
}

TqBool sit_on_my_face(s16 face, s16 bldng)
{
    // The building's fields are read without a look at its type, so the caller has to pass a
    // building. A face of 0 means standing on the ground.
    if (face == 0 || bldng <= 0 || bldng >= THINGS_LIMIT)
        return false;
    const Thing *p_bldng = &things[bldng];
    const s32 first = p_bldng->U.UObject.Object;
    for (s32 k = 0; k < p_bldng->U.UObject.NumbObjects; k++) {
        const Object *p_obj = used_object(first + k);
        if (p_obj == nullptr)
            continue;
        // The object's faces run from its first to first + count - 1.
        if (face < 0) {
            // Negative face numbers are quads and positive ones triangles. The value is widened
            // before the sign change, so that -32768 has a positive counterpart.
            const s32 f = -(s32)face;
            if (f >= p_obj->StartFace4 && f < p_obj->StartFace4 + p_obj->NumbFaces4)
                return true;
        } else if (face >= p_obj->StartFace && face < p_obj->StartFace + p_obj->NumbFaces) {
            return true;
        }
    }
    return false;
}

void do_people_on_exploding_building(s16 bldng)
{
    // Brings down everyone who stands on a face of this building. Returning true goes on to the
    // next thing; nobody stops the walk early.
    for_each_used_thing([bldng](s16 i) {
        Thing *p = &things[i];
        if (p->Type != TT_PERSON || (p->Flag & PF_IN_VEHICLE) || p->U.UPerson.OnFace == 0)
            return true;
        if (!sit_on_my_face(p->U.UPerson.OnFace, bldng))
            return true;
        // The person is put on the ground and loses the face before the death call, which
        // therefore finds them at floor level.
        set_thing_fine_y(p, alt_at_point((s16)(p->X >> 8), (s16)(p->Z >> 8)));
        p->U.UPerson.OnFace = 0;
        // People already destroyed are lowered with the rest but not killed again.
        if (p->Flag & PF_DESTROYED)
            return true;
        // Only those who come down on a cell too steep to walk on die; the others carry on from
        // the ground.
        if (game_my_big_map != nullptr && map_coords_in_range(p->X >> 8, p->Z >> 8)
            && (map_element(p->X >> 16, p->Z >> 16)->Flags2 & MEF2_SlopeBlocksWalk)) {
            // The weapons are cleared first, so the death call finds none carried.
            p->U.UPerson.WeaponsCarried = 0;
            explode_hooks.set_person_dead(p, DEATH_KIND_FALL);
        }
        return true;
    });
}

namespace {

// Tells which buildings fall with one next to them. footprint_cells uses the same test the other
// way round: a building of these kinds does not walk its cells, so it neither meets itself there
// nor spreads the collapse.
TqBool building_goes_with_neighbour(u8 subtype)
{
    switch (subtype) {
    case SubTT_BLD_SHUTTLE_LOADER:
    case SubTT_BLD_BEZIER_ROAD:
    case SubTT_BLD_TRAIN_TRACK:
    case SubTT_BLD_TRACK_29:
    case SubTT_BLD_MGUN:
        return true;
    default:
        return false;
    }
}

// Handles one thing on a footprint cell. A nested collapse may take any
// thing of the cell off its chain; the cell's walk passes over it.
void footprint_thing(s16 i, s32 x, AltHeight y, s32 z)
{
    if (i > 0) {
        Thing *p = &things[i];
        if (p->Type == TT_BUILDING) {
            // The destroyed flag keeps a building that covers several cells from being collapsed
            // again from each of them.
            if (!building_goes_with_neighbour(p->SubType) || (p->Flag & BldF_Destroyed))
                return;
            if (p->SubType == SubTT_BLD_MGUN)
                explode_hooks.init_mgun_explode(p);
            else
                explode_hooks.collapse_building(x, y, z, p);
            return;
        }
        if (p->Type == TT_MINE && p->SubType == SubTT_MINE_C_IFF) {
            explode_hooks.bang_new4(p->X, thing_fine_y(p), p->Z, BANG_SENTRY);
            p->State = DEAD;
            p->Flag |= TngF_Destroyed;
            // The mine leaves its cell's chain before its slot is given back.
            delete_node(p);
            explode_hooks.remove_thing(i);
        }
        return;
    }
    SimpleThing *p = &sthings[i];
    // An item with a face number lies on a face and goes with the building; one on the floor, with
    // 0, stays.
    if (p->Type == TT_DROPPED_ITEM && p->U.UEffect.ItemFace != 0) {
        delete_snode(p);
        explode_hooks.remove_sthing(i);
    }
}

// The things on one cell of a falling building's footprint, in the chain's
// order; a thing freed or moved by a nested collapse before its turn is
// passed over.
void footprint_cell_things(MapElement *p_mapel, s32 x, AltHeight y, s32 z, s16 bldng)
{
    const TqBool whole = for_each_thing_on_mapwho(p_mapel->MapwhoHead, EXPLODE_CELL_STEPS_MAX, [&](s16 i) {
        footprint_thing(i, x, y, z);
        return true;
    });
    if (!whole)
        LqErrorLog("KRVN: %s: Building %hd cell walk passed %d steps; cut\n", "explode_thing_building", bldng,
            (int)EXPLODE_CELL_STEPS_MAX);
}

struct Footprint {
    s32 MinX, MinZ, MaxX, MaxZ;
};

// Bounding cells of all points of the building's objects; false when no
// object of it is usable.
TqBool building_footprint(const Thing *p_bldng, Footprint *p_fp)
{
    // The limits start inside out, so the first point sets all four.
    s32 lx = 0x7FFFFFFF, lz = 0x7FFFFFFF, hx = -0x7FFFFFFF, hz = -0x7FFFFFFF;
    TqBool any = false;
    const s32 first = p_bldng->U.UObject.Object;
    for (s32 k = 0; k < p_bldng->U.UObject.NumbObjects; k++) {
        const Object *p_obj = used_object(first + k);
        if (p_obj == nullptr || !object_records_ok(*p_obj))
            continue;
        for (u32 pt = p_obj->StartPoint; pt <= p_obj->EndPoint; pt++) {
            const ObjectPoint &p = game_object_points[pt];
            // The points are taken around the object's map place without turning them.
            const s32 x = p.X + p_obj->MapX, z = p.Z + p_obj->MapZ;
            lx = x < lx ? x : lx;
            hx = x > hx ? x : hx;
            lz = z < lz ? z : lz;
            hz = z > hz ? z : hz;
            any = true;
        }
    }
    if (!any)
        return false;
    auto clamp_cell = [](s32 v) { return v < 0 ? 0 : (v > MAP_TILE_WIDTH - 1 ? MAP_TILE_WIDTH - 1 : v); };
    p_fp->MinX = clamp_cell(lx >> 8);
    // The high side reaches up to a cell further: a highest X of 1000 lies in cell 3 but gives
    // (1000 + 256) >> 8 = 4, while a lowest X of 1000 gives 3. The limits are inclusive and
    // clamped to the map.
    p_fp->MaxX = clamp_cell((hx + 256) >> 8);
    p_fp->MinZ = clamp_cell(lz >> 8);
    p_fp->MaxZ = clamp_cell((hz + 256) >> 8);
    return true;
}

void building_slabs(Thing *p_bldng, s16 bldng)
{
    const TqBool mgun = p_bldng->SubType == SubTT_BLD_MGUN;
    const s32 first = p_bldng->U.UObject.Object;
    for (s32 k = 0; k < p_bldng->U.UObject.NumbObjects; k++) {
        // This comes before the record check, so people get down even from an object that makes no
        // debris. It covers the whole building, so the calls for later objects normally find
        // nobody left.
        if (!mgun)
            do_people_on_exploding_building(bldng);
        const Object *p_obj = checked_object(first + k, "explode_thing_building");
        if (p_obj == nullptr)
            continue;
        const Object &o = *p_obj;
        s32 px, py, pz;
        // A mounted gun breaks up around its own position, with the fine height shifted to
        // eighths; other buildings use the place of each object.
        if (mgun) {
            px = p_bldng->X >> 8;
            py = thing_fine_y(p_bldng).raw() >> 5;
            pz = p_bldng->Z >> 8;
        } else {
            px = o.MapX;
            py = object_height_base(o).raw();
            pz = o.MapZ;
        }
        auto slab = [&](u8 kind, const u16 *point_no, s32 n, u16 texture, u8 draw_mode, s16 colour) {
            // With the pool empty the slab is dropped, but the walkable triangles have been
            // handled by then: the loops below do that before each call.
            const u16 i = explode_face_alloc();
            if (i == 0)
                return;
            ExFace &f = ex_faces[i];
            f.Type = kind;
            f.Texture = texture;
            f.DrawMode = draw_mode;
            f.Colour = (u8)colour;
            s32 sx = 0, sz = 0;
            for (s32 c = 0; c < 4; c++) {
                // A falling slab keeps world places in its corners, and a triangle's unused fourth
                // corner is cleared.
                f.Points[c] = c < n ? point_plus(point_no[c], px, py, pz) : ExFacePoint{};
                if (c < n) {
                    sx += f.Points[c].X;
                    sz += f.Points[c].Z;
                }
            }
            // The move subtracts this speed, so the slabs are drawn in towards the centre: one 512
            // units to the right gets 4 and its corners drift 4 to the left. VY is 1..-6 at the
            // start.
            f.VX = (s8)((sx / n - px) >> 7);
            f.VZ = (s8)((sz / n - pz) >> 7);
            f.VY = (s8)(1 - (s32)(LqRandomAnyShort() & 7));
            f.SpinA = f.SpinB = 0;
            slab_set_centre(f);
            f.Timer = 1;
        };
        for (s32 t = 0; t < o.NumbFaces; t++) {
            ObjectFace3 &f = game_object_faces3[o.StartFace + t];
            // Clearing the flag first means each triangle is made solid once, even if the object
            // is broken up again.
            if (f.Flags & FACE_FLAG_WALKABLE) {
                f.Flags &= (u8)~FACE_FLAG_WALKABLE;
                explode_hooks.make_triangle_solid(f.WalkTri);
            }
            slab(EXF_FALL_TRI, f.PointNo, 3, f.Texture, f.DrawMode, f.Colour);
        }
        for (s32 q = 0; q < o.NumbFaces4; q++) {
            ObjectFace4 &f = game_object_faces4[o.StartFace4 + q];
            if (f.Flags & FACE_FLAG_WALKABLE) {
                f.Flags &= (u8)~FACE_FLAG_WALKABLE;
                // A walkable quad is covered by two triangles of the walking mesh, and both have
                // to be made solid.
                explode_hooks.make_triangle_solid(f.WalkTriB);
                explode_hooks.make_triangle_solid(f.WalkTriA);
            }
            slab(EXF_FALL_QUAD, f.PointNo, 4, f.Texture, f.DrawMode, f.Colour);
        }
    }
}

void footprint_cells(Thing *p_bldng, s16 bldng, const Footprint &fp, s32 x, AltHeight y, s32 z)
{
    const TqBool gate = p_bldng->SubType == SubTT_BLD_GATE;
    const TqBool walk_things = !building_goes_with_neighbour(p_bldng->SubType);
    for (s32 tx = fp.MinX; tx <= fp.MaxX; tx++) {
        for (s32 tz = fp.MinZ; tz <= fp.MaxZ; tz++) {
            MapElement *p_mapel = map_element(tx, tz);
            // Marks from earlier damage are taken off the cell before the building's own are set;
            // only a gate leaves the destroyed-gate bit behind.
            p_mapel->FloorFlags &= (u8)~MEFF_FloorBlown;
            p_mapel->ColumnHead = 0;
            p_mapel->Flags2 &= (u8)~MEF2_DestroyedGate;
            if (gate) {
                p_mapel->Flags2 |= MEF2_DestroyedGate;
                // Nodes locked by this gate are released and lose their gate flag. After the first
                // cell no node names the gate, so later cells change nothing here.
                for (s32 n = 1; game_traffic_nodes != nullptr && n < (s32)next_traffic_node; n++) {
                    TrafficNode &t = game_traffic_nodes[n];
                    if (t.LockThing == bldng) {
                        t.LockThing = 0;
                        t.Flags &= (u16)~TNF_GATE;
                    }
                }
            }
            const s32 cell = tz * MAP_TILE_WIDTH + tx;
            // One call may leave more of the building's vectors in the cell, so it is repeated
            // until it returns 0. The step limit ends the loop if that does not come.
            for (s32 k = 0; k < EXPLODE_CELL_STEPS_MAX && del_thing_vectors_from_mapwho(cell, bldng) != 0; k++) {
            }
            if (walk_things)
                footprint_cell_things(p_mapel, x, y, z, bldng);
        }
    }
}

void queue_scanner_redraw(const Footprint &fp)
{
    // When the ring is full the new area is dropped; the waiting ones are kept.
    if (((dword_1AA5C4 + 1) & (REDO_SCANNER_COUNT - 1)) == dword_1AA5C8)
        return;
    RedoScanner &e = redo_scanner[dword_1AA5C4 & (REDO_SCANNER_COUNT - 1)];
    // Rows come from Z and columns from X, at two scanner steps to a map cell: cell 10 becomes 20.
    // The values are bytes, so cells above 127 would not fit.
    e.Row1 = (u8)(2 * fp.MinZ);
    e.Col1 = (u8)(2 * fp.MinX);
    e.Row2 = (u8)(2 * fp.MaxZ);
    e.Col2 = (u8)(2 * fp.MaxX);
    dword_1AA5C4 = (dword_1AA5C4 + 1) & (REDO_SCANNER_COUNT - 1);
}

void hit_vehicle_near_collapse(Thing *p)
{
    // The vehicle is marked as burning whether or not it survives the damage.
    p->U.UVehicle.TrafficFlags |= VehTF_BURNING;
    s32 damage = VEH_COLLAPSE_DAMAGE;
    if (p->SubType == SubTT_VEH_TANK)
        damage = VEH_COLLAPSE_DAMAGE_TANK;
    else if (p->SubType == SubTT_VEH_MECH)
        damage = VEH_COLLAPSE_DAMAGE_MECH;
    // A tank takes half the common damage and a mech a quarter: a tank with 2000 health is left
    // with 250, where another vehicle would be wrecked.
    p->Health = (s16)(p->Health - damage);
    if (p->Health > 0)
        return;
    p->Flag |= TngF_Destroyed;
    // A mech has its own break-up; other vehicles start to crash and play the wreck sound.
    if (p->SubType == SubTT_VEH_MECH) {
        explode_hooks.init_mech_explode(p);
    } else {
        explode_hooks.start_crashing(p);
        explode_hooks.play_dist_sample(p, SMP_VEHICLE_WRECKED, 127, 64, 100, 0, 1);
    }
}

void hit_surroundings(const Footprint &fp)
{
    // The strength follows the footprint: 4 by 6 cells between the limits give 10 * 512 = 5120.
    // The cap takes over from a sum of 40.
    const s32 strength_raw = ((fp.MaxX - fp.MinX) + (fp.MaxZ - fp.MinZ)) * 512;
    const s32 strength = strength_raw < COLLAPSE_STRENGTH_MAX ? strength_raw : COLLAPSE_STRENGTH_MAX;
    // The middle of the footprint in fine units: half the sum of two cell numbers times 65536 is
    // the sum shifted by 15.
    const s32 cx = (fp.MinX + fp.MaxX) << 15, cz = (fp.MinZ + fp.MaxZ) << 15;
    auto clamp_cell = [](s32 v) { return v < 0 ? 0 : (v > MAP_TILE_WIDTH - 1 ? MAP_TILE_WIDTH - 1 : v); };
    const s32 x0 = clamp_cell(fp.MinX - COLLAPSE_SURROUND_CELLS), x1 = clamp_cell(fp.MaxX + COLLAPSE_SURROUND_CELLS);
    const s32 z0 = clamp_cell(fp.MinZ - COLLAPSE_SURROUND_CELLS), z1 = clamp_cell(fp.MaxZ + COLLAPSE_SURROUND_CELLS);
    // The surround is taken off again to find the lines the distance is measured from; away from
    // the map border these are the footprint's own edges.
    const s32 a = x0 + COLLAPSE_SURROUND_CELLS, b = x1 - COLLAPSE_SURROUND_CELLS;
    const s32 c = z0 + COLLAPSE_SURROUND_CELLS, d = z1 - COLLAPSE_SURROUND_CELLS;
    for (s32 tx = x0; tx <= x1; tx++) {
        for (s32 tz = z0; tz <= z1; tz++) {
            // A mech breaking up leaves the chain: the things behind it are
            // hit all the same.
            for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, EXPLODE_CELL_STEPS_MAX, [&](s16 i) {
                if (i < 0)
                    return true;
                Thing *p = &things[i];
                if (p->Type == TT_PERSON) {
                    // Everyone in the area stops counting as indoors, including those the
                    // shockwave passes by.
                    p->Flag2 &= ~PF2_INDOORS;
                    if (!(p->Flag & PF_DESTROYED) && p->State != PERSON_STATE_BURNING) {
                        // k is the distance in cells to the nearest of the four edge lines, and
                        // the radius passed on grows with it: 3 cells give 3 * 128 + 256 = 640.
                        s32 k = iabs(tx - a);
                        k = iabs(tx - b) < k ? iabs(tx - b) : k;
                        k = iabs(tz - c) < k ? iabs(tz - c) : k;
                        k = iabs(tz - d) < k ? iabs(tz - d) : k;
                        explode_hooks.do_shockwave_person((p->X - cx) >> 8, (p->Z - cz) >> 8, (k << 7) + 256,
                            strength, p, nullptr);
                    }
                } else if (p->Type == TT_VEHICLE) {
                    hit_vehicle_near_collapse(p);
                }
                return true;
            });
        }
    }
}

} // namespace

// Breaks a building up in a fixed order. The slabs come first and need no map; they also let
// people down and make the walkable triangles solid. The footprint's cells are cleared next, then
// the triangulation is called for that area, the scanner redraw is queued, and last the people and
// vehicles around are hit. Without a map or a usable object it ends after the slabs.
void ASM_explode_thing_building(s16 bldng, s32 x, AltHeight y, s32 z)
{
    dont_bother_with_explode_faces = 0;
    Thing *p_bldng = thing_in_pool(bldng);
    if (p_bldng == nullptr)
        return;
    building_slabs(p_bldng, bldng);
    Footprint fp;
    if (game_my_big_map == nullptr || !building_footprint(p_bldng, &fp))
        return;
    footprint_cells(p_bldng, bldng, fp, x, y, z);
    explode_hooks.triangulation_unkn_func_002(fp.MinX, fp.MinZ, fp.MaxX, fp.MaxZ);
    queue_scanner_redraw(fp);
    hit_surroundings(fp);
}

// Collapses the buildings around a blast at map point (x, z). On the station map it only notes the
// camera's position and starts the countdown, and no building is touched.
void do_explode(s32 x, AltHeight y, s32 z)
{
    if (current_map == MAP_ORBITAL_STATION) {
        unkn01_pos_x = engn_xc >> 8;
        unkn01_pos_y = engn_zc >> 8;
        unkn01_downcount = STATION_COUNTDOWN_TURNS;
        return;
    }
    if (game_my_big_map == nullptr)
        return;
    // The area is eight by eight cells, from four below the blast's cell to three above it on both
    // axes. Cells in row or column 0 are left out.
    for (s32 i = -4; i <= 3; i++) {
        for (s32 j = -4; j <= 3; j++) {
            const s32 tx = (x >> 8) + i, tz = (z >> 8) + j;
            if (tx < 1 || tx > MAP_TILE_WIDTH - 1 || tz < 1 || tz > MAP_TILE_HEIGHT - 1)
                continue;
            // A collapse may free or move any thing of the cell: the walk
            // passes over it.
            const TqBool whole = for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, EXPLODE_CELL_STEPS_MAX,
                [&](s16 t) {
                    // Simple things have negative numbers and are passed over, as are buildings
                    // already destroyed. Mounted guns are left alone here; footprint_thing sets
                    // them off when a building falls on their cell.
                    if (t > 0 && things[t].Type == TT_BUILDING && !(things[t].Flag & BldF_Destroyed)
                        && things[t].SubType != SubTT_BLD_MGUN)
                        explode_hooks.collapse_building(x, y, z, &things[t]);
                    return true;
                });
            if (!whole)
                LqErrorLog("KRVN: %s: Cell (%d,%d) walk passed %d steps; cut\n", __func__, (int)tx, (int)tz,
                    (int)EXPLODE_CELL_STEPS_MAX);
        }
    }
}
