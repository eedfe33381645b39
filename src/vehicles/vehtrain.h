// Trains: running, spacing, reversing at line ends, stations, boarding and
// unloading.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"

void preprogress_trains_turns(s32 turns);

// Trains (vehtrain.cpp).
void train_unkn_st18_func_1(Thing *p_vehicle);
void train_unkn_st18_func_2(Thing *p_vehicle);
void thing_unkn_change_speed(Thing *p_vehicle, Thing *p_other, s16 step);
void train_unkn_st20_func_1(Thing *p_vehicle);
s16 train_unkn_func_02(s16 face);
s32 train_unkn_st21_exit_func_1(Thing *p_vehicle);
void set_xz_for_unkn3(s16 face, s32 *p_x, s32 *p_z);
void process_train(Thing *p_vehicle);
