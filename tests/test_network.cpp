// The network service layer: dispatch of every operation by service type
// against stub transports, the service list, the IPX socket, the callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ipx_hub.h"
#include "kv_log_env.h"
#include "network.h"

namespace {

// The transport calls made so far, separated by spaces. Tests compare the whole string, so an
// extra, lacking or reordered call fails them too.
std::string calls;
// What both the serial and the cable exchange stub return; a test changes it to play a failing
// transport.
s32 stub_exchange_ret = 1;

void note(const std::string &s) { calls += (calls.empty() ? "" : " ") + s; }

// Starts from the table of missing transports and replaces the entries the tests use. The lambdas
// capture nothing, so what they record or return by choice goes through the two variables above.
NetTransportCalls stub_calls()
{
    NetTransportCalls t = net_transport_calls_missing;
    // Adding one keeps the result nonzero for port 0, where returning the port itself would give
    // 0.
    t.LqCommInit = [](s32 port) -> u32 { note("comm_init(" + std::to_string(port) + ")"); return (u32)port + 1; };
    t.LqCommSessionCreate = [](s32 port, const char *, const char *) -> s32 {
        note("comm_create(" + std::to_string(port) + ")");
        return 1;
    };
    t.LqCommSessionJoin = [](s32 port, char *, const char *) -> s32 {
        note("comm_join(" + std::to_string(port) + ")");
        return 1;
    };
    t.LqCommExchange = [](s32 port, void *, s32 size) -> s32 {
        note("comm_exchange(" + std::to_string(port) + "," + std::to_string(size) + ")");
        return stub_exchange_ret;
    };
    t.LqCommStop = [](s32 port) { note("comm_stop(" + std::to_string(port) + ")"); };
    // This stub leaves no note, so looking up a name does not show in the expected call strings.
    t.LqCommPlayerName = [](s32, char *dst, s32 plyr) -> s32 {
        std::strcpy(dst, plyr == 0 ? "Creator" : "Joiner");
        return 1;
    };
    // The answer is a speed and differs from the one asked for, which lets a test see that the
    // layer returns its own 1 and does not pass the speed on.
    t.LqCommSetBaud = [](s32 speed, s32 port) -> s32 {
        note("baud(" + std::to_string(speed) + "," + std::to_string(port) + ")");
        return 9600;
    };
    t.LqModemInit = [](s32) -> s32 { note("modem_init"); return 1; };
    t.LqModemDial = [](s32, const char *number) -> s32 { note(std::string("dial(") + number + ")"); return 1; };
    t.LqModemAnswer = [](s32) -> s32 { note("answer"); return 1; };
    t.LqModemHangUp = [](s32) -> s32 { note("hangup"); return 1; };
    t.vorlane_start = [](NetworkService *) -> s32 { note("cable_start"); return 1; };
    t.vorlane_close = []() -> s32 { note("cable_close"); return 1; };
    t.vorlane_create_session = [](NetworkSession *, const char *) -> s32 { note("cable_create"); return 1; };
    t.vorlane_session_list = [](NetworkSession *, s32) -> s32 { note("cable_list"); return 2; };
    t.vorlane_join_session = [](NetworkSession *, const char *) -> s32 { note("cable_join"); return 1; };
    t.vorlane_exchange = [](void *, s32) -> s32 { note("cable_exchange"); return stub_exchange_ret; };
    t.vorlane_update = []() -> s32 { note("cable_update"); return 1; };
    return t;
}

// Starts a service of the given type through the public entry point. All other fields are zero, so
// the IPX socket offset is 0 as well.
s32 start(u16 type)
{
    NetworkService svc{};
    svc.GameId = 0x55;
    svc.Type = type;
    return LqNetworkServiceStart(&svc);
}

// Gives each test a fresh hub with its own context, the stub table and an empty call record. The
// hub is reset before its context is taken. TearDown puts the global table and context pointer
// back, so nothing that runs later works on the stubs or on the hub.
class NetworkLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ipx_hub_reset(1, 1);
        net_ctx = ipx_hub_context(0);
        net_transport_calls = stub_calls();
        calls.clear();
        stub_exchange_ret = 1;
    }
    void TearDown() override
    {
        net_transport_calls = net_transport_calls_missing;
        net_ctx = &net_default_context;
    }
};

} // namespace

