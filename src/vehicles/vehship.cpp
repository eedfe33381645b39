// Ships: ferries and boats on their own network of water nodes. A cruising
// ship picks its onward nodes at random, holds the node it sails to, waits
// at stops and at ferry stops until somebody boards, and at a terminal node
// vanishes to reappear at an entry node of the network. A ship sent to a
// map point follows a route planned breadth-first over the ship nodes.
#include "vehship.h"
#include "vehicle.h"

#include "enginbeam.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "thing.h"
#include "vehtraffic.h"
#include "vehtank.h"
#include "memory_table.h"

u32 rand_d = SHIP_RAND_SEED;

namespace {

enum : s32 {
    SHIP_CRUISE_SPEED = 300,
    SHIP_TURN_SLOWDOWN = 4,
    SHIP_TURN_CLAMP = 160,
    SHIP_TURN_FINE = 40,
    SHIP_HOLD_TURN = 4,
    SHIP_SPEED_UP = 1,
    SHIP_SLOW_DOWN = 10,
    SHIP_ARRIVE_D2 = 0x100000,
    SHIP_TERMINAL_D2 = 0x20000,
    SHIP_STOP_WAIT = 200,
    SHIP_FERRY_WAIT = 150,
    SHIP_RANDOM_TRIES = 12,
    SHIP_ROUTE_REACH_D2 = 0x200000,
    SHIP_ROUTE_FAR = 0x0FFFFFFF,
    SHIP_ROUTE_UNSEEN = -1,
    SHIP_LINK_BLOCKED = TLF_GATE_OUT | TLF_GIVE_WAY,
};

// Map faults already reported this level.
TqBool ship_logged_node, ship_logged_entry;

// Breadth-first queue of the route planner: every node enters at most once.
u16 ship_route_queue[TRAFFIC_NODES_LIMIT];

inline s32 iabs(s32 v) { return v < 0 ? -v : v; }

TqBool ship_node_index_ok(s32 n) { return n > 0 && n < (s32)next_traffic_node && n < TRAFFIC_NODES_LIMIT; }

// The node a link leads to, 0 for none or one outside the nodes in use.
s32 link_target(const TrafficNode *p_node, int k)
{
    const s32 n = -(s32)p_node->Link[k];
    return ship_node_index_ok(n) ? n : 0;
}

// A ship holding where it is lets its turn rate die down by 4 a turn.
void ship_hold(TngUVehicle &u)
{
    if (u.TurnRate > 0)
        u.TurnRate -= SHIP_HOLD_TURN;
    if (u.TurnRate < 0)
        u.TurnRate += SHIP_HOLD_TURN;
}

void ship_stop(Thing *p_ship)
{
    p_ship->U.UVehicle.ReqdSpeed = 0;
    ship_hold(p_ship->U.UVehicle);
}

// At a terminal node: the ship reappears at a random entry node, facing
// along the entry node's first open link (or as it steered before).
void ship_reenter(Thing *p_ship, TrafficNode *p_terminal, s32 dx, s32 dz)
{
    TngUVehicle &u = p_ship->U.UVehicle;
    if (ferry_entry_count == 0) {
        if (!ship_logged_entry) {
            ship_logged_entry = true;
            LqErrorLog("KRVN: %s: Ship %hd reached terminal node %hd but the ship network has no entry node; it holds "
                       "there\n", __func__, p_ship->SelfIndex, u.TNode);
        }
        ship_stop(p_ship);
        return;
    }
    p_terminal->Flags &= ~TNF_LOCKED;
    const u32 pick = (u32)LqRandomAnyShort() % ferry_entry_count;
    u.TNode = (s16)ferry_entry_nodes[pick];
    const TrafficNode *p_entry = &game_traffic_nodes[u.TNode];
    move_mapwho(p_ship, (s32)p_entry->X << 8, thing_fine_y(p_ship).raw(), (s32)p_entry->Z << 8);
    for (int k = 0; k < 4; k++) {
        const s32 m = link_target(p_entry, k);
        if (m == 0 || (p_entry->LinkFlags[k] & SHIP_LINK_BLOCKED) != 0)
            continue;
        const TrafficNode *p_next = &game_traffic_nodes[m];
        u.Heading = (s16)arctan(((s32)p_next->X << 8) - p_ship->X, ((s32)p_next->Z << 8) - p_ship->Z);
        u.TurnRate = 0;
        return;
    }
    u.Heading = (s16)arctan(dx, dz);
    u.TurnRate = 0;
}

// Within reach of the node sailed to: on along the route, or to a random
// onward node that no other ship holds.
void ship_arrive(Thing *p_ship, TrafficNode *p_node)
{
    TngUVehicle &u = p_ship->U.UVehicle;
    if (p_ship->State == VehSt_SHIP_ROUTE) {
        // A negative value is a planner mark, not a node: the route has ended.
        if (ship_node_index_ok(p_node->LockThing))
            u.TNode = p_node->LockThing;
        else
            ship_stop(p_ship);
    } else if (p_ship->State == VehSt_SHIP_CRUISE) {
        const s32 m = find_next_ship_tnode(u.TNode, 0);
        if (m == 0) {
            u.ReqdSpeed = 0;
            return;
        }
        TrafficNode *p_next = &game_traffic_nodes[m];
        if (p_next->Flags & TNF_LOCKED) {
            ship_stop(p_ship);
            return;
        }
        p_node->Flags &= ~TNF_LOCKED;
        u.TNode = (s16)m;
        p_next->Flags |= TNF_LOCKED;
        if (p_next->Flags & (TNF_PARKING | TNF_STOP_A))
            u.WaitTurns = SHIP_STOP_WAIT;
    }
}

} // namespace

