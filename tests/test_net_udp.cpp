// Two processes play one IPX session over UDP on 127.0.0.1: one creates
// "SAMPLE", the other lists and joins it, both exchange 100 rounds, then the
// joiner sends datagrams to the host, which answers each.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kv_log_env.h"
#include "kv_process.h"
#include "network.h"

#include "lqbase.h"
#include "lqlog.h"
#include "lqtime.h"

namespace {

// An exchange buffer holds eight records of this many bytes, and player n's record begins at n *
// SLOT, so player 1 owns bytes 48 to 95.
constexpr s32 SLOT = 48;
constexpr int ROUNDS = 100;
constexpr int DIRECT_ROUNDS = 20;
// The child sets this as its alarm, and the parent's wait limit is this value plus 5, so a stuck
// child is ended by its own signal before the parent gives up on it.
constexpr unsigned CHILD_SECONDS = 25;

// Exit codes of a child.
enum ChildExit {
    CX_OK = 0,
    // The codes count up from here: CX_CREATE is 11, CX_BYTES is 16 and CX_DIRECT is 17, so the
    // value in a failed EXPECT_EQ names the step that stopped the child.
    CX_START = 10,
    CX_CREATE,
    CX_NO_SESSION,
    CX_JOIN,
    CX_NO_CLIENT,
    CX_EXCHANGE,
    CX_BYTES,
    CX_DIRECT,
};

// Exchanges ROUNDS records; each side checks the other's number and round.
int exchange_rounds(s32 me, s32 other)
{
    // Wrong bytes are counted instead of ending the loop. Leaving early would stop this side's
    // exchanges while the other process still waits for its rounds.
    int bad = 0;
    for (int round = 0; round < ROUNDS; round++) {
        // The buffer is cleared in each round, so a record left from the round before cannot pass
        // for the other player's new one.
        u8 buf[8 * SLOT] = {};
        // In round 5, player 1 writes 0xA1 and 5 at bytes 48 and 49, then 0x22 up to byte 95.
        buf[me * SLOT] = (u8)(0xA0 + me);
        buf[me * SLOT + 1] = (u8)round;
        std::memset(buf + me * SLOT + 2, 0x11 * (me + 1), SLOT - 2);
        if (LqNetworkExchange(buf, SLOT) != 1)
            return CX_EXCHANGE;
        // The first two bytes prove who sent the record and in which round; the last byte proves
        // that the slot arrived to its end.
        const u8 *o = buf + other * SLOT;
        if (o[0] != 0xA0 + other || o[1] != (u8)round || o[SLOT - 1] != (u8)(0x11 * (other + 1)))
            bad++;
    }
    return bad == 0 ? CX_OK : CX_BYTES;
}

// The joiner sends full datagrams, each marked with its round; the host
// answers each with a short one.
int direct_rounds(bool host)
{
    for (int round = 0; round < DIRECT_ROUNDS; round++) {
        u8 buf[IPX_DIRECT_DATA_MAX];
        if (host) {
            // Clearing first means that a 0x5A in the last byte can only come from a datagram of
            // full length.
            std::memset(buf, 0, sizeof(buf));
            if (LqNetworkReceive(1, buf, sizeof(buf)) != 1 || buf[0] != round || buf[IPX_DIRECT_DATA_MAX - 1] != 0x5A)
                return CX_DIRECT;
            // Replies carry 100 to 119 while requests carry 0 to 19, so a request that comes back
            // cannot be taken for an answer.
            buf[0] = (u8)(round + 100);
            if (LqNetworkSend(1, buf, 2) != 1)
                return CX_DIRECT;
        } else {
            std::memset(buf, 0x5A, sizeof(buf));
            buf[0] = (u8)round;
            if (LqNetworkSend(0, buf, sizeof(buf)) != 1)
                return CX_DIRECT;
            std::memset(buf, 0, sizeof(buf));
            // The host sends two bytes, but its buffer still holds 0x5A from byte 2 on. A zero
            // there, after the clearing above, shows that no more than the short reply was
            // delivered.
            if (LqNetworkReceive(0, buf, sizeof(buf)) != 1 || buf[0] != round + 100 || buf[2] != 0)
                return CX_DIRECT;
        }
    }
    return CX_OK;
}

// Runs one whole player in the forked process and returns a ChildExit code. Both roles start the
// service in the same way, then split: the host creates and waits, the joiner searches and joins.
// After that they must run the same exchanges in the same order, since each side's receive needs
// the other's send.
int child(bool host, const std::string &dir, s16 offset, u16 game)
{
    alarm(CHILD_SECONDS);
    unsetenv("KORVATH_NET_PEERS");
    LqErrorLogReset();
    // The directory is changed first because the log name is relative; the parent later reads
    // error.log from this same directory.
    if (chdir(dir.c_str()) != 0 || LqErrorLogSetup(nullptr, "error.log", 1) != 1)
        return CX_START;
    net_context_init(&net_default_context, nullptr);
    net_ctx = &net_default_context;
    NetworkService svc{};
    svc.GameId = game;
    svc.Type = NetSvc_IPX;
    svc.Kind = 2;
    svc.IPXSocketOffset = offset;
    if (LqNetworkServiceStart(&svc) != 1)
        return CX_START;
    char player[16];
    std::snprintf(player, sizeof(player), "%s", host ? "Hoster" : "Joiner");
    int ret = CX_OK;
    if (host) {
        NetworkSession s{};
        std::strcpy(s.Name, "SAMPLE");
        s.MaxPlayers = 8;
        if (LqNetworkSessionCreate(&s, player) != 1)
            return CX_CREATE;
        const s64 until = LqTimerClock() + 10000;
        while (LqNetworkSessionNumberPlayers() < 2 && LqTimerClock() < until) {
            LqNetworkUpdate();
            LqDoMultitasking();
        }
        // The loop also ends when its time is up, so the count is checked again. It includes the
        // host itself, hence two.
        if (LqNetworkSessionNumberPlayers() < 2)
            return CX_NO_CLIENT;
        ret = exchange_rounds(0, 1);
        if (ret == CX_OK)
            ret = direct_rounds(true);
        LqNetworkSessionStop(0);
    } else {
        NetworkSession list[4];
        s32 n = 0;
        const s64 until = LqTimerClock() + 10000;
        while (LqTimerClock() < until) {
            LqDoMultitasking();
            n = LqNetworkSessionList(list, 4);
            if (n > 0 && std::strcmp(list[0].Name, "SAMPLE") == 0)
                break;
            // A list whose first entry is another session does not count. Without this reset,
            // running out of time after such a list would look like success below.
            n = 0;
        }
        if (n == 0)
            return CX_NO_SESSION;
        if (LqNetworkSessionJoin(&list[0], player) != 1)
            return CX_JOIN;
        ret = exchange_rounds(1, 0);
        if (ret == CX_OK)
            ret = direct_rounds(false);
        LqNetworkSessionStop(1);
    }
    // The earlier returns skip this line, so it appears in the log only for a child that got as
    // far as the exchanges.
    LqErrorLog("KRVN: child: %s ended with %d\n", player, ret);
    return ret;
}

// The child leaves through _exit, so it neither returns into the test runner nor runs the parent's
// exit handlers. A failed fork gives -1, which the caller's ASSERT_GT catches.
pid_t spawn(bool host, const std::string &dir, s16 offset, u16 game)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child(host, dir, offset, game));
    return pid;
}

} // namespace

