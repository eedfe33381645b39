// Players and their agents: the `Player` records, the cryo roster, saved agent
// groups, network player names, agent queries and the placing of agents when
// a mission starts.
#include "player.h"
#include "control.h"

#include <cstring>

#include "campaign.h"
#include "control_calls.h"
#include "cybmods.h"
#include "display.h"
#include "fetext.h"
#include "game.h"
#include "hud.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "menus.h"
#include "options.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "weapon.h"
#include "mission_end.h"
#include "people_danger.h"
#include "people_items.h"
#include "people_protect.h"
#include "research.h"

// Keeps each player's squad as thing indices in a `Player` record and, for the local player,
// mirrors weapons, mods and four-packs between that record and the cryo roster. Roster edits are
// copied to the matching squad slot, and `cryo_update_agents_from_player` carries the state of the
// people back to the roster. A mission start turns people of a level group into agents, or places
// default ones, and then resets their remembered weapons. An index of 0 means an empty slot, so
// code resolves a slot to a person and tests for null before using it. Services that act on people
// go mostly through the `control_calls` table at the end.
Player players[PLAYERS_LIMIT];
u8 local_player_no;
CryoAgents cryo_agents;
u8 net_agents__FourPacks[PLAYERS_LIMIT * AGENTS_PER_PLAYER][FOURPACK_KINDS];
// Bounds most loops over a squad, together with AGENTS_PER_PLAYER. Slots at or above it count as
// empty when previous weapons are set, so it has to be right before those are initialised.
u8 playable_agents = 4;
PlayerAgentGroup unkn_player_groups[PLAYERS_LIMIT * AGENT_GROUPS_PER_PLAYER];
char net_player_names[PLAYERS_LIMIT][NET_PLAYER_NAME_LEN];
// A user number counted from 1. `direct_control_thing_for_player` subtracts 1 to index
// `ControlledThing` and takes user 0 when the number is out of range.
u8 byte_153198 = 1;

// Tile numbers, which `place_default_player` shifts left by 8 to get map coordinates: tile 45
// becomes 11520.
const u16 default_agent_tiles_x[PLAYERS_LIMIT] = {45, 64, 40, 60, 30, 70, 20, 80};
const u16 default_agent_tiles_z[PLAYERS_LIMIT] = {46, 44, 60, 60, 30, 30, 70, 70};
// Start positions in eight sets of four, addressed as set * 4 + agent. Unlike the default tiles
// they are used as coordinates without a shift.
u16 netgame_agent_pos_x[32];
u16 netgame_agent_pos_z[32];
s8 group_factions[PLAYERS_LIMIT];

#define PLAYER_SOURCE "../../src/player"

enum PlayerTexts {
    GTXT_AGENT_NAME_BASE = 77,
    GTXT_AGENT_NAME_MALE_BG1 = 177,
    GTXT_AGENT_NAME_FEMALE_BG1 = 227,
    GTXT_AGENT_NAME_DEFAULT = 536,
};

enum PlayerSamples {
    SMP_THERMAL_ON = 35,
};

// Roster ------------------------------------------------------------------------

void cryo_agents_assign_random_names_and_sex(void)
{
    // The divisor keeps start plus offset inside one run of name texts. With 32 roster entries the
    // highest index is 18 + 31 = 49 for background 1, whose runs are 50 texts apart, and 68 + 31 =
    // 99 otherwise, where the run from 77 to 176 holds 100.
    u16 k = background_type == 1 ? 19 : 69;
    u16 b = LqRandomAnyShort();
    // Consecutive indices from one random start give every agent a different name; the swaps below
    // only reorder them, so no name is repeated.
    for (s32 i = 0; i < CRYO_AGENTS_MAX; i++)
        cryo_agents.NameIndex[i] = (u8)(b % k + i);
    for (s32 i = 0; i < CRYO_AGENTS_MAX; i++) {
        // Both numbers are drawn even when they pick the same entry, so the count of random draws
        // stays the same whatever the values are.
        u16 c = LqRandomAnyShort();
        u16 d = LqRandomAnyShort();
        if ((c & 31) != (d & 31)) {
            u8 tmp = cryo_agents.NameIndex[c & 31];
            cryo_agents.NameIndex[c & 31] = cryo_agents.NameIndex[d & 31];
            cryo_agents.NameIndex[d & 31] = tmp;
        }
    }
    // Two 16-bit draws fill a 32-bit mask with one bit for each roster entry.
    // `get_cryo_agent_name` looks at it only for background 1.
    u32 hi = LqRandomAnyShort();
    u32 lo = LqRandomAnyShort();
    cryo_agents.FemaleMask = (hi << 16) | lo;
}

void cryo_agent_clear_wep_mod(s32 cryo_no)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX)
        return;
    cryo_agents.Weapons[cryo_no] = 0;
    cryo_agents.Mods[cryo_no] = 0;
    for (s32 k = 0; k < FOURPACK_KINDS; k++)
        cryo_agents.FourPacks[cryo_no * FOURPACK_KINDS + k] = 0;
}

