// Protection and support: the PROTECT_PERSON and SUPPORT_PERSON states and
// their starts, the follow distances of a player's agents, the protect
// orders, a guardian's start of its attack (INIT_SAVE_VICTIM) and the weapon
// copying of a persuaded follower.
#include "people_protect.h"

#include "control.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "pathfind.h"
#include "people.h"
#include "people_script.h"
#include "people_shoot.h"
#include "people_sight.h"
#include "thing.h"
#include "weapon.h"
#include "pathtrig.h"

const PeopleProtectHooks people_protect_hooks_default = {
    person_attempt_to_leave_vehicle,
    person_enter_vehicle,
};
PeopleProtectHooks people_protect_hooks = people_protect_hooks_default;

namespace {

// Set once a protector has dropped its path for its protected person's
// suspension; shares the bit of the follow order, which protectors never hold.
constexpr u32 PROTECT_SUSPEND_SEEN = PF2_FOLLOW_GOTO;

u32 agent_slots(void)
{
    return playable_agents < (u32)AGENTS_PER_PLAYER ? (u32)playable_agents : (u32)AGENTS_PER_PLAYER;
}

// The agent slots pick the distance; a person that is no player's agent
// counts as slot 0, as a missing protected person does.
u8 follow_distance(const Thing *p_protected, const Thing *p_protector)
{
    const s32 prot_slot = p_protected != nullptr ? agent_slot_or_0(p_protected) : 0;
    return follow_dist[prot_slot * 4 + agent_slot_or_0(p_protector)];
}

TqBool in_other_vehicle(const Thing *p_a, const Thing *p_b)
{
    return (p_a->Flag & PF_IN_VEHICLE) && (p_b->Flag & PF_IN_VEHICLE) && p_a->U.UPerson.Vehicle != p_b->U.UPerson.Vehicle;
}

// The protection parts `make_peep_protect_peep` and `call_protect_specific` share.
void start_protecting(Thing *p_protector, Thing *p_protected)
{
    TngUPerson &u = p_protector->U.UPerson;
    p_protector->State = PROTECT_PERSON;
    u.ComTimer = -1;
    p_protector->GotoThingIndex = p_protected->SelfIndex;
    p_protector->Owner = p_protected->SelfIndex;
    u.ComRange = follow_distance(p_protected, p_protector);
    u.Timer2 = u.StartTimer2 = PROTECT_TIMER2;
    p_protector->Timer1 = p_protector->StartTimer1 = PROTECT_WALK_TIMER;
    p_protector->SubState = 0;
}

void end_state(Thing *p_person)
{
    p_person->State = NONE_STATE;
    remove_path(p_person);
    p_person->U.UPerson.ComTimer = -1;
}

// Squared distance in map units, heights as map heights.
s64 squared_3d(const Thing *p_a, const Thing *p_b)
{
    const s64 dx = (p_a->X >> 8) - (p_b->X >> 8), dy = (thing_map_height(p_a) - thing_map_height(p_b)).raw(),
              dz = (p_a->Z >> 8) - (p_b->Z >> 8);
    return dx * dx + dy * dy + dz * dz;
}

// A protector's turn, near its end: shooting along with the protected person
// and tidying the trigger.
void protector_shoots_along(Thing *p_person, Thing *p_prot)
{
    TngUPerson &u = p_person->U.UPerson;
    const TqBool agent = is_agent(p_person);
    const TqBool p_trigger = (p_prot->Flag & (PF_TRIGGER_PRESSED | PF_TRIGGER)) || (p_prot->Flag2 & PF2_TRIGGER_LAST_TURN);
    if (p_trigger && !(p_person->Flag2 & PF2_IGNORE_ENEMIES)) {
        Thing *p_target = thing_in_pool(p_prot->PTarget);
        if (p_target != nullptr && u.CurrentWeapon != 0 && protect_person_simultaneous_fire(p_person, p_prot)
            && !persons_have_truce(p_person, p_target)) {
            const s64 range = get_weapon_range(p_person);
            const s32 seen = can_i_see_thing(p_person, p_target, range * range + PROTECT_SIGHT_EXTRA, SIGHT_ALL_ROUND);
            if (seen > 0) {
                p_person->PTarget = p_prot->PTarget;
                if (range * range < (s64)seen * seen) {
                    if (!agent)
                        u.Flag3 |= PF3_APPROACH;
                } else {
                    u.Flag3 &= ~PF3_APPROACH;
                }
            }
        } else if (agent && (p_prot->Flag & PF_SAP) && protect_person_simultaneous_fire(p_person, p_prot)
            && p_prot->PTarget == 0 && u.Target2 == 0) {
            // The aim point is the user vector of an agent its player
            // commands; an agent running its script and anybody else keeps
            // it in its own VX, VY, VZ.
            s32 v[3] = {p_prot->VX, p_prot->VY, p_prot->VZ};
            if (agent_commanded_by_player(p_prot))
                player_agent_person_get_user_vect(p_prot, v);
            map_limit_distance_to_target_fast(p_person->X >> 8, thing_fine_y(p_person).raw() >> 8, p_person->Z >> 8, &v[0], &v[1], &v[2],
                get_weapon_range(p_person));
            const s32 plyr = agent_commanding_player(p_person);
            if (plyr >= 0) {
                player_agent_set_user_vect((u8)plyr, (s16)agent_owner_slot(p_person), v[0], v[1], v[2]);
            } else {
                p_person->VX = v[0];
                p_person->VY = v[1];
                p_person->VZ = v[2];
            }
            p_person->Flag |= PF_SAP | PF_TRIGGER;
            if ((p_person->Flag & PF_IN_VEHICLE) && u.Vehicle > 0 && u.Vehicle < THINGS_LIMIT)
                things[u.Vehicle].Flag |= VEHICLE_FIRING_FLAG;
            change_person_angle_full(p_person, LqArcTanAngle(v[0] - (p_person->X >> 8), -(v[2] - (p_person->Z >> 8))));
        }
    }
    if (!(p_person->Flag & (PF_TRIGGER_PRESSED | PF_TRIGGER)))
        p_person->Flag &= ~PF_SAP;
    if (p_person->PTarget != 0 && thing_is_destroyed((s16)p_person->PTarget))
        p_person->PTarget = 0;
    if (p_person->Flag & PF_SAP) {
        if (!(p_prot->Flag & PF_TRIGGER))
            p_person->Flag &= ~PF_TRIGGER;
    } else if (p_person->PTarget == 0) {
        p_person->Flag &= ~PF_TRIGGER;
    }
    if (p_person->Flag2 & PF2_IGNORE_ENEMIES)
        p_person->PTarget = 0;
    if (!agent && !(p_prot->Flag & PF_IN_VEHICLE))
        u.ComRange = PROTECT_START_RANGE;
}

} // namespace

