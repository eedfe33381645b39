// Route search over the current mesh: a greedy best-first search over
// triangles for each kind of mover, both directions measured and the shorter
// corridor kept; then the funnel that pulls a taut path through the corridor
// and the push that keeps waypoints off corners.
#include "pathtrig.h"

#include <cstring>

#include "collision.h"
#include "engine_records.h"
#include "game.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "person_move.h"
#include "renderer.h"
#include "thing.h"
#include "control.h"
#include "thing_debug.h"
#include "triangls.h"
#include "vehicle.h"
#include "hud_camera.h"

// Turns a request to go somewhere into a chain of map points stored on a person or vehicle. A
// builder checks the request and takes a straight line where it can; otherwise a pair search over
// the selected mesh gives a corridor, the funnel writes g_nav_data, the corner push writes
// g_fat_data, and use_nav_data copies that into my_paths records. The searches share their arrays
// and end points, so nav_result_init must set the ends first and one route must finish before the
// next begins. Face walk points, run-time mesh edits, a landing test and the collision free lists
// follow.
s32 tree_dad[ROUTE_TRIANGLES_LIMIT];
// Key of a triangle in the open list: its estimated distance to the point searched for, with no
// travelled distance added. It belongs to the present search where routeTags equals tag_current.
s32 tree_val[ROUTE_TRIANGLES_LIMIT];
// Binary heap of triangle numbers from place 1, smallest key on top. A -1 in place 1 means empty,
// and the searches test that instead of heap_end.
s32 heap[ROUTE_HEAP_SIZE + 1] = {0, -1};
s32 heap_end;
// Ends of the route in fine units, 256 to a map unit. route_key aims at the A end and
// route_measure runs from A to B, so a backward search needs them swapped and swapped back
// afterwards.
s32 tree_Ax8, tree_Ay8, tree_Bx8, tree_By8;
s32 tree_route[ROUTE_CORRIDOR_LIMIT];
// Backward corridor, kept apart so that the forward one survives the second search.
s32 route_bak[ROUTE_CORRIDOR_LIMIT];
NavData fwd_path;
// Taut path as the funnel leaves it; PathLength 0 tells the builders that no route was found.
NavData g_nav_data;
// Path about to be stored. use_nav_data reads it from here and not from an argument, so
// fatter_than_nothing or fat_data_direct has to fill it first.
NavData g_fat_data;

namespace {

// Dot product of two unit directions (length about 256) below which a turn
// is sharp: more than about 108 degrees.
constexpr s64 NAV_SHARP_TURN_DOT = -20000;

// Open list ------------------------------------------------------------------

s32 heap_key(s32 i)
{
    return tree_val[heap[i]];
}

void heap_swap(s32 i, s32 j)
{
    s32 v = heap[i];
    heap[i] = heap[j];
    heap[j] = v;
}

// A full list drops the entry in its last place for the new one.
void heap_insert(s32 x)
{
    // With the list full, heap_end stays put and the new triangle overwrites the last one. The
    // dropped triangle is lost to this search, because its tag still marks it as reached.
    if (heap_end < ROUTE_HEAP_SIZE)
        heap_end++;
    s32 i = heap_end;
    heap[i] = x;
    if (i == 1)
        return;
    // An even place has no sibling yet, as i + 1 lies past the end, so it is compared with its
    // parent alone. An equal key moves up here, while the loop below needs a strictly smaller one.
    if ((i & 1) == 0) {
        if (heap_key(i) > heap_key(i / 2))
            return;
        heap_swap(i, i / 2);
        i /= 2;
    }
    while (i != 1) {
        s32 p = i / 2;
        s32 s = i ^ 1;
        s32 cand;
        if (heap_key(i) < heap_key(s)) {
            if (!(heap_key(i) < heap_key(p)))
                return;
            cand = i;
        } else {
            if (!(heap_key(s) < heap_key(p)))
                return;
            cand = s;
        }
        heap_swap(p, cand);
        i = p;
    }
}

// Removes the triangle with the smallest key: the last entry moves to the top and sinks to its
// place. The list must not be empty, so the searches test heap[1] for -1 first.
s32 heap_take(void)
{
    s32 result = heap[1];
    heap[1] = heap[heap_end];
    heap[heap_end] = -1;
    heap_end--;
    // The list is now empty, and -1 must stand in place 1 because that is what stops the search
    // loops.
    if (heap_end <= 0) {
        heap_end = 0;
        heap[1] = -1;
        return result;
    }
    s32 i = 1;
    for (;;) {
        s32 l = 2 * i, r = 2 * i + 1;
        if (r <= heap_end) {
            s32 next;
            // An equal key sinks too: with 5 here and children 5 and 8, the left child comes up.
            // The entry stays where it is when it is smaller than both children.
            if (heap_key(i) < heap_key(l)) {
                if (!(heap_key(i) >= heap_key(r)))
                    break;
                next = r;
            } else {
                next = (heap_key(l) < heap_key(r)) ? l : r;
            }
            heap_swap(i, next);
            i = next;
        } else {
            if (l <= heap_end && heap_key(i) >= heap_key(l))
                heap_swap(i, l);
            break;
        }
    }
    return result;
}

// Search state ----------------------------------------------------------------

// Octagonal distance from the nearest corner of n to the search point, map units.
s32 route_key(s32 n)
{
    s32 qx = tree_Ax8 >> 8, qy = tree_Ay8 >> 8;
    const TrTriangle *tri = tri_ptr(n);
    s32 best = 0x7FFFFFFF;
    for (s32 k = 0; k < 3; k++) {
        const TrPoint &p = *point_ptr(tri->point[k]);
        s32 dx = p.x - qx, dy = p.y - qy;
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        // For dx 100 and dy 40 the key is 100 + 20 = 120, near the true 107.7 without a square
        // root.
        s32 key = dx > dy ? dx + (dy >> 1) : dy + (dx >> 1);
        if (key < best)
            best = key;
    }
    return best;
}

// Begins a search at S. Raising tag_current makes the marks of earlier searches stale at once, so
// the tags are wiped only when the counter wraps to 0; without that wipe, old marks could match a
// reused number.
void route_start(s32 S)
{
    tag_current++;
    if (tag_current == 0) {
        memset(routeTags, 0, sizeof(routeTags));
        tag_current = 1;
    }
    heap[1] = -1;
    heap_end = 0;
    // S is alone in the list when it is taken, so its key decides nothing. It is its own parent,
    // which route_corridor does not follow because it stops at S.
    tree_val[S] = 1;
    tree_dad[S] = S;
    routeTags[S] = tag_current;
    heap_insert(S);
}

// True for a number that names a triangle not yet reached in this search; a negative one counts as
// no link. A reached triangle stays closed and keeps its first parent, except where
// triangle_route_do_unkn7 reopens T.
bool link_open(s32 n)
{
    return n >= 0 && n < triangulation[0].max_Triangles && routeTags[n] != tag_current;
}

// The key has to be stored before heap_insert, which orders the list by it.
void route_reach(s32 n, s32 t)
{
    tree_val[n] = route_key(n);
    routeTags[n] = tag_current;
    tree_dad[n] = t;
    heap_insert(n);
}

// Expansions, one per kind of mover ------------------------------------------

void expand_flyer_given(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    // The triangle being left is tested, so a blocked one can be reached, even as the target, but
    // not passed through. The forward search grows from the destination, so a mover may start in a
    // blocked triangle, while a destination in one fails unless both ends share it.
    if (tri->solid & TRSOLID_NO_FLYERS)
        return;
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if (link_open(n))
            route_reach(n, t);
    }
}

// Tests the triangle being entered instead of the one being left. The backward search grows from
// the mover, so this gives the same rule as expand_flyer_given: it may begin in a blocked triangle
// but not cross one or end in another.
void expand_flyer_bak(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if (link_open(n) && (tri_ptr(n)->solid & TRSOLID_NO_FLYERS) == 0)
            route_reach(n, t);
    }
}

// Follows the flyer's rule with one more test: side i needs bit i of enter, so values 1, 2 and 4
// open the sides towards neighbours 0, 1 and 2. The bit is read from the triangle the search is
// leaving, whichever way the tank will drive.
void expand_tank_given(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    if (tri->solid & TRSOLID_NO_TANKS)
        return;
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if ((tri->enter & (1 << i)) && link_open(n))
            route_reach(n, t);
    }
}

void expand_tank_bak(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if ((tri->enter & (1 << i)) && link_open(n) && (tri_ptr(n)->solid & TRSOLID_NO_TANKS) == 0)
            route_reach(n, t);
    }
}

