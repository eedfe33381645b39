// Front-end menus: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

#define STRINGS_MAX 2000

extern char *gui_strings[STRINGS_MAX];
extern char *gui_strings_data;
extern char *gui_strings_data_end;
extern u8 reload_menu_flags;

void show_menu_screen();

// --- The login and game set-up record, as far as the thing world reads it
// (appended by the thing world).
struct LoginControl {
    u8 State;
    u8 TechLevel;  // 1 to 8; weights the random weapon drops
    u8 City;
    u8 Team;
    u32 StartCash;
    u8 Faction;    // the player's faction in the network lobby
};
extern LoginControl login_control;

// --- Needed by research: the equipment list's rebuild flag.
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

// --- Needed by the mission flow: the front-end state and steps that the
// mission end and the new-game preparations set and call.
extern u8 edit_flag;
extern u8 redraw_screen_flag;
extern u8 selected_net_user;
extern u8 selected_net_session;
// --- Needed by save games and the game options: the mail queues and their
// counters, the payload buffer, the alert box, the storage screen's state
// and the projector speed option.
#pragma pack(push, 1)
struct NewMailItem {
    u8 Day;
    u8 Month;
    u8 Year;
    u8 Mission;  // mission number of a brief, or e-mail number
    u8 Kind;     // bit 0 set: a brief
};
#pragma pack(pop)
KV_RECORD_SIZE(NewMailItem, 5);
KV_RECORD_OFFSET(NewMailItem, Mission, 3);
KV_RECORD_OFFSET(NewMailItem, Kind, 4);

#define EMAILS_MAX_COUNT 25
#define NEWMAILS_MAX_COUNT 29
extern EmailItem email_store[EMAILS_MAX_COUNT];
extern NewMailItem newmail_store[NEWMAILS_MAX_COUNT];
extern u16 next_email;
extern u16 old_mission_brief;
extern u16 next_ref;
extern u8 new_mail;

// The payload buffer of save games: one 64 KiB texture page while the menus
// run, null before.
#define SAVE_GAME_BUFFER_SIZE 65536
extern u8 *save_game_buffer;

#define ALERT_TEXT_SIZE 256
extern char alert_text[ALERT_TEXT_SIZE];
extern u8 show_alert;

// The agent the shop and the cryo chamber work on: -1 none, 0..3, 4 all.
extern u8 screentype;
extern u8 game_system_screen;
extern u8 reload_background_flag;
extern u8 restore_savegame;
extern u8 game_projector_speed;
// --- Needed by the widgets: the alert box's raise flag and its OK button,
// whose press in the frame that raises an alert is dropped.
struct ScreenButton;
extern ScreenButton alert_OK_button;

// --- The menu loop.
// The page on screen.
enum ScreenType : u8 {
    ST_MISSION = 1,
    ST_PANET = 2,
    ST_WORLDMAP = 3,
    ST_CRYO_CHAMBER = 4,
    ST_EQUIPMENT = 5,
    ST_MAIN = 6,
    ST_SYSMENU = 7,
    ST_RESEARCH = 8,
    ST_DEBRIEF = 9,
    ST_LOGIN = 10,
    ST_NET_DEBRIEF = 11,
    ST_ALERT_BOX = 12,
    ST_NONE = 99,
};

// `login_control.State` values the front end acts on.
enum LoginStates : u8 {
    LOGIN_STATE_NETWORK = 5,
    LOGIN_STATE_SINGLE = 6,
    LOGIN_STATE_START_NET_GAME = 8,
};

// Front-end samples the menu loop plays.
enum MenuSample : u16 {
    SMP_FE_REDRAW = 113,
    SMP_FE_NEW_MAIL_FIRST = 119,
    SMP_FE_BACKGROUND = 122,
};
constexpr u16 SMP_FE_QUIT = 111;

extern u8 old_screentype;
extern u8 change_screen;
extern u8 enter_game;
extern u8 map_editor;
extern u8 start_into_mission;
extern u16 replay_intro_timer;
extern u8 post_render_action;
// 0 first entry, 1 running, 2 back from a mission.
extern u8 menu_entry_state;
extern u8 clear_left_button;
extern u8 clear_right_button;
extern u8 clear_wheel_up;
extern u8 clear_wheel_down;
extern u8 simulated_mouse_click;
extern u8 selected_city_id;
extern u8 map_hl_city_id;
extern u8 open_ref;

void init_screen_boxes();
void apply_change_screen();
void menu_screen_redraw();
void show_menu_screen_st0();
void show_menu_screen_st2();
void show_load_and_prep_mission();
void input_processing_beg();
void input_processing_end();
void mouse_sprite_animate();

// --- The pages and bars the menu loop drives.
void input_date_time();
void update_date_time();

extern char net_unkn2_text[20];
extern s32 scientists_lost;
