// The IPX exchange of one 48-byte slot per player:
// - a host and seven clients in one process, each machine a coroutine with
//   its own network context, datagrams handed over at once (the hub), the
//   session's listeners shut as during a mission;
// - two processes over UDP on 127.0.0.1 (a forked client answers every
//   exchange of the measured host).
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "control.h"
#include "game.h"
#include "net_lockstep.h"
#include "network.h"

#include "lqbase.h"
#include "lqtime.h"

namespace {

// Times a slot exchange in two arrangements. In the first, eight network contexts run as
// coroutines on one thread: run_until resumes each in turn, a machine gives its turn back when it
// polls or multitasks, and the driver hands datagrams straight to the receiver's link. In the
// second, a forked client answers the measured host over UDP, each process using its default
// context. Code that runs for a machine needs net_ctx to point at that machine's context, so it is
// set again after each switch. Either arrangement can time the lock-step check instead, after
// lockstep_setup.
constexpr int MACHINES = 8;
constexpr s32 SLOT = 48;
// The lock-step benchmarks exchange whole packets in the same slots.
static_assert(SLOT == sizeof(Packet));
constexpr size_t STACK = 256 * 1024;

// One simulated computer. The coroutine runs on the stack inside the record and the context points
// at its block, so a record must stay where it is once set up. buf has a slot for each of eight
// players, and done counts finished exchanges or, on a host running the check, finished checks.
struct Machine {
    NetContext ctx;
    alignas(8) IPXBlock block;
    ucontext_t uc;
    u8 stack[STACK];
    u8 buf[8 * SLOT];
    u32 done;
};

Machine *machines;
// The host runs the whole lock-step check of a network turn in place of the
// bare exchange.
bool host_runs_check;
ucontext_t scheduler;
int running = -1;
// Simulated time, moved on by 1 ms after each full round of the machines. Timeouts and resend
// intervals on the hub therefore depend on rounds, not on the speed of the computer.
s64 now_ms = 1000;

// The last byte carries the machine's index, which machine_of_node reads back after checking the
// first and fifth bytes.
void node_of(int m, u8 *node)
{
    node[0] = 127;
    node[1] = 0;
    node[2] = 0;
    node[3] = 1;
    node[4] = 0x50;
    node[5] = (u8)m;
}

// Driver callbacks get only a link, so its owner is found by comparing addresses.
int machine_of(const TqIpxLink *link)
{
    for (int m = 0; m < MACHINES; m++) {
        if (&machines[m].ctx.Ipx.Link == link)
            return m;
    }
    return -1;
}

// Hands the turn back to the scheduler.
s32 yield_turn()
{
    const int m = running;
    // Execution goes on after this call when the scheduler resumes the machine. By then other
    // machines have pointed net_ctx at their own contexts, so it has to be set again.
    swapcontext(&machines[m].uc, &scheduler);
    net_ctx = &machines[m].ctx;
    return 1;
}

s64 clock_ms() { return now_ms; }
u32 clock100() { return (u32)(now_ms / 10); }

// Runs on the sender's turn while net_ctx still names the sender, so the receiver's link is passed
// explicitly. Unknown destinations (-1) and the sender itself are dropped, which lets the
// broadcast loops pass every index.
void deliver(int from, int to, const u8 *data, u32 len)
{
    if (to < 0 || to == from)
        return;
    u8 src[6];
    node_of(from, src);
    TqIpxLink *link = &machines[to].ctx.Ipx.Link;
    if (link->Block != nullptr && LqIpxDatagramAcceptable(link, data, len, src))
        LqIpxDeliver(link, data, len);
}

int machine_of_node(const u8 *node)
{
    // The bound on the last byte keeps the result a valid index into machines; other nodes give
    // -1, which deliver() drops.
    return node[0] == 127 && node[4] == 0x50 && node[5] < MACHINES ? node[5] : -1;
}

void send_prepared(int m, TqIpxLink *link)
{
    const u8 *b = link->Block;
    // The length is stored low byte first: bytes 0x30, 0x00 mean 48.
    const u32 len = (u32)(b[LQ_IPX_OFS_SEND_LENGTH] | (b[LQ_IPX_OFS_SEND_LENGTH + 1] << 8));
    const u8 *slot0 = b + LQ_IPX_OFS_SLOTS;
    // Slot 0 is sent again only while it still holds an announcement of a session's host, or
    // below, a logon request of a machine not yet in a session. Each goes out at most once in 100
    // simulated ms.
    if (len == LQ_IPX_ANNOUNCE_SIZE && slot0[LQ_IPX_HDR_TYPE] == 1 && b[LQ_IPX_OFS_SESSION_STATE] == 1
        && b[LQ_IPX_OFS_OWN_PLAYER] == b[LQ_IPX_OFS_HOST_PLAYER] && now_ms - link->LastAnnounce >= 100) {
        link->LastAnnounce = now_ms;
        for (int to = 0; to < MACHINES; to++)
            deliver(m, to, slot0, len);
    } else if (len == LQ_IPX_HEADER_SIZE && slot0[LQ_IPX_HDR_TYPE] == 2 && b[LQ_IPX_OFS_SESSION_STATE] == 0
        && now_ms - link->LastLogon >= 100) {
        link->LastLogon = now_ms;
        deliver(m, machine_of_node(b + LQ_IPX_OFS_DEST_NODE), slot0, len);
    }
}

s32 drv_init(TqIpxLink *link)
{
    u8 node[6];
    node_of(machine_of(link), node);
    // An address entry is four zero bytes followed by the six-byte node; the destination records
    // read in drv_command also have the node at offset 4.
    std::memset(link->Block + LQ_IPX_OFS_OWN_ENTRY, 0, 4);
    std::memcpy(link->Block + LQ_IPX_OFS_OWN_ENTRY + 4, node, 6);
    return 1;
}

s32 drv_pump(TqIpxLink *link)
{
    send_prepared(machine_of(link), link);
    return 1;
}

s32 drv_command(TqIpxLink *link)
{
    const int m = machine_of(link);
    const u8 *b = link->Block;
    const u16 command = (u16)(b[LQ_IPX_OFS_COMMAND] | (b[LQ_IPX_OFS_COMMAND + 1] << 8));
    const u32 len = (u32)(b[LQ_IPX_OFS_SEND_LENGTH] | (b[LQ_IPX_OFS_SEND_LENGTH + 1] << 8));
    const u8 *slot0 = b + LQ_IPX_OFS_SLOTS;
    if (command == LQ_IPX_CMD_SEND_ONE || command == LQ_IPX_CMD_SEND_HOST) {
        deliver(m, machine_of_node(b + LQ_IPX_OFS_DEST_NODE), slot0, len);
    } else if (command == LQ_IPX_CMD_BROADCAST) {
        for (int to = 0; to < MACHINES; to++)
            deliver(m, to, slot0, len);
    } else if (command == LQ_IPX_CMD_SEND_LIST) {
        // The destination list lies one slot after the data being sent; at most eight records are
        // read from it.
        const u8 *list = b + LQ_IPX_OFS_SLOTS + LQ_IPX_SLOT_SIZE;
        for (u32 i = 0; i < b[LQ_IPX_OFS_NUM_DESTINATIONS] && i < 8; i++)
            deliver(m, machine_of_node(list + i * LQ_IPX_DEST_RECORD_SIZE + 4), slot0, len);
    }
    drv_pump(link);
    // A polling machine is waiting for the others, and they can run only when it gives up its
    // turn. Without the switch the wait would spin with now_ms standing still.
    if (command == LQ_IPX_CMD_POLL)
        yield_turn();
    return 1;
}

const TqIpxDriver coroutine_driver = {drv_init, drv_command, drv_pump, nullptr};

s32 multitask()
{
    // Sends what is due before the switch, since this machine does not run again until the next
    // round.
    drv_pump(&machines[running].ctx.Ipx.Link);
    return yield_turn();
}

// A machine's life: start, create or join, then exchange for ever.
void machine_main(int m)
{
    NetworkService svc{};
    svc.GameId = 0x4242;
    svc.Type = NetSvc_IPX;
    LqNetworkServiceStart(&svc);
    char name[16];
    std::snprintf(name, sizeof(name), "M%d", m);
    if (m == 0) {
        NetworkSession s{};
        std::strcpy(s.Name, "BENCH");
        s.MaxPlayers = 8;
        LqNetworkSessionCreate(&s, name);
        // Once a second player is in, the host exchanges instead of only updating, because a
        // joined client goes straight on to its own exchange loop.
        while (LqNetworkSessionNumberPlayers() < MACHINES) {
            if (LqNetworkSessionNumberPlayers() > 1)
                LqNetworkExchange(machines[m].buf, SLOT);
            else
                LqNetworkUpdate();
            multitask();
        }
    } else {
        // Staggers the joins: each call lasts one round, so machine 3 waits about 300 simulated ms
        // before it looks for the session.
        for (int i = 0; i < 100 * m; i++)
            multitask();
        NetworkSession list[1];
        while (LqNetworkSessionList(list, 1) == 0)
            multitask();
        LqNetworkSessionJoin(&list[0], name);
    }
    for (;;) {
        if (m == 0 && host_runs_check) {
            net_unkn_check_1();
            machines[m].done++;
            continue;
        }
        const s32 me = LqNetworkPlayerNumber();
        // The mark is the player number plus one, so that an untouched slot of zeros is not taken
        // for player 0.
        machines[m].buf[me * SLOT] = (u8)(me + 1);
        if (LqNetworkExchange(machines[m].buf, SLOT) == 1)
            machines[m].done++;
        // The 21st exchange falls within the 40 warm-up exchanges of setup_machines, so the
        // listeners are shut before timing starts.
        if (m == 0 && LqNetworkSessionActive() == 1 && machines[m].done > 20)
            LqNetworkShutDownListeners();
    }
}

void trampoline(int m)
{
    // Sets the context for the first entry only; on later resumes yield_turn does it.
    net_ctx = &machines[m].ctx;
    machine_main(m);
}

// Runs the machines in turn until every one has finished `more` exchanges
// beyond those it had.
void run_until(u32 more)
{
    // Targets are relative to each machine's own count, as some machines may have run ahead of
    // others in the last call.
    u32 target[MACHINES];
    for (int m = 0; m < MACHINES; m++)
        target[m] = machines[m].done + more;
    // Bounds the number of rounds, so a stalled exchange ends the call instead of looping for
    // ever.
    for (int guard = 0; guard < 10000000; guard++) {
        bool all = true;
        for (int m = 0; m < MACHINES; m++)
            all = all && machines[m].done >= target[m];
        if (all)
            return;
        for (int m = 0; m < MACHINES; m++) {
            // Set before the switch, because the resumed code finds its own machine through it.
            running = m;
            swapcontext(&scheduler, &machines[m].uc);
        }
        now_ms++;
    }
}

void setup_machines()
{
    // Both hub benchmarks, and repeated calls of each, share one running session.
    if (machines != nullptr)
        return;
    machines = new Machine[MACHINES]();
    for (int m = 0; m < MACHINES; m++) {
        Machine &mc = machines[m];
        mc.ctx.Ipx.Block = &mc.block;
        net_context_init(&mc.ctx, &coroutine_driver);
        mc.ctx.TimerClock = clock_ms;
        mc.ctx.Clock100 = clock100;
        mc.ctx.Multitask = multitask;
        // makecontext needs a context already filled by getcontext, with its stack and link set
        // beforehand.
        getcontext(&mc.uc);
        mc.uc.uc_stack.ss_sp = mc.stack;
        mc.uc.uc_stack.ss_size = sizeof(mc.stack);
        mc.uc.uc_link = &scheduler;
        makecontext(&mc.uc, (void (*)())trampoline, 1, m);
    }
    // Covers joining and the shutting of the listeners, so neither is timed; the counts then start
    // again from zero.
    run_until(40);
    for (int m = 0; m < MACHINES; m++)
        machines[m].done = 0;
}

void BM_IpxExchangeHostAndSevenClientsOverHub(benchmark::State &state)
{
    setup_machines();
    for (auto _ : state)
        run_until(1);
    // Looks for each player's mark in the host's buffer; a complete exchange gives 8.
    u32 seen = 0;
    for (int p = 0; p < MACHINES; p++)
        seen += machines[0].buf[p * SLOT] == p + 1 ? 1 : 0;
    state.counters["players_seen"] = seen;
    // The last resumed machine left net_ctx pointing at its own context.
    net_ctx = &net_default_context;
}
BENCHMARK(BM_IpxExchangeHostAndSevenClientsOverHub)->Unit(benchmark::kMicrosecond);

// The lock step of a network turn with every player in agreement: the
// exchange of the whole packets and the sync check; nothing restarts.
void lockstep_setup(u8 players)
{
    // Starts from the default calls and empties those that would show messages, restart the
    // mission or stop sound.
    LockstepCalls c = lockstep_calls_default;
    c.message_wait = [](const char *) {};
    c.restart_mission = []() {};
    c.stop_cd = []() {};
    c.stop_samples = []() {};
    lockstep_calls = c;
    std::memset(packets, 0, sizeof(packets));
    in_network_game = 1;
    local_player_no = 0;
    net_players_num = players;
    // One bit per player: 8 players give 255 and 2 give 3.
    ingame.PlayersMask = (u8)((1u << players) - 1);
    // The peers' packets carry a zero checksum.
    ingame.TurnChecksum = 0;
    gameturn = 100;
}

void BM_LockstepCheckHostAndSevenClientsOverHub(benchmark::State &state)
{
    setup_machines();
    lockstep_setup(MACHINES);
    // Raised only after the warm-up, which uses the bare exchange. A host suspended inside an
    // exchange finishes that one first and sees the flag on its next pass.
    host_runs_check = true;
    for (auto _ : state)
        run_until(1);
    host_runs_check = false;
    state.counters["players_in"] = __builtin_popcount(ingame.PlayersMask);
    net_ctx = &net_default_context;
    lockstep_calls = lockstep_calls_default;
}
BENCHMARK(BM_LockstepCheckHostAndSevenClientsOverHub)->Unit(benchmark::kMicrosecond);

// The forked client: joins and answers exchanges until the host's slot
// carries the stop mark.
[[noreturn]] void udp_client(s16 offset, u16 game)
{
    // The default action of the alarm signal ends the process after 60 seconds, so a client left
    // without a host does not linger.
    alarm(60);
    net_context_init(&net_default_context, nullptr);
    net_ctx = &net_default_context;
    NetworkService svc{};
    svc.GameId = game;
    svc.Type = NetSvc_IPX;
    svc.IPXSocketOffset = offset;
    if (LqNetworkServiceStart(&svc) != 1)
        _exit(2);
    NetworkSession list[1];
    const s64 until = LqTimerClock() + 10000;
    while (LqNetworkSessionList(list, 1) == 0 && LqTimerClock() < until)
        LqI_SleepShort(1), LqIpxPollActive();
    char name[] = "Client";
    if (LqNetworkSessionJoin(&list[0], name) != 1)
        _exit(3);
    LqNetworkSetTimeoutSec(5);
    u8 buf[8 * SLOT] = {};
    for (;;) {
        buf[SLOT] = 2;
        // Byte 1 of the host's slot is the stop mark. _exit leaves without running the exit
        // handlers or flushing the output buffers inherited from the parent.
        if (LqNetworkExchange(buf, SLOT) != 1 || buf[1] == 0xFF)
            _exit(0);
    }
}

void BM_IpxExchangeTwoProcessesOverUdp(benchmark::State &state)
{
    // Both values come from the parent's process number before the fork, so the two sides agree
    // while parallel runs are likely to differ. Process 1234 gives offset 2300 + 34 * 8 = 2572 and
    // game 0x24D2.
    const s16 offset = (s16)(2300 + (getpid() % 40) * 8);
    const u16 game = (u16)(0x2000 + getpid() % 0x1000);
    // Forks before any network start, so each process opens its own sockets.
    const pid_t child = fork();
    if (child == 0)
        udp_client(offset, game);
    net_context_init(&net_default_context, nullptr);
    net_ctx = &net_default_context;
    NetworkService svc{};
    svc.GameId = game;
    svc.Type = NetSvc_IPX;
    svc.IPXSocketOffset = offset;
    if (LqNetworkServiceStart(&svc) != 1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        state.SkipWithError("no UDP port");
        return;
    }
    NetworkSession s{};
    std::strcpy(s.Name, "UDPB");
    s.MaxPlayers = 2;
    char name[] = "Host";
    LqNetworkSessionCreate(&s, name);
    const s64 until = LqTimerClock() + 10000;
    while (LqNetworkSessionNumberPlayers() < 2 && LqTimerClock() < until) {
        LqNetworkUpdate();
        LqI_SleepShort(1);
        LqIpxPollActive();
    }
    LqNetworkSetTimeoutSec(5);
    u8 buf[8 * SLOT] = {};
    // The first exchanges align the client's numbers.
    for (int i = 0; i < 5; i++)
        LqNetworkExchange(buf, SLOT);
    LqNetworkShutDownListeners();
    s32 failures = 0;
    if (state.range(0) != 0) {
        lockstep_setup(2);
        for (auto _ : state)
            net_unkn_check_1();
        state.counters["players_in"] = __builtin_popcount(ingame.PlayersMask);
        // The client puts 2 in the first byte of its slot, and the check receives that slot as
        // packets[1].
        state.counters["client_slot_seen"] = *(const u8 *)&packets[1] == 2;
        lockstep_calls = lockstep_calls_default;
    } else {
        for (auto _ : state) {
            buf[0] = 1;
            buf[1] = 0;
            if (LqNetworkExchange(buf, SLOT) != 1)
                failures++;
        }
        state.counters["client_slot_seen"] = buf[SLOT] == 2;
    }
    state.counters["failures"] = failures;
    // Tells the client to leave its loop; the exchange that follows carries the mark across.
    buf[1] = 0xFF;
    LqNetworkExchange(buf, SLOT);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; i++)
        LqI_SleepShort(10);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    LqNetworkSessionStop(0);
}
// Argument 1: the whole lock-step check of a turn in place of the bare
// exchange.
BENCHMARK(BM_IpxExchangeTwoProcessesOverUdp)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Arg(0)->Arg(1);

} // namespace
