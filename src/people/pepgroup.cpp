// People groups: relations between groups, per-group counters, group tests,
// players' agents made of a group's persons, and network team truces.
#include "pepgroup.h"

#include "command.h"
#include "control.h"
#include "game.h"
#include "level.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "people.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"

// Keeps the hostility and truce masks between people groups, answers questions about a group's
// members, and turns a group's persons into player agents. Relations live in `war_flags`: the row
// belongs to the group that holds the attitude, the bit to the group it is aimed at, so each
// direction is stored apart. Member tests follow the linked list of a group through
// `walk_group_members`, while counting, transfers and agent making scan the used things and
// compare `Group`. `make_group_into_players` hands out slots and leaves the set-up of each person
// to `reset_group_member_player_agent`. `unkn_truce_groups_sub1` reads `level_def.PlayableGroups`,
// so those must be settled before it runs.
static_assert((int)WAR_FLAGS_COUNT == (int)PEOPLE_GROUPS_LIMIT, "one relation row per group");

// Indexed through `group_row`, so it needs an entry for each of the PEOPLE_GROUPS_LIMIT rows.
GroupAction group_actions[GROUP_ACTIONS_COUNT];

// Row and bit of a group number in the per-group tables.
static inline u32 group_row(u32 group) { return group & (PEOPLE_GROUPS_LIMIT - 1); }
// The group is wrapped before the shift, which keeps the shift below the 32 bits of a mask. Group
// 35 becomes 35 & 31 = 3 and gives bit 0x8, the same as group 3.
static inline u32 group_bit(u32 group) { return 1u << group_row(group); }

// The group a thing acts for in the relation tests: its effective group
// without the insanity offset.
static u8 thing_relation_group(const Thing *p_thing) { return p_thing->U.UPerson.EffectiveGroup & 0x7F; }

// --- Relations.

TqBool groups_equal(u16 group1, u16 group2)
{
    // The range check keeps two things that both carry PEOPLE_GROUP_NONE from counting as members
    // of one group.
    return group1 == group2 && group1 < PEOPLE_GROUPS_LIMIT;
}

TqBool things_check_same_group(s16 thing1, s16 thing2)
{
    const Thing *p1 = thing_in_pool(thing1), *p2 = thing_in_pool(thing2);
    if (p1 == nullptr || p2 == nullptr)
        return false;
    // Compares effective groups, so a person who acts for another group counts with that one and
    // not with its own `Group`.
    return groups_equal(thing_relation_group(p1), thing_relation_group(p2));
}

TqBool groups_have_truce(u8 group1, u8 group2)
{
    // Without this test the wrapping in `group_row` would turn "no group" into a real row and bit,
    // and an empty vehicle would inherit the truces of an unrelated group.
    if (group1 == PEOPLE_GROUP_NONE || group2 == PEOPLE_GROUP_NONE)
        return false;
    return (war_flags[group_row(group1)].Truce & group_bit(group2)) != 0;
}

TqBool groups_have_kill_on_sight(u8 group1, u8 group2)
{
    // Reads one direction only: group1's attitude to group2. The reverse needs a second call with
    // the arguments swapped.
    return (war_flags[group_row(group1)].KillOnSight & group_bit(group2)) != 0;
}

TqBool groups_have_kill_if_weapon_out(u8 group1, u8 group2)
{
    return (war_flags[group_row(group1)].KillIfWeaponOut & group_bit(group2)) != 0;
}

TqBool groups_have_kill_if_armed(u8 group1, u8 group2)
{
    return (war_flags[group_row(group1)].KillIfArmed & group_bit(group2)) != 0;
}

TqBool things_check_have_truce_one_way(s16 thing1, s16 thing2)
{
    const Thing *p1 = thing_in_pool(thing1), *p2 = thing_in_pool(thing2);
    if (p1 == nullptr || p2 == nullptr)
        return false;
    return groups_have_truce(thing_relation_group(p1), thing_relation_group(p2));
}

TqBool things_check_have_truce_any_way(s16 thing1, s16 thing2)
{
    // A truce declared by either side is enough here; `things_check_have_truce_one_way` asks only
    // for the first thing's side.
    return things_check_have_truce_one_way(thing1, thing2) || things_check_have_truce_one_way(thing2, thing1);
}