// Every operation against each kind of service, with no session open.
TEST_F(NetworkLayer, OperationsDispatchByServiceType)
{
    // One operation with its expected results for IPX, serial, cable and an unknown type, in that
    // order. Only serial and cable have call strings, because the other two must reach no stub at
    // all.
    struct Op {
        const char *name;
        s32 (*run)();
        s32 ipx, serial, cable, other;
        const char *serial_calls, *cable_calls;
    };
    // These are static so that the lambdas in the table can use them without a capture, which a
    // plain function pointer does not allow.
    static u8 buf[8 * 48];
    static NetworkSession list[2];
    static char name[16];
    // Serial differs from the rest even with no session open: it reports two players, with this
    // side as player 1 and the host as player 0. Operations without a result are wrapped to return
    // 0, so for them only the recorded calls tell the types apart.
    const Op ops[] = {
        {"SessionList", [] { return LqNetworkSessionList(list, 2); }, 0, 0, 2, 0, "", "cable_list"},
        {"SessionActive", [] { return (s32)LqNetworkSessionActive(); }, 0, 0, 0, 0, "", ""},
        {"NumberPlayers", [] { return LqNetworkSessionNumberPlayers(); }, 0, 2, -1, -1, "", ""},
        {"PlayerNumber", [] { return LqNetworkPlayerNumber(); }, -1, 1, -1, -1, "", ""},
        {"HostPlayerNumber", [] { return LqNetworkHostPlayerNumber(); }, -1, 0, -1, -1, "", ""},
        {"PlayerName", [] { return LqNetworkPlayerName(name, 1); }, -1, 1, -1, -1, "", ""},
        {"Exchange", [] { return LqNetworkExchange(buf, 48); }, 1, 1, 1, -1, "comm_exchange(1,48)", "cable_exchange"},
        {"ShutDownListeners", [] { return LqNetworkShutDownListeners(); }, 1, 1, 1, -1, "", ""},
        {"OpenUpListeners", [] { return LqNetworkOpenUpListeners(); }, 1, 1, 1, -1, "", ""},
        {"Init", [] { return LqNetworkInit(); }, -1, 1, -1, -1, "modem_init", ""},
        {"Dial", [] { return LqNetworkDial("555"); }, -1, 1, -1, -1, "dial(555)", ""},
        {"Answer", [] { return LqNetworkAnswer(); }, -1, 1, -1, -1, "answer", ""},
        {"HangUp", [] { LqNetworkHangUp(); return 0; }, 0, 0, 0, 0, "hangup", ""},
        {"SetBaud", [] { return LqNetworkSetBaud(19200); }, -1, 1, -1, -1, "baud(19200,1)", ""},
        {"Update", [] { return LqNetworkUpdate(); }, 1, 1, 1, -1, "", "cable_update"},
        {"SessionStop", [] { LqNetworkSessionStop(0); return 0; }, 0, 0, 0, 0, "comm_stop(1)", ""},
        {"Reset", [] { return LqNetworkReset(); }, 1, -1, 1, -1, "", "cable_close"},
    };
    // Type 3 is the serial service on port 1, which is why the serial strings name port 1. Type 7
    // stands for a type with no service behind it.
    const u16 types[] = {NetSvc_IPX, 3, NetSvc_CABLE, 7};
    for (const Op &op : ops) {
        for (int t = 0; t < 4; t++) {
            // The hub is rebuilt for every pair of operation and type, because operations such as
            // Reset and SessionStop change the context that the next one would see.
            ipx_hub_reset(1, 1);
            net_ctx = ipx_hub_context(0);
            if (types[t] != 7)
                ASSERT_EQ(start(types[t]), 1) << op.name;
            else
                net_ctx->Service.Type = 7;
            // Starting the service has already noted comm_init or cable_start; clearing here
            // leaves only the operation's own calls.
            calls.clear();
            const s32 expect[] = {op.ipx, op.serial, op.cable, op.other};
            EXPECT_EQ(op.run(), expect[t]) << op.name << " type " << types[t];
            const char *expect_calls = t == 1 ? op.serial_calls : t == 2 ? op.cable_calls : "";
            EXPECT_EQ(calls, expect_calls) << op.name << " type " << types[t];
        }
    }
}

