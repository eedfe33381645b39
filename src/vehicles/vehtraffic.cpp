// Traffic nodes and road driving: the node flags and entry lists made at
// level start, one turn of a road car along the nodes, the link choice of
// wandering cars, node locks, crossings, gates and dead ends, heights on
// chains and on the ground, and the parked-car test at a kerb spot.
#include "vehtraffic.h"
#include "vehicle.h"

#include "building.h"
#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "people.h"
#include "thing.h"
#include "lqassert.h"
#include "vehnav.h"
#include "vehship.h"
#include "memory_table.h"

// Node values handed to the lock code must be nodes; checked in debug builds.
#ifdef NDEBUG
#define TRAFFIC_DEBUG_ASSERT(expr) ((void)0)
#else
// With NDEBUG the expression is not evaluated at all, so nothing the code depends on may happen
// inside it.
#define TRAFFIC_DEBUG_ASSERT(expr) LQASSERT(expr, "../../src/vehtraffic")
#endif

// Holds plain positive node numbers, while links and TNode hold nodes as negative values.
// reenter_network negates what it draws from here.
u32 traffic_entry_nodes[TRAFFIC_ENTRY_LIMIT];
u32 traffic_entry_count;
u32 ferry_entry_nodes[FERRY_ENTRY_LIMIT];
u32 ferry_entry_count;
// The traffic nodes in use are 1 .. next_traffic_node - 1.
u16 next_traffic_node;

namespace {

// The D2 values are squared distances in map units, 256 to a tile. ARRIVE_LOCKED_D2 is thus one
// tile, ARRIVE_FREE_D2 and LOCK_RELEASE_D2 about 362 units, GATE_STOP_D2 three tiles and CLAIM_D2
// about 886 units.
enum : u32 {
    MAPWHO_STEPS = THINGS_LIMIT + STHINGS_LIMIT,
    ARRIVE_LOCKED_D2 = 0xFFFF,
    ARRIVE_FREE_D2 = 0x1FFFF,
    GATE_STOP_D2 = 0x8FFFF,
    CHAIN_NEXT_D2 = 0xBFFF,
    CLAIM_D2 = 0xBFFFF,
    LOCK_RELEASE_D2 = 0x20000,
    PED_WAIT_TURNS = 99,
    PED_WAIT_HURT = 200,
    ROAD_FLOAT = 3840,
    // A car put back at an entry node floats as high over the node (altitude
    // units) as ROAD_FLOAT over the ground (fine units).
    NODE_FLOAT = 15,
};

// Gives null both for values outside the building range and for indexes whose thing is of another
// type, so callers test one result for either case.
Thing *building_of(s32 v)
{
    if (!tnode_value_is_building(v))
        return nullptr;
    Thing *p = &things[v];
    return p->Type == TT_BUILDING ? p : nullptr;
}

s32 short_dist(s32 dx, s32 dz) { return vnav_short_dist(dx, dz); }

// Frees the node without asking who holds it, so the caller must know that the lock belongs to the
// vehicle it acts for.
void release_node(s16 node)
{
    TrafficNode *p = tnode_record(node);
    p->Flags &= (u16)~TNF_LOCKED;
    p->LockThing = 0;
}

// Overwrites any earlier holder. The callers that compete for a node test TNF_LOCKED before they
// come here.
void take_node(Thing *p_vehicle, s16 node)
{
    TrafficNode *p = tnode_record(node);
    p->Flags |= TNF_LOCKED;
    p->LockThing = p_vehicle->SelfIndex;
}

TqBool node_has_used_link_without_give_way(const TrafficNode *p)
{
    for (int l = 0; l < 4; l++)
        if (p->Link[l] != 0 && !(p->LinkFlags[l] & TLF_GIVE_WAY))
            return true;
    return false;
}

// Keeps the last two link choices in two bits, the newest in bit 1. From 0, one give-way link
// makes 2 and a second makes 3; an ordinary link then brings it to 1 and another to 0.
void record_history(Thing *p_vehicle, TqBool give_way)
{
    s16 h = (s16)(p_vehicle->U.UVehicle.LinkHistory >> 1);
    if (give_way)
        h |= 0x2;
    p_vehicle->U.UVehicle.LinkHistory = h;
}

// Parking and closed nodes don't count as ordinary, so wandering cars keep out of them while
// another link will do.
TqBool link_far_end_ordinary(s16 v)
{
    if (tnode_value_is_building(v))
        return true;
    if (!tnode_value_is_node(v))
        return false;
    return !(tnode_record(v)->Flags & (TNF_PARKING | TNF_CLOSED));
}

} // namespace

// Node values and chain fields ------------------------------------------------------

TrafficNode *tnode_record(s32 v)
{
    // Nodes are passed as negative values, so -7 names record 7. Other values get record 0, which
    // is no node in use: the result is not null, and callers for whom that matters must test the
    // value first.
    if (tnode_value_is_node(v))
        return &game_traffic_nodes[-v];
    return &game_traffic_nodes[0];
}

// A chain value can be another building (positive), a node where the road leaves the chain
// (negative) or 0. A car driving backward along the chain follows bld_chain_prev in place of
// bld_chain_next.
s16 bld_chain_next(const Thing *p_bld) { return p_bld->U.UObject.ChainLinkA; }
s16 bld_chain_prev(const Thing *p_bld) { return p_bld->U.UObject.ChainLinkB; }
s8 bld_lane_dx(const Thing *p_bld) { return p_bld->U.UObject.LaneDX; }
s8 bld_lane_dz(const Thing *p_bld) { return p_bld->U.UObject.LaneDZ; }
s16 bld_bezier_exit_node(const Thing *p_bld) { return p_bld->U.UObject.BezierExitNode; }
s16 bld_bezier_length(const Thing *p_bld) { return p_bld->U.UObject.BezierLength; }
void bld_set_lane(Thing *p_bld, s8 dx, s8 dz)
{
    p_bld->U.UObject.LaneDX = dx;
    p_bld->U.UObject.LaneDZ = dz;
}
void bld_set_bezier(Thing *p_bld, s16 exit_node, s16 length)
{
    p_bld->U.UObject.BezierExitNode = exit_node;
    p_bld->U.UObject.BezierLength = length;
}

