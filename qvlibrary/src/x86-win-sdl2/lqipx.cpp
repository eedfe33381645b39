// The UDP driver beneath the IPX transport. A node is an IPv4 address (4
// bytes) and a UDP port (2 bytes, network order); the network number is 0.
// The socket binds the first free port of the IPX socket number + 0..7, on
// 127.0.0.1 unless peers are listed in KORVATH_NET_PEERS ("host" or
// "host:port", separated by commas or spaces). Broadcasts go to the eight
// ports on 127.0.0.1 and to every listed peer.
#include "lqipx.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lqlog.h"
#include "lqtime.h"

// Moves packets between the shared block and a non-blocking UDP socket. Outgoing data sits in slot
// 0 and leaves either by a command or, for an announcement or log-on, whenever the link is pumped
// and its interval has passed. Incoming datagrams are filtered and copied into slots 1 to 29, and
// a slot is filled again only once its flag reads 0. Init has to succeed first: command, pump and
// wait return -1 without a block and an open socket. It also records the link here, so that
// LqIpxPollActive can pump it without being handed one.
TqIpxLink *lqIpxActiveLink;

// Dropped datagrams are logged up to this many times per link.
static constexpr u32 LQ_IPX_DROP_LOG_MAX = 16;
// A prepared packet stays in slot 0, so without these intervals every pump would send it again.
// With the last announcement at 1000 ms, a pump at 1050 sends nothing and one at 1100 sends the
// next.
static constexpr s64 LQ_IPX_ANNOUNCE_EVERY_MS = 100;
static constexpr s64 LQ_IPX_LOGON_EVERY_MS = 100;
static constexpr s64 LQ_IPX_BROADCAST_EVERY_MS = 10;

// The block stores these fields low byte first: bytes 0x0F, 0x01 give 0x010F = 271. Joining single
// bytes also works at any alignment and host byte order.
static u16 block_u16(const u8 *block, u32 ofs) { return (u16)(block[ofs] | (block[ofs + 1] << 8)); }

static s64 link_clock(const TqIpxLink *link) { return link->Clock ? link->Clock() : LqTimerClock(); }

// The node already holds address and port in network order, so both are copied without swapping.
static void node_to_addr(const u8 *node, sockaddr_in *sa)
{
    std::memset(sa, 0, sizeof(*sa));
    sa->sin_family = AF_INET;
    std::memcpy(&sa->sin_addr.s_addr, node, 4);
    std::memcpy(&sa->sin_port, node + 4, 2);
}

static void addr_to_node(const sockaddr_in *sa, u8 *node)
{
    std::memcpy(node, &sa->sin_addr.s_addr, 4);
    std::memcpy(node + 4, &sa->sin_port, 2);
}

// Three tests in turn: the length, the sender named in the header, and our own echo. The length
// test must come first because the next one reads the header.
TqBool LqIpxDatagramAcceptable(const TqIpxLink *link, const u8 *data, u32 len, const u8 *src_node)
{
    // udp_pump receives into a buffer one byte longer than a slot, so an oversized datagram shows
    // up as 541 bytes and is refused here instead of passing as a cut one of 540.
    if (len < LQ_IPX_HEADER_SIZE || len > LQ_IPX_SLOT_SIZE)
        return false;
    // The node written in the packet must equal the address and port the datagram came from. A
    // sender whose address or port is rewritten on the way is therefore refused.
    if (std::memcmp(data + LQ_IPX_HDR_NODE, src_node, LQ_IPX_NODE_SIZE) != 0)
        return false;
    // Our own broadcasts come back on loopback.
    if (std::memcmp(src_node, link->Block + LQ_IPX_OFS_OWN_ENTRY + 4, LQ_IPX_NODE_SIZE) == 0)
        return false;
    return true;
}

