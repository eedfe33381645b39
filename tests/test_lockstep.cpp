// The lock step of a network mission against a stand-in service layer: the
// exchange on IPX and on the compact links, time-outs, a lost host, and the
// sync check with its restart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "dos.h"
#include "lqkeyboard.h"
#include "game.h"
#include "ipx_hub.h"
#include "kv_log_env.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "net_lockstep.h"
#include "network.h"

namespace {

struct Fake {
    bool ipx = true;
    s32 ret = NetR_OK;
    u8 before[8] = {};
    u8 after[8] = {};
    int present_calls = 0;
    Packet remote[8] = {};         // what the other players send on IPX
    Shpacket remote_sh[8] = {};    // and on the compact links
    Packet sent_local = {};        // the local packet as it was sent
    Shpacket sent_local_sh = {};
    s32 sent_size = 0;
    std::vector<s32> timeouts;
    std::vector<std::string> messages;
    int restarts = 0;
    int in_game_at_restart = -1;
    int cd_stops = 0;
    int sample_stops = 0;
};
Fake fake;

s32 fake_exchange(void *buffer, s32 size)
{
    fake.sent_size = size;
    if (size == (s32)sizeof(Packet)) {
        Packet *p = (Packet *)buffer;
        fake.sent_local = p[local_player_no];
        if (fake.ret == NetR_OK || fake.ret == NetR_FAIL)
            for (int i = 0; i < 8; i++)
                if (i != local_player_no)
                    p[i] = fake.remote[i];
    } else {
        Shpacket *p = (Shpacket *)buffer;
        fake.sent_local_sh = p[local_player_no];
        if (fake.ret == NetR_OK)
            for (int i = 0; i < 8; i++)
                if (i != local_player_no)
                    p[i] = fake.remote_sh[i];
    }
    return fake.ret;
}

const LockstepCalls fake_calls = {
    fake_exchange,
    [](s32 s) -> s32 { fake.timeouts.push_back(s); return 1; },
    [](u8 *flags) -> s32 {
        std::memcpy(flags, fake.present_calls++ == 0 ? fake.before : fake.after, 8);
        return fake.ipx ? 1 : -1;
    },
    []() -> TqBool { return fake.ipx; },
    [](const char *text) { fake.messages.push_back(text); },
    []() { fake.restarts++; fake.in_game_at_restart = in_network_game; },
    []() { fake.cd_stops++; },
    []() { fake.sample_stops++; },
};

class Lockstep : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = Fake{};
        lockstep_calls = fake_calls;
        std::memset(packets, 0, sizeof(packets));
        std::memset(shpackets, 0, sizeof(shpackets));
        in_network_game = 1;
        local_player_no = 0;
        gameturn = 10;
        lqSeed = 0xABCDEF01;
        ingame.TurnChecksum = 0x1234;
        ingame.DisplayMode = 0;
        const char *names[] = {"ALPHA", "BRAVO", "CHARLIE"};
        net_player_names_clear();
        for (u8 p = 0; p < 3; p++)
            net_player_name_set(p, names[p]);
    }
    void TearDown() override
    {
        lockstep_calls = lockstep_calls_default;
        in_network_game = 0;
        ingame.PlayersMask = 0;
        net_players_num = 0;
    }
    void players(int n)
    {
        net_players_num = (u8)n;
        ingame.PlayersMask = (u8)((1u << n) - 1);
        for (int p = 0; p < n; p++) {
            fake.remote[p].Checksum = ingame.TurnChecksum;
            fake.before[p] = fake.after[p] = 1;
        }
    }
};

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &m : v)
        s += "[" + m + "]";
    return s;
}

} // namespace

