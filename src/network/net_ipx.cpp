// The IPX transport. The host announces its session by broadcasting its
// player list, takes log-ons and, in every exchange, collects one slot from
// each player and sends all eight slots back; clients log on to a host, send
// their slot and wait for the host's set. Besides, any player can send a
// datagram to any other, which takes them in the order sent. Packets travel through the block
// shared with the datagram driver (lqipx.h); every packet is checked for its
// length, its game and its sender before anything in it is used.
#include "net_ipx.h"

#include <cstring>
#include <strings.h>

#include "network.h"

#include "lqlog.h"

static constexpr s64 CREATE_NAME_CHECK_MS = 300;
static constexpr s64 JOIN_WAIT_MS = 500;
static constexpr s64 ANNOUNCE_EVERY_MS = 100;
static constexpr s64 FAREWELL_MS = 500;
static constexpr u32 BURST_HUNDREDTHS = 200;
static constexpr u32 RESEND_HUNDREDTHS = 100;
static constexpr u64 HOST_LOST_EXTRA_HUNDREDTHS = 800;
// With one time-out, a client waits for its host well beyond the host's wait
// for a player that stopped answering and the burst that tells the others:
// the host drops the silent player while the others still wait for it, and
// they go on together.
static_assert(HOST_LOST_EXTRA_HUNDREDTHS >= BURST_HUNDREDTHS + 500, "a client outwaits its host's drop");
static constexpr u32 PLAYER_NAME_MAX = 15;
// The longest sleep of an exchange between two looks at the window.
static constexpr s32 EXCHANGE_WAIT_MS = 5;
static constexpr u32 SESSION_NAME_MAX = 7;

static IpxState &ipx() { return net_ctx->Ipx; }
static IPXBlock *blk() { return net_ctx->Ipx.Block; }
static QuorvelHeader &own_header() { return net_ctx->Ipx.Player.Header; }

// Copies at most `max` characters and terminates: names in packets may lack
// their terminator.
static void copy_name(char *dst, const char *src, u32 max)
{
    u32 n = 0;
    while (n < max && src[n] != '\0') {
        dst[n] = src[n];
        n++;
    }
    dst[n] = '\0';
}

static TqBool session_name_equal(const char *pkt_name, const char *name)
{
    char a[SESSION_NAME_MAX + 1];
    char b[SESSION_NAME_MAX + 1];
    copy_name(a, pkt_name, SESSION_NAME_MAX);
    copy_name(b, name, SESSION_NAME_MAX);
    return strcasecmp(a, b) == 0;
}

static u8 clamp_players(u8 n) { return n > IPX_PLAYERS_MAX ? (u8)IPX_PLAYERS_MAX : n; }

static s32 ipx_call(u16 command)
{
    IpxState &st = ipx();
    st.Block->Command = command;
    st.DriverCalls++;
    return st.Driver->Command(&st.Link);
}

// 0 when the user asked to close the window.
static s32 multitask(void)
{
    return net_ctx->Multitask != nullptr ? net_ctx->Multitask() : 1;
}

// The exchange's wait for the next datagram: a short sleep in the system
// that ends when one arrives, then a turn of the window, so that a peer that
// stopped answering leaves the window alive until the time-out. False when
// the user asked to close the window meanwhile.
static TqBool exchange_wait(const char *func, const char *waiting_for)
{
    IpxState &st = ipx();
    if (st.Driver->Wait != nullptr) {
        st.DriverCalls++;
        st.Driver->Wait(&st.Link, EXCHANGE_WAIT_MS);
    } else {
        ipx_call(LQ_IPX_CMD_POLL);
    }
    if (net_ctx->ServiceWindow == nullptr || net_ctx->ServiceWindow() != 0)
        return true;
    LqSyncLog("KRVN: %s: Window closed while waiting for %s\n", func, waiting_for);
    return false;
}

static s32 run_callback(NetSessionCallback cb) { return cb != nullptr ? cb() : 0; }

static void setup_quorvel_header(QuorvelHeader *hdr, u8 type)
{
    hdr->Magic[0] = 'Q';
    hdr->Magic[1] = 'R';
    hdr->Type = type;
    std::memcpy(hdr->Node, blk()->Own.Node, sizeof(hdr->Node));
    hdr->Network = blk()->Own.Network;
}

// A packet of ours: a whole header, the magic and (when asked) our game.
static TqBool packet_is_ours(const u8 *pkt, u32 len, TqBool check_game)
{
    if (len < sizeof(QuorvelHeader) || len > LQ_IPX_SLOT_SIZE)
        return false;
    if ((pkt[0] != 'Q' && pkt[0] != 'q') || (pkt[1] != 'R' && pkt[1] != 'r'))
        return false;
    const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
    return !check_game || hdr->GameId == own_header().GameId;
}

// The sender byte names an entry in use whose node sent the packet.
static TqBool sender_is_entry(const QuorvelHeader *hdr, const IPXPlayerEntry *entries)
{
    if (hdr->PlayerNo >= IPX_PLAYERS_MAX)
        return false;
    const IPXPlayerEntry *e = &entries[hdr->PlayerNo];
    return e->InUse != 0 && std::memcmp(e->Node, hdr->Node, sizeof(e->Node)) == 0;
}

// Takes the next unread receive slot; the caller goes on from *slot.
static const u8 *next_packet(u32 *slot, u32 *len)
{
    IPXBlock *b = blk();
    while (*slot < LQ_IPX_SLOTS) {
        const u32 i = (*slot)++;
        if (i == 0 || b->RecvFlags[i] == 0)
            continue;
        b->RecvFlags[i] = 0;
        *len = ipx().Link.SlotLength[i];
        return b->Slots[i];
    }
    return nullptr;
}

// Dropped packets are logged up to this many times per session start.
static constexpr u32 DROPPED_LOG_MAX = 32;

