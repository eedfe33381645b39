// Road cars and flyers: their states, go-to orders and passing sound.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"
#include "vehtraffic.h"

// The behaviour handlers of the other vehicle kinds: tanks and mechs in
// vehtank.cpp, shuttle pods in vehpod.cpp, trains in vehtrain.cpp, ships in
// vehship.cpp.
void process_veh_ground(Thing *p_vehicle);
void swoosh_veh(Thing *p_vehicle);

// Sends a vehicle towards a map point; false when it refuses.
TqBool start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z);

extern s16 last_swoosh_thing;
extern u32 last_swoosh_turn;
// No vehicle has played its passing sound yet (a level start).
void swoosh_reset(void);
extern const s8 quiver[60];
// A flyer's cruising height where it is, in the eightfold unit.
Fine8Height flying_alt(Thing *p_vehicle);
void process_parked_flyer(Thing *p_vehicle);
void process_hovering_vehicle(Thing *p_vehicle);
void process_my_takeoff(Thing *p_vehicle);
void process_my_flying_vehicle(Thing *p_vehicle);
void process_my_land_vehicle(Thing *p_vehicle);
s32 continue_flying_wander(Thing *p_vehicle);
void process_vehicle_goto_point_liftoff(Thing *p_vehicle);
s32 start_landing(Thing *p_vehicle);
s32 ASM_start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z);
