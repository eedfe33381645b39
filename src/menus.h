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

// --- Needed by the mission flow: the front-end state and steps that the
// mission end and the new-game preparations set and call.
extern u8 edit_flag;
extern u8 redraw_screen_flag;
extern u8 selected_net_user;
extern u8 selected_net_session;
// Kind 1 with a mission queues its brief; kind 0 with a negated mail number
// queues that e-mail.
void queue_up_new_mail(u8 kind, s16 number);
void reset_frontend_player_state();
void update_brief_screen_netscan_button(u16 text_id);
// 0 when the mortal game was saved, non-zero when the save failed.
int autosave_game();
void update_sys_scr_shared_header(u8 screen);
void switch_net_screen_boxes_to_initiate();
void net_grpaint_clear_op();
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
void alert_box_text_fmt(const char *fmt, ...);

extern u8 selected_agent;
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
