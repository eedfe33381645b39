// Packet recording and playback. A recording is a 12-byte header, the local
// player's four lobby records, then one record per turn: for each local user
// a code, its four parameters when the code's low byte is not 0, and the low
// word of the random seed (for reference only). Everything is little-endian;
// a turn record goes out in one write.
#include "packet_record.h"

#include <cstring>

#include "campaign.h"
#include "control.h"
#include "dirs.h"
#include "game.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "netplayer.h"
#include "options.h"

// Saves the local player's turns to a file and hands them back later, so that a run can be
// repeated from the same start. Both directions share one file handle and must keep one order:
// open, which handles the header, then the lobby records, then one turn record for each call from
// load_packet, then close. The file has no index or turn count, so each read relies on the one
// before it having taken exactly what was written. A failed write closes the file and play goes on
// unrecorded, while a refused playback ends the game with a failure.
s16 packet_rec_use_levelno;
s32 packet_rec_fh = LQ_FILE_INVALID;

#define PACKET_RECORD_SOURCE "../../src/packet_record"

static const u8 packet_file_magic[4] = {'P', 'C', 'K', 'T'};

enum PacketRecordConsts {
    CONTROL_MODE_MAX = 5,
    LEVELS_PER_VARIANT = 15,
    READ_BUF_SIZE = 4096,
};

// The open file's name, for the log lines.
static char rec_fname[KV_FNAME_SIZE];
// Playback reads through a small buffer: a turn record is a few small reads.
static u8 read_buf[READ_BUF_SIZE];
// The bytes from read_pos up to read_len are still to be handed out. Equal values mean the buffer
// is used up and the next read goes to the file.
static u32 read_pos, read_len;
// The seed and game mode kept before the mission start, for the seed record.
static TqBool kept_seed_valid;
// These two count only while kept_seed_valid is set, and packet_write_whole_player_init clears
// that flag after one use.
static u32 kept_seed;
static u16 kept_game_mode;

// Tells the mode, not whether a file is open: after a failed write it still holds, and
// PacketRecord_Write then returns -1 each turn.
TqBool PacketRecord_IsRecord(void) { return pktrec_mode == PktRec_RECORD; }

TqBool PacketRecord_IsPlayback(void) { return pktrec_mode == PktRec_PLAYBACK && !in_network_game; }

// Playback mode alone is not enough: until OpenRead has a file, load_packet must take the user's
// own input.
TqBool PacketRecord_IsPlaying(void) { return PacketRecord_IsPlayback() && packet_rec_fh != LQ_FILE_INVALID; }

static void close_file(void)
{
    if (packet_rec_fh != LQ_FILE_INVALID)
        LqFileClose(packet_rec_fh);
    packet_rec_fh = LQ_FILE_INVALID;
    // Bytes left from the old file would otherwise be served as the start of the next one.
    read_pos = read_len = 0;
}

// A playback that cannot go on ends the game, as a missing file does; the
// user is told why on standard error, with the file's name on disk.
static void playback_refused(const char *why)
{
    char fname[KV_FNAME_SIZE];
    if (lqFileNameTransform != nullptr)
        lqFileNameTransform(fname, rec_fname);
    else
        LqStringCopy(fname, rec_fname, sizeof(fname));
    // Ends the name whatever the transform hook left in the last byte, since it is printed as a
    // string next.
    fname[sizeof(fname) - 1] = '\0';
    cmdln_tell_user("-p %u: \"%s\": %s", (unsigned)packet_rec_no, fname, why);
    close_file();
    pktrec_mode = PktRec_OFF;
    game_exit_with_failure();
}

// Writes all bytes or, on the first failure, logs it and stops recording.
static int rec_write(const void *data, u32 len)
{
    if (packet_rec_fh == LQ_FILE_INVALID)
        return -1;
    s32 done = LqFileWrite(packet_rec_fh, data, len);
    // A short write counts as a failure too, because a record with a gap would put all later reads
    // out of step.
    if (done != (s32)len) {
        LqErrorLog("KRVN: %s: Packet file \"%s\" write failed; recording stopped\n", "PacketRecord", rec_fname);
        close_file();
        return -1;
    }
    return done;
}

