// The network game page of the system menu: the service choice with its
// parameter and the list of sessions announced on IPX.
#include "fenet.h"

#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstring>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "fetext.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqtime.h"
#include "menus.h"
#include "mission.h"
#include "options.h"
#include "netplayer.h"

// Holds the chosen service and the session being played. Service.Type keeps its value when the
// service stops, so the page can show and later restart the choice.
NetScreenService nsvc;
u8 net_serial_uses_modem;
char net_proto_param_text[NET_PROTO_PARAM_TEXT_SIZE] = "0000";
// The speed as a number for the network library; net_baudrate_text is the same value for display,
// and do_serial_speed_switch rewrites both together.
s32 unkn_rate = 19200;
char net_baudrate_text[NET_BAUDRATE_TEXT_SIZE] = "19200";
// The modem telephone number, set when the front end starts.
char net_unkn2_text[20];
u8 net_autostart_done;
u16 net_service_caption = 498;
u8 net_option_shows_speed;

// Entry i here and entry i of sessionlist_last_update belong together. The entries in use are
// packed at 0 to net_sessions_count - 1, so code that moves one must move the other.
NetworkSession unkstruct04_arr[NET_SESSIONS_MAX];
u8 net_sessions_count;
s64 sessionlist_last_update[NET_SESSIONS_MAX];
// 255 for none.
u8 selected_net_user = 255;
u8 selected_net_session = 255;

const s32 serial_speeds[NET_SERIAL_SPEEDS_COUNT] = {9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};

// Prefers the clock of the network context when there is one. The session list both stamps and
// ages its entries through this function, so the two times can be subtracted.
s64 net_screen_clock()
{
    if (net_ctx != nullptr && net_ctx->TimerClock != nullptr)
        return net_ctx->TimerClock();
    return LqTimerClock();
}

// --- Service choice

TqBool net_service_restart()
{
    // Sessions and names heard through the earlier start are dropped before the new one, whether
    // or not it succeeds.
    net_sessionlist_clear();
    net_player_names_clear();
    // On failure the alert is already raised and Service.Type is left as it was; choosing another
    // service is up to the caller.
    if (LqNetworkServiceStart(&nsvc.Service) != NetR_OK) {
        net_service_started = 0;
        LqErrorLog("KRVN: %s: Failed on LqNetworkServiceStart\n", "net_service_restart");
        alert_box_text_fmt("%s", gui_string(568));
        return false;
    }
    net_service_started = 1;
    return true;
}

void net_service_stop()
{
    // The library is reset only after a successful start, so a second call in a row changes
    // nothing.
    if (net_service_started)
        LqNetworkReset();
    net_service_started = 0;
}

void net_service_gui_switch()
{
    const u16 type = nsvc.Service.Type;
    net_option_shows_speed = (type >= NetSvc_COM1 && type <= NetSvc_COM4) ? 1 : 0;
    // The caption texts lie in the order of the service types, in two runs: type 2 gives text 499,
    // or 619 through a modem.
    net_service_caption = (u16)((net_serial_uses_modem ? 617 : 497) + type);
}

// Only records the choice and its captions. It neither stops the old service nor starts the new
// one, so callers stop first and restart afterwards where needed.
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
    selected_net_session = 0;
}

// Steps through a ring: IPX, the four COM ports directly, then the four again through a modem if
// one is configured, and back to IPX. A nonzero `right` walks it backwards. The stepping by one
// relies on the service numbers being consecutive, with IPX just before COM1.
void do_net_protocol_select(u8 right)
{
    // Done first, while Service.Type still names the service that is running.
    net_service_stop();
    u16 type = nsvc.Service.Type;
    if (!right) {
        if (type >= NetSvc_IPX && type < NetSvc_COM4) {
            type++;
        } else if (!net_serial_uses_modem && modem_is_configured) {
            // The second pass over the ports begins: the type goes back to COM1 and only the modem
            // flag tells the passes apart.
            net_serial_uses_modem = 1;
            type = NetSvc_COM1;
        } else {
            net_serial_uses_modem = 0;
            type = NetSvc_IPX;
        }
    } else {
        if (type >= NetSvc_COM1 && type <= NetSvc_COM4) {
            // Backwards from the first modem port leads to the last direct port, not to IPX.
            if (type == NetSvc_COM1 && net_serial_uses_modem) {
                net_serial_uses_modem = 0;
                type = NetSvc_COM4;
            } else {
                type--;
            }
        } else {
            net_serial_uses_modem = modem_is_configured ? 1 : 0;
            type = NetSvc_COM4;
        }
    }
    net_service_switch(type);
    // Only IPX is started at once, since its sessions have to be heard for the list. A serial port
    // stays stopped until hosting or joining calls net_serial_prepare.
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
    // Control wins when both keys are held.
    const s32 step = (lqShift & KMod_CONTROL) ? 256 : (lqShift & KMod_SHIFT) ? 16 : 1;
    s32 offset = nsvc.Service.IPXSocketOffset;
    if (!right) {
        offset += step;
        // Passing either end lands exactly on the other end and the remainder is dropped: 5 less a
        // step of 16 gives NET_IPX_OFFSET_MAX, not a value 11 below the end.
        if (offset > NET_IPX_OFFSET_MAX)
            offset = 0;
    } else {
        offset -= step;
        if (offset < 0)
            offset = NET_IPX_OFFSET_MAX;
    }
    nsvc.Service.IPXSocketOffset = (s16)offset;
    // Shown as four hexadecimal digits, so an offset of 26 reads 001A.
    std::snprintf(net_proto_param_text, sizeof(net_proto_param_text), "%04X", (unsigned)offset);
    // The service was stopped above, so the new offset takes effect with this start, which also
    // empties the list of sessions heard at the old one.
    if (!net_service_restart())
        net_service_fall_back_to_com1();
}