TEST(IpxUdp, TwoProcessesCreateJoinExchangeAHundredRoundsAndSendToOnePlayer)
{
    const std::string host_dir = make_temp_dir("udp_host");
    const std::string client_dir = make_temp_dir("udp_client");
    ASSERT_FALSE(host_dir.empty());
    ASSERT_FALSE(client_dir.empty());
    // A port range and a game of this run's own.
    const s16 offset = own_ipx_offset();
    // The result lies between 0x4000 and 0x7FFF: process 40000 (0x9C40) gives 0x5C40.
    const u16 game = (u16)(0x4000 + getpid() % 0x4000);
    const pid_t host = spawn(true, host_dir, offset, game);
    ASSERT_GT(host, 0);
    const pid_t client = spawn(false, client_dir, offset, game);
    ASSERT_GT(client, 0);
    const int client_ret = wait_child(client, (CHILD_SECONDS + 5) * 1000);
    const int host_ret = wait_child(host, (CHILD_SECONDS + 5) * 1000);
    const std::string host_log = read_text_file(host_dir + "/error.log");
    const std::string client_log = read_text_file(client_dir + "/error.log");
    EXPECT_EQ(host_ret, 0) << host_log;
    EXPECT_EQ(client_ret, 0) << client_log;
    EXPECT_NE(host_log.find("Created session \"SAMPLE\""), std::string::npos) << host_log;
    EXPECT_NE(client_log.find("Joined session \"SAMPLE\" as player 1"), std::string::npos) << client_log;
    EXPECT_NE(host_log.find("Player \"Joiner\" logged on"), std::string::npos);
    std::error_code ec;
    std::filesystem::remove_all(host_dir, ec);
    std::filesystem::remove_all(client_dir, ec);
}

