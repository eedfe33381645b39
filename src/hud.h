// In-game interface: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "game_sprts.h"
#include "mouse.h"

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place);
void BAT_play();

// --- Needed by the sprite sets.
void size_panels_for_detail(s16 detail);

// --- Needed by the display glue.
void init_scanner_colour();
void srm_scanner_size_update();

// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour);

// --- Needed by player control.
void show_goto_point(u16 flag);
void player_message_fmt(u8 plyr, const char *text);
struct Objective;
void add_signal_to_scanner(const Objective *p_objectv, u8 flag);