void cryo_agents_clear_wep_mod(void)
{
    for (s32 i = 0; i < CRYO_AGENTS_MAX; i++)
        cryo_agent_clear_wep_mod(i);
}

// Copies one roster entry into one squad slot. Either index out of range leaves the player record
// as it was.
void player_update_from_cryo_agent(s32 cryo_no, Player *p_player, s32 plagent)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return;
    p_player->AgentWeapons[plagent] = cryo_agents.Weapons[cryo_no];
    p_player->AgentMods[plagent] = cryo_agents.Mods[cryo_no];
    // The two tables are laid out differently: the roster keeps all kinds of one agent together,
    // the player record all agents of one kind. Kind 1 of agent 2 is entry 2 * FOURPACK_KINDS + 1
    // in the roster and AGENTS_PER_PLAYER + 2 in the record.
    for (s32 k = 0; k < FOURPACK_KINDS; k++)
        p_player->AgentFourPacks[k * AGENTS_PER_PLAYER + plagent] = cryo_agents.FourPacks[cryo_no * FOURPACK_KINDS + k];
}

// Squad slot i is roster entry i, so the order of the roster's first entries decides who fills
// which slot.
void player_update_agents_from_cryo(Player *p_player)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++)
        player_update_from_cryo_agent(i, p_player, i);
}

void players_sync_from_cryo(void) { player_update_agents_from_cryo(&players[local_player_no % PLAYERS_LIMIT]); }

// Resolves a slot to its person, or null when the slot is empty, the index lies outside the pool
// or the thing is no longer a person. A destroyed agent is still returned, so callers that need a
// living one must test PF_DESTROYED themselves.
Thing *player_agent_person(u8 plyr, s32 plagent)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return nullptr;
    u32 idx = players[plyr].Agents[plagent];
    if (idx == 0 || idx >= THINGS_LIMIT || things[idx].Type != TT_PERSON)
        return nullptr;
    return &things[idx];
}

// Does the same lookup on a record passed by pointer, which need not be one of `players`. The slot
// is not checked here, so the caller must keep it within AGENTS_PER_PLAYER.
static Thing *player_record_agent(const Player *p_player, s32 plagent)
{
    u32 idx = p_player->Agents[plagent];
    if (idx == 0 || idx >= THINGS_LIMIT || things[idx].Type != TT_PERSON)
        return nullptr;
    return &things[idx];
}

void cryo_update_from_player_agent(s32 cryo_no, Player *p_player, s32 plagent)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return;
    Thing *p_agent = player_record_agent(p_player, plagent);
    if (p_agent == nullptr)
        return;
    // Weapons and mods come from the person, but the four-pack counts from the player record. Bit
    // 22 of the weapon flags is masked out and so is not carried into the roster by this copy.
    cryo_agents.Weapons[cryo_no] = p_agent->U.UPerson.WeaponsCarried & ~0x400000u;
    cryo_agents.Mods[cryo_no] = p_agent->U.UPerson.UMod;
    for (s32 k = 0; k < FOURPACK_KINDS; k++)
        cryo_agents.FourPacks[cryo_no * FOURPACK_KINDS + k] = p_player->AgentFourPacks[k * AGENTS_PER_PLAYER + plagent];
}

// Brings the roster in line with the squad: destroyed agents are taken out, those of subtype 1 or
// 2 have their equipment stored, and other subtypes or empty slots leave their entry alone.
void cryo_update_agents_from_player(Player *p_player)
{
    s32 removed = 0;
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_record_agent(p_player, i);
        if (p_agent == nullptr)
            continue;
        if (p_agent->Flag & PF_DESTROYED) {
            // Each removal is taken to move the later entries down by one, hence the subtraction.
            // If slot 1 is destroyed, entry 1 goes, and the agent of slot 2 is then stored in
            // entry 2 - 1 = 1.
            remove_agent(i - removed);
            removed++;
        } else if (p_agent->SubType == 1 || p_agent->SubType == 2) {
            cryo_update_from_player_agent(i - removed, p_player, i);
        }
    }
}

void player_agents_add_random_epidermises(Player *p_player)
{
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_record_agent(p_player, i);
        if (p_agent == nullptr || person_mod_skin_level(p_agent) != 0)
            continue;
        // Drawn only for agents whose skin level is 0, so agents that have one keep it and use up
        // no random number. The low two bits plus 1 give levels 1 to 4: a draw of 6 gives 3.
        u16 r = LqRandomAnyShort();
        set_person_mod_skin_level(p_agent, (u8)((r & 3) + 1));
    }
}

// Repeats a roster change in the local player's record. Entries beyond the squad have no slot
// there and need no copy.
static void local_slot_refresh(s32 cryo_no)
{
    if (cryo_no >= 0 && cryo_no < AGENTS_PER_PLAYER)
        player_update_from_cryo_agent(cryo_no, &players[local_player_no % PLAYERS_LIMIT], cryo_no);
}

