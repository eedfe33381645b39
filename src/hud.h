// In-game interface: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "game_sprts.h"
#include "mouse.h"

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place);
void BAT_play();

// The panel layouts, which the sprite sets' loading fits to the screen.
#include "hud_panel.h"

// The panels, the overlay and the message lines.
#include "hud_draw.h"
#include "hud_message.h"
#include "hud_target.h"

// --- Needed by the display glue: the scanner's colours and its box from
// the layout.
void init_scanner_colour();
void srm_scanner_size_update();

// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour);

// --- Needed by player control.
struct Objective;
void add_signal_to_scanner(const Objective *p_objectv, u8 flag);
// --- Needed by the thing debug panel: a flat rectangle in the 3D view and a
// line from a screen point to a map point.
void draw_map_flat_rect(s32 x, s32 y, s32 z, s32 dx, s32 dz, u8 colour);
void unkn_draw_transformed_point(s32 scr_x, s32 scr_y, s32 x, s32 y, s32 z, u8 colour);

// --- Needed by the objective display: the panel's objective line and the
// overlay's lines from the list to its targets.
extern const char *scrollinfo_text;
void draw_objective_point(s32 x, s32 y, s16 thing, u8 flag, u8 colour);

// --- Needed by the rules file: the scanner's zoom factors and dot style and
// the target panel's health switch, which "rules.ini" sets.
extern s16 SCANNER_base_zoom_factor, SCANNER_user_zoom_factor;
extern u8 SCANNER_scale_dots;

// --- Needed by level start: the scanner's level-start state and the chat
// lines (the muzzle offsets are in hud_camera.h).
#include "hud_camera.h"
void init_scanner(void);
// --- Needed by the mission view's input: the scanner zoom.
void SCANNER_set_zoom(s32 zoom);
// --- Needed by the front end's player reset: the scanner's signals.
void clear_all_scanner_signals();
// --- The scanner's drawing until it is written: the panel shows its
// sprites and an empty box.
void SCANNER_set_colours(u8 text, u8 roadway, u8 liquid, u8 outline, u8 frame_colour);
// The five scanner colours from the panel style: text, roadway, liquid,
// outline, frame.
extern u8 SCANNER_colour[5];
void SCANNER_fill_in();
void SCANNER_set_screen_box(s32 x, s32 y, s32 w, s32 h, s32 cutout);
void SCANNER_process_turn();
void SCANNER_draw_new_transparent();
// --- Needed by the brief page's city map: the scanner's map bitmap, view
// and netscan signals.
enum { SCANNER_DATA_SIZE = 65536 };
extern u8 SCANNER_data[SCANNER_DATA_SIZE];
struct NetscanObjective;
void SCANNER_set_center_point(s32 x, s32 z, s32 angle);
void SCANNER_shift_center_point(s16 dx, s16 dz);
void SCANNER_init();
void SCANNER_data_to_screen();
void add_netscan_signal_to_scanner(const NetscanObjective *p_nsobv, u8 flag);
// --- Needed by the in-game input and the station blast: the scanner's
// clicks (no point, nothing taken until the scanner takes them) and its
// map bitmap cleared.
void SCANNER_clear();
