// The serial and modem transport in one process on a virtual clock: the
// protocol's tables, frames and faults against a scripted peer, two links
// driven in turn, the modem over a pseudo-terminal with a scripted modem on
// its other end, and "modem.cfg".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kv_log_env.h"
#include "net_serial.h"
#include "network.h"

namespace {

// Virtual time in milliseconds. It stands still unless a fake sleep, a fake system turn or a
// test's own reader moves it, so minutes of timeouts run at once and give the same numbers on each
// run.
s64 fake_ms;
std::vector<s64> sleeps;
s64 fake_clock() { return fake_ms; }
// Records the length in call order before moving the clock, since the hang-up test checks the
// first three sleeps one by one.
void fake_sleep(s64 ms)
{
    sleeps.push_back(ms);
    fake_ms += ms;
}
// Each turn given to the system costs 10 ms of virtual time. Without that, a wait that polls an
// empty line would see the clock stand still and never reach its limit.
s32 fake_multitask()
{
    fake_ms += 10;
    return 1;
}

// What a test context has seen and what waits for it.
struct Wire {
    std::deque<u8> in;
    std::vector<u8> out;
    // While null, written bytes are kept in `out` and go nowhere else, so the test plays the peer
    // by filling `in` beforehand.
    CommContext *peer = nullptr;  // bytes written go to the peer's input
};
CommContext ctx_a, ctx_b;
Wire wire_a, wire_b;
// Every context other than ctx_a lands on wire_b, so these callbacks suit no third context.
Wire &wire_of(CommContext *ctx) { return ctx == &ctx_a ? wire_a : wire_b; }

// Takes the whole buffer in one call, so short writes never occur on this wire. `out` keeps a copy
// even when the bytes are also delivered to a peer.
s32 wire_write(CommContext *ctx, const u8 *data, s32 len)
{
    Wire &w = wire_of(ctx);
    w.out.insert(w.out.end(), data, data + len);
    if (w.peer != nullptr)
        wire_of(w.peer).in.insert(wire_of(w.peer).in.end(), data, data + len);
    return len;
}

// Hands over one byte a call. An empty queue gives 0 and leaves `*byte` as it was, which is how a
// silent line looks to the link.
s32 wire_read(CommContext *ctx, u8 *byte)
{
    Wire &w = wire_of(ctx);
    if (w.in.empty())
        return 0;
    *byte = w.in.front();
    w.in.pop_front();
    return 1;
}

void setup_ctx(CommContext *ctx, u8 creator)
{
    // Zeroing comes first, as it would wipe all that follows. It would also leave descriptor 0,
    // which is a valid one, hence the -1 right after.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->Dev.Fd = -1;
    comm_link_init(ctx);
    // Set after comm_link_init so that the wire's functions stand, whatever the init put into
    // these fields.
    ctx->Link.Write = wire_write;
    ctx->Link.Read = wire_read;
    ctx->Clock = fake_clock;
    ctx->Sleep = fake_sleep;
    ctx->Multitask = fake_multitask;
    ctx->Open = 1;
    ctx->Port.PlayerCount = 2;
    ctx->Port.Creator = creator;
}

std::vector<u8> bytes(std::initializer_list<int> l)
{
    std::vector<u8> v;
    for (int b : l)
        v.push_back((u8)b);
    return v;
}

// A data frame as the peer's link would send it.
std::vector<u8> data_frame(const std::vector<u8> &data, u8 seq)
{
    // Stuffing can double the data, so 256 bytes hold the result for up to 128 bytes of input.
    u8 stuffed[256];
    const s32 len = comm_stuff(data.data(), (s32)data.size(), stuffed);
    // The length and the check both cover the stuffed bytes, not the raw ones. One data byte 1
    // with sequence 0 becomes AA 01 2A 00 01: type, length, check, sequence, data.
    std::vector<u8> f = {COMM_FR_DATA, (u8)len, comm_data_check((u8)len, seq, stuffed), seq};
    f.insert(f.end(), stuffed, stuffed + len);
    return f;
}

std::vector<u8> code_frame(u8 frame_byte, u8 seq)
{
    // The code comes from ctx_a's tables even for frames fed to wire_b, so setup_ctx must have run
    // on ctx_a first.
    return {frame_byte, comm_ack_code(&ctx_a.Link, frame_byte, seq)};
}

void feed(Wire &w, const std::vector<u8> &b) { w.in.insert(w.in.end(), b.begin(), b.end()); }

bool contains(const std::vector<u8> &hay, const std::vector<u8> &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

class SerialLink : public ::testing::Test {
protected:
    NetContext net{};
    // Also called by hand inside a test to start each table row afresh, so it must reset all the
    // state the links and wires carry.
    void SetUp() override
    {
        fake_ms = 1000;
        sleeps.clear();
        wire_a = Wire{};
        wire_b = Wire{};
        setup_ctx(&ctx_a, 1);
        setup_ctx(&ctx_b, 0);
        net_context_init(&net, nullptr);
        // The global now points into the fixture object, which dies with the test. TearDown has to
        // point it back to the default context.
        net_ctx = &net;
    }
    void TearDown() override
    {
        net_ctx = &net_default_context;
        // Tests put their own context into slot 0 and set a flag on the port. Both are undone here
        // so that the next test does not find a port that looks open.
        comm_ctx[0] = &comm_default_contexts[0];
        com_dev[0].Flags = 0;
    }
};

} // namespace

TEST(SerialTables, SpeedsFollowTheDivisorRule)
{
    const struct {
        s32 in, out;
    } cases[] = {{100, 300}, {300, 300}, {9600, 9600}, {33600, 38400}, {200000, 115200}, {115200, 115200}};
    // An in-between speed goes up to the next one a whole divisor gives: 115200 / 33600 is 3 in
    // whole numbers, and 115200 / 3 is 38400. Requests outside the range end at 300 or 115200.
    for (const auto &c : cases)
        EXPECT_EQ(SetBps(nullptr, c.in), c.out) << c.in;
    // The host's line takes the nearest speed it has.
    EXPECT_EQ(LqCommNearestSpeed(38400), 38400u);
    // 14400 is 4800 away from both 9600 and 19200; the lower one is expected.
    EXPECT_EQ(LqCommNearestSpeed(14400), 9600u);
}

TEST(SerialTables, StuffingEscapesTheFrameBytes)
{
    // The range runs two values past the escaped ones on both sides, so an escape test that is off
    // by one at either end shows up.
    for (int b = 0xA8; b <= 0xB0; b++) {
        const u8 in = (u8)b;
        u8 out[2] = {};
        const s32 n = comm_stuff(&in, 1, out);
        // The second byte is the distance from 0xAA: 0xAC becomes AE 02, and the escape byte 0xAE
        // itself becomes AE 04.
        if (b >= 0xAA && b <= 0xAE) {
            ASSERT_EQ(n, 2) << b;
            EXPECT_EQ(out[0], 0xAE);
            EXPECT_EQ(out[1], b - 0xAA);
        } else {
            ASSERT_EQ(n, 1) << b;
            EXPECT_EQ(out[0], b);
        }
    }
    // Data of 0xAA only doubles on the line and comes back unchanged.
    u8 data[61], stuffed[122], back[61];
    std::memset(data, 0xAA, sizeof(data));
    // 61 bytes is the largest slot the exchange takes. Its worst case of 122 (0x7A) still lies
    // below 0xAA, so the length byte cannot look like a frame byte.
    ASSERT_EQ(comm_stuff(data, 61, stuffed), 122);
    ASSERT_EQ(comm_unstuff(stuffed, 122, back, 61), 61);
    EXPECT_EQ(std::memcmp(data, back, 61), 0);
}

TEST(SerialTables, BadEscapesAndOverlongDataAreRefused)
{
    // The unstuffing below is told of four bytes of room, so the row with five plain bytes must be
    // refused rather than cut.
    u8 out[4];
    const struct {
        std::vector<u8> in;
        s32 want;
    } cases[] = {
        {bytes({1, 0xAE}), -1},          // a trailing escape
        {bytes({0xAE, 5}), -1},          // an escape above 4
        {bytes({0xAE, 4, 7}), 2},        // 0xAE, 7
        {bytes({1, 2, 3, 4, 5}), -1},    // more than the room
    };
    for (const auto &c : cases)
        EXPECT_EQ(comm_unstuff(c.in.data(), (s32)c.in.size(), out, 4), c.want);
}

TEST(SerialTables, ChecksAndCodes)
{
    const u8 one = 1;
    EXPECT_EQ(comm_data_check(1, 0, &one), 0x2A);
    EXPECT_EQ(comm_repeat_check(5), 0x28);
    TqCommLink link;
    comm_link_tables(&link);
    EXPECT_EQ(link.TabA[0xAB], 8);
    EXPECT_EQ(link.TabA[0xAC], 6);
    EXPECT_EQ(link.TabA[0x00], 0);
    EXPECT_EQ(link.TabA[0xFF], 0);
    EXPECT_EQ(link.TabB[7], 0x1D);
    EXPECT_EQ(link.TabC[1], 0x08);
    EXPECT_EQ(link.TabC[2], 0x80);
    EXPECT_EQ(link.TabC[0x1F], 0xF8);
    EXPECT_EQ(link.TabD[0x10], 0x02);
    EXPECT_EQ(link.TabD[0x02], 0x04);
    EXPECT_EQ(comm_ack_code(&link, 0xAB, 0), 0x40);
    EXPECT_EQ(comm_ack_code(&link, 0xAB, 1), 0x09);
    EXPECT_EQ(comm_ack_code(&link, 0xAC, 0), 0x30);
    // Covers every sequence number for both kinds. A code below 0x80 can never be taken for a
    // frame byte, as those start at 0xAA. Its low three bits are those of the sequence, so 0x09
    // answers sequence 1, while sequences 0 and 8 share the same low bits.
    for (int s = 0; s < 256; s++) {
        for (u8 t : {0xAB, 0xAC}) {
            const u8 code = comm_ack_code(&link, t, (u8)s);
            EXPECT_LT(code, 0x80);
            EXPECT_EQ(code & 7, s & 7);
            EXPECT_TRUE(comm_ack_code_valid(&link, t, code));
            // An acknowledgement never reads as the other kind.
            EXPECT_FALSE(comm_ack_code_valid(&link, t == 0xAB ? 0xAC : 0xAB, code)) << s;
        }
    }
}

TEST_F(SerialLink, AnUnchangedPacketTravelsAsARepeatFrame)
{
    // The last byte is a frame byte, so the packet also needs an escape when it travels as data.
    const std::vector<u8> mine = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xAB});
    u8 got[11];
    // The own packet is the same in both rounds while the peer's changes. Round 0 has nothing to
    // repeat and sends data; round 1 may send the short frame.
    for (u8 seq = 0; seq < 2; seq++) {
        feed(wire_a, data_frame(bytes({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, seq}), seq));
        feed(wire_a, code_frame(COMM_FR_ACK, seq));
        // Drops the earlier round's output, so after the loop `out` holds what round 1 sent and
        // the repeat frame can be looked for at its very start.
        wire_a.out.clear();
        ASSERT_EQ(comm_link_exchange(&ctx_a, mine.data(), got, 11), NetR_OK);
        EXPECT_EQ(got[10], seq);
    }
    // The second frame is [0xAD, C, S] and the peer's data frame got its ack.
    const std::vector<u8> repeat = {COMM_FR_REPEAT, comm_repeat_check(1), 1};
    EXPECT_TRUE(std::equal(repeat.begin(), repeat.end(), wire_a.out.begin())) << wire_a.out.size();
    EXPECT_TRUE(contains(wire_a.out, code_frame(COMM_FR_ACK, 1)));
    EXPECT_EQ(ctx_a.Link.RepeatsSent, 1u);
    EXPECT_EQ(ctx_a.Link.DataSent, 1u);
}

