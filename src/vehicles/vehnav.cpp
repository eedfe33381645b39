// Vehicle navigation: the drop-off link nearest a destination, the best-first
// search over the node graph, packed turns and the leg-by-leg route step, the
// pull-out entries, the level-load set-up of vehicles and the bezier chains.
#include "vehnav.h"
#include "vehtraffic.h"

#include "building.h"
#include "engine_records.h"
#include "enginfacq.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "matrix.h"
#include "thing.h"
#include "memory_table.h"

// Scratch shared by all callers: VNAV_find_nearnodes fills both arrays in step, and find_dropoff
// reads the indexes, so the two must run back to back for the same point. The indexes here are
// positive and 0 marks an empty slot, while links and the TNode fields hold a node as its negated
// index.
s16 VNAV_nearnodes[VNAV_NEARNODES_COUNT];
s32 VNAV_nodedists[VNAV_NEARNODES_COUNT];
// Holds just the latest search. VNAV_goto and VNAV_renavigate copy its turns into the car at once,
// so another car's search may overwrite it.
VnavRoute VNAV_route;

namespace {

// NEAR_EMPTY is also a reach limit: squared distances must be below it, so a node 16384 or more
// map units away is not picked. GATE_LINK_COST is in the same units as the link lengths it is
// added to.
enum : s32 {
    NEAR_EMPTY = 0x0FFFFFFF,
    HEAP_EMPTY_MARK = 0xABCD,
    FIXED_NODES = TRAFFIC_NODES_LIMIT,
    GATE_LINK_COST = 500,
};

// The search heap: slots 1..heap_limit of node values with their costs read
// from the nodes; the route store. Both are sized from the node count once
// at level start; maps within the table's 500 nodes use the fixed arrays.
s32 heap_fixed[FIXED_NODES + 2];
s16 route_fixed[FIXED_NODES];
s32 *veh_ma_heap = heap_fixed;
s32 heap_limit = VNAV_HEAP_SLOTS_MIN;
s32 heap_count;
s32 *heap_grown;
s16 *route_grown;

} // namespace

// The search's working fields live in the node's reserved bytes: the parent
// at offset 22 and a 32-bit cost at 24 (the two s16 fields and their neighbour).
static s16 &search_parent(TrafficNode *p) { return *reinterpret_cast<s16 *>(&p->Unkn22[0]); }
static s32 get_cost(const TrafficNode *p)
{
    const u8 *b = &p->Unkn22[2];
    return (s32)((u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16) | ((u32)b[3] << 24));
}
// Stored byte by byte, lowest first, because the four bytes span fields of other types: 500
// becomes F4 01 00 00. A node's cost must not change while the node is in the heap, since the heap
// orders itself by reading it.
static void set_cost(TrafficNode *p, s32 c)
{
    u8 *b = &p->Unkn22[2];
    b[0] = (u8)c;
    b[1] = (u8)(c >> 8);
    b[2] = (u8)(c >> 16);
    b[3] = (u8)(c >> 24);
}
// The parent and cost accessors index from this offset; moving the field would make them overwrite
// other node data.
static_assert(offsetof(TrafficNode, Unkn22) == 22);

// Distances -----------------------------------------------------------------------

s32 vnav_short_dist(s32 dx, s32 dz)
{
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    // The longer leg plus half the shorter: (300, 400) gives 400 + 150 = 550 where the true length
    // is 500. Search costs and bezier lengths both use this measure, so they can be added
    // together.
    return dx > dz ? dx + (dz >> 1) : dz + (dx >> 1);
}

s32 vnav_fine_dist(s32 dx, s32 dz)
{
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    s32 big = dx > dz ? dx : dz, m = dx > dz ? dz : dx;
    // A closer estimate from shifts alone: for (300, 400), 400 - 12 - 3 + 75 + 37 + 4 + 2 = 503
    // against a true 500.
    return big - (big >> 5) - (big >> 7) + (m >> 2) + (m >> 3) + (m >> 6) + (m >> 7);
}

// Tables --------------------------------------------------------------------------

void vnav_free_tables(void)
{
    if (heap_grown != nullptr)
        LqMemoryFree(heap_grown);
    if (route_grown != nullptr)
        LqMemoryFree(route_grown);
    heap_grown = nullptr;
    route_grown = nullptr;
    // The pointers return to the fixed arrays along with the freeing, so neither the heap nor the
    // route is left on released memory. The limits must change with them.
    veh_ma_heap = heap_fixed;
    heap_limit = VNAV_HEAP_SLOTS_MIN;
    VNAV_route.Nodes = route_fixed;
    VNAV_route.Limit = FIXED_NODES;
    VNAV_route.Count = 0;
}

