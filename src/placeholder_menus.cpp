// Stand-in for the front-end menus until their modules are written: the
// menu frame loads the front end's sprite sets and shows a plain title
// screen.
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

u8 reload_menu_flags;

// The front end's sprite sets, placed one after another in the scratch
// block as the menu start places them; 1 when every set loaded.
static bool load_front_end_sprites()
{
    u8 *p = scratch_malloc_mem;
    u8 *end = (p != nullptr) ? p + scratch_malloc_size : nullptr;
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
    return ok;
}

void show_menu_screen()
{
    // The scratch block is shared with the mission: the sets are loaded
    // again whenever the menus come back.
    static bool fe_sprites_loaded = false;
    static u32 last_menu_turn = 0;
    if (!fe_sprites_loaded || gameturn != last_menu_turn + 1 || (reload_menu_flags & 0x01)) {
        load_front_end_sprites();
        fe_sprites_loaded = true;
        // The mission set's pointer 1 is blank: the menus show their own.
        const TqSprite *ptr = sprite_set_entry(fe_mouseptr_sprites_set(), 1);
        LqMouseChangeSprite(ptr);
        LqMouseChangeSpriteOffset(0, 0);
    }
    last_menu_turn = gameturn;
    if (reload_menu_flags & 0x01)
        reload_menu_flags &= ~0x01;
    LqScreenClear(0);
    lqFontPtr = med_font_set();
    const u16 saved_flags = lqDisplay.DrawFlags;
    const s32 h = my_char_height('A');
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    lqDisplay.DrawColour = colour_grey2;
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    my_draw_text(0, (s16)((lqDisplay.GraphicsScreenHeight - h) / 2), "Nimbrel", 0);
    lqDisplay.DrawFlags = saved_flags;
}

// --- Needed by the thing world.
LoginControl login_control;

u8 flic_mods[4];
u8 old_flic_mods[4];

// --- Needed by the thing debug panel.
TqBool mouse_move_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2)
{
    (void)x1, (void)y1, (void)x2, (void)y2;
    return false;
}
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
