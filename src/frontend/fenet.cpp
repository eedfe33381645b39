// The network game page of the system menu: the service choice with its
// parameter and the list of sessions announced on IPX.
#include "fenet.h"

#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "display.h"
#include "femain.h"
#include "fenetlobby.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "lvtrains.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqtime.h"
#include "menus.h"
#include "mission.h"
#include "options.h"
#include "netplayer.h"
#include "mission_end.h"

// Runs the network page: it picks a service (IPX or a serial port, with or without a modem), keeps
// the list of heard IPX sessions, opens or leaves a session and draws the boxes.
// show_netgame_unkn_case1 runs once per frame; it makes the first IPX start, draws the boxes,
// whose buttons and rows change the shared choice, then ages the session list. `nsvc` holds the
// chosen service and the session, while login_control.State decides whether the page acts as a
// browser or as a lobby. init_net_screen_boxes must have run first. Outside the lobby
// selected_net_session names the session to join; within it the host uses selected_net_user.
NetScreenService nsvc;
u8 net_serial_uses_modem;
// The IPX socket offset as four hex digits. The typed field edits this buffer in place, so while
// typing it can differ from nsvc.Service.IPXSocketOffset, which stays the value in use until the
// entry is finished.
char net_proto_param_text[NET_PROTO_PARAM_TEXT_SIZE] = "0000";
// The serial speed in use. It reaches the network layer when net_serial_prepare calls
// LqNetworkSetBaud, so a change on the page has no effect on a connection that is already up.
// net_baudrate_text has to be rewritten with it.
s32 unkn_rate = 19200;
char net_baudrate_text[NET_BAUDRATE_TEXT_SIZE] = "19200";
// The modem telephone number, set when the front end starts.
char net_unkn2_text[20];
u8 net_autostart_done;
u16 net_service_caption = 498;

enum NetScreenStatusTexts : u16 {
    GSTR_NET_INITIATE = 385,
    GSTR_NET_LOGON = 386,
    GSTR_NET_SERVICE_FAILED = 568,
    // The alert of a failed connection or session (the options page shows
    // the same number as a panel style).
    GSTR_NET_FAILED = 579,
};
// Tells which of two jobs the option button has: 1 shows and steps the serial speed, 0 the IPX
// socket offset. net_service_gui_switch sets it from the service type, and both the caption and
// the click handler read it.
u8 net_option_shows_speed;

// Entries 0 to net_sessions_count - 1 are in use without gaps, and sessionlist_last_update runs
// parallel to them, so both must move together. A serial service also joins through entry 0,
// although the count is then 0.
NetworkSession unkstruct04_arr[NET_SESSIONS_MAX];
u8 net_sessions_count;
s64 sessionlist_last_update[NET_SESSIONS_MAX];
// 255 for none.
u8 selected_net_user = 255;
// 255 means none. On a serial service it is set to 0 with no listed session behind it, because the
// LOGON button is drawn outside the lobby only when this is not 255.
u8 selected_net_session = 255;

const s32 serial_speeds[NET_SERIAL_SPEEDS_COUNT] = {9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};

// The times stored with the sessions and the time they are aged against must come from the same
// clock, so both go through here. The network layer's own clock is preferred when it has one.
s64 net_screen_clock()
{
    if (net_ctx != nullptr && net_ctx->TimerClock != nullptr)
        return net_ctx->TimerClock();
    return LqTimerClock();
}

// --- Service choice

TqBool net_service_restart()
{
    // The lists belong to the service as it was before, so they are emptied before the start and
    // stay empty if it fails. The service type is not changed on failure: the caller decides what
    // to offer instead. selected_net_session is left to the caller as well.
    net_sessionlist_clear();
    net_player_names_clear();
    if (LqNetworkServiceStart(&nsvc.Service) != NetR_OK) {
        net_service_started = 0;
        LqErrorLog("KRVN: %s: Failed on LqNetworkServiceStart\n", "net_service_restart");
        alert_box_text_fmt("%s", gui_string(GSTR_NET_SERVICE_FAILED));
        return false;
    }
    net_service_started = 1;
    return true;
}

// The layer is reset only when a service was started, so calling this twice in a row, or before
// the first start, does nothing more than clear the flag.
void net_service_stop()
{
    if (net_service_started)
        LqNetworkReset();
    net_service_started = 0;
}

void net_service_gui_switch()
{
    const u16 type = nsvc.Service.Type;
    net_option_shows_speed = (type >= NetSvc_COM1 && type <= NetSvc_COM4) ? 1 : 0;
    // The caption is a text number counted from the type, with a separate run of texts for modem
    // use. A type of value 2 gives 499 when direct and 619 through a modem, so the texts must stay
    // in the order of the service types.
    net_service_caption = (u16)((net_serial_uses_modem ? 617 : 497) + type);
}

// Changes the choice without starting or stopping anything: callers stop the old service before
// and restart after where needed. net_serial_uses_modem must already have its new value, since the
// caption worked out at the end depends on it.
void net_service_switch(u16 type)
{
    nsvc.Service.Type = type;
    nsvc.Service.Kind = (type == NetSvc_IPX) ? 2 : 1;
    if (type == NetSvc_IPX) {
        net_sessionlist_clear();
        net_player_names_clear();
    }
    net_service_gui_switch();
}

// IPX could not start: the page offers the first serial port instead.
static void net_service_fall_back_to_com1()
{
    net_service_switch(NetSvc_COM1);
    // A serial line announces no sessions, so the choice is set to 0 rather than 255 to keep LOGON
    // on offer.
    selected_net_session = 0;
}

// Steps through a ring: IPX, COM1 to COM4, then COM1 to COM4 through the modem if one is
// configured, and back to IPX. The right button walks the same ring backwards: from IPX it goes to
// COM4, with the modem when configured, and from modem COM1 to plain COM4.
void do_net_protocol_select(u8 right)
{
    net_service_stop();
    u16 type = nsvc.Service.Type;
    if (!right) {
        if (type >= NetSvc_IPX && type < NetSvc_COM4) {
            type++;
        } else if (!net_serial_uses_modem && modem_is_configured) {
            net_serial_uses_modem = 1;
            type = NetSvc_COM1;
        } else {
            net_serial_uses_modem = 0;
            type = NetSvc_IPX;
        }
    } else {
        if (type >= NetSvc_COM1 && type <= NetSvc_COM4) {
            if (type == NetSvc_COM1 && net_serial_uses_modem) {
                net_serial_uses_modem = 0;
                type = NetSvc_COM4;
            } else {
                // From COM1 without a modem this lands on IPX, so the service values must be
                // consecutive with IPX directly before COM1. The increment above relies on the
                // same order.
                type--;
            }
        } else {
            net_serial_uses_modem = modem_is_configured ? 1 : 0;
            type = NetSvc_COM4;
        }
    }
    net_service_switch(type);
    // IPX is started at once because the page needs it running to hear sessions. A serial service
    // stays stopped until hosting or joining starts it in net_serial_prepare.
    if (type == NetSvc_IPX) {
        selected_net_session = 255;
        if (!net_service_restart())
            net_service_fall_back_to_com1();
    } else {
        selected_net_session = 0;
    }
}

void do_net_protocol_option(u8 right)
{
    net_service_stop();
    // Control wins when both keys are held. A step past either end does not carry the remainder
    // over: 16 added to an offset 10 below the maximum gives 0, and 1 taken from 0 gives the
    // maximum.
    const s32 step = (lqShift & KMod_CONTROL) ? 256 : (lqShift & KMod_SHIFT) ? 16 : 1;
    s32 offset = nsvc.Service.IPXSocketOffset;
    if (!right) {
        offset += step;
        if (offset > NET_IPX_OFFSET_MAX)
            offset = 0;
    } else {
        offset -= step;
        if (offset < 0)
            offset = NET_IPX_OFFSET_MAX;
    }
    nsvc.Service.IPXSocketOffset = (s16)offset;
    std::snprintf(net_proto_param_text, sizeof(net_proto_param_text), "%04X", (unsigned)offset);
    // The service was stopped above and is started again here, so that it runs with the new
    // offset. The restart also empties the session list, as those sessions were heard on the old
    // offset.
    if (!net_service_restart())
        net_service_fall_back_to_com1();
}