s32 serial_speeds_idx(s32 speed)
{
    for (s32 i = 0; i < NET_SERIAL_SPEEDS_COUNT; i++) {
        if (serial_speeds[i] == speed)
            return i;
    }
    // A speed missing from the table counts as the first entry, 9600.
    return 0;
}

void do_serial_speed_switch(u8 right)
{
    s32 i = serial_speeds_idx(unkn_rate);
    // Both directions wrap. Adding the count before taking 1 away keeps the backward step from
    // index 0 at the last entry instead of -1.
    if (!right)
        i = (i + 1) % NET_SERIAL_SPEEDS_COUNT;
    else
        i = (i + NET_SERIAL_SPEEDS_COUNT - 1) % NET_SERIAL_SPEEDS_COUNT;
    unkn_rate = serial_speeds[i];
    std::snprintf(net_baudrate_text, sizeof(net_baudrate_text), "%d", (int)unkn_rate);
}

void net_screen_autostart()
{
    if (net_autostart_done)
        return;
    // Set before the attempt, so a failed start is not tried again on a later call.
    net_autostart_done = 1;
    nsvc.Service.GameId = NET_GAME_ID;
    nsvc.Service.IPXSocketOffset = 0;
    net_service_switch(NetSvc_IPX);
    // The failure falls back to COM1, which is only selected here and not started.
    if (!net_service_restart())
        net_service_switch(NetSvc_COM1);
}

// --- Session list

void net_sessionlist_clear()
{
    std::memset(unkstruct04_arr, 0, sizeof(unkstruct04_arr));
    std::memset(sessionlist_last_update, 0, sizeof(sessionlist_last_update));
    net_sessions_count = 0;
}

void net_sessionlist_remove(u8 index)
{
    if (index >= net_sessions_count)
        return;
    const u8 last = (u8)(net_sessions_count - 1);
    // The later entries move down one place in both arrays, which keeps their order. Removing 1 of
    // 4 entries moves 2 and 3 down and clears slot 3.
    for (u8 i = index; i < last; i++) {
        unkstruct04_arr[i] = unkstruct04_arr[i + 1];
        sessionlist_last_update[i] = sessionlist_last_update[i + 1];
    }
    std::memset(&unkstruct04_arr[last], 0, sizeof(unkstruct04_arr[last]));
    sessionlist_last_update[last] = 0;
    net_sessions_count = last;
}

void net_sessionlist_take(const NetworkSession *rec, s64 now)
{
    // Works on a copy, because the caller's record is const and the name has to be terminated
    // before it is compared.
    NetworkSession heard = *rec;
    // Names from the network need not end within their field.
    heard.Name[sizeof(heard.Name) - 1] = '\0';
    u8 i;
    // The name alone identifies a session: a repeated announcement overwrites its entry and renews
    // its time, while a new name is appended, or dropped when the list is full.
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
    NetworkSession heard{};
    // Asks for a single record, so one call takes in at most one announcement.
    if (LqNetworkSessionList(&heard, 1) == 1)
        net_sessionlist_take(&heard, net_screen_clock());
}

