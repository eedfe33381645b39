// libFuzzer target for the cable session layer: the input is a run of
// 267-byte receive records as the cable link delivers them. A machine
// starts the service, creates a session, takes joiners and exchanges
// 11-byte slots; then it starts afresh, lists the sessions heard and joins
// one. The clock moves on by one hundredth per pause. The exchange buffer
// sits between guard bands, the listed counts stay within five and every
// name stays terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net_cable.h"
#include "network.h"

namespace {

const uint8_t *fz_data;
size_t fz_size;
size_t fz_pos;
u32 fz_now;
NetContext fz_net;

u32 fz_clock100() { return fz_now; }
s32 fz_multitask() { return fz_now += 1, 1; }

const CableLinkCalls fz_link = {
    [](s32, s32) -> s32 { return 0; },
    []() -> s32 { return 0; },
    [](s32, s32, const char *) -> s32 { return 0; },
    []() -> s32 { return 3; },
    [](const u8 *, s32, s32) -> s32 { return 0; },
    [](CableRecord *r) -> s32 {
        if (fz_pos >= fz_size)
            return CblE_QUEUE_EMPTY;
        const size_t n = fz_size - fz_pos < sizeof(*r) ? fz_size - fz_pos : sizeof(*r);
        std::memset(r, 0, sizeof(*r));
        std::memcpy(r, fz_data + fz_pos, n);
        fz_pos += n;
        return 0;
    },
};

struct Guarded {
    u8 before[32];
    u8 slots[8 * 11];
    u8 after[32];
};

void check_guards(const Guarded &g)
{
    for (u8 b : g.before)
        if (b != 0x5A)
            std::abort();
    for (u8 b : g.after)
        if (b != 0x5A)
            std::abort();
}

void check_session(void)
{
    const VorlaneHostInfo &o = vorlane_session()->Info;
    if (o.NumPlayers > VORLANE_PLAYERS || o.MaxPlayers > VORLANE_PLAYERS ||
        std::memchr(o.Hdr.SessionName, 0, sizeof(o.Hdr.SessionName)) == nullptr)
        std::abort();
    for (const VorlanePlayerEntry &e : o.Players)
        if (std::memchr(e.Name, 0, sizeof(e.Name)) == nullptr)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_data = data;
    fz_size = size;
    fz_pos = 0;
    fz_now = 1000;
    net_context_init(&fz_net, nullptr);
    fz_net.Clock100 = fz_clock100;
    fz_net.Multitask = fz_multitask;
    fz_net.TimeoutTicks = 200;
    net_ctx = &fz_net;
    cable_link_calls = fz_link;
    NetworkService svc{};
    svc.GameId = 0x55;
    svc.Type = NetSvc_CABLE;
    vorlane_service_init(&svc);
    NetworkSession s{};
    std::memcpy(s.Name, "GAME", 5);
    s.MaxPlayers = 8;
    vorlane_create_session(&s, "Hoster");
    for (int round = 0; round < 4; round++) {
        Guarded g;
        std::memset(&g, 0x5A, sizeof(g));
        vorlane_exchange_packets(g.slots, 11);
        check_guards(g);
        check_session();
    }
    vorlane_service_init(&svc);
    NetworkSession list[8];
    const s32 n = vorlane_session_list(list, 8);
    if (n < 0 || n > VORLANE_LISTED)
        std::abort();
    for (s32 i = 0; i < n; i++) {
        if (list[i].NumPlayers > VORLANE_PLAYERS || std::memchr(list[i].Name, 0, sizeof(list[i].Name)) == nullptr)
            std::abort();
        for (const NetworkSessionPlayer &p : list[i].Players)
            if (std::memchr(p.Name, 0, sizeof(p.Name)) == nullptr)
                std::abort();
    }
    std::memcpy(s.Name, "game", 5);
    if (vorlane_join_session(&s, "Joiner") == NetR_OK) {
        for (int round = 0; round < 2; round++) {
            Guarded g;
            std::memset(&g, 0x5A, sizeof(g));
            vorlane_exchange_packets(g.slots, 11);
            check_guards(g);
        }
    }
    check_session();
    cable_link_calls = cable_link_calls_default;
    net_ctx = &net_default_context;
    return 0;
}
