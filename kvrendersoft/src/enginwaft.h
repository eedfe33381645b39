// Motions of the ground surface: water that wobbles and ground that wafts up
// and down, both driven by the renderer's animation time.
#pragma once
#include "lqtypes.h"

#define WAFT_TABLE_LEN 32
extern const s16 waft_table[WAFT_TABLE_LEN];
extern const s16 waft_table2[WAFT_TABLE_LEN];

// Height offset of wafting ground at animation time t (256 per step).
s32 waft_between_turns(s32 t);
// Wobble of a water point at a whole step, with the point's own period.
s32 floor_wobble_at_turn(s32 x, s32 z, u32 period, u32 step);
