// Map preparation: walk lists, collision vectors and collision columns rebuilt
// from the map's buildings.
#include "mapgen.h"
#include "lqmaths.h"

#include <bit>
#include <cstring>

#include "engine_records.h"
#include "lqlog.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "collision.h"
#include "enginfacq.h"
#include "lvfiles.h"
#include "building.h"
#include "thing.h"
#include "thing_process.h"
#include "trbuild.h"
#include "trgen.h"
#include "triangls.h"
#include "trstate.h"
#include "trwall.h"

namespace {

TqBool object_ok(u32 obj)
{
    return game_objects != nullptr && obj != 0 && obj < game_objects_limit;
}

TqBool point_ok(u32 p)
{
    return game_object_points != nullptr && p < game_object_points_limit;
}

// The face's corner point numbers and object; 0 corners for face 0 or a face,
// object or point outside the arrays.
s32 face_corners(s16 face, u16 *pts, u16 *obj)
{
    s32 n = 0;
    if (face > 0) {
        if (game_object_faces3 == nullptr || (u32)face >= game_object_faces3_limit)
            return 0;
        const ObjectFace3 &f = game_object_faces3[face];
        for (s32 k = 0; k < 3; k++)
            pts[k] = f.PointNo[k];
        *obj = f.Object;
        n = 3;
    } else if (face < 0) {
        if (game_object_faces4 == nullptr || (u32)(-face) >= game_object_faces4_limit)
            return 0;
        const ObjectFace4 &f = game_object_faces4[-face];
        for (s32 k = 0; k < 4; k++)
            pts[k] = f.PointNo[k];
        *obj = f.Object;
        n = 4;
    }
    if (n == 0 || !object_ok(*obj))
        return 0;
    for (s32 k = 0; k < n; k++)
        if (!point_ok(pts[k]))
            return 0;
    return n;
}

u8 face_flags(s16 face)
{
    if (face > 0 && game_object_faces3 != nullptr && (u32)face < game_object_faces3_limit)
        return game_object_faces3[face].Flags;
    if (face < 0 && game_object_faces4 != nullptr && (u32)(-face) < game_object_faces4_limit)
        return game_object_faces4[-face].Flags;
    return 0;
}

// Y of the face normal; 0 (vertical) when the normal is outside the array.
s32 face_normal_y(s16 face)
{
    u16 n = 0;
    if (face > 0)
        n = game_object_faces3[face].FaceNormal;
    else
        n = game_object_faces4[-face].FaceNormal;
    if (game_normals == nullptr || n >= game_normals_limit)
        return 0;
    return game_normals[n].Y;
}

void set_face_walk_header(s16 face, u16 head)
{
    if (face > 0)
        game_object_faces3[face].Dim = head;
    else
        game_object_faces4[-face].Dim = head;
}

u16 face_walk_header(s16 face)
{
    return face > 0 ? game_object_faces3[face].Dim : game_object_faces4[-face].Dim;
}

// Calls visit(thing) for every building on the cell, at most
// MAPGEN_CELL_THINGS things examined.
template <typename Visit>
void for_each_building_on_cell(s32 tx, s32 tz, Visit visit)
{
    if (!map_tile_in_range(tx, tz))
        return;
    for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, MAPGEN_CELL_THINGS, [&](s16 i) {
        if (i > 0 && things[i].Type == TT_BUILDING)
            visit(&things[i]);
        return true;
    });
}

// Cells of the map as bits in row-major order, two words a row. The map-wide
// passes visit only the cells whose list is not empty, which on most maps are
// a few hundred of the 16384, in the order a walk over every cell would.
enum {
    CELL_ROW_WORDS = MAP_TILE_WIDTH / 64,
    CELL_WORDS = MAP_TILES_COUNT / 64,
};
static_assert(MAP_TILE_WIDTH % 64 == 0, "a row of cells is whole words");

struct CellBits {
    u64 w[CELL_WORDS];
};

CellBits building_cells;  // cells with a mapwho chain
CellBits vect_cells;      // cells with a collision list
// Set while generate_map_triangulation holds the marks: the mapwho does not
// change under a generation, nor the collision lists once the vectors are in.
TqBool building_cells_held = false;
TqBool vect_cells_held = false;

// head(cell) gives the cell's list head; a word of 64 cells whose heads are
// all 0 is passed over with one test.
template <typename Head>
void mark_cells(CellBits &cells, Head head)
{
    for (s32 k = 0; k < CELL_WORDS; k++) {
        const MapElement *p_mapel = &game_my_big_map[k * 64];
        u32 any = 0;
        for (s32 b = 0; b < 64; b++)
            any |= head(p_mapel[b]);
        u64 bits = 0;
        if (any != 0)
            for (s32 b = 0; b < 64; b++)
                if (head(p_mapel[b]) != 0)
                    bits |= 1ULL << b;
        cells.w[k] = bits;
    }
}

