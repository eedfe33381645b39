// The IPX transport over the in-process hub: sessions are created, listed
// and joined, slots are exchanged, players are dropped and hosts leave,
// datagrams go from one player to another, and malformed packets are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "fx_ipx.h"
#include "ipx_hub.h"
#include "kv_log_env.h"
#include "network.h"

namespace {

constexpr u16 GAME = 0x1234;
s32 most_entries;
s32 most_players;
constexpr s32 SLOT = 48;

// The slot a machine sends: its number + 1, a stop mark, its round.
struct Rounds {
    int done = 0;
    int failed = 0;
    int last_ret = 0;
    u8 last[8 * SLOT] = {};
};

s32 host_create(const char *name, u16 max_players)
{
    if (ipx_hub_start(GAME) != 1)
        return -100;
    NetworkSession s{};
    std::snprintf(s.Name, sizeof(s.Name), "%s", name);
    s.MaxPlayers = max_players;
    char player[] = "Host";
    return LqNetworkSessionCreate(&s, player);
}

// Lists until a session shows up, then joins it.
s32 client_join(const char *player)
{
    if (ipx_hub_start(GAME) != 1)
        return -100;
    NetworkSession list[4];
    for (int i = 0; i < 3000; i++) {
        net_ctx->Multitask();
        if (LqNetworkSessionList(list, 4) > 0) {
            char name[16];
            std::snprintf(name, sizeof(name), "%s", player);
            return LqNetworkSessionJoin(&list[0], name);
        }
    }
    return -101;
}

// The host's lobby until `players` are in: announcements and log-ons, and
// once a client is in, lobby exchanges (which take the log-ons then).
void host_wait_players(s32 players)
{
    for (int i = 0; i < 4000 && LqNetworkSessionNumberPlayers() < players; i++) {
        if (LqNetworkSessionNumberPlayers() > 1) {
            u8 buf[8 * SLOT] = {};
            LqNetworkExchange(buf, SLOT);
        } else {
            LqNetworkUpdate();
        }
        net_ctx->Multitask();
    }
}

// Exchanges until the host, having seen everyone's slot for `min_rounds`,
// marks its slot and everyone has received the mark.
void exchange_until_stop(int players, int min_rounds, Rounds &r)
{
    const s32 me = LqNetworkPlayerNumber();
    const TqBool host = me == LqNetworkHostPlayerNumber();
    TqBool stop = false;
    for (int i = 0; i < 3000; i++) {
        u8 buf[8 * SLOT] = {};
        buf[me * SLOT] = (u8)(me + 1);
        buf[me * SLOT + 1] = stop ? 1 : 0;
        buf[me * SLOT + 2] = (u8)r.done;
        r.last_ret = LqNetworkExchange(buf, SLOT);
        if (r.last_ret != 1) {
            r.failed++;
            continue;
        }
        std::memcpy(r.last, buf, sizeof(buf));
        r.done++;
        if (stop)
            return;
        int seen = 0;
        for (int p = 0; p < 8; p++)
            seen += buf[p * SLOT] == p + 1 ? 1 : 0;
        const s32 hostno = LqNetworkHostPlayerNumber();
        if (host)
            stop = seen == players && r.done >= min_rounds;
        else if (buf[hostno * SLOT + 1] == 1)
            return;
    }
}

class IpxHub : public ::testing::Test {
protected:
    void SetUp() override { net_transport_calls = net_transport_calls_missing; }
    void TearDown() override { net_ctx = &net_default_context; }
};

} // namespace

TEST_F(IpxHub, CreateCutsTheNameAndRefusesASecondSession)
{
    ipx_hub_reset(1, 1);
    s32 first = 0, second = 0, join = 0, filled = 0;
    char filled_name[8] = {};
    char name[] = "LONGSESSION";
    std::string seen;
    const size_t mark = log_mark();
    ipx_hub_run({[&] {
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        NetworkSession s{};
        s.MaxPlayers = 8;
        first = ipx_create_session(name, "Host");
        seen = net_ctx->Ipx.Player.Header.SessionName;
        second = LqNetworkSessionCreate(&s, name);
        join = LqNetworkSessionJoin(&s, name);
        // A session record whose name fills its 8 bytes.
        ipx_stop_network(0);
        std::memcpy(s.Name, "EIGHTCHR", 8);
        s.HostPlayerNo = 0x4141;
        char player[] = "Host";
        filled = LqNetworkSessionCreate(&s, player);
        std::memcpy(filled_name, s.Name, 8);
    }});
    EXPECT_EQ(first, 1);
    EXPECT_STREQ(name, "LONGSES");
    EXPECT_EQ(filled, 1);
    EXPECT_STREQ(filled_name, "EIGHTCH");
    EXPECT_EQ(seen, "LONGSES");
    EXPECT_EQ(second, -1);
    EXPECT_EQ(join, -1);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: ipx_create_session: Already have IPX session"), std::string::npos);
    EXPECT_NE(log.find("KRVN: ipx_join_session: Already have IPX session"), std::string::npos);
}

TEST_F(IpxHub, CreateRefusesTheNameOfAnAnnouncedSession)
{
    ipx_hub_reset(2, 1);
    s32 host = 0, clash = 0, other = 0;
    const size_t mark = log_mark();
    ipx_hub_run({[&] {
        host = host_create("ALPHA", 8);
        for (int i = 0; i < 2000; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
    },
        [&] {
            ASSERT_EQ(ipx_hub_start(GAME), 1);
            for (int i = 0; i < 300; i++)
                net_ctx->Multitask();
            NetworkSession s{};
            std::strcpy(s.Name, "alpha");
            s.MaxPlayers = 8;
            char player[] = "Second";
            clash = LqNetworkSessionCreate(&s, player);
            // A session of another game by that name is no clash.
            net_ctx->Ipx.Player.Header.GameId = GAME + 1;
            other = LqNetworkSessionCreate(&s, player);
        }});
    EXPECT_EQ(host, 1);
    EXPECT_EQ(clash, -1);
    EXPECT_EQ(other, 1);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_create_session: String same as remote"), std::string::npos);
}

TEST_F(IpxHub, ListWithoutAnnouncementsLeavesZeroedEntries)
{
    ipx_hub_reset(1, 1);
    NetworkSession list[3];
    std::memset(list, 0xAA, sizeof(list));
    s32 n = -5;
    ipx_hub_run({[&] {
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        net_ctx->Multitask();
        n = LqNetworkSessionList(list, 3);
    }});
    EXPECT_EQ(n, 0);
    const NetworkSession zero{};
    for (const NetworkSession &s : list)
        EXPECT_EQ(std::memcmp(&s, &zero, sizeof(s)), 0);
}

TEST_F(IpxHub, ListedSessionNamesTheHost)
{
    ipx_hub_reset(2, 1);
    NetworkSession list[2];
    s32 n = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        for (int i = 0; i < 3000; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
    },
        [&] {
            ASSERT_EQ(ipx_hub_start(GAME), 1);
            for (int i = 0; i < 3000 && n == 0; i++) {
                net_ctx->Multitask();
                n = LqNetworkSessionList(list, 1);
            }
        }});
    ASSERT_EQ(n, 1);
    u8 host_node[6];
    ipx_hub_node(0, host_node);
    EXPECT_STREQ(list[0].Name, "ALPHA");
    EXPECT_EQ(list[0].GameId, GAME);
    EXPECT_EQ(list[0].HostPlayerNo, 0);
    EXPECT_EQ(list[0].NumPlayers, 1);
    EXPECT_EQ(list[0].MaxPlayers, 0);
    EXPECT_EQ(list[0].Players[0].InUse, 1);
    EXPECT_STREQ(list[0].Players[0].Name, "Host");
    EXPECT_EQ(std::memcmp(list[0].HostNode, host_node, 6), 0);
}