TEST_F(SerialLink, ABadCheckIsNakedAndANakBringsTheFrameAgain)
{
    const std::vector<u8> mine = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<u8> bad = data_frame(bytes({5, 5, 5, 5, 5, 5, 5, 5}), 0);
    // Index 2 is the check byte; the length, sequence and data stay right, so nothing but the
    // check can fail.
    bad[2] ^= 1;
    feed(wire_a, bad);
    feed(wire_a, code_frame(COMM_FR_NAK, 0));
    // The last byte is 6 where the bad frame had 5, so got[7] tells which of the two frames was
    // delivered.
    feed(wire_a, data_frame(bytes({5, 5, 5, 5, 5, 5, 5, 6}), 0));
    feed(wire_a, code_frame(COMM_FR_ACK, 0));
    u8 got[8] = {};
    ASSERT_EQ(comm_link_exchange(&ctx_a, mine.data(), got, 8), NetR_OK);
    EXPECT_EQ(got[7], 6);
    EXPECT_TRUE(contains(wire_a.out, code_frame(COMM_FR_NAK, 0)));
    // The own frame went out twice: at the start and after the peer's NAK.
    const std::vector<u8> own = data_frame(mine, 0);
    std::vector<u8> twice = own;
    twice.insert(twice.end(), own.begin(), own.end());
    std::vector<u8> sent_frames;
    // Walks the output frame by frame. A data frame is skipped whole, here 4 + 8 = 12 bytes since
    // `mine` needs no escapes, and anything else counts as a two-byte code frame. A three-byte
    // repeat frame would throw the walk out of step, but none is due in a first exchange.
    for (size_t i = 0; i + 1 < wire_a.out.size();) {
        if (wire_a.out[i] == COMM_FR_DATA) {
            sent_frames.insert(sent_frames.end(), wire_a.out.begin() + (long)i,
                               wire_a.out.begin() + (long)(i + own.size()));
            i += own.size();
        } else {
            i += 2;
        }
    }
    EXPECT_EQ(sent_frames, twice);
}

