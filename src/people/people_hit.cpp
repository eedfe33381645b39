// Hits and damage: what a shot does to the thing it strikes, and for persons
// everything that follows from it.
#include "people_hit.h"

#include "building.h"
#include "calendar.h"
#include "control.h"
#include "cybmods.h"
#include "enginsprt.h"
#include "game.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "menus.h"
#include "pathfind.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "pathtrig.h"

// Works out what a hit does to the thing it strikes. ASM_thing_hit_by_bullet finds the target by
// index and hands it to the handler for its type, with a person inside a vehicle passing the hit
// on to that vehicle. For a living person the truce test comes first, then the reactions (new
// target, hostile groups, guardians), then shield and health, and last death and kill statistics.
// Bodies take a separate path that changes only their animation state and sound. Sounds, recoil,
// death, weapon checks, path removal and statistics go out through the people_hit_hooks table.
const u8 sfx_man_shot[8] = {11, 26, 41, 42, 43, 11, 26, 41};
const u8 sfx_woman_shot[2] = {12, 27};

// The entries are matched by position, so their order must follow the fields of PeopleHitHooks.
const PeopleHitHooks people_hit_hooks_default = {
    play_dist_sample,
    init_recoil,
    set_person_dead,
    check_weapon,
    remove_path,
    killed_person_add_to_stats,
    killed_mp_agent_add_to_stats,
};
// A writable copy of the defaults: replacing an entry here redirects the calls below and leaves
// people_hit_hooks_default intact for restoring.
PeopleHitHooks people_hit_hooks = people_hit_hooks_default;

namespace {

// A body reacts to hits only while it is in this animation mode.
constexpr u8 BODY_LYING_ANIM = 20;
constexpr u8 BODY_THROWN_ANIM = 10;
constexpr u8 BODY_BURNING_ANIM = 12;
constexpr s16 BODY_THROWN_TIMER = 16;
constexpr u8 BODY_THROWN_SUBSTATE = 26;
// The DEATH_ values are passed to set_person_dead as the manner of death.
constexpr u16 DEATH_LASER = 12;
constexpr u16 DEATH_BLOWN = 10;
constexpr u16 DEATH_SHOT = 11;
constexpr s16 VEHICLE_WRECKED = 13;
constexpr u8 COMRANGE_GUARDIAN = 20;

// The laser and bullet kinds do not overlap. Both damage reduction and the choice of body reaction
// or death rest on these two tests, so adding a kind to either changes several outcomes at once.
TqBool is_laser_hit(u16 kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 10; }
TqBool is_bullet_hit(u16 kind) { return kind == 1 || kind == 7 || kind == 8; }

} // namespace

// Dispatch --------------------------------------------------------------------------

s32 thing_hit_by_bullet(s16 thing, s16 damage, s32 dx, s32 dy, s32 dz, s16 attacker, u16 kind) { return ASM_thing_hit_by_bullet(thing, damage, dx, dy, dz, attacker, kind); }

// A result of 0 does not mean a miss: it is returned for a target that cannot be found, but also
// for a person who was hurt and survived.
s32 ASM_thing_hit_by_bullet(s16 thing, s16 damage, s32 dx, s32 dy, s32 dz, s16 attacker, u16 kind)
{
    // An attacker index that names nothing in the pool becomes 0, so the handlers never receive a
    // stale number.
    const s16 attacker_idx = (thing_in_pool(attacker) != nullptr) ? attacker : 0;
    // Negative indices name simple things, which live in sthings and are reached with the negative
    // index itself. Of these only statics take damage.
    if (thing < 0) {
        if (thing < -STHINGS_LIMIT)
            return 0;
        SimpleThing *p_sthing = &sthings[thing];
        if (p_sthing->Flag & PF_IMMUNE)
            return 1;
        if (p_sthing->Type == TT_STATIC)
            return static_hit_by_bullet(p_sthing, damage);
        return 0;
    }
    Thing *p_thing = thing_in_pool(thing);
    if (p_thing == nullptr)
        return 0;
    if (p_thing->Flag & PF_IMMUNE)
        return 1;
    if (p_thing->Type == TT_PERSON) {
        if (p_thing->State == PERSON_BURNING)
            return 1;
        Thing *p_vehicle = nullptr;
        // A passenger whose vehicle index does not lead to a real vehicle is left alone, because
        // the hit could not be passed on.
        if (p_thing->Flag & PF_IN_VEHICLE) {
            p_vehicle = thing_in_pool(p_thing->U.UPerson.Vehicle);
            if (p_vehicle == nullptr || p_vehicle->Type != TT_VEHICLE)
                return 0;
        }
        // This must come before the wreck and destroyed tests, or bodies carrying those conditions
        // would never reach their own handler.
        if (p_thing->State == DEAD)
            return dead_person_hit_by_bullet(p_thing, damage, dx, dy, dz, thing_in_pool(attacker_idx), kind);
        if (p_vehicle != nullptr && p_vehicle->State == VEHICLE_WRECKED)
            return 1;
        if (p_thing->Flag & (PF_DESTROYED | PF_IMMUNE))
            return 1;
        if (p_vehicle != nullptr) {
            if (p_vehicle->Flag & (PF_DESTROYED | PF_IMMUNE))
                return 1;
            // From here on the vehicle is the target, so the switch picks the vehicle handler and
            // the passenger loses no health here.
            p_thing = p_vehicle;
        }
    }
    switch (p_thing->Type) {
    case TT_VEHICLE:
        return vehicle_hit_by_bullet(p_thing, damage, dx, dy, dz, attacker_idx, kind);
    case TT_PERSON:
        return person_hit_by_bullet(p_thing, damage, dx, dy, dz, thing_in_pool(attacker_idx), kind);
    case TT_BUILDING:
        return building_hit_by_bullet(p_thing, damage, dx, dy, dz, attacker_idx);
    case TT_MINE:
        return mine_hit_by_bullet(p_thing, damage);
    default:
        return 0;
    }
}