// Besides the three sides, a person can use the triangle's jump link, opened by bit 3 of enter
// (value 8). No solid bit is read: for people the enter bits alone decide.
void expand_person(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    for (s32 i = 0; i < 4; i++) {
        s32 n = (i < 3) ? tri->neighbour[i] : tri->jump;
        if ((tri->enter & (1 << i)) && link_open(n))
            route_reach(n, t);
    }
}

typedef void (*RouteExpandFn)(s32 t);

bool route_ends_ok(s32 T, s32 S)
{
    return tri_is_allocated(T) && tri_is_allocated(S);
}

// The corridor T, parent(T), ... S; its last index.
s32 route_corridor(s32 T, s32 S, s32 *route)
{
    // The list follows the parents, so a result n stands for n + 1 triangles. T equal to S gives
    // 0, and a chain longer than ROUTE_CORRIDOR_LIMIT gives -1.
    s32 x = T;
    for (s32 n = 0; n < ROUTE_CORRIDOR_LIMIT; n++) {
        route[n] = x;
        if (x == S)
            return n;
        x = tree_dad[x];
    }
    return -1;
}

// Expands the best triangle until T is on top of the list, not merely reached. An empty list means
// that S and T cannot be joined. The corridor comes out from T to S, against the direction of
// growth.
s32 route_search_one(s32 T, s32 S, s32 *route, RouteExpandFn expand)
{
    if (!route_ends_ok(T, S))
        return -1;
    route_start(S);
    while (heap[1] != T && heap[1] != -1)
        expand(heap_take());
    if (heap[1] == -1)
        return -1;
    return route_corridor(T, S, route);
}

// Both triangles of a step are taken out before either is expanded.
s32 route_search_two(s32 T, s32 S, s32 *route, RouteExpandFn expand)
{
    if (!route_ends_ok(T, S))
        return -1;
    route_start(S);
    while (heap[1] != T && heap[1] != -1) {
        s32 t1 = heap_take();
        // T is now the best entry. It has to stay in the list, since the test after the loop takes
        // an empty list as failure; t1 goes unexpanded.
        if (heap[1] == T)
            break;
        s32 t2 = (heap[1] != -1) ? heap_take() : -1;
        expand(t1);
        if (t2 >= 0)
            expand(t2);
    }
    if (heap[1] == -1)
        return -1;
    return route_corridor(T, S, route);
}

// Measuring and choosing --------------------------------------------------------

s32 route_measure(const s32 *corridor, s32 n, s32 *length)
{
    // The corridor must start in the triangle of the present A end, so a backward one is measured
    // while the ends are swapped. The path itself lands in fwd_path and the next measure
    // overwrites it.
    return route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, corridor, n, &fwd_path, length);
}

void route_swap_ends(void)
{
    s32 x = tree_Ax8, y = tree_Ay8;
    tree_Ax8 = tree_Bx8;
    tree_Ay8 = tree_By8;
    tree_Bx8 = x;
    tree_By8 = y;
}

// Turns the B to A corridor round so that callers get A to B from either search. With n_bak 3,
// places 0 to 3 receive the old places 3 to 0.
s32 route_take_backward(s32 n_bak, s32 *route)
{
    for (s32 i = 0; i <= n_bak; i++)
        route[i] = route_bak[n_bak - i];
    return n_bak;
}

// Forward (T = A, S = B) first, then backward; either failing fails the pair.
s32 route_pair_vehicle(s32 A, s32 B, s32 *route, s32 (*fwd)(s32, s32, s32 *), s32 (*bak)(s32, s32, s32 *))
{
    s32 len_fwd, len_bak;
    s32 n_fwd = fwd(A, B, route);
    if (n_fwd < 0 || route_measure(route, n_fwd, &len_fwd) < 0)
        return -1;
    // The backward search aims at B and is measured from B, so the ends stay swapped while it
    // runs; both ways out below put them back.
    route_swap_ends();
    s32 n_bak = bak(B, A, route_bak);
    if (n_bak < 0 || route_measure(route_bak, n_bak, &len_bak) < 0) {
        route_swap_ends();
        return -1;
    }
    route_swap_ends();
    // The forward corridor is still in route, as the backward one went to route_bak. Equal lengths
    // go to the backward one.
    if (len_fwd < len_bak)
        return n_fwd;
    return route_take_backward(n_bak, route);
}

// Differences above ROUTE_LENGTH_NONE return that value before squaring, which keeps the sum of
// squares within 64 bits.
s64 nav_distance(NavWayPoint a, NavWayPoint b)
{
    s64 dx = (s64)b.x8 - a.x8, dy = (s64)b.y8 - a.y8;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    if (dx > ROUTE_LENGTH_NONE || dy > ROUTE_LENGTH_NONE)
        return ROUTE_LENGTH_NONE;
    return (s64)LqSqrLL((u64)(dx * dx) + (u64)(dy * dy));
}

s64 cross64(s64 ux, s64 uy, s64 wx, s64 wy)
{
    return ux * wy - uy * wx;
}

// Octagonal norm of (x, y): larger + half the smaller.
s64 oct_norm(s64 x, s64 y)
{
    x = x < 0 ? -x : x;
    y = y < 0 ? -y : y;
    return x > y ? x + (y >> 1) : y + (x >> 1);
}

struct NavVec {
    s64 x, y;
};

// A direction of octagonal length about 256; a zero vector stays zero.
NavVec nav_unit(s64 x, s64 y)
{
    // For (3000, 4000) the norm is 4000 + 1500 = 5500 and the result (139, 186), whose true length
    // is about 232. Lengths therefore vary somewhat with direction.
    s64 n = oct_norm(x, y);
    if (n == 0)
        n = 1;
    return NavVec{256 * x / n, 256 * y / n};
}

// Shifting fine units by 16 gives the cell, 65536 to a side. With no map the answer is false and a
// waypoint gets its full push.
bool nav_point_on_slope(s64 x8, s64 y8)
{
    if (game_my_big_map == nullptr)
        return false;
    s64 tx = x8 >> 16, tz = y8 >> 16;
    // A pushed point off the map stands on no blocked cell.
    if (tx < 0 || tx >= MAP_TILE_WIDTH || tz < 0 || tz >= MAP_TILE_HEIGHT)
        return false;
    return (map_element((s32)tx, (s32)tz)->Flags2 & MEF2_SlopeBlocksWalk) != 0;
}

} // namespace

// Core searches ---------------------------------------------------------------

s32 triangle_route_do_given(s32 T, s32 S, s32 *route)
{
    return route_search_one(T, S, route, expand_flyer_given);
}

s32 triangle_route_do_bak(s32 T, s32 S, s32 *route)
{
    return route_search_one(T, S, route, expand_flyer_bak);
}

s32 triangle_route_do_unkn3(s32 T, s32 S, s32 *route)
{
    return route_search_two(T, S, route, expand_tank_given);
}

s32 triangle_route_do_unkn4(s32 T, s32 S, s32 *route)
{
    return route_search_two(T, S, route, expand_tank_bak);
}

s32 triangle_route_do_unkn5(s32 T, s32 S, s32 *route)
{
    return route_search_two(T, S, route, expand_person);
}

// The same search as triangle_route_do_unkn5; the pair routine makes it the backward one through
// the triangles it passes and the swapped ends.
s32 triangle_route_do_unkn6(s32 T, s32 S, s32 *route)
{
    return route_search_two(T, S, route, expand_person);
}

// After the first arrival at T the search goes on for a few more triangles:
// T may be reached again from a better side and take a new parent.
s32 triangle_route_do_unkn7(s32 T, s32 S, s32 *route)
{
    if (!route_ends_ok(T, S))
        return -1;
    route_start(S);
    // Stays 0 until T first comes to the top, then counts down. A count of 5 would allow three
    // more expansions: 4, 3 and 2 expand, 1 stops.
    s32 c = 0;
    s32 saved_dad = -1;
    for (;;) {
        if (heap[1] == -1) {
            if (c == 0)
                return -1;
            tree_dad[T] = saved_dad;
            break;
        }
        if (heap[1] == T) {
            // T is on top for the second time, and route_reach has already given it the new
            // parent, which is kept.
            if (c != 0)
                break;
            // First arrival: the parent is set aside, and a tag other than the current one reopens
            // T to link_open. T is taken out without being expanded, so no triangle gets T as its
            // parent and the chain back to S cannot loop through it.
            saved_dad = tree_dad[T];
            c = ROUTE_CHASE_EXTRA;
            routeTags[T] = (u8)(tag_current - 1);
            heap_take();
            continue;
        }
        if (c > 1) {
            c--;
            // The count is spent. T may have been reached again without coming to the top, so the
            // parent of the first arrival is put back.
            if (c == 1) {
                tree_dad[T] = saved_dad;
                break;
            }
        }
        expand_person(heap_take());
    }
    return route_corridor(T, S, route);
}

