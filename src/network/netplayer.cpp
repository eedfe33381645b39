// Lobby action records: scheduling in the local record, filling it before it
// is sent, the exchange among all players, and executing received records.
// Every received record comes from a peer: types outside the table, records
// that only the host may send, and bytes that index tables are checked
// where they are applied.
#include "netplayer.h"

#include <cstring>

#include "cities.h"
#include "control.h"
#include "feblokey.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvtrains.h"
#include "menus.h"
#include "mission.h"
#include "network.h"
#include "packet_record.h"
#include "fenetlobby.h"
#include "mission_end.h"
#include "fenet.h"

// Runs the lobby's turn-based exchange through one shared table with a slot per player. A screen
// marks the local slot with an action type; net_unkn_func_33 then has net_player_action_prepare
// fill the payload, swaps the table with the other machines and hands the slots in ascending order
// to net_player_action_execute, which writes to login_control, ingame, players and cryo_agents.
// The local slot goes through the same execution as the others. A slot holds a single action, so
// scheduling twice before an exchange keeps only the later one. After the exchange the slots
// return to NPAct_NO_ACTION, so that no record is executed twice.
NetworkPlayer network_players[PLAYERS_LIMIT];
u8 net_host_player_no;
u8 net_players_num;
u8 byte_1C6D4A;
u8 net_service_started;
char net_player_chat[NET_CHAT_LINES][NET_CHAT_TEXT_LEN + 1];
u8 net_player_chat_plyr[NET_CHAT_LINES];

// The LAST values are inclusive, while the GRPAINT ones are counts: the greatest x is 254, the
// greatest y 95 and the greatest colour 3.
enum NetPlayerChecks {
    FACTION_LAST = 2,
    TEAM_LAST = 4,
    TECH_LEVEL_NONE = 0,
    TECH_LEVEL_FIRST = 1,
    TECH_LEVEL_LAST = 8,
    GRPAINT_WIDTH = 255,
    GRPAINT_HEIGHT = 96,
    GRPAINT_COLOURS = 4,
};

enum NetPlayerMasks {
    MISSION_AGENTS_ALL = 0x0F,
};

// The modulo keeps the result usable as an index whatever the global byte holds.
static u8 host_no(void) { return net_host_player_no % PLAYERS_LIMIT; }

u8 net_local_player_record_no(void)
{
    // During a session the network layer's number decides. Without a session, or with a number
    // outside the table, local_player_no is used, reduced to a valid index.
    if (LqNetworkSessionActive()) {
        s32 plyr = LqNetworkPlayerNumber();
        if (plyr >= 0 && plyr < PLAYERS_LIMIT)
            return (u8)plyr;
    }
    return local_player_no % PLAYERS_LIMIT;
}

// Scheduling ----------------------------------------------------------------------

static void schedule_local(u8 type) { network_players[net_local_player_record_no()].Type = type; }

// These calls write only the type byte. The payload is read from the game state when
// net_player_action_prepare runs, so changes made between scheduling and the exchange are still
// sent.
void net_schedule_player_faction_change_sync(void) { schedule_local(NPAct_FACTION_CHANGE); }
void net_schedule_player_cryo_equip_sync(void) { schedule_local(NPAct_CRYO_EQUIP); }
void net_schedule_player_equip_fourpack_sync(void) { schedule_local(NPAct_EQUIP_FOURPACK); }
void net_schedule_player_random_init_sync(void) { schedule_local(NPAct_RANDOM_INIT); }
void net_schedule_local_player_reset(void) { schedule_local(NPAct_RESET); }
void net_schedule_player_grpaint_clear_sync(void) { schedule_local(NPAct_GRPAINT_CLEAR); }
void net_schedule_game_options_sync(void) { schedule_local(NPAct_GAME_OPTIONS); }
void net_schedule_player_team_change_sync(void) { schedule_local(NPAct_TEAM_CHANGE); }
void net_schedule_player_city_choice_sync(void) { schedule_local(NPAct_CITY_CHOICE); }
void net_schedule_player_eject_sync(void) { schedule_local(NPAct_EJECT); }
void net_schedule_local_player_logout(void) { schedule_local(NPAct_LOGOUT); }