// --- Starts and orders.

s32 person_init_protect_person(Thing *p_person, s16 target, u8 owner)
{
    TngUPerson &u = p_person->U.UPerson;
    if (owner && target == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    p_person->GotoThingIndex = target;
    p_person->State = PROTECT_PERSON;
    u.ComTimer = -1;
    u.ComRange = PROTECT_START_RANGE;
    u.Timer2 = u.StartTimer2 = PROTECT_TIMER2;
    p_person->SubState = 0;
    if (owner)
        p_person->Owner = target;
    return StCh_ACCEPTED;
}

s32 person_init_support_person(Thing *p_person, s16 target)
{
    TngUPerson &u = p_person->U.UPerson;
    if (target == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    p_person->GotoThingIndex = target;
    p_person->State = SUPPORT_PERSON;
    u.ComTimer = -1;
    u.ComRange = SUPPORT_START_RANGE;
    u.Timer2 = u.StartTimer2 = PROTECT_TIMER2;
    p_person->SubState = 0;
    return StCh_ACCEPTED;
}

void make_peep_protect_peep(Thing *p_protector, Thing *p_protected)
{
    start_protecting(p_protector, p_protected);
    p_protector->Flag2 &= ~PF2_PROTECT_OWNER;
    remove_path(p_protector);
}

void call_protect_specific(Thing *p_protected, Thing *p_protector)
{
    if (in_other_vehicle(p_protected, p_protector) || (p_protector->Flag & PF_DESTROYED)
        || p_protector->State == PERSON_BURNING || p_protector->State == DIEING)
        return;
    start_protecting(p_protector, p_protected);
    remove_path(p_protector);
}

void call_protect(Thing *p_person, u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    Thing *p_best = nullptr;
    s64 best = 0;
    for (u32 slot = 0; slot < agent_slots(); slot++) {
        Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
        if (p_agent == nullptr || p_agent == p_person || (p_agent->Flag2 & PF2_PROTECT_HANDOVER)
            || (p_agent->Flag & PF_DESTROYED) || p_agent->State == DIEING || p_agent->State == PERSON_BURNING
            || p_agent->State == PROTECT_PERSON)
            continue;
        if ((p_person->Flag & PF_IN_VEHICLE) && (p_agent->Flag & PF_IN_VEHICLE)
            && p_agent->U.UPerson.Vehicle != p_person->U.UPerson.Vehicle)
            continue;
        const s64 d = squared_3d(p_agent, p_person);
        if (p_best == nullptr || d < best) {
            p_best = p_agent;
            best = d;
        }
    }
    if (p_best != nullptr)
        make_peep_protect_peep(p_best, p_person);
}

s32 count_protect(Thing *p_person, u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    s32 n = 0;
    for (u32 slot = 0; slot < agent_slots(); slot++) {
        const Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
        if (p_agent != nullptr && p_agent != p_person && p_agent->State == PROTECT_PERSON
            && !(p_agent->Flag & PF_DESTROYED))
            n++;
    }
    return n;
}

void call_unprotect(Thing *p_person, u8 plyr, u8 mode)
{
    if (mode == 2) {
        if (p_person->State == PROTECT_PERSON)
            end_state(p_person);
        return;
    }
    if (plyr >= PLAYERS_LIMIT)
        return;
    TqBool any = false;
    for (u32 slot = 0; slot < agent_slots(); slot++) {
        Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
        if (p_agent == nullptr || p_agent->State != PROTECT_PERSON || (p_agent->Flag & PF_DESTROYED))
            continue;
        p_agent->State = NONE_STATE;
        any = true;
    }
    if (mode == 0 && !any)
        for (s32 k = 0; k < PROTECT_CALL_COUNT; k++)
            call_protect(p_person, plyr);
}

void person_protect_update_follow_distance(Thing *p_person, s16 protected_idx)
{
    const Thing *p_prot = thing_in_pool(protected_idx);
    p_person->U.UPerson.ComRange = follow_distance(p_prot, p_person);
}

TqBool protect_person_simultaneous_fire(const Thing *p_protector, const Thing *p_protected)
{
    return weapon_simultaneous_fire_in_group(p_protector->U.UPerson.CurrentWeapon, p_protected->U.UPerson.CurrentWeapon)
        != 0;
}

// --- The states.

void process_protect_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // A protected index from a level or a save that names no person ends
    // the protection.
    Thing *p_prot = person_in_pool(p_person->GotoThingIndex);
    if (p_prot == nullptr) {
        p_person->State = NONE_STATE;
        return;
    }
    // The protector's shield follows the protected person's.
    if (p_prot->Flag & PF_SUPERSHIELD_ON)
        p_person->Flag |= PF_SUPERSHIELD_ON | PF_SUPERSHIELD;
    else
        p_person->Flag &= ~PF_SUPERSHIELD_ON;
    // An agent protects its owner. In a network game the protection of one
    // who is no agent holds only while the protector runs its commands.
    if (is_agent(p_person)) {
        p_person->GotoThingIndex = p_person->Owner;
        p_prot = person_in_pool(p_person->GotoThingIndex);
        if (p_prot == nullptr) {
            p_person->State = NONE_STATE;
            return;
        }
    }
    if (in_network_game && !is_agent(p_prot) && !person_is_executing_commands(p_person->SelfIndex)) {
        p_person->State = NONE_STATE;
        return;
    }
    // Protection after a walk: it ends with the protected person's, and a
    // runner slows to a walk once that person waits.
    if (u.Flag3 & PF3_PROTECT_AFTER_GOTO) {
        if (!(p_prot->U.UPerson.Flag3 & PF3_PROTECT_AFTER_GOTO)) {
            u.Flag3 &= ~PF3_PROTECT_AFTER_GOTO;
            p_person->Flag2 &= ~PF2_IGNORE_ENEMIES;
        }
        if (p_prot->State == WAIT && (p_person->Flag2 & PF2_RUNNING)) {
            set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
            p_person->Timer1 = p_person->StartTimer1 = PROTECT_WALK_TIMER;
            p_person->Flag2 &= ~PF2_RUNNING;
            p_person->Speed = calc_person_speed(p_person);
        }
        if (p_person->Flag2 & PF2_RUNNING)
            return;
    }
    // The protected person suspended: the route is dropped once.
    if ((p_prot->Flag & PF_SUSPENDED) && !(p_person->Flag & PF_SUSPENDED) && !(p_person->Flag2 & PROTECT_SUSPEND_SEEN)) {
        remove_path(p_person);
        u.ComTimer = -1;
        p_person->Flag2 |= PROTECT_SUSPEND_SEEN;
    } else if (!(p_prot->Flag & PF_SUSPENDED) || (p_person->Flag & PF_SUSPENDED)) {
        p_person->Flag2 &= ~PROTECT_SUSPEND_SEEN;
    }
    // Run when the protected person runs (stamina allowing); a new route
    // of theirs drops the protector's.
    if ((p_prot->Flag2 & PF2_RUNNING) && !(p_person->Flag2 & PF2_RUNNING) && u.Stamina > u.MaxStamina / 4 + 64) {
        set_person_animmode_run(p_person);
        p_person->Flag2 |= PF2_IGNORE_ENEMIES;
    }
    if (p_prot->Flag2 & PF2_TURN_MARK) {
        remove_path(p_person);
        u.ComTimer = -1;
    }
    // Vehicles: leave one the protected person is not in, board the one
    // they are in.
    if (p_person->Flag & PF_IN_VEHICLE) {
        if (p_prot->Flag & PF_IN_VEHICLE) {
            p_person->Flag2 &= ~PF2_IGNORE_ENEMIES;
        } else {
            people_protect_hooks.person_attempt_to_leave_vehicle(p_person);
            if (is_agent(p_person))
                u.ComRange = follow_distance(p_prot, p_person);
            else
                u.ComRange = PROTECT_START_RANGE;
            p_person->State = PROTECT_PERSON;
        }
    } else if (p_prot->Flag & PF_IN_VEHICLE) {
        u.ComRange = 0;
        const s16 vehicle = p_prot->U.UPerson.Vehicle;
        if (vehicle > 0 && vehicle < THINGS_LIMIT && u.Vehicle == vehicle && person_is_standing_on_vehicle(p_person)) {
            people_protect_hooks.person_enter_vehicle(p_person, &things[vehicle]);
            remove_path(p_person);
            p_person->State = PROTECT_PERSON;
            return;
        }
    }
    // The protected person is dead: the protection ends.
    if (p_prot->Flag & PF_DESTROYED) {
        p_person->State = NONE_STATE;
        return;
    }
    // Shoot along with the protected person, tidy the trigger.
    protector_shoots_along(p_person, p_prot);
    // Keep up on foot, walking again once within range of a walker.
    if (!(p_person->Flag & PF_IN_VEHICLE) && !(u.Flag3 & PF3_PROTECT_AFTER_GOTO)) {
        const s64 d2 = person_goto_person_nav(p_person);
        // A walk to the person that ended hands an agent back to plain
        // following; a bodyguard stays a bodyguard.
        if (p_person->State == GOTO_PERSON)
            p_person->State = PROTECT_PERSON;
        const s64 range = (s64)u.ComRange * 64;
        if (d2 < range * range && (p_person->Flag2 & PF2_RUNNING) && !(p_prot->Flag2 & PF2_RUNNING))
            set_person_animmode_walk(p_person);
    }
    // No target: the trigger is let go; a target is fought.
    if (p_person->PTarget == 0 && u.Target2 == 0) {
        if (!(p_person->Flag & PF_SAP))
            p_person->Flag &= ~PF_TRIGGER;
    } else if (p_person->PTarget != 0) {
        p_person->Flag &= ~PF_SAP;
        try_and_kill_target(p_person);
    }
    // Whatever ended above, the person goes on protecting.
    if (p_person->State == NONE_STATE)
        p_person->State = PROTECT_PERSON;
}

void process_support_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_sup = person_in_pool(p_person->GotoThingIndex);
    if (p_sup == nullptr) {
        p_person->State = NONE_STATE;
        return;
    }
    if (u.Mood != p_sup->U.UPerson.Mood) {
        u.Mood = p_sup->U.UPerson.Mood;
        p_person->Speed = calc_person_speed(p_person);
    }
    if (p_sup->Flag & PF_DESTROYED) {
        p_person->State = NONE_STATE;
        // It carries on with the supported person's script. An agent under
        // its player's orders has none (its ComCur names its player), and
        // such an agent supporting keeps its own.
        if (!agent_commanded_by_player(p_sup) && !agent_commanded_by_player(p_person))
            u.ComCur = p_sup->U.UPerson.ComCur;
        return;
    }
    if (p_sup->PTarget != 0 && p_sup->U.UPerson.WeaponTurn != 0)
        p_person->PTarget = p_sup->PTarget;
    if (p_person->PTarget != 0)
        try_and_kill_target(p_person);
    else
        person_goto_person_nav(p_person);
}

