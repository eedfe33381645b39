// Execution of the action slots: once per turn, every taking-part player's
// four slots in player and slot order, the same on every machine.
#include "packet_exec.h"
#include "control.h"

#include <cstdio>

#include "campaign.h"
#include "control_calls.h"
#include "display.h"
#include "engine_records.h"
#include "game.h"
#include "hud.h"
#include "lqlog.h"
#include "map.h"
#include "menus.h"
#include "options.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "weapon.h"
#include "pathtrig.h"

// Carries out the orders waiting in the players' packets and empties the slots afterwards. For
// each slot the turn loop first sets or clears the trigger flag of the agent concerned, then has
// the order executed and, when logging is on, its result recorded. Execution deals with
// player-wide orders first, then filters the codes that need an agent, checks their arguments and
// that agent's ownership, and dispatches to the small step functions. Those steps change shared
// state on every machine, while sounds and the go-to marker depend on a test for the local player.
enum PacketExecLimits {
    CHAT_KEY_CODES = 128,        // the chat line's key tables
    CHAT_KEY_SHIFT = 0x100,
    CONTROL_MODES_COUNT = 6,
    CONTROL_MODE_MASK = 0x1FFF,
    DEBUG_LOG_PACKETS = 0x02,    // bit of `debug_log_things`
    PACKET_LOG_TEXT_LEN = 192,
    GRP_WEAPON_BEST_RANGE = 1280,
    LEAVE_MUSIC_VOLUME = 100,
};

// "<name> HAS LEFT THE GAME".
enum PacketExecTexts {
    GSTR_PLAYER_LEFT = 960,
};

enum PacketSamples {
    SMP_PROTECT = 61,
    SMP_SELECT_WEAPON = 44,
    SMP_SELECT_AGENT_KORV = 44,
    SMP_SELECT_AGENT = 46,
};

// Flag2 bit that keeps the go-to marker off a person; a fresh go-to order clears it.
static constexpr u32 PF2_GOTO_MARKER_OFF = PF2_NO_ROUTE;

static TqBool is_local(u8 plyr) { return plyr == local_player_no; }

static void play_local_sample(u8 plyr, u16 sample, u16 pitch)
{
    if (is_local(plyr))
        control_calls.play_sample(0, sample, 127, 64, pitch, 0, 3);
}

// The thing index names a `Thing` or `SimpleThing` slot that is in use.
static TqBool thing_index_in_use(s16 tng_idx)
{
    // Positive numbers index `things` and negative ones index `sthings`, which is addressed with
    // the negative number itself. The range test stands before each read, so a number from a
    // packet cannot reach outside the tables. Zero names nothing.
    if (tng_idx > 0)
        return tng_idx < THINGS_LIMIT && things[tng_idx].Type != TT_NONE;
    if (tng_idx < 0)
        return tng_idx >= -STHINGS_LIMIT && sthings[tng_idx].Type != TT_NONE;
    return false;
}

// A face number as an order names it: 0 none, positive a triangle, negative a
// quadrilateral.
static TqBool face_index_valid(s16 face)
{
    if (face > 0)
        return face < next_object_face3;
    // Quadrilateral numbers are negated before the comparison: -5 is valid while 5 is below
    // next_object_face4. Widening first lets -32768 become 32768 instead of wrapping.
    if (face < 0)
        return -(s32)face < next_object_face4;
    // Zero passes, so an order for a face point may also name no face.
    return true;
}

static TqBool is_item(s16 tng_idx) { return get_thing_safe(tng_idx, TT_DROPPED_ITEM) != nullptr; }

// The person named by `Data`, when it is one of the player's agents.
static s16 agent_check(u8 plyr, const PacketAction *p_pact, Thing **pp_agent)
{
    // Data is unsigned in the packet but names a signed thing index, so 0xFFFF is looked up as -1.
    // The output pointer is written only on PARes_DONE; the caller must test the result before
    // using it.
    Thing *p_agent = get_thing_safe((s16)p_pact->Data, TT_PERSON);
    if (p_agent == nullptr)
        return PARes_BAD_ARGUMENT;
    if (person_slot_as_player_agent(p_agent, plyr) < 0)
        return PARes_BAD_AGENT_SLOT;
    *pp_agent = p_agent;
    return PARes_DONE;
}

static TqBool is_dropping(const Thing *p_agent) { return p_agent->State == DROP_ITEM; }
static TqBool is_knocked_out(const Thing *p_agent) { return (p_agent->Flag2 & PF2_KNOCKED_OUT) != 0; }

// Order steps -----------------------------------------------------------------------

