// The cable service: the start that fails for want of a parallel port
// driver, the link's codes, frames and station table against a fake driver,
// and the session layer against a fake link of receive records.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kv_log_env.h"
#include "lqcomm.h"
#include "net_cable.h"
#include "network.h"

namespace {

// --- A fake port driver.

struct FakeDriver {
    // Answer of the driver's probe. 0 lets the open go on; any other code, such as the 2 set in
    // one test, comes back from the open unchanged.
    s32 probe = 0;
    u8 station = 2;
    // Answer to each send once `rets` has run out, so a test can let a few sends fail and have the
    // rest succeed, or the other way round.
    s32 send_ret = 0;
    std::deque<s32> rets;                 // answers before send_ret
    std::vector<std::vector<u8>> frames;  // decoded data of each frame sent
    // Control byte of each frame sent, added together with its entry in `frames`, so the same
    // index in both lists means the same frame.
    std::vector<u8> controls;
    // Units of each wait the link asked for. They are only noted and no time passes, so long waits
    // cost the tests nothing.
    std::vector<u32> waits;
    std::deque<s32> keys;                 // keys pressed, one per look
    int key_looks = 0;
    void (*on_look)(int look) = nullptr;  // what the cable brings meanwhile
};
// Global because the driver's calls are plain function pointers: the lambdas below can't capture,
// so a test has no other way to reach their state. The fixture's SetUp replaces it before each
// test.
FakeDriver drv;

// The lambdas are matched to the driver's members by position, so their order must follow the
// declaration of `CableDriver`.
const CableDriver fake_driver = {
    [](u8 *station) -> s32 {
        *station = drv.station;
        return drv.probe;
    },
    [](const u8 *symbols, s32 count) -> s32 {
        u8 st, ctrl, len, data[255];
        // Only frames that parse are recorded, but a frame that doesn't still uses up one of the
        // scripted answers below.
        if (cable_frame_parse(symbols, count, &st, &ctrl, data, &len) == 0) {
            drv.frames.emplace_back(data, data + len);
            drv.controls.push_back(ctrl);
        }
        if (drv.rets.empty())
            return drv.send_ret;
        const s32 e = drv.rets.front();
        drv.rets.pop_front();
        return e;
    },
    []() {},
    [](u32 units) { drv.waits.push_back(units); },
    []() -> s32 {
        // Counted before `on_look` runs, so the first look is number 1. Frames that `on_look`
        // brings in reach the link before it sees the key of the same look.
        ++drv.key_looks;
        if (drv.on_look != nullptr)
            drv.on_look(drv.key_looks);
        if (drv.keys.empty())
            return 0;
        const s32 k = drv.keys.front();
        drv.keys.pop_front();
        return k;
    },
};

std::vector<u8> symbols_of(u8 station, u8 control, const std::vector<u8> &data)
{
    // Room for seven fixed symbols and two for each data byte; the call then gives the true count
    // and the vector is cut to it. Two data bytes make 7 + 4 = 11 symbols.
    std::vector<u8> s(7 + 2 * data.size());
    s.resize((size_t)cable_frame_symbols(station, control, data.data(), (u8)data.size(), s.data()));
    return s;
}

void frame_in(u8 station, u8 control, const std::vector<u8> &data)
{
    const std::vector<u8> s = symbols_of(station, control, data);
    cable_link_frame_in(s.data(), (s32)s.size());
}

// Data of an identifying control frame: the type byte, then six strings, each with its NUL. The
// tests send it with type 3, as the open does, and with type 1, as the heartbeat does.
std::vector<u8> ident(u8 type)
{
    std::vector<u8> d = {type};
    for (const char *s : {"1.0", "STATION", "QRxx55", "NONE", "REV0.08f", "1.0_A/Bs"})
        d.insert(d.end(), s, s + std::strlen(s) + 1);
    return d;
}

// Runs the real link code on the fake driver. Link and driver are globals, so both are put back
// after each test, and the link is reset while the fake driver is still in place.
class CableLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        drv = FakeDriver{};
        cable_driver = fake_driver;
        cable_link_reset();
    }
    void TearDown() override
    {
        cable_link_reset();
        cable_driver = cable_driver_none;
    }
    // Opens without waiting for other stations, at speed mode 0, then forgets the frames and waits
    // of the open itself so that a test counts from zero. `key_looks` is kept. A failed assertion
    // here leaves only this helper, not the calling test.
    void open_link()
    {
        ASSERT_EQ(ASM_net_unkn_func_350(0, 0), CblE_OK);
        drv.frames.clear();
        drv.controls.clear();
        drv.waits.clear();
    }
};

} // namespace

