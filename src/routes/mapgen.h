// Map preparation: the collision data derived from the map's buildings (walk
// lists of walkable faces, collision vectors along ground-level face edges
// and the cells they cross, collision columns under building surfaces) and the
// walk meshes cut from them (slope-blocked ground, thin walls around building
// footprints, the vectors forced in as edges).
//
// Faces are addressed by one signed index: >0 triangle, <0 quad, 0 none.
// Coordinates are map units; object and point heights are in eighths
// (`EighthHeight`, the units of `alt_at_point` >> 5).
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;

enum MapgenLimits {
    MAPGEN_CELL_THINGS = 200,        // things examined on one cell
    MAPGEN_WALK_RADIUS = 7936,       // how far a walkable face looks for neighbours
    MAPGEN_WALK_TOUCH_SQ = 1900,     // squared corner distance that makes two faces touch
    MAPGEN_GROUND_MAP_SIZE = 256,    // entries a row of the ground map, and rows
    MAPGEN_SLOT_TRIANGLES = 9000,    // triangles of each generated slot
    MAPGEN_WALL_GROUND_SPAN = 149,   // how far from the ground a wall's end may lie
    MAPGEN_VECT_GROUND_SPAN = 9,     // the same for a collision vector (in heights >> 3)
};

// Walk lists.
void generate_walk_items(void);
void add_walk_items_for_face(s16 face);
u16 prepare_face_for_having_walk_items(s16 face);
s32 face_to_object_position(s16 face, s32 *x, EighthHeight *y, s32 *z);
void add_walk_items_for_face_things_near(s32 x, EighthHeight y, s32 z, s32 radius, s16 face);
void add_walk_items_for_face_thing_objects(s16 face, const Thing *p_building);
void add_walk_items_for_face_object(s16 face, u16 object);
TqBool face_has_walk_item(s16 face, s16 other);
void add_face_walk_item(s16 face, s16 other);

// Collision vectors.
void init_collision_vects(void);
void generate_collision_vects(void);
void add_all_thing_objects_faces_to_col_vect(const Thing *p_building, u8 flag);
void add_all_object_faces_to_col_vect(s16 owner, u16 object, u8 flag);
void add_object_face3_to_col_vect(s32 x, EighthHeight y, s32 z, s16 owner, s16 face, u8 flag);
void add_object_face4_to_col_vect(s32 x, EighthHeight y, s32 z, s16 owner, s16 face, u8 flag);
void add_obj_face_to_col_vect(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 owner, s16 face,
    u8 flag);
// The vector taken, 0 when the pool is full (logged).
u16 new_col_vect(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face);
// 1 entered or already at the cell's head, 0 off the map or the list full.
s32 add_next_col_vect_to_vects_list(s32 x, s32 z, s16 owner, s16 face, u16 vect, u8 flag);

// Collision columns.
void update_mapel_collision_columns(void);
void clear_mapel_collision_columns(void);
void update_mapel_collision_columns_around_thing_objects(const Thing *p_building, u8 flag);
void update_mapel_collision_columns_around_object(u16 object, u8 flag);
void update_mapel_collision_columns_around_face(s32 x, EighthHeight y, s32 z, s16 face, u8 flag);
void update_mapel_collision_columns_around_triangle(s32 x, EighthHeight y, s32 z, u16 p0, u16 p1, u16 p2, u8 flag);
s32 divisor_of_a_number_not_greater_than_given_target(s32 n, s32 target);
// Each building's range of collision list entries (ColListStart, ColListCount)
// from the runs of entries it owns.
void reset_things_col_vect_range(void);

// Walk meshes of the current map (slot 0, the selected slot).
extern u8 *ground_map;   // 256 x 256 entries, one per 128 map units
// The slope-blocked bit (MEF2_SlopeBlocksWalk) of a cell, 0 off the map;
// fill_ground_map reads the ground map's cells with it.
s32 fringe_at_tile(s32 tx, s32 tz);
// The 256 x 256 ground map: each cell's fringe_at_tile in its four entries.
void fill_ground_map(u8 *map);
void generate_ground_map(void);
// Bit 0x10 of the face's flag byte; 1 for face 0.
s32 face_is_blocking(s16 face);
// Whether a wall along the line touches walkable ground.
s32 unused_func_115(s32 x1, s32 z1, s32 x2, s32 z2);
s32 ASM_unused_func_115(s32 x1, s32 z1, s32 x2, s32 z2);
// One ground-level wall; 1 made, 0 not (off the map, over unwalkable ground
// only, or the wall failed).
s32 thin_wall_at_line(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face, s32 mode, s32 side);
s32 thin_wall_at_line_rm(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s16 face, s32 mode);
void thin_wall_around_face3(s32 x, EighthHeight y, s32 z, s16 face, s32 mode, s32 side);
void thin_wall_around_face4(s32 x, EighthHeight y, s32 z, s16 face, s32 mode, s32 side);
void thin_wall_around_object(u16 object, s32 mode);
void thin_wall_around_object_rm(u16 object, s32 mode);
void thin_wall_around_thing_objects(const Thing *p_building, s32 mode);
void generate_thin_walls(void);
void thin_paths_entrance_on_vectlist(s32 cell);
void generate_thin_paths_entrance(void);
void thin_paths_on_vectlist(s32 cell);
void generate_thin_paths(void);
// The whole generation for the selected slot.
void generate_map_triangulation(void);
// Each walkable face of the map's buildings names the triangles of the
// current mesh (the ground mesh) that stand for it: its footprint's triangle
// under its walk point (`WalkTri`), a quad's under the walk points of its two
// halves (`WalkTriA`, `WalkTriB`). A face that is not walkable, or whose
// point lies on no triangle, names none: -1.
void set_faces_walk_triangles(void);
// Slots 1 and 2 allocated and generated (2 first), then the faces' walk
// triangles named in slot 1; the number of slots made.
s32 prepare_map_dat_to_play(void);
