// Tanks: turrets, crushing, and mechs' movement.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"

// Tanks and mechs (vehtank.cpp), and what the other movers share of them:
// a mover's matrix (null, with a log line, when its index names no matrix
// in use), a heading difference wrapped into -1024..1024 by 2047, and the
// velocity of a mover's Speed along its matrix's forward row.
LocalMat *mover_matrix(const Thing *p_thing, const char *func);
s32 wrap_2047(s32 diff);
void velocity_from_matrix(Thing *p_vehicle, const LocalMat *p_mat);
void check_tank_collision(Thing *p_tank);
TqBool can_the_tank_run_over(const SimpleThing *p_sthing);
void flatten_vehicle(Thing *p_vehicle);
void process_tank(Thing *p_vehicle);
void process_tank_stationary(Thing *p_vehicle);
void process_tank_turret(Thing *p_vehicle);
void process_mech(Thing *p_vehicle);
void process_mech_stationary(Thing *p_vehicle);
