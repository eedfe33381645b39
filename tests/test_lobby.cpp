// Lobby action records: each type encoded by the local machine and executed
// by a receiving one, the host-only records, the range checks of the bytes
// that index tables, the chat lines and the play flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cities.h"
#include "control.h"
#include "game.h"
#include "ipx_hub.h"
#include "kv_log_env.h"
#include "lqmaths.h"
#include "lvtrains.h"
#include "menus.h"
#include "netplayer.h"
#include "network.h"

namespace {

class Lobby : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(network_players, 0, sizeof(network_players));
        net_players_all_set_no_action();
        login_control = LoginControl{};
        login_control.TechLevel = 3;
        login_control.City = 1;
        num_cities = 10;
        net_host_player_no = 0;
        local_player_no = 0;
        net_game_play_flags = 0;
        in_network_game = 1;
        selected_net_user = 255;
        refresh_equip_list = 0;
        for (int p = 0; p < 8; p++) {
            group_factions[p] = 1;
            net_player_teams[p] = 2;
        }
        ingame.Credits = ingame.CashAtStart = 0;
        ingame.Expenditure = 0;
        net_player_chat_init();
    }
    void TearDown() override
    {
        in_network_game = 0;
        num_cities = 0;
        net_game_play_flags = 0;
    }
    // A progress record as a machine with these lobby values sends it.
    static NetPlayerProgress &progress(u8 plyr, u8 type)
    {
        network_players[plyr].Type = type;
        NetPlayerProgress &p = network_players[plyr].U.Progress;
        p.Faction = 1;
        p.Team = 2;
        p.TechLevel = 3;
        p.City = 1;
        return p;
    }
};

} // namespace

// The local record written by prepare and read back by execute, per type.
TEST_F(Lobby, RecordsTravelAsWritten)
{
    // Progress: the lobby values of the sender.
    login_control.Team = 4;
    login_control.Faction = 2;
    login_control.TechLevel = 7;
    login_control.City = 5;
    login_control.StartCash = 1234;
    net_schedule_player_team_change_sync();
    net_player_action_prepare(0);
    const u8 *raw = (const u8 *)&network_players[0];
    EXPECT_EQ(raw[0], NPAct_TEAM_CHANGE);
    EXPECT_EQ(netrec_get_s32(raw + 1), 1234);
    EXPECT_EQ(raw[5], 4);
    EXPECT_EQ(raw[6], 2);
    EXPECT_EQ(raw[7], 7);
    EXPECT_EQ(raw[8], 5);
    login_control = LoginControl{};
    net_player_action_execute(0, 1);
    EXPECT_EQ(net_player_teams[0], 4);
    EXPECT_EQ(group_factions[0], 2);
    EXPECT_EQ(login_control.TechLevel, 7);
    EXPECT_EQ(login_control.StartCash, 1234u);

    // Game options from the host.
    net_game_play_flags = 0x10;
    net_schedule_game_options_sync();
    net_player_action_prepare(0);
    EXPECT_EQ(raw[18], 0x10);
    net_game_play_flags = 0;
    net_player_action_execute(0, 1);
    EXPECT_EQ(net_game_play_flags, 0x10);
    EXPECT_EQ(refresh_equip_list, 1);

    // Paint: point and colour at bytes 9, 11 and 19.
    net_schedule_player_grpaint_action_sync(NPAct_GRPAINT_OP0, 200, -3, 2);
    EXPECT_EQ(raw[0], NPAct_GRPAINT_OP0);
    EXPECT_EQ(netrec_get_u16(raw + 9), 200);
    EXPECT_EQ((s16)netrec_get_u16(raw + 11), -3);
    EXPECT_EQ(raw[19], 2);

    // Seed and game mode.
    lqSeed = 0x01020304;
    ingame.GameMode = 0x0506;
    net_schedule_player_random_init_sync();
    net_player_action_prepare(0);
    EXPECT_EQ(netrec_get_u32(raw + 1), 0x01020304u);
    EXPECT_EQ(netrec_get_u16(raw + 5), 0x0506);
    lqSeed = 0;
    ingame.GameMode = 0;
    net_player_action_execute(0, 1);
    EXPECT_EQ(lqSeed, 0x01020304u);
    EXPECT_EQ(ingame.GameMode, 0x0506);

    // Credits (type 5) set everything and clear the expenditure.
    progress(0, NPAct_CREDITS);
    netrec_put_s32(network_players[0].U.Progress.Credits, 5000);
    ingame.Expenditure = 77;
    net_player_action_execute(0, 1);
    EXPECT_EQ(ingame.Credits, 5000);
    EXPECT_EQ(ingame.CashAtStart, 5000);
    EXPECT_EQ(ingame.Expenditure, 0);

    // Reset (type 2) from the host starts the session.
    progress(0, NPAct_RESET);
    net_player_action_execute(0, 1);
    EXPECT_EQ(login_control.State, 8);
}

