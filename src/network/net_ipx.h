// The IPX transport: sessions of up to eight machines, announced by the host
// and joined by log-on, the host-centred exchange of one slot per player, and
// datagrams from one player to another.
// It talks to its datagram driver through the shared block below.
#pragma once
#include "lqipx.h"
#include "lqtypes.h"

#define IPX_PLAYERS_MAX 8
#define IPX_EXCHANGE_SIZE_MAX 61
// The most data one datagram to one player carries: a slot after the header.
#define IPX_DIRECT_DATA_MAX 495
// How far a datagram to one player may run ahead of the last one taken.
#define IPX_DIRECT_AHEAD_MAX 1024

enum IpxPacketType : u8 {
    IPXT_NONE = 0,
    IPXT_ANNOUNCE = 1,
    IPXT_LOGON = 2,
    IPXT_EXCHANGE = 3,
    IPXT_DATA = 4,
    IPXT_RESEND = 5,
};

enum IpxSessionState : u8 {
    IPXS_NONE = 0,
    IPXS_OPEN = 1,
    IPXS_LISTENERS_SHUT = 2,
};

#pragma pack(push, 1)
struct IPXPlayerEntry {
    u32 Network;              // 0
    u8 Node[6];               // 4
    char Name[16];            // 10
    u16 InUse;                // 26
};

// At the start of every packet.
struct QuorvelHeader {
    char Magic[2];            // 0 "QR"
    u16 GameId;               // 2
    char SessionName[8];      // 4
    char PlayerName[16];      // 12 the sender's
    u8 Node[6];               // 28 the sender's
    u32 Network;              // 34 the sender's
    s32 Sequence;             // 38 exchange sequence number
    u8 Type;                  // 42 IpxPacketType
    u8 PlayerNo;              // 43 the sender's player number
    u8 NumPlayers;            // 44
};

// The own announcement record, laid out as a type-1 packet.
struct IPXPlayer {
    QuorvelHeader Header;                     // 0
    IPXPlayerEntry Entries[IPX_PLAYERS_MAX];  // 45
    u8 NumPlayers;                            // 269
    u8 MaxPlayers;                            // 270
};

// One record of the destination list of command 5.
struct IPXDestination {
    u32 Network;
    u8 Node[6];
    u8 Reserved[4];
};

// The block shared with the driver.
struct IPXBlock {
    u16 Interrupt;            // 0
    u16 Command;              // 2
    u16 SendLength;           // 4
    u16 Reserved6;            // 6
    u16 Socket;               // 8 network order
    u8 SessionState;          // 10
    u8 NumDestinations;       // 11
    u8 OwnPlayer;             // 12
    u8 HostPlayer;            // 13
    u32 DestNetwork;          // 14
    u8 DestNode[6];           // 18
    u8 Reserved24[18];        // 24
    IPXPlayerEntry Own;       // 42
    u8 RecvFlags[30];         // 70
    u8 Slots[30][540];        // 100
};

struct IPXDatagramBackup {
    u32 Sequence;
    u32 Length;
    u16 Valid;
    u8 Data[540];
};
#pragma pack(pop)
KV_RECORD_SIZE(IPXPlayerEntry, 28);
KV_RECORD_OFFSET(IPXPlayerEntry, Node, 4);
KV_RECORD_OFFSET(IPXPlayerEntry, Name, 10);
KV_RECORD_OFFSET(IPXPlayerEntry, InUse, 26);
KV_RECORD_SIZE(QuorvelHeader, 45);
KV_RECORD_OFFSET(QuorvelHeader, GameId, 2);
KV_RECORD_OFFSET(QuorvelHeader, SessionName, 4);
KV_RECORD_OFFSET(QuorvelHeader, PlayerName, 12);
KV_RECORD_OFFSET(QuorvelHeader, Node, 28);
KV_RECORD_OFFSET(QuorvelHeader, Network, 34);
KV_RECORD_OFFSET(QuorvelHeader, Sequence, 38);
KV_RECORD_OFFSET(QuorvelHeader, Type, 42);
KV_RECORD_OFFSET(QuorvelHeader, PlayerNo, 43);
KV_RECORD_OFFSET(QuorvelHeader, NumPlayers, 44);
KV_RECORD_SIZE(IPXPlayer, 271);
KV_RECORD_OFFSET(IPXPlayer, Entries, 45);
KV_RECORD_OFFSET(IPXPlayer, NumPlayers, 269);
KV_RECORD_OFFSET(IPXPlayer, MaxPlayers, 270);
KV_RECORD_SIZE(IPXDestination, 14);
KV_RECORD_SIZE(IPXBlock, 16300);
KV_RECORD_OFFSET(IPXBlock, Command, LQ_IPX_OFS_COMMAND);
KV_RECORD_OFFSET(IPXBlock, SendLength, LQ_IPX_OFS_SEND_LENGTH);
KV_RECORD_OFFSET(IPXBlock, Socket, LQ_IPX_OFS_SOCKET);
KV_RECORD_OFFSET(IPXBlock, SessionState, LQ_IPX_OFS_SESSION_STATE);
KV_RECORD_OFFSET(IPXBlock, NumDestinations, LQ_IPX_OFS_NUM_DESTINATIONS);
KV_RECORD_OFFSET(IPXBlock, OwnPlayer, LQ_IPX_OFS_OWN_PLAYER);
KV_RECORD_OFFSET(IPXBlock, HostPlayer, LQ_IPX_OFS_HOST_PLAYER);
KV_RECORD_OFFSET(IPXBlock, DestNetwork, LQ_IPX_OFS_DEST_NETWORK);
KV_RECORD_OFFSET(IPXBlock, DestNode, LQ_IPX_OFS_DEST_NODE);
KV_RECORD_OFFSET(IPXBlock, Own, LQ_IPX_OFS_OWN_ENTRY);
KV_RECORD_OFFSET(IPXBlock, RecvFlags, LQ_IPX_OFS_RECV_FLAGS);
KV_RECORD_OFFSET(IPXBlock, Slots, LQ_IPX_OFS_SLOTS);
KV_RECORD_SIZE(IPXDatagramBackup, 550);
static_assert(sizeof(IPXBlock) == LQ_IPX_BLOCK_SIZE, "the driver's block size");
static_assert(sizeof(QuorvelHeader) + IPX_DIRECT_DATA_MAX == LQ_IPX_SLOT_SIZE, "data to one player fills a slot");