// Needs next_traffic_node to be final for the level. One slot more than the node count is enough
// because a search queues a node once, except the start, which can be queued twice.
void vnav_size_tables(void)
{
    vnav_free_tables();
    s32 nodes = next_traffic_node;
    s32 slots = nodes + 1 > VNAV_HEAP_SLOTS_MIN ? nodes + 1 : VNAV_HEAP_SLOTS_MIN;
    if (slots <= FIXED_NODES) {
        heap_limit = slots;
        return;
    }
    heap_grown = static_cast<s32 *>(LqMemoryAlloc((u32)(slots + 2) * sizeof(s32)));
    route_grown = static_cast<s16 *>(LqMemoryAlloc((u32)nodes * sizeof(s16)));
    // If just one allocation succeeded, vnav_free_tables releases it. The heap limit is then
    // raised to what heap_fixed can hold, and the route keeps its fixed limit.
    if (heap_grown == nullptr || route_grown == nullptr) {
        LqErrorLog("KRVN: %s: No memory for the route tables of %d traffic nodes; searches keep %d\n", __func__,
            (int)nodes, (int)FIXED_NODES);
        vnav_free_tables();
        heap_limit = FIXED_NODES;
        return;
    }
    veh_ma_heap = heap_grown;
    heap_limit = slots;
    VNAV_route.Nodes = route_grown;
    VNAV_route.Limit = nodes;
}

s32 vnav_heap_capacity(void) { return heap_limit; }

// Heap ----------------------------------------------------------------------------

void veh_heap_clear(void)
{
    heap_count = 0;
    veh_ma_heap[1] = HEAP_EMPTY_MARK;
}

s32 veh_heap_count(void) { return heap_count; }

// The node's cost must be set before this call. The new value goes in the last slot and rises
// while it is cheaper than its parent.
void veh_heap_add(s16 value)
{
    // In a full heap the count stays put and the new value replaces the one in the last slot,
    // which then drops out of the search.
    if (heap_count < heap_limit)
        heap_count++;
    s32 k = heap_count;
    veh_ma_heap[k] = value;
    TqBool first = true;
    while (k > 1) {
        s32 parent = k >> 1;
        s32 c = get_cost(tnode_record(veh_ma_heap[k])), pc = get_cost(tnode_record(veh_ma_heap[parent]));
        // A tie rises only on the first step and only from an even slot: a node equal in cost to
        // the root swaps with it from slot 2 but not from slot 3. This decides which of two equal
        // routes is found.
        TqBool rise = c < pc || (first && (k & 1) == 0 && c == pc);
        first = false;
        if (!rise)
            break;
        s32 t = veh_ma_heap[k];
        veh_ma_heap[k] = veh_ma_heap[parent];
        veh_ma_heap[parent] = t;
        k = parent;
    }
}

// Returns 0 on an empty heap, which is no node value. Otherwise the last entry moves to the root
// and sinks until both children cost more.
s16 veh_heap_take(void)
{
    if (heap_count == 0)
        return 0;
    s16 top = (s16)veh_ma_heap[1];
    // The move comes before the mark: with a single entry both lines touch slot 1, which must end
    // up marked as empty.
    veh_ma_heap[1] = veh_ma_heap[heap_count];
    veh_ma_heap[heap_count] = HEAP_EMPTY_MARK;
    heap_count--;
    s32 k = 1;
    while (2 * k <= heap_count) {
        s32 l = 2 * k, r = 2 * k + 1;
        s32 child = l;
        // Equal children favour the right one, and an entry equal to its child still sinks, so
        // changing either comparison changes the choice between equal routes.
        if (r <= heap_count && get_cost(tnode_record(veh_ma_heap[r])) <= get_cost(tnode_record(veh_ma_heap[l])))
            child = r;
        if (get_cost(tnode_record(veh_ma_heap[child])) > get_cost(tnode_record(veh_ma_heap[k])))
            break;
        s32 t = veh_ma_heap[k];
        veh_ma_heap[k] = veh_ma_heap[child];
        veh_ma_heap[child] = t;
        k = child;
    }
    return top;
}

// The node a car leaves a bezier road by when it drives onto an end piece
// from node `from`. An end piece names the far end of its chain; a road of
// one piece is both end pieces and its one field can name only one end: from
// that end, the other is the way out.
static s16 bezier_exit_from(const Thing *p_bld, s16 from)
{
    const s16 e = bld_bezier_exit_node(p_bld);
    const s16 prev = bld_chain_prev(p_bld), next = bld_chain_next(p_bld);
    // With prev -3, next -7 and a stored exit of -3, a car coming from -3 gets -7, while one
    // coming from -7 gets the stored -3.
    if (e == from && tnode_value_is_node(prev) && tnode_value_is_node(next))
        return prev == from ? next : prev;
    return e;
}

