// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"
#include "cybmods.h"
#include "level.h"
#include "rules.h"

void load_campaigns() {}
void init_engine() {}
void prep_single_mission() {}

// --- Needed by player control.
void ASM_remove_agent(s32 cryo_no) { (void)cryo_no; }
s32 ASM_add_agent(u32 weapons, u16 mods)
{
    (void)weapons, (void)mods;
    return -1;
}
// --- Needed by the text archives: the sample campaign's text mark.
const char *current_campaign_text_mark() { return "c0"; }
// --- Needed by the level reader: mission objectives and mods are not
// written yet.
void fix_mission_used_objectives(s16 missi) { (void)missi; }
u16 find_mission_with_map_and_level(u16 mapno, u16 levelno)
{
    (void)mapno;
    (void)levelno;
    return 0;
}
void mission_netscan_range(u16 missi, u16 *p_head, u8 *p_count)
{
    (void)missi;
    *p_head = 0;
    *p_count = 0;
}