// Slot 0 is left out because it holds the outgoing packet. The length is not checked here, so
// callers must pass at most LQ_IPX_SLOT_SIZE bytes.
s32 LqIpxDeliver(TqIpxLink *link, const u8 *data, u32 len)
{
    u8 *flags = link->Block + LQ_IPX_OFS_RECV_FLAGS;
    for (u32 i = 1; i < LQ_IPX_SLOTS; i++) {
        if (flags[i] != 0)
            continue;
        // Slot 3, for example, starts at 100 + 3 * 540 = 1720; slot 29 ends at 16300, exactly the
        // end of the block.
        std::memcpy(link->Block + LQ_IPX_OFS_SLOTS + i * LQ_IPX_SLOT_SIZE, data, len);
        link->SlotLength[i] = (u16)len;
        flags[i] = 1;
        link->Received++;
        return 1;
    }
    return 0;
}

// Asked before each receive, so that a datagram with no place to go stays in the system's queue
// instead of being read and lost.
static TqBool link_has_free_slot(const TqIpxLink *link)
{
    const u8 *flags = link->Block + LQ_IPX_OFS_RECV_FLAGS;
    for (u32 i = 1; i < LQ_IPX_SLOTS; i++) {
        if (flags[i] == 0)
            return true;
    }
    return false;
}

static void udp_send_to(TqIpxLink *link, const u8 *data, u32 len, const sockaddr_in *sa)
{
    // A send that fails or would block is neither retried nor reported; it only stays out of the
    // count.
    if (sendto(link->Socket, data, len, MSG_DONTWAIT, (const sockaddr *)sa, sizeof(*sa)) == (ssize_t)len)
        link->Sent++;
}

static void udp_send_node(TqIpxLink *link, const u8 *data, u32 len, const u8 *node)
{
    sockaddr_in sa;
    node_to_addr(node, &sa);
    // Port 0 means that no destination has been filled in.
    if (sa.sin_port == 0)
        return;
    udp_send_to(link, data, len, &sa);
}

// With base port 5000 and own port 5001 this sends to seven loopback ports; one peer listed
// without a port adds eight more, one listed with a port adds a single send.
static void udp_broadcast(TqIpxLink *link, const u8 *data, u32 len)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (u32 k = 0; k < LQ_IPX_PORTS; k++) {
        const u16 port = (u16)(link->BasePort + k);
        // Only the loopback round leaves out the own port. A peer's address may lead back to this
        // socket, and LqIpxDatagramAcceptable drops such echoes.
        if (port == link->Port)
            continue;
        sa.sin_port = htons(port);
        udp_send_to(link, data, len, &sa);
    }
    for (s32 p = 0; p < link->PeerCount; p++) {
        sa.sin_addr.s_addr = link->PeerAddr[p];
        for (u32 k = 0; k < LQ_IPX_PORTS; k++) {
            const u16 port = link->PeerPort[p] ? link->PeerPort[p] : (u16)(link->BasePort + k);
            sa.sin_port = htons(port);
            udp_send_to(link, data, len, &sa);
            if (link->PeerPort[p])
                break;
        }
    }
}

// Sends what the block holds prepared without a command: the host's
// announcement while its session is open, a log-on while no session is.
static void udp_send_prepared(TqIpxLink *link)
{
    const u8 *block = link->Block;
    const u32 len = block_u16(block, LQ_IPX_OFS_SEND_LENGTH);
    const u8 *slot0 = block + LQ_IPX_OFS_SLOTS;
    const s64 now = link_clock(link);
    // Length, type byte and session state together tell an announcement from other contents of
    // slot 0; the player comparison lets only the host send it.
    if (len == LQ_IPX_ANNOUNCE_SIZE && slot0[LQ_IPX_HDR_TYPE] == 1 && block[LQ_IPX_OFS_SESSION_STATE] == 1
        && block[LQ_IPX_OFS_OWN_PLAYER] == block[LQ_IPX_OFS_HOST_PLAYER]) {
        // The second test covers a clock that was set back: without it nothing would go out until
        // the clock caught up with the old time.
        if (now - link->LastAnnounce >= LQ_IPX_ANNOUNCE_EVERY_MS || now < link->LastAnnounce) {
            link->LastAnnounce = now;
            udp_broadcast(link, slot0, len);
        }
    } else if (len == LQ_IPX_HEADER_SIZE && slot0[LQ_IPX_HDR_TYPE] == 2 && block[LQ_IPX_OFS_SESSION_STATE] == 0) {
        // Unlike the announcement, a log-on goes to the one node in the destination field.
        if (now - link->LastLogon >= LQ_IPX_LOGON_EVERY_MS || now < link->LastLogon) {
            link->LastLogon = now;
            udp_send_node(link, slot0, len, block + LQ_IPX_OFS_DEST_NODE);
        }
    }
}