// Reads up to len bytes; the count read.
static u32 rec_read(void *data, u32 len)
{
    // Copies from read_buf and refills it whenever it runs dry, so a record may straddle two
    // refills. With 4 bytes left and 10 asked for, the first pass copies 4, the refill follows and
    // the second pass copies 6. A result below len means that the file ended, failed or was not
    // open.
    u8 *out = static_cast<u8 *>(data);
    u32 got = 0;
    while (got < len && packet_rec_fh != LQ_FILE_INVALID) {
        if (read_pos == read_len) {
            s32 n = LqFileRead(packet_rec_fh, read_buf, sizeof(read_buf));
            if (n <= 0)
                break;
            read_pos = 0;
            read_len = (u32)n;
        }
        u32 take = read_len - read_pos;
        if (take > len - got)
            take = len - got;
        std::memcpy(out + got, read_buf + read_pos, take);
        read_pos += take;
        got += take;
    }
    return got;
}

// Opening ------------------------------------------------------------------------

int PacketRecord_OpenWrite(void)
{
    close_file();
    // One above the highest number in use for this campaign and mission, so existing recordings
    // are kept and gaps in the numbering are not filled.
    u32 number = get_highest_used_packet_record_no(background_type, ingame.CurrentMission) + 1;
    packet_rec_no = (u16)number;
    get_packet_record_fname(rec_fname, sizeof(rec_fname), background_type, ingame.CurrentMission, number);
    packet_rec_fh = LqFileOpen(rec_fname, LQ_FILE_MODE_NEW);
    if (packet_rec_fh == LQ_FILE_INVALID) {
        LqErrorLog("KRVN: %s: Packet file \"%s\" cannot be created; not recording\n", __func__, rec_fname);
        return -1;
    }
    PacketFileHead head;
    std::memcpy(head.Magic, packet_file_magic, sizeof(head.Magic));
    netrec_put_u16(head.Campaign, background_type);
    netrec_put_u16(head.Mission, ingame.CurrentMission);
    netrec_put_u16(head.MapNo, current_map);
    netrec_put_u16(head.LevelNo, current_level);
    // Returns the header's size, or -1 when the write failed and the file is closed again.
    return rec_write(&head, sizeof(head));
}

// Levels above 14 are written as level.variant.
static s32 level_main(s32 level) { return level > 14 ? (level - 1) % LEVELS_PER_VARIANT + 1 : level; }
// Used with level_main for log lines only. Level 16 gives 15 % 15 + 1 = 1 and 15 / 15 = 1, shown
// as 1.1; level 30 gives 15.1, and level 15 gives 15.0.
static s32 level_variant(s32 level) { return level > 14 ? (level - 1) / LEVELS_PER_VARIANT : 0; }

// Opens the recording numbered packet_rec_no for the current campaign and mission, checks its
// header and chooses the level to play. A missing file or a short header refuses the playback and
// returns -1; a header that merely disagrees is logged and the playback goes on with 1.
int PacketRecord_OpenRead(void)
{
    close_file();
    get_packet_record_fname(rec_fname, sizeof(rec_fname), background_type, ingame.CurrentMission, packet_rec_no);
    packet_rec_fh = LqFileOpen(rec_fname, LQ_FILE_MODE_READ_ONLY);
    if (packet_rec_fh == LQ_FILE_INVALID) {
        LqErrorLog("KRVN: %s: Packet file open failed\n", __func__);
        LqSyncLog("KRVN: %s: Asked for \"%s\"\n", __func__, rec_fname);
        playback_refused("no such recording");
        return -1;
    }
    PacketFileHead head;
    if (rec_read(&head, sizeof(head)) != sizeof(head)) {
        LqErrorLog("KRVN: %s: %s: Packet file header cut short\n", __func__, rec_fname);
        playback_refused("header cut short");
        return -1;
    }
    u16 h_campaign = netrec_get_u16(head.Campaign);
    u16 h_mission = netrec_get_u16(head.Mission);
    u16 h_map = netrec_get_u16(head.MapNo);
    u16 h_level = netrec_get_u16(head.LevelNo);
    // The header's mission number comes from the file, so it is checked before it indexes the
    // list; a number out of range falls back to entry 0.
    const Mission *p_missi =
        (h_mission < next_mission && h_mission < MISSIONS_MAX_COUNT) ? &mission_list[h_mission] : &mission_list[0];

    if (std::memcmp(head.Magic, packet_file_magic, sizeof(head.Magic)) != 0)
        LqWarnLog("KRVN: %s: %s: Packet file has bad magic value\n", __func__, rec_fname);
    if (h_campaign != PACKET_REC_ANY && h_campaign != background_type)
        LqWarnLog("KRVN: %s: Packet file expects campaign %hu, not %d\n", __func__, h_campaign, (int)background_type);
    if (h_mission != PACKET_REC_ANY && h_mission != ingame.CurrentMission)
        LqWarnLog("KRVN: %s: Packet file expects mission %hu, not %d\n", __func__, h_mission,
            (int)ingame.CurrentMission);
    if (h_map != PACKET_REC_ANY && h_map != p_missi->MapNo)
        LqWarnLog("KRVN: %s: Packet file expects map %hu, not %d\n", __func__, h_map, (int)p_missi->MapNo);

    // The header's level wins over the mission's own. A match with LevelNo or with a non-zero
    // ReLevelNo is taken silently, and anything else is used with a warning.
    if (h_level == PACKET_REC_ANY || h_level == p_missi->LevelNo) {
        packet_rec_use_levelno = p_missi->LevelNo;
    } else if (p_missi->ReLevelNo != 0 && h_level == p_missi->ReLevelNo) {
        packet_rec_use_levelno = p_missi->ReLevelNo;
    } else {
        // Level numbers are bytes; the header's word is taken as one.
        packet_rec_use_levelno = (u8)h_level;
        LqWarnLog("KRVN: %s: Packet file expects level %d.%d, not %d.%d\n", __func__, (int)level_main(h_level),
            (int)level_variant(h_level), (int)level_main(p_missi->LevelNo), (int)level_variant(p_missi->LevelNo));
    }
    return 1;
}

