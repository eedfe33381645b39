// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"

#include "cybmods.h"
#include "level.h"
#include "rules.h"

void init_engine() {}
void prep_single_mission() {}

// --- Needed by the mission flow: the level start's 3D counters and the
// restart of a mission from within play.
#include "mission.h"
void init_level_3d(u8 restore) { (void)restore; }
void restart_back_into_mission(u16 missi) { (void)missi; }
