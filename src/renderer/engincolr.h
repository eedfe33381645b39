// Colour lookups: the interface colours, the mixing and selection tables,
// the blinking colours and the display palette's brightness.
#pragma once
#include "lqtypes.h"
#include "renderer.h"

// Interface colours: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 yellow,
// 6 cyan, 7 magenta, 8..10 greys, 11 and 12 blinking.
extern u8 colour_lookup[COLOUR_LOOKUP_LEN];
extern u8 colour_mix_lookup[12];
extern u8 colour_sel_grey[4], colour_sel_green[4], colour_sel_blue[4], colour_sel_red[4], colour_sel_purple[4];
extern s32 unkn_changing_color_counter1;

// Brightness offset of the display palette, -63 .. 63.
extern s16 momentary_brightness;
void setup_color_lookups();
void palette_apply_brightness(u8 *palette);
void update_unkn_changing_colors();
void change_brightness_from_normal(s16 delta);
