// People and items: the states GET_ITEM, PICKUP_ITEM and DROP_ITEM, the
// fetch orders of players (passed to another agent when the ordered one
// cannot carry the item), persuaded followers taking weapons they pass, and
// the item commands of level scripts.
#include "people_items.h"

#include "command.h"
#include "control.h"
#include "enginsprt.h"
#include "game.h"
#include "lqlog.h"
#include "map.h"
#include "pathfind.h"
#include "people.h"
#include "people_death.h"
#include "people_protect.h"
#include "people_script.h"
#include "people_sight.h"
#include "sound.h"
#include "thing_process.h"
#include "weapon.h"
#include "pathtrig.h"

// Runs item work as per-turn states on a person: orders and scripts set GET_ITEM, person_get_item
// walks until the item is touched or near, and person_pickup or person_drop_item then plays the
// bending animation. Timer2 ties the phases together: it counts down from ITEM_ANIM_STEPS, the
// item changes hands once it is below 0, and ITEM_ANIM_DONE then lets the animation finish. Person
// fields are borrowed while a state lasts, with the item index in GotoThingIndex during the walk
// and in Vehicle during the pickup. PF2_PROTECT_OWNER and PF2_PROTECT_HANDOVER, set when a fetch
// starts, decide what the person does after the pickup.
const PeopleItemsHooks people_items_hooks_default = {
    play_dist_sample,
    give_take_me_weapon,
    plant_mine,
};
// The module calls through this writable copy, so replacing an entry redirects the call, and
// assigning the default table restores it.
PeopleItemsHooks people_items_hooks = people_items_hooks_default;

namespace {

// Any one of these flags keeps a pickup or a drop from starting.
constexpr u32 ITEM_BLOCKING_FLAGS = PF_DESTROYED | PF_WEAPON_CHARGED | PF_RECOIL | PF_IMMUNE;
// Set on a thing inside a stasis pod.
constexpr u32 STASIS_FLAG2 = TgF2_Unkn2000000;
// Followers with any of these flags are passed over when one is chosen to fetch a weapon.
constexpr u32 FOLLOWER_SKIP_FLAGS = PF_IN_VEHICLE | PF_HIDDEN | PF_SUSPENDED;

TqBool blocked(const Thing *p_person) { return (p_person->Flag & ITEM_BLOCKING_FLAGS) != 0; }
// Kind k is bit k - 1 of WeaponsCarried, so kind 1 is bit 0 and kind 17 is bit 16. The range test
// comes first because kind 0 would give a negative shift; kind 0 therefore counts as not carried.
TqBool carries(const Thing *p_person, u16 kind)
{
    return kind >= 1 && kind <= WEAPON_TYPES_COUNT && (p_person->U.UPerson.WeaponsCarried & (1u << (kind - 1)));
}
// The kinds that take a place among the six a person may carry: the
// always-held kind takes none, for every fetch, hand-over and pick-up alike.
s32 kinds_carried(const Thing *p_person)
{
    return weapons_count_used_slots(p_person->U.UPerson.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1)));
}

// The agent's count of a four-pack kind, -1 for any other kind or a person
// no player holds.
s32 fourpack_count(const Thing *p_person, u16 kind)
{
    const u8 fp = weapon_fourpack_index(kind);
    const s32 plyr = agent_owner_player(p_person);
    if (fp >= WEAPON_FOURPACK_SLOTS || plyr < 0)
        return -1;
    // One flat array holds all counts, grouped by four-pack kind with one entry per agent slot:
    // index 2 and slot 1 give entry 2 * AGENTS_PER_PLAYER + 1. Both parts must have passed the
    // test above before they are used here.
    return players[plyr].AgentFourPacks[fp * AGENTS_PER_PLAYER + agent_owner_slot(p_person)];
}

// Capped at AGENTS_PER_PLAYER so that loops over the slots stay inside a player's Agents array
// even if playable_agents is larger.
u32 agent_slots(void)
{
    return playable_agents < (u32)AGENTS_PER_PLAYER ? (u32)playable_agents : (u32)AGENTS_PER_PLAYER;
}

