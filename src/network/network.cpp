// The network service layer: keeps the current service and the callbacks of
// the waiting loops, and dispatches every operation by the service type to
// the IPX transport (net_ipx.cpp), the serial and modem transport or the
// cable service (both through `net_transport_calls`).
#include "network.h"
#include "control.h"

#include <cstring>

#include "display.h"
#include "dos.h"
#include "fenet.h"
#include "keyboard.h"
#include "net_cable.h"
#include "net_serial.h"

#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqtime.h"

// Declared ahead because the initializer of net_default_context calls it before its definition
// further down.
static NetContext net_context_make_default(void);
NetContext net_default_context = net_context_make_default();
// The operations below reach their state through this pointer, so pointing it at another context
// switches to another machine's service, session and callbacks.
NetContext *net_ctx = &net_default_context;
// Set to 1 when net_system_install reads "modem.cfg" successfully. A failed read leaves the
// earlier value alone.
u8 modem_is_configured;
// The network game's play flags, read by the thing world.
u8 net_game_play_flags;

static constexpr u16 IPX_SOCKET_BASE = 0x4545;
// Highest socket an offset can give. 0x4FFF - 0x4545 is 2746, so larger offsets all end on this
// same socket.
static constexpr u16 IPX_SOCKET_MAX = 0x4FFF;
static constexpr s32 SERIAL_PLAYERS = 2;
// Hundredths of a second: 3000 is 30 seconds for the host and 5000 is 50 seconds for a joiner.
static constexpr s32 CREATE_TIMEOUT_TICKS = 3000;
static constexpr s32 JOIN_TIMEOUT_TICKS = 5000;
// The host of a new session gives up on a silent player long before a joiner
// gives up on the host (net_ipx.cpp adds the joiner's margin on top).
static_assert(CREATE_TIMEOUT_TICKS + 1000 <= JOIN_TIMEOUT_TICKS, "the host's wait ends before the joiner's");

// The service list: the rows before the first with type 0 count.
static const NetworkService Network_Service_List[] = {
    {0, 0, NetSvc_IPX, 2, 0},
    {0, 0, 2, 1, 0},
    {0, 0, 3, 1, 0},
    {0, 0, 4, 1, 0},
    {0, 0, 5, 1, 0},
    {0, 0, NetSvc_CABLE, 2, 0},
    {0, 0, 0, 0, 0},
};

// --- Transports that fail as a missing one does, for the tests that put
// their own in single places.
static u32 missing_comm_init(s32 port) { (void)port; return 0; }
static s32 missing_comm_create(s32 port, const char *session_name, const char *player_name)
{
    (void)port, (void)session_name, (void)player_name;
    return NetR_FAIL;
}
static s32 missing_comm_join(s32 port, char *session_name, const char *player_name)
{
    (void)port, (void)session_name, (void)player_name;
    return NetR_FAIL;
}
static s32 missing_comm_exchange(s32 port, void *buffer, s32 size) { (void)port, (void)buffer, (void)size; return NetR_FAIL; }
static void missing_comm_stop(s32 port) { (void)port; }
static s32 missing_comm_player_name(s32 port, char *dst, s32 plyr) { (void)port, (void)dst, (void)plyr; return NetR_FAIL; }
static s32 missing_comm_set_baud(s32 speed, s32 port) { (void)speed, (void)port; return NetR_FAIL; }
static s32 missing_modem_port(s32 port) { (void)port; return NetR_FAIL; }
static s32 missing_modem_dial(s32 port, const char *number) { (void)port, (void)number; return NetR_FAIL; }
static s32 missing_modem_read_config(const char *path) { (void)path; return NetR_FAIL; }
static s32 missing_vorlane_start(NetworkService *service) { (void)service; return NetR_FAIL; }
static s32 missing_vorlane_void(void) { return NetR_FAIL; }
static s32 missing_vorlane_session(NetworkSession *session, const char *player_name)
{
    (void)session, (void)player_name;
    return NetR_FAIL;
}
static s32 missing_vorlane_list(NetworkSession *list, s32 count) { (void)list, (void)count; return 0; }
static s32 missing_vorlane_exchange(void *buffer, s32 size) { (void)buffer, (void)size; return NetR_FAIL; }

