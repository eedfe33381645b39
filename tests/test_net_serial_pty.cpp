// Two processes play over a serial line made of two pseudo-terminals: the
// test relays bytes between the two masters, each child opens its slave as
// COM1; one creates, the other joins, and both run 200 turns of the lock
// step's compact packets. On the way the relay flips the check byte of one
// frame and slips in the start of a stray frame.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "control.h"
#include "game.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqtime.h"
#include "net_lockstep.h"
#include "network.h"

namespace {

constexpr int TURNS = 200;
constexpr unsigned CHILD_SECONDS = 40;
constexpr int RELAY_MS = 45000;

enum ChildExit {
    CX_OK = 0,
    CX_START = 10,
    CX_SESSION,
    CX_NAMES,
    CX_LEFT,
    CX_RESTARTED,
    CX_PACKETS,
};

int restarts;

const LockstepCalls child_calls = {
    LqNetworkExchange,
    LqNetworkSetTimeoutSec,
    [](u8 *) -> s32 { return -1; },
    net_service_is_ipx,
    [](const char *) {},
    []() { restarts++; },
    []() {},
    []() {},
};

// What player `p` sends in a turn: it changes every fourth turn only, so
// that most packets travel as repeat frames.
PacketAction action_of(int p, int turn)
{
    PacketAction a{};
    a.Code = (u16)(0x100 * (p + 1) + turn / 4);
    a.Data = (u16)(0xAAAB + p);  // bytes that need escapes
    a.X = (s16)(turn / 4 * 3);
    a.Y = (s16)-p;
    a.Z = (s16)(0xAD00 | p);
    return a;
}

int child(bool creator, const std::string &dir, const char *slave, s32 speed)
{
    alarm(CHILD_SECONDS);
    LqErrorLogReset();
    if (chdir(dir.c_str()) != 0 || LqErrorLogSetup(nullptr, "error.log", 1) != 1)
        return CX_START;
    setenv("KORVATH_COM1", slave, 1);
    net_context_init(&net_default_context, nullptr);
    net_ctx = &net_default_context;
    NetworkService svc{};
    svc.Type = NetSvc_COM1;
    svc.Kind = 1;
    if (LqNetworkServiceStart(&svc) != 1)
        return CX_START;
    LqNetworkSetBaud(speed);
    NetworkSession s{};
    std::strcpy(s.Name, creator ? "CABLE" : "");
    char me[16];
    std::strcpy(me, creator ? "Creator" : "Joiner");
    const s32 ret = creator ? LqNetworkSessionCreate(&s, me) : LqNetworkSessionJoin(&s, me);
    if (ret != 1 || LqNetworkSessionActive() != 1)
        return CX_SESSION;
    char other[16] = {};
    LqNetworkPlayerName(other, creator ? 1 : 0);
    if (std::strcmp(other, creator ? "Joiner" : "Creator") != 0 || (!creator && std::strcmp(s.Name, "CABLE") != 0))
        return CX_NAMES;
    local_player_no = (u8)LqNetworkPlayerNumber();
    const int remote = 1 - local_player_no;
    lockstep_calls = child_calls;
    in_network_game = 1;
    net_players_num = 2;
    ingame.PlayersMask = 3;
    ingame.DisplayMode = 0;
    int bad = 0;
    const s64 start = LqTimerClock();
    for (int turn = 0; turn < TURNS; turn++) {
        gameturn = (u32)turn;
        ingame.TurnChecksum = 0x5A5A0000u + (u32)(turn / 4) * 0x01010101u;
        packets[local_player_no].Actions[0] = action_of(local_player_no, turn);
        net_unkn_check_1();
        if (ingame.DisplayMode == DpM_MENUS)
            return CX_LEFT;
        if (restarts != 0)
            return CX_RESTARTED;
        const PacketAction want = action_of(remote, turn);
        const PacketAction &got = packets[remote].Actions[0];
        if (got.Code != want.Code || got.Data != want.Data || got.X != want.X || got.Y != want.Y || got.Z != want.Z ||
            packets[remote].Checksum != (ingame.TurnChecksum & 0xFF))
            bad++;
    }
    const s64 took = LqTimerClock() - start;
    LqSyncLog("KRVN: child: %d turns at %d bps in %lld ms, %.2f ms a turn\n", TURNS, (int)speed, (long long)took,
               (double)took / TURNS);
    LqNetworkSessionStop(local_player_no);
    return bad == 0 ? CX_OK : CX_PACKETS;
}

// A pseudo-terminal pair: the master stays here, the slave name goes to a child.
struct Pty {
    int master = -1;
    int slave = -1;  // held open (and raw) so that nothing is echoed before the child opens it
    std::string name;
};

bool open_pty(Pty *p)
{
    p->master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p->master < 0 || grantpt(p->master) != 0 || unlockpt(p->master) != 0)
        return false;
    p->name = ptsname(p->master);
    p->slave = open(p->name.c_str(), O_RDWR | O_NOCTTY);
    if (p->slave < 0)
        return false;
    termios tio;
    tcgetattr(p->slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(p->slave, TCSANOW, &tio);
    fcntl(p->master, F_SETFL, O_NONBLOCK);
    return true;
}

struct RelayCounts {
    size_t bytes[2] = {};
    size_t repeats[2] = {};  // 0xAD: only a repeat frame starts with it on the line
    size_t naks[2] = {};
    bool corrupted = false;
    bool stray = false;
    int status[2] = {-1, -1};  // the children's exits, -1 while running
};

int exit_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Moves bytes between the masters until both children ended or time is up.
void relay(Pty *a, Pty *b, pid_t pa, pid_t pb, RelayCounts *c)
{
    int alive = 2;
    bool done_a = false, done_b = false;
    const s64 until = LqTimerClock() + RELAY_MS;
    for (int round = 0; round < 2000000 && alive > 0 && LqTimerClock() < until; round++) {
        pollfd fds[2] = {{a->master, POLLIN, 0}, {b->master, POLLIN, 0}};
        poll(fds, 2, 5);
        for (int side = 0; side < 2; side++) {
            u8 buf[512];
            const int from = side == 0 ? a->master : b->master;
            const int to = side == 0 ? b->master : a->master;
            const ssize_t n = read(from, buf + 2, sizeof(buf) - 2);
            if (n <= 0)
                continue;
            u8 *p = buf + 2;
            size_t len = (size_t)n;
            for (size_t i = 0; i < len; i++) {
                c->repeats[side] += p[i] == 0xAD;
                c->naks[side] += p[i] == 0xAC;
            }
            // Once the session runs, one data frame of the creator gets a bad check.
            if (side == 0 && !c->corrupted && c->bytes[0] > 600) {
                for (size_t i = 0; i + 2 < len; i++) {
                    if (p[i] == 0xAA) {
                        p[i + 2] ^= 0x01;
                        c->corrupted = true;
                        break;
                    }
                }
            }
            // And the joiner's stream gets the start of a frame that never ends.
            if (side == 1 && !c->stray && c->bytes[1] > 900) {
                p -= 2;
                p[0] = 0xAA;
                p[1] = 0x05;
                len += 2;
                c->stray = true;
            }
            c->bytes[side] += (size_t)n;
            for (size_t off = 0; off < len;) {
                const ssize_t w = write(to, p + off, len - off);
                if (w > 0)
                    off += (size_t)w;
                else
                    usleep(1000);
            }
        }
        int status;
        if (!done_a && waitpid(pa, &status, WNOHANG) == pa) {
            done_a = true;
            alive--;
            c->status[0] = exit_of(status);
        }
        if (!done_b && waitpid(pb, &status, WNOHANG) == pb) {
            done_b = true;
            alive--;
            c->status[1] = exit_of(status);
        }
    }
}

} // namespace

