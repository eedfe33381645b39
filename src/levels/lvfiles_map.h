// Map files: the ".mad" image of a city (ground cells, 3D objects, lights,
// traffic nodes, collision data, walkable meshes, map things and buildings),
// used in place in the spare map buffer, its load-time fix-ups, the ".b&b"
// breakout rectangle and the walk lists.
#pragma once
#include <cstddef>
#include <span>

#include "lqtypes.h"

struct SimpleThing;

// One row of the quick-load table: an array of the map image.
struct QuickLoad {
    u16 *Numb;        // the array's fill mark; null for the big map
    const void *Ptr;  // the array's pointer variable
    u16 Size;         // bytes per item
    u16 Extra;        // spare items stored after the used ones
};

enum MadFileLayout {
    QUICK_LOAD_ROWS = 18,
    MAD_VERSION = 1,
    MAD_COUNTS_OFFSET = 4,
    MAD_HEADER_SIZE = 4 + 2 * (QUICK_LOAD_ROWS - 1),   // 38
    MAD_MAPTHING_SIZE = 60,
    MAD_BUILDING_SIZE = 168,
    MAD_LOCAL_MAT_SIZE = 36,
    MAD_MECH_ROOM = 100000,     // room kept after the map things for the mech data
    MAD_FNAME_SIZE = 143,
    MAD_BUILDING_FMT_VERSION = 100,
};

// Building SubTypes stored with their local matrix.
enum MadMatrixSubTypes {
    SubTT_BLD_ROTOR = 54,
    SubTT_BLD_ROTOR2 = 55,
};

// The breakout rectangle of a map, two corners in tiles.
struct MapBnb {
    u8 X1, Z1, X2, Z2;
};
KV_RECORD_SIZE(MapBnb, 4);

// 18 rows and the zero row ending the table. Rows 1 to 16 fill the arrays of
// the same rows of the engine memory table.
extern const QuickLoad quick_load_pc[QUICK_LOAD_ROWS + 1];
extern MapBnb map_bnb;
// Where the vehicle code lays out its mech data after the loaded map; null
// when the buffer has no room left for it.
extern u8 *unkn_mech_stct7;

// Loads a map: 1, -1 when the ".mad" file cannot be loaded, 0 for map 0.
s16 load_mad_pc(u16 map);
// Loads the ".mad" file into the spare map buffer and installs it; 1 or -1.
s32 load_map_mad(u16 map);
// Installs a ".mad" image held in `bytes`, used in place (it must stay until
// the next map load). `room` is the size of the buffer holding it, from the
// image's first byte (at least the image's length), for the mech data behind
// it. Every block is checked to fit before any array is pointed: an image
// that is short or inconsistent is refused whole (-1, log line naming
// `fname`, nothing changed); 1 when installed.
s32 load_mad_pc_buffer(std::span<u8> bytes, size_t room, const char *fname);
// Reads the ".b&b" file into `map_bnb` (zeroes when missing) and hands the
// rectangle to the breakout minigame.
void load_map_bnb(u16 map);
// The rectangle of two corners: smaller X and Z first.
MapBnb map_bnb_ordered(const MapBnb &bnb);

// Fix-ups after the load.
void fix_map_outranged_properties(void);
void update_map_thing_and_traffic_refs(void);
void ASM_update_map_thing_and_traffic_refs(void);
void unkn_lights_processing(void);
void ASM_unkn_lights_processing(void);
void fill_floor_textures(void);
// The template objects' quad textures of page 5 drawn from page 4, as the
// map's own: run by `fill_floor_textures` and again whenever the templates
// are read anew (a level's load), which brings back their stored pages.
void fill_template_textures(void);

// Creates the traffic simple thing of a map record; its index, 0 when the
// pool is full.
s16 ASM_new_thing_traffic_clone(const SimpleThing *p_rec);

// Walk lists. Breaking the last-list rule is a failure with a log line.
void reset_all_walk_lists(void);
u16 create_walk_list(void);
// The item index, 0 when the list is not the last one or the items are full.
u16 add_walk_face_to_list(u16 wlkhead, s16 face);
// 1, or 0 when the header is not the last one.
int destroy_walk_list(u16 wlkhead);
int walk_face_is_in_list(u16 wlkhead, s16 face);