static void goto_marker(u8 plyr, Thing *p_agent)
{
    if (is_local(plyr))
        control_calls.show_goto_point(1);
    // The flag belongs to the person and so is cleared on every machine, unlike the marker above.
    // Absolute go-to orders come through here, the relative ones do not.
    p_agent->Flag2 &= ~PF2_GOTO_MARKER_OFF;
}

// Shortens a long offset to about 256 units while keeping its direction. At a distance of 1000,
// the offset (600, 0, 800) becomes (153, 0, 204). Shorter offsets pass unchanged, because the
// divisor is raised to 256, which also prevents a division by zero for an empty offset.
static void thing_goto_point_rel(Thing *p_agent, s32 x, s32 y, s32 z)
{
    s32 d = map_distance_deltas_fast(x, y, z);
    if (d < 256)
        d = 256;
    control_calls.thing_goto_point_rel(p_agent, x * 256 / d, y * 256 / d, z * 256 / d);
}

static u8 select_new_weapon(Thing *p_agent, s32 direction) { return control_calls.select_new_weapon(p_agent, direction); }

// The local player hears the name of the weapon now in hand.
static void after_weapon_change(u8 plyr, Thing *p_agent)
{
    // CurrentWeapon must already hold the new weapon when this runs: it is copied to TempWeapon
    // and picks the spoken name. Weapon 0 means an empty hand and is not announced.
    set_person_anim_mode(p_agent, gun_out_anim(p_agent, 0));
    p_agent->Speed = calc_person_speed(p_agent);
    const u8 weapon = p_agent->U.UPerson.CurrentWeapon;
    p_agent->U.UPerson.TempWeapon = weapon;
    if (is_local(plyr) && weapon != 0)
        control_calls.play_disk_sample(plyr, weapon_sound_name_speech_index(weapon), 127, 64, 100, 0, 3);
}

static void player_agent_weapon_switch(u8 plyr, Thing *p_agent, s32 direction)
{
    // The pick is only returned, so it has to be stored in CurrentWeapon before the steps that
    // read it.
    p_agent->U.UPerson.CurrentWeapon = select_new_weapon(p_agent, direction);
    control_calls.peep_change_weapon(p_agent);
    after_weapon_change(plyr, p_agent);
}

static void player_agent_select_specific_weapon(u8 plyr, Thing *p_agent, u8 weapon, u32 mode)
{
    control_calls.thing_select_specific_weapon(p_agent, weapon, mode);
    // As for a switch: the charge and firing loops stop and the weapon now in
    // hand is the one the agent returns to.
    control_calls.peep_change_weapon(p_agent);
    after_weapon_change(plyr, p_agent);
}

// The agent's group head: the person it protects, or itself.
static s16 group_head(const Thing *p_agent)
{
    // Owner counts as the head only while the agent is protecting and the index still names a
    // person. Otherwise the agent heads its own group, so the result always names a usable person.
    if (p_agent->State == PROTECT_PERSON && get_thing_safe(p_agent->Owner, TT_PERSON) != nullptr)
        return p_agent->Owner;
    return p_agent->SelfIndex;
}

// Membership reaches one level deep. With head 12, person 12 and everyone protecting 12 belong;
// someone protecting 15 does not, even if 15 itself protects 12.
static TqBool in_group_of(const Thing *p_other, s16 head)
{
    return p_other->SelfIndex == head || (p_other->State == PROTECT_PERSON && p_other->Owner == head);
}

// Changes the weapon of the ordering agent first and lets the outcome steer the rest of its group,
// so that the others follow what the agent did. A result of 1 makes them put their weapons away;
// any other result is passed on as the mode for their own selection.
static void person_grp_switch_to_specific_weapon(Thing *p_agent, u8 plyr, u8 weapon, u32 mode)
{
    s16 head = group_head(p_agent);
    control_calls.peep_change_weapon(p_agent);
    s32 r = control_calls.thing_select_specific_weapon(p_agent, weapon, mode);
    p_agent->U.UPerson.TempWeapon = p_agent->U.UPerson.CurrentWeapon;
    if (is_local(plyr) && p_agent->U.UPerson.CurrentWeapon != 0)
        control_calls.play_sample(0, SMP_SELECT_WEAPON, 127, 64, 100, 0, 3);
    // Only the player's own agents are visited, bounded by both the playable count and the slots a
    // player has. The ordering agent was handled above and is skipped.
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_other = player_agent_person(plyr, i);
        if (p_other == nullptr || p_other == p_agent || !in_group_of(p_other, head))
            continue;
        if (weapons_has_weapon(p_other->U.UPerson.WeaponsCarried, weapon) && r != 1) {
            control_calls.peep_change_weapon(p_other);
            control_calls.thing_select_specific_weapon(p_other, weapon, (u32)r);
        } else {
            // Reached when the group puts weapons away or this member does not carry the requested
            // one. In the second case it takes up its remembered TempWeapon if that is a valid
            // number, and otherwise the best weapon for the fixed range.
            stop_looped_weapon_sample(p_other, p_other->U.UPerson.CurrentWeapon);
            if (r == 1)
                control_calls.thing_deselect_weapon(p_other);
            else if (p_other->U.UPerson.TempWeapon > 0 && p_other->U.UPerson.TempWeapon <= WEAPON_TYPES_COUNT)
                control_calls.thing_select_specific_weapon(p_other, (u8)p_other->U.UPerson.TempWeapon, (u32)r);
            else
                control_calls.thing_select_best_weapon_for_range(p_other, GRP_WEAPON_BEST_RANGE);
        }
        // Must follow the selection above, whose fallback still needs the old TempWeapon.
        p_other->U.UPerson.TempWeapon = p_other->U.UPerson.CurrentWeapon;
    }
}