void mark_building_cells(void)
{
    if (!building_cells_held)
        mark_cells(building_cells, [](const MapElement &m) { return (u32)(u16)m.MapwhoHead; });
}

void mark_vect_cells(void)
{
    if (!vect_cells_held)
        mark_cells(vect_cells, [](const MapElement &m) { return (u32)((u16)m.ColHead & COLVL_NEXT_MASK); });
}

// Calls visit(cell index) for every marked cell from (tx0, tz0) to (tx1, tz1)
// inclusive, row by row; the corners must lie on the map.
template <typename Visit>
void for_each_marked_cell(const CellBits &cells, s32 tx0, s32 tz0, s32 tx1, s32 tz1, Visit visit)
{
    for (s32 tz = tz0; tz <= tz1; tz++) {
        for (s32 k = tx0 >> 6; k <= tx1 >> 6; k++) {
            const s32 lo = tx0 - k * 64 > 0 ? tx0 - k * 64 : 0;
            const s32 hi = tx1 - k * 64 < 63 ? tx1 - k * 64 : 63;
            if (lo > hi)
                continue;
            u64 bits = cells.w[tz * CELL_ROW_WORDS + k] & (~0ULL << lo) & (~0ULL >> (63 - hi));
            while (bits != 0) {
                const s32 b = std::countr_zero(bits);
                bits &= bits - 1;
                visit(tz * MAP_TILE_WIDTH + k * 64 + b);
            }
        }
    }
}

// Calls visit(building) for every building on the map, cell by cell.
template <typename Visit>
void for_each_building_on_map(Visit visit)
{
    mark_building_cells();
    for_each_marked_cell(building_cells, 0, 0, MAP_TILE_WIDTH - 1, MAP_TILE_HEIGHT - 1,
        [&](s32 cell) { for_each_building_on_cell(cell % MAP_TILE_WIDTH, cell / MAP_TILE_WIDTH, visit); });
}

// Calls visit(object index) for each valid object of the building.
template <typename Visit>
void for_each_building_object(const Thing *p_building, Visit visit)
{
    const s32 first = p_building->U.UObject.Object;
    for (s32 k = 0; k < p_building->U.UObject.NumbObjects; k++) {
        const s32 obj = first + k;
        if (obj <= 0 || !object_ok((u32)obj)) {
            LqErrorLog("KRVN: %s: building %d names object %d outside the %u objects\n", "mapgen",
                (int)p_building->SelfIndex, (int)obj, (unsigned)game_objects_limit);
            return;
        }
        visit((u16)obj);
    }
}

// Calls visit(face) for every triangle face, then every quad face (negated),
// of the object that lies inside the face arrays.
template <typename Visit>
void for_each_object_face(const Object &o, Visit visit)
{
    for (s32 k = 0; k < o.NumbFaces; k++) {
        const s32 f = o.StartFace + k;
        if (f <= 0 || (u32)f >= game_object_faces3_limit || f > 0x7FFF)
            break;
        visit((s16)f);
    }
    for (s32 k = 0; k < o.NumbFaces4; k++) {
        const s32 f = o.StartFace4 + k;
        if (f <= 0 || (u32)f >= game_object_faces4_limit || f > 0x7FFF)
            break;
        visit((s16)-f);
    }
}

struct Corner {
    s32 x;
    EighthHeight y;
    s32 z;
};

// A corner near enough the ground for an edge between two such corners to
// be a collision vector: where people step onto the face and off it.
TqBool corner_at_step_height(const Corner &c)
{
    const AltHeight h = eighths_to_alt(c.y);
    const AltHeight g = fine_to_alt(alt_at_point((s16)c.x, (s16)c.z));
    const AltHeight span(MAPGEN_VECT_GROUND_SPAN);
    return (g - span <= h) && (h <= g + span);
}

// The heights of an object's place and of its points, in eighths as the map
// file keeps them: the one reading of `Object.OffsetY` and `ObjectPoint.Y`
// as heights here.
EighthHeight object_eighths_y(const Object &o) { return object_height_base(o); }
EighthHeight point_eighths_y(const ObjectPoint &p) { return EighthHeight(p.Y); }

// Corners of the face in absolute coordinates (object place + point).
s32 face_abs_corners(s16 face, Corner *c)
{
    u16 pts[4], obj;
    s32 n = face_corners(face, pts, &obj);
    const Object &o = game_objects[obj];
    for (s32 k = 0; k < n; k++) {
        const ObjectPoint &p = game_object_points[pts[k]];
        c[k] = Corner{o.MapX + p.X, object_eighths_y(o) + point_eighths_y(p), o.MapZ + p.Z};
    }
    return n;
}

}  // namespace

// Walk lists -------------------------------------------------------------------

