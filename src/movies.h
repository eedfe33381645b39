// Movies, intro and outro.
#pragma once
#include "lqtypes.h"

void play_intro();

// --- Needed by level start: the camera of the outro.
void traffic_unkn_func_01(void);
void ASM_traffic_unkn_func_01(void);
// --- Needed by the mission flow: the movies after a mission and the outro.
void play_smacker(s32 movie);
void play_smacker_then_back_to_engine(s32 movie);
// --- Needed by the menu loop: the intro again after the main menu idled.
void play_smacker_then_back_to_menu(s32 movie);
void init_outro();
