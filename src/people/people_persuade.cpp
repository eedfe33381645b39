// Persuasion: the persuaded list, taking a person over and letting it go,
// and the souls of the dead that fly to their taker.
#include "people_persuade.h"

#include "calendar.h"
#include "control.h"
#include "cybmods.h"
#include "engincam.h"
#include "enginsprt.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "menus.h"
#include "people.h"
#include "people_death.h"
#include "people_script.h"
#include "people_shoot.h"
#include "pathfind.h"
#include "pepgroup.h"
#include "search.h"
#include "weapon.h"
#include "sound.h"
#include "thing.h"
#include "pathtrig.h"
#include "people_items.h"

// Moves people between their own group and a persuader's, and keeps the books that go with it: the
// list of taken people, the persuader's PersuadePower, the group counts and the mission
// statistics. set_person_persuaded enters a person in the list and starts an animation,
// person_being_persuaded ends it by setting PF_PERSUADED, and process_persuaded then makes the
// person copy and follow its owner. stop_being_persuaded and unpersuade_my_peeps undo this, so a
// change to what taking adds needs its match there. Souls and the giving and taking of weapons
// share the file but not the list.
s16 persuaded_people[PERSUADED_LIST_LEN];
// Index of the next free entry. Entry 0 is never used, so the list holds word_1531DA - 1 people
// and 1 means empty.
u16 word_1531DA = 1;

namespace {

// Keeps the full-list error to one log line until reset_persuaded_list clears it.
u8 persuaded_full_logged;

// What a person adds to its persuader's power when taken and costs it when let go. A SubType
// outside the table counts 0 both times.
s16 type_worth(const Thing *p_person)
{
    const u8 t = p_person->SubType;
    return (t < PEEP_TYPE_STATS_COUNT) ? peep_type_stats[t].PersuadeWorth : 0;
}

// The count of used entries plus one, kept within the list.
u16 list_end(void) { return (word_1531DA > PERSUADED_LIST_LEN) ? (u16)PERSUADED_LIST_LEN : word_1531DA; }

// Closes the gap and keeps the order: with an end of 5, removing entry 2 moves 3 and 4 down and
// leaves an end of 4. The index must be that of a used entry.
void list_remove_at(u16 at)
{
    const u16 end = list_end();
    for (u16 k = at; k + 1 < end; k++)
        persuaded_people[k] = persuaded_people[k + 1];
    if (word_1531DA > 1)
        word_1531DA = (u16)(end - 1);
}

void group_persuaded_add(const Thing *p_person, s16 n)
{
    // Counted under Group, which persuasion leaves alone, and not under EffectiveGroup, so the
    // later -1 reaches the same entry as the +1. The mask keeps the index within 0 to 31.
    group_actions[p_person->U.UPerson.Group & 0x1F].Persuaded += n;
}

// Undoes the person's own side of persuasion. The list, the persuader's power and the statistics
// are left to the callers.
void released(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // Let go before its being-persuaded animation ended: the animation's end,
    // which takes the immunity away, will never come.
    if (p_person->State == BEING_PERSUADED)
        p_person->Flag &= ~PF_IMMUNE;
    p_person->Flag &= ~PF_PERSUADED;
    p_person->Flag |= PF_INIT_COMMAND | PF_PASS_THROUGH;
    // Group was kept throughout, which is what makes this way back possible.
    u.EffectiveGroup = u.Group;
    p_person->State = NONE_STATE;
    group_persuaded_add(p_person, -1);
}

// False for a null persuader, so callers may pass a failed persuader_of result straight in.
TqBool local_group(const Thing *p_persuader)
{
    return !in_network_game && p_persuader != nullptr
        && p_persuader->U.UPerson.EffectiveGroup == (u8)ingame.LocalPlayerGroup;
}

} // namespace

void reset_persuaded_list(void)
{
    // The old entries stay in the array, but they lie beyond the end and are not read.
    word_1531DA = 1;
    persuaded_full_logged = 0;
}

Thing *persuader_of(const Thing *p_person) { return person_in_pool(p_person->Owner); }

