// Front-end menus: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

#define STRINGS_MAX 2000

extern char *gui_strings[STRINGS_MAX];
extern char *gui_strings_data;
extern char *gui_strings_data_end;
extern u8 reload_menu_flags;

void read_strings_file();
TqBool create_strings_list(char **strings, char *strings_data, char *strings_data_end);
void show_menu_screen();

// --- The login and game set-up record, as far as the thing world reads it
// (appended by the thing world).
struct LoginControl {
    u8 State;
    u8 TechLevel;  // 1 to 8; weights the random weapon drops
    u8 City;
    u8 Team;
    u32 StartCash;
};
extern LoginControl login_control;

// --- The cryo chamber's selections that name the body-part animations
// (appended by the embedded animation slots): byte 0 the body number, byte 2
// the arms level, byte 3 the legs level.
extern u8 flic_mods[4];
extern u8 old_flic_mods[4];
// Whether the pointer lies in a screen rectangle, corners included (one of
// the widgets' point tests, guiboxes.h; the thing debug panel uses it).
TqBool mouse_move_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2);

// --- Needed by research: the research screen's selection and the
// equipment list's rebuild flag.
void clear_research_screen();
extern u8 refresh_equip_list;

// --- The open brief (1-based; 0 none, negative an e-mail), whose mission
// statistics the calendar reads (appended by the calendar).
extern s16 open_brief;

// --- Needed by the interface texts: the back buffer of the front end's
// scratch layout, a screen image followed by the text scratch.
extern u8 *back_buffer;

// --- The front end's text buffers, briefs and mail rows as the campaign
// reader and the cities use them.
#define MEMLOAD_TEXT_BUF_SIZE 16384
// Netscan texts of the mission shown in the brief.
extern char *memload_netscan_text;
// City texts, and the mission names while a mission is started.
extern char *memload_city_prop_text;

#pragma pack(push, 1)
struct EmailItem {
    u8 RefNum;
    u8 Day;
    u8 Month;
    u8 Year;
    u8 Mission;
};
#pragma pack(pop)
KV_RECORD_SIZE(EmailItem, 5);
KV_RECORD_OFFSET(EmailItem, Mission, 4);

#define BRIEFS_MAX_COUNT 12
extern EmailItem brief_store[BRIEFS_MAX_COUNT];
extern u16 next_brief;

// --- Needed by the widgets: the alert box's raise flag and its OK button,
// whose press in the frame that raises an alert is dropped.
struct ScreenButton;
extern u8 show_alert;
extern ScreenButton alert_OK_button;
TqBool button_is_modal_alert(const ScreenButton *button);