// Pair routines -----------------------------------------------------------------

s32 ma_triangle_route(s32 A, s32 B, s32 *route)
{
    return route_pair_vehicle(A, B, route, triangle_route_do_given, triangle_route_do_bak);
}

s32 ma_triangle_route_5(s32 A, s32 B, s32 *route)
{
    return route_pair_vehicle(A, B, route, triangle_route_do_unkn3, triangle_route_do_unkn4);
}

// Backward first; a failed forward search still leaves the backward corridor.
s32 ma_triangle_route_3(s32 A, s32 B, s32 *route)
{
    s32 len_bak, len_fwd;
    route_swap_ends();
    s32 n_bak = triangle_route_do_unkn6(B, A, route_bak);
    if (n_bak < 0 || route_measure(route_bak, n_bak, &len_bak) < 0) {
        route_swap_ends();
        return -1;
    }
    route_swap_ends();
    s32 n_fwd = triangle_route_do_unkn5(A, B, route);
    // A failed forward search counts as the longest length, so the backward corridor wins. A
    // forward corridor that the funnel cannot turn into a path fails the pair; the ends are
    // already restored by then.
    if (n_fwd < 0)
        len_fwd = ROUTE_LENGTH_NONE;
    else if (route_measure(route, n_fwd, &len_fwd) < 0)
        return -1;
    if (n_fwd >= 0 && len_fwd < len_bak)
        return n_fwd;
    return route_take_backward(n_bak, route);
}

// Uses the backward search alone, which grows from the mover to the target, so the extra steps of
// triangle_route_do_unkn7 look for another side of the target's triangle. No lengths are compared;
// the measuring checks that the corridor yields a path.
s32 ma_triangle_route_4(s32 A, s32 B, s32 *route)
{
    s32 len_bak;
    route_swap_ends();
    s32 n_bak = triangle_route_do_unkn7(B, A, route_bak);
    if (n_bak < 0 || route_measure(route_bak, n_bak, &len_bak) < 0) {
        route_swap_ends();
        return -1;
    }
    route_swap_ends();
    return route_take_backward(n_bak, route);
}

// Corridor to waypoints -------------------------------------------------------------

s32 edge_points8(s32 t, s32 u, NavWayPoint *first, NavWayPoint *second)
{
    // Finds the side through which t leads to u and returns its two corners in fine units: 0 when
    // found, -42 when the two are not linked.
    if (t < 0 || t >= triangulation[0].max_Triangles)
        return -42;
    const TrTriangle *tri = tri_ptr(t);
    for (s32 e = 0; e < 3; e++) {
        // A jump link is not one of the three sides, so a flag in enter names the side e through
        // which the path leaves for the jump.
        if (tri->neighbour[e] == u || (tri->jump == u && (tri->enter & (TRENTER_JUMP_EDGE0 << e)))) {
            const TrPoint &p0 = *point_ptr(tri->point[e]);
            // MOD3 wraps the index, so side 2 runs from point 2 to point 0. The later corner goes
            // out first; route_to_path relies on this fixed order to tell the two sides of the
            // funnel apart.
            const TrPoint &p1 = *point_ptr(tri->point[MOD3[e + 1]]);
            *first = NavWayPoint{p1.x * 256, p1.y * 256};
            *second = NavWayPoint{p0.x * 256, p0.y * 256};
            return 0;
        }
    }
    return -42;
}

// Places q against the funnel from o through f and s: -1 past the f side, 1 past the s side, 0
// within or on a side. With o (0, 0), f (10, 0) and s (0, 10), q (5, 5) gives 0, (5, -5) gives -1
// and (-5, 5) gives 1. A side whose corner equals o shuts nothing out, as its cross product is 0.
s32 fov_region(NavWayPoint q, NavWayPoint o, NavWayPoint f, NavWayPoint s)
{
    if (cross64((s64)f.x8 - o.x8, (s64)f.y8 - o.y8, (s64)q.x8 - f.x8, (s64)q.y8 - f.y8) < 0)
        return -1;
    if (cross64((s64)s.x8 - o.x8, (s64)s.y8 - o.y8, (s64)q.x8 - s.x8, (s64)q.y8 - s.y8) > 0)
        return 1;
    return 0;
}

s32 route_to_path(s32 Ax8, s32 Ay8, s32 Bx8, s32 By8, const s32 *corridor, s32 n, NavData *result, s32 *length)
{
    result->Ax8 = Ax8;
    result->Ay8 = Ay8;
    result->Bx8 = Bx8;
    result->By8 = By8;
    *length = 0;
    const NavWayPoint A{Ax8, Ay8}, B{Bx8, By8};
    if (n < 0)
        return -1;
    s64 total = 0;
    if (n == 0) {
        total = nav_distance(A, B);
        *length = total > ROUTE_LENGTH_NONE ? ROUTE_LENGTH_NONE : (s32)total;
        result->PathLength = 1;
        result->WayPoints[0] = B;
        return 1;
    }

    // O is the apex of the funnel, F and S its two sides, and f and s number the portals to
    // restart from. Portal i is the side between corridor[i] and corridor[i + 1].
    NavWayPoint O = A, F, S;
    if (edge_points8(corridor[0], corridor[1], &F, &S) != 0)
        return -1;
    s32 f = 0, s = 0, k = 0;
    NavWayPoint *wp = result->WayPoints;
    // Every pass either moves on to the next portal or emits a waypoint, and
    // there are at most 256 of those: the loop ends.
    for (s32 i = 1;;) {
        NavWayPoint p1, p2;
        s32 c1, c2;
        if (i < n) {
            if (edge_points8(corridor[i], corridor[i + 1], &p1, &p2) != 0)
                return -1;
            c1 = fov_region(p1, O, F, S);
            c2 = fov_region(p2, O, F, S);
        } else {
            // Past the last portal the destination stands in for both portal points. While it lies
            // outside the funnel, corners are emitted until it can be reached in a straight line
            // from O.
            c1 = c2 = fov_region(B, O, F, S);
            if (c1 == 0) {
                if (k == NAV_WAYPOINTS_COUNT)
                    return -1;
                total += nav_distance(O, B);
                wp[k++] = B;
                result->PathLength = k;
                *length = total > ROUTE_LENGTH_NONE ? ROUTE_LENGTH_NONE : (s32)total;
                return k;
            }
            // The path swings back and forth at its end.
            if (k >= 3 && wp[k - 1].x8 == wp[k - 3].x8 && wp[k - 1].y8 == wp[k - 3].y8)
                return -1;
            p1 = p2 = B;
        }
        // A point inside the funnel narrows its side. One that falls outside on its own side
        // changes nothing, since taking it would widen the view beyond what earlier portals allow.
        if (c1 == 0) {
            F = p1;
            f = i;
        }
        if (c2 == 0) {
            S = p2;
            s = i;
        }
        if (c2 == -1 || c1 == 1) {
            // The funnel closed over one side: its corner is a waypoint and
            // the next funnel starts at the portal where that side was set.
            bool over_f = (c2 == -1);
            if (k == NAV_WAYPOINTS_COUNT)
                return -1;
            NavWayPoint corner = over_f ? F : S;
            total += nav_distance(O, corner);
            wp[k++] = corner;
            O = corner;
            // The portals after the corner were judged from the old apex, so they are read again
            // from here.
            i = over_f ? f : s;
            if (edge_points8(corridor[i], corridor[i + 1], &F, &S) != 0)
                return -1;
        }
        i++;
    }
}