// Stays squared, since the caller only compares results to find the nearest agent. The differences
// are widened to 64 bits so that their squares do not overflow.
s64 squared_3d(const Thing *p_a, const SimpleThing *p_b)
{
    const s64 dx = (p_a->X >> 8) - (p_b->X >> 8), dy = (thing_fine_y(p_a).raw() >> 8) - (thing_fine_y(p_b).raw() >> 8), dz = (p_a->Z >> 8) - (p_b->Z >> 8);
    return dx * dx + dy * dy + dz * dz;
}

// Approximates the length as the larger offset plus half the smaller: offsets 40 and 30 give 40 +
// 15 = 55, where the true length is 50.
s32 map_dist(s32 dx, s32 dz)
{
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    return dx > dz ? dx + (dz >> 1) : dz + (dx >> 1);
}

// The quick fine-unit distance of a walk's end to its item.
s32 fast_distance(s32 dx, s32 dz)
{
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    const s32 big = dx > dz ? dx : dz, small = dx > dz ? dz : dx;
    // Offsets of 40960 on both axes give 40960 - 1280 - 320 + 10240 + 5120 + 640 + 320 = 55680,
    // against a true length of about 57926. Along one axis the result is also a little short:
    // 65536 gives 62976.
    return big - big / 32 - big / 128 + small / 4 + small / 8 + small / 64 + small / 128;
}

// The animation of an item action steps with Timer1; Timer2 counts the steps.
void item_animation_count_down(Thing *p_person)
{
    p_person->Timer1 = (s16)(p_person->Timer1 - fifties_per_gameturn);
    // Timer1 must fall below 0 for a step, and the reload discards the overshoot. Timer2 starts at
    // 3, so it takes four steps (2, 1, 0, -1) before the callers see it negative and do the item
    // work.
    if (p_person->Timer1 < 0) {
        p_person->Timer1 = p_person->StartTimer1;
        person_frame_next(p_person);
        p_person->U.UPerson.Timer2--;
    }
}

// The bending animation has shown its last frame once the item work is
// done (Timer2 set to ITEM_ANIM_DONE, above the steps of the count-down);
// an animation shorter than the count-down, or none loaded, ends then.
TqBool item_animation_ended(const Thing *p_person)
{
    if (p_person->U.UPerson.Timer2 <= ITEM_ANIM_STEPS)
        return false;
    const Frame *f = anim_frame(p_person->Frame);
    return f == nullptr || (f->Unkn4 & 1) != 0;
}

// Must be paired with end_item_animation before it is called again: a second start would save
// ITEM_ANIM_MODE as the old mode, and the person would be put back into the bending animation at
// the end.
void start_item_animation(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->Flag |= PF_SLEEPING;
    u.OldAnimMode = u.AnimMode;
    set_person_anim_mode(p_person, ITEM_ANIM_MODE);
    u.Timer2 = ITEM_ANIM_STEPS;
}

void end_item_animation(Thing *p_person)
{
    set_person_anim_mode(p_person, p_person->U.UPerson.OldAnimMode);
    p_person->Flag &= ~PF_SLEEPING;
}

void back_to_protecting_owner(Thing *p_person)
{
    p_person->Flag2 &= ~PF2_PROTECT_HANDOVER;
    // The fetch had overwritten GotoThingIndex with the item, so the owner has to be put back
    // before the protecting state resumes.
    p_person->GotoThingIndex = p_person->Owner;
    p_person->State = PROTECT_PERSON;
    person_protect_update_follow_distance(p_person, p_person->Owner);
}

// A walk toward an item started without a path (the goto step builds it).
void head_for_item(Thing *p_person, s16 item, const SimpleThing *p_item)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = GET_ITEM;
    // Positions carry 8 more fraction bits than the goto fields, hence the shift.
    u.GotoX = (s16)(p_item->X >> 8);
    u.GotoZ = (s16)(p_item->Z >> 8);
    u.ComTimer = -1;
    p_person->SubState = 0;
    u.ComRange = 0;
    // person_get_item reads its target from here every turn, and send_another_player_peep looks
    // here to see whether an agent is already fetching the item.
    p_person->GotoThingIndex = item;
}