// Search --------------------------------------------------------------------------

s32 VNAV_do(s16 start, s16 goal, VnavRoute *p_route)
{
    // Before any sizing VNAV_route is zeroed; this gives it the fixed arrays.
    if (p_route->Nodes == nullptr)
        vnav_free_tables();
    p_route->Count = 0;
    // The failure mark is written first, so the early returns below already leave a failed route
    // behind.
    p_route->Nodes[0] = VNAV_ROUTE_FAILED;
    if (!tnode_value_is_node(start) || !tnode_value_is_node(goal) || start == goal)
        return 0;
    // Parent 0 means not reached yet. The parents outlive a search, so they are cleared here or
    // old ones would block nodes in this one.
    for (u32 n = 1; n < next_traffic_node; n++)
        search_parent(&game_traffic_nodes[n]) = 0;
    veh_heap_clear();
    set_cost(tnode_record(start), 0);
    veh_heap_add(start);
    TqBool found = false;
    while (!found && heap_count > 0) {
        s16 c = veh_heap_take();
        TrafficNode *p_c = tnode_record(c);
        s32 cc = get_cost(p_c);
        // A node is settled when first reached, not when taken from the heap: if it was queued at
        // 300, a later way costing 250 is ignored. The search also stops at the first link that
        // touches the goal, so the route is not bound to be the shortest.
        for (int l = 0; l < 4 && !found; l++) {
            s16 v = p_c->Link[l];
            // The goal is tested before the flags, so a node marked TNF_NO_SEARCH can still be a
            // destination though it is not driven through by a plain link.
            if (v == goal) {
                search_parent(tnode_record(goal)) = c;
                found = true;
            } else if (tnode_value_is_node(v)) {
                TrafficNode *p_v = tnode_record(v);
                if (search_parent(p_v) != 0 || (p_v->Flags & TNF_NO_SEARCH))
                    continue;
                s32 cost = cc + vnav_short_dist(p_v->X - p_c->X, p_v->Z - p_c->Z);
                // A gate link 200 long counts as 700, so the search prefers a way round if it is
                // less than 500 longer.
                if (p_c->LinkFlags[l] & TLF_GATE_OUT)
                    cost += GATE_LINK_COST;
                set_cost(p_v, cost);
                search_parent(p_v) = c;
                veh_heap_add(v);
            } else if (tnode_value_is_building(v) && things[v].Type == TT_BUILDING) {
                // A link to a road building stands for its whole chain, taken as one step to the
                // far node. The exit and length must already have been stored by
                // VNAV_process_bezier.
                s16 e = bezier_exit_from(&things[v], c);
                if (e == goal) {
                    search_parent(tnode_record(goal)) = c;
                    found = true;
                } else if (tnode_value_is_node(e) && search_parent(tnode_record(e)) == 0) {
                    TrafficNode *p_e = tnode_record(e);
                    set_cost(p_e, cc + bld_bezier_length(&things[v]));
                    search_parent(p_e) = c;
                    veh_heap_add(e);
                }
            }
        }
    }
    if (!found)
        return 0;
    // Parents lead backwards, so the route is stored goal first: from -5 through -8 to -2 gives
    // {-2, -8, -5} with Count 3. Stopping at the start matters, as a link back to it may have
    // given it a parent.
    s32 n = 0;
    s16 v = goal;
    while (true) {
        if (n >= p_route->Limit) {
            LqErrorLog("KRVN: %s: Route from node %d to node %d longer than %d entries; no route\n", __func__,
                (int)-start, (int)-goal, (int)p_route->Limit);
            p_route->Count = 0;
            p_route->Nodes[0] = VNAV_ROUTE_FAILED;
            return 0;
        }
        p_route->Nodes[n++] = v;
        if (v == start)
            break;
        v = search_parent(tnode_record(v));
        if (!tnode_value_is_node(v)) {
            p_route->Count = 0;
            p_route->Nodes[0] = VNAV_ROUTE_FAILED;
            return 0;
        }
    }
    p_route->Count = (s16)n;
    return 1;
}

// Near nodes and the drop-off link ---------------------------------------------------