// The entries are positional and must follow the member order of NetTransportCalls. Several
// neighbours share a signature, so two swapped entries would still compile. For the same reason
// one stub can fill several places: missing_modem_port stands for init, answer and hang up, and
// missing_vorlane_session for create and join.
const NetTransportCalls net_transport_calls_missing = {
    missing_comm_init,
    missing_comm_create,
    missing_comm_join,
    missing_comm_exchange,
    missing_comm_stop,
    missing_comm_player_name,
    missing_comm_set_baud,
    missing_modem_port,
    missing_modem_dial,
    missing_modem_port,
    missing_modem_port,
    missing_modem_read_config,
    missing_vorlane_start,
    missing_vorlane_void,
    missing_vorlane_session,
    missing_vorlane_list,
    missing_vorlane_session,
    missing_vorlane_exchange,
    missing_vorlane_void,
};
// Same positional rule as the table above: a member added to NetTransportCalls needs its entry at
// the same place in both tables.
const NetTransportCalls net_transport_calls_default = {
    comm_service_init,
    LqCommSessionCreate,
    LqCommSessionJoin,
    LqCommExchange,
    comm_service_stop,
    LqCommPlayerName,
    LqCommSetBaud,
    LqModemInit,
    LqModemDial,
    LqModemAnswer,
    LqModemHangUp,
    LqModemReadConfig,
    vorlane_service_init,
    vorlane_shutdown,
    vorlane_create_session,
    vorlane_session_list,
    vorlane_join_session,
    vorlane_exchange_packets,
    vorlane_update,
};
// A writable copy of the defaults. Operations read the entry at the moment of the call, so
// replacing one member takes effect at the next operation and leaves the const tables untouched.
NetTransportCalls net_transport_calls = net_transport_calls_default;

// Gives the clock the s64 (*)(void) form that the TimerClock member requires.
static s64 system_timer_clock(void) { return LqTimerClock(); }

// Reads ctx->Ipx.Block before clearing anything, so the record must be zeroed or already
// initialized; fresh uninitialized memory would leave a garbage pointer in it.
void net_context_init(NetContext *ctx, const TqIpxDriver *driver)
{
    // The block is carried over the clear because LqNetworkServiceStart allocates one only when
    // this pointer is null. Losing it would leak the old block and allocate a second.
    IPXBlock *block = ctx->Ipx.Block;
    // Also drops the callbacks and sets the service type to 0, which is NetSvc_NONE, so callbacks
    // have to be installed after this call.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->Ipx.Block = block;
    // No time limit until a session is created or joined, or LqNetworkSetTimeoutSec is called.
    ctx->TimeoutTicks = -1;
    ctx->TimerClock = system_timer_clock;
    ctx->Clock100 = dos_clock;
    ctx->Multitask = LqDoMultitasking;
    ctx->ServiceWindow = LqWindowsControl;
    ctx->Ipx.Driver = driver ? driver : &lqIpxUdpDriver;
    // Must follow the memset, which would otherwise leave 0 here instead of -1.
    ctx->Ipx.Link.Socket = -1;
}

static NetContext net_context_make_default(void)
{
    // Static storage starts zeroed, so net_context_init reads a null Block here rather than an
    // indeterminate one. The caller receives a copy.
    static NetContext ctx;
    net_context_init(&ctx, nullptr);
    return ctx;
}

static NetContext *ctx_get(void) { return net_ctx; }

