// The network game page of the system menu: the service choice with its
// parameter (IPX socket offset, serial speed, modem number) and the list of
// sessions announced on IPX.
#pragma once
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

// The clock the session list ages by: the network context's, in milliseconds.
s64 net_screen_clock();

// The page's first frame: the game id, IPX at socket offset 0 and its start;
// a failed start leaves the first serial port chosen. Runs once (latch
// `net_autostart_done`).
void net_screen_autostart();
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
void do_net_INITIATE();
void do_net_groups_LOGON();
void do_unkn8_EJECT();