// Level start ---------------------------------------------------------------------

u32 traffic_check_refs(const char *map_name)
{
    // Counts the values cleared. Links and chain values that name neither a node nor a building
    // become 0, which the driving code treats as no link.
    u32 mended = 0;
    auto check_value = [&](s16 *p_v) {
        s16 v = *p_v;
        if (v == 0 || tnode_value_is_node(v) || building_of(v) != nullptr)
            return;
        *p_v = 0;
        mended++;
    };
    for (u32 n = 1; n < next_traffic_node; n++) {
        TrafficNode *p = &game_traffic_nodes[n];
        for (int l = 0; l < 4; l++)
            check_value(&p->Link[l]);
        s16 lt = p->LockThing;
        TqBool ok;
        // What LockThing may name depends on the node: a node or a thing index for ships, a
        // building for gates, a thing in use for the rest. The disabled mark is a whole word, so
        // its bits must not be read as separate flags, hence the comparison before each flag test.
        if (lt == 0)
            ok = true;
        else if (p->Flags != TNF_DISABLED_WORD && (p->Flags & TNF_SHIP))
            ok = tnode_value_is_node(lt) || (lt > 0 && lt < THINGS_LIMIT);
        else if (p->Flags != TNF_DISABLED_WORD && (p->Flags & TNF_GATE))
            ok = building_of(lt) != nullptr;
        else
            ok = lt > 0 && lt < THINGS_LIMIT && things[lt].Type != 0;
        if (!ok) {
            p->LockThing = 0;
            mended++;
        }
    }
    for_each_used_thing([&](s16 i) {
        Thing *p = &things[i];
        // These two kinds of building are the ones whose chain fields are checked; in others the
        // fields are left untouched.
        if (p->Type == TT_BUILDING
            && (p->SubType == SubTT_BLD_BEZIER_ROAD || p->SubType == SubTT_BLD_TRAIN_TRACK)) {
            check_value(&p->U.UObject.ChainLinkA);
            check_value(&p->U.UObject.ChainLinkB);
        }
        return true;
    });
    if (mended != 0)
        LqErrorLog("KRVN: %s: %lu traffic links, chain values or node holders of map \"%s\" named nothing; cleared\n",
            __func__, (unsigned long)mended, map_name ? map_name : "");
    return mended;
}

void VNAV_init_new_traffic_system(void)
{
    // The passes below build on each other: old marks are cleared, dead ends found, entries found,
    // and then nodes that are both get disabled. Changing the order would let a later pass read
    // marks not yet made.
    ships_level_start();
    traffic_entry_count = 0;
    ferry_entry_count = 0;
    u32 count = next_traffic_node;
    for (u32 n = 1; n < count; n++) {
        TrafficNode *p = &game_traffic_nodes[n];
        if (!tnode_disabled(p))
            p->Flags &= 0xFE3F;
    }
    for (u32 n = 1; n < count; n++) {
        TrafficNode *p = &game_traffic_nodes[n];
        // A dead end is a node with all four links at 0. Wandering cars that reach one are sent to
        // an entry node by reenter_network.
        if (!tnode_disabled(p) && tnode_find_used_link(p) < 0)
            p->Flags |= TNF_DEAD_END;
    }
    // Nodes that some link names.
    auto named = [count](u32 k) {
        // Links name nodes by negative value, so node 7 counts as named when some link holds -7.
        // The search goes through all nodes for each question, which is affordable at level start
        // but not during play.
        for (u32 n = 1; n < count; n++)
            for (int l = 0; l < 4; l++)
                if (game_traffic_nodes[n].Link[l] == -(s32)k)
                    return true;
        return false;
    };
    for (u32 k = 1; k < count; k++) {
        TrafficNode *p = &game_traffic_nodes[k];
        // A road node that no link leads to is a place where cars can enter. Ship nodes are left
        // for the ferry pass below.
        if (tnode_disabled(p) || (p->Flags & (TNF_SHIP | TNF_SHIP_NO_ENTRY)) || named(k))
            continue;
        p->Flags |= TNF_ENTRY;
        // Past the limit a node still carries TNF_ENTRY but is not listed, so no car is put back
        // there.
        if (traffic_entry_count < TRAFFIC_ENTRY_LIMIT)
            traffic_entry_nodes[traffic_entry_count++] = k;
    }
    for (u32 n = 1; n < count; n++) {
        TrafficNode *p = &game_traffic_nodes[n];
        // A node with no way in and no way out is disabled as a whole. It may already stand in
        // traffic_entry_nodes, and reenter_network has a case for an entry without links.
        if (!tnode_disabled(p) && (p->Flags & TNF_DEAD_END) && (p->Flags & TNF_ENTRY))
            p->Flags = TNF_DISABLED_WORD;
    }
    for (u32 k = 1; k < count; k++) {
        TrafficNode *p = &game_traffic_nodes[k];
        if (tnode_disabled(p) || !(p->Flags & TNF_SHIP) || (p->Flags & TNF_SHIP_NO_ENTRY) || named(k))
            continue;
        p->Flags |= TNF_ENTRY;
        if (ferry_entry_count < FERRY_ENTRY_LIMIT)
            ferry_entry_nodes[ferry_entry_count++] = k;
    }
    for (u32 n = 1; n < count; n++) {
        TrafficNode *p = &game_traffic_nodes[n];
        if (!tnode_disabled(p) && (p->Flags & TNF_GATE))
            for (int l = 0; l < 4; l++)
                p->LinkFlags[l] |= TLF_GATE_OUT;
    }
}

// Links ---------------------------------------------------------------------------