void generate_walk_items(void)
{
    reset_all_walk_lists();
    // Every walkable face looks at the cells within its radius: mark the
    // occupied ones once for all of them.
    const TqBool held = building_cells_held;
    mark_building_cells();
    building_cells_held = true;
    for (s32 f = 1; f < next_object_face3 && (u32)f < game_object_faces3_limit; f++)
        if (game_object_faces3[f].Flags & FACE_FLAG_WALKABLE)
            add_walk_items_for_face((s16)f);
    for (s32 f = 1; f < next_object_face4 && (u32)f < game_object_faces4_limit; f++)
        if (game_object_faces4[f].Flags & FACE_FLAG_WALKABLE)
            add_walk_items_for_face((s16)-f);
    building_cells_held = held;
}

u16 prepare_face_for_having_walk_items(s16 face)
{
    u16 head = create_walk_list();
    if (face == 0) {
        if (head != 0)
            destroy_walk_list(head);
        return 0;
    }
    set_face_walk_header(face, head);
    return head;
}

s32 face_to_object_position(s16 face, s32 *x, EighthHeight *y, s32 *z)
{
    u16 pts[4], obj;
    s32 n = face_corners(face, pts, &obj);
    if (n == 0)
        return 0;
    *x = game_objects[obj].MapX;
    *y = object_eighths_y(game_objects[obj]);
    *z = game_objects[obj].MapZ;
    return n;
}

void add_walk_items_for_face(s16 face)
{
    u16 pts[4], obj;
    if (face_corners(face, pts, &obj) == 0)
        return;
    if (prepare_face_for_having_walk_items(face) == 0)
        return;
    s32 x = 0, z = 0;
    EighthHeight y;
    face_to_object_position(face, &x, &y, &z);
    add_walk_items_for_face_things_near(x, y, z, MAPGEN_WALK_RADIUS, face);
}

void add_walk_items_for_face_things_near(s32 x, EighthHeight y, s32 z, s32 radius, s16 face)
{
    (void)y;
    const s32 r = (radius + 127) >> 8;
    const s32 cx = x >> 8, cz = z >> 8;
    // The square of cells around the place, cut to the map.
    const s32 tx0 = cx - r < 0 ? 0 : cx - r, tz0 = cz - r < 0 ? 0 : cz - r;
    const s32 tx1 = cx + r > MAP_TILE_WIDTH - 1 ? MAP_TILE_WIDTH - 1 : cx + r;
    const s32 tz1 = cz + r > MAP_TILE_HEIGHT - 1 ? MAP_TILE_HEIGHT - 1 : cz + r;
    mark_building_cells();
    for_each_marked_cell(building_cells, tx0, tz0, tx1, tz1, [&](s32 cell) {
        for_each_building_on_cell(cell % MAP_TILE_WIDTH, cell / MAP_TILE_WIDTH,
            [&](const Thing *p_building) { add_walk_items_for_face_thing_objects(face, p_building); });
    });
}

void add_walk_items_for_face_thing_objects(s16 face, const Thing *p_building)
{
    for_each_building_object(p_building, [&](u16 obj) { add_walk_items_for_face_object(face, obj); });
}

void add_walk_items_for_face_object(s16 face, u16 object)
{
    Corner fc[4];
    const s32 nf = face_abs_corners(face, fc);
    if (nf == 0 || !object_ok(object))
        return;
    const Object &o = game_objects[object];
    for_each_object_face(o, [&](s16 j) {
        if (j == face || !(face_flags(j) & FACE_FLAG_WALKABLE) || face_normal_y(j) == 0)
            return;
        Corner jc[4];
        const s32 nj = face_abs_corners(j, jc);
        for (s32 a = 0; a < nj; a++) {
            for (s32 b = 0; b < nf; b++) {
                // The heights' difference counts in eighths, as the corners
                // keep them, beside the map units across.
                const s64 dx = jc[a].x - fc[b].x, dy = (jc[a].y - fc[b].y).raw(), dz = jc[a].z - fc[b].z;
                if (dx * dx + dy * dy + dz * dz < MAPGEN_WALK_TOUCH_SQ) {
                    add_face_walk_item(face, j);
                    return;
                }
            }
        }
    });
}

TqBool face_has_walk_item(s16 face, s16 other)
{
    return walk_face_is_in_list(face_walk_header(face), other) != 0;
}

void add_face_walk_item(s16 face, s16 other)
{
    if (!face_has_walk_item(face, other))
        add_walk_face_to_list(face_walk_header(face), other);
}

// Collision vectors -----------------------------------------------------------

void init_collision_vects(void)
{
    if (game_col_vects_list != nullptr)
        for (u32 i = 0; i < game_col_vects_list_limit; i++)
            game_col_vects_list[i].Vect = 0;
    next_col_vect = 1;
    next_vects_list = 1;
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        game_my_big_map[i].ColHead = 0;
}

void generate_collision_vects(void)
{
    for_each_building_on_map([](const Thing *p_building) { add_all_thing_objects_faces_to_col_vect(p_building, 0); });
}

