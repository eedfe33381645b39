// Stand-in for the front-end menus until their modules are written: the
// menu frame loads the front end's sprite sets and shows a title screen of
// three widgets.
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
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "mydraw.h"
#include "fetext.h"
#include "guiboxes.h"
#include "purpldrw.h"
#include "purpldrwlst.h"

u8 reload_menu_flags;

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

// The title screen's widgets: a box opening with its projector, a text box
// revealing a caption and the quit button.
static ScreenBox title_box;
static ScreenTextBox title_text_box;
static ScreenButton title_quit_button;

static u8 title_quit(u8 click)
{
    (void)click;
    exit_game = 1;
    return 1;
}

// Laid out in proportion to the screen: the menus run in the mode start-up
// chose until the menu loop sets its own.
static void title_widgets_init()
{
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    init_screen_box(&title_box, (s16)(w / 8), (s16)(h / 10), (u16)(3 * w / 4), (u16)(2 * h / 5), 6);
    init_screen_text_box(&title_text_box, (s16)(w / 8 + 10), (s16)(h / 10 + 10), (u16)(3 * w / 4 - 20),
        (u16)(2 * h / 5 - 20), 6, med_font_set(), 1);
    title_text_box.Text = gui_string(376);
    title_text_box.Flags |= GBxFlg_TextCenter;
    init_screen_button(&title_quit_button, 0, (s16)(7 * h / 10), gui_string(445), 6, med2_font_set(), 1, 0);
    title_quit_button.X = (s16)(w / 2 - title_quit_button.Width / 2);
    title_quit_button.CallBackFn = title_quit;
    title_quit_button.Border = 3;
}

// Menu entry: the lists, the sprite sets and the back buffer carved from
// the scratch block; false (logged) when they do not fit.
static bool title_menu_enter()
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
    const s32 size = lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight;
    LqMemorySet(back_buffer, 0, (size_t)size);
    proj_origin[0] = (s16)(lqDisplay.GraphicsScreenWidth / 2 - 1);
    proj_origin[1] = (s16)(lqDisplay.GraphicsScreenHeight * 269 / 480);
    title_widgets_init();
    return true;
}

void show_menu_screen()
{
    // The scratch block is shared with the mission: the sets are loaded
    // again whenever the menus come back.
    static bool menu_ready = false;
    static bool menu_entered = false;
    static u32 last_menu_turn = 0;
    if (!menu_entered || gameturn != last_menu_turn + 1 || (reload_menu_flags & 0x01)) {
        menu_ready = title_menu_enter();
        menu_entered = true;
        // The mission set's pointer 1 is blank: the menus show their own.
        const TqSprite *ptr = sprite_set_entry(fe_mouseptr_sprites_set(), 1);
        LqMouseChangeSprite(ptr);
        LqMouseChangeSpriteOffset(0, 0);
    }
    last_menu_turn = gameturn;
    if (reload_menu_flags & 0x01)
        reload_menu_flags &= ~0x01;
    if (!menu_ready) {
        LqScreenClear(0);
        return;
    }
    const s32 size = lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight;
    LqMemoryCopy(lqDisplay.WScreen, back_buffer, (size_t)size);
    text_scratch_reset();
    if (title_box.DrawFn(&title_box) != 0 && title_text_box.DrawFn(&title_text_box) != 0)
        title_quit_button.DrawFn(&title_quit_button);
    draw_purple_screen();
}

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
u8 edit_flag;
u8 redraw_screen_flag;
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
u8 *save_game_buffer;
char alert_text[ALERT_TEXT_SIZE];
u8 show_alert;
void alert_box_text_fmt(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(alert_text, sizeof(alert_text), fmt, args);
    va_end(args);
    show_alert = 1;
}
u8 selected_agent;
u8 screentype;
u8 game_system_screen;
u8 reload_background_flag;
u8 restore_savegame;
u8 game_projector_speed;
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