// A speed that is not in the table counts as entry 0, so the next step forward from it gives 14400
// rather than failing.
s32 serial_speeds_idx(s32 speed)
{
    for (s32 i = 0; i < NET_SERIAL_SPEEDS_COUNT; i++) {
        if (serial_speeds[i] == speed)
            return i;
    }
    return 0;
}

void do_serial_speed_switch(u8 right)
{
    s32 i = serial_speeds_idx(unkn_rate);
    if (!right)
        i = (i + 1) % NET_SERIAL_SPEEDS_COUNT;
    else
        i = (i + NET_SERIAL_SPEEDS_COUNT - 1) % NET_SERIAL_SPEEDS_COUNT;
    unkn_rate = serial_speeds[i];
    std::snprintf(net_baudrate_text, sizeof(net_baudrate_text), "%d", (int)unkn_rate);
}

TqBool net_screen_autostart()
{
    if (net_autostart_done)
        return true;
    // Set before the attempt, so a failed start raises its alert once and is not tried again on
    // every frame. Later calls return true whatever the first one gave.
    net_autostart_done = 1;
    nsvc.Service.GameId = NET_GAME_ID;
    // The command line's socket offset ("-I") is the layer's until a start
    // overwrites it; without one the page starts at 0.
    nsvc.Service.IPXSocketOffset = net_ctx != nullptr ? net_ctx->Service.IPXSocketOffset : 0;
    std::snprintf(net_proto_param_text, sizeof(net_proto_param_text), "%04X", (unsigned)(u16)nsvc.Service.IPXSocketOffset);
    net_service_switch(NetSvc_IPX);
    if (!net_service_restart()) {
        net_service_switch(NetSvc_COM1);
        return false;
    }
    return true;
}

// --- Session list

void net_sessionlist_clear()
{
    // Besides emptying the list this zeroes entry 0, which a serial service passes to the join as
    // its blank session record. The selection is not touched.
    std::memset(unkstruct04_arr, 0, sizeof(unkstruct04_arr));
    std::memset(sessionlist_last_update, 0, sizeof(sessionlist_last_update));
    net_sessions_count = 0;
}

void net_sessionlist_remove(u8 index)
{
    if (index >= net_sessions_count)
        return;
    // The check above ensures at least one session, so this cannot wrap below 0. The later entries
    // move down by one and the freed last entry is zeroed. With four sessions and number 3 chosen,
    // removing number 1 leaves last at 3 and moves the choice to 2, the same session as before.
    const u8 last = (u8)(net_sessions_count - 1);
    for (u8 i = index; i < last; i++) {
        unkstruct04_arr[i] = unkstruct04_arr[i + 1];
        sessionlist_last_update[i] = sessionlist_last_update[i + 1];
    }
    std::memset(&unkstruct04_arr[last], 0, sizeof(unkstruct04_arr[last]));
    sessionlist_last_update[last] = 0;
    net_sessions_count = last;
    // The chosen session stays chosen as the list moves; gone, none is.
    if (selected_net_session == index)
        selected_net_session = 255;
    else if (selected_net_session != 255 && selected_net_session > index && selected_net_session <= last)
        selected_net_session--;
}

// Sessions are told apart by name alone. A known name is refreshed in its own row, so rows and the
// selection keep their places; a new one is added at the end, or dropped when the list is full.
// `now` must come from net_screen_clock, as the ageing compares against it.
void net_sessionlist_take(const NetworkSession *rec, s64 now)
{
    NetworkSession heard = *rec;
    // Names from the network need not end within their field.
    heard.Name[sizeof(heard.Name) - 1] = '\0';
    u8 i;
    for (i = 0; i < net_sessions_count; i++) {
        if (std::strncmp(unkstruct04_arr[i].Name, heard.Name, sizeof(heard.Name)) == 0)
            break;
    }
    if (i == net_sessions_count) {
        if (net_sessions_count >= NET_SESSIONS_MAX)
            return;
        net_sessions_count++;
    }
    unkstruct04_arr[i] = heard;
    sessionlist_last_update[i] = now;
}

void net_sessionlist_update_latest_one()
{
    if (net_sessions_count >= NET_SESSIONS_MAX)
        return;
    // At most one record is taken per call, and the page calls this once per frame, so several
    // sessions appear over several frames.
    NetworkSession heard{};
    if (LqNetworkSessionList(&heard, 1) == 1)
        net_sessionlist_take(&heard, net_screen_clock());
}

void net_sessionlist_remove_old()
{
    const s64 now = net_screen_clock();
    u8 i = 0;
    // After a removal the next session has moved into row i, so i advances only when the row is
    // kept. Advancing in both cases would skip a session. One silent for exactly
    // NET_SESSION_SILENT_MS still stays.
    while (i < net_sessions_count) {
        if (now - sessionlist_last_update[i] > NET_SESSION_SILENT_MS)
            net_sessionlist_remove(i);
        else
            i++;
    }
}

// One frame's upkeep of the IPX list: take in a session, drop the silent ones, then repair the
// selection. The repair has to come last because both earlier steps can change the count. The
// login state is passed back for the page's own result.
s32 net_unkn_func_30()
{
    net_sessionlist_update_latest_one();
    net_sessionlist_remove_old();
    // A selection past the shortened list's end is none.
    if (selected_net_session != 255 && selected_net_session >= net_sessions_count)
        selected_net_session = 255;
    // An empty list has no selection, while a list with entries never leaves here without one: if
    // none is chosen the first row is. So LOGON is offered as soon as a session has been heard.
    if (net_sessions_count == 0)
        selected_net_session = 255;
    else if (selected_net_session == 255)
        selected_net_session = 0;
    return login_control.State;
}

// --- Hosting, joining and the lobby's session buttons

u16 net_initiate_caption = GSTR_NET_INITIATE;
u16 net_logon_caption = GSTR_NET_LOGON;
// A modem call is up and must be hung up when the session fails.
static u8 net_hangup_armed;
// The lobby's city as the page last logged it and, on the host, last sent
// it to the others; both start again on entering a lobby.
struct LobbyCitySync {
    u8 Logged;
    // Moves on only when the record has really been scheduled, so a choice that found the local
    // record busy is tried again on the next frame.
    u8 Sent;
};
static LobbyCitySync lobby_city = {CITY_NONE, CITY_NONE};
u8 lobby_city_warned = CITY_NONE;

// Sets just the text numbers. The buttons change when net_captions_sync next turns these into
// texts, which happens while the page is drawn.
void switch_net_screen_boxes_to_initiate()
{
    net_initiate_caption = GSTR_NET_INITIATE;
    net_logon_caption = GSTR_NET_LOGON;
}

// The lobby's captions. The modem setting is read at the moment of entering, so the second caption
// stays as it was then until the page is switched back.
void switch_net_screen_boxes_to_execute()
{
    net_initiate_caption = 387;
    net_logon_caption = net_serial_uses_modem ? 520 : 388;
}

static TqBool net_service_is_serial()
{
    return nsvc.Service.Type >= NetSvc_COM1 && nsvc.Service.Type <= NetSvc_COM4;
}

// The local player's name as the session knows it.
static void net_local_name(char *dst, size_t size)
{
    // Cuts the name to size - 1 characters and ends it there, so `size` must be at least 1. A
    // login name of 20 characters copied to a buffer of 10 gives its first 9.
    const size_t n = strnlen(login_name, size - 1);
    std::memcpy(dst, login_name, n);
    dst[n] = '\0';
}

