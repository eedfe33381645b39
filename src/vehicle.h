// Vehicles and traffic: what the rest of the game calls.
#pragma once
#include <cstddef>
#include "lqtypes.h"

struct Thing;

// One road traffic node; map files store the nodes in this layout.
struct TrafficNode {
    s16 X;
    s16 Y;
    s16 Z;
    s16 Link[4];     // linked node as a negative index, 0 none
    u8 LinkFlags[4];
    u16 Flags;       // 255: node not in use
    s16 Thing;
    u8 Unkn22[14];
};
KV_RECORD_SIZE(TrafficNode, 36);
KV_RECORD_OFFSET(TrafficNode, X, 0);
KV_RECORD_OFFSET(TrafficNode, Y, 2);
KV_RECORD_OFFSET(TrafficNode, Z, 4);
KV_RECORD_OFFSET(TrafficNode, Link, 6);
KV_RECORD_OFFSET(TrafficNode, LinkFlags, 14);
KV_RECORD_OFFSET(TrafficNode, Flags, 18);
KV_RECORD_OFFSET(TrafficNode, Thing, 20);

enum VehicleSubTypes {
    VEH_SUBTYPE_TRAIN = 29,
    VEH_SUBTYPE_SHUTTLE_POD = 41,
    VEH_SUBTYPE_SHIP = 54,
    SubTT_VEH_TANK = 51,
    SubTT_VEH_MECH = 59,
};

// The node array is carved by the engine memory table.
extern TrafficNode *game_traffic_nodes;
extern u16 next_traffic_node;

void init_mech(void);
void mech_unkn_func_02(void);
void mech_unkn_func_09(s16 tng_idx);
void preprogress_trains_turns(s32 turns);
void process_vehicle(Thing *p_vehicle);
int snprint_vehicle_state(char *buf, u32 buflen, const Thing *p_vehicle);
void tnode_all_unlink_thing(s16 tng_idx);
void veh_add(Thing *p_vehicle, s16 model);
s32 veh_passenger_count(const Thing *p_vehicle);
TqBool vehicle_is_destroyed(s16 tng_idx);
const char *vehicle_type_name(u16 vtype);
void VNAV_init_new_traffic_system(void);
void VNAV_preprocess_bezier_turns(s32 count);
void VNAV_unkn_func_207(Thing *p_vehicle);

// Sets a vehicle's heading (0..2047).
void vehicle_set_heading(Thing *p_vehicle, u16 heading);
// The turret thing of a tank, 0 none.
s16 vehicle_turret(const Thing *p_vehicle);

// --- Needed by the people goto orders: sends a vehicle towards a map point;
// false when it refuses.
TqBool start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z);
