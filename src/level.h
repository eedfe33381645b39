// Map change, level start and the engine start camera.
#pragma once
#include "lqtypes.h"

void init_engine();
void prep_single_mission();

// Number of the loaded level, 0 before any level.
extern u16 current_level;
