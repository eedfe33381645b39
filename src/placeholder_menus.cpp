// Stand-in for the front-end pages still to be written: they show nothing.
#include "menus.h"

#include <cstdio>
#include <cstring>

#include "dirs.h"
#include "display.h"
#include "game_sprts.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "mydraw.h"
#include "fetext.h"
#include "guiboxes.h"
#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "mission.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "femain.h"
#include "femail.h"
#include "control.h"
#include "keyboard.h"
#include "lqtime.h"
#include "netplayer.h"
#include "network.h"
#include "options.h"


// The network page and its widget family: nothing yet.
void init_net_screen_boxes() {}
void reset_net_screen_boxes_flags() {}
void set_flag01_net_screen_boxes() {}

// --- The system menu's NETWORK sub-screen, a stand-in until the network pages
// are written: it draws nothing and does the least that a network game needs.
// It starts IPX, listens to the session announcements for two seconds, joins
// the session named by "-s" or creates it when none is heard, with the login
// name (from "-u") as the player name. A failed join or create listens again,
// a few rounds at most, then the main page comes back with one log line. In
// the lobby the menu loop exchanges the lobby records every frame; the host
// starts the game once two players are in, and the hand-over plays the
// campaign's first mission. Escape leaves the session for the main page.
namespace {

enum NetStandInStep : u8 {
    NSI_START = 0,
    NSI_LISTING,
    NSI_LOBBY,
};

enum NetStandInLimits {
    NSI_GAME_ID = 53596,
    NSI_LIST_MS = 2000,
    NSI_ROUNDS_MAX = 4,
    // Frames the host waits with two players in before it starts the game,
    // so that the joiner has taken the host's lobby data first.
    NSI_START_FRAMES = 8,
};

struct NetStandIn {
    u8 Step;
    u8 Round;
    u8 StartScheduled;
    u8 OffsetKept;
    s16 IPXSocketOffset;  // the one "-I" gave; a service start overwrites the layer's
    u16 FramesWithPeers;
    s64 ListUntil;
};
NetStandIn net_standin;

// A name cut to its field, always terminated.
void net_standin_copy_name(char *dst, size_t size, const char *src)
{
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void net_standin_player_name(char *dst, size_t size)
{
    net_standin_copy_name(dst, size, login_name[0] != '\0' ? login_name : user_name);
}

void net_standin_to_main_page()
{
    if (net_service_started) {
        LqNetworkReset();
        net_service_started = 0;
    }
    net_standin.Step = NSI_START;
    net_standin.Round = 0;
    login_control.State = LOGIN_STATE_SINGLE;
    game_system_screen = SYSSCR_NONE;
    screentype = ST_MAIN;
    reload_background_flag = 1;
    // The Escape that left must not reach the main page's QUIT.
    clear_key_pressed(KC_ESCAPE);
    lqKeyOn[KC_ESCAPE] = 0;
}

TqBool net_standin_start_service()
{
    if (!net_standin.OffsetKept) {
        net_standin.IPXSocketOffset = net_ctx->Service.IPXSocketOffset;
        net_standin.OffsetKept = 1;
    }
    if (net_service_started)
        LqNetworkReset();
    net_service_started = 0;
    net_player_names_clear();
    NetworkService svc{};
    svc.GameId = NSI_GAME_ID;
    svc.Type = NetSvc_IPX;
    svc.Kind = 2;
    svc.IPXSocketOffset = net_standin.IPXSocketOffset;
    if (LqNetworkServiceStart(&svc) != NetR_OK) {
        LqErrorLog("KRVN: %s: Failed on LqNetworkServiceStart\n", "show_net_screen");
        return false;
    }
    net_service_started = 1;
    return true;
}

// Both machines enter the lobby as a new network game with no city: the
// hand-over then plays the campaign's first mission.
void net_standin_enter_lobby(TqBool joined)
{
    reset_frontend_player_state();
    global_date_new_game_reset();
    reinit_unkn6_adjustable_variables();
    srm_reset_research();
    init_agents();
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        player_mission_agents_toggle_reset(plyr);
    login_control.State = LOGIN_STATE_NETWORK;
    login_control.City = CITY_NONE;
    const s32 host = LqNetworkHostPlayerNumber();
    const s32 num = LqNetworkSessionNumberPlayers();
    net_host_player_no = (host >= 0 && host < PLAYERS_LIMIT) ? (u8)host : 0;
    net_players_num = (num >= 0 && num <= PLAYERS_LIMIT) ? (u8)num : 0;
    if (joined)
        byte_1C6D4A = 1;
    net_players_all_set_no_action();
    net_standin.Step = NSI_LOBBY;
    net_standin.StartScheduled = 0;
    net_standin.FramesWithPeers = 0;
    LqSyncLog("KRVN: %s: In the lobby of \"%.8s\" as player %d, host %d\n", "show_net_screen", session_name,
        (int)LqNetworkPlayerNumber(), (int)net_host_player_no);
}

// A failed join or create: listen again, or give up after the last round.
void net_standin_next_round()
{
    net_standin.Round++;
    if (net_standin.Round >= NSI_ROUNDS_MAX) {
        LqErrorLog("KRVN: %s: No network game in session \"%.8s\" after %d rounds\n", "show_net_screen",
            session_name, (int)net_standin.Round);
        net_standin_to_main_page();
        return;
    }
    net_standin.ListUntil = LqTimerClock() + NSI_LIST_MS;
}

void net_standin_listen()
{
    NetworkSession own{};
    net_standin_copy_name(own.Name, sizeof(own.Name), session_name);
    char name[NET_PLAYER_NAME_LEN];
    net_standin_player_name(name, sizeof(name));
    NetworkSession heard{};
    if (LqNetworkSessionList(&heard, 1) == 1 && std::strncmp(heard.Name, own.Name, sizeof(heard.Name)) == 0) {
        heard.MaxPlayers = PLAYERS_LIMIT;
        if (LqNetworkSessionJoin(&heard, name) == NetR_OK)
            net_standin_enter_lobby(true);
        else
            net_standin_next_round();
        return;
    }
    if (LqTimerClock() < net_standin.ListUntil)
        return;
    own.MaxPlayers = PLAYERS_LIMIT;
    if (LqNetworkSessionCreate(&own, name) == NetR_OK)
        net_standin_enter_lobby(false);
    else
        net_standin_next_round();
}

// The players present take part; their names come from the session.
void net_standin_refresh_users()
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
}

void net_standin_lobby()
{
    if (login_control.State == LOGIN_STATE_START_NET_GAME) {
        // The hand-over takes it from here; the next visit starts afresh.
        net_standin.Step = NSI_START;
        net_standin.Round = 0;
        return;
    }
    if (login_control.State != LOGIN_STATE_NETWORK || !LqNetworkSessionActive()) {
        LqErrorLog("KRVN: %s: Left the lobby of \"%.8s\"\n", "show_net_screen", session_name);
        net_standin_to_main_page();
        return;
    }
    net_standin_refresh_users();
    if (!net_local_player_hosts_the_game() || net_standin.StartScheduled)
        return;
    if (LqNetworkSessionNumberPlayers() < 2) {
        net_standin.FramesWithPeers = 0;
        return;
    }
    if (++net_standin.FramesWithPeers < NSI_START_FRAMES)
        return;
    LqSyncLog("KRVN: %s: Host starts the game with %d players\n", "show_net_screen",
        (int)LqNetworkSessionNumberPlayers());
    net_schedule_local_player_reset();
    net_standin.StartScheduled = 1;
}

} // namespace