// Looser than the six-kind limit alone: an agent with all places taken may still top up a
// four-pack kind he carries. A count of 3 is accepted and 4 is refused; a kind without four-packs
// yields -1 and is refused too.
TqBool may_take_fast(const Thing *p_person, u16 kind)
{
    if (kind == 0)
        return true;
    if (kinds_carried(p_person) < WEAPONS_CARRIED_MAX && !carries(p_person, kind))
        return true;
    if (is_agent(p_person) && carries(p_person, kind)) {
        const s32 n = fourpack_count(p_person, kind);
        return n >= 0 && n < FOURPACK_FULL;
    }
    return false;
}

} // namespace

SimpleThing *item_thing(s16 item)
{
    // Lying and carried items both pass, so callers that need an item on the ground must test for
    // TT_DROPPED_ITEM themselves.
    if (!thing_is_pickup_item(item))
        return nullptr;
    return &sthings[item];
}

// For an agent a nonzero result means "cannot take it", which is wider than having it: a full set
// of six kinds also counts. A carried four-pack kind counts only from FOURPACK_FULL on, so an
// agent holding 2 gets 0 and may take more. Persons who are not agents are only asked whether they
// carry the kind. Kind 0, an item that is no weapon, is never refused.
s32 do_i_have_weapon(Thing *p_person, u16 kind)
{
    if (kind == 0)
        return 0;
    // The skin kind is judged by the high byte of UMod instead of the weapon bits: 15 still allows
    // it, 16 counts as having it.
    if (kind == SKIN_SPECIAL_WEAPON)
        return (p_person->U.UPerson.UMod >> 8) > SKIN_SPECIAL_UMOD_MIN;
    if (!is_agent(p_person))
        return carries(p_person, kind);
    const s32 n = kinds_carried(p_person);
    if (weapon_fourpack_index(kind) < WEAPON_FOURPACK_SLOTS) {
        const s32 count = fourpack_count(p_person, kind);
        return count >= FOURPACK_FULL || (!carries(p_person, kind) && n >= WEAPONS_CARRIED_MAX);
    }
    return n >= WEAPONS_CARRIED_MAX || carries(p_person, kind);
}

// --- Picking up.

void person_init_pickup(Thing *p_person, s16 item)
{
    SimpleThing *p_item = item_thing(item);
    if (blocked(p_person) || p_item == nullptr)
        return;
    const u16 kind = p_item->U.UEffect.WeaponType;
    if (kind != 0 && do_i_have_weapon(p_person, kind))
        return;
    if (p_item->Type == TT_CARRIED_ITEM)
        return;
    start_item_animation(p_person);
    p_person->State = PICKUP_ITEM;
    p_person->Timer1 = p_person->StartTimer1 = ITEM_WALK_TIMER;
    person_item_being_picked(p_person) = item;
}

void person_pickup(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    item_animation_count_down(p_person);
    if (u.Timer2 < 0) {
        const s16 item = person_item_being_picked(p_person);
        SimpleThing *p_item = item_thing(item);
        // Checked again because several turns have passed since the pickup began: someone else may
        // have taken the item, or the person may have gained the weapon. The animation then simply
        // ends with nothing taken.
        if (p_item != nullptr && p_item->Type == TT_DROPPED_ITEM
            && (p_item->U.UEffect.WeaponType == 0 || !do_i_have_weapon(p_person, p_item->U.UEffect.WeaponType))) {
            people_items_hooks.play_dist_sample(p_person, SMP_ITEM_PICKED_UP, 127, 64, 100, 0, 1);
            // The item has to leave its map cell's list before it becomes a carried one, as the
            // floor search walks those lists.
            delete_snode(p_item);
            p_item->Type = TT_CARRIED_ITEM;
            p_item->U.UEffect.Carrier = p_person->SelfIndex;
            const u16 kind = p_item->U.UEffect.WeaponType;
            // A weapon lives on in the person's own weapon data, so its simple thing is removed
            // after the transfer. An item of kind 0 keeps its thing, with Carrier naming the
            // holder, which person_init_drop_special later checks.
            if (kind != 0) {
                people_items_hooks.give_take_me_weapon(p_person, kind, 1, item);
                remove_sthing(item);
                dropped_items_count_down();
            }
        }
        person_item_being_picked(p_person) = 0;
        // Set even when nothing was taken; otherwise Timer2 would stay negative and this block
        // would run again every turn.
        u.Timer2 = ITEM_ANIM_DONE;
    }
    if (!item_animation_ended(p_person))
        return;
    end_item_animation(p_person);
    // The person fetched a weapon on the side, through should_i_get_item or
    // person_unkn_start_get_item, so the script must not advance to its next command.
    if (p_person->Flag2 & PF2_PROTECT_OWNER) {
        p_person->Flag2 &= ~PF2_PROTECT_OWNER;
        p_person->State = NONE_STATE;
        return;
    }
    // For a scripted person the pickup completes the current command, so the script moves to that
    // command's Next; a command that fails the check ends it with 0.
    if (!is_agent(p_person) && person_current_command(p_person) != 0) {
        const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
        u.ComCur = p_cmd != nullptr ? (s16)p_cmd->Next : 0;
    }
    if (p_person->Flag2 & PF2_PROTECT_HANDOVER)
        back_to_protecting_owner(p_person);
    else if (is_agent(p_person))
        p_person->State = NONE_STATE;
    else {
        person_init_command(p_person);
        // The pickup was the script's last command: nothing new started, and
        // the next turn's step ends the script from NONE_STATE.
        if (p_person->State == PICKUP_ITEM && u.ComCur == 0)
            p_person->State = NONE_STATE;
    }
}