TqBool player_cryo_add_weapon_one(s32 cryo_no, u8 weapon)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX)
        return false;
    // Flags and four-pack counts are passed together because an addition may concern both. On
    // refusal the function returns before the refresh, and the player record is not touched.
    if (!weapons_add_one(&cryo_agents.Weapons[cryo_no], &cryo_agents.FourPacks[cryo_no * FOURPACK_KINDS], weapon))
        return false;
    local_slot_refresh(cryo_no);
    return true;
}

TqBool player_cryo_remove_weapon_one(s32 cryo_no, u8 weapon)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX)
        return false;
    if (!weapons_remove_one(&cryo_agents.Weapons[cryo_no], &cryo_agents.FourPacks[cryo_no * FOURPACK_KINDS], weapon))
        return false;
    local_slot_refresh(cryo_no);
    return true;
}

TqBool player_cryo_add_cybmod(s32 cryo_no, u8 mod)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX)
        return false;
    // The check has to come before the add, which has no result to tell whether the mod was
    // accepted.
    if (!check_mod_allowed_to_flags(&cryo_agents.Mods[cryo_no], mod))
        return false;
    add_mod_to_flags(&cryo_agents.Mods[cryo_no], mod);
    local_slot_refresh(cryo_no);
    return true;
}

TqBool player_cryo_transfer_weapon_between_agents(s32 from, s32 to, u8 weapon)
{
    // The receiver is served first: if it refuses the weapon, the giver has not lost it.
    if (!player_cryo_add_weapon_one(to, weapon))
        return false;
    player_cryo_remove_weapon_one(from, weapon);
    return true;
}

// Tells whether the squad agent has room for one more of a weapon, using the local player's record
// for what is held and the roster for four-pack counts. It relies on slot and roster entry having
// the same number and being in step.
TqBool free_slot(s32 plagent, u8 weapon)
{
    if (plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return false;
    const Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    u8 fp = weapon_fourpack_index(weapon);
    // A four-pack weapon already held takes no new slot, so only its count matters: 3 leaves room
    // and 4 does not, even if other slots are free. Anything else needs fewer than 6 slots in use.
    if (fp < FOURPACK_KINDS && weapons_has_weapon(p_player->AgentWeapons[plagent], weapon))
        return cryo_agents.FourPacks[plagent * FOURPACK_KINDS + fp] < 4;
    return weapons_count_used_slots(p_player->AgentWeapons[plagent]) < 6;
}

const char *get_cryo_agent_name(s32 cryo_no)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX)
        return gui_string(GTXT_AGENT_NAME_DEFAULT);
    s32 base = GTXT_AGENT_NAME_BASE;
    // Only background 1 has separate runs of names by sex. Name index 5 gives text 232 with the
    // agent's bit set and 182 without it; with another background it is text 82.
    if (background_type == 1)
        base = (cryo_agents.FemaleMask & (1u << cryo_no)) ? GTXT_AGENT_NAME_FEMALE_BG1 : GTXT_AGENT_NAME_MALE_BG1;
    return gui_string(cryo_agents.NameIndex[cryo_no] + base);
}

void remove_agent(s32 cryo_no) { ASM_remove_agent(cryo_no); }
s32 add_agent(u32 weapons, u16 mods) { return ASM_add_agent(weapons, mods); }

// Agent state -----------------------------------------------------------------------

void player_agent_reset_prev_weapon(u8 plyr, s32 plagent)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return;
    // A slot beyond `playable_agents` is treated like an empty one, which stores 0 instead of
    // keeping a weapon from earlier.
    Thing *p_agent = plagent < playable_agents ? player_agent_person(plyr, plagent) : nullptr;
    players[plyr].PreviousWeapon[plagent] = p_agent ? find_nth_weapon_held(p_agent->SelfIndex, 1) : 0;
}

void player_agent_update_prev_weapon(u8 plyr, s32 plagent)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return;
    Thing *p_agent = plagent < playable_agents ? player_agent_person(plyr, plagent) : nullptr;
    u8 weapon = 0;
    if (p_agent != nullptr) {
        weapon = p_agent->U.UPerson.CurrentWeapon;
        // With nothing in hand, the first weapon the agent holds is remembered, so 0 is left for
        // an agent that yields none or a slot without a person.
        if (weapon == 0)
            weapon = find_nth_weapon_held(p_agent->SelfIndex, 1);
    }
    players[plyr].PreviousWeapon[plagent] = weapon;
}

void player_agents_init_prev_weapon(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++)
        player_agent_reset_prev_weapon(plyr, i);
}

