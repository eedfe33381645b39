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
void process_mech_unknown1(Thing *p_vehicle) { (void)p_vehicle; }
void init_mech_explode(Thing *p_vehicle) { (void)p_vehicle; }

// --- Needed by the mission view's frame: no mech walks yet.
void mech_gameturn_reinit() {}