// A serial service is started at the chosen speed; through a modem the
// modem is set up and dials (or answers). False on failure, with the alert.
static TqBool net_serial_prepare(const char *func, TqBool answer)
{
    // The order matters: the restart brings up the serial service, then the speed is set on it,
    // and only then is the modem initialised and the call made.
    if (!net_service_restart())
        return false;
    LqNetworkSetBaud(unkn_rate);
    players[local_player_no].DoubleMode = 0;
    if (!net_serial_uses_modem)
        return true;
    if (LqNetworkInit() != 1) {
        LqErrorLog("KRVN: %s: Failed on LqNetworkInit\n", func);
        alert_box_text_fmt("%s", gui_string(GSTR_NET_FAILED));
        return false;
    }
    // The two sides must do opposite things for a call to come about: net_unkn_func_32, which
    // creates the session, dials, and net_unkn_func_31, which joins, answers.
    const s32 ret = answer ? LqNetworkAnswer() : LqNetworkDial(net_unkn2_text);
    // 1 is a call that is up. 4, 5, 6, -7 and -1 are failures that still need a hang-up, so they
    // arm it for net_session_failed_cleanup before sharing the alert with 7, which fails without
    // one. Other results let the session setup go on with nothing armed.
    switch (ret) {
    case 1:
        net_hangup_armed = 1;
        return true;
    case 4:
    case 5:
    case 6:
    case -7:
    case -1:
        net_hangup_armed = 1;
        [[fallthrough]];
    case 7:
        LqErrorLog(answer ? "KRVN: %s: Failed on LqNetworkAnswer, ret=%d\n" : "KRVN: %s: Failed on LqNetworkDial, ret=%d\n",
            func, (int)ret);
        alert_box_text_fmt("%s", gui_string(GSTR_NET_FAILED));
        return false;
    default:
        return true;
    }
}

// Undoes what a failed attempt left behind. The hang-up comes first, while the serial service is
// still running, since net_service_stop resets the layer. An IPX service that is still started is
// left alone, so the page keeps listening for sessions.
static void net_session_failed_cleanup()
{
    if (net_hangup_armed) {
        LqNetworkHangUp();
        net_hangup_armed = 0;
    }
    if (net_service_is_serial()) {
        net_service_stop();
    } else if (nsvc.Service.Type == NetSvc_IPX && !net_service_started) {
        net_service_switch(NetSvc_COM1);
        selected_net_session = 0;
    }
}

// What hosting and joining share once the session is open.
static void net_session_opened()
{
    login_control.State = LOGIN_STATE_NETWORK;
    const s32 host = LqNetworkHostPlayerNumber();
    const s32 num = LqNetworkSessionNumberPlayers();
    // Both numbers are checked before they are narrowed to u8, because a negative answer would
    // otherwise turn into a large index: -1 would become 255, and here gives 0.
    net_host_player_no = (host >= 0 && host < PLAYERS_LIMIT) ? (u8)host : 0;
    net_players_num = (num >= 0 && num <= PLAYERS_LIMIT) ? (u8)num : 0;
    // The choices made while browsing mean nothing in the lobby, where a chosen user is the target
    // of EJECT, so both go back to none.
    selected_net_session = 255;
    selected_net_user = 255;
    if (!netgame_service_is_multi_client_capable())
        players[local_player_no].DoubleMode = 0;
    load_missions(99);
    net_players_all_set_no_action();
}

// The session takes the local player's name, which is what the groups list shows to others. The
// field is zeroed first and at most its size less one is copied, so the name ends within the field
// and carries no remains of a former session.
s32 net_sessions_init()
{
    std::memset(nsvc.Session.Name, 0, sizeof(nsvc.Session.Name));
    char name[NET_PLAYER_NAME_LEN];
    net_local_name(name, sizeof(name));
    std::memcpy(nsvc.Session.Name, name, strnlen(name, sizeof(nsvc.Session.Name) - 1));
    nsvc.Session.MaxPlayers = PLAYERS_LIMIT;
    nsvc.Session.HostPlayerNo = 0;
    return LqNetworkSessionCreate(&nsvc.Session, name);
}

// Opens a session as its host. With a session already active it returns before changing anything,
// so that session is unharmed. Otherwise a serial line is prepared before the session is created,
// and a failure in either step goes through the same cleanup.
TqBool net_unkn_func_32()
{
    if (LqNetworkSessionActive()) {
        LqErrorLog("KRVN: %s: Already have active session\n", "net_unkn_func_32");
        return false;
    }
    net_hangup_armed = 0;
    TqBool ok = true;
    if (net_service_is_serial())
        ok = net_serial_prepare("net_unkn_func_32", false);
    if (ok && net_sessions_init() != NetR_OK) {
        LqErrorLog("KRVN: %s: Failed on LqNetworkSessionCreate\n", "net_unkn_func_32");
        alert_box_text_fmt("%s", gui_string(GSTR_NET_FAILED));
        ok = false;
    }
    if (!ok) {
        net_session_failed_cleanup();
        return false;
    }
    // The hang-up is armed only between the modem's result and the opening of the session. From
    // here on the call carries a working session and must not be ended by a cleanup.
    net_hangup_armed = 0;
    net_session_opened();
    return true;
}

// Joins the given session, which must be a writable record. It follows the same path as hosting,
// but answers a modem call instead of dialling and joins instead of creating. The alert for a
// failure is raised at the step that failed, so the caller need not show one.
TqBool net_unkn_func_31(NetworkSession *session)
{
    net_hangup_armed = 0;
    TqBool ok = true;
    if (net_service_is_serial())
        ok = net_serial_prepare("net_unkn_func_31", true);
    if (ok) {
        // Written after the serial preparation, not before: that restarts the service, which
        // zeroes the session list, and on a serial service `session` points at the list's entry 0.
        session->MaxPlayers = PLAYERS_LIMIT;
        char name[NET_PLAYER_NAME_LEN];
        net_local_name(name, sizeof(name));
        if (LqNetworkSessionJoin(session, name) != NetR_OK) {
            LqErrorLog("KRVN: %s: Failed on LqNetworkSessionJoin\n", "net_unkn_func_31");
            alert_box_text_fmt("%s", gui_string(GSTR_NET_FAILED));
            ok = false;
        }
    }
    if (!ok) {
        net_session_failed_cleanup();
        return false;
    }
    net_hangup_armed = 0;
    net_session_opened();
    byte_1C6D4A = 1;
    // Copies the part of the record before Players, including the name that the lobby shows as its
    // title. The users box does not need the player entries, as it asks the layer for the names on
    // each frame in the lobby.
    std::memcpy(&nsvc.Session, session, offsetof(NetworkSession, Players));
    return true;
}

// Follows a session opened by hosting or by joining, so both sides enter the lobby through the
// same resets. It must not run after a failed attempt, as it throws away the state of the game
// before.
void netgame_state_enter_5()
{
    switch_net_screen_boxes_to_execute();
    reset_frontend_player_state();
    global_date_new_game_reset();
    init_unkn6_adjustable_variables();
    srm_reset_research();
    init_agents();
    login_control.State = LOGIN_STATE_NETWORK;
    // With both halves at none, a city already held in login_control is logged and, on the host,
    // sent again for this lobby, even if it is the same as in the last one.
    lobby_city = LobbyCitySync{CITY_NONE, CITY_NONE};
    lobby_city_warned = CITY_NONE;
    reset_net_lobby_player_state();
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        player_mission_agents_toggle_reset(plyr);
    LqSyncLog("KRVN: %s: In the lobby of \"%.8s\" as player %d, host %d\n", "netgame_state_enter_5",
        nsvc.Session.Name, (int)LqNetworkPlayerNumber(), (int)net_host_player_no);
}

const char net_no_city_alert_text[] = "CHOOSE THE CITY ON THE WORLD MAP (F2) BEFORE THE START";

TqBool net_city_chosen()
{
    return login_control.City != CITY_NONE && login_control.City < num_cities;
}

