// Triangulations of walkable space: the mesh slot records, their triangle and
// point arrays, slot selection, the invariant checker and the map file's mesh
// section.
#pragma once
#include <bit>
#include <cstddef>
#include <span>

#include "lqtypes.h"

static_assert(std::endian::native == std::endian::little, "mesh arrays are used in place as stored (little-endian)");

enum TriangulationLimits {
    TRIANGULATIONS_COUNT = 10,    // mesh slots; slot 0 is the current mesh
    TRIANGULATIONS_STORED = 4,    // slots 0..3 are saved with the map
    TR_INDEX_LIMIT = 32768,       // triangle and point indices are s16
    TR_SECTION_HEADER_SIZE = 8 + TRIANGULATIONS_STORED * 60,
};

// Frame within which mesh points must lie (map units). Meshes reach a little
// past the map (-4096..37376); anything within this frame keeps every side
// test's 64-bit products exact for any pair of fine coordinates.
enum TriangulationFrame {
    TR_FRAME_MIN = -32768,
    TR_FRAME_MAX = 65536,
};

#define POINT_UNALLOCATED_MARK ((s32)0x80000000)

// Bits of `TrTriangle.solid`.
enum TrSolidFlags : u8 {
    TRSOLID_NO_TANKS = 0x01,     // tanks never enter (air mesh border)
    TRSOLID_MADE_SOLID = 0x06,   // destroyed walkable face; both bits set together
    TRSOLID_NO_FLYERS = 0x08,    // flying vehicles never enter (air mesh border)
    TRSOLID_FREE = 255,          // free triangle slot, not a flag combination
};

// Bits of `TrTriangle.enter`.
enum TrEnterFlags : u8 {
    TRENTER_EDGES = 0x07,        // bit e: edge e may be crossed into neighbour[e]
    TRENTER_JUMP = 0x08,         // the jump link may be crossed
    TRENTER_JUMP_EDGE0 = 0x10,   // bit 4 + e: the jump link joins along edge e
    TRENTER_JUMP_EDGES = 0x70,
};

// One triangle; stored in the map file and used in place there, so packed to
// byte alignment.
#pragma pack(push, 1)
struct TrTriangle {
    s16 point[3];      // corner indices into the point array
    s16 neighbour[3];  // triangle across edge i, -1 border; free list link in [0]
    s16 jump;          // triangle joined along one edge by coordinates, -1 none
    u8 solid;
    u8 enter;
};

// One mesh point in map units; y is the map's Z axis. A free point has
// y = POINT_UNALLOCATED_MARK and x = next free point.
struct TrPoint {
    s32 x;
    s32 y;
};
#pragma pack(pop)

KV_RECORD_SIZE(TrTriangle, 16);
KV_RECORD_OFFSET(TrTriangle, point, 0);
KV_RECORD_OFFSET(TrTriangle, neighbour, 6);
KV_RECORD_OFFSET(TrTriangle, jump, 12);
KV_RECORD_OFFSET(TrTriangle, solid, 14);
KV_RECORD_OFFSET(TrTriangle, enter, 15);
KV_RECORD_SIZE(TrPoint, 8);
KV_RECORD_OFFSET(TrPoint, x, 0);
KV_RECORD_OFFSET(TrPoint, y, 4);

// One mesh slot. The two address words keep their 4-byte places as stored;
// the arrays' addresses are in `triangulation_arrays`, entry for entry.
struct Triangulation {
    s32 allocated;
    s32 initialised;
    s32 found_Triangle;   // where the last point location ended, -1 none
    s32 ix_Triangles;     // high-water mark of triangle slots
    s32 count_Triangles;
    s32 free_Triangles;   // free list head, -1 empty
    s32 base_Triangles;
    s32 max_Triangles;    // capacity of the triangle array
    u32 Triangles;        // stored address word, not used in memory
    s32 ix_Points;
    s32 count_Points;
    s32 free_Points;
    s32 base_Points;
    s32 max_Points;
    u32 Points;           // stored address word, not used in memory
};

KV_RECORD_SIZE(Triangulation, 60);
KV_RECORD_OFFSET(Triangulation, allocated, 0);
KV_RECORD_OFFSET(Triangulation, initialised, 4);
KV_RECORD_OFFSET(Triangulation, found_Triangle, 8);
KV_RECORD_OFFSET(Triangulation, ix_Triangles, 12);
KV_RECORD_OFFSET(Triangulation, count_Triangles, 16);
KV_RECORD_OFFSET(Triangulation, free_Triangles, 20);
KV_RECORD_OFFSET(Triangulation, base_Triangles, 24);
KV_RECORD_OFFSET(Triangulation, max_Triangles, 28);
KV_RECORD_OFFSET(Triangulation, Triangles, 32);
KV_RECORD_OFFSET(Triangulation, ix_Points, 36);
KV_RECORD_OFFSET(Triangulation, count_Points, 40);
KV_RECORD_OFFSET(Triangulation, free_Points, 44);
KV_RECORD_OFFSET(Triangulation, base_Points, 48);
KV_RECORD_OFFSET(Triangulation, max_Points, 52);
KV_RECORD_OFFSET(Triangulation, Points, 56);

// The arrays of one slot in memory.
struct TrSlotArrays {
    TrTriangle *Triangles;
    TrPoint *Points;
};

extern Triangulation triangulation[TRIANGULATIONS_COUNT];
extern TrSlotArrays triangulation_arrays[TRIANGULATIONS_COUNT];
// Arrays a slot allocated itself (triangulation_allocate), freed when the
// slot is reset or a map's mesh section is placed; loaded slots own none.
extern TrSlotArrays triangulation_owned[TRIANGULATIONS_COUNT];
extern s32 selected_triangulation_no;
extern s32 triangulation_initied;
extern const s32 MOD3[6];

// Per-triangle marks of the current search generation, shared by the route
// searches and the shorter-diagonal pass; a wrap of the generation clears
// them all.
extern u8 routeTags[TR_INDEX_LIMIT];
extern u8 tag_current;

// Slot 0's records; callers check the index first.
inline TrTriangle *tri_ptr(s32 t)
{
    return &triangulation_arrays[0].Triangles[t];
}
inline TrPoint *point_ptr(s32 p)
{
    return &triangulation_arrays[0].Points[p];
}

void triangulation_select(s32 id);
TqBool tri_is_allocated(s32 index);
s32 Korv_nav_rulesA2B(s32 flags);
extern s32 (*nav_rulesA2B)(s32 flags);

// Empties one slot (no arrays, empty pools); all slots, and marks them initialised.
void triangulation_init_single(s32 slot);
void triangulation_initialize(void);

// Checks a mesh's records and arrays against what point location and the
// route searches rely on. Returns 1 when sound; else 0 with the first fault
// written into `fault`.
TqBool triangulation_check(const Triangulation &rec, std::span<const TrTriangle> tris,
    std::span<const TrPoint> points, char *fault, size_t fault_size);

// The map file's mesh section: selected slot, initialised flag, the records
// of slots 0..3, their triangle arrays, their point arrays. The section's
// length in bytes from its records' capacities, or -1 when the records are
// truncated or a capacity is negative.
s32 triangulation_mesh_section_size(std::span<const u8> bytes);
// Installs slots 0..3 from a mesh section, the arrays used in place inside
// `bytes` (which must outlive the meshes, until the next load). Reads nothing
// past the span. Returns the section's length (where the data after it
// starts) or -1 when it does not fit; then slots 0..3 are left empty.
// A slot whose content fails the checks is logged and left empty.
s32 triangulation_load_mesh_section(std::span<u8> bytes);