TEST(CableService, StartsReportsTheMissingDriverAndFails)
{
    NetContext ctx;
    net_context_init(&ctx, nullptr);
    net_ctx = &ctx;
    net_transport_calls = net_transport_calls_default;  // the game's own transports
    LqParallelProbeResetLog();  // the run's one line for the missing driver is still to come
    const size_t mark = log_mark();
    NetworkService svc{};
    svc.GameId = 0x55;
    svc.Type = NetSvc_CABLE;
    EXPECT_EQ(LqNetworkServiceStart(&svc), NetR_FAIL);
    EXPECT_EQ(ctx.Service.Type, NetSvc_NONE);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("parallel port driver not available"), std::string::npos) << log;
    EXPECT_NE(log.find("VORLANE RETURNED STATUS 1"), std::string::npos) << log;
    EXPECT_NE(log.find("VORLANE service init failed"), std::string::npos) << log;
    // The global must stop pointing at `ctx` before this function returns, or later tests would
    // use a dead local.
    net_ctx = &net_default_context;
    cable_link_reset();
}

TEST_F(CableLink, OptionsAndCallsAnswerTheirCodes)
{
    // The pairs sit on the edges of the accepted ranges: option 5 takes 1 to 100, option 6 refuses
    // -1 and 20200 but takes 20199, and the speed mode in option 0 ends at 2.
    const struct {
        s32 option, value, want;
    } cases[] = {
        {0, 3, CblE_SPEED_MODE}, {0, 2, CblE_OK},     {5, 0, CblE_OPTION5},     {5, 1, CblE_OK},
        {5, 100, CblE_OK},       {5, 101, CblE_OPTION5}, {6, 20199, CblE_OK}, {6, 20200, CblE_OPTION6},
        {6, -1, CblE_OPTION6},   {7, 0, CblE_OPTION},  {200, 0, CblE_OPTION},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ASM_net_unkn_func_353(c.option, c.value, nullptr), c.want) << c.option << " " << c.value;
    CableRecord r;
    // One byte more than a frame can carry, so that the refused length of 256 still points at real
    // memory.
    const u8 data[256] = {};
    // From here on the order matters: these calls are made while the link is closed, and the same
    // calls answer differently after `open_link` below.
    EXPECT_EQ(ASM_send_exchange_info(data, 10, 0), CblE_NOT_OPEN);
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_NOT_OPEN);
    EXPECT_EQ(ASM_net_unkn_func_352(), CblE_NOT_OPEN);
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_NOT_OPEN);
    EXPECT_EQ(ASM_net_unkn_func_354(), 0);
    // The first argument is the number of other stations to wait for, the second the speed mode. 3
    // is one above the highest mode, and 6 stations are too many.
    EXPECT_EQ(ASM_net_unkn_func_350(0, 3), CblE_SPEED_MODE);
    EXPECT_EQ(ASM_net_unkn_func_350(6, 0), CblE_STATIONS);
    drv.probe = 2;
    EXPECT_EQ(ASM_net_unkn_func_350(0, 0), 2);
    drv.probe = 0;
    open_link();
    EXPECT_EQ(ASM_net_unkn_func_354(), 2);
    EXPECT_EQ(ASM_send_exchange_info(data, 256, 0), CblE_SEND_LENGTH);
    EXPECT_EQ(ASM_send_exchange_info(data, 10, 3), CblE_SPEED_MODE);
    EXPECT_EQ(ASM_send_exchange_info(data, 255, 0), CblE_OK);
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    drv.send_ret = 34;
    EXPECT_EQ(ASM_send_exchange_info(data, 1, 0), CblE_BUSY);
    // The close reports that the line was busy but closes all the same: the second call finds the
    // link not open.
    EXPECT_EQ(ASM_net_unkn_func_352(), CblE_BUSY);
    EXPECT_EQ(ASM_net_unkn_func_352(), CblE_NOT_OPEN);
    s32 klass = 0;
    EXPECT_STREQ(cable_error_text(97, &klass), "Heartbeat error");
    EXPECT_EQ(klass, 3);
    EXPECT_STREQ(cable_error_text(99, &klass), "Undefined error");
    EXPECT_EQ(klass, 4);
}

// The text of option 1 follows the type byte in the announcement and is cut to 16 characters, the
// NUL coming after them.
TEST_F(CableLink, TheOpenAnnouncesTheStation)
{
    ASM_net_unkn_func_353(1, 0, "A NAME LONGER THAN SIXTEEN");
    ASM_net_unkn_func_353(3, 0, "QRxx55");
    ASSERT_EQ(ASM_net_unkn_func_350(0, 1), CblE_OK);
    ASSERT_EQ(drv.frames.size(), 1u);
    // The control byte carries 2 although the link was opened at mode 1. The heartbeat test sees
    // the same value after an open at mode 0.
    EXPECT_EQ(drv.controls[0], CBL_CTRL_CONTROL | 2);
    const std::vector<u8> &f = drv.frames[0];
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0], 3);
    EXPECT_STREQ((const char *)&f[1], "A NAME LONGER TH");
}

