// The debrief page: the report of the mission just finished. The report is
// filled once when the page opens; its labels and static values are drawn
// once into the back buffer, the research and scientist lines every frame.
#include "fedebrief.h"

#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "control.h"
#include "display.h"
#include "fecryo.h"
#include "femain.h"
#include "fetext.h"
#include "feresearch.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "lvtrains.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "weapon.h"

// Carries the finished mission's figures from the game state to the page. show_mission_stats fills
// it while its box lacks DB_STATIC_DRAWN and then starts the money counters afresh; the drawing
// code of both boxes reads it from there on. The mission box must therefore be drawn before the
// people box, which takes its mission number from here. Labels and fixed values go into the
// background once, while research, losses and the people figures are drawn every frame.
DebriefReport curr_report;
ScreenBox debrief_mission_box;
ScreenBox debrief_people_box;

namespace {

enum DebriefStrings : u16 {
    GSTR_DB_REF = 901,
    GSTR_DB_STATUS = 902,
    GSTR_DB_CITY_TIME = 904,
    GSTR_DB_TOTAL_TIME = 905,
    GSTR_DB_RESEARCH = 921,
    GSTR_DB_EXPENDITURE = 922,
    GSTR_DB_INCOME = 923,
    GSTR_DB_SCIENTISTS = 537,
    GSTR_DB_UNDECIDED = 635,
};
// Pairs of text number and row. Rows 4 and 8 are left out to set the groups apart, and the order
// must match vals in draw_mission_people_stats_vals_column, which is paired with it by index.
constexpr u16 people_labels[][2] = {
    {908, 1}, {909, 2}, {910, 3}, {911, 5}, {912, 6}, {913, 7}, {914, 9}, {920, 10},
};
enum DebriefColours : u8 {
    DB_COLOUR_TABLE = 87,
};
// Set in a box's Flags once its fixed parts are in the background. For the mission box it also
// marks the report as filled.
constexpr u16 DB_STATIC_DRAWN = 0x8000;
// The loss texts' file is read into a buffer of its own: the text scratch
// already holds the texts the bars queued in the frame.
constexpr u32 LOST_TEXT_FILE_SIZE = 4096;
char lost_text_file[LOST_TEXT_FILE_SIZE];
constexpr s32 DB_LABEL_X = 20;
constexpr s32 DB_VALUE_X = 300;

// Also leaves the medium font selected, which callers should expect.
s32 row_pitch()
{
    lqFontPtr = med_font_set();
    return my_char_height('A') + 4;
}

// Index into mission_status for the reported mission; a number outside the table falls back to
// entry 0.
s16 report_brief() { return curr_report.BriefNo >= 0 && curr_report.BriefNo < MISSION_STATUS_LIMIT ? curr_report.BriefNo : 0; }

void scientists_text(char *buf, u32 size, const DebriefReport *p_rep)
{
    std::snprintf(buf, size, "%d: %s", (int)p_rep->ScientistsLost, scientist_lost_reason);
}

// Leaves the measured font selected, so code that draws afterwards has to choose its own font
// again.
s32 text_width_in(const TqSpriteSet *font, const char *text)
{
    lqFontPtr = font;
    return my_string_width(text);
}

void set_box_window(const ScreenBox *box)
{
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
}

// Drawing is queued, so the text goes through the text scratch first; that lets callers reuse one
// local buffer for value after value.
void draw_value(s32 x, s32 y, const char *text)
{
    draw_text_purple_list2(x, y, loctext_to_gtext(text), 0);
}

// Draws the research list and the scientists' losses below the six fixed rows. Here e is the
// height of a gap, r the row pitch, and a and b the rows given to research and to scientists; the
// heights must match ys[6] and ys[7] in show_mission_stats, where the labels are placed.
void draw_mission_stats_vals_dynamic(ScreenBox *box, s32 e, s32 r, s32 a, s32 b)
{
    set_box_window(box);
    char buf[160];
    if (a > 0) {
        snprint_debrief_research_list(buf, sizeof(buf), &curr_report);
        lqFontPtr = debrief_research_list_small(&curr_report, box->Width, a) ? small_med_font_set() : med_font_set();
        draw_value(DB_VALUE_X, 2 * e + 6 * r, buf);
    }
    if (b > 0) {
        scientists_text(buf, sizeof(buf), &curr_report);
        const s32 y = 2 * e + 6 * r + a * r;
        // A text too wide for its b rows is split at the first space: the count, such as "3:",
        // stays in the medium font and the reason follows in the small one.
        if (text_width_in(med_font_set(), buf) > b * (box->Width - 308)) {
            char *space = std::strchr(buf, ' ');
            if (space != nullptr) {
                *space = '\0';
                lqFontPtr = med_font_set();
                const s32 w = my_string_width(buf);
                const s32 hm = my_char_height('A');
                draw_value(DB_VALUE_X, y, buf);
                lqFontPtr = small_med_font_set();
                const s32 hs = my_char_height('A');
                // Lowers the small text so that both parts end on the same line: heights of 14 and
                // 10 put it 4 pixels further down.
                draw_value(DB_VALUE_X + w + 4, y + hm - hs, space + 1);
                return;
            }
        }
        lqFontPtr = med_font_set();
        draw_value(DB_VALUE_X, y, buf);
    }
}

// The players' numbers and names down the side and their numbers as column heads.
void draw_mission_mp_players_names_column(const u8 *present, s32 n, s32 r)
{
    char buf[32];
    for (s32 k = 0; k < n; k++) {
        std::snprintf(buf, sizeof(buf), "%d", (int)(k + 1));
        const s32 w = my_string_width(buf);
        // Subtracting the width aligns the numbers by their right edge. Row 1 holds the column
        // heads, and the players' own rows start at row 2.
        draw_value(DB_LABEL_X - w, 2 * r + k * r, buf);
        draw_value(25, 2 * r + k * r, net_player_names[present[k]]);
        draw_value(100 + DEBRIEF_NET_COLUMN_PITCH * (k + 1) - w, r, buf);
    }
}

// The kills of each player's side among each player's agents, the totals and the losses.
void draw_mission_mp_players_vals_column(const u8 *present, s32 n, s32 r)
{
    char buf[32];
    lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
    lqDisplay.DrawColour = DB_COLOUR_TABLE;
    for (s32 k = 0; k < n; k++) {
        const u8 i = present[k];
        const s32 y = 2 * r + k * r;
        for (s32 m = 0; m < n; m++) {
            std::snprintf(buf, sizeof(buf), "%d", (int)mission_status[i].AgentsKilled[present[m]]);
            // The cell where a player meets himself gets the table colour, which marks the
            // diagonal.
            lqDisplay.DrawFlags = (u16)(present[m] == i ? TXTDF_ONE_COLOUR : 0);
            draw_value(140 + DEBRIEF_NET_COLUMN_PITCH * m, y, buf);
        }
        const s32 total = stats_mp_count_net_players_agents_kills(i);
        // Team 0 means no team, so only the player's own total shows. Otherwise the team's sum,
        // the player included, follows it: 3 kills and a teammate's 4 show as "3/7".
        if (net_player_teams[i] != 0) {
            s32 team = 0;
            for (s32 m = 0; m < n; m++)
                if (net_player_teams[present[m]] == net_player_teams[i])
                    team += stats_mp_count_net_players_agents_kills(present[m]);
            std::snprintf(buf, sizeof(buf), "%d/%d", (int)total, (int)team);
        } else {
            std::snprintf(buf, sizeof(buf), "%d", (int)total);
        }
        lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
        draw_value(140 + DEBRIEF_NET_COLUMN_PITCH * n, y, buf);
    }
    for (s32 m = 0; m < n; m++) {
        s32 lost = 0;
        // Sums a column, so agents killed by their own player count as losses too.
        for (s32 k = 0; k < n; k++)
            lost += mission_status[present[k]].AgentsKilled[present[m]];
        std::snprintf(buf, sizeof(buf), "%d", (int)lost);
        draw_value(140 + DEBRIEF_NET_COLUMN_PITCH * m, 2 * r + n * r, buf);
    }
    lqDisplay.DrawFlags = 0;
}

// Puts the names and numbers into the background once and draws the values every frame. Both use
// the same list of present players, so rows and columns stay in step.
void draw_mp_table(ScreenBox *box, s32 r)
{
    u8 present[PLAYERS_LIMIT];
    const s32 n = debrief_net_players(present, PLAYERS_LIMIT);
    set_box_window(box);
    lqFontPtr = med_font_set();
    if (!(box->Flags & DB_STATIC_DRAWN)) {
        draw_mission_mp_players_names_column(present, n, r);
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
        box->Flags |= DB_STATIC_DRAWN;
    }
    draw_mission_mp_players_vals_column(present, n, r);
}

} // namespace

