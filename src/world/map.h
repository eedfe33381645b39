// The map grid: 128 by 128 `MapElement` cells, the per-cell chains of things
// (mapwho), ground heights, the walking slope rule, collision columns, the
// square search spiral, distance helpers and the game's arc tangent.
#pragma once
#include <cstddef>
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

enum MapLimits {
    MAP_TILE_WIDTH = 128,
    MAP_TILE_HEIGHT = 128,
    MAP_TILES_COUNT = MAP_TILE_WIDTH * MAP_TILE_HEIGHT,
    MAP_COORD_WIDTH = 32768,   // map coordinates run 0 to 32767
    MAP_COORD_HEIGHT = 32768,
    MAP_COORD_MAX = MAP_COORD_WIDTH - 1,   // the map's last coordinate along X and Z
    SPIRAL_STEPS_COUNT = 1700,
    SPIRAL_DIST_TILES_COUNT = 128,
};

// Bits of `MapElement.Flags2`.
enum MapElementFlags2 : u8 {
    MEF2_Unkn01 = 0x01,
    MEF2_Unkn02 = 0x02,
    MEF2_SlopeBlocksWalk = 0x04,
    MEF2_DestroyedGate = 0x08,
};

// Bits of `MapElement.FloorFlags`: how the floor drawer draws the cell.
enum MapElementFloorFlags : u8 {
    MEFF_FullBright = 0x01,    // all four corners fully lit
    MEFF_TileFlag2 = 0x08,     // gives the tile its flag 2
    MEFF_Wobble = 0x10,        // the corner point wobbles (a water surface)
    MEFF_Ghost = 0x20,         // a textured tile drawn see-through
    MEFF_Waft = 0x40,          // the corner point wafts up and down
    MEFF_FloorBlown = 0x80,    // hidden: the cell's floor has been blown into debris, or is never seen
};

// One map cell; map files store cells in this layout.
struct MapElement {
    u16 Texture;     // floor texture in the low 14 bits
    s16 QLightHead;
    u8 Ambient;
    u8 FloorFlags;   // how the floor is drawn (`MapElementFloorFlags`)
    s16 Alt;         // ground altitude of the cell's lowest corner
    s16 MapwhoHead;  // first thing on the cell: >0 Thing, <0 SimpleThing
    s16 ColHead;     // first collision-vector list entry
    s16 Shade;
    u8 Flags;        // region number: cells of one non-zero value see and reach each other in a straight line
    u8 Flags2;
    u16 ColumnHead;  // collision column in the low 12 bits, 0 none
};

KV_RECORD_SIZE(MapElement, 18);
KV_RECORD_OFFSET(MapElement, Texture, 0);
KV_RECORD_OFFSET(MapElement, QLightHead, 2);
KV_RECORD_OFFSET(MapElement, Ambient, 4);
KV_RECORD_OFFSET(MapElement, FloorFlags, 5);
KV_RECORD_OFFSET(MapElement, Alt, 6);
KV_RECORD_OFFSET(MapElement, MapwhoHead, 8);
KV_RECORD_OFFSET(MapElement, ColHead, 10);
KV_RECORD_OFFSET(MapElement, Shade, 12);
KV_RECORD_OFFSET(MapElement, Flags, 14);
KV_RECORD_OFFSET(MapElement, Flags2, 15);
KV_RECORD_OFFSET(MapElement, ColumnHead, 16);

// One collision column: a mask of solid height bands per quarter of a cell.
// Used in place inside loaded map images, so packed to byte alignment.
#pragma pack(push, 1)
struct ColColumn {
    u32 QBits[4];
};
#pragma pack(pop)
KV_RECORD_SIZE(ColColumn, 16);
static_assert(alignof(ColColumn) == 1);

// One collision vector: a wall segment with heights at both ends.
struct ColVect {
    s16 X1;
    s16 Y1;
    s16 Z1;
    s16 X2;
    s16 Y2;
    s16 Z2;
    s16 Face;  // map vectors: the face (>0 triangle, <0 quad); run-time ones: the owner; free ones: next free
};
KV_RECORD_SIZE(ColVect, 14);
KV_RECORD_OFFSET(ColVect, X1, 0);
KV_RECORD_OFFSET(ColVect, Y1, 2);
KV_RECORD_OFFSET(ColVect, Z1, 4);
KV_RECORD_OFFSET(ColVect, X2, 6);
KV_RECORD_OFFSET(ColVect, Y2, 8);
KV_RECORD_OFFSET(ColVect, Z2, 10);
KV_RECORD_OFFSET(ColVect, Face, 12);

// One entry of a cell's list of collision vectors.
struct ColVectList {
    u16 Vect;
    u16 Next;   // low 15 bits the next entry (or next free one), bit 15 switched off
    s16 Owner;  // map vectors: the building owning it; run-time ones: the owner given
};
KV_RECORD_SIZE(ColVectList, 6);
KV_RECORD_OFFSET(ColVectList, Vect, 0);
KV_RECORD_OFFSET(ColVectList, Next, 2);
KV_RECORD_OFFSET(ColVectList, Owner, 4);

enum ColVectListBits : u16 {
    COLVL_NEXT_MASK = 0x7FFF,
    COLVL_SWITCHED_OFF = 0x8000,
};