TEST_F(CableLink, TheOpenSendsItsIdentificationUntilThroughOrEscape)
{
    // 150 busy answers, then `send_ret` = 0 lets the next try through: 151 tries in all, without a
    // limit on the way.
    drv.rets = std::deque<s32>(150, 34);
    ASSERT_EQ(ASM_net_unkn_func_350(0, 0), CblE_OK);
    EXPECT_EQ(drv.controls.size(), 151u);
    EXPECT_EQ(drv.key_looks, 151);  // a look at the keys before each try
    cable_link_reset();
    drv = FakeDriver{};
    drv.send_ret = 34;
    drv.keys = {0, 'x', 27};  // a plain key aborts only with an error latched
    EXPECT_EQ(ASM_net_unkn_func_350(0, 0), CblE_ABORTED);
    // Look 1 finds no key and the first try fails, look 2 finds 'x' and the second fails, look 3
    // finds Escape and ends the open before a third try.
    EXPECT_EQ(drv.controls.size(), 2u);
    EXPECT_EQ(ASM_net_unkn_func_354(), 0);
}

TEST_F(CableLink, TheOpenWaitsForTheStationsItWasToldOf)
{
    // Station 3 announces itself during the fourth look. The open was told to wait for one
    // station, so it ends there with success.
    drv.on_look = [](int look) {
        if (look == 4)
            frame_in(3, CBL_CTRL_CONTROL, ident(1));
    };
    ASSERT_EQ(ASM_net_unkn_func_350(1, 0), CblE_OK);
    EXPECT_EQ(drv.key_looks, 4);  // one before the identification, three while waiting
    EXPECT_EQ(drv.waits, (std::vector<u32>{100, 100, 100}));
    // The wait does not use up the event: the caller still reads the station's arrival from the
    // queue afterwards.
    CableRecord r;
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_APPEARED);
    cable_link_reset();
    drv.key_looks = 0;
    // Escape comes on the third look, one before the look on which `on_look` would announce
    // station 3.
    drv.keys = {0, 0, 27};
    EXPECT_EQ(ASM_net_unkn_func_350(2, 0), CblE_ABORTED);
    EXPECT_EQ(ASM_net_unkn_func_354(), 0);
}

TEST(CableFrames, SymbolsAndTheTwelveBitCheck)
{
    u8 out[7 + 2 * 255];
    EXPECT_EQ(cable_frame_symbols(3, 0, nullptr, 0, out), 7);
    // The first symbol is 15 minus the station number: 15 - 3 = 12 here, and 15 - 1 = 14 in the
    // frame below.
    EXPECT_EQ(out[0], 12);
    const u8 data[2] = {0x12, 0xEF};
    ASSERT_EQ(cable_frame_symbols(1, 5, data, 2, out), 11);
    // After the station come the control nibble 5, the length 2 as 0 and 2, each data byte with
    // its high nibble first, and the check as three nibbles.
    const u8 want[11] = {14, 5, 0, 2, 1, 2, 14, 15, 0x1, 0x0, 0x9};  // 1 + 5 + 2 + 0x12 + 0xEF = 0x109
    EXPECT_EQ(std::memcmp(out, want, 11), 0);
    // Sums 4096 apart give the same check.
    u8 ff[17];
    std::memset(ff, 0xFF, sizeof(ff));
    // The check adds station, control, length and data and keeps 12 bits. 17 bytes of 0xFF give 17
    // + 17 * 255 = 4352, one byte gives 1 + 255 = 256, and 4352 - 4096 = 256.
    EXPECT_EQ(cable_frame_check(0, 0, 17, ff), cable_frame_check(0, 0, 1, ff));
    u8 st, ctrl, len, back[255];
    EXPECT_EQ(cable_frame_parse(out, 11, &st, &ctrl, back, &len), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(back[1], 0xEF);
    // Changes the last nibble of the check only, so the data are intact and the frame must still
    // be refused.
    out[10] ^= 1;
    EXPECT_EQ(cable_frame_parse(out, 11, &st, &ctrl, back, &len), CblE_CHECK);
    // Six symbols are fewer than the seven of an empty frame, which has a code of its own.
    EXPECT_EQ(cable_frame_parse(out, 6, &st, &ctrl, back, &len), 20);
}

TEST_F(CableLink, StationsComeAndGoAndStraysAreDropped)
{
    open_link();
    CableRecord r;
    frame_in(3, 0, {1, 2, 3});  // no identification yet
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    frame_in(3, CBL_CTRL_CONTROL, ident(3));
    // A second identification from a station already in the table only confirms it: one arrival is
    // queued, not two.
    frame_in(3, CBL_CTRL_CONTROL, ident(1));
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_APPEARED);
    EXPECT_EQ(r.Station, 3u);
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    frame_in(3, 0, {7, 8, 9});
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_DATA);
    EXPECT_EQ(r.Length, 3u);
    EXPECT_EQ(r.Data[2], 9);
    // Stations 6 and 7 have no row in the table.
    const size_t mark = log_mark();
    frame_in(6, CBL_CTRL_CONTROL, ident(3));
    frame_in(7, 0, {1});
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("Frame from cable station 6 dropped"), std::string::npos) << log;
    // Type 2 takes a station out of the table and needs no strings behind it.
    frame_in(3, CBL_CTRL_CONTROL, {2});
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_LEFT);
    frame_in(3, CBL_CTRL_CONTROL, {2});  // already gone
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    // A station silent for 44 periods leaves.
    frame_in(4, CBL_CTRL_CONTROL, ident(1));
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    for (int i = 0; i < 43; i++)
        cable_link_period();
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_EMPTY);
    cable_link_period();
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_LEFT);
    EXPECT_EQ(r.Station, 4u);
}

