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