void VNAV_find_nearnodes(s32 x, s32 z)
{
    for (int i = 0; i < VNAV_NEARNODES_COUNT; i++) {
        VNAV_nearnodes[i] = 0;
        VNAV_nodedists[i] = NEAR_EMPTY;
    }
    s32 worst = 0;
    for (u32 n = 1; n < next_traffic_node; n++) {
        const TrafficNode *p = &game_traffic_nodes[n];
        // Parking nodes are not taken as near nodes, but they can still be the far end of a near
        // node's link and so be chosen by find_dropoff.
        if (tnode_disabled(p) || (p->Flags & (TNF_SHIP | TNF_PARKING)))
            continue;
        s32 dx = x - p->X, dz = z - p->Z;
        s32 d = dx * dx + dz * dz;
        if (d >= VNAV_nodedists[worst])
            continue;
        VNAV_nearnodes[worst] = (s16)n;
        VNAV_nodedists[worst] = d;
        // After each replacement the farthest kept node is found again, as it is the one the next
        // nearer node must displace.
        worst = 0;
        for (int i = 1; i < VNAV_NEARNODES_COUNT; i++)
            if (VNAV_nodedists[i] > VNAV_nodedists[worst])
                worst = i;
    }
}

// Gives the distance from P to the segment AB and how far along it the nearest point lies, in
// 256ths. For A (0,0), B (400,0), P (100,50) the cross product 20000 / 400 gives distance 50, and
// 40000 / 625 gives fraction 64, a quarter of the way.
void VNAV_qwertyuiop(s32 *p_dist, s32 *p_frac, s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz)
{
    s32 pax = px - ax, paz = pz - az, bax = bx - ax, baz = bz - az;
    // P lies behind A, or A and B coincide, so the nearest point is A itself.
    if (pax * bax + paz * baz <= 0) {
        *p_frac = 0;
        *p_dist = vnav_short_dist(pax, paz);
        return;
    }
    s32 pbx = px - bx, pbz = pz - bz;
    if (pbx * -bax + pbz * -baz <= 0) {
        *p_frac = 255;
        *p_dist = vnav_short_dist(pbx, pbz);
        return;
    }
    s32 len = vnav_short_dist(bax, baz);
    s32 cross = pax * baz - paz * bax;
    *p_dist = (cross < 0 ? -cross : cross) / (len == 0 ? 1 : len);
    s32 dot = pax * bax + paz * baz;
    // For links shorter than 16 units the shift gives 0, which the next line replaces by 1 before
    // dividing.
    s32 div = (bax * bax + baz * baz) >> 8;
    *p_frac = (dot < 0 ? -dot : dot) / (div == 0 ? 1 : div);
}

