// The research page, and the research days behind it: the calendar runs one
// of each kind when a period ends, the return from a mission runs the days
// the mission took. Finished items and lost scientists are collected for the
// debriefing.
#include "feresearch.h"

#include <cstdio>

#include "calendar.h"
#include "control.h"
#include "cybmods.h"
#include "display.h"
#include "feapp.h"
#include "fechart.h"
#include "fecryo.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "weapon.h"

// Draws a page with a progress chart and a list of items to research, and moves both kinds of
// project on day by day. research_on_weapons picks which half of the shared research state the
// page reads and changes. Projects count from 0, with RESEARCH_NONE for none, while list items,
// names and definitions count from 1. init_research_screen_boxes has to run before
// show_research_screen will draw; each frame then settles the selections and the submit button
// before drawing the boxes. The day functions add to the masks of finished items and the count of
// lost scientists, which forward_research_progress_after_mission zeroes first.
u8 research_on_weapons = 1;
// The chosen list row as a 1-based item, 0 for no row. It is a choice only: the project changes
// when do_research_submit stores this value less one.
u8 research_selected_wep;
u8 research_selected_mod;
// One bit per finished item, by its 0-based number: item 3 of the list sets bit 2. The mods' mask
// below works the same way.
u32 new_weapons_researched;
u32 new_mods_researched;
// Adds up the losses of both kinds, so research_daily_step has to take a difference to get one
// day's share.
s32 scientists_lost;
// Steps through the items that the cheat key 0 allows; the day functions here leave it alone.
u8 research_completed;

ScreenBox research_graph_box;
static ScreenTextBox research_progress_button;
ScreenTextBox research_unkn21_box;
ScreenButton research_submit_button;
ScreenButton unkn12_WEAPONS_MODS_button;
static ScreenButton research_list_buttons[2];