// One button with two jobs. Outside a session it opens one and enters the lobby; in the lobby it
// lets the host, once a city is chosen, schedule the start. For other players in the lobby it does
// nothing.
void do_net_INITIATE()
{
    if (nsvc.Service.Type == NetSvc_IPX && !net_service_started) {
        LqWarnLog("KRVN: %s: Cannot init protocol %d - not ready\n", "do_net_INITIATE", (int)nsvc.Service.Type);
        return;
    }
    if (login_control.State == LOGIN_STATE_SINGLE) {
        if (net_unkn_func_32())
            netgame_state_enter_5();
        else
            LqErrorLog("KRVN: %s: Enter NetStarted from Unkn6, %s\n", "do_net_INITIATE", "fail");
        return;
    }
    if (login_control.State != LOGIN_STATE_NETWORK || !net_local_player_hosts_the_game())
        return;
    if (!net_city_chosen()) {
        LqWarnLog("KRVN: %s: Cannot init protocol %d player %d - city not selected\n", "do_net_INITIATE",
            (int)nsvc.Service.Type, (int)LqNetworkPlayerNumber());
        alert_box_text_fmt("%s", net_no_city_alert_text);
        return;
    }
    net_schedule_local_player_reset();
    selected_net_session = 255;
    selected_net_user = 255;
}

// The counterpart with two jobs: in the lobby it leaves, outside it joins. Leaving is scheduled as
// a player action rather than done on the spot, while the selections and captions go back to the
// browsing state at once.
void do_net_groups_LOGON()
{
    if (nsvc.Service.Type == NetSvc_IPX && !net_service_started) {
        LqWarnLog("KRVN: %s: Cannot abort protocol %d - not ready\n", "do_net_groups_LOGON", (int)nsvc.Service.Type);
        return;
    }
    if (login_control.State == LOGIN_STATE_NETWORK) {
        LqSyncLog("KRVN: %s: Leaving the lobby of \"%.8s\"\n", "do_net_groups_LOGON", nsvc.Session.Name);
        net_schedule_local_player_logout();
        selected_net_session = 255;
        selected_net_user = 255;
        switch_net_screen_boxes_to_initiate();
        net_unkn_func_33();
        return;
    }
    NetworkSession *session = nullptr;
    // A serial service has no list to choose from, so it uses entry 0 without looking at the
    // count. On IPX the index is checked against the count, which also refuses 255.
    if (nsvc.Service.Type != NetSvc_IPX)
        session = &unkstruct04_arr[0];
    else if (selected_net_session < net_sessions_count)
        session = &unkstruct04_arr[selected_net_session];
    if (session != nullptr && net_unkn_func_31(session))
        netgame_state_enter_5();
}

void do_unkn8_EJECT()
{
    if (login_control.State != LOGIN_STATE_NETWORK || !net_local_player_hosts_the_game())
        return;
    // Covers 255, no player chosen, as well as a number out of range.
    if (selected_net_user >= PLAYERS_LIMIT)
        return;
    if (selected_net_user == LqNetworkPlayerNumber()) {
        LqWarnLog("KRVN: %s: The host cannot eject itself\n", "do_unkn8_EJECT");
        return;
    }
    net_schedule_player_eject_sync();
}

// --- The drawn page: its widgets, the protocol, groups and users boxes

ScreenBox net_groups_box;
ScreenTextBox net_groups_list_box;
ScreenBox net_users_box;
ScreenBox net_faction_box;
ScreenBox net_team_box;
ScreenBox net_benefits_box;
ScreenBox net_protocol_box;
ScreenBox net_grpaint;
ScreenBox net_comms_box;
ScreenButton net_INITIATE_button;
ScreenButton net_groups_LOGON_button;
ScreenButton unkn8_EJECT_button;
ScreenButton net_SET2_button;
ScreenButton net_SET_button;
ScreenButton net_protocol_select_button;
ScreenButton net_unkn40_button;
ScreenButton net_protocol_option_button;
// 1 while a field is being typed. The IPX offset and the modem number share it, since only one of
// the two fields is shown at a time. net_start_field_edit and net_end_field_edit change edit_flag
// along with it.
u8 net_field_edit_state;
// In modem mode the one place in the protocol box serves two values: 0 shows the telephone number
// field, 1 the button for the serial speed.
u8 net_modem_number_toggle;