// Walks one serial service through create, stop and join, then switches to cable. Creating makes
// this side player 0, whereas the table above expects player 1 from a serial service that has
// created nothing.
TEST_F(NetworkLayer, SerialAndCableSessionsGoToTheirTransports)
{
    NetworkSession s{};
    std::strcpy(s.Name, "S");
    char player[] = "Me";
    ASSERT_EQ(start(NetSvc_COM1), 1);
    EXPECT_EQ(LqNetworkSessionCreate(&s, player), 1);
    EXPECT_EQ(LqNetworkSessionActive(), 1);
    EXPECT_EQ(LqNetworkPlayerNumber(), 0);
    char name[16];
    EXPECT_EQ(LqNetworkPlayerName(name, 0), 1);
    EXPECT_STREQ(name, "Creator");
    // A serial session has players 0 and 1 only, so 2 is refused.
    EXPECT_EQ(LqNetworkPlayerName(name, 2), -1);
    LqNetworkSessionStop(0);
    EXPECT_EQ(LqNetworkSessionActive(), 0);
    EXPECT_EQ(LqNetworkSessionJoin(&s, player), 1);
    ASSERT_EQ(start(NetSvc_CABLE), 1);
    EXPECT_EQ(LqNetworkSessionCreate(&s, player), 1);
    EXPECT_EQ(LqNetworkSessionJoin(&s, player), 1);
    // One comm_init serves both the create and the later join, as stopping a session does not end
    // the service. The switch to cable happens with the joined session still open and adds no
    // second comm_stop.
    EXPECT_EQ(calls, "comm_init(0) comm_create(0) comm_stop(0) comm_join(0) cable_start cable_create cable_join");
    EXPECT_EQ(net_ctx->TimeoutTicks, 5000);
}

// A failed or aborted serial or cable exchange leaves the other slots stale:
// the caller is told.
TEST_F(NetworkLayer, FailedSerialOrCableExchangeReportsFailure)
{
    u8 buf[2 * 48] = {};
    // Zero counts as a failure too, and the caller gets -1 whichever value the transport returned:
    // -7 is not passed through.
    for (s32 failure : {-7, -1, 0}) {
        stub_exchange_ret = failure;
        ASSERT_EQ(start(NetSvc_COM1), 1);
        EXPECT_EQ(LqNetworkExchange(buf, 48), -1) << failure;
        ASSERT_EQ(start(NetSvc_CABLE), 1);
        EXPECT_EQ(LqNetworkExchange(buf, 48), -1) << failure;
    }
}

// The two failures leave different states. A serial service that cannot start keeps its type in
// the context, while a failed cable start sets the type back to NetSvc_NONE. Callers therefore
// cannot tell from the type alone whether a start succeeded.
TEST_F(NetworkLayer, MissingTransportsFailToStart)
{
    net_transport_calls = net_transport_calls_missing;
    const size_t mark = log_mark();
    EXPECT_EQ(start(NetSvc_COM1 + 2), -1);
    EXPECT_EQ(net_ctx->Service.Type, NetSvc_COM1 + 2);
    EXPECT_EQ(start(NetSvc_CABLE), -1);
    EXPECT_EQ(net_ctx->Service.Type, NetSvc_NONE);
    EXPECT_EQ(start(9), -1);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: LqNetworkServiceStart: Serial service init failed"), std::string::npos);
    EXPECT_NE(log.find("KRVN: LqNetworkServiceStart: VORLANE service init failed"), std::string::npos);
}

TEST_F(NetworkLayer, ServiceListHasSixRows) { EXPECT_EQ(LqNetworkServiceList(), 6); }

// The socket is 0x4545 plus the offset, and anything above 0x4FFF becomes 0x4FFF. Offset 2745
// (0xAB9) gives 0x4FFE, 2746 reaches the limit exactly, and 2747 would give 0x5000 and is cut
// back.
TEST_F(NetworkLayer, SocketOffsetsGiveSocketsCappedAt4FFF)
{
    struct Case {
        s32 offset;
        u16 socket;
    };
    const Case cases[] = {
        {1, 0x4546}, {2745, 0x4FFE}, {2746, 0x4FFF}, {2747, 0x4FFF}, {32767, 0x4FFF},
        // Negative offsets are sign-extended: only those below -0x4545 wrap
        // to large values and are capped.
        {-1, 0x4544}, {-0x4544, 1}, {-0x4546, 0x4FFF}, {-20000, 0x4FFF}, {-32768, 0x4FFF},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(net_ipx_socket_from_offset((s16)c.offset), c.socket) << c.offset;
        ASSERT_EQ(LqNetworkSetupIPXAddress(c.offset), 1);
        // The service is copied from the context because LqNetworkSetupIPXAddress has stored the
        // offset there; a fresh NetworkService would lose it.
        NetworkService svc = net_ctx->Service;
        svc.Type = NetSvc_IPX;
        LqNetworkServiceStart(&svc);
        // The block holds it in network order.
        const u8 *raw = (const u8 *)&net_ctx->Ipx.Block->Socket;
        // Joining the two bytes by hand gives the same value on any machine, whatever its own byte
        // order.
        EXPECT_EQ((raw[0] << 8) | raw[1], c.socket) << c.offset;
    }
}