TEST_F(CableLink, AFullQueueLatches)
{
    open_link();
    frame_in(1, CBL_CTRL_CONTROL, ident(3));
    // The unread arrival of station 1 already takes one place, so these 19 records bring the queue
    // to 20. The status then warns, but nothing is lost yet; the next record no longer fits.
    for (int i = 0; i < 19; i++)
        frame_in(1, 0, {(u8)i});
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_QUEUE_MANY);
    frame_in(1, 0, {99});
    CableRecord r;
    // The latched error comes before the 20 records still waiting, and reading does not clear it.
    // Even setting a valid option answers with it.
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_FULL);
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_QUEUE_FULL);
    EXPECT_EQ(ASM_net_unkn_func_353(5, 50, nullptr), CblE_QUEUE_FULL);
}

TEST_F(CableLink, FailuresToTakeTheLineSpendTheirOwnAttemptsAndLoadTheCable)
{
    open_link();  // station 2
    const u8 data[4] = {1, 2, 3, 4};
    // Three lost line acquisitions leave all four tries of the frame.
    drv.rets = {49, 50, 48, 32, 0};
    EXPECT_EQ(ASM_send_exchange_info(data, 4, 0), CblE_OK);
    EXPECT_EQ(drv.controls.size(), 5u);
    EXPECT_EQ(drv.controls.back() & CBL_CTRL_REPEAT, CBL_CTRL_REPEAT);
    EXPECT_EQ(drv.controls[3] & CBL_CTRL_REPEAT, 0);  // no frame went out before it
    // Between acquisitions the station waits its own number of units.
    EXPECT_EQ(drv.waits, (std::vector<u32>{2, 2, 2, 21}));
    drv.rets = {49, 49, 49, 49};
    drv.controls.clear();
    // A fifth try would get the default answer 0 and succeed, so the busy code shows that four
    // failed acquisitions end the send.
    EXPECT_EQ(ASM_send_exchange_info(data, 4, 0), CblE_BUSY);
    EXPECT_EQ(drv.controls.size(), 4u);
    // Code 5 is not tried again: the send ends after one frame, although the next answer would
    // have been 0.
    drv.rets = {5};
    drv.controls.clear();
    EXPECT_EQ(ASM_send_exchange_info(data, 4, 0), CblE_BUSY);
    EXPECT_EQ(drv.controls.size(), 1u);
    // 49 and 50 load the cable (seven so far, with the 32): above 50 the
    // frames go at speed mode 1 at least.
    drv.send_ret = 50;
    // Each send fails four times with 50, so ten sends add 40 to the load: 7 + 40 = 47.
    for (int i = 0; i < 10; i++)
        ASM_send_exchange_info(data, 4, 0);
    drv.send_ret = 0;
    // Three more raise the load to 50, which is not yet above the limit, so the frame that gets
    // through still has mode 0.
    drv.rets = {49, 49, 49, 0};
    drv.controls.clear();
    EXPECT_EQ(ASM_send_exchange_info(data, 4, 0), CblE_OK);
    EXPECT_EQ(drv.controls.back() & CBL_CTRL_MODE, 0);
    // This 49 is the 51st, and the next frame goes out at mode 1 although the caller asks for 0.
    drv.rets = {49, 0};
    drv.controls.clear();
    EXPECT_EQ(ASM_send_exchange_info(data, 4, 0), CblE_OK);
    EXPECT_EQ(drv.controls.back() & CBL_CTRL_MODE, 1);
}

TEST_F(CableLink, ARepeatComesOnlyAfterABadFrame)
{
    open_link();
    frame_in(1, CBL_CTRL_CONTROL, ident(3));
    CableRecord r;
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    // Only the check is damaged, not the station, so the link can tell whose repeat to expect.
    std::vector<u8> bad = symbols_of(1, 0, {5, 6});
    bad.back() ^= 1;
    cable_link_frame_in(bad.data(), (s32)bad.size());
    frame_in(1, CBL_CTRL_REPEAT, {5, 6});  // asked for: taken
    ASSERT_EQ(ASM_net_unkn_func_356(&r), CblE_OK);
    EXPECT_EQ(r.Event, CblEv_DATA);
    EXPECT_EQ(r.Data[1], 6);
    // The good repeat above used up the request, so the same frame again is an error, and one that
    // latches.
    frame_in(1, CBL_CTRL_REPEAT, {5, 6});  // nobody asked
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_UNEXPECTED_REPEAT);
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_UNEXPECTED_REPEAT);
    frame_in(1, 0, {7});  // stopped: nothing more comes in
    EXPECT_EQ(ASM_net_unkn_func_356(&r), CblE_UNEXPECTED_REPEAT);
}