TEST_F(SerialLink, AStrayFrameIsPushedBack)
{
    const std::vector<u8> mine = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    // A frame cut after its length: the next frame byte starts over.
    feed(wire_a, bytes({COMM_FR_DATA, 0x05}));
    // Its first byte, 0xAA, arrives where the cut frame's check should be. The link has to take it
    // as a new start; swallowing it as a check would lose this good frame too.
    feed(wire_a, data_frame(bytes({7, 7, 7, 7, 7, 7, 7, 7}), 0));
    feed(wire_a, code_frame(COMM_FR_ACK, 0));
    u8 got[8] = {};
    ASSERT_EQ(comm_link_exchange(&ctx_a, mine.data(), got, 8), NetR_OK);
    EXPECT_EQ(got[0], 7);
    // The cut frame is dropped silently: no NAK goes out and the own frame is not sent again.
    EXPECT_EQ(ctx_a.Link.NaksSent, 0u);
    EXPECT_EQ(ctx_a.Link.Resends, 0u);
}

// Frames whose data does not fill the slot exactly, or whose stuffing is
// broken, are NAKed and leave the slot and what lies around it alone.
TEST_F(SerialLink, BadFramesAreNakedAndNothingPassesTheSlot)
{
    // The two broken streams are written by hand because comm_stuff does not produce them. Their
    // check is computed properly, so the frame gets past the check and fails on its stuffing.
    u8 trailing_escape[] = {1, 2, 3, 4, 5, 6, 7, 0xAE};
    u8 escape_above_four[] = {1, 2, 3, 4, 5, 6, 0xAE, 9};
    struct Case {
        const char *name;
        std::vector<u8> frame;
    };
    // 40 bytes for a slot of 11. Written in full from the slot's start, they would still end
    // inside `area`, where the pattern shows the damage.
    std::vector<u8> overlong(40, 0x11);
    const Case cases[] = {
        {"overlong", data_frame(overlong, 0)},
        {"short", data_frame(bytes({1, 2, 3}), 0)},
        {"trailing escape", [&] {
             std::vector<u8> f = {COMM_FR_DATA, 8, comm_data_check(8, 0, trailing_escape), 0};
             f.insert(f.end(), trailing_escape, trailing_escape + 8);
             return f;
         }()},
        {"escape above 4", [&] {
             std::vector<u8> f = {COMM_FR_DATA, 8, comm_data_check(8, 0, escape_above_four), 0};
             f.insert(f.end(), escape_above_four, escape_above_four + 8);
             return f;
         }()},
    };
    for (const Case &c : cases) {
        // Gives each case fresh wires and sequence 0; otherwise the NAK of the previous case would
        // still be in `out`.
        SetUp();
        // 8 guard bytes, the slot of 11, then 64 more guard bytes. The pattern is checked over all
        // three parts, since a refused frame must not leave a partly filled slot either.
        u8 area[8 + 11 + 64];
        std::memset(area, 0x5A, sizeof(area));
        // The step is called directly, without comm_exchange_begin, so the expected data and its
        // size are set by hand.
        ctx_a.Link.WaitData = 1;
        ctx_a.Link.ExSize = 11;
        feed(wire_a, c.frame);
        EXPECT_EQ(comm_receive_step(&ctx_a, area + 8, 100), CSt_NOTHING) << c.name;
        for (size_t i = 0; i < sizeof(area); i++)
            ASSERT_EQ(area[i], 0x5A) << c.name << " byte " << i;
        EXPECT_EQ(wire_a.out, code_frame(COMM_FR_NAK, 0)) << c.name;
    }
}

