// The network game page of the system menu: the service choice with its
// parameter (IPX socket offset, serial speed, modem number) and the list of
// sessions announced on IPX.
#pragma once
#include <cstddef>

#include "lqtypes.h"
#include "network.h"

enum NetScreenLimits {
    NET_GAME_ID = 53596,
    NET_SESSIONS_MAX = 20,
    NET_SESSION_SILENT_MS = 4000,
    NET_IPX_OFFSET_MAX = 2746,
    NET_SERIAL_SPEEDS_COUNT = 8,
    NET_PROTO_PARAM_TEXT_SIZE = 8,
    NET_BAUDRATE_TEXT_SIZE = 8,
};

// The service record the page starts: the service and the local session head.
struct NetScreenService {
    NetworkService Service;
    NetworkSession Session;
};
KV_RECORD_SIZE(NetScreenService, 12 + 218);

extern NetScreenService nsvc;
extern u8 net_serial_uses_modem;
extern char net_proto_param_text[NET_PROTO_PARAM_TEXT_SIZE];
extern s32 unkn_rate;
extern char net_baudrate_text[NET_BAUDRATE_TEXT_SIZE];
extern u8 net_autostart_done;
// The caption of the service button (a gui_strings index) and whether the
// option button shows the serial speed (1) or the IPX socket offset (0).
extern u16 net_service_caption;
extern u8 net_option_shows_speed;

extern NetworkSession unkstruct04_arr[NET_SESSIONS_MAX];
extern u8 net_sessions_count;
extern s64 sessionlist_last_update[NET_SESSIONS_MAX];
extern const s32 serial_speeds[NET_SERIAL_SPEEDS_COUNT];
// The last lobby city from the network that named no city and was warned
// about (CITY_NONE: none yet); it starts again on entering a lobby.
extern u8 lobby_city_warned;

// The clock the session list ages by: the network context's, in milliseconds.
s64 net_screen_clock();

// The page's first frame: the game id, IPX at socket offset 0 and its start;
// a failed start leaves the first serial port chosen. Runs once (latch
// `net_autostart_done`); false when the start failed in this call.
TqBool net_screen_autostart();
TqBool net_service_restart();
void net_service_stop();
void net_service_switch(u16 type);
void net_service_gui_switch();
void do_net_protocol_select(u8 right);
// The step is 256 with Ctrl, 16 with Shift, else 1 (from `lqShift`).
void do_net_protocol_option(u8 right);
s32 serial_speeds_idx(s32 speed);
void do_serial_speed_switch(u8 right);

void net_sessionlist_remove(u8 index);
// Takes one announcement: a session of the same name is replaced, else it is
// appended while there is room; its time becomes `now`.
void net_sessionlist_take(const NetworkSession *rec, s64 now);
void net_sessionlist_update_latest_one();
void net_sessionlist_remove_old();
// Polls the session list once (one announcement, the ageing, the selection);
// returns `login_control.State`.
s32 net_unkn_func_30();

// The captions of INITIATE and LOGON (gui_strings indices).
extern u16 net_initiate_caption;
extern u16 net_logon_caption;
void switch_net_screen_boxes_to_execute();
// Creates the session named by the login name (at most 7 characters).
s32 net_sessions_init();
// Hosting and joining; true when the session is open.
TqBool net_unkn_func_32();
TqBool net_unkn_func_31(NetworkSession *session);
void netgame_state_enter_5();
// A city is chosen when it is one of the installation's cities.
TqBool net_city_chosen();
// The alert the host's START raises in the lobby without a city: it tells
// where the city is chosen (in the lobby the world map's icon shows only
// once the tech level and the cash are set; F2 opens the map at any time).
extern const char net_no_city_alert_text[];
void do_net_INITIATE();
void do_net_groups_LOGON();
void do_unkn8_EJECT();

// --- The drawn page.
struct ScreenBox;
struct ScreenButton;
enum NetScreenChoices {
    NET_SESSION_NAME_LEN = 8,
    NET_FACTIONS_COUNT = 3,
    NET_TEAM_ROWS = 4,
};
extern ScreenBox net_groups_box;
struct ScreenTextBox;
// The list of sessions in the groups box's field; it scrolls once there are
// more than the field's eight lines.
extern ScreenTextBox net_groups_list_box;
extern ScreenBox net_users_box;
extern ScreenBox net_faction_box;
extern ScreenBox net_team_box;
extern ScreenBox net_benefits_box;
extern ScreenBox net_protocol_box;
extern ScreenBox net_grpaint;
extern ScreenBox net_comms_box;
extern ScreenButton net_INITIATE_button;
extern ScreenButton net_groups_LOGON_button;
extern ScreenButton unkn8_EJECT_button;
extern ScreenButton net_SET2_button;
extern ScreenButton net_SET_button;
extern ScreenButton net_protocol_select_button;
extern ScreenButton net_unkn40_button;
extern ScreenButton net_protocol_option_button;
// The typed field being edited (IPX socket offset or modem number), and the
// modem number toggle (0 the number field, 1 the speed button).
extern u8 net_field_edit_state;
extern u8 net_modem_number_toggle;

void do_net_unkn40();
// "NAME'S GROUP": the session name in capitals (at most 8 bytes read) and
// the group word; false for an empty name.
TqBool net_group_name_to_gtext(char *dst, size_t size, const char *name);
// The faction caption (gui_strings index) and the team sprite (icon index)
// of a player's values from the network; 0 for values that name none.
s32 net_faction_text_id(s8 faction);
s32 net_team_sprite_id(u8 team);
void refresh_users_in_net_game();
void skip_flashy_draw_net_screen_boxes();
u8 show_net_protocol_box(ScreenBox *box);
u8 show_net_groups_box(ScreenBox *box);
u8 show_net_groups_list(ScreenTextBox *box);
u8 show_net_users_box(ScreenBox *box);

void switch_net_screen_boxes_to_initiate();
void reset_net_screen_EJECT_flags();
void init_net_screen_boxes();
void reset_net_screen_boxes_flags();
void set_flag01_net_screen_boxes();
void net_sessionlist_clear();
u8 show_netgame_unkn_case1();