static void set_mask_bit(u32 *p_mask, u8 group, u8 on)
{
    // Any non-zero `on` sets the bit and zero clears it; the other groups' bits in the mask stay
    // as they were.
    if (on)
        *p_mask |= group_bit(group);
    else
        *p_mask &= ~group_bit(group);
}

void groups_set_kill_on_sight(u8 group1, u8 group2, u8 on)
{
    // Changes only group1's row and leaves its truce bit for group2 alone, so a caller who wants
    // the two to exclude each other has to clear the truce as well.
    set_mask_bit(&war_flags[group_row(group1)].KillOnSight, group2, on);
}

void groups_set_truce(u8 group1, u8 group2, u8 on)
{
    set_mask_bit(&war_flags[group_row(group1)].Truce, group2, on);
}

void thing_groups_set_kill_on_sight_one_way(s16 thing1, s16 thing2)
{
    const Thing *p1 = thing_in_pool(thing1), *p2 = thing_in_pool(thing2);
    if (p1 == nullptr || p2 == nullptr)
        return;
    groups_set_kill_on_sight(thing_relation_group(p1), thing_relation_group(p2), 1);
}

TqBool group_has_guardians(u8 group)
{
    // Only the first entry decides; later `Guardians` entries are not looked at.
    return war_flags[group_row(group)].Guardians[0] != 0;
}

TqBool thing_group_has_guardians(s16 thing)
{
    const Thing *p_thing = thing_in_pool(thing);
    if (p_thing == nullptr)
        return false;
    return group_has_guardians(thing_relation_group(p_thing));
}

// --- Counters and ids.

void thing_group_clear_action(u8 group)
{
    // The group number is wrapped, so clearing 35 clears the counters of group 3.
    group_actions[group_row(group)] = GroupAction{};
}

void thing_groups_clear_all_actions(void)
{
    for (u32 g = 0; g < PEOPLE_GROUPS_LIMIT; g++)
        thing_group_clear_action((u8)g);
}

s16 group_alive_count(u16 group)
{
    return group_actions[group_row(group)].Alive;
}

s16 find_unused_group_id(TqBool from_top)
{
    // Collects one bit for each group number in use, so a single pass over the things answers for
    // all 32 groups.
    u32 used = 0;
    for_each_used_thing([&](s16 i) {
        used |= group_bit(things[i].U.UPerson.Group);
        return true;
    });
    // Group 0 is never handed out, in either direction. With groups 0, 1, 2 and 5 in use, the
    // search from the top gives 31 and the one from the bottom gives 3. When all of 1..31 are
    // taken both loops fail and the result is -1, which callers must check before using it as a
    // group.
    if (from_top) {
        for (s32 g = PEOPLE_GROUPS_LIMIT - 1; g > 0; g--)
            if (!(used & (1u << g)))
                return (s16)g;
    }
    for (s32 g = 1; g < PEOPLE_GROUPS_LIMIT; g++)
        if (!(used & (1u << g)))
            return (s16)g;
    return -1;
}

u16 count_people_in_group(u8 group, s16 ptype)
{
    u16 n = 0;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        // Counts by `Group`, not by effective group, and includes the dead as long as their thing
        // is in use. A `ptype` of -1 accepts every person type.
        if (p->Type == TT_PERSON && p->U.UPerson.Group == group && (ptype == -1 || p->SubType == ptype))
            n++;
        return true;
    });
    return n;
}