namespace {

enum NetScreenStrings : u16 {
    GSTR_NET_USERS_TITLE = 389,
    GSTR_NET_GROUPS_TITLE = 390,
    GSTR_NET_EJECT = 403,
    GSTR_NET_SET = 440,
    GSTR_NET_SERVICE_IPX = 498,
};
enum NetScreenColours : u8 {
    NET_COLOUR_CELL = 56,
    NET_COLOUR_CHOSEN = 87,
    NET_COLOUR_FIELD = 243,
    NET_COLOUR_GLYPH = 174,
};
enum NetScreenSprites : u16 {
    FEICON_TEAM_BASE = 109,
    FEICON_SEPARATOR = 138,
};
// A bit in a box's Flags saying that its fixed parts are already in the background. Assigning
// Flags afresh, as reset_net_screen_boxes_flags does, clears it and so has the fixed parts drawn
// again.
constexpr u16 NET_STATIC_DRAWN = 0x8000;
constexpr s32 NET_USER_NAME_CELL_W = 109;
constexpr s32 NET_USER_TEAM_CELL_W = 15;
constexpr s32 NET_FACTION_CENTRE_X = 171;
// The groups box's field of session names: its lines and the first one's Y.
constexpr s32 NET_GROUPS_ROWS = 8;
constexpr s32 NET_GROUPS_ROWS_Y = 19;

u8 net_initiate_cb(u8 click)
{
    (void)click;
    do_net_INITIATE();
    return 1;
}

u8 net_logon_cb(u8 click)
{
    (void)click;
    do_net_groups_LOGON();
    return 1;
}

u8 net_eject_cb(u8 click)
{
    (void)click;
    // The host's own row is turned down here without a word, so the warning in do_unkn8_EJECT is
    // not logged for such a click.
    if (selected_net_user == LqNetworkPlayerNumber())
        return 0;
    do_unkn8_EJECT();
    return 1;
}

u8 net_set_cb(u8 click)
{
    (void)click;
    return do_net_SET();
}

u8 net_set2_cb(u8 click)
{
    (void)click;
    return do_net_SET2();
}

u8 net_protocol_select_cb(u8 click)
{
    // A nonzero click counts as the right button and steps backwards through the services.
    do_net_protocol_select(click != 0);
    return 1;
}

u8 net_protocol_option_cb(u8 click)
{
    if (net_option_shows_speed)
        do_serial_speed_switch(click != 0);
    else
        do_net_protocol_option(click != 0);
    return 1;
}

u8 net_modem_toggle_cb(u8 click)
{
    (void)click;
    do_net_unkn40();
    return 1;
}

// The flag functions walk these two tables, so a new box or button must be added here to be reset
// and skipped with the rest. net_groups_list_box is of another type and needs flags of its own, so
// it is handled separately.
ScreenBox *const net_boxes[] = {&net_groups_box, &net_users_box, &net_faction_box, &net_team_box, &net_benefits_box,
    &net_protocol_box, &net_grpaint, &net_comms_box};
ScreenButton *const net_buttons[] = {&net_INITIATE_button, &net_groups_LOGON_button, &unkn8_EJECT_button,
    &net_SET2_button, &net_SET_button, &net_protocol_select_button, &net_unkn40_button, &net_protocol_option_button};

void net_box_init(ScreenBox *box, s16 x, s16 y, u16 w, u16 h, ScreenBoxDrawFn content, u16 flags)
{
    init_screen_box(box, x, y, w, h, 6);
    box->Flags |= flags;
    box->SpecialDrawFn = content;
}

void net_button_init(ScreenButton *b, s16 x, s16 y, const char *text, s32 width, ScreenButtonCallback cb)
{
    init_screen_button(b, x, y, text, 6, med2_font_set(), 1, 0);
    // A width of 0 keeps the one that init_screen_button gave the button.
    if (width > 0)
        b->Width = (u16)width;
    b->CallBackFn = cb;
}

// The captions follow the page's state.
void net_captions_sync()
{
    // Called before the buttons are drawn because the text numbers can change between frames. The
    // option button points straight at one of two live buffers, so a new offset or speed written
    // there shows without another call.
    net_INITIATE_button.Text = gui_string(net_initiate_caption);
    net_groups_LOGON_button.Text = gui_string(net_logon_caption);
    net_protocol_select_button.Text = gui_string(net_service_caption);
    net_protocol_option_button.Text = net_option_shows_speed ? net_baudrate_text : net_proto_param_text;
}

// The static part of a box with a title, then the box goes into the
// background; true on the frame it is drawn.
TqBool net_box_static_title(ScreenBox *box, u16 title)
{
    // After a true result the caller adds its other fixed parts and then calls
    // net_box_static_done; without that call the title would be drawn on every frame. The font and
    // text window are left changed, so callers set their own afterwards.
    if (box->Flags & NET_STATIC_DRAWN)
        return false;
    lqFontPtr = med2_font_set();
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    draw_text_purple_list2(0, 1, gui_string(title), 0);
    lqDisplay.DrawFlags = 0;
    return true;
}

// Must come after the last fixed part and before anything that changes from frame to frame,
// because what the box holds at this point is copied to the background and stays there.
void net_box_static_done(ScreenBox *box)
{
    copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
    box->Flags |= NET_STATIC_DRAWN;
}

// A line of text in a box's text window that acts as a row: true when it
// was clicked (the press is consumed).
TqBool net_row_clicked(s32 x1, s32 y, s32 x2, s32 line_h)
{
    // The row is given relative to the text window, so that window must still be the one the text
    // was drawn in. The area reaches 2 pixels above and below the line: with y 19 and a height of
    // 8 it runs from 17 to 29 below the window's top.
    const s32 wx = text_window_x1, wy = text_window_y1;
    if (!lqDisplay.LeftPressed)
        return false;
    if (!mouse_down_over_box_coords(wx + x1, wy + y - 2, wx + x2, wy + y + line_h + 2))
        return false;
    // Neighbouring rows stand a line + 4 apart, so their areas meet. Clearing the press keeps a
    // single click from also being taken by the next row.
    lqDisplay.LeftPressed = 0;
    return true;
}

// A typed field of `letters` letter widths, centred at `y` in the text
// window; true when it was clicked.
TqBool net_typed_field(s32 y, s32 letters, const char *text, TqBool editing)
{
    lqFontPtr = med2_font_set();
    const s32 ww = text_window_x2 - text_window_x1 + 1;
    // Each side has 2 pixels of margin around the text. Five letters of width 8 give a field 44
    // wide, which in a window of 189 starts at 72.
    const s32 fw = letters * my_char_width('0') + 4, fh = my_char_height('0') + 4;
    const s32 fx = (ww - fw) / 2;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    draw_box_purple_list(text_window_x1 + fx, text_window_y1 + y, (u32)fw, (u32)fh, NET_COLOUR_FIELD);
    lqDisplay.DrawFlags = (u16)PDF_HOTSPOT;
    draw_text_purple_list2(fx + 2, y + 2, text, 0);
    lqDisplay.DrawFlags = 0;
    // The cursor stands behind the last letter and blinks: bit 1 of the turn count shows it for
    // two turns and hides it for the next two.
    if (editing && (gameturn & 2))
        draw_text_purple_list2(fx + 2 + my_string_width(text), y + 2, "-", 0);
    // net_row_clicked adds 2 pixels above and below by itself, so the field's own 4 pixels of
    // margin are taken off the height first.
    return net_row_clicked(fx, y, fx + fw - 1, fh - 4);
}

void net_start_field_edit()
{
    net_field_edit_state = 1;
    edit_flag = 1;
    // Keys pressed before the field was clicked would otherwise be read as its first letters.
    reset_buffered_keys();
}

void net_end_field_edit()
{
    net_field_edit_state = 0;
    edit_flag = 0;
}

// Shows the offset field and, once typing is finished, puts the value to use. Until then the
// running service keeps its old offset.
void show_net_protocol_ipx_field()
{
    if (net_typed_field(22, 5, net_proto_param_text, net_field_edit_state) && !net_field_edit_state)
        net_start_field_edit();
    if (!net_field_edit_state)
        return;
    if (!user_read_value(net_proto_param_text, 4, URV_HEX))
        return;
    // The Return that ended the entry is used up here, so that it does not act on something else
    // in the same frame.
    clear_key_pressed(KC_RETURN);
    net_end_field_edit();
    const long offset = std::strtol(net_proto_param_text, nullptr, 16);
    // An empty entry reads as 0 and one above the maximum is brought down to it. The text is then
    // written again from the stored value, so a typed 1F becomes 001F.
    nsvc.Service.IPXSocketOffset = (s16)(offset > (long)NET_IPX_OFFSET_MAX ? (long)NET_IPX_OFFSET_MAX : offset);
    std::snprintf(net_proto_param_text, sizeof(net_proto_param_text), "%04X", (unsigned)nsvc.Service.IPXSocketOffset);
    // The service is stopped before the address changes and started afterwards, so it does not run
    // on with the former offset. If it cannot start, the page moves to COM1 as it does for the
    // option button.
    net_service_stop();
    LqNetworkSetupIPXAddress(nsvc.Service.IPXSocketOffset);
    if (!net_service_restart()) {
        net_service_switch(NetSvc_COM1);
        selected_net_session = 0;
    }
}

// The number is edited in place and needs no restart: it is read when net_serial_prepare dials.
// The limit of 14 digits leaves room in the 20-byte buffer for the end of the string.
void show_net_protocol_modem_number()
{
    if (net_typed_field(22, 15, net_unkn2_text, net_field_edit_state) && !net_field_edit_state)
        net_start_field_edit();
    if (net_field_edit_state && user_read_value(net_unkn2_text, 14, URV_DIGITS)) {
        clear_key_pressed(KC_RETURN);
        net_end_field_edit();
    }
}

// The session list: a text box over the groups box's field whose rows stand
// where the field's eight lines are (from Y 19, a line + 4 apart) and which
// scrolls, with the scroll bar of the other lists, once more sessions are
// known than the field shows. Its frame is the field's own, so it draws none.
void net_groups_list_layout()
{
    ScreenTextBox *box = &net_groups_list_box;
    lqFontPtr = small_med_font_set();
    // The font is set just before because the character height depends on it. This pitch becomes
    // LineHeight, by which show_net_groups_list places its rows, so drawing and scrolling agree.
    const s32 pitch = my_char_height('A') + box->LineSpacing;
    box->X = (s16)(net_groups_box.X + 4);
    box->Y = (s16)(net_groups_box.Y + NET_GROUPS_ROWS_Y - 4);
    box->Width = (u16)(net_groups_box.Width - 8);
    box->LineHeight = (u8)pitch;
    // The text window (the track + 23) holds the field's rows exactly.
    box->ScrollWindowHeight = (s16)(NET_GROUPS_ROWS * pitch - 23);
    // With a pitch of 12 the eight rows need 96 pixels: the scroll height is 96 - 23 = 73 and the
    // box is 104 high.
    box->Height = (u16)(box->ScrollWindowHeight + 31);
}

void net_groups_list_reset()
{
    net_groups_list_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_BkCopied | GBxFlg_NoBkCopy);
    // With the count back at 0, the next call of net_groups_list_count sees a change if there are
    // sessions and sets up the scroll bar anew.
    net_groups_list_box.Lines = 0;
    net_groups_list_box.TextTopLine = 0;
    net_groups_list_box.ScrollBarPos = 0;
}