// Noise that never stops (one byte a millisecond) ends a step at its time.
TEST_F(SerialLink, EndlessNoiseEndsTheStepInTime)
{
    // Static because the reader is a plain function pointer, and a lambda that captures cannot
    // become one.
    static int noise_bytes;
    noise_bytes = 0;
    ctx_a.Link.Read = [](CommContext *, u8 *byte) -> s32 {
        // The noise dries up after 100000 bytes, so a step that ignores its time limit makes the
        // test fail instead of hanging it.
        if (noise_bytes >= 100000)
            return 0;
        noise_bytes++;
        fake_ms++;
        *byte = 0x55;
        return 1;
    };
    EXPECT_EQ(comm_receive_step(&ctx_a, nullptr, COMM_WAIT_ACK_MS), CSt_TIMEOUT);
    // One byte costs one millisecond, so the byte count measures the time spent. The extra one
    // allows for a byte read right at the limit.
    EXPECT_LE(noise_bytes, COMM_WAIT_ACK_MS + 1);
}

TEST_F(SerialLink, ASilentPeerFailsAfterFourHundredResends)
{
    comm_ctx[0] = &ctx_a;
    com_dev[0].Flags |= 1;
    net.Service.Type = NetSvc_COM1;
    net_transport_calls = net_transport_calls_default;
    u8 slots[2 * 11] = {};
    const s64 start = fake_ms;
    EXPECT_EQ(LqCommExchange(0, slots, 11), NetR_ABORTED);
    EXPECT_EQ(ctx_a.Link.Resends, 400u);
    // Each of the 400 re-sends must have waited at least 100 ms, which makes 40 seconds of virtual
    // time.
    EXPECT_GE(fake_ms - start, 400 * 100);
    // The service layer tells the lock step, which leaves for the menus.
    const size_t mark = log_mark();
    EXPECT_EQ(LqNetworkExchange(slots, 11), NetR_FAIL);
    EXPECT_NE(log_since(mark).find("after 400 re-sends"), std::string::npos);
}

