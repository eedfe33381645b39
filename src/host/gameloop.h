// The main loop and the turn clock.
#pragma once
#include "lqtypes.h"

// The clock and the wait the pacing uses; tests put fakes in their place.
extern s64 (*game_clock)();
extern void (*game_sleep_until)(s64 target);
// The turn's world step (process_things) and packet step (process_packets);
// tests count them through these.
extern void (*game_turn_world)();
extern void (*game_turn_packets)();

void game_process();
void game_process_turn();
void draw_game();
void show_game_screen();
TqBool skip_redraw_this_turn();
void game_update();
int game_hacky_update();
void game_update_full(TqBool wait);
void game_handle_sdl_events();
s64 wait_next_gameturn();
void update_tick_time();
// The person-timer rate before the first turn of a mission.
constexpr u16 FIFTIES_AT_START = 3;
// Puts the tick clock where it stands at program start, for a level whose
// turn count starts again: the unseen turns and the first turns shown then
// count person timers down alike at every start of a mission.
void turn_clock_reset();
void frameskip_increase();
void frameskip_decrease();
void frameskip_clip();
TqBool display_needs_redraw_this_turn();
// The frame-skip keys; an input result, bit 0 when a key was taken.
s32 get_speed_control_inputs();
void render_clock_set_turn(u32 turn);
void render_clock_next_frame(s32 step);