void add_all_thing_objects_faces_to_col_vect(const Thing *p_building, u8 flag)
{
    for_each_building_object(
        p_building, [&](u16 obj) { add_all_object_faces_to_col_vect(p_building->SelfIndex, obj, flag); });
}

void add_all_object_faces_to_col_vect(s16 owner, u16 object, u8 flag)
{
    if (!object_ok(object))
        return;
    const Object &o = game_objects[object];
    for_each_object_face(o, [&](s16 f) {
        if (f > 0)
            add_object_face3_to_col_vect(o.MapX, object_eighths_y(o), o.MapZ, owner, f, flag);
        else
            add_object_face4_to_col_vect(o.MapX, object_eighths_y(o), o.MapZ, owner, f, flag);
    });
}

namespace {

// One collision vector for each ground-level edge among the given corner pairs.
void add_face_edges_to_col_vect(s32 x, EighthHeight y, s32 z, s16 owner, s16 face, u8 flag, const s32 (*edges)[2],
    s32 nedges)
{
    u16 pts[4], obj;
    const s32 n = face_corners(face, pts, &obj);
    if (n == 0)
        return;
    Corner c[4];
    TqBool ground[4];
    for (s32 k = 0; k < n; k++) {
        const ObjectPoint &p = game_object_points[pts[k]];
        c[k] = Corner{x + p.X, y + point_eighths_y(p), z + p.Z};
        ground[k] = corner_at_step_height(c[k]);
    }
    for (s32 e = 0; e < nedges; e++) {
        const s32 a = edges[e][0], b = edges[e][1];
        if (ground[a] && ground[b])
            add_obj_face_to_col_vect(c[a].x, c[a].y, c[a].z, c[b].x, c[b].y, c[b].z, owner, face, flag);
    }
}

const s32 TRIANGLE_EDGES[3][2] = {{0, 1}, {0, 2}, {1, 2}};
const s32 QUAD_EDGES[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};

}  // namespace

void add_object_face3_to_col_vect(s32 x, EighthHeight y, s32 z, s16 owner, s16 face, u8 flag)
{
    add_face_edges_to_col_vect(x, y, z, owner, face, flag, TRIANGLE_EDGES, 3);
}

void add_object_face4_to_col_vect(s32 x, EighthHeight y, s32 z, s16 owner, s16 face, u8 flag)
{
    add_face_edges_to_col_vect(x, y, z, owner, face, flag, QUAD_EDGES, 4);
}

void add_obj_face_to_col_vect(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 owner, s16 face,
    u8 flag)
{
    if (next_vects_list >= game_col_vects_list_limit)
        return;
    const u16 v = new_col_vect(x1, y1, z1, x2, y2, z2, face);
    if (v == 0)
        return;
    // Sample the edge on the ground plane once per map unit, in 1/1024 units.
    const s64 dx = x2 - x1, dz = z2 - z1;
    s64 t = (s64)LqSqrLL((u64)(dx * dx + dz * dz));
    if (t < 1)
        t = 1;
    const s64 sx = dx * 1024 / t, sz = dz * 1024 / t;
    s64 x = (s64)x1 << 10, z = (s64)z1 << 10;
    // What a sample does depends only on its cell, and only the first sample
    // in a cell changes anything: the next ones in the same cell find the
    // vector at its head, or the cell still off the map.
    s32 cell_x = 0, cell_z = 0;
    for (s64 i = 0; i <= t; i++) {
        if (next_vects_list >= game_col_vects_list_limit)
            return;
        const s32 px = (s32)(x >> 10), pz = (s32)(z >> 10);
        if (i == 0 || (px >> 8) != cell_x || (pz >> 8) != cell_z) {
            add_next_col_vect_to_vects_list(px, pz, owner, face, v, flag);
            cell_x = px >> 8;
            cell_z = pz >> 8;
        }
        x += sx;
        z += sz;
    }
}

u16 new_col_vect(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face)
{
    if (game_col_vects == nullptr || next_col_vect >= game_col_vects_limit || next_col_vect == 0xFFFF) {
        LqErrorLog("KRVN: %s: Reached limit of col_vect items\n", "new_col_vect");
        return 0;
    }
    const u16 v = next_col_vect++;
    game_col_vects[v] = ColVect{(s16)x1, (s16)y1.raw(), (s16)z1, (s16)x2, (s16)y2.raw(), (s16)z2, face};
    return v;
}

s32 add_next_col_vect_to_vects_list(s32 x, s32 z, s16 owner, s16 face, u16 vect, u8 flag)
{
    // Only cells of the map: a face reaching past an edge enters nothing there.
    const s32 tx = x >> 8, tz = z >> 8;
    if (x < 0 || z < 0 || !map_tile_in_range(tx, tz))
        return 0;
    MapElement *p_mapel = map_element(tx, tz);
    const u16 head = (u16)p_mapel->ColHead;
    if (head != 0 && head < game_col_vects_list_limit && game_col_vects_list[head].Vect == vect)
        return 1;
    if (game_col_vects_list == nullptr || next_vects_list >= game_col_vects_list_limit || next_vects_list > 0x7FFF)
        return 0;
    const u16 entry = next_vects_list++;
    game_col_vects_list[entry] = ColVectList{vect, (u16)(head & COLVL_NEXT_MASK), owner};
    p_mapel->ColHead = (s16)entry;
    if ((flag & 1) && face != 0)
        p_mapel->Texture |= 0x8000;
    return 1;
}