void set_person_persuaded(Thing *p_person, Thing *p_persuader, s16 energy)
{
    if (is_agent(p_person) || p_person->State == DEAD)
        return;
    // Refused before any field changes, so a full list never leaves a person half taken. The
    // usable length is PERSUADED_LIST_LEN - 1.
    if (list_end() >= PERSUADED_LIST_LEN) {
        if (!persuaded_full_logged)
            LqErrorLog("KRVN: %s: Persuaded list full (%d); person %d not persuaded\n", __func__,
                (int)PERSUADED_LIST_LEN - 1, p_person->SelfIndex);
        persuaded_full_logged = 1;
        return;
    }
    TngUPerson &u = p_person->U.UPerson;
    TngUPerson &pu = p_persuader->U.UPerson;
    play_dist_sample(p_person, SMP_PERSUADED, 127, 64, 100, 0, 3);
    remove_path(p_person);
    // Energy stops at 0: a cost of 50 against 30 leaves 0, not -20.
    pu.WeaponEnergy = (s16)((pu.WeaponEnergy > energy) ? pu.WeaponEnergy - energy : 0);
    p_person->PTarget = 0;
    u.Target2 = 0;
    p_person->State = NONE_STATE;
    // PF_IMMUNE keeps the persuaders' search off this person until PF_PERSUADED takes over that
    // part when the animation ends.
    p_person->Flag |= PF_IMMUNE | PF_PASS_THROUGH;
    p_person->Owner = p_persuader->SelfIndex;
    p_person->Flag &= ~(PF_RETURN_POINT | PF_TRIGGER | PF_SIDESTEP | PF_FLEEING | PF_ON_GUARD_DUTY);
    set_person_animmode_walk(p_person);
    u.ComTimer = -1;
    u.ComRange = PERSUADED_COM_RANGE;
    u.Timer2 = u.StartTimer2 = PERSUADED_TIMER2;
    p_person->SubState = 0;
    u.EffectiveGroup = pu.EffectiveGroup;
    u.AreaCommand = 0;
    // Every recruit raises the power that person_can_be_persuaded_now compares with a victim's
    // requirement, so easy recruits open the way to harder ones.
    pu.PersuadePower = (s16)(pu.PersuadePower + type_worth(p_person));
    if (!(p_person->Flag2 & PF2_KNOCKED_OUT))
        set_person_frame_noangle(p_person, PERSUADE_FRAME);
    p_person->Timer1 = p_person->StartTimer1 = PERSUADE_ANIM_TIMER;
    // No earlier entry is looked for, so a person must be released before being passed here again.
    persuaded_people[word_1531DA++] = p_person->SelfIndex;
    p_person->State = BEING_PERSUADED;
    group_persuaded_add(p_person, 1);
    // The rest concerns a local player's agent outside a network game: the statistics and the
    // squad's targets.
    if (in_network_game || !is_agent(p_persuader) || !local_group(p_persuader))
        return;
    persuaded_person_add_to_stats(p_person, (u16)open_brief);
    for (u32 slot = 0; slot < 4; slot++) {
        Thing *p_agent = thing_in_pool((s32)(players[local_player_no].Agents[slot] & 0xFFFF));
        if (p_agent == nullptr)
            continue;
        // The four agents drop the new recruit as a target, or they would go on attacking one of
        // their own.
        if (p_agent->PTarget == (u32)p_person->SelfIndex)
            p_agent->PTarget = 0;
        if (p_agent->U.UPerson.Target2 == p_person->SelfIndex)
            p_agent->U.UPerson.Target2 = 0;
    }
}

void person_being_persuaded(Thing *p_person)
{
    // The timer loses the turn's ticks and the frame moves on once it falls below 0. With 6 and 3
    // ticks a turn it runs 3, 0, -3, so the third turn moves the frame.
    p_person->Timer1 = (s16)(p_person->Timer1 - fifties_per_gameturn);
    if (p_person->Timer1 >= 0)
        return;
    p_person->Timer1 = p_person->StartTimer1;
    const u16 next = anim_frame_next(p_person->Frame);
    const Frame *f = anim_frame(next);
    // The next frame is examined before it is shown. If there is none, or bit 0 of its Unkn4 is
    // set, the animation is over and the person counts as persuaded from here on.
    if (f == nullptr || (f->Unkn4 & 1)) {
        p_person->State = WAIT;
        p_person->Flag &= ~PF_IMMUNE;
        p_person->Flag |= PF_PERSUADED;
        reset_person_frame(p_person);
        return;
    }
    p_person->Frame = next;
}