static u16 service_type(void) { return ctx_get()->Service.Type; }
// Relies on the four port types being consecutive, 2 to 5.
static TqBool type_is_serial(u16 type) { return type >= NetSvc_COM1 && type <= NetSvc_COM4; }
// Zero-based port: COM1 gives 2 - 2 = 0 and COM4 gives 5 - 2 = 3. The result means a port only
// after type_is_serial has accepted the type.
static s32 serial_port(void) { return (s32)service_type() - NetSvc_COM1; }

u16 net_ipx_socket_from_offset(s16 offset)
{
    // The sum is made in s32 and then compared unsigned, so a sum below zero also ends at the
    // maximum. Offset 10 gives 0x454F, offset 3000 would give 20733 and is cut to 0x4FFF (20479),
    // and offset -20000 gives -2267, which wraps to a huge value and is cut as well.
    const u32 socket = (u32)((s32)offset + IPX_SOCKET_BASE);
    return (u16)(socket > IPX_SOCKET_MAX ? IPX_SOCKET_MAX : socket);
}

s32 LqNetworkServiceStart(const NetworkService *service)
{
    NetContext *ctx = ctx_get();
    // The record is copied first, so the caller's may go away afterwards and the handle is written
    // to the context's copy, not to the caller's const one.
    ctx->Service = *service;
    switch (service->Type) {
    case NetSvc_CABLE:
        if (net_transport_calls.vorlane_start(&ctx->Service) != NetR_OK) {
            LqErrorLog("KRVN: %s: VORLANE service init failed\n", "LqNetworkServiceStart");
            // With the type back at NONE, later operations no longer dispatch to the cable
            // transport that did not start.
            ctx->Service.Type = NetSvc_NONE;
            return NetR_FAIL;
        }
        return NetR_OK;
    case NetSvc_IPX: {
        // Allocated at the first IPX start of a context and reused by later ones, so its zeroing
        // happens once and not at each start.
        if (ctx->Ipx.Block == nullptr) {
            ctx->Ipx.Block = (IPXBlock *)LqMemoryAlloc(sizeof(IPXBlock));
            if (ctx->Ipx.Block == nullptr) {
                LqErrorLog("KRVN: %s: Allocating IPX handler failed\n", "LqNetworkServiceStart");
                return NetR_FAIL;
            }
            std::memset(ctx->Ipx.Block, 0, sizeof(IPXBlock));
        }
        const u16 socket = net_ipx_socket_from_offset(service->IPXSocketOffset);
        ctx->Service.Handle = 1;
        // The socket is passed with its bytes swapped, since IPX carries socket numbers high byte
        // first. The base 0x4545 looks the same either way; offset 1 shows the difference, 0x4546
        // becoming 0x4645.
        return ipx_start(service->GameId, (u16)((socket >> 8) | (socket << 8)));
    }
    default:
        if (type_is_serial(service->Type)) {
            // Here 0 is the failure value, unlike the other transport calls, which report
            // NetR_FAIL. That is why the missing stub for it returns 0.
            ctx->Service.Handle = net_transport_calls.LqCommInit(service->Type - NetSvc_COM1);
            if (ctx->Service.Handle == 0) {
                LqErrorLog("KRVN: %s: Serial service init failed\n", "LqNetworkServiceStart");
                return NetR_FAIL;
            }
            return NetR_OK;
        }
        return NetR_FAIL;
    }
}

// Counts up to the terminating row of type 0, which gives 6 with the present list. Without that
// row the loop would run past the array.
s32 LqNetworkServiceList(void)
{
    s32 n = 0;
    while (Network_Service_List[n].Type != NetSvc_NONE)
        n++;
    return n;
}

s32 LqNetworkReset(void)
{
    NetContext *ctx = ctx_get();
    const u16 type = ctx->Service.Type;
    // The type is saved and cleared before any shutdown, so no service is current afterwards
    // whatever the result. LqNetworkSessionStop dispatches by this type and does nothing after a
    // reset; stop a session first.
    ctx->Service.Type = NetSvc_NONE;
    if (type == NetSvc_IPX) {
        // Tested before Block is dereferenced, because Block stays null until the first IPX start.
        if (!ipx_is_initialized())
            return NetR_FAIL;
        ipx_shutdown(ctx->Ipx.Block->Socket);
        return NetR_OK;
    }
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_close();
    return NetR_FAIL;
}

