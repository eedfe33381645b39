// The in-process IPX hub: see ipx_hub.h.
#include "ipx_hub.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A datagram on its way to a machine. The bytes are copied because the sender may reuse its block
// before the receiver has a free slot.
struct Pending {
    std::vector<u8> data;
    u8 src[LQ_IPX_NODE_SIZE];
};

// One machine: its network context, the block that context points at, and the hub's own
// bookkeeping. The array of peers is static, so the addresses of links and blocks hold for the
// whole program.
struct Peer {
    NetContext ctx;
    alignas(8) IPXBlock block;
    std::deque<Pending> pending;
    // Set while the machine's body has yet to end; pass_turn_locked skips machines without it.
    bool live = false;
    bool cut = false;
    // Counted down in send_node alone, so broadcasts neither use it up nor get lost by it.
    u32 drop = 0;
    u32 sent = 0;
    u32 command3 = 0;
};

// The peers, the clock and the hook are used without a lock by the thread that has the turn.
// Handing the turn on under hub_mutex makes one thread's writes visible to the next, so a body
// must not touch them from a further thread of its own.
Peer hub_peers[IPX_HUB_PEERS_MAX];
int hub_count;
int hub_step_ms = 1;
s64 hub_now_ms;
std::mutex hub_mutex;
std::condition_variable hub_cv;
// The machine allowed to run, or -1 for none. Read and written under hub_mutex, with hub_cv
// signalled after a change made while machines are waiting.
int hub_turn = -1;
// Stays -1 on a thread that runs no body, such as the test's own; a yield there just moves the
// clock.
thread_local int hub_self = -1;
std::function<void(int, bool)> hub_switch;

void switch_note(int peer, bool in)
{
    if (hub_switch)
        hub_switch(peer, in);
}

// Hundredths of a second from the same virtual clock: 1000 ms reads as 100.
u32 hub_clock100() { return (u32)(hub_now_ms / 10); }

// A link is known by its address inside a peer's context, so a link from elsewhere, or of a peer
// beyond the count given at the reset, yields -1 and the driver calls fail.
int peer_of_link(const TqIpxLink *link)
{
    for (int i = 0; i < hub_count; i++) {
        if (&hub_peers[i].ctx.Ipx.Link == link)
            return i;
    }
    return -1;
}

int peer_of_node(const u8 *node)
{
    for (int i = 0; i < hub_count; i++) {
        u8 own[LQ_IPX_NODE_SIZE];
        ipx_hub_node(i, own);
        if (std::memcmp(own, node, LQ_IPX_NODE_SIZE) == 0)
            return i;
    }
    return -1;
}

// Moves queued datagrams into free slots, in arrival order.
void drain(int peer)
{
    Peer &p = hub_peers[peer];
    while (!p.pending.empty()) {
        Pending &d = p.pending.front();
        // A result of 0 leaves the datagram at the head of the queue for the next pump. Going on
        // to later ones instead would break the order of arrival.
        if (LqIpxDeliver(&p.ctx.Ipx.Link, d.data.data(), (u32)d.data.size()) == 0)
            break;
        p.pending.pop_front();
    }
}

void queue_datagram(int dst, const u8 *data, u32 len, const u8 *src)
{
    Peer &p = hub_peers[dst];
    if (p.cut || p.ctx.Ipx.Link.Block == nullptr)
        return;
    // Acceptance is judged when the datagram is sent, by the state the receiver's link has then,
    // not when a slot comes free.
    if (!LqIpxDatagramAcceptable(&p.ctx.Ipx.Link, data, len, src))
        return;
    Pending d;
    d.data.assign(data, data + len);
    std::memcpy(d.src, src, sizeof(d.src));
    p.pending.push_back(std::move(d));
}

void send_node(int from, const u8 *data, u32 len, const u8 *node)
{
    if (hub_peers[from].cut)
        return;
    // Counted before the drop, so a test sees a lost datagram as sent. A cut machine has already
    // returned and counts nothing.
    hub_peers[from].sent++;
    if (hub_peers[from].drop > 0) {
        hub_peers[from].drop--;
        return;
    }
    const int dst = peer_of_node(node);
    u8 src[LQ_IPX_NODE_SIZE];
    ipx_hub_node(from, src);
    // An unknown node or the sender's own swallows the datagram without an error, as a network
    // would.
    if (dst >= 0 && dst != from)
        queue_datagram(dst, data, len, src);
}