// Moves the inner waypoints away from the corners they touch and copies the destination unmoved.
// Directions are about 256 long and points are in fine units, so width works as a distance in map
// units: 10 moves a point by about 2560 fine units.
void fatter_than_nothing(const NavData *source, NavData *result, s32 width)
{
    NavData copy;
    // A sharp turn writes two points for one, which in place would overwrite waypoints not yet
    // read, so a shared source is copied first.
    if (source == result) {
        copy = *source;
        source = &copy;
    }
    result->Ax8 = source->Ax8;
    result->Ay8 = source->Ay8;
    result->Bx8 = source->Bx8;
    result->By8 = source->By8;
    s32 count = source->PathLength;
    if (count <= 0) {
        result->PathLength = 0;
        return;
    }
    if (count > NAV_WAYPOINTS_COUNT)
        count = NAV_WAYPOINTS_COUNT;

    NavWayPoint prev{source->Ax8, source->Ay8};
    s32 m = 0;
    // One place is kept for the destination.
    const s32 inner_room = NAV_WAYPOINTS_COUNT - 1;
    for (s32 j = 0; j + 1 < count; j++) {
        NavWayPoint C = source->WayPoints[j];
        NavWayPoint N = source->WayPoints[j + 1];
        NavVec u1 = nav_unit((s64)C.x8 - prev.x8, (s64)C.y8 - prev.y8);
        NavVec u2 = nav_unit((s64)N.x8 - C.x8, (s64)N.y8 - C.y8);
        s64 dot = u1.x * u2.x + u1.y * u2.y;
        s64 turn = cross64(u1.x, u1.y, u2.x, u2.y);
        if (dot < NAV_SHARP_TURN_DOT) {
            // A sharp turn: one point on each side of the corner (only the
            // first when the path is full).
            if (m + 1 > inner_room)
                break;
            // Take a path along +x, with +y to its left, that turns back to the left: u1 is (256,
            // 0) and u2 nearly (-256, 0). Before scaling, out_back is about (256, -256), ahead to
            // the right, and out_fwd (256, 256), ahead to the left. The path passes the corner on
            // the right and swings round it; a right turn takes the two in the other order.
            NavVec out_back = nav_unit(-u2.x - u2.y, -u2.y + u2.x);  // -u2 + perp(u2)
            NavVec out_fwd = nav_unit(u1.x - u1.y, u1.y + u1.x);     // u1 + perp(u1)
            NavVec first = turn > 0 ? out_back : out_fwd;
            NavVec second = turn < 0 ? out_back : out_fwd;
            result->WayPoints[m++] = NavWayPoint{(s32)(C.x8 + width * first.x), (s32)(C.y8 + width * first.y)};
            if (m + 1 > inner_room)
                break;
            result->WayPoints[m++] = NavWayPoint{(s32)(C.x8 + width * second.x), (s32)(C.y8 + width * second.y)};
        } else {
            if (m + 1 > inner_room)
                break;
            // The push goes to the outside of the bend. From +x to +y, u1 - u2 is (256, -256),
            // scaled to (170, -170). A waypoint on a straight line gives a zero vector and stays
            // put.
            NavVec dir = nav_unit(u1.x - u2.x, u1.y - u2.y);
            s64 dx = width * dir.x, dy = width * dir.y;
            // A slope-blocked cell under the pushed point halves the push.
            if (nav_point_on_slope(C.x8 + dx, C.y8 + dy)) {
                dx >>= 1;
                dy >>= 1;
            }
            result->WayPoints[m++] = NavWayPoint{(s32)(C.x8 + dx), (s32)(C.y8 + dy)};
        }
        // The next direction starts from the unpushed corner, so pushes do not add up along the
        // path.
        prev = C;
    }
    result->WayPoints[m] = source->WayPoints[count - 1];
    result->PathLength = m + 1;
}

// --- Stored paths: chains of MyPath records, four waypoints each, handed out
// from one fixed pool and freed record by record while the mover walks.

MyPath my_paths[MY_PATHS_COUNT];
// First record of the free list; 0 when none is left.
s16 head_my_path;
// Records in use plus one, since record 0 is counted although it is not handed out.
s16 path_count;
s32 gamep_unknval_14;
s32 nav_stats__ThisTurn;

void init_my_paths(void) { ASM_init_my_paths(); }

// Chains the records in order and starts the list at 1, because index 0 means no path. The indices
// held by movers are not touched, so any from before this call must not be used afterwards.
void ASM_init_my_paths(void)
{
    for (s32 i = 0; i < MY_PATHS_COUNT - 1; i++) {
        my_paths[i].Next = (s16)(i + 1);
        my_paths[i].WayPointCount = 0;
    }
    my_paths[MY_PATHS_COUNT - 1].Next = 0;
    my_paths[MY_PATHS_COUNT - 1].WayPointCount = 0;
    head_my_path = 1;
    path_count = 1;
}

static TqBool path_index_valid(s32 i)
{
    return i > 0 && i < MY_PATHS_COUNT;
}

// Puts the record at the head of the free list. This overwrites Next, so a caller walking a chain
// must read Next beforehand.
static void path_free_record(s16 i)
{
    my_paths[i].WayPointCount = 0;
    my_paths[i].Next = head_my_path;
    head_my_path = i;
    path_count--;
}

void path_free_linked_list(s16 first)
{
    // A chain never holds more records than the pool; a looped one stops there.
    for (s32 n = 0; path_index_valid(first) && n < MY_PATHS_COUNT; n++) {
        s16 next = my_paths[first].Next;
        path_free_record(first);
        first = next;
    }
}

// Vehicles and people keep their first record in different members of a union. Whatever is not
// TT_VEHICLE is read as a person.
static s16 *thing_path_index(Thing *p_thing)
{
    return (p_thing->Type == TT_VEHICLE) ? &p_thing->U.UVehicle.PathIndex : &p_thing->U.UPerson.PathIndex;
}

static s16 thing_path_index(const Thing *p_thing)
{
    return (p_thing->Type == TT_VEHICLE) ? p_thing->U.UVehicle.PathIndex : p_thing->U.UPerson.PathIndex;
}

// Drops the route and returns its records. PF2_NO_ROUTE is cleared even without a path, but
// PF2_TEMP_PATH stays, so person_refused_temp_path can still refuse the next request.
void remove_path(Thing *p_thing)
{
    p_thing->Flag2 &= ~PF2_NO_ROUTE;
    s16 *p_index = thing_path_index(p_thing);
    if (*p_index == 0)
        return;
    if (p_thing->Type == TT_PERSON)
        p_thing->U.UPerson.LastDist = 32000;
    path_free_linked_list(*p_index);
    *p_index = 0;
    p_thing->PathOffset = 0;
    p_thing->Flag &= ~PF_SIDESTEP;
}

// Takes the head of the free list; 0 when the list is empty.
static s16 path_take_record(u8 count)
{
    s16 i = head_my_path;
    if (!path_index_valid(i))
        return 0;
    head_my_path = my_paths[i].Next;
    my_paths[i].WayPointCount = count;
    // Ends the chain at the new record, which would otherwise run on into the free list.
    my_paths[i].Next = 0;
    path_count++;
    return i;
}

void use_nav_data(Thing *p_thing, s32 unused)
{
    (void)unused;
    s16 *p_index = thing_path_index(p_thing);
    if (*p_index != 0) {
        // Has to come before the free, which overwrites the Next links and counts that the overlay
        // walks by.
        unkn_path_func_001(p_thing, 0);
        // The old chain goes back to the pool before the new one is counted.
        path_free_linked_list(*p_index);
        *p_index = 0;
    }
    // A byte holds the count and 0 marks a free record: a longer path keeps
    // its first 254 waypoints and the destination.
    s32 length = g_fat_data.PathLength;
    s32 last = length - 1;
    if (length > NAV_WAYPOINTS_COUNT) {
        length = NAV_WAYPOINTS_COUNT;
        last = length - 1;
    }
    if (length > MY_PATH_WAYPOINTS_LIMIT) {
        LqErrorLog("KRVN: %s: Path of %d waypoints cut to %d, the destination kept last\n", "use_nav_data", length,
            (s32)MY_PATH_WAYPOINTS_LIMIT);
        length = MY_PATH_WAYPOINTS_LIMIT;
    }
    // For 10 waypoints the test adds 10 / 4 = 2 although 3 records are taken. The limit leaves
    // room for this: a sum of at most 1596 ends at a count of at most 1597, within the 1600
    // records. A refused or empty path leaves the thing with none, as its old chain is already
    // freed.
    if (length <= 0 || path_count + length / 4 > MY_PATHS_POOL_LIMIT) {
        *p_index = 0;
        return;
    }
    // Each record of the chain carries the full count, so it can still be read after the first
    // records are freed.
    s16 cur = path_take_record((u8)length);
    *p_index = cur;
    for (s32 k = 0; k < length && cur != 0; k++) {
        if (k > 3 && (k & 3) == 0) {
            s16 rec = path_take_record((u8)length);
            my_paths[cur].Next = rec;
            cur = rec;
            if (cur == 0)
                break;
        }
        const NavWayPoint &wp = g_fat_data.WayPoints[(k == length - 1) ? last : k];
        my_paths[cur].X[k & 3] = (s16)(wp.x8 >> 8);
        my_paths[cur].Z[k & 3] = (s16)(wp.y8 >> 8);
    }
    p_thing->PathOffset = 0;
}