s32 tnode_find_used_link(const TrafficNode *p_node)
{
    // Returns the lowest used link, or -1 when there is none; 0 is a valid link, so test for a
    // negative result.
    for (int l = 0; l < 4; l++)
        if (p_node->Link[l] != 0)
            return l;
    return -1;
}

// Takes a positive node number here, unlike the negative values used elsewhere. Zero, negative and
// too large numbers are ignored, and each link that names the thing is cleared, not just the
// first.
void tnode_unlink_thing(s16 node, s16 tng_idx)
{
    if (node <= 0 || node >= (s32)next_traffic_node)
        return;
    TrafficNode *p = &game_traffic_nodes[node];
    for (int l = 0; l < 4; l++)
        if (p->Link[l] == tng_idx)
            p->Link[l] = 0;
}

void tnode_all_unlink_thing(s16 tng_idx)
{
    for (u32 n = 1; n < next_traffic_node; n++)
        tnode_unlink_thing((s16)n, tng_idx);
}

// Tells whether a car sent to this value can get on without a long run of give-way links. It
// accepts a building, a node with an ordinary link out, or a node whose last used link leads to
// one of those.
s32 good_node(s16 value)
{
    if (tnode_value_is_building(value))
        return 1;
    if (!tnode_value_is_node(value))
        return 0;
    const TrafficNode *p = tnode_record(value);
    if (node_has_used_link_without_give_way(p))
        return 1;
    // At this point the used links all give way, so the check goes one step further, along the
    // last of them. With no links at all the node is refused.
    s32 last = -1;
    for (int l = 0; l < 4; l++)
        if (p->Link[l] != 0)
            last = l;
    if (last < 0)
        return 0;
    s16 v = p->Link[last];
    if (tnode_value_is_building(v))
        return 1;
    if (tnode_value_is_node(v) && node_has_used_link_without_give_way(tnode_record(v)))
        return 1;
    return 0;
}

// Picks a link for a wandering car and returns its index, not the node. It also updates
// LinkHistory, so call it once for each link really taken. Index 0 comes back for a node without
// links too, which the caller notices by finding 0 in that link.
s32 get_next_tnode(Thing *p_vehicle, TrafficNode *p_node)
{
    s32 used = 0, only = 0;
    for (int l = 0; l < 4; l++)
        if (p_node->Link[l] != 0) {
            used++;
            only = l;
        }
    if (used == 0)
        return 0;
    // With a single way out there is nothing to choose: neither the parking and closed tests nor
    // the lock test apply.
    if (used == 1) {
        record_history(p_vehicle, (p_node->LinkFlags[only] & TLF_GIVE_WAY) != 0);
        return only;
    }
    for (int t = 0; t < WANDER_LINK_TRIES; t++) {
        // The low two bits give a link from 0 to 3. Unused links cost a try, which is why the
        // fallbacks below are needed even at a good node.
        s32 r = LqRandomAnyShort() & 3;
        s16 v = p_node->Link[r];
        if (v == 0)
            continue;
        if (tnode_value_is_node(v) && (tnode_record(v)->Flags & (TNF_PARKING | TNF_CLOSED)))
            continue;
        if (!tnode_value_is_node(v) && !tnode_value_is_building(v))
            continue;
        // An ordinary link is taken at once. Those that give way have to pass the lock and history
        // tests as well.
        if (!(p_node->LinkFlags[r] & TLF_GIVE_WAY)) {
            record_history(p_vehicle, false);
            return r;
        }
        if (tnode_value_is_node(v) && (tnode_record(v)->Flags & TNF_LOCKED))
            continue;
        s16 hist = p_vehicle->U.UVehicle.LinkHistory;
        TqBool take;
        // After one give-way link (2) another is taken if it leads to a building or to a node with
        // an ordinary way out; after two in a row (3) a third is refused. In the other cases
        // good_node decides.
        if (hist == 2)
            take = tnode_value_is_building(v) || node_has_used_link_without_give_way(tnode_record(v));
        else if (hist == 3)
            take = false;
        else
            take = good_node(v) == 1;
        if (take) {
            record_history(p_vehicle, true);
            return r;
        }
    }
    // When the random tries fail, links are searched in fixed order with falling demands: first
    // ordinary ones with an ordinary far end, then give-way ones with such an end, then whatever
    // is in use.
    for (int l = 0; l < 4; l++)
        if (p_node->Link[l] != 0 && !(p_node->LinkFlags[l] & TLF_GIVE_WAY) && link_far_end_ordinary(p_node->Link[l])) {
            record_history(p_vehicle, false);
            return l;
        }
    for (int l = 0; l < 4; l++)
        if (p_node->Link[l] != 0 && link_far_end_ordinary(p_node->Link[l])) {
            record_history(p_vehicle, true);
            return l;
        }
    for (int l = 0; l < 4; l++)
        if (p_node->Link[l] != 0) {
            record_history(p_vehicle, (p_node->LinkFlags[l] & TLF_GIVE_WAY) != 0);
            return l;
        }
    return 0;
}

// Locks ---------------------------------------------------------------------------

void add_agphase1_lock(Thing *p_vehicle)
{
    // Each lock flag goes with the field that names its node: VehTF_AGPHASE1 with TNode,
    // VehTF_AGPHASE2 with PrevTNode and VehTF_AGOK with OldTNode. Changing a field while its flag
    // is set loses track of the locked node.
    s16 tnode = p_vehicle->U.UVehicle.TNode;
    TRAFFIC_DEBUG_ASSERT(tnode <= 0);
    take_node(p_vehicle, tnode);
    p_vehicle->U.UVehicle.TrafficFlags |= VehTF_AGPHASE1;
}

void add_agok_lock(Thing *p_vehicle)
{
    s16 tnode = p_vehicle->U.UVehicle.OldTNode;
    TRAFFIC_DEBUG_ASSERT(tnode <= 0);
    take_node(p_vehicle, tnode);
    p_vehicle->U.UVehicle.TrafficFlags |= VehTF_AGOK;
}