u8 player_agent_current_or_prev_weapon(u8 plyr, s32 plagent)
{
    Thing *p_agent = player_agent_person(plyr, plagent);
    if (p_agent == nullptr)
        return 0;
    // The agent's own idea of its slot must agree with the slot asked for. On a mismatch the
    // result is 0, since `PreviousWeapon` of this slot may belong to someone else.
    s32 claimed = agent_owner_slot(p_agent);
    if (claimed != plagent) {
        LqWarnLog("KRVN: %s: Player %d agent (thing %d) claims it has slot %d while in fact it fills %d\n",
            __func__, (int)plyr, (int)p_agent->SelfIndex, (int)claimed, (int)plagent);
        return 0;
    }
    if (p_agent->U.UPerson.CurrentWeapon != 0)
        return p_agent->U.UPerson.CurrentWeapon;
    return players[plyr].PreviousWeapon[plagent];
}

// Turns agent and weapon into an index of the flat delay table, one run of
// AGENT_WEAPON_DELAY_KINDS per agent. The -1 covers any argument out of range; readers then get 0
// and writers do nothing.
static s32 weapon_delay_index(u8 plyr, s32 plagent, u8 weapon)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= AGENTS_PER_PLAYER || weapon >= AGENT_WEAPON_DELAY_KINDS)
        return -1;
    return plagent * AGENT_WEAPON_DELAY_KINDS + weapon;
}

u8 player_agent_weapon_delay(u8 plyr, s32 plagent, u8 weapon)
{
    s32 i = weapon_delay_index(plyr, plagent, weapon);
    return i < 0 ? 0 : players[plyr].WeaponDelay[i];
}

void player_agent_set_weapon_delay(u8 plyr, s32 plagent, u8 weapon, s32 delay)
{
    s32 i = weapon_delay_index(plyr, plagent, weapon);
    if (i < 0)
        return;
    // The field is a single byte, so the value is limited first: 300 is stored as 255, where a
    // plain cast would leave 44, and negative delays become 0.
    players[plyr].WeaponDelay[i] = (u8)(delay < 0 ? 0 : delay > 255 ? 255 : delay);
}

void player_agent_clear_weapon_delays(u8 plyr, s32 plagent)
{
    // The counter is a `u8`, so AGENT_WEAPON_DELAY_KINDS must stay at 255 or below for this loop
    // to end.
    for (u8 w = 0; w < AGENT_WEAPON_DELAY_KINDS; w++)
        player_agent_set_weapon_delay(plyr, plagent, w, 0);
}

void player_agents_clear_weapon_delays(u8 plyr)
{
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++)
        player_agent_clear_weapon_delays(plyr, i);
}

TqBool player_agent_has_weapon(u8 plyr, s32 plagent, u8 weapon)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return false;
    // Answers from the player record, not from what the person carries at the moment; the two
    // agree only after the record has been updated.
    return weapons_has_weapon(players[plyr].AgentWeapons[plagent], weapon);
}

TqBool player_agent_is_alive(u8 plyr, s32 plagent)
{
    Thing *p_agent = player_agent_person(plyr, plagent);
    // Only PF_DESTROYED counts here, so a knocked out agent is alive. `agent_unusable` is the
    // stricter test.
    return p_agent != nullptr && !(p_agent->Flag & PF_DESTROYED);
}

TqBool player_agent_is_executing_commands(u8 plyr, s32 plagent)
{
    Thing *p_agent = player_agent_person(plyr, plagent);
    return p_agent != nullptr && person_is_executing_commands(p_agent->SelfIndex);
}

s16 direct_control_thing_for_player(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    const Player *p_player = &players[plyr];
    // With a single local user entry 0 is the only one that matters, and the current user number
    // is not consulted.
    if (p_player->DoubleMode == 0)
        return (s16)p_player->ControlledThing[0];
    u8 user = (byte_153198 >= 1 && byte_153198 <= LOCAL_USERS_MAX_COUNT) ? byte_153198 - 1 : 0;
    return (s16)p_player->ControlledThing[user];
}

TqBool thing_is_player_agent_under_direct_control(s16 tng_idx)
{
    const Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return false;
    if (!is_agent(p_thing))
        return false;
    // An agent no player in the game holds is nobody's.
    s32 plyr = agent_owner_player(p_thing);
    if (plyr < 0)
        return false;
    const Player *p_player = &players[plyr];
    // `DoubleMode` is the number of local users less one: 0 checks one entry, 1 checks two. The
    // limit keeps a larger value from reading past the entries for local users.
    s32 users = p_player->DoubleMode < LOCAL_USERS_MAX_COUNT ? p_player->DoubleMode : LOCAL_USERS_MAX_COUNT - 1;
    for (s32 u = 0; u <= users; u++) {
        if ((s16)p_player->ControlledThing[u] == tng_idx)
            return true;
    }
    return false;
}

void player_target_clear(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    players[plyr].PointedThing = 0;
    players[plyr].TargetKind = 0;
}

