// Shuttle pods.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"

// Sets the next passenger of an arrived pod down: 1 when none was left.
s32 exit_pod(Thing *p_pod);
void process_shuttle_pod(Thing *p_vehicle);