// Collision columns -----------------------------------------------------------

void clear_mapel_collision_columns(void)
{
    // The top four bits hold the floor's edge pieces; only the column goes.
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        game_my_big_map[i].ColumnHead &= 0xF000;
    next_col_column = 1;
}

void update_mapel_collision_columns(void)
{
    clear_mapel_collision_columns();
    for_each_building_on_map(
        [](const Thing *p_building) { update_mapel_collision_columns_around_thing_objects(p_building, 0); });
}

void update_mapel_collision_columns_around_thing_objects(const Thing *p_building, u8 flag)
{
    for_each_building_object(p_building, [&](u16 obj) { update_mapel_collision_columns_around_object(obj, flag); });
}

void update_mapel_collision_columns_around_object(u16 object, u8 flag)
{
    if (!object_ok(object))
        return;
    const Object &o = game_objects[object];
    for_each_object_face(o, [&](s16 f) {
        update_mapel_collision_columns_around_face(o.MapX, object_eighths_y(o), o.MapZ, f, flag);
    });
}

void update_mapel_collision_columns_around_face(s32 x, EighthHeight y, s32 z, s16 face, u8 flag)
{
    u16 pts[4], obj;
    const s32 n = face_corners(face, pts, &obj);
    if (n == 0)
        return;
    // A quad's corners are kept in the order of its two triangles: (0, 1, 2)
    // and (3, 2, 1), its ring being 0, 1, 3, 2.
    update_mapel_collision_columns_around_triangle(x, y, z, pts[0], pts[1], pts[2], flag);
    if (n == 4)
        update_mapel_collision_columns_around_triangle(x, y, z, pts[3], pts[2], pts[1], flag);
}

namespace {

// The sampling step along an edge: about one sample every 64 units, as a
// divisor of 256.
s32 column_step(const ObjectPoint &a, const ObjectPoint &b)
{
    const s64 dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    s64 m = (s64)LqSqrLL((u64)(dx * dx + dy * dy + dz * dz));
    m = (m >= 64) ? (m >> 6) : 1;
    return divisor_of_a_number_not_greater_than_given_target(256, (s32)(256 / m));
}

}  // namespace

void update_mapel_collision_columns_around_triangle(s32 x, EighthHeight y, s32 z, u16 p0, u16 p1, u16 p2, u8 flag)
{
    (void)flag;
    if (!point_ok(p0) || !point_ok(p1) || !point_ok(p2))
        return;
    const ObjectPoint &P0 = game_object_points[p0], &P1 = game_object_points[p1], &P2 = game_object_points[p2];
    const s32 o = column_step(P0, P1), v = column_step(P0, P2);
    if (o <= 0 || v <= 0) {
        LqErrorLog("KRVN: %s: bad increment\n", "update_mapel_collision_columns_around_triangle");
        return;
    }
    const s32 ax = P1.X - P0.X, ay = P1.Y - P0.Y, az = P1.Z - P0.Z;
    const s32 bx = P2.X - P0.X, by = P2.Y - P0.Y, bz = P2.Z - P0.Z;
    // Only the triangle itself: the samples on P0's two edges whose shares
    // of them sum to at most the whole.
    for (s32 w = 0; w <= 256; w += o) {
        for (s32 s = 0; s + w <= 256; s += v) {
            const s32 px = x + P0.X + (bx * s + ax * w) / 256;
            const EighthHeight py = y + point_eighths_y(P0) + EighthHeight((by * s + ay * w) / 256);
            const s32 pz = z + P0.Z + (bz * s + az * w) / 256;
            const s32 tx = px >> 8, tz = pz >> 8;
            if (tx < 1 || tx > 127 || tz < 1 || tz > 127)
                continue;
            MapElement *p_mapel = map_element(tx, tz);
            // Object heights are in eighths of the ground's altitude unit: a
            // band is 16 altitude units, 128 eighths, above the cell's corner.
            set_mapel_col_columns(p_mapel, (py - alt_to_eighths(cell_alt(p_mapel))).raw() >> 7,
                map_coord_to_collision_qbit_index((s16)(px & 255), (s16)(pz & 255)));
        }
    }
}

