// The serial and modem transport: see net_serial.h.
#include "net_serial.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lqbase.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqtime.h"

// Exchanges one block each way between two machines over a serial line, and drives a modem by text
// commands to set up that line. Received bytes pass from the device through an input ring to
// link_get, which can hand bytes out again; comm_receive_step recognises frames in them, and
// comm_exchange_step turns its answers into re-sends or completion. LqCommInit must open a port
// first, because port_ctx refuses it otherwise. Both machines must run the same exchanges with the
// same sizes in the same order (player names, session name, then the caller's slots), since their
// sequence numbers advance in step.
static const ComDevRow com_dev_defaults[COMM_PORTS] = {
    {nullptr, 0x3F8, 12, 4, 0},
    {nullptr, 0x2F8, 11, 3, 0},
    {nullptr, 0x3E8, 12, 4, 0},
    {nullptr, 0x2E8, 11, 3, 0},
};
// The order follows ModemCommandIndex, so the hang-up command stands before the answer command.
static const char modem_cmd_defaults[MODEM_COMMANDS][MODEM_CMD_LEN] = {"ATZ", "ATD", "ATH", "ATS0=1"};

// The working rows: modem_cfg_parse overwrites the addresses and IRQs, LqCommInit sets Handle and
// Flags. They start with the same values as com_dev_defaults, which modem_cfg_defaults copies
// back.
ComDevRow com_dev[COMM_PORTS] = {
    {nullptr, 0x3F8, 12, 4, 0},
    {nullptr, 0x2F8, 11, 3, 0},
    {nullptr, 0x3E8, 12, 4, 0},
    {nullptr, 0x2E8, 11, 3, 0},
};
char modem_cmds[MODEM_COMMANDS][MODEM_CMD_LEN] = {"ATZ", "ATD", "ATH", "ATS0=1"};

// Pairs the start of a modem's answer line with its code. Code 0 ends the table, so no real answer
// may use it.
struct ModemResponse {
    char Text[40];
    s32 Code;
};
// match_response compares upper-cased input with these texts, so they must be in capitals. The
// first matching row wins; a text that begins with another row's text would have to stand before
// it.
static const ModemResponse modem_response[] = {
    {"OK", MRsp_OK},
    {"CONNECT", MRsp_CONNECT},
    {"RING", MRsp_RING},
    {"BUSY", MRsp_BUSY},
    {"ERROR", MRsp_ERROR},
    {"NO CARRIER", MRsp_NO_CARRIER},
    {"NO DIALTONE", MRsp_NO_DIALTONE},
    {"", 0},
};

static const u8 comm_tab_b[8] = {0x00, 0x11, 0x19, 0x08, 0x15, 0x04, 0x0C, 0x1D};

CommContext comm_default_contexts[COMM_PORTS];
CommContext *comm_ctx[COMM_PORTS] = {
    &comm_default_contexts[0],
    &comm_default_contexts[1],
    &comm_default_contexts[2],
    &comm_default_contexts[3],
};

// The escape byte 0xAE is left out on purpose: it occurs inside stuffed data, while 0xAA to 0xAD
// can only start a frame there.
static TqBool is_frame_byte(u8 b) { return b >= COMM_FR_DATA && b <= COMM_FR_REPEAT; }

// --- Hooks of the waits.

static s64 comm_clock_system(void) { return LqTimerClock(); }
static void comm_sleep_system(s64 ms) { LqI_SleepShort(ms); }

void comm_context_hooks_default(CommContext *ctx)
{
    ctx->Clock = comm_clock_system;
    ctx->Sleep = comm_sleep_system;
    ctx->Multitask = LqDoMultitasking;
}

// If one hook is missing, all three are replaced, so a context with its own clock must also bring
// its own sleep and pause.
static void ctx_hooks_ready(CommContext *ctx)
{
    if (ctx->Clock == nullptr || ctx->Sleep == nullptr || ctx->Multitask == nullptr)
        comm_context_hooks_default(ctx);
}

// --- The port: input ring and byte output.

void comm_port_pump(CommContext *ctx)
{
    TqCommPort *p = &ctx->Port;
    // The free space can wrap around the end of the ring, so it may take two reads. With InputRead
    // 100 and InputWrite 2000, 147 bytes are free: the first round asks for 48, the second for 99
    // from index 0.
    for (s32 round = 0; round < 2; round++) {
        // The unsigned difference stays right after a wrap because the ring size is a power of
        // two: write 10 and read 2040 give 18 bytes in use.
        const u32 used = (u32)(p->InputWrite - p->InputRead) % COMM_RING_SIZE;
        // One place always stays empty; a completely full ring would have equal positions and read
        // as an empty one.
        const u32 free_space = COMM_RING_SIZE - 1 - used;
        if (free_space == 0)
            return;
        // One contiguous piece up to the end of the ring or the free space.
        u32 piece = COMM_RING_SIZE - p->InputWrite;
        if (piece > free_space)
            piece = free_space;
        const s32 got = LqCommDeviceRead(&ctx->Dev, &p->InputRing[p->InputWrite], (s32)piece);
        if (got <= 0)
            return;
        p->InputWrite = (u16)((p->InputWrite + (u32)got) % COMM_RING_SIZE);
        // A short read means the device had no more to give, so a second round would be pointless.
        if ((u32)got < piece)
            return;
    }
}

// Goes to the device only when the ring is empty, and answers -1 if there is still nothing. It
// does no waiting itself; link_get does that.
s32 read_char(CommContext *ctx)
{
    TqCommPort *p = &ctx->Port;
    if (p->InputRead == p->InputWrite)
        comm_port_pump(ctx);
    if (p->InputRead == p->InputWrite)
        return -1;
    const u8 c = p->InputRing[p->InputRead];
    p->InputRead = (u16)((p->InputRead + 1) % COMM_RING_SIZE);
    return c;
}

static s32 port_write(CommContext *ctx, const u8 *data, s32 len) { return LqCommDeviceWrite(&ctx->Dev, data, len); }