static void log_dropped(const char *func, const u8 *pkt, u32 len, const char *why)
{
    IpxState &st = ipx();
    if (st.DroppedLogged >= DROPPED_LOG_MAX)
        return;
    if (++st.DroppedLogged == DROPPED_LOG_MAX)
        LqWarnLog("KRVN: %s: Further dropped packets are not logged\n", func);
    const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
    LqWarnLog("KRVN: %s: Dropped packet of %u bytes, type %u from player %u at %u.%u.%u.%u:%u: %s\n", func, len,
        len > 42 ? (u32)hdr->Type : 0u, len > 43 ? (u32)hdr->PlayerNo : 0u, (u32)hdr->Node[0], (u32)hdr->Node[1],
        (u32)hdr->Node[2], (u32)hdr->Node[3], (u32)((hdr->Node[4] << 8) | hdr->Node[5]), why);
}

static void clear_backups_and_counters(void)
{
    IpxState &st = ipx();
    std::memset(st.Backups, 0, sizeof(st.Backups));
    std::memset(st.SendPacketCount, 0, sizeof(st.SendPacketCount));
    std::memset(st.GotPlayerSendPacketCount, 0, sizeof(st.GotPlayerSendPacketCount));
    std::memset(st.FarAheadCount, 0, sizeof(st.FarAheadCount));
    std::memset(st.FarAheadAsked, 0, sizeof(st.FarAheadAsked));
}

static void set_destination(const IPXPlayerEntry *e)
{
    blk()->DestNetwork = e->Network;
    std::memcpy(blk()->DestNode, e->Node, sizeof(blk()->DestNode));
}

TqBool ipx_is_initialized(void) { return net_ctx->Ipx.Block != nullptr; }

s32 ipx_start(u16 game_id, u16 socket_be)
{
    IpxState &st = ipx();
    st.Block->Socket = socket_be;
    std::memset(&st.Player, 0, sizeof(st.Player));
    st.Player.Header.GameId = game_id;
    st.DroppedLogged = 0;
    st.Link.Block = (u8 *)st.Block;
    st.Link.Clock = net_ctx->TimerClock;
    if (st.Driver->Init(&st.Link) != 1) {
        LqErrorLog("KRVN: %s: IPX driver init failed\n", "LqNetworkServiceStart");
        return NetR_FAIL;
    }
    return NetR_OK;
}

void ipx_service_init(u16 socket_be)
{
    if (ipx_is_initialized())
        blk()->Socket = socket_be;
}

void ipx_shutdown(u16 socket_be) { ipx_service_init(socket_be); }

s32 ipx_create_session(char *session_name, const char *player_name)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    if (b == nullptr) {
        LqErrorLog("KRVN: %s: Called before IPX initialization\n", "ipx_create_session");
        return NetR_FAIL;
    }
    if (b->SessionState != IPXS_NONE) {
        LqErrorLog("KRVN: %s: Already have IPX session\n", "ipx_create_session");
        return NetR_FAIL;
    }
    const s64 start = net_ctx->TimerClock();
    do {
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (len < sizeof(QuorvelHeader))
                continue;
            const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
            if (hdr->GameId == own_header().GameId && session_name_equal(hdr->SessionName, session_name)) {
                LqErrorLog("KRVN: %s: String same as remote\n", "ipx_create_session");
                return NetR_FAIL;
            }
        }
        const s32 ret = run_callback(net_ctx->CreateCb);
        if (ret == NetR_ABORTED) {
            LqErrorLog("KRVN: %s: Service callback error %d\n", "ipx_create_session", ret);
            return NetR_ABORTED;
        }
        multitask();
    } while (net_ctx->TimerClock() - start < CREATE_NAME_CHECK_MS);

    copy_name(b->Own.Name, player_name, PLAYER_NAME_MAX);
    QuorvelHeader &hdr = own_header();
    setup_quorvel_header(&hdr, IPXT_ANNOUNCE);
    b->Own.InUse = 1;
    // The caller's name may fill its 8 bytes without a terminator.
    if (strnlen(session_name, SESSION_NAME_MAX + 1) > SESSION_NAME_MAX)
        session_name[SESSION_NAME_MAX] = '\0';
    std::memset(hdr.SessionName, 0, sizeof(hdr.SessionName));
    copy_name(hdr.SessionName, session_name, SESSION_NAME_MAX);
    std::memset(st.Player.Entries, 0, sizeof(st.Player.Entries));
    st.Player.Entries[0] = b->Own;
    std::memset(hdr.PlayerName, 0, sizeof(hdr.PlayerName));
    copy_name(hdr.PlayerName, b->Own.Name, PLAYER_NAME_MAX);

    clear_backups_and_counters();
    b->SessionState = IPXS_OPEN;
    b->OwnPlayer = 0;
    b->HostPlayer = 0;
    hdr.PlayerNo = 0;
    st.Player.NumPlayers = 1;
    st.Player.MaxPlayers = clamp_players(st.Player.MaxPlayers);
    hdr.Sequence = 0;
    st.LastPktSize = 0;
    st.PlayerLoggon = 0;
    st.AwaitingFirstResult = 0;
    st.UpdateTimeSet = 0;
    LqSyncLog("KRVN: %s: Created session \"%s\" as \"%s\"\n", "ipx_create_session", hdr.SessionName, b->Own.Name);
    return NetR_OK;
}

void ipx_add_new_player(const QuorvelHeader *header)
{
    IpxState &st = ipx();
    st.PlayerLoggon = 0;
    if (st.Player.NumPlayers >= clamp_players(st.Player.MaxPlayers))
        return;
    for (const IPXPlayerEntry &e : st.Player.Entries) {
        if (e.InUse && std::memcmp(e.Node, header->Node, sizeof(e.Node)) == 0)
            return;
    }
    for (IPXPlayerEntry &e : st.Player.Entries) {
        if (e.InUse)
            continue;
        std::memset(&e, 0, sizeof(e));
        e.InUse = 1;
        e.Network = header->Network;
        std::memcpy(e.Node, header->Node, sizeof(e.Node));
        copy_name(e.Name, header->PlayerName, PLAYER_NAME_MAX);
        st.Player.NumPlayers++;
        LqSyncLog("KRVN: %s: Player \"%s\" logged on, %u players\n", "ipx_add_new_player", e.Name,
            (u32)st.Player.NumPlayers);
        return;
    }
}