// Unlike the plain scheduling calls this one fills the payload at once, because
// net_player_action_prepare leaves chat records as they are. A null text is sent as an empty
// message.
void net_schedule_player_chat_message_sync(const char *text)
{
    NetworkPlayer *p_netplyr = &network_players[net_local_player_record_no()];
    p_netplyr->Type = NPAct_CHAT_MESSAGE;
    // Up to 24 characters; a text of 24 travels unterminated.
    std::memset(p_netplyr->U.ChatText, 0, sizeof(p_netplyr->U.ChatText));
    for (s32 i = 0; i < NET_CHAT_TEXT_LEN && text != nullptr && text[i] != '\0'; i++)
        p_netplyr->U.ChatText[i] = text[i];
}

// The paint fields must be set here: net_player_copy_to_progress_packet later fills the rest of
// the same layout but does not touch PaintX, PaintY or PaintColour. Negative coordinates survive
// as 16-bit patterns: -5 is stored as 0xFFFB and read back as -5 in execute_grpaint.
void net_schedule_player_grpaint_action_sync(u8 type, s16 x, s16 y, u8 colour)
{
    NetworkPlayer *p_netplyr = &network_players[net_local_player_record_no()];
    p_netplyr->Type = type;
    netrec_put_u16(p_netplyr->U.Progress.PaintX, (u16)x);
    netrec_put_u16(p_netplyr->U.Progress.PaintY, (u16)y);
    p_netplyr->U.Progress.PaintColour = colour;
}

// Only the type is changed and old payload bytes stay. Zeroing a slot would not do instead, since
// type 0 is NPAct_PROGRESS and would be executed.
void net_players_all_set_no_action(void)
{
    for (NetworkPlayer &rec : network_players)
        rec.Type = NPAct_NO_ACTION;
}

TqBool net_player_action_is(u8 plyr, u8 type) { return plyr < PLAYERS_LIMIT && network_players[plyr].Type == type; }

TqBool net_player_no_action_scheduled(u8 plyr) { return net_player_action_is(plyr, NPAct_NO_ACTION); }

TqBool net_player_action_type_has_progress(u8 type)
{
    // The four types listed here lay out the union in their own way. A new type with its own
    // payload has to be added, or its bytes would be applied as team, faction and credits.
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
    // The parameter is signed so that a negative player number gives false here instead of
    // indexing in front of the table.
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
    // The roster numbers its four-packs the way the record does, so a straight copy is enough here
    // and in agents_copy_fourpacks_netplayer_to_cryo; only the player's table needs reordering.
    for (s32 i = 0; i < NET_RECORD_AGENTS * NET_FOURPACK_KINDS; i++)
        p_netplyr->U.FourPacks.FourPacks[i] = cryo_agents.FourPacks[i];
}

void agents_copy_fourpacks_netplayer_to_player(u8 plyr, const NetworkPlayer *p_netplyr)
{
    // For example, agent 2's kind 3 is entry 2 x 5 + 3 = 13 in the record and entry 3 x 4 + 2 = 14
    // in the player's table.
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
    // The sign tells the receiver which amount it gets. With shared equipment, even game turns
    // carry the current credits negated and odd turns the starting cash as a positive number:
    // credits of 5000 go out as -5000 on turn 10, starting cash of 20000 as 20000 on turn 11.
    // Without shared equipment the starting cash is sent on every turn.
    s32 credits = (s32)login_control.StartCash;
    if ((net_game_play_flags & NGPF_SHARED_EQUIP) && (gameturn & 1) == 0)
        credits = -ingame.Credits;
    netrec_put_s32(p_prog->Credits, credits);
    p_prog->Team = login_control.Team;
    p_prog->Faction = login_control.Faction;
    p_prog->TechLevel = login_control.TechLevel;
    p_prog->City = login_control.City;
    const Player *p_host = &players[host_no()];
    for (s32 u = 0; u < LOCAL_USERS_MAX_COUNT; u++)
        p_prog->ControlMode[u] = (u8)p_host->UserInputs[u].ControlMode;
    p_prog->DoubleMode = p_host->DoubleMode;
    p_prog->GamePlayFlags = net_game_play_flags;
    p_prog->SelectedUser = selected_net_user;
    netrec_put_s32(p_prog->Expenditure, ingame.Expenditure);
}

// Range checks of the bytes that index tables: a value out of range is not
// taken, the old one stays, and one warning names the sender.
static TqBool progress_value_ok(const char *what, u8 plyr, u32 value, TqBool ok)
{
    if (!ok)
        LqWarnLog("KRVN: %s: Player %d record: %s %u out of range, kept the old one\n",
            "net_player_update_from_progress_packet", (int)plyr, what, (unsigned)value);
    return ok;
}