namespace {

enum ResearchStrings : u16 {
    GSTR_RS_LIST_TITLE = 448,
    GSTR_RS_PROGRESS = 449,
    GSTR_RS_MODS = 450,
    GSTR_RS_WEAPONS = 451,
    GSTR_RS_Y_AXIS = 452,  // written down the side of the chart
    GSTR_RS_X_AXIS = 453,
    GSTR_RS_FUNDING = 410,
    GSTR_RS_SCIENTISTS = 411,
    GSTR_RS_SUBMIT = 417,
    GSTR_RS_SUSPEND = 418,
    GSTR_RS_SCIENTISTS_NOTE = 535,
};
enum ResearchColours : u8 {
    RS_COLOUR_STRIP = 56,
    RS_COLOUR_FIELD = 243,
    RS_COLOUR_OUTLINE = 174,
    RS_COLOUR_SELECTED = 87,
};
// Kept in the same Flags word as the GBxFlg_ bits. While it is set, a box skips its static part,
// so whatever must redraw the background has to clear it.
constexpr u16 RS_STATIC_DRAWN = 0x8000;
constexpr s32 RS_LIST_SCROLL_HEIGHT = 180;
constexpr s32 RS_LIST_SCROLL_OFFSET = 41;

// The index is 0-based and must fit both the research arrays and the weapon types, as callers use
// it for either.
TqBool weapon_index_valid(u8 index) { return index < RESEARCH_ITEMS && index < WEAPON_TYPES_COUNT; }
TqBool mod_index_valid(u8 index) { return index < MOD_LAST; }

// Turns an out-of-range index into RESEARCH_NONE, so the callers have just one value to test
// before they index an array.
u8 u8_or_none(u8 index, TqBool valid) { return valid ? index : (u8)RESEARCH_NONE; }

// The kind's history of the shown project: null when there is none.
const u16 *current_history(u8 *p_days)
{
    // Writes *p_days only when a project exists, so a caller must give it a starting value for the
    // null case.
    if (research_on_weapons) {
        const u8 cur = research_current_weapon_shown();
        if (cur == RESEARCH_NONE)
            return nullptr;
        *p_days = research.WeaponDaysDone[cur];
        return research.WeaponProgress[cur];
    }
    const u8 cur = research_current_mod_shown();
    if (cur == RESEARCH_NONE)
        return nullptr;
    *p_days = research.ModDaysDone[cur];
    return research.ModProgress[cur];
}

// Leaves an empty string when the mode has no project, so the caller can draw the buffer without a
// check. Names count from 1, hence the added one.
void current_project_name(char *buf, u32 size)
{
    buf[0] = '\0';
    if (research_on_weapons) {
        const u8 cur = research_current_weapon_shown();
        if (cur != RESEARCH_NONE)
            std::snprintf(buf, size, "%s", weapon_full_name((u16)(cur + 1)));
    } else {
        const u8 cur = research_current_mod_shown();
        if (cur != RESEARCH_NONE)
            snprint_cybmod_type_long_name(buf, size, (u8)(cur + 1));
    }
}

s32 *mode_funding() { return research_on_weapons ? &research.WeaponFunding : &research.ModFunding; }

// The current project's percent per day and research funding (hundreds of
// credits); false without a project.
TqBool current_rates(u8 *p_percent, u16 *p_funding)
{
    if (research_on_weapons) {
        const u8 cur = research_current_weapon_shown();
        if (cur == RESEARCH_NONE)
            return false;
        // Project 4 reads entry 5. A negative ResearchFunding is taken as 0, because the cast to
        // u16 would turn -1 into 65535.
        const WeaponDef *p_wdef = &weapon_defs[cur + 1];
        *p_percent = p_wdef->ResearchPercentPerDay;
        *p_funding = (u16)(p_wdef->ResearchFunding < 0 ? 0 : p_wdef->ResearchFunding);
        return true;
    }
    const u8 cur = research_current_mod_shown();
    if (cur == RESEARCH_NONE)
        return false;
    *p_percent = mod_defs[cur + 1].PercentPerDay;
    *p_funding = mod_defs[cur + 1].Funding;
    return true;
}

TqBool item_listed(u8 item)
{
    return research_on_weapons ? is_research_weapon_allowed(item) : is_research_cymod_allowed(item);
}

// Uses the same item_listed test as the drawing loop, so that the line count agrees with the rows
// that can be drawn.
s32 count_listed_items()
{
    const u8 last = research_on_weapons ? RESEARCH_WEAPON_LIST_LAST : RESEARCH_MOD_LIST_LAST;
    s32 n = 0;
    for (u8 item = 1; item <= last; item++)
        if (item_listed(item))
            n++;
    return n;
}

// Label and callback change together; setting just one would leave a button that does something
// other than it says.
void set_submit_button(TqBool suspend)
{
    research_submit_button.Text = gui_string(suspend ? GSTR_RS_SUSPEND : GSTR_RS_SUBMIT);
    research_submit_button.CallBackFn = suspend ? do_research_suspend : do_research_submit;
}

// The mode's running project, 0-based, or RESEARCH_NONE.
u8 mode_project()
{
    return research_on_weapons ? research_current_weapon_shown() : research_current_mod_shown();
}

// A chosen row whose item has left the list (researched by a reward or by
// the research days, or no longer allowed) is no longer chosen.
void forget_unlisted_selections()
{
    // Both kinds are checked, not only the one on show, since either list can change while the
    // other is up.
    if (research_selected_wep != 0 && !is_research_weapon_allowed(research_selected_wep))
        research_selected_wep = 0;
    if (research_selected_mod != 0 && !is_research_cymod_allowed(research_selected_mod))
        research_selected_mod = 0;
}

// SUBMIT or SUSPEND by the projects as they are now: with a row chosen,
// SUSPEND when it is the running project; with none, SUSPEND while a
// project runs. Whatever changed the projects or the list (a research day, a
// reward, a load, a new game), the button follows.
void submit_button_follow_projects()
{
    forget_unlisted_selections();
    const u8 selected = research_on_weapons ? research_selected_wep : research_selected_mod;
    const u8 cur = mode_project();
    // With item 5 chosen, running project 4 is the same item and gives SUSPEND; running project 7
    // gives SUBMIT, which would replace it.
    set_submit_button(selected != 0 ? cur == (u8)(selected - 1) : cur != RESEARCH_NONE);
}

void date_one_minute_before_now(GameDate *p_date)
{
    *p_date = global_date;
    // Borrows from the hour when the minute is 0: 10:00 becomes 9:59.
    if (p_date->Minute > 0) {
        p_date->Minute--;
    } else {
        p_date->Minute = 59;
        p_date->Hour = (u8)(p_date->Hour > 0 ? p_date->Hour - 1 : 23);
    }
}

// Each byte as a text of its own, for the queued characters of a vertical
// text (the queue keeps the text's address until the frame is drawn).
struct SingleChars {
    char Text[256][2];
};
// Built at compile time and never freed, so the addresses handed to the draw queue stay good until
// the frame is drawn.
constexpr SingleChars single_chars = [] {
    SingleChars t{};
    for (int c = 0; c < 256; c++) {
        t.Text[c][0] = (char)c;
        t.Text[c][1] = '\0';
    }
    return t;
}();

// A funding figure centred in its 95 pixels of the funding field, the
// currency sign after it in the small font, a little lower.
void draw_funding_figure(s32 x, s32 y, u16 height, const char *figure, u16 flags)
{
    constexpr u16 FIELD_W = 95;
    constexpr s32 FIGURE_Y = 263, SIGN_DY = 5;
    const TqSpriteSet *font = lqFontPtr;
    const char *text = loctext_to_gtext(figure);
    // This replaces the shared text window and leaves it set to the narrow field, so callers set
    // their own window again before drawing more text.
    my_set_text_window((u16)x, (u16)y, FIELD_W, height);
    lqDisplay.DrawFlags = (u16)(TXTDF_ALIGN_CENTRE | flags);
    draw_text_purple_list2(0, FIGURE_Y, text, 0);
    // Measured before the small font is set, as the width depends on the current font. For a
    // figure 35 wide, the sign starts at (95 - 35) / 2 + 35 = 65, right after the centred digits.
    const s32 w = my_string_width(text);
    lqDisplay.DrawFlags = 0;
    lqFontPtr = small_font_set();
    draw_text_purple_list2((FIELD_W - w) / 2 + w, FIGURE_Y + SIGN_DY, misc_text[1], 0);
    lqFontPtr = font;
}

} // namespace

