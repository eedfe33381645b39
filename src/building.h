// Buildings and mounted guns: what the thing world calls.
#pragma once
#include "lqtypes.h"

struct Thing;

// Building kinds (`SubType`) the rest of the game tests.
enum BuildingSubTypes {
    SubTT_BLD_MGUN = 32,
};

void process_building(Thing *p_building);
const char *building_type_name(u16 btype);