// A mission started from the command line ("-m") skips the new game and so
// has no tech level (0: no weapon drops). Its recordings carry that 0, and
// every playback takes it back, on a mission started with "-m" or from the
// menus ("-p" alone), as it takes back the recorded credits; in the lobby 0
// is out of range.
static TqBool tech_level_ok(u8 plyr, u8 tech)
{
    if (tech == TECH_LEVEL_NONE && PacketRecord_IsPlayback())
        return true;
    return progress_value_ok("tech level", plyr, tech, tech >= TECH_LEVEL_FIRST && tech <= TECH_LEVEL_LAST);
}

// A new game's "no city yet", which the host sends until it chooses one, is
// taken as it is, as no city, without a warning.
static TqBool city_ok(u8 plyr, u8 city)
{
    return progress_value_ok("city", plyr, city, city < num_cities || city == CITY_NONE || city == CITY_NEW_GAME);
}

static void take_credits_magnitude(s32 credits)
{
    // The magnitude as unsigned, so that the most negative value has one.
    u32 magnitude = (credits < 0) ? 0u - (u32)credits : (u32)credits;
    // All three amounts become equal, so -5000 and 5000 both leave starting cash, current credits
    // and cash at start at 5000.
    login_control.StartCash = magnitude;
    ingame.Credits = (s32)magnitude;
    ingame.CashAtStart = (s32)magnitude;
}