static s32 port_read(CommContext *ctx, u8 *byte)
{
    const s32 c = read_char(ctx);
    if (c < 0)
        return 0;
    *byte = (u8)c;
    return 1;
}

static void comm_poll_open_ports(void)
{
    for (s32 i = 0; i < COMM_PORTS; i++)
        if (comm_ctx[i] != nullptr && comm_ctx[i]->Open)
            comm_port_pump(comm_ctx[i]);
}

// --- Check tables, stuffing and checks.

static u8 bit_of(u32 v, u32 n) { return (u8)((v >> n) & 1); }

// TabA and TabB feed the check of an acknowledgement; TabC and TabD are inverse bit shuffles that
// place the check in the code and take it out again. Both machines must build identical tables, or
// they reject each other's acknowledgements.
void comm_link_tables(TqCommLink *link)
{
    for (u32 i = 0; i < 256; i++) {
        const u8 b0 = bit_of(i, 0), b1 = bit_of(i, 1), b2 = bit_of(i, 2), b3 = bit_of(i, 3);
        const u8 b4 = bit_of(i, 4), b5 = bit_of(i, 5), b6 = bit_of(i, 6), b7 = bit_of(i, 7);
        const u8 parity = b0 ^ b1 ^ b2 ^ b3 ^ b4 ^ b5 ^ b6 ^ b7;
        link->TabA[i] =
            (u8)((b4 ^ b5 ^ b6 ^ b7) | ((b2 ^ b3 ^ b6 ^ b7) << 1) | ((b1 ^ b3 ^ b5 ^ b7) << 2) | (parity << 3));
    }
    std::memcpy(link->TabB, comm_tab_b, sizeof(link->TabB));
    for (u32 i = 0; i < 32; i++) {
        // Spreads a five-bit value over bits 3 to 7 and leaves bits 0 to 2 free for the sequence
        // number. Value 0x10 becomes 0x40; on the way back, TabD[0x40 >> 3] = TabD[8] gives 0x10
        // again.
        link->TabC[i] = (u8)((bit_of(i, 0) << 3) | (bit_of(i, 2) << 4) | (bit_of(i, 3) << 5) | (bit_of(i, 4) << 6) |
                             (bit_of(i, 1) << 7));
        link->TabD[i] = (u8)(bit_of(i, 0) | (bit_of(i, 4) << 1) | (bit_of(i, 1) << 2) | (bit_of(i, 2) << 3) |
                             (bit_of(i, 3) << 4));
    }
}

// Replaces each byte 0xAA to 0xAE by the escape and its distance from 0xAA, so that no frame byte
// is left in the data. 41 AC 42 becomes 41 AE 02 42. The output needs room for 2n bytes.
s32 comm_stuff(const u8 *data, s32 n, u8 *out)
{
    s32 len = 0;
    for (s32 i = 0; i < n; i++) {
        if (data[i] >= COMM_FR_DATA && data[i] <= COMM_FR_ESCAPE) {
            out[len++] = COMM_FR_ESCAPE;
            out[len++] = (u8)(data[i] - COMM_FR_DATA);
        } else {
            out[len++] = data[i];
        }
    }
    return len;
}

s32 comm_unstuff(const u8 *data, s32 len, u8 *out, s32 max)
{
    s32 n = 0;
    for (s32 i = 0; i < len; i++) {
        u8 b = data[i];
        if (b == COMM_FR_ESCAPE) {
            // An escape needs a following byte 0..4.
            if (i + 1 >= len || data[i + 1] > COMM_FR_ESCAPE - COMM_FR_DATA)
                return -1;
            b = (u8)(COMM_FR_DATA + data[++i]);
        }
        // The limit is tested before each store, so the output is never overrun; an overlong input
        // gives -1, not a shortened result.
        if (n >= max)
            return -1;
        out[n++] = b;
    }
    return n;
}

// XORs the frame byte, the length, the sequence number and the stuffed bytes, thus covering what
// is on the line, not the plain data. For length 1, sequence 0 and byte 0x41: AA ^ 01 ^ 00 ^ 41 =
// EA, masked to 6A.
u8 comm_data_check(u8 len, u8 seq, const u8 *stuffed)
{
    u8 c = (u8)(COMM_FR_DATA ^ len ^ seq);
    for (u32 i = 0; i < len; i++)
        c ^= stuffed[i];
    // The mask keeps the check below 0x80, so it can't be taken for a frame byte and passes the
    // receiver's any_high test.
    return (u8)(c & 0x7F);
}

u8 comm_repeat_check(u8 seq) { return (u8)((COMM_FR_REPEAT ^ seq) & 0x7F); }

// Packs a five-bit check and the low three bits of the sequence number into one byte. An ACK for
// sequence 0 has index 0x10 and code 0x40. For both frame bytes in use, the code stays below 0x80,
// which receive_ack_frame insists on; new frame byte values would have to keep that.
u8 comm_ack_code(const TqCommLink *link, u8 frame_byte, u8 seq)
{
    const u32 i = ((u32)link->TabA[frame_byte] * 2) ^ link->TabB[seq & 7];
    return (u8)(link->TabC[i & 31] | (seq & 7));
}

// Recomputes the index from the frame byte and the code's own sequence bits and compares it with
// the one the code carries. An ACK damaged into a NAK fails here, because the frame byte is part
// of the index.
TqBool comm_ack_code_valid(const TqCommLink *link, u8 frame_byte, u8 code)
{
    const u32 i = ((u32)link->TabA[frame_byte] * 2) ^ link->TabB[code & 7];
    return link->TabD[(code >> 3) & 31] == i;
}

// Clears everything, including both sequence numbers, the counters and ExchangeCb. The other
// machine must also start from 0, or the sequence numbers will not match.
void comm_link_init(CommContext *ctx)
{
    TqCommLink *link = &ctx->Link;
    std::memset(link, 0, sizeof(*link));
    comm_link_tables(link);
    link->Write = port_write;
    link->Read = port_read;
}

// --- Sending.