// Moves on to the next waypoint: 0 while the walk continues, 1 when no path is left. With 6
// waypoints, offsets 1 to 3 stay in the first record, 4 frees it and moves the index to the
// second, and 6 frees the rest.
s32 do_next_navigate_index(Thing *p_thing)
{
    s16 *p_index = thing_path_index(p_thing);
    s16 first = *p_index;
    if (!path_index_valid(first)) {
        *p_index = 0;
        return 1;
    }
    p_thing->PathOffset++;
    u8 n = my_paths[first].WayPointCount;
    if (p_thing->PathOffset >= n) {
        path_free_linked_list(first);
        *p_index = 0;
        return 1;
    }
    // Keeps the index on the record that holds the current waypoint. path_current_waypoint and
    // unkn_path_func_001 depend on this when they pick a point by PathOffset & 3.
    if ((p_thing->PathOffset & 3) == 0) {
        s16 next = my_paths[first].Next;
        path_free_record(first);
        *p_index = next;
    }
    return 0;
}

TqBool path_current_waypoint(const Thing *p_thing, s32 *p_x, s32 *p_z)
{
    s16 first = thing_path_index(p_thing);
    if (!path_index_valid(first))
        return false;
    *p_x = my_paths[first].X[p_thing->PathOffset & 3];
    *p_z = my_paths[first].Z[p_thing->PathOffset & 3];
    return true;
}

// Stands before the live table, which starts as a copy of it.
const PathOverlayDrawHooks path_overlay_draw_hooks_default = {func_6fe80, func_6fd1c};
PathOverlayDrawHooks path_overlay_draw_hooks = path_overlay_draw_hooks_default;

// Draws from the thing's position through the waypoints still ahead. The index already names the
// record of the current one, so the walk begins there and changes record after the point in place
// 3; a chain shorter than its count ends it early.
void unkn_path_func_001(Thing *p_thing, u8 flag)
{
    if (flag == 1)
        return;
    s16 rec = thing_path_index(static_cast<const Thing *>(p_thing));
    if (!path_index_valid(rec))
        return;
    PathLineFn line = (lqShift == 1) ? path_overlay_draw_hooks.dashed : path_overlay_draw_hooks.solid;
    u8 colour = colour_lookup[2];
    s32 x1 = p_thing->X >> 8, z1 = p_thing->Z >> 8;
    EighthHeight y1 = fine_to_eighths(alt_at_point((s16)x1, (s16)z1));
    s32 count = my_paths[rec].WayPointCount;
    for (s32 i = p_thing->PathOffset; i < count && path_index_valid(rec); i++) {
        s32 x2 = my_paths[rec].X[i & 3], z2 = my_paths[rec].Z[i & 3];
        const EighthHeight y2 = fine_to_eighths(alt_at_point((s16)x2, (s16)z2));
        line(x1, y1, z1, x2, y2, z2, colour);
        x1 = x2, y1 = y2, z1 = z2;
        if ((i & 3) == 3)
            rec = my_paths[rec].Next;
    }
}

// --- Route set-up into a NavData.

static void nav_result_init(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    p_result->Ax8 = Ax8;
    p_result->Ay8 = Ay8;
    p_result->Bx8 = Bx8;
    p_result->By8 = By8;
    // path_init8_with can return early, and the builders read length 0 as no route.
    p_result->PathLength = 0;
    tree_Ax8 = Ax8;
    tree_Ay8 = Ay8;
    tree_Bx8 = Bx8;
    tree_By8 = By8;
}

typedef s32 (*PairRoute)(s32 A, s32 B, s32 *route);

// Locates the ends not given, runs the pair search and converts the corridor.
static void path_init8_with(PairRoute search, s32 start_tri, s32 dest_tri, NavData *p_result, s32 Ax8, s32 Ay8,
    s32 Bx8, s32 By8)
{
    // An end passed as -1 is located by its point. If that gives -1 too, the result keeps its
    // length of 0.
    s32 A = (start_tri != -1) ? start_tri : triangle_findSE8(Ax8, Ay8);
    s32 B = (dest_tri != -1) ? dest_tri : triangle_findSE8(Bx8, By8);
    if (A == -1 || B == -1)
        return;
    s32 n = search(A, B, tree_route);
    if (n < 0)
        return;
    s32 length;
    // The pair search returns triangle numbers, and its own measuring went into fwd_path, so the
    // chosen corridor is converted once more into the caller's result.
    s32 count = route_to_path(Ax8, Ay8, Bx8, By8, tree_route, n, p_result, &length);
    p_result->PathLength = (count > 0) ? count : 0;
}

void path_init8_thing(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    nav_result_init(p_result, Ax8, Ay8, Bx8, By8);
    navi_onscreen_debug(0);
    path_init8_with(ma_triangle_route_3, -1, -1, p_result, Ax8, Ay8, Bx8, By8);
}

void path_init8_unkn3(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    nav_result_init(p_result, Ax8, Ay8, Bx8, By8);
    navi_onscreen_debug(0);
    path_init8_with(ma_triangle_route_4, -1, -1, p_result, Ax8, Ay8, Bx8, By8);
}

void tri_path_init8(s32 start_tri, s32 dest_tri, NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    nav_result_init(p_result, Ax8, Ay8, Bx8, By8);
    navi_onscreen_debug(0);
    // A walk triangle that is not an allocated triangle is located instead.
    if (start_tri != -1 && !tri_is_allocated(start_tri))
        start_tri = -1;
    if (dest_tri != -1 && !tri_is_allocated(dest_tri))
        dest_tri = -1;
    path_init8_with(ma_triangle_route_3, start_tri, dest_tri, p_result, Ax8, Ay8, Bx8, By8);
}

// Works on whichever mesh is selected; vehicle_route selects mesh 2 before the call and mesh 1
// after it.
void path_init8_wide(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    nav_result_init(p_result, Ax8, Ay8, Bx8, By8);
    navi_onscreen_debug(0);
    path_init8_with(ma_triangle_route, -1, -1, p_result, Ax8, Ay8, Bx8, By8);
}

void path_init8_tank(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    nav_result_init(p_result, Ax8, Ay8, Bx8, By8);
    path_init8_with(ma_triangle_route_5, -1, -1, p_result, Ax8, Ay8, Bx8, By8);
}

// --- Walk points of faces, map units.

// Corners of a face, world map units; false for a face or object or point
// beyond those stored.
static TqBool walk_face_corners(u16 object, const u16 *point_no, int count, s32 *xs, s32 *zs)
{
    if (game_objects == nullptr || object >= game_objects_limit)
        return false;
    const Object *p_obj = &game_objects[object];
    for (int k = 0; k < count; k++) {
        if (game_object_points == nullptr || point_no[k] >= game_object_points_limit)
            return false;
        // Points are stored relative to their object, so its place on the map is added.
        xs[k] = p_obj->MapX + game_object_points[point_no[k]].X;
        zs[k] = p_obj->MapZ + game_object_points[point_no[k]].Z;
    }
    return true;
}

// Face 0 stands for no face and is refused, as are negative numbers and those past the table.
static const ObjectFace3 *walk_tri_face(s32 face)
{
    if (face <= 0 || game_object_faces3 == nullptr || (u32)face >= game_object_faces3_limit)
        return nullptr;
    return &game_object_faces3[face];
}