void broadcast(int from, const u8 *data, u32 len)
{
    if (hub_peers[from].cut)
        return;
    // One broadcast counts as one datagram sent, however many machines it reaches.
    hub_peers[from].sent++;
    u8 src[LQ_IPX_NODE_SIZE];
    ipx_hub_node(from, src);
    for (int i = 0; i < hub_count; i++) {
        if (i != from)
            queue_datagram(i, data, len, src);
    }
}

// Low byte first: 0x34 followed by 0x12 gives 0x1234.
u16 block_u16(const u8 *b, u32 ofs) { return (u16)(b[ofs] | (b[ofs + 1] << 8)); }

// Repeats what the block holds ready in slot 0 without a command being given: a type 1
// announcement goes to everyone if the own player is the host in session state 1, a bare type 2
// header goes to the destination node in state 0. The length, type and state must all fit,
// otherwise nothing is sent.
void send_prepared(int peer, TqIpxLink *link)
{
    const u8 *b = link->Block;
    const u32 len = block_u16(b, LQ_IPX_OFS_SEND_LENGTH);
    const u8 *slot0 = b + LQ_IPX_OFS_SLOTS;
    if (len == LQ_IPX_ANNOUNCE_SIZE && slot0[LQ_IPX_HDR_TYPE] == 1 && b[LQ_IPX_OFS_SESSION_STATE] == 1
        && b[LQ_IPX_OFS_OWN_PLAYER] == b[LQ_IPX_OFS_HOST_PLAYER]) {
        // At most one in 100 ms of virtual time, however often the link is pumped: after a send at
        // 1000, a pump at 1099 is silent and one at 1100 sends again.
        if (hub_now_ms - link->LastAnnounce >= 100) {
            link->LastAnnounce = hub_now_ms;
            broadcast(peer, slot0, len);
        }
    } else if (len == LQ_IPX_HEADER_SIZE && slot0[LQ_IPX_HDR_TYPE] == 2 && b[LQ_IPX_OFS_SESSION_STATE] == 0) {
        if (hub_now_ms - link->LastLogon >= 100) {
            link->LastLogon = hub_now_ms;
            send_node(peer, slot0, len, b + LQ_IPX_OFS_DEST_NODE);
        }
    }
}

s32 hub_init(TqIpxLink *link)
{
    const int peer = peer_of_link(link);
    if (peer < 0)
        return -1;
    u8 node[LQ_IPX_NODE_SIZE];
    ipx_hub_node(peer, node);
    std::memset(link->Block + LQ_IPX_OFS_OWN_ENTRY, 0, 4);
    std::memcpy(link->Block + LQ_IPX_OFS_OWN_ENTRY + 4, node, sizeof(node));
    // Far enough back that the first send passes the intervals at once: with the clock at 1000 the
    // difference is already 2000.
    link->LastAnnounce = link->LastLogon = link->LastBroadcast = -1000;
    return 1;
}

// Sends what is due and fills free slots, but keeps the turn. Callers that wait for another
// machine must yield as well, or that machine cannot run.
s32 hub_pump_only(TqIpxLink *link)
{
    const int peer = peer_of_link(link);
    if (peer < 0)
        return -1;
    send_prepared(peer, link);
    drain(peer);
    return 1;
}

