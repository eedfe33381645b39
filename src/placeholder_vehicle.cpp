// Stand-in for the Vehicles and traffic subsystem until its modules are
// written: each function does the least its callers rely on.
#include "vehicle.h"

#include "thing.h"
#include "vehtraffic.h"

u16 next_traffic_node;