void show_net_screen()
{
    if (is_key_pressed(KC_ESCAPE, KMod_DONTCARE)) {
        if (net_standin.Step == NSI_LOBBY && LqNetworkSessionActive()) {
            net_schedule_local_player_logout();
            net_unkn_func_33();
        }
        LqSyncLog("KRVN: %s: Escape leaves the network game\n", "show_net_screen");
        net_standin_to_main_page();
        return;
    }
    switch (net_standin.Step) {
    case NSI_START:
        net_standin.Round = 0;
        if (!net_standin_start_service()) {
            net_standin_to_main_page();
            return;
        }
        LqSyncLog("KRVN: %s: IPX started, listening for session \"%.8s\"\n", "show_net_screen", session_name);
        net_standin.ListUntil = LqTimerClock() + NSI_LIST_MS;
        net_standin.Step = NSI_LISTING;
        break;
    case NSI_LISTING:
        net_standin_listen();
        break;
    case NSI_LOBBY:
        net_standin_lobby();
        break;
    default:
        net_standin.Step = NSI_START;
        break;
    }
}

// --- Needed by the thing world.
LoginControl login_control;


// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
// --- Needed by the mission flow: the state the steps set is kept.
// The network lobby's eject button.
void reset_net_screen_EJECT_flags() {}
// --- Needed by save games and the game options.