// Takes the report from the running game state. It has to run before Expenditure and CashAtStart
// are set for the next count, as the income is worked out from both.
void debrief_report_fill(DebriefReport *p_rep)
{
    p_rep->RefNum = open_ref;
    p_rep->BriefNo = open_brief;
    const s16 state = (s16)ingame.CurrentMissionState;
    // Only -1, 0 and 1 can come out, since the status is later added to GSTR_DB_UNDECIDED to pick
    // one of three neighbouring texts, 634 to 636.
    p_rep->Status = (s16)(state == -1 || state == 1 ? state : 0);
    // Summed in 64 bits: full credits after a sale overflow 32.
    p_rep->Income = credits_add(ingame.Credits, (s64)ingame.Expenditure - ingame.CashAtStart);
    p_rep->Expenditure = ingame.Expenditure;
    p_rep->WeaponsResearched = new_weapons_researched;
    p_rep->ModsResearched = new_mods_researched;
    // Held to 0..255 because the field is a u8; a plain cast would turn 256 into 0.
    p_rep->ScientistsLost = (u8)(scientists_lost < 0 ? 0 : scientists_lost > 255 ? 255 : scientists_lost);
    const u16 r = LqRandomAnyShort();
    p_rep->LostReason = (u8)(r % DEBRIEF_LOST_REASONS);
}

