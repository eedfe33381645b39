// libFuzzer target for the serial link: the input is the byte stream the
// link receives (data, acknowledgement, negative acknowledgement, repeat and
// escape bytes as they come). For each slot size the game exchanges (8, 11,
// 16, 26) a link runs three exchanges against the whole stream on a clock
// that moves on with every wait; the slot it receives into sits between
// guard bands that must stay untouched, and what the link keeps of the
// peer's data must fit its record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net_serial.h"

namespace {

const uint8_t *fz_data;
size_t fz_size;
size_t fz_pos;
s64 fz_now;
CommContext fz_ctx;

s64 fz_clock() { return fz_now; }
void fz_sleep(s64 ms) { fz_now += ms < 50 ? 50 : ms; }
s32 fz_multitask() { return fz_now += 10, 1; }
s32 fz_write(CommContext *, const u8 *, s32 len) { return len; }
s32 fz_read(CommContext *, u8 *byte)
{
    if (fz_pos >= fz_size)
        return 0;
    *byte = fz_data[fz_pos++];
    return 1;
}

struct Guarded {
    u8 before[32];
    u8 slot[26];
    u8 after[64];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_data = data;
    fz_size = size;
    static const s32 sizes[] = {8, 11, 16, 26};
    for (s32 slot_size : sizes) {
        fz_pos = 0;
        fz_now = 1000;
        std::memset(&fz_ctx, 0, sizeof(fz_ctx));
        fz_ctx.Dev.Fd = -1;
        comm_link_init(&fz_ctx);
        fz_ctx.Link.Write = fz_write;
        fz_ctx.Link.Read = fz_read;
        fz_ctx.Clock = fz_clock;
        fz_ctx.Sleep = fz_sleep;
        fz_ctx.Multitask = fz_multitask;
        fz_ctx.Open = 1;
        fz_ctx.Port.PlayerCount = 2;
        u8 mine[26];
        for (s32 i = 0; i < 26; i++)
            mine[i] = (u8)(0xA8 + i);
        for (int round = 0; round < 3; round++) {
            Guarded g;
            std::memset(&g, 0x5A, sizeof(g));
            comm_link_exchange(&fz_ctx, mine, g.slot, slot_size);
            for (size_t i = 0; i < sizeof(g.before); i++)
                if (g.before[i] != 0x5A)
                    std::abort();
            for (size_t i = (size_t)slot_size; i < sizeof(g.slot); i++)
                if (g.slot[i] != 0x5A)
                    std::abort();
            for (size_t i = 0; i < sizeof(g.after); i++)
                if (g.after[i] != 0x5A)
                    std::abort();
            if (fz_ctx.Link.PeerLastLen < 0 || fz_ctx.Link.PeerLastLen > COMM_LINK_DATA)
                std::abort();
        }
    }
    return 0;
}
