// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "campaign.h"
#include "display.h"
#include "fepause.h"
#include "keyboard.h"
#include "level.h"
#include "game.h"
#include "mission.h"
#include "view_input.h"

#include "lqkeyboard.h"

u8 local_player_no;


// --- Needed by the thing world.
u8 net_game_play_flags;

// --- Later parts of player control and the network.
u8 net_players_num;
void net_unkn_check_1(void) {}

// --- Needed by the thing debug panel.
TqBool net_local_player_hosts_the_game(void) { return true; }
void net_immediate_random_seed_sync(void) {}
// --- Needed by the mission flow: no lobby chat yet.
void net_player_chat_init(void) {}
// --- Needed by the menu loop.
void net_unkn_func_33(void) {}
void net_players_copy_equip_and_cryo_now(void) {}
void net_players_copy_equip_and_cryo(void) {}
// --- Needed by the system menu's log-off: the lobby does not schedule a
// logout yet.
void net_schedule_local_player_logout(void) {}