TEST_F(CableLink, TheHeartbeatEveryTenTicksAndItsFailureLatches)
{
    open_link();
    for (int i = 0; i < 9; i++)
        cable_link_timer_tick();
    EXPECT_TRUE(drv.frames.empty());
    cable_link_timer_tick();
    ASSERT_EQ(drv.frames.size(), 1u);
    EXPECT_EQ(drv.controls[0], CBL_CTRL_CONTROL | 2);
    EXPECT_EQ(drv.frames[0][0], 1);
    // A new station brings the heartbeat forward.
    frame_in(3, CBL_CTRL_CONTROL, ident(3));
    // Sent on the very next tick instead of the tenth, and only once: the tick after it sends
    // nothing.
    cable_link_timer_tick();
    EXPECT_EQ(drv.frames.size(), 2u);
    cable_link_timer_tick();
    EXPECT_EQ(drv.frames.size(), 2u);
    // Heartbeats that fail until 40 ticks after the last good one latch 97.
    drv.send_ret = 33;
    // One tick has passed since the last good heartbeat, so these 38 make 39, and the single tick
    // after the check is the 40th.
    for (int i = 0; i < 38; i++)
        cable_link_timer_tick();
    EXPECT_NE(ASM_net_unkn_func_351(), CblE_HEARTBEAT);
    cable_link_timer_tick();
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_HEARTBEAT);
    const size_t sent = drv.controls.size();
    // Once the error is latched, ticks no longer try to send.
    cable_link_timer_tick();
    EXPECT_EQ(drv.controls.size(), sent);
}

TEST_F(CableLink, ErrorsAboveTheThresholdForLongerThanTheToleranceLatchTheLast)
{
    open_link();
    std::vector<u8> bad = symbols_of(1, 0, {5});
    bad.back() ^= 1;
    cable_link_frame_in(bad.data(), (s32)bad.size());
    cable_link_frame_in(bad.data(), (s32)bad.size());
    // The default threshold (100) lets any error rate pass.
    cable_link_period();
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_QUEUE_EMPTY);
    // The two bad frames before the last period no longer serve here; the lowered threshold is
    // tested with two new ones.
    cable_link_frame_in(bad.data(), (s32)bad.size());
    cable_link_frame_in(bad.data(), (s32)bad.size());
    ASSERT_EQ(ASM_net_unkn_func_353(5, 10, nullptr), CblE_OK);
    ASSERT_EQ(ASM_net_unkn_func_353(6, 200, nullptr), CblE_OK);  // one period's grace
    cable_link_period();
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_QUEUE_EMPTY);
    // No bad frame arrived since the period before. The rate has now been too high for longer than
    // the 200 allowed, and the last error seen, a failed check, is what latches.
    cable_link_period();
    EXPECT_EQ(ASM_net_unkn_func_351(), CblE_CHECK);
}

// --- The session layer over a fake link.