// The announcement a client joins by was made before the host's exchange
// counted on: the client takes the host's next number from its announcements.
TEST_F(IpxHub, JoinBeforeTheHostExchangesThenBothSeeEachOther)
{
    ipx_hub_reset(2, 1);
    Rounds r[2];
    s32 made = 0, joined = 0, number = -1;
    ipx_hub_run({[&] {
        made = host_create("ALPHA", 8);
        host_wait_players(2);
        exchange_until_stop(2, 3, r[0]);
    },
        [&] {
            joined = client_join("Client");
            number = LqNetworkPlayerNumber();
            exchange_until_stop(2, 3, r[1]);
        }});
    ASSERT_EQ(made, 1);
    ASSERT_EQ(joined, 1);
    EXPECT_EQ(number, 1);
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(r[p].failed, 0) << p;
        EXPECT_EQ(r[p].last[0], 1) << p;
        EXPECT_EQ(r[p].last[SLOT], 2) << p;
        EXPECT_EQ(r[p].last[1], 1) << p;  // the host's stop mark reached both
    }
    EXPECT_EQ(std::memcmp(r[0].last, r[1].last, sizeof(r[0].last)), 0);
}

// A third machine joins while host and client exchange: the announcement
// it joins by was made inside the host's collection.
TEST_F(IpxHub, JoinDuringAnExchangeGivesAThreePlayerExchange)
{
    ipx_hub_reset(3, 1);
    Rounds r[3];
    s32 joined = 0;
    u32 names_ok = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        exchange_until_stop(3, 4, r[0]);
        char name[16];
        names_ok = LqNetworkPlayerName(name, 2) == 1 && std::strcmp(name, "Third") == 0;
    },
        [&] {
            client_join("Second");
            exchange_until_stop(3, 4, r[1]);
        },
        [&] {
            for (int i = 0; i < 300; i++)
                ipx_hub_yield();
            joined = client_join("Third");
            exchange_until_stop(3, 4, r[2]);
        }});
    EXPECT_EQ(joined, 1);
    EXPECT_TRUE(names_ok);
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(r[p].last_ret, 1) << p;
        for (int q = 0; q < 3; q++)
            EXPECT_EQ(r[p].last[q * SLOT], q + 1) << p << " sees " << q;
        EXPECT_EQ(std::memcmp(r[p].last, r[0].last, sizeof(r[0].last)), 0) << p;
    }
}

TEST_F(IpxHub, KnownOrSurplusLogOnChangesNothing)
{
    ipx_hub_reset(1, 1);
    u8 nodes[3][6];
    for (int i = 0; i < 3; i++)
        fx_ipx_node(nodes[i], 127, 0, 0, 9, (u16)(30000 + i));
    s32 after_known = 0, after_full = 0, lone_full = 0;
    ipx_hub_run({[&] {
        ASSERT_EQ(host_create("ALPHA", 2), 1);
        FxIpxHeader h{GAME, "ALPHA", "Joiner", nodes[1], 0, IPXT_LOGON, 0, 0};
        FxBytes logon = fx_ipx_header(h);
        ipx_hub_inject(0, logon.data(), (u32)logon.size(), nodes[1]);
        ipx_hub_inject(0, logon.data(), (u32)logon.size(), nodes[1]);
        LqNetworkUpdate();
        after_known = LqNetworkSessionNumberPlayers();
        h.node = nodes[2];
        FxBytes third = fx_ipx_header(h);
        ipx_add_new_player((const QuorvelHeader *)third.data());
        after_full = LqNetworkSessionNumberPlayers();
        // A lone host whose maximum is 1 takes nobody.
        ipx_stop_network(0);
        NetworkSession s{};
        std::strcpy(s.Name, "BETA");
        s.MaxPlayers = 1;
        char player[] = "Host";
        ASSERT_EQ(LqNetworkSessionCreate(&s, player), 1);
        h.session = "BETA";
        FxBytes beta = fx_ipx_header(h);
        ipx_hub_inject(0, beta.data(), (u32)beta.size(), nodes[2]);
        LqNetworkUpdate();
        lone_full = LqNetworkSessionNumberPlayers();
    }});
    EXPECT_EQ(after_known, 2);
    EXPECT_EQ(after_full, 2);
    EXPECT_EQ(lone_full, 1);
}

// A log-on that arrives while the session is shut to players (a mission is
// on) is not kept: the session opened again does not take that player. One
// that arrives while it is open is taken (and, never answering, dropped).
TEST_F(IpxHub, LogOnDuringAMissionIsNotKeptForLater)
{
    ipx_hub_reset(2, 1);
    u8 late[6];
    fx_ipx_node(late, 127, 0, 0, 9, 30001);
    FxIpxHeader h{GAME, "ALPHA", "Late", late, 0, IPXT_LOGON, 0, 0};
    const FxBytes logon = fx_ipx_header(h);
    const char *const taken = "Player \"Late\" logged on";
    const size_t mark = log_mark();
    std::string reopened_log;
    s32 reopened = -1;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        Rounds r;
        exchange_until_stop(2, 1, r);
        u8 buf[8 * SLOT] = {1};
        LqNetworkShutDownListeners();
        ipx_hub_inject(0, logon.data(), (u32)logon.size(), late);
        LqNetworkExchange(buf, SLOT);
        LqNetworkOpenUpListeners();
        LqNetworkExchange(buf, SLOT);
        reopened = LqNetworkSessionNumberPlayers();
        reopened_log = log_since(mark);
        LqNetworkSetTimeoutSec(1);
        ipx_hub_inject(0, logon.data(), (u32)logon.size(), late);
        LqNetworkExchange(buf, SLOT);
    },
        [&] {
            client_join("Client");
            Rounds r;
            exchange_until_stop(2, 1, r);
            for (int i = 0; i < 3; i++) {
                u8 buf[8 * SLOT] = {};
                LqNetworkExchange(buf, SLOT);
            }
        }});
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(reopened_log.find(taken), std::string::npos) << reopened_log;
    EXPECT_EQ(reopened_log.find("timed out"), std::string::npos) << reopened_log;
    EXPECT_NE(log_since(mark).find(taken), std::string::npos) << log_since(mark);
}