void person_save_victim(Thing *p_person)
{
    if (p_person->State != INIT_SAVE_VICTIM)
        return;
    TngUPerson &u = p_person->U.UPerson;
    check_weapon(p_person, SAVE_VICTIM_CHECK_RANGE);
    p_person->State = KILL_PERSON;
    p_person->Flag |= PF_INIT_COMMAND;
    u.ComTimer = -1;
    u.Timer2 = u.StartTimer2 = PROTECT_TIMER2;
    u.ComRange = (u8)(get_weapon_range(p_person) / 64);
}

void copy_owner_with_weapon(Thing *p_person, Thing *p_owner)
{
    TngUPerson &u = p_person->U.UPerson;
    const u8 owner_weapon = p_owner->U.UPerson.CurrentWeapon;
    if (u.CurrentWeapon == owner_weapon)
        return;
    if (owner_weapon != 0 && u.CurrentWeapon == 0) {
        if (u.TempWeapon > 0 && u.TempWeapon < WEAPON_TYPES_COUNT)
            u.CurrentWeapon = (u8)u.TempWeapon;
        else if (person_carries_weapon(p_person, owner_weapon))
            u.CurrentWeapon = owner_weapon;
        else
            choose_best_weapon_for_range(p_person, FOLLOW_WEAPON_RANGE);
        if (u.CurrentWeapon != 0) {
            ASM_peep_change_weapon(p_person);
            u.TempWeapon = u.CurrentWeapon;
            switch_person_anim_mode(p_person, gun_out_anim(p_person, 0));
        }
    } else if (owner_weapon == 0 && u.CurrentWeapon != 0) {
        ASM_peep_change_weapon(p_person);
        u.TempWeapon = u.CurrentWeapon;
        u.CurrentWeapon = 0;
        switch_person_anim_mode(p_person, 0);
    }
}