// A living person --------------------------------------------------------------------

s32 person_hit_by_bullet(Thing *p_person, s16 damage, s32 dx, s32 dy, s32 dz, Thing *p_attacker, u16 kind)
{
    TngUPerson &u = p_person->U.UPerson;
    // A truce ends the matter before any retargeting, group hostility or damage.
    if (persons_have_truce(p_attacker, p_person))
        return 1;
    persons_set_groups_kill_on_sight_if_player_attacked(p_attacker, p_person);
    const s32 dmg = mods_affect_hit_points(p_person, kind, damage);

    // Persons under player control keep their target, and strand hits provoke no retaliation.
    if (p_attacker != nullptr && kind != HIT_STRAND && !(p_person->Flag & (PF_CONTROLLED | PF_DESTROYED))
        && !(p_attacker->Flag2 & PF2_QUIET) && !(p_person->Flag2 & PF2_KNOCKED_OUT))
        set_interrupt_target(p_person, p_attacker);
    if (p_person->Flag & PF_DESTROYED)
        return 1;

    if (p_attacker != nullptr && kind != HIT_STRAND && !things_have_same_group(p_attacker, p_person)
        && !persons_have_truce(p_attacker, p_person)) {
        // The victim's group turns hostile only if the shot counts as meant: the attacker is
        // player-controlled, is an agent whose weapon differs from that of the player's directly
        // controlled person, or had this very person as target.
        const TqBool aimed = (p_attacker->Flag & PF_CONTROLLED)
            || player_agent_selected_holds_different_weapon_than(p_attacker)
            || ((s32)p_attacker->PTarget == p_person->SelfIndex && !(p_attacker->Flag2 & PF2_QUIET));
        if (aimed && !(p_person->Flag & PF_PERSUADED)) {
            thing_groups_set_kill_on_sight_one_way(p_person->SelfIndex, p_attacker->SelfIndex);
            if (thing_group_has_guardians(p_person->SelfIndex))
                find_and_alert_guardian(p_person, p_attacker);
        }
    }

    s32 overflow = 0;
    // The shield takes the hit first. With shield 50 and damage 30 it drops to 20 and the call
    // ends without sound, recoil or health loss. With shield 10 and damage 30 the result is -20,
    // and adding that to Health takes off just the 20 points the shield could not hold.
    if (p_person->Flag & PF_SUPERSHIELD) {
        s32 shield = u.ShieldEnergy - dmg;
        u.ShieldGlowTimer = 4;
        if (shield >= 0) {
            u.ShieldEnergy = (s16)((shield > SUPERSHIELD_ENERGY_MAX) ? SUPERSHIELD_ENERGY_MAX : shield);
            return 0;
        }
        u.ShieldEnergy = (s16)shield;
        p_person->Health = (s16)(p_person->Health + shield);
        overflow = -shield;
    } else {
        if (u.SpecialTimer == 0 || u.SpecialTimer == 1) {
            // Adding the person's index to the turn varies the cry between people hit in the same
            // turn. Person 5 on turn 6 gives 11; 11 & 7 is 3, so a man plays sample 42. The masks
            // 1 and 7 rely on the tables having 2 and 8 entries.
            const u32 turn = (u32)(p_person->SelfIndex + gameturn);
            const u16 sample = person_sex(p_person) ? sfx_woman_shot[turn & 1] : sfx_man_shot[turn & 7];
            people_hit_hooks.play_dist_sample(p_person, sample, 127, 64, 100, 0, 2);
        }
        p_person->Health = (s16)(p_person->Health - dmg);
        u.ShieldEnergy = (s16)(u.ShieldEnergy - dmg);
    }
    if (p_person->Health > 0) {
        if (!(p_person->Flag2 & PF2_KNOCKED_OUT))
            people_hit_hooks.init_recoil(p_person, dx, dy, dz, kind);
        return 0;
    }
    person_start_dying(p_person, dmg + overflow, kind);
    person_update_kill_stats(p_attacker, p_person);
    return p_person->Health + dmg + overflow;
}

