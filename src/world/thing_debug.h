// Developer overlays of the thing world: the panel of the thing under the
// mouse with its commands and route ("-d t"), and the bars counting the
// route searches of a turn (the navigation display, "-d v").
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct Command;
struct EnginePoint;

// Route searches marked per turn; more are counted but neither marked nor
// drawn.
enum { DEBUG_FNAV_MARKS = 64 };

extern Thing *p_track_thing;
extern Thing *p_track2_thing;
extern s32 dword_1DC7A4;   // the locked thing, 0 none
extern s16 word_1DC7A0;    // command list scroll, in quarter lines
extern s16 word_1DC7A2;    // commands in the list when last drawn
extern u16 word_1DC898;    // route searches counted this turn
// The kind of each route search counted by `count_fnavs` (0 plain), for the bars.
extern u8 byte_1DC89C[DEBUG_FNAV_MARKS];
extern u16 word_1DC8CE;    // navigation requests counted this turn

// Where the overlays draw; tests record through their own table.
struct ThingDebugDrawHooks {
    EnginePoint *(*transform)(EnginePoint *p_point);
    s32 (*line)(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
    s32 (*b_line)(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
    s32 (*box)(s32 x, s32 y, s32 width, s32 height, u8 colour);
    void (*text)(s16 x, s16 y, const char *text, u8 colour);
    void (*text_at_ground)(s32 x, s32 z, const char *text);
    // Lines between world points at heights in eighths; ground marks and
    // pointers at map points, their heights in altitude units.
    void (*line_3d)(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour);
    void (*flat_rect)(s32 x, AltHeight y, s32 z, s32 dx, s32 dz, u8 colour);
    void (*flat_circle)(s32 x, AltHeight y, s32 z, s32 radius, u8 colour);
    void (*point_line)(s32 scr_x, s32 scr_y, s32 x, AltHeight y, s32 z, u8 colour);
    void (*route)(Thing *p_thing, u8 flag);
    TqBool (*mouse_over)(s32 x1, s32 y1, s32 x2, s32 y2);
};
extern ThingDebugDrawHooks thing_debug_draw;
extern const ThingDebugDrawHooks thing_debug_draw_default;

void things_debug_hud();
// At a map point; its height (map units) is not read.
s16 select_thing_for_debug(s16 x, AltHeight y, s16 z, s16 kind);
s16 search_for_thing_for_debug(s16 x, AltHeight y, s16 z, s16 kind);
struct ThingFilterParams;
s32 mfilter_nearest_debug_selectable(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params);

// With 0 counts one navigation request; otherwise draws and resets the bars.
void navi_onscreen_debug(TqBool a1);

void person_commands_debug_hud(s16 x, s16 y, s16 w, s16 h, s16 person, u8 col_hlight, u8 col_text, u8 col_box);
// Writes the command's line; false (and nothing) with reset set or for a
// type that shows none.
TqBool person_command_to_text(char *buf, u32 buflen, u16 cmd, u8 reset);
void person_command_dbg_point_to_target(s16 x, s16 y, u16 cmd, Thing *p_person);

// An arrow between two world points, their heights in eighths.
void func_6fe80(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour);
void unused_func_203(s16 x, s16 y, s16 tng_idx, u8 colour_entry);
void unused_func_200(s16 x, s16 y, s16 group);
void draw_unkn_func_07(s16 x, s16 y, s16 w, s16 h, u8 colour);
void func_e7590(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);

// Navigation debug display: records a failed request.
void count_fnavs(s32 kind);
