// In-game interface: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

// Sprite sets and fonts loaded whole at start-up (raw file images).
extern u8 *pop1_data, *pop1_data_end;
extern u8 *pop1_sprites, *pop1_sprites_end;
extern u8 *small_font_data, *small_font_data_end;
extern u8 *small_font, *small_font_end;
extern u8 *pointer_data, *pointer_data_end;
extern u8 *pointer_sprites, *pointer_sprites_end;
// The small font as a drawable set (from small_font and small_font_data),
// or null until it is set up.
struct TqSpriteSet;
const TqSpriteSet *small_font_set();

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place);
void BAT_play();
void setup_mouse_pointers();
void reset_mouse_pointers();
int mouse_setup(int flag);
void setup_multicolor_sprites();
void reset_multicolor_sprites();
int load_pop_sprites_for_current_mode();
int load_mouse_pointers_sprites_for_current_mode();
int load_small_font_for_current_ingame_mode();
void setup_sprites_small_font();

// --- Needed by the display glue.
void mouse_update_on_screen_mode_change(int flag);
int load_multicolor_sprites(const char *dir);
void init_scanner_colour();
void srm_scanner_size_update();

// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour);

// --- Needed by player control.
void show_goto_point(u16 flag);
void player_message_fmt(u8 plyr, const char *text);
struct Objective;
void add_signal_to_scanner(const Objective *p_objectv, u8 flag);

// --- Needed by the campaign reader and the cities: the text layer.
// Converts a text's markup in place into the text drawer's control characters.
void my_preprocess_text(char *text);
// The lines a text takes in the current font and text window; 1 for null.
u16 my_count_lines(const char *text);
