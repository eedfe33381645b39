// Lobby action records: scheduling in the local record, filling it before it
// is sent, and executing received records. Built here: the progress layout
// and the records that a packet recording carries (equipment, four-packs,
// faction and random seed); the lobby's other actions come with its screens.
#include "netplayer.h"

#include "control.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvtrains.h"
#include "menus.h"

// Keeps one action record per player and moves data between these records and the game state. A
// scheduling call sets only the type in the local player's record; net_player_action_prepare later
// fills in the payload that the type calls for, and net_player_action_execute applies a record to
// the players, the cryo roster or the login values. The payload is read according to the type, so
// both steps must agree on which types carry progress data. Preparing takes the state of that
// moment, so it belongs directly before a record is used.
NetworkPlayer network_players[PLAYERS_LIMIT];
u8 net_host_player_no;

enum NetPlayerMasks {
    // One bit for each of four agents; a full team has all four low bits set.
    MISSION_AGENTS_ALL = 0x0F,
};

// The remainder keeps the result usable as an index whatever number is stored.
static u8 host_no(void) { return net_host_player_no % PLAYERS_LIMIT; }

u8 net_local_player_record_no(void)
{
    if (LqNetworkSessionActive()) {
        s32 plyr = LqNetworkPlayerNumber();
        // A session number outside the table falls back to the local player number, as when no
        // session is active.
        if (plyr >= 0 && plyr < PLAYERS_LIMIT)
            return (u8)plyr;
    }
    return local_player_no % PLAYERS_LIMIT;
}

// Scheduling ----------------------------------------------------------------------

static void schedule_local(u8 type) { network_players[net_local_player_record_no()].Type = type; }

// Scheduling overwrites the type already in the record, so of two requests made before the record
// is prepared the later one wins. The payload stays as it was until then.
void net_schedule_player_faction_change_sync(void) { schedule_local(NPAct_FACTION_CHANGE); }
void net_schedule_player_cryo_equip_sync(void) { schedule_local(NPAct_CRYO_EQUIP); }
void net_schedule_player_equip_fourpack_sync(void) { schedule_local(NPAct_EQUIP_FOURPACK); }
void net_schedule_player_random_init_sync(void) { schedule_local(NPAct_RANDOM_INIT); }

void net_players_all_set_no_action(void)
{
    // Only the types are reset; old payloads remain in the records and are not read while the type
    // says no action.
    for (NetworkPlayer &rec : network_players)
        rec.Type = NPAct_NO_ACTION;
}

// Compares the whole type byte, without NPAct_TYPE_MASK, so a record with bits set outside the
// mask does not match a plain type. An index out of range gives false, also for the question
// whether no action is scheduled.
TqBool net_player_action_is(u8 plyr, u8 type) { return plyr < PLAYERS_LIMIT && network_players[plyr].Type == type; }

TqBool net_player_no_action_scheduled(u8 plyr) { return net_player_action_is(plyr, NPAct_NO_ACTION); }

TqBool net_player_action_type_has_progress(u8 type)
{
    // The types listed here are the ones that have a payload of their own, or none, in
    // net_player_action_prepare. A new type of that sort must be added in both places, or its
    // payload would be applied as progress data.
    switch (type) {
    case NPAct_CHAT_MESSAGE:
    case NPAct_CRYO_EQUIP:
    case NPAct_EQUIP_FOURPACK:
    case NPAct_RANDOM_INIT:
        return false;
    default:
        return true;
    }
}

TqBool net_player_packet_has_progress_data(s32 plyr)
{
    if (plyr < 0 || plyr >= PLAYERS_LIMIT)
        return false;
    return net_player_action_type_has_progress(network_players[plyr].Type & NPAct_TYPE_MASK);
}

// Copies -----------------------------------------------------------------------------

void agents_copy_wepmod_cryo_to_netplayer(NetworkPlayer *p_netplyr)
{
    for (s32 a = 0; a < NET_RECORD_AGENTS; a++) {
        netrec_put_u32(p_netplyr->U.CryoEquip.Weapons[a], cryo_agents.Weapons[a]);
        netrec_put_u16(p_netplyr->U.CryoEquip.Mods[a], cryo_agents.Mods[a]);
    }
}

void agents_copy_wepmod_netplayer_to_player(u8 plyr, const NetworkPlayer *p_netplyr)
{
    Player *p_player = &players[plyr % PLAYERS_LIMIT];
    for (s32 a = 0; a < NET_RECORD_AGENTS; a++) {
        p_player->AgentWeapons[a] = netrec_get_u32(p_netplyr->U.CryoEquip.Weapons[a]);
        p_player->AgentMods[a] = netrec_get_u16(p_netplyr->U.CryoEquip.Mods[a]);
    }
}

void agents_copy_wepmod_netplayer_to_cryo(const NetworkPlayer *p_netplyr)
{
    for (s32 a = 0; a < NET_RECORD_AGENTS; a++) {
        cryo_agents.Weapons[a] = netrec_get_u32(p_netplyr->U.CryoEquip.Weapons[a]);
        cryo_agents.Mods[a] = netrec_get_u16(p_netplyr->U.CryoEquip.Mods[a]);
    }
}