// --- Fetching.

void set_get_item(Thing *p_person, s16 item)
{
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr)
        return;
    head_for_item(p_person, item, p_item);
    remove_path(p_person);
    p_person->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH);
    // A nonzero ItemFace means that the item lies on a face, so the route must lead onto that
    // face; the path builder is given the index negated.
    const s16 face = p_item->U.UEffect.ItemFace;
    if (face != 0)
        build_navigate_path_to_face_xz(p_person, -face, p_item->X >> 8, p_item->Z >> 8);
    else
        build_navigate_path(p_person, p_item->X >> 8, p_item->Z >> 8, 0);
}

// True means that the order is settled and the caller does nothing more; false means that p_person
// can take the item and should go. True is also returned for a bad item or player number, when
// another agent is already on the way, and when no agent is able to go. A substitute must be in
// PROTECT_PERSON and have a free place; the nearest one is sent running.
TqBool send_another_player_peep(Thing *p_person, s16 item, u8 plyr)
{
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr || plyr >= PLAYERS_LIMIT)
        return true;
    const u16 kind = p_item->U.UEffect.WeaponType;
    if (!do_i_have_weapon(p_person, kind))
        return false;
    Thing *p_best = nullptr;
    s64 best = 0;
    for (u32 slot = 0; slot < agent_slots(); slot++) {
        Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
        if (p_agent == nullptr || p_agent == p_person)
            continue;
        if ((p_agent->State == GET_ITEM && p_agent->GotoThingIndex == item)
            || (p_agent->State == PICKUP_ITEM && person_item_being_picked(p_agent) == item))
            return true;
        // The separate count matters because do_i_have_weapon would let a full agent top up a
        // four-pack; as a substitute he is passed over.
        if ((p_agent->Flag & PF_DESTROYED) || p_agent->State != PROTECT_PERSON
            || kinds_carried(p_agent) >= WEAPONS_CARRIED_MAX || do_i_have_weapon(p_agent, kind))
            continue;
        const s64 d = squared_3d(p_agent, p_item);
        if (p_best == nullptr || d < best) {
            p_best = p_agent;
            best = d;
        }
    }
    if (p_best != nullptr) {
        set_person_animmode_run(p_best);
        set_get_item(p_best, item);
        // Set after the walk is started; it makes person_pickup return the agent to protecting his
        // owner.
        p_best->Flag2 |= PF2_PROTECT_HANDOVER;
    }
    return true;
}

void person_init_get_item(Thing *p_person, s16 item, u8 plyr)
{
    if (send_another_player_peep(p_person, item, plyr))
        return;
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr || (p_person->Flag & (PF_DESTROYED | PF_WEAPON_CHARGED)))
        return;
    const u16 kind = p_item->U.UEffect.WeaponType;
    if ((kind == 0 || !do_i_have_weapon(p_person, kind)) && p_item->Type == TT_DROPPED_ITEM)
        set_get_item(p_person, item);
}