// Writes text downwards, one character per row, each centred on x. A null text draws nothing, and
// the draw flags are put back at the end.
void draw_unkn20_subfunc_01(s32 x, s32 y, const char *text, s32 gap)
{
    if (text == nullptr)
        return;
    const TqSpriteSet *font = lqFontPtr;
    const TqBool upper = my_font_prefer_upper_case(font);
    const u16 flags = lqDisplay.DrawFlags;
    // Alignment has to be off, because with it the drawer would place each glyph by the text
    // window and not by the x worked out here.
    lqDisplay.DrawFlags = (u16)(flags & ~(TXTDF_ALIGN_CENTRE | TXTDF_ALIGN_RIGHT));
    for (const char *p = text; *p != '\0'; p++) {
        // The cast keeps characters above 127 from becoming negative indexes into single_chars.
        u8 c = (u8)*p;
        if (upper)
            c = my_char_to_upper(c);
        // A space draws nothing and moves down by three gaps, so a gap of 2 leaves 6 more pixels
        // between words.
        if (c == ' ') {
            y += 3 * gap;
            continue;
        }
        // The text drawer lifts each font's glyphs by their baseline rows;
        // the column advances by the glyphs' own heights.
        draw_text_purple_list2(x - my_char_width(c) / 2, y, single_chars.Text[c], 0);
        y += my_char_height(c) + gap;
    }
    lqDisplay.DrawFlags = flags;
}

// Gives the running weapon project, 0-based, with any number outside the tables reported as
// RESEARCH_NONE.
u8 research_current_weapon_shown()
{
    return u8_or_none(research.CurrentWeapon, weapon_index_valid(research.CurrentWeapon));
}

u8 research_current_mod_shown() { return u8_or_none(research.CurrentMod, mod_index_valid(research.CurrentMod)); }

// Runs one day of the weapon project and returns true when scientists were lost or the project
// changed. Completion is recognised by CurrentWeapon differing after the call, so the old value
// must be saved first.
TqBool research_weapon_daily_progress()
{
    const u8 before = research.CurrentWeapon;
    const s32 lost = research_daily_progress_for_type(RsType_Weapons);
    scientists_lost += lost;
    const TqBool changed = research.CurrentWeapon != before;
    // The old index is checked because it may be RESEARCH_NONE, which is no item and no usable
    // shift count.
    if (changed && weapon_index_valid(before))
        new_weapons_researched |= 1u << before;
    return lost != 0 || changed;
}

// The same day step for mods, with its own mask but the same scientists_lost total.
TqBool research_cybmod_daily_progress()
{
    const u8 before = research.CurrentMod;
    const s32 lost = research_daily_progress_for_type(RsType_Mods);
    scientists_lost += lost;
    const TqBool changed = research.CurrentMod != before;
    if (changed && mod_index_valid(before))
        new_mods_researched |= 1u << before;
    return lost != 0 || changed;
}