static void link_write(CommContext *ctx, const u8 *data, s32 len)
{
    if (ctx->Link.Write != nullptr)
        ctx->Link.Write(ctx, data, len);
}

static void send_ack(CommContext *ctx, u8 frame_byte, u8 seq)
{
    const u8 frame[2] = {frame_byte, comm_ack_code(&ctx->Link, frame_byte, seq)};
    link_write(ctx, frame, 2);
    if (frame_byte == COMM_FR_ACK)
        ctx->Link.AcksSent++;
    else
        ctx->Link.NaksSent++;
}

// Sends the block as a DATA frame, or as a three-byte REPEAT when it equals the last block and
// that one was acknowledged. The frame stays in Pending for re-sends. A size outside 0 to 61 sends
// nothing and leaves the link state as it was.
void comm_send_frame(CommContext *ctx, const u8 *data, s32 n)
{
    TqCommLink *link = &ctx->Link;
    if (n < 0 || n > COMM_FRAME_DATA_MAX)
        return;
    // Acked shows that the peer holds LastData; without it, a REPEAT could refer to data that
    // never arrived.
    if (link->Acked && n == link->LastLen && std::memcmp(data, link->LastData, (size_t)n) == 0 && !link->NeverRepeat) {
        link->Pending[0] = COMM_FR_REPEAT;
        link->Pending[1] = comm_repeat_check(link->TxSeq);
        link->Pending[2] = link->TxSeq;
        link->PendingLen = 3;
        link->RepeatsSent++;
    } else {
        link->Acked = 0;
        // The data starts at index 4, behind the frame byte, length, check and sequence number. 61
        // bytes stuff to 122 at most, which fits in Pending and keeps the length byte below 0x80.
        const s32 len = comm_stuff(data, n, &link->Pending[4]);
        link->Pending[0] = COMM_FR_DATA;
        link->Pending[1] = (u8)len;
        link->Pending[2] = comm_data_check((u8)len, link->TxSeq, &link->Pending[4]);
        link->Pending[3] = link->TxSeq;
        link->PendingLen = 4 + len;
        link->LastLen = n;
        std::memcpy(link->LastData, data, (size_t)n);
        link->DataSent++;
    }
    link_write(ctx, link->Pending, link->PendingLen);
    link->FramePending = 1;
    link->WaitAck = 1;
}

// Sends the very same bytes with the same sequence number, so that the peer can recognise a block
// it already has and merely acknowledge it again.
static void resend_frame(CommContext *ctx)
{
    TqCommLink *link = &ctx->Link;
    if (link->FramePending)
        link_write(ctx, link->Pending, link->PendingLen);
    link->Resends++;
}

// --- Receiving.

// Takes the next byte: a pushed-back one first, else one from the port,
// waiting until `deadline`. 1 with a byte, 0 when none came in time.
static s32 link_get(CommContext *ctx, s64 deadline, u8 *byte)
{
    TqCommLink *link = &ctx->Link;
    for (;;) {
        // Unequal positions mean that bytes were pushed back; they must come out before new ones
        // to keep the line's order.
        if (link->HistRead != link->HistWrite) {
            *byte = link->History[link->HistRead++];
            return 1;
        }
        u8 c;
        if (link->Read != nullptr && link->Read(ctx, &c) == 1) {
            // The u8 positions wrap at 256 by themselves, which matches COMM_HISTORY_SIZE; another
            // size would need explicit wrapping.
            link->History[link->HistWrite++] = c;
            link->HistRead = link->HistWrite;
            *byte = c;
            return 1;
        }
        // The clock is looked at only after the port was tried, so a byte already waiting is taken
        // even when the deadline has passed.
        if (ctx->Clock() >= deadline)
            return 0;
        ctx->Sleep(1);
    }
}

// Steps back over the last `count` bytes taken, wrapping through 0: position 2 minus 3 is 255. The
// count must stay below the history size; the longest run here is one frame's data, at most 127
// bytes.
static void link_push_back(CommContext *ctx, s32 count) { ctx->Link.HistRead = (u8)(ctx->Link.HistRead - count); }

// The index of the first frame byte among `n`, or -1.
static s32 first_frame_byte(const u8 *bytes, s32 n)
{
    for (s32 i = 0; i < n; i++)
        if (is_frame_byte(bytes[i]))
            return i;
    return -1;
}

static TqBool any_high(const u8 *bytes, s32 n)
{
    for (s32 i = 0; i < n; i++)
        if (bytes[i] >= 0x80)
            return true;
    return false;
}

// Reads `n` bytes of a frame, each within the byte wait; 0 when one is missing.
static s32 read_frame_bytes(CommContext *ctx, u8 *out, s32 n)
{
    // The deadline is set anew for each byte, so a long frame on a slow line doesn't time out
    // while bytes keep coming. With n = 0 the answer is success.
    for (s32 i = 0; i < n; i++)
        if (!link_get(ctx, ctx->Clock() + COMM_BYTE_WAIT_MS, &out[i]))
            return 0;
    return 1;
}

// Pushes back from the first frame byte on; true when there was one.
static TqBool push_back_frame_byte(CommContext *ctx, const u8 *bytes, s32 n)
{
    const s32 at = first_frame_byte(bytes, n);
    if (at < 0)
        return false;
    link_push_back(ctx, n - at);
    return true;
}