TEST_F(IpxHub, OnePlayerExchangeMakesNoDriverCall)
{
    ipx_hub_reset(1, 1);
    s32 ret = 0;
    u32 calls = 99;
    ipx_hub_run({[&] {
        ASSERT_EQ(host_create("ALPHA", 8), 1);
        u8 buf[8 * SLOT] = {1};
        const u32 before = net_ctx->Ipx.DriverCalls;
        ret = LqNetworkExchange(buf, SLOT);
        calls = net_ctx->Ipx.DriverCalls - before;
    }});
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(calls, 0u);
}

// A client that falls silent is dropped when the time-out passes; the
// announcements of the burst tell the other client, whose exchange then
// reports the loss too.
TEST_F(IpxHub, SilentClientIsDroppedWithTheBurst)
{
    ipx_hub_reset(3, 2);
    s32 host_ret = 0, client_ret = 0, host_players = 0, client_players = 0;
    u32 host_sent_before = 0, host_sent_after = 0;
    const size_t mark = log_mark();
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(3);
        Rounds r;
        exchange_until_stop(3, 2, r);
        u8 buf[8 * SLOT] = {1};
        host_sent_before = ipx_hub_broadcast_commands(0);
        host_ret = LqNetworkExchange(buf, SLOT);
        host_sent_after = ipx_hub_broadcast_commands(0);
        host_players = LqNetworkSessionNumberPlayers();
    },
        [&] {
            client_join("Second");
            Rounds r;
            exchange_until_stop(3, 2, r);
            u8 buf[8 * SLOT] = {};
            buf[SLOT] = 2;
            client_ret = LqNetworkExchange(buf, SLOT);
            client_players = LqNetworkSessionNumberPlayers();
        },
        [&] {
            for (int i = 0; i < 700; i++)
                ipx_hub_yield();
            client_join("Third");
            Rounds r;
            exchange_until_stop(3, 2, r);
            ipx_hub_cut(2, true);
        }});
    EXPECT_EQ(host_ret, -1);
    EXPECT_EQ(client_ret, -1);
    EXPECT_EQ(host_players, 2);
    EXPECT_EQ(client_players, 2);
    // Command 3 goes out at most every 10 ms for the 2 seconds.
    EXPECT_GE(host_sent_after - host_sent_before, 150u);
    EXPECT_LE(host_sent_after - host_sent_before, 215u);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_exchange_packets: Player 2 timed out, dropped"), std::string::npos);
}

TEST_F(IpxHub, ClientWithoutItsHostGetsHostLost)
{
    ipx_hub_reset(2, 1);
    s32 ret = 0;
    s64 waited = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        Rounds r;
        exchange_until_stop(2, 1, r);
    },
        [&] {
            client_join("Client");
            Rounds r;
            exchange_until_stop(2, 1, r);
            u8 buf[8 * SLOT] = {};
            const s64 start = ipx_hub_clock_ms();
            ret = LqNetworkExchange(buf, SLOT);
            waited = ipx_hub_clock_ms() - start;
        }});
    EXPECT_EQ(ret, -8);
    // The join's time-out of 50 seconds and 8 more.
    EXPECT_GE(waited, 58000);
    EXPECT_LE(waited, 58100);
}

// Without a time-out (-1) the client's limit must not wrap to 8 seconds.
TEST_F(IpxHub, ClientWithoutTimeOutWaitsForALateHost)
{
    ipx_hub_reset(2, 5);
    s32 ret = 0;
    s64 waited = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        Rounds r;
        exchange_until_stop(2, 1, r);
        const s64 until = ipx_hub_clock_ms() + 20000;
        while (ipx_hub_clock_ms() < until)
            ipx_hub_yield();
        u8 buf[8 * SLOT] = {1};
        LqNetworkExchange(buf, SLOT);
    },
        [&] {
            client_join("Client");
            Rounds r;
            exchange_until_stop(2, 1, r);
            net_ctx->TimeoutTicks = -1;
            u8 buf[8 * SLOT] = {};
            const s64 start = ipx_hub_clock_ms();
            ret = LqNetworkExchange(buf, SLOT);
            waited = ipx_hub_clock_ms() - start;
        }});
    EXPECT_EQ(ret, 1);
    EXPECT_GE(waited, 19000);
}

// The host says farewell and goes; the clients lose it, remove it, and the
// first player left hosts their exchanges.
TEST_F(IpxHub, WhenTheHostLeavesTheNextPlayerHosts)
{
    ipx_hub_reset(3, 2);
    s32 lost[3] = {}, hosts[3] = {-1, -1, -1};
    Rounds after[3];
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(3);
        Rounds r;
        exchange_until_stop(3, 1, r);
        LqNetworkSessionStop(0);
    },
        [&] {
            client_join("Second");
            Rounds r;
            exchange_until_stop(3, 1, r);
            LqNetworkSetTimeoutSec(2);
            u8 buf[8 * SLOT] = {};
            lost[1] = LqNetworkExchange(buf, SLOT);
            LqNetworkSessionStop(0);
            hosts[1] = LqNetworkHostPlayerNumber();
            exchange_until_stop(2, 2, after[1]);
        },
        [&] {
            for (int i = 0; i < 700; i++)
                ipx_hub_yield();
            client_join("Third");
            Rounds r;
            exchange_until_stop(3, 1, r);
            LqNetworkSetTimeoutSec(2);
            u8 buf[8 * SLOT] = {};
            lost[2] = LqNetworkExchange(buf, SLOT);
            LqNetworkSessionStop(0);
            hosts[2] = LqNetworkHostPlayerNumber();
            exchange_until_stop(2, 2, after[2]);
        }});
    for (int p = 1; p < 3; p++) {
        EXPECT_EQ(lost[p], -8) << p;
        EXPECT_EQ(hosts[p], 1) << p;
        EXPECT_EQ(after[p].failed, 0) << p;
        EXPECT_EQ(after[p].last[SLOT], 2) << p;
        EXPECT_EQ(after[p].last[2 * SLOT], 3) << p;
    }
}

// Window turns asked of the waiting machine; the window asks to close at
// the given turn.
static int window_turns;
static int window_closes_at;
static s32 window_turn()
{
    return ++window_turns < window_closes_at ? 1 : 0;
}

