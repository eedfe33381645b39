// User settings and the mortal-game key file.
#pragma once
#include "lqtypes.h"

void set_default_user_settings();
void read_user_settings();

// --- Needed by the display glue (game options, still to be written).
// The brightness option, -63..63.
extern s16 user_sel_brightness;
void game_option_inc(int option);
// --- Needed by the mission flow: the storage screen's save slot names.
void load_save_slot_names();