s32 divisor_of_a_number_not_greater_than_given_target(s32 n, s32 target)
{
    if (n < 1)
        return -1;
    s32 best = -1;
    s64 best_dist = -1;
    auto consider = [&](s32 c) {
        const s64 d = (target > c) ? (s64)target - c : (s64)c - target;
        if (best_dist < 0 || d < best_dist) {
            best = c;
            best_dist = d;
        }
    };
    const s32 root = (s32)LqSqrLL((u64)n);
    for (s32 i = 1; i <= root; i++) {
        if (n % i != 0)
            continue;
        consider(i);
        if (n / i != i)
            consider(n / i);
    }
    return best;
}

// Walk meshes -----------------------------------------------------------------

u8 *ground_map = nullptr;

namespace {

u8 ground_map_store[MAPGEN_GROUND_MAP_SIZE * MAPGEN_GROUND_MAP_SIZE];

// Neither bit 0x01 nor 0x04: walkable ground. Cells are read only on the
// map; an end at 32768 reads the last cell.
TqBool walkable_ground_at(s32 x, s32 z)
{
    s32 tx = x >> 8, tz = z >> 8;
    tx = tx < 0 ? 0 : (tx > MAP_TILE_WIDTH - 1 ? MAP_TILE_WIDTH - 1 : tx);
    tz = tz < 0 ? 0 : (tz > MAP_TILE_HEIGHT - 1 ? MAP_TILE_HEIGHT - 1 : tz);
    return (map_element(tx, tz)->Flags2 & (MEF2_Unkn01 | MEF2_SlopeBlocksWalk)) == 0;
}

TqBool on_map_line(s32 v)
{
    return v >= 0 && v <= MAP_COORD_WIDTH;
}

template <typename Visit>
void for_each_cell_vect(s32 cell, Visit visit)
{
    u32 e = (u16)game_my_big_map[cell].ColHead & COLVL_NEXT_MASK;
    for (u32 guard = 0; e != 0; guard++) {
        if (e >= game_col_vects_list_limit || guard >= game_col_vects_list_limit) {
            LqErrorLog("KRVN: %s: cell %d list entry %u outside the %u entries\n", "mapgen", (int)cell, (unsigned)e,
                (unsigned)game_col_vects_list_limit);
            return;
        }
        const ColVectList &l = game_col_vects_list[e];
        if (l.Vect != 0 && l.Vect < game_col_vects_limit)
            visit(game_col_vects[l.Vect]);
        e = l.Next & COLVL_NEXT_MASK;
    }
}

void thin_wall_around_face(s32 x, EighthHeight y, s32 z, s16 face, s32 mode, s32 side, const s32 (*edges)[2],
    s32 nedges)
{
    u16 pts[4], obj;
    const s32 n = face_corners(face, pts, &obj);
    if (n == 0)
        return;
    Corner c[4];
    TqBool ground[4], step[4];
    for (s32 k = 0; k < n; k++) {
        const ObjectPoint &p = game_object_points[pts[k]];
        c[k] = Corner{x + p.X, y + point_eighths_y(p), z + p.Z};
        const EighthHeight g = fine_to_eighths(alt_at_point((s16)c[k].x, (s16)c[k].z));
        const EighthHeight span(MAPGEN_WALL_GROUND_SPAN);
        ground[k] = (g - span <= c[k].y) && (c[k].y <= g + span);
        step[k] = corner_at_step_height(c[k]);
    }
    // A walkable face's edge at step height is where people walk onto it and
    // off it: its wall may be crossed both ways, so that the ground beside
    // it and the face's own footprint, which stands for the face in the
    // ground mesh, are joined. Its other edges close the footprint.
    const TqBool walkable = (face_flags(face) & FACE_FLAG_WALKABLE) != 0;
    for (s32 e = 0; e < nedges; e++) {
        const s32 a = edges[e][0], b = edges[e][1];
        const s32 edge_side = (walkable && step[a] && step[b]) ? 1 : side;
        if (ground[a] && ground[b])
            thin_wall_at_line(c[a].x, c[a].y, c[a].z, c[b].x, c[b].y, c[b].z, face, mode, edge_side);
    }
}

}  // namespace

s32 fringe_at_tile(s32 tx, s32 tz)
{
    if (!map_tile_in_range(tx, tz))
        return 0;
    return map_element(tx, tz)->Flags2 & MEF2_SlopeBlocksWalk;
}

void fill_ground_map(u8 *map)
{
    // Two entries a cell each way: a row of cells makes one row of entries,
    // copied to the row below it.
    for (s32 tz = 0; tz < MAP_TILE_HEIGHT; tz++) {
        u8 *row = map + (2 * tz) * MAPGEN_GROUND_MAP_SIZE;
        for (s32 tx = 0; tx < MAP_TILE_WIDTH; tx++)
            row[2 * tx] = row[2 * tx + 1] = (u8)fringe_at_tile(tx, tz);
        std::memcpy(row + MAPGEN_GROUND_MAP_SIZE, row, MAPGEN_GROUND_MAP_SIZE);
    }
}

void generate_ground_map(void)
{
    if (ground_map == nullptr)
        ground_map = ground_map_store;
    fill_ground_map(ground_map);
    triangulate_map(ground_map);
}