// The other machine falls silent: the waiting one (the host for its client,
// the client for its host) keeps its window serviced between its short
// waits, and a close request ends the exchange at once with -7, before any
// time-out, with nobody dropped.
TEST_F(IpxHub, WaitingExchangeServicesTheWindowAndEndsOnAClose)
{
    struct Case {
        bool host_waits;
        const char *line;
    };
    const Case cases[] = {
        {true, "KRVN: ipx_exchange_packets: Window closed while waiting for players"},
        {false, "KRVN: ipx_exchange_packets: Window closed while waiting for the host"},
    };
    for (const Case &c : cases) {
        ipx_hub_reset(2, 1);
        window_turns = 0;
        window_closes_at = 50;
        s32 ret = 0, players = 0;
        s64 waited = 0;
        const size_t mark = log_mark();
        const int waiter = c.host_waits ? 0 : 1;
        auto wait_alone = [&](int me) {
            Rounds r;
            exchange_until_stop(2, 1, r);
            if (me != waiter) {
                ipx_hub_cut(me, true);
                return;
            }
            net_ctx->ServiceWindow = window_turn;
            u8 buf[8 * SLOT] = {};
            buf[me * SLOT] = (u8)(me + 1);
            const s64 start = ipx_hub_clock_ms();
            ret = LqNetworkExchange(buf, SLOT);
            waited = ipx_hub_clock_ms() - start;
            players = LqNetworkSessionNumberPlayers();
        };
        ipx_hub_run({[&] {
            host_create("ALPHA", 8);
            host_wait_players(2);
            wait_alone(0);
        },
            [&] {
                client_join("Client");
                wait_alone(1);
            }});
        EXPECT_EQ(ret, -7) << c.line;
        EXPECT_EQ(window_turns, 50) << c.line;
        EXPECT_EQ(players, 2) << c.line;
        EXPECT_LT(waited, 1000) << c.line;
        const std::string log = log_since(mark);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
        EXPECT_EQ(log.find("No answer from host"), std::string::npos) << log;
    }
}

TEST_F(IpxHub, ExchangeSizeAboveSixtyOneIsRefused)
{
    ipx_hub_reset(1, 1);
    s32 ret61 = 0, ret62 = 0;
    const size_t mark = log_mark();
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        static u8 buf[8 * 62];
        ret61 = LqNetworkExchange(buf, 61);
        ret62 = LqNetworkExchange(buf, 62);
    }});
    EXPECT_EQ(ret61, 1);
    EXPECT_EQ(ret62, -1);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_exchange_packets: Exchange size 62 out of range 0 to 61"),
        std::string::npos);
}

TEST_F(IpxHub, StopRefusesPlayerEightAndAbove)
{
    ipx_hub_reset(1, 1);
    s32 ret = 0;
    u32 counts_before = 0, counts_after = 1;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        net_ctx->Ipx.GotPlayerSendPacketCount[0] = 7;
        counts_before = net_ctx->Ipx.GotPlayerSendPacketCount[0];
        ret = ipx_stop_network(8);
        counts_after = net_ctx->Ipx.GotPlayerSendPacketCount[0];
    }});
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(counts_after, counts_before);
}

// The malformed announcements, fed to a machine that lists sessions: only
// the well-formed ones are listed, with clamped counts and terminated names.
TEST_F(IpxHub, ListingRefusesMalformedAnnouncements)
{
    struct Case {
        FxIpxBadKind kind;
        s32 listed;
    };
    const Case cases[] = {
        {FX_IPX_SHORT_ANNOUNCEMENT, 0},
        {FX_IPX_WRONG_MAGIC, 0},
        {FX_IPX_SENDER_9, 0},
        {FX_IPX_ENTRY_OF_OTHER_NODE, 0},
        {FX_IPX_COUNT_200, 1},
        {FX_IPX_NAMES_WITHOUT_NUL, 1},
    };
    for (const Case &c : cases) {
        ipx_hub_reset(1, 1);
        NetworkSession list[1];
        std::memset(list, 0x55, sizeof(list));
        s32 n = -1;
        ipx_hub_run({[&] {
            ASSERT_EQ(ipx_hub_start(GAME), 1);
            u8 host[6], client[6];
            fx_ipx_node(host, 127, 0, 0, 7, 21000);
            fx_ipx_node(client, 127, 0, 0, 8, 21001);
            FxBytes pkt = fx_ipx_bad_packet(c.kind, GAME, "ALPHA", host, client, SLOT);
            ipx_hub_inject(0, pkt.data(), (u32)pkt.size(), host);
            n = LqNetworkSessionList(list, 1);
        }});
        EXPECT_EQ(n, c.listed) << fx_ipx_bad_name(c.kind);
        if (n == 1) {
            EXPECT_LE(list[0].NumPlayers, 8) << fx_ipx_bad_name(c.kind);
            EXPECT_LT(std::strlen(list[0].Name), sizeof(list[0].Name)) << fx_ipx_bad_name(c.kind);
            EXPECT_LT(std::strlen(list[0].Players[0].Name), sizeof(list[0].Players[0].Name));
            EXPECT_LT(std::strlen(list[0].Players[1].Name), sizeof(list[0].Players[1].Name));
        }
    }
}

// While the host collects, exchange data with a bad sender byte, from a node
// other than the sender's entry, or of the wrong size never fills a slot;
// the guard bands around the buffer stay as they were.
TEST_F(IpxHub, HostCollectionRefusesBadSendersAndSizes)
{
    ipx_hub_reset(2, 1);
    struct Guarded {
        u8 before[64];
        u8 buf[8 * SLOT];
        u8 after[64];
    };
    static Guarded g;
    s32 ret = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        std::memset(&g, 0xEE, sizeof(g));
        std::memset(g.buf, 0, sizeof(g.buf));
        g.buf[0] = 1;
        u8 client[6], stranger[6];
        ipx_hub_node(1, client);
        fx_ipx_node(stranger, 127, 0, 0, 9, 25000);
        const s32 seq = net_ctx->Ipx.Player.Header.Sequence + 1;
        // Sender 9, at the client's node.
        FxIpxHeader h{GAME, "ALPHA", "Client", client, seq, IPXT_EXCHANGE, 9, 2};
        FxBytes bad9 = fx_ipx_exchange(h, SLOT, 0x99);
        // Sender 1 from another node.
        h.sender = 1;
        h.node = stranger;
        FxBytes foreign = fx_ipx_exchange(h, SLOT, 0x77);
        // The client's node, one byte too long.
        h.node = client;
        FxBytes longer = fx_ipx_exchange(h, SLOT + 1, 0x66);
        ipx_hub_inject(0, bad9.data(), (u32)bad9.size(), client);
        ipx_hub_inject(0, foreign.data(), (u32)foreign.size(), stranger);
        ipx_hub_inject(0, longer.data(), (u32)longer.size(), client);
        ret = LqNetworkExchange(g.buf, SLOT);
    },
        [&] {
            client_join("Client");
            // The client stays silent: the host waits out its time-out.
        }});
    EXPECT_EQ(ret, -1);
    for (u8 b : g.before)
        EXPECT_EQ(b, 0xEE);
    for (u8 b : g.after)
        EXPECT_EQ(b, 0xEE);
    for (int i = SLOT; i < 8 * SLOT; i++)
        ASSERT_EQ(g.buf[i], 0) << i;
}