void net_sessionlist_remove_old()
{
    const s64 now = net_screen_clock();
    u8 i = 0;
    while (i < net_sessions_count) {
        // The index stays put after a removal, because the next entry has just moved into this
        // place; stepping on would skip it.
        if (now - sessionlist_last_update[i] > NET_SESSION_SILENT_MS)
            net_sessionlist_remove(i);
        else
            i++;
    }
}

// Takes in news first, then drops silent sessions, and only then corrects the selection against
// the final count. The return value is the login state.
s32 net_unkn_func_30()
{
    net_sessionlist_update_latest_one();
    net_sessionlist_remove_old();
    // A selection past the shortened list's end is none.
    if (selected_net_session != 255 && selected_net_session >= net_sessions_count)
        selected_net_session = 255;
    // After this an empty list has no selection, and a list with entries has one: the first, if
    // nothing was selected.
    if (net_sessions_count == 0)
        selected_net_session = 255;
    else if (selected_net_session == 255)
        selected_net_session = 0;
    return login_control.State;
}

// --- Hosting, joining and the lobby's session buttons

u16 net_initiate_caption = 385;
u16 net_logon_caption = 386;
// A modem call is up and must be hung up when the session fails.
static u8 net_hangup_armed;

void switch_net_screen_boxes_to_initiate()
{
    net_initiate_caption = 385;
    net_logon_caption = 386;
}

// Swaps both captions to those used inside a session. The second one differs when the connection
// runs through a modem.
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
    // A name too long for the buffer is cut to size - 1 characters, so the terminator below fits.
    // The size must not be 0.
    const size_t n = strnlen(login_name, size - 1);
    std::memcpy(dst, login_name, n);
    dst[n] = '\0';
}

// A serial service is started at the chosen speed; through a modem the
// modem is set up and dials (or answers). False on failure, with the alert.
static TqBool net_serial_prepare(const char *func, TqBool answer)
{
    // Choosing a serial port in do_net_protocol_select leaves it stopped, so it is started here,
    // before the speed can be set.
    if (!net_service_restart())
        return false;
    LqNetworkSetBaud(unkn_rate);
    players[local_player_no].DoubleMode = 0;
    // A direct cable needs nothing more; the rest is the modem's setup and call.
    if (!net_serial_uses_modem)
        return true;
    if (LqNetworkInit() != 1) {
        LqErrorLog("KRVN: %s: Failed on LqNetworkInit\n", func);
        alert_box_text_fmt("%s", gui_string(579));
        return false;
    }
    const s32 ret = answer ? LqNetworkAnswer() : LqNetworkDial(net_unkn2_text);
    switch (ret) {
    case 1:
        net_hangup_armed = 1;
        return true;
    case 4:
    case 5:
    case 6:
    case -7:
    case -1:
        // These results fail as well, but arm the hang-up so that net_session_failed_cleanup ends
        // the call. Result 7 fails without it.
        net_hangup_armed = 1;
        [[fallthrough]];
    case 7:
        LqErrorLog(answer ? "KRVN: %s: Failed on LqNetworkAnswer, ret=%d\n" : "KRVN: %s: Failed on LqNetworkDial, ret=%d\n",
            func, (int)ret);
        alert_box_text_fmt("%s", gui_string(579));
        return false;
    default:
        return true;
    }
}

static void net_session_failed_cleanup()
{
    // Disarmed once used, so the same call is not hung up twice.
    if (net_hangup_armed) {
        LqNetworkHangUp();
        net_hangup_armed = 0;
    }
    // A serial service is stopped, and the next attempt starts it anew. A running IPX service is
    // left alone, so the page goes on listing sessions; one that is not running gives way to COM1.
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
    // The library's numbers are range-checked before being narrowed to a byte; a value outside the
    // range becomes 0.
    net_host_player_no = (host >= 0 && host < PLAYERS_LIMIT) ? (u8)host : 0;
    net_players_num = (num >= 0 && num <= PLAYERS_LIMIT) ? (u8)num : 0;
    selected_net_session = 255;
    selected_net_user = 255;
    if (!net_service_serves_many_clients())
        players[local_player_no].DoubleMode = 0;
    load_missions(99);
    net_players_all_set_no_action();
}

// The session is named after the local player, shortened to the session's name field if need be.
s32 net_sessions_init()
{
    std::memset(nsvc.Session.Name, 0, sizeof(nsvc.Session.Name));
    char name[NET_PLAYER_NAME_LEN];
    net_local_name(name, sizeof(name));
    // Copies no terminator: the cleared field and the one byte held back provide it.
    std::memcpy(nsvc.Session.Name, name, strnlen(name, sizeof(nsvc.Session.Name) - 1));
    nsvc.Session.MaxPlayers = PLAYERS_LIMIT;
    nsvc.Session.HostPlayerNo = 0;
    return LqNetworkSessionCreate(&nsvc.Session, name);
}

