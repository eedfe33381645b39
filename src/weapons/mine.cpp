// Planted mines and c_iff sentries: the timed mine that goes off as a small
// bomb, the proximity mine that shocks the persons around it, and the
// sentry that finds targets like a mounted gun and fires its laser.
#include "mine.h"

#include "building.h"
#include "game.h"
#include "lqlog.h"
#include "map.h"
#include "people.h"
#include "person_move.h"
#include "search.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "strand.h"

const MineHooks mine_hooks_default = {
    play_dist_sample,
    play_dist_ssample,
    stop_sample_using_heap,
    init_electricity_bomb,
    process_weapon,
};
MineHooks mine_hooks = mine_hooks_default;

namespace {

// The bits of a bomb's `Flag` that make a full-size blast with its cloud.
constexpr u32 BOMB_FULL_SIZE_FLAGS = 0x80000u | 0x10000000u;

Thing *mine_planter(const SimpleThing *p_mine)
{
    const s16 owner = p_mine->U.UEffect.Owner;
    return thing_in_pool(owner);
}

void start_warning(SimpleThing *p_mine)
{
    mine_hooks.play_dist_ssample(p_mine, SMP_MINE_WARNING, 127, 64, 100, -1, 1);
}

void stop_warning(SimpleThing *p_mine) { mine_hooks.stop_sample_using_heap(p_mine->SelfIndex, SMP_MINE_WARNING); }

// A sentry's target slot still holds what it aimed at: a person not dead or
// a vehicle, in use and not destroyed. A freed or reused slot is dropped.
TqBool sentry_target_is_live(u32 target)
{
    if (target == 0 || target >= THINGS_LIMIT || !thing_slot_in_use((s16)target))
        return false;
    const Thing *p_target = &things[target];
    if (p_target->Flag & TngF_Destroyed)
        return false;
    if (p_target->Type == TT_PERSON)
        return p_target->State != DEAD;
    return p_target->Type == TT_VEHICLE;
}

// An armed mine carrying the short-fuse bit has its fuse cut to 7.
void cut_fuse_short(SimpleThing *p_mine)
{
    if ((p_mine->Flag & MINE_FLAG_SHORT_FUSE) && p_mine->Timer1 > MINE_SHORT_FUSE && p_mine->U.UEffect.Age == 0)
        p_mine->Timer1 = MINE_SHORT_FUSE;
}

// The mine leaves the map and the pool. It is unlinked while its record is
// still its own, then freed; the count of items lying about goes down once.
void remove_mine(SimpleThing *p_mine)
{
    const s16 idx = p_mine->SelfIndex;
    delete_snode(p_mine);
    remove_sthing(idx);
    dropped_items_count_down();
}

void process_timed_mine(SimpleThing *p_mine)
{
    TngUEffect &u = p_mine->U.UEffect;
    if (u.Age != 0)
        u.Age--;
    if (p_mine->Timer1 == MINE_DORMANT)
        return;
    if (p_mine->Timer1 == MINE_WARNING_AT)
        start_warning(p_mine);
    cut_fuse_short(p_mine);
    p_mine->Timer1--;
    if (p_mine->Timer1 > 0)
        return;
    stop_warning(p_mine);
    SimpleThing *p_bomb = init_nuclear_bomb(p_mine->X >> 8, fine_to_alt(thing_fine_y(p_mine)), p_mine->Z >> 8);
    if (p_bomb != nullptr) {
        mine_hooks.play_dist_ssample(p_bomb, SMP_BOMB_BLAST, 127, 64, 100, 0, 3);
        p_bomb->Timer1 = MINE_BOMB_TIMER;
        p_bomb->U.UEffect.Owner = u.Owner;
        p_bomb->Radius = 0;
        p_bomb->Flag &= ~BOMB_FULL_SIZE_FLAGS;
    }
    remove_mine(p_mine);
}

void process_proximity_mine(SimpleThing *p_mine)
{
    TngUEffect &u = p_mine->U.UEffect;
    if (u.Age != 0)
        u.Age--;
    if (p_mine->Timer1 == MINE_DORMANT)
        return;
    if (p_mine->Timer1 > 0
        && check_for_radius_hit_person(p_mine->X, thing_fine_y(p_mine), p_mine->Z, MINE_TRIGGER_RADIUS,
            mine_planter(p_mine), true, 0)
            != 0)
        p_mine->Timer1 = 0;
    if (p_mine->Timer1 == MINE_WARNING_AT)
        start_warning(p_mine);
    cut_fuse_short(p_mine);
    if (p_mine->Timer1 > 0)
        return;
    p_mine->Timer1--;
    stop_warning(p_mine);
    if (p_mine->Timer1 == MINE_SHOCK_FIRST || p_mine->Timer1 == MINE_SHOCK_SECOND)
        mine_hooks.init_electricity_bomb(p_mine->X >> 8, fine_to_alt(thing_fine_y(p_mine)), p_mine->Z >> 8,
            u.Owner);
    // A fuse that came in below the end (level data) ends the mine at once
    // rather than counting round the whole range.
    if (p_mine->Timer1 <= MINE_GONE)
        remove_mine(p_mine);
}

s32 map_distance_estimate(const Thing *p_a, const Thing *p_b)
{
    s32 a = (p_a->X >> 8) - (p_b->X >> 8), b = (p_a->Z >> 8) - (p_b->Z >> 8);
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    if (a < b) {
        const s32 t = a;
        a = b;
        b = t;
    }
    return a + b / 2;
}

} // namespace