s32 hub_command(TqIpxLink *link)
{
    const int peer = peer_of_link(link);
    if (peer < 0)
        return -1;
    u8 *b = link->Block;
    const u16 command = block_u16(b, LQ_IPX_OFS_COMMAND);
    const u32 len = block_u16(b, LQ_IPX_OFS_SEND_LENGTH);
    const u8 *slot0 = b + LQ_IPX_OFS_SLOTS;
    switch (command) {
    case LQ_IPX_CMD_SEND_ONE:
    case LQ_IPX_CMD_SEND_HOST:
        if (len > 0 && len <= LQ_IPX_SLOT_SIZE)
            send_node(peer, slot0, len, b + LQ_IPX_OFS_DEST_NODE);
        break;
    case LQ_IPX_CMD_BROADCAST:
        // A broadcast less than 10 ms after the last is skipped, yet the command still returns 1.
        // command3 counts those let through, even on a cut machine, whose datagrams then go
        // nowhere.
        if (hub_now_ms - link->LastBroadcast >= 10 && len > 0 && len <= LQ_IPX_SLOT_SIZE) {
            link->LastBroadcast = hub_now_ms;
            hub_peers[peer].command3++;
            broadcast(peer, slot0, len);
        }
        break;
    case LQ_IPX_CMD_SEND_LIST: {
        const u32 count = b[LQ_IPX_OFS_NUM_DESTINATIONS];
        // The destination records lie right behind slot 0, and the node starts 4 bytes into each,
        // as in the own entry that hub_init fills.
        const u8 *list = b + LQ_IPX_OFS_SLOTS + LQ_IPX_SLOT_SIZE;
        for (u32 i = 0; i < count && i < LQ_IPX_PORTS; i++)
            send_node(peer, slot0, len, list + i * LQ_IPX_DEST_RECORD_SIZE + 4);
        break;
    }
    default:
        break;
    }
    hub_pump_only(link);
    // The other live machines get their turn before the command returns, so an answer may be
    // queued by then; it reaches a slot at the next pump.
    ipx_hub_yield();
    return 1;
}

// The wait hands the turn on as a poll does: the virtual clock needs no sleep.
s32 hub_wait(TqIpxLink *link, s32)
{
    if (hub_pump_only(link) != 1)
        return -1;
    ipx_hub_yield();
    return 1;
}

const TqIpxDriver hub_driver = {hub_init, hub_command, hub_pump_only, hub_wait};

s64 hub_timer_clock() { return hub_now_ms; }

s32 hub_multitask()
{
    // The own link is pumped first, so a machine that merely pauses still receives and repeats its
    // announcements.
    if (hub_self >= 0)
        hub_pump_only(&hub_peers[hub_self].ctx.Ipx.Link);
    return ipx_hub_yield();
}

// The next live machine after `from`; the clock moves on when the turn wraps.
void pass_turn_locked(int from)
{
    // Called with hub_mutex held. The count runs up to hub_count so that `from` itself is tried
    // last: a sole live machine gets the turn back.
    for (int k = 1; k <= hub_count; k++) {
        const int j = (from + k) % hub_count;
        if (!hub_peers[j].live)
            continue;
        // An index not above `from` means the round has wrapped. With three live machines, 0 to 1
        // and 1 to 2 leave the clock alone, and 2 to 0 adds one step.
        if (j <= from)
            hub_now_ms += hub_step_ms;
        hub_turn = j;
        return;
    }
    hub_turn = -1;
}

} // namespace

void ipx_hub_node(int peer, u8 *node)
{
    node[0] = 127;
    node[1] = 0;
    node[2] = 0;
    node[3] = 1;
    // The port is stored high byte first: peer 3 has 20003, which is 0x4E23, so bytes 78 and 35.
    const u16 port = (u16)(20000 + peer);
    node[4] = (u8)(port >> 8);
    node[5] = (u8)port;
}

void ipx_hub_reset(int peers, int step_ms)
{
    hub_count = peers < IPX_HUB_PEERS_MAX ? peers : IPX_HUB_PEERS_MAX;
    // A step below 1 is raised to 1, since a clock that stood still would keep timed loops from
    // ending.
    hub_step_ms = step_ms > 0 ? step_ms : 1;
    hub_now_ms = 1000;
    hub_switch = nullptr;
    // All slots are cleared, not just the ones in use, so nothing remains from an earlier run with
    // more machines. Must not be called while ipx_hub_run is running.
    for (int i = 0; i < IPX_HUB_PEERS_MAX; i++) {
        Peer &p = hub_peers[i];
        std::memset(&p.block, 0, sizeof(p.block));
        p.ctx.Ipx.Block = &p.block;
        net_context_init(&p.ctx, &hub_driver);
        p.ctx.TimerClock = hub_timer_clock;
        p.ctx.Clock100 = hub_clock100;
        p.ctx.Multitask = hub_multitask;
        p.ctx.ServiceWindow = nullptr;
        p.pending.clear();
        p.live = false;
        p.cut = false;
        p.drop = 0;
        p.sent = 0;
        p.command3 = 0;
    }
}