// The aim vectors are kept per local user, so `plagent` is bounded by LOCAL_USERS_MAX_COUNT here
// and not by the squad size. Writers assert the range, while the two readers below return zero
// instead.
static void user_vect_check(u8 plyr, s16 plagent)
{
    LQASSERT(plyr < PLAYERS_LIMIT, PLAYER_SOURCE);
    LQASSERT(plagent >= 0, PLAYER_SOURCE);
    LQASSERT(plagent < LOCAL_USERS_MAX_COUNT, PLAYER_SOURCE);
}

void player_agent_set_user_vect(u8 plyr, s16 plagent, s32 x, s32 y, s32 z)
{
    user_vect_check(plyr, plagent);
    // The components are stored in 16 bits, so callers must pass values from -32768 to 32767 to
    // get the same vector back.
    players[plyr].AimX[plagent] = (s16)x;
    players[plyr].AimY[plagent] = (s16)y;
    players[plyr].AimZ[plagent] = (s16)z;
}

void player_agent_clear_user_vect(u8 plyr, s16 plagent) { player_agent_set_user_vect(plyr, plagent, 0, 0, 0); }

// The people reach these two with the player and slot of a person, which may
// name no player's agent: out of range reads as a zero vector.
s16 player_agent_clear_user_vect_y(u8 plyr, s16 plagent)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= LOCAL_USERS_MAX_COUNT)
        return 0;
    // Reading uses the value up: a second call returns 0 until a new vector is set.
    s16 old = players[plyr].AimY[plagent];
    players[plyr].AimY[plagent] = 0;
    return old;
}

void player_agent_get_user_vect(u8 plyr, s16 plagent, s32 *p_vect)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= LOCAL_USERS_MAX_COUNT) {
        p_vect[0] = p_vect[1] = p_vect[2] = 0;
        return;
    }
    p_vect[0] = players[plyr].AimX[plagent];
    p_vect[1] = players[plyr].AimY[plagent];
    p_vect[2] = players[plyr].AimZ[plagent];
}

void player_mission_agents_toggle_reset(u8 plyr)
{
    // 15 sets the bits of four agents, which `player_agents_place_in_mission_count` accepts as a
    // full squad for any number of users.
    if (plyr < PLAYERS_LIMIT)
        players[plyr].MissionAgentMask = 15;
}

void kill_my_players(u8 plyr)
{
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED))
            continue;
        // An agent inside a vehicle goes through self-destruction, one on foot is set dead
        // directly.
        if (p_agent->Flag & PF_IN_VEHICLE)
            control_calls.person_self_destruct(p_agent);
        else
            control_calls.set_person_dead(p_agent, 12);
    }
    // The flags are dropped in a second pass, after all the kills have been requested, and also
    // from agents that were destroyed before. The indices in `Agents` stay.
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent != nullptr)
            p_agent->Flag &= ~(PF_CONTROLLED | PF_PLAYER_AGENT);
    }
}

static Thing *mouse_user_agent(u8 plyr)
{
    s16 idx = direct_control_thing_for_player(plyr);
    return get_thing_safe(idx, TT_PERSON);
}

TqBool player_can_toggle_thermal(u8 plyr)
{
    if (in_network_game || plyr != local_player_no)
        return false;
    // A view that is on may always be switched off, to keep what energy is left.
    if (ingame.Flags & GamF_ThermalView)
        return true;
    Thing *p_agent = mouse_user_agent(plyr);
    return p_agent != nullptr && control_calls.person_can_sustain_thermal(p_agent);
}

void player_toggle_thermal(void)
{
    ingame.Flags ^= GamF_ThermalView;
    // The flag is tested after the flip, so the sound plays only on switching on, while the
    // brightness is renewed both ways. Whether the switch is permitted is for the caller to ask
    // with `player_can_toggle_thermal`.
    if (ingame.Flags & GamF_ThermalView)
        control_calls.play_sample(0, SMP_THERMAL_ON, 127, 64, 100, 0, 1);
    change_brightness(0);
}

void player_update_thermal(u8 plyr)
{
    if (plyr != local_player_no || !(ingame.Flags & GamF_ThermalView))
        return;
    Thing *p_agent = mouse_user_agent(plyr);
    if (p_agent == nullptr)
        return;
    // The agent pays for the view each turn; it ends when the energy is gone.
    if (!control_calls.person_update_thermal(p_agent)) {
        ingame.Flags &= ~GamF_ThermalView;
        change_brightness(0);
    }
}

static TqBool agent_unusable(const Thing *p_agent)
{
    return p_agent == nullptr || (p_agent->Flag & PF_DESTROYED) || (p_agent->Flag2 & PF2_KNOCKED_OUT);
}