TEST_F(SerialLink, AnEscapeEndsTheExchange)
{
    comm_ctx[0] = &ctx_a;
    com_dev[0].Flags |= 1;
    // The clock starts at 1000 and the peer is silent. The abort has to take effect within a
    // second of 3000, long before the 40 seconds of re-sends run out.
    net.ExchangeCb = [] { return fake_ms > 3000 ? (s32)NetR_ABORTED : 0; };
    u8 slots[2 * 11] = {};
    EXPECT_EQ(LqCommExchange(0, slots, 11), NetR_ABORTED);
    EXPECT_LT(fake_ms, 4000);
}

// The callback runs after every step, even steps that take no time at all.
TEST_F(SerialLink, EveryStepOfTheExchangeCallsTheCallback)
{
    static int calls;
    static int abort_at;
    // Counts from 1, so abort_at 0 never matches and that row runs undisturbed.
    ctx_a.Link.ExchangeCb = [] { return ++calls == abort_at ? (s32)NetR_ABORTED : 0; };
    const std::vector<u8> mine = bytes({1, 2, 3});
    u8 got[3];
    const struct {
        int abort_at;
        s32 want;
    } cases[] = {{0, NetR_OK}, {2, NetR_ABORTED}};
    for (u8 seq = 0; seq < 2; seq++) {
        calls = 0;
        abort_at = cases[seq].abort_at;
        feed(wire_a, data_frame(bytes({7, 7, seq}), seq));
        feed(wire_a, code_frame(COMM_FR_ACK, seq));
        EXPECT_EQ(comm_link_exchange(&ctx_a, mine.data(), got, 3), cases[seq].want) << (int)seq;
        // The exchange takes two steps, one for each queued frame. In the second row the abort
        // comes with the step that would have completed it, and the abort wins over NetR_OK.
        EXPECT_EQ(calls, 2) << (int)seq;
    }
}

TEST_F(SerialLink, TheModemWaitGivesTheSystemATurnAfterEveryByteButTheEcho)
{
    static int turns;
    turns = 0;
    ctx_a.Multitask = [] { return ++turns; };
    send_string(&ctx_a, "ATZ");
    // The first four bytes echo the command. The CR LF after them form an empty line, which must
    // not end the wait; the line with OK does.
    feed(wire_a, bytes({'A', 'T', 'Z', '\r', '\r', '\n', 'O', 'K', '\r', '\n'}));
    EXPECT_EQ(get_modem_response(&ctx_a, 4000), MRsp_OK);
    EXPECT_EQ(turns, 5);  // CR, LF, O, K, CR; the line's LF ends the wait
}

TEST_F(SerialLink, ASlotAboveSixtyOneBytesIsRefused)
{
    comm_ctx[0] = &ctx_a;
    com_dev[0].Flags |= 1;
    u8 slots[2 * 62] = {};
    const size_t mark = log_mark();
    EXPECT_EQ(LqCommExchange(0, slots, 62), NetR_FAIL);
    EXPECT_NE(log_since(mark).find("Slot of 62 bytes refused"), std::string::npos);
    // The refusal comes before anything is sent, so the peer never sees part of an exchange.
    EXPECT_TRUE(wire_a.out.empty());
    EXPECT_EQ(LqCommExchange(1, slots, 8), NetR_FAIL);  // no handle
    EXPECT_EQ(LqCommExchange(4, slots, 8), NetR_FAIL);
}