// Also works for a person without a list entry, such as one taken by person_becomes_persuaded: the
// search finds nothing and the rest still runs.
void stop_being_persuaded(Thing *p_person)
{
    const u16 end = list_end();
    for (u16 k = 1; k < end; k++) {
        if (persuaded_people[k] == p_person->SelfIndex) {
            list_remove_at(k);
            break;
        }
    }
    play_dist_sample(p_person, SMP_UNPERSUADED, 127, 64, 100, 0, 3);
    Thing *p_persuader = persuader_of(p_person);
    // Takes back what the taking added. A persuader who no longer exists is passed over.
    if (p_persuader != nullptr)
        p_persuader->U.UPerson.PersuadePower = (s16)(p_persuader->U.UPerson.PersuadePower - type_worth(p_person));
    released(p_person);
    if (local_group(p_persuader))
        persuaded_person_remove_from_stats(p_person, (u16)open_brief);
}

void unpersuade_my_peeps(Thing *p_persuader)
{
    u16 k = 1;
    // After a removal k stays put, because the next entry has slid into its place; advancing would
    // skip it. The step count bounds the loop by the list's length.
    for (u32 steps = 0; k < list_end() && steps < PERSUADED_LIST_LEN; steps++) {
        Thing *p = person_in_pool(persuaded_people[k]);
        if (p == nullptr || p->Owner != p_persuader->SelfIndex) {
            k++;
            continue;
        }
        released(p);
        if (local_group(p_persuader))
            persuaded_person_remove_from_stats(p, (u16)open_brief);
        list_remove_at(k);
    }
    // Set to 0 in one go instead of subtracting each person's worth.
    p_persuader->U.UPerson.PersuadePower = 0;
}

TqBool person_is_persuaded(s16 tng_idx)
{
    // The range test comes before the array access, so 0 and the negative indexes of simple things
    // just answer false.
    return tng_idx > 0 && tng_idx < THINGS_LIMIT && (things[tng_idx].Flag & PF_PERSUADED);
}

TqBool person_is_persuaded_by_person(s16 tng_idx, s16 persuader)
{
    return person_is_persuaded(tng_idx) && things[tng_idx].Owner == persuader;
}

TqBool person_is_persuaded_by_player(s16 person, u16 plyr)
{
    if (!person_is_persuaded(person) || plyr >= PLAYERS_LIMIT)
        return false;
    const Thing *p_persuader = thing_in_pool(things[person].Owner);
    const Thing *p_user = thing_in_pool((s32)(players[plyr].ControlledThing[0] & 0xFFFF));
    // Compares groups, not persons: people taken by any member of the group of the player's
    // controlled thing count as that player's.
    return p_persuader != nullptr && p_user != nullptr && p_persuader->U.UPerson.Group == p_user->U.UPerson.Group;
}

TqBool person_only_affected_by_adv_persuader(s16 tng_idx)
{
    const Thing *p = thing_in_pool(tng_idx);
    if (p == nullptr)
        return false;
    // A clone in disguise is judged by the type it shows, not by its own.
    const u8 shown = (p->Flag2 & PF2_CLONE_DISGUISE) ? p->U.UPerson.DisguiseType : p->SubType;
    return person_type_only_affected_by_adv_persuader(shown);
}

void person_set_persuade_power__to_allow_all(Thing *p_person)
{
    // A floor, not a fixed value: 3 becomes 20 and 35 stays 35.
    if (p_person->U.UPerson.PersuadePower < 20)
        p_person->U.UPerson.PersuadePower = 20;
}

// The soul -----------------------------------------------------------------------

void get_soul(Thing *p_person, Thing *p_taker)
{
    const s16 idx = get_new_sthing();
    // With no free simple thing the person is left unmarked, so its soul can still be taken later.
    if (idx == 0)
        return;
    // Stops a later soul search from choosing the same person again.
    p_person->Flag2 |= PF2_SOUL_TAKEN;
    SimpleThing *p_soul = &sthings[idx];
    clear_sthing_record(p_soul);
    p_soul->Type = TT_SOUL;
    p_soul->State = 0;
    p_soul->X = p_person->X;
    set_thing_fine_y(p_soul, thing_fine_y(p_person));
    p_soul->Z = p_person->Z;
    p_soul->U.UEffect.VX = p_soul->U.UEffect.VY = p_soul->U.UEffect.VZ = 0;
    p_soul->U.UEffect.Owner = p_taker->SelfIndex;
    p_soul->Timer1 = SOUL_RISE_TURNS;
    p_soul->StartTimer1 = SOUL_START_TIMER;
    add_node_sthing(idx);
}

