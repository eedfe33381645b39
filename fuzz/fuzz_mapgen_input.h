// The input of the map generation fuzz target, shared with its seed writer:
//   u8 mode            bit 0: the map is map 11 (every ground edge a wall)
//   u8 cells           at most FZ_MAPGEN_CELLS cells follow, each:
//     u8 x, u8 z       (taken & 127)
//     u8 flags2        (bits 0x01 and 0x04 kept)
//     u8 alt           the cell's height / 8
//   u8 buildings       at most FZ_MAPGEN_BUILDINGS follow, each:
//     u8 objects       1 .. FZ_MAPGEN_OBJECTS, each:
//       u16 x, u16 z   place, (v % 34816) - 2048: some places lie off the map
//       s16 y          height base
//       u8 faces       at most FZ_MAPGEN_FACES, each:
//         u8 kind      bit 0 quad (else triangle), bit 1 walkable, bit 2 blocking
//         corners      3 or 4 of s16 dx, s16 y, s16 dz, in the drawer's order;
//                      dx and dz beyond FZ_MAPGEN_FACE_REACH and y beyond
//                      FZ_MAPGEN_HEIGHT_REACH are folded back into it
//                      (v % (reach + 1)), so faces span a few cells each way:
//                      the collision columns sample a face more finely the
//                      longer its edges, down to every map unit, and faces
//                      across the map or walls tens of thousands of units
//                      high took most of the target's time; the reaches are
//                      those of the largest faces of the sample's buildings
//                      (the seeds); an input of the largest walls runs in
//                      less than half the time it took at four and eight
//                      cells
// Values are little-endian; a short input ends where it ends.
#pragma once
#include <cstdint>

enum FzMapgenLimits {
    FZ_MAPGEN_CELLS = 64,
    FZ_MAPGEN_BUILDINGS = 8,
    FZ_MAPGEN_OBJECTS = 3,
    FZ_MAPGEN_FACES = 16,
    FZ_MAPGEN_PLACE_SPAN = 34816,
    FZ_MAPGEN_PLACE_OFFSET = 2048,
    FZ_MAPGEN_FACE_REACH = 768,  // three cells either way of the object's place
    FZ_MAPGEN_HEIGHT_REACH = 1536,  // six cells above or below the object's base
};

enum FzMapgenKind : uint8_t {
    FZ_MAPGEN_QUAD = 0x01,
    FZ_MAPGEN_WALKABLE = 0x02,
    FZ_MAPGEN_BLOCKING = 0x04,
};