// Returns only this day's losses: with 2 lost before and 3 after, the result is 1. Any rstype
// other than RsType_Weapons runs the mods.
s32 research_daily_step(u8 rstype)
{
    const s32 before = scientists_lost;
    if (rstype == RsType_Weapons)
        research_weapon_daily_progress();
    else
        research_cybmod_daily_progress();
    return scientists_lost - before;
}

// Clears the results first, so that they cover this mission alone. Research of both kinds moves on
// together, one day at a time, and the weapons held in cryo are allowed only after the last day.
void forward_research_progress_after_mission(s32 days)
{
    new_weapons_researched = 0;
    new_mods_researched = 0;
    scientists_lost = 0;
    if (days < 0)
        days = 0;
    // Limits the loop when the day count is too large; the warning logs the count as it was before
    // the limit.
    if (days > RESEARCH_DAYS_AFTER_MISSION_MAX) {
        LqWarnLog("KRVN: %s: A mission of %d days; %d research days run.\n", __func__, (int)days,
            (int)RESEARCH_DAYS_AFTER_MISSION_MAX);
        days = RESEARCH_DAYS_AFTER_MISSION_MAX;
    }
    for (s32 d = 0; d < days; d++) {
        research_weapon_daily_progress();
        research_cybmod_daily_progress();
    }
    research_allow_weapons_in_cryo();
}

// Allows research of each listed weapon an agent carries that is not yet completed. Weapon type
// wtype sits in bit wtype - 1, so type 3 is tested with mask 4.
void research_allow_weapons_in_cryo()
{
    for (u32 agent = 0; agent < AGENTS_PER_PLAYER; agent++) {
        const u32 carried = cryo_agents.Weapons[agent];
        for (u16 wtype = 1; wtype <= RESEARCH_WEAPON_LIST_LAST; wtype++)
            if ((carried & (1u << (wtype - 1))) && !is_research_weapon_completed(wtype))
                research_weapon_allow(wtype);
    }
}

// Zero lines means the list is not counted yet; show_research_screen counts it again on its next
// frame.
void clear_research_screen() { research_unkn21_box.Lines = 0; }

// Makes the chosen row the running project, replacing one that runs. Returns 0 and changes nothing
// when no row is chosen.
u8 do_research_submit(u8 click)
{
    (void)click;
    // The list may have changed since the last frame, so a choice that is no longer listed has to
    // go before it can become a project.
    forget_unlisted_selections();
    if (research_on_weapons) {
        if (research_selected_wep == 0)
            return 0;
        research.CurrentWeapon = (u8)(research_selected_wep - 1);
        research_selected_wep = 0;
        date_one_minute_before_now(&research_curr_wep_date);
    } else {
        if (research_selected_mod == 0)
            return 0;
        research.CurrentMod = (u8)(research_selected_mod - 1);
        research_selected_mod = 0;
        date_one_minute_before_now(&research_curr_mod_date);
    }
    // Runs after the selection is cleared and the project set, so the button now offers SUSPEND
    // and the list is counted again.
    switch_research_screen_boxes_weapons_mods();
    return 1;
}

// Clears only the current project number. The days done and the progress history stay as they are.
u8 do_research_suspend(u8 click)
{
    (void)click;
    if (research_on_weapons)
        research.CurrentWeapon = RESEARCH_NONE;
    else
        research.CurrentMod = RESEARCH_NONE;
    set_submit_button(false);
    return 1;
}

// Sets the submit button by the running project alone, so its callers clear the selection first.
void switch_research_screen_boxes_weapons_mods()
{
    unkn12_WEAPONS_MODS_button.Text = gui_string(research_on_weapons ? GSTR_RS_WEAPONS : GSTR_RS_MODS);
    set_submit_button(mode_project() != RESEARCH_NONE);
    clear_research_screen();
}

u8 do_unkn12_WEAPONS_MODS(u8 click)
{
    (void)click;
    // Both choices are dropped, so coming back to a list does not bring back an old choice.
    research_selected_wep = 0;
    research_selected_mod = 0;
    research_on_weapons = (u8)!research_on_weapons;
    switch_research_screen_boxes_weapons_mods();
    return 1;
}

