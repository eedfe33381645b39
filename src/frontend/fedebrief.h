// The debrief page: the finished mission's report (reference, result,
// durations, money, research results and lost scientists) and its people
// statistics, or in a network game the table of who killed whose agents.
#pragma once
#include "lqtypes.h"

struct ScreenBox;

// Lives in memory only.
struct DebriefReport {
    s16 RefNum;
    s16 BriefNo;
    s16 Status;
    s32 Income;
    s32 Expenditure;
    u32 WeaponsResearched;
    u32 ModsResearched;
    u8 ScientistsLost;
    u8 LostReason;
};

enum DebriefLimits {
    DEBRIEF_LOST_REASONS = 20,
    DEBRIEF_RESEARCH_LIST_MAX = 76,  // characters the research list grows to
    DEBRIEF_NET_COLUMN_PITCH = 40,
};

extern DebriefReport curr_report;
extern ScreenBox debrief_mission_box;
extern ScreenBox debrief_people_box;

void debrief_report_fill(DebriefReport *p_rep);
// The research results' list text ("weapons, mods", highest kinds first).
void snprint_debrief_research_list(char *buf, u32 size, const DebriefReport *p_rep);
// Add the full names of the weapons / long names of the mods whose bits are
// set, highest kind first, to the comma-separated list already in buf.
void snprint_concat_comma_separated_weapons_list(char *buf, u32 size, u32 weapons);
void snprint_concat_comma_separated_cybmods_list(char *buf, u32 size, u32 mods);
// The extra rows of the mission box: a for the research list, b for the
// lost scientists, from the box width.
void debrief_extra_rows(const DebriefReport *p_rep, s32 box_width, s32 *p_a, s32 *p_b);
// Whether the research list is drawn in the smaller font.
TqBool debrief_research_list_small(const DebriefReport *p_rep, s32 box_width, s32 a);
// The rows of the mission box with values: labels' text numbers in order.
s32 debrief_mission_rows(const DebriefReport *p_rep, s32 box_width, u16 *p_labels, s32 max);
// The present players of a network game, in player order; their count.
s32 debrief_net_players(u8 *p_players, s32 max);
u8 show_mission_stats(ScreenBox *box);
u8 show_mission_people_stats(ScreenBox *box);
void skip_flashy_draw_debrief_screen_boxes();

void show_debrief_screen();
void init_debrief_screen_boxes();
void reset_debrief_screen_boxes_flags();