namespace {

struct FakeLink {
    u8 station = 3;
    s32 open_ret = 0;
    std::deque<CableRecord> in;
    std::vector<std::vector<u8>> sent;
    std::vector<std::string> options;
    long receives = 0;
    // -1 never matches, since the count is raised to 1 before the first comparison.
    long feed_after = -1;          // a record arrives after this many receives
    CableRecord late{};
};
FakeLink flink;
// Time in hundredths of a second. It moves only when a test changes it or the code under test
// calls `Multitask`, so a loop waiting for time to pass must make that call or it would never end.
u32 clock100;

const CableLinkCalls fake_link = {
    [](s32, s32) -> s32 { return flink.open_ret; },
    []() -> s32 { return 0; },
    [](s32 option, s32, const char *text) -> s32 {
        flink.options.push_back(std::to_string(option) + "=" + (text ? text : ""));
        return 0;
    },
    []() -> s32 { return flink.station; },
    [](const u8 *data, s32 length, s32) -> s32 {
        flink.sent.emplace_back(data, data + length);
        return 0;
    },
    [](CableRecord *r) -> s32 {
        // The late record goes behind those already queued. With an empty queue, the same receive
        // call returns it.
        if (++flink.receives == flink.feed_after)
            flink.in.push_back(flink.late);
        if (flink.in.empty())
            return CblE_QUEUE_EMPTY;
        *r = flink.in.front();
        flink.in.pop_front();
        return 0;
    },
};

CableRecord record_of(const void *packet, u32 len, u32 station)
{
    CableRecord r{};
    r.Event = CblEv_DATA;
    r.Length = len;
    r.Station = station;
    std::memcpy(r.Data, packet, len);
    return r;
}

VorlanePacketHeader header(u8 type, const char *session, u8 station, u8 player)
{
    VorlanePacketHeader h{};
    h.Magic[0] = 'Q';
    h.Magic[1] = 'R';
    h.GameId = 0x55;
    h.Type = type;
    h.Station = station;
    std::strncpy(h.SessionName, session, 8);
    h.PlayerNo = player;
    return h;
}

// Builds the packet a host announces its session with. The index in `stations` becomes the player
// number. `num` replaces the player count without adding entries, which makes a count that does
// not match the list.
CableRecord host_info(const char *session, u8 host_station, std::vector<u8> stations, u8 num = 0)
{
    VorlaneHostInfo info{};
    info.Hdr = header(VPkt_HOST_INFO, session, host_station, 0);
    info.Hdr.HostStation = host_station;
    info.Hdr.Role = VRole_HOST;
    info.Hdr.Sequence = 40;
    info.NumPlayers = num ? num : (u8)stations.size();
    info.MaxPlayers = 5;
    for (size_t i = 0; i < stations.size(); i++) {
        info.Players[i].Station = stations[i];
        info.Players[i].PlayerNo = (u8)i;
        std::snprintf(info.Players[i].Name, 16, "P%zu", i);
    }
    u8 packet[VORLANE_HOST_INFO_SEND] = {};
    // The packet sent is at least as long as the structure; the bytes behind it stay zero.
    std::memcpy(packet, &info, sizeof(info));
    return record_of(packet, VORLANE_HOST_INFO_SEND, host_station);
}

CableRecord join_request(const char *session, u8 station, const char *name)
{
    VorlaneJoinRequest j{};
    j.Hdr = header(VPkt_JOIN, session, station, 0);
    j.Hdr.Role = VRole_JOINED;
    std::strncpy(j.Name, name, 16);
    return record_of(&j, sizeof(j), station);
}

// `cut` shortens only the record's length: the header still promises the whole slot, as when the
// end of a packet is lost.
CableRecord exchange_packet(const char *session, u8 player, u16 seq, const std::vector<u8> &slot, u32 cut = 0)
{
    u8 packet[255] = {};
    // The station is always 5, while the joiner in these tests sits at station 4. The packets are
    // still accepted, because the slot is chosen by player number.
    VorlanePacketHeader h = header(VPkt_EXCHANGE, session, 5, player);
    h.Sequence = seq;
    h.Size = (u8)slot.size();
    std::memcpy(packet, &h, sizeof(h));
    std::memcpy(packet + sizeof(h), slot.data(), slot.size());
    return record_of(packet, (u32)(sizeof(h) + slot.size() - cut), 5);
}

// Starts the service on the fake link and a clock under the test's control. `net` belongs to the
// fixture, so TearDown must point `net_ctx` elsewhere before it is destroyed.
class CableSession : public ::testing::Test {
protected:
    NetContext net{};
    void SetUp() override
    {
        flink = FakeLink{};
        clock100 = 1000;
        net_context_init(&net, nullptr);
        net.Clock100 = [] { return clock100; };
        net.Multitask = [] { clock100++; return 1; };
        net_ctx = &net;
        cable_link_calls = fake_link;
        NetworkService svc{};
        svc.GameId = 0x55;
        svc.Type = NetSvc_CABLE;
        ASSERT_EQ(vorlane_service_init(&svc), NetR_OK);
    }
    void TearDown() override
    {
        cable_link_calls = cable_link_calls_default;
        net_ctx = &net_default_context;
    }
    // Asks for eight players on purpose: the session is limited to five, which the create test
    // checks.
    void host(const char *name = "GAME")
    {
        NetworkSession s{};
        std::strcpy(s.Name, name);
        s.MaxPlayers = 8;
        ASSERT_EQ(vorlane_create_session(&s, "Hoster"), NetR_OK);
    }
};

} // namespace

TEST_F(CableSession, TheStartSetsTheStationAndOpens)
{
    const std::vector<std::string> want = {"1=1.0", "3=QRxx55", "2=STATION", "4=NONE"};
    EXPECT_EQ(flink.options, want);
    EXPECT_EQ(vorlane_session()->Info.Hdr.Station, 3);
    flink.open_ret = 1;
    NetworkService svc{};
    svc.GameId = 0x55;
    EXPECT_EQ(vorlane_service_init(&svc), NetR_FAIL);
}

TEST_F(CableSession, CreateRefusesANameInUseAndHosts)
{
    // The name differs only in case, and that is enough to refuse the new session.
    flink.in.push_back(host_info("game", 4, {4}));
    NetworkSession s{};
    std::strcpy(s.Name, "GAME");
    EXPECT_EQ(vorlane_create_session(&s, "Hoster"), NetR_FAIL);
    // The announcement was used up by the refused attempt, so the same name is free now.
    host();
    const VorlaneHostInfo &o = vorlane_session()->Info;
    EXPECT_EQ(o.Hdr.Role, VRole_HOST);
    EXPECT_EQ(o.NumPlayers, 1);
    EXPECT_EQ(o.MaxPlayers, 5);
    EXPECT_EQ(o.Players[0].Station, 3);
    EXPECT_STREQ(o.Players[0].Name, "Hoster");
    EXPECT_EQ(vorlane_create_session(&s, "Hoster"), NetR_FAIL);  // already in one
}

