// Craters: floor cells lowered and scorched by big blasts and the edge pieces
// around them, the crater textures added at level start, building heights,
// the sea and fluid tests of floor textures, and the crater ring that grows a
// crater over a few turns.
#pragma once
#include "lqtypes.h"

struct MapElement;

enum CraterLimits {
    CRATER_SIZE_MAX = 3,
    CRATER_TEXTURES_COUNT = 33,   // the crater texture and eight groups of four edge textures
    CRATER_NO_MAP = 11,           // the map that never gets craters
    MAP_CRATERS_COUNT = 128,      // entries of the crater ring
    MAP_CRATER_STEPS = 5,         // a ring entry grows for this many turns, then retires
    EDGE_PIECE_NONE = 0,
};

// One entry of the crater ring.
struct MapCrater {
    s16 X;      // map cell
    s16 Z;
    s16 Depth;
    s16 Step;   // turns grown so far
};
KV_RECORD_SIZE(MapCrater, 8);

// The crater texture (the first of the crater textures); 0 while the level
// has none (no room was left for them in the floor texture table).
extern u16 crater_unkn_texture_flags;
extern MapCrater map_craters[MAP_CRATERS_COUNT];
extern u8 map_crater_first;
extern u8 map_crater_next;

// 1 when the floor texture is water or sludge, else 0.
TqBool is_that_a_fluid_texture(u16 texture);
// Whether a cell carries the crater texture.
TqBool cell_is_crater(const MapElement *p_mapel);
// Writes a ring entry: a crater that grows at (x, z) over the next turns.
void create_crater(s32 tile_x, s32 tile_z, s32 depth);
// Empties the ring: a crater still growing when a mission ended digs no
// cell of the next level's map.
void map_craters_clear(void);
void process_map_crater(MapCrater *p_crater);

TqBool sea_texture(u16 texture);
void quick_crater(s32 tile_x, s32 tile_z, u32 size);
void ASM_init_crater_textures(void);
void ASM_find_the_tall_buildings(void);
// --- Needed by the mission view's input: the craters of the map (the entry
// and the ring walk behind it).
void process_map_craters();
void ASM_process_map_craters();