// Hosts a session: prepares the line if the service is serial, creates the session, then sets the
// shared state. Every failure after the first check goes through the same cleanup.
TqBool net_unkn_func_32()
{
    if (LqNetworkSessionActive()) {
        LqErrorLog("KRVN: %s: Already have active session\n", "net_unkn_func_32");
        return false;
    }
    // A mark left by an earlier attempt must not make this one hang up.
    net_hangup_armed = 0;
    TqBool ok = true;
    if (net_service_is_serial())
        ok = net_serial_prepare("net_unkn_func_32", false);
    if (ok && net_sessions_init() != NetR_OK) {
        LqErrorLog("KRVN: %s: Failed on LqNetworkSessionCreate\n", "net_unkn_func_32");
        alert_box_text_fmt("%s", gui_string(579));
        ok = false;
    }
    if (!ok) {
        net_session_failed_cleanup();
        return false;
    }
    // The session now uses the call, so it is no longer something to hang up on failure.
    net_hangup_armed = 0;
    net_session_opened();
    return true;
}

// Joins the given session. Over a modem the joining side answers, while the host in
// net_unkn_func_32 dials.
TqBool net_unkn_func_31(NetworkSession *session)
{
    net_hangup_armed = 0;
    TqBool ok = true;
    if (net_service_is_serial())
        ok = net_serial_prepare("net_unkn_func_31", true);
    if (ok) {
        // Must follow net_serial_prepare: its restart clears the session list, and for a serial
        // service `session` points into that list.
        session->MaxPlayers = PLAYERS_LIMIT;
        char name[NET_PLAYER_NAME_LEN];
        net_local_name(name, sizeof(name));
        if (LqNetworkSessionJoin(session, name) != NetR_OK) {
            LqErrorLog("KRVN: %s: Failed on LqNetworkSessionJoin\n", "net_unkn_func_31");
            alert_box_text_fmt("%s", gui_string(579));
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
    // Copies only the fields that lie before Players, leaving the player records in nsvc.Session
    // as they are.
    std::memcpy(&nsvc.Session, session, offsetof(NetworkSession, Players));
    return true;
}

// Runs on the host and on a joining machine alike, after net_session_opened has set up the player
// numbers that the log line reports.
void netgame_state_enter_5()
{
    switch_net_screen_boxes_to_execute();
    reset_frontend_player_state();
    global_date_new_game_reset();
    init_unkn6_adjustable_variables();
    srm_reset_research();
    init_agents();
    login_control.State = LOGIN_STATE_NETWORK;
    // Covers all player slots, not just those taken at this moment.
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        player_mission_agents_toggle_reset(plyr);
    LqSyncLog("KRVN: %s: In the lobby of \"%.8s\" as player %d, host %d\n", "netgame_state_enter_5",
        nsvc.Session.Name, (int)LqNetworkPlayerNumber(), (int)net_host_player_no);
}

TqBool net_city_chosen()
{
    return login_control.City != CITY_NONE && login_control.City < num_cities;
}

// The button has two uses, told apart by the login state: outside a session it hosts one, inside
// one it lets the host go ahead once a city is chosen.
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
        return;
    }
    net_schedule_local_player_reset();
    selected_net_session = 255;
    selected_net_user = 255;
}

// Leaves the session when in one, otherwise joins the selected one.
void do_net_groups_LOGON()
{
    if (nsvc.Service.Type == NetSvc_IPX && !net_service_started) {
        LqWarnLog("KRVN: %s: Cannot abort protocol %d - not ready\n", "do_net_groups_LOGON", (int)nsvc.Service.Type);
        return;
    }
    if (login_control.State == LOGIN_STATE_NETWORK) {
        net_schedule_local_player_logout();
        selected_net_session = 255;
        selected_net_user = 255;
        switch_net_screen_boxes_to_initiate();
        net_unkn_func_33();
        return;
    }
    NetworkSession *session = nullptr;
    // A serial link has no list to choose from, so the first slot serves as its record. For IPX a
    // selection of 255 fails the test below and nothing is joined.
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
    // Also catches 255, the mark for no selected player.
    if (selected_net_user >= PLAYERS_LIMIT)
        return;
    if (selected_net_user == LqNetworkPlayerNumber()) {
        LqWarnLog("KRVN: %s: The host cannot eject itself\n", "do_unkn8_EJECT");
        return;
    }
    net_schedule_player_eject_sync();
}