static void player_agent_init_drop_item(Thing *p_agent, s16 weapon)
{
    // Weapon 0 stands for the one in hand. The animation mode is reset only when that weapon is
    // the one being dropped; dropping another carried weapon leaves the pose alone.
    if (weapon == 0 || weapon == p_agent->U.UPerson.CurrentWeapon)
        set_person_anim_mode(p_agent, 0);
    // Tested before the drop starts, because State holds one value and a dropping agent has
    // DROP_ITEM there, which no longer tells that it was protecting someone.
    if (p_agent->State == PROTECT_PERSON)
        p_agent->Flag2 |= PF2_PROTECT_HANDOVER;
    control_calls.person_init_drop_item_where_standing(p_agent, weapon);
    p_agent->Speed = calc_person_speed(p_agent);
}

static void player_agent_select(u8 plyr, Thing *p_agent)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    Player *p_player = &players[plyr];
    // With several local users, byte_153198 holds a user number counted from 1, so 3 selects index
    // 2. A value out of range, or single-user mode, falls back to user 0.
    u8 mouser = 0;
    if (p_player->DoubleMode != 0 && byte_153198 >= 1 && byte_153198 <= LOCAL_USERS_MAX_COUNT)
        mouser = byte_153198 - 1;
    // Choosing the agent already controlled does nothing and stays silent.
    if ((s16)p_player->ControlledThing[mouser] == p_agent->SelfIndex)
        return;
    play_local_sample(plyr, p_agent->SubType == 1 ? SMP_SELECT_AGENT_KORV : SMP_SELECT_AGENT, 100);
    if ((s16)p_player->ControlledThing[0] != p_agent->SelfIndex)
        player_change_person(p_agent->SelfIndex, plyr);
}

static void plgroup_set_mood(u8 plyr, Thing *p_agent, s16 mood)
{
    s16 head = group_head(p_agent);
    // The requested mood is limited for each person separately, here and in the loop, and Speed is
    // recalculated after each mood change so that the two stay in step.
    p_agent->U.UPerson.Mood = control_calls.limit_mood(p_agent, mood);
    p_agent->Speed = calc_person_speed(p_agent);
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_other = player_agent_person(plyr, i);
        if (p_other == nullptr || p_other == p_agent || !in_group_of(p_other, head))
            continue;
        p_other->U.UPerson.Mood = control_calls.limit_mood(p_other, mood);
        p_other->Speed = calc_person_speed(p_other);
    }
}

static void cheat_teleport_agent_to_gnd(Thing *p_agent, s16 x, s16 z)
{
    // The old path goes first, so the agent does not carry on along a route that began elsewhere.
    // The agent is also taken off the map list before its coordinates change, and only if it is on
    // it; the last step puts it back at the new place.
    remove_path(p_agent);
    if (on_mapwho(p_agent))
        delete_node(p_agent);
    p_agent->U.UPerson.OnFace = 0;
    // Positions are stored with 8 fraction bits, so map coordinate 100 becomes 25600. The ground
    // height is looked up with the unshifted coordinates.
    p_agent->X = (s32)x << 8;
    p_agent->Z = (s32)z << 8;
    set_thing_fine_y(p_agent, alt_at_point(x, z));
    add_node_thing(p_agent->SelfIndex);
}

// Expects the protect order to have been applied already, since the pitch follows the new count:
// three protectors give 90 + 15 = 105. A count of zero makes no sound.
static void protect_sound(u8 plyr, Thing *p_agent)
{
    s32 n = control_calls.count_protect(p_agent, plyr);
    if (is_local(plyr) && n > 0)
        control_calls.play_sample(0, SMP_PROTECT, 127, 64, (u16)(90 + 5 * n), 0, 3);
}