// Makes dst_group a twin of src_group in the relation tables: the others come to treat it as they
// treat the source, and it takes over the source's own attitudes. Members are not moved;
// `group_to_group_transfer_people` does that.
void groups_copy(u8 src_group, u8 dst_group, u8 flags)
{
    const u32 s = group_row(src_group), d = group_row(dst_group);
    const u32 sbit = 1u << s, dbit = 1u << d;
    for (u32 i = 0; i < PEOPLE_GROUPS_LIMIT; i++) {
        WarFlag &row = war_flags[i];
        // The source's own row loses its kill bits for itself and for the twin. As this row is
        // copied to the twin below, neither starts out hostile to the other unless `flags` asks
        // for it.
        if (i == s) {
            row.KillOnSight &= ~(sbit | dbit);
            row.KillIfWeaponOut &= ~(sbit | dbit);
            row.KillIfArmed &= ~(sbit | dbit);
            continue;
        }
        u32 *masks[4] = {&row.KillOnSight, &row.KillIfWeaponOut, &row.KillIfArmed, &row.Truce};
        // Overwrites the twin's bit with the source's bit, so an old attitude to dst_group does
        // not survive. Copying 2 to 5, a mask of 0x04 becomes 0x24, while a mask of 0x20 becomes
        // 0.
        for (u32 *p_mask : masks)
            *p_mask = (*p_mask & ~dbit) | ((*p_mask & sbit) ? dbit : 0);
    }
    // Must follow the loop, which has by then cleaned the source row and given it its final bits.
    // The whole row is replaced, `Guardians` included, so whatever the loop did to row d is
    // discarded.
    war_flags[d] = war_flags[s];
    // Bits 0, 1 and 2 of `flags` make source and twin mutual enemies on sight, with a weapon out,
    // and when armed. They are set after the row copy, because the copy would carry the wrong bit
    // into the twin's row. A value of 3 sets the first two.
    if (flags & 1) {
        war_flags[s].KillOnSight |= dbit;
        war_flags[d].KillOnSight |= sbit;
    }
    if (flags & 2) {
        war_flags[s].KillIfWeaponOut |= dbit;
        war_flags[d].KillIfWeaponOut |= sbit;
    }
    if (flags & 4) {
        war_flags[s].KillIfArmed |= dbit;
        war_flags[d].KillIfArmed |= sbit;
    }
    // Players who own the source group are switched to the twin. For source group 0 only the first
    // matching entry changes, and later entries holding 0 are left as they are.
    for (u32 p = 0; p < PLAYABLE_GROUPS_COUNT; p++) {
        if (level_def.PlayableGroups[p] != src_group)
            continue;
        level_def.PlayableGroups[p] = dst_group;
        if (src_group == 0)
            break;
    }
}

s16 group_to_group_transfer_people(u8 src_group, u8 dst_group, s16 ptype, s16 skip, s16 count)
{
    s16 moved = 0;
    s16 skipped = 0;
    for_each_used_thing([&](s16 i) {
        Thing *p = &things[i];
        if (p->Type != TT_PERSON || (ptype != -1 && p->SubType != ptype))
            return true;
        if (skipped < skip) {
            skipped++;
            return true;
        }
        TngUPerson &u = p->U.UPerson;
        if (u.Group == src_group) {
            u.Group = dst_group;
            moved++;
        }
        // Handled apart from `Group`: a person acting for a third group keeps acting for it, and
        // one who only acts for the source is switched without being counted in `moved`.
        if (u.EffectiveGroup == src_group)
            u.EffectiveGroup = dst_group;
        return moved < count;
    });
    return moved;
}

s16 group_to_group_transfer_people(u8 src_group, u8 dst_group, s16 ptype, s16 count)
{
    return group_to_group_transfer_people(src_group, dst_group, ptype, 0, count);
}

// --- Group tests.

// Whether a group number may be walked; a number past the table makes the
// test false with a log line naming it.
static TqBool group_walkable(u16 group, const char *fn)
{
    // Unlike the relation calls, the walks do not wrap the number: it is added straight to
    // STH_GROUPS_FIRST, and a larger one would pick the head of some other list.
    if (group < PEOPLE_GROUPS_LIMIT)
        return true;
    LqErrorLog("KRVN: %s: Group %d is outside the %d groups\n", fn, (int)group, (int)PEOPLE_GROUPS_LIMIT);
    return false;
}

// Walks the members of a group: visit(member) returns false to stop. At
// GROUP_WALK_LIMIT members the walk logs the list as broken and stops as at
// its end.
template <typename Visit>
static void walk_group_members(u16 group, const char *fn, Visit visit)
{
    u32 k = 0;
    // An index of 0 or below ends the list, and one past the pool ends it too, so a damaged link
    // cannot lead outside `things`.
    for (s16 i = same_type_head[STH_GROUPS_FIRST + group]; i > 0 && i < THINGS_LIMIT;
         i = things[i].SameGroupNext) {
        // Exactly 1000 members are visited; a 1001st triggers the log line. The caller then
        // answers from the members seen so far.
        if (k++ >= GROUP_WALK_LIMIT) {
            LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", fn);
            return;
        }
        if (!visit(&things[i]))
            return;
    }
}