TEST_F(CableSession, ListKeepsOneEntryPerNameAndAtMostFive)
{
    flink.in.push_back(host_info("ONE", 1, {1}));
    // The later announcement replaces the first, as case is ignored: the entry ends up as "one"
    // with two players.
    flink.in.push_back(host_info("one", 1, {1, 2}));
    // A count above the five entries is clamped.
    flink.in.push_back(host_info("TWO", 4, {4}, 200));
    for (const char *n : {"C", "D", "E", "F"})
        flink.in.push_back(host_info(n, 5, {5}));
    CableRecord foreign = host_info("X", 5, {5});
    foreign.Data[2] = 0x99;
    // Put in front of the others, so if it were not ignored it would become entry 0, where "one"
    // is expected.
    flink.in.push_front(foreign);
    NetworkSession list[8];
    // Six different names arrive and the array has room for eight, but the list ends at five: "F"
    // is left out and "E" is the last.
    EXPECT_EQ(vorlane_session_list(list, 8), 5);
    EXPECT_STREQ(list[0].Name, "one");
    EXPECT_EQ(list[0].NumPlayers, 2);
    EXPECT_EQ(list[0].Players[1].InUse, 1);
    EXPECT_EQ(list[1].NumPlayers, 5);
    EXPECT_STREQ(list[4].Name, "E");
}

TEST_F(CableSession, JoinFindsItsStationInTheHostInformation)
{
    flink.feed_after = 30;
    flink.late = host_info("GAME", 1, {1, 3});
    // Lists station 3 as well but under another session name, so it must not complete the join.
    flink.in.push_back(host_info("OTHER", 2, {2, 3}));
    NetworkSession s{};
    std::strcpy(s.Name, "game");
    EXPECT_EQ(vorlane_join_session(&s, "Joiner"), NetR_OK);
    const VorlaneHostInfo &o = vorlane_session()->Info;
    EXPECT_EQ(o.Hdr.Role, VRole_JOINED);
    // The place of the own station 3 in the host's list {1, 3}, counted from 0.
    EXPECT_EQ(o.Hdr.PlayerNo, 1);
    EXPECT_EQ(o.Hdr.HostStation, 1);
    EXPECT_EQ(o.NumPlayers, 2);
    ASSERT_GE(flink.sent.size(), 1u);
    EXPECT_EQ(flink.sent[0].size(), sizeof(VorlaneJoinRequest));
    // Nobody lists the station: the join gives up after three seconds,
    // asking again every half second.
    SetUp();
    flink.sent.clear();
    const u32 start = clock100;
    EXPECT_EQ(vorlane_join_session(&s, "Joiner"), NetR_FAIL);
    EXPECT_GE(clock100 - start, 300u);
    EXPECT_LE(clock100 - start, 310u);
    // One request at the start and one after each half second, 0, 50 and so on to 300 hundredths,
    // makes seven.
    EXPECT_EQ(flink.sent.size(), 7u);
}

TEST_F(CableSession, TheHostTakesOneJoinerOfItsOwnSession)
{
    host();
    u8 slots[8 * 11] = {};
    // The first request names another session and is passed over, the second is accepted although
    // its case differs, and the third stays unread because one exchange takes in one joiner at
    // most.
    flink.in.push_back(join_request("ELSE", 4, "Stranger"));
    flink.in.push_back(join_request("game", 4, "Joiner"));
    flink.in.push_back(join_request("GAME", 5, "Late"));
    clock100 += 200;
    const size_t mark = log_mark();
    vorlane_exchange_packets(slots, 11);
    const std::string log = log_since(mark);
    // Two READ lines, for "ELSE" and "game", and then DONE READ: the log itself shows that reading
    // stopped before the request of "Late".
    const std::string said = "Error: KRVN: vorlane: READ\n"
                             "Error: KRVN: vorlane: CHECK\n"
                             "Error: KRVN: vorlane: CHECK DONE\n"
                             "Error: KRVN: vorlane: READ\n"
                             "Error: KRVN: vorlane: CHECK\n"
                             "Error: KRVN: vorlane: \n************************\n"
                             "Error: KRVN: vorlane: MAX PLAYERS 5 NO PLAYERS 1\n"
                             "Error: KRVN: vorlane: PLAYER Joiner WISHES TO JOIN\n"
                             "Error: KRVN: vorlane: STATION NO 4\n"
                             "Error: KRVN: vorlane: SESSION NAME game\n"
                             "Error: KRVN: vorlane: PLAYER NO = 1\n"
                             "Error: KRVN: vorlane: CHECK DONE\n"
                             "Error: KRVN: vorlane: DONE READ\n";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find("Stranger"), std::string::npos) << log;
    const VorlaneHostInfo &o = vorlane_session()->Info;
    EXPECT_EQ(o.NumPlayers, 2);
    EXPECT_EQ(o.Players[1].Station, 4);
    EXPECT_STREQ(o.Players[1].Name, "Joiner");
    EXPECT_EQ(o.Players[2].Station, 0);
    // The announcement went out with 125 bytes.
    ASSERT_FALSE(flink.sent.empty());
    EXPECT_EQ(flink.sent.back().size(), (size_t)VORLANE_HOST_INFO_SEND);
    EXPECT_EQ(flink.sent.back()[7], VPkt_HOST_INFO);
}