// Flies a soul in two phases: State 0 climbs in a circle, State 1 homes in on the taker. Each
// phase works on local coordinates, and move_smapwho at the end puts the soul there.
void process_soul(SimpleThing *p_soul)
{
    Thing *p_taker = person_in_pool(p_soul->U.UEffect.Owner);
    if (p_taker == nullptr) {
        LqErrorLog("KRVN: %s: Soul %d has no receiver (%d); freed\n", __func__, p_soul->SelfIndex,
            p_soul->U.UEffect.Owner);
        // Unlinked from the map before its slot is given back, so the map never points at a freed
        // thing.
        delete_snode(p_soul);
        remove_sthing(p_soul->SelfIndex);
        return;
    }
    s32 x = p_soul->X, y = thing_fine_y(p_soul).raw(), z = p_soul->Z;
    TngUEffect &e = p_soul->U.UEffect;
    if (p_soul->State == 0) {
        y += e.VY;
        // The angle moves 32 of 2048 a turn, one circle in 64 turns. b lies 128 behind it, since
        // 1920 is 2048 - 128, and half the sine and cosine differences give the sideways step.
        const s32 a = (s32)((gameturn * 32) & 2047);
        const s32 b = (a + 1920) & 2047;
        x += (lq_sin(a) - lq_sin(b)) >> 1;
        z += (lq_cos(a) - lq_cos(b)) >> 1;
        e.VY = (s16)(e.VY + SOUL_RISE_ACCEL);
        // Timer1 counts the climb down to 0 and then up again in flight, where it serves as the
        // speed factor. The turn that finds 0 still climbs, so the phase lasts one turn more than
        // the timer's start value.
        if (p_soul->Timer1 == 0)
            p_soul->State = 1;
        else
            p_soul->Timer1--;
    } else if (p_soul->State == 1) {
        p_soul->Timer1++;
        const s32 dx = (p_taker->X >> 8) - (x >> 8), dy = (thing_fine_y(p_taker).raw() >> 8) - (y >> 8);
        const s32 dz = (p_taker->Z >> 8) - (z >> 8);
        s32 d = (s32)LqSqrL((u32)(dx * dx + dy * dy + dz * dz));
        // At the taker's very position the distance is 0 and the divisions below would fail.
        if (d < 1)
            d = 1;
        // A direction of length 256, one map unit in fine units. Offsets of 30 and 40 give d = 50
        // and speeds of 153 and 204. Multiplied by Timer1 * 4, the tenth flight turn covers about
        // 40 map units.
        e.VX = (s16)(dx * 256 / d);
        e.VY = (s16)(dy * 256 / d);
        e.VZ = (s16)(dz * 256 / d);
        if (d < SOUL_ARRIVAL_DIST) {
            if (!(p_taker->Flag2 & PF2_KNOCKED_OUT))
                init_recoil(p_taker, e.VX, e.VY, e.VZ, 1);
            // Souls can lift health to twice the maximum: with MaxHealth 200 the limit is 400.
            const s32 cap = 2 * p_taker->U.UPerson.MaxHealth;
            s32 h = p_taker->Health + SOUL_HEALTH;
            if (h > cap)
                h = cap;
            p_taker->Health = (s16)h;
            play_dist_sample(p_taker, SMP_SOUL_TAKEN, 127, 64, 100, 0, 1);
            delete_snode(p_soul);
            remove_sthing(p_soul->SelfIndex);
            // The soul's slot is free now, so it must not reach the move below.
            return;
        }
        // The soul speeds up the longer it flies.
        x += e.VX * p_soul->Timer1 * 4;
        y += e.VY * p_soul->Timer1 * 4;
        z += e.VZ * p_soul->Timer1 * 4;
    } else {
        return;
    }
    move_smapwho(p_soul, &x, y, &z);
}

// A persuaded person's turn -------------------------------------------------------