// A right click lowers the funding but stops at 0: an amount equal to or below
// RESEARCH_FUNDING_STEP becomes 0, not negative.
void research_funding_click(TqBool right)
{
    s32 *p_funding = mode_funding();
    if (right)
        *p_funding = *p_funding > RESEARCH_FUNDING_STEP ? *p_funding - RESEARCH_FUNDING_STEP : 0;
    else
        *p_funding += RESEARCH_FUNDING_STEP;
}

// Works out which days the chart covers. There is one more point than days done, so 0 days give
// one point at day 0. Once days_done reaches RESEARCH_HISTORY, the count stays at that size and
// the first day moves to 1, then 2 and so on.
void research_graph_window(u8 days_done, s32 *p_first, s32 *p_count)
{
    *p_first = days_done < RESEARCH_HISTORY ? 0 : days_done - (RESEARCH_HISTORY - 1);
    *p_count = days_done < RESEARCH_HISTORY ? days_done + 1 : RESEARCH_HISTORY;
}

// Sets up the boxes at fixed places first, then moves them relative to the heading, so heading_box
// must already have its position and size.
void init_research_screen_boxes()
{
    init_screen_box(&research_graph_box, 7, 103, 409, 322, 6);
    research_graph_box.SpecialDrawFn = show_research_graph;
    init_screen_text_box(&research_progress_button, 7, 72, 409, 23, 6, med_font_set(), 1);
    research_progress_button.DrawTextFn = show_title_box;
    research_progress_button.Text = gui_string(GSTR_RS_PROGRESS);
    init_screen_text_box(&research_unkn21_box, 425, 72, 208, 353, 6, small_med_font_set(), 3);
    research_unkn21_box.DrawTextFn = show_unkn21_box;
    research_unkn21_box.ScrollWindowHeight = RS_LIST_SCROLL_HEIGHT;
    // Adds to the offset left by init_screen_text_box, so it has to come after that call.
    research_unkn21_box.ScrollWindowOffset += RS_LIST_SCROLL_OFFSET;
    research_unkn21_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    init_screen_button(&research_submit_button, 430, 302, gui_string(GSTR_RS_SUBMIT), 6, med2_font_set(), 1, 0);
    lqFontPtr = med2_font_set();
    s32 w = my_string_width(gui_string(GSTR_RS_SUBMIT));
    s32 w2 = my_string_width(gui_string(GSTR_RS_SUSPEND));
    // The button changes its label while in use, so it is made wide enough for the longer of the
    // two, plus 4 pixels.
    research_submit_button.Width = (u16)((w > w2 ? w : w2) + 4);
    research_submit_button.CallBackFn = do_research_submit;
    init_screen_button(&unkn12_WEAPONS_MODS_button, 616, 302, gui_string(GSTR_RS_WEAPONS), 6, med2_font_set(), 1,
        0x80);
    w = my_string_width(gui_string(GSTR_RS_WEAPONS));
    w2 = my_string_width(gui_string(GSTR_RS_MODS));
    unkn12_WEAPONS_MODS_button.Width = (u16)((w > w2 ? w : w2) + 4);
    unkn12_WEAPONS_MODS_button.CallBackFn = do_unkn12_WEAPONS_MODS;
    for (s32 i = 0; i < 2; i++) {
        init_screen_button(&research_list_buttons[i], 425, 404, gui_string(GSTR_OFF + i), 6,
            med2_font_set(), 1, GBxFlg_RadioBtn);
        // Both radio buttons point at the same byte and differ in RadioValue. The label for value
        // 1 is the string right after GSTR_OFF.
        research_list_buttons[i].RadioValuePtr = &ingame.AutoResearch;
        research_list_buttons[i].RadioValue = (u8)i;
    }
    research_unkn21_box.Buttons[0] = &research_submit_button;
    research_unkn21_box.Buttons[1] = &unkn12_WEAPONS_MODS_button;

    // Layout under the heading.
    const s32 bottom = heading_box.Y + heading_box.Height;
    research_progress_button.X = heading_box.X;
    research_graph_box.X = heading_box.X;
    // Centres the panel between the heading and row 435. With the heading ending at 62 and a
    // height of 353, the top is 62 + (435 - 62 - 353) / 2 = 72.
    research_progress_button.Y = (s16)(bottom + (435 - bottom - research_unkn21_box.Height) / 2);
    research_unkn21_box.X = (s16)(heading_box.X + heading_box.Width - research_unkn21_box.Width);
    research_unkn21_box.Y = research_progress_button.Y;
    // Lines up the bottoms of chart and list. With heights 322 and 353 the chart starts 31 below
    // the title bar's top, which leaves 8 pixels under the 23-pixel bar.
    research_graph_box.Y =
        (s16)(research_progress_button.Y + research_unkn21_box.Height - research_graph_box.Height);
    const s16 by = (s16)(research_unkn21_box.Y + research_unkn21_box.ScrollWindowOffset +
        research_unkn21_box.ScrollWindowHeight + 9);
    research_submit_button.X = (s16)(research_unkn21_box.X + 5);
    research_submit_button.Y = by;
    unkn12_WEAPONS_MODS_button.X =
        (s16)(research_unkn21_box.X + research_unkn21_box.Width - unkn12_WEAPONS_MODS_button.Width - 17);
    unkn12_WEAPONS_MODS_button.Y = by;
    const s32 half = research_unkn21_box.Width / 2;
    for (s32 i = 0; i < 2; i++) {
        ScreenButton *b = &research_list_buttons[i];
        // Centres each button in its half of the panel. With halves of 104 and a button 60 wide,
        // the buttons start at 22 and 126.
        b->X = (s16)(research_unkn21_box.X + i * half + (half - b->Width) / 2);
        b->Y = (s16)(research_unkn21_box.Y + research_unkn21_box.Height - b->Height - 5);
    }
}