// Skin levels are matched exactly, so a level gives only the protection named for it. The shifts
// round down: a bullet of 9 becomes 4, and a crater hit of 10 becomes 2 * 3 = 6.
s16 mods_affect_hit_points(const Thing *p_person, u16 kind, s16 damage)
{
    const u8 skin = person_mod_skin_level(p_person);
    if (is_bullet_hit(kind) && skin == 1)
        return (s16)(damage >> 1);
    if (is_laser_hit(kind) && skin == 3)
        return (s16)(damage >> 1);
    if (kind == HIT_CRATER && skin == 1)
        return (s16)((damage >> 2) * 3);
    return damage;
}

s32 dead_person_hit_by_bullet(Thing *p_person, s16 damage, s32 dx, s32 dy, s32 dz, Thing *p_attacker, u16 kind)
{
    (void)damage, (void)dx, (void)dy, (void)dz, (void)p_attacker;
    TngUPerson &u = p_person->U.UPerson;
    // Once a body leaves the lying mode, further hits do nothing until it lies again, so a thrown
    // or burning body is not restarted.
    if (u.AnimMode != BODY_LYING_ANIM)
        return 1;
    if (is_bullet_hit(kind) || kind == HIT_CRATER) {
        p_person->Frame = anim_frame_next(p_person->Frame);
        return 1;
    }
    p_person->Timer1 = BODY_THROWN_TIMER;
    p_person->StartTimer1 = BODY_THROWN_TIMER;
    p_person->SubState = BODY_THROWN_SUBSTATE;
    u.ArmsPose = 0;
    u.FireAnim = 0;
    if (kind == HIT_ROCKET) {
        set_person_anim_mode(p_person, BODY_THROWN_ANIM);
    } else {
        u.AnimMode = BODY_BURNING_ANIM;
        set_person_frame_noangle(p_person, FRAME_BODY_BURNING);
        people_hit_hooks.play_dist_sample(p_person, SMP_BODY_BURNS, 127, 64, 100, 0, 3);
    }
    return 1;
}

void person_start_dying(Thing *p_person, s32 damage, u16 kind)
{
    (void)damage;
    u16 how = DEATH_SHOT;
    if (is_laser_hit(kind))
        how = DEATH_LASER;
    else if (kind == HIT_ROCKET || kind == HIT_RIFLE)
        how = DEATH_BLOWN;
    people_hit_hooks.set_person_dead(p_person, how);
}

void person_update_kill_stats(Thing *p_attacker, Thing *p_victim)
{
    // A hit without a known attacker is credited to nobody.
    if (p_attacker == nullptr)
        return;
    if (!in_network_game) {
        if (p_attacker->U.UPerson.EffectiveGroup == ingame.LocalPlayerGroup)
            people_hit_hooks.killed_person_add_to_stats(p_victim, (u16)open_brief);
        return;
    }
    if (!is_agent(p_victim))
        return;
    // In a network game the credit goes to the agent who owns the attacker, and only agent victims
    // count.
    const Thing *p_owner = effective_owner_of_thing(p_attacker);
    if (p_owner == nullptr || !is_agent(p_owner))
        return;
    people_hit_hooks.killed_mp_agent_add_to_stats(p_victim, agent_owner_player(p_owner));
}

// Group tests --------------------------------------------------------------------------