void agents_copy_fourpacks_cryo_to_netplayer(NetworkPlayer *p_netplyr)
{
    // A straight copy works because the roster counts the packs in the same order as the record,
    // agent by agent.
    for (s32 i = 0; i < NET_RECORD_AGENTS * NET_FOURPACK_KINDS; i++)
        p_netplyr->U.FourPacks.FourPacks[i] = cryo_agents.FourPacks[i];
}

void agents_copy_fourpacks_netplayer_to_player(u8 plyr, const NetworkPlayer *p_netplyr)
{
    // With the counts given below, agent 2 and kind 3 are entry 2 x 5 + 3 = 13 of the record and
    // entry 3 x 4 + 2 = 14 of the player.
    Player *p_player = &players[plyr % PLAYERS_LIMIT];
    // The record counts agent x 5 + kind, the player kind x 4 + agent.
    for (s32 a = 0; a < NET_RECORD_AGENTS; a++)
        for (s32 k = 0; k < NET_FOURPACK_KINDS; k++)
            p_player->AgentFourPacks[k * AGENTS_PER_PLAYER + a] =
                p_netplyr->U.FourPacks.FourPacks[a * NET_FOURPACK_KINDS + k];
}

void agents_copy_fourpacks_netplayer_to_cryo(const NetworkPlayer *p_netplyr)
{
    for (s32 i = 0; i < NET_RECORD_AGENTS * NET_FOURPACK_KINDS; i++)
        cryo_agents.FourPacks[i] = p_netplyr->U.FourPacks.FourPacks[i];
}

void net_player_copy_to_progress_packet(NetworkPlayer *p_netplyr)
{
    NetPlayerProgress *p_prog = &p_netplyr->U.Progress;
    // The sign tells the receiver which sum it gets. With shared equipment, even turns send the
    // current credits negated and odd turns the starting cash: credits of 5000 go out as -5000 on
    // turn 10.
    s32 credits = (s32)login_control.StartCash;
    if ((net_game_play_flags & NGPF_SHARED_EQUIP) && (gameturn & 1) == 0)
        credits = -ingame.Credits;
    netrec_put_s32(p_prog->Credits, credits);
    p_prog->Team = login_control.Team;
    p_prog->Faction = login_control.Faction;
    p_prog->TechLevel = login_control.TechLevel;
    p_prog->City = login_control.City;
    // The control modes and the double mode are taken from the host's player, not from the player
    // whose record is filled.
    const Player *p_host = &players[host_no()];
    for (s32 u = 0; u < LOCAL_USERS_MAX_COUNT; u++)
        p_prog->ControlMode[u] = (u8)p_host->UserInputs[u].ControlMode;
    p_prog->DoubleMode = p_host->DoubleMode;
    p_prog->GamePlayFlags = net_game_play_flags;
    p_prog->SelectedUser = selected_net_user;
    netrec_put_s32(p_prog->Expenditure, ingame.Expenditure);
}

void net_player_update_from_progress_packet(u8 plyr)
{
    plyr %= PLAYERS_LIMIT;
    const NetPlayerProgress *p_prog = &network_players[plyr].U.Progress;
    group_factions[plyr] = (s8)p_prog->Faction;
    net_player_teams[plyr] = p_prog->Team;
    // Money and tech level follow the host's record alone; other records change just the faction,
    // team and control modes of their own player.
    if (plyr == host_no()) {
        // The flags tested are this machine's own; the flags carried in the record are not read
        // here.
        if (!(net_game_play_flags & NGPF_KEEP_TECH_LEVEL))
            login_control.TechLevel = p_prog->TechLevel;
        s32 credits = netrec_get_s32(p_prog->Credits);
        // The magnitude as unsigned, so that the most negative value has one.
        u32 magnitude = (credits < 0) ? 0u - (u32)credits : (u32)credits;
        if (!(net_game_play_flags & NGPF_KEEP_CREDITS)) {
            login_control.StartCash = magnitude;
            ingame.Credits = (s32)magnitude;
            ingame.CashAtStart = (s32)magnitude;
        }
        // When credits are kept, this is the one place that changes them: a negative sum sets the
        // current credits, a positive one the starting cash, and zero neither.
        if (net_game_play_flags & NGPF_SHARED_EQUIP) {
            if (credits < 0) {
                ingame.Credits = (s32)magnitude;
            } else if (credits > 0) {
                login_control.StartCash = (u32)credits;
                ingame.CashAtStart = credits;
            }
            ingame.Expenditure = netrec_get_s32(p_prog->Expenditure);
        }
    }
    Player *p_player = &players[plyr];
    for (s32 u = 0; u < LOCAL_USERS_MAX_COUNT; u++)
        p_player->UserInputs[u].ControlMode = p_prog->ControlMode[u];
    p_player->DoubleMode = p_prog->DoubleMode;
}