TEST_F(CableSession, ExchangeTakesOnlyWholeSlotsOfPlayersInTheSession)
{
    host();
    flink.in.push_back(join_request("GAME", 4, "Joiner"));
    u8 slots[8 * 11] = {};
    // The first exchange only lets the joiner in; the exchange of slots is tested with the second
    // call.
    vorlane_exchange_packets(slots, 11);
    ASSERT_EQ(vorlane_session()->Info.NumPlayers, 2);
    // The host is player 0, so the first 11 bytes are its own slot and the joiner's begins at 11.
    std::memset(slots, 0x77, 11);
    flink.in.push_back(exchange_packet("GAME", 6, 0, std::vector<u8>(11, 0xEE)));    // no such player
    flink.in.push_back(exchange_packet("GAME", 1, 0, std::vector<u8>(11, 0xDD), 1)); // cut short
    CableRecord overlong = exchange_packet("GAME", 1, 0, std::vector<u8>(11, 0xCC));
    overlong.Length = 300;
    flink.in.push_back(overlong);
    // The only packet that may be used. Each bad one before it has its own fill byte, so a wrong
    // value in the slot tells which was let through.
    flink.in.push_back(exchange_packet("GAME", 1, 0, std::vector<u8>(11, 0x42)));
    EXPECT_EQ(vorlane_exchange_packets(slots, 11), NetR_OK);
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(slots[11 + i], 0x42);
    // Slots 2 to 7 stay untouched. The packet of the unknown player 6 would have landed at 6 * 11
    // = 66.
    for (int i = 22; i < 88; i++)
        ASSERT_EQ(slots[i], 0) << i;
    EXPECT_EQ(vorlane_session()->Info.Hdr.Sequence, 1);
}

TEST_F(CableSession, AnExchangeWithoutAnswerEndsAtTheTimeout)
{
    host();
    flink.in.push_back(join_request("GAME", 4, "Joiner"));
    u8 slots[8 * 11] = {};
    vorlane_exchange_packets(slots, 11);
    net.TimeoutTicks = 1500;
    // An answer far too late ends the test should the limit be missing.
    flink.feed_after = 50000;
    flink.late = exchange_packet("GAME", 1, 0, std::vector<u8>(11, 1));
    flink.sent.clear();
    const u32 start = clock100;
    const size_t mark = log_mark();
    EXPECT_EQ(vorlane_exchange_packets(slots, 11), NetR_FAIL);
    EXPECT_LE(clock100 - start, 1502u);
    // 1500 / 26 = 57: the own data must be sent again about every quarter of a second while no
    // answer comes.
    EXPECT_GE(flink.sent.size(), 1500u / 26);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("TIMEOUT"), std::string::npos) << log;
    EXPECT_NE(log.find("No exchange data from 1 of 2 players in 1500 hundredths"), std::string::npos) << log;
}

// Without a limit the exchange waits on: six seconds of silence are told
// once, and a late answer still completes it.
TEST_F(CableSession, ALongSilenceIsToldOnceAndTheExchangeWaitsOn)
{
    host();
    flink.in.push_back(join_request("GAME", 4, "Joiner"));
    u8 slots[8 * 11] = {};
    vorlane_exchange_packets(slots, 11);
    net.TimeoutTicks = -1;
    flink.feed_after = 3000;
    flink.late = exchange_packet("GAME", 1, 0, std::vector<u8>(11, 9));
    const u32 start = clock100;
    const size_t mark = log_mark();
    EXPECT_EQ(vorlane_exchange_packets(slots, 11), NetR_OK);
    // Twice the six seconds after which the silence is reported, so a second message would have
    // had time to appear.
    EXPECT_GT(clock100 - start, 1200u);
    EXPECT_EQ(slots[11], 9);
    const std::string log = log_since(mark);
    const size_t at = log.find("KRVN: vorlane: TIMEOUT\n");
    EXPECT_NE(at, std::string::npos) << log;
    // 23 is the length of the line just found, so the search starts behind it.
    EXPECT_EQ(log.find("TIMEOUT", at + 23), std::string::npos) << log;
}

::testing::Environment *const cable_env = add_temp_dir_log_env("net_cable");