// Two links in one process, driven in turn: 200 rounds of 11-byte packets,
// the same packet every other round travelling as a repeat frame.
TEST_F(SerialLink, TwoLinksInTurnExchangeTwoHundredRounds)
{
    wire_a.peer = &ctx_b;
    wire_b.peer = &ctx_a;
    for (int round = 0; round < 200; round++) {
        u8 a_slots[22] = {}, b_slots[22] = {};
        for (int i = 0; i < 11; i++) {
            // round / 2 gives rounds 0 and 1 the same packet, then 2 and 3, and so on. Half of the
            // 200 rounds can therefore be repeats, and the test asks for at least 90.
            a_slots[i] = (u8)(round / 2 + i * 0x11);
            // Starts just below the frame bytes: in round 0 the values for i from 1 to 5 are 0xAA
            // to 0xAE, so every escape is used.
            b_slots[11 + i] = (u8)(0xA9 + round / 2 + i);
        }
        comm_exchange_begin(&ctx_a, a_slots, a_slots + 11, 11);
        // Player 1's own slot is the second one, so the two pointers are swapped against the call
        // for ctx_a.
        comm_exchange_begin(&ctx_b, b_slots + 11, b_slots, 11);
        s32 ra = 0, rb = 0;
        // A side that has its result is not stepped again, while the other goes on. The limit of
        // 50 turns a deadlock into a failed assertion.
        for (int step = 0; step < 50 && (ra == 0 || rb == 0); step++) {
            if (ra == 0)
                ra = comm_exchange_step(&ctx_a);
            if (rb == 0)
                rb = comm_exchange_step(&ctx_b);
        }
        ASSERT_EQ(ra, NetR_OK) << round;
        ASSERT_EQ(rb, NetR_OK) << round;
        ASSERT_EQ(std::memcmp(a_slots + 11, b_slots + 11, 11), 0) << round;
        ASSERT_EQ(std::memcmp(a_slots, b_slots, 11), 0) << round;
    }
    EXPECT_GE(ctx_a.Link.RepeatsSent, 90u);
    EXPECT_GE(ctx_b.Link.RepeatsSent, 90u);
}

TEST_F(SerialLink, SessionNamesAreCutAndTerminated)
{
    comm_ctx[0] = &ctx_b;
    com_dev[0].Flags |= 1;
    // The creator's name has 16 characters and its session name 9: neither
    // has its terminator on the line.
    const char creator[17] = "ABCDEFGHIJKLMNOP";
    const char session9[10] = "NINECHARS";
    // Both sides' traffic is queued up front: the creator's name under sequence 0, then the
    // session name under sequence 1, each followed by the acknowledgement of the joiner's own
    // frame.
    feed(wire_b, data_frame(std::vector<u8>(creator, creator + 16), 0));
    feed(wire_b, code_frame(COMM_FR_ACK, 0));
    // The frame carries 8 characters, so the ninth is already gone on the line and the receiver
    // gets no terminator.
    std::vector<u8> sess(session9, session9 + 8);
    feed(wire_b, data_frame(sess, 1));
    feed(wire_b, code_frame(COMM_FR_ACK, 1));
    char session_name[8 + 8];
    // The X pattern shows how far the join writes: 7 characters and a terminator fill the 8 bytes
    // of the name, and byte 8 must stay X.
    std::memset(session_name, 'X', sizeof(session_name));
    ASSERT_EQ(LqCommSessionJoin(0, session_name, "Joiner"), NetR_OK);
    EXPECT_STREQ(session_name, "NINECHA");
    EXPECT_EQ(session_name[8], 'X');
    char name[32];
    std::memset(name, 'X', sizeof(name));
    ASSERT_EQ(LqCommPlayerName(0, name, 0), NetR_OK);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNO");
    ASSERT_EQ(LqCommPlayerName(0, name, 1), NetR_OK);
    EXPECT_STREQ(name, "Joiner");
    // The context has two players, so number 2 is one past the last.
    EXPECT_EQ(LqCommPlayerName(0, name, 2), NetR_FAIL);
}

// --- "modem.cfg".

class ModemConfig : public ::testing::Test {
protected:
    // The port table and the commands are globals. They are reset before each test and again after
    // it, so parsed values do not reach other tests.
    void SetUp() override { modem_cfg_defaults(); }
    void TearDown() override { modem_cfg_defaults(); }
};

TEST_F(ModemConfig, TakesPortsAndCommands)
{
    // Mixes CR LF with LF endings and both cases of hexadecimal digits; all must parse alike.
    const std::string text = "COM1\r\n3f8\r\n5\r\nCOM2\n2F8\n7\nCOM3\n3e8\n4\nCOM4\n2e8\n3\nCOMMANDS\n"
                             "AT&F\nATDT\nATH0\nATA\n";
    modem_cfg_parse(text.data(), (u32)text.size(), "modem.cfg");
    EXPECT_EQ(com_dev[0].IoBase, 0x3F8);
    EXPECT_EQ(com_dev[0].Irq, 5);
    // The vector follows the interrupt number by 8, as for the PC's first interrupt controller: 5
    // gives 13 and 7 gives 15.
    EXPECT_EQ(com_dev[0].Vector, 13);
    EXPECT_EQ(com_dev[1].Irq, 7);
    EXPECT_EQ(com_dev[1].Vector, 15);
    EXPECT_STREQ(modem_cmds[MCmd_INIT], "AT&F");
    EXPECT_STREQ(modem_cmds[MCmd_DIAL], "ATDT");
    EXPECT_STREQ(modem_cmds[MCmd_HANGUP], "ATH0");
    EXPECT_STREQ(modem_cmds[MCmd_ANSWER], "ATA");
}

