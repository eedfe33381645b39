// Collision columns and vectors of the map.
#pragma once
#include "lqtypes.h"

// Solid test at a map point: -1 at or below the ground.
s32 check_col_collision(s32 x, s32 y, s32 z);