// A chat of 24 characters arrives whole and is shown terminated; after six
// messages the lines hold messages 2 to 6, oldest first, with their writers.
TEST_F(Lobby, ChatLinesScrollAndStayTerminated)
{
    const char *full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 26: two are cut
    net_schedule_player_chat_message_sync(full);
    EXPECT_EQ(network_players[0].Type, NPAct_CHAT_MESSAGE);
    EXPECT_EQ(std::memcmp(network_players[0].U.ChatText, full, 24), 0);
    // The byte after the text is the record's last, unwritten one.
    network_players[0].U.ChatText[24] = 'Z';
    net_player_action_prepare(0);
    net_player_action_execute(0, 1);
    EXPECT_STREQ(net_player_chat[4], "ABCDEFGHIJKLMNOPQRSTUVWX");
    for (int i = 1; i <= 6; i++) {
        const u8 writer = (u8)(i % 3);
        network_players[writer].Type = NPAct_CHAT_MESSAGE;
        std::snprintf(network_players[writer].U.ChatText, 25, "MSG %d", i);
        net_player_action_execute(writer, 0);
    }
    for (int line = 0; line < 5; line++) {
        EXPECT_EQ(std::string(net_player_chat[line]), "MSG " + std::to_string(line + 2)) << line;
        EXPECT_EQ(net_player_chat_plyr[line], (line + 2) % 3) << line;
    }
}

// Records that change the session for everyone are taken from the host only,
// on every machine alike (here: the host's own machine executes them).
TEST_F(Lobby, HostOnlyRecordsFromAnotherPlayerAreRefused)
{
    const u8 types[] = {NPAct_RESET, NPAct_GRPAINT_CLEAR, NPAct_GAME_OPTIONS, NPAct_CITY_CHOICE, NPAct_EJECT};
    for (u8 type : types) {
        SetUp();
        NetPlayerProgress &p = progress(1, type);
        p.GamePlayFlags = 0x08;
        p.City = 7;
        p.SelectedUser = 0;
        p.Faction = 2;
        const size_t mark = log_mark();
        net_player_action_execute(1, 0);
        EXPECT_EQ(login_control.State, 0) << (int)type;
        EXPECT_EQ(net_game_play_flags, 0) << (int)type;
        EXPECT_EQ(refresh_equip_list, 0) << (int)type;
        EXPECT_EQ(login_control.City, 1) << (int)type;
        EXPECT_EQ(selected_net_user, 255) << (int)type;
        EXPECT_EQ(group_factions[1], 2) << (int)type;  // its own progress data still counts
        EXPECT_NE(log_since(mark).find("only the host sends it"), std::string::npos) << (int)type;
    }
}