TqBool persons_have_truce(const Thing *p_a, const Thing *p_b)
{
    // A missing person never has a truce, so hits without an attacker still do damage.
    if (p_a == nullptr || p_b == nullptr)
        return false;
    return groups_have_truce(p_a->U.UPerson.EffectiveGroup & 0x7F, p_b->U.UPerson.EffectiveGroup & 0x7F);
}

TqBool things_have_same_group(const Thing *p_a, const Thing *p_b)
{
    if (p_a == nullptr || p_b == nullptr)
        return false;
    return things_check_same_group(p_a->SelfIndex, p_b->SelfIndex);
}

void persons_set_groups_kill_on_sight_if_player_attacked(Thing *p_attacker, Thing *p_victim)
{
    if (p_attacker == nullptr || p_victim == nullptr || !is_agent(p_attacker))
        return;
    // Only a deliberate attack counts: the agent must have the victim as current target, and basic
    // civilians are left out.
    if ((s32)p_attacker->PTarget != p_victim->SelfIndex || person_is_basic_civilian(p_victim, 0))
        return;
    thing_groups_set_kill_on_sight_one_way(p_attacker->SelfIndex, p_victim->SelfIndex);
}

TqBool player_agent_selected_holds_different_weapon_than(const Thing *p_person)
{
    if (!is_agent(p_person) || p_person->U.UPerson.CurrentWeapon == 0)
        return false;
    const s32 plyr = agent_owner_player(p_person);
    if (plyr < 0)
        return false;
    // Slot 0 holds the person the player controls directly. If that is p_person itself, the
    // weapons are equal and the answer is false.
    const Thing *p_direct = thing_in_pool((s16)players[plyr].ControlledThing[0]);
    if (p_direct == nullptr)
        return false;
    return p_direct->U.UPerson.CurrentWeapon != p_person->U.UPerson.CurrentWeapon;
}

// Interrupt targeting --------------------------------------------------------------------

void set_interrupt_target(Thing *p_person, Thing *p_attacker)
{
    TngUPerson &u = p_person->U.UPerson;
    // The pointer must lie inside the things array, and entry 0 is refused because index 0 stands
    // for no target.
    if (p_attacker == nullptr || p_attacker < &things[1] || p_attacker >= &things[THINGS_LIMIT])
        return;
    if ((p_person->Flag & PF_CONTROLLED) && !(p_person->Flag2 & PF2_INSANE))
        return;
    // Bodyguards with a mood from -10 to 20 stay with an owner under player control instead of
    // turning on the attacker.
    if (is_agent(p_person) && u.Mood >= -10 && u.Mood <= 20 && p_person->State == PROTECT_PERSON) {
        const Thing *p_owner = thing_in_pool(p_person->Owner);
        if (p_owner != nullptr && (p_owner->Flag & PF_CONTROLLED))
            return;
    }
    if (p_person->Flag2 & PF2_IGNORE_ENEMIES)
        return;
    if (!(u.WeaponsCarried & INTERRUPT_WEAPONS_MASK))
        return;
    if (p_person->State == PROTECT_PERSON && u.WeaponTurn != 0)
        return;
    // The return point is stored only when no fight is running, so a change of attacker does not
    // overwrite where the person came from. VY holds both coordinates: X >> 8 = 0x123 and Z >> 8 =
    // 0x45 give 0x01230045.
    if ((u.Target2 == 0 || p_person->PTarget == 0) && !is_agent(p_person) && !(p_person->Flag & PF_IN_VEHICLE)
        && !(p_person->Flag2 & PF2_INSANE)) {
        p_person->VY = (s32)(((u32)(p_person->X >> 8) << 16) | ((u32)(p_person->Z >> 8) & 0xFFFF));
        p_person->Flag |= PF_RETURN_POINT;
    }
    if (u.Target2 == p_attacker->SelfIndex)
        return;
    people_hit_hooks.check_weapon(p_person, INTERRUPT_CHECK_WEAPON_RANGE);
    // The earlier target must be saved before PTarget is overwritten, and only for the first
    // attacker; otherwise a second one would replace it with the first.
    if (u.Target2 == 0)
        p_person->InterruptTarget = (s16)p_person->PTarget;
    p_person->PTarget = (u32)p_attacker->SelfIndex;
    u.Target2 = p_attacker->SelfIndex;
    if (!is_agent(p_person) && u.PathIndex != 0)
        people_hit_hooks.remove_path(p_person);
    u.ComTimer = -1;
    if (!is_agent(p_person)) {
        // A weapon range of 640 gives 10 - 1 = 9. A range below 64 gives -1, which wraps to 255 in
        // the u8 and is then replaced by 2, as is any result over 100.
        u8 range = (u8)((get_weapon_range(p_person) >> 6) - 1);
        if (range > 100)
            range = 2;
        u.ComRange = range;
    }
}

