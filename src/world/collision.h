// Collision columns and vectors of the map: the solid tests of a point, the
// segment and triangle tests, the bullet and laser tracers, vectors added and
// removed during play, dome roofs, the straight-line tests for vehicles and
// the debug overlay of the vectors.
//
// Coordinates are map units; heights are in the units of `MapElement.Alt`.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct EnginePoint;

enum CollisionLimits {
    COL_VECTS_SPARE = 600,          // free vectors chained after the map's at level start
    COL_VECTS_LIST_SPARE = 1000,    // free list entries chained likewise
    COL_EDGE_TEST_ENTRIES = 200,    // list entries the edge test examines
};

// Hit kinds a bullet trace reports.
enum ColHitKind : u8 {
    COLHIT_VECTOR = 1,
    COLHIT_COLUMN = 2,
    COLHIT_THING = 3,
};

// Bits of a trace result: a static simple thing (low bits minus its index),
// the ground.
enum ColHitBits : s32 {
    COL_HIT_STATIC = 0x40000000,
    COL_HIT_GROUND = 0x20000000,
};

// The straight-line tests' answer for a clear line.
enum { COL_LINE_CLEAR = 42 };

// Fill marks of the map's vectors and list entries, and the heads of the free
// chains (0 empty).
extern u16 next_col_vect;
extern u16 next_vects_list;
extern u16 link__MapColVectEmptyHead;
extern u16 link__MapColListEmptyHead;
// The last points the vehicle line tests reached: tank, then wide vehicles.
extern s32 dword_1AA3A4, dword_1AA3A8;
extern s32 dword_1AA3AC, dword_1AA3B0;

// Solid test at a map point: -1 below the ground, 0 free or outside the map,
// else the column bits that stop it.
s32 check_col_collision(s32 x, AltHeight y, s32 z);
s32 ASM_check_col_collision(s32 x, AltHeight y, s32 z);
s32 check_col_collision_floor(s32 x, AltHeight y, s32 z);
// The first vector of a cell's list (cell = tile_z * 128 + tile_x) that the
// segment crosses: 0 none, the entry for a wall, minus it for a walkable face.
s32 do_fvect_colide(s32 x1, s32 z1, s32 x2, s32 z2, s32 cell);
// Segment test of P1P2 against P3P4, shared by the route code: 0 apart,
// 1 overlapping along one line, 2 crossing.
u8 two4_line_intersection(s32 x1, s32 z1, s32 x2, s32 z2, s32 x3, s32 z3, s32 x4, s32 z4);
u8 ASM_two4_line_intersection(s32 x1, s32 z1, s32 x2, s32 z2, s32 x3, s32 z3, s32 x4, s32 z4);
// Whether (px, pz) lies inside the triangle ABC.
TqBool ASM_check_big_point_triangle(s32 px, s32 pz, s32 ax, s32 az, s32 bx, s32 bz, s32 cx, s32 cz);

// Tracers: the end point is in-out and holds where the line stopped.
s32 bul_path_end(s32 x, AltHeight y, s32 z, s32 *ex, AltHeight *ey, s32 *ez, u16 radius, Thing *p_shooter,
    u8 *hit_kind);
s32 laser_hit_at(s32 x, AltHeight y, s32 z, s32 *ex, AltHeight *ey, s32 *ez, Thing *p_laser);

// Vectors added and removed during play.
u16 dynamic_insert_vect(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s16 owner, u8 kind);
void delete_vect(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, u16 vect, u8 kind);
s32 del_thing_vectors_from_mapwho(s32 cell, s16 owner);
void set_dome_col(Thing *p_building, TqBool off);

// Straight-line tests for tanks and wide vehicles: COL_LINE_CLEAR or 0.
s32 tank_los(s32 x1, s32 z1, s32 x2, s32 z2);
s32 func_5fe50(s32 x1, s32 z1, s32 x2, s32 z2);
// 0 when a vector of (x1, z1)'s cell already lies along the segment, else 1.
s32 func_5fcf4(s32 x1, s32 z1, s32 x2, s32 z2);

// Moves (x, z) onto an end of a listed vector closer than 32 (the point's
// cell first, then the neighbours whose edge lies within 64); y is kept.
void collide_coords(s32 *x, s32 *y, s32 *z);

// Debug overlay of the vectors around a map point.
void draw_engine_unk3_last(s32 x, s32 z);
void draw_unkn1_bar(u16 vect);

// What the overlay draws with; a test may install recording doubles.
struct ColDebugDrawHooks {
    void (*line_at_ground)(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour);
    void (*number_at_ground)(s32 x, s32 z, s32 number);
    EnginePoint *(*transform)(EnginePoint *p_point);
    void (*screen_line)(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
    void (*screen_text)(s16 x, s16 y, const char *text, u8 colour);
};
extern ColDebugDrawHooks col_debug_draw;
extern const ColDebugDrawHooks col_debug_draw_default;