void person_init_get_item_fast(Thing *p_person, s16 item, u8 plyr)
{
    // A persuaded follower may be sent before the agents are considered, so two persons can head
    // for one item. Whoever finds it no longer lying there gives up in person_get_item.
    person_unkn_start_get_item(p_person, item);
    if (send_another_player_peep(p_person, item, plyr))
        return;
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr || (p_person->Flag & (PF_DESTROYED | PF_WEAPON_CHARGED)))
        return;
    if (!may_take_fast(p_person, p_item->U.UEffect.WeaponType) || p_item->Type != TT_DROPPED_ITEM)
        return;
    set_get_item(p_person, item);
    // The running animation is chosen only if the route just built did not leave PF2_NO_ROUTE set.
    if (!(p_person->Flag2 & PF2_NO_ROUTE))
        set_person_animmode_run(p_person);
}

void person_get_item(Thing *p_person)
{
    const s16 item = p_person->GotoThingIndex;
    SimpleThing *p_item = item_thing(item);
    // Runs every turn of the walk, so an item taken by someone else stops the person here. The
    // errand flag is dropped too; should_i_get_item would otherwise refuse every later item.
    if (p_item == nullptr || p_item->Type != TT_DROPPED_ITEM) {
        p_person->State = NONE_STATE;
        p_person->Flag2 &= ~PF2_PROTECT_OWNER;
        return;
    }
    person_goto_point(p_person);
    // The touch flag does not say which item is touched. Unless the recorded index is already the
    // wanted one, the floor around the person is searched for it.
    if ((p_person->Flag & PF_TOUCHING_ITEM)
        && (person_item_being_picked(p_person) == item || search_floor_for_item(p_person, item))) {
        person_init_pickup(p_person, item);
        return;
    }
    // Reached without a touch. Only a walk that has ended, leaving NONE_STATE, gets the looser
    // distance test below, and persuaded persons do not get it.
    if ((p_person->Flag & PF_PERSUADED) || p_person->State != NONE_STATE)
        return;
    if (fast_distance(p_person->X - p_item->X, p_person->Z - p_item->Z) < ITEM_NEAR_FINE)
        person_init_pickup(p_person, item);
}

// Looks through the person's map cell and its eight neighbours, since an item in reach may lie
// across a cell border. A cell is the position shifted by 16, so X = 0x58000 is column 5 and
// columns 4 to 6 are searched. A find is recorded in the person's item field and touch flag.
TqBool search_floor_for_item(Thing *p_person, s16 item)
{
    const s32 cx = p_person->X >> 16, cz = p_person->Z >> 16;
    for (s32 tx = cx - 1; tx <= cx + 1; tx++) {
        for (s32 tz = cz - 1; tz <= cz + 1; tz++) {
            // Cell 0 is skipped, as cells off the map are.
            if (!map_tile_in_range(tx, tz) || tz * MAP_TILE_WIDTH + tx == 0)
                continue;
            TqBool found = false;
            for_each_thing_on_mapwho(get_mapwho_thing_index((s16)tx, (s16)tz), ITEM_TOUCH_CHAIN_LIMIT, [&](s16 i) {
                if (i != item || i >= 0 || sthings[i].Type != TT_DROPPED_ITEM)
                    return true;
                const SimpleThing *p_item = &sthings[i];
                const s32 h = thing_fine_y(p_item).raw() - thing_fine_y(p_person).raw();
                // The item may be from 6144 fine units below the person up to, but not including,
                // 6400 above, which keeps items on other levels out of reach.
                if (h < ITEM_TOUCH_BELOW || h >= ITEM_TOUCH_ABOVE)
                    return true;
                // Touching means that the approximate distance is below the two radii added
                // together; an equal distance is not enough.
                const s32 d = map_dist((p_item->X - p_person->X) >> 8, (p_item->Z - p_person->Z) >> 8);
                if (d >= p_item->Radius + p_person->Radius)
                    return true;
                found = true;
                return false;
            });
            if (found) {
                person_item_being_picked(p_person) = item;
                p_person->Flag |= PF_TOUCHING_ITEM;
                return true;
            }
        }
    }
    return false;
}

