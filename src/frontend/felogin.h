// The login page: the name box, the campaign list, LOGIN and ABORT.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;

extern ScreenBox login_name_box;
extern ScreenBox login_campaigns_box;
extern ScreenButton login_continue_button;
extern ScreenButton login_abort_button;

u8 show_login_name(ScreenBox *box);
u8 show_campaigns_list(ScreenBox *box);
// 0 (refused) for an empty name; else starts the campaign, or opens the
// system menu in a network game.
u8 do_login_2();
u8 do_abort_2();
void skip_flashy_draw_login_screen_boxes();
// Each word's first letter a capital, the others small.
void login_name_capitalise(char *name);
// Whether the name is the configured cheat login name (never when the
// setting is unset or not 8 capital letters).
TqBool login_name_is_cheat(const char *name);

void show_login_screen();
void init_login_screen_boxes();
void reset_login_screen_boxes_flags();
void set_flag01_login_screen_boxes();
