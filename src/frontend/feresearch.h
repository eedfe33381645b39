// The research page and the research days the calendar and the return from
// a mission run: projects chosen, funding set, progress charted, finished
// items and lost scientists collected for the debriefing.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;

enum ResearchPageConsts : s32 {
    RESEARCH_FUNDING_STEP = 1000,
    RESEARCH_WEAPON_LIST_LAST = 31,  // weapon kinds listed: 1..31
    RESEARCH_MOD_LIST_LAST = 16,
    // A mission that claims more days than this is taken as this many.
    RESEARCH_DAYS_AFTER_MISSION_MAX = 366,
};

extern u8 research_on_weapons;
extern u8 research_selected_wep;
extern u8 research_selected_mod;
extern u32 new_weapons_researched;
extern u32 new_mods_researched;
extern u8 research_completed;
extern ScreenBox research_graph_box;
// The project list with the funding and scientists fields below it.
extern ScreenTextBox research_unkn21_box;
extern ScreenButton research_submit_button;
extern ScreenButton unkn12_WEAPONS_MODS_button;

// The current project of the kind, or RESEARCH_NONE; a project past the last
// item (a damaged save) counts as none.
u8 research_current_weapon_shown();
u8 research_current_mod_shown();

// One research day of the kind; true when scientists were lost or the kind's
// current project changed.
TqBool research_weapon_daily_progress();
TqBool research_cybmod_daily_progress();
// The calendar's research day: weapons (0) or mods (1); the scientists lost.
s32 research_daily_step(u8 rstype);
// Runs the research days a finished mission took (the research page).
void forward_research_progress_after_mission(s32 days);
void research_allow_weapons_in_cryo();

u8 do_research_submit(u8 click);
u8 do_research_suspend(u8 click);
u8 do_unkn12_WEAPONS_MODS(u8 click);
void switch_research_screen_boxes_weapons_mods();
void reset_research_screen_player_state();
void skip_flashy_draw_research_screen_boxes();
// The funding field's click: left +1000, right -1000 (not below 0).
void research_funding_click(TqBool right);
// The chart's window of days: the first day shown minus one, and the number
// of history values drawn.
void research_graph_window(u8 days_done, s32 *p_first, s32 *p_count);
u8 show_research_graph(ScreenBox *box);
// Writes a text downwards in the current font and text window, a character
// under the other, each centred on x; a space advances by three gaps.
void draw_unkn20_subfunc_01(s32 x, s32 y, const char *text, s32 gap);
u8 show_unkn21_box(ScreenTextBox *box);

void clear_research_screen();
void show_research_screen();
void init_research_screen_boxes();
void reset_research_screen_boxes_flags();
void set_flag01_research_screen_boxes();