// "All" test: the first member failing `ok` makes it false.
template <typename Ok>
static TqBool group_all(u16 group, const char *fn, Ok ok)
{
    if (!group_walkable(group, fn))
        return false;
    // Starts as true, so an empty group passes every "all" test.
    TqBool all = true;
    walk_group_members(group, fn, [&](Thing *p) {
        if (ok(p))
            return true;
        all = false;
        return false;
    });
    return all;
}

// Count test: true as soon as `amount` members met `ok` (checked after each
// member, so an empty group fails even for 0).
template <typename Ok>
static TqBool group_no_less(u16 group, u16 amount, const char *fn, Ok ok)
{
    if (!group_walkable(group, fn))
        return false;
    u16 n = 0;
    TqBool reached = false;
    walk_group_members(group, fn, [&](Thing *p) {
        if (ok(p))
            n++;
        // Stops at the member that brings the count to `amount`, so the rest of the list is not
        // examined.
        reached = n >= amount;
        return !reached;
    });
    return reached;
}

static TqBool member_dead_or_destroyed(const Thing *p)
{
    return person_is_dead(p->SelfIndex) || thing_is_destroyed(p->SelfIndex);
}

static TqBool persuaded_by_player_agent(const Thing *p)
{
    if (!person_is_persuaded(p->SelfIndex))
        return false;
    // The owner has to be an agent; a person persuaded by anybody else does not count.
    const Thing *p_owner = thing_in_pool(p->Owner);
    return p_owner != nullptr && is_agent(p_owner);
}

TqBool all_group_members_destroyed(u16 group)
{
    return group_all(group, __func__, [](const Thing *p) { return thing_is_destroyed(p->SelfIndex); });
}

TqBool all_group_persuaded(u16 group)
{
    return group_all(group, __func__, [](const Thing *p) {
        // Dead and destroyed members are let through, so a group with no survivors counts as
        // persuaded even if nobody was.
        return persuaded_by_player_agent(p) || person_is_dead(p->SelfIndex) || thing_is_destroyed(p->SelfIndex);
    });
}

TqBool group_has_all_killed_or_persuaded_by_player(u16 group, u16 plyr)
{
    return group_all(group, __func__, [plyr](const Thing *p) {
        return person_is_persuaded_by_player(p->SelfIndex, plyr) || member_dead_or_destroyed(p);
    });
}

TqBool group_has_all_survivors_in_vehicle(u16 group, s16 vehicle)
{
    return group_all(group, __func__, [vehicle](const Thing *p) {
        // Dead members do not block the test, so it is also true when nobody survived and the
        // vehicle is empty.
        return person_is_in_vehicle(p->SelfIndex, vehicle) || member_dead_or_destroyed(p);
    });
}

TqBool group_has_no_less_members_in_vehicle(u16 group, s16 vehicle, u16 amount)
{
    return group_no_less(group, amount, __func__, [vehicle](const Thing *p) {
        // The dead are excluded here, though a body may still be in the vehicle: `amount` asks for
        // living passengers.
        return !member_dead_or_destroyed(p) && person_is_in_vehicle(p->SelfIndex, vehicle);
    });
}

TqBool group_has_no_less_members_persuaded_by_player(u16 group, u16 plyr, u16 amount)
{
    return group_no_less(group, amount, __func__,
        [plyr](const Thing *p) { return person_is_persuaded_by_player(p->SelfIndex, plyr); });
}

TqBool group_has_no_less_members_killed_or_persuaded_by_player(u16 group, u16 plyr, u16 amount)
{
    return group_no_less(group, amount, __func__, [plyr](const Thing *p) {
        return person_is_persuaded_by_player(p->SelfIndex, plyr) || member_dead_or_destroyed(p);
    });
}

TqBool group_has_no_less_members_dead(u16 group, u16 amount)
{
    return group_no_less(group, amount, __func__, [](const Thing *p) { return member_dead_or_destroyed(p); });
}