s32 face_is_blocking(s16 face)
{
    if (face == 0)
        return 1;
    return (face_flags(face) & 0x10) != 0;
}

s32 unused_func_115(s32 x1, s32 z1, s32 x2, s32 z2)
{
    return ASM_unused_func_115(x1, z1, x2, z2);
}

s32 ASM_unused_func_115(s32 x1, s32 z1, s32 x2, s32 z2)
{
    if (current_map == 11)
        return 1;
    if (walkable_ground_at(x1, z1) || walkable_ground_at(x2, z2))
        return 1;
    if (x1 == x2 && z1 == z2)
        return 0;
    const s32 dx = x2 - x1, dz = z2 - z1;
    const s32 ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
    const s32 M = ax > az ? ax : az, m = ax > az ? az : ax;
    const s32 L = M - (M >> 5) - (M >> 7) + (m >> 2) + (m >> 3) + (m >> 6) + (m >> 7);
    const s32 n = L >> 4;
    if (n == 0)
        return 0;
    const s32 sx = dx / n, sz = dz / n;
    s32 x = x1, z = z1;
    for (s32 i = 0; i <= n; i++) {
        if (walkable_ground_at(x, z))
            return 1;
        x += sx;
        z += sz;
    }
    return 0;
}

s32 thin_wall_at_line(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face, s32 mode, s32 side)
{
    (void)face;
    // The bounds come first: the ground test reads the cells under the ends.
    if (!on_map_line(x1) || !on_map_line(z1) || !on_map_line(x2) || !on_map_line(z2))
        return 0;
    if (unused_func_115(x1, z1, x2, z2) == 0)
        return 0;
    if (mode != 2) {
        // The ends move across the ground only; their heights stay.
        s32 ey1 = y1.raw(), ey2 = y2.raw();
        collide_coords(&x1, &ey1, &z1);
        collide_coords(&x2, &ey2, &z2);
    }
    return thin_wall(x1, z1, x2, z2, side, side);
}

s32 thin_wall_at_line_rm(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face, s32 mode)
{
    return thin_wall_at_line(x1, y1, z1, x2, y2, z2, face, mode, 1);
}

void thin_wall_around_face3(s32 x, EighthHeight y, s32 z, s16 face, s32 mode, s32 side)
{
    thin_wall_around_face(x, y, z, face, mode, side, TRIANGLE_EDGES, 3);
}

void thin_wall_around_face4(s32 x, EighthHeight y, s32 z, s16 face, s32 mode, s32 side)
{
    thin_wall_around_face(x, y, z, face, mode, side, QUAD_EDGES, 4);
}

namespace {

void thin_wall_around_object_sides(u16 object, s32 mode, TqBool crossable)
{
    if (!object_ok(object))
        return;
    const Object &o = game_objects[object];
    for_each_object_face(o, [&](s16 f) {
        const s32 side = crossable ? 1 : face_is_blocking(f);
        if (f > 0)
            thin_wall_around_face3(o.MapX, object_eighths_y(o), o.MapZ, f, mode, side);
        else
            thin_wall_around_face4(o.MapX, object_eighths_y(o), o.MapZ, f, mode, side);
    });
}

}  // namespace

void thin_wall_around_object(u16 object, s32 mode)
{
    thin_wall_around_object_sides(object, mode, false);
}

void thin_wall_around_object_rm(u16 object, s32 mode)
{
    thin_wall_around_object_sides(object, mode, true);
}

void thin_wall_around_thing_objects(const Thing *p_building, s32 mode)
{
    for_each_building_object(p_building, [&](u16 obj) { thin_wall_around_object(obj, mode); });
}

void generate_thin_walls(void)
{
    for_each_building_on_map([](const Thing *p_building) { thin_wall_around_thing_objects(p_building, 0); });
}

void thin_paths_entrance_on_vectlist(s32 cell)
{
    for_each_cell_vect(cell, [](const ColVect &v) {
        insert_point(v.X1, v.Z1);
        insert_point(v.X2, v.Z2);
    });
}

void generate_thin_paths_entrance(void)
{
    mark_vect_cells();
    for_each_marked_cell(vect_cells, 0, 0, MAP_TILE_WIDTH - 1, MAP_TILE_HEIGHT - 1,
        [](s32 cell) { thin_paths_entrance_on_vectlist(cell); });
}

void thin_paths_on_vectlist(s32 cell)
{
    for_each_cell_vect(cell, [](const ColVect &v) {
        if (!face_is_blocking_walk(v.Face))
            make_edge(v.X1, v.Z1, v.X2, v.Z2);
    });
}

void generate_thin_paths(void)
{
    mark_vect_cells();
    for_each_marked_cell(vect_cells, 0, 0, MAP_TILE_WIDTH - 1, MAP_TILE_HEIGHT - 1,
        [](s32 cell) { thin_paths_on_vectlist(cell); });
}

