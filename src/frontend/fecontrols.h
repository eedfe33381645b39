// The controls page of the system menu: the game keys' keyboard and
// controller bindings, the local users and their control modes, DEFAULTS,
// SAVE and the controller calibration prompts.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;

enum ControlsLimits {
    // Cells: 1..51 the keyboard bindings of game keys 1..51, 52..102 their
    // controller bindings.
    CONTROLS_KEYS = 51,
    CONTROLS_CELLS = 2 * CONTROLS_KEYS,
    CONTROLS_LIST_LINES = 52,
    // The controller cells of the four stick directions cannot be changed.
    CONTROLS_HARDWIRED_FIRST = 59,
    CONTROLS_HARDWIRED_LAST = 62,
    // Cells narrower than this still take clicks over this width.
    CONTROLS_CELL_MIN_WIDTH = 50,
    // The local users count wraps after this many extra users.
    CONTROLS_EXTRA_USERS_MAX = 3,
};

// Results of menu_controls_inputs.
enum ControlsInput : u8 {
    CtlIn_NONE = 0,
    CtlIn_MOVED = 1,
    CtlIn_CHANGED = 2,
};

extern ScreenTextBox controls_list_box;
extern ScreenButton controls_defaults_button;
extern ScreenButton controls_save_button;
extern ScreenBox controls_joystick_box;
extern ScreenButton controls_calibrate_button;
extern s16 sheet_columns_x[3];
extern u8 controls_hlight_gkey;
extern u8 controls_edited_gkey;
extern u8 controls_enter_latch;
// Set while a controller button is held, so that a press counts once.
extern u8 controls_joy_latch;
// The calibration prompt's step: 0 idle, 1 to 6 while it runs.
extern u8 net_unkn_pos_02;

u8 show_options_controls_screen();
u8 show_menu_controls_list_box(ScreenTextBox *box);
u8 show_controls_joystick_box(ScreenBox *box);
u8 menu_controls_inputs(s32 first_row, s32 end_row);
void update_settings_controls_alert();
TqBool is_hardcoded_hlight_gkey(u8 cell);
void set_controls_key(u8 cell, u32 binding);
void unset_controls_key(u8 cell);
u8 do_controls_defaults(u8 click);
u8 do_controls_save(u8 click);
u8 do_controls_calibrate(u8 click);
// The local users' count after a click on it.
void controls_local_users_click();
// The user's control mode after a click on it.
void controls_user_mode_click(u8 user);
// The number of controllers enabled, and the slot of the n-th (0-based).
s32 controls_enabled_controllers();
s32 controls_enabled_controller_slot(s32 n);
const char *gamekey_text_action_name_for_draw(u16 key);
const char *gamekey_text_kbkey_name_for_draw(u16 key);
const char *gamekey_text_jskey_name_for_draw(u16 key);
void skip_flashy_draw_controls_screen_boxes();

void init_controls_screen_boxes();
// Restarts the page's widgets; the page is entered or left, so a binding
// left waiting and an Enter not yet released end too.
void reset_controls_screen_boxes_flags();
// Ends a binding left waiting and forgets an Enter not yet released: the
// function keys work on every page again, and the first key typed back on
// the page rebinds nothing.
void end_controls_key_editing();
void set_flag01_controls_screen_boxes();
TqBool controls_calibration_in_progress();
void show_controls_screen();
// Whether a control key is being defined (the bars' keys wait then).
TqBool is_defining_control_key();
