// The network service layer: one current service (IPX, serial port, cable),
// the callbacks of its waiting loops, and the operations the game runs a
// network game through. Everything the layer and the IPX transport hold is in
// one context record, so that several machines can live in one process.
#pragma once
#include "lqtypes.h"
#include "net_ipx.h"

enum NetServiceType : u16 {
    NetSvc_NONE = 0,
    NetSvc_IPX = 1,
    NetSvc_COM1 = 2,
    NetSvc_COM4 = 5,
    NetSvc_CABLE = 6,
};

// Network operation results.
enum NetResult : s32 {
    NetR_OK = 1,
    NetR_NOTHING = 0,         // a receive that does not wait found nothing
    NetR_FAIL = -1,
    NetR_ABORTED = -7,
    NetR_HOST_LOST = -8,
};

#pragma pack(push, 1)
struct NetworkService {
    u32 Handle;               // 0 transport handle (1 the IPX announcement, serial the port + 1)
    u16 GameId;               // 4
    u16 Type;                 // 6 NetServiceType
    u16 Kind;                 // 8 2 IPX and cable, 1 serial
    s16 IPXSocketOffset;      // 10 added to 0x4545
};

struct NetworkSessionPlayer {
    u16 InUse;                // 0
    s32 PlayerNo;             // 2
    char Name[16];            // 6
};

// One entry of a session list.
struct NetworkSession {
    s32 Reserved0;                                  // 0
    u32 GameId;                                     // 4
    char Name[8];                                   // 8
    u16 HostPlayerNo;                               // 16
    u16 MaxPlayers;                                 // 18
    u16 Reserved20;                                 // 20
    u32 HostNetwork;                                // 22
    u8 HostNode[6];                                 // 26
    u8 Reserved32[8];                               // 32
    NetworkSessionPlayer Players[IPX_PLAYERS_MAX];  // 40
    u16 NumPlayers;                                 // 216
};
#pragma pack(pop)
KV_RECORD_SIZE(NetworkService, 12);
KV_RECORD_OFFSET(NetworkService, GameId, 4);
KV_RECORD_OFFSET(NetworkService, Type, 6);
KV_RECORD_OFFSET(NetworkService, Kind, 8);
KV_RECORD_OFFSET(NetworkService, IPXSocketOffset, 10);
KV_RECORD_SIZE(NetworkSessionPlayer, 22);
KV_RECORD_SIZE(NetworkSession, 218);
KV_RECORD_OFFSET(NetworkSession, GameId, 4);
KV_RECORD_OFFSET(NetworkSession, Name, 8);
KV_RECORD_OFFSET(NetworkSession, HostPlayerNo, 16);
KV_RECORD_OFFSET(NetworkSession, MaxPlayers, 18);
KV_RECORD_OFFSET(NetworkSession, HostNetwork, 22);
KV_RECORD_OFFSET(NetworkSession, HostNode, 26);
KV_RECORD_OFFSET(NetworkSession, Players, 40);
KV_RECORD_OFFSET(NetworkSession, NumPlayers, 216);

// A waiting loop's callback: -7 ends the wait (the user aborted).
typedef s32 (*NetSessionCallback)(void);

// Serial, modem and cable transports, called through this table
// (net_serial.cpp, net_cable.cpp); the missing ones fail as a transport
// that is not there.
struct NetTransportCalls {
    u32 (*LqCommInit)(s32 port);
    s32 (*LqCommSessionCreate)(s32 port, const char *session_name, const char *player_name);
    s32 (*LqCommSessionJoin)(s32 port, char *session_name, const char *player_name);
    s32 (*LqCommExchange)(s32 port, void *buffer, s32 size);
    void (*LqCommStop)(s32 port);
    s32 (*LqCommPlayerName)(s32 port, char *dst, s32 plyr);
    s32 (*LqCommSetBaud)(s32 speed, s32 port);
    s32 (*LqModemInit)(s32 port);
    s32 (*LqModemDial)(s32 port, const char *number);
    s32 (*LqModemAnswer)(s32 port);
    s32 (*LqModemHangUp)(s32 port);
    s32 (*LqModemReadConfig)(const char *path);
    s32 (*vorlane_start)(NetworkService *service);
    s32 (*vorlane_close)(void);
    s32 (*vorlane_create_session)(NetworkSession *session, const char *player_name);
    s32 (*vorlane_session_list)(NetworkSession *list, s32 count);
    s32 (*vorlane_join_session)(NetworkSession *session, const char *player_name);
    s32 (*vorlane_exchange)(void *buffer, s32 size);
    s32 (*vorlane_update)(void);
};
extern NetTransportCalls net_transport_calls;
extern const NetTransportCalls net_transport_calls_missing;
extern const NetTransportCalls net_transport_calls_default;