static void resurrect_any_dead_agents(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr)
            continue;
        // A destroyed agent is revived and a burning one is put out. The two cases exclude each
        // other, so an agent revived here is not also checked for fire.
        if (p_agent->Flag & PF_DESTROYED)
            control_calls.person_resurrect(p_agent);
        else if (p_agent->State == PERSON_BURNING)
            control_calls.person_burning_stifle_fire(p_agent);
    }
}

static void person_give_all_weapons(Thing *p_agent)
{
    for (u8 w = 1; w < WEAPON_TYPES_COUNT; w++) {
        // Weapon numbers start at 1 while the carried set starts at bit 0, so weapon 5 is the bit
        // 0x10. The bits are added to those already carried.
        if (weapon_is_sold_in_shop(w))
            p_agent->U.UPerson.WeaponsCarried |= 1u << (w - 1);
    }
    control_calls.player_agent_set_weapon_quantities_max(p_agent);
    person_weapons_update_previous(p_agent);
}

static void give_all_weapons_to_all_agents(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent != nullptr && !(p_agent->Flag & PF_DESTROYED))
            person_give_all_weapons(p_agent);
    }
}

static void mark_all_weapons_researched(void)
{
    for (u8 w = 1; w < WEAPON_TYPES_COUNT; w++) {
        if (weapon_is_sold_in_shop(w))
            control_calls.research_weapon_complete(w);
    }
}

static void give_best_mods_to_all_agents(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent != nullptr && !(p_agent->Flag & PF_DESTROYED))
            person_give_best_mods(p_agent);
    }
}

static void set_max_stats_to_all_agents(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED))
            continue;
        person_set_helath_to_max_limit(p_agent);
        person_set_energy_to_max_limit(p_agent);
        control_calls.person_set_persuade_power__to_allow_all(p_agent);
    }
}

// Handles a player quitting a network game. Either the whole game ends on this machine or just
// that player is removed, and only the second case updates the player count and the mask.
void net_player_leave(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    kill_my_players(plyr);
    // The game ends here when player 0 leaves, when the local player leaves, or on any service
    // other than IPX. It returns to the menus with sound and session stopped, and a modem line is
    // hung up as well.
    if (plyr == 0 || plyr == local_player_no || !net_service_is_ipx()) {
        ingame.DisplayMode = DpM_MENUS;
        control_calls.StopCD();
        control_calls.StopAllSamples();
        control_calls.SetMusicVolume(0, LEAVE_MUSIC_VOLUME);
        control_calls.LqNetworkSessionStop(local_player_no);
        if (!net_service_is_ipx() && net_service_uses_modem())
            control_calls.LqNetworkHangUp();
        return;
    }
    // Keeps the count from dropping below zero.
    if (net_players_num > 0)
        net_players_num--;
    char name[NET_PLAYER_NAME_LEN + 1];
    net_player_name_copy(name, sizeof(name), plyr);
    // A missing text is replaced by an empty one, so the message then shows just the name.
    const char *left = gui_strings[GSTR_PLAYER_LEFT] ? gui_strings[GSTR_PLAYER_LEFT] : "";
    char text[96];
    snprintf(text, sizeof(text), "%s %s", name, left);
    control_calls.player_message_fmt(plyr, text);
    control_calls.LqNetworkSessionStop(plyr);
    // From the next turn on, the turn loop skips this player. The mask is tested once per player,
    // before the slots, so the rest of this player's slots still run in the current turn. Player 2
    // leaving clears bit 2, a mask of 0xFB.
    ingame.PlayersMask &= (u8)~(1u << plyr);
}

// Execution ---------------------------------------------------------------------------