// The list's lines follow the sessions known (one, the own session, in the
// lobby); a change sizes the scroll bar again as a restarted text does.
void net_groups_list_count(u16 lines)
{
    ScreenTextBox *box = &net_groups_list_box;
    if (box->Lines == lines)
        return;
    box->Lines = lines;
    // An empty list loses its scroll bar and goes back to the top, so that sessions heard later
    // are not shown from an old scroll position.
    if (lines == 0) {
        box->Flags &= (u16)~GBxFlg_TextBoxScrollBar;
        box->TextTopLine = 0;
        box->ScrollBarPos = 0;
        return;
    }
    box->Flags |= (u16)(GBxFlg_TextBoxScrollBar | GBxFlg_AnimRestarted);
}

// The page's layout after creation, from the system menu's geometry.
void net_screen_boxes_layout()
{
    const s32 S = unkn13_SYSTEM_button.X, R = S + unkn13_SYSTEM_button.Width;
    const s32 Wg = lqDisplay.GraphicsScreenWidth, U = Wg - R - S;
    const s32 T = system_screen_shared_header_box.Y + system_screen_shared_header_box.Height;
    const s32 O = (435 - T - net_users_box.Height - net_benefits_box.Height - net_comms_box.Height) / 4;
    net_groups_box.X = (s16)(R + (U - net_groups_box.Width - net_users_box.Width) / 2);
    net_groups_box.Y = (s16)(T + O);
    net_users_box.X = (s16)(Wg - S - net_users_box.Width);
    net_users_box.Y = net_groups_box.Y;
    // The lower row's spare width becomes three gaps. On a screen 640 wide with S 7 and R 204, U
    // is 429 and B is 429 - 73 - 72 - 257 = 27. The gaps are then 9, putting the boxes at 213, 295
    // and 376.
    const s32 B = U - net_faction_box.Width - net_team_box.Width - net_benefits_box.Width;
    const s32 D = net_groups_box.Y + net_groups_box.Height + O;
    net_faction_box.X = (s16)(R + B / 3);
    net_team_box.X = (s16)(R + net_faction_box.Width + 2 * (B / 3));
    net_benefits_box.X = (s16)(Wg - S - net_benefits_box.Width);
    net_faction_box.Y = net_team_box.Y = net_benefits_box.Y = (s16)D;
    net_protocol_box.X = (s16)S;
    // Lines up the bottom of this box with the bottom of the faction box, whatever their heights.
    net_protocol_box.Y = (s16)(D + net_faction_box.Height - net_protocol_box.Height);
    net_grpaint.X = (s16)S;
    net_comms_box.X = (s16)(Wg - S - net_comms_box.Width);
    net_grpaint.Y = net_comms_box.Y = (s16)(D + net_benefits_box.Height + O);
    const s32 pb = net_protocol_box.Y + net_protocol_box.Height;
    net_protocol_select_button.X = (s16)(S + (net_protocol_box.Width - 157) / 2);
    net_protocol_select_button.Y = (s16)(pb - 43);
    net_unkn40_button.X = (s16)(S + (net_protocol_box.Width - 21) / 2);
    net_unkn40_button.Y = (s16)(pb - 43);
    net_protocol_option_button.X = net_protocol_select_button.X;
    net_protocol_option_button.Y = (s16)(pb - 24);
    net_groups_list_layout();
    const s32 gb = net_groups_box.Y + net_groups_box.Height;
    net_INITIATE_button.X = (s16)(net_groups_box.X + 5);
    net_INITIATE_button.Y = (s16)(gb - 42);
    net_groups_LOGON_button.X = (s16)(net_groups_box.X + 5);
    net_groups_LOGON_button.Y = (s16)(gb - 21);
    unkn8_EJECT_button.X = (s16)(net_groups_box.X + net_groups_box.Width - 76);
    unkn8_EJECT_button.Y = (s16)(gb - 21);
    const s32 bb = net_benefits_box.Y + net_benefits_box.Height;
    net_SET2_button.X = net_SET_button.X = (s16)(net_benefits_box.X + net_benefits_box.Width - 71);
    net_SET2_button.Y = (s16)(bb - 52);
    net_SET_button.Y = (s16)(bb - 19);
}

// In modem mode the service button stands 12 pixels left of its place and
// the modem toggle at the button's right end (before the move) - 8.
void net_protocol_buttons_place()
{
    // Worked out from the box on each call and not from the button's present X, so the shift of 12
    // pixels does not add up frame after frame. With a width of 157 the shifted button ends at
    // base + 145 and the toggle starts at base + 149, a gap of 4.
    const s16 base = (s16)(net_protocol_box.X + (net_protocol_box.Width - 157) / 2);
    net_protocol_select_button.X = (s16)(net_serial_uses_modem ? base - 12 : base);
    net_unkn40_button.X = (s16)(base + net_protocol_select_button.Width - 8);
}

// The modem toggle's square-wave glyph.
void net_modem_glyph(const ScreenButton *b)
{
    // Seven points joined by six lines: along the bottom, up, along the top, down, along the
    // bottom and up again. The height is kept at 1 or more for a very low button.
    const s32 x = b->X + 4, y = b->Y + 3, h = b->Height > 8 ? b->Height - 7 : 1;
    const s32 xs[] = {x, x + 3, x + 3, x + 7, x + 7, x + 11, x + 11};
    const s32 ys[] = {y + h, y + h, y, y, y + h, y + h, y};
    for (int i = 0; i + 1 < 7; i++)
        draw_line_purple_list(xs[i], ys[i], xs[i + 1], ys[i + 1], NET_COLOUR_GLYPH);
}

} // namespace

void do_net_unkn40()
{
    net_modem_number_toggle = (u8)!net_modem_number_toggle;
    // Turning to the speed button takes the number field off the page, so typing into it has to
    // end as well; otherwise the keys would stay claimed by a field that is not shown.
    if (net_modem_number_toggle && net_field_edit_state)
        net_end_field_edit();
}

// Builds a session's title from its host's name, so "abc" gives "ABC'S " followed by the city
// text. At most 15 letters are used and the name need not be terminated within its field. An empty
// name returns false, yet dst is still written.
TqBool net_group_name_to_gtext(char *dst, size_t size, const char *name)
{
    char caps[16];
    size_t n = 0;
    // toupper takes the value of an unsigned char, so the cast is needed for letters above 127,
    // which would be negative as a signed char.
    for (; n < 15 && n < NET_SESSION_NAME_LEN && name[n] != '\0'; n++)
        caps[n] = (char)std::toupper((unsigned char)name[n]);
    caps[n] = '\0';
    std::snprintf(dst, size, "%s'S %.27s", caps, gui_string(GSTR_CITY));
    return n > 0;
}

s32 net_faction_text_id(s8 faction)
{
    // 0 stands for no text; the users box then leaves the faction out.
    return (faction >= 0 && faction < NET_FACTIONS_COUNT) ? GSTR_FACTION_FIRST + faction : 0;
}

s32 net_team_sprite_id(u8 team)
{
    // Teams count from 1, so team 1 gives sprite 110. 0 means no team or one out of range, and no
    // sprite is drawn for it.
    return (team >= 1 && team <= NET_TEAM_ROWS) ? FEICON_TEAM_BASE + team : 0;
}

// Brings names and the player mask into line with the session. The mask starts full and loses the
// bit of each player without a name: with only player 1 missing it ends as 0xFD. An empty name is
// how the users box knows a free row.
void refresh_users_in_net_game()
{
    ingame.PlayersMask = 0xFF;
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        char name[NET_PLAYER_NAME_LEN + 1] = {};
        if (LqNetworkPlayerName(name, plyr) == NetR_OK) {
            name[NET_PLAYER_NAME_LEN] = '\0';
            net_player_name_set(plyr, name);
        } else {
            net_player_name_set(plyr, "");
            ingame.PlayersMask &= (u8)~(1u << plyr);
        }
    }
    // The host's chosen player left (logged out, ejected or dropped): the
    // choice, and EJECT with it, goes, so that EJECT never acts on a row the
    // box no longer shows, nor later on a newcomer in that row.
    if (selected_net_user < PLAYERS_LIMIT && net_player_names[selected_net_user][0] == '\0') {
        selected_net_user = 255;
        reset_net_screen_EJECT_flags();
    }
}