TqBool group_has_no_less_members_near_thing(s16 thing, u16 group, u16 amount, u16 radius)
{
    // A dead or destroyed centre makes the test false, whatever the members do.
    if (thing == 0 || !thing_index_is_valid(thing) || person_is_dead(thing) || thing_is_destroyed(thing))
        return false;
    s16 x, z;
    get_thing_position_mapcoords(&x, nullptr, &z, thing);
    // `radius` comes in units of 64 map coordinates: 10 gives 640. It has to stay below 1024 for
    // the product to fit in 16 bits.
    const u16 r = (u16)(radius * 64);
    return group_no_less(group, amount, __func__, [x, z, r](const Thing *p) {
        return !member_dead_or_destroyed(p) && thing_is_within_circle(p->SelfIndex, x, z, r);
    });
}

TqBool group_has_no_less_members_persuaded_by_person(u16 group, s16 person, u16 amount)
{
    return group_no_less(group, amount, __func__,
        [person](const Thing *p) { return person_is_persuaded_by_person(p->SelfIndex, person); });
}

// A `count` of -1 asks whether every member that is not destroyed belongs to the persuader; one
// other member makes it false. A `count` of 0 or more asks for at least that many. With three
// members, two of them persuaded by this person, -1 gives false and 2 gives true.
TqBool is_group_all_persuaded_by_me(u16 group, s16 persuader, s16 count)
{
    if (!group_walkable(group, __func__))
        return false;
    const Thing *p_me = thing_in_pool(persuader);
    const s16 me = p_me != nullptr ? p_me->SelfIndex : persuader;
    s32 n = 0;
    TqBool answer = true, decided = false;
    walk_group_members(group, __func__, [&](const Thing *p) {
        if ((p->Flag & PF_PERSUADED) && p->Owner == me) {
            n++;
            if (count >= 0 && n >= count) {
                decided = true;
                return false;
            }
            return true;
        }
        if (p->Flag & PF_DESTROYED)
            return true;
        if (count == -1) {
            answer = false;
            decided = true;
            return false;
        }
        return true;
    });
    if (decided)
        return answer;
    // Reached when the walk ended without a verdict: with -1 no member objected, which includes an
    // empty group, and otherwise the total decides.
    return count < 0 || n >= count;
}

// --- Scripts.

void assign_next_target_from_group(Thing *p_person, u16 group, u8 skip_persuaded)
{
    // A person is not sent against its own group; its state and present target stay untouched.
    if (group == p_person->U.UPerson.Group)
        return;
    s16 target = find_nearest_from_group(p_person, group, skip_persuaded);
    // Nobody left to go after: the person drops to NONE_STATE, and the target fields keep their
    // old values.
    if (target == 0) {
        p_person->State = NONE_STATE;
        return;
    }
    TngUPerson &u = p_person->U.UPerson;
    check_weapon(p_person, 1280);
    p_person->State = KILL_PERSON;
    u.ComTimer = -1;
    // The cast through u16 keeps the index from being sign-extended when it is widened.
    p_person->PTarget = (u32)(u16)target;
    p_person->GotoThingIndex = target;
    u.Timer2 = 10;
    u.StartTimer2 = 10;
    p_person->SubState = 0;
    // Stored in units of 64, as the shift shows: a weapon range of 1280 becomes 20. It is read
    // after `check_weapon`, so that it goes by the weapon in hand by then.
    u.ComRange = (u8)(get_weapon_range(p_person) >> 6);
}

// --- Players' agents.

static void set_agent_health(Thing *p_person)
{
    // Worked out in 32 bits because three times an s16 may not fit in one. Health 1000 becomes
    // 3000, and anything above 5461 is held at 16383. The call multiplies the present value, so a
    // second call on the same person triples it again.
    s32 health = 3 * (s32)p_person->Health;
    if (health > 0x3FFF)
        health = 0x3FFF;
    p_person->Health = (s16)health;
    p_person->U.UPerson.MaxHealth = (u16)health;
}