// A log-on for our session: a bare header of our game naming our session.
static TqBool logon_acceptable(const u8 *pkt, u32 len)
{
    const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
    return packet_is_ours(pkt, len, true) && hdr->Type == IPXT_LOGON && len == sizeof(QuorvelHeader)
        && session_name_equal(hdr->SessionName, own_header().SessionName);
}

void ipx_update(void)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    if (b == nullptr || b->SessionState != IPXS_OPEN || b->OwnPlayer != b->HostPlayer)
        return;
    const s64 now = net_ctx->TimerClock();
    if (!st.UpdateTimeSet) {
        st.UpdateTime = now;
        st.UpdateTimeSet = 1;
    } else if (now - st.UpdateTime > ANNOUNCE_EVERY_MS) {
        st.UpdateTime = now;
        own_header().Type = IPXT_ANNOUNCE;
        std::memcpy(b->Slots[0], &st.Player, sizeof(st.Player));
        b->SendLength = sizeof(st.Player);
        // The next send would overwrite it before the driver saw it.
        st.Driver->Pump(&st.Link);
    }
    if (st.Player.NumPlayers == 1) {
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (!logon_acceptable(pkt, len))
                continue;
            if (st.Player.NumPlayers < IPX_PLAYERS_MAX)
                ipx_add_new_player((const QuorvelHeader *)pkt);
        }
    } else if (st.PlayerLoggon) {
        const QuorvelHeader header = st.LoggonHeader;
        st.PlayerLoggon = 0;
        ipx_add_new_player(&header);
    }
}

// An announcement whose sender byte names the host's entry.
static TqBool announcement_acceptable(const u8 *pkt, u32 len)
{
    if (!packet_is_ours(pkt, len, true) || len != sizeof(IPXPlayer))
        return false;
    const IPXPlayer *ann = (const IPXPlayer *)pkt;
    return ann->Header.Type == IPXT_ANNOUNCE && sender_is_entry(&ann->Header, ann->Entries);
}

s32 ipx_session_list_conv(NetworkSession *list, s32 count)
{
    if (!ipx_is_initialized() || count <= 0)
        return 0;
    std::memset(list, 0, sizeof(*list) * (size_t)count);
    s32 filled = 0;
    for (s32 attempt = 0; attempt < count; attempt++) {
        NetworkSession *entry = &list[filled];
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (!packet_is_ours(pkt, len, true) || ((const QuorvelHeader *)pkt)->Type != IPXT_ANNOUNCE)
                continue;
            if (!announcement_acceptable(pkt, len)) {
                log_dropped("ipx_session_list_conv", pkt, len, "bad announcement");
                continue;
            }
            const IPXPlayer *ann = (const IPXPlayer *)pkt;
            const u8 host = ann->Header.PlayerNo;
            std::memset(entry, 0, sizeof(*entry));
            entry->GameId = ann->Header.GameId;
            copy_name(entry->Name, ann->Header.SessionName, SESSION_NAME_MAX);
            entry->HostPlayerNo = host;
            entry->NumPlayers = clamp_players(ann->NumPlayers);
            for (u32 n = 0; n < IPX_PLAYERS_MAX; n++) {
                if (!ann->Entries[n].InUse)
                    continue;
                entry->Players[n].InUse = 1;
                entry->Players[n].PlayerNo = (s32)n;
                copy_name(entry->Players[n].Name, ann->Entries[n].Name, PLAYER_NAME_MAX);
            }
            entry->HostNetwork = ann->Entries[host].Network;
            std::memcpy(entry->HostNode, ann->Entries[host].Node, sizeof(entry->HostNode));
            filled++;
            break;
        }
        if (filled >= count)
            break;
    }
    return filled;
}

static void take_entries(const IPXPlayer *ann)
{
    IpxState &st = ipx();
    for (u32 n = 0; n < IPX_PLAYERS_MAX; n++) {
        IPXPlayerEntry &e = st.Player.Entries[n];
        e = ann->Entries[n];
        e.Name[PLAYER_NAME_MAX] = '\0';
        e.InUse = e.InUse ? 1 : 0;
    }
    st.Player.NumPlayers = clamp_players(ann->NumPlayers);
    st.Player.MaxPlayers = clamp_players(ann->MaxPlayers);
}