// Applies the part of a record that accompanies most actions. Faction, team and control modes are
// taken for the sender's own entry; tech level, credits and expenditure are session-wide and taken
// only from the host's record, subject to the flags already in force on this machine.
void net_player_update_from_progress_packet(u8 plyr)
{
    plyr %= PLAYERS_LIMIT;
    const NetPlayerProgress *p_prog = &network_players[plyr].U.Progress;
    if (progress_value_ok("faction", plyr, p_prog->Faction, p_prog->Faction <= FACTION_LAST))
        group_factions[plyr] = (s8)p_prog->Faction;
    if (progress_value_ok("team", plyr, p_prog->Team, p_prog->Team <= TEAM_LAST))
        net_player_teams[plyr] = p_prog->Team;
    if (plyr == host_no()) {
        if (!(net_game_play_flags & NGPF_KEEP_TECH_LEVEL) && tech_level_ok(plyr, p_prog->TechLevel))
            login_control.TechLevel = p_prog->TechLevel;
        s32 credits = netrec_get_s32(p_prog->Credits);
        if (!(net_game_play_flags & NGPF_KEEP_CREDITS))
            take_credits_magnitude(credits);
        // Undoes the sign coding of net_player_copy_to_progress_packet. When NGPF_KEEP_CREDITS is
        // also set, this is the only place here that changes the amounts: -5000 sets just the
        // current credits to 5000, while 20000 sets the starting cash and cash at start and leaves
        // current credits alone. Zero changes none of them.
        if (net_game_play_flags & NGPF_SHARED_EQUIP) {
            if (credits < 0) {
                ingame.Credits = (s32)(0u - (u32)credits);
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

void net_player_update_from_progress_packet_hostonly(void)
{
    // Takes over the host's settings as a whole, including the play flags and the city, and does
    // not consult the NGPF_KEEP flags. net_unkn_func_33 calls it after all records were executed,
    // so these values replace what the single records left behind.
    const u8 host = host_no();
    const NetPlayerProgress *p_prog = &network_players[host].U.Progress;
    if (tech_level_ok(host, p_prog->TechLevel))
        login_control.TechLevel = p_prog->TechLevel;
    net_game_play_flags = p_prog->GamePlayFlags;
    if (city_ok(host, p_prog->City))
        login_control.City = p_prog->City;
    ingame.Expenditure = netrec_get_s32(p_prog->Expenditure);
    take_credits_magnitude(netrec_get_s32(p_prog->Credits));
}

// Lobby chat ---------------------------------------------------------------------------

void net_player_chat_init(void)
{
    for (s32 i = 0; i < NET_CHAT_LINES; i++)
        net_player_chat[i][0] = '\0';
}

void net_player_chat_free_old_msg(void)
{
    for (s32 i = 0; i < NET_CHAT_LINES - 1; i++) {
        std::memcpy(net_player_chat[i], net_player_chat[i + 1], sizeof(net_player_chat[i]));
        net_player_chat_plyr[i] = net_player_chat_plyr[i + 1];
    }
    net_player_chat[NET_CHAT_LINES - 1][0] = '\0';
}

void net_player_chat_set_last(u8 plyr, const char *text)
{
    char *line = net_player_chat[NET_CHAT_LINES - 1];
    s32 n = 0;
    // Stops at the terminator or after 24 characters, so the closing zero lands at index 24 at
    // most and fits the 25-byte line.
    for (; n < NET_CHAT_TEXT_LEN && text[n] != '\0'; n++)
        line[n] = text[n];
    line[n] = '\0';
    net_player_chat_plyr[NET_CHAT_LINES - 1] = plyr;
}

// Prepare and execute ------------------------------------------------------------------

void net_player_action_prepare(u8 plyr)
{
    plyr %= PLAYERS_LIMIT;
    NetworkPlayer *p_netplyr = &network_players[plyr];
    // Turns a scheduled type into a record ready to send. It is meant for the local slot: the data
    // comes from this machine's roster, seed and login settings, whatever number is passed.
    switch (p_netplyr->Type & NPAct_TYPE_MASK) {
    case NPAct_CHAT_MESSAGE:
        break;
    case NPAct_CRYO_EQUIP:
        agents_copy_wepmod_cryo_to_netplayer(p_netplyr);
        break;
    case NPAct_EQUIP_FOURPACK:
        // The team mask comes from the player's entry, but the four-pack counts come from the
        // roster.
        p_netplyr->U.FourPacks.MissionAgentMask = players[plyr].MissionAgentMask;
        agents_copy_fourpacks_cryo_to_netplayer(p_netplyr);
        break;
    case NPAct_RANDOM_INIT:
        netrec_put_u32(p_netplyr->U.RandomInit.Seed, lqSeed);
        netrec_put_u16(p_netplyr->U.RandomInit.GameMode, ingame.GameMode);
        break;
    case NPAct_NO_ACTION:
        // An idle player still reports its settings: type 17 becomes type 0, so each ordinary
        // exchange also refreshes team, faction and the host's values.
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
        if (plyr != host_no())
            return;
        // An empty name marks a slot that nobody uses, and it is passed over.
        for (u8 other = 0; other < PLAYERS_LIMIT; other++)
            if (net_player_names[other][0] != '\0')
                to_player(other, p_netplyr);
        to_cryo(p_netplyr);
    } else {
        // The roster is left alone here. It is a single table on each machine, so copying every
        // sender's record into it would replace the local player's equipment with that of others.
        to_player(plyr, p_netplyr);
    }
}

static void execute_fourpack_mask(u8 plyr, const NetworkPlayer *p_netplyr)
{
    // In a network game anything but 0x0F becomes 0x0F, so 0x03 turns into the full team. Outside
    // one, 0x03 is kept and only a mask without any of the four low bits, such as 0x00 or 0x10, is
    // replaced.
    u8 mask = p_netplyr->U.FourPacks.MissionAgentMask;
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

// Type 1 and types 20 to 31 are turned away. The range does include 17, NPAct_NO_ACTION, which the
// caller must therefore sort out first.
static TqBool action_type_known(u8 type) { return type == NPAct_PROGRESS || (type >= NPAct_RESET && type <= NPAct_RANDOM_INIT); }

// The records that change the session for everyone: taken from the host only.
static TqBool action_type_host_only(u8 type)
{
    switch (type) {
    case NPAct_RESET:
    case NPAct_GRPAINT_CLEAR:
    case NPAct_GAME_OPTIONS:
    case NPAct_CITY_CHOICE:
    case NPAct_EJECT:
        return true;
    default:
        return false;
    }
}

void netgame_service_owned_link_reset(void)
{
    // On IPX nothing is changed, net_service_started included, so callers need not check the
    // service. On the others the service counts as not started afterwards.
    if (net_service_is_ipx())
        return;
    if (net_service_uses_modem())
        LqNetworkHangUp();
    LqNetworkReset();
    net_service_started = 0;
}

TqBool netgame_service_is_multi_client_capable(void) { return net_service_is_ipx(); }

static void cryo_screen_refresh(void)
{
    if (screentype != ST_CRYO_CHAMBER)
        return;
    update_flic_mods(flic_mods);
    set_mod_draw_states_flag08();
}

static void execute_eject(u8 local, u8 ejected)
{
    // 255 is outside the player table, so an eject record sent without a new selection is ignored
    // by the range check in net_player_action_execute.
    selected_net_user = 255;
    reset_net_screen_EJECT_flags();
    LqNetworkSessionStop(ejected);
    // Without IPX an ejection ends the session for every machine: each stops its own player too
    // and prepares a new game. On IPX only the ejected machine goes back to a new game, and the
    // rest play on.
    if (!net_service_is_ipx()) {
        if (local != ejected)
            LqNetworkSessionStop(local);
        net_new_game_prepare();
    } else if (local == ejected) {
        net_new_game_prepare();
        cryo_screen_refresh();
    }
    netgame_service_owned_link_reset();
}

static void execute_logout(u8 plyr, u8 local)
{
    const TqBool ipx = net_service_is_ipx();
    // With IPX, local player 2 and host 0, a logout of player 3 removes just that player, but a
    // logout of 0 or 2 ends the session on this machine. On other services any logout ends it.
    if (!ipx || plyr == local || plyr == host_no()) {
        LqNetworkSessionStop(local);
        net_new_game_prepare();
        net_player_names_clear();
        if (ipx)
            net_sessionlist_clear();
    } else {
        LqNetworkSessionStop(plyr);
    }
    netgame_service_owned_link_reset();
    cryo_screen_refresh();
}

static void execute_grpaint(u8 plyr, const NetworkPlayer *p_netplyr, u8 op)
{
    const NetPlayerProgress *p_prog = &p_netplyr->U.Progress;
    // A bad colour rejects the whole operation, while coordinates are only clamped: x 300 becomes
    // 254 and y -5 becomes 0.
    if (p_prog->PaintColour >= GRPAINT_COLOURS) {
        LqWarnLog("KRVN: %s: Player %d paint colour %d out of range, ignored\n", "net_player_action_execute",
            (int)plyr, (int)p_prog->PaintColour);
        return;
    }
    s32 x = (s16)netrec_get_u16(p_prog->PaintX);
    s32 y = (s16)netrec_get_u16(p_prog->PaintY);
    x = (x < 0) ? 0 : (x >= GRPAINT_WIDTH ? GRPAINT_WIDTH - 1 : x);
    y = (y < 0) ? 0 : (y >= GRPAINT_HEIGHT ? GRPAINT_HEIGHT - 1 : y);
    net_grpaint_draw_op((s16)x, (s16)y, p_prog->PaintColour, op, plyr);
}

void net_player_action_execute(u8 plyr, u8 local)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    local %= PLAYERS_LIMIT;
    const NetworkPlayer *p_netplyr = &network_players[plyr];
    u8 type = p_netplyr->Type & NPAct_TYPE_MASK;
    // This test comes before the progress data is applied, so an empty slot changes nothing at
    // all.
    if (type == NPAct_NO_ACTION)
        return;
    if (!action_type_known(type)) {
        LqWarnLog("KRVN: %s: Player %d record of unknown type %d ignored\n", "net_player_action_execute",
            (int)plyr, (int)type);
        return;
    }
    // The progress data is applied before the host check and before the action itself. An action
    // can therefore rely on it, and where both set a value the action has the last word.
    if (net_player_action_type_has_progress(type))
        net_player_update_from_progress_packet(plyr);
    if (action_type_host_only(type) && plyr != host_no()) {
        LqWarnLog("KRVN: %s: Player %d record of type %d: only the host sends it, ignored\n",
            "net_player_action_execute", (int)plyr, (int)type);
        return;
    }
    const NetPlayerProgress *p_prog = &p_netplyr->U.Progress;
    switch (type) {
    case NPAct_RESET:
        // Every machine starts the mission of the host's city, as the
        // record that starts the game carries it: a city record sent
        // before may not have gone out yet.
        if (city_ok(plyr, p_prog->City))
            login_control.City = p_prog->City;
        login_control.State = LOGIN_STATE_START_NET_GAME;
        LqNetworkShutDownListeners();
        net_sessionlist_clear();
        break;
    case NPAct_GRPAINT_CLEAR:
        net_grpaint_clear_op();
        break;
    case NPAct_TECH_LEVEL:
        if (tech_level_ok(plyr, p_prog->TechLevel))
            login_control.TechLevel = p_prog->TechLevel;
        break;
    case NPAct_CREDITS:
        // Runs after the progress update, so the amounts are set whatever NGPF_KEEP_CREDITS says,
        // and the expenditure starts again from zero.
        ingame.Expenditure = 0;
        login_control.StartCash = netrec_get_u32(p_prog->Credits);
        ingame.Credits = netrec_get_s32(p_prog->Credits);
        ingame.CashAtStart = netrec_get_s32(p_prog->Credits);
        break;
    case NPAct_GAME_OPTIONS:
        refresh_equip_list = 1;
        // The new flags take effect after this record's own progress data was applied under the
        // old ones. Records of higher-numbered players in the same exchange are already executed
        // under the new flags.
        net_game_play_flags = p_prog->GamePlayFlags;
        break;
    case NPAct_CITY_CHOICE:
        if (city_ok(plyr, p_prog->City))
            login_control.City = p_prog->City;
        break;
    case NPAct_CHAT_MESSAGE: {
        // The extra byte supplies the terminator that a full 24-character text lacks in the
        // record.
        char text[NET_CHAT_TEXT_LEN + 1];
        std::memcpy(text, p_netplyr->U.ChatText, NET_CHAT_TEXT_LEN);
        text[NET_CHAT_TEXT_LEN] = '\0';
        net_player_chat_free_old_msg();
        net_player_chat_set_last(plyr, text);
        break;
    }
    case NPAct_GRPAINT_OP1:
        execute_grpaint(plyr, p_netplyr, 1);
        break;
    case NPAct_GRPAINT_OP0:
        execute_grpaint(plyr, p_netplyr, 0);
        break;
    case NPAct_GRPAINT_OP2:
        execute_grpaint(plyr, p_netplyr, 2);
        break;
    case NPAct_EJECT:
        if (p_prog->SelectedUser >= PLAYERS_LIMIT) {
            LqWarnLog("KRVN: %s: Player %d eject of player %d out of range, ignored\n",
                "net_player_action_execute", (int)plyr, (int)p_prog->SelectedUser);
            break;
        }
        execute_eject(local, p_prog->SelectedUser);
        break;
    case NPAct_LOGOUT:
        execute_logout(plyr, local);
        break;
    case NPAct_CRYO_EQUIP:
        distribute_equipment(plyr, p_netplyr, agents_copy_wepmod_netplayer_to_player,
            agents_copy_wepmod_netplayer_to_cryo);
        // Only here has the host's equipment just replaced another machine's roster, so an open
        // cryo screen there would show old data. The host's own screen already shows what it sent.
        if (in_network_game && (net_game_play_flags & NGPF_SHARED_EQUIP) && plyr == host_no() && local != plyr)
            cryo_screen_refresh();
        break;
    case NPAct_EQUIP_FOURPACK:
        distribute_equipment(plyr, p_netplyr, agents_copy_fourpacks_netplayer_to_player,
            agents_copy_fourpacks_netplayer_to_cryo);
        execute_fourpack_mask(plyr, p_netplyr);
        break;
    case NPAct_RANDOM_INIT:
        // Each machine that executes the host's record goes on from the same lqSeed value.
        lqSeed = netrec_get_u32(p_netplyr->U.RandomInit.Seed);
        ingame.GameMode = netrec_get_u16(p_netplyr->U.RandomInit.GameMode);
        break;
    default:
        // Team and faction changes carry nothing beyond the progress data.
        break;
    }
}

// The exchange ---------------------------------------------------------------------------

TqBool net_local_player_hosts_the_game(void)
{
    // A single-player login counts as hosting without asking the network layer for a number.
    return login_control.State == LOGIN_STATE_SINGLE || LqNetworkPlayerNumber() == (s32)net_host_player_no;
}

// An IPX exchange fails when the host dropped a player that stopped
// answering, on the host and on every client that saw the player go. Those
// still in the session hold every answering player's record: the lobby goes
// on with them, and the dropped players' records, which did not come, are
// not executed. False when the local player is not among them, or nobody
// left: then the failure is the session's.
static TqBool lobby_goes_on_without_dropped(const u8 *before, u8 local)
{
    u8 after[PLAYERS_LIMIT];
    if (ASM_net_unkn_func_12(after) != NetR_OK || !after[local])
        return false;
    TqBool dropped = false;
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!before[plyr] || after[plyr])
            continue;
        // The slot still holds data that did not come from this exchange, and the caller goes on
        // to execute all slots. If player 1 was there before and is missing after, its slot alone
        // is cleared.
        network_players[plyr].Type = NPAct_NO_ACTION;
        dropped = true;
        LqSyncLog("KRVN: %s: Player %u left the session, the lobby goes on with %d players\n",
            "net_players_immediate_exchange", (u32)plyr, (int)LqNetworkSessionNumberPlayers());
    }
    return dropped;
}

s32 net_players_immediate_exchange(u8 local)
{
    // Who is present has to be recorded before the exchange, since a player that drops out during
    // it can be found only by comparing the two lists.
    u8 before[PLAYERS_LIMIT];
    ASM_net_unkn_func_12(before);
    const s32 ret = LqNetworkExchange(network_players, sizeof(NetworkPlayer));
    if (ret == NetR_OK)
        return 1;
    if (ret == NetR_FAIL && lobby_goes_on_without_dropped(before, local % PLAYERS_LIMIT))
        return 1;
    // Everything has been torn down when 0 is returned, so the caller must not execute the
    // records.
    LqWarnLog("KRVN: %s: Exchange failed with %d, leaving the session\n", "net_players_immediate_exchange", (int)ret);
    LqNetworkSessionStop(local);
    net_new_game_prepare();
    netgame_service_owned_link_reset();
    return 0;
}

// The local player number and the host's, kept within the tables.
static u8 session_numbers(void)
{
    s32 local = LqNetworkPlayerNumber();
    s32 num = LqNetworkSessionNumberPlayers();
    s32 host = LqNetworkHostPlayerNumber();
    // A count outside 0 to PLAYERS_LIMIT is stored as 0, while an invalid host number leaves the
    // previous host in place. This must run before records are prepared or executed, because
    // host_no decides whose settings are taken.
    net_players_num = (num >= 0 && num <= PLAYERS_LIMIT) ? (u8)num : 0;
    if (host >= 0 && host < PLAYERS_LIMIT)
        net_host_player_no = (u8)host;
    return (local >= 0 && local < PLAYERS_LIMIT) ? (u8)local : local_player_no % PLAYERS_LIMIT;
}

// Outside a session (the lobby lists sessions, or a single-player shop)
// there is nobody to exchange with: the scheduled actions are dropped.
static TqBool session_to_exchange_with(void)
{
    if (LqNetworkSessionActive())
        return true;
    net_players_all_set_no_action();
    return false;
}

void net_unkn_func_33(void)
{
    if (!session_to_exchange_with())
        return;
    const u8 local = session_numbers();
    net_player_action_prepare(local);
    if (net_players_immediate_exchange(local)) {
        for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
            net_player_action_execute(plyr, local);
        if (byte_1C6D4A) {
            if (net_player_packet_has_progress_data(net_host_player_no))
                net_player_update_from_progress_packet_hostonly();
        }
    }
    // The request holds for one exchange and is cleared even if that failed. Without a session the
    // early return above leaves it set.
    byte_1C6D4A = 0;
    net_players_all_set_no_action();
}

void net_immediate_random_seed_sync(void)
{
    if (!session_to_exchange_with())
        return;
    // The host sends seed and game mode, and the others send an empty record just to take part in
    // the exchange. Clients execute the host's slot alone, and the host none, as it already has
    // the values. Any other action scheduled on this machine is lost.
    const u8 local = session_numbers();
    if (net_local_player_hosts_the_game()) {
        net_schedule_player_random_init_sync();
        net_player_action_prepare(local);
        net_players_immediate_exchange(local);
    } else {
        network_players[local].Type = NPAct_NO_ACTION;
        if (net_players_immediate_exchange(local))
            net_player_action_execute(host_no(), local);
    }
    net_players_all_set_no_action();
}

void net_players_copy_equip_and_cryo(void)
{
    // One slot cannot carry both weapons and four-packs, so two exchanges are needed. The first
    // happens here; the four-packs stay scheduled and leave with the next exchange, provided
    // nothing else is scheduled before it. Advancing gameturn also switches which credit amount
    // net_player_copy_to_progress_packet sends under shared equipment.
    net_schedule_player_cryo_equip_sync();
    net_unkn_func_33();
    net_schedule_player_equip_fourpack_sync();
    gameturn++;
}

void net_players_copy_equip_and_cryo_now(void)
{
    // Does both exchanges before returning, for callers that need the four-packs distributed at
    // once, and leaves gameturn unchanged.
    net_schedule_player_cryo_equip_sync();
    net_unkn_func_33();
    net_schedule_player_equip_fourpack_sync();
    net_unkn_func_33();
}
