// Stand-in for the parts of the thing world still to be written (debug
// displays, collision columns, commands, buildings): each function does the
// least its callers rely on.
#include "collision.h"
#include "map.h"
#include "thing_debug.h"

void things_debug_hud() {}

// --- Appended by the thing world: thing commands, buildings and the route
// display are still to be written.
#include "building.h"
#include "command.h"

u16 next_command = 1;
u8 execute_commands;

void init_commands(void)
{
    next_command = 1;
}

void process_building(Thing *p_building) { (void)p_building; }

const char *building_type_name(u16 btype)
{
    if (btype >= 69)
        return "OUTRNG_BLDNG";
    return "BUILDING";
}

void navi_onscreen_debug(TqBool a1) { (void)a1; }

s32 check_col_collision(s32 x, s32 y, s32 z)
{
    if (!map_coords_in_range(x, z) || game_my_big_map == nullptr)
        return 0;
    return (y <= (alt_at_point((s16)x, (s16)z) >> 8)) ? -1 : 0;
}
