// Shuttle pods: a pod jumps one building a turn along a chain of linked
// buildings, lighting the one it is in, then sets its passengers down one a
// turn at the exit tile and goes.
#include "vehpod.h"
#include "vehicle.h"

#include "building.h"
#include "lqlog.h"
#include "map.h"
#include "people.h"
#include "thing.h"
#include "vehtraffic.h"

namespace {

enum : u8 {
    POD_FACES_LIT = 5,
    POD_FACES_DARK = 21,
};
enum : s16 {
    SMP_POD_TRAVEL = 9,
    // Arrived with no building to darken: a trip that met a broken chain
    // before its first good building.
    POD_NO_LAST_BUILDING = -(s16)THINGS_LIMIT,
};

TqBool is_building_thing(s32 i) { return i > 0 && i < THINGS_LIMIT && things[i].Type == TT_BUILDING; }

void set_building_faces(s32 bld, u8 mode) { set_object_flag((u16)things[bld].U.UObject.Object, mode); }

} // namespace

s32 exit_pod(Thing *p_pod)
{
    TngUVehicle &u = p_pod->U.UVehicle;
    const s16 p = u.PassengerHead;
    if (p == 0) {
        vehicle_hooks.stop_sample_using_heap(p_pod->SelfIndex, SMP_POD_TRAVEL);
        return 1;
    }
    if (p < 0)
        return 1;
    if (p >= THINGS_LIMIT || things[p].Type != TT_PERSON) {
        LqErrorLog("KRVN: %s: Pod Thing(%hd) passenger %hd is not a person; unloading ends\n", __func__,
            p_pod->SelfIndex, p);
        u.PassengerHead = 0;
        return 1;
    }
    Thing *p_person = &things[p];
    p_person->X = ((s32)p_pod->VX << 16) + 0x8000;
    p_person->Z = ((s32)p_pod->VZ << 16) + 0x8000;
    set_thing_fine_y(p_person, alt_at_point((s16)(p_person->X >> 8), (s16)(p_person->Z >> 8)));
    p_person->Flag &= ~(u32)PF_SUSPENDED;
    p_person->Flag |= PF_PASS_THROUGH | PF_FORCE_PASS;
    u.PassengerHead = p_person->MapwhoNext;
    p_person->MapwhoPrev = p_person->MapwhoNext = 0;
    add_node_thing(p);
    return 0;
}

void process_shuttle_pod(Thing *p_pod)
{
    TngUVehicle &u = p_pod->U.UVehicle;
    if (u.TNode < 0) {
        if (exit_pod(p_pod) == 1) {
            if (is_building_thing(-u.TNode))
                set_building_faces(-u.TNode, POD_FACES_DARK);
            remove_thing(p_pod->SelfIndex);
        }
        return;
    }
    const s16 b = u.TNode;
    if (!is_building_thing(b)) {
        LqErrorLog("KRVN: %s: Pod Thing(%hd) heads for Thing(%hd), not a building; set down where it stands\n",
            __func__, p_pod->SelfIndex, b);
        u.TNode = POD_NO_LAST_BUILDING;
        p_pod->VX = p_pod->X >> 16;
        p_pod->VZ = p_pod->Z >> 16;
        return;
    }
    Thing *p_bld = &things[b];
    set_building_faces(b, POD_FACES_LIT);
    const s16 prev = bld_chain_prev(p_bld);
    if (prev != 0 && is_building_thing(prev))
        set_building_faces(prev, POD_FACES_DARK);
    // The pod stands where the building stands; a building keeps its height
    // eightfold, the pod in fine units as every vehicle.
    p_pod->X = p_bld->X;
    set_thing_fine_y(p_pod, fine8_to_fine(building_fine8_y(p_bld)));
    p_pod->Z = p_bld->Z;
    s16 next = bld_chain_next(p_bld);
    if (next != 0 && !is_building_thing(next)) {
        LqErrorLog("KRVN: %s: Pod Thing(%hd) chain goes on from Thing(%hd) to Thing(%hd), not a building; "
                   "the trip ends here\n",
            __func__, p_pod->SelfIndex, b, next);
        next = 0;
    }
    if (next != 0) {
        u.TNode = next;
        return;
    }
    u.TNode = (s16)-b;
    p_pod->VX = p_bld->VX;
    p_pod->VZ = p_bld->VZ;
}
