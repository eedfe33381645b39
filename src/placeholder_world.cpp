// Stand-in for the parts of the thing world still to be written (debug
// displays, buildings): each function does the least its callers rely on.
#include "building.h"
#include "thing_debug.h"

void things_debug_hud() {}

void process_building(Thing *p_building) { (void)p_building; }

const char *building_type_name(u16 btype)
{
    if (btype >= 69)
        return "OUTRNG_BLDNG";
    return "BUILDING";
}

void navi_onscreen_debug(TqBool a1) { (void)a1; }