s32 LqNetworkSessionCreate(NetworkSession *session, char *player_name)
{
    NetContext *ctx = ctx_get();
    // Replaces any limit set earlier through LqNetworkSetTimeoutSec, and does so even when the
    // creation then fails.
    ctx->TimeoutTicks = CREATE_TIMEOUT_TICKS;
    const u16 type = ctx->Service.Type;
    if (type == NetSvc_IPX) {
        // ipx_create_session takes only the two names, so the player limit reaches it through the
        // context and must be set before the call.
        ctx->Ipx.Player.MaxPlayers = (u8)session->MaxPlayers;
        return ipx_create_session(session->Name, player_name);
    }
    if (type_is_serial(type)) {
        const s32 ret = net_transport_calls.LqCommSessionCreate(serial_port(), session->Name, player_name);
        if (ret == NetR_OK) {
            // Both flags change only on success. CommCreated is what later makes this machine
            // player 0.
            ctx->CommSessionActive = 1;
            ctx->CommCreated = 1;
        }
        return ret;
    }
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_create_session(session, player_name);
    return NetR_FAIL;
}

s32 LqNetworkSessionList(NetworkSession *list, s32 count)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX)
        return ipx_session_list_conv(list, count);
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_session_list(list, count);
    // Serial ports have no list to offer, so the count is 0, not an error; a serial join goes
    // straight to the port.
    return 0;
}

s32 LqNetworkSessionJoin(NetworkSession *session, char *player_name)
{
    NetContext *ctx = ctx_get();
    ctx->TimeoutTicks = JOIN_TIMEOUT_TICKS;
    const u16 type = ctx->Service.Type;
    if (type == NetSvc_IPX) {
        IpxJoinRequest request;
        // The length is that of the request's field, so that field must not grow beyond the 8
        // bytes of session->Name. The same holds for Node and the 6 bytes of HostNode.
        std::memcpy(request.SessionName, session->Name, sizeof(request.SessionName));
        // The host is addressed by the network and node kept in the session record, so an IPX join
        // needs these filled in, not just the name.
        request.Network = session->HostNetwork;
        std::memcpy(request.Node, session->HostNode, sizeof(request.Node));
        return ipx_join_session(&request, player_name);
    }
    if (type_is_serial(type)) {
        const s32 ret = net_transport_calls.LqCommSessionJoin(serial_port(), session->Name, player_name);
        if (ret == NetR_OK) {
            ctx->CommSessionActive = 1;
            // Marks this machine as the joiner, which LqNetworkPlayerNumber reports as player 1.
            ctx->CommCreated = 0;
        }
        return ret;
    }
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_join_session(session, player_name);
    return NetR_FAIL;
}

void LqNetworkSessionStop(u8 plyr)
{
    NetContext *ctx = ctx_get();
    const u16 type = ctx->Service.Type;
    if (type == NetSvc_IPX) {
        // Only IPX uses plyr; a serial stop ends the whole link, and for other services the call
        // has no effect.
        ipx_stop_network(plyr);
    } else if (type_is_serial(type)) {
        net_transport_calls.LqCommStop(serial_port());
        ctx->CommSessionActive = 0;
    }
}

u8 LqNetworkSessionActive(void)
{
    NetContext *ctx = ctx_get();
    const u16 type = ctx->Service.Type;
    if (type == NetSvc_IPX)
        return ipx_is_initialized() ? ctx->Ipx.Block->SessionState : 0;
    if (type_is_serial(type))
        return ctx->CommSessionActive;
    return 0;
}