NetContext *ipx_hub_context(int peer) { return &hub_peers[peer].ctx; }
s64 ipx_hub_clock_ms(void) { return hub_now_ms; }
u32 ipx_hub_sent(int peer) { return hub_peers[peer].sent; }
u32 ipx_hub_broadcast_commands(int peer) { return hub_peers[peer].command3; }
void ipx_hub_cut(int peer, bool cut) { hub_peers[peer].cut = cut; }
void ipx_hub_drop_next(int peer, u32 count) { hub_peers[peer].drop = count; }
void ipx_hub_on_switch(std::function<void(int peer, bool in)> fn) { hub_switch = std::move(fn); }

s32 ipx_hub_yield(void)
{
    const int self = hub_self;
    if (self < 0) {
        hub_now_ms += hub_step_ms;
        return 1;
    }
    // The hook is told before the turn is passed, while this thread is still the one running;
    // after that another machine may already be changing the globals.
    switch_note(self, false);
    std::unique_lock<std::mutex> lock(hub_mutex);
    pass_turn_locked(self);
    hub_cv.notify_all();
    hub_cv.wait(lock, [self] { return hub_turn == self; });
    // net_ctx is shared and now points at the context of whichever machine ran last, so it is set
    // again before the body goes on.
    net_ctx = &hub_peers[self].ctx;
    switch_note(self, true);
    return 1;
}

s32 ipx_hub_start(u16 game_id)
{
    NetworkService svc{};
    svc.GameId = game_id;
    svc.Type = NetSvc_IPX;
    svc.Kind = 2;
    return LqNetworkServiceStart(&svc);
}

// Goes straight to a slot, past the queue, the cut and the drop count. A result of 0 means the
// datagram was refused or not delivered; it is not kept for later.
s32 ipx_hub_inject(int dst_peer, const u8 *data, u32 len, const u8 *src_node)
{
    Peer &p = hub_peers[dst_peer];
    if (!LqIpxDatagramAcceptable(&p.ctx.Ipx.Link, data, len, src_node))
        return 0;
    return LqIpxDeliver(&p.ctx.Ipx.Link, data, len);
}

void ipx_hub_run(const std::vector<std::function<void()>> &bodies)
{
    const int n = (int)bodies.size() < hub_count ? (int)bodies.size() : hub_count;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(hub_mutex);
        hub_turn = -1;
        // Live marks and the first turn are set before a thread starts, so an early machine cannot
        // pass over one whose thread is not there yet. Bodies beyond the hub's count are ignored.
        for (int i = 0; i < n; i++)
            hub_peers[i].live = (bool)bodies[i];
        for (int i = 0; i < n; i++) {
            if (hub_peers[i].live) {
                hub_turn = i;
                break;
            }
        }
    }
    for (int i = 0; i < n; i++) {
        if (!bodies[i])
            continue;
        threads.emplace_back([i, &bodies] {
            hub_self = i;
            {
                std::unique_lock<std::mutex> lock(hub_mutex);
                hub_cv.wait(lock, [i] { return hub_turn == i; });
            }
            net_ctx = &hub_peers[i].ctx;
            switch_note(i, true);
            bodies[i]();
            switch_note(i, false);
            std::lock_guard<std::mutex> lock(hub_mutex);
            // Cleared before the turn is passed, or the turn could come back to a thread that has
            // ended and the rest would wait forever.
            hub_peers[i].live = false;
            pass_turn_locked(i);
            hub_cv.notify_all();
        });
    }
    for (std::thread &t : threads)
        t.join();
    net_ctx = &net_default_context;
}