// Out-of-range bytes that index tables: not taken, the old value stays, one
// warning; a non-host's unused tech and city bytes refuse nothing.
TEST_F(Lobby, OutOfRangeBytesKeepTheOldValue)
{
    struct Case {
        u8 plyr, type;
        u8 team, faction, tech, city;
        u8 want_team, want_faction, want_tech, want_city;
        int warnings;
    };
    const Case cases[] = {
        {1, NPAct_TEAM_CHANGE, 7, 1, 3, 1, 2, 1, 3, 1, 1},
        {1, NPAct_TEAM_CHANGE, 4, 0, 3, 1, 4, 0, 3, 1, 0},
        {1, NPAct_FACTION_CHANGE, 2, 3, 3, 1, 2, 1, 3, 1, 1},
        {1, NPAct_FACTION_CHANGE, 2, 200, 99, 250, 2, 1, 3, 1, 1},  // non-host: tech, city unused
        {0, NPAct_PROGRESS, 2, 1, 9, 1, 2, 1, 3, 1, 1},
        {0, NPAct_PROGRESS, 2, 1, 0, 1, 2, 1, 3, 1, 1},
        {0, NPAct_PROGRESS, 2, 1, 8, 1, 2, 1, 8, 1, 0},
        {0, NPAct_TECH_LEVEL, 2, 1, 9, 1, 2, 1, 3, 1, 2},  // progress and the type's own take
        {0, NPAct_CITY_CHOICE, 2, 1, 3, 10, 2, 1, 3, 1, 1},
        {0, NPAct_CITY_CHOICE, 2, 1, 3, 9, 2, 1, 3, 9, 0},
        {0, NPAct_CITY_CHOICE, 2, 1, 3, 255, 2, 1, 3, 255, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        NetPlayerProgress &p = progress(c.plyr, c.type);
        p.Team = c.team;
        p.Faction = c.faction;
        p.TechLevel = c.tech;
        p.City = c.city;
        const size_t mark = log_mark();
        net_player_action_execute(c.plyr, 0);
        const std::string what = "player " + std::to_string(c.plyr) + " type " + std::to_string(c.type);
        EXPECT_EQ(net_player_teams[c.plyr], c.want_team) << what;
        EXPECT_EQ(group_factions[c.plyr], c.want_faction) << what;
        EXPECT_EQ(login_control.TechLevel, c.want_tech) << what;
        EXPECT_EQ(login_control.City, c.want_city) << what;
        const std::string log = log_since(mark);
        int warnings = 0;
        for (size_t at = log.find("out of range"); at != std::string::npos; at = log.find("out of range", at + 1))
            warnings++;
        EXPECT_EQ(warnings, c.warnings) << what << "\n" << log;
    }
}

TEST_F(Lobby, EjectOfAPlayerOutsideTheTableIsRefused)
{
    progress(0, NPAct_EJECT).SelectedUser = 9;
    selected_net_user = 3;
    const size_t mark = log_mark();
    net_player_action_execute(0, 1);
    EXPECT_EQ(selected_net_user, 3);
    EXPECT_NE(log_since(mark).find("eject of player 9 out of range"), std::string::npos);
}

TEST_F(Lobby, PaintColourOutsideThePaletteIsRefused)
{
    progress(0, NPAct_GRPAINT_OP1).PaintColour = 4;
    const size_t mark = log_mark();
    net_player_action_execute(0, 1);
    EXPECT_NE(log_since(mark).find("paint colour 4 out of range"), std::string::npos);
    progress(0, NPAct_GRPAINT_OP1).PaintColour = 3;
    const size_t mark2 = log_mark();
    net_player_action_execute(0, 1);
    EXPECT_EQ(log_since(mark2).find("out of range"), std::string::npos);
}

// The type is the low 5 bits; a type outside the table changes nothing.
TEST_F(Lobby, UnknownTypesAreIgnored)
{
    const u8 types[] = {1, 20, 31, 0x20 | 1};
    for (u8 type : types) {
        SetUp();
        progress(2, type).Faction = 0;
        const size_t mark = log_mark();
        net_player_action_execute(2, 0);
        EXPECT_EQ(group_factions[2], 1) << (int)type;
        const std::string log = log_since(mark);
        EXPECT_NE(log.find("unknown type"), std::string::npos) << (int)type;
    }
    // Bit 5 and up are not part of the type.
    SetUp();
    progress(2, 0x20 | NPAct_FACTION_CHANGE).Faction = 0;
    net_player_action_execute(2, 0);
    EXPECT_EQ(group_factions[2], 0);
}

// The play flags decide what the host's progress data sets, and a non-host's
// credits and tech level are never taken.
TEST_F(Lobby, PlayFlagsForHostAndNonHost)
{
    struct Case {
        u8 flags, plyr;
        s32 credits;
        u8 want_tech;
        s32 want_credits, want_cash_at_start, want_expenditure;
    };
    const Case cases[] = {
        {0x00, 0, 3000, 6, 3000, 3000, 0},
        {0x00, 0, -3000, 6, 3000, 3000, 0},
        {0x01, 0, 3000, 6, 11, 12, 0},
        {0x02, 0, 3000, 3, 3000, 3000, 0},
        {0x08 | 0x01, 0, -400, 6, 400, 12, 55},
        {0x08 | 0x01, 0, 400, 6, 11, 400, 55},
        {0x00, 1, 3000, 3, 11, 12, 0},
        {0x08, 1, -400, 3, 11, 12, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        net_game_play_flags = c.flags;
        ingame.Credits = 11;
        ingame.CashAtStart = 12;
        NetPlayerProgress &p = progress(c.plyr, NPAct_PROGRESS);
        p.TechLevel = 6;
        netrec_put_s32(p.Credits, c.credits);
        netrec_put_s32(p.Expenditure, 55);
        net_player_action_execute(c.plyr, 1);
        const std::string what = "flags " + std::to_string(c.flags) + " player " + std::to_string(c.plyr) +
            " credits " + std::to_string(c.credits);
        EXPECT_EQ(login_control.TechLevel, c.want_tech) << what;
        EXPECT_EQ(ingame.Credits, c.want_credits) << what;
        EXPECT_EQ(ingame.CashAtStart, c.want_cash_at_start) << what;
        EXPECT_EQ(ingame.Expenditure, c.want_expenditure) << what;
    }
}

TEST_F(Lobby, SinglePlayerCountsAsHost)
{
    login_control.State = 6;
    net_host_player_no = 3;
    EXPECT_TRUE(net_local_player_hosts_the_game());
    login_control.State = 0;
    EXPECT_FALSE(net_local_player_hosts_the_game());
}

::testing::Environment *const lobby_env = add_temp_dir_log_env("lobby");

// A failed exchange on a serial link: the records that were in the buffer are
// not executed, the session stops, a new game is prepared and the link is
// reset; the scheduled actions are dropped.
TEST_F(Lobby, FailedExchangeLeavesTheLobby)
{
    static int stops;
    stops = 0;
    NetTransportCalls t = net_transport_calls_missing;
    t.LqCommInit = [](s32 port) -> u32 { return (u32)port + 1; };
    t.LqCommSessionCreate = [](s32, const char *, const char *) -> s32 { return 1; };
    t.LqCommExchange = [](s32, void *, s32) -> s32 { return -1; };
    t.LqCommStop = [](s32) { stops++; };
    net_transport_calls = t;
    ipx_hub_reset(1, 1);
    net_ctx = ipx_hub_context(0);
    NetworkService svc{};
    svc.Type = NetSvc_COM1;
    ASSERT_EQ(LqNetworkServiceStart(&svc), 1);
    NetworkSession s{};
    char player[] = "Me";
    ASSERT_EQ(LqNetworkSessionCreate(&s, player), 1);
    net_service_started = 1;
    selected_net_user = 4;
    progress(1, NPAct_FACTION_CHANGE).Faction = 0;  // stale: must not run
    login_control.Faction = 2;
    net_schedule_player_faction_change_sync();
    net_unkn_func_33();
    EXPECT_EQ(group_factions[0], 1);
    EXPECT_EQ(group_factions[1], 1);
    EXPECT_GE(stops, 1);
    EXPECT_EQ(selected_net_user, 255) << "a new game was prepared";
    EXPECT_EQ(net_service_started, 0);
    EXPECT_EQ(LqNetworkSessionActive(), 0);
    for (u8 p = 0; p < 8; p++)
        EXPECT_TRUE(net_player_no_action_scheduled(p)) << (int)p;
    net_transport_calls = net_transport_calls_missing;
    net_ctx = &net_default_context;
}

// Two machines in one process over the in-process hub, each with its own copy
// of the lobby's globals.
namespace {

struct Machine {
    NetworkPlayer records[8];
    InGame ingame_copy;
    LoginControl login;
    u32 seed;
    s8 factions[8];
    u8 teams[8];
    u8 host_no, players_num, flags;
    char chat[NET_CHAT_LINES][NET_CHAT_TEXT_LEN + 1];
    u8 chat_plyr[NET_CHAT_LINES];
};
Machine machines[2];

void machine_switch(int peer, bool in)
{
    Machine &m = machines[peer];
    if (in) {
        std::memcpy(network_players, m.records, sizeof(m.records));
        ingame = m.ingame_copy;
        login_control = m.login;
        lqSeed = m.seed;
        std::memcpy(group_factions, m.factions, sizeof(m.factions));
        std::memcpy(net_player_teams, m.teams, sizeof(m.teams));
        net_host_player_no = m.host_no;
        net_players_num = m.players_num;
        net_game_play_flags = m.flags;
        std::memcpy(net_player_chat, m.chat, sizeof(m.chat));
        std::memcpy(net_player_chat_plyr, m.chat_plyr, sizeof(m.chat_plyr));
        local_player_no = (u8)peer;
    } else {
        std::memcpy(m.records, network_players, sizeof(m.records));
        m.ingame_copy = ingame;
        m.login = login_control;
        m.seed = lqSeed;
        std::memcpy(m.factions, group_factions, sizeof(m.factions));
        std::memcpy(m.teams, net_player_teams, sizeof(m.teams));
        m.host_no = net_host_player_no;
        m.players_num = net_players_num;
        m.flags = net_game_play_flags;
        std::memcpy(m.chat, net_player_chat, sizeof(m.chat));
        std::memcpy(m.chat_plyr, net_player_chat_plyr, sizeof(m.chat_plyr));
    }
}

constexpr u16 LOBBY_GAME = 0x4C42;

TqBool lobby_host_until_joined(void)
{
    if (ipx_hub_start(LOBBY_GAME) != 1)
        return false;
    NetworkSession s{};
    std::snprintf(s.Name, sizeof(s.Name), "%s", "LOBBY");
    s.MaxPlayers = 8;
    char player[] = "Host";
    if (LqNetworkSessionCreate(&s, player) != 1)
        return false;
    for (int i = 0; i < 4000 && LqNetworkSessionNumberPlayers() < 2; i++) {
        LqNetworkUpdate();
        net_ctx->Multitask();
    }
    return LqNetworkSessionNumberPlayers() == 2;
}

TqBool lobby_join(void)
{
    if (ipx_hub_start(LOBBY_GAME) != 1)
        return false;
    NetworkSession list[4];
    for (int i = 0; i < 3000; i++) {
        net_ctx->Multitask();
        if (LqNetworkSessionList(list, 4) > 0) {
            char name[] = "Joiner";
            return LqNetworkSessionJoin(&list[0], name) == 1;
        }
    }
    return false;
}

} // namespace

// Host and joiner exchange their records every frame: a faction change and a
// chat line reach both, a host-only record from the joiner is refused on
// both, and the seed sync gives the joiner the host's seed and game mode.
TEST_F(Lobby, TwoMachinesExchangeOverTheHub)
{
    std::memset(machines, 0, sizeof(machines));
    for (Machine &m : machines) {
        m.login.TechLevel = 3;
        for (int p = 0; p < 8; p++) {
            m.factions[p] = 1;
            m.teams[p] = 2;
        }
        for (NetworkPlayer &r : m.records)
            r.Type = NPAct_NO_ACTION;
    }
    machines[0].seed = 0x11112222;
    machines[0].ingame_copy.GameMode = 3;
    machines[1].seed = 0x99;
    ipx_hub_reset(2, 1);
    ipx_hub_on_switch(machine_switch);
    TqBool ok[2] = {false, false};
    ipx_hub_run({[&] {
        ok[0] = lobby_host_until_joined();
        for (int frame = 0; frame < 6; frame++) {
            if (frame == 1)
                net_schedule_player_chat_message_sync("HELLO FROM HOST");
            net_unkn_func_33();
        }
        net_immediate_random_seed_sync();
    },
        [&] {
            ok[1] = lobby_join();
            for (int frame = 0; frame < 6; frame++) {
                if (frame == 2) {
                    login_control.Faction = 2;
                    net_schedule_player_faction_change_sync();
                }
                if (frame == 3) {
                    net_game_play_flags = 0x08;
                    net_schedule_game_options_sync();
                }
                net_unkn_func_33();
            }
            net_immediate_random_seed_sync();
        }});
    ASSERT_TRUE(ok[0]);
    ASSERT_TRUE(ok[1]);
    for (int m = 0; m < 2; m++) {
        EXPECT_EQ(machines[m].players_num, 2) << m;
        EXPECT_EQ(machines[m].host_no, 0) << m;
        EXPECT_EQ(machines[m].factions[1], 2) << m;
        EXPECT_STREQ(machines[m].chat[4], "HELLO FROM HOST") << m;
        EXPECT_EQ(machines[m].chat_plyr[4], 0) << m;
        EXPECT_EQ(machines[m].seed, 0x11112222u) << m;
        EXPECT_EQ(machines[m].ingame_copy.GameMode, 3) << m;
    }
    EXPECT_EQ(machines[0].flags, 0);  // the joiner's options record was refused
}

// The host starts the game with a city its machine chose but never sent on
// its own (the start went out first): every machine takes the host's city
// with the start, the joiner whatever city it held before.
TEST_F(Lobby, EveryMachineStartsWithTheHostsCity)
{
    std::memset(machines, 0, sizeof(machines));
    for (Machine &m : machines) {
        m.login.TechLevel = 3;
        m.login.State = LOGIN_STATE_NETWORK;
        for (NetworkPlayer &r : m.records)
            r.Type = NPAct_NO_ACTION;
    }
    machines[0].login.City = CITY_NONE;
    machines[1].login.City = 2;
    ipx_hub_reset(2, 1);
    ipx_hub_on_switch(machine_switch);
    TqBool ok[2] = {false, false};
    ipx_hub_run({[&] {
        ok[0] = lobby_host_until_joined();
        net_unkn_func_33();
        // The world map's choice and INITIATE in one frame.
        login_control.City = 1;
        net_schedule_local_player_reset();
        net_unkn_func_33();
    },
        [&] {
            ok[1] = lobby_join();
            net_unkn_func_33();
            net_unkn_func_33();
        }});
    ASSERT_TRUE(ok[0]);
    ASSERT_TRUE(ok[1]);
    for (int m = 0; m < 2; m++) {
        EXPECT_EQ(machines[m].login.State, LOGIN_STATE_START_NET_GAME) << m;
        EXPECT_EQ(machines[m].login.City, 1) << m;
    }
}