void should_i_get_item(Thing *p_person, s16 item)
{
    SimpleThing *p_item = item_thing(item);
    // The flag marks a fetch of this sort already under way, and a second item must not replace
    // it.
    if (p_item == nullptr || (p_person->Flag2 & PF2_PROTECT_OWNER))
        return;
    const u16 kind = p_item->U.UEffect.WeaponType;
    if (kind == 0 || kinds_carried(p_person) >= WEAPONS_CARRIED_MAX || p_person->SubType == 10)
        return;
    if (kind == 9 || kind == SKIN_SPECIAL_WEAPON)
        return;
    // A persuaded person takes only kinds 1 to 4, 15 and 17, and only while carrying nothing from
    // INTEL_ARMED_WEAPONS_MASK, so one such weapon ends the collecting.
    if (p_person->Flag & PF_PERSUADED) {
        const TqBool plain = (kind >= 1 && kind <= 4) || kind == 15 || kind == 17;
        if (!plain || (p_person->U.UPerson.WeaponsCarried & INTEL_ARMED_WEAPONS_MASK))
            return;
    }
    if (do_i_have_weapon(p_person, kind))
        return;
    head_for_item(p_person, item, p_item);
    p_person->Flag2 |= PF2_PROTECT_OWNER;
    // Recording the item now lets person_get_item accept a touch at once, without the floor
    // search.
    person_item_being_picked(p_person) = item;
    remove_path(p_person);
}

// Sends the nearest persuaded member of the person's group who has a free place and lacks the
// kind. Items of kind 0 are ignored, so followers fetch weapons only.
void person_unkn_start_get_item(Thing *p_person, s16 item)
{
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr || p_item->U.UEffect.WeaponType == 0)
        return;
    const u16 kind = p_item->U.UEffect.WeaponType;
    Thing *p_best = nullptr;
    s32 best = 0;
    const TqBool whole = walk_thing_list(
        same_type_head[STH_GROUPS_FIRST + (p_person->U.UPerson.Group & 0x1F)], PERSON_LIST_WALK_LIMIT,
        [](s16 i) { return i > 0 && i < THINGS_LIMIT; }, [](s16 i) { return things[i].SameGroupNext; },
        [&](s16 i) {
            Thing *p = &things[i];
            if (p->Type != TT_PERSON || !(p->Flag & PF_PERSUADED) || (p->Flag & PF_DESTROYED)
                || (p->Flag & FOLLOWER_SKIP_FLAGS) || kinds_carried(p) >= WEAPONS_CARRIED_MAX || carries(p, kind))
                return true;
            const s32 d = map_dist((p->X - p_item->X) >> 8, (p->Z - p_item->Z) >> 8);
            if (p_best == nullptr || d < best) {
                p_best = p;
                best = d;
            }
            return true;
        });
    // A walk that was cut short is only logged; the best follower found up to then is still sent.
    if (!whole)
        LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", __func__);
    if (p_best == nullptr)
        return;
    p_best->Flag2 |= PF2_PROTECT_OWNER;
    head_for_item(p_best, item, p_item);
    person_item_being_picked(p_best) = item;
    remove_path(p_best);
}

// --- Dropping.

void person_init_drop(Thing *p_person, s16 value)
{
    if (blocked(p_person))
        return;
    // The value is a weapon kind, 0 for whatever weapon is current when the item leaves the hand,
    // or a negative index of a carried item.
    person_item_to_drop(p_person) = value;
    start_item_animation(p_person);
    p_person->State = DROP_ITEM;
    // A plain drop: a planting walk or special drop it replaces leaves no
    // mark on it (the planting and special drops set theirs after this).
    p_person->Flag2 &= ~(PF2_NO_PLANT | PF2_DROP_SPECIAL);
}

void person_init_drop_special(Thing *p_person, s16 item)
{
    if (blocked(p_person))
        return;
    const SimpleThing *p_item = item_thing(item);
    // Only the recorded carrier may put the item down; for anyone else the order ends in
    // NONE_STATE.
    if (p_item == nullptr || p_item->U.UEffect.Carrier != p_person->SelfIndex) {
        p_person->State = NONE_STATE;
        return;
    }
    person_init_drop(p_person, item);
    p_person->Flag2 |= PF2_DROP_SPECIAL;
}

s32 person_init_drop_item_where_standing(Thing *p_person, s16 value)
{
    if ((value >= 0 && value <= WEAPON_TYPES_COUNT - 1) || (value < 0 && thing_is_pickup_item(value))) {
        person_init_drop(p_person, value);
        // person_init_drop reports nothing, so its success is read from State.
        return p_person->State == DROP_ITEM ? StCh_ACCEPTED : StCh_DENIED;
    }
    LqWarnLog("KRVN: %s: Drop called for unsupported item %d\n", __func__, (int)value);
    return StCh_UNATTAIN;
}