namespace {

// Fetching an item for its persuader; true when that took the turn.
TqBool fetch_for_persuader(Thing *p_person)
{
    // PF2_PROTECT_OWNER marks an errand under way. A state other than picking up or getting the
    // item, or a bump while getting it, ends the errand; that turn still counts as used.
    TngUPerson &u = p_person->U.UPerson;
    if (!(p_person->Flag2 & PF2_PROTECT_OWNER))
        return false;
    u.ComRange = 0;
    if (p_person->State == PICKUP_ITEM) {
        person_pickup(p_person);
    } else if (p_person->State == GET_ITEM && u.BumpCount == 0) {
        person_get_item(p_person);
    } else {
        u.ComRange = PERSUADED_COM_RANGE;
        p_person->Flag2 &= ~PF2_PROTECT_OWNER;
    }
    u.ComRange = 8;
    return true;
}

// Following the persuader into and out of vehicles; true when that took the turn.
TqBool follow_into_vehicle(Thing *p_person, Thing *p_owner)
{
    TngUPerson &u = p_person->U.UPerson;
    const TqBool owner_in = (p_owner->Flag & PF_IN_VEHICLE) != 0;
    // Inside a vehicle the turn is always used up: the person rides on while the owner rides and
    // tries to get out once the owner is out.
    if (p_person->Flag & PF_IN_VEHICLE) {
        if (!owner_in)
            person_attempt_to_leave_vehicle(p_person);
        return true;
    }
    if (owner_in && p_person->State != GOTO_VEHICLE) {
        p_person->State = GOTO_VEHICLE;
        u.ComTimer = -1;
        remove_path(p_person);
    }
    if (p_person->State != GOTO_VEHICLE)
        return false;
    // The owner left the vehicle while this person was still on the way, so the approach is
    // dropped.
    if (!owner_in) {
        p_person->State = NONE_STATE;
        return true;
    }
    const s16 goto_idx = p_person->GotoThingIndex;
    // The walk goes by GotoThingIndex, so the owner is lent to it for this one call and the
    // person's own value is put back.
    p_person->GotoThingIndex = p_owner->SelfIndex;
    u.ComRange = 0;
    person_goto_person_nav(p_person);
    p_person->GotoThingIndex = goto_idx;
    Thing *p_vehicle = thing_in_pool(u.Vehicle);
    // Standing on a vehicle is not enough; it has to be the one the owner is in.
    if ((p_person->Flag & PF_ON_VEHICLE) && p_vehicle != nullptr && u.Vehicle == p_owner->U.UPerson.Vehicle)
        person_enter_vehicle(p_person, p_vehicle);
    return true;
}

} // namespace

// Runs one turn of a persuaded person. The order decides what wins: a lost or destroyed persuader
// first, then an errand, then vehicles, then shooting, and walking after the owner only when no
// target is left.
void process_persuaded(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target2 = thing_in_pool(u.Target2);
    if (p_target2 != nullptr && (p_target2->Flag & PF_DESTROYED))
        u.Target2 = 0;
    Thing *p_owner = persuader_of(p_person);
    if (p_owner == nullptr) {
        // Its persuader is gone from the world: let go, nobody to charge.
        LqErrorLog("KRVN: %s: Person %d has no persuader (%d); released\n", __func__, p_person->SelfIndex,
            p_person->Owner);
        p_person->Owner = 0;
        stop_being_persuaded(p_person);
        return;
    }
    TngUPerson &o = p_owner->U.UPerson;
    if (u.Mood != o.Mood) {
        u.Mood = o.Mood;
        p_person->Speed = calc_person_speed(p_person);
    }
    if (p_owner->Flag2 & PF2_TURN_MARK) {
        p_owner->Flag2 &= ~PF2_TURN_MARK;
        remove_path(p_person);
        u.ComTimer = -1;
    }
    if (p_owner->Flag & PF_DESTROYED) {
        stop_being_persuaded(p_person);
        return;
    }
    if (fetch_for_persuader(p_person))
        return;
    copy_owner_with_weapon(p_person, p_owner);
    Thing *p_target = thing_in_pool((s32)p_person->PTarget);
    if (p_target != nullptr && p_target->U.UPerson.EffectiveGroup == u.EffectiveGroup)
        p_person->PTarget = 0;
    // The owner's target is shared only while the owner's WeaponTurn is running, so followers join
    // a fight and do not start one.
    p_person->PTarget = (p_owner->PTarget != 0 && o.WeaponTurn != 0) ? p_owner->PTarget : 0;
    if (follow_into_vehicle(p_person, p_owner))
        return;
    if (p_person->PTarget != 0)
        try_and_kill_target(p_person);
    // Tested again and not as an else, because the attack may have cleared the target; the person
    // then walks in this same turn.
    if (p_person->PTarget == 0) {
        p_person->GotoThingIndex = p_owner->SelfIndex;
        // The distance kept grows with the strength of the owner's mood either way: 0 gives 2, and
        // 40 or -40 gives 7.
        u.ComRange = (u8)(((o.Mood < 0 ? -o.Mood : o.Mood) >> 3) + 2);
        person_goto_person_nav(p_person);
    }
    if ((p_owner->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)) && (p_owner->Flag & PF_SAP) && p_owner->PTarget == 0
        && u.Target2 == 0)
        p_person->Flag |= PF_SAP | PF_TRIGGER;
    if (is_agent(p_owner) && (p_person->Flag & PF_SAP) && (p_person->Flag & PF_TRIGGER)) {
        // The point the agent last shot at, where its shots keep it: its
        // player's, or its own while it runs its script.
        s32 sx = p_owner->VX, sz = p_owner->VZ;
        const s32 plyr = agent_commanding_player(p_owner);
        if (plyr >= 0) {
            const Player &pl = players[plyr];
            sx = pl.ShotPoint[0], sz = pl.ShotPoint[2];
        }
        const s32 a = angle_between_points(p_person->X >> 8, p_person->Z >> 8, sx, sz);
        // Rounds a 2048-part angle to the nearest of 8 directions: 200 gives 1, and 2000 gives 8,
        // which the mask turns into 0.
        const u8 angle = (u8)((((a + 128) >> 8) + 8) & 7);
        // The frame is reset only on a real turn, or the animation would start over every turn.
        if (angle != u.Angle) {
            u.Angle = angle;
            reset_person_frame(p_person);
        }
    }
}