// The sync check on IPX by the players' checksums: who is named out of sync
// (only with more than two players) and whether the mission restarts.
TEST_F(Lockstep, SyncCheckOnIpx)
{
    struct Case {
        int players;
        u32 sums[3];  // players 1 and 2 (entry 0 is the local one's own)
        const char *messages;
        int restarts;
    };
    const Case cases[] = {
        {2, {0x1234, 0x1234, 0}, "", 0},
        {2, {0x1234, 0x1235, 0}, "[ CHECK ERROR ]", 1},
        {2, {0x1234, 0x10034, 0}, "[ CHECK ERROR ]", 1},  // all 32 bits count
        {3, {0x1234, 0x1234, 0x1234}, "", 0},
        {3, {0x1234, 0x1234, 0x99}, "[ Player >CHARLIE< is out of sync][ CHECK ERROR ]", 1},
        {3, {0x1234, 0x99, 0x99}, "[ Player >ALPHA< is out of sync][ CHECK ERROR ]", 1},
        {3, {0x1234, 0x98, 0x99}, "[ Player >ALPHA< is out of sync][ Player >BRAVO< is out of sync][ CHECK ERROR ]", 1},
    };
    for (const Case &c : cases) {
        SetUp();
        players(c.players);
        for (int p = 1; p < c.players; p++)
            fake.remote[p].Checksum = c.sums[p];
        const size_t mark = log_mark();
        net_unkn_check_1();
        const std::string what = std::to_string(c.players) + " players, " + std::to_string(c.sums[1]) + "/" +
            std::to_string(c.sums[2]);
        EXPECT_EQ(joined(fake.messages), c.messages) << what;
        EXPECT_EQ(fake.restarts, c.restarts) << what;
        EXPECT_EQ(in_network_game, 1) << what;
        if (c.restarts) {
            EXPECT_EQ(fake.in_game_at_restart, 2) << what;
            EXPECT_EQ(fake.cd_stops, 1) << what;
            EXPECT_NE(log_since(mark).find("KRVN: show_message:  CHECK ERROR \n"), std::string::npos) << what;
        }
        EXPECT_EQ(fake.sent_size, (s32)sizeof(Packet)) << what;
    }
}

TEST_F(Lockstep, LocalPacketCarriesSeedAndWholeChecksum)
{
    players(2);
    ingame.TurnChecksum = 0xCAFE1234;
    fake.remote[1].Checksum = 0xCAFE1234;
    net_unkn_check_1();
    EXPECT_EQ(fake.sent_local.Seed, 0xABCDEF01u);
    EXPECT_EQ(fake.sent_local.Checksum, 0xCAFE1234u);
    EXPECT_TRUE(fake.messages.empty());
}

// The service's start-up time-out holds until the fifth turn, then 15 s.
TEST_F(Lockstep, TimeoutIsSetAtTurnFiveOnly)
{
    const struct {
        u32 turn;
        size_t sets;
    } cases[] = {{3, 0}, {4, 0}, {5, 1}, {6, 0}, {105, 0}};
    for (const auto &c : cases) {
        SetUp();
        players(2);
        gameturn = c.turn;
        net_unkn_check_1();
        ASSERT_EQ(fake.timeouts.size(), c.sets) << c.turn;
        if (c.sets) {
            EXPECT_EQ(fake.timeouts[0], 15);
        }
    }
}

