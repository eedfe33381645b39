// Stand-in for the parts of the thing world still to be written (the debug
// displays): each function does the least its callers rely on.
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

void navi_onscreen_debug(TbBool a1) { (void)a1; }