void ships_level_start(void)
{
    rand_d = SHIP_RAND_SEED;
    ship_logged_node = false;
    ship_logged_entry = false;
}

s32 find_next_ship_tnode(s32 node, u8 want)
{
    if (!ship_node_index_ok(node))
        return 0;
    const TrafficNode *p_node = &game_traffic_nodes[node];
    for (int i = 0; i < SHIP_RANDOM_TRIES; i++) {
        const int k = (int)(rand_d & 3);
        engine_flicker_step(&rand_d);
        const s32 m = link_target(p_node, k);
        if (m != 0 && (p_node->LinkFlags[k] & SHIP_LINK_BLOCKED) == want)
            return m;
    }
    for (int k = 0; k < 4; k++) {
        const s32 m = link_target(p_node, k);
        if (m != 0 && (p_node->LinkFlags[k] & SHIP_LINK_BLOCKED) == want)
            return m;
    }
    return 0;
}

void process_ship(Thing *p_ship)
{
    TngUVehicle &u = p_ship->U.UVehicle;
    if (!ship_node_index_ok(u.TNode)) {
        if (!ship_logged_node) {
            ship_logged_node = true;
            LqErrorLog("KRVN: %s: Ship %hd sails to node %hd outside 1..%hu; it stops\n", __func__, p_ship->SelfIndex,
                u.TNode, (u16)(next_traffic_node - 1));
        }
        p_ship->Speed = 0;
        u.ReqdSpeed = 0;
        p_ship->VX = p_ship->VY = p_ship->VZ = 0;
        return;
    }
    TrafficNode *p_node = &game_traffic_nodes[u.TNode];
    const s32 dx = p_node->X - (p_ship->X >> 8), dz = p_node->Z - (p_ship->Z >> 8);
    s32 t = wrap_2047((s32)(arctan(dx, dz) & 0xFFFF) - u.Heading);
    if (t > SHIP_TURN_CLAMP)
        t = SHIP_TURN_CLAMP;
    else if (t < -SHIP_TURN_CLAMP)
        t = -SHIP_TURN_CLAMP;
    if (iabs(t) > SHIP_TURN_FINE)
        t >>= 2;
    if (u.TurnRate > t)
        u.TurnRate--;
    if (u.TurnRate < t)
        u.TurnRate++;
    u.ReqdSpeed = (s16)(SHIP_CRUISE_SPEED - SHIP_TURN_SLOWDOWN * iabs(u.TurnRate));

    const s64 d2 = (s64)dx * dx + (s64)dz * dz;
    if (d2 < SHIP_ARRIVE_D2) {
        if (p_node->Flags & TNF_DEAD_END) {
            if (d2 < SHIP_TERMINAL_D2)
                ship_reenter(p_ship, p_node, dx, dz);
        } else {
            ship_arrive(p_ship, p_node);
        }
    }

    // The node may have changed: give way on a guarded link into a held node.
    const TrafficNode *p_cur = &game_traffic_nodes[u.TNode];
    for (int k = 0; k < 4; k++) {
        const s32 m = link_target(p_cur, k);
        if ((p_cur->LinkFlags[k] & TLF_GATE_OUT) && m != 0 && (game_traffic_nodes[m].Flags & TNF_LOCKED)) {
            ship_stop(p_ship);
            break;
        }
    }
    if (u.WaitTurns != 0) {
        ship_stop(p_ship);
        u.WaitTurns--;
    }
    if ((p_cur->Flags & TNF_STOP_A) && u.WaitTurns != 0) {
        ship_stop(p_ship);
        u.WaitTurns--;
        if (u.WaitTurns == 0 && u.PassengerHead == 0)
            u.WaitTurns = SHIP_FERRY_WAIT;
    }

    if (p_ship->Speed < u.ReqdSpeed)
        p_ship->Speed += SHIP_SPEED_UP;
    if (p_ship->Speed > u.ReqdSpeed)
        p_ship->Speed -= SHIP_SLOW_DOWN;
    u.Heading = (s16)((u.Heading + (u.TurnRate >> 4)) & 0x7FF);
    LocalMat *p_mat = mover_matrix(p_ship, __func__);
    if (p_mat == nullptr)
        return;
    rotate_obj(0, (s16)-u.Heading, 0, p_mat);
    velocity_from_matrix(p_ship, p_mat);
    move_mapwho(p_ship, p_ship->X + p_ship->VX, thing_fine_y(p_ship).raw() + p_ship->VY, p_ship->Z + p_ship->VZ);
}

