// The network game page of the system menu: the service choice with its
// parameter and the list of sessions announced on IPX.
#include "fenet.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "control.h"
#include "fetext.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqtime.h"
#include "menus.h"
#include "netplayer.h"

NetScreenService nsvc;
u8 net_serial_uses_modem;
char net_proto_param_text[NET_PROTO_PARAM_TEXT_SIZE] = "0000";
s32 unkn_rate = 19200;
char net_baudrate_text[NET_BAUDRATE_TEXT_SIZE] = "19200";
// The modem telephone number, set when the front end starts.
char net_unkn2_text[20];
u8 net_autostart_done;
u16 net_service_caption = 498;
u8 net_option_shows_speed;

NetworkSession unkstruct04_arr[NET_SESSIONS_MAX];
u8 net_sessions_count;
s64 sessionlist_last_update[NET_SESSIONS_MAX];
// 255 for none.
u8 selected_net_user = 255;
u8 selected_net_session = 255;

const s32 serial_speeds[NET_SERIAL_SPEEDS_COUNT] = {9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};

s64 net_screen_clock()
{
    if (net_ctx != nullptr && net_ctx->TimerClock != nullptr)
        return net_ctx->TimerClock();
    return LqTimerClock();
}

// --- Service choice

TqBool net_service_restart()
{
    net_sessionlist_clear();
    net_player_names_clear();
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
    if (net_service_started)
        LqNetworkReset();
    net_service_started = 0;
}

void net_service_gui_switch()
{
    const u16 type = nsvc.Service.Type;
    net_option_shows_speed = (type >= NetSvc_COM1 && type <= NetSvc_COM4) ? 1 : 0;
    net_service_caption = (u16)((net_serial_uses_modem ? 617 : 497) + type);
}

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
                type--;
            }
        } else {
            net_serial_uses_modem = modem_is_configured ? 1 : 0;
            type = NetSvc_COM4;
        }
    }
    net_service_switch(type);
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
    if (!net_service_restart())
        net_service_fall_back_to_com1();
}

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

void net_screen_autostart()
{
    if (net_autostart_done)
        return;
    net_autostart_done = 1;
    nsvc.Service.GameId = NET_GAME_ID;
    nsvc.Service.IPXSocketOffset = 0;
    net_service_switch(NetSvc_IPX);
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
    NetworkSession heard{};
    if (LqNetworkSessionList(&heard, 1) == 1)
        net_sessionlist_take(&heard, net_screen_clock());
}

void net_sessionlist_remove_old()
{
    const s64 now = net_screen_clock();
    u8 i = 0;
    while (i < net_sessions_count) {
        if (now - sessionlist_last_update[i] > NET_SESSION_SILENT_MS)
            net_sessionlist_remove(i);
        else
            i++;
    }
}

s32 net_unkn_func_30()
{
    net_sessionlist_update_latest_one();
    net_sessionlist_remove_old();
    // A selection past the shortened list's end is none.
    if (selected_net_session != 255 && selected_net_session >= net_sessions_count)
        selected_net_session = 255;
    if (net_sessions_count == 0)
        selected_net_session = 255;
    else if (selected_net_session == 255)
        selected_net_session = 0;
    return login_control.State;
}