// The direct control of user `slot` of the player: taken by the person when
// that user exists, else the person stays uncontrolled (and in a network
// game with extra users leaves play).
static void agent_direct_control(u8 plyr, u32 slot, Thing *p_person)
{
    Player *p_player = &players[plyr];
    // `DoubleMode` is the number of extra users: at 0 only slot 0 is controlled directly, at 1
    // slots 0 and 1 are.
    if (slot > p_player->DoubleMode) {
        if (in_network_game && p_player->DoubleMode != 0)
            p_person->Flag |= PF_DESTROYED | PF_HIDDEN;
        p_player->ControlledThing[slot] = 0;
        return;
    }
    p_player->ControlledThing[slot] = (u32)(u16)p_person->SelfIndex;
    p_person->Flag |= PF_CONTROLLED;
    // Only the first user of the local player moves the camera; the agents of other players must
    // not pull it away.
    if (plyr == local_player_no && slot == 0)
        game_set_cam_track_thing_xz(p_person->SelfIndex);
}

static void agent_side_type(Thing *p_person, s16 faction)
{
    static constexpr u8 side_types[3] = {1, 2, 9};
    // Any other faction leaves the person's type as it is, which lets a caller keep the original
    // look.
    if (faction < 0 || faction > 2)
        return;
    p_person->SubType = side_types[faction];
    reset_person_frame(p_person);
}

void reset_default_player_agent(u8 plyr, s32 slot, Thing *p_person, s16 faction)
{
    if (plyr >= PLAYERS_LIMIT || slot < 0 || slot >= AGENTS_PER_PLAYER || p_person == nullptr)
        return;
    Player *p_player = &players[plyr];
    TngUPerson &u = p_person->U.UPerson;
    p_player->Agents[slot] = (u32)(u16)p_person->SelfIndex;
    // A plain assignment that drops all earlier flags. It has to come before
    // `agent_direct_control`, which adds PF_CONTROLLED or the hiding flags on top.
    p_person->Flag = PF_PLAYER_AGENT;
    u.Group = level_def.PlayableGroups[plyr];
    u.EffectiveGroup = u.Group;
    agent_direct_control(plyr, (u32)slot, p_person);
    p_person->State = NONE_STATE;
    set_agent_health(p_person);
    u.Mood = 0;
    u.ComHead = 0;
    u.Target2 = 0;
    p_person->PTarget = 0;
    // Gives each agent its own number, four to a player: slot 3 of player 2 gets 11.
    u.ComCur = (s16)(plyr * 4 + slot);
    p_person->InterruptTarget = 0;
    u.WeaponsCarried = p_player->AgentWeapons[slot] | 0x400000;
    u.UMod = p_player->AgentMods[slot];
    u.CurrentWeapon = 0;
    // The quantities are filled in after `WeaponsCarried` has been set, so that they can go by the
    // new set of weapons.
    if (in_network_game)
        do_weapon_quantities_net_to_player(p_person);
    else
        player_agent_set_weapon_quantities_max(p_person);
    agent_side_type(p_person, faction);
    switch_person_anim_mode(p_person, 0);
}

