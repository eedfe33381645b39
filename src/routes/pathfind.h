// Path finding: what the rest of the game calls.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "trstate.h"

struct Thing;
struct NavData;

enum PathfindLimits {
    MY_PATHS_COUNT = 1600,
    MY_PATHS_POOL_LIMIT = 1596,      // refuse when path_count + waypoints / 4 passes this
    MY_PATH_WAYPOINTS_LIMIT = 255,   // WayPointCount is a byte and 0 marks a free record
};

// One record of a mover's chain of waypoints; up to four points each, in map
// units.
#pragma pack(push, 1)
struct MyPath {
    u8 WayPointCount;  // waypoints of the whole path; 0 a free record
    s16 X[4];
    s16 Z[4];
    s16 Next;          // next record of the chain or the free list, 0 ends it
};
#pragma pack(pop)
KV_RECORD_SIZE(MyPath, 19);
KV_RECORD_OFFSET(MyPath, WayPointCount, 0);
KV_RECORD_OFFSET(MyPath, X, 1);
KV_RECORD_OFFSET(MyPath, Z, 9);
KV_RECORD_OFFSET(MyPath, Next, 17);

extern MyPath my_paths[MY_PATHS_COUNT];
extern s16 head_my_path;
extern s16 path_count;
// Counters of the turn: direct routes, searches.
extern s32 gamep_unknval_14;
extern s32 nav_stats__ThisTurn;

void init_my_paths(void);
void ASM_init_my_paths(void);
void use_nav_data(Thing *p_thing, s32 unused);
s32 do_next_navigate_index(Thing *p_thing);
void path_free_linked_list(s16 first);
// The thing's current waypoint in map units; false without a path.
TqBool path_current_waypoint(const Thing *p_thing, s32 *p_x, s32 *p_z);

s32 build_navigate_path(Thing *p_person, s32 x, s32 z, s32 unused);
s32 build_navigate_path_to_person(Thing *p_person, Thing *p_target);
// face: negative -f triangle face f, 0 or positive quad face q.
void build_navigate_path_to_face(Thing *p_person, s32 face);
void build_navigate_path_to_face_xz(Thing *p_person, s32 face, s32 x, s32 z);
void path_init8_thing(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);
void path_init8_unkn3(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);
void tri_path_init8(s32 start_tri, s32 dest_tri, NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);
void path_init8_wide(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);
void path_init8_tank(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);
s32 lumivor_initialise_route(Thing *p_vehicle, s32 x, s32 z);
s32 build_tank_path(Thing *p_vehicle, s32 x, s32 z);

// Walk points of faces (map units); false for a face not stored.
TqBool set_xz_for_tri(s32 face, s32 *p_x, s32 *p_z);
TqBool set_xz_for_quad_unkn03(s32 face, s32 *p_x, s32 *p_z);
TqBool set_xz_for_quad210(s32 face, s32 *p_x, s32 *p_z);
// The walk triangle of the quad's half holding the map point; -1 for a face
// not stored.
s32 set_xz_for_quad123(s32 face, s32 x, s32 z);
// A standing face's walk point and walk triangle: >0 triangle, <0 quad. The
// triangle is -1 when the face names none holding its walk point.
TqBool face_walk_point(s16 face, TqBool half_b, s32 *p_x, s32 *p_z, s32 *p_tri);

void make_triangle_solid(s32 index);
void triangulation_unkn_func_002(s32 x1, s32 z1, s32 x2, s32 z2);
void init_col_vects_linked_list(void);
TqBool is_this_a_nice_place_for_a_picnic(s32 x, s32 z);
TqBool ASM_is_this_a_nice_place_for_a_picnic(s32 x, s32 z);
// Debug overlay of a thing's remaining waypoints (flag 1: nothing).
void unkn_path_func_001(Thing *p_thing, u8 flag);
// The lines it draws with, between world points at heights in eighths; a
// test may install recording doubles.
typedef void (*PathLineFn)(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour);
struct PathOverlayDrawHooks {
    PathLineFn dashed;
    PathLineFn solid;
};
extern PathOverlayDrawHooks path_overlay_draw_hooks;
extern const PathOverlayDrawHooks path_overlay_draw_hooks_default;
