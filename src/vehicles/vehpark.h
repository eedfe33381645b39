// Parking: pulling in to a kerb or parking space and out again.
#pragma once
#include "lqtypes.h"
#include "vehtraffic.h"

// The parking manoeuvres (vehpark.cpp): states 60, 54, 56 and 62.
void process_stopping(Thing *p_vehicle);
void process_unstopping(Thing *p_vehicle);
void process_stop_as_soon_as_you_can(Thing *p_vehicle);
void process_unplacing(Thing *p_vehicle);

// 1 when a road car (SubType 40, parked or not) other than `p_asking` has an
// end near the map point (x, z).
s32 check_for_a_moving_vehicle_here(s32 x, s32 z, const Thing *p_asking);