s32 LqNetworkSessionNumberPlayers(void)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX)
        return net_ctx->Ipx.Player.NumPlayers;
    // A serial link joins exactly two machines, so the number is fixed and does not show whether
    // the other side is connected.
    if (type_is_serial(type))
        return SERIAL_PLAYERS;
    return NetR_FAIL;
}

s32 LqNetworkPlayerNumber(void)
{
    NetContext *ctx = ctx_get();
    const u16 type = ctx->Service.Type;
    if (type == NetSvc_IPX)
        return ipx_get_player_number();
    // The creator is 0 and the joiner 1, which agrees with the host number 0 that
    // LqNetworkHostPlayerNumber gives. The answer has meaning only after a successful create or
    // join.
    if (type_is_serial(type))
        return ctx->CommCreated ? 0 : 1;
    return NetR_FAIL;
}

s32 LqNetworkHostPlayerNumber(void)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX)
        return ipx_get_host_player_number();
    if (type_is_serial(type))
        return 0;
    return NetR_FAIL;
}

s32 LqNetworkPlayerName(char *dst, s32 plyr)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX) {
        // The range is checked before the cast to u8, which would otherwise turn 256 into player
        // 0.
        if (plyr < 0 || plyr >= IPX_PLAYERS_MAX)
            return NetR_FAIL;
        return ipx_get_player_name(dst, (u8)plyr);
    }
    if (type_is_serial(type)) {
        if (plyr != 0 && plyr != 1)
            return NetR_FAIL;
        return net_transport_calls.LqCommPlayerName(serial_port(), dst, plyr);
    }
    return NetR_FAIL;
}

// IPX results pass through unchanged, while serial and cable results are reduced to NetR_OK or
// NetR_FAIL. An abort of -7 on a serial link therefore reaches the caller as -1.
s32 LqNetworkExchange(void *buffer, s32 size)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX)
        return ipx_exchange_packets(buffer, size);
    // A failed or aborted exchange leaves stale slots: the caller must know.
    if (type_is_serial(type))
        return net_transport_calls.LqCommExchange(serial_port(), buffer, size) == NetR_OK ? NetR_OK : NetR_FAIL;
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_exchange(buffer, size) == NetR_OK ? NetR_OK : NetR_FAIL;
    return NetR_FAIL;
}

// Only IPX has listeners to close. Serial and cable report success so that callers need not ask
// which service is current; the same holds for LqNetworkOpenUpListeners.
s32 LqNetworkShutDownListeners(void)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX) {
        ipx_shutdown_listeners();
        return NetR_OK;
    }
    if (type_is_serial(type) || type == NetSvc_CABLE)
        return NetR_OK;
    return NetR_FAIL;
}

s32 LqNetworkOpenUpListeners(void)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX) {
        ipx_openup_listeners();
        return NetR_OK;
    }
    if (type_is_serial(type) || type == NetSvc_CABLE)
        return NetR_OK;
    return NetR_FAIL;
}

// A modem command waits with its own callback, cleared afterwards.
static s32 modem_command(NetSessionCallback cb, s32 (*command)(s32 port))
{
    NetContext *ctx = ctx_get();
    if (!type_is_serial(ctx->Service.Type))
        return NetR_FAIL;
    // The modem commands take only a port, so the callback travels through the context. It is
    // cleared after the command so that a later one cannot run with a stale callback.
    ctx->ModemCb = cb;
    const s32 ret = command(serial_port());
    ctx->ModemCb = nullptr;
    return ret;
}

// The callback and the table entry are both read at the time of the call, so a changed callback or
// replaced transport is used at once.
s32 LqNetworkInit(void) { return modem_command(ctx_get()->InitCb, net_transport_calls.LqModemInit); }
s32 LqNetworkAnswer(void) { return modem_command(ctx_get()->AnswerCb, net_transport_calls.LqModemAnswer); }
void LqNetworkHangUp(void) { modem_command(ctx_get()->HangUpCb, net_transport_calls.LqModemHangUp); }