TEST_F(Lockstep, TimedOutPlayerLeavesTheGame)
{
    players(3);
    fake.ret = NetR_FAIL;
    fake.after[1] = 0;
    net_unkn_check_1();
    EXPECT_EQ(joined(fake.messages), "[ Player >BRAVO< Has Timed Out]");
    EXPECT_EQ(ingame.PlayersMask, 0x05);
    EXPECT_EQ(net_players_num, 2);
    EXPECT_NE(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(fake.restarts, 0);
}

TEST_F(Lockstep, LocalPlayerTimingOutGoesToTheMenus)
{
    players(2);
    fake.ret = NetR_FAIL;
    fake.after[0] = 0;
    net_unkn_check_1();
    EXPECT_EQ(joined(fake.messages), "[ Player >ALPHA< Has Timed Out][You have Timed out from the system]");
    EXPECT_EQ(ingame.PlayersMask, 0x02);
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(fake.cd_stops, 1);
    EXPECT_EQ(fake.sample_stops, 1);
}

TEST_F(Lockstep, LostHostEndsTheMission)
{
    players(3);
    fake.ret = NetR_HOST_LOST;
    net_unkn_check_1();
    EXPECT_EQ(joined(fake.messages), "[ Host Connection Lost]");
    EXPECT_EQ(ingame.PlayersMask, 0);
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(fake.sample_stops, 1);
    EXPECT_EQ(fake.restarts, 0);
}

// On a serial link only slot 0 and the checksum's low byte travel.
TEST_F(Lockstep, CompactPacketCarriesSlotZeroAndTheLowByte)
{
    fake.ipx = false;
    players(2);
    ingame.TurnChecksum = 0x5577;
    packets[0].Actions[0] = PacketAction{0x8005, 7, 100, 200, 300};
    packets[0].Actions[1].Code = 9;
    fake.remote_sh[1] = Shpacket{0x0012, 3, -4, 5, 6, 0x77};
    packets[1].Actions[2].Code = 9;  // stale orders in the other slots
    net_unkn_check_1();
    EXPECT_EQ(fake.sent_size, 11);
    EXPECT_EQ(fake.sent_local_sh.Code, 0x8005);
    EXPECT_EQ(fake.sent_local_sh.Z, 300);
    EXPECT_EQ(fake.sent_local_sh.Checksum, 0x77);
    EXPECT_EQ(packets[1].Actions[0].Code, 0x12);
    EXPECT_EQ(packets[1].Actions[0].X, -4);
    EXPECT_EQ(packets[1].Actions[0].Z, 6);
    EXPECT_EQ(packets[1].Seed, 0xABCDEF01u);
    EXPECT_EQ(packets[1].Checksum, 0x77u);
    for (int p = 0; p < 2; p++)
        for (int slot = 1; slot < 4; slot++)
            EXPECT_EQ(packets[p].Actions[slot].Code, 0) << p << " " << slot;
    // The high bytes differ, the low ones agree: the drift passes here.
    EXPECT_TRUE(fake.messages.empty());
    SetUp();
    fake.ipx = false;
    players(2);
    fake.remote_sh[1].Checksum = 0x35;
    net_unkn_check_1();
    EXPECT_EQ(joined(fake.messages), "[ CHECK ERROR ]");
    EXPECT_EQ(fake.restarts, 1);
}

// A failed serial or cable exchange leaves the last turn's compact packets in
// place: they must not run again, and the only peer is gone.
TEST_F(Lockstep, FailedCompactExchangeTakesTheLostHostPath)
{
    fake.ipx = false;
    players(2);
    shpackets[1] = Shpacket{0x0012, 3, 4, 5, 6, 0x99};
    fake.ret = NetR_FAIL;
    net_unkn_check_1();
    EXPECT_EQ(joined(fake.messages), "[ Host Connection Lost]");
    EXPECT_EQ(ingame.PlayersMask, 0);
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(packets[1].Actions[0].Code, 0);
    EXPECT_EQ(fake.restarts, 0);
}

// The message wait ends after 200 ticks of the 100-per-second clock, or at
// once when Escape is down.
// The present-player bytes the IPX exchange compares before and after:
// taken from the IPX layer's entries, none at all on another service.
TEST(LockstepPresentPlayers, FollowTheIpxEntriesOnIpxOnly)
{
    struct Case {
        u16 type;
        u8 in_use;   // bit n: entry n in use
        s32 want_ret;
        u8 want;     // bit n: byte n is 1
    };
    const Case cases[] = {
        {NetSvc_IPX, 0x05, NetR_OK, 0x05},
        {NetSvc_IPX, 0x80, NetR_OK, 0x80},
        {NetSvc_IPX, 0x00, NetR_OK, 0x00},
        {NetSvc_COM1, 0x05, NetR_FAIL, 0x00},
        {NetSvc_CABLE, 0xff, NetR_FAIL, 0x00},
    };
    NetContext *const saved_ctx = net_ctx;
    static NetContext ctx;
    net_ctx = &ctx;
    for (const Case &c : cases) {
        ctx = NetContext{};
        ctx.Service.Type = c.type;
        for (u32 n = 0; n < 8; n++)
            ctx.Ipx.Player.Entries[n].InUse = (c.in_use >> n) & 1u ? 0x0101 : 0;
        u8 buffer[8];
        std::memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_EQ(net_unkn_func_12(buffer), c.want_ret) << c.type;
        for (u32 n = 0; n < 8; n++)
            EXPECT_EQ(buffer[n], (c.want >> n) & 1u) << "service " << c.type << " player " << n;
    }
    net_ctx = saved_ctx;
}

// The message box is drawn plain, whatever drawing flags the frame left.
TEST_F(Lockstep, MessageIsDrawnWithTheDrawingFlagsOff)
{
    static std::vector<u16> flags_seen;
    flags_seen.clear();
    LockstepCalls c = fake_calls;
    c.message_wait = [](const char *) { flags_seen.push_back(lqDisplay.DrawFlags); };
    lockstep_calls = c;
    for (u16 flags : {0x4, 0x7, 0x0}) {
        lqDisplay.DrawFlags = flags;
        show_message(" Host Connection Lost");
    }
    lqDisplay.DrawFlags = 0;
    EXPECT_EQ(flags_seen, (std::vector<u16>{0, 0, 0}));
}

TEST_F(Lockstep, MessageWaitEndsAtTwoSecondsOrEscape)
{
    static s64 now_ms;
    static int reads;
    s64 (*real_clock)(void) = dos_clock_ms_source;
    dos_clock_ms_source = []() -> s64 { reads++; return now_ms += 5; };
    for (bool escape : {false, true}) {
        now_ms = 0;
        reads = 0;
        lqKeyOn[KC_ESCAPE] = escape ? 1 : 0;
        show_message_wait_ticks(200);
        if (escape)
            EXPECT_LE(reads, 3);
        else
            EXPECT_GE(now_ms, 2000);
        EXPECT_LE(now_ms, 2020) << escape;
    }
    lqKeyOn[KC_ESCAPE] = 0;
    dos_clock_ms_source = real_clock;
}

// Two machines in one process over the in-process hub, each with its own copy
// of the turn's globals: the real IPX exchange carries the packets.
namespace {

struct Machine {
    Packet pkts[8];
    InGame game;
    u32 seed;
    u32 turn;
    u8 players_num;
    std::vector<std::string> messages;
    int restarts = 0;
};
Machine machines[2];
int machine_now = -1;

void machine_switch(int peer, bool in)
{
    Machine &m = machines[peer];
    if (in) {
        std::memcpy(packets, m.pkts, sizeof(m.pkts));
        ingame = m.game;
        lqSeed = m.seed;
        gameturn = m.turn;
        net_players_num = m.players_num;
        local_player_no = (u8)peer;
        in_network_game = 1;
        machine_now = peer;
    } else {
        std::memcpy(m.pkts, packets, sizeof(m.pkts));
        m.game = ingame;
        m.seed = lqSeed;
        m.turn = gameturn;
        m.players_num = net_players_num;
        machine_now = -1;
    }
}

constexpr u16 STEP_GAME = 0x4C53;

TqBool step_host(void)
{
    if (ipx_hub_start(STEP_GAME) != 1)
        return false;
    NetworkSession s{};
    std::snprintf(s.Name, sizeof(s.Name), "%s", "STEP");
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

TqBool step_join(void)
{
    if (ipx_hub_start(STEP_GAME) != 1)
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

// Turns of both machines; the world's checksum is the turn number, but the
// joiner's drifts by one at turn `drift_turn` (0 for none).
void run_turns(int turns, u32 drift_turn)
{
    const auto body = [turns, drift_turn](bool host) {
        if (!(host ? step_host() : step_join()))
            return;
        net_players_num = 2;
        ingame.PlayersMask = 0x03;
        for (int t = 1; t <= turns; t++) {
            gameturn = (u32)t;
            ingame.TurnChecksum = (u32)t * 0x01010101u;
            if (!host && gameturn == drift_turn)
                ingame.TurnChecksum += 0x100;  // the low byte agrees
            packets[local_player_no].Actions[0] = PacketAction{11, (u16)(host ? 1 : 5), (s16)t, 0, 0};
            net_unkn_check_1();
            // Both machines see both orders of the turn.
            if (packets[0].Actions[0].X != t || packets[1].Actions[0].X != t || packets[1].Actions[0].Data != 5)
                machines[machine_now].messages.push_back("orders of turn " + std::to_string(t) + " differ");
        }
    };
    ipx_hub_run({[&] { body(true); }, [&] { body(false); }});
}

LockstepCalls hub_calls()
{
    LockstepCalls c = lockstep_calls_default;
    c.message_wait = [](const char *text) {
        machines[machine_now].messages.push_back(std::to_string(gameturn) + ":" + text);
    };
    c.restart_mission = []() { machines[machine_now].restarts++; };
    c.stop_cd = []() {};
    c.stop_samples = []() {};
    return c;
}

} // namespace

// Both machines exchange every turn over the real IPX layer: agreeing worlds
// pass, and a world that drifts at one turn is caught on both machines at
// that turn, both restart, and the turns after agree again.
TEST_F(Lockstep, TwoMachinesOverTheHub)
{
    for (u32 drift : {0u, 7u}) {
        for (Machine &m : machines)
            m = Machine{};
        lockstep_calls = hub_calls();
        ipx_hub_reset(2, 1);
        ipx_hub_on_switch(machine_switch);
        run_turns(12, drift);
        lockstep_calls = fake_calls;
        const std::string want = drift ? "[7: CHECK ERROR ]" : "";
        for (int m = 0; m < 2; m++) {
            EXPECT_EQ(joined(machines[m].messages), want) << "machine " << m << " drift " << drift;
            EXPECT_EQ(machines[m].restarts, drift ? 1 : 0) << m;
            EXPECT_EQ(machines[m].game.PlayersMask, 0x03) << m;
            EXPECT_EQ(machines[m].turn, 12u) << m;
        }
    }
}

::testing::Environment *const lockstep_env = add_temp_dir_log_env("lockstep");