// Reads length, check, sequence number and stuffed data, and delivers the block to dst only if it
// is the expected one. Damaged frames are answered with a NAK, which makes the peer send again at
// once instead of after its wait.
static s32 receive_data_frame(CommContext *ctx, u8 *dst)
{
    TqCommLink *link = &ctx->Link;
    u8 head[3];
    if (!read_frame_bytes(ctx, head, 3))
        return CSt_TIMEOUT;
    if (push_back_frame_byte(ctx, head, 3))
        return CSt_NOTHING;
    // Header values have seven bits. This test also bounds the length to 127, which the stuffed
    // buffer below relies on.
    if (any_high(head, 3)) {
        send_ack(ctx, COMM_FR_NAK, link->RxSeq);
        return CSt_NOTHING;
    }
    const u8 len = head[0], check = head[1], seq = head[2];
    u8 stuffed[0x80];
    if (!read_frame_bytes(ctx, stuffed, len))
        return CSt_TIMEOUT;
    if (push_back_frame_byte(ctx, stuffed, len))
        return CSt_NOTHING;
    if (comm_data_check(len, seq, stuffed) != check) {
        send_ack(ctx, COMM_FR_NAK, link->RxSeq);
        return CSt_NOTHING;
    }
    // The peer is already one exchange ahead, while this side still lacks its acknowledgement.
    // Staying silent makes the peer repeat the frame later; an ACK would make it believe that the
    // block was taken.
    if (seq == ((link->RxSeq + 1) & 0x7F))
        return CSt_NOTHING;
    // An older frame, or one already taken in this exchange, shows that the ACK for it was lost.
    // It is acknowledged again but not copied, so a re-send can't overwrite received data.
    if (seq != link->RxSeq || !link->WaitData) {
        send_ack(ctx, COMM_FR_ACK, seq);
        return CSt_NOTHING;
    }
    // The data must fill the slot exactly; anything else is a bad frame.
    u8 data[COMM_LINK_DATA];
    const s32 n = comm_unstuff(stuffed, len, data, COMM_LINK_DATA);
    // A bad escape gives -1 and ends up here too. The exact size also guarantees that the copy
    // fits the caller's slot.
    if (n != link->ExSize || dst == nullptr) {
        LqWarnLog("KRVN: %s: Bad data frame %d: %d bytes where %d were expected\n", "comm_receive_step", (int)seq,
                  (int)n, (int)link->ExSize);
        send_ack(ctx, COMM_FR_NAK, link->RxSeq);
        return CSt_NOTHING;
    }
    send_ack(ctx, COMM_FR_ACK, seq);
    std::memcpy(dst, data, (size_t)n);
    // Kept for a later REPEAT frame, which carries no data of its own.
    std::memcpy(link->PeerLastData, data, (size_t)n);
    link->PeerLastLen = n;
    return CSt_DATA;
}

// Works like receive_data_frame, but delivers the block kept from the last DATA frame. The
// sequence rules are the same, since a REPEAT uses up a sequence number like any other block.
static s32 receive_repeat_frame(CommContext *ctx, u8 *dst)
{
    TqCommLink *link = &ctx->Link;
    u8 head[2];
    if (!read_frame_bytes(ctx, head, 2))
        return CSt_TIMEOUT;
    if (push_back_frame_byte(ctx, head, 2))
        return CSt_NOTHING;
    const u8 check = head[0], seq = head[1];
    if (any_high(head, 2) || comm_repeat_check(seq) != check) {
        send_ack(ctx, COMM_FR_NAK, link->RxSeq);
        return CSt_NOTHING;
    }
    if (seq == ((link->RxSeq + 1) & 0x7F))
        return CSt_NOTHING;
    if (seq != link->RxSeq || !link->WaitData) {
        send_ack(ctx, COMM_FR_ACK, seq);
        return CSt_NOTHING;
    }
    // The kept block may come from an exchange of another size, such as a 16-byte name before an
    // 8-byte session name; it must not fill a slot it doesn't match.
    if (link->PeerLastLen != link->ExSize || dst == nullptr) {
        send_ack(ctx, COMM_FR_NAK, link->RxSeq);
        return CSt_NOTHING;
    }
    send_ack(ctx, COMM_FR_ACK, seq);
    std::memcpy(dst, link->PeerLastData, (size_t)link->PeerLastLen);
    return CSt_DATA;
}

// Damaged or foreign acknowledgements are dropped without an answer; the sender's 100 ms wait then
// leads to a re-send.
static s32 receive_ack_frame(CommContext *ctx, u8 frame_byte)
{
    TqCommLink *link = &ctx->Link;
    u8 code;
    if (!read_frame_bytes(ctx, &code, 1))
        return CSt_NOTHING;
    if (is_frame_byte(code)) {
        link_push_back(ctx, 1);
        return CSt_NOTHING;
    }
    if (code >= 0x80 || !comm_ack_code_valid(link, frame_byte, code))
        return CSt_NOTHING;
    // Only three bits of the sequence number travel in the code, so 3 and 11 look alike. That is
    // enough to tell neighbouring exchanges apart.
    if ((code & 7) != (link->TxSeq & 7))
        return CSt_NOTHING;
    return frame_byte == COMM_FR_ACK ? CSt_ACK : CSt_NAK;
}

// Skips bytes until a frame byte comes, then handles one frame. wait_ms limits only this search;
// the rest of the frame has its own wait per byte.
s32 comm_receive_step(CommContext *ctx, u8 *dst, s64 wait_ms)
{
    ctx_hooks_ready(ctx);
    const s64 deadline = ctx->Clock() + wait_ms;
    u8 b;
    // A line that never stops sending noise ends the step at its time too.
    do {
        if (!link_get(ctx, deadline, &b) || (!is_frame_byte(b) && ctx->Clock() >= deadline))
            return CSt_TIMEOUT;
    } while (!is_frame_byte(b));
    switch (b) {
    case COMM_FR_DATA:
        return receive_data_frame(ctx, dst);
    case COMM_FR_REPEAT:
        return receive_repeat_frame(ctx, dst);
    default:
        return receive_ack_frame(ctx, b);
    }
}

// --- The exchange.

static s32 run_exchange_func(CommContext *ctx)
{
    TqCommLink *link = &ctx->Link;
    const s64 now = ctx->Clock();
    if (now - link->ExchangeFuncTime <= COMM_EXCHANGE_FUNC_MS)
        return 0;
    link->ExchangeFuncTime = now;
    return link->ExchangeCb != nullptr ? link->ExchangeCb() : 0;
}

