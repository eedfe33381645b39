// Stand-in for the Vehicles and traffic subsystem until its modules are
// written: each function does the least its callers rely on.
#include "vehicle.h"

#include <cstdio>

#include "thing.h"

u16 next_traffic_node;

void init_mech(void) {}
void mech_unkn_func_02(void) {}
void mech_unkn_func_09(s16 tng_idx) { (void)tng_idx; }
void preprogress_trains_turns(s32 turns) { (void)turns; }
void process_vehicle(Thing *p_vehicle) { (void)p_vehicle; }

int snprint_vehicle_state(char *buf, u32 buflen, const Thing *p_vehicle)
{
    if (buflen == 0)
        return 0;
    // The state's name, its opening "( ", then the closing " )"; the state
    // names belong to the vehicle code, so the number stands in for them.
    int n = std::snprintf(buf, buflen, "STATE_%d( " " )", (int)p_vehicle->State);
    if (n < 0)
        return 0;
    return (u32)n < buflen ? n : (int)buflen - 1;
}

void tnode_all_unlink_thing(s16 tng_idx) { (void)tng_idx; }

void veh_add(Thing *p_vehicle, s16 model)
{
    (void)p_vehicle;
    (void)model;
}

s32 veh_passenger_count(const Thing *p_vehicle)
{
    s32 count = 0;
    s16 i = p_vehicle->U.UVehicle.PassengerHead;
    while (i > 0 && i < THINGS_LIMIT && count < 1000) {
        count++;
        i = things[i].U.UPerson.LinkPassenger;
    }
    return count;
}

TqBool vehicle_is_destroyed(s16 tng_idx)
{
    if (tng_idx <= 0)
        return false;
    if (tng_idx >= THINGS_LIMIT)
        return true;
    return thing_is_destroyed(tng_idx) || things[tng_idx].Type != TT_VEHICLE;
}

const char *vehicle_type_name(u16 vtype)
{
    switch (vtype) {
    case 29: return "TRAIN";
    case 40: return "VEH_GROUND";
    case 41: return "SHUTTLE_POD";
    case 50: return "VEH_FLYING";
    case 51: return "TANK";
    case 54: return "SHIP";
    case 59: return "MECH";
    default: return "VEHICLE";
    }
}

void VNAV_init_new_traffic_system(void) {}
void VNAV_preprocess_bezier_turns(s32 count) { (void)count; }
void VNAV_unkn_func_207(Thing *p_vehicle) { (void)p_vehicle; }

// --- Needed by the level reader: vehicle headings and turrets.
void vehicle_set_heading(Thing *p_vehicle, u16 heading)
{
    (void)p_vehicle;
    (void)heading;
}
s16 vehicle_turret(const Thing *p_vehicle)
{
    (void)p_vehicle;
    return 0;
}

// --- Needed by the people goto orders: no vehicle drives anywhere yet.
TqBool start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z)
{
    (void)p_vehicle, (void)x, (void)z;
    return false;
}
