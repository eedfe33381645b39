// The bars that frame the front end's pages: the status bar across the top
// (time, date, credits, and in a network lobby the city and tech level) and
// the application bar across the bottom (page icons, the unread-mail icon
// and one icon per brief).
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct TqRect;

enum AppBarLimits {
    APP_PAGE_ICONS = 6,
    APP_BRIEF_ICONS_MAX = 10,
    APP_ICON_GAP = 3,
    // Pressed-icon markers: 2i + 2 (left) and 2i + 3 (right) for page icon
    // i, the unread-mail icon, 2k + 102 for brief icon k.
    APP_MARK_UNREAD = 50,
    APP_MARK_BRIEF_FIRST = 102,
    APP_ICON_RESEARCH = 5,  // takes a weapon dragged from the shop
};

// Sprites of the front-end icon set the bars use.
enum AppBarSprites : u16 {
    APP_SPR_UNREAD_BASE = 77,
    APP_SPR_UNREAD_IDLE = 79,
    APP_SPR_UNREAD_OPENED = 82,
    APP_SPR_UNREAD_OVERLAY_BASE = 96,
    APP_SPR_BRIEF = 102,
};

enum AppBarSamples : u16 {
    SMP_APP_UNREAD_BLINK = 112,
};

enum StatusBarBox {
    STATUS_BAR_WIDTH = 632,
    STATUS_BAR_HEIGHT = 15,
    APPS_BAR_WIDTH = 634,
    APPS_BAR_HEIGHT = 48,
    CREDITS_DIGITS = 12,
};

extern ScreenBox global_top_bar_box;
extern ScreenBox global_apps_bar_box;
extern u8 app_icons_first_brief;
extern u8 app_icons_first_email;
extern u8 app_icon_frame[APP_PAGE_ICONS];
extern u8 unread_email_icon_frame;
extern s16 app_icon_pressed;
// Texts of the bars: 1 the credits suffix, 3 the calendar suffix, 4 the
// brief icons' reference label.
extern const char *misc_text[5];

void init_global_boxes();
void init_global_app_bar_box();
void show_purple_status_top_bar();
TqBool is_purple_apps_selection_bar_visible();
void show_purple_apps_selection_bar();
void input_purple_apps_selection_bar();
TqBool is_purple_apps_utility_visible(s32 icon);
TqBool is_purple_apps_utility_space_reserved(s32 icon);
// Position and size of a visible page icon (0..5) or of the unread-mail icon
// (6); false with an empty rectangle for a hidden one.
TqBool get_purple_apps_icon_rect(TqRect *rect, s32 icon);
TqBool mouse_over_purple_apps_icon(s32 icon);
// Position of brief icon k counted from the right end of the bar.
void get_purple_apps_brief_icon_pos(s32 k, s32 *x, s32 *y);
void reset_app_bar_player_state();
// The mail icons' windows from the first brief and e-mail, and no icon held
// down: the bar as it shows the mail stores anew (a new game, a load).
void reset_app_bar_icons();

// The bar's texts: the time "hh:mm" in 12-hour form and its "AM"/"PM", the
// date "dd:mm:yy", and the credits as 12 characters whose leading zeros
// number `*zeros`.
void main_gtext_format_time(char *buf, u32 size, u8 hour, u8 minute);
const char *main_gtext_part_of_day(u8 hour);
void main_gtext_format_date(char *buf, u32 size, u8 day, u8 month, u8 year);
void main_gtext_format_credits(char *buf, u32 size, s32 credits, s32 *zeros);