// Any vehicle on the map tile of (x, z); tiles outside the map hold none.
static TqBool vehicle_on_tile(s32 tx, s32 tz)
{
    if (!map_tile_in_range(tx, tz))
        return false;
    TqBool found = false;
    for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 i) {
        if (i > 0 && things[i].Type == TT_VEHICLE) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// A bay counts as taken when a vehicle is on the 3 by 3 tiles around it or on the half of the link
// nearest to it. With the bay at X 800 and the other node at 0, the samples are 700, 600, 500 and
// 400.
static TqBool parking_node_taken(const TrafficNode *p_a, const TrafficNode *p_b)
{
    s32 btx = p_b->X >> 8, btz = p_b->Z >> 8;
    for (s32 j = btz - 1; j <= btz + 1; j++)
        for (s32 i = btx - 1; i <= btx + 1; i++)
            if (vehicle_on_tile(i, j))
                return true;
    for (s32 k = 1; k <= 4; k++) {
        s32 x = p_b->X + k * ((p_a->X - p_b->X) >> 3), z = p_b->Z + k * ((p_a->Z - p_b->Z) >> 3);
        if (vehicle_on_tile(x >> 8, z >> 8))
            return true;
    }
    return false;
}

// Tries the links of the near nodes and keeps the first one at the smallest distance. Links into
// bezier roads and outward gate links are passed over, so a drop-off lies on a straight
// node-to-node link. The node returned is a positive index, or VNAV_NO_NODE.
static void find_dropoff(s16 *p_node, u8 *p_link, s32 *p_frac, s32 x, s32 z, TqBool test_parking)
{
    *p_node = VNAV_NO_NODE;
    *p_link = 0;
    *p_frac = 0;
    s32 best = 0x7FFFFFFF;
    for (int s = 0; s < VNAV_NEARNODES_COUNT; s++) {
        s16 a = VNAV_nearnodes[s];
        if (a == 0)
            continue;
        const TrafficNode *p_a = &game_traffic_nodes[a];
        for (int l = 0; l < 4; l++) {
            s16 v = p_a->Link[l];
            if (!tnode_value_is_node(v) || (p_a->LinkFlags[l] & TLF_GATE_OUT))
                continue;
            const TrafficNode *p_b = tnode_record(v);
            if (test_parking && (p_b->Flags & TNF_PARKING) && parking_node_taken(p_a, p_b))
                continue;
            s32 dist, frac;
            VNAV_qwertyuiop(&dist, &frac, p_a->X, p_a->Z, p_b->X, p_b->Z, x, z);
            if (dist < best) {
                best = dist;
                *p_node = a;
                *p_link = (u8)l;
                *p_frac = frac;
            }
        }
    }
}

void VNAV_find_dropoff_point(s16 *p_node, u8 *p_link, s32 *p_frac, s32 x, s32 z)
{
    find_dropoff(p_node, p_link, p_frac, x, z, true);
}

// Occupied bays are kept here because the car being placed may itself stand in the bay and would
// otherwise rule it out.
void VNAV_find_start_dropoff_point(s16 *p_node, u8 *p_link, s32 *p_frac, s32 x, s32 z)
{
    find_dropoff(p_node, p_link, p_frac, x, z, false);
}

// Routing a car -------------------------------------------------------------------

// Packs up to 16 turns of VNAV_route into the car; -1 when a route node has
// no link to the next one.
static s32 pack_route(Thing *p_vehicle, TqBool strict)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u32 turns = 0;
    s32 packed = 0;
    // The route is goal first, so the first turn leaves Nodes[Count - 1] for the entry below it.
    // Turns past the limit are not kept; process_next_vnav_turn searches again once these are
    // used.
    for (s32 n = VNAV_route.Count - 2; n >= 0 && packed < VNAV_ROUTE_TURNS_MAX; n--) {
        const TrafficNode *p_from = tnode_record(VNAV_route.Nodes[n + 1]);
        s16 to = VNAV_route.Nodes[n];
        s32 j = -1;
        for (int l = 0; l < 4 && j < 0; l++) {
            s16 v = p_from->Link[l];
            if (v == to)
                j = l;
            else if (tnode_value_is_building(v) && things[v].Type == TT_BUILDING
                && bezier_exit_from(&things[v], VNAV_route.Nodes[n + 1]) == to)
                j = l;
        }
        // Only a strict call fails here, and it does so before the car is changed. Otherwise link
        // 0 stands in for the missing one.
        if (j < 0) {
            if (strict)
                return -1;
            j = 0;
        }
        // Two bits a turn, the first lowest, so 16 turns fill the 32 bits. Turns 2, 1, 3 pack to 2
        // + 4 + 48 = 54, and VNAV_turn takes them off in that order.
        turns |= (u32)j << (2 * packed);
        packed++;
    }
    u.RouteTurns = turns;
    veh_set_step_count(p_vehicle, (u8)packed);
    return packed;
}

// Returns 0 without a road or route, 1 with a route packed, and 2 when the destination lies ahead
// on the link the car is already driving. GotoX and GotoZ are set even on 0, but the drop fields
// only on 1.
s32 VNAV_goto(Thing *p_vehicle, s32 x, s32 z)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    VNAV_find_nearnodes(x, z);
    s16 d_node;
    u8 l;
    s32 f;
    VNAV_find_dropoff_point(&d_node, &l, &f, x, z);
    if (d_node == VNAV_NO_NODE)
        return 0;
    // Keeps the stopping point off both ends of the link; a parking link then gets its own fixed
    // fraction.
    if (f < 35)
        f = 35;
    if (f > 220)
        f = 220;
    const TrafficNode *p_d = &game_traffic_nodes[d_node];
    if (tnode_value_is_node(p_d->Link[l]) && (tnode_record(p_d->Link[l])->Flags & TNF_PARKING))
        f = 200;
    if (u.PrevTNode == -d_node && veh_tnode_link(p_vehicle) == l && tnode_value_is_node(u.TNode)) {
        const TrafficNode *p_q = tnode_record(u.TNode);
        s32 s = vnav_fine_dist(p_q->X - p_d->X, p_q->Z - p_d->Z);
        if (s != 0) {
            // How far the car has come along the link, in 256ths. On a straight 400 unit link, 100
            // units in gives 97 * 256 / 385 = 64, so a drop at 128 is still ahead. A car already
            // past it falls through to a full route.
            s32 t = vnav_fine_dist((p_vehicle->X >> 8) - p_d->X, (p_vehicle->Z >> 8) - p_d->Z) * 256 / s;
            if (t < f) {
                p_vehicle->State = VehSt_ROUTE_LAST_LINK;
                u.ResumeX = (s16)(p_d->X + (((p_q->X - p_d->X) * f) >> 8));
                u.ResumeZ = (s16)(p_d->Z + (((p_q->Z - p_d->Z) * f) >> 8));
                return 2;
            }
        }
    }
    // VNAV_do refuses equal start and goal, so this case skips the search; with no steps left,
    // process_next_vnav_turn goes straight on to the drop link.
    if (u.TNode == -d_node) {
        veh_set_step_count(p_vehicle, 0);
        u.DropFraction = (u8)f;
        u.RouteTurns = l;
    } else {
        if (!VNAV_do(u.TNode, (s16)-d_node, &VNAV_route))
            return 0;
        pack_route(p_vehicle, false);
        u.DropFraction = (u8)f;
    }
    u.DropLink = l;
    u.DropNode = (s16)-d_node;
    return 1;
}