s32 ipx_join_session(const IpxJoinRequest *request, const char *player_name)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    if (b == nullptr) {
        LqErrorLog("KRVN: %s: Called before IPX initialization\n", "ipx_join_session");
        return NetR_FAIL;
    }
    if (b->SessionState != IPXS_NONE) {
        LqErrorLog("KRVN: %s: Already have IPX session\n", "ipx_join_session");
        return NetR_FAIL;
    }
    QuorvelHeader logon;
    std::memset(&logon, 0, sizeof(logon));
    setup_quorvel_header(&logon, IPXT_LOGON);
    logon.GameId = own_header().GameId;
    copy_name(logon.PlayerName, player_name, PLAYER_NAME_MAX);
    copy_name(logon.SessionName, request->SessionName, SESSION_NAME_MAX);

    const s64 start = net_ctx->TimerClock();
    s32 own_no = -1;
    IPXPlayer found;
    do {
        std::memcpy(b->Slots[0], &logon, sizeof(logon));
        b->SendLength = sizeof(logon);
        b->DestNetwork = request->Network;
        std::memcpy(b->DestNode, request->Node, sizeof(b->DestNode));
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (!packet_is_ours(pkt, len, true) || ((const QuorvelHeader *)pkt)->Type != IPXT_ANNOUNCE)
                continue;
            const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
            if (!session_name_equal(hdr->SessionName, request->SessionName))
                continue;
            if (std::memcmp(hdr->Node, request->Node, sizeof(hdr->Node)) != 0 || !announcement_acceptable(pkt, len)) {
                log_dropped("ipx_join_session", pkt, len, "not from the requested host");
                continue;
            }
            const IPXPlayer *ann = (const IPXPlayer *)pkt;
            for (u32 n = 0; n < IPX_PLAYERS_MAX; n++) {
                if (ann->Entries[n].InUse && std::memcmp(ann->Entries[n].Node, b->Own.Node, sizeof(b->Own.Node)) == 0) {
                    own_no = (s32)n;
                    found = *ann;
                    break;
                }
            }
            if (own_no >= 0)
                break;
        }
        if (own_no >= 0)
            break;
        const s32 ret = run_callback(net_ctx->JoinCb);
        if (ret == NetR_ABORTED) {
            b->SendLength = 0;
            LqErrorLog("KRVN: %s: Service callback error %d\n", "ipx_join_session", ret);
            return NetR_ABORTED;
        }
        multitask();
    } while (net_ctx->TimerClock() - start <= JOIN_WAIT_MS);
    // The log-on stops going out either way.
    b->SendLength = 0;
    if (own_no < 0)
        return NetR_FAIL;

    QuorvelHeader &hdr = own_header();
    b->HostPlayer = found.Header.PlayerNo;
    take_entries(&found);
    hdr.Sequence = found.Header.Sequence;
    std::memset(hdr.SessionName, 0, sizeof(hdr.SessionName));
    copy_name(hdr.SessionName, found.Header.SessionName, SESSION_NAME_MAX);
    setup_quorvel_header(&hdr, IPXT_NONE);
    b->OwnPlayer = (u8)own_no;
    hdr.PlayerNo = (u8)own_no;
    b->SessionState = IPXS_OPEN;
    copy_name(b->Own.Name, player_name, PLAYER_NAME_MAX);
    b->Own.InUse = 1;
    std::memset(hdr.PlayerName, 0, sizeof(hdr.PlayerName));
    copy_name(hdr.PlayerName, b->Own.Name, PLAYER_NAME_MAX);
    clear_backups_and_counters();
    st.LastPktSize = 0;
    st.PlayerLoggon = 0;
    st.AwaitingFirstResult = 1;
    LqSyncLog("KRVN: %s: Joined session \"%s\" as player %d\n", "ipx_join_session", hdr.SessionName, own_no);
    return NetR_OK;
}

void ipx_send_last_packet(u8 plyr)
{
    IpxState &st = ipx();
    // Only a player the result went to can have missed it: one who joined
    // since would take it for its own first result.
    if (st.LastPktSize == 0 || plyr >= IPX_PLAYERS_MAX || !st.Player.Entries[plyr].InUse
        || !(st.LastPktMask & (1u << plyr)))
        return;
    std::memcpy(blk()->Slots[0], st.LastPkt, st.LastPktSize);
    blk()->SendLength = (u16)st.LastPktSize;
    set_destination(&st.Player.Entries[plyr]);
    ipx_call(LQ_IPX_CMD_SEND_ONE);
}

// A request to re-send the last direct datagram: answered from the
// sender's backup when there is one.
static void answer_resend_request(const char *func, const u8 *pkt, u32 len)
{
    IpxState &st = ipx();
    const QuorvelHeader *hdr = (const QuorvelHeader *)pkt;
    if (len != sizeof(QuorvelHeader) || !sender_is_entry(hdr, st.Player.Entries)) {
        log_dropped(func, pkt, len, "bad re-send request");
        return;
    }
    const IPXDatagramBackup &bk = st.Backups[hdr->PlayerNo];
    if (!bk.Valid || bk.Length < sizeof(QuorvelHeader) || bk.Length > LQ_IPX_SLOT_SIZE)
        return;
    std::memcpy(blk()->Slots[0], bk.Data, bk.Length);
    QuorvelHeader *out = (QuorvelHeader *)blk()->Slots[0];
    out->Type = IPXT_DATA;
    out->Sequence = (s32)bk.Sequence;
    blk()->SendLength = (u16)bk.Length;
    set_destination(&st.Player.Entries[hdr->PlayerNo]);
    ipx_call(LQ_IPX_CMD_SEND_ONE);
}