// Goes back to the weapons list with nothing chosen; the running projects are not touched.
void reset_research_screen_player_state()
{
    research_on_weapons = 1;
    research_selected_wep = 0;
    research_selected_mod = 0;
    switch_research_screen_boxes_weapons_mods();
}

// Assigns the flags instead of adding to them, which also clears RS_STATIC_DRAWN and so has the
// static parts drawn again. The scroll bar flags are lost by this and must be named here.
void reset_research_screen_boxes_flags()
{
    research_unkn21_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    research_graph_box.Flags = GBxFlg_RestartAnim;
    research_progress_button.Flags = GBxFlg_RestartAnim;
}

// Adds the bit and keeps the others, as the list buttons need their GBxFlg_RadioBtn to stay set.
void set_flag01_research_screen_boxes()
{
    research_submit_button.Flags |= GBxFlg_RestartAnim;
    unkn12_WEAPONS_MODS_button.Flags |= GBxFlg_RestartAnim;
    for (ScreenButton &b : research_list_buttons)
        b.Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_research_screen_boxes()
{
    skip_flashy_draw_heading_screen_boxes();
    research_graph_box.Flags |= GBxFlg_SkipAnim;
    research_progress_button.Flags |= GBxFlg_SkipAnim;
    research_unkn21_box.Flags |= GBxFlg_SkipAnim;
    research_submit_button.Flags |= GBxFlg_SkipAnim;
    unkn12_WEAPONS_MODS_button.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton &b : research_list_buttons)
        b.Flags |= GBxFlg_SkipAnim;
}

u8 show_research_graph(ScreenBox *box)
{
    const s32 W = box->Width, H = box->Height;
    // The plot takes 80 by 75 percent of the box. For 409 by 322 that is 327 by 241, starting 53
    // right and 25 down, which leaves room for the axis labels.
    const s32 F = W * 80 / 100, G = H * 75 / 100;
    const s32 x0 = box->X + (W - F) * 65 / 100, y0 = box->Y + (H - G) * 31 / 100;
    if (!(box->Flags & RS_STATIC_DRAWN)) {
        lqFontPtr = small_med_font_set();
        my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
        draw_chartxy_axis_y_values(x0, y0, G, 0, 100, 10);
        draw_chartxy_axis_y_grid(x0, y0, F, G, 10);
        draw_chartxy_axis_x_grid(x0, y0, F, G, 10);
        lqDisplay.DrawFlags = 0;
        draw_text_purple_list2(x0 - 12, y0 + G + 6, "0", 0);
        lqFontPtr = med_font_set();
        my_set_text_window((u16)box->X, (u16)box->Y, (u16)W, (u16)H);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 290, gui_string(GSTR_RS_X_AXIS), 0);
        lqDisplay.DrawFlags = 0;
        draw_unkn20_subfunc_01(10, 31, gui_string(GSTR_RS_Y_AXIS), 2);
        // Taken after the grid and titles are drawn, so later frames add only the day numbers,
        // curve and main axes over it.
        copy_box_purple_list(box->X, box->Y, (u32)W, (u32)H);
        box->Flags |= RS_STATIC_DRAWN;
    }
    u8 days = 0;
    const u16 *history = current_history(&days);
    s32 first = 0, count = 0;
    // Without a project the window of 0 days still gives the axis its first labels, though no
    // curve is drawn.
    research_graph_window(history != nullptr ? days : 0, &first, &count);
    lqFontPtr = small_med_font_set();
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    // Labels count days from 1, hence the added one on the 0-based first day.
    draw_chartxy_axis_x_values(x0, y0 + G, F, first + 1, first + 11, 10);
    if (history != nullptr) {
        // Large enough for any window, since research_graph_window never returns a count above
        // RESEARCH_HISTORY. Points are read from the start of the history whatever first is; first
        // only shifts the labels.
        s32 values[RESEARCH_HISTORY];
        for (s32 i = 0; i < count; i++)
            values[i] = history[i];
        u8 percent = 0;
        u16 funding = 0;
        s32 trend = 0;
        if (current_rates(&percent, &funding))
            trend = research_unkn_func_004(percent, funding, *mode_funding());
        draw_chartxy_curve(x0, y0, F, G, values, count, RESEARCH_COMPLETE, trend, 10);
    }
    draw_chartxy_axis_x_main(x0, y0 + G, F);
    draw_chartxy_axis_y_main(x0, y0, G);
    return 0;
}