// Sends the block and notes where the answer goes; recv must stay valid until the steps have
// finished. The size must be within a frame's limit, which comm_ctx_exchange checks for its
// callers.
void comm_exchange_begin(CommContext *ctx, const u8 *send, u8 *recv, s32 size)
{
    ctx_hooks_ready(ctx);
    TqCommLink *link = &ctx->Link;
    link->ExSend = send;
    link->ExRecv = recv;
    link->ExSize = size;
    link->ExResends = 0;
    comm_send_frame(ctx, send, size);
    link->WaitData = 1;
}

// Handles one received frame or timeout. The exchange is done when our block is acknowledged and
// the peer's has arrived, in either order; until then the answer is 0.
s32 comm_exchange_step(CommContext *ctx)
{
    TqCommLink *link = &ctx->Link;
    const s32 answer = comm_receive_step(ctx, link->ExRecv, link->WaitAck ? COMM_WAIT_ACK_MS : COMM_WAIT_DATA_MS);
    switch (answer) {
    case CSt_TIMEOUT:
        // Our block is already acknowledged, so there is nothing left to send again, and the
        // exchange ends.
        if (!link->WaitAck)
            return NetR_ABORTED;
        resend_frame(ctx);
        link->ExResends++;
        break;
    case CSt_DATA:
        link->WaitData = 0;
        break;
    case CSt_ACK:
        link->WaitAck = 0;
        link->Acked = 1;
        break;
    case CSt_NAK:
        // A NAK that comes after the ACK is out of date; acting on it would re-send a block the
        // peer already has.
        if (link->WaitAck) {
            resend_frame(ctx);
            link->ExResends++;
        }
        break;
    default:
        break;
    }
    // Every step hands the turn to the caller's callback, however short it was.
    if (link->ExchangeCb != nullptr && link->ExchangeCb() == NetR_ABORTED)
        return NetR_ABORTED;
    // If the peer stays silent, 400 waits of 100 ms make about 40 seconds before giving up.
    if (link->ExResends >= COMM_RESENDS_MAX) {
        LqErrorLog("KRVN: %s: No answer from the other machine after %d re-sends\n", "LqCommExchange",
                   (int)link->ExResends);
        return NetR_ABORTED;
    }
    if (!link->WaitAck && !link->WaitData) {
        // Both numbers move together and only on completion, and 127 is followed by 0. An aborted
        // exchange leaves them unchanged.
        link->TxSeq = (u8)((link->TxSeq + 1) & 0x7F);
        link->RxSeq = (u8)((link->RxSeq + 1) & 0x7F);
        return NetR_OK;
    }
    return 0;
}

s32 comm_link_exchange(CommContext *ctx, const u8 *send, u8 *recv, s32 size)
{
    comm_exchange_begin(ctx, send, recv, size);
    // Every step ends in a wait or a re-send, so the 400 re-sends bound it.
    for (;;) {
        const s32 ret = comm_exchange_step(ctx);
        if (ret != 0)
            return ret;
    }
}

// The buffer holds two slots of `size` bytes, the creator's first. With size 20 the creator sends
// bytes 0 to 19 and receives into 20 to 39, the joiner the reverse, so both end with the same
// layout.
s32 comm_ctx_exchange(CommContext *ctx, void *buffer, s32 size)
{
    if (ctx == nullptr || !ctx->Open)
        return NetR_FAIL;
    if (size <= 0 || size > COMM_FRAME_DATA_MAX) {
        LqErrorLog("KRVN: %s: Slot of %d bytes refused; a frame holds 1 to %d\n", "LqCommExchange", (int)size,
                   (int)COMM_FRAME_DATA_MAX);
        return NetR_FAIL;
    }
    ctx_hooks_ready(ctx);
    // With fewer than two players there is no one to exchange with, so the call succeeds without
    // using the line.
    if (ctx->Port.PlayerCount < COMM_PLAYERS)
        return NetR_OK;
    if (run_exchange_func(ctx) == NetR_ABORTED)
        return NetR_ABORTED;
    u8 *slots = (u8 *)buffer;
    u8 *own = ctx->Port.Creator ? slots : slots + size;
    u8 *other = ctx->Port.Creator ? slots + size : slots;
    if (comm_link_exchange(ctx, own, other, size) != NetR_OK)
        return NetR_ABORTED;
    if (run_exchange_func(ctx) == NetR_ABORTED)
        return NetR_ABORTED;
    return NetR_OK;
}

// Frees a peer that still waits for an acknowledgement. Only the low three sequence bits count, so
// the 256 frames send each of the eight possible codes 32 times, and one fits whatever number the
// peer waits for.
void comm_ctx_stop_exchange(CommContext *ctx)
{
    for (s32 s = 0; s < COMM_STOP_BURST; s++)
        send_ack(ctx, COMM_FR_ACK, (u8)s);
}

// Copies at most `size` - 1 characters and terminates.
static void copy_name(char *dst, const char *src, size_t size)
{
    size_t n = 0;
    if (src != nullptr)
        while (n + 1 < size && src[n] != '\0')
            n++;
    if (n > 0)
        std::memcpy(dst, src, n);
    // Clearing the whole rest matters because names go over the line as fixed blocks; it also
    // turns a null source into an empty name.
    std::memset(dst + n, 0, size - n);
}

// Trades player names first and then sends the session name; comm_ctx_session_join must keep the
// same order and sizes. CreateCb replaces the exchange callback meanwhile, and the saved one
// returns on success and failure alike.
s32 comm_ctx_session_create(CommContext *ctx, const char *session_name, const char *player_name)
{
    if (ctx == nullptr || !ctx->Open)
        return NetR_FAIL;
    TqCommPort *p = &ctx->Port;
    p->Creator = 1;
    copy_name(p->Names[0], player_name, COMM_NAME_LEN);
    const NetSessionCallback saved = ctx->Link.ExchangeCb;
    ctx->Link.ExchangeCb = net_ctx->CreateCb;
    s32 ret = comm_link_exchange(ctx, (const u8 *)p->Names[0], (u8 *)p->Names[1], COMM_NAME_LEN);
    // The name came from the other machine and may fill all 16 bytes, so its end is forced before
    // it is used as a string.
    p->Names[1][COMM_NAME_LEN - 1] = '\0';
    if (ret == NetR_OK) {
        char session[2][COMM_SESSION_NAME_LEN];
        std::memset(session, 0, sizeof(session));
        copy_name(session[0], session_name, COMM_SESSION_NAME_LEN);
        ret = comm_link_exchange(ctx, (const u8 *)session[0], (u8 *)session[1], COMM_SESSION_NAME_LEN);
        if (ret == NetR_OK)
            LqSyncLog("KRVN: %s: Created session \"%s\" for \"%s\"\n", "LqCommSessionCreate", session[0], p->Names[1]);
    }
    ctx->Link.ExchangeCb = saved;
    return ret;
}