// Finds the agent to control after the current one, passing over missing, destroyed and knocked
// out ones.
s16 get_next_player_agent(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    const Player *p_player = &players[plyr];
    s32 i;
    // If the controlled thing is in no slot, `i` ends as AGENTS_PER_PLAYER; the remainder below
    // still keeps the slot in range.
    for (i = 0; i < AGENTS_PER_PLAYER; i++) {
        if (p_player->Agents[i] == p_player->ControlledThing[0])
            break;
    }
    // Counting up to AGENTS_PER_PLAYER brings the search back to the current agent last. With four
    // slots and the current one in slot 2, the order is 3, 0, 1, 2.
    for (s32 n = 1; n <= AGENTS_PER_PLAYER; n++) {
        s32 slot = (i + n) % AGENTS_PER_PLAYER;
        if (!agent_unusable(player_agent_person(plyr, slot)))
            return (s16)p_player->Agents[slot];
    }
    // With nobody usable the next slot is returned as it is, so the result may be 0 or a destroyed
    // agent.
    return (s16)p_player->Agents[(i + 1) % AGENTS_PER_PLAYER];
}

// Placing agents ------------------------------------------------------------------

s32 player_agents_place_in_mission_count(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    const Player *p_player = &players[plyr];
    // One agent goes to each local user when there are several: `DoubleMode` 1 gives 2 agents and
    // 3 gives 4. A single user gets 4.
    s32 n = p_player->DoubleMode != 0 ? (p_player->DoubleMode & 3) + 1 : 4;
    u8 mask = p_player->MissionAgentMask;
    // A mask with at least the low n bits' value asks for everyone. For n = 4 a mask of 7 is below
    // 15 and gives 3 in the switch, while for n = 2 it already gives 2.
    if (mask >= (1 << n) - 1)
        return n;
    switch (mask) {
    case 1: return 1;
    case 3: return 2;
    case 7: return 3;
    // Only masks filled from the lowest bit reduce the number. One with a gap, such as 5, or an
    // empty one gives the full n.
    default: return n;
    }
}

// Fills the player's slots with default agents, keeping living ones unless `replace` is set. The
// result is 0 in every case and is not a count.
s32 place_default_player(u8 plyr, TqBool replace)
{
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    Player *p_player = &players[plyr];
    s32 n = player_agents_place_in_mission_count(plyr);
    s32 x = default_agent_tiles_x[plyr] << 8;
    s32 z = default_agent_tiles_z[plyr] << 8;
    s32 pos_set = plyr;
    s16 faction = -1;
    if (in_network_game) {
        if (net_game_play_flags & 0x20) {
            // Picks one of the eight position sets at random. The number is drawn only in a
            // network game with this flag on, otherwise the set is the player's own number.
            u16 r = LqRandomAnyShort();
            pos_set = r & 7;
        }
        faction = group_factions[plyr];
    }
    // A network game fills every slot, whatever the mission's agent mask says.
    s32 count = in_network_game ? AGENTS_PER_PLAYER : n;
    s32 i;
    for (i = 0; i < count; i++) {
        if (in_network_game) {
            x = netgame_agent_pos_x[pos_set * 4 + i];
            z = netgame_agent_pos_z[pos_set * 4 + i];
        }
        Thing *p_old = player_agent_person(plyr, i);
        if (p_old == nullptr || (p_old->Flag & PF_DESTROYED) || replace) {
            // An empty slot takes a fresh thing, which the new person fills.
            s16 old = p_old ? p_old->SelfIndex : get_new_thing();
            // When no thing could be had the slot is passed over and the loop goes on with the
            // next agent.
            if (old > 0) {
                replace_thing_given_thing_idx(x, AltHeight(0), z, 1, old);
                // The thing is looked up again after the replacement, and only a person is set up
                // as an agent.
                Thing *p_new = get_thing_safe(old, TT_PERSON);
                if (p_new != nullptr)
                    control_calls.reset_default_player_agent(plyr, i, p_new, faction);
            }
        }
        // Default agents stand in a row one tile apart: player 0 has x 11520, 11776 and so on.
        // Network positions are read afresh for each agent instead.
        if (!in_network_game)
            x += 256;
    }
    for (; i < AGENTS_PER_PLAYER; i++)
        p_player->Agents[i] = 0;
    // Has to precede the two resets, as both stop at `playable_agents`; a smaller value left from
    // before would make them treat the last agents as absent.
    playable_agents = 4;
    player_agents_init_prev_weapon(plyr);
    player_agents_clear_weapon_delays(plyr);
    return 0;
}

