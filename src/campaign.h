// Campaigns and missions.
#pragma once
#include "lqtypes.h"

void load_campaigns();

// --- The roster routines and research as player
// control uses them.
void research_weapon_complete(u8 weapon);
TqBool check_mod_allowed_to_flags(u16 *p_mods, u8 mod);
void ASM_remove_agent(s32 cryo_no);
s32 ASM_add_agent(u32 weapons, u16 mods);
// Mark of the current campaign's text files (`TextFnMk`), as in "alltext-c0".
const char *current_campaign_text_mark();
// Used objectives of a mission bound to the loaded level.
void fix_mission_used_objectives(s16 missi);
// The mission of a map and level; 0 none.
u16 find_mission_with_map_and_level(u16 mapno, u16 levelno);
// The run of a mission's records in the mission netscan table.
void mission_netscan_range(u16 missi, u16 *p_head, u8 *p_count);
// Shows one objective on the panel.
void draw_objective(u16 objectv, u8 flag);
// --- Research as the calendar uses it: one research day of weapons (0) or
// mods (1); the number of scientists lost.
s32 research_daily_progress_for_type(u8 rstype);