// Sends first, then receives until the queue is empty or no slot is free. The return value tells
// only whether the link is open, not whether anything arrived.
static s32 udp_pump(TqIpxLink *link)
{
    if (link->Socket < 0 || link->Block == nullptr)
        return -1;
    udp_send_prepared(link);
    u8 buf[LQ_IPX_SLOT_SIZE + 1];
    while (link_has_free_slot(link)) {
        sockaddr_in sa;
        socklen_t salen = sizeof(sa);
        const ssize_t n = recvfrom(link->Socket, buf, sizeof(buf), MSG_DONTWAIT, (sockaddr *)&sa, &salen);
        // With MSG_DONTWAIT an empty queue also ends up here, so this is the normal way out of the
        // loop.
        if (n < 0)
            break;
        u8 node[LQ_IPX_NODE_SIZE];
        addr_to_node(&sa, node);
        if (!LqIpxDatagramAcceptable(link, buf, (u32)n, node)) {
            // The count goes on after logging stops, so Dropped gives the full number. A refused
            // datagram uses no slot and the loop carries on with the next.
            link->Dropped++;
            if (link->Dropped <= LQ_IPX_DROP_LOG_MAX) {
                LqWarnLog("Vuvoz: %s: Dropped a datagram of %d bytes from %s:%u\n", "LqIpxPump", (s32)n,
                    inet_ntoa(sa.sin_addr), (unsigned)ntohs(sa.sin_port));
            }
            continue;
        }
        // The result needs no check: the loop condition has just found a free slot and the filter
        // has bounded the length.
        LqIpxDeliver(link, buf, (u32)n);
    }
    return 1;
}

// Sleeps in the system until a datagram is waiting or `ms` have passed.
static s32 udp_wait(TqIpxLink *link, s32 ms)
{
    if (link->Socket < 0 || link->Block == nullptr)
        return -1;
    // With all receive slots full there is no wait, since a queued datagram would end it at once
    // and still could not be stored.
    if (link_has_free_slot(link)) {
        pollfd pfd{};
        pfd.fd = link->Socket;
        pfd.events = POLLIN;
        // A negative timeout would make poll wait without limit, so it is raised to 0.
        poll(&pfd, 1, ms > 0 ? ms : 0);
    }
    return udp_pump(link);
}

// Carries out the command and then pumps, so each successful command also collects what has
// arrived. A bad length, too many destinations or an unknown command returns -1 without pumping.
static s32 udp_command(TqIpxLink *link)
{
    if (link->Socket < 0 || link->Block == nullptr)
        return -1;
    u8 *block = link->Block;
    const u16 command = block_u16(block, LQ_IPX_OFS_COMMAND);
    const u32 len = block_u16(block, LQ_IPX_OFS_SEND_LENGTH);
    const u8 *slot0 = block + LQ_IPX_OFS_SLOTS;
    // A poll sends nothing from slot 0 by itself, so its length may be anything, 0 included.
    if (command != LQ_IPX_CMD_POLL && (len == 0 || len > LQ_IPX_SLOT_SIZE)) {
        LqErrorLog("Vuvoz: %s: Send length %u out of range for command %u\n", "LqIpxCommand", len, command);
        return -1;
    }
    switch (command) {
    case LQ_IPX_CMD_POLL:
        break;
    case LQ_IPX_CMD_SEND_ONE:
    case LQ_IPX_CMD_SEND_HOST:
        udp_send_node(link, slot0, len, block + LQ_IPX_OFS_DEST_NODE);
        break;
    case LQ_IPX_CMD_BROADCAST: {
        const s64 now = link_clock(link);
        // A broadcast that comes less than 10 ms after the last one is skipped, not queued, and
        // the command still succeeds.
        if (now - link->LastBroadcast >= LQ_IPX_BROADCAST_EVERY_MS || now < link->LastBroadcast) {
            link->LastBroadcast = now;
            udp_broadcast(link, slot0, len);
        }
        break;
    }
    case LQ_IPX_CMD_SEND_LIST: {
        const u32 count = block[LQ_IPX_OFS_NUM_DESTINATIONS];
        if (count > LQ_IPX_PORTS) {
            LqErrorLog("Vuvoz: %s: %u destinations, at most %u\n", "LqIpxCommand", count, (u32)LQ_IPX_PORTS);
            return -1;
        }
        // The destination list lies in slot 1, which can also receive, so it has to be read before
        // the pump below. Each record starts with a 4-byte network number, then the node: for
        // record 2 the node is at 640 + 28 + 4 = 672.
        const u8 *list = block + LQ_IPX_OFS_SLOTS + LQ_IPX_SLOT_SIZE;
        for (u32 i = 0; i < count; i++)
            udp_send_node(link, slot0, len, list + i * LQ_IPX_DEST_RECORD_SIZE + 4);
        break;
    }
    default:
        LqErrorLog("Vuvoz: %s: Unknown command %u\n", "LqIpxCommand", command);
        return -1;
    }
    return udp_pump(link);
}