void PacketRecord_Close(void)
{
    if (in_network_game)
        return;
    close_file();
}

// Turn records ----------------------------------------------------------------------

int PacketRecord_Write(const Packet *p_pckt, u8 dblmode)
{
    // dblmode is the index of the last user, not a count: 0 writes one slot and 1 writes two. It
    // is not stored in the turn record, so playback must pass the same value.
    LQASSERT(dblmode < LOCAL_USERS_MAX_COUNT, PACKET_RECORD_SOURCE);
    if (in_network_game)
        return 0;
    if (packet_rec_fh == LQ_FILE_INVALID)
        return -1;
    u8 buf[PACKET_REC_TURN_MAX];
    u32 len = 0;
    auto put = [&](u16 v) {
        netrec_put_u16(buf + len, v);
        len += 2;
    };
    for (u8 user = 0; user <= dblmode; user++) {
        const PacketAction *p_pact = &p_pckt->Actions[user];
        put(p_pact->Code);
        // Only the low byte decides whether parameters follow. An idle user takes 4 bytes (code
        // and seed) and an ordering one 12; modifier bits in the high byte are kept either way,
        // but the parameters of an idle slot come back as 0.
        if ((p_pact->Code & 0xFF) != 0) {
            put(p_pact->Data);
            put((u16)p_pact->X);
            put((u16)p_pact->Y);
            put((u16)p_pact->Z);
        }
        put((u16)lqSeed);
    }
    return rec_write(buf, len);
}

int PacketRecord_Read(Packet *p_pckt, u8 dblmode)
{
    LQASSERT(dblmode < LOCAL_USERS_MAX_COUNT, PACKET_RECORD_SOURCE);
    // The turn is taken only when it was read whole: a record cut short
    // leaves every slot empty.
    PacketAction acts[LOCAL_USERS_MAX_COUNT] = {};
    // Without an open file the loop is skipped, the slots are emptied and the result is -1, which
    // load_packet turns into the mission's abort.
    TqBool whole = (packet_rec_fh != LQ_FILE_INVALID);
    for (u8 user = 0; whole && user <= dblmode; user++) {
        u8 bytes[8];
        if (rec_read(bytes, 2) != 2) {
            whole = false;
            break;
        }
        acts[user].Code = netrec_get_u16(bytes);
        // Must be the same test as in PacketRecord_Write, or the reader would take parameters for
        // a seed word and lose its place.
        if ((acts[user].Code & 0xFF) != 0) {
            if (rec_read(bytes, 8) != 8) {
                whole = false;
                break;
            }
            acts[user].Data = netrec_get_u16(bytes);
            acts[user].X = (s16)netrec_get_u16(bytes + 2);
            acts[user].Y = (s16)netrec_get_u16(bytes + 4);
            acts[user].Z = (s16)netrec_get_u16(bytes + 6);
        }
        // The seed word is for reference only.
        if (rec_read(bytes, 2) != 2)
            whole = false;
    }
    // Slots above dblmode are left as they were; load_packet clears those itself.
    for (u8 user = 0; user <= dblmode; user++)
        p_pckt->Actions[user] = whole ? acts[user] : PacketAction{};
    return whole ? 1 : -1;
}

// Lobby records --------------------------------------------------------------------

