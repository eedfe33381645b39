// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "campaign.h"
#include "display.h"
#include "game.h"
#include "mission.h"
#include "view_input.h"

#include "lqkeyboard.h"

u8 local_player_no;

void LqNetworkReset() {}

#include "lqlog.h"

// The IPX socket offset given on the command line; 0 keeps the default.
static s32 ipx_socket_offset;

void LqNetworkSetupIPXAddress(s32 offset)
{
    if (offset != 0)
        ipx_socket_offset = offset;
}

// --- Needed by the thing world.
u8 net_game_play_flags;

// --- Later parts of player control and the network.
u8 net_players_num;
void LqNetworkSessionStop(u8 plyr) { (void)plyr; }
// No network service yet: never a session, so no own player number.
u8 LqNetworkSessionActive(void) { return 0; }
s32 LqNetworkPlayerNumber(void) { return -1; }
void LqNetworkHangUp(void) {}
TqBool net_service_is_ipx(void) { return true; }
TqBool net_service_uses_modem(void) { return false; }
void net_unkn_check_1(void) {}

// --- Needed by the thing debug panel.
TqBool net_local_player_hosts_the_game(void) { return true; }
void net_immediate_random_seed_sync(void) {}
// --- Needed by the mission flow: no lobby chat yet.
void net_player_chat_init(void) {}
// --- Needed by the menu loop: no network system yet.
void net_system_init0(void) {}
void net_system_init2(void) {}
void net_system_reset(void) {}
void net_unkn_func_33(void) {}
u8 LqNetworkSessionNumberPlayers(void) { return 1; }
void net_players_copy_equip_and_cryo_now(void) {}
TqBool net_service_serves_many_clients(void) { return true; }
// --- Needed by the system menu's log-off: the lobby does not schedule a
// logout yet.
void net_schedule_local_player_logout(void) {}