// A client takes player lists only from its host and its join only from the
// host it asked for.
TEST_F(IpxHub, ClientTakesListsOnlyFromItsHost)
{
    ipx_hub_reset(3, 1);
    s32 join_ret = 0, entries_after = 0, count_after = 0;
    most_entries = most_players = 0;
    ipx_hub_run({[&] {
        host_create("ALPHA", 8);
        host_wait_players(2);
        Rounds r;
        exchange_until_stop(2, 2, r);
    },
        [&] {
            client_join("Client");
            // Another machine claims to host "ALPHA" and lists us with 200 players.
            u8 own[6], fake[6];
            ipx_hub_node(1, own);
            ipx_hub_node(2, fake);
            const u8 *nodes[8] = {fake, own, fake, fake, fake, fake, fake, fake};
            FxIpxHeader h{GAME, "ALPHA", "Fake", fake, net_ctx->Ipx.Player.Header.Sequence, IPXT_ANNOUNCE, 0, 8};
            FxBytes ann = fx_ipx_announcement(h, nodes, nullptr, 200, 200);
            ipx_hub_inject(1, ann.data(), (u32)ann.size(), fake);
            // The most entries and players seen while the exchanges wait:
            // the host's own announcements would set them right again.
            LqNetworkSetSessionExchangeFunction([]() -> s32 {
                u8 flags[8];
                ASM_net_unkn_func_12(flags);
                s32 n = 0;
                for (u8 f : flags)
                    n += f;
                most_entries = std::max(most_entries, n);
                most_players = std::max(most_players, LqNetworkSessionNumberPlayers());
                return 0;
            });
            Rounds r;
            exchange_until_stop(2, 2, r);
            LqNetworkSetSessionExchangeFunction(nullptr);
            entries_after = most_entries;
            count_after = most_players;
        },
        [&] {
            ASSERT_EQ(ipx_hub_start(GAME), 1);
            // Asks to join a host at node 0 while another machine answers.
            u8 host[6], own[6], fake[6];
            ipx_hub_node(0, host);
            ipx_hub_node(2, own);
            fx_ipx_node(fake, 127, 0, 0, 9, 26000);
            const u8 *nodes[8] = {fake, own};
            FxIpxHeader h{GAME, "GAMMA", "Fake", fake, 0, IPXT_ANNOUNCE, 0, 2};
            FxBytes ann = fx_ipx_announcement(h, nodes, nullptr, 2, 8);
            ipx_hub_inject(2, ann.data(), (u32)ann.size(), fake);
            NetworkSession s{};
            std::strcpy(s.Name, "GAMMA");
            std::memcpy(s.HostNode, host, 6);
            char player[] = "Third";
            join_ret = LqNetworkSessionJoin(&s, player);
        }});
    EXPECT_EQ(join_ret, -1);
    EXPECT_EQ(entries_after, 2);
    EXPECT_EQ(count_after, 2);
}

// --- Data to one player.

namespace {

using DirectSend = s32 (*)(s32, const void *, s32);
using DirectReceive = s32 (*)(s32, void *, s32);

// Host and client of one session, each running its body once both are in
// and have exchanged once.
void direct_session(const std::function<void()> &host, const std::function<void()> &client)
{
    ipx_hub_reset(2, 1);
    ipx_hub_run({[&] {
        ASSERT_EQ(host_create("ALPHA", 8), 1);
        host_wait_players(2);
        Rounds r;
        exchange_until_stop(2, 1, r);
        ASSERT_EQ(r.failed, 0);
        host();
    },
        [&] {
            ASSERT_EQ(client_join("Client"), 1);
            Rounds r;
            exchange_until_stop(2, 1, r);
            ASSERT_EQ(r.failed, 0);
            client();
        }});
}

// A datagram from the client (player 1) as it would send it to the host.
FxBytes client_datagram(s32 sequence, u32 len, u8 fill, u16 game = GAME)
{
    u8 node[6];
    ipx_hub_node(1, node);
    const FxIpxHeader h{game, "ALPHA", "Client", node, sequence, IPXT_DATA, 1, 2};
    return fx_ipx_exchange(h, len, fill);
}

// A receive that does not wait, tried until something is there.
s32 receive_polled(s32 plyr, void *buf, s32 size)
{
    for (int i = 0; i < 2000; i++) {
        const s32 ret = LqNetworkReceiveNoWait(plyr, buf, size);
        if (ret != 0)
            return ret;
        net_ctx->Multitask();
    }
    return 0;
}

s32 callback_aborts() { return -7; }

} // namespace

// Every service but IPX answers -1 to the six operations and changes
// nothing, even with an IPX session open beneath.
TEST_F(IpxHub, DirectOperationsAnswerMinusOneForEveryOtherService)
{
    struct Op {
        const char *name;
        s32 (*call)(s32 plyr, u8 *buf, s32 size);
    };
    static const Op ops[] = {
        {"LqNetworkSend", [](s32 p, u8 *b, s32 n) { return LqNetworkSend(p, b, n); }},
        {"LqNetworkReceive", [](s32 p, u8 *b, s32 n) { return LqNetworkReceive(p, b, n); }},
        {"LqNetworkMessageSend", [](s32 p, u8 *b, s32 n) { return LqNetworkMessageSend(p, b, n); }},
        {"LqNetworkMessageReceive", [](s32 p, u8 *b, s32 n) { return LqNetworkMessageReceive(p, b, n); }},
        {"LqNetworkSendNoWait", [](s32 p, u8 *b, s32 n) { return LqNetworkSendNoWait(p, b, n); }},
        {"LqNetworkReceiveNoWait", [](s32 p, u8 *b, s32 n) { return LqNetworkReceiveNoWait(p, b, n); }},
    };
    static const u16 types[] = {NetSvc_NONE, 2, 3, 4, 5, NetSvc_CABLE, 7, 0xFFFF};
    std::string failures;
    s32 ipx_send = 0;
    direct_session(
        [&] {
            static NetContext before;
            for (u16 type : types) {
                for (const Op &op : ops) {
                    // A datagram from the client waits: a receive taking it
                    // would change the counts.
                    const FxBytes d = client_datagram(1, 4, 0x55);
                    u8 node[6];
                    ipx_hub_node(1, node);
                    ipx_hub_inject(0, d.data(), (u32)d.size(), node);
                    net_ctx->Service.Type = type;
                    before = *net_ctx;
                    const u32 sent = ipx_hub_sent(0);
                    u8 buf[16];
                    std::memset(buf, 0xC3, sizeof(buf));
                    const s32 ret = op.call(1, buf, sizeof(buf));
                    const bool same = std::memcmp(&before, net_ctx, sizeof(before)) == 0;
                    if (ret != -1 || !same || ipx_hub_sent(0) != sent || buf[0] != 0xC3)
                        failures += std::string(op.name) + " type " + std::to_string(type) + " gave "
                            + std::to_string(ret) + (same ? "" : ", state changed") + "\n";
                    std::memset(net_ctx->Ipx.Block->RecvFlags, 0, sizeof(net_ctx->Ipx.Block->RecvFlags));
                }
            }
            net_ctx->Service.Type = NetSvc_IPX;
            const u8 data[4] = {1, 2, 3, 4};
            ipx_send = LqNetworkSendNoWait(1, data, sizeof(data));
        },
        [] {});
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ipx_send, 1);
}