int PacketRecord_WriteNP(const NetworkPlayer *p_netplyr)
{
    if (in_network_game)
        return 0;
    // The structure goes out as its raw bytes, so a change to its size or layout makes earlier
    // recordings unreadable.
    return rec_write(p_netplyr, sizeof(*p_netplyr));
}

int PacketRecord_ReadNP(NetworkPlayer *p_netplyr)
{
    if (packet_rec_fh == LQ_FILE_INVALID)
        return -1;
    // Reads straight into the caller's record, so after -1 it may be partly overwritten and must
    // not be executed.
    return rec_read(p_netplyr, sizeof(*p_netplyr)) == sizeof(*p_netplyr) ? 1 : -1;
}

int packet_file_net_player_write(void) { return PacketRecord_WriteNP(&network_players[net_local_player_record_no()]); }

int packet_file_net_player_read(void) { return PacketRecord_ReadNP(&network_players[net_local_player_record_no()]); }

// Has to run before the mission start draws random numbers, because the seed stored is the one in
// force at this call.
void packet_record_keep_seed(void)
{
    kept_seed = lqSeed;
    kept_game_mode = ingame.GameMode;
    kept_seed_valid = true;
}

void packet_write_whole_player_init(void)
{
    // The order matters: packet_read_whole_player_init stops at the first random init record, so
    // that one goes last. A lobby record behind it would be read as turns.
    static void (*const schedules[PACKET_REC_LOBBY_RECORDS])(void) = {
        net_schedule_player_cryo_equip_sync,
        net_schedule_player_equip_fourpack_sync,
        net_schedule_player_faction_change_sync,
        net_schedule_player_random_init_sync,
    };
    u8 local = net_local_player_record_no();
    NetworkPlayer *p_netplyr = &network_players[local];
    for (auto schedule : schedules) {
        schedule();
        // Every schedule fills the same local record, so each one is prepared and written before
        // the next is scheduled.
        net_player_action_prepare(local);
        // Replaces the seed and game mode set by the preparation with the kept ones. Without a
        // kept seed the prepared values are written unchanged.
        if ((p_netplyr->Type & NPAct_TYPE_MASK) == NPAct_RANDOM_INIT && kept_seed_valid) {
            netrec_put_u32(p_netplyr->U.RandomInit.Seed, kept_seed);
            netrec_put_u16(p_netplyr->U.RandomInit.GameMode, kept_game_mode);
        }
        packet_file_net_player_write();
    }
    kept_seed_valid = false;
}

// Checks a record from the file before it is executed. Types other than the four that a recording
// is made of are refused.
TqBool packet_record_lobby_record_acceptable(const NetworkPlayer *p_netplyr)
{
    switch (p_netplyr->Type & NPAct_TYPE_MASK) {
    case NPAct_CRYO_EQUIP:
    case NPAct_EQUIP_FOURPACK:
    case NPAct_RANDOM_INIT:
        return true;
    case NPAct_FACTION_CHANGE: {
        // The local users' count and control modes index arrays of four
        // users and of the control modes.
        const NetPlayerProgress *p_prog = &p_netplyr->U.Progress;
        // The same limit that PacketRecord_Read and PacketRecord_Write assert for dblmode.
        if (p_prog->DoubleMode >= LOCAL_USERS_MAX_COUNT)
            return false;
        for (u8 mode : p_prog->ControlMode)
            if (mode > CONTROL_MODE_MAX)
                return false;
        return true;
    }
    default:
        return false;
    }
}

void packet_read_whole_player_init(void)
{
    if (packet_rec_fh == LQ_FILE_INVALID)
        return;
    u8 local = net_local_player_record_no();
    const NetworkPlayer *p_netplyr = &network_players[local];
    // Runs by record type, not by count: each accepted record is executed at once, and the random
    // init record ends the loop with the file standing at the first turn.
    for (;;) {
        // A file that ends here is not refused on the spot; it stays open, and the next turn's
        // read finds nothing and ends the playback.
        if (packet_file_net_player_read() != 1) {
            LqErrorLog("KRVN: %s: Cannot read more packets\n", __func__);
            return;
        }
        if (!packet_record_lobby_record_acceptable(p_netplyr)) {
            LqErrorLog("KRVN: %s: %s: Packet file lobby record of type %d refused\n", __func__, rec_fname,
                (int)p_netplyr->Type);
            playback_refused("lobby record refused");
            return;
        }
        net_player_action_execute(local, local);
        if ((p_netplyr->Type & NPAct_TYPE_MASK) == NPAct_RANDOM_INIT)
            return;
    }
}
