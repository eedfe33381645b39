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

// --- Appended by the level reader: older thing records keep only the fields
// common to every kind.
#include <cstring>
#include "thing.h"

void refresh_old_thing_format(Thing *p_thing, const u8 *p_old, u32 fmtver)
{
    (void)fmtver;
    std::memset(p_thing, 0, sizeof(Thing));
    std::memcpy(p_thing, p_old, 44);
}