// The client sends, the host answers, through each pair of operations; the
// largest datagram fills a slot.
TEST_F(IpxHub, DirectDataMakesARoundTripBetweenTwoMachines)
{
    struct Pair {
        DirectSend send;
        DirectReceive receive;
        s32 size;
    };
    static const Pair pairs[] = {
        {LqNetworkSend, LqNetworkReceive, 16},
        {LqNetworkMessageSend, LqNetworkMessageReceive, IPX_DIRECT_DATA_MAX},
        {LqNetworkSendNoWait, receive_polled, 1},
    };
    constexpr int N = sizeof(pairs) / sizeof(pairs[0]);
    struct Side {
        s32 sent[N] = {};
        s32 got[N] = {};
        u8 data[N][IPX_DIRECT_DATA_MAX] = {};
        u32 send_count = 0;
        u32 got_count = 0;
    };
    static Side side[2];
    side[0] = Side{};
    side[1] = Side{};
    direct_session(
        [&] {
            for (int i = 0; i < N; i++) {
                side[0].got[i] = pairs[i].receive(1, side[0].data[i], IPX_DIRECT_DATA_MAX);
                u8 reply[IPX_DIRECT_DATA_MAX];
                for (s32 k = 0; k < pairs[i].size; k++)
                    reply[k] = (u8)(side[0].data[i][k] ^ 0xFF);
                side[0].sent[i] = pairs[i].send(1, reply, pairs[i].size);
            }
            side[0].send_count = net_ctx->Ipx.SendPacketCount[1][0];
            side[0].got_count = net_ctx->Ipx.GotPlayerSendPacketCount[1];
        },
        [&] {
            for (int i = 0; i < N; i++) {
                u8 out[IPX_DIRECT_DATA_MAX];
                for (s32 k = 0; k < pairs[i].size; k++)
                    out[k] = (u8)(i * 40 + k);
                side[1].sent[i] = pairs[i].send(0, out, pairs[i].size);
                side[1].got[i] = pairs[i].receive(0, side[1].data[i], IPX_DIRECT_DATA_MAX);
            }
            side[1].send_count = net_ctx->Ipx.SendPacketCount[0][1];
            side[1].got_count = net_ctx->Ipx.GotPlayerSendPacketCount[0];
        });
    for (int i = 0; i < N; i++) {
        for (int m = 0; m < 2; m++) {
            EXPECT_EQ(side[m].sent[i], 1) << "pair " << i << " machine " << m;
            EXPECT_EQ(side[m].got[i], 1) << "pair " << i << " machine " << m;
        }
        for (s32 k = 0; k < pairs[i].size; k++) {
            ASSERT_EQ(side[0].data[i][k], (u8)(i * 40 + k)) << "pair " << i << " byte " << k;
            ASSERT_EQ(side[1].data[i][k], (u8)((i * 40 + k) ^ 0xFF)) << "pair " << i << " byte " << k;
        }
        // Nothing beyond the datagram is written.
        if (pairs[i].size < IPX_DIRECT_DATA_MAX) {
            EXPECT_EQ(side[0].data[i][pairs[i].size], 0) << "pair " << i;
        }
    }
    for (int m = 0; m < 2; m++) {
        EXPECT_EQ(side[m].send_count, (u32)N) << m;
        EXPECT_EQ(side[m].got_count, (u32)N) << m;
    }
}

// A receive that does not wait finds nothing in an empty block nor in a
// datagram of another game, then takes the client's.
TEST_F(IpxHub, ReceiveNoWaitWithNothingThereGivesZero)
{
    s32 empty = -5, foreign = -5, taken = -5;
    u8 buf[8];
    u8 after_foreign[8];
    u32 got_before = 99;
    direct_session(
        [&] {
            std::memset(buf, 0xC3, sizeof(buf));
            empty = LqNetworkReceiveNoWait(1, buf, sizeof(buf));
            u8 node[6];
            ipx_hub_node(1, node);
            const FxBytes other = client_datagram(1, 8, 0x44, GAME + 1);
            ipx_hub_inject(0, other.data(), (u32)other.size(), node);
            foreign = LqNetworkReceiveNoWait(1, buf, sizeof(buf));
            std::memcpy(after_foreign, buf, sizeof(buf));
            got_before = net_ctx->Ipx.GotPlayerSendPacketCount[1];
            const FxBytes mine = client_datagram(1, 8, 0x66);
            ipx_hub_inject(0, mine.data(), (u32)mine.size(), node);
            taken = LqNetworkReceiveNoWait(1, buf, sizeof(buf));
        },
        [] {});
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(got_before, 0u);
    for (u8 b : after_foreign)
        EXPECT_EQ(b, 0xC3);
    EXPECT_EQ(taken, 1);
    for (u8 b : buf)
        EXPECT_EQ(b, 0x66);
}

