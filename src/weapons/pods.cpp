// Stasis pods and time pods: their phases, sounds, and the things they slow
// or send away.
#include "pods.h"

#include "map.h"
#include "people.h"
#include "search.h"
#include "sndslots.h"
#include "sound.h"
#include "thing.h"
#include "vehicle_weapon.h"
#include "weapon.h"
#include "razor.h"

// Drives both kinds of pod as state machines on Timer1: each call takes one off, and a timed state
// hands over when the timer falls below 0, so a state set to n lasts n + 1 turns. A stasis pod
// marks what lies inside it while it grows and holds. A time pod has no holding state, and takes
// things off the map only while it grows. Sounds go through pod_hooks and are keyed by the pod's
// index, so they are stopped before the slot is freed.
const PodHooks pod_hooks_default = {
    IsSamplePlaying,
    play_dist_ssample,
    ASM_set_dist_volume,
    stop_sample_using_heap,
    play_dist_sample,
    stop_looped_weapon_sample,
};
// The pods call through this copy, so replacing an entry takes effect at the next sound.
PodHooks pod_hooks = pod_hooks_default;

namespace {

// The pod's looped sound: started at the volume given, or turned to it.
void pod_sound(SimpleThing *p_pod, s16 sample, s32 start_volume, s32 volume)
{
    // Asked on each call, so a loop that was cut off starts again. The start volume is cast to u16
    // and must not be negative.
    if (!pod_hooks.is_sample_playing(p_pod->SelfIndex, sample, nullptr))
        pod_hooks.play_dist_ssample(p_pod, sample, (u16)start_volume, 64, 100, -1, 1);
    else
        pod_hooks.set_dist_volume(p_pod, sample, volume);
}

void end_pod(SimpleThing *p_pod, s16 sample)
{
    pod_hooks.stop_sample_using_heap(p_pod->SelfIndex, sample);
    delete_snode(p_pod);
    remove_sthing(p_pod->SelfIndex);
}

s32 iabs32(s32 v) { return v < 0 ? -v : v; }

}  // namespace

SimpleThing *create_stasis_pod(s32 x, AltHeight y, s32 z, s32 count, Thing *p_target)
{
    // Positions are in map units and both bounds are themselves allowed. Callers have to expect
    // null, here or when no slot is free.
    if (sthings_used >= STHINGS_TAKE_LIMIT || x < 0 || x > POD_COORD_MAX || z < 0 || z > POD_COORD_MAX)
        return nullptr;
    const s16 idx = get_new_sthing();
    if (idx == 0)
        return nullptr;
    SimpleThing *p_pod = &sthings[idx];
    clear_sthing_record(p_pod);
    p_pod->Radius = 0;
    p_pod->StartFrame = 0;
    p_pod->Type = TT_STASIS_POD;
    p_pod->State = StasisPod_GROWING;
    p_pod->X = x << 8;
    set_thing_fine_y(p_pod, alt_to_fine(y));
    p_pod->Z = z << 8;
    // The number of growing turns, less one: a count of 50 grows for 51 turns by 16, to a radius
    // of 816.
    p_pod->Timer1 = (s16)count;
    p_pod->Flag = TngF_Unkn0004;
    // Despite the parameter's name, this thing's group is the one find_and_stasis spares.
    p_pod->U.UEffect.Owner = (p_target != nullptr) ? p_target->SelfIndex : 0;
    // Joins the map after its position has been written.
    add_node_sthing(idx);
    return p_pod;
}

void process_stasis_pod(SimpleThing *p_pod)
{
    p_pod->Timer1--;
    switch (p_pod->State) {
    case StasisPod_GROWING:
        p_pod->Radius += POD_GROW_STEP;
        // Gets louder as the timer falls: 40 gives 20 and 0 gives 100.
        pod_sound(p_pod, SMP_STASIS_POD, (50 - p_pod->Timer1) * 2, (50 - p_pod->Timer1) * 2);
        if (p_pod->Timer1 < 0) {
            p_pod->Timer1 = STASIS_HOLD_TURNS;
            p_pod->State = StasisPod_HOLDING;
        }
        find_and_stasis(p_pod, p_pod->Radius);
        break;
    case StasisPod_HOLDING:
        if (p_pod->Timer1 < 0) {
            p_pod->Timer1 = POD_SHRINK_TURNS;
            p_pod->State = StasisPod_SHRINKING;
        }
        find_and_stasis(p_pod, p_pod->Radius);
        break;
    case StasisPod_SHRINKING:
        // The loop fades with the timer, from 88 at 22. Nothing is marked in this state.
        if (p_pod->Timer1 > 0)
            pod_sound(p_pod, SMP_STASIS_POD, (50 - p_pod->Timer1) * 2, p_pod->Timer1 * 4);
        p_pod->Radius -= POD_SHRINK_STEP;
        if (p_pod->Timer1 < 0) {
            p_pod->Timer1 = POD_END_TURNS;
            p_pod->State = StasisPod_ENDED;
        }
        break;
    case StasisPod_ENDED:
        // Reached on the turn after the shrinking ends, whatever the timer says.
        end_pod(p_pod, SMP_STASIS_POD);
        break;
    default:
        break;
    }
}