s32 LqNetworkDial(const char *number)
{
    NetContext *ctx = ctx_get();
    if (!type_is_serial(ctx->Service.Type))
        return NetR_FAIL;
    // Same set, run and clear sequence as modem_command, written out because dialing also needs
    // the number and does not fit that function's command signature.
    ctx->ModemCb = ctx->DialCb;
    const s32 ret = net_transport_calls.LqModemDial(serial_port(), number);
    ctx->ModemCb = nullptr;
    return ret;
}

s32 LqNetworkSetBaud(s32 speed)
{
    if (!type_is_serial(service_type()))
        return NetR_FAIL;
    // Speed comes first and port second, the reverse of the other port calls. Both are s32, so
    // swapped arguments would compile.
    net_transport_calls.LqCommSetBaud(speed, serial_port());
    return NetR_OK;
}

s32 LqNetworkUpdate(void)
{
    const u16 type = service_type();
    if (type == NetSvc_IPX) {
        ipx_update();
        return NetR_OK;
    }
    // Serial has no periodic work here and simply reports success, so the game may call this in
    // its loop for any started service.
    if (type_is_serial(type))
        return NetR_OK;
    if (type == NetSvc_CABLE)
        return net_transport_calls.vorlane_update();
    return NetR_FAIL;
}

// A player number of a direct operation; the IPX transport checks the rest.
static s32 direct_player(const char *func, s32 plyr)
{
    // Returns the number itself when it is valid, and 0 is a valid player, so callers must test
    // for a negative result and not for zero.
    if (plyr < 0 || plyr >= IPX_PLAYERS_MAX) {
        LqErrorLog("KRVN: %s: Player %d out of range\n", func, plyr);
        return NetR_FAIL;
    }
    return plyr;
}

static s32 direct_send(const char *func, s32 plyr, const void *buffer, s32 size)
{
    // The service is tested first, so on a serial or cable service the call fails without logging
    // a player range error. func carries the public function's name into that log line.
    if (service_type() != NetSvc_IPX || direct_player(func, plyr) < 0)
        return NetR_FAIL;
    return ipx_direct_send((u8)plyr, buffer, size);
}

static s32 direct_receive(const char *func, s32 plyr, void *buffer, s32 size, TqBool wait)
{
    if (service_type() != NetSvc_IPX || direct_player(func, plyr) < 0)
        return NetR_FAIL;
    // wait separates the two public forms: with false an empty queue comes back as NetR_NOTHING,
    // which is not a failure.
    return ipx_direct_receive((u8)plyr, buffer, size, wait);
}

// A datagram leaves within the driver's call: the waiting send and the one
// that does not wait are one operation.
s32 LqNetworkSend(s32 plyr, const void *buffer, s32 size) { return direct_send("LqNetworkSend", plyr, buffer, size); }
s32 LqNetworkMessageSend(s32 plyr, const void *buffer, s32 size)
{
    return direct_send("LqNetworkMessageSend", plyr, buffer, size);
}
s32 LqNetworkSendNoWait(s32 plyr, const void *buffer, s32 size)
{
    return direct_send("LqNetworkSendNoWait", plyr, buffer, size);
}
s32 LqNetworkReceive(s32 plyr, void *buffer, s32 size)
{
    return direct_receive("LqNetworkReceive", plyr, buffer, size, true);
}
s32 LqNetworkMessageReceive(s32 plyr, void *buffer, s32 size)
{
    return direct_receive("LqNetworkMessageReceive", plyr, buffer, size, true);
}
s32 LqNetworkReceiveNoWait(s32 plyr, void *buffer, s32 size)
{
    return direct_receive("LqNetworkReceiveNoWait", plyr, buffer, size, false);
}

