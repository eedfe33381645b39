// Stand-in for the front-end menus until their modules are written: the
// scratch layout loads the front end's sprite sets, and the main page shows
// a few widgets with a START and a QUIT button; the debrief page names the
// mission's result and has an OK button back to the main page; the other
// pages show nothing.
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


// The front end's sprite sets, placed one after another behind the draw
// list as the menu start places them; *pp moves behind them. 1 when every
// set loaded.
static bool load_front_end_sprites(u8 **pp)
{
    u8 *p = *pp;
    u8 *end = (p != nullptr) ? scratch_malloc_mem + scratch_malloc_size : nullptr;
    const char *data_dir = game_dirs[DirPlace_Data].path;
    bool ok = true;
    ok &= load_sprites_fe_icons(&p, end, game_dir_language, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_wepicons(&p, end, data_dir, 0, 3) != SPRLOAD_FAILED;
    ok &= load_sprites_fepanel(&p, end, data_dir, 0, 0) != SPRLOAD_FAILED;
    ok &= load_sprites_fe_mouse_pointers(&p, end, data_dir, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_med_font(&p, end, data_dir, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_big_font(&p, end, data_dir, 1, 2) != SPRLOAD_FAILED;
    ok &= load_sprites_small_med_font(&p, end, data_dir, 1, 0) != SPRLOAD_FAILED;
    ok &= load_sprites_med2_font(&p, end, data_dir, 2, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_small2_font(&p, end, data_dir, 2, 0) != SPRLOAD_FAILED;
    ok &= load_sprites_small_font_up_to(data_dir, 0) != SPRLOAD_FAILED;
    setup_sprites_fe_icons();
    setup_sprites_wepicons();
    setup_sprites_fepanel();
    setup_sprites_fe_mouse_pointers();
    setup_sprites_med_font();
    setup_sprites_big_font();
    setup_sprites_small_med_font();
    setup_sprites_med2_font();
    setup_sprites_small2_font();
    setup_sprites_small_font();
    if (!ok)
        LqErrorLog("KRVN: %s: Some files were not loaded successfully\n", __func__);
    *pp = p;
    return ok;
}

TqBool setup_front_end_scratch()
{
    u8 *p = setup_purple_scratch();
    if (p == nullptr)
        return false;
    load_front_end_sprites(&p);
    if (!purple_back_buffer_fits(p)) {
        back_buffer = nullptr;
        return false;
    }
    back_buffer = p;
    return true;
}

// The colours, sprite sets and background, again after a mission: the
// scratch block is shared with the mission.
void init_purple_mode_colors_and_sprites()
{
    if (!setup_front_end_scratch()) {
        LqErrorLog("KRVN: %s: The front end does not fit its scratch block\n", __func__);
        return;
    }
    LqMemorySet(back_buffer, 0, (size_t)(lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight));
    proj_origin[0] = (s16)(lqDisplay.GraphicsScreenWidth / 2 - 1);
    proj_origin[1] = (s16)(lqDisplay.GraphicsScreenHeight * 269 / 480);
    LqMouseChangeSprite(sprite_set_entry(fe_mouseptr_sprites_set(), 1));
    LqMouseChangeSpriteOffset(0, 0);
}

// The main page: a box opening with its projector, a text box revealing a
// caption, and the START and QUIT buttons. START does what the login, world
// map and brief pages will do: a new game of campaign 0, the brief of its
// first mission opened and that mission's city highlighted.
static ScreenBox main_box;
static ScreenTextBox main_text_box;
static ScreenButton main_start_button;
static ScreenButton main_quit_button;

static u8 main_quit(u8 click)
{
    (void)click;
    exit_game = 1;
    return 1;
}

static u8 main_start(u8 click)
{
    (void)click;
    background_type = 0;
    campaign_new_game_prepare();
    const u16 missi = (campaigns[0].FirstTrigger < next_mission) ? campaigns[0].FirstTrigger : 0;
    if (missi == 0)
        return 0;
    brief_store[0] = EmailItem{1, global_date.Day, global_date.Month, global_date.Year, (u8)missi};
    next_brief = 1;
    open_brief = 1;
    map_hl_city_id = CITY_NONE;
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++)
        if (cities[city].MapNo == mission_list[missi].MapNo) {
            map_hl_city_id = city;
            break;
        }
    start_into_mission = 1;
    return 1;
}

void init_main_screen_boxes()
{
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    init_screen_box(&main_box, (s16)(w / 8), (s16)(h / 10), (u16)(3 * w / 4), (u16)(2 * h / 5), 6);
    init_screen_text_box(&main_text_box, (s16)(w / 8 + 10), (s16)(h / 10 + 10), (u16)(3 * w / 4 - 20),
        (u16)(2 * h / 5 - 20), 6, med_font_set(), 1);
    main_text_box.Text = gui_string(376);
    main_text_box.Flags |= GBxFlg_TextCenter;
    init_screen_button(&main_start_button, 0, (s16)(6 * h / 10), "START", 6, med2_font_set(), 1, 0);
    main_start_button.X = (s16)(w / 2 - main_start_button.Width / 2);
    main_start_button.CallBackFn = main_start;
    main_start_button.Border = 3;
    init_screen_button(&main_quit_button, 0, (s16)(7 * h / 10 + 10), gui_string(445), 6, med2_font_set(), 1, 0);
    main_quit_button.X = (s16)(w / 2 - main_quit_button.Width / 2);
    main_quit_button.CallBackFn = main_quit;
    main_quit_button.Border = 3;
}

void show_main_screen()
{
    text_scratch_reset();
    if (main_box.DrawFn == nullptr)
        return;
    if (main_box.DrawFn(&main_box) != 0 && main_text_box.DrawFn(&main_text_box) != 0) {
        main_start_button.DrawFn(&main_start_button);
        main_quit_button.DrawFn(&main_quit_button);
    }
}

// A box that opens again draws its background and text anew: the back
// buffer no longer holds them once the page was left.
static void restart_stand_in_boxes(ScreenBox *box, ScreenTextBox *text_box)
{
    box->Flags = (u16)((box->Flags & ~GBxFlg_BkCopied) | GBxFlg_RestartAnim);
    text_box->Flags = (u16)((text_box->Flags & ~(GBxFlg_BkCopied | GBxFlg_TextCopied)) | GBxFlg_RestartAnim);
}

void set_flag01_main_screen_boxes()
{
    restart_stand_in_boxes(&main_box, &main_text_box);
    main_start_button.Flags |= GBxFlg_RestartAnim;
    main_quit_button.Flags |= GBxFlg_RestartAnim;
}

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
    text_scratch_reset();
    if (debrief_box.DrawFn == nullptr)
        return;
    std::snprintf(debrief_caption, sizeof(debrief_caption), "%s%c%s", gui_string(373), (char)TXTC_LINE_BREAK,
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
void show_mission_screen() {}
void show_panet_screen() {}
void show_worldmap_screen() {}
void show_cryo_chamber_screen() {}
void show_equipment_screen() {}
void show_sysmenu_screen() {}
void show_research_screen() {}
void show_login_screen() {}
void show_alert_box() {}
void show_purple_status_top_bar() {}
TqBool is_purple_apps_selection_bar_visible() { return false; }
void show_purple_apps_selection_bar() {}
void input_purple_apps_selection_bar() {}
void init_brief_screen_scanner() {}
// The background, until the pages have their pictures: an empty back
// buffer, so that no page keeps the widgets of the one before.
void reload_background()
{
    if (back_buffer != nullptr)
        LqMemorySet(back_buffer, 0, (size_t)(lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight));
}
void show_mission_loading_screen() {}
void input_date_time() {}
void update_date_time() {}
void init_global_boxes() {}
void init_alert_screen_boxes() {}
void init_system_menu_boxes() {}
void init_sys_scr_shared_boxes() {}
void init_controls_screen_boxes() {}
void init_options_audio_screen_boxes() {}
void init_options_gfx_screen_boxes() {}
void init_net_screen_boxes() {}
void init_storage_screen_boxes() {}
void init_login_screen_boxes() {}
void init_brief_screen_boxes() {}
void init_world_screen_boxes() {}
void init_equip_screen_boxes() {}
void init_cryo_screen_boxes() {}
void init_research_screen_boxes() {}
void init_equip_screen_shapes() {}
void reset_system_menu_boxes_flags() {}
void reset_sys_scr_shared_boxes_flags() {}
void reset_brief_screen_boxes_flags() {}
void reset_heading_screen_boxes_flags() {}
void reset_net_screen_boxes_flags() {}
void reset_world_screen_boxes_flags() {}
void reset_login_screen_boxes_flags() {}
void reset_controls_screen_boxes_flags() {}
void reset_storage_screen_boxes_flags() {}
void reset_cryo_screen_boxes_flags() {}
void reset_equip_screen_boxes_flags() {}
void reset_research_screen_boxes_flags() {}
void reset_options_audio_boxes_flags() {}
void reset_options_gfx_boxes_flags() {}
void reset_alert_screen_boxes_flags() {}
void set_flag01_storage_screen_boxes() {}
void set_flag01_login_screen_boxes() {}
void set_flag01_cryo_screen_boxes() {}
void set_flag01_research_screen_boxes() {}
void set_flag01_net_screen_boxes() {}
void set_flag01_equip_screen_boxes() {}
void set_flag01_controls_screen_boxes() {}
void set_flag01_brief_screen_boxes() {}
void set_flag01_world_screen_boxes() {}
void set_flag01_alert_screen_boxes() {}
void set_heading_box_text(const char *text) { (void)text; }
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
u16 delete_mail(u16 index, u8 is_brief)
{
    (void)index;
    return is_brief ? next_brief : next_email;
}
void delete_saved_game(u8 slot) { (void)slot; }
void research_progress_after_mission() {}
void reset_cryo_and_equip_selections() {}
void update_options_screen_state() {}
void net_sessionlist_clear() {}
char net_unkn2_text[20];
u8 scientists_lost;

// --- Needed by the thing world.
LoginControl login_control;

u8 flic_mods[4];
u8 old_flic_mods[4];

// --- Needed by research.
u8 refresh_equip_list;
void clear_research_screen() {}
// --- Needed by the calendar: the open brief.
s16 open_brief;
// --- Needed by the interface texts: the back buffer of the front end's
// scratch layout, which holds the text scratch behind the screen image.
u8 *back_buffer;
// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory, and the brief rows.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
EmailItem brief_store[BRIEFS_MAX_COUNT];
u16 next_brief;
// --- Needed by the mission flow: no mails, screens or boxes yet; the state
// the steps set is kept.
u8 selected_net_user;
u8 selected_net_session;
void queue_up_new_mail(u8 kind, s16 number) { (void)kind, (void)number; }
void reset_frontend_player_state() {}
void update_brief_screen_netscan_button(u16 text_id) { (void)text_id; }
int autosave_game() { return (ingame.Flags & GamF_MortalGame) ? 0 : 1; }
void update_sys_scr_shared_header(u8 screen) { (void)screen; }
void switch_net_screen_boxes_to_initiate() {}
void net_grpaint_clear_op() {}
void cryo_agent_list_box_set_count(u8 count) { (void)count; }
// --- Needed by save games and the game options.
#include <cstdarg>
EmailItem email_store[EMAILS_MAX_COUNT];
NewMailItem newmail_store[NEWMAILS_MAX_COUNT];
u16 next_email;
u16 old_mission_brief;
u16 next_ref;
u8 new_mail;
char alert_text[ALERT_TEXT_SIZE];
void alert_box_text_fmt(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(alert_text, sizeof(alert_text), fmt, args);
    va_end(args);
    show_alert = 1;
}
u8 selected_agent;
u8 restore_savegame;
void mark_system_menu_screen_boxes_redraw() {}
void mark_sys_scr_shared_header_box_redraw() {}
void mark_storage_screen_boxes_redraw() {}
void reset_world_screen_player_state() {}
void sysmnu_button_enable(int btnno, int count) { (void)btnno, (void)count; }
void sysmnu_button_disable(int btnno, int count) { (void)btnno, (void)count; }
// --- Needed by the widgets: the alert box and its OK button.
ScreenButton alert_OK_button;
TqBool button_is_modal_alert(const ScreenButton *button)
{
    return button == &alert_OK_button;
}