// The head of a face's walk list: `Count` face numbers in `game_walk_items`
// from `StartItem` on (>0 triangle, <0 quad).
struct WalkHeader {
    u16 Count;
    u16 StartItem;
};
KV_RECORD_SIZE(WalkHeader, 4);
KV_RECORD_OFFSET(WalkHeader, Count, 0);
KV_RECORD_OFFSET(WalkHeader, StartItem, 2);

// One entry of the search spiral: the cell offset from the starting cell.
struct MapOffset {
    s8 v;      // DirZ
    s8 h;      // DirX
    s16 both;  // DirZ * 128 + DirX
};
KV_RECORD_SIZE(MapOffset, 4);

// The grid and the collision columns live in the engine memory; the memory
// table points these at their arrays.
extern MapElement *game_my_big_map;
extern ColColumn *game_col_columns;
extern u16 next_col_column;
// Number of records available in `game_col_columns` (the memory table's count).
extern u32 game_col_columns_limit;
// Fill marks of the walk lists (entry 0 of each is not used).
extern u16 next_walk_header;
extern u16 next_walk_item;

extern MapOffset spiral_step[SPIRAL_STEPS_COUNT];
extern u16 dist_tiles_to_spiral_step[SPIRAL_DIST_TILES_COUNT];
extern s32 spiral_dist_tiles_limit;
extern const u16 arctan_table[257];

inline TqBool map_tile_in_range(s32 tile_x, s32 tile_z)
{
    return (tile_x >= 0) && (tile_x < MAP_TILE_WIDTH) && (tile_z >= 0) && (tile_z < MAP_TILE_HEIGHT);
}
inline TqBool map_coords_in_range(s32 x, s32 z)
{
    return (x >= 0) && (x < MAP_COORD_WIDTH) && (z >= 0) && (z < MAP_COORD_HEIGHT);
}
// The cell at (tile_x, tile_z); callers check the range first.
inline MapElement *map_element(s32 tile_x, s32 tile_z)
{
    return &game_my_big_map[tile_z * MAP_TILE_WIDTH + tile_x];
}

// A cell's ground altitude: the one reading of `Alt` as a height.
inline AltHeight cell_alt(const MapElement *p_mapel) { return AltHeight(p_mapel->Alt); }

// The crater edge piece laid over a cell (0 none, 1..12), kept in the top
// four bits of `ColumnHead` above the collision column index. The craters
// write it and the floor drawing reads it through these two.
inline u8 map_element_edge_piece(const MapElement *p_mapel) { return (u8)(p_mapel->ColumnHead >> 12); }
inline void map_element_set_edge_piece(MapElement *p_mapel, u8 piece)
{
    p_mapel->ColumnHead = (u16)((p_mapel->ColumnHead & 0x0FFF) | ((piece & 0xF) << 12));
}
// The cell's collision column index, 0 none (the edge piece left out).
inline u16 map_element_column(const MapElement *p_mapel) { return (u16)(p_mapel->ColumnHead & 0x0FFF); }

// Mapwho.
void add_node_thing(s16 tng_idx);
void add_node_sthing(s16 tng_idx);
void delete_node(Thing *p_thing);
void delete_snode(SimpleThing *p_sthing);
// `y` is the height in the unit the thing's kind keeps in its `Y` (fine for
// most, eightfold for a building or a vehicle in its flying turn).
void move_mapwho(Thing *p_thing, s32 x, s32 y, s32 z);
// `y` in the unit the simple thing's kind keeps (eighths for a fire).
void move_smapwho(SimpleThing *p_sthing, s32 *x, s32 y, s32 *z);
TqBool on_mapwho(const Thing *p_thing);
void clear_mapwho_on_whole_map(void);
s16 get_mapwho_thing_index(s16 tile_x, s16 tile_z);

// Cells and ground.
TqBool map_coords_limit(s16 *x_out, s16 *y_out, s16 *z_out, s32 x, s32 y, s32 z);
u16 floor_texture_at_point(s16 x, s16 z);
TqBool map_floor_is_water(s16 x, s16 z);
TqBool map_floor_is_sludge(s16 x, s16 z);
TqBool floor_texture_is_fluid(u16 texture);
FineHeight alt_at_point(s16 x, s16 z);
Fine8Height alt_at_point_under_height(s16 x, s16 z, FineHeight h);
AltHeight alt_change_at_tile(s16 tile_x, s16 tile_z, s32 *out);
u16 count_tiles_around_steeper_than(s16 tile_x, s16 tile_z, EighthHeight limit);
TqBool compute_map_tile_is_blocking_walk(s16 tile_x, s16 tile_z);
void update_map_flags(void);
u8 map_coord_to_collision_qbit_index(s16 x, s16 z);
void set_mapel_col_columns(MapElement *p_mapel, s32 band, u8 quarter);
void refresh_old_my_big_map_format(MapElement *p_mapel, const u8 *old, u32 version);

// Search spiral and distances.
void init_search_spiral(void);
s32 map_distance_deltas_fast(s32 dx, s32 dy, s32 dz);
s32 map_distance_coords_fast(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2);
s32 map_distance_deltas_precise(s32 dx, s32 dy, s32 dz);
void map_limit_distance_to_target_fast(s32 ox, s32 oy, s32 oz, s32 *x, s32 *y, s32 *z, s32 limit);
u16 arctan(s32 dx, s32 dy);