TEST_F(ModemConfig, ShortFilesLongLinesAndBadNumbers)
{
    const std::string long_cmd(100, 'Z');
    struct Case {
        std::string text;
        u16 base0;
        u16 irq0;
        std::string init;
        std::string answer;
        const char *logged;
    };
    // The label lines hold arbitrary text: a label is skipped by its position and not compared
    // with "COM1" or "COMMANDS".
    const std::string ports = "a\n3F8\n4\nb\n2F8\n3\nc\n3E8\n4\nd\n2E8\n3\nlabel\n";
    const Case cases[] = {
        {"COM1\n2E0\n", 0x2E0, 4, "ATZ", "ATS0=1", nullptr},              // ends early
        {ports + "ATX\nATD", 0x3F8, 4, "ATX", "ATS0=1", nullptr},          // lacks the last commands
        {ports + long_cmd + "\nATD\nATH\nATA", 0x3F8, 4, long_cmd.substr(0, 79), "ATA", nullptr},
        {"COM1\nxyz\n99\n", 0x3F8, 4, "ATZ", "ATS0=1", "is no hexadecimal port"},
        {"COM1\n123456\n4\n", 0x3F8, 4, "ATZ", "ATS0=1", "is no hexadecimal port"},
        {"COM1\n3F8\n-1\n", 0x3F8, 4, "ATZ", "ATS0=1", "is not 0..15"},
        {"", 0x3F8, 4, "ATZ", "ATS0=1", nullptr},
    };
    for (const Case &c : cases) {
        // Needed for every case, because a value the text lacks or gets wrong keeps what was there
        // before, and the expected results count on the defaults.
        modem_cfg_defaults();
        const size_t mark = log_mark();
        modem_cfg_parse(c.text.data(), (u32)c.text.size(), "modem.cfg");
        EXPECT_EQ(com_dev[0].IoBase, c.base0) << c.text;
        EXPECT_EQ(com_dev[0].Irq, c.irq0) << c.text;
        EXPECT_EQ(modem_cmds[MCmd_INIT], c.init) << c.text;
        EXPECT_EQ(modem_cmds[MCmd_ANSWER], c.answer) << c.text;
        if (c.logged != nullptr) {
            const std::string log = log_since(mark);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_NE(log.find("modem.cfg"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(LqModemReadConfig(nullptr), NetR_FAIL);
    EXPECT_EQ(LqModemReadConfig("no-such-modem.cfg"), NetR_FAIL);
}

// --- The modem over a pseudo-terminal, a script playing the modem.

namespace {

class ModemPty : public SerialLink {
protected:
    int master = -1;
    size_t open_mark = 0;
    void SetUp() override
    {
        SerialLink::SetUp();
        // Taken before the port is opened, so that a test can also search the messages written
        // while opening it.
        open_mark = log_mark();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // The name must be in the environment before LqCommInit runs, as this is how the port gets
        // the pseudo-terminal instead of a real device.
        setenv("KORVATH_COM1", ptsname(master), 1);
        // These tests use the default context with the device's own reading and writing; only time
        // is faked. The base fixture's ctx_a plays no part.
        comm_ctx[0] = &comm_default_contexts[0];
        std::memset(comm_ctx[0], 0, sizeof(CommContext));
        comm_ctx[0]->Dev.Fd = -1;
        comm_ctx[0]->Clock = fake_clock;
        comm_ctx[0]->Sleep = fake_sleep;
        comm_ctx[0]->Multitask = fake_multitask;
        ASSERT_NE(LqCommInit(0), nullptr);
        // Lets modem_heard stop when nothing is left to read instead of blocking the single
        // thread.
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        // The device is closed before the context is zeroed, which would lose its descriptor.
        LqCommDeviceClose(&comm_ctx[0]->Dev);
        std::memset(comm_ctx[0], 0, sizeof(CommContext));
        comm_ctx[0]->Dev.Fd = -1;
        if (master >= 0)
            close(master);
        unsetenv("KORVATH_COM1");
        SerialLink::TearDown();
    }
    // Replies are written before the call under test, since modem and game share one thread; the
    // pseudo-terminal holds them until they are read.
    void modem_says(const std::string &s) { ASSERT_EQ(write(master, s.data(), s.size()), (ssize_t)s.size()); }
    std::string modem_heard()
    {
        std::string s;
        char buf[256];
        for (int i = 0; i < 100; i++) {
            const ssize_t n = read(master, buf, sizeof(buf));
            if (n <= 0)
                break;
            s.append(buf, (size_t)n);
        }
        return s;
    }
};

} // namespace

TEST_F(ModemPty, InitSwallowsTheEchoAndTakesOk)
{
    // The reply is in lower case: it must still count as OK, and the stored response keeps the
    // spelling received.
    modem_says("ATZ\r\r\nok\r\n");
    EXPECT_EQ(LqModemInit(0), MRsp_OK);
    EXPECT_EQ(modem_heard(), "ATZ\r");
    EXPECT_STREQ(comm_ctx[0]->ModemResponse, "ok");
}

TEST_F(ModemPty, AnswerGoesOnThroughRingsAndTakesTheConnect)
{
    // A RING does not end the wait, and CONNECT is recognised with a speed after it. The command
    // is sent once, however many lines come in.
    modem_says("ATS0=1\r\r\nOK\r\nRING\r\nRING\r\nRING\r\nCONNECT 9600\r\n");
    EXPECT_EQ(LqModemAnswer(0), MRsp_CONNECT);
    EXPECT_STREQ(comm_ctx[0]->ModemResponse, "CONNECT 9600");
    EXPECT_EQ(modem_heard(), "ATS0=1\r");
}

TEST_F(ModemPty, DialTonesAndReportsNoCarrier)
{
    // No echo this time, so the wait must also cope with a modem that does not repeat the command.
    modem_says("\r\nNO CARRIER\r\n");
    EXPECT_EQ(LqModemDial(0, "5551234"), MRsp_NO_CARRIER);
    EXPECT_EQ(modem_heard(), "ATDT5551234\r");
    // Ring type 2 switches from tone to pulse dialling: the next command begins with ATDP instead
    // of ATDT.
    EXPECT_EQ(LqModemRingType(0, 2), NetR_OK);
    modem_says("BUSY\r\n");
    EXPECT_EQ(LqModemDial(0, "1"), MRsp_BUSY);
    EXPECT_EQ(modem_heard(), "ATDP1\r");
}

TEST_F(ModemPty, ASilentModemTimesOutWithoutEscape)
{
    const s64 start = fake_ms;
    int calls = 0;
    // The callback cannot capture, so it reaches the local counter through this pointer. It is
    // taken out again at the end, before the counter goes away.
    static int *calls_p;
    calls_p = &calls;
    // The user would press Escape at last; the limit must come long before.
    net_ctx->ModemCb = [] {
        (*calls_p)++;
        return fake_ms > 60000 ? (s32)NetR_ABORTED : 0;
    };
    EXPECT_EQ(LqModemInit(0), NetR_FAIL);
    EXPECT_GT(fake_ms - start, MODEM_INIT_WAIT_MS);
    // A turn moves the clock by 10 ms, so the wait may overshoot its limit a little, but by less
    // than 100 ms.
    EXPECT_LT(fake_ms - start, MODEM_INIT_WAIT_MS + 100);
    EXPECT_GT(calls, 100);
    net_ctx->ModemCb = nullptr;
}

TEST_F(ModemPty, HangUpKeepsItsGuardTimesAndSendsAth)
{
    // The only queued reply answers the escape sequence. ATH gets none, and the hang-up still
    // returns MRsp_OK.
    modem_says("+++OK\r\n");
    // Forgets any sleeps made while opening the port, so index 0 is the first one of the hang-up.
    sleeps.clear();
    EXPECT_EQ(LqModemHangUp(0), MRsp_OK);
    EXPECT_EQ(modem_heard(), "+++ATH\r");
    ASSERT_GE(sleeps.size(), 3u);
    // A Hayes modem takes +++ as an escape only with silence around it, about a second by default,
    // so these pauses must not shrink below that. The +++ also goes out without a CR.
    EXPECT_EQ(sleeps[0], 1250);
    EXPECT_EQ(sleeps[1], 1300);
    EXPECT_EQ(sleeps[2], 1300);
    // A pseudo-terminal has no DTR: one line says so, once.
    const std::string log = log_since(open_mark);
    const size_t at = log.find("has no DTR/RTS control");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("has no DTR/RTS control", at + 1), std::string::npos) << log;
}

TEST(SerialPort, AMissingDeviceFailsTheServiceStart)
{
    net_transport_calls = net_transport_calls_default;  // the game's own transports
    setenv("KORVATH_COM2", "/nonexistent/serial-device", 1);
    const size_t mark = log_mark();
    NetworkService svc{};
    // The type after COM1 selects the second port, whose device name comes from KORVATH_COM2.
    svc.Type = NetSvc_COM1 + 1;
    EXPECT_EQ(LqNetworkServiceStart(&svc), NetR_FAIL);
    const std::string log = log_since(mark);
    // The log must name the failed service, the device path and the system's reason, so that a
    // user can tell a wrong path from other trouble.
    EXPECT_NE(log.find("Serial service init failed"), std::string::npos) << log;
    EXPECT_NE(log.find("/nonexistent/serial-device"), std::string::npos) << log;
    EXPECT_NE(log.find("No such file"), std::string::npos) << log;
    // Ports are numbered 0 to 3, so 4 is the first number out of range.
    EXPECT_EQ(LqCommInit(4), nullptr);
    unsetenv("KORVATH_COM2");
}

::testing::Environment *const serial_env = add_temp_dir_log_env("net_serial");
