// Stand-in for the Vehicles and traffic subsystem until its modules are
// written: each function does the least its callers rely on.
#include "vehicle.h"

#include "thing.h"
#include "vehtraffic.h"

u16 next_traffic_node;

void init_mech(void) {}
void mech_unkn_func_02(void) {}
void mech_unkn_func_09(s16 tng_idx) { (void)tng_idx; }
// Mechs are not drawn yet.
void mech_unkn_func_03(Thing *p_vehicle) { (void)p_vehicle; }
void preprogress_trains_turns(s32 turns) { (void)turns; }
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

// --- Needed by the road cars: the parking manoeuvres do the least. A car
// told to stop slows to a halt and parks off the road; one pulling in parks
// at once; one pulling out drives off to the destination it keeps.
static void park_off_road(Thing *p_vehicle)
{
    p_vehicle->State = VehSt_PARKED_PARAL;
    p_vehicle->Flag |= VehF_OFF_TRAFFIC;
    remove_locks(p_vehicle);
}
void process_stop_as_soon_as_you_can(Thing *p_vehicle)
{
    if (p_vehicle->State != VehSt_STOP_SOON)
        return;
    p_vehicle->U.UVehicle.ReqdSpeed = 0;
    if (p_vehicle->Speed == 0)
        park_off_road(p_vehicle);
}
void process_stopping(Thing *p_vehicle) { park_off_road(p_vehicle); }
static void drive_off(Thing *p_vehicle)
{
    s32 x = p_vehicle->U.UVehicle.ResumeX, z = p_vehicle->U.UVehicle.ResumeZ;
    p_vehicle->State = VehSt_GOTO_LOC;
    if (VNAV_goto(p_vehicle, x, z) == 0)
        p_vehicle->State = VehSt_STOP_SOON;
}
void process_unstopping(Thing *p_vehicle) { drive_off(p_vehicle); }
void process_unplacing(Thing *p_vehicle) { drive_off(p_vehicle); }
// --- Needed by the ship orders: no ship route is planned yet.
void send_ship_to(Thing *p_vehicle, s32 x, s32 z) { (void)p_vehicle, (void)x, (void)z; }
// --- Needed by the mission view's frame: no mech walks yet.
void mech_gameturn_reinit() {}