static s32 exchange_host(u8 *buffer, s32 size)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    QuorvelHeader &hdr = own_header();
    hdr.Sequence++;
    u8 got[IPX_PLAYERS_MAX] = {};
    got[b->OwnPlayer] = 1;
    u32 received = 1;
    s32 ret = NetR_OK;
    TqBool first_look = true;
    const u32 start = net_ctx->Clock100();
    while (received < st.Player.NumPlayers) {
        const u32 now = net_ctx->Clock100();
        if (now - start > (u32)net_ctx->TimeoutTicks) {
            for (u8 p = 0; p < IPX_PLAYERS_MAX; p++) {
                if (p != b->HostPlayer && st.Player.Entries[p].InUse && !got[p]) {
                    LqErrorLog("KRVN: %s: Player %u timed out, dropped\n", "ipx_exchange_packets", (u32)p);
                    ipx_stop_network(p);
                }
            }
            const u32 burst = net_ctx->Clock100();
            while (net_ctx->Clock100() - burst <= BURST_HUNDREDTHS) {
                hdr.Type = IPXT_ANNOUNCE;
                std::memcpy(b->Slots[0], &st.Player, sizeof(st.Player));
                b->SendLength = sizeof(st.Player);
                ipx_call(LQ_IPX_CMD_BROADCAST);
                if (multitask() == 0)
                    break;
            }
            ret = NetR_FAIL;
            break;
        }
        // What came before the exchange is read first.
        if (first_look) {
            ipx_call(LQ_IPX_CMD_POLL);
            first_look = false;
        } else if (!exchange_wait("ipx_exchange_packets", "players")) {
            return NetR_ABORTED;
        }
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (!packet_is_ours(pkt, len, true))
                continue;
            const QuorvelHeader *in = (const QuorvelHeader *)pkt;
            if (in->Type == IPXT_LOGON) {
                // Only an open session takes players: a log-on during a
                // mission is not kept for later.
                if (!st.PlayerLoggon && b->SessionState == IPXS_OPEN && logon_acceptable(pkt, len)) {
                    st.LoggonHeader = *in;
                    st.PlayerLoggon = 1;
                }
            } else if (in->Type == IPXT_EXCHANGE) {
                if (len != sizeof(QuorvelHeader) + (u32)size || !sender_is_entry(in, st.Player.Entries)) {
                    log_dropped("ipx_exchange_packets", pkt, len, "bad exchange data");
                    continue;
                }
                const u8 from = in->PlayerNo;
                if (in->Sequence == hdr.Sequence) {
                    if (!got[from]) {
                        std::memcpy(buffer + (u32)from * (u32)size, pkt + sizeof(QuorvelHeader), (u32)size);
                        got[from] = 1;
                        received++;
                    }
                } else if (now - st.LastResend > RESEND_HUNDREDTHS) {
                    st.LastResend = now;
                    ipx_send_last_packet(from);
                }
            } else if (in->Type == IPXT_RESEND) {
                answer_resend_request("ipx_exchange_packets", pkt, len);
            }
        }
        ipx_update();
        run_callback(net_ctx->ExchangeCb);
    }

    hdr.NumPlayers = st.Player.NumPlayers;
    hdr.Type = IPXT_EXCHANGE;
    hdr.PlayerNo = b->OwnPlayer;
    const u32 total = sizeof(QuorvelHeader) + IPX_PLAYERS_MAX * (u32)size;
    std::memcpy(b->Slots[0], &hdr, sizeof(hdr));
    std::memcpy(b->Slots[0] + sizeof(hdr), buffer, IPX_PLAYERS_MAX * (u32)size);
    b->SendLength = (u16)total;
    IPXDestination *dest = (IPXDestination *)b->Slots[1];
    b->RecvFlags[1] = 0;
    u8 n = 0;
    u8 mask = 0;
    for (u8 p = 0; p < IPX_PLAYERS_MAX; p++) {
        if (p == b->OwnPlayer || !st.Player.Entries[p].InUse)
            continue;
        std::memset(&dest[n], 0, sizeof(dest[n]));
        dest[n].Network = st.Player.Entries[p].Network;
        std::memcpy(dest[n].Node, st.Player.Entries[p].Node, sizeof(dest[n].Node));
        n++;
        mask |= (u8)(1u << p);
    }
    b->NumDestinations = n;
    ipx_call(LQ_IPX_CMD_SEND_LIST);
    std::memcpy(st.LastPkt, b->Slots[0], total);
    st.LastPktSize = total;
    st.LastPktMask = mask;
    ipx_update();
    return ret;
}

static void client_send_own(const u8 *buffer, s32 size, u16 command)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    QuorvelHeader &hdr = own_header();
    hdr.Type = IPXT_EXCHANGE;
    hdr.PlayerNo = b->OwnPlayer;
    std::memcpy(b->Slots[0], &hdr, sizeof(hdr));
    std::memcpy(b->Slots[0] + sizeof(hdr), buffer + (u32)b->OwnPlayer * (u32)size, (u32)size);
    b->SendLength = (u16)(sizeof(hdr) + (u32)size);
    set_destination(&st.Player.Entries[b->HostPlayer % IPX_PLAYERS_MAX]);
    ipx_call(command);
}

static u32 entries_in_use(void)
{
    u32 n = 0;
    for (const IPXPlayerEntry &e : ipx().Player.Entries)
        n += e.InUse ? 1 : 0;
    return n;
}

static s32 exchange_client(u8 *buffer, s32 size)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    QuorvelHeader &hdr = own_header();
    const u32 before = entries_in_use();
    const u32 start = net_ctx->Clock100();
    u32 last_send = start;
    client_send_own(buffer, size, LQ_IPX_CMD_SEND_HOST);
    // -1 is no time-out: the sum must not wrap.
    const u64 limit = (u64)(u32)net_ctx->TimeoutTicks + HOST_LOST_EXTRA_HUNDREDTHS;
    TqBool arrived = false;
    while (!arrived) {
        const u32 now = net_ctx->Clock100();
        if ((u64)(u32)(now - start) > limit) {
            LqErrorLog("KRVN: %s: No answer from host %u\n", "ipx_exchange_packets", (u32)b->HostPlayer);
            return NetR_HOST_LOST;
        }
        u32 slot = 1, len = 0;
        while (const u8 *pkt = next_packet(&slot, &len)) {
            if (!packet_is_ours(pkt, len, true))
                continue;
            const QuorvelHeader *in = (const QuorvelHeader *)pkt;
            if (in->Type == IPXT_RESEND) {
                answer_resend_request("ipx_exchange_packets", pkt, len);
                continue;
            }
            if (in->Type != IPXT_EXCHANGE && in->Type != IPXT_ANNOUNCE)
                continue;
            const TqBool from_host = in->PlayerNo == b->HostPlayer && sender_is_entry(in, st.Player.Entries);
            if (in->Type == IPXT_EXCHANGE) {
                if (!from_host || len != sizeof(QuorvelHeader) + IPX_PLAYERS_MAX * (u32)size) {
                    log_dropped("ipx_exchange_packets", pkt, len, "bad exchange result");
                    continue;
                }
                if (in->Sequence != hdr.Sequence)
                    continue;
                std::memcpy(buffer, pkt + sizeof(QuorvelHeader), IPX_PLAYERS_MAX * (u32)size);
                st.Player.NumPlayers = clamp_players(in->NumPlayers);
                hdr.NumPlayers = st.Player.NumPlayers;
                st.AwaitingFirstResult = 0;
                arrived = true;
            } else {
                if (!from_host || !announcement_acceptable(pkt, len)) {
                    log_dropped("ipx_exchange_packets", pkt, len, "announcement not from the host");
                    continue;
                }
                const IPXPlayer *ann = (const IPXPlayer *)pkt;
                take_entries(ann);
                // Right after the join the host may count one exchange
                // further than the announcement we joined by.
                if (st.AwaitingFirstResult && !arrived && ann->Header.Sequence != hdr.Sequence) {
                    hdr.Sequence = ann->Header.Sequence;
                    client_send_own(buffer, size, LQ_IPX_CMD_SEND_HOST);
                    last_send = now;
                }
            }
        }
        if (arrived) {
            if (entries_in_use() < before)
                return NetR_FAIL;
            break;
        }
        if (now - last_send > RESEND_HUNDREDTHS) {
            client_send_own(buffer, size, LQ_IPX_CMD_SEND_ONE);
            last_send = now;
        } else if (!exchange_wait("ipx_exchange_packets", "the host")) {
            return NetR_ABORTED;
        }
        run_callback(net_ctx->ExchangeCb);
    }
    hdr.Sequence++;
    ipx_update();
    return NetR_OK;
}