void process_mine(SimpleThing *p_mine)
{
    switch (p_mine->SubType) {
    case WEP_PLANTED_B:
        process_timed_mine(p_mine);
        break;
    case WEP_PLANTED_A:
        process_proximity_mine(p_mine);
        break;
    default:
        if (in_network_game)
            p_mine->U.UEffect.Age++;
        break;
    }
}

void process_mine(Thing *p_thing)
{
    if (p_thing->SubType == SubTT_MINE_C_IFF)
        process_c_iff(p_thing);
}

void process_c_iff(Thing *p_sentry)
{
    if (p_sentry->Flag & TngF_Destroyed)
        return;
    TngUPerson &u = p_sentry->U.UPerson;
    if (u.WeaponTurn > 3)
        u.WeaponTurn = 0;
    mine_hooks.process_weapon(p_sentry);
    if (p_sentry->PTarget == 0 && ((gameturn + (u32)p_sentry->SelfIndex) & C_IFF_SCAN_MASK) == 0)
        aquire_target(p_sentry);
    if (p_sentry->PTarget == 0)
        return;
    if (!sentry_target_is_live(p_sentry->PTarget)) {
        p_sentry->PTarget = 0;
        return;
    }
    const Thing *p_target = &things[p_sentry->PTarget];
    if (map_distance_estimate(p_sentry, p_target) >= get_weapon_range(p_sentry)) {
        p_sentry->PTarget = 0;
        return;
    }
    const AltHeight eye(C_IFF_EYE_HEIGHT);
    if (mounted_los(p_sentry->X >> 8, fine_to_alt(thing_fine_y(p_sentry)) + eye, p_sentry->Z >> 8, p_target->X >> 8,
            fine_to_alt(thing_fine_y(p_target)) + eye, p_target->Z >> 8))
        p_sentry->Flag |= PF_TRIGGER;
}

void init_c_iff(Thing *p_person)
{
    mine_hooks.play_dist_sample(p_person, SMP_C_IFF_PLACED, 127, 64, 100, 0, 1);
    const TngUPerson &pu = p_person->U.UPerson;
    const u8 dir = pu.Angle & 7;
    const s32 x = p_person->X + (angle_direction[dir][0] << C_IFF_REACH_SHIFT);
    const s32 z = p_person->Z + (angle_direction[dir][1] << C_IFF_REACH_SHIFT);
    if ((x >> 8) < 0 || (x >> 8) > MAP_COORD_MAX || (z >> 8) < 0 || (z >> 8) > MAP_COORD_MAX) {
        LqErrorLog("KRVN: %s: Place (%d,%d) ahead of person %d is off the map; no sentry\n", __func__, (int)(x >> 8),
            (int)(z >> 8), (int)p_person->SelfIndex);
        return;
    }
    const s16 idx = get_new_thing();
    if (idx == 0)
        return;
    Thing *p = &things[idx];
    clear_thing_record(p);
    p->SelfIndex = idx;
    p->Type = TT_MINE;
    p->SubType = SubTT_MINE_C_IFF;
    p->X = x;
    set_thing_fine_y(p, thing_fine_y(p_person));
    p->Z = z;
    p->Owner = p_person->SelfIndex;
    p->Timer1 = C_IFF_TIMER;
    p->StartFrame = C_IFF_START_FRAME;
    p->Frame = nstart_ani_entry(C_IFF_START_FRAME);
    p->Flag = C_IFF_FLAG;
    p->Radius = C_IFF_RADIUS;
    p->State = C_IFF_STATE;
    p->PTarget = 0;
    TngUPerson &u = p->U.UPerson;
    u.Group = pu.EffectiveGroup;
    u.EffectiveGroup = pu.EffectiveGroup;
    u.CurrentWeapon = WEP_LASER;
    u.WeaponEnergy = C_IFF_ENERGY;
    u.MaxEnergy = C_IFF_ENERGY;
    p->Health = C_IFF_HEALTH;
    u.MaxHealth = C_IFF_HEALTH;
    u.Stamina = 0;
    u.MaxStamina = 0;
    u.AnimMode = 0;
    u.OnFace = C_IFF_ON_FACE;
    u.UMod = 0;
    add_node_thing(idx);
}
