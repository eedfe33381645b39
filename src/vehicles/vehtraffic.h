// Road traffic: the node graph and its flags, road driving with node locks,
// crossings, gates and dead ends (vehtraffic.cpp); routes over the graph and
// the level-load placement of vehicles (vehnav.cpp); the road car and flyer
// state handlers (vehground.cpp); the parking manoeuvres (vehpark.cpp).
#pragma once
#include "lqtypes.h"
#include "thing.h"
#include "vehicle.h"

// Traffic node `Flags` bits.
enum TrafficNodeFlagBits : u16 {
    TNF_CROSSING = 0x0008,
    TNF_STOP_A = 0x0010,
    TNF_STOP_B = 0x0020,
    TNF_STOP_BITS = 0x0030,
    TNF_DEAD_END = 0x0080,
    TNF_ENTRY = 0x0100,
    TNF_SHIP = 0x0200,
    TNF_SHIP_NO_ENTRY = 0x0400,
    TNF_PARKING = 0x0800,
    TNF_CLOSED = 0x1000,
    TNF_NO_SEARCH = 0x2000,
    TNF_GATE = 0x8000,
    TNF_DISABLED_WORD = 255,   // the whole word: node not in use
};
// Traffic link flag bits.
enum TrafficLinkFlagBits : u8 {
    TLF_CHAIN_DIR = 0x01,
    TLF_GATE_OUT = 0x40,
    TLF_GIVE_WAY = 0x80,
};
// More `UVehicle.TrafficFlags` bits.
enum VehicleTrafficLockBits : u16 {
    VehTF_AGPHASE1 = 0x0010,
    VehTF_AGPHASE2 = 0x0020,
    VehTF_AGOK = 0x0040,
};
// Vehicle `Flag` bit: the car runs against the chain direction.
enum : u32 { VehF_CHAIN_BACKWARD = 0x08000000 };

// More vehicle states of road cars and flyers.
enum VehicleStatesTraffic {
    VehSt_STOP_SOON = 60,
    VehSt_PARKED_PERPN = 61,
    VehSt_UNPLACING = 62,
    VehSt_FLY_TAKEOFF = 57,
    VehSt_FLY_ROUTE = 58,
    VehSt_HOVER = 65,
    VehSt_FLY_WANDER_ROUTE = 66,
    VehSt_FLY_WANDER_EDGE = 67,
    VehSt_FLY_WANDER_START = 68,
    VehSt_SHIP_ROUTE = 63,     // ships: follow the route send_ship_to planned
    VehSt_SHIP_CRUISE = 64,    // ships: cruise from node to node at random
};

enum TrafficLimits {
    TRAFFIC_NODES_LIMIT = 500,
    TRAFFIC_ENTRY_LIMIT = 32,
    FERRY_ENTRY_LIMIT = 16,
    VNAV_NEARNODES_COUNT = 5,
    VNAV_HEAP_SLOTS_MIN = 256,
    VNAV_ROUTE_TURNS_MAX = 16,
    VNAV_NO_NODE = 9999,
    VNAV_ROUTE_FAILED = 42,
    WANDER_LINK_TRIES = 8,
    REENTRY_TRIES = 8,
};

extern u32 traffic_entry_nodes[TRAFFIC_ENTRY_LIMIT];
extern u32 traffic_entry_count;
extern u32 ferry_entry_nodes[FERRY_ENTRY_LIMIT];
extern u32 ferry_entry_count;

// --- Node values: -n a node, +b a building thing, 0 none.
inline TqBool tnode_value_is_node(s32 v) { return v < 0 && -v < (s32)next_traffic_node; }
inline TqBool tnode_value_is_building(s32 v) { return v > 0 && v < 1000; }
// The record of a node value; record 0 for anything but a node.
TrafficNode *tnode_record(s32 v);
inline TqBool tnode_disabled(const TrafficNode *p) { return p->Flags == TNF_DISABLED_WORD; }

// --- The dual-use fields of a road car.
inline u8 veh_step_count(const Thing *p) { return p->U.UVehicle.StepCount & 0x3F; }
inline void veh_set_step_count(Thing *p, u8 n)
{
    p->U.UVehicle.StepCount = (u8)((p->U.UVehicle.StepCount & 0xC0) | (n & 0x3F));
}
inline u8 veh_tnode_link(const Thing *p) { return p->U.UVehicle.StepCount >> 6; }
inline void veh_set_tnode_link(Thing *p, u8 l)
{
    p->U.UVehicle.StepCount = (u8)((p->U.UVehicle.StepCount & 0x3F) | ((l & 3) << 6));
}

// --- Chain building fields.
s16 bld_chain_next(const Thing *p_bld);
s16 bld_chain_prev(const Thing *p_bld);
s8 bld_lane_dx(const Thing *p_bld);
s8 bld_lane_dz(const Thing *p_bld);
s16 bld_bezier_exit_node(const Thing *p_bld);
s16 bld_bezier_length(const Thing *p_bld);
void bld_set_lane(Thing *p_bld, s8 dx, s8 dz);
void bld_set_bezier(Thing *p_bld, s16 exit_node, s16 length);

// --- Traffic nodes and road driving.
void VNAV_init_new_traffic_system(void);
// Level start: links, chain values and lock holders that name nothing valid
// become 0; returns how many were mended.
u32 traffic_check_refs(const char *map_name);
void process_next_tnode(Thing *p_vehicle);
s32 get_next_tnode(Thing *p_vehicle, TrafficNode *p_node);
s32 good_node(s16 value);
s32 tnode_find_used_link(const TrafficNode *p_node);
void tnode_unlink_thing(s16 node, s16 tng_idx);
void tnode_all_unlink_thing(s16 tng_idx);
void add_agphase1_lock(Thing *p_vehicle);
void add_agok_lock(Thing *p_vehicle);
void promote_agphase1_lock(Thing *p_vehicle);
void promote_agphase2_lock(Thing *p_vehicle);
void remove_agphase1_lock(Thing *p_vehicle);
void remove_agphase2_lock(Thing *p_vehicle);
void remove_agok_lock(Thing *p_vehicle);
void remove_agphase1_node_lock(Thing *p_vehicle, s16 node);
void remove_agphase2_node_lock(Thing *p_vehicle, s16 node);
void remove_agok_node_lock(Thing *p_vehicle, s16 node);
void remove_locks(Thing *p_vehicle);
void remove_locks_apart_from_agok(Thing *p_vehicle);
void process_vehicle_stop_for_pedestrians(Thing *p_vehicle);
void vehicle_workplace_states_finish(Thing *p_vehicle);
s32 check_person_close(const TrafficNode *p_node);
TqBool check_person_close_on_mapel(const MapElement *p_mapel);
void update_vehicle_elevation(Thing *p_vehicle, s16 tnode);
void update_vehicle_speed_and_direction(Thing *p_vehicle, s32 dx, s32 dz, s32 dist2);
void set_vehicle_alt(Thing *p_vehicle);
s32 check_for_a_vehicle_here(s32 x, s32 z, const Thing *p_asking);

// --- Navigation.
// The search result: the goal first, the start last.
struct VnavRoute {
    s16 Count;
    s16 *Nodes;      // room for `Limit` entries
    s32 Limit;
};

// --- Road cars and flyers.
// Ships (vehship.cpp). The ships' own generator, restarted at every level
// start with the network's other per-level state; the onward node of a ship
// node over a link whose bits 0xC0 equal `want` (0 none); a route planned
// toward the ship node nearest the map point (x, z), written into the ship
// nodes' LockThing words (next node, 0 at its end).
enum : u32 { SHIP_RAND_SEED = 0x3F69A093 };