// Call only with steps left: at 0 the count would wrap to 255.
s32 VNAV_turn(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    veh_set_step_count(p_vehicle, (u8)(veh_step_count(p_vehicle) - 1));
    s32 j = u.RouteTurns & 3;
    u.RouteTurns >>= 2;
    return j;
}

// True once the packed turns are used up, which on a long route can be before the drop node.
s32 VNAV_there(const Thing *p_vehicle) { return veh_step_count(p_vehicle) == 0; }

s32 VNAV_renavigate(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u8 link = veh_tnode_link(p_vehicle);
    if (!VNAV_do(u.TNode, u.DropNode, &VNAV_route))
        return 0;
    u16 drop = u.DropLink;
    s16 node = u.DropNode;
    u8 frac = u.DropFraction;
    // Strict, so a route that does not match the links fails and the caller stops the car instead
    // of taking a wrong link.
    if (pack_route(p_vehicle, true) < 0)
        return 0;
    veh_set_tnode_link(p_vehicle, link);
    u.DropFraction = frac;
    u.DropLink = (s16)drop;
    u.DropNode = node;
    return 1;
}

// The node ahead becomes the one behind, and the chosen link's value becomes the new target, which
// may be a road building as well as a node. A link of 0 leads nowhere and crashes the vehicle.
static void take_turn(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u.PrevTNode = u.TNode;
    s32 j = VNAV_turn(p_vehicle);
    veh_set_tnode_link(p_vehicle, (u8)j);
    const TrafficNode *p_n = tnode_record(u.PrevTNode);
    u.TNode = p_n->Link[j];
    if (p_n->LinkFlags[j] & TLF_CHAIN_DIR)
        p_vehicle->Flag |= VehF_CHAIN_BACKWARD;
    else
        p_vehicle->Flag &= ~(u32)VehF_CHAIN_BACKWARD;
    if (u.TNode == 0) {
        LqErrorLog("KRVN: %s: Crashing %s %d state %d.%d due to no next TNode in TNode %d link %d\n",
            "process_next_vnav_turn", vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex,
            (int)p_vehicle->State, (int)p_vehicle->SubState, (int)u.PrevTNode, (int)j);
        start_crashing(p_vehicle);
    }
}

void process_next_vnav_turn(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    if (veh_step_count(p_vehicle) > 0) {
        take_turn(p_vehicle);
        return;
    }
    // The turns ran out short of the drop node, as on a route of over 16 turns, so the rest is
    // searched from here.
    if (u.TNode != u.DropNode) {
        if (VNAV_renavigate(p_vehicle) && veh_step_count(p_vehicle) > 0)
            take_turn(p_vehicle);
        else
            p_vehicle->State = VehSt_STOP_SOON;
        return;
    }
    u.PrevTNode = u.TNode;
    veh_set_tnode_link(p_vehicle, (u8)(u.DropLink & 3));
    const TrafficNode *p_p = tnode_record(u.TNode);
    u.TNode = p_p->Link[u.DropLink & 3];
    p_vehicle->State = VehSt_ROUTE_LAST_LINK;
    s32 c = u.DropFraction;
    // A second, tighter lower bound than in VNAV_goto: a fraction of 35 becomes 48, so on a link
    // from X 1000 to 1400 the car stops at 1075.
    if (c < 48)
        c = 48;
    if (c > 224)
        c = 224;
    const TrafficNode *p_q = tnode_record(u.TNode);
    u.ResumeX = (s16)(p_p->X + (((p_q->X - p_p->X) * c) >> 8));
    u.ResumeZ = (s16)(p_p->Z + (((p_q->Z - p_p->Z) * c) >> 8));
}

// Makes the same choice as VNAV_goto without changing the car, though it overwrites the near-node
// arrays and VNAV_route.
s32 VNAV_can_i_get_there(Thing *p_vehicle, s32 x, s32 z)
{
    VNAV_find_nearnodes(x, z);
    s16 d_node;
    u8 l;
    s32 f;
    VNAV_find_dropoff_point(&d_node, &l, &f, x, z);
    if (d_node == VNAV_NO_NODE)
        return 0;
    if (p_vehicle->U.UVehicle.TNode == -d_node)
        return 1;
    return VNAV_do(p_vehicle->U.UVehicle.TNode, (s16)-d_node, &VNAV_route);
}