// Turns people of the level's first playable group into the local player's agents and returns how
// many were made, 0 even when default agents were placed afterwards.
s32 place_single_player(void)
{
    u8 plyr = local_player_no % PLAYERS_LIMIT;
    s32 n = player_agents_place_in_mission_count(plyr);
    u8 group = level_def.PlayableGroups[0];
    s32 count = control_calls.make_group_into_players(group, plyr, (u8)n, -1);
    if (count == 0) {
        LqWarnLog("KRVN: %s: Player %d group %d playable agents not found amongst %d things\n", __func__, (int)plyr,
            (int)group, (int)things_used);
        // With no suitable person in the level, one is created and put in the group, and the
        // conversion is tried again for a single agent. Thing 0 is refused as a result because
        // index 0 stands for an empty slot.
        Thing *p_person = new_sim_person(513, AltHeight(0), 513, 1);
        if (p_person != nullptr && p_person != &things[0]) {
            p_person->U.UPerson.Group = group;
            p_person->U.UPerson.EffectiveGroup = group;
            count = control_calls.make_group_into_players(group, plyr, 1, -1);
        }
    }
    // The group's other people leave the world.
    for_each_used_thing([group](s16 idx) {
        // This must run after the conversion: `is_agent` is what spares the new agents, and before
        // it they would be removed with the rest of the group.
        Thing *p_thing = &things[idx];
        if (p_thing->Type == TT_PERSON && p_thing->U.UPerson.Group == group && !is_agent(p_thing)) {
            delete_node(p_thing);
            remove_thing(idx);
        }
        return true;
    });
    // Set before the fallback, since `place_default_player` puts its own value of 4 here, which a
    // later assignment of 0 would undo.
    playable_agents = (u8)count;
    if (count == 0)
        place_default_player(0, true);
    if (ingame.GameMode == GamM_SingleMission)
        player_record_from_level_loadout(plyr);
    return count;
}

void player_record_from_level_loadout(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    Player *p_player = &players[plyr];
    for (s32 slot = 0; slot < AGENTS_PER_PLAYER; slot++) {
        const Thing *p_agent = player_agent_person(plyr, slot);
        if (p_agent == nullptr)
            continue;
        // Weapon n is bit n - 1 of the flags. The bit of WEP_ALWAYS_HELD is cleared so that it
        // does not enter the record; slots without a person keep their old entry.
        p_player->AgentWeapons[slot] = p_agent->U.UPerson.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1));
        p_player->AgentMods[slot] = p_agent->U.UPerson.UMod;
    }
}

// Network names and agent groups --------------------------------------------------

void net_player_names_clear(void)
{
    for (s32 i = 0; i < PLAYERS_LIMIT; i++)
        net_player_names[i][0] = '\0';
}

void net_player_name_set(u8 plyr, const char *text)
{
    LQASSERT(plyr < PLAYERS_LIMIT, PLAYER_SOURCE);
    // A shorter text is padded with zeros, but one of NET_PLAYER_NAME_LEN characters or more is
    // cut without a terminator. Names should therefore be read through `net_player_name_copy`,
    // which stops at the field's end.
    strncpy(net_player_names[plyr], text, NET_PLAYER_NAME_LEN);
}

void net_player_name_copy(char *buf, u32 buflen, u8 plyr)
{
    if (buflen == 0)
        return;
    u32 n = 0;
    if (plyr < PLAYERS_LIMIT) {
        // The second condition reserves room for the terminator: a buffer of 5 takes at most 4
        // characters. A player out of range gives an empty string.
        while (n < NET_PLAYER_NAME_LEN && n + 1 < buflen && net_player_names[plyr][n] != '\0') {
            buf[n] = net_player_names[plyr][n];
            n++;
        }
    }
    buf[n] = '\0';
}

static PlayerAgentGroup *agent_group(u8 group, u8 plyr)
{
    if (group >= AGENT_GROUPS_PER_PLAYER || plyr >= PLAYERS_LIMIT)
        return nullptr;
    return &unkn_player_groups[plyr * AGENT_GROUPS_PER_PLAYER + group];
}

// Remembers each agent's weapon, mood and protected person under a group number, for
// `unkn_player_group_prot` to apply later.
void unkn_player_group_add(u8 group, u8 plyr)
{
    PlayerAgentGroup *p_grp = agent_group(group, plyr);
    if (p_grp == nullptr)
        return;
    p_grp->Valid = 1;
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr)
            continue;
        p_grp->Weapon[i] = p_agent->U.UPerson.CurrentWeapon;
        p_grp->Mood[i] = p_agent->U.UPerson.Mood;
        // `Owner` is taken as the protected person only while the agent is in the PROTECT_PERSON
        // state; 0 records that there was none.
        p_grp->Protected[i] = p_agent->State == PROTECT_PERSON ? p_agent->Owner : 0;
    }
}

void unkn_player_group_prot(u8 group, u8 plyr)
{
    PlayerAgentGroup *p_grp = agent_group(group, plyr);
    if (p_grp == nullptr || !p_grp->Valid)
        return;
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr)
            continue;
        u8 w = p_grp->Weapon[i];
        // A remembered weapon is selected only if the agent still carries it. With none
        // remembered, the current weapon is passed to the selection again.
        if (w != 0) {
            if (weapons_has_weapon(p_agent->U.UPerson.WeaponsCarried, w))
                control_calls.thing_select_specific_weapon(p_agent, w, 2);
        } else {
            control_calls.thing_select_specific_weapon(p_agent, p_agent->U.UPerson.CurrentWeapon, 2);
        }
        p_agent->U.UPerson.Mood = p_grp->Mood[i];
        // The present protection is ended before the remembered one is set up, so an agent stored
        // without one finishes with none.
        control_calls.call_unprotect(p_agent, plyr, 2);
        Thing *p_prot = get_thing_safe(p_grp->Protected[i], TT_PERSON);
        if (p_grp->Protected[i] != 0 && p_prot != nullptr)
            control_calls.call_protect_specific(p_prot, p_agent);
    }
}