namespace {

// Adds a name to the comma-separated list in buf while the list is at most
// DEBRIEF_RESEARCH_LIST_MAX characters long.
void research_list_append(char *buf, u32 size, const char *name)
{
    u32 len = (u32)std::strlen(buf);
    // The length is tested before the name is added, so the list may pass the limit by its last
    // name. The size check keeps size - len large enough for at least one character and the
    // terminator.
    if (len > DEBRIEF_RESEARCH_LIST_MAX || name[0] == '\0' || len + 1 >= size)
        return;
    std::snprintf(buf + len, size - len, "%s%s", len > 0 ? ", " : "", name);
}

} // namespace

// Bit k stands for weapon k + 1, and the highest is listed first: 0x11 gives weapon 5, then weapon
// 1. It adds to the text in buf, so buf must already be terminated.
void snprint_concat_comma_separated_weapons_list(char *buf, u32 size, u32 weapons)
{
    for (s32 k = RESEARCH_ITEMS - 1; k >= 0; k--)
        if (weapons & (1u << k))
            research_list_append(buf, size, weapon_full_name((u16)(k + 1)));
}

void snprint_concat_comma_separated_cybmods_list(char *buf, u32 size, u32 mods)
{
    for (s32 k = RESEARCH_ITEMS - 1; k >= 0; k--)
        if (mods & (1u << k)) {
            char name[CYBMOD_LONG_NAME_MAX + 1];
            snprint_cybmod_type_long_name(name, sizeof(name), (u8)(k + 1));
            research_list_append(buf, size, name);
        }
}

// Weapons come first and mods continue the same list. The buffer is emptied beforehand because
// each name is added at the end found by strlen.
void snprint_debrief_research_list(char *buf, u32 size, const DebriefReport *p_rep)
{
    if (size == 0)
        return;
    buf[0] = '\0';
    snprint_concat_comma_separated_weapons_list(buf, size, p_rep->WeaponsResearched);
    snprint_concat_comma_separated_cybmods_list(buf, size, p_rep->ModsResearched);
}

// Works out how many rows the research list (a) and the scientists' text (b) need, 0 meaning
// nothing to show. In a box 518 wide, a list under 211 pixels takes one row, one over 428 takes
// three, and anything between takes two. The scientists get a second row only while a is at most
// 2, so the two never exceed 4 rows together.
void debrief_extra_rows(const DebriefReport *p_rep, s32 box_width, s32 *p_a, s32 *p_b)
{
    s32 a = 0, b = 0;
    if (p_rep->WeaponsResearched != 0 || p_rep->ModsResearched != 0) {
        char buf[160];
        snprint_debrief_research_list(buf, sizeof(buf), p_rep);
        const s32 w = text_width_in(med_font_set(), buf);
        a = w < box_width - 307 ? 1 : 2;
        if (w > 2 * box_width - 608)
            a++;
    }
    if (p_rep->ScientistsLost > 0) {
        b = 1;
        char buf[160];
        scientists_text(buf, sizeof(buf), p_rep);
        if (a <= 2 && text_width_in(med_font_set(), buf) >= box_width - 307)
            b = 2;
    }
    *p_a = a;
    *p_b = b;
}