void person_drop_item(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // Returning before the count-down freezes the drop: the state and timers stay as they are
    // while either flag is set.
    if ((p_person->Flag & PF_DESTROYED) || (p_person->Flag2 & STASIS_FLAG2))
        return;
    item_animation_count_down(p_person);
    if (u.Timer2 < 0) {
        people_items_hooks.play_dist_sample(p_person, SMP_ITEM_DROPPED, 127, 64, 100, 0, 1);
        // A reference, so that resolving 0 to the current weapon below also updates the person's
        // field.
        s16 &value = person_item_to_drop(p_person);
        if ((p_person->Flag2 & PF2_DROP_SPECIAL) || value < 0) {
            // A carried item (a special item, or one a script names) goes
            // back on the ground where the person stands.
            p_person->Flag2 &= ~PF2_DROP_SPECIAL;
            SimpleThing *p_item = item_thing(value);
            // An item already on the ground is left alone, as linking it into a cell list a second
            // time would corrupt the list. The old links are zeroed before the item is added at
            // its new position.
            if (p_item != nullptr && p_item->Type != TT_DROPPED_ITEM) {
                p_item->Type = TT_DROPPED_ITEM;
                p_item->X = p_person->X;
                set_thing_fine_y(p_item, thing_fine_y(p_person));
                p_item->Z = p_person->Z;
                p_item->MapwhoPrev = p_item->MapwhoNext = 0;
                add_node_sthing(value);
                p_item->U.UEffect.ItemFace = u.OnFace;
            }
            u.Timer2 = ITEM_ANIM_DONE;
        } else {
            if (value == 0)
                value = u.CurrentWeapon;
            const u16 kind = (u16)value;
            if (!(p_person->Flag2 & PF2_NO_PLANT)) {
                SimpleThing *p_item =
                    create_item(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8,
                        FRAME_DROPPED_ITEM, kind);
                // Set before the null test: if no item could be created, the person keeps the
                // weapon and the drop still ends.
                u.Timer2 = ITEM_ANIM_DONE;
                if (p_item != nullptr) {
                    p_item->U.UEffect.ItemFace = u.OnFace;
                    if (kind == WEP_PLANTED_A || kind == WEP_PLANTED_B) {
                        p_item->Radius = DROPPED_MINE_RADIUS;
                        p_item->Timer1 = p_item->StartTimer1 = DROPPED_MINE_TIMER;
                    }
                    // The weapon is taken away only once its item exists. If the current kind is
                    // then no longer carried, the selection is cleared so that it does not name a
                    // missing weapon.
                    people_items_hooks.give_take_me_weapon(p_person, kind, -1, p_item->SelfIndex);
                    if (!carries(p_person, u.CurrentWeapon))
                        u.CurrentWeapon = 0;
                }
            } else {
                // With PF2_NO_PLANT set, the two mine kinds are planted instead of laid down as
                // items. For another kind only the flag is cleared; Timer2 stays below 0, so the
                // next turn takes the ordinary drop above.
                if (kind == WEP_PLANTED_A || kind == WEP_PLANTED_B) {
                    people_items_hooks.plant_mine(p_person);
                    u.Timer2 = ITEM_ANIM_DONE;
                }
                p_person->Flag2 &= ~PF2_NO_PLANT;
            }
        }
    }
    if (!item_animation_ended(p_person))
        return;
    if (p_person->Flag2 & PF2_PROTECT_HANDOVER)
        back_to_protecting_owner(p_person);
    else
        p_person->State = NONE_STATE;
    end_item_animation(p_person);
    // Worked out last, after the weapon is gone and the old animation mode is back.
    p_person->Speed = calc_person_speed(p_person);
}

// --- Script commands.

s32 person_init_cmd_get_item(Thing *p_person, s16 item)
{
    SimpleThing *p_item = item_thing(item);
    if (p_item == nullptr) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    head_for_item(p_person, item, p_item);
    // Clears any index left from earlier, so that a touch counts only after the floor search has
    // found this item. No route is built here; the walk starts with the goto step.
    person_item_being_picked(p_person) = 0;
    return StCh_ACCEPTED;
}