class SerialPty : public ::testing::TestWithParam<s32> {};

TEST_P(SerialPty, TwoProcessesCreateJoinAndRunTwoHundredTurns)
{
    const s32 speed = GetParam();
    Pty a, b;
    ASSERT_TRUE(open_pty(&a));
    ASSERT_TRUE(open_pty(&b));
    const std::string dir_a = make_temp_dir("pty_creator");
    const std::string dir_b = make_temp_dir("pty_joiner");
    const pid_t pa = fork();
    if (pa == 0)
        _exit(child(true, dir_a, a.name.c_str(), speed));
    ASSERT_GT(pa, 0);
    const pid_t pb = fork();
    if (pb == 0)
        _exit(child(false, dir_b, b.name.c_str(), speed));
    ASSERT_GT(pb, 0);
    RelayCounts c;
    relay(&a, &b, pa, pb, &c);
    for (int i = 0; i < 2; i++) {
        if (c.status[i] == -1) {
            kill(i == 0 ? pa : pb, SIGKILL);
            waitpid(i == 0 ? pa : pb, nullptr, 0);
        }
    }
    const std::string log_a = read_text_file(dir_a + "/error.log");
    const std::string log_b = read_text_file(dir_b + "/error.log");
    EXPECT_EQ(c.status[0], 0) << log_a;
    EXPECT_EQ(c.status[1], 0) << log_b;
    EXPECT_NE(log_a.find("Created session \"CABLE\" for \"Joiner\""), std::string::npos) << log_a;
    EXPECT_NE(log_b.find("Joined session \"CABLE\" of \"Creator\""), std::string::npos) << log_b;
    // A session that works says so in Sync lines, as on IPX: no line of
    // either log is an error.
    EXPECT_EQ(log_a.find("Error: "), std::string::npos) << log_a;
    EXPECT_EQ(log_b.find("Error: "), std::string::npos) << log_b;
    // Three of four turns repeat the packet; each side NAKed the bad frame.
    EXPECT_GE(c.repeats[0], (size_t)TURNS / 2);
    EXPECT_GE(c.repeats[1], (size_t)TURNS / 2);
    EXPECT_TRUE(c.corrupted);
    EXPECT_TRUE(c.stray);
    EXPECT_GE(c.naks[1], 1u) << "the joiner never NAKed the bad frame";
    // The round trip a turn, for the record.
    for (const std::string *log : {&log_a, &log_b}) {
        const size_t at = log->find("turns at");
        if (at != std::string::npos)
            std::printf("%s\n", log->substr(at, log->find('\n', at) - at).c_str());
    }
    for (Pty *p : {&a, &b}) {
        close(p->slave);
        close(p->master);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialPty, ::testing::Values(115200, 9600));

::testing::Environment *const serial_pty_env = add_temp_dir_log_env("net_serial_pty");