// Creates the page's widgets. The positions given here are provisional, since
// net_screen_boxes_layout replaces them, while the sizes of the boxes feed that layout. It
// therefore has to run after the last widget is created.
void init_net_screen_boxes()
{
    net_box_init(&net_groups_box, 213, 72, 171, 155, show_net_groups_box, 0x0300);
    init_screen_text_box(&net_groups_list_box, 217, 87, 163, 101, 6, small_med_font_set(), 1);
    net_groups_list_box.DrawTextFn = show_net_groups_list;
    // Not null: the arrows are hotspots only in a box with a text.
    net_groups_list_box.Text = "";
    net_groups_list_reset();
    net_box_init(&net_users_box, 393, 72, 240, 155, show_net_users_box, 0x0300);
    net_box_init(&net_faction_box, 213, 236, 73, 67, show_net_faction_box, 0);
    net_box_init(&net_team_box, 295, 236, 72, 67, show_net_team_box, 0);
    net_box_init(&net_benefits_box, 376, 236, 257, 67, show_net_benefits_box, 0);
    net_box_init(&net_protocol_box, 7, 252, 197, 51, show_net_protocol_box, 0);
    net_box_init(&net_grpaint, 7, 312, 279, 104, show_net_grpaint, 0);
    net_box_init(&net_comms_box, 295, 312, 336, 104, show_net_comms_box, 0);
    net_button_init(&net_INITIATE_button, 218, 185, gui_string(GSTR_NET_INITIATE), 85, net_initiate_cb);
    net_button_init(&net_groups_LOGON_button, 218, 206, gui_string(GSTR_NET_LOGON), 85, net_logon_cb);
    net_button_init(&unkn8_EJECT_button, 308, 206, gui_string(GSTR_NET_EJECT), 0, net_eject_cb);
    net_button_init(&net_SET2_button, 562, 251, gui_string(GSTR_NET_SET), 0, net_set2_cb);
    net_button_init(&net_SET_button, 562, 284, gui_string(GSTR_NET_SET), 0, net_set_cb);
    net_button_init(&net_protocol_select_button, 37, 256, gui_string(GSTR_NET_SERVICE_IPX), 157, net_protocol_select_cb);
    net_button_init(&net_unkn40_button, 37, 256, "", 21, net_modem_toggle_cb);
    net_button_init(&net_protocol_option_button, 7, 275, net_proto_param_text, 157, net_protocol_option_cb);
    net_screen_boxes_layout();
    net_captions_sync();
}

void reset_net_screen_boxes_flags()
{
    // Assigned, not added, so the mark of the drawn fixed parts goes too and titles and cells are
    // drawn afresh when the page opens.
    for (ScreenBox *b : net_boxes)
        b->Flags = GBxFlg_RestartAnim;
    net_groups_list_reset();
    // A field left half typed is given up: the page opens again with no
    // field being typed, and the socket offset's field shows the offset in
    // use rather than the digits typed so far.
    if (net_field_edit_state) {
        net_field_edit_state = 0;
        std::snprintf(net_proto_param_text, sizeof(net_proto_param_text), "%04X",
            (unsigned)(u16)nsvc.Service.IPXSocketOffset);
    }
}

void set_flag01_net_screen_boxes()
{
    for (ScreenButton *b : net_buttons)
        b->Flags |= GBxFlg_RestartAnim;
}

void reset_net_screen_EJECT_flags()
{
    // refresh_users_in_net_game calls this when the chosen player has gone, so that the button
    // opens anew when a player is next chosen.
    unkn8_EJECT_button.Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_net_screen_boxes()
{
    for (ScreenBox *b : net_boxes)
        b->Flags |= GBxFlg_SkipAnim;
    net_groups_list_box.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton *b : net_buttons)
        b->Flags |= GBxFlg_SkipAnim;
}

u8 show_net_protocol_box(ScreenBox *box)
{
    // This box has no title or cells, so its bare frame goes straight into the background.
    if (!(box->Flags & NET_STATIC_DRAWN))
        net_box_static_done(box);
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    // In the lobby the service can no longer be changed, so the same box shows the game's options
    // instead.
    if (login_control.State == LOGIN_STATE_NETWORK)
        return show_net_game_options(box);
    lqFontPtr = med2_font_set();
    const u16 type = nsvc.Service.Type;
    net_captions_sync();
    net_protocol_buttons_place();
    if (type == NetSvc_IPX) {
        show_net_protocol_ipx_field();
    } else if (net_serial_uses_modem) {
        if (net_unkn40_button.DrawFn(&net_unkn40_button) == GBXR_OPEN)
            net_modem_glyph(&net_unkn40_button);
        // The number field places itself by the text window, which drawing the toggle may have
        // changed, so it is set again.
        my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
        if (!net_modem_number_toggle)
            show_net_protocol_modem_number();
        else
            net_protocol_option_button.DrawFn(&net_protocol_option_button);
    } else {
        net_protocol_option_button.DrawFn(&net_protocol_option_button);
    }
    net_protocol_select_button.DrawFn(&net_protocol_select_button);
    return 1;
}

u8 show_net_groups_box(ScreenBox *box)
{
    if (net_box_static_title(box, GSTR_NET_GROUPS_TITLE)) {
        lqFontPtr = small_med_font_set();
        lqDisplay.DrawFlags = DRAW_TRANS1;
        // The rows stand a line + 4 apart, so eight take 8 lines + 32 pixels. The field adds 2 and
        // starts one pixel above the first row, which leaves one pixel over at either end.
        draw_box_purple_list(box->X + 4, box->Y + 18, (u32)(box->Width - 8),
            (u32)(NET_GROUPS_ROWS * my_char_height('A') + 34), NET_COLOUR_CELL);
        lqDisplay.DrawFlags = 0;
        net_box_static_done(box);
    }
    // The lobby shows its own session as a single line and IPX the sessions heard; a serial
    // service has nothing to list.
    u16 lines = 0;
    if (login_control.State == LOGIN_STATE_NETWORK)
        lines = 1;
    else if (nsvc.Service.Type == NetSvc_IPX)
        lines = net_sessions_count;
    net_groups_list_count(lines);
    net_groups_list_box.DrawFn(&net_groups_list_box);
    lqDisplay.DrawFlags = 0;
    net_captions_sync();
    const TqBool lobby = login_control.State == LOGIN_STATE_NETWORK;
    // Outside the lobby anyone may open a session. Within it the first button and EJECT are the
    // host's, EJECT only with a player chosen, and the others are left with the button for
    // leaving.
    if (!lobby || net_local_player_hosts_the_game()) {
        net_INITIATE_button.DrawFn(&net_INITIATE_button);
        if (lobby && selected_net_user < PLAYERS_LIMIT)
            unkn8_EJECT_button.DrawFn(&unkn8_EJECT_button);
    }
    if (lobby || selected_net_session != 255)
        net_groups_LOGON_button.DrawFn(&net_groups_LOGON_button);
    return 1;
}

