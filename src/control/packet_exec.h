// Action packets executed: each player's packet applied to the world.
#pragma once
#include "lqtypes.h"
#include "control.h"

void process_packets();
s16 process_packet(u8 plyr, s32 slot);
void net_player_leave(u8 plyr);