static const ObjectFace4 *walk_quad_face(s32 face)
{
    if (face <= 0 || game_object_faces4 == nullptr || (u32)face >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[face];
}

// Tells by its sign on which side of the line from a to b the point q lies. For a (0, 0), b (256,
// 0) and q (64, 64) it is 256 * 64 = 16384; a point on the line gives 0.
static s64 cross_xz(s32 ax, s32 az, s32 bx, s32 bz, s32 qx, s32 qz)
{
    return (s64)(bx - ax) * (qz - bz) - (s64)(bz - az) * (qx - bx);
}

// Takes the mean of the three corners. With MapX 1000 and corner offsets -1, -2 and -4 the sum is
// -7, a third of it -2, and the result 998; dividing the full sum 2993 would give 997.
TqBool set_xz_for_tri(s32 face, s32 *p_x, s32 *p_z)
{
    const ObjectFace3 *p_face = walk_tri_face(face);
    s32 xs[3], zs[3];
    if (p_face == nullptr || !walk_face_corners(p_face->Object, p_face->PointNo, 3, xs, zs))
        return false;
    // The corners' own sum is divided, then the object's place added: a sum
    // below zero rounds towards the place, as one above it does.
    const Object &o = game_objects[p_face->Object];
    *p_x = o.MapX + (xs[0] + xs[1] + xs[2] - 3 * o.MapX) / 3;
    *p_z = o.MapZ + (zs[0] + zs[1] + zs[2] - 3 * o.MapZ) / 3;
    return true;
}

// Picks a point in the half with corners 0, 1 and 2, a quarter of the way along both edges from
// corner 0. Corners (0, 0), (256, 0) and (0, 256) give (64, 64). If the point fails one of the
// three side tests, as it does when the corners run the other way round, corner 0 itself is used.
TqBool set_xz_for_quad_unkn03(s32 face, s32 *p_x, s32 *p_z)
{
    const ObjectFace4 *p_face = walk_quad_face(face);
    s32 xs[4], zs[4];
    if (p_face == nullptr || !walk_face_corners(p_face->Object, p_face->PointNo, 4, xs, zs))
        return false;
    s32 qx = xs[0] + ((xs[1] - xs[0]) >> 2) + ((xs[2] - xs[0]) >> 2);
    s32 qz = zs[0] + ((zs[1] - zs[0]) >> 2) + ((zs[2] - zs[0]) >> 2);
    if (cross_xz(xs[0], zs[0], xs[1], zs[1], qx, qz) < 0 || cross_xz(xs[1], zs[1], xs[2], zs[2], qx, qz) < 0
        || cross_xz(xs[2], zs[2], xs[0], zs[0], qx, qz) < 0) {
        qx = xs[0];
        qz = zs[0];
    }
    *p_x = qx;
    *p_z = qz;
    return true;
}

// The same quarter point for the other half, taken from corner 3 towards corners 1 and 2, without
// the side tests.
TqBool set_xz_for_quad210(s32 face, s32 *p_x, s32 *p_z)
{
    const ObjectFace4 *p_face = walk_quad_face(face);
    s32 xs[4], zs[4];
    if (p_face == nullptr || !walk_face_corners(p_face->Object, p_face->PointNo, 4, xs, zs))
        return false;
    *p_x = xs[3] + ((xs[1] - xs[3]) >> 2) + ((xs[2] - xs[3]) >> 2);
    *p_z = zs[3] + ((zs[1] - zs[3]) >> 2) + ((zs[2] - zs[3]) >> 2);
    return true;
}

// A face's stored walk triangle stands for the face only when it is a
// triangle in use that holds the face's point (map units); otherwise -1, and
// the route starts or ends in the triangle located under the point. So a
// face whose writer named no triangle (0, which is a real triangle of the
// mesh elsewhere) or one left from another mesh is told apart.
static s32 face_walk_tri_at(s32 tri, s32 x, s32 z)
{
    if (!tri_is_allocated(tri) || !triangle_contains8(tri, x * 256, z * 256))
        return -1;
    return tri;
}

// The sign of a standing face selects the table: positive for triangles, negative for quads, 0 for
// no face. half_b matters to quads alone, and must choose the point and the walk triangle
// together, or the triangle would not hold the point.
TqBool face_walk_point(s16 face, TqBool half_b, s32 *p_x, s32 *p_z, s32 *p_tri)
{
    if (face > 0) {
        if (!set_xz_for_tri(face, p_x, p_z))
            return false;
        *p_tri = face_walk_tri_at(game_object_faces3[face].WalkTri, *p_x, *p_z);
        return true;
    }
    if (face < 0) {
        TqBool ok = half_b ? set_xz_for_quad210(-face, p_x, p_z) : set_xz_for_quad_unkn03(-face, p_x, p_z);
        if (!ok)
            return false;
        const ObjectFace4 &f = game_object_faces4[-face];
        *p_tri = face_walk_tri_at(half_b ? f.WalkTriB : f.WalkTriA, *p_x, *p_z);
        return true;
    }
    return false;
}

// --- Route builders for people.

static void fat_data_direct(s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    g_fat_data.Ax8 = Ax8;
    g_fat_data.Ay8 = Ay8;
    g_fat_data.Bx8 = Bx8;
    g_fat_data.By8 = By8;
    // The destination is the lone waypoint; neither the search nor the corner push has a part in
    // it.
    g_fat_data.PathLength = 1;
    g_fat_data.WayPoints[0].x8 = Bx8;
    g_fat_data.WayPoints[0].y8 = By8;
}

// No range is tested here, so callers check both points with map_coords_in_range first.
static u8 region_of_fine(s32 x8, s32 z8)
{
    return map_element(x8 >> 16, z8 >> 16)->Flags;
}

// A person other than an agent whose last route failed gets no further search while PF2_TEMP_PATH
// stays set. Agents may try again each time.
static TqBool person_refused_temp_path(Thing *p_person)
{
    if (!is_agent(p_person) && (p_person->Flag2 & PF2_TEMP_PATH)) {
        p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
        return true;
    }
    return false;
}

// Stores the route found, or the direct waypoint with the failure flags.
static s32 person_route_result(Thing *p_person, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8)
{
    // Returns 1 for a found route and 0 for the fallback. In the fallback the person still gets a
    // path, straight to the destination, so 0 does not mean that there is nothing to walk.
    if (g_nav_data.PathLength != 0) {
        fatter_than_nothing(&g_nav_data, &g_fat_data, NAV_PUSH_PERSON);
        use_nav_data(p_person, 0);
        return 1;
    }
    fat_data_direct(Ax8, Ay8, Bx8, By8);
    use_nav_data(p_person, 0);
    count_fnavs(0);
    p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
    return 0;
}

// Walk point (map units) and walk triangle of the face a person stands on;
// false when the face is not a valid one.
static TqBool person_face_start(const Thing *p_person, s16 face, s32 *p_x, s32 *p_z, s32 *p_tri)
{
    (void)p_person;
    return face_walk_point(face, (p_person->Flag & PF_QUAD_HALF_B) != 0, p_x, p_z, p_tri);
}

s32 build_navigate_path(Thing *p_person, s32 x, s32 z, s32 unused)
{
    (void)unused;
    if (!(p_person->Flag2 & PF2_INSANE))
        p_person->U.UPerson.BumpCount = 0;
    if (person_refused_temp_path(p_person))
        return 0;
    if (p_person->Flag & PF_IN_VEHICLE)
        return 0;
    p_person->U.UPerson.LastDist = 32000;
    s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    if (!map_coords_in_range(px, pz) || !map_coords_in_range(x, z)) {
        p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
        // The chain still there goes back to the pool with the path.
        path_free_linked_list(p_person->U.UPerson.PathIndex);
        p_person->U.UPerson.PathIndex = 0;
        return 0;
    }
    s32 Bx8 = x * 256, By8 = z * 256;
    u8 region = region_of_fine(p_person->X, p_person->Z);
    // Cells that share a region number other than 0 are taken as joined, so the person goes
    // straight and no search is made. Region 0 decides nothing and leads on to the search.
    if (region != 0 && region == region_of_fine(Bx8, By8)) {
        fat_data_direct(p_person->X, p_person->Z, Bx8, By8);
        gamep_unknval_14++;
        use_nav_data(p_person, 0);
        return 1;
    }
    nav_stats__ThisTurn++;
    s32 fx, fz, tri;
    // A person on a stored face starts from that face's walk point and triangle, not from its own
    // position. If the face yields no walk point, the search locates the triangle under the
    // person.
    if (p_person->U.UPerson.OnFace != 0 && person_face_start(p_person, p_person->U.UPerson.OnFace, &fx, &fz, &tri))
        tri_path_init8(tri, -1, &g_nav_data, fx * 256, fz * 256, Bx8, By8);
    else
        path_init8_thing(&g_nav_data, p_person->X, p_person->Z, Bx8, By8);
    return person_route_result(p_person, p_person->X, p_person->Z, Bx8, By8);
}

static s32 clamp_2048(s32 v)
{
    return (v < -2048) ? -2048 : (v > 2048) ? 2048 : v;
}

// Octagonal distance estimate of fine-unit deltas.
static s32 route_octagonal(s32 dx, s32 dz)
{
    dx = (dx < 0) ? -dx : dx;
    dz = (dz < 0) ? -dz : dz;
    return (dx > dz) ? dx + (dz >> 1) : dz + (dx >> 1);
}

// Routes to where the target is now. Either end may be replaced by the walk point of the face
// stood on, and a target riding a train is sought on the train's floor. A result of 1 means a
// direct or found route; 0 covers refusals as well as the straight fallback.
s32 build_navigate_path_to_person(Thing *p_person, Thing *p_target)
{
    TngUPerson *p_up = &p_person->U.UPerson;
    if (p_person->Flag & PF_IN_VEHICLE) {
        // A rider may ask for a route only aboard a train. The index is checked before things is
        // read.
        s16 veh = p_up->Vehicle;
        if (veh <= 0 || veh >= THINGS_LIMIT || things[veh].SubType != VEH_SUBTYPE_TRAIN)
            return 0;
    }
    if (person_refused_temp_path(p_person))
        return 0;
    s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    s32 tx = p_target->X >> 8, tz = p_target->Z >> 8;
    // When this test turns the target down, the person heads for a nearer point instead, at most
    // 2048 map units away on each axis. From 1000 towards 9000 it goes to 3048.
    if (p_up->AreaCommand != 0 && !check_person_within((u16)person_current_command(p_person), tx, tz))
        return build_navigate_path(p_person, px + clamp_2048(tx - px), pz + clamp_2048(tz - pz), 0);
    p_up->LastDist = 32000;
    if (!(p_person->Flag2 & PF2_INSANE))
        p_up->BumpCount = 0;
    p_person->Flag2 |= PF2_TURN_MARK;
    if (!map_coords_in_range(px, pz) || !map_coords_in_range(tx, tz)) {
        p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
        return 0;
    }
    u8 region = region_of_fine(p_person->X, p_person->Z);
    if (region != 0 && region == region_of_fine(p_target->X, p_target->Z)) {
        fat_data_direct(p_person->X, p_person->Z, p_target->X, p_target->Z);
        gamep_unknval_14++;
        use_nav_data(p_person, 0);
        return 1;
    }
    s32 Ax8 = p_person->X, Ay8 = p_person->Z, start_tri = -1;
    s32 fx, fz, tri;
    if (p_up->OnFace != 0 && face_walk_point(p_up->OnFace, (p_person->Flag & PF_QUAD_HALF_B) != 0, &fx, &fz, &tri)) {
        Ax8 = fx * 256, Ay8 = fz * 256, start_tri = tri;
    }
    s32 Bx8 = p_target->X, By8 = p_target->Z, dest_tri = -1;
    const TngUPerson *p_tp = &p_target->U.UPerson;
    if (p_target->Type == TT_PERSON && p_tp->OnFace != 0
        && face_walk_point(p_tp->OnFace, (p_target->Flag & PF_QUAD_HALF_B) != 0, &fx, &fz, &tri)) {
        Bx8 = fx * 256, By8 = fz * 256, dest_tri = tri;
    } else if (p_target->Type == TT_PERSON && (p_target->Flag & PF_IN_VEHICLE) && p_tp->Vehicle > 0
        && p_tp->Vehicle < THINGS_LIMIT && things[p_tp->Vehicle].SubType == VEH_SUBTYPE_TRAIN) {
        const Thing *p_train = &things[p_tp->Vehicle];
        if (p_train->Type != TT_VEHICLE)
            return 0;
        // The rider is reached on the train's floor, in its corner-3 half;
        // a train without a stored floor face stands for its floor itself.
        const s16 floor = p_train->U.UVehicle.FloorFace;
        // A floor of 0 or a face not stored fails here, and the train's own position is used with
        // the triangle left to be located.
        if (set_xz_for_quad210(floor, &fx, &fz)) {
            Bx8 = fx * 256, By8 = fz * 256, dest_tri = face_walk_tri_at(game_object_faces4[floor].WalkTriB, fx, fz);
        } else {
            Bx8 = p_train->X, By8 = p_train->Z;
        }
    }
    nav_stats__ThisTurn++;
    // The chase draw is made last, once every other condition holds.
    if (route_octagonal(Bx8 - Ax8, By8 - Ay8) < 1048576 && start_tri == -1 && dest_tri == -1
        && !is_agent(p_person) && p_up->Target2 != 0 && p_up->AreaCommand == 0
        && !(p_person->Flag & PF_PERSUADED) && p_person->SubType != 7 && (LqRandomAnyShort() & 1)) {
        p_up->Flag3 |= PF3_CHASE_ROUTE;
        navi2_unkn_counter++;
        path_init8_unkn3(&g_nav_data, Ax8, Ay8, Bx8, By8);
        set_person_animmode_run(p_person);
    } else {
        p_up->Flag3 &= ~PF3_CHASE_ROUTE;
        navi2_unkn_counter++;
        tri_path_init8(start_tri, dest_tri, &g_nav_data, Ax8, Ay8, Bx8, By8);
    }
    return person_route_result(p_person, Ax8, Ay8, Bx8, By8);
}

s32 set_xz_for_quad123(s32 face, s32 x, s32 z)
{
    const ObjectFace4 *p_face = walk_quad_face(face);
    s32 xs[4], zs[4];
    if (p_face == nullptr || !walk_face_corners(p_face->Object, p_face->PointNo, 4, xs, zs))
        return -1;
    // The line from corner 1 to corner 2 divides the quad. With corners (0, 0), (256, 0), (0, 256)
    // and (256, 256), corner 0 gives 65536 and WalkTriA, corner 3 gives -65536 and WalkTriB; a
    // point on the line goes to B.
    return (cross_xz(xs[1], zs[1], xs[2], zs[2], x, z) > 0) ? p_face->WalkTriA : p_face->WalkTriB;
}

// Shared opening of the two face builders: false when the request stops.
static TqBool person_face_route_opening(Thing *p_person)
{
    if (p_person->Flag & PF_IN_VEHICLE)
        return false;
    if (person_refused_temp_path(p_person))
        return false;
    p_person->U.UPerson.LastDist = 32000;
    if (!(p_person->Flag2 & PF2_INSANE))
        p_person->U.UPerson.BumpCount = 0;
    // Checked here because the region and mesh lookups need a position on the map; the flags mark
    // the request as failed.
    if (!map_coords_in_range(p_person->X >> 8, p_person->Z >> 8)) {
        p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
        return false;
    }
    return true;
}

// Route from the person (or the walk point of its face) to a destination
// point and triangle, stored on the person.
static void person_route_to(Thing *p_person, s32 Bx8, s32 By8, s32 dest_tri)
{
    s32 Ax8 = p_person->X, Ay8 = p_person->Z, start_tri = -1;
    s32 fx, fz, tri;
    if (p_person->U.UPerson.OnFace != 0 && person_face_start(p_person, p_person->U.UPerson.OnFace, &fx, &fz, &tri)) {
        Ax8 = fx * 256, Ay8 = fz * 256, start_tri = tri;
    }
    nav_stats__ThisTurn++;
    tri_path_init8(start_tri, dest_tri, &g_nav_data, Ax8, Ay8, Bx8, By8);
    person_route_result(p_person, Ax8, Ay8, Bx8, By8);
}

void build_navigate_path_to_face(Thing *p_person, s32 face)
{
    if (!person_face_route_opening(p_person))
        return;
    // Negative: a triangle face; 0 or positive: a quad face.
    s32 x, z, tri;
    TqBool known;
    // The sign is the reverse of the one OnFace uses: here negative means a triangle face, so a
    // standing face cannot be passed on as it is.
    if (face < 0) {
        known = set_xz_for_tri(-face, &x, &z);
        tri = known ? face_walk_tri_at(game_object_faces3[-face].WalkTri, x, z) : -1;
    } else {
        known = set_xz_for_quad_unkn03(face, &x, &z);
        tri = known ? face_walk_tri_at(game_object_faces4[face].WalkTriA, x, z) : -1;
    }
    if (!known) {
        // No point to head for: the request fails like one out of range.
        LqErrorLog("KRVN: %s: Thing %d: face %d is not a stored face\n", "build_navigate_path_to_face",
            (s32)p_person->SelfIndex, face);
        p_person->Flag2 |= PF2_TEMP_PATH | PF2_NO_ROUTE;
        return;
    }
    person_route_to(p_person, x * 256, z * 256, tri);
}

void build_navigate_path_to_face_xz(Thing *p_person, s32 face, s32 x, s32 z)
{
    if (!person_face_route_opening(p_person))
        return;
    // A face not stored leaves the destination triangle to be located.
    s32 tri = -1;
    if (face < 0) {
        if (walk_tri_face(-face) != nullptr)
            tri = game_object_faces3[-face].WalkTri;
    } else {
        // The point decides which half's walk triangle is taken. face_walk_tri_at below still
        // drops it if it does not hold the point.
        tri = set_xz_for_quad123(face, x, z);
    }
    person_route_to(p_person, x * 256, z * 256, face_walk_tri_at(tri, x, z));
}

// --- Routes for flyers and tanks over the air mesh.

typedef s32 (*LineTest)(s32 x1, s32 z1, s32 x2, s32 z2);
typedef void (*VehicleSearch)(NavData *p_result, s32 Ax8, s32 Ay8, s32 Bx8, s32 By8);

// Stores the route in `g_fat_data` as the vehicle's path: 1 when it was
// stored, 0 when the path records had no room for it.
static s32 store_vehicle_route(Thing *p_vehicle)
{
    use_nav_data(p_vehicle, 0);
    return *thing_path_index(p_vehicle) != 0 ? 1 : 0;
}

static s32 vehicle_route(Thing *p_vehicle, s32 x, s32 z, LineTest line_test, VehicleSearch search,
    const s32 *p_last_x, const s32 *p_last_z)
{
    // Tries the cheap answers first: the same region, then a clear straight line, and a mesh
    // search last. When the search fails too, the vehicle is still sent to the point in p_last_x
    // and p_last_z, so a result of 1 does not promise that the path ends at x, z.
    s32 vx = p_vehicle->X >> 8, vz = p_vehicle->Z >> 8;
    if (!map_coords_in_range(vx, vz) || !map_coords_in_range(x, z))
        return 0;
    s32 Bx8 = x * 256, By8 = z * 256;
    u8 region = region_of_fine(p_vehicle->X, p_vehicle->Z);
    if (region != 0) {
        gamep_unknval_14++;
        if (region == region_of_fine(Bx8, By8)) {
            fat_data_direct(p_vehicle->X, p_vehicle->Z, Bx8, By8);
            return store_vehicle_route(p_vehicle);
        }
    }
    if (line_test(vx, vz, x, z) == COL_LINE_CLEAR) {
        fat_data_direct(p_vehicle->X, p_vehicle->Z, Bx8, By8);
        return store_vehicle_route(p_vehicle);
    }
    // The vehicle search runs on mesh 2. Both ways out below select mesh 1 again; a new return in
    // between would leave later routes for people on the wrong mesh.
    triangulation_select(2);
    nav_stats__ThisTurn++;
    search(&g_nav_data, p_vehicle->X, p_vehicle->Z, Bx8, By8);
    if (g_nav_data.PathLength != 0) {
        fatter_than_nothing(&g_nav_data, &g_fat_data, NAV_PUSH_VEHICLE);
        const s32 stored = store_vehicle_route(p_vehicle);
        triangulation_select(1);
        return stored;
    }
    count_fnavs(-1);
    triangulation_select(1);
    // The two values come in as pointers so that they are read now, after the line test, and not
    // when the caller made the call.
    fat_data_direct(p_vehicle->X, p_vehicle->Z, *p_last_x * 256, *p_last_z * 256);
    return store_vehicle_route(p_vehicle);
}

s32 lumivor_initialise_route(Thing *p_vehicle, s32 x, s32 z)
{
    return vehicle_route(p_vehicle, x, z, func_5fe50, path_init8_wide, &dword_1AA3AC, &dword_1AA3B0);
}

s32 build_tank_path(Thing *p_vehicle, s32 x, s32 z)
{
    return vehicle_route(p_vehicle, x, z, tank_los, path_init8_tank, &dword_1AA3A4, &dword_1AA3A8);
}

// --- Run-time mesh edits, landing places and the collision free lists.

void make_triangle_solid(s32 index)
{
    // Edits are taken only while mesh 1 is selected, and triangles numbered below base_Triangles
    // are left alone.
    if (selected_triangulation_no != 1)
        return;
    const Triangulation *p_tr = &triangulation[0];
    if (index < p_tr->base_Triangles || index >= p_tr->max_Triangles || triangulation_arrays[0].Triangles == nullptr)
        return;
    tri_ptr(index)->solid |= TRSOLID_MADE_SOLID;
}

// Opens shut sides that lie wholly inside a block of cells. x1 to x2 count both cells, so 3 to 4
// covers map units 768 to 1280, borders included. A side opens when func_5fcf4 gives a non-zero
// result for it and neither triangle was made solid.
void triangulation_unkn_func_002(s32 x1, s32 z1, s32 x2, s32 z2)
{
    if (triangulation_arrays[0].Triangles == nullptr || triangulation_arrays[0].Points == nullptr)
        return;
    s32 rx1 = 256 * x1, rx2 = 256 * (x2 + 1), rz1 = 256 * z1, rz2 = 256 * (z2 + 1);
    const Triangulation *p_tr = &triangulation[0];
    s32 count = p_tr->ix_Triangles;
    if (count > p_tr->max_Triangles)
        count = p_tr->max_Triangles;
    static const s32 edge_corners[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (s32 t = 0; t < count; t++) {
        TrTriangle *p_t = tri_ptr(t);
        if (p_t->solid & TRSOLID_MADE_SOLID)
            continue;
        TqBool in[3];
        s32 px[3], pz[3];
        TqBool ok = true;
        for (s32 k = 0; k < 3; k++) {
            s32 p = p_t->point[k];
            if (p < 0 || p >= p_tr->max_Points) {
                ok = false;
                break;
            }
            px[k] = point_ptr(p)->x;
            pz[k] = point_ptr(p)->y;
            in[k] = px[k] >= rx1 && px[k] <= rx2 && pz[k] >= rz1 && pz[k] <= rz2;
        }
        // Each side has corner 0 or corner 1 as an end, so with both of them outside no side can
        // lie within the block.
        if (!ok || (!in[0] && !in[1]))
            continue;
        for (s32 e = 0; e < 3; e++) {
            s32 a = edge_corners[e][0], b = edge_corners[e][1];
            if (!in[a] || !in[b] || (p_t->enter & (1 << e)))
                continue;
            if (func_5fcf4(px[a], pz[a], px[b], pz[b]) == 0)
                continue;
            s32 n = p_t->neighbour[e];
            if (n < 0 || n >= p_tr->max_Triangles)
                continue;
            TrTriangle *p_n = tri_ptr(n);
            if (p_n->solid & TRSOLID_MADE_SOLID)
                continue;
            p_t->enter |= (u8)(1 << e);
            // The neighbour's matching side gets its bit as well; otherwise the crossing would
            // open in one direction only.
            for (s32 f = 0; f < 3; f++) {
                if (p_n->neighbour[f] == t) {
                    p_n->enter |= (u8)(1 << f);
                    break;
                }
            }
        }
    }
}

TqBool is_this_a_nice_place_for_a_picnic(s32 x, s32 z) { return ASM_is_this_a_nice_place_for_a_picnic(x, z); }

// The most the four corners of a landing cell may differ, in altitude units.
constexpr s32 PICNIC_STEEPEST = 12;

TqBool ASM_is_this_a_nice_place_for_a_picnic(s32 x, s32 z)
{
    // The bound 8388608 is 128 cells of 65536 fine units, so x and z are in fine units.
    if (x < 0 || x >= 8388608 || z < 0 || z >= 8388608 || game_my_big_map == nullptr)
        return false;
    s32 tx = x >> 16, tz = z >> 16;
    const MapElement *p_mapel = map_element(tx, tz);
    if ((p_mapel->ColumnHead & 0xFFF) != 0)
        return false;
    // The mask wraps the last cell's neighbour: from cell 127 the next one is 0.
    s32 tx1 = (tx + 1) & 127, tz1 = (tz + 1) & 127;
    const AltHeight alts[4] = {cell_alt(map_element(tx, tz)), cell_alt(map_element(tx1, tz)),
        cell_alt(map_element(tx, tz1)), cell_alt(map_element(tx1, tz1))};
    AltHeight lo = alts[0], hi = alts[0];
    for (AltHeight a : alts) {
        lo = (a < lo) ? a : lo;
        hi = (a > hi) ? a : hi;
    }
    u16 bits = get_my_texture_bits(p_mapel->Texture & 0x3FFF);
    // A steep cell sets the same bit as an unsuitable texture, so one test covers both. A
    // difference of exactly 12 still passes.
    if (hi - lo > AltHeight(PICNIC_STEEPEST))
        bits |= 0x02;
    return (bits & 0x02) == 0;
}

// Builds the free lists of spare collision records, which start at next_vects_list and
// next_col_vect; both must be set before this call. Entries go in at the head, so the highest
// number is the first one out.
void init_col_vects_linked_list(void)
{
    link__MapColListEmptyHead = 0;
    link__MapColVectEmptyHead = 0;
    // Only records that exist are chained; record 0 is never handed out.
    s32 list_cap = (game_col_vects_list != nullptr) ? (s32)game_col_vects_list_limit : 0;
    s32 vect_cap = (game_col_vects != nullptr) ? (s32)game_col_vects_limit : 0;
    s32 lists = 0, vects = 0;
    for (s32 i = 0; i < COL_VECTS_LIST_SPARE; i++) {
        s32 e = next_vects_list + i;
        if (e <= 0 || e >= list_cap)
            continue;
        game_col_vects_list[e].Next = link__MapColListEmptyHead;
        link__MapColListEmptyHead = (u16)e;
        lists++;
    }
    for (s32 i = 0; i < COL_VECTS_SPARE; i++) {
        s32 v = next_col_vect + i;
        if (v <= 0 || v >= vect_cap)
            continue;
        // A free vector has no face, so its Face field serves as the link to the next free one,
        // with 0 as the end.
        game_col_vects[v].Face = (s16)link__MapColVectEmptyHead;
        link__MapColVectEmptyHead = (u16)v;
        vects++;
    }
    if (lists < COL_VECTS_LIST_SPARE || vects < COL_VECTS_SPARE)
        LqErrorLog("KRVN: %s: Only %d free collision list entries and %d free vectors\n",
            "init_col_vects_linked_list", lists, vects);
}