// Changes the flags alone; the node stays locked. The caller has to see that PrevTNode names the
// node that was in TNode, because later releases look there.
void promote_agphase1_lock(Thing *p_vehicle)
{
    u16 &tf = p_vehicle->U.UVehicle.TrafficFlags;
    tf = (u16)((tf & ~VehTF_AGPHASE1) | VehTF_AGPHASE2);
}

void promote_agphase2_lock(Thing *p_vehicle)
{
    // The older node must be freed before OldTNode is overwritten, or nothing would name it any
    // more and it would stay locked. As tf is a reference, the flag cleared in remove_agok_lock is
    // also gone from the value used below.
    u16 &tf = p_vehicle->U.UVehicle.TrafficFlags;
    if (tf & VehTF_AGOK)
        remove_agok_lock(p_vehicle);
    p_vehicle->U.UVehicle.OldTNode = p_vehicle->U.UVehicle.PrevTNode;
    tf = (u16)((tf & ~VehTF_AGPHASE2) | VehTF_AGOK);
}

// The node is passed in apart from the vehicle, so the flag is cleared on the vehicle while the
// lock comes off the node given, whatever TNode says.
void remove_agphase1_node_lock(Thing *p_vehicle, s16 node)
{
    s16 tnode = node;
    TRAFFIC_DEBUG_ASSERT(tnode <= 0);
    release_node(tnode);
    p_vehicle->U.UVehicle.TrafficFlags &= (u16)~VehTF_AGPHASE1;
}

void remove_agphase2_node_lock(Thing *p_vehicle, s16 node)
{
    s16 tnode = node;
    TRAFFIC_DEBUG_ASSERT(tnode <= 0);
    release_node(tnode);
    p_vehicle->U.UVehicle.TrafficFlags &= (u16)~VehTF_AGPHASE2;
}

void remove_agok_node_lock(Thing *p_vehicle, s16 node)
{
    s16 tnode = node;
    TRAFFIC_DEBUG_ASSERT(tnode <= 0);
    release_node(tnode);
    p_vehicle->U.UVehicle.TrafficFlags &= (u16)~VehTF_AGOK;
}

// These three free the node that the matching field names at the time of the call, so they have to
// run before that field is changed.
void remove_agphase1_lock(Thing *p_vehicle) { remove_agphase1_node_lock(p_vehicle, p_vehicle->U.UVehicle.TNode); }
void remove_agphase2_lock(Thing *p_vehicle) { remove_agphase2_node_lock(p_vehicle, p_vehicle->U.UVehicle.PrevTNode); }
void remove_agok_lock(Thing *p_vehicle) { remove_agok_node_lock(p_vehicle, p_vehicle->U.UVehicle.OldTNode); }

// Also drops the claim on the next node. The AGOK lock stays, so the car goes on holding the node
// in OldTNode.
void remove_locks_apart_from_agok(Thing *p_vehicle)
{
    u16 tf = p_vehicle->U.UVehicle.TrafficFlags;
    if (tf & VehTF_AGPHASE1)
        remove_agphase1_lock(p_vehicle);
    if (tf & VehTF_AGPHASE2)
        remove_agphase2_lock(p_vehicle);
    p_vehicle->U.UVehicle.TrafficFlags &= (u16)~VehTF_CLAIM_NEXT_NODE;
}

void remove_locks(Thing *p_vehicle)
{
    remove_locks_apart_from_agok(p_vehicle);
    if (p_vehicle->U.UVehicle.TrafficFlags & VehTF_AGOK)
        remove_agok_lock(p_vehicle);
}

// Claims, crossings and releases --------------------------------------------------