// Everything the service layer and the IPX transport hold.
struct NetContext {
    NetworkService Service;   // the current service
    NetSessionCallback CreateCb;
    NetSessionCallback JoinCb;
    NetSessionCallback ExchangeCb;
    NetSessionCallback InitCb;
    NetSessionCallback DialCb;
    NetSessionCallback AnswerCb;
    NetSessionCallback HangUpCb;
    NetSessionCallback ModemCb;
    NetSessionCallback StopCb;
    s32 TimeoutTicks;         // NetTimeoutTicks: hundredths, -1 none
    u8 CommSessionActive;     // lqICommSessionActive
    u8 CommCreated;           // this machine created the serial session
    IpxState Ipx;
    s64 (*TimerClock)(void);  // LqTimerClock units (milliseconds)
    u32 (*Clock100)(void);    // hundredths of a second
    s32 (*Multitask)(void);   // a turn of the system between polls
    // The window's turn inside a wait for the network, without a pause: 0
    // when the user asked to close it. Null: no window to service.
    s32 (*ServiceWindow)(void);
};

extern NetContext net_default_context;
extern NetContext *net_ctx;
extern u8 modem_is_configured;

// Clears a context and points its clocks, its pause, its window service and
// its driver at the system's (or the given ones when not null).
void net_context_init(NetContext *ctx, const TqIpxDriver *driver);

s32 LqNetworkServiceStart(const NetworkService *service);
s32 LqNetworkServiceList(void);
s32 LqNetworkReset(void);
s32 LqNetworkSessionCreate(NetworkSession *session, char *player_name);
s32 LqNetworkSessionList(NetworkSession *list, s32 count);
s32 LqNetworkSessionJoin(NetworkSession *session, char *player_name);
void LqNetworkSessionStop(u8 plyr);
u8 LqNetworkSessionActive(void);
s32 LqNetworkSessionNumberPlayers(void);
s32 LqNetworkPlayerNumber(void);
s32 LqNetworkHostPlayerNumber(void);
s32 LqNetworkPlayerName(char *dst, s32 plyr);
s32 LqNetworkExchange(void *buffer, s32 size);
s32 LqNetworkShutDownListeners(void);
s32 LqNetworkOpenUpListeners(void);
s32 LqNetworkInit(void);
s32 LqNetworkDial(const char *number);
s32 LqNetworkAnswer(void);
void LqNetworkHangUp(void);
s32 LqNetworkSetBaud(s32 speed);
s32 LqNetworkUpdate(void);
// Data to one player and from one player (IPX only; -1 for every other
// service): see ipx_direct_send and ipx_direct_receive. The message forms
// are the same operations.
s32 LqNetworkSend(s32 plyr, const void *buffer, s32 size);
s32 LqNetworkReceive(s32 plyr, void *buffer, s32 size);
s32 LqNetworkMessageSend(s32 plyr, const void *buffer, s32 size);
s32 LqNetworkMessageReceive(s32 plyr, void *buffer, s32 size);
s32 LqNetworkSendNoWait(s32 plyr, const void *buffer, s32 size);
// 1 taken, 0 (NetR_NOTHING) nothing there.
s32 LqNetworkReceiveNoWait(s32 plyr, void *buffer, s32 size);
s32 LqNetworkSetupIPXAddress(s32 offset);
s32 LqNetworkSetTimeoutSec(s32 seconds);
s32 LqNetworkReadConfig(const char *path);
s32 LqNetworkSetSessionCreateFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionJoinFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionExchangeFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionUnk2CFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionInitFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionDialFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionAnswerFunction(NetSessionCallback cb);
s32 LqNetworkSetSessionHangUpFunction(NetSessionCallback cb);
// The IPX socket a socket offset gives, in host order.
u16 net_ipx_socket_from_offset(s16 offset);

s32 my_net_session_callback(void);
void net_system_init0(void);
void net_system_init2(void);
void net_system_reset(void);
TqBool net_service_is_ipx(void);
TqBool net_service_uses_modem(void);

// Bit 0x10: weapons are dropped at random in network games.
extern u8 net_game_play_flags;