// The persuasion device's search ---------------------------------------------------

u16 persuade_power_required(s16 tng_idx)
{
    const Thing *p = thing_in_pool(tng_idx);
    if (p == nullptr)
        return PERSUADE_NEVER;
    const u8 shown = (p->Flag2 & PF2_CLONE_DISGUISE) ? p->U.UPerson.DisguiseType : p->SubType;
    u16 required = (shown < PEEP_TYPE_STATS_COUNT) ? (u16)peep_type_stats[shown].PersuadeRequired : (u16)PERSUADE_NEVER;
    const u8 brain = cybmod_brain_level(&p->U.UPerson.UMod);
    // The brain mod overrides the type's figure. Level 5 sets PERSUADE_NEVER, and level 4 sets
    // type 1's requirement, whether that is higher or lower than the person's own.
    if (brain == 5)
        required = PERSUADE_NEVER;
    else if (brain == 4)
        required = (u16)peep_type_stats[1].PersuadeRequired;
    return required;
}

// Tells whether one person may take another now. extra is the mode process_mindlash passes on: 0
// for the persuader, 1 for the second persuader, 2 for the soul drain.
TqBool person_can_be_persuaded_now(s16 persuader, s16 person, s32 range, s32 extra, u16 *answer)
{
    (void)range;
    if (persuader <= 0 || persuader >= THINGS_LIMIT || person <= 0 || person >= THINGS_LIMIT)
        return false;
    const Thing *p_by = &things[persuader];
    const Thing *p = &things[person];
    if (p->Type != TT_PERSON)
        return false;
    const s32 dh = (thing_fine_y(p).raw() >> 5) - (thing_fine_y(p_by).raw() >> 5);
    if (dh > PERSUADE_HEIGHT_MAX || dh < -PERSUADE_HEIGHT_MAX)
        return false;
    // Both persuaders share the tests on life, group, power and order. The soul drain skips them,
    // so it can take the destroyed, and has its own test for a soul already gone.
    const TqBool device = extra == 0 || extra == 1;
    if (device && (p->Flag & (PF_DESTROYED | PF_PERSUADED | PF_IMMUNE)))
        return false;
    if (extra == 2 && (p->Flag2 & PF2_SOUL_TAKEN))
        return false;
    if (device && things_check_same_group(person, persuader))
        return false;
    if (p->U.UPerson.CurrentWeapon == WEP_TASER || person == persuader)
        return false;
    if (extra == 0 && person_only_affected_by_adv_persuader(person))
        return false;
    const u16 required = persuade_power_required(person);
    if (device && p_by->U.UPerson.PersuadePower < (s32)required)
        return false;
    s32 energy = 0;
    // Agents pay for the attempt, in the soul drain's mode as well: a requirement of 4 costs 5
    // times PERSUADE_COST_PER_POWER, up to the limit. For anybody else the cost is 0.
    if (is_agent(p_by)) {
        energy = ((s32)required + 1) * PERSUADE_COST_PER_POWER;
        if (energy > PERSUADE_COST_MAX)
            energy = PERSUADE_COST_MAX;
    }
    if (p_by->U.UPerson.WeaponEnergy < energy)
        return false;
    // While a persuader has an order for one victim, nobody else qualifies. person_persuade_person
    // relies on this when it takes any find to be its victim.
    if (device && p_by->State == PERSUADE_PERSON && p_by->GotoThingIndex != person)
        return false;
    // Written only on success, so a caller's value survives a refusal.
    if (answer != nullptr)
        *answer = (u16)energy;
    return true;
}