// The Resume fields carry the real destination through the pull-out, and the step count holds the
// given number instead of packed turns.
static void keep_destination(Thing *p_vehicle, s32 x, s32 z, u8 steps)
{
    veh_set_step_count(p_vehicle, steps);
    p_vehicle->U.UVehicle.ResumeX = (s16)x;
    p_vehicle->U.UVehicle.ResumeZ = (s16)z;
}

s32 VNAV_goto_and_unstop(Thing *p_vehicle, s32 x, s32 z)
{
    u16 stop = p_vehicle->U.UVehicle.StopCount;
    p_vehicle->State = VehSt_PULLING_OUT;
    // The longer the car has been stopping, the fewer steps it gets: StopCount 0 gives 10, 8 gives
    // 6 and 17 gives 0.
    keep_destination(p_vehicle, x, z, (u8)(10 - (10 * stop) / 17));
    return 1;
}

s32 VNAV_goto_and_unpark(Thing *p_vehicle, s32 x, s32 z)
{
    p_vehicle->State = VehSt_PULLING_OUT;
    keep_destination(p_vehicle, x, z, 10);
    // The side step doubles on each call, so this must run once per departure.
    p_vehicle->U.UVehicle.SideDX = (s16)(p_vehicle->U.UVehicle.SideDX * 2);
    p_vehicle->U.UVehicle.SideDZ = (s16)(p_vehicle->U.UVehicle.SideDZ * 2);
    return 1;
}

s32 VNAV_goto_and_unplace(Thing *p_vehicle, s32 x, s32 z)
{
    p_vehicle->State = VehSt_UNPLACING;
    keep_destination(p_vehicle, x, z, 20);
    return 1;
}

// Level load ----------------------------------------------------------------------

static void place_road_car(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u.DropLink = 0;
    u.DropNode = 0;
    // Thing coordinates are in 256ths of the units the nodes use, hence the shift here and the
    // shift back for move_mapwho.
    s32 x = p_vehicle->X >> 8, z = p_vehicle->Z >> 8;
    VNAV_find_nearnodes(x, z);
    s16 d_node;
    u8 l;
    s32 f;
    VNAV_find_start_dropoff_point(&d_node, &l, &f, x, z);
    if (d_node == VNAV_NO_NODE) {
        if (next_traffic_node > 1)
            LqErrorLog("KRVN: %s: No road link near %s %d at (%d,%d); parked where it stands\n", "VNAV_unkn_func_207",
                vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex, (int)x, (int)z);
        // With no link to stand on, the car is taken off the traffic and its node fields are
        // zeroed so that nothing reads them as a road position.
        p_vehicle->State = VehSt_PARKED_PARAL;
        p_vehicle->Flag |= VehF_OFF_TRAFFIC;
        u.TNode = 0;
        u.PrevTNode = 0;
        veh_set_step_count(p_vehicle, 0);
        return;
    }
    const TrafficNode *p_d = &game_traffic_nodes[d_node];
    u.PrevTNode = (s16)-d_node;
    veh_set_tnode_link(p_vehicle, l);
    u.TNode = p_d->Link[l];
    const TrafficNode *p_q = tnode_record(u.TNode);
    if (tnode_value_is_node(u.TNode) && (p_q->Flags & TNF_PARKING)) {
        p_vehicle->State = VehSt_PARKED_PERPN;
        veh_set_step_count(p_vehicle, 19);
        s32 px = p_d->X + (((p_q->X - p_d->X) * f) >> 8), pz = p_d->Z + (((p_q->Z - p_d->Z) * f) >> 8);
        move_mapwho(p_vehicle, px << 8, thing_fine_y(p_vehicle).raw(), pz << 8);
        // The heading is taken from the point the car was just moved to, so it faces along the
        // link towards the bay.
        u.Heading = (s16)arctan(p_q->X - px, p_q->Z - pz);
        if (u.MatrixIndex < LOCAL_MATS_COUNT)
            rotate_obj(0, (s16)-u.Heading, 0, &local_mats[u.MatrixIndex]);
    } else {
        p_vehicle->State = VehSt_PARKED_PARAL;
        veh_set_step_count(p_vehicle, 0);
    }
}