TEST(IpxUdp, DatagramsOfBadLengthOrForeignNodeStayOut)
{
    static IPXBlock block;
    std::memset(&block, 0, sizeof(block));
    TqIpxLink link{};
    link.Block = (u8 *)&block;
    // A node is the four address bytes followed by the port, high byte first, so these two differ
    // only in port: 0x4545 and 0x4546.
    const u8 own[6] = {127, 0, 0, 1, 0x45, 0x45};
    const u8 peer[6] = {127, 0, 0, 1, 0x45, 0x46};
    std::memcpy(block.Own.Node, own, 6);
    struct Case {
        u32 len;
        const u8 *header_node;
        const u8 *source;
        bool accepted;
    };
    // Lengths 45 and 540 are the outermost accepted ones. The rows of 271 have a good length, so
    // there the nodes alone decide.
    const Case cases[] = {
        {45, peer, peer, true}, {540, peer, peer, true}, {44, peer, peer, false}, {541, peer, peer, false},
        {271, own, peer, false},   // the header names another node than the source
        {271, own, own, false},    // our own broadcast come back
    };
    for (const Case &c : cases) {
        u8 pkt[600] = {};
        std::memcpy(pkt + 28, c.header_node, 6);
        EXPECT_EQ((bool)LqIpxDatagramAcceptable(&link, pkt, c.len, c.source), c.accepted) << c.len;
    }
    // With every receive slot full nothing more is taken.
    std::memset(block.RecvFlags + 1, 1, 29);
    u8 pkt[45] = {};
    // Slot 0 is still clear here and the delivery fails all the same, so slot 0 takes no incoming
    // datagram.
    EXPECT_EQ(LqIpxDeliver(&link, pkt, 45), 0);
    block.RecvFlags[7] = 0;
    EXPECT_EQ(LqIpxDeliver(&link, pkt, 45), 1);
    EXPECT_EQ(link.SlotLength[7], 45);
}

// The driver binds the first free port of the socket's eight and writes its
// node into the block; sockets below 1024 are refused.
TEST(IpxUdp, DriverTakesTheNextFreePort)
{
    // Bases lie 8 apart, so the eight ports tried from one base never reach into those of the
    // next.
    const u16 base = (u16)(0x4600 + (getpid() % 200) * 8);
    const int busy = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(busy, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(base);
    if (bind(busy, (const sockaddr *)&sa, sizeof(sa)) != 0) {
        close(busy);
        GTEST_SKIP() << "port " << base << " in use";
    }
    static IPXBlock block;
    std::memset(&block, 0, sizeof(block));
    TqIpxLink link{};
    // Zero would be a valid descriptor, so the empty link is marked with -1.
    link.Socket = -1;
    link.Block = (u8 *)&block;
    unsetenv("KORVATH_NET_PEERS");
    // The block keeps the socket high byte first: 0x4608 is stored as 0x0846 on a little-endian
    // machine.
    block.Socket = (u16)((base >> 8) | (base << 8));
    ASSERT_EQ(lqIpxUdpDriver.Init(&link), 1);
    EXPECT_EQ(link.Port, base + 1);
    const u8 node[6] = {127, 0, 0, 1, (u8)((base + 1) >> 8), (u8)(base + 1)};
    EXPECT_EQ(std::memcmp(block.Own.Node, node, 6), 0);
    LqIpxClose(&link);
    close(busy);
    block.Socket = (u16)((1000 >> 8) | (1000 << 8));
    const size_t mark = log_mark();
    EXPECT_EQ(lqIpxUdpDriver.Init(&link), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqIpxInit: IPX socket 1000 is no usable UDP port"), std::string::npos);
}

::testing::Environment *const udp_env = add_temp_dir_log_env("net_udp");