// A refused offset must leave the stored one alone, so 12 from the first call is still there
// afterwards.
TEST_F(NetworkLayer, SetupIPXAddressRefusesZero)
{
    ASSERT_EQ(LqNetworkSetupIPXAddress(12), 1);
    EXPECT_EQ(LqNetworkSetupIPXAddress(0), -1);
    EXPECT_EQ(net_ctx->Service.IPXSocketOffset, 12);
}

TEST_F(NetworkLayer, PlayerNumberBeforeASessionIsLogged)
{
    ASSERT_EQ(start(NetSvc_IPX), 1);
    const size_t mark = log_mark();
    EXPECT_EQ(LqNetworkPlayerNumber(), -1);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_get_player_number: Called without active session"), std::string::npos);
}

TEST_F(NetworkLayer, ResetEndsTheServiceInEveryCase)
{
    // No service has been started yet, so the reset reports -1.
    EXPECT_EQ(LqNetworkReset(), -1);
    EXPECT_EQ(net_ctx->Service.Type, NetSvc_NONE);
    // IPX whose block was never allocated.
    IPXBlock *block = net_ctx->Ipx.Block;
    net_ctx->Ipx.Block = nullptr;
    net_ctx->Service.Type = NetSvc_IPX;
    // The result is -1 without a block, yet the type must still be cleared, or later calls would
    // go on treating the service as IPX.
    EXPECT_EQ(LqNetworkReset(), -1);
    EXPECT_EQ(net_ctx->Service.Type, NetSvc_NONE);
    // The hub's block goes back into its context. The checks before this are EXPECTs, which do not
    // leave the test, so this line is reached even when one of them fails.
    net_ctx->Ipx.Block = block;
}

// A callback that returns -7 ends the wait, and create and join hand that same -7 to their caller.
// No session may stay active afterwards, which is why each call is followed by a check.
TEST_F(NetworkLayer, AbortingCallbackEndsCreateAndJoin)
{
    ASSERT_EQ(start(NetSvc_IPX), 1);
    LqNetworkSetSessionCreateFunction([]() -> s32 { return -7; });
    LqNetworkSetSessionJoinFunction([]() -> s32 { return -7; });
    NetworkSession s{};
    std::strcpy(s.Name, "ALPHA");
    s.MaxPlayers = 8;
    char player[] = "Me";
    const size_t mark = log_mark();
    EXPECT_EQ(LqNetworkSessionCreate(&s, player), -7);
    EXPECT_EQ(LqNetworkSessionActive(), 0);
    EXPECT_EQ(LqNetworkSessionJoin(&s, player), -7);
    EXPECT_EQ(LqNetworkSessionActive(), 0);
    EXPECT_NE(log_since(mark).find("KRVN: ipx_create_session: Service callback error -7"), std::string::npos);
    // Any other answer lets the wait go on.
    LqNetworkSetSessionCreateFunction([]() -> s32 { return -1; });
    // With -1 from the callback the creation runs to its normal end, and the same context can
    // create a session after the aborted tries.
    EXPECT_EQ(LqNetworkSessionCreate(&s, player), 1);
}

// Follows the callbacks through the three steps in order. The first step leaves the exchange
// callback empty and only net_system_init2 sets it. The reset between them clears create, join and
// dial but keeps the stop callback, so stopping a session still reports after it.
TEST_F(NetworkLayer, SystemStepsInstallAndClearTheCallbacks)
{
    net_system_init0();
    EXPECT_EQ(net_ctx->CreateCb, my_net_session_callback);
    EXPECT_EQ(net_ctx->StopCb, my_net_session_callback);
    EXPECT_EQ(net_ctx->ExchangeCb, nullptr);
    EXPECT_EQ(net_ctx->HangUpCb, my_net_session_callback);
    net_system_reset();
    EXPECT_EQ(net_ctx->CreateCb, nullptr);
    EXPECT_EQ(net_ctx->JoinCb, nullptr);
    EXPECT_EQ(net_ctx->DialCb, nullptr);
    EXPECT_EQ(net_ctx->StopCb, my_net_session_callback);
    net_system_init2();
    EXPECT_EQ(net_ctx->ExchangeCb, my_net_session_callback);
    EXPECT_EQ(modem_is_configured, 0);
}

::testing::Environment *const network_env = add_temp_dir_log_env("network");
