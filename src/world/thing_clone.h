// Things made from level records.
#pragma once
#include "lqtypes.h"
#include "thing.h"

// Fills a `Thing` from the 216-byte thing record of an older level file.
void refresh_old_thing_format(Thing *p_thing, const u8 *p_old, u32 fmtver);
s16 new_thing_static_clone(const SimpleThing *p_rec);
s16 new_thing_traffic_clone(const SimpleThing *p_rec);
s16 new_thing_smoke_gen_clone(const SimpleThing *p_rec);

// `p_mat`: the building's stored local matrix, or null.
s16 new_thing_building_clone(const Thing *p_rec, const LocalMat *p_mat, u16 fmtver);