// Tells whether the list is too wide for its a rows in the medium font. In a box 518 wide a row
// counts 210 pixels, so a list of 425 given two rows goes over 420 and is drawn small.
TqBool debrief_research_list_small(const DebriefReport *p_rep, s32 box_width, s32 a)
{
    char buf[160];
    snprint_debrief_research_list(buf, sizeof(buf), p_rep);
    return text_width_in(med_font_set(), buf) > a * (box_width - 308);
}

// Lists the labels in the order of the ys table: six fixed ones, then research and scientists when
// they have rows. Room for 8 is enough; a smaller max cuts the list short.
s32 debrief_mission_rows(const DebriefReport *p_rep, s32 box_width, u16 *p_labels, s32 max)
{
    s32 a, b;
    debrief_extra_rows(p_rep, box_width, &a, &b);
    const u16 fixed[] = {GSTR_DB_REF, GSTR_DB_STATUS, GSTR_DB_CITY_TIME, GSTR_DB_TOTAL_TIME, GSTR_DB_INCOME,
        GSTR_DB_EXPENDITURE};
    s32 n = 0;
    for (u16 l : fixed)
        if (n < max)
            p_labels[n++] = l;
    if (a > 0 && n < max)
        p_labels[n++] = GSTR_DB_RESEARCH;
    if (b > 0 && n < max)
        p_labels[n++] = GSTR_DB_SCIENTISTS;
    return n;
}

// Collects the players with a name, in rising order, and returns how many there are; a player
// whose name is empty gets no row or column.
s32 debrief_net_players(u8 *p_players, s32 max)
{
    s32 n = 0;
    for (u8 p = 0; p < PLAYERS_LIMIT && n < max; p++)
        if (net_player_names[p][0] != '\0')
            p_players[n++] = p;
    return n;
}

// The labels; the scientists' label sits below the research rows.
static void draw_mission_stats_names_column(ScreenBox *box, const s32 *ys)
{
    u16 labels[8];
    const s32 n = debrief_mission_rows(&curr_report, box->Width, labels, 8);
    for (s32 k = 0; k < n; k++) {
        // Without research the scientists' label is entry 6 and with it entry 7, so its height
        // comes from ys[7] in both cases, which already counts the research rows.
        const s32 y = (labels[k] == GSTR_DB_SCIENTISTS) ? ys[7] : ys[k];
        draw_text_purple_list2(DB_LABEL_X, y, gui_string(labels[k]), 0);
    }
}

// The values that do not change while the screen is up.
static void draw_mission_stats_vals_static(const s32 *ys)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%hd", curr_report.RefNum);
    draw_value(DB_VALUE_X, ys[0], buf);
    draw_text_purple_list2(DB_VALUE_X, ys[1], gui_string(GSTR_DB_UNDECIDED + curr_report.Status), 0);
    const MissionStatus *p_ms = &mission_status[report_brief()];
    snprint_dh_time_duration(buf, sizeof(buf), p_ms->CityDays, (s16)p_ms->CityHours);
    draw_value(DB_VALUE_X, ys[2], buf);
    snprint_dh_time_duration(buf, sizeof(buf), p_ms->Days, (s16)p_ms->Hours);
    draw_value(DB_VALUE_X, ys[3], buf);
    std::snprintf(buf, sizeof(buf), "%ld C", (long)curr_report.Income);
    draw_value(DB_VALUE_X, ys[4], buf);
    std::snprintf(buf, sizeof(buf), "%ld C", (long)curr_report.Expenditure);
    draw_value(DB_VALUE_X, ys[5], buf);
}

// On the first draw it fills the report and puts the fixed part into the background; on every
// frame it works out the layout again and draws the changing lines.
u8 show_mission_stats(ScreenBox *box)
{
    const s32 r = row_pitch();
    if (!(box->Flags & DB_STATIC_DRAWN)) {
        debrief_report_fill(&curr_report);
        // Must follow the fill, which reads the old values. From here on income and spending are
        // counted for the next report.
        ingame.CashAtStart = ingame.Credits;
        ingame.Expenditure = 0;
        // Loaded before the rows are counted, because the reason's width decides whether the
        // scientists need a second row.
        if (curr_report.ScientistsLost > 0)
            load_scientist_lost_reason(curr_report.LostReason, lost_text_file, sizeof(lost_text_file));
    }
    s32 a, b;
    debrief_extra_rows(&curr_report, box->Width, &a, &b);
    s32 e = r;
    // Four extra rows would make the page too tall, so the gaps are halved: a pitch of 14 gives
    // gaps of 7.
    if (a + b > 3)
        e /= 2;
    if (!(box->Flags & DB_STATIC_DRAWN)) {
        set_box_window(box);
        lqFontPtr = med_font_set();
        // One gap stands above the first four rows and another before the two money rows; the
        // research rows follow those directly.
        const s32 ys[8] = {e, e + r, e + 2 * r, e + 3 * r, 2 * e + 4 * r, 2 * e + 5 * r, 2 * e + 6 * r,
            2 * e + 6 * r + a * r};
        draw_mission_stats_names_column(box, ys);
        draw_mission_stats_vals_static(ys);
        box->Flags |= DB_STATIC_DRAWN;
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
    }
    draw_mission_stats_vals_dynamic(box, e, r, a, b);
    return 0;
}

