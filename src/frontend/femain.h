// The front end's frame pieces shared by the pages: main menu, system menu
// and its sub-screen header, heading, alert, loading screen, projector
// background, the front end's sprites, colours and scratch areas.
#pragma once
#include <cstdarg>

#include "lqtypes.h"
#include "menus.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;

enum SysMenuLayout {
    SYSMNU_BUTTONS_COUNT = 6,
    // The first button stands this far below the title box's height.
    SYSMNU_BUTTONS_GAP_Y = 34,
    SYSMNU_BUTTONS_PITCH = 30,
};

// `game_system_screen` values.
enum SysScreen : u8 {
    SYSSCR_NONE = 0,
    SYSSCR_NETWORK = 1,
    SYSSCR_STORAGE = 2,
    SYSSCR_CONTROLS = 3,
    SYSSCR_AUDIO = 4,
    SYSSCR_GRAPHICS = 5,
    SYSSCR_LOGOUT = 6,
};

enum FeMainLimits {
    ALERT_TEXT_MAX = 200,
    OPTIONS_TITLE_TEXT_SIZE = 128,
    FE_GHOST_INTENSITY = 66,
    FE_EXTRA_GHOST_TABLE_SIZE = 65536,
    FE_ICON_BACKGROUND_TILE = 168,
};
constexpr u16 SMP_FE_LOADING = 118;

// The front end's areas behind its sprite sets, in this order: two paint
// buffers of the network lobby, the world map's outlines (six landmasses of
// 260, 110, 292, 160, 326 and 192 s16 values and 209 border points), the
// cyborg body view's part buffer; the back buffer follows them.
constexpr u32 FE_PAINT_BUFFER_SIZE = 24480;
constexpr u32 FE_WORLD_MAP_OUTLINES_SIZE = (260 + 110 + 292 + 160 + 326 + 192) * 2 + 209 * 4;
constexpr u32 FE_CYBORG_PART_BUF_SIZE = 60944;
constexpr u32 FE_AREAS_SIZE = 2 * FE_PAINT_BUFFER_SIZE + FE_WORLD_MAP_OUTLINES_SIZE + FE_CYBORG_PART_BUF_SIZE;
static_assert(FE_WORLD_MAP_OUTLINES_SIZE == 3516);

extern u8 *purple_paint_buffers[2];
extern u8 *world_map_outlines_area;
extern u8 *cryo_cyborg_part_buf;
extern s16 alert_textpos;
extern char options_title_text[OPTIONS_TITLE_TEXT_SIZE];
extern u8 fe_extra_ghost_table[FE_EXTRA_GHOST_TABLE_SIZE];

extern ScreenButton main_login_button;
extern ScreenButton main_quit_button;
extern ScreenButton main_load_button;
extern ScreenButton main_map_editor_button;
extern ScreenTextBox heading_box;
extern ScreenTextBox unkn13_SYSTEM_button;
extern ScreenButton sysmnu_buttons[SYSMNU_BUTTONS_COUNT];
extern ScreenTextBox system_screen_shared_header_box;
extern ScreenBox alert_box;
extern ScreenTextBox loading_INITIATING_box;

u8 main_do_login_1(u8 click);
u8 main_do_my_quit(u8 click);
u8 main_do_map_editor(u8 click);
void skip_flashy_draw_main_screen_boxes();

u8 show_title_box(ScreenTextBox *box);
u8 draw_heading_box();
void skip_flashy_draw_heading_screen_boxes();
TqBool is_heading_flag01();

u8 do_sysmnu_button(u8 click);
void skip_flashy_draw_sysmenu_boxes();
void init_sys_scr_shared_header_box();
u8 show_sys_scr_shared_header();
void skip_flashy_draw_sys_scr_shared_boxes();
TqBool is_sys_scr_shared_header_flag01();

s32 alert_box_text_va(const char *fmt, va_list args);
u8 alert_OK(u8 click);
TqBool is_purple_alert_on_top();
// Places the alert box so that `lines` lines of text stand above the OK
// button and the box ends 4 pixels below it.
void alert_box_layout(s32 lines, s32 font_height);
void skip_flashy_draw_loading_screen_boxes();
// Waits for a front-end sample to end, pumping the events that run the
// sound timers, at most `ms` milliseconds.
void fe_wait_for_sample(u16 sample, s64 ms);

// The projector picture's detail for the screen: the largest d (0..8) with
// W >= 320(d + 1) and H >= 240(d + 1).
u8 get_fe_max_detail_for_screen_res();
// A raw w x h picture centred on a bw x bh buffer, cut to it; 1 when read.
// A file shorter than the picture is refused (logged); only w x h bytes of
// a longer one are read.
s32 load_raw_to_buffer_centred(const char *fname, s32 w, s32 h, u8 *buf, s32 bw, s32 bh);
s32 load_raw_to_screen_with_detail(const char *name, s16 index, s16 detail);
s32 load_fe_background_up_to(const char *name, s16 index, s16 max_detail);
s32 load_fe_background_for_current_mode();
// Lays out the sprite sets and the areas behind the draw list, then the back
// buffer (null when they do not fit). True when every sprite file loaded.
TqBool load_all_sprites_purple_mode();
// A new game: the pages forget what they chose and showed of the game
// before, and the mail stores are emptied.
void reset_frontend_player_state();
// A saved game has taken the running game's place, from the storage page or
// through the main page's LOAD GAME alike: the pages forget what they chose
// and showed of the game before; the mail stores stay as the load filled them.
void reset_frontend_after_load();

void update_sys_scr_shared_header(u8 screen);
s32 alert_box_text_fmt(const char *fmt, ...);
void mark_system_menu_screen_boxes_redraw();
void mark_sys_scr_shared_header_box_redraw();
void sysmnu_button_enable(int btnno, int count);
void sysmnu_button_disable(int btnno, int count);
TqBool button_is_modal_alert(const ScreenButton *button);
// Lays out the front end's scratch block (draw lists, sprite sets, back
// buffer); false, logged, when it does not fit.
TqBool setup_front_end_scratch();
void show_panet_screen();
void show_main_screen();
void show_sysmenu_screen();
// The OK button's result once the box is open, else the box's.
u8 show_alert_box();
TqBool init_purple_mode_colors_and_sprites();
void reload_background();
void show_mission_loading_screen();
void init_alert_screen_boxes();
void init_main_screen_boxes();
void init_system_menu_boxes();
void init_sys_scr_shared_boxes();
void reset_system_menu_boxes_flags();
void reset_sys_scr_shared_boxes_flags();
void reset_heading_screen_boxes_flags();
void reset_alert_screen_boxes_flags();
void set_flag01_main_screen_boxes();
void set_flag01_alert_screen_boxes();
void set_heading_box_text(const char *text);
