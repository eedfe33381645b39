// Buildings and mounted guns: what the thing world calls.
#pragma once
#include "lqtypes.h"

struct Thing;

void process_building(Thing *p_building);
const char *building_type_name(u16 btype);
