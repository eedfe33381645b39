// Route search over the current mesh and the conversion of a corridor of
// triangles into waypoints pushed off corners. One set of global scratch
// state: not re-entrant.
#pragma once
#include "lqtypes.h"
#include "trstate.h"
#include "pathfind.h"

enum NavDataLimits {
    NAV_WAYPOINTS_COUNT = 256,
};

enum RouteSearchLimits {
    ROUTE_HEAP_SIZE = 256,                     // open list entries, 1..256
    ROUTE_TRIANGLES_LIMIT = TR_INDEX_LIMIT,    // per-triangle arrays cover every s16 index
    ROUTE_CORRIDOR_LIMIT = TR_INDEX_LIMIT,     // a corridor holds each triangle once at most
    ROUTE_CHASE_EXTRA = 30,                    // continuation counter of the chase search
    ROUTE_LENGTH_NONE = 0x7FFFFFFF,            // length of a failed or saturated measure
};

// Push widths of `fatter_than_nothing`, map units.
enum NavPushWidth {
    NAV_PUSH_PERSON = 128,
    NAV_PUSH_VEHICLE = 256,
};

struct NavWayPoint {
    s32 x8;
    s32 y8;
};

// A route result: ends and waypoints in fine units; the start is not a
// waypoint, the last waypoint is the destination.
struct NavData {
    s32 Ax8;
    s32 Ay8;
    s32 Bx8;
    s32 By8;
    s32 PathLength;
    NavWayPoint WayPoints[NAV_WAYPOINTS_COUNT];
};

extern s32 tree_dad[ROUTE_TRIANGLES_LIMIT];
extern s32 tree_val[ROUTE_TRIANGLES_LIMIT];
extern s32 heap[ROUTE_HEAP_SIZE + 1];
extern s32 heap_end;
extern s32 tree_Ax8, tree_Ay8, tree_Bx8, tree_By8;
extern s32 tree_route[ROUTE_CORRIDOR_LIMIT];
extern s32 route_bak[ROUTE_CORRIDOR_LIMIT];
extern NavData fwd_path;
extern NavData g_nav_data;
extern NavData g_fat_data;

// Core searches: grow from seed triangle S until target T is taken from the
// open list; write the corridor T .. S into `route` and return its last
// index, or -1. The estimate measures to (tree_Ax8, tree_Ay8).
s32 triangle_route_do_given(s32 T, s32 S, s32 *route);  // flyers, seeded at the destination
s32 triangle_route_do_bak(s32 T, s32 S, s32 *route);    // flyers, seeded at the start
s32 triangle_route_do_unkn3(s32 T, s32 S, s32 *route);  // tanks, seeded at the destination
s32 triangle_route_do_unkn4(s32 T, s32 S, s32 *route);  // tanks, seeded at the start
s32 triangle_route_do_unkn5(s32 T, s32 S, s32 *route);  // people, seeded at the destination
s32 triangle_route_do_unkn6(s32 T, s32 S, s32 *route);  // people, seeded at the start
s32 triangle_route_do_unkn7(s32 T, s32 S, s32 *route);  // people chasing, with a continuation

// Pair routines: start triangle A, destination triangle B (ends in
// tree_Ax8..tree_By8); the corridor A .. B into `route`, last index or -1.
s32 ma_triangle_route(s32 A, s32 B, s32 *route);    // flyers
s32 ma_triangle_route_5(s32 A, s32 B, s32 *route);  // tanks
s32 ma_triangle_route_3(s32 A, s32 B, s32 *route);  // people
s32 ma_triangle_route_4(s32 A, s32 B, s32 *route);  // people chasing

// The shared edge from t into u (neighbour or jump link), corners times 256:
// 0, or -42 when they are not joined.
s32 edge_points8(s32 t, s32 u, NavWayPoint *first, NavWayPoint *second);
// -1 beyond the F side of the funnel {O, F, S}, 1 beyond the S side, 0 inside.
s32 fov_region(NavWayPoint q, NavWayPoint o, NavWayPoint f, NavWayPoint s);
// Pulls a taut path through corridor[0..n]: waypoints into `result`, their
// count (1..256) returned, or -1; the path length (saturated) into *length.
s32 route_to_path(s32 Ax8, s32 Ay8, s32 Bx8, s32 By8, const s32 *corridor, s32 n, NavData *result, s32 *length);
// Pushes every inner waypoint about `width` map units off the corner it
// hugs; at most 256 waypoints, the destination last.
void fatter_than_nothing(const NavData *source, NavData *result, s32 width);
void remove_path(Thing *p_thing);
