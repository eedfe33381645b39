// The datagram driver beneath the game's IPX transport: it serves the shared
// 16300-byte block (commands, the send slot, receive slots and flags) over
// UDP. The game reaches a driver only through a `TqIpxDriver` table, so tests
// can put an in-process hub in its place.
#pragma once
#include "lqtypes.h"

// Layout of the shared block that the driver reads and writes.
enum TqIpxBlockLayout : u32 {
    LQ_IPX_BLOCK_SIZE = 16300,
    LQ_IPX_OFS_COMMAND = 2,
    LQ_IPX_OFS_SEND_LENGTH = 4,
    LQ_IPX_OFS_SOCKET = 8,
    LQ_IPX_OFS_SESSION_STATE = 10,
    LQ_IPX_OFS_NUM_DESTINATIONS = 11,
    LQ_IPX_OFS_OWN_PLAYER = 12,
    LQ_IPX_OFS_HOST_PLAYER = 13,
    LQ_IPX_OFS_DEST_NETWORK = 14,
    LQ_IPX_OFS_DEST_NODE = 18,
    LQ_IPX_OFS_OWN_ENTRY = 42,
    LQ_IPX_OFS_RECV_FLAGS = 70,
    LQ_IPX_OFS_SLOTS = 100,
    LQ_IPX_SLOTS = 30,
    LQ_IPX_SLOT_SIZE = 540,
    LQ_IPX_DEST_RECORD_SIZE = 14,
    // Packet header fields the driver looks at.
    LQ_IPX_HEADER_SIZE = 45,
    LQ_IPX_HDR_NODE = 28,
    LQ_IPX_HDR_TYPE = 42,
    LQ_IPX_ANNOUNCE_SIZE = 271,
    LQ_IPX_NODE_SIZE = 6,
    LQ_IPX_PORTS = 8,
};

// Driver commands written into the block before each call.
enum TqIpxCommand : u16 {
    LQ_IPX_CMD_POLL = 1,
    LQ_IPX_CMD_SEND_ONE = 2,
    LQ_IPX_CMD_BROADCAST = 3,
    LQ_IPX_CMD_SEND_HOST = 4,
    LQ_IPX_CMD_SEND_LIST = 5,
};

constexpr s32 LQ_IPX_PEERS_MAX = 16;

// One link: the block it serves, the length of the datagram in each receive
// slot (the block has no field for it), the driver's pacing times and its
// socket. `Clock` gives milliseconds.
struct TqIpxLink {
    u8 *Block;
    u16 SlotLength[LQ_IPX_SLOTS];
    s64 (*Clock)(void);
    s64 LastAnnounce;
    s64 LastLogon;
    s64 LastBroadcast;
    s32 Socket;               // descriptor, -1 closed
    u16 Port;                 // bound UDP port, host order
    u16 BasePort;             // the IPX socket number the ports start from
    u8 OwnNode[LQ_IPX_NODE_SIZE];
    u32 PeerAddr[LQ_IPX_PEERS_MAX];  // network order
    u16 PeerPort[LQ_IPX_PEERS_MAX];  // host order, 0 all eight ports
    s32 PeerCount;
    u32 Sent;
    u32 Received;
    u32 Dropped;
};

// A driver: `Init` opens the link for the socket stored in the block and
// writes the own network and node into the block's own entry (1, or -1);
// `Command` carries out the command stored in the block; `Pump` moves
// waiting datagrams into free receive slots and sends what the block holds
// prepared without a command. None of them blocks but `Wait`, which waits at
// most `ms` milliseconds for a datagram to arrive and then pumps; a driver
// without it (null) is polled through `Command` instead.
struct TqIpxDriver {
    s32 (*Init)(TqIpxLink *link);
    s32 (*Command)(TqIpxLink *link);
    s32 (*Pump)(TqIpxLink *link);
    s32 (*Wait)(TqIpxLink *link, s32 ms);
};

// The UDP driver.
extern const TqIpxDriver lqIpxUdpDriver;
// The link the UDP driver last opened; LqDoMultitasking pumps it.
extern TqIpxLink *lqIpxActiveLink;

// Whether a datagram of `len` bytes from `src_node` may enter a receive slot.
TqBool LqIpxDatagramAcceptable(const TqIpxLink *link, const u8 *data, u32 len, const u8 *src_node);
// Stores a datagram in the first free receive slot; 0 when every slot is full.
s32 LqIpxDeliver(TqIpxLink *link, const u8 *data, u32 len);
// Pumps the active UDP link, if any.
void LqIpxPollActive(void);
// Closes the link's socket.
void LqIpxClose(TqIpxLink *link);
