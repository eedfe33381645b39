// Packet recording and playback: a single-player mission kept as the stream
// of the local player's action packets, after a header and the player's
// lobby records, and replayed turn for turn.
#pragma once
#include "lqtypes.h"

struct Packet;
struct NetworkPlayer;

enum PacketRecordMode : u8 {
    PktRec_OFF = 0,
    PktRec_RECORD = 1,
    PktRec_PLAYBACK = 2,
};

#pragma pack(push, 1)
// The file header; 0xFFFF in a field means any.
struct PacketFileHead {
    u8 Magic[4];      // 0 "PCKT"
    u8 Campaign[2];   // 4 u16
    u8 Mission[2];    // 6 u16
    u8 MapNo[2];      // 8 u16
    u8 LevelNo[2];    // 10 u16
};
#pragma pack(pop)
KV_RECORD_SIZE(PacketFileHead, 12);
KV_RECORD_OFFSET(PacketFileHead, Mission, 6);
KV_RECORD_OFFSET(PacketFileHead, LevelNo, 10);

enum PacketRecordLimits {
    PACKET_REC_ANY = 0xFFFF,
    // One turn record: per user a code, four parameters and the seed word.
    PACKET_REC_TURN_MAX = 4 * 12,
    // Lobby records before the turns: equipment, four-packs, faction, seed.
    PACKET_REC_LOBBY_RECORDS = 4,
};

// The level that a playback asks the mission start to load.
extern s16 packet_rec_use_levelno;
// The open recording, -1 when none.
extern s32 packet_rec_fh;

TqBool PacketRecord_IsRecord(void);
TqBool PacketRecord_IsPlayback(void);
// A playback has begun: a mission's start opened its recording. Before that
// (the menus of a "-p" start without "-m") the turns take the user's input.
TqBool PacketRecord_IsPlaying(void);
// Creates the next numbered recording of the current mission and writes its
// header: the result of the write, -1 when the file cannot be made.
int PacketRecord_OpenWrite(void);
// Opens recording `packet_rec_no` of the current mission and checks its
// header; a missing or unusable file ends the game with exit code 1.
int PacketRecord_OpenRead(void);
// One turn record of slots 0 to dblmode (0..3).
int PacketRecord_Write(const Packet *p_pckt, u8 dblmode);
// Reads one turn record into slots 0 to dblmode: 1, or -1 at the end of the
// file (the slots are then empty).
int PacketRecord_Read(Packet *p_pckt, u8 dblmode);
int PacketRecord_WriteNP(const NetworkPlayer *p_netplyr);
int PacketRecord_ReadNP(NetworkPlayer *p_netplyr);
int packet_file_net_player_write(void);
int packet_file_net_player_read(void);
// The lobby records of a new recording: equipment, four-packs, faction and
// the random seed (the one kept by `packet_record_keep_seed` when it ran).
void packet_write_whole_player_init(void);
// Reads and executes lobby records until the seed's; a record that a
// recording cannot carry ends the playback.
void packet_read_whole_player_init(void);
void PacketRecord_Close(void);
// Keeps the random seed and game mode as they are before the mission start
// draws anything, for the recording's seed record: the playback sets the
// seed at that point.
void packet_record_keep_seed(void);
// Whether a lobby record read from a recording may be executed.
TqBool packet_record_lobby_record_acceptable(const NetworkPlayer *p_netplyr);
