// The lock step of a network mission against a stand-in service layer: the
// exchange on IPX and on the compact links, time-outs, a lost host, and the
// sync check with its restart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqmaths.h"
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
        if (c.sets)
            EXPECT_EQ(fake.timeouts[0], 15);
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

::testing::Environment *const lockstep_env = add_temp_dir_log_env("lockstep");
