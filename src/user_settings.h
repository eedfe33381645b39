// User settings and the mortal-game key file.
#pragma once
#include "lqtypes.h"

void set_default_user_settings();
void read_user_settings();

// --- Needed by the display glue (game options, still to be written).
// The brightness option, -63..63.
extern s16 user_sel_brightness;
void game_option_inc(int option);
// --- Needed by the mission view's frame: the tinted see-through faces'
// colours (game options) and the fly-by flag kept around the
// picture-in-picture render.
extern u8 deep_radar_surface_col, deep_radar_line_col;
extern u8 unkn_flags_01;