void find_and_stasis(SimpleThing *p_pod, s32 radius)
{
    if (game_my_big_map == nullptr)
        return;
    const s32 px = p_pod->X >> 8, py = fine_to_alt(thing_fine_y(p_pod)).raw(), pz = p_pod->Z >> 8;
    const s32 tx = px >> 8, tz = pz >> 8;
    // Tiles to look at on either side, rounded down: a radius of 600 gives 2, so five by five
    // tiles. A small pod still looks at its neighbours.
    s32 n = radius >> 8;
    if (n < 1)
        n = 1;
    const s16 owner = p_pod->U.UEffect.Owner;
    // Without a valid owner nobody is spared, and the group of 0 below goes unused.
    const TqBool has_owner = owner > 0 && owner < THINGS_LIMIT;
    const u8 owner_group = has_owner ? things[owner].U.UPerson.Group : 0;
    for (s32 i = -n; i <= n; i++) {
        const s32 x = tx + i;
        if (x < 1 || x > MAP_TILE_WIDTH - 1)
            continue;
        for (s32 j = -n; j <= n; j++) {
            const s32 z = tz + j;
            if (z < 1 || z > MAP_TILE_HEIGHT - 1)
                continue;
            for_each_thing_on_mapwho(map_element(x, z)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 k) {
                // Negative entries are sthings, which stasis passes over; true carries the walk
                // on.
                if (k < 0)
                    return true;
                Thing *p_thing = &things[k];
                if (has_owner && p_thing->Type == TT_PERSON && p_thing->U.UPerson.Group == owner_group)
                    return true;
                // Height is a flat limit either way and does not depend on the radius, so the
                // reach is a disc rather than a sphere.
                if (iabs32(fine_to_alt(thing_height_fine(p_thing)).raw() - py) >= STASIS_HEIGHT_REACH)
                    return true;
                const s32 dx = iabs32((p_thing->X >> 8) - px), dz = iabs32((p_thing->Z >> 8) - pz);
                // The longer side plus half the shorter stands in for the distance without a root:
                // 300 and 400 give 550 where the true value is 500.
                const s32 d = (dx > dz) ? dx + dz / 2 : dz + dx / 2;
                // The thing's own radius counts, so touching the edge is enough.
                if (d < p_thing->Radius + radius)
                    p_thing->Flag2 |= TgF2_Unkn2000000;
                return true;
            });
        }
    }
}

void process_time_pod(SimpleThing *p_pod)
{
    p_pod->Timer1--;
    switch (p_pod->State) {
    case TimePod_GROWING:
        p_pod->Radius += POD_GROW_STEP;
        pod_sound(p_pod, SMP_TIME_POD, (50 - p_pod->Timer1) * 2, (50 - p_pod->Timer1) * 2);
        if (p_pod->Timer1 < 0) {
            p_pod->Timer1 = POD_SHRINK_TURNS;
            p_pod->State = TimePod_SHRINKING;
        }
        // Also runs on the turn that switches to shrinking, at the full radius.
        find_and_time_travel(p_pod);
        break;
    case TimePod_SHRINKING:
        p_pod->Radius -= POD_SHRINK_STEP;
        if (p_pod->Timer1 > 0)
            pod_sound(p_pod, SMP_TIME_POD, p_pod->Timer1 * 4, p_pod->Timer1 * 4);
        if (p_pod->Timer1 < 0) {
            p_pod->Timer1 = POD_END_TURNS;
            p_pod->State = TimePod_ENDED;
        }
        break;
    case TimePod_ENDED:
        end_pod(p_pod, SMP_TIME_POD);
        break;
    default:
        break;
    }
}

void find_and_time_travel(SimpleThing *p_pod)
{
    // The search gives one index, so at most one thing, with its passengers, leaves per turn.
    const s16 found = check_for_radius_hit_person(p_pod->X, thing_fine_y(p_pod), p_pod->Z, p_pod->Radius, nullptr, 1, 0);
    // Only persons, vehicles and guns are sent away; a static the search
    // turns up stays.
    Thing *p_thing = thing_in_pool(found);
    if (p_thing == nullptr)
        return;
    if (p_thing->Type == TT_VEHICLE && p_thing->U.UVehicle.PassengerHead != 0) {
        // Passengers get the flag as well, but the away timer is set on the vehicle alone.
        for_each_vehicle_passenger(p_thing, [](s16 i) {
            things[i].Flag2 |= TgF2_Unkn0002;
            return true;
        });
    }
    if (p_thing->Type == TT_STATIC || p_thing->Type == TT_BUILDING)
        return;
    // Off the map's list before it is flagged as away.
    delete_node(p_thing);
    p_thing->Flag2 |= TgF2_Unkn0002;
    p_thing->U.UPerson.AwayTimer = TIME_AWAY_TURNS;
    pod_hooks.play_dist_sample(p_thing, SMP_TIME_TRAVEL, 127, 64, 100, 0, 3);
    if (p_thing->Type == TT_PERSON) {
        // A person who is gone can no longer end these: the weapon's loop is silenced, and a wire
        // being laid is finished at its last recorded end.
        pod_hooks.stop_looped_weapon_sample(p_thing, p_thing->U.UPerson.CurrentWeapon);
        if (p_thing->Flag2 & PF2_LAYING_RAZOR_WIRE)
            finalise_razor_wire(p_thing);
    }
}
