// libFuzzer target for the IPX transport: the input is a run of datagrams,
// each a byte naming the machine it goes to (bit 0: 0 the host, 1 the
// client), a little-endian u16 length and the bytes. A host and a client,
// each with its own context, create, list, join, update, exchange and stop on
// a clock that moves 5 ms per reading; every driver call hands the next
// datagram of the input to its machine through the same acceptance check as
// the UDP driver. The exchange buffers sit between guard bands that must stay
// untouched; the player counts must stay at most 8 and the names terminated.
#include <cstdint>
#include <cstring>

#include "network.h"

namespace {

const uint8_t *fz_data;
size_t fz_size;
size_t fz_pos;
s64 fz_now;

NetContext fz_ctx[2];
alignas(8) IPXBlock fz_block[2];

constexpr s32 SLOT = 48;
struct Guarded {
    u8 before[32];
    u8 buf[8 * SLOT];
    u8 after[32];
};
Guarded fz_buf[2];

s64 fz_clock() { return fz_now += 5; }
u32 fz_clock100() { return (u32)((fz_now += 5) / 10); }

int machine_of(const TqIpxLink *link) { return link == &fz_ctx[1].Ipx.Link ? 1 : 0; }

void fz_node(int machine, u8 *node)
{
    node[0] = 127;
    node[1] = 0;
    node[2] = 0;
    node[3] = 1;
    node[4] = 0x4E;
    node[5] = (u8)(0x20 + machine);
}

// Hands the next datagram of the input on, if it is for this machine.
void feed(TqIpxLink *link)
{
    if (fz_pos + 3 > fz_size)
        return;
    const u8 dest = fz_data[fz_pos] & 1;
    u32 len = (u32)(fz_data[fz_pos + 1] | (fz_data[fz_pos + 2] << 8));
    fz_pos += 3;
    if (len > fz_size - fz_pos)
        len = (u32)(fz_size - fz_pos);
    const u8 *pkt = fz_data + fz_pos;
    fz_pos += len;
    if ((int)dest != machine_of(link))
        return;
    u8 src[6];
    if (len >= 34)
        std::memcpy(src, pkt + 28, 6);
    else
        fz_node(1 - dest, src);
    if (LqIpxDatagramAcceptable(link, pkt, len, src))
        LqIpxDeliver(link, pkt, len);
}

s32 fz_init(TqIpxLink *link)
{
    u8 node[6];
    fz_node(machine_of(link), node);
    std::memset(link->Block + LQ_IPX_OFS_OWN_ENTRY, 0, 4);
    std::memcpy(link->Block + LQ_IPX_OFS_OWN_ENTRY + 4, node, 6);
    return 1;
}

s32 fz_command(TqIpxLink *link)
{
    feed(link);
    return 1;
}

const TqIpxDriver fz_driver = {fz_init, fz_command, fz_command, nullptr};

s32 fz_multitask()
{
    feed(&net_ctx->Ipx.Link);
    return 1;
}

void check_state(int m)
{
    const IpxState &st = fz_ctx[m].Ipx;
    if (st.Player.NumPlayers > 8 || st.Player.MaxPlayers > 8)
        __builtin_trap();
    for (const IPXPlayerEntry &e : st.Player.Entries) {
        if (e.InUse && std::memchr(e.Name, 0, sizeof(e.Name)) == nullptr)
            __builtin_trap();
    }
    for (u8 b : fz_buf[m].before)
        if (b != 0xEE)
            __builtin_trap();
    for (u8 b : fz_buf[m].after)
        if (b != 0xEE)
            __builtin_trap();
}

void use(int m)
{
    net_ctx = &fz_ctx[m];
}

void start(int m)
{
    fz_ctx[m].Ipx.Block = &fz_block[m];
    std::memset(&fz_block[m], 0, sizeof(fz_block[m]));
    net_context_init(&fz_ctx[m], &fz_driver);
    fz_ctx[m].TimerClock = fz_clock;
    fz_ctx[m].Clock100 = fz_clock100;
    fz_ctx[m].Multitask = fz_multitask;
    use(m);
    NetworkService svc{};
    svc.GameId = 0x1234;
    svc.Type = NetSvc_IPX;
    LqNetworkServiceStart(&svc);
    fz_ctx[m].TimeoutTicks = 40;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_data = data;
    fz_size = size;
    fz_pos = 0;
    fz_now = 1000;
    std::memset(fz_buf, 0xEE, sizeof(fz_buf));
    for (Guarded &g : fz_buf)
        std::memset(g.buf, 0, sizeof(g.buf));

    start(0);
    NetworkSession s{};
    std::strcpy(s.Name, "ALPHA");
    s.MaxPlayers = 8;
    char host_name[] = "Host";
    LqNetworkSessionCreate(&s, host_name);
    for (int i = 0; i < 4; i++) {
        ipx_update();
        fz_multitask();
    }
    check_state(0);

    start(1);
    NetworkSession list[3];
    for (int i = 0; i < 3; i++) {
        fz_multitask();
        LqNetworkSessionList(list, 3);
    }
    NetworkSession target{};
    std::strcpy(target.Name, "ALPHA");
    fz_node(0, target.HostNode);
    char client_name[] = "Client";
    LqNetworkSessionJoin(&target, client_name);
    fz_ctx[1].TimeoutTicks = 40;
    check_state(1);

    for (int round = 0; round < 2; round++) {
        for (int m = 0; m < 2; m++) {
            use(m);
            fz_buf[m].buf[m * SLOT] = (u8)(m + 1);
            LqNetworkExchange(fz_buf[m].buf, SLOT);
            LqNetworkUpdate();
            check_state(m);
        }
    }
    use(1);
    LqNetworkSessionStop((u8)fz_block[1].HostPlayer);
    LqNetworkSessionStop((u8)fz_block[1].OwnPlayer);
    check_state(1);
    use(0);
    LqNetworkSessionStop(0);
    check_state(0);
    net_ctx = &net_default_context;
    return 0;
}