u8 show_net_groups_list(ScreenTextBox *box)
{
    lqFontPtr = small_med_font_set();
    const s32 line_h = my_char_height('A'), pitch = box->LineHeight;
    const s32 window_w = text_window_x2 - text_window_x1 + 1;
    char text[64];
    if (login_control.State == LOGIN_STATE_NETWORK) {
        net_group_name_to_gtext(text, sizeof(text), nsvc.Session.Name);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 0, loctext_to_gtext(text), 0);
    } else if (nsvc.Service.Type == NetSvc_IPX) {
        for (s32 row = 0; row < NET_GROUPS_ROWS; row++) {
            // List lines and session numbers are the same thing, so with two lines scrolled away
            // the fourth visible row is session 5.
            const s32 i = box->TextTopLine + row;
            if (i >= net_sessions_count)
                break;
            const s32 y = row * pitch;
            net_group_name_to_gtext(text, sizeof(text), unkstruct04_arr[i].Name);
            const TqBool chosen = selected_net_session == i;
            lqDisplay.DrawFlags = (u16)((u16)TXTDF_ALIGN_CENTRE | (u16)PDF_HOTSPOT | (chosen ? TXTDF_ONE_COLOUR : 0));
            lqDisplay.DrawColour = NET_COLOUR_CHOSEN;
            draw_text_purple_list2(0, y, loctext_to_gtext(text), 0);
            // Clicking the chosen row again gives up the choice. On IPX net_unkn_func_30 runs
            // later in the same frame and then chooses the first session.
            if (net_row_clicked(0, y, window_w - 1, line_h))
                selected_net_session = chosen ? 255 : (u8)i;
        }
    }
    lqDisplay.DrawFlags = 0;
    // Never done: the rows change with the sessions and the choice.
    return 0;
}

u8 show_net_users_box(ScreenBox *box)
{
    const TqBool lobby = login_control.State == LOGIN_STATE_NETWORK;
    // Done before the rows are drawn, so a player who has left is gone from this frame and is no
    // longer the chosen one.
    if (lobby)
        refresh_users_in_net_game();
    lqFontPtr = small_med_font_set();
    const s32 line_h = my_char_height('A'), pitch = line_h + 4, top = 19;
    const TqSpriteSet *icons = fe_icons_sprites_set();
    if (net_box_static_title(box, GSTR_NET_USERS_TITLE)) {
        const TqSprite *sep = icons != nullptr ? sprite_set_entry(icons, FEICON_SEPARATOR) : nullptr;
        for (s32 r = 0; r < PLAYERS_LIMIT; r++) {
            const s32 y = box->Y + top + r * pitch - 1;
            lqDisplay.DrawFlags = DRAW_TRANS1;
            draw_box_purple_list(box->X + 4, y, NET_USER_NAME_CELL_W, (u32)(line_h + 2), NET_COLOUR_CELL);
            draw_box_purple_list(box->X + box->Width - 4 - NET_USER_TEAM_CELL_W, y, NET_USER_TEAM_CELL_W,
                (u32)(line_h + 2), NET_COLOUR_CELL);
            lqDisplay.DrawFlags = 0;
            if (sep != nullptr)
                draw_sprite_purple_list(box->X + 4 + NET_USER_NAME_CELL_W, y, sep);
        }
        net_box_static_done(box);
    }
    lqFontPtr = small_med_font_set();
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        // The row belongs to the player number, so a free number leaves a gap instead of moving
        // the others up. With a line height of 8, player 3 stands at 19 + 3 * 12 = 55.
        const s32 y = top + plyr * pitch;
        const char *name = nullptr;
        char session_user[NET_PLAYER_NAME_LEN + 1];
        if (lobby) {
            if (net_player_names[plyr][0] == '\0')
                continue;
            name = net_player_names[plyr];
        } else if (selected_net_session < net_sessions_count && nsvc.Service.Type == NetSvc_IPX) {
            const NetworkSession *s = &unkstruct04_arr[selected_net_session];
            // The name may fill its field with no terminator, so it is copied to a buffer one byte
            // longer and ended there.
            std::memcpy(session_user, s->Players[plyr].Name, NET_PLAYER_NAME_LEN);
            session_user[NET_PLAYER_NAME_LEN] = '\0';
            if (session_user[0] == '\0')
                continue;
            name = loctext_to_gtext(session_user);
        } else {
            continue;
        }
        const TqBool chosen = lobby && selected_net_user == plyr;
        const TqBool host = lobby && net_local_player_hosts_the_game();
        my_set_text_window((u16)(box->X + 4), (u16)box->Y, 110, box->Height);
        lqDisplay.DrawFlags = (u16)((u16)TXTDF_ALIGN_CENTRE | (host ? (u16)PDF_HOTSPOT : 0) | (chosen ? TXTDF_ONE_COLOUR : 0));
        lqDisplay.DrawColour = NET_COLOUR_CHOSEN;
        draw_text_purple_list2(0, y, name, 0);
        // Only the host can choose a player, as the choice serves EJECT alone. A click on the
        // chosen row takes the choice back.
        if (host && net_row_clicked(0, y, 109, line_h))
            selected_net_user = chosen ? 255 : plyr;
        // Factions and teams are shown for lobby players only; a session merely heard gives names.
        if (!lobby)
            continue;
        const s32 text_id = net_faction_text_id(group_factions[plyr]);
        if (text_id != 0) {
            my_set_text_window((u16)(box->X + NET_FACTION_CENTRE_X - 50), (u16)box->Y, 100, box->Height);
            lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
            draw_text_purple_list2(0, y, gui_string(text_id), 0);
        }
        const s32 spr_id = net_team_sprite_id(net_player_teams[plyr]);
        const TqSprite *spr = (spr_id != 0 && icons != nullptr) ? sprite_set_entry(icons, (u32)spr_id) : nullptr;
        lqDisplay.DrawFlags = 0;
        if (spr != nullptr)
            draw_sprite_purple_list(box->X + box->Width - 4 - NET_USER_TEAM_CELL_W + 2, box->Y + y, spr);
    }
    lqDisplay.DrawFlags = 0;
    return 1;
}

// One frame of the network page; the result is the login state.
u8 show_netgame_unkn_case1()
{
    // Until init_net_screen_boxes has run there is nothing to draw, and calling through the boxes'
    // DrawFn would crash.
    if (net_groups_box.DrawFn == nullptr)
        return login_control.State;
    // False comes on the one frame whose IPX start failed. The next call gets past this and draws
    // the page with COM1 chosen.
    if (!net_screen_autostart())
        return login_control.State;
    if (page_skip_key_pressed() || (game_projector_speed && (net_groups_box.Flags & GBxFlg_RestartAnim)))
        skip_flashy_draw_net_screen_boxes();
    for (ScreenBox *b : {&net_protocol_box, &net_groups_box, &net_users_box, &net_faction_box, &net_team_box,
             &net_benefits_box, &net_comms_box, &net_grpaint})
        b->DrawFn(b);
    u8 result = login_control.State;
    // The list is kept up only while browsing on IPX. On a serial service the count is 0, so this
    // call would turn the selection of 0 into none and take LOGON away.
    if (login_control.State == LOGIN_STATE_SINGLE && nsvc.Service.Type == NetSvc_IPX)
        result = (u8)net_unkn_func_30();
    // The lobby's city as this machine has it, once per change. The host's
    // choice (on the world map) goes to the others in a city record, sent
    // when no other action waits in the local record but a move of the pen,
    // which the pointer resting on the canvas asks for every frame.
    const u8 city = login_control.State == LOGIN_STATE_NETWORK && net_city_chosen() ? login_control.City : (u8)CITY_NONE;
    if (city != lobby_city.Logged && city != CITY_NONE)
        LqSyncLog("KRVN: %s: Lobby city %d \"%s\"\n", "show_netgame_unkn_case1", (int)city, city_full_name(city));
    lobby_city.Logged = city;
    if (city == CITY_NONE) {
        // With no valid city the record of what was sent is dropped, so choosing the same city
        // again later sends it again.
        lobby_city.Sent = CITY_NONE;
    } else if (city != lobby_city.Sent && net_local_player_hosts_the_game() &&
               (net_player_no_action_scheduled(net_local_player_record_no()) ||
                   net_player_action_is(net_local_player_record_no(), NPAct_GRPAINT_OP2))) {
        net_schedule_player_city_choice_sync();
        lobby_city.Sent = city;
    }
    return result;
}