s32 comm_ctx_session_join(CommContext *ctx, char *session_name, const char *player_name)
{
    if (ctx == nullptr || !ctx->Open)
        return NetR_FAIL;
    TqCommPort *p = &ctx->Port;
    p->Creator = 0;
    copy_name(p->Names[1], player_name, COMM_NAME_LEN);
    const NetSessionCallback saved = ctx->Link.ExchangeCb;
    ctx->Link.ExchangeCb = net_ctx->JoinCb;
    s32 ret = comm_link_exchange(ctx, (const u8 *)p->Names[1], (u8 *)p->Names[0], COMM_NAME_LEN);
    p->Names[0][COMM_NAME_LEN - 1] = '\0';
    if (ret == NetR_OK) {
        char session[2][COMM_SESSION_NAME_LEN];
        std::memset(session, 0, sizeof(session));
        // The joiner has no session name to give, but an exchange needs a block each way, so it
        // sends eight zero bytes.
        ret = comm_link_exchange(ctx, (const u8 *)session[1], (u8 *)session[0], COMM_SESSION_NAME_LEN);
        if (ret == NetR_OK) {
            // The name on the line may lack its terminator.
            char name[COMM_SESSION_NAME_LEN + 1];
            std::memcpy(name, session[0], COMM_SESSION_NAME_LEN);
            name[COMM_SESSION_NAME_LEN] = '\0';
            if (session_name != nullptr)
                copy_name(session_name, name, COMM_SESSION_NAME_LEN);
            LqSyncLog("KRVN: %s: Joined session \"%.7s\" of \"%s\"\n", "LqCommSessionJoin", name, p->Names[0]);
        }
    }
    ctx->Link.ExchangeCb = saved;
    return ret;
}

// --- Port and link entries.

static CommContext *port_ctx(s32 port)
{
    if (port < 0 || port >= COMM_PORTS)
        return nullptr;
    CommContext *ctx = comm_ctx[port];
    if (ctx == nullptr || !ctx->Open || !(com_dev[port].Flags & 1))
        return nullptr;
    return ctx;
}

// Opens the device if needed and resets the port handle and the link. On an open port it keeps the
// device but drops buffered input, names, speed and sequence numbers. The returned handle points
// into the context and is not to be freed.
TqCommPort *LqCommInit(s32 port)
{
    if (port < 0 || port >= COMM_PORTS)
        return nullptr;
    CommContext *ctx = comm_ctx[port];
    ctx_hooks_ready(ctx);
    if (ctx->Dev.Fd < 0 || !ctx->Open) {
        if (LqCommDeviceOpen(&ctx->Dev, port) != 1)
            return nullptr;
    }
    ComDevRow *row = &com_dev[port];
    TqCommPort *p = &ctx->Port;
    std::memset(p, 0, sizeof(*p));
    p->Base = row->IoBase;
    p->IoBase = row->IoBase;
    p->Vector = row->Vector;
    p->Irq = row->Irq;
    p->PortIndex = (u8)port;
    p->DialMode = 1;
    p->Speed = 9600;
    p->PlayerCount = COMM_PLAYERS;
    row->Handle = p;
    row->Flags |= 1;
    ctx->Open = 1;
    comm_link_init(ctx);
    LqCommDeviceSetLine(&ctx->Dev, LQ_COMM_LINE_RTS, true);
    LqCommDeviceSetLine(&ctx->Dev, LQ_COMM_LINE_DTR, true);
    LqCommSetPoll(comm_poll_open_ports);
    return p;
}

// Gives the speed the line can really have: 115200 divided by a whole number. 50000 has divisor 2
// and becomes 57600; 9600 has 12 and stays. The limits keep the divisor from becoming zero.
s32 SetBps(TqCommPort *handle, s32 speed)
{
    (void)handle;
    if (speed < 300)
        speed = 300;
    if (speed > 115200)
        speed = 115200;
    return 115200 / (115200 / speed);
}

s32 LqCommSetBaud(s32 speed, s32 port)
{
    CommContext *ctx = port_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    ctx->Port.Speed = (u32)SetBps(&ctx->Port, speed);
    LqCommDeviceSetSpeed(&ctx->Dev, ctx->Port.Speed);
    return NetR_OK;
}

s32 LqCommExchange(s32 port, void *buffer, s32 size)
{
    CommContext *ctx = port_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    ctx->Link.ExchangeCb = net_ctx->ExchangeCb;
    return comm_ctx_exchange(ctx, buffer, size);
}

s32 LqCommStopExchange(void)
{
    for (s32 port = 0; port < COMM_PORTS; port++) {
        CommContext *ctx = port_ctx(port);
        if (ctx != nullptr)
            comm_ctx_stop_exchange(ctx);
    }
    return NetR_OK;
}

s32 LqCommDeInit(void) { return NetR_FAIL; }

u32 comm_service_init(s32 port) { return LqCommInit(port) != nullptr ? (u32)port + 1 : 0; }

void comm_service_stop(s32 port)
{
    CommContext *ctx = port_ctx(port);
    if (ctx != nullptr)
        comm_ctx_stop_exchange(ctx);
}

s32 LqCommSessionCreate(s32 port, const char *session_name, const char *player_name)
{
    return comm_ctx_session_create(port_ctx(port), session_name, player_name);
}

