// Route search over the current mesh: a greedy best-first search over
// triangles for each kind of mover, both directions measured and the shorter
// corridor kept; then the funnel that pulls a taut path through the corridor
// and the push that keeps waypoints off corners.
#include "pathtrig.h"

#include <cstring>

#include "map.h"
#include "triangls.h"

s32 tree_dad[ROUTE_TRIANGLES_LIMIT];
s32 tree_val[ROUTE_TRIANGLES_LIMIT];
u8 routeTags[ROUTE_TRIANGLES_LIMIT];
u8 tag_current = 255;
s32 heap[ROUTE_HEAP_SIZE + 1] = {0, -1};
s32 heap_end;
s32 tree_Ax8, tree_Ay8, tree_Bx8, tree_By8;
s32 tree_route[ROUTE_CORRIDOR_LIMIT];
s32 route_bak[ROUTE_CORRIDOR_LIMIT];
NavData fwd_path;
NavData g_nav_data;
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
    if (heap_end < ROUTE_HEAP_SIZE)
        heap_end++;
    s32 i = heap_end;
    heap[i] = x;
    if (i == 1)
        return;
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

s32 heap_take(void)
{
    s32 result = heap[1];
    heap[1] = heap[heap_end];
    heap[heap_end] = -1;
    heap_end--;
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
        s32 key = dx > dy ? dx + (dy >> 1) : dy + (dx >> 1);
        if (key < best)
            best = key;
    }
    return best;
}

void route_start(s32 S)
{
    tag_current++;
    if (tag_current == 0) {
        memset(routeTags, 0, sizeof(routeTags));
        tag_current = 1;
    }
    heap[1] = -1;
    heap_end = 0;
    tree_val[S] = 1;
    tree_dad[S] = S;
    routeTags[S] = tag_current;
    heap_insert(S);
}

bool link_open(s32 n)
{
    return n >= 0 && n < triangulation[0].max_Triangles && routeTags[n] != tag_current;
}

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
    if (tri->solid & TRSOLID_NO_FLYERS)
        return;
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if (link_open(n))
            route_reach(n, t);
    }
}

void expand_flyer_bak(s32 t)
{
    const TrTriangle *tri = tri_ptr(t);
    for (s32 i = 0; i < 3; i++) {
        s32 n = tri->neighbour[i];
        if (link_open(n) && (tri_ptr(n)->solid & TRSOLID_NO_FLYERS) == 0)
            route_reach(n, t);
    }
}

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
    s32 x = T;
    for (s32 n = 0; n < ROUTE_CORRIDOR_LIMIT; n++) {
        route[n] = x;
        if (x == S)
            return n;
        x = tree_dad[x];
    }
    return -1;
}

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
    route_swap_ends();
    s32 n_bak = bak(B, A, route_bak);
    if (n_bak < 0 || route_measure(route_bak, n_bak, &len_bak) < 0) {
        route_swap_ends();
        return -1;
    }
    route_swap_ends();
    if (len_fwd < len_bak)
        return n_fwd;
    return route_take_backward(n_bak, route);
}

// Integer square root of a 64-bit value: the largest r with r * r <= v.
u64 isqrt64(u64 v)
{
    u64 r = 0;
    u64 bit = (u64)1 << 62;
    while (bit > v)
        bit >>= 2;
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

s64 nav_distance(NavWayPoint a, NavWayPoint b)
{
    s64 dx = (s64)b.x8 - a.x8, dy = (s64)b.y8 - a.y8;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    if (dx > ROUTE_LENGTH_NONE || dy > ROUTE_LENGTH_NONE)
        return ROUTE_LENGTH_NONE;
    return (s64)isqrt64((u64)(dx * dx) + (u64)(dy * dy));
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
    s64 n = oct_norm(x, y);
    if (n == 0)
        n = 1;
    return NavVec{256 * x / n, 256 * y / n};
}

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
            if (c != 0)
                break;
            saved_dad = tree_dad[T];
            c = ROUTE_CHASE_EXTRA;
            routeTags[T] = (u8)(tag_current - 1);
            heap_take();
            continue;
        }
        if (c > 1) {
            c--;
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
    if (n_fwd < 0)
        len_fwd = ROUTE_LENGTH_NONE;
    else if (route_measure(route, n_fwd, &len_fwd) < 0)
        return -1;
    if (n_fwd >= 0 && len_fwd < len_bak)
        return n_fwd;
    return route_take_backward(n_bak, route);
}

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
    if (t < 0 || t >= triangulation[0].max_Triangles)
        return -42;
    const TrTriangle *tri = tri_ptr(t);
    for (s32 e = 0; e < 3; e++) {
        if (tri->neighbour[e] == u || (tri->jump == u && (tri->enter & (TRENTER_JUMP_EDGE0 << e)))) {
            const TrPoint &p0 = *point_ptr(tri->point[e]);
            const TrPoint &p1 = *point_ptr(tri->point[MOD3[e + 1]]);
            *first = NavWayPoint{p1.x * 256, p1.y * 256};
            *second = NavWayPoint{p0.x * 256, p0.y * 256};
            return 0;
        }
    }
    return -42;
}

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
            i = over_f ? f : s;
            if (edge_points8(corridor[i], corridor[i + 1], &F, &S) != 0)
                return -1;
        }
        i++;
    }
}

void fatter_than_nothing(const NavData *source, NavData *result, s32 width)
{
    NavData copy;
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
            NavVec dir = nav_unit(u1.x - u2.x, u1.y - u2.y);
            s64 dx = width * dir.x, dy = width * dir.y;
            // A slope-blocked cell under the pushed point halves the push.
            if (nav_point_on_slope(C.x8 + dx, C.y8 + dy)) {
                dx >>= 1;
                dy >>= 1;
            }
            result->WayPoints[m++] = NavWayPoint{(s32)(C.x8 + dx), (s32)(C.y8 + dy)};
        }
        prev = C;
    }
    result->WayPoints[m] = source->WayPoints[count - 1];
    result->PathLength = m + 1;
}
