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
    u8 Faction;    // the player's faction in the network lobby
};
extern LoginControl login_control;

// --- The cryo chamber's selections that name the body-part animations
// (appended by the embedded animation slots): byte 0 the body number, byte 2
// the arms level, byte 3 the legs level.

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

// --- Needed by the mission flow: the front-end state and steps that the
// mission end and the new-game preparations set and call.
extern u8 edit_flag;
extern u8 redraw_screen_flag;
extern u8 selected_net_user;
extern u8 selected_net_session;
void update_brief_screen_netscan_button(u16 text_id);
// 0 when the mortal game was saved, non-zero when the save failed.
int autosave_game();
void update_sys_scr_shared_header(u8 screen);
void switch_net_screen_boxes_to_initiate();
void reset_net_screen_EJECT_flags();
// The cryo chamber's agent list takes the roster's count.
void cryo_agent_list_box_set_count(u8 count);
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
s32 alert_box_text_fmt(const char *fmt, ...);

// The agent the shop and the cryo chamber work on: -1 none, 0..3, 4 all.
extern u8 screentype;
extern u8 game_system_screen;
extern u8 reload_background_flag;
extern u8 restore_savegame;
extern u8 game_projector_speed;
void mark_system_menu_screen_boxes_redraw();
void mark_sys_scr_shared_header_box_redraw();
void mark_storage_screen_boxes_redraw();
void reset_world_screen_player_state();
void sysmnu_button_enable(int btnno, int count);
void sysmnu_button_disable(int btnno, int count);
// --- Needed by the widgets: the alert box's raise flag and its OK button,
// whose press in the frame that raises an alert is dropped.
struct ScreenButton;
extern ScreenButton alert_OK_button;
TqBool button_is_modal_alert(const ScreenButton *button);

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
// Lays out the front end's scratch block (draw lists, sprite sets, back
// buffer); false, logged, when it does not fit.
TqBool setup_front_end_scratch();

// --- The pages and bars the menu loop drives.
void show_mission_screen();
void show_panet_screen();
void show_worldmap_screen();
void show_cryo_chamber_screen();
void show_equipment_screen();
void show_main_screen();
void show_sysmenu_screen();
void show_research_screen();
void show_debrief_screen();
void show_login_screen();
void show_alert_box();
TqBool init_purple_mode_colors_and_sprites();
void init_brief_screen_scanner();
void reload_background();
void show_mission_loading_screen();
void input_date_time();
void update_date_time();

void init_alert_screen_boxes();
void init_main_screen_boxes();
void init_system_menu_boxes();
void init_sys_scr_shared_boxes();
void init_controls_screen_boxes();
void init_options_audio_screen_boxes();
void init_options_gfx_screen_boxes();
void init_net_screen_boxes();
void init_storage_screen_boxes();
void init_login_screen_boxes();
void init_brief_screen_boxes();
void init_world_screen_boxes();
void init_debrief_screen_boxes();
void init_equip_screen_boxes();
void init_cryo_screen_boxes();
void init_research_screen_boxes();
void init_equip_screen_shapes();

void reset_system_menu_boxes_flags();
void reset_sys_scr_shared_boxes_flags();
void reset_brief_screen_boxes_flags();
void reset_heading_screen_boxes_flags();
void reset_debrief_screen_boxes_flags();
void reset_net_screen_boxes_flags();
void reset_world_screen_boxes_flags();
void reset_login_screen_boxes_flags();
void reset_controls_screen_boxes_flags();
void reset_storage_screen_boxes_flags();
void reset_cryo_screen_boxes_flags();
void reset_equip_screen_boxes_flags();
void reset_research_screen_boxes_flags();
void reset_options_audio_boxes_flags();
void reset_options_gfx_boxes_flags();
void reset_alert_screen_boxes_flags();

void set_flag01_storage_screen_boxes();
void set_flag01_login_screen_boxes();
void set_flag01_main_screen_boxes();
void set_flag01_cryo_screen_boxes();
void set_flag01_research_screen_boxes();
void set_flag01_net_screen_boxes();
void set_flag01_equip_screen_boxes();
void set_flag01_controls_screen_boxes();
void set_flag01_brief_screen_boxes();
void set_flag01_world_screen_boxes();
void set_flag01_alert_screen_boxes();

void set_heading_box_text(const char *text);
void equip_screen_forget_hovered_weapon();
void switch_shared_equip_screen_buttons_to_cybmod();
void switch_shared_equip_screen_buttons_to_equip();
void update_equip_cost_text();
void reset_mod_draw_states();
void brief_load_mission_info();
void brief_forget_selections();
TqBool controls_calibration_in_progress();
void update_open_brief();
void delete_saved_game(u8 slot);
void reset_cryo_and_equip_selections();
void update_options_screen_state();
void net_sessionlist_clear();
extern char net_unkn2_text[20];
// The system menu's sub-screen pages, and whether a control key is being
// defined (the bars' keys wait then).
u8 show_netgame_unkn_case1();
void show_storage_screen();
void show_controls_screen();
void show_options_audio_screen();
void show_options_gfx_screen();
TqBool is_defining_control_key();
extern s32 scientists_lost;
// --- Needed by the in-game input: the pause screen's modal loop; 1 when the