void reset_user_groups(void)
{
    // Clearing `Valid` is enough, as a group without it is ignored when applied; the stored values
    // stay until the group is written again.
    for (auto &grp : unkn_player_groups)
        grp.Valid = 0;
}

// Saved records ---------------------------------------------------------------------

static void check_thing_index(u32 *p_idx, s32 *p_changes)
{
    // The index is unsigned, so a negative number in the record shows up as a huge one and is
    // caught too. It becomes 0, the mark of an empty slot.
    if (*p_idx >= THINGS_LIMIT) {
        *p_idx = 0;
        (*p_changes)++;
    }
}

// Repairs a loaded record in place and returns the number of changes, 0 when nothing had to be
// altered. Only ranges are tested; whether an index names a person is left to the lookup at use.
s32 player_record_check(Player *p_player, const char *fname)
{
    s32 changes = 0;
    if (p_player->DoubleMode >= LOCAL_USERS_MAX_COUNT) {
        LqWarnLog("KRVN: %s: %s: local users count %d out of range, reset\n", __func__, fname,
            (int)p_player->DoubleMode + 1);
        p_player->DoubleMode = 0;
        changes++;
    }
    s32 idx_changes = 0;
    for (s32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        check_thing_index(&p_player->Agents[i], &idx_changes);
        check_thing_index(&p_player->ControlledThing[i], &idx_changes);
    }
    if (idx_changes != 0)
        LqWarnLog("KRVN: %s: %s: %d agent thing indices outside the pool, cleared\n", __func__, fname,
            (int)idx_changes);
    return changes + idx_changes;
}

s32 cryo_agents_record_check(CryoAgents *p_cryo, const char *fname)
{
    if (p_cryo->NumAgents <= CRYO_AGENTS_MAX)
        return 0;
    LqWarnLog("KRVN: %s: %s: roster of %d agents limited to %d\n", __func__, fname, (int)p_cryo->NumAgents,
        (int)CRYO_AGENTS_MAX);
    // Limits the count to the size of the roster arrays, so that code going by `NumAgents` stays
    // inside them.
    p_cryo->NumAgents = CRYO_AGENTS_MAX;
    return 1;
}

// The game's own services -------------------------------------------------------------

static void peep_change_weapon(Thing *p_person) { ASM_peep_change_weapon(p_person); }

// Wraps the call so that it returns a value, as its place in the table needs; the result is always
// 0 and tells nothing about success.
static s32 leave_vehicle(Thing *p_person)
{
    person_attempt_to_leave_vehicle(p_person);
    return 0;
}

// The entries are matched to the members of `ControlCalls` by position alone. A new one must go to
// the same place in both, as two functions of the same type could be exchanged without a compile
// error.
const ControlCalls control_calls_default = {
    ASM_thing_goto_point,
    ASM_thing_goto_point_rel,
    ASM_thing_goto_point_rel_fast,
    ASM_thing_goto_point_fast,
    ASM_thing_goto_point_on_face,
    ASM_thing_goto_point_on_face_fast,
    person_init_follow_person,
    make_peeps_scatter,
    person_enter_vehicle,
    person_go_enter_vehicle,
    person_go_enter_vehicle_fast,
    leave_vehicle,
    person_init_pickup,
    person_init_get_item,
    person_init_get_item_fast,
    person_init_drop_item_where_standing,
    person_init_plant_mine,
    person_init_plant_mine_fast,
    thing_shoot_at_point,
    thing_shoot_at_face_point,
    thing_shoot_at_thing,
    ASM_select_new_weapon,
    peep_change_weapon,
    thing_select_specific_weapon,
    thing_deselect_weapon,
    thing_select_best_weapon_for_range,
    player_agent_set_weapon_quantities_max,
    research_weapon_complete,
    call_protect,
    call_unprotect,
    call_protect_specific,
    count_protect,
    limit_mood,
    person_can_use_medikit,
    person_use_medikit,
    person_can_toggle_supershield,
    person_supershield_toggle,
    person_resurrect,
    person_burning_stifle_fire,
    person_set_persuade_power__to_allow_all,
    set_person_dead,
    person_self_destruct,
    person_can_sustain_thermal,
    person_update_thermal,
    make_group_into_players,
    reset_default_player_agent,
    show_goto_point,
    user_input_control_mode_set,
    player_chat_message_add_key,
    player_message_text_set,
    LqNetworkSessionStop,
    LqNetworkHangUp,
    play_sample_using_heap,
    play_disk_sample,
    StopCD,
    StopAllSamples,
    SetMusicVolume,
};
// The working copy through which calls are made. Entries can be replaced here while the constant
// table keeps the defaults to restore from.
ControlCalls control_calls = control_calls_default;