s32 LqCommSessionJoin(s32 port, char *session_name, const char *player_name)
{
    return comm_ctx_session_join(port_ctx(port), session_name, player_name);
}

// dst must have room for all 16 bytes, since copy_name clears the unused rest.
s32 LqCommPlayerName(s32 port, char *dst, s32 plyr)
{
    CommContext *ctx = port_ctx(port);
    if (ctx == nullptr || plyr < 0 || plyr >= COMM_PLAYERS)
        return NetR_FAIL;
    copy_name(dst, ctx->Port.Names[plyr], COMM_NAME_LEN);
    return NetR_OK;
}

// --- Modem.

void send_string(CommContext *ctx, const char *command)
{
    char line[MODEM_CMD_LEN];
    size_t n = 0;
    while (command[n] != '\0' && n < MODEM_CMD_LEN - 2)
        n++;
    std::memcpy(line, command, n);
    line[n++] = '\r';
    line[n] = '\0';
    std::memcpy(ctx->ModemRequest, line, n + 1);
    link_write(ctx, (const u8 *)line, (s32)n);
}

static s32 modem_callback(void)
{
    const NetSessionCallback cb = net_ctx->ModemCb;
    return cb != nullptr ? cb() : 0;
}

// Compares only the start of the line, without regard to case, so "CONNECT 9600" counts as
// CONNECT. The full line is kept in ModemResponse for a match; otherwise the answer is 0.
static s32 match_response(CommContext *ctx, const char *line)
{
    for (const ModemResponse *r = modem_response; r->Code != 0; r++) {
        const size_t n = std::strlen(r->Text);
        size_t i = 0;
        while (i < n && line[i] != '\0' && std::toupper((unsigned char)line[i]) == r->Text[i])
            i++;
        if (i == n) {
            copy_name(ctx->ModemResponse, line, MODEM_CMD_LEN);
            return r->Code;
        }
    }
    return 0;
}

// Collects bytes into lines until one matches a known answer, and returns its code. A timeout
// gives NetR_FAIL, an abort by the callback NetR_ABORTED. Unknown lines are dropped and the wait
// goes on.
s32 get_modem_response(CommContext *ctx, s64 limit_ms)
{
    ctx_hooks_ready(ctx);
    const s64 start = ctx->Clock();
    char line[MODEM_CMD_LEN + 1];
    s32 len = 0;
    s32 echo = 0;
    TqBool echo_on = ctx->ModemRequest[0] != '\0';
    for (;;) {
        u8 c = 0;
        const TqBool got = ctx->Link.Read != nullptr && ctx->Link.Read(ctx, &c) == 1;
        TqBool swallowed = false;
        // The echo is matched byte by byte from the start of the command. The first byte that
        // differs ends the matching for this call and already counts as part of the answer.
        if (got && echo_on && c == (u8)ctx->ModemRequest[echo]) {
            swallowed = true;
            // The modem echoes the command; that is no answer.
            echo++;
            if (ctx->ModemRequest[echo] == '\0') {
                echo = 0;
                echo_on = false;
            }
        } else if (got) {
            echo_on = false;
            if (c >= 32)
                line[len++] = (char)c;
            // Control characters are not stored, so the empty line in front of "\r\nOK\r\n" has
            // length 0 and is passed over. A line without an end is examined after 80 characters,
            // which the buffer holds plus its terminator.
            if ((c == '\n' && len > 0) || len >= MODEM_CMD_LEN) {
                line[len] = '\0';
                const s32 code = match_response(ctx, line);
                if (code != 0)
                    return code;
                len = 0;
            }
        }
        // The limit holds also while the line stays silent.
        if (modem_callback() == NetR_ABORTED)
            return NetR_ABORTED;
        if (ctx->Clock() - start > limit_ms)
            return NetR_FAIL;
        // The system's turn after every byte of the answer, and while the
        // line is silent; the echo goes by without one.
        if (!swallowed)
            ctx->Multitask();
    }
}

// Fills in missing hooks as well, because LqModemHangUp calls Sleep directly.
static CommContext *modem_ctx(s32 port)
{
    CommContext *ctx = port_ctx(port);
    if (ctx != nullptr)
        ctx_hooks_ready(ctx);
    return ctx;
}

s32 LqModemInit(s32 port)
{
    CommContext *ctx = modem_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    send_string(ctx, modem_cmds[MCmd_INIT]);
    return get_modem_response(ctx, MODEM_INIT_WAIT_MS);
}

s32 LqModemDial(s32 port, const char *number)
{
    CommContext *ctx = modem_ctx(port);
    if (ctx == nullptr || number == nullptr)
        return NetR_FAIL;
    // send_string cuts the command to its 78 characters.
    char command[2 * MODEM_CMD_LEN + 8];
    // Tone dialling of 123 with the default command gives "ATDT123", pulse "ATDP123"; with another
    // mode the modem uses its own setting.
    const char *mode = ctx->Port.DialMode == 1 ? "T" : ctx->Port.DialMode == 2 ? "P" : "";
    std::snprintf(command, sizeof(command), "%s%s%s", modem_cmds[MCmd_DIAL], mode, number);
    send_string(ctx, command);
    return get_modem_response(ctx, MODEM_DIAL_WAIT_MS);
}

// The default command sets the modem to pick up by itself after one ring. "OK" and "RING" are
// therefore only steps on the way, and the call goes on until a connection, an error, a timeout or
// an abort.
s32 LqModemAnswer(s32 port)
{
    CommContext *ctx = modem_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    send_string(ctx, modem_cmds[MCmd_ANSWER]);
    // Every "RING" or "OK" starts the wait afresh; the answer ends it.
    for (;;) {
        const s32 ret = get_modem_response(ctx, MODEM_ANSWER_WAIT_MS);
        if (ret != MRsp_RING && ret != MRsp_OK)
            return ret;
    }
}

