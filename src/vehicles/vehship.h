// Ships: cruising, stops and ferry stops, terminal and entry nodes, routes.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"
#include "vehtraffic.h"

void process_ship(Thing *p_vehicle);

extern u32 rand_d;
void ships_level_start(void);
s32 find_next_ship_tnode(s32 node, u8 want);
void send_ship_to(Thing *p_vehicle, s32 x, s32 z);
