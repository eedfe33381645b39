// Objective display: the campaign's objective texts, the panel's objective
// line, the failure text and the objectives debug overlay with its markers.
#pragma once
#include "heights.h"
#include "lqtypes.h"

enum ObjectiveTextLimits {
    OBJECTIVE_TEXT_MAX = 300,         // entries of `objective_text`, entry 0 null
    OBJECTIVE_TEXT_BUF_SIZE = 8192,   // the text region at the engine block's start
};

// Entry n is line n of the campaign's objective texts; null where there is none.
extern const char *objective_text[OBJECTIVE_TEXT_MAX];

// List state of the objectives shown this turn.
extern s16 draw_objectv_x;
extern s16 draw_objectv_y;
// Objectives drawn since the list was reset; `draw_objective` counts it and colours by it.
extern s32 dword_1C8460;

// What the objective display draws through; tests may point these elsewhere.
struct ObjectiveDisplayCalls {
    void (*draw_text)(s16 x, s16 y, const char *text, u8 colour);
    void (*draw_objective_point)(s32 x, s32 y, s16 thing, u8 flag, u8 colour);
    void (*draw_map_flat_circle)(s32 x, AltHeight y, s32 z, s32 radius, u8 colour);
    void (*unkn_draw_transformed_point)(s32 sx, s32 sy, s32 x, AltHeight y, s32 z, u8 colour);
};
extern ObjectiveDisplayCalls objdisp_calls;
extern const ObjectiveDisplayCalls objdisp_calls_default;

// With reset 1 starts the list; otherwise shows used objective `objectv`.
void draw_objective(u16 objectv, u8 reset);
void draw_objective_dirctly_on_engine_scene(u16 objectv);
void draw_objective_group_whole_on_engine_scene(u16 group);
void draw_objective_group_non_flag2_on_engine_scene(u16 group);
void draw_objective_group_non_pers_on_engine_scene(u16 group);
void draw_objective_group_not_own_by_plyr_on_engine_scene(u16 group, u16 plyr);
void draw_objective_group_not_own_by_pers_on_engine_scene(u16 group, s16 person);
// The text of the objective that failed the mission onto the panel; 1 when shown.
int screen_objective_text_set_failed();

// Reads "textdata/obj.txt" of the campaign's archive into buf, which holds
// OBJECTIVE_TEXT_BUF_SIZE bytes, and points `objective_text` at its lines.
// Returns the bytes the text takes (length + 5, rounded down to 4), or 0
// when there is no text. A text that would not fit is not read: the result
// then exceeds the buffer and the table is left empty.
s32 read_objectives_text(u8 *buf);
// The same over a text already in buf (len bytes, buf holding at least
// len + 1); the lines beyond the table are cut with a log line.
s32 split_objectives_text(u8 *buf, u32 len);
// Loads the texts into the engine block's text region; 1, or -1 after a log line.
int load_objectives_text();