static void draw_mission_people_stats_names_column(s32 r)
{
    for (const auto &l : people_labels)
        draw_text_purple_list2(DB_LABEL_X, l[1] * r, gui_string(l[0]), 0);
}

// The values stand in the order of people_labels, whose row numbers place them beside their
// captions.
static void draw_mission_people_stats_vals_column(s32 r)
{
    const MissionStatus *p_ms = &mission_status[report_brief()];
    const s32 vals[] = {p_ms->C.CivsPersuaded, p_ms->C.SecurityPersuaded, p_ms->C.EnemiesPersuaded,
        p_ms->C.CivsKilled, p_ms->C.SecurityKilled, p_ms->C.EnemiesKilled, p_ms->AgentsLost, p_ms->AgentsGained};
    char buf[16];
    for (size_t k = 0; k < sizeof(vals) / sizeof(vals[0]); k++) {
        std::snprintf(buf, sizeof(buf), "%d", (int)vals[k]);
        draw_value(DB_VALUE_X, people_labels[k][1] * r, buf);
    }
}

u8 show_mission_people_stats(ScreenBox *box)
{
    const s32 r = row_pitch();
    // After a network game the same box holds the table of the players' kills instead of the
    // people figures.
    if (screentype == ST_NET_DEBRIEF) {
        draw_mp_table(box, r);
        return 0;
    }
    set_box_window(box);
    lqFontPtr = med_font_set();
    if (!(box->Flags & DB_STATIC_DRAWN)) {
        draw_mission_people_stats_names_column(r);
        box->Flags |= DB_STATIC_DRAWN;
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
    }
    draw_mission_people_stats_vals_column(r);
    return 0;
}

// heading_box and world_city_info_box must be placed before this runs. The people box's Y of 253
// is replaced at the end, where its lower edge is lined up with that of the city info box.
void init_debrief_screen_boxes()
{
    init_screen_box(&debrief_mission_box, heading_box.X, world_city_info_box.Y, 518, 172, 6);
    debrief_mission_box.SpecialDrawFn = show_mission_stats;
    init_screen_box(&debrief_people_box, heading_box.X, 253, 518, 173, 6);
    debrief_people_box.SpecialDrawFn = show_mission_people_stats;
    debrief_people_box.Y = (s16)(world_city_info_box.Y + world_city_info_box.Height - debrief_people_box.Height);
}

// Assigning the flags also drops DB_STATIC_DRAWN, so the next draw of the mission box fills the
// report again.
void reset_debrief_screen_boxes_flags()
{
    debrief_mission_box.Flags = GBxFlg_RestartAnim;
    debrief_people_box.Flags = GBxFlg_RestartAnim;
}

void skip_flashy_draw_debrief_screen_boxes()
{
    skip_flashy_draw_heading_screen_boxes();
    debrief_mission_box.Flags |= GBxFlg_SkipAnim;
    debrief_people_box.Flags |= GBxFlg_SkipAnim;
    world_city_info_box.Flags |= GBxFlg_SkipAnim;
}

// Each box waits until the one before it returns nonzero. The mission box comes ahead of the
// people box because it fills the report that both read.
void show_debrief_screen()
{
    if (debrief_mission_box.DrawFn == nullptr)
        return;
    if (page_skip_key_pressed() || game_projector_speed)
        skip_flashy_draw_debrief_screen_boxes();
    if (draw_heading_box() == 0)
        return;
    if (debrief_mission_box.DrawFn(&debrief_mission_box) == 0)
        return;
    if (debrief_people_box.DrawFn(&debrief_people_box) == 0)
        return;
    world_city_info_box.DrawFn(&world_city_info_box);
}