void generate_map_triangulation(void)
{
    mark_building_cells();
    building_cells_held = true;
    init_collision_vects();
    generate_walk_items();
    update_mapel_collision_columns();
    generate_collision_vects();
    generate_ground_map();
    generate_thin_walls();
    mark_vect_cells();
    vect_cells_held = true;
    generate_thin_paths_entrance();
    if (selected_triangulation_no == 1)
        triangulation_clear_enter_into_solid_gnd();
    else
        triangulation_clear_enter_into_solid_air();
    delaunay_step();
    generate_thin_paths();
    building_cells_held = false;
    vect_cells_held = false;
}

namespace {

// The ground-mesh triangle under a face's walk point, -1 when the face has
// no point (`have_point` false) or the point lies on no triangle.
s16 walk_triangle_under(TqBool have_point, s32 x, s32 z)
{
    if (!have_point)
        return -1;
    const s32 t = triangle_findSE8(x * 256, z * 256);
    return (t >= 0 && t <= 0x7FFF) ? (s16)t : (s16)-1;
}

}  // namespace

void set_faces_walk_triangles(void)
{
    for_each_building_on_map([](const Thing *p_building) {
        for_each_building_object(p_building, [](u16 obj) {
            for_each_object_face(game_objects[obj], [](s16 f) {
                const TqBool walkable = (face_flags(f) & FACE_FLAG_WALKABLE) != 0;
                s32 x = 0, z = 0;
                if (f > 0) {
                    const TqBool have = walkable && set_xz_for_tri(f, &x, &z);
                    game_object_faces3[f].WalkTri = walk_triangle_under(have, x, z);
                    return;
                }
                ObjectFace4 &q = game_object_faces4[-f];
                const TqBool have_a = walkable && set_xz_for_quad_unkn03(-f, &x, &z);
                q.WalkTriA = walk_triangle_under(have_a, x, z);
                const TqBool have_b = walkable && set_xz_for_quad210(-f, &x, &z);
                q.WalkTriB = walk_triangle_under(have_b, x, z);
            });
        });
    });
}

s32 prepare_map_dat_to_play(void)
{
    triangulation_initied = 0;
    selected_triangulation_no = -1;
    const s32 ok1 = triangulation_allocate(1, MAPGEN_SLOT_TRIANGLES);
    const s32 ok2 = triangulation_allocate(2, MAPGEN_SLOT_TRIANGLES);
    const s32 slots[2] = {2, 1};
    const s32 ok[2] = {ok2, ok1};
    s32 made = 0;
    for (s32 i = 0; i < 2; i++) {
        if (!ok[i]) {
            LqErrorLog("KRVN: %s: slot %d not allocated, its mesh not generated\n", "prepare_map_dat_to_play",
                (int)slots[i]);
            continue;
        }
        triangulation_select(slots[i]);
        triangulation_clear();
        generate_map_triangulation();
        made++;
    }
    // Slot 1, made last, is the one selected.
    if (ok1)
        set_faces_walk_triangles();
    return made;
}

// Building ranges --------------------------------------------------------------

namespace {

enum { MAPGEN_SAME_TYPE_GUARD = 1000 };

void close_col_vect_run(s16 owner, u32 start, u32 end, TqBool last)
{
    Thing *p_owner = get_thing_safe(owner, TT_BUILDING);
    if (p_owner == nullptr)
        return;
    TngUObject &u = p_owner->U.UObject;
    const s32 len = (s32)(end - start);
    if (last) {
        u.ColListStart = (s16)start;
        u.ColListCount = (s16)len;
    } else if (things[owner].SubType == SubTT_BLD_DOME) {
        const s32 c = len * 5 / 9;
        u.ColListStart = (s16)(end - c);
        u.ColListCount = (s16)c;
    } else {
        u.ColListStart = (s16)end;
        u.ColListCount = 0;
    }
}

}  // namespace

void reset_things_col_vect_range(void)
{
    s16 i = get_thing_same_type_head(TT_BUILDING, 0);
    for (u32 k = 0; i > 0 && i < THINGS_LIMIT; k++) {
        if (k > MAPGEN_SAME_TYPE_GUARD) {
            LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", "reset_things_col_vect_range");
            break;
        }
        things[i].U.UObject.ColListStart = 0;
        things[i].U.UObject.ColListCount = 0;
        i = things[i].SameTypeNext;
    }
    if (game_col_vects_list == nullptr)
        return;
    const u32 end = next_vects_list < game_col_vects_list_limit ? next_vects_list : game_col_vects_list_limit;
    u32 start = 0;
    for (u32 e = 1; e < end; e++) {
        if (game_col_vects_list[e].Owner != game_col_vects_list[start].Owner) {
            close_col_vect_run(game_col_vects_list[start].Owner, start, e, false);
            start = e;
        }
    }
    if (end > 0)
        close_col_vect_run(game_col_vects_list[start].Owner, start, end, true);
}
