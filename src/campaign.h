// Campaigns and missions.
#pragma once
#include "lqtypes.h"

void load_campaigns();

// --- The level's group numbers, the roster routines and research as player
// control uses them.
// The group of each player in the loaded level; entry 0 is the local player's.
extern u8 level_def[8];
void research_weapon_complete(u8 weapon);
TqBool check_mod_allowed_to_flags(u16 *p_mods, u8 mod);
void ASM_remove_agent(s32 cryo_no);
s32 ASM_add_agent(u32 weapons, u16 mods);
// Mark of the current campaign's text files (`TextFnMk`), as in "alltext-c0".
const char *current_campaign_text_mark();