s32 LqNetworkSetupIPXAddress(s32 offset)
{
    // An offset of 0 is refused and leaves the stored one as it was.
    if (offset == 0)
        return NetR_FAIL;
    ctx_get()->Service.IPXSocketOffset = (s16)offset;
    return NetR_OK;
}

s32 LqNetworkSetTimeoutSec(s32 seconds)
{
    // Converts to hundredths, so 30 seconds become 3000. Creating or joining a session writes its
    // own limit, so a custom one has to be set after that call.
    ctx_get()->TimeoutTicks = seconds * 100;
    return NetR_OK;
}

// Needs no current service, so the configuration can be read before any service is started.
s32 LqNetworkReadConfig(const char *path) { return net_transport_calls.LqModemReadConfig(path); }

// These setters write to the context net_ctx points at when called; a null pointer removes the
// callback.
s32 LqNetworkSetSessionCreateFunction(NetSessionCallback cb) { ctx_get()->CreateCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionJoinFunction(NetSessionCallback cb) { ctx_get()->JoinCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionExchangeFunction(NetSessionCallback cb) { ctx_get()->ExchangeCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionUnk2CFunction(NetSessionCallback cb) { ctx_get()->StopCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionInitFunction(NetSessionCallback cb) { ctx_get()->InitCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionDialFunction(NetSessionCallback cb) { ctx_get()->DialCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionAnswerFunction(NetSessionCallback cb) { ctx_get()->AnswerCb = cb; return NetR_OK; }
s32 LqNetworkSetSessionHangUpFunction(NetSessionCallback cb) { ctx_get()->HangUpCb = cb; return NetR_OK; }

// --- The game's side of the callbacks.

s32 my_net_session_callback(void)
{
    // Waiting loops call this repeatedly, so swapping the screen here keeps the display going
    // while the game itself is held in the wait.
    swap_wscreen();
    // Escape ends the wait with -7; returning 0 lets it go on.
    if (is_key_pressed(KC_ESCAPE, 255))
        return NetR_ABORTED;
    return 0;
}

static void net_system_install(TqBool exchange)
{
    LqNetworkSetSessionCreateFunction(my_net_session_callback);
    LqNetworkSetSessionJoinFunction(my_net_session_callback);
    // Installs either the exchange or the stop callback and leaves the other one as it was.
    if (exchange)
        LqNetworkSetSessionExchangeFunction(my_net_session_callback);
    else
        LqNetworkSetSessionUnk2CFunction(my_net_session_callback);
    LqNetworkSetSessionInitFunction(my_net_session_callback);
    LqNetworkSetSessionDialFunction(my_net_session_callback);
    LqNetworkSetSessionAnswerFunction(my_net_session_callback);
    LqNetworkSetSessionHangUpFunction(my_net_session_callback);
    if (LqNetworkReadConfig("modem.cfg") == NetR_OK)
        modem_is_configured = 1;
}

// The two forms differ only in that choice: this one sets the stop callback, net_system_init2 the
// exchange callback.
void net_system_init0(void) { net_system_install(false); }
void net_system_init2(void) { net_system_install(true); }

void net_system_reset(void)
{
    // Removes callbacks only; the current service, the timeout and modem_is_configured stay as
    // they are.
    LqNetworkSetSessionCreateFunction(nullptr);
    LqNetworkSetSessionJoinFunction(nullptr);
    LqNetworkSetSessionExchangeFunction(nullptr);
    LqNetworkSetSessionInitFunction(nullptr);
    LqNetworkSetSessionDialFunction(nullptr);
    LqNetworkSetSessionAnswerFunction(nullptr);
    LqNetworkSetSessionHangUpFunction(nullptr);
}

TqBool net_service_is_ipx(void) { return service_type() == NetSvc_IPX; }
// A serial link goes through a modem only when the player chose the modem
// form of the port; "modem.cfg" alone only offers it.
TqBool net_service_uses_modem(void) { return type_is_serial(service_type()) && net_serial_uses_modem; }
