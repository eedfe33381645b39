// Stand-in for the front-end pages still to be written: the brief page
// shows its heading, a box and an ACCEPT button that starts the open brief's
// mission; the debrief page names the mission's result and has an OK button
// back to the main page; the other pages show nothing.
#include "menus.h"

#include <cstdio>

#include "dirs.h"
#include "display.h"
#include "game_sprts.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "mydraw.h"
#include "fetext.h"
#include "guiboxes.h"
#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "mission.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "femain.h"
#include "femail.h"


// A box that opens again draws its background and text anew: the back
// buffer no longer holds them once the page was left.
static void restart_stand_in_boxes(ScreenBox *box, ScreenTextBox *text_box)
{
    box->Flags = (u16)((box->Flags & ~GBxFlg_BkCopied) | GBxFlg_RestartAnim);
    text_box->Flags = (u16)((text_box->Flags & ~(GBxFlg_BkCopied | GBxFlg_TextCopied)) | GBxFlg_RestartAnim);
}

// The brief page until it shows the brief: the heading, a box naming the
// open brief's mission, and ACCEPT, which highlights the city of that
// mission and starts it.
static ScreenBox brief_box;
static ScreenTextBox brief_text_box;
static ScreenButton brief_accept_button;
static char brief_caption[96];

static u8 brief_accept(u8 click)
{
    (void)click;
    if (open_brief < 1 || open_brief > (s16)next_brief || open_brief > BRIEFS_MAX_COUNT)
        return 0;
    const u8 missi = brief_store[open_brief - 1].Mission;
    if (missi == 0 || missi >= next_mission)
        return 0;
    map_hl_city_id = CITY_NONE;
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++)
        if (cities[city].MapNo == mission_list[missi].MapNo) {
            map_hl_city_id = city;
            break;
        }
    start_into_mission = 1;
    return 1;
}

void init_brief_screen_boxes()
{
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    init_screen_box(&brief_box, (s16)(w / 8), 72, (u16)(3 * w / 4), (u16)(2 * h / 5), 6);
    init_screen_text_box(&brief_text_box, (s16)(w / 8 + 10), 82, (u16)(3 * w / 4 - 20), (u16)(2 * h / 5 - 20), 6,
        med_font_set(), 1);
    brief_text_box.Text = brief_caption;
    brief_text_box.Flags |= GBxFlg_TextCenter;
    init_screen_button(&brief_accept_button, 0, (s16)(72 + 2 * h / 5 + 20), gui_string(436), 6, med2_font_set(), 1,
        0);
    brief_accept_button.X = (s16)(w / 2 - brief_accept_button.Width / 2);
    brief_accept_button.CallBackFn = brief_accept;
    brief_accept_button.Border = 3;
}

void show_mission_screen()
{
    if (brief_box.DrawFn == nullptr)
        return;
    const u8 missi = (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT) ? brief_store[open_brief - 1].Mission : 0;
    std::snprintf(brief_caption, sizeof(brief_caption), "%s %d", gui_string(372), (int)missi);
    if (draw_heading_box() != 0 && brief_box.DrawFn(&brief_box) != 0 && brief_text_box.DrawFn(&brief_text_box) != 0)
        brief_accept_button.DrawFn(&brief_accept_button);
}

void reset_brief_screen_boxes_flags() { restart_stand_in_boxes(&brief_box, &brief_text_box); }
void set_flag01_brief_screen_boxes() { brief_accept_button.Flags |= GBxFlg_RestartAnim; }

// The debrief page until it reports the mission: a box with a caption, the
// page's title over the mission's result, and an OK button (Escape too) back
// to the main page.
static ScreenBox debrief_box;
static ScreenTextBox debrief_text_box;
static ScreenButton debrief_ok_button;
static char debrief_caption[96];

static u8 debrief_ok(u8 click)
{
    (void)click;
    screentype = ST_MAIN;
    redraw_screen_flag = 1;
    return 1;
}

// Texts 634, 635 and 636 name a failed, undecided and succeeded mission.
static const char *mission_result_text()
{
    const s16 state = (s16)ingame.CurrentMissionState;
    const int result = (state == MSt_FAILED || state == MSt_SUCCEEDED) ? (int)state : (int)MSt_UNDECIDED;
    return gui_string((u16)(635 + result));
}