// Prepare and execute ------------------------------------------------------------------

void net_player_action_prepare(u8 plyr)
{
    plyr %= PLAYERS_LIMIT;
    NetworkPlayer *p_netplyr = &network_players[plyr];
    switch (p_netplyr->Type & NPAct_TYPE_MASK) {
    case NPAct_CHAT_MESSAGE:
        break;
    case NPAct_CRYO_EQUIP:
        agents_copy_wepmod_cryo_to_netplayer(p_netplyr);
        break;
    case NPAct_EQUIP_FOURPACK:
        // The team mask comes from the player, while the packs come from the cryo roster.
        p_netplyr->U.FourPacks.MissionAgentMask = players[plyr].MissionAgentMask;
        agents_copy_fourpacks_cryo_to_netplayer(p_netplyr);
        break;
    case NPAct_RANDOM_INIT:
        netrec_put_u32(p_netplyr->U.RandomInit.Seed, lqSeed);
        netrec_put_u16(p_netplyr->U.RandomInit.GameMode, ingame.GameMode);
        break;
    // An idle record goes out as a progress record. Its type is rewritten, so it no longer counts
    // as unscheduled until the types are cleared again.
    case NPAct_NO_ACTION:
        p_netplyr->Type = NPAct_PROGRESS;
        net_player_copy_to_progress_packet(p_netplyr);
        break;
    default:
        net_player_copy_to_progress_packet(p_netplyr);
        break;
    }
}

// Who takes over a weapons or four-pack record: outside network games (a
// replay) the sender and the roster; in a network game with shared equipment
// the host's record equips every named player and the roster, other
// senders' are ignored; otherwise the sender alone.
template <typename ToPlayer, typename ToCryo>
static void distribute_equipment(u8 plyr, const NetworkPlayer *p_netplyr, ToPlayer to_player, ToCryo to_cryo)
{
    if (!in_network_game) {
        to_player(plyr, p_netplyr);
        to_cryo(p_netplyr);
    } else if (net_game_play_flags & NGPF_SHARED_EQUIP) {
        // The sender's four-pack mask is still applied afterwards by the caller, even when its
        // packs are ignored here.
        if (plyr != host_no())
            return;
        // A player slot counts as taken when it has a name.
        for (u8 other = 0; other < PLAYERS_LIMIT; other++)
            if (net_player_names[other][0] != '\0')
                to_player(other, p_netplyr);
        to_cryo(p_netplyr);
    } else {
        to_player(plyr, p_netplyr);
    }
}

static void execute_fourpack_mask(u8 plyr, const NetworkPlayer *p_netplyr)
{
    u8 mask = p_netplyr->U.FourPacks.MissionAgentMask;
    // In a network game 0x03 becomes 0x0F. Outside one 0x03 stands, while 0x10 becomes 0x0F
    // because none of the four agent bits is set.
    if (in_network_game && mask != MISSION_AGENTS_ALL) {
        LqWarnLog("KRVN: %s: Partial team in network game, mask 0x%x; switching to full\n",
            "net_player_action_execute", (unsigned)mask);
        mask = MISSION_AGENTS_ALL;
    } else if ((mask & MISSION_AGENTS_ALL) == 0) {
        LqWarnLog("KRVN: %s: Cannot start a game with empty team, switching to full\n", "net_player_action_execute");
        mask = MISSION_AGENTS_ALL;
    }
    players[plyr].MissionAgentMask = mask;
}

void net_player_action_execute(u8 plyr, u8 local)
{
    (void)local;
    // A number out of range is dropped here, whereas net_player_action_prepare wraps it into the
    // table.
    if (plyr >= PLAYERS_LIMIT)
        return;
    const NetworkPlayer *p_netplyr = &network_players[plyr];
    u8 type = p_netplyr->Type & NPAct_TYPE_MASK;
    // Must come before the progress test, which answers true for this type and would apply a stale
    // payload.
    if (type == NPAct_NO_ACTION)
        return;
    if (net_player_action_type_has_progress(type))
        net_player_update_from_progress_packet(plyr);
    switch (type) {
    case NPAct_CRYO_EQUIP:
        distribute_equipment(plyr, p_netplyr, agents_copy_wepmod_netplayer_to_player,
            agents_copy_wepmod_netplayer_to_cryo);
        break;
    case NPAct_EQUIP_FOURPACK:
        distribute_equipment(plyr, p_netplyr, agents_copy_fourpacks_netplayer_to_player,
            agents_copy_fourpacks_netplayer_to_cryo);
        execute_fourpack_mask(plyr, p_netplyr);
        break;
    case NPAct_RANDOM_INIT:
        // Replaces the running seed, so random numbers drawn from here on follow the sender's
        // sequence.
        lqSeed = netrec_get_u32(p_netplyr->U.RandomInit.Seed);
        ingame.GameMode = netrec_get_u16(p_netplyr->U.RandomInit.GameMode);
        break;
    default:
        // Team and faction changes carry nothing beyond the progress data.
        break;
    }
}
