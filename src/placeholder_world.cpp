// Stand-in for the parts of the thing world still to be written (debug
// displays, buildings): each function does the least its callers rely on.
#include "building.h"
#include "engine_records.h"
#include "lvfiles_map.h"
#include "map.h"
#include "thing.h"


void process_building(Thing *p_building) { (void)p_building; }

const char *building_type_name(u16 btype)
{
    if (btype >= 69)
        return "OUTRNG_BLDNG";
    return "BUILDING";
}


// Things from map records: plain statics and buildings from the record's
// position, type, frame and object fields.
static s16 new_sthing_from_record(const SimpleThing *p_rec, u8 type)
{
    s16 idx = get_new_sthing();
    if (idx == 0)
        return 0;
    SimpleThing *p_sthing = &sthings[idx];
    p_sthing->Type = type;
    p_sthing->SubType = p_rec->SubType;
    p_sthing->X = p_rec->X;
    p_sthing->Y = p_rec->Y;
    p_sthing->Z = p_rec->Z;
    p_sthing->Frame = p_rec->Frame;
    p_sthing->StartFrame = p_rec->StartFrame;
    p_sthing->Radius = p_rec->Radius;
    p_sthing->SelfIndex = idx;
    p_sthing->U = p_rec->U;
    add_node_sthing(idx);
    return idx;
}

s16 new_thing_static_clone(const SimpleThing *p_rec) { return new_sthing_from_record(p_rec, TT_STATIC); }
s16 new_thing_smoke_gen_clone(const SimpleThing *p_rec) { return new_sthing_from_record(p_rec, TT_SMOKE_GENERTR); }
s16 new_thing_traffic_clone(const SimpleThing *p_rec) { return ASM_new_thing_traffic_clone(p_rec); }

s16 new_thing_building_clone(const Thing *p_rec, const LocalMat *p_mat, u16 fmtver)
{
    (void)fmtver;
    s16 idx = get_new_thing();
    if (idx == 0)
        return 0;
    Thing *p_thing = &things[idx];
    p_thing->Type = TT_BUILDING;
    p_thing->SubType = p_rec->SubType;
    p_thing->X = p_rec->X;
    p_thing->Y = p_rec->Y;
    p_thing->Z = p_rec->Z;
    p_thing->Frame = p_rec->Frame;
    p_thing->StartFrame = p_rec->StartFrame;
    p_thing->Flag = p_rec->Flag;
    p_thing->Radius = p_rec->Radius;
    p_thing->Health = p_rec->Health;
    p_thing->SelfIndex = p_rec->SelfIndex;
    p_thing->U.UObject = p_rec->U.UObject;
    p_thing->U.UObject.MatrixIndex = 0;
    if (p_mat != nullptr && next_local_mat < LOCAL_MATS_COUNT) {
        local_mats[next_local_mat] = *p_mat;
        p_thing->U.UObject.MatrixIndex = next_local_mat++;
    }
    add_node_thing(idx);
    return idx;
}

// --- Needed by the level reader: older thing records keep only the fields
// common to every kind.
#include <cstring>
#include "thing.h"

void refresh_old_thing_format(Thing *p_thing, const u8 *p_old, u32 fmtver)
{
    (void)fmtver;
    std::memset(p_thing, 0, sizeof(Thing));
    std::memcpy(p_thing, p_old, 44);
}