// Guardians -------------------------------------------------------------------------------

TqBool available_for_guard_duty(const Thing *p_person)
{
    const TngUPerson &u = p_person->U.UPerson;
    if (u.WeaponTurn > 0 || (p_person->Flag & 0x12097402u) || u.Target2 != 0 || u.AreaCommand != 0
        || (p_person->Flag & PF_GUARD_OFF))
        return false;
    // The state set by find_and_alert_guardian is not in this list, which keeps a guard already
    // sent from being picked again.
    const s16 st = p_person->State;
    return st == NONE_STATE || st == GOTO_POINT || st == WANDER || st == WAIT || st == AGENT_DEFENSIVE;
}

// Returns the nearest available member of the group, or null. *p_dist is written only when the
// walk finishes normally, so callers should not read it after a null result.
Thing *find_best_guardian(Thing *p_attacked, u8 group, s32 *p_dist)
{
    // Level data may name any group; the group lists end at 31.
    if (group >= PEOPLE_GROUPS_LIMIT) {
        LqErrorLog("KRVN: %s: Guardian group %d of person %d is no group\n", __func__, (int)group,
            p_attacked->SelfIndex);
        return nullptr;
    }
    Thing *p_best = nullptr;
    s32 best = GUARDIAN_MAX_DISTANCE;
    s16 i = same_type_head[STH_GROUPS_FIRST + group];
    // The step limit ends the walk even if the group links form a loop.
    for (s32 k = 0; i != 0 && k < GUARDIAN_WALK_LIMIT; k++) {
        if (i < 0 || i >= THINGS_LIMIT)
            return nullptr;
        Thing *p = &things[i];
        // The link is followed before the tests, since continue would otherwise examine the same
        // person again.
        i = p->SameGroupNext;
        if (p == p_attacked || p->SelfIndex == p_attacked->GotoThingIndex || !available_for_guard_duty(p))
            continue;
        s32 dx = (p->X >> 8) - (p_attacked->X >> 8), dz = (p->Z >> 8) - (p_attacked->Z >> 8);
        dx = (dx < 0) ? -dx : dx;
        dz = (dz < 0) ? -dz : dz;
        // Distance without a square root: the longer side plus half the shorter. Sides of 300 and
        // 100 give 350, where the true value is about 316.
        const s32 d = (dx > dz) ? dx + dz / 2 : dz + dx / 2;
        if (d < best) {
            best = d;
            p_best = p;
        }
    }
    *p_dist = best;
    return p_best;
}

// Needs a valid attacker, as it is read without a test. The result is 1 only when a far guard or
// the limit ended the search; running out of groups or guards gives 0 even if some were sent.
s32 find_and_alert_guardian(Thing *p_attacked, Thing *p_attacker)
{
    const WarFlag &row = war_flags[p_attacked->U.UPerson.EffectiveGroup & 0x1F];
    s32 sent = 0;
    for (s32 g = 0; g < GUARDIAN_GROUPS_PER_ROW; g++) {
        const u8 group = row.Guardians[g];
        // A zero ends the row, so entries after it are not looked at.
        if (group == 0)
            return 0;
        // The count carries over from group to group, so the limit holds for the whole alert.
        while (sent < GUARDIANS_PER_ALERT_MAX) {
            s32 dist = 0;
            Thing *p_guard = find_best_guardian(p_attacked, group, &dist);
            if (p_guard == nullptr)
                break;
            // Changing the state takes the guard out of available_for_guard_duty, so the next
            // search finds someone else and the loop moves on.
            p_guard->State = INIT_SAVE_VICTIM;
            p_guard->U.UPerson.ComRange = COMRANGE_GUARDIAN;
            p_guard->GotoThingIndex = p_attacker->SelfIndex;
            p_guard->PTarget = (u32)p_attacker->SelfIndex;
            p_guard->Flag |= PF_ON_GUARD_DUTY;
            p_guard->Owner = p_attacked->SelfIndex;
            p_attacked->Flag |= PF_GUARDIANS_ALERTED;
            sent++;
            // A near guard lets the loop call another one, while a guard from
            // GUARDIAN_FAR_DISTANCE or beyond is the last.
            if (dist >= GUARDIAN_FAR_DISTANCE || sent >= GUARDIANS_PER_ALERT_MAX)
                return 1;
        }
    }
    return 0;
}