// Draws the list panel and handles its clicks in the same pass, so the text window set for the
// rows is also what the mouse is tested against.
u8 show_unkn21_box(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    if (!(box->Flags & RS_STATIC_DRAWN)) {
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 4, Y + 26, 188, 16, RS_COLOUR_STRIP);
        // Two fields, for funding and for scientists, each with an outline set one pixel inside
        // its edge.
        for (s32 fy : {263, 297}) {
            lqDisplay.DrawFlags = 0;
            draw_box_purple_list(X + 4, Y + fy, 200, 18, RS_COLOUR_FIELD);
            lqDisplay.DrawFlags = DRAW_OUTLINE;
            draw_box_purple_list(X + 5, Y + fy + 1, 198, 16, RS_COLOUR_OUTLINE);
        }
        lqFontPtr = med_font_set();
        my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 2, gui_string(GSTR_RS_LIST_TITLE), 0);
        draw_text_purple_list2(0, 247, gui_string(GSTR_RS_FUNDING), 0);
        draw_text_purple_list2(0, 281, gui_string(GSTR_RS_SCIENTISTS), 0);
        lqDisplay.DrawFlags = 0;
        // Kept in the background beside the scroll column, which is drawn
        // anew every frame: later frames draw only the list and the figures
        // over it, and a scrolled thumb leaves no copy of itself behind.
        copy_text_box_beside_scroll_column(box);
        box->Flags |= RS_STATIC_DRAWN;
    }
    // The list rows.
    lqFontPtr = box->Font;
    const s32 lh = my_char_height('A');
    my_set_text_window((u16)(X + 4), (u16)(Y + box->ScrollWindowOffset + 4), (u16)(box->Width - 20),
        (u16)box->ScrollWindowHeight);
    const u8 last = research_on_weapons ? RESEARCH_WEAPON_LIST_LAST : RESEARCH_MOD_LIST_LAST;
    u8 *p_selected = research_on_weapons ? &research_selected_wep : &research_selected_mod;
    s32 y = 3, row = 0;
    TqBool selected_shown = false;
    // A row is drawn only if it fits whole. With a letter height of 9 and a pitch of 13 in a
    // window of 180, the last row starts at 159, making 13 rows.
    for (u8 item = 1; item <= last && y + lh < box->ScrollWindowHeight; item++) {
        if (!item_listed(item))
            continue;
        // Counts listed rows only and leaves y alone, so with TextTopLine at 3 the fourth listed
        // item is drawn at the top.
        if (row++ < box->TextTopLine)
            continue;
        const s32 pitch = research_on_weapons ? lh + 4 : lh + box->LineSpacing;
        if (lqDisplay.LeftPressed && mouse_down_over_box_coords(text_window_x1, text_window_y1 + y,
                                         text_window_x2, text_window_y1 + y + pitch - 1)) {
            // Uses up the click, so the funding field further down does not react to it in the
            // same frame.
            lqDisplay.LeftPressed = 0;
            *p_selected = item;
            submit_button_follow_projects();
        }
        selected_shown = selected_shown || *p_selected == item;
        lqDisplay.DrawFlags = (u16)(*p_selected == item ? TXTDF_ONE_COLOUR : 0);
        lqDisplay.DrawColour = RS_COLOUR_SELECTED;
        if (research_on_weapons) {
            draw_text_purple_list2(0, y, weapon_full_name(item), 0);
        } else {
            draw_text_purple_list2(3, y + 1, fe_gtext_cybmod_group_type_name(item), 0);
            lqDisplay.DrawFlags |= TXTDF_ALIGN_RIGHT;
            draw_text_purple_list2(0, y + 1, fe_gtext_cybmod_level(item), 0);
        }
        lqDisplay.DrawFlags = 0;
        y += pitch;
    }
    // A chosen row scrolled out of the list is chosen no more: SUBMIT (drawn
    // after the rows) acts only on a row the list shows.
    if (*p_selected != 0 && !selected_shown) {
        *p_selected = 0;
        submit_button_follow_projects();
    }
    // The current project, its funding and the scientists.
    my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
    char name[64];
    current_project_name(name, sizeof(name));
    draw_text_purple_list2(4, 25, loctext_to_gtext(name), 0);
    u8 percent = 0;
    u16 funding = 0;
    // Without a project, no figures are drawn and the funding cannot be clicked.
    if (current_rates(&percent, &funding)) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%ld", (long)*mode_funding());
        draw_funding_figure(X, Y, box->Height, buf, PDF_HOTSPOT);
        my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 263, "/", 0);
        lqDisplay.DrawFlags = 0;
        // The project's funding is held in hundreds and the player's is not: 25 is shown as 2500
        // beside the player's plain amount.
        std::snprintf(buf, sizeof(buf), "%ld", (long)funding * 100);
        draw_funding_figure(X + 100, Y, box->Height, buf, 0);
        // The area spans both figures, but a click changes only the player's funding for the kind
        // on show.
        if (mouse_down_over_box_coords(X + 5, Y + 262, X + 203, Y + 278)) {
            if (lqDisplay.LeftPressed) {
                lqDisplay.LeftPressed = 0;
                research_funding_click(false);
            } else if (lqDisplay.RightPressed) {
                lqDisplay.RightPressed = 0;
                research_funding_click(true);
            }
        }
    }
    char sci[16];
    std::snprintf(sci, sizeof(sci), "%d", (int)research.Scientists);
    my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    draw_text_purple_list2(0, 297, loctext_to_gtext(sci), 0);
    draw_text_purple_list2(0, 315, gui_string(GSTR_RS_SCIENTISTS_NOTE), 0);
    lqDisplay.DrawFlags = 0;
    for (ScreenButton &b : research_list_buttons)
        b.DrawFn(&b);
    return 1;
}