TqBool check_person_close_on_mapel(const MapElement *p_mapel)
{
    TqBool found = false;
    for_each_thing_on_mapwho(p_mapel->MapwhoHead, MAPWHO_STEPS, [&](s16 i) {
        // Zero and negative indexes are no full things and are passed over without reading the
        // things array.
        if (i <= 0)
            return true;
        const Thing *p = &things[i];
        // People who are dying, dead, burning or knocked out don't hold up traffic. The first
        // other person ends the walk.
        if (p->Type == TT_PERSON && p->State != DIEING && p->State != DEAD && p->State != PERSON_BURNING
            && !(p->Flag2 & VehPF2_KNOCKED_OUT)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

s32 check_person_close(const TrafficNode *p_node)
{
    // Node positions hold 256 to a tile, so a shift by 8 gives the tile. The 3 by 3 tiles around
    // it are searched, less those off the map.
    s32 tx = p_node->X >> 8, tz = p_node->Z >> 8;
    for (s32 j = tz - 1; j <= tz + 1; j++)
        for (s32 i = tx - 1; i <= tx + 1; i++)
            if (map_tile_in_range(i, j) && check_person_close_on_mapel(map_element(i, j)))
                return 1;
    return 0;
}

// Finds out which of the holder's locks covers the node. If it is in PrevTNode the phase 2 lock
// goes; otherwise the AGOK flag is cleared and the given node freed.
static void release_for_other(Thing *p_holder, s16 node)
{
    if (node == p_holder->U.UVehicle.PrevTNode)
        remove_agphase2_lock(p_holder);
    else
        remove_agok_node_lock(p_holder, node);
}

void process_vehicle_stop_for_pedestrians(Thing *p_vehicle)
{
    // Does two jobs: it claims the next node's lock when one is wanted, and it holds the car at an
    // occupied crossing. Both stop the car through ReqdSpeed, so this has to run after the speed
    // was set for the turn.
    TngUVehicle &u = p_vehicle->U.UVehicle;
    if ((u.TrafficFlags & VehTF_CLAIM_NEXT_NODE) && (p_vehicle->State == VehSt_GOTO_LOC || p_vehicle->State == VehSt_WANDER)
        && tnode_value_is_node(u.TNode)) {
        TrafficNode *p_node = tnode_record(u.TNode);
        if (!(p_node->Flags & TNF_LOCKED)) {
            // The phase 1 and phase 2 locks are given up before the new one is taken, since the
            // phase 1 flag can stand for just one node.
            remove_locks_apart_from_agok(p_vehicle);
            add_agphase1_lock(p_vehicle);
            u.TrafficFlags &= (u16)~VehTF_CLAIM_NEXT_NODE;
        } else {
            u.ReqdSpeed = 0;
            Thing *p_other = get_thing_safe(p_node->LockThing, TT_VEHICLE);
            if (p_other != nullptr && p_other != p_vehicle && (p_other->U.UVehicle.TrafficFlags & VehTF_CLAIM_NEXT_NODE)
                && tnode_value_is_node(p_other->U.UVehicle.TNode)) {
                TrafficNode *p_their = tnode_record(p_other->U.UVehicle.TNode);
                // Two cars may each hold the node the other waits for. If A holds 5 and wants 9
                // while B holds 9 and wants 5, both nodes are freed here, and whichever car is
                // processed next can claim its own.
                if ((p_their->Flags & TNF_LOCKED) && p_their->LockThing == p_vehicle->SelfIndex) {
                    release_for_other(p_vehicle, p_other->U.UVehicle.TNode);
                    release_for_other(p_other, u.TNode);
                }
            }
        }
    }
    if (!tnode_value_is_node(u.TNode))
        return;
    TrafficNode *p_node = tnode_record(u.TNode);
    if (!(p_node->Flags & TNF_CROSSING) || check_person_close(p_node) == 0) {
        u.PedWaitTurns = 0;
        return;
    }
    // The count goes up by one for each turn spent waiting, so after 100 turns the car drives on
    // though people are still there. A clear crossing sets it back to 0.
    if (u.PedWaitTurns > PED_WAIT_TURNS)
        return;
    if (u.PedWaitTurns == 0)
        u.PedWaitHealth = p_vehicle->Health;
    // A change in health since the wait began ends the waiting: 200 lies above the limit, so the
    // car goes on at once.
    if (p_vehicle->Health == u.PedWaitHealth) {
        u.ReqdSpeed = 0;
        u.PedWaitTurns++;
    } else {
        u.PedWaitTurns = PED_WAIT_HURT;
    }
}

void vehicle_workplace_states_finish(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 x = p_vehicle->X >> 8, z = p_vehicle->Z >> 8;
    // Locks on nodes already passed are held until the car is more than about 362 units away, so
    // the next car can't take the node while this one is still on it. Phase 1 isn't looked at, as
    // that node still lies ahead.
    auto far_from = [x, z](s16 node) {
        const TrafficNode *p = tnode_record(node);
        s32 dx = p->X - x, dz = p->Z - z;
        return dx * dx + dz * dz > (s32)LOCK_RELEASE_D2;
    };
    if ((u.TrafficFlags & VehTF_AGPHASE2) && far_from(u.PrevTNode))
        remove_agphase2_lock(p_vehicle);
    if ((u.TrafficFlags & VehTF_AGOK) && far_from(u.OldTNode))
        remove_agok_lock(p_vehicle);
}

// Height, pitch and steering --------------------------------------------------------

void update_vehicle_elevation(Thing *p_vehicle, s16 tnode)
{
    // The piece given sets the height and slope; for a node value b stays 0 and the pitch works
    // its way back to level.
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 b = 0;
    if (tnode > 0) {
        Thing *p_b = building_of(tnode);
        if (p_b == nullptr)
            return;
        if (p_b->Flag & BldF_Destroyed) {
            LqErrorLog("KRVN: %s: Crashing vehicle %d due to destroyed station %d\n", __func__,
                (int)p_vehicle->SelfIndex, (int)tnode);
            start_crashing(p_vehicle);
            return;
        }
        // The slope is measured from the piece behind, which is the next one in chain order when
        // the car drives backward.
        s16 behind = (p_vehicle->Flag & VehF_CHAIN_BACKWARD) ? bld_chain_next(p_b) : bld_chain_prev(p_b);
        Thing *p_c = building_of(behind);
        if (p_c != nullptr) {
            auto pt_x = [](const Thing *p) { return (p->X >> 8) - 5 * bld_lane_dx(p); };
            auto pt_z = [](const Thing *p) { return (p->Z >> 8) - 5 * bld_lane_dz(p); };
            // A road piece keeps its height in eightfold fine units, the car
            // in fine units.
            const FineHeight hb = fine8_to_fine(building_fine8_y(p_b)) + FineHeight(ROAD_FLOAT);
            const FineHeight hc = fine8_to_fine(building_fine8_y(p_c)) + FineHeight(ROAD_FLOAT);
            s32 dy = fine_to_eighths(hb - hc).raw();
            s32 dist = map_distance_deltas_fast(pt_x(p_b) - pt_x(p_c), dy, pt_z(p_b) - pt_z(p_c));
            // The angle is taken from the size of the rise and then given its sign, so climbing
            // and descending equally steep pieces give opposite pitches.
            b = (s32)arctan(dy < 0 ? -dy : dy, dist) - 1024;
            if (dy < 0)
                b = -b;
            // An eighth of the gap is closed each turn, which smooths the change from one piece to
            // the next.
            set_thing_fine_y(p_vehicle, thing_fine_y(p_vehicle) + FineHeight((hb - thing_fine_y(p_vehicle)).raw() >> 3));
        }
    }
    // Every fourth turn, once the car has made more than two steps, nearness to the goal is
    // checked; within 767 units, about three tiles, it is told to stop soon.
    if (p_vehicle->State == VehSt_GOTO_LOC && (gameturn & 3) == 0 && veh_step_count(p_vehicle) > 2) {
        s32 dx = u.GotoX - (p_vehicle->X >> 8), dz = u.GotoZ - (p_vehicle->Z >> 8);
        if (short_dist(dx, dz) <= 767)
            p_vehicle->State = VehSt_STOP_SOON;
    }
    if (u.Pitch < b)
        u.Pitch += 4;
    else if (u.Pitch > b)
        u.Pitch -= 4;
}

void update_vehicle_speed_and_direction(Thing *p_vehicle, s32 dx, s32 dz, s32 dist2)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    // The error is the current heading less the wanted one, wrapped to half a turn either way, so
    // the turn rate below has the opposite sign.
    s16 e = (s16)(u.Heading - (s16)arctan(dx, dz));
    if (e > 1024)
        e = (s16)(e - 2048);
    else if (e < -1024)
        e = (s16)(e + 2048);
    s32 ae = e < 0 ? -e : e;
    // Small errors are corrected in proportion: an error of 20 gives rate -40. Larger ones turn at
    // a rate that depends on speed, 512 when standing and 487 at speed 800, so fast cars turn
    // wider.
    if (ae <= 49) {
        u.TurnRate = (s16)(-2 * e);
    } else {
        s32 t = (2048 - (p_vehicle->Speed >> 3)) >> 2;
        u.TurnRate = (s16)(e > 0 ? -t : t);
    }
    if (ae > 512)
        ae = 512;
    if (p_vehicle->SubState == 2) {
        // In this substate the speed follows how well the car is lined up: 2048 when straight,
        // 1024 at an error of 256, and no less than 10. Nearer than about 181 units it is 512
        // whatever the error.
        s32 s = dist2 > 0x7FFF ? (512 - ae) * 4 : 512;
        u.ReqdSpeed = (s16)(s < 10 ? 10 : s);
    }
}

void set_vehicle_alt(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    if (!tnode_value_is_node(u.TNode))
        return;
    s32 tx = p_vehicle->X >> 16, tz = p_vehicle->Z >> 16;
    if (!map_tile_in_range(tx, tz))
        return;
    const MapElement *p_mapel = map_element(tx, tz);
    // On cells with this flag or with a column the ground height isn't applied, and height and
    // pitch stay as they are.
    if ((p_mapel->Flags2 & 0x08) || (p_mapel->ColumnHead & 0xFFF) != 0)
        return;
    s32 delta = (alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8)) + FineHeight(ROAD_FLOAT)
                    - thing_fine_y(p_vehicle)).raw() >> 3;
    set_thing_fine_y(p_vehicle, thing_fine_y(p_vehicle) + FineHeight(delta));
    // The pitch comes from this turn's height step, not from the slope itself. Ground 640 above
    // the car's level gives a step of 80 and a pitch of -10.
    u.Pitch = (s16)((-delta) >> 3);
}

// Takes x and z in map units and returns 1 if the point lies on a car parked along the kerb. The
// asking car is left out so that it can't block itself.
s32 check_for_a_vehicle_here(s32 x, s32 z, const Thing *p_asking)
{
    s32 tx = x >> 8, tz = z >> 8;
    s32 hit = 0;
    for (s32 j = tz - 2; j <= tz + 2 && !hit; j++)
        for (s32 i = tx - 2; i <= tx + 2 && !hit; i++) {
            if (!map_tile_in_range(i, j))
                continue;
            for_each_thing_on_mapwho(map_element(i, j)->MapwhoHead, MAPWHO_STEPS, [&](s16 k) {
                if (k <= 0)
                    return true;
                const Thing *p = &things[k];
                if (p == p_asking || p->Type != TT_VEHICLE || p->SubType != SubTT_VEH_GROUND
                    || p->State != VehSt_PARKED_PARAL || p->U.UVehicle.MatrixIndex >= LOCAL_MATS_COUNT)
                    return true;
                // Each parked car is tested as two circles, one ahead of its centre and one
                // behind. The radius is 400/512 of its own, so 256 gives 200.
                s32 h = (p->Radius * 400) >> 9;
                const LocalMat &m = local_mats[p->U.UVehicle.MatrixIndex];
                s32 ox = (-4 * m.R[0][2] * h) >> 8, oz = (-4 * m.R[2][2] * h) >> 8;
                for (int s = -1; s <= 1; s += 2) {
                    s32 cx = (p->X + s * ox) >> 8, cz = (p->Z + s * oz) >> 8;
                    if (short_dist(x - cx, z - cz) < h) {
                        hit = 1;
                        return false;
                    }
                }
                return true;
            });
        }
    return hit;
}

// One turn of road driving ------------------------------------------------------------

// Dead end: the car goes back into the network at a random entry node.
// False when it crashed.
static TqBool reenter_network(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 tries = 0;
    TqBool placed = false, linkless = false;
    const TrafficNode *p_e = nullptr, *p_f = nullptr;
    if (traffic_entry_count != 0) {
        for (tries = 0; tries < REENTRY_TRIES; tries++) {
            // The random value is made unsigned before the remainder is taken, so the index can't
            // be negative.
            u32 k = traffic_entry_nodes[(u16)LqRandomAnyShort() % traffic_entry_count];
            u.TNode = (s16)-(s32)k;
            p_e = tnode_record(u.TNode);
            s32 l = tnode_find_used_link(p_e);
            // An entry without links ends the search. The car isn't moved, but keeps the new TNode
            // and is given a fixed heading below.
            if (l < 0) {
                linkless = true;
                break;
            }
            s16 f = p_e->Link[l];
            // Another entry is drawn when the node after it is locked, as the car takes that lock
            // on arrival.
            if (tnode_value_is_node(f) && (tnode_record(f)->Flags & TNF_LOCKED))
                continue;
            p_f = tnode_value_is_node(f) ? tnode_record(f) : nullptr;
            move_mapwho(p_vehicle, p_e->X * 256, alt_to_fine(tnode_alt_y(p_e) + AltHeight(NODE_FLOAT)).raw(),
                p_e->Z * 256);
            // The old locks must go before OldTNode is overwritten, because the AGOK release reads
            // the node from there.
            remove_locks(p_vehicle);
            u.OldTNode = f;
            if (tnode_value_is_node(f))
                add_agok_lock(p_vehicle);
            placed = true;
            break;
        }
    }
    // Reached when there are no entries at all, or when each try met a locked node.
    if (!placed && !linkless) {
        LqErrorLog("KRVN: %s: Crashing %s %d state %d.%d due to no random next TNode despite %d tries\n",
            "process_next_tnode", vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex,
            (int)p_vehicle->State, (int)p_vehicle->SubState, (int)tries);
        start_crashing(p_vehicle);
        return false;
    }
    u.TurnRate = 0;
    if (linkless || p_f == nullptr)
        u.Heading = (s16)arctan(0, 1);
    else
        u.Heading = (s16)arctan((p_f->X - p_e->X) * 256, (p_f->Z - p_e->Z) * 256);
    return true;
}

static void set_chain_direction(Thing *p_vehicle, u8 link_flags)
{
    // Set or cleared on each link taken, so the direction of an earlier chain is not carried over
    // to the next.
    if (link_flags & TLF_CHAIN_DIR)
        p_vehicle->Flag |= VehF_CHAIN_BACKWARD;
    else
        p_vehicle->Flag &= ~(u32)VehF_CHAIN_BACKWARD;
}

static void drop_off_arrival(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    const TrafficNode *p_p = tnode_record(u.TNode);
    const TrafficNode *p_q = tnode_record(u.PrevTNode);
    s16 heading = (s16)arctan(p_p->X - p_q->X, p_p->Z - p_q->Z);
    // At a parking node the car pulls in right there, with no sideways move and no search for a
    // free kerb spot.
    if (p_p->Flags & TNF_PARKING) {
        p_vehicle->State = VehSt_PULLING_IN;
        u.StopCount = 0;
        u.SideDX = 0;
        u.SideDZ = 0;
        u.StopHeading = heading;
        return;
    }
    s32 ax = p_p->X - p_q->X, az = p_p->Z - p_q->Z;
    s32 m = vnav_short_dist(ax, az);
    s32 v = 0, w = 0;
    // Scales the direction of travel to a length of about 32, as (v, -w); (w, v) then points to
    // the side. The test avoids a division by zero when both nodes lie on the same point.
    if (m != 0) {
        v = 32 * ax / m;
        w = 32 * (p_q->Z - p_p->Z) / m;
    }
    // The kerb spot is 4 parts ahead and 12 to the side. For a car driving toward +X, v is 32 and
    // w is 0, so the spot lies 128 units ahead and 384 toward +Z.
    s32 sx = (p_vehicle->X >> 8) + 4 * v + 12 * w;
    s32 sz = (p_vehicle->Z >> 8) + 12 * v - 4 * w;
    // A car that was put off once already has the flag set and pulls in without asking again, so
    // it can't be sent on without end.
    if ((u.TrafficFlags & VehTF_PARKING_TAKEN) || !check_for_a_vehicle_here(sx, sz, p_vehicle)) {
        p_vehicle->State = VehSt_PULLING_IN;
        u.StopCount = 17;
        u.StopHeading = heading;
        u.SideDZ = (s16)v;
        u.SideDX = (s16)w;
    } else {
        // The spot is taken, so the point to drive to moves about 1024 units, four tiles, further
        // along the road. The state is unchanged, and the car comes back here when it arrives.
        u.ResumeZ = (s16)(u.ResumeZ - 32 * w);
        u.ResumeX = (s16)(u.ResumeX + 32 * v);
        u.TrafficFlags |= VehTF_PARKING_TAKEN;
    }
}

void process_next_tnode(Thing *p_vehicle)
{
    // The target point is worked out first, then what happens on arrival, and last the height,
    // steering, claims and lock releases. The target and t stay those of the start of the turn
    // even if TNode moves on in between.
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s16 t = u.TNode;
    if (t == 0) {
        LqErrorLog("KRVN: %s: Crashing %s %d due to no TNode assigned\n", __func__,
            vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex);
        start_crashing(p_vehicle);
        return;
    }
    s32 tx, tz;
    Thing *p_b = nullptr;
    TrafficNode *p_n = nullptr;
    if (t > 0) {
        p_b = building_of(t);
        if (p_b == nullptr) {
            LqErrorLog("KRVN: %s: Crashing %s %d due to no TNode assigned\n", __func__,
                vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex);
            start_crashing(p_vehicle);
            return;
        }
        // The lane offset changes sides with the direction along the chain, which keeps cars going
        // opposite ways apart.
        s32 sgn = (p_vehicle->Flag & VehF_CHAIN_BACKWARD) ? -5 : 5;
        tx = (p_b->X >> 8) + sgn * bld_lane_dx(p_b);
        tz = (p_b->Z >> 8) + sgn * bld_lane_dz(p_b);
    } else {
        p_n = tnode_record(t);
        // On the last link the car heads for its stop point, which drop_off_arrival may have moved
        // beyond the node.
        if (p_vehicle->State == VehSt_ROUTE_LAST_LINK) {
            tx = u.ResumeX;
            tz = u.ResumeZ;
        } else {
            tx = p_n->X;
            tz = p_n->Z;
        }
    }
    s32 dx = tx - (p_vehicle->X >> 8), dz = tz - (p_vehicle->Z >> 8);
    s32 d = dx * dx + dz * dz;
    if (t > 0) {
        u.ReqdSpeed = 1512;
        if ((u32)d <= CHAIN_NEXT_D2)
            u.TNode = (p_vehicle->Flag & VehF_CHAIN_BACKWARD) ? bld_chain_prev(p_b) : bld_chain_next(p_b);
    } else {
        s16 tr = u.TurnRate < 0 ? (s16)-u.TurnRate : u.TurnRate;
        // Turning lowers the wanted speed: 1200 when straight, 1000 at rate 100.
        u.ReqdSpeed = (s16)((600 - tr) * 2);
        // The claim is settled once this car holds the phase 1 lock on the node ahead. The two
        // tests after it drop claims and phase 1 locks for nodes without stop bits.
        if ((u.TrafficFlags & VehTF_CLAIM_NEXT_NODE) && (u.TrafficFlags & VehTF_AGPHASE1)
            && p_n->LockThing == p_vehicle->SelfIndex)
            u.TrafficFlags &= (u16)~VehTF_CLAIM_NEXT_NODE;
        if ((u.TrafficFlags & VehTF_CLAIM_NEXT_NODE) && !(p_n->Flags & TNF_STOP_BITS))
            u.TrafficFlags &= (u16)~VehTF_CLAIM_NEXT_NODE;
        if ((u.TrafficFlags & VehTF_AGPHASE1) && !(p_n->Flags & TNF_STOP_BITS))
            remove_agphase1_lock(p_vehicle);
        if ((p_n->Flags & TNF_GATE) && p_n->LockThing != 0 && (u32)d <= GATE_STOP_D2) {
            Thing *p_gate = building_of(p_n->LockThing);
            if (p_gate != nullptr && !(p_gate->Flag & BldF_DomeOpenReq)) {
                // The request is repeated each turn while the car waits within three tiles.
                // Returning here skips the steering and the lock releases until the gate
                // building's flag lets it through.
                p_gate->Flag |= BldF_GateOpenReq;
                u.ReqdSpeed = 0;
                u.TurnRate = 0;
                return;
            }
        }
        if (p_n->LockThing != 0 && !(p_n->Flags & TNF_GATE) && (u32)d <= ARRIVE_LOCKED_D2) {
            s16 l = p_n->LockThing;
            if (l > 0 && l < THINGS_LIMIT)
                things[l].Flag |= BldF_GateCloseReq;
        }
        // A node that something holds counts as reached at one tile, a free one already at about
        // 362 units.
        u32 reach = p_n->LockThing != 0 ? ARRIVE_LOCKED_D2 : ARRIVE_FREE_D2;
        if ((u32)d <= reach) {
            switch (p_vehicle->State) {
            case VehSt_GOTO_LOC:
                // The phase 2 lock moves to AGOK before phase 1 moves to phase 2; the other way
                // round, one flag would have to stand for two nodes.
                if (u.TrafficFlags & VehTF_AGPHASE2) {
                    if (u.TrafficFlags & VehTF_AGOK)
                        remove_agok_lock(p_vehicle);
                    promote_agphase2_lock(p_vehicle);
                }
                if (u.TrafficFlags & VehTF_AGPHASE1)
                    promote_agphase1_lock(p_vehicle);
                process_next_vnav_turn(p_vehicle);
                if (tnode_value_is_node(u.TNode) && (tnode_record(u.TNode)->Flags & TNF_STOP_BITS)) {
                    u.TrafficFlags |= VehTF_CLAIM_NEXT_NODE;
                    // The distance still belongs to the node just reached. Setting it to the
                    // largest value keeps the claim code below from running until the next turn
                    // measures the way to the new node.
                    d = 0x7FFFFFFF;
                }
                break;
            case VehSt_ROUTE_LAST_LINK:
                drop_off_arrival(p_vehicle);
                break;
            case VehSt_DRIVE_LEVEL:
                // Released before PrevTNode is set to 0, since the release finds its node there.
                if (u.TrafficFlags & VehTF_AGPHASE2)
                    remove_agphase2_lock(p_vehicle);
                u.PrevTNode = 0;
                p_vehicle->State = VehSt_PULLING_IN;
                u.TNode = p_n->Link[0];
                break;
            default:
                if (p_n->Flags & TNF_DEAD_END) {
                    if (!reenter_network(p_vehicle))
                        return;
                    break;
                }
                if (u.TrafficFlags & VehTF_AGPHASE2) {
                    if (u.TrafficFlags & VehTF_AGOK)
                        remove_agok_lock(p_vehicle);
                    promote_agphase2_lock(p_vehicle);
                }
                u.StepCount = 0;
                u.DropFraction = 0;
                // Must come after the phase 2 promotion, which copies the old PrevTNode, and
                // before the phase 1 promotion, whose lock is looked up in the new one.
                u.PrevTNode = u.TNode;
                if (u.TrafficFlags & VehTF_AGPHASE1)
                    promote_agphase1_lock(p_vehicle);
                {
                    s32 e = get_next_tnode(p_vehicle, p_n);
                    u.TNode = p_n->Link[e];
                    // The link taken is kept with the node it leaves: an order
                    // that finds the car already on its drop-off link reads it.
                    veh_set_tnode_link(p_vehicle, (u8)e);
                    if (u.TNode == 0) {
                        LqErrorLog("KRVN: %s: Crashing %s %d state %d.%d due to no next TNode in TNode %d link %d\n",
                            __func__, vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex,
                            (int)p_vehicle->State, (int)p_vehicle->SubState, (int)u.PrevTNode, (int)e);
                        start_crashing(p_vehicle);
                    }
                    // A claim is needed both for a link that gives way and for a node with stop
                    // bits. Buildings on a chain have no lock to claim.
                    if (tnode_value_is_node(u.TNode)
                        && ((p_n->LinkFlags[e] & TLF_GIVE_WAY) || (tnode_record(u.TNode)->Flags & TNF_STOP_BITS))) {
                        u.TrafficFlags |= VehTF_CLAIM_NEXT_NODE;
                        d = 0x7FFFFFFF;
                    }
                    set_chain_direction(p_vehicle, p_n->LinkFlags[e]);
                }
                break;
            }
        }
    }
    // Gets the value from the start of the turn, so a car that just moved on still takes its
    // height from the piece it is leaving.
    update_vehicle_elevation(p_vehicle, t);
    update_vehicle_speed_and_direction(p_vehicle, dx, dz, d);
    // Within about 886 units the claim and crossing checks run. They follow the steering call
    // because that may write ReqdSpeed and would undo a stop.
    if ((u32)d <= CLAIM_D2)
        process_vehicle_stop_for_pedestrians(p_vehicle);
    vehicle_workplace_states_finish(p_vehicle);
}