s32 ipx_exchange_packets(void *buffer, s32 size)
{
    IpxState &st = ipx();
    if (size < 0 || size > IPX_EXCHANGE_SIZE_MAX) {
        LqErrorLog("KRVN: %s: Exchange size %d out of range 0 to %d\n", "ipx_exchange_packets", size,
            IPX_EXCHANGE_SIZE_MAX);
        return NetR_FAIL;
    }
    IPXBlock *b = blk();
    if (b == nullptr)
        return NetR_OK;
    if (b->SessionState == IPXS_NONE || st.Player.NumPlayers < 2) {
        ipx_update();
        return NetR_OK;
    }
    if (b->OwnPlayer == b->HostPlayer)
        return exchange_host((u8 *)buffer, size);
    return exchange_client((u8 *)buffer, size);
}

s32 ipx_stop_network(u8 plyr)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    if (plyr >= IPX_PLAYERS_MAX) {
        LqErrorLog("KRVN: %s: Player %u out of range\n", "ipx_stop_network", (u32)plyr);
        return NetR_FAIL;
    }
    if (b == nullptr)
        return NetR_FAIL;
    QuorvelHeader &hdr = own_header();
    if (plyr == b->OwnPlayer) {
        if (b->SessionState != IPXS_NONE && b->OwnPlayer == b->HostPlayer && st.Player.NumPlayers > 1) {
            const s64 start = net_ctx->TimerClock();
            while (net_ctx->TimerClock() - start <= FAREWELL_MS) {
                for (u8 p = 0; p < IPX_PLAYERS_MAX; p++) {
                    if (p != b->OwnPlayer)
                        ipx_send_last_packet(p);
                }
                run_callback(net_ctx->StopCb);
                multitask();
            }
        }
        b->SessionState = IPXS_NONE;
        b->SendLength = 0;
        hdr.Type = IPXT_NONE;
        hdr.Sequence = 0;
        hdr.NumPlayers = 0;
        st.Player.MaxPlayers = 0;
        b->OwnPlayer = 0;
        st.Player.NumPlayers = 0;
        std::memset(st.Player.Entries, 0, sizeof(st.Player.Entries));
        std::memset(hdr.SessionName, 0, sizeof(hdr.SessionName));
        st.PlayerLoggon = 0;
        st.AwaitingFirstResult = 0;
        st.LastPktSize = 0;
        return NetR_OK;
    }
    std::memset(st.SendPacketCount[plyr], 0, sizeof(st.SendPacketCount[plyr]));
    st.GotPlayerSendPacketCount[plyr] = 0;
    st.FarAheadCount[plyr] = 0;
    st.FarAheadAsked[plyr] = 0;
    // A player who takes the entry later must not be sent this one's data.
    st.Backups[plyr].Valid = 0;
    if (st.Player.NumPlayers > 0 && st.Player.Entries[plyr].InUse) {
        st.Player.NumPlayers--;
        std::memset(&st.Player.Entries[plyr], 0, sizeof(st.Player.Entries[plyr]));
        if (plyr == b->HostPlayer) {
            for (u8 p = 0; p < IPX_PLAYERS_MAX; p++) {
                if (st.Player.Entries[p].InUse) {
                    b->HostPlayer = p;
                    break;
                }
            }
            st.LastPktSize = 0;
            if (b->HostPlayer == b->OwnPlayer && hdr.Sequence > 0)
                hdr.Sequence--;
            LqSyncLog("KRVN: %s: Host %u left, player %u hosts\n", "ipx_stop_network", (u32)plyr,
                (u32)b->HostPlayer);
        }
    }
    run_callback(net_ctx->StopCb);
    return NetR_OK;
}

s32 ipx_get_player_name(char *dst, u8 plyr)
{
    IPXBlock *b = blk();
    if (plyr >= IPX_PLAYERS_MAX || b == nullptr || b->SessionState == IPXS_NONE || !ipx().Player.Entries[plyr].InUse)
        return NetR_FAIL;
    copy_name(dst, ipx().Player.Entries[plyr].Name, PLAYER_NAME_MAX);
    return NetR_OK;
}

// The session must exist for the queries; the reason is logged.
static TqBool session_usable(const char *func)
{
    if (!ipx_is_initialized()) {
        LqErrorLog("KRVN: %s: Called before IPX initialization\n", func);
        return false;
    }
    if (blk()->SessionState == IPXS_NONE) {
        LqErrorLog("KRVN: %s: Called without active session\n", func);
        return false;
    }
    return true;
}

s32 ipx_get_host_player_number(void)
{
    if (!session_usable("ipx_get_host_player_number"))
        return NetR_FAIL;
    return blk()->HostPlayer;
}

s32 ipx_get_player_number(void)
{
    if (!session_usable("ipx_get_player_number"))
        return NetR_FAIL;
    return blk()->OwnPlayer;
}