// Differs from `reset_default_player_agent` in keeping the person's group and earlier flags, and
// possibly its script. `slot` is the place in the player's squad, and `roster` picks which
// `AgentWeapons` and `AgentMods` entry the person receives.
void reset_group_member_player_agent(u8 plyr, u16 slot, u16 roster, Thing *p_person, s16 faction)
{
    if (plyr >= PLAYERS_LIMIT || slot >= AGENTS_PER_PLAYER || p_person == nullptr)
        return;
    Player *p_player = &players[plyr];
    TngUPerson &u = p_person->U.UPerson;
    p_player->Agents[slot] = (u32)(u16)p_person->SelfIndex;
    p_person->Flag |= PF_PLAYER_AGENT;
    agent_direct_control(plyr, slot, p_person);
    if (in_network_game)
        set_person_stats_type(p_person, 1);
    // In game mode 2 the person keeps the weapons, mods and weapon in hand it already had. The
    // type is tested before `agent_side_type` below may change it.
    if (ingame.GameMode != 2) {
        if ((p_person->SubType == 1 || p_person->SubType == 2) && roster < AGENTS_PER_PLAYER) {
            u.WeaponsCarried = p_player->AgentWeapons[roster] | 0x400000;
            u.UMod = p_player->AgentMods[roster];
        }
        u.CurrentWeapon = 0;
    }
    person_init_preplay_command(p_person);
    u.ComCur = (s16)(plyr * 4 + slot);
    if (ingame.GameMode == 3)
        player_agent_set_weapon_quantities_proper(p_person);
    else
        player_agent_set_weapon_quantities_max(p_person);
    // A script survives only if its first command is TNG_CMD_EXECUTE_COMS; then `ComCur` is set to
    // the head before execution starts. In all other cases, a failed command check included,
    // `ComHead` is cleared and the agent waits for its player.
    const Command *p_head = person_command_checked(p_person, u.ComHead, __func__);
    if (p_head != nullptr && p_head->Type == TNG_CMD_EXECUTE_COMS) {
        u.ComCur = u.ComHead;
        person_start_executing_commands(p_person);
    } else {
        u.ComCur = (s16)(plyr * 4 + slot);
        u.ComHead = 0;
    }
    // Records where the agent starts, with the low 8 bits of the position dropped, under the same
    // player * 4 + slot number as `ComCur`.
    netgame_agent_pos_x[plyr * 4 + slot] = (u16)(p_person->X >> 8);
    netgame_agent_pos_z[plyr * 4 + slot] = (u16)(p_person->Z >> 8);
    p_person->State = NONE_STATE;
    set_agent_health(p_person);
    agent_side_type(p_person, faction);
    u.FrameId = 0;
    if (u.CurrentWeapon == 0)
        switch_person_anim_mode(p_person, 0);
}

s32 make_group_into_players(u16 group, u8 plyr, u8 count, s16 faction)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    if (count > AGENTS_PER_PLAYER)
        count = AGENTS_PER_PLAYER;
    u16 made = 0, roster = 0;
    // The walk tests the limit only after converting a person, so a count of 0 has to be kept out
    // here or one agent would still be made.
    if (count > 0) {
        for_each_used_thing([&](s16 i) {
            Thing *p = &things[i];
            if (p->Type != TT_PERSON || p->U.UPerson.Group != group)
                return true;
            reset_group_member_player_agent(plyr, made, roster, p, faction);
            if (p->SubType == 1 || p->SubType == 2)
                roster++;
            made++;
            return made < count;
        });
    }
    // Slots that got nobody are emptied, so that the player does not keep agents from an earlier
    // set-up. With two persons found, slots 2 and 3 become 0.
    for (u32 j = made; j < AGENTS_PER_PLAYER; j++)
        players[plyr].Agents[j] = 0;
    return made;
}

// --- Network teams.

void unkn_truce_groups_sub1(void)
{
    u8 team_groups[NET_TEAMS_LIMIT][TEAM_GROUPS_LIMIT];
    u32 team_count[NET_TEAMS_LIMIT] = {};
    for (u32 p = 0; p < PLAYERS_LIMIT; p++) {
        if (!(ingame.PlayersMask & (1u << p)))
            continue;
        u8 team = net_player_teams[p];
        // Team 0 means no team. The bounds on team and count also guard the writes into
        // `team_groups`; players past the eighth of a team are left out.
        if (team == 0 || team >= NET_TEAMS_LIMIT || team_count[team] >= TEAM_GROUPS_LIMIT)
            continue;
        team_groups[team][team_count[team]++] = level_def.PlayableGroups[p];
    }
    for (u32 t = 1; t < NET_TEAMS_LIMIT; t++) {
        for (u32 k = 0; k < team_count[t]; k++) {
            for (u32 l = 0; l < team_count[t]; l++) {
                if (k == l)
                    continue;
                // Each pair is visited in both orders, so the truce ends up in both rows. For
                // groups 1, 4 and 6, row 1 gains truce bits 0x50 and loses the same bits in its
                // three kill masks, which keeps an old hostility from standing beside the truce.
                WarFlag &row = war_flags[group_row(team_groups[t][k])];
                const u32 bit = group_bit(team_groups[t][l]);
                row.Truce |= bit;
                row.KillOnSight &= ~bit;
                row.KillIfArmed &= ~bit;
                row.KillIfWeaponOut &= ~bit;
            }
        }
    }
}