void LqIpxClose(TqIpxLink *link)
{
    if (link->Socket >= 0)
        close(link->Socket);
    // Marks the link closed, so that a second call does nothing and pump, command and wait return
    // -1.
    link->Socket = -1;
    if (lqIpxActiveLink == link)
        lqIpxActiveLink = nullptr;
}

// Reads the peer list; bad entries are logged and skipped.
static void udp_read_peers(TqIpxLink *link)
{
    // Each read starts afresh, so peers from an earlier opening do not pile up.
    link->PeerCount = 0;
    const char *env = std::getenv("KORVATH_NET_PEERS");
    if (env == nullptr)
        return;
    char list[512];
    // strtok_r and the colon split write into the text, so they work on a copy. A list longer than
    // 511 characters is cut.
    std::snprintf(list, sizeof(list), "%s", env);
    char *save = nullptr;
    for (char *tok = strtok_r(list, ", \t", &save); tok != nullptr; tok = strtok_r(nullptr, ", \t", &save)) {
        if (link->PeerCount >= LQ_IPX_PEERS_MAX) {
            LqWarnLog("Vuvoz: %s: More than %d peers in KORVATH_NET_PEERS, the rest skipped\n", "LqIpxInit",
                LQ_IPX_PEERS_MAX);
            break;
        }
        // 0 stays when the entry names no port, and udp_broadcast then tries all eight.
        u16 port = 0;
        char *colon = std::strchr(tok, ':');
        if (colon != nullptr) {
            *colon = '\0';
            char *end = nullptr;
            const long p = std::strtol(colon + 1, &end, 10);
            // Refuses an empty port, trailing characters and values outside 1 to 65535: "host:",
            // "host:80x" and "host:70000" are all skipped.
            if (end == colon + 1 || *end != '\0' || p <= 0 || p > 65535) {
                LqWarnLog("Vuvoz: %s: Bad port in peer \"%s\", skipped\n", "LqIpxInit", tok);
                continue;
            }
            port = (u16)p;
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *res = nullptr;
        if (getaddrinfo(tok, nullptr, &hints, &res) != 0 || res == nullptr) {
            LqWarnLog("Vuvoz: %s: Cannot resolve peer \"%s\", skipped\n", "LqIpxInit", tok);
            continue;
        }
        // Only the first address found is kept, and it stays in network order as the socket calls
        // want it.
        link->PeerAddr[link->PeerCount] = ((const sockaddr_in *)res->ai_addr)->sin_addr.s_addr;
        link->PeerPort[link->PeerCount] = port;
        link->PeerCount++;
        freeaddrinfo(res);
    }
}

// The address that reaches the first peer, or loopback.
static u32 udp_own_address(const TqIpxLink *link)
{
    if (link->PeerCount == 0)
        return htonl(INADDR_LOOPBACK);
    const s32 fd = socket(AF_INET, SOCK_DGRAM, 0);
    u32 addr = htonl(INADDR_LOOPBACK);
    if (fd < 0)
        return addr;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = link->PeerAddr[0];
    sa.sin_port = htons(link->PeerPort[0] ? link->PeerPort[0] : link->BasePort);
    // Connecting a UDP socket sends nothing; it makes the system choose a route, and getsockname
    // then shows the local address that belongs to it. If either call fails, loopback stands.
    if (connect(fd, (const sockaddr *)&sa, sizeof(sa)) == 0) {
        sockaddr_in own{};
        socklen_t len = sizeof(own);
        if (getsockname(fd, (sockaddr *)&own, &len) == 0)
            addr = own.sin_addr.s_addr;
    }
    close(fd);
    return addr;
}

// Opens the socket on the first call or when the socket number changes; otherwise it keeps the
// open one and only writes the own entry again.
static s32 udp_init(TqIpxLink *link)
{
    u8 *block = link->Block;
    if (block == nullptr)
        return -1;
    // This field is stored high byte first, unlike those read by block_u16: bytes 0x10, 0x92 give
    // port 4242.
    const u16 socket_no = (u16)((block[LQ_IPX_OFS_SOCKET] << 8) | block[LQ_IPX_OFS_SOCKET + 1]);
    // Offsets far below 0 give sockets under the reserved ports.
    if (socket_no < 1024) {
        LqErrorLog("Vuvoz: %s: IPX socket %u is no usable UDP port\n", "LqIpxInit", (u32)socket_no);
        return -1;
    }
    if (link->Socket < 0 || link->BasePort != socket_no) {
        if (link->Socket >= 0)
            LqIpxClose(link);
        link->BasePort = socket_no;
        // Peers are read before binding because their number decides the address to bind.
        udp_read_peers(link);
        const s32 fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            LqErrorLog("Vuvoz: %s: No UDP socket: %s\n", "LqIpxInit", std::strerror(errno));
            return -1;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        // A socket bound to loopback cannot be reached from other machines, so with peers it
        // listens on all addresses.
        sa.sin_addr.s_addr = link->PeerCount ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
        u32 k = 0;
        for (; k < LQ_IPX_PORTS; k++) {
            sa.sin_port = htons((u16)(socket_no + k));
            if (bind(fd, (const sockaddr *)&sa, sizeof(sa)) == 0)
                break;
        }
        // The loop ran out without a successful bind. Several programs on one machine share a
        // socket number by each taking the next free port.
        if (k == LQ_IPX_PORTS) {
            LqErrorLog("Vuvoz: %s: UDP ports %u to %u all taken\n", "LqIpxInit", (u32)socket_no,
                (u32)socket_no + LQ_IPX_PORTS - 1);
            close(fd);
            return -1;
        }
        // Stored only once bound, so a failed opening leaves the link marked as closed.
        link->Socket = fd;
        link->Port = (u16)(socket_no + k);
        const u32 addr = udp_own_address(link);
        std::memcpy(link->OwnNode, &addr, 4);
        // The node is compared byte by byte with those of incoming datagrams, so its port must be
        // in network order too.
        const u16 port_be = htons(link->Port);
        std::memcpy(link->OwnNode + 4, &port_be, 2);
        LqSyncLog("Vuvoz: %s: IPX over UDP on %s port %u, %d peers\n", "LqIpxInit",
            inet_ntoa(*(const in_addr *)&addr), (u32)link->Port, link->PeerCount);
    }
    // Written on every call, even when the socket was kept. LqIpxDatagramAcceptable reads the node
    // from this entry to recognise our own datagrams.
    std::memset(block + LQ_IPX_OFS_OWN_ENTRY, 0, 4);
    std::memcpy(block + LQ_IPX_OFS_OWN_ENTRY + 4, link->OwnNode, LQ_IPX_NODE_SIZE);
    lqIpxActiveLink = link;
    return 1;
}

void LqIpxPollActive(void)
{
    if (lqIpxActiveLink != nullptr)
        udp_pump(lqIpxActiveLink);
}

// The order must follow the fields of TqIpxDriver: Init, Command, Pump, Wait.
const TqIpxDriver lqIpxUdpDriver = {udp_init, udp_command, udp_pump, udp_wait};