static s16 execute_action(u8 plyr, const PacketAction *p_pact)
{
    // Modifier bits are stripped so that they do not disturb the matching. A slot carrying only
    // the fire modifier therefore counts as NONE here; its trigger was already handled by the turn
    // loop.
    u16 code = p_pact->Code & PAct_CODE_MASK;
    Thing *p_agent = nullptr;
    s16 res;
    s16 x = p_pact->X, y = p_pact->Y, z = p_pact->Z;

    // These orders concern the player as a whole, or name their agent elsewhere than in Data, so
    // they are finished before the common agent check.
    switch (code) {
    case PAct_NONE:
        return PARes_DONE;
    case PAct_MISSN_ABORT:
        // In a network game only the sender leaves; otherwise the abort ends the game itself.
        if (in_network_game)
            net_player_leave(plyr);
        else
            exit_game = 1;
        return PARes_DONE;
    case PAct_CONTROL_MODE:
        // Only the low 13 bits are compared with the number of modes; the upper three are passed
        // on with the value. 0x2003 is accepted as mode 3, while 6 is refused.
        if ((p_pact->Data & CONTROL_MODE_MASK) >= CONTROL_MODES_COUNT)
            return PARes_BAD_ARGUMENT;
        control_calls.user_input_control_mode_set(plyr, 0, p_pact->Data);
        return PARes_DONE;
    case PAct_AGENT_UNKGROUP_PROT:
    case PAct_AGENT_UNKGROUP_ADD:
        if (p_pact->Data >= AGENT_GROUPS_PER_PLAYER)
            return PARes_BAD_ARGUMENT;
        if (code == PAct_AGENT_UNKGROUP_PROT)
            unkn_player_group_prot((u8)p_pact->Data, plyr);
        else
            unkn_player_group_add((u8)p_pact->Data, plyr);
        return PARes_DONE;
    case PAct_CHAT_MESSAGE_KEY:
        // The shift bit is removed before the range test. 0x141 leaves 0x41 and passes; 0x241
        // keeps a higher bit and is refused.
        if ((p_pact->Data & ~CHAT_KEY_SHIFT) >= CHAT_KEY_CODES)
            return PARes_BAD_ARGUMENT;
        control_calls.player_chat_message_add_key(plyr, p_pact->Data);
        return PARes_DONE;
    case PAct_CHEAT_ALL_AGENTS:
        if (p_pact->Data == 0) {
            // Revival has to come first, because the step that hands out weapons skips agents
            // still marked as destroyed.
            resurrect_any_dead_agents(plyr);
            give_all_weapons_to_all_agents(plyr);
            mark_all_weapons_researched();
            player_agents_clear_weapon_delays(plyr);
        } else if (p_pact->Data == 1) {
            give_best_mods_to_all_agents(plyr);
            set_max_stats_to_all_agents(plyr);
        } else {
            return PARes_BAD_ARGUMENT;
        }
        return PARes_DONE;
    case PAct_BAT_REWARD:
        // The sender's agents, on every machine at the same turn: in a
        // network game the winner need not be the local player.
        player_agents_add_random_epidermises(&players[plyr]);
        return PARes_DONE;
    case PAct_SELECT_AGENT: {
        // The agent to select is in X, not Data, so the ownership test of `agent_check` is
        // repeated here with the same two error results.
        Thing *p_sel = get_thing_safe(x, TT_PERSON);
        if (p_sel == nullptr)
            return PARes_BAD_ARGUMENT;
        if (person_slot_as_player_agent(p_sel, plyr) < 0)
            return PARes_BAD_AGENT_SLOT;
        player_agent_select(plyr, p_sel);
        return PARes_DONE;
    }
    default:
        break;
    }

    // The remaining known codes act through one of the player's agents.
    switch (code) {
    case PAct_AGENT_GOTO_GND_PT_ABS: case PAct_AGENT_GOTO_GND_PT_REL: case PAct_SELECT_NEXT_WEAPON:
    case PAct_DROP_SELC_WEAPON_SECR: case PAct_PICKUP: case PAct_ENTER_VEHICLE: case PAct_LEAVE_VEHICLE:
    case PAct_AGENT_GOTO_GND_PT_REL_FF: case PAct_SHOOT_AT_GND_POINT: case PAct_SELECT_PREV_WEAPON:
    case PAct_PROTECT_INC: case PAct_PROTECT_TOGGLE: case PAct_SHOOT_AT_THING: case PAct_GET_ITEM:
    case PAct_PLANT_MINE_AT_GND_PT: case PAct_SELECT_SPECIFIC_WEAPON: case PAct_DROP_HELD_WEAPON_SECR:
    case PAct_AGENT_SET_MOOD: case PAct_GO_ENTER_VEHICLE: case PAct_FOLLOW_PERSON:
    case PAct_AGENT_GOTO_FACE_PT_ABS: case PAct_AGENT_GOTO_GND_PT_ABS_FF: case PAct_AGENT_GOTO_FACE_PT_ABS_FF:
    case PAct_GO_ENTER_VEHICLE_FF: case PAct_GET_ITEM_FAST: case PAct_SHIELD_TOGGLE:
    case PAct_PLANT_MINE_AT_GND_PT_FF: case PAct_SHOOT_AT_GND_POINT_FF: case PAct_PEEPS_SCATTER:
    case PAct_SELECT_GRP_SPEC_WEAPON: case PAct_AGENT_USE_MEDIKIT: case PAct_GROUP_SET_MOOD:
    case PAct_SHOOT_AT_FACE_POINT: case PAct_SHOOT_AT_FACE_POINT_FF: case PAct_PLANT_MINE_AT_FACE_PT:
    case PAct_PLANT_MINE_AT_FACE_PT_FF: case PAct_THERMAL_TOGGLE: case PAct_CHEAT_AGENT_TELEPORT:
    case PAct_AGENT_SELF_DESTRUCT:
        break;
    default:
        return PARes_UNSUPPORTED;
    }

    // Checks on the arguments that do not need the agent go first where the
    // order gives them with the agent's presence.
    if (code == PAct_SELECT_SPECIFIC_WEAPON || code == PAct_SELECT_GRP_SPEC_WEAPON) {
        // Y is the selection mode: 0 or 1 for a single agent, 0 to 3 for a group. X must be a
        // weapon number from 1 up, so weapon 0 cannot be requested. Ownership is tested later,
        // which means a bad mode is reported even when the agent belongs to someone else.
        s16 modes = code == PAct_SELECT_SPECIFIC_WEAPON ? 2 : 4;
        if (get_thing_safe((s16)p_pact->Data, TT_PERSON) == nullptr || y < 0 || y >= modes || x < 1
            || x > WEAPON_TYPES_COUNT)
            return PARes_BAD_ARGUMENT;
    }
    if (code == PAct_ENTER_VEHICLE || code == PAct_GO_ENTER_VEHICLE_FF || code == PAct_FOLLOW_PERSON) {
        if (get_thing_safe((s16)p_pact->Data, TT_PERSON) == nullptr)
            return PARes_BAD_ARGUMENT;
        // X has to name a person to follow or a vehicle to enter. Because this is settled here,
        // the later lookups of the same index need no null test.
        u8 ttype = code == PAct_FOLLOW_PERSON ? TT_PERSON : TT_VEHICLE;
        if (get_thing_safe(x, ttype) == nullptr)
            return PARes_BAD_ARGUMENT;
    }
    // From here on `p_agent` points at a person who is one of this player's agents.
    res = agent_check(plyr, p_pact, &p_agent);
    if (res != PARes_DONE)
        return res;

    switch (code) {
    case PAct_AGENT_GOTO_GND_PT_ABS:
        goto_marker(plyr, p_agent);
        control_calls.thing_goto_point(p_agent, x, y, z);
        break;
    case PAct_AGENT_GOTO_GND_PT_REL:
        thing_goto_point_rel(p_agent, x, y, z);
        break;
    case PAct_AGENT_GOTO_GND_PT_REL_FF:
        control_calls.thing_goto_point_rel_fast(p_agent, x, y, z, plyr);
        break;
    case PAct_SELECT_NEXT_WEAPON:
    case PAct_SELECT_PREV_WEAPON:
        if (is_dropping(p_agent) || is_knocked_out(p_agent))
            return PARes_BAD_STATE;
        player_agent_weapon_switch(plyr, p_agent, code == PAct_SELECT_NEXT_WEAPON ? +1 : -1);
        break;
    case PAct_DROP_SELC_WEAPON_SECR:
        // A repeated drop order is reported as in progress rather than as a bad state, and it does
        // not restart the drop.
        if (is_dropping(p_agent))
            return PARes_IN_PROGRESS;
        // The empty hand must be refused here, because the drop helper is given 0 and takes that
        // to mean the weapon in hand.
        if (is_knocked_out(p_agent) || p_agent->U.UPerson.CurrentWeapon == 0)
            return PARes_BAD_STATE;
        player_agent_init_drop_item(p_agent, 0);
        break;
    case PAct_DROP_HELD_WEAPON_SECR:
        if (is_dropping(p_agent))
            return PARes_IN_PROGRESS;
        if (is_knocked_out(p_agent))
            return PARes_BAD_STATE;
        player_agent_init_drop_item(p_agent, x);
        break;
    case PAct_PICKUP:
    case PAct_GET_ITEM:
    case PAct_GET_ITEM_FAST:
        // X has to name a dropped item for all three orders; they differ only in how the agent
        // gets to it.
        if (!is_item(x))
            return PARes_BAD_ARGUMENT;
        if (code == PAct_PICKUP)
            control_calls.person_init_pickup(p_agent, x);
        else if (code == PAct_GET_ITEM)
            control_calls.person_init_get_item(p_agent, x, plyr);
        else
            control_calls.person_init_get_item_fast(p_agent, x, plyr);
        break;
    case PAct_ENTER_VEHICLE:
        // Five orders make this test: entering or leaving a vehicle, following, scattering and
        // self-destruct. The go-and-enter orders do not.
        if (person_is_executing_commands(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_enter_vehicle(p_agent, get_thing_safe(x, TT_VEHICLE));
        break;
    case PAct_GO_ENTER_VEHICLE:
        // Unlike the fast variant, this order checks its vehicle after the agent, so with both
        // wrong the result names the agent's fault.
        if (get_thing_safe(x, TT_VEHICLE) == nullptr)
            return PARes_BAD_ARGUMENT;
        control_calls.person_go_enter_vehicle(p_agent, get_thing_safe(x, TT_VEHICLE));
        break;
    case PAct_GO_ENTER_VEHICLE_FF:
        control_calls.person_go_enter_vehicle_fast(p_agent, get_thing_safe(x, TT_VEHICLE), plyr);
        break;
    case PAct_FOLLOW_PERSON:
        if (person_is_executing_commands(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_init_follow_person(p_agent, get_thing_safe(x, TT_PERSON));
        break;
    case PAct_LEAVE_VEHICLE:
        if (person_is_executing_commands(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_attempt_to_leave_vehicle(p_agent);
        break;
    case PAct_SHOOT_AT_GND_POINT:
        // The height comes from the packet through a helper instead of the raw Y. The final 0 or 1
        // is all that separates the plain order from its FF form.
        control_calls.thing_shoot_at_point(p_agent, x, packet_action_alt_y(p_pact), z, 0);
        break;
    case PAct_SHOOT_AT_GND_POINT_FF:
        control_calls.thing_shoot_at_point(p_agent, x, packet_action_alt_y(p_pact), z, 1);
        break;
    case PAct_SHOOT_AT_FACE_POINT:
        // For face points Y carries a face number, not a height, and has to be checked before the
        // face is used.
        if (!face_index_valid(y))
            return PARes_BAD_ARGUMENT;
        control_calls.thing_shoot_at_face_point(p_agent, x, packet_action_face(p_pact), z, 0);
        break;
    case PAct_SHOOT_AT_FACE_POINT_FF:
        if (!face_index_valid(y))
            return PARes_BAD_ARGUMENT;
        control_calls.thing_shoot_at_face_point(p_agent, x, packet_action_face(p_pact), z, 1);
        break;
    case PAct_SHOOT_AT_THING:
        if (!thing_index_in_use(x))
            return PARes_BAD_ARGUMENT;
        control_calls.thing_shoot_at_thing(p_agent, x);
        break;
    case PAct_PROTECT_INC:
        control_calls.call_protect(p_agent, plyr);
        // Comes after the call that changes the protection, so that the sound reflects the new
        // number of protectors.
        protect_sound(plyr, p_agent);
        break;
    case PAct_PROTECT_TOGGLE:
        control_calls.call_unprotect(p_agent, plyr, 0);
        protect_sound(plyr, p_agent);
        break;
    case PAct_PLANT_MINE_AT_GND_PT:
    case PAct_PLANT_MINE_AT_GND_PT_FF:
    case PAct_PLANT_MINE_AT_FACE_PT:
    case PAct_PLANT_MINE_AT_FACE_PT_FF: {
        if (is_dropping(p_agent))
            return PARes_IN_PROGRESS;
        if (is_knocked_out(p_agent))
            return PARes_BAD_STATE;
        TqBool on_face = code == PAct_PLANT_MINE_AT_FACE_PT || code == PAct_PLANT_MINE_AT_FACE_PT_FF;
        if (on_face && !face_index_valid(y))
            return PARes_BAD_ARGUMENT;
        TqBool fast = code == PAct_PLANT_MINE_AT_GND_PT_FF || code == PAct_PLANT_MINE_AT_FACE_PT_FF;
        // Both calls take the same arguments, so the speed is chosen once and the placement below
        // is written once.
        auto plant = fast ? control_calls.person_init_plant_mine_fast : control_calls.person_init_plant_mine;
        // On a face, Y goes in as the face number and the height is 0; on the ground, Y is the
        // height and the face is 0.
        if (on_face)
            plant(p_agent, x, 0, z, y);
        else
            plant(p_agent, x, y, z, 0);
        break;
    }
    case PAct_SELECT_SPECIFIC_WEAPON:
        if (is_dropping(p_agent) || is_knocked_out(p_agent))
            return PARes_BAD_STATE;
        player_agent_select_specific_weapon(plyr, p_agent, (u8)x, (u32)y);
        break;
    case PAct_SELECT_GRP_SPEC_WEAPON:
        if (is_dropping(p_agent) || is_knocked_out(p_agent))
            return PARes_BAD_STATE;
        person_grp_switch_to_specific_weapon(p_agent, plyr, (u8)x, (u32)y);
        break;
    case PAct_AGENT_SET_MOOD:
        p_agent->U.UPerson.Mood = control_calls.limit_mood(p_agent, x);
        p_agent->Speed = calc_person_speed(p_agent);
        break;
    case PAct_GROUP_SET_MOOD:
        plgroup_set_mood(plyr, p_agent, x);
        break;
    case PAct_AGENT_GOTO_FACE_PT_ABS:
    case PAct_AGENT_GOTO_FACE_PT_ABS_FF:
        if (!face_index_valid(y))
            return PARes_BAD_ARGUMENT;
        goto_marker(plyr, p_agent);
        // The face number goes in after both coordinates, so Y comes after Z in these calls.
        if (code == PAct_AGENT_GOTO_FACE_PT_ABS)
            control_calls.thing_goto_point_on_face(p_agent, x, z, y);
        else
            control_calls.thing_goto_point_on_face_fast(p_agent, x, z, y, plyr);
        break;
    case PAct_AGENT_GOTO_GND_PT_ABS_FF:
        goto_marker(plyr, p_agent);
        control_calls.thing_goto_point_fast(p_agent, x, y, z, plyr);
        break;
    case PAct_SHIELD_TOGGLE:
        if (!control_calls.person_can_toggle_supershield(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_supershield_toggle(p_agent);
        break;
    case PAct_PEEPS_SCATTER:
        if (person_is_executing_commands(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.make_peeps_scatter(p_agent, x, z);
        break;
    case PAct_AGENT_USE_MEDIKIT:
        if (!control_calls.person_can_use_medikit(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_use_medikit(p_agent, plyr);
        break;
    case PAct_THERMAL_TOGGLE:
        if (!player_can_toggle_thermal(plyr))
            return PARes_BAD_STATE;
        player_toggle_thermal();
        break;
    case PAct_CHEAT_AGENT_TELEPORT:
        // Y is not used: the agent is placed at ground height for X and Z.
        cheat_teleport_agent_to_gnd(p_agent, x, z);
        break;
    case PAct_AGENT_SELF_DESTRUCT:
        if (person_is_executing_commands(p_agent->SelfIndex))
            return PARes_BAD_STATE;
        control_calls.person_self_destruct(p_agent);
        break;
    default:
        return PARes_UNSUPPORTED;
    }
    return PARes_DONE;
}

// Runs one slot and returns its result without clearing it; emptying the slot is left to the turn
// loop, so a direct caller would run the same order again.
s16 process_packet(u8 plyr, s32 slot)
{
    if (plyr >= PLAYERS_LIMIT || slot < 0 || slot >= LOCAL_USERS_MAX_COUNT)
        return PARes_BAD_ARGUMENT;
    const PacketAction *p_pact = &packets[plyr].Actions[slot];
    s16 res = execute_action(plyr, p_pact);
    // The raw code is tested, so a slot with only a modifier bit set is logged too, while an empty
    // slot is not.
    if ((debug_log_things & DEBUG_LOG_PACKETS) && p_pact->Code != 0) {
        char text[PACKET_LOG_TEXT_LEN];
        snprint_packet(text, sizeof(text), p_pact);
        // Relies on the two success results being the lowest values: they go to the sync log and
        // every refusal goes to the warning log.
        if (res <= PARes_SUCCEEDED)
            LqSyncLog("KRVN: %s: Player %d packet %s: %s\n", "process_packet", (int)plyr, text,
                get_packet_action_result_text(res));
        else
            LqWarnLog("KRVN: %s: Player %d packet %s: %s\n", "process_packet", (int)plyr, text,
                get_packet_action_result_text(res));
    }
    return res;
}

void process_packets(void)
{
    if (in_network_game && net_players_num >= 2)
        net_unkn_check_1();
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        for (s32 slot = 0; slot < LOCAL_USERS_MAX_COUNT; slot++) {
            PacketAction *p_pact = &packets[plyr].Actions[slot];
            // The fire modifier goes onto the player's own agent only. A code
            // whose low byte is 0 carries no parameters in a recording, so
            // for a user in play it goes to the agent that user steers.
            u16 target = p_pact->Data;
            // DoubleMode is the index of the last local user in play: 0 covers slot 0 only, 1
            // covers slots 0 and 1. Slots beyond it keep the target from Data.
            if ((p_pact->Code & 0xFF) == 0 && slot <= players[plyr].DoubleMode)
                target = (u16)players[plyr].ControlledThing[slot];
            Thing *p_agent = get_thing_safe((s16)target, TT_PERSON);
            if (p_agent != nullptr && person_slot_as_player_agent(p_agent, plyr) >= 0) {
                // The flag is set or cleared anew each turn, so the trigger is released as soon as
                // a packet for that agent arrives without the modifier. It is done before the
                // order runs, which then sees this turn's state.
                if (p_pact->Code & PAct_FIRE_MODIFIER)
                    p_agent->Flag |= PF_TRIGGER;
                else
                    p_agent->Flag &= ~PF_TRIGGER;
            }
            process_packet(plyr, slot);
            // Clearing the code alone is enough to empty the slot, as code 0 is NONE. Without it
            // the same order would be carried out again next turn; the parameters stay behind
            // until overwritten.
            p_pact->Code = 0;
        }
    }
}
