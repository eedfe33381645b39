// Stand-in for the Vehicles and traffic subsystem until its modules are
// written: each function does the least its callers rely on.
#include "vehicle.h"

#include "thing.h"

u16 next_traffic_node;

void init_mech(void) {}
void mech_unkn_func_02(void) {}
void mech_unkn_func_09(s16 tng_idx) { (void)tng_idx; }
// Mechs are not drawn yet.
void mech_unkn_func_03(Thing *p_vehicle) { (void)p_vehicle; }
void preprogress_trains_turns(s32 turns) { (void)turns; }
void tnode_all_unlink_thing(s16 tng_idx) { (void)tng_idx; }

void VNAV_init_new_traffic_system(void) {}
void VNAV_preprocess_bezier_turns(s32 count) { (void)count; }
void VNAV_unkn_func_207(Thing *p_vehicle) { (void)p_vehicle; }

// --- Needed by the vehicle dispatch: the handlers of the other vehicle
// kinds. A road car or flyer eases its speed and drives the states that need
// no traffic nodes; a crash falls in the eight-times height unit.
void process_veh_ground(Thing *p_vehicle)
{
    s16 d = (s16)(p_vehicle->U.UVehicle.ReqdSpeed - p_vehicle->Speed);
    if (d > 100)
        p_vehicle->Speed += 100;
    else if (d < -400)
        p_vehicle->Speed -= 400;
    else
        p_vehicle->Speed = p_vehicle->U.UVehicle.ReqdSpeed;
    switch (p_vehicle->State) {
    case VehSt_WANDER:
    case VehSt_GOTO_LOC:
    case VehSt_ROUTE_LAST_LINK:
    case VehSt_DRIVE_LEVEL:
        move_vehicle(p_vehicle);
        set_passengers_location(p_vehicle);
        break;
    case VehSt_CRASHING:
        p_vehicle->Y *= 8;
        if (process_my_crashing_vehicle(p_vehicle)) {
            move_flying_vehicle(p_vehicle);
            set_passengers_location(p_vehicle);
        }
        p_vehicle->Y >>= 3;
        break;
    default:
        break;
    }
}
void process_train(Thing *p_vehicle) { (void)p_vehicle; }
void process_shuttle_pod(Thing *p_vehicle) { (void)p_vehicle; }
void process_tank(Thing *p_vehicle) { (void)p_vehicle; }
void process_tank_stationary(Thing *p_vehicle) { (void)p_vehicle; }
void process_tank_turret(Thing *p_vehicle) { (void)p_vehicle; }
void process_ship(Thing *p_vehicle) { (void)p_vehicle; }
void process_mech(Thing *p_vehicle) { (void)p_vehicle; }
void process_mech_stationary(Thing *p_vehicle) { (void)p_vehicle; }
void process_mech_unknown1(Thing *p_vehicle) { (void)p_vehicle; }
void init_mech_explode(Thing *p_vehicle) { (void)p_vehicle; }
void remove_locks(Thing *p_vehicle) { (void)p_vehicle; }
void swoosh_veh(Thing *p_vehicle) { (void)p_vehicle; }

// --- Needed by the people goto orders: no vehicle drives anywhere yet.
TqBool start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z)
{
    (void)p_vehicle, (void)x, (void)z;
    return false;
}
// --- Needed by the mission view's frame: no mech walks yet.
void mech_gameturn_reinit() {}
