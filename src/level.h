// Map change, level start and the engine start camera.
#pragma once
#include "lqtypes.h"

void init_engine();
void prep_single_mission();
// The building of a subtype (0 any) whose object lies nearest to a map point; 0 none.
s16 ASM_find_nearest_object2(s16 x, s16 z, u16 subtype);
s16 ASM_search_things_for_uniqueid(u16 uniqueid, u8 things_flag);

// Number of the loaded level, 0 before any level.
extern u16 current_level;

// --- Needed by the people scripts: the camera follows a thing's map position.
void game_set_cam_track_thing_xz(s16 tng_idx);
