// Two processes play one IPX session over UDP on 127.0.0.1: one creates
// "SAMPLE", the other lists and joins it, and both exchange 100 rounds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kv_log_env.h"
#include "kv_process.h"
#include "network.h"

#include "lqbase.h"
#include "lqlog.h"
#include "lqtime.h"

namespace {

constexpr s32 SLOT = 48;
constexpr int ROUNDS = 100;
constexpr unsigned CHILD_SECONDS = 25;

// Exit codes of a child.
enum ChildExit {
    CX_OK = 0,
    CX_START = 10,
    CX_CREATE,
    CX_NO_SESSION,
    CX_JOIN,
    CX_NO_CLIENT,
    CX_EXCHANGE,
    CX_BYTES,
};

// Exchanges ROUNDS records; each side checks the other's number and round.
int exchange_rounds(s32 me, s32 other)
{
    int bad = 0;
    for (int round = 0; round < ROUNDS; round++) {
        u8 buf[8 * SLOT] = {};
        buf[me * SLOT] = (u8)(0xA0 + me);
        buf[me * SLOT + 1] = (u8)round;
        std::memset(buf + me * SLOT + 2, 0x11 * (me + 1), SLOT - 2);
        if (LqNetworkExchange(buf, SLOT) != 1)
            return CX_EXCHANGE;
        const u8 *o = buf + other * SLOT;
        if (o[0] != 0xA0 + other || o[1] != (u8)round || o[SLOT - 1] != (u8)(0x11 * (other + 1)))
            bad++;
    }
    return bad == 0 ? CX_OK : CX_BYTES;
}

int child(bool host, const std::string &dir, s16 offset, u16 game)
{
    alarm(CHILD_SECONDS);
    unsetenv("KORVATH_NET_PEERS");
    LqErrorLogReset();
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
        if (LqNetworkSessionNumberPlayers() < 2)
            return CX_NO_CLIENT;
        ret = exchange_rounds(0, 1);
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
            n = 0;
        }
        if (n == 0)
            return CX_NO_SESSION;
        if (LqNetworkSessionJoin(&list[0], player) != 1)
            return CX_JOIN;
        ret = exchange_rounds(1, 0);
        LqNetworkSessionStop(1);
    }
    LqErrorLog("KRVN: child: %s ended with %d\n", player, ret);
    return ret;
}

pid_t spawn(bool host, const std::string &dir, s16 offset, u16 game)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child(host, dir, offset, game));
    return pid;
}

// Waits for a child at most `ms`; -1 when it had to be killed.
int wait_child(pid_t pid, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace

TEST(IpxUdp, TwoProcessesCreateJoinAndExchangeAHundredRounds)
{
    const std::string host_dir = make_temp_dir("udp_host");
    const std::string client_dir = make_temp_dir("udp_client");
    ASSERT_FALSE(host_dir.empty());
    ASSERT_FALSE(client_dir.empty());
    // A port range and a game of this run's own.
    const s16 offset = (s16)(200 + (getpid() % 250) * 8);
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

::testing::Environment *const udp_env = add_temp_dir_log_env("net_udp");
