// libFuzzer target for the map generation: a small map made from the input
// (slope-blocked and raised cells, a few buildings of one to three objects
// whose faces lie at or near the ground within a few cells of their places,
// some reaching off the map; see
// fuzz_mapgen_input.h) goes through the whole preparation: walk lists,
// collision vectors and columns, then both walk meshes. Every slot must pass
// the mesh checker; a fault aborts and a hang shows as a time-out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision.h"
#include "engine_records.h"
#include "fuzz_mapgen_input.h"
#include "lvfiles.h"
#include "map.h"
#include "mapgen.h"
#include "memory_table.h"
#include "thing.h"
#include "trgen.h"
#include "trstate.h"

namespace {

std::vector<u8> heap(292228);
// These buffers outlive each input; the game's global pointers are aimed at them again for every
// run, so their sizes must stay fixed while a run is going on.
std::vector<MapElement> cells(MAP_TILES_COUNT);
// The sizes here and in the next four arrays cover the largest input, plus one entry because
// numbering starts at 1: 8 buildings of 3 objects give 25, and 16 faces of 4 corners on each of
// those give 1537 points.
std::vector<Object> objects(FZ_MAPGEN_BUILDINGS * FZ_MAPGEN_OBJECTS + 1);
std::vector<ObjectPoint> points(FZ_MAPGEN_BUILDINGS * FZ_MAPGEN_OBJECTS * FZ_MAPGEN_FACES * 4 + 1);
std::vector<ObjectFace3> faces3(FZ_MAPGEN_BUILDINGS * FZ_MAPGEN_OBJECTS * FZ_MAPGEN_FACES + 1);
std::vector<ObjectFace4> faces4(FZ_MAPGEN_BUILDINGS * FZ_MAPGEN_OBJECTS * FZ_MAPGEN_FACES + 1);
std::vector<Normal> normals(FZ_MAPGEN_BUILDINGS * FZ_MAPGEN_OBJECTS * FZ_MAPGEN_FACES + 1);
std::vector<ColVect> vects(4000);
std::vector<ColVectList> vlist(30000);
std::vector<ColColumn> columns(4000);
std::vector<WalkHeader> wheads(1000);
std::vector<s16> witems(8000);

// The reads don't check bounds themselves, so a caller must ask more() for the full byte count
// first. That also keeps pos at or below size, without which the unsigned subtraction in more()
// would wrap.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool more(size_t n) const { return size - pos >= n; }
    uint8_t u8v() { return data[pos++]; }
    uint16_t u16v()
    {
        uint16_t v = (uint16_t)(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    int16_t s16v() { return (int16_t)u16v(); }
};

// Only the map cells are wiped here. Objects, points, faces and normals keep old contents past the
// reset counters, and are overwritten as they are taken.
void set_up_world()
{
    game_user_heap = heap.data();
    init_things();
    std::fill(cells.begin(), cells.end(), MapElement{});
    game_my_big_map = cells.data();
    game_objects = objects.data();
    game_objects_limit = (u32)objects.size();
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_object_faces3 = faces3.data();
    game_object_faces3_limit = (u32)faces3.size();
    game_object_faces4 = faces4.data();
    game_object_faces4_limit = (u32)faces4.size();
    game_normals = normals.data();
    game_normals_limit = (u32)normals.size();
    game_col_vects = vects.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list = vlist.data();
    game_col_vects_list_limit = (u32)vlist.size();
    game_col_columns = columns.data();
    game_col_columns_limit = (u32)columns.size();
    game_walk_headers = wheads.data();
    game_walk_items = witems.data();
    // The walk arrays get no limit variable like those above; their capacities are given through
    // the memory table entries.
    mem_game[MemG_WALK_HEADERS].N = (u32)wheads.size();
    mem_game[MemG_WALK_ITEMS].N = (u32)witems.size();
    next_object = next_object_point = next_object_face3 = next_object_face4 = 1;
    next_normal = 1;
}

// The face normal across three corners, scaled down to stay in 32 bits.
u16 add_normal(const ObjectPoint &a, const ObjectPoint &b, const ObjectPoint &c)
{
    // The shift rounds down, so small faces keep only a sign: corners (0,0,0), (128,0,0),
    // (128,0,128) give Y = -16384 >> 16 = -1, and the same face with the opposite winding gives 0.
    const s64 ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
    const s64 vx = c.X - b.X, vy = c.Y - b.Y, vz = c.Z - b.Z;
    Normal n{};
    n.X = (s32)((uy * vz - uz * vy) >> 16);
    n.Y = (s32)((uz * vx - ux * vz) >> 16);
    n.Z = (s32)((ux * vy - uy * vx) >> 16);
    normals[next_normal] = n;
    return next_normal++;
}

// A corner's offset from its object's place, kept within the reach given;
// offsets already within it are kept as they are.
s16 corner_offset(int16_t v, int reach) { return (s16)(v % (reach + 1)); }

// The counters move only once the whole face is known to be present, so a cut-off face leaves no
// stray points. Its kind byte is still consumed, and the caller's next try reads on from there.
void read_face(Reader &r, u16 obj)
{
    if (!r.more(1))
        return;
    const uint8_t kind = r.u8v();
    const int n = (kind & FZ_MAPGEN_QUAD) ? 4 : 3;
    if (!r.more((size_t)n * 6))
        return;
    u16 pts[4];
    for (int k = 0; k < n; k++) {
        ObjectPoint p{};
        // The remainder keeps the sign of its left side: with a reach of 768, 1000 becomes 231 and
        // -1000 becomes -231.
        p.X = corner_offset(r.s16v(), FZ_MAPGEN_FACE_REACH);
        p.Y = corner_offset(r.s16v(), FZ_MAPGEN_HEIGHT_REACH);
        p.Z = corner_offset(r.s16v(), FZ_MAPGEN_FACE_REACH);
        // Faces refer to points by their index in the shared array, not by a position within the
        // object.
        pts[k] = (u16)next_object_point;
        points[next_object_point++] = p;
    }
    const u8 flags = (u8)(((kind & FZ_MAPGEN_WALKABLE) ? FACE_FLAG_WALKABLE : 0) | ((kind & FZ_MAPGEN_BLOCKING) ? 0x10 : 0));
    // Only the first three corners count, so a quad whose fourth corner is off their plane still
    // gets the normal of that triangle.
    const u16 normal = add_normal(points[pts[0]], points[pts[1]], points[pts[2]]);
    Object &o = objects[obj];
    if (n == 4) {
        if (o.NumbFaces4 == 0)
            o.StartFace4 = next_object_face4;
        ObjectFace4 &f = faces4[next_object_face4++];
        f = ObjectFace4{};
        std::memcpy(f.PointNo, pts, sizeof(f.PointNo));
        f.Flags = flags;
        f.Object = obj;
        f.FaceNormal = normal;
        o.NumbFaces4++;
    } else {
        if (o.NumbFaces == 0)
            o.StartFace = next_object_face3;
        ObjectFace3 &f = faces3[next_object_face3++];
        f = ObjectFace3{};
        std::memcpy(f.PointNo, pts, 3 * sizeof(u16));
        f.Flags = flags;
        f.Object = obj;
        f.FaceNormal = normal;
        o.NumbFaces++;
    }
}

// Each kind of face has its own array, so an object's quads and its
// triangles each form one run.
void read_building(Reader &r)
{
    if (!r.more(1))
        return;
    const int nobj = 1 + r.u8v() % FZ_MAPGEN_OBJECTS;
    const u16 first = (u16)next_object;
    // Seven bytes are the fixed part of an object: x, z, height and face count.
    for (int k = 0; k < nobj && r.more(7); k++) {
        const u16 obj = (u16)next_object++;
        Object &o = objects[obj];
        // The reset matters beyond tidiness: read_face sets the start of a run only while the face
        // count is 0, so a count left from an earlier input would keep a stale start.
        o = Object{};
        // The result runs from -2048 to 32767, which just fits in an s16.
        o.MapX = (s16)((s32)(r.u16v() % FZ_MAPGEN_PLACE_SPAN) - FZ_MAPGEN_PLACE_OFFSET);
        o.MapZ = (s16)((s32)(r.u16v() % FZ_MAPGEN_PLACE_SPAN) - FZ_MAPGEN_PLACE_OFFSET);
        set_object_offset_y_stored(o, r.s16v());
        o.StartPoint = (u16)next_object_point;
        const int nfaces = r.u8v() % (FZ_MAPGEN_FACES + 1);
        for (int f = 0; f < nfaces; f++)
            read_face(r, obj);
        // The end is inclusive, so an object without faces has an end one below its start.
        o.EndPoint = (u16)(next_object_point - 1);
    }
    const u16 nmade = (u16)(next_object - first);
    if (nmade == 0)
        return;
    const s16 t = get_new_thing();
    if (t == 0)
        return;
    Thing &b = things[t];
    b.Type = TT_BUILDING;
    b.SubType = 1;
    // The thing is held on the map even if its first object lies outside; the object itself keeps
    // its unclamped place. The shift then adds eight fraction bits.
    const s32 x = std::clamp<s32>(objects[first].MapX, 0, MAP_COORD_WIDTH - 1);
    const s32 z = std::clamp<s32>(objects[first].MapZ, 0, MAP_COORD_HEIGHT - 1);
    b.X = x << 8;
    b.Z = z << 8;
    b.U.UObject.Object = (s16)first;
    b.U.UObject.NumbObjects = (u8)nmade;
    b.MapwhoPrev = b.MapwhoNext = 0;
    add_node_thing(t);
}

// The slot has to be selected first, as the checker works on the current one.
void check_or_die(s32 slot)
{
    triangulation_select(slot);
    if (triangulation_check_current("fuzz_mapgen") != 1) {
        std::fprintf(stderr, "slot %d unsound after the generation\n", (int)slot);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    set_up_world();
    Reader r{data, size};
    current_map = (r.u8v() & 1) ? 11 : 1;
    if (r.more(1)) {
        const int n = r.u8v() % (FZ_MAPGEN_CELLS + 1);
        for (int i = 0; i < n && r.more(4); i++) {
            const s32 x = r.u8v() & 127, z = r.u8v() & 127;
            // Masking to 127 keeps the index at or below 127 * 128 + 127 = 16383. A cell named
            // twice keeps the later values.
            MapElement &c = cells[(size_t)(z * 128 + x)];
            c.Flags2 = (u8)(r.u8v() & (MEF2_Unkn01 | MEF2_SlopeBlocksWalk));
            // Heights run from 0 to 255 * 8 = 2040.
            c.Alt = (s16)(r.u8v() * 8);
        }
    }
    if (r.more(1)) {
        const int n = r.u8v() % (FZ_MAPGEN_BUILDINGS + 1);
        for (int i = 0; i < n; i++)
            read_building(r);
    }
    // Any other result skips the mesh checks, and the input ends without a fault.
    if (prepare_map_dat_to_play() == 2) {
        check_or_die(2);
        check_or_die(1);
    }
    // The meshes, the selection and the map number are global, so they are put back before the
    // next input runs in the same process.
    triangulation_initialize();
    selected_triangulation_no = -1;
    current_map = 0;
    return 0;
}