void VNAV_unkn_func_207(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    // Read before health_from_size overwrites it; road vehicles get this level value in
    // PedWaitHealth at the end.
    s16 health_before = p_vehicle->Health;
    TqBool road = false;
    auto health_from_size = [p_vehicle, &u]() {
        // A vehicle whose 3D object could not be made has no reach to
        // measure: it keeps the radius the level gave it rather than go
        // without size or health.
        const TqBool has_object = u.Object > 0 && game_objects != nullptr && (u32)u.Object < next_object
            && (u32)u.Object < game_objects_limit;
        if (has_object)
            p_vehicle->Radius = (s16)func_4225c((u16)u.Object);
        // Radius 60 with armour 4 gives 1200. Radius 200 with armour 40 would give 40000, so it is
        // cut to 32000 to fit the 16-bit field.
        s32 h = p_vehicle->Radius * 5 * u.Armour;
        p_vehicle->Health = (s16)(h > 32000 ? 32000 : h);
    };
    switch (p_vehicle->SubType) {
    case SubTT_VEH_TANK:
        p_vehicle->State = VehSt_PARKED_PARAL;
        health_from_size();
        break;
    case SubTT_VEH_SHIP:
        u.WaitingAtStop = 0;
        health_from_size();
        break;
    case SubTT_VEH_FLYING:
        health_from_size();
        break;
    case SubTT_VEH_MECH:
        p_vehicle->Radius = 300;
        p_vehicle->Health = 25000;
        break;
    default:
        road = true;
        place_road_car(p_vehicle);
        health_from_size();
        u.EffectiveGroup = 99;
        break;
    }
    p_vehicle->Speed = 0;
    u.PathIndex = 0;
    p_vehicle->PathOffset = 0;
    u.TrafficFlags = 0;
    u.TurnRate = 0;
    u.QuiverIndex = 0;
    // Must follow the switch, which sets the final health.
    u.MaxHealth = p_vehicle->Health;
    u.PedWaitHealth = road ? health_before : p_vehicle->Health;
}

// Bezier chains -------------------------------------------------------------------

void VNAV_process_bezier(Thing *p_bld)
{
    if (p_bld->SubType != SubTT_BLD_BEZIER_ROAD)
        return;
    s16 prev = bld_chain_prev(p_bld), next = bld_chain_next(p_bld);
    // Only a piece with a node on one side starts a measurement; middle pieces return below. With
    // a node at prev the chain is walked along next, otherwise along prev.
    TqBool forward = tnode_value_is_node(prev);
    if (!forward && !tnode_value_is_node(next))
        return;
    s16 n0 = forward ? prev : next;
    const TrafficNode *p_n0 = tnode_record(n0);
    s32 px = p_n0->X, pz = p_n0->Z, len = 0;
    // The walk passes through a point seven lane vectors to one side of each piece's centre, and
    // the sign swaps the side for the opposite direction.
    s32 sgn = forward ? 7 : -7;
    Thing *p_first = p_bld, *p_last = p_bld;
    Thing *p = p_bld;
    u32 steps = 0;
    s16 end = 0;
    while (true) {
        // A chain that loops back on itself would never reach a node; the bound ends the walk with
        // nothing stored.
        if (steps++ >= (u32)THINGS_LIMIT) {
            LqErrorLog("KRVN: %s: Road chain from building %d runs past %d pieces; left unmeasured\n", __func__,
                (int)p_bld->SelfIndex, (int)THINGS_LIMIT);
            return;
        }
        s32 lx = (p->X >> 8) + sgn * bld_lane_dx(p), lz = (p->Z >> 8) + sgn * bld_lane_dz(p);
        len += vnav_short_dist(lx - px, lz - pz);
        px = lx;
        pz = lz;
        p_last = p;
        s16 v = forward ? bld_chain_next(p) : bld_chain_prev(p);
        if (tnode_value_is_node(v)) {
            end = v;
            break;
        }
        if (!tnode_value_is_building(v) || things[v].Type != TT_BUILDING)
            return;
        p = &things[v];
    }
    const TrafficNode *p_end = tnode_record(end);
    len += vnav_short_dist(p_end->X - px, p_end->Z - pz);
    // Each end piece gets the node at the other end. For a one-piece road both writes hit the same
    // piece and the second stays, leaving the node the walk began from, which is the case
    // bezier_exit_from sorts out.
    bld_set_bezier(p_first, end, (s16)len);
    bld_set_bezier(p_last, n0, (s16)len);
}

// Must run before any search that crosses a bezier road. Each pass measures a chain from both of
// its ends, the later walk overwriting the length.
void VNAV_preprocess_bezier_turns(s32 count)
{
    for (s32 c = 0; c < count; c++)
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_BUILDING && things[i].SubType == SubTT_BLD_BEZIER_ROAD)
                VNAV_process_bezier(&things[i]);
            return true;
        });
}
