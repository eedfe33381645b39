// libFuzzer target for the modem's texts: the input is read as a
// "modem.cfg" and then as what a modem answers to a command. The commands
// must stay terminated within their 80 bytes, every port's vector must be
// its IRQ + 8 with an IRQ of 0..15, and the answer must be a response code,
// -1 (the time limit) or nothing else.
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
void fz_sleep(s64 ms) { fz_now += ms; }
s32 fz_multitask() { return fz_now += 10, 1; }
s32 fz_write(CommContext *, const u8 *, s32 len) { return len; }
s32 fz_read(CommContext *, u8 *byte)
{
    if (fz_pos >= fz_size)
        return 0;
    *byte = fz_data[fz_pos++];
    fz_now += 1;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    modem_cfg_defaults();
    modem_cfg_parse((const char *)data, (u32)size, "modem.cfg");
    for (s32 i = 0; i < MODEM_COMMANDS; i++)
        if (std::memchr(modem_cmds[i], 0, MODEM_CMD_LEN) == nullptr || std::strlen(modem_cmds[i]) > 79)
            std::abort();
    for (s32 i = 0; i < COMM_PORTS; i++)
        if (com_dev[i].Irq > 15 || com_dev[i].Vector != com_dev[i].Irq + 8)
            std::abort();
    fz_data = data;
    fz_size = size;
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
    send_string(&fz_ctx, modem_cmds[MCmd_INIT]);
    for (int round = 0; round < 4 && fz_pos < fz_size; round++) {
        const s32 ret = get_modem_response(&fz_ctx, MODEM_INIT_WAIT_MS);
        if (ret != -1 && (ret < MRsp_OK || ret > MRsp_NO_DIALTONE))
            std::abort();
        if (std::memchr(fz_ctx.ModemResponse, 0, MODEM_CMD_LEN) == nullptr)
            std::abort();
    }
    modem_cfg_defaults();
    return 0;
}