s32 ipx_shutdown_listeners(void)
{
    if (!session_usable("ipx_shutdown_listeners"))
        return NetR_FAIL;
    blk()->SessionState = IPXS_LISTENERS_SHUT;
    return NetR_OK;
}

s32 ipx_openup_listeners(void)
{
    if (!session_usable("ipx_openup_listeners"))
        return NetR_FAIL;
    blk()->SessionState = IPXS_OPEN;
    return NetR_OK;
}

s32 ASM_net_unkn_func_12(u8 *flags)
{
    std::memset(flags, 0, IPX_PLAYERS_MAX);
    if (net_ctx->Service.Type != NetSvc_IPX)
        return NetR_FAIL;
    for (u32 n = 0; n < IPX_PLAYERS_MAX; n++)
        flags[n] = ipx().Player.Entries[n].InUse ? 1 : 0;
    return NetR_OK;
}

// --- Data to one player. Each datagram carries the sender's count of the
// datagrams it sent to that player; the receiver takes them in that order,
// one per call, and keeps the count of the last one it took. The sender
// keeps its last datagram to each player, so that a receiver that hears
// nothing for a while can ask for it again: a lost last datagram comes back,
// an earlier one cannot and is logged as lost when a later one arrives.

// A player the own machine can send to or receive from.
static TqBool direct_peer_usable(const char *func, u8 plyr)
{
    if (plyr >= IPX_PLAYERS_MAX) {
        LqErrorLog("KRVN: %s: Player %u out of range\n", func, (u32)plyr);
        return false;
    }
    if (!session_usable(func))
        return false;
    if (plyr == blk()->OwnPlayer || !ipx().Player.Entries[plyr].InUse) {
        LqErrorLog("KRVN: %s: Player %u not in the session\n", func, (u32)plyr);
        return false;
    }
    return true;
}

// A header of ours for a packet to one player.
static QuorvelHeader direct_header(u8 type, s32 sequence)
{
    QuorvelHeader hdr = own_header();
    setup_quorvel_header(&hdr, type);
    hdr.Sequence = sequence;
    hdr.PlayerNo = blk()->OwnPlayer;
    hdr.NumPlayers = ipx().Player.NumPlayers;
    return hdr;
}

s32 ipx_direct_send(u8 plyr, const void *buffer, s32 size)
{
    IpxState &st = ipx();
    if (!direct_peer_usable("ipx_direct_send", plyr))
        return NetR_FAIL;
    if (size < 0 || size > IPX_DIRECT_DATA_MAX) {
        LqErrorLog("KRVN: %s: Data of %d bytes for player %u, at most %d\n", "ipx_direct_send", size, (u32)plyr,
            IPX_DIRECT_DATA_MAX);
        return NetR_FAIL;
    }
    IPXBlock *b = blk();
    u32 &count = st.SendPacketCount[plyr][b->OwnPlayer];
    const QuorvelHeader hdr = direct_header(IPXT_DATA, (s32)(count + 1));
    const u32 total = sizeof(hdr) + (u32)size;
    std::memcpy(b->Slots[0], &hdr, sizeof(hdr));
    std::memcpy(b->Slots[0] + sizeof(hdr), buffer, (u32)size);
    b->SendLength = (u16)total;
    set_destination(&st.Player.Entries[plyr]);
    if (ipx_call(LQ_IPX_CMD_SEND_ONE) != 1) {
        LqErrorLog("KRVN: %s: Driver refused the datagram for player %u\n", "ipx_direct_send", (u32)plyr);
        return NetR_FAIL;
    }
    count++;
    IPXDatagramBackup &bk = st.Backups[plyr];
    std::memcpy(bk.Data, b->Slots[0], total);
    bk.Sequence = count;
    bk.Length = total;
    bk.Valid = 1;
    return NetR_OK;
}

// Asks a player to send its last datagram to us again.
static void direct_ask_resend(u8 plyr)
{
    IpxState &st = ipx();
    const QuorvelHeader hdr = direct_header(IPXT_RESEND, (s32)st.GotPlayerSendPacketCount[plyr]);
    std::memcpy(blk()->Slots[0], &hdr, sizeof(hdr));
    blk()->SendLength = sizeof(hdr);
    set_destination(&st.Player.Entries[plyr]);
    ipx_call(LQ_IPX_CMD_SEND_ONE);
    // The answer is the player's last datagram: when that is the one refused
    // as too far ahead, it comes again and is taken then.
    if (st.FarAheadCount[plyr] != 0)
        st.FarAheadAsked[plyr] = 1;
}

enum DirectCountFit : u8 {
    DCF_NEXT,     // follows the last one taken
    DCF_COPY,     // taken already: a second copy, sent on our request
    DCF_REFUSED,  // not a count of the sender's, or too far ahead
};

// Whether the count of a datagram from `from` follows the last one taken
// from that player. The sender counts from 1 up; a count may run ahead by
// the datagrams lost on the way, at most IPX_DIRECT_AHEAD_MAX. After a
// longer loss a second datagram confirms the count refused as too far
// ahead: a later one at most as many past it, or the same count once more
// after we asked the player for a re-send (a sender waiting for our answer
// sends nothing else). One wrong count alone is dropped and cannot make the
// sender's later datagrams look like copies.
static DirectCountFit direct_count_fit(u8 from, s32 sequence, const u8 *pkt, u32 len)
{
    IpxState &st = ipx();
    if (sequence < 1) {
        log_dropped("ipx_direct_receive", pkt, len, "data with a count below 1");
        return DCF_REFUSED;
    }
    const u32 got = st.GotPlayerSendPacketCount[from];
    const u32 seq = (u32)sequence;
    if (seq <= got)
        return DCF_COPY;
    u32 &far = st.FarAheadCount[from];
    if (seq - got <= IPX_DIRECT_AHEAD_MAX)
        return DCF_NEXT;
    if (far != 0 && ((seq > far && seq - far <= IPX_DIRECT_AHEAD_MAX) || (seq == far && st.FarAheadAsked[from])))
        return DCF_NEXT;
    far = seq;
    st.FarAheadAsked[from] = 0;
    log_dropped("ipx_direct_receive", pkt, len, "data counted too far ahead of the last taken");
    return DCF_REFUSED;
}