// Draws the page for one frame. A null DrawFn means the boxes are not set up yet. A box that
// returns 0 ends the frame there, so the later ones wait for it.
void show_research_screen()
{
    if (research_graph_box.DrawFn == nullptr)
        return;
    if (page_skip_key_pressed() || (game_projector_speed && is_heading_flag01()))
        skip_flashy_draw_research_screen_boxes();
    // Recounts after anything has called clear_research_screen, before the list box is drawn with
    // its scroll bar.
    if (research_unkn21_box.Lines == 0) {
        research_unkn21_box.Lines = (u16)count_listed_items();
        research_unkn21_box.Flags |= GBxFlg_AnimRestarted;
    }
    if ((ingame.UserFlags & UsrF_Cheats) && !edit_flag) {
        if (is_key_pressed(KC_U, KMod_DONTCARE)) {
            clear_key_pressed(KC_U);
            research_weapon_daily_progress();
            research_cybmod_daily_progress();
        }
        if (is_key_pressed(KC_0, KMod_DONTCARE)) {
            clear_key_pressed(KC_0);
            // Each press allows the next mod and the next weapon, up to mod 16 and weapon 31.
            if (research_completed <= 15)
                research_cymod_allow((u16)(research_completed + 1));
            if (research_completed <= 30)
                research_weapon_allow((u16)(research_completed + 1));
            research_completed++;
            clear_research_screen();
        }
    }
    // Comes after the cheat keys, which can finish a project or change the lists, so the button
    // drawn this frame already fits.
    submit_button_follow_projects();
    if (draw_heading_box() == 0)
        return;
    if (research_progress_button.DrawFn(&research_progress_button) == 0)
        return;
    if (research_graph_box.DrawFn(&research_graph_box) == 0)
        return;
    research_unkn21_box.DrawFn(&research_unkn21_box);
}