// Datagrams the client sent are lost on the way, then it waits for the
// host's answer: the waiting host asks for its last datagram again and the
// client sends it once more. After a loss longer than the counts may skip
// that datagram is refused as counted too far ahead, and taken when it comes
// again on the host's request, so the round trip ends on both sides.
TEST_F(IpxHub, LostDatagramComesBackOnARequest)
{
    struct Case {
        const char *what;
        u32 lost;  // the client's first datagrams lost on the way
        u32 sent;
    };
    static const Case cases[] = {
        {"its only datagram lost", 1, 1},
        {"a long loss, the last one arrives", IPX_DIRECT_AHEAD_MAX, IPX_DIRECT_AHEAD_MAX + 1},
        {"a long loss, the last one lost too", IPX_DIRECT_AHEAD_MAX + 1, IPX_DIRECT_AHEAD_MAX + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s32 host_ret = 0, client_ret = 0;
        u8 host_buf[8] = {};
        u8 client_buf[8] = {};
        u32 host_got = 0;
        const size_t mark = log_mark();
        direct_session(
            [&] {
                LqNetworkSetTimeoutSec(5);
                host_ret = LqNetworkReceive(1, host_buf, sizeof(host_buf));
                host_got = net_ctx->Ipx.GotPlayerSendPacketCount[1];
                const u8 ack[3] = {'A', 'C', 'K'};
                LqNetworkSend(1, ack, sizeof(ack));
            },
            [&] {
                LqNetworkSetTimeoutSec(5);
                ipx_hub_drop_next(1, c.lost);
                for (u32 i = 1; i <= c.sent; i++) {
                    const u8 data[8] = {'S', 'E', 'N', 'T', (u8)(i >> 24), (u8)(i >> 16), (u8)(i >> 8), (u8)i};
                    ASSERT_EQ(LqNetworkSend(0, data, sizeof(data)), 1);
                }
                client_ret = LqNetworkReceive(0, client_buf, sizeof(client_buf));
            });
        const std::string log = log_since(mark);
        ASSERT_EQ(host_ret, 1) << log;
        const u32 taken = ((u32)host_buf[4] << 24) | ((u32)host_buf[5] << 16) | ((u32)host_buf[6] << 8) | host_buf[7];
        EXPECT_EQ(std::string((const char *)host_buf, 4), "SENT");
        EXPECT_EQ(taken, c.sent);
        EXPECT_EQ(host_got, c.sent);
        EXPECT_EQ(client_ret, 1);
        EXPECT_EQ(std::string((const char *)client_buf, 3), "ACK");
        if (c.sent == 1) {
            EXPECT_EQ(log.find("lost"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("data counted too far ahead of the last taken"), std::string::npos) << log;
            EXPECT_NE(log.find("KRVN: ipx_direct_receive: " + std::to_string(c.sent - 1) + " datagrams from player 1 "
                "lost"), std::string::npos) << log;
        }
    }
}

// Datagrams are taken in the order sent whatever slots they lie in; second
// copies are dropped; a gap is logged; another player's datagram waits for
// its own receive.
TEST_F(IpxHub, DatagramsAreTakenInTheOrderSent)
{
    std::vector<s32> rets;
    std::vector<u8> firsts;
    u32 got = 0;
    const size_t mark = log_mark();
    direct_session(
        [&] {
            u8 client[6], third[6];
            ipx_hub_node(1, client);
            ipx_hub_node(2, third);
            // A third player the host knows, whose machine stays silent.
            IPXPlayerEntry &e = net_ctx->Ipx.Player.Entries[2];
            std::memset(&e, 0, sizeof(e));
            std::memcpy(e.Node, third, sizeof(e.Node));
            e.InUse = 1;
            const FxIpxHeader h3{GAME, "ALPHA", "Third", third, 1, IPXT_DATA, 2, 3};
            const FxBytes from3 = fx_ipx_exchange(h3, 4, 0x33);
            const FxBytes d2 = client_datagram(2, 4, 0xB2);
            const FxBytes d1 = client_datagram(1, 4, 0xB1);
            ipx_hub_inject(0, from3.data(), (u32)from3.size(), third);
            ipx_hub_inject(0, d2.data(), (u32)d2.size(), client);
            ipx_hub_inject(0, d1.data(), (u32)d1.size(), client);
            auto take = [&](s32 plyr) {
                u8 buf[4] = {};
                rets.push_back(LqNetworkReceiveNoWait(plyr, buf, sizeof(buf)));
                firsts.push_back(buf[0]);
            };
            take(1);
            take(1);
            ipx_hub_inject(0, d1.data(), (u32)d1.size(), client);
            take(1);
            const FxBytes d5 = client_datagram(5, 4, 0xB5);
            ipx_hub_inject(0, d5.data(), (u32)d5.size(), client);
            take(1);
            take(2);
            got = net_ctx->Ipx.GotPlayerSendPacketCount[1];
        },
        [] {});
    EXPECT_EQ(rets, (std::vector<s32>{1, 1, 0, 1, 1}));
    EXPECT_EQ(firsts, (std::vector<u8>{0xB1, 0xB2, 0, 0xB5, 0x33}));
    EXPECT_EQ(got, 5u);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_direct_receive: 2 datagrams from player 1 lost"), std::string::npos);
}

// A player who takes the entry of one who left is not sent the datagram
// kept for the one who left.
TEST_F(IpxHub, ReSendRequestOfANewcomerInALeaversEntryIsNotAnswered)
{
    s32 sent = 0;
    u32 datagrams = 99;
    direct_session(
        [&] {
            const u8 data[4] = {9, 9, 9, 9};
            sent = LqNetworkSend(1, data, sizeof(data));
            ipx_stop_network(1);
            // The newcomer logs on at another node and gets entry 1.
            u8 node[6];
            ipx_hub_node(2, node);
            QuorvelHeader logon{};
            std::memcpy(logon.Node, node, sizeof(node));
            std::strcpy(logon.PlayerName, "Newcomer");
            net_ctx->Ipx.Player.MaxPlayers = 8;
            ipx_add_new_player(&logon);
            const FxIpxHeader h{GAME, "ALPHA", "Newcomer", node, 0, IPXT_RESEND, 1, 2};
            const FxBytes ask = fx_ipx_header(h);
            ipx_hub_inject(0, ask.data(), (u32)ask.size(), node);
            const u32 before = ipx_hub_sent(0);
            u8 buf[4];
            LqNetworkReceiveNoWait(1, buf, sizeof(buf));
            datagrams = ipx_hub_sent(0) - before;
        },
        [] {});
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(datagrams, 0u);
}

// Data beyond a slot is not sent; a datagram longer than the buffer is
// refused, and the next one is taken as usual.
TEST_F(IpxHub, DirectDataThatDoesNotFitIsRefused)
{
    s32 too_long = 0, refused = 0, next = 0;
    u32 sent_before = 0, sent_after = 0, count_after = 99;
    u8 small[39];
    u8 fits[40];
    const size_t mark = log_mark();
    direct_session(
        [&] {
            static u8 big[IPX_DIRECT_DATA_MAX + 1];
            sent_before = ipx_hub_sent(0);
            too_long = LqNetworkSend(1, big, sizeof(big));
            sent_after = ipx_hub_sent(0);
            count_after = net_ctx->Ipx.SendPacketCount[1][0];
            std::memset(small, 0xC3, sizeof(small));
            refused = LqNetworkReceive(1, small, sizeof(small));
            next = LqNetworkReceive(1, fits, sizeof(fits));
        },
        [&] {
            u8 data[40];
            std::memset(data, 0x40, sizeof(data));
            LqNetworkSend(0, data, sizeof(data));
            std::memset(data, 0x41, sizeof(data));
            LqNetworkSend(0, data, sizeof(data));
        });
    EXPECT_EQ(too_long, -1);
    EXPECT_EQ(sent_after, sent_before);
    EXPECT_EQ(count_after, 0u);
    EXPECT_EQ(refused, -1);
    for (u8 b : small)
        EXPECT_EQ(b, 0xC3);
    EXPECT_EQ(next, 1);
    for (u8 b : fits)
        EXPECT_EQ(b, 0x41);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: ipx_direct_send: Data of 496 bytes for player 1, at most 495"), std::string::npos);
    EXPECT_NE(log.find("KRVN: ipx_direct_receive: Datagram of 40 bytes from player 1 does not fit 39 bytes"),
        std::string::npos);
    EXPECT_EQ(log.find("lost"), std::string::npos);
}

// Without a block, a session or a player of it there is nothing to send to
// or receive from.
TEST_F(IpxHub, DirectOperationsRefuseWhatTheSessionLacks)
{
    struct Case {
        s32 plyr;
        int stage;  // 0 no block, 1 no session, 2 a session of one
        const char *log;
    };
    static const Case cases[] = {
        {1, 0, "Called before IPX initialization"},
        {1, 1, "Called without active session"},
        {8, 2, "Player 8 out of range"},
        {-1, 2, "Player -1 out of range"},
        {0, 2, "Player 0 not in the session"},
        {1, 2, "Player 1 not in the session"},
    };
    ipx_hub_reset(1, 1);
    std::string failures;
    ipx_hub_run({[&] {
        NetContext *hub = net_ctx;
        static NetContext bare;
        net_context_init(&bare, nullptr);
        bare.Service.Type = NetSvc_IPX;
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        for (int stage = 0; stage < 3; stage++) {
            if (stage == 2) {
                NetworkSession s{};
                std::strcpy(s.Name, "ALPHA");
                s.MaxPlayers = 8;
                char player[] = "Host";
                ASSERT_EQ(LqNetworkSessionCreate(&s, player), 1);
            }
            for (const Case &c : cases) {
                if (c.stage != stage)
                    continue;
                net_ctx = stage == 0 ? &bare : hub;
                for (int op = 0; op < 3; op++) {
                    u8 buf[4] = {};
                    const size_t mark = log_mark();
                    const s32 ret = op == 0 ? LqNetworkSend(c.plyr, buf, 4)
                        : op == 1           ? LqNetworkReceive(c.plyr, buf, 4)
                                            : LqNetworkReceiveNoWait(c.plyr, buf, 4);
                    if (ret != -1 || log_since(mark).find(c.log) == std::string::npos)
                        failures += std::string(c.log) + " op " + std::to_string(op) + " gave " + std::to_string(ret)
                            + "\n";
                }
                net_ctx = hub;
            }
        }
    }});
    EXPECT_EQ(failures, "");
}

// A waiting receive ends with -1 at the time-out and with -7 when the
// exchange callback answers -7.
TEST_F(IpxHub, WaitingReceiveEndsOnTimeOutOrAbort)
{
    s32 timed_out = 0, aborted = 0;
    s64 waited_ms = 0;
    const size_t mark = log_mark();
    direct_session(
        [&] {
            u8 buf[4];
            LqNetworkSetTimeoutSec(2);
            const s64 start = ipx_hub_clock_ms();
            timed_out = LqNetworkReceive(1, buf, sizeof(buf));
            waited_ms = ipx_hub_clock_ms() - start;
            LqNetworkSetSessionExchangeFunction(callback_aborts);
            aborted = LqNetworkMessageReceive(1, buf, sizeof(buf));
            LqNetworkSetSessionExchangeFunction(nullptr);
        },
        [] {});
    EXPECT_EQ(timed_out, -1);
    EXPECT_GE(waited_ms, 2000);
    EXPECT_LT(waited_ms, 2200);
    EXPECT_EQ(aborted, -7);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: ipx_direct_receive: No data from player 1"), std::string::npos);
    EXPECT_NE(log.find("KRVN: ipx_direct_receive: Service callback error -7"), std::string::npos);
}

// Every receive slot full of datagrams from a player nobody reads does not
// keep another player's datagram out: the latest of them is dropped to make
// room, the others stay for their own receive.
TEST_F(IpxHub, DatagramsNobodyReadsDoNotStarveAnotherPlayer)
{
    std::atomic<bool> filled{false};
    s32 injected = 0, got_client = 0;
    u8 client_buf[4] = {};
    std::vector<u8> third_firsts;
    const size_t mark = log_mark();
    direct_session(
        [&] {
            u8 third[6];
            ipx_hub_node(2, third);
            // A third player the host knows, whose datagrams no one reads yet.
            IPXPlayerEntry &e = net_ctx->Ipx.Player.Entries[2];
            std::memset(&e, 0, sizeof(e));
            std::memcpy(e.Node, third, sizeof(e.Node));
            e.InUse = 1;
            std::memset(net_ctx->Ipx.Block->RecvFlags, 0, sizeof(net_ctx->Ipx.Block->RecvFlags));
            for (s32 seq = 1; seq < (s32)LQ_IPX_SLOTS; seq++) {
                const FxIpxHeader h3{GAME, "ALPHA", "Third", third, seq, IPXT_DATA, 2, 3};
                const FxBytes d = fx_ipx_exchange(h3, 4, (u8)seq);
                injected += ipx_hub_inject(0, d.data(), (u32)d.size(), third);
            }
            filled = true;
            LqNetworkSetTimeoutSec(5);
            got_client = LqNetworkReceive(1, client_buf, sizeof(client_buf));
            for (int i = 0; i < (int)LQ_IPX_SLOTS; i++) {
                u8 buf[4] = {};
                if (LqNetworkReceiveNoWait(2, buf, sizeof(buf)) != 1)
                    break;
                third_firsts.push_back(buf[0]);
            }
        },
        [&] {
            for (int i = 0; i < 100000 && !filled; i++)
                net_ctx->Multitask();
            const u8 data[4] = {'C', 'L', 'I', 'E'};
            LqNetworkSend(0, data, sizeof(data));
        });
    ASSERT_EQ(injected, (s32)LQ_IPX_SLOTS - 1);
    ASSERT_EQ(got_client, 1) << log_since(mark);
    EXPECT_EQ(std::string((const char *)client_buf, 4), "CLIE");
    // The first 28 in the order sent; the 29th made the room.
    std::vector<u8> expected;
    for (u8 seq = 1; seq < LQ_IPX_SLOTS - 1; seq++)
        expected.push_back(seq);
    EXPECT_EQ(third_firsts, expected);
    EXPECT_NE(log_since(mark).find("every receive slot holds data waiting for another receive"), std::string::npos);
}

// A datagram whose count cannot follow the last one taken is dropped and
// leaves the count alone, so the sender's next datagram is taken; after a
// loss longer than the counts allow, the second datagram is taken.
TEST_F(IpxHub, DatagramCountsThatCannotFollowAreDropped)
{
    struct Step {
        s32 seq;
        s32 ret;  // the take right after it arrived
    };
    static const Step steps[] = {
        {-1, 0}, {1, 1},                                  // below 1
        {0, 0}, {2, 1},                                   // below 1
        {2 + IPX_DIRECT_AHEAD_MAX + 1, 0}, {3, 1},        // too far ahead
        {INT_MAX, 0}, {INT_MAX, 0}, {4, 1},               // too far ahead, a copy unasked for too
        {3000, 0}, {3001, 1}, {3002, 1},                  // a long loss: taken from the second on
        {3001, 0},                                        // a second copy
    };
    constexpr size_t N = sizeof(steps) / sizeof(steps[0]);
    std::vector<s32> rets;
    std::vector<u8> firsts;
    u32 got = 0;
    const size_t mark = log_mark();
    direct_session(
        [&] {
            u8 client[6];
            ipx_hub_node(1, client);
            for (size_t i = 0; i < N; i++) {
                const FxBytes d = client_datagram(steps[i].seq, 4, (u8)(0x40 + i));
                ipx_hub_inject(0, d.data(), (u32)d.size(), client);
                u8 buf[4] = {};
                rets.push_back(LqNetworkReceiveNoWait(1, buf, sizeof(buf)));
                firsts.push_back(buf[0]);
            }
            got = net_ctx->Ipx.GotPlayerSendPacketCount[1];
        },
        [] {});
    for (size_t i = 0; i < N; i++) {
        EXPECT_EQ(rets[i], steps[i].ret) << "step " << i << ", count " << steps[i].seq;
        EXPECT_EQ(firsts[i], steps[i].ret == 1 ? 0x40 + i : 0) << "step " << i;
    }
    EXPECT_EQ(got, 3002u);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("data with a count below 1"), std::string::npos) << log;
    EXPECT_NE(log.find("data counted too far ahead of the last taken"), std::string::npos) << log;
    EXPECT_NE(log.find("KRVN: ipx_direct_receive: 2996 datagrams from player 1 lost"), std::string::npos) << log;
}

::testing::Environment *const ipx_env = add_temp_dir_log_env("net_ipx");
