// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"

#include "cybmods.h"
#include "level.h"
#include "rules.h"

void init_engine() {}
void prep_single_mission() {}

// --- Needed by player control.
void ASM_remove_agent(s32 cryo_no) { (void)cryo_no; }
s32 ASM_add_agent(u32 weapons, u16 mods)
{
    (void)weapons, (void)mods;
    return -1;
}

// --- Needed by the people scripts: the camera follows a thing.
void game_set_cam_track_thing_xz(s16 tng_idx) { (void)tng_idx; }
