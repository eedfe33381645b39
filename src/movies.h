// Movies, intro and outro.
#pragma once
#include "lqtypes.h"

void play_intro();

// --- Needed by level start: the camera of the outro.
void traffic_unkn_func_01(void);
void ASM_traffic_unkn_func_01(void);