// One look at the receive slots: re-send requests are answered, datagrams
// of other players wait for their own receive, everything else is read and
// dropped; of the player's datagrams not taken yet the one it sent first is
// taken. When nothing is taken and every slot waits for another receive,
// the latest datagram of the player with the most is dropped: the driver
// reads only into a free slot, and a receive must not wait for ever behind
// the datagrams of a player nobody reads. 1 taken, 0 none there, -1 taken
// but too long for the buffer.
static s32 direct_take(u8 plyr, u8 *buffer, s32 size)
{
    IpxState &st = ipx();
    IPXBlock *b = blk();
    u32 &got = st.GotPlayerSendPacketCount[plyr];
    u32 best = 0;
    u32 best_seq = 0;
    u32 kept = 0;
    u32 kept_by[IPX_PLAYERS_MAX] = {};
    u32 latest[IPX_PLAYERS_MAX] = {};  // the slot of each player's latest kept datagram
    for (u32 i = 1; i < LQ_IPX_SLOTS; i++) {
        if (b->RecvFlags[i] == 0)
            continue;
        const u8 *pkt = b->Slots[i];
        const u32 len = st.Link.SlotLength[i];
        const QuorvelHeader *in = (const QuorvelHeader *)pkt;
        if (packet_is_ours(pkt, len, true) && in->Type == IPXT_DATA && sender_is_entry(in, st.Player.Entries)
            && in->PlayerNo != b->OwnPlayer) {
            const u8 from = in->PlayerNo;
            const u32 seq = (u32)in->Sequence;
            if (direct_count_fit(from, in->Sequence, pkt, len) != DCF_NEXT) {
                b->RecvFlags[i] = 0;
                continue;
            }
            if (from != plyr) {
                kept++;
                kept_by[from]++;
                if (latest[from] == 0 || (u32)((const QuorvelHeader *)b->Slots[latest[from]])->Sequence < seq)
                    latest[from] = i;
                continue;
            }
            if (best == 0 || seq < best_seq) {
                best = i;
                best_seq = seq;
            }
            continue;
        }
        b->RecvFlags[i] = 0;
        if (!packet_is_ours(pkt, len, true))
            continue;
        if (in->Type == IPXT_RESEND)
            answer_resend_request("ipx_direct_receive", pkt, len);
        else if (in->Type == IPXT_DATA)
            log_dropped("ipx_direct_receive", pkt, len, "data not from a player of the session");
    }
    if (best == 0) {
        if (kept == LQ_IPX_SLOTS - 1) {
            u8 most = 0;
            for (u8 p = 1; p < IPX_PLAYERS_MAX; p++) {
                if (kept_by[p] > kept_by[most])
                    most = p;
            }
            const u32 slot = latest[most];
            log_dropped("ipx_direct_receive", b->Slots[slot], st.Link.SlotLength[slot],
                "every receive slot holds data waiting for another receive");
            b->RecvFlags[slot] = 0;
        }
        return 0;
    }
    b->RecvFlags[best] = 0;
    if (best_seq - got > 1) {
        LqWarnLog("KRVN: %s: %u datagrams from player %u lost\n", "ipx_direct_receive", best_seq - got - 1,
            (u32)plyr);
    }
    got = best_seq;
    st.FarAheadCount[plyr] = 0;
    st.FarAheadAsked[plyr] = 0;
    const u32 data_len = st.Link.SlotLength[best] - (u32)sizeof(QuorvelHeader);
    if (data_len > (u32)size) {
        LqErrorLog("KRVN: %s: Datagram of %u bytes from player %u does not fit %d bytes\n", "ipx_direct_receive",
            data_len, (u32)plyr, size);
        return NetR_FAIL;
    }
    std::memcpy(buffer, b->Slots[best] + sizeof(QuorvelHeader), data_len);
    return NetR_OK;
}

s32 ipx_direct_receive(u8 plyr, void *buffer, s32 size, TqBool wait)
{
    if (!direct_peer_usable("ipx_direct_receive", plyr))
        return NetR_FAIL;
    if (size < 0) {
        LqErrorLog("KRVN: %s: Buffer of %d bytes\n", "ipx_direct_receive", size);
        return NetR_FAIL;
    }
    // What arrived before the call is read first.
    ipx_call(LQ_IPX_CMD_POLL);
    s32 ret = direct_take(plyr, (u8 *)buffer, size);
    if (ret != NetR_NOTHING || !wait)
        return ret;
    const u32 start = net_ctx->Clock100();
    u32 last_ask = start;
    // -1 is no time-out.
    const u64 limit = (u64)(u32)net_ctx->TimeoutTicks;
    for (;;) {
        const u32 now = net_ctx->Clock100();
        if ((u64)(u32)(now - start) > limit) {
            LqErrorLog("KRVN: %s: No data from player %u\n", "ipx_direct_receive", (u32)plyr);
            return NetR_FAIL;
        }
        if (now - last_ask > RESEND_HUNDREDTHS) {
            direct_ask_resend(plyr);
            last_ask = now;
        } else if (!exchange_wait("ipx_direct_receive", "a player's data")) {
            return NetR_ABORTED;
        }
        ret = direct_take(plyr, (u8 *)buffer, size);
        if (ret != NetR_NOTHING)
            return ret;
        // The host's session stays announced meanwhile, as in the exchange.
        ipx_update();
        ret = run_callback(net_ctx->ExchangeCb);
        if (ret == NetR_ABORTED) {
            LqErrorLog("KRVN: %s: Service callback error %d\n", "ipx_direct_receive", ret);
            return NetR_ABORTED;
        }
    }
}
