// Road navigation: routes, drop-off links, placement at level load and
// bezier chains.
#pragma once
#include "lqtypes.h"
#include "vehicle.h"
#include "vehtraffic.h"

void VNAV_preprocess_bezier_turns(s32 count);
void VNAV_unkn_func_207(Thing *p_vehicle);

extern s16 VNAV_nearnodes[VNAV_NEARNODES_COUNT];
extern s32 VNAV_nodedists[VNAV_NEARNODES_COUNT];
extern VnavRoute VNAV_route;

// Sizes the route store and the search heap from `next_traffic_node`; the
// level set-up calls it once after the map's nodes are in place.
void vnav_size_tables(void);
void vnav_free_tables(void);
s32 vnav_heap_capacity(void);
s32 VNAV_goto(Thing *p_vehicle, s32 x, s32 z);
s32 VNAV_can_i_get_there(Thing *p_vehicle, s32 x, s32 z);
s32 VNAV_renavigate(Thing *p_vehicle);
void process_next_vnav_turn(Thing *p_vehicle);
s32 VNAV_turn(Thing *p_vehicle);
s32 VNAV_there(const Thing *p_vehicle);
s32 VNAV_goto_and_unstop(Thing *p_vehicle, s32 x, s32 z);
s32 VNAV_goto_and_unpark(Thing *p_vehicle, s32 x, s32 z);
s32 VNAV_goto_and_unplace(Thing *p_vehicle, s32 x, s32 z);
void VNAV_process_bezier(Thing *p_bld);
void VNAV_find_nearnodes(s32 x, s32 z);
void VNAV_find_dropoff_point(s16 *p_node, u8 *p_link, s32 *p_frac, s32 x, s32 z);
void VNAV_find_start_dropoff_point(s16 *p_node, u8 *p_link, s32 *p_frac, s32 x, s32 z);
void VNAV_qwertyuiop(s32 *p_dist, s32 *p_frac, s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz);

// 1 when found, 0 when not.
s32 VNAV_do(s16 start, s16 goal, VnavRoute *p_route);
void veh_heap_add(s16 value);

// Takes the cheapest entry; 0 when the heap is empty.
s16 veh_heap_take(void);
void veh_heap_clear(void);
s32 veh_heap_count(void);
s32 vnav_short_dist(s32 dx, s32 dz);
s32 vnav_fine_dist(s32 dx, s32 dz);