s16 process_mindlash(Thing *p_person, u8 mode, s16 *p_energy)
{
    const u8 kind = (mode == 1) ? WEP_PERSUADER_2 : (mode == 2) ? WEP_SOUL_DRAIN : WEP_PERSUADER;
    // The range comes from the weapon kind belonging to the mode, not from the weapon in hand.
    const s32 r = get_hand_weapon_range(p_person, kind);
    s16 energy = 0;
    const s16 found = find_person_which_can_be_persuaded_now((s16)(p_person->X >> 8), (s16)(p_person->Z >> 8), r,
        p_person->SelfIndex, mode, &energy);
    *p_energy = (found != 0) ? energy : 0;
    return found;
}

// Scripted persuasion ---------------------------------------------------------------

void person_becomes_persuaded(Thing *p_persuader, s16 energy)
{
    // The victim is read from the persuader's PTarget, which the caller must set first.
    // PF_PERSUADED is set at once, with no animation and no entry in persuaded_people.
    Thing *p_person = person_in_pool((s32)p_persuader->PTarget);
    if (p_person == nullptr || is_agent(p_person) || p_person->State == DEAD)
        return;
    TngUPerson &u = p_person->U.UPerson;
    TngUPerson &pu = p_persuader->U.UPerson;
    play_dist_sample(p_persuader, SMP_PERSUADED, 127, 64, 100, 0, 3);
    remove_path(p_person);
    set_person_animmode_walk(p_persuader);
    pu.WeaponEnergy = (s16)((pu.WeaponEnergy > energy) ? pu.WeaponEnergy - energy : 0);
    p_person->PTarget = 0;
    p_person->State = NONE_STATE;
    p_person->Owner = p_persuader->SelfIndex;
    p_person->Flag |= PF_PERSUADED;
    u.ComTimer = -1;
    u.ComRange = PERSUADED_COM_RANGE;
    u.Timer2 = u.StartTimer2 = PERSUADED_TIMER2;
    p_person->SubState = 0;
    u.EffectiveGroup = pu.EffectiveGroup;
    pu.PersuadePower = (s16)(pu.PersuadePower + type_worth(p_person));
    group_persuaded_add(p_person, 1);
}

void person_persuade_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // Carried kinds are bits numbered from 0, so kind n is bit n - 1. Owning the second persuader
    // decides both the range here and the mode of the search below.
    const TqBool advanced = (u.WeaponsCarried & (1u << (WEP_PERSUADER_2 - 1))) != 0;
    const s32 reach = get_hand_weapon_range(p_person, advanced ? WEP_PERSUADER_2 : WEP_PERSUADER);
    if ((p_person->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)) && u.WeaponTimer > 5)
        p_person->Flag &= ~PF_TRIGGER;
    Thing *p_victim = person_in_pool(p_person->GotoThingIndex);
    p_person->PTarget = (u32)((p_victim != nullptr) ? p_victim->SelfIndex : 0);
    // A victim who is gone or already persuaded, by whomever, ends the order.
    if (p_victim == nullptr || (p_victim->Flag & PF_PERSUADED)) {
        p_person->State = NONE_STATE;
        return;
    }
    if (p_victim->Flag & PF_DESTROYED) {
        p_person->State = NONE_STATE;
        p_person->Flag &= ~PF_TRIGGER;
        return;
    }
    const s32 d = person_goto_person_nav(p_person);
    // A walk that ended, or handed itself to a walk of its own because the
    // victim moved away, leaves the order as it was: the persuader goes on.
    if (p_person->State == GOTO_PERSON) {
        p_person->SubState = 0;
        u.ComTimer = -1;
        // Passing through NONE_STATE lets the next test treat both cases alike and restore the
        // order. State must be PERSUADE_PERSON before the search, which uses it to keep to the
        // ordered victim.
        p_person->State = NONE_STATE;
    }
    if (p_person->State == NONE_STATE) {
        p_person->State = PERSUADE_PERSON;
        p_person->Flag &= ~PF_TRIGGER;
    }
    // The walk's result is compared with the squared reach; 0 also means no attempt this turn.
    if (d == 0 || d >= reach * reach)
        return;
    s16 energy = 0;
    if (process_mindlash(p_person, advanced ? 1 : 0, &energy) != 0) {
        p_person->PTarget = (u32)p_victim->SelfIndex;
        // A cost of 0 is passed, so persuasion by order takes no weapon energy.
        person_becomes_persuaded(p_person, 0);
        p_person->State = NONE_STATE;
        return;
    }
    // In reach but refused: the stopping distance tightens so the persuader comes closer, 8 to 6
    // and 4 to 2, never below 2.
    u.ComRange = (u8)((u.ComRange > 4) ? u.ComRange - 2 : 2);
}