s32 LqModemHangUp(s32 port)
{
    CommContext *ctx = modem_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    // Dropping DTR makes many modems hang up by themselves; the escape and the hang-up command
    // after it serve those that ignore the line.
    LqCommDeviceSetLine(&ctx->Dev, LQ_COMM_LINE_DTR, false);
    ctx->Sleep(1250);
    LqCommDeviceSetLine(&ctx->Dev, LQ_COMM_LINE_DTR, true);
    ctx->Sleep(1300);
    // The escape stands alone between its guard times: no carriage return.
    static const char escape[] = "+++";
    // Stored as the last request so that the echo of the escape is not read as an answer.
    std::memcpy(ctx->ModemRequest, escape, sizeof(escape));
    link_write(ctx, (const u8 *)escape, 3);
    ctx->Sleep(1300);
    // The result is the answer to the escape; the one to the hang-up command sent afterwards is
    // not read here.
    const s32 ret = get_modem_response(ctx, MODEM_HANGUP_WAIT_MS);
    send_string(ctx, modem_cmds[MCmd_HANGUP]);
    return ret;
}

s32 LqModemRingType(s32 port, s32 mode)
{
    CommContext *ctx = port_ctx(port);
    if (ctx == nullptr)
        return NetR_FAIL;
    ctx->Port.DialMode = (u8)mode;
    return NetR_OK;
}

// --- "modem.cfg".

void modem_cfg_defaults(void)
{
    for (s32 i = 0; i < COMM_PORTS; i++) {
        com_dev[i].IoBase = com_dev_defaults[i].IoBase;
        com_dev[i].Vector = com_dev_defaults[i].Vector;
        com_dev[i].Irq = com_dev_defaults[i].Irq;
    }
    std::memcpy(modem_cmds, modem_cmd_defaults, sizeof(modem_cmds));
}

// The next line: at most 79 characters kept; false at the end of the text.
static TqBool cfg_line(const char *text, u32 len, u32 *pos, char *out)
{
    if (*pos >= len)
        return false;
    u32 n = 0;
    while (*pos < len && text[*pos] != '\r' && text[*pos] != '\n') {
        if (n < MODEM_LINE_STORED && text[*pos] != '\0')
            out[n++] = text[*pos];
        (*pos)++;
    }
    out[n] = '\0';
    // A CR LF pair ends one line.
    if (*pos < len && text[*pos] == '\r')
        (*pos)++;
    if (*pos < len && text[*pos] == '\n')
        (*pos)++;
    return true;
}

// Reads up to the first blank after the digits, so "3F8 COM1" gives 0x3F8, while "0x3F8" fails at
// the x. The value in out counts only when the answer is true.
static TqBool parse_number(const char *s, s32 base, u32 max, u32 *out)
{
    while (*s == ' ' || *s == '\t')
        s++;
    u32 v = 0;
    s32 digits = 0;
    for (; *s != '\0' && *s != ' ' && *s != '\t'; s++) {
        s32 d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (base == 16 && std::isxdigit((unsigned char)*s))
            d = std::toupper((unsigned char)*s) - 'A' + 10;
        else
            return false;
        v = v * (u32)base + (u32)d;
        // Tested after each digit, which also keeps the number from overflowing on long input.
        // With a limit of 15, "16" fails at its second digit.
        if (v > max)
            return false;
        digits++;
    }
    *out = v;
    return digits > 0;
}

// Expects three lines per port (a skipped one, the hexadecimal base, the IRQ), then one skipped
// line and the four commands, 17 in all. If the text ends early, the remaining settings keep their
// values.
void modem_cfg_parse(const char *text, u32 len, const char *fname)
{
    u32 pos = 0;
    char line[MODEM_LINE_STORED + 1];
    for (s32 i = 0; i < COMM_PORTS; i++) {
        if (!cfg_line(text, len, &pos, line) || !cfg_line(text, len, &pos, line))
            return;
        u32 base;
        if (parse_number(line, 16, 0xFFFF, &base))
            com_dev[i].IoBase = (u16)base;
        else
            LqWarnLog("KRVN: %s: \"%s\": COM%d base \"%s\" is no hexadecimal port; kept %X\n", "LqModemReadConfig",
                      fname, (int)i + 1, line, (unsigned)com_dev[i].IoBase);
        if (!cfg_line(text, len, &pos, line))
            return;
        u32 irq;
        if (parse_number(line, 10, 15, &irq)) {
            com_dev[i].Irq = (u16)irq;
            // The vector follows from the IRQ: 4 gives 12, as in the default rows.
            com_dev[i].Vector = (u16)(irq + 8);
        } else {
            LqWarnLog("KRVN: %s: \"%s\": COM%d IRQ \"%s\" is not 0..15; kept %u\n", "LqModemReadConfig", fname,
                      (int)i + 1, line, (unsigned)com_dev[i].Irq);
        }
    }
    if (!cfg_line(text, len, &pos, line))
        return;
    for (s32 i = 0; i < MODEM_COMMANDS; i++) {
        if (!cfg_line(text, len, &pos, line))
            return;
        copy_name(modem_cmds[i], line, MODEM_CMD_LEN);
    }
}

s32 LqModemReadConfig(const char *path)
{
    // Most installations have no modem: no file, no complaint.
    if (path == nullptr || !LqFileExists(path))
        return NetR_FAIL;
    static constexpr u32 CFG_MAX = 4096;
    static char text[CFG_MAX];
    const s32 len = LqFileLoadAtMax(path, text, CFG_MAX);
    if (len < 0)
        return NetR_FAIL;
    u32 used = (u32)len;
    // The returned length can exceed the buffer, so it is cut before parsing. The text has no
    // terminator; modem_cfg_parse goes by the length alone.
    if (used > CFG_MAX) {
        LqWarnLog("KRVN: %s: \"%s\" has %d bytes; only the first %u are read\n", "LqModemReadConfig", path, (int)len,
                  (unsigned)CFG_MAX);
        used = CFG_MAX;
    }
    modem_cfg_parse(text, used, path);
    return NetR_OK;
}