// The transport's state, held in the network context.
struct IpxState {
    IPXBlock *Block;          // IPXHandler, null until the service starts
    IPXPlayer Player;         // the own announcement record
    QuorvelHeader LoggonHeader;
    u8 PlayerLoggon;
    u8 AwaitingFirstResult;   // a client right after its join
    u8 LastPkt[1024];
    u32 LastPktSize;
    u8 LastPktMask;           // bit n: player n was sent the last result
    IPXDatagramBackup Backups[IPX_PLAYERS_MAX];   // the last datagram sent to each player
    // [to player][from player]: datagrams sent; a machine fills the column
    // of its own number, and a player's row is cleared when it leaves.
    u32 SendPacketCount[IPX_PLAYERS_MAX][IPX_PLAYERS_MAX];
    u32 GotPlayerSendPacketCount[IPX_PLAYERS_MAX];  // count carried by the last datagram taken from each player
    u32 FarAheadCount[IPX_PLAYERS_MAX];  // the last count refused as too far ahead, from each player (0 none)
    u8 FarAheadAsked[IPX_PLAYERS_MAX];   // the player was asked for a re-send since that refusal
    s64 UpdateTime;
    u8 UpdateTimeSet;
    u32 LastResend;           // hundredths, the host's last re-send of a result
    TqIpxLink Link;
    const TqIpxDriver *Driver;
    u32 DriverCalls;
    u32 DroppedLogged;
};

// The join request: the session name and the host's address.
struct IpxJoinRequest {
    char SessionName[8];
    u32 Network;
    u8 Node[6];
};

TqBool ipx_is_initialized(void);
s32 ipx_create_session(char *session_name, const char *player_name);
s32 ipx_session_list_conv(struct NetworkSession *list, s32 count);
s32 ipx_join_session(const IpxJoinRequest *request, const char *player_name);
// One exchange of `size` bytes a player: 1, -1 when a player timed out,
// -8 when a client lost its host, -7 when the window was closed while the
// exchange waited.
s32 ipx_exchange_packets(void *buffer, s32 size);
void ipx_update(void);
void ipx_add_new_player(const QuorvelHeader *header);
void ipx_send_last_packet(u8 plyr);
s32 ipx_stop_network(u8 plyr);
s32 ipx_get_player_name(char *dst, u8 plyr);
s32 ipx_get_host_player_number(void);
s32 ipx_get_player_number(void);
s32 ipx_shutdown_listeners(void);
s32 ipx_openup_listeners(void);
void ipx_service_init(u16 socket_be);
void ipx_shutdown(u16 socket_be);
// 1 in flags[n] for each player entry in use; 1, or -1 (all 0) unless IPX.
s32 ASM_net_unkn_func_12(u8 *flags);
// Sends `size` bytes (at most IPX_DIRECT_DATA_MAX) to one player of the
// session: 1 once the driver has sent it, -1 (logged) when the player, the
// session or the size does not allow it. The datagram is kept for a re-send.
s32 ipx_direct_send(u8 plyr, const void *buffer, s32 size);
// Takes the next datagram one player sent us into `buffer`: 1 when taken,
// -1 (logged) when the player or the session does not allow it, or the
// datagram was longer than `size` (it is dropped). A datagram whose count
// does not follow the last one taken from its sender is dropped (a second
// copy, a count below 1, or one more than IPX_DIRECT_AHEAD_MAX ahead, unless
// it follows a count refused so, or is that datagram sent again after we
// asked the player for a re-send); when every receive slot holds datagrams
// kept for other players' receives, the latest of the player keeping the
// most is dropped, so that the driver can read on. Without `wait`, 0
// (NetR_NOTHING) when none is there; with it, waits up to NetTimeoutTicks,
// asking the player every second to send its last datagram again: -1 on
// the time-out, -7 when the exchange callback answers -7 or the window is
// closed.
s32 ipx_direct_receive(u8 plyr, void *buffer, s32 size, TqBool wait);
// Sets up the own entry, the announcement header and the driver on a newly
// started service.
s32 ipx_start(u16 game_id, u16 socket_be);