void init_debrief_screen_boxes()
{
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    init_screen_box(&debrief_box, (s16)(w / 8), (s16)(h / 10), (u16)(3 * w / 4), (u16)(2 * h / 5), 6);
    init_screen_text_box(&debrief_text_box, (s16)(w / 8 + 10), (s16)(h / 10 + 10), (u16)(3 * w / 4 - 20),
        (u16)(2 * h / 5 - 20), 6, med_font_set(), 1);
    debrief_text_box.Text = debrief_caption;
    debrief_text_box.Flags |= GBxFlg_TextCenter;
    // Below the main page's buttons, so that a late click on it never lands
    // on one of them.
    init_screen_button(&debrief_ok_button, 0, (s16)(8 * h / 10), gui_string(458), 6, med2_font_set(), 1, 0);
    if (debrief_ok_button.Width < w / 8)
        debrief_ok_button.Width = (u16)(w / 8);
    debrief_ok_button.X = (s16)(w / 2 - debrief_ok_button.Width / 2);
    debrief_ok_button.CallBackFn = debrief_ok;
    debrief_ok_button.Border = 3;
    debrief_ok_button.AccelKey = KC_ESCAPE;
}

void show_debrief_screen()
{
    if (debrief_box.DrawFn == nullptr)
        return;
    std::snprintf(debrief_caption, sizeof(debrief_caption), "%s%c%s", gui_string(374), (char)TXTC_LINE_BREAK,
        mission_result_text());
    if (debrief_box.DrawFn(&debrief_box) != 0 && debrief_text_box.DrawFn(&debrief_text_box) != 0)
        debrief_ok_button.DrawFn(&debrief_ok_button);
}

void reset_debrief_screen_boxes_flags()
{
    restart_stand_in_boxes(&debrief_box, &debrief_text_box);
    debrief_ok_button.Flags |= GBxFlg_RestartAnim;
}

// The other pages, the bars and their widget families: nothing yet.
void show_worldmap_screen() {}
void show_cryo_chamber_screen() {}
void show_equipment_screen() {}
void show_research_screen() {}
void init_brief_screen_scanner() {}
void init_controls_screen_boxes() {}
void init_options_audio_screen_boxes() {}
void init_options_gfx_screen_boxes() {}
void init_net_screen_boxes() {}
void init_storage_screen_boxes() {}
void init_world_screen_boxes() {}
void init_equip_screen_boxes() {}
void init_cryo_screen_boxes() {}
void init_research_screen_boxes() {}
void init_equip_screen_shapes() {}
void reset_net_screen_boxes_flags() {}
void reset_world_screen_boxes_flags() {}
void reset_controls_screen_boxes_flags() {}
void reset_storage_screen_boxes_flags() {}
void reset_cryo_screen_boxes_flags() {}
void reset_equip_screen_boxes_flags() {}
void reset_research_screen_boxes_flags() {}
void reset_options_audio_boxes_flags() {}
void reset_options_gfx_boxes_flags() {}
void set_flag01_storage_screen_boxes() {}
void set_flag01_cryo_screen_boxes() {}
void set_flag01_research_screen_boxes() {}
void set_flag01_net_screen_boxes() {}
void set_flag01_equip_screen_boxes() {}
void set_flag01_controls_screen_boxes() {}
void set_flag01_world_screen_boxes() {}
void equip_screen_forget_hovered_weapon() {}
void switch_shared_equip_screen_buttons_to_mods() {}
void switch_shared_equip_screen_buttons_to_weapons() {}
void update_equip_cost_text() {}
void reset_mod_draw_states() {}
void brief_load_mission_info() {}
void brief_forget_selections() {}
TqBool controls_calibration_in_progress() { return false; }
// The open brief stays the one START opened.
void update_open_brief() {}
void delete_saved_game(u8 slot) { (void)slot; }
void research_progress_after_mission() {}
void reset_cryo_and_equip_selections() {}
void update_options_screen_state() {}
void net_sessionlist_clear() {}
// The system menu's sub-screen pages.
void show_net_screen() {}
void show_storage_screen() {}
void show_controls_screen() {}
void show_options_audio_screen() {}
void show_options_gfx_screen() {}
TqBool is_defining_control_key() { return false; }
char net_unkn2_text[20];
u8 scientists_lost;

// --- Needed by the thing world.
LoginControl login_control;

u8 flic_mods[4];
u8 old_flic_mods[4];

// --- Needed by research.
u8 refresh_equip_list;
void clear_research_screen() {}
// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
// --- Needed by the mission flow: the state the steps set is kept.
u8 selected_net_user;
u8 selected_net_session;
void update_brief_screen_netscan_button(u16 text_id) { (void)text_id; }
int autosave_game() { return (ingame.Flags & GamF_MortalGame) ? 0 : 1; }
void switch_net_screen_boxes_to_initiate() {}
void net_grpaint_clear_op() {}
void cryo_agent_list_box_set_count(u8 count) { (void)count; }
// --- Needed by save games and the game options.
u8 selected_agent;
void mark_storage_screen_boxes_redraw() {}
void reset_world_screen_player_state() {}