void send_ship_to(Thing *p_ship, s32 x, s32 z)
{
    const s32 root = p_ship->U.UVehicle.TNode;
    if (!ship_node_index_ok(root)) {
        LqErrorLog("KRVN: %s: Ship %hd sails to node %d outside 1..%hu; no route planned\n", __func__,
            p_ship->SelfIndex, root, (u16)(next_traffic_node - 1));
        return;
    }
    const s32 count = (s32)next_traffic_node;
    for (s32 n = 1; n < count; n++)
        if (game_traffic_nodes[n].Flags & TNF_SHIP)
            game_traffic_nodes[n].LockThing = SHIP_ROUTE_UNSEEN;
    game_traffic_nodes[root].LockThing = 0;

    s32 head = 0, tail = 0;
    auto visit_links = [&](s32 from) {
        const TrafficNode *p_from = &game_traffic_nodes[from];
        for (int k = 0; k < 4; k++) {
            const s32 m = link_target(p_from, k);
            if (m == 0 || (p_from->LinkFlags[k] & SHIP_LINK_BLOCKED) != 0)
                continue;
            TrafficNode *p_to = &game_traffic_nodes[m];
            if (!(p_to->Flags & TNF_SHIP) || p_to->LockThing != SHIP_ROUTE_UNSEEN)
                continue;
            p_to->LockThing = (s16)from;
            ship_route_queue[tail++] = (u16)m;
        }
    };
    visit_links(root);
    s32 best = 0;
    s64 best_d2 = SHIP_ROUTE_FAR;
    while (head < tail) {
        const s32 n = ship_route_queue[head++];
        const TrafficNode *p_n = &game_traffic_nodes[n];
        const s64 ddx = x - p_n->X, ddz = z - p_n->Z;
        const s64 d2 = ddx * ddx + ddz * ddz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = n;
        }
        visit_links(n);
    }

    if (best == 0 || best_d2 >= SHIP_ROUTE_REACH_D2) {
        // Nothing planned: no mark may be taken for a route.
        for (s32 n = 1; n < count; n++)
            if (game_traffic_nodes[n].Flags & TNF_SHIP)
                game_traffic_nodes[n].LockThing = 0;
        game_traffic_nodes[root].LockThing = 0;
        return;
    }
    // Turn the chain of predecessors around, from the best node back to the root.
    s32 after = 0, cur = best;
    for (s32 steps = 0; steps < count; steps++) {
        TrafficNode *p_cur = &game_traffic_nodes[cur];
        const s32 before = p_cur->LockThing;
        p_cur->LockThing = (s16)after;
        if (cur == root)
            return;
        after = cur;
        cur = before;
    }
}