// Weapons given and taken -----------------------------------------------------------

namespace {

enum : s16 { SMP_MINE_LOOP = 38 };

// The mod level a skin item carries, when the index names a simple thing in use.
TqBool skin_item_level(s16 item, u8 *p_level)
{
    // Simple things have negative indexes, so 0 and above name no item here; TT_NONE marks an
    // unused slot.
    if (item >= 0 || item < -STHINGS_LIMIT || sthings[item].Type == TT_NONE)
        return false;
    *p_level = (u8)(sthings[item].U.UEffect.Age & 0xF);
    return true;
}

} // namespace

// Changes what a person carries, then repairs what refers to it. The carried bits and counts are
// settled first, because the search for a previous weapon at the end goes by what is still held.
void give_take_me_weapon(Thing *p_person, u16 kind, s32 delta, s16 item)
{
    if (kind == 0)
        return;
    TngUPerson &u = p_person->U.UPerson;
    if (kind == WEP_SKIN_ITEM) {
        // Only the item itself holds a level: a person's index changes nothing.
        u8 level = 0;
        // The level sits in the top four bits of UMod and the other twelve are kept: level 3 is
        // stored as 0x3000.
        if (skin_item_level(item, &level))
            u.UMod = (u16)((u.UMod & 0x0FFF) | (level << 12));
        return;
    }
    // Has to come before the shift below, which a large kind would push past 32 bits.
    if (kind >= WEAPON_TYPES_COUNT) {
        LqErrorLog("KRVN: %s: Weapon kind %d out of range; person %d unchanged\n", __func__, (int)kind,
            p_person->SelfIndex);
        return;
    }
    const u32 bit = 1u << (kind - 1);
    // A person no player's agent table holds keeps its weapons as anybody does.
    const s32 plyr = agent_owner_player(p_person), slot = agent_owner_slot(p_person);
    if (plyr < 0) {
        // Without a player there are no counts: a delta of 1 gives the weapon and any other value
        // takes it.
        if (delta == 1)
            u.WeaponsCarried |= bit;
        else
            u.WeaponsCarried &= ~bit;
        return;
    }
    Player &pl = players[plyr];
    u8 &previous = pl.PreviousWeapon[slot];
    const u8 fp = weapon_fourpack_index(kind);
    if (fp < WEAPON_FOURPACK_SLOTS) {
        // One row per four-pack kind and one column per agent slot, so kind index 2 in slot 1 is
        // entry 2 * AGENTS_PER_PLAYER + 1.
        u8 &count = pl.AgentFourPacks[fp * AGENTS_PER_PLAYER + slot];
        // A take from an empty count leaves it empty rather than wrapping to 255.
        if (delta >= 0 || count != 0)
            count = (u8)(count + delta);
        // The carried bit follows the count: it stays while one piece is left and goes with the
        // last.
        if (count != 0) {
            u.WeaponsCarried |= bit;
            if (kind == WEP_PLANTED_A || kind == WEP_PLANTED_B)
                stop_sample_using_heap(item, SMP_MINE_LOOP);
        } else {
            u.WeaponsCarried &= ~bit;
        }
    } else if (delta == 1) {
        u.WeaponsCarried |= bit;
    } else {
        u.WeaponsCarried &= ~bit;
    }
    const TqBool scripted = agent_runs_script(p_person);
    // An agent with an empty hand and no remembered weapon gets its first held one remembered.
    // Agents running a script keep their memory untouched here and below.
    if (delta > 0) {
        if (!scripted && u.CurrentWeapon == 0 && previous == 0)
            previous = find_nth_weapon_held(p_person->SelfIndex, 1);
    } else if (delta < 0 && fp >= WEAPON_FOURPACK_SLOTS) {
        // The remembered weapon was the one just taken, so another is looked up; its bit is
        // already cleared and it cannot be found again.
        if (!scripted && previous == kind)
            previous = find_nth_weapon_held(p_person->SelfIndex, 1);
        if (u.CurrentWeapon == kind)
            u.CurrentWeapon = 0;
    } else if (delta < 0 && !(u.WeaponsCarried & bit)) {
        // The last of a four-pack kind is gone: the hand empties whatever it held.
        if (!scripted)
            previous = find_nth_weapon_held(p_person->SelfIndex, 1);
        u.CurrentWeapon = 0;
    }
}
