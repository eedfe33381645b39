// The cable service: a session layer (one hosted session, one joiner,
// per-player slots) over the cable link, which moves frames of up to 255
// bytes between the stations of a parallel-port cable and keeps the table
// of stations present. The link's port driver needs I/O ports and
// interrupts; where none is available the link does not open and the
// service start fails. The link and its driver are reached through tables,
// so that a test can stand a fake link or driver in their place.
#pragma once
#include "lqtypes.h"
#include "network.h"

enum CableConsts : s32 {
    CABLE_DATA_MAX = 255,
    CABLE_QUEUE = 20,
    CABLE_STATIONS = 6,              // the table's stations 0..5; the cable has 0..7
    CABLE_ERRORS = 128,
    CABLE_OPTION_LONG = 16,
    CABLE_OPTION_SHORT = 8,
    CABLE_SILENT_PERIODS = 44,
    CABLE_SEND_ATTEMPTS = 4,
    VORLANE_PLAYERS = 5,
    VORLANE_NAME_LEN = 16,
    VORLANE_SESSION_NAME_LEN = 8,
    VORLANE_HEADER_SIZE = 21,
    VORLANE_HOST_INFO_SEND = 125,
    VORLANE_LISTED = 5,
};

// Link status and error codes.
enum CableCode : s32 {
    CblE_OK = 0,
    CblE_NOT_CONNECTED = 1,
    CblE_BAD_PORT = 2,
    CblE_IRQ_CORRUPTED = 4,
    CblE_OTHER_STOPPED = 5,
    CblE_CHECK = 16,
    CblE_UNEXPECTED_REPEAT = 64,
    CblE_BUSY = 96,
    CblE_HEARTBEAT = 97,
    CblE_ABORTED = 98,
    CblE_QUEUE_EMPTY = 128,
    CblE_QUEUE_SOME = 129,
    CblE_QUEUE_MANY = 130,
    CblE_QUEUE_FULL = 131,
    CblE_SEND_LENGTH = 144,
    CblE_SPEED_MODE = 145,
    CblE_OPTION5 = 146,
    CblE_OPTION6 = 147,
    CblE_STATIONS = 148,
    CblE_OPTION = 149,
    CblE_NOT_OPEN = 151,
};

enum CableEvent : u32 {
    CblEv_DATA = 0,
    CblEv_APPEARED = 1,
    CblEv_LEFT = 2,
};

// Control symbol bits of a frame.
enum CableControl : u8 {
    CBL_CTRL_REPEAT = 0x08,
    CBL_CTRL_CONTROL = 0x04,
    CBL_CTRL_MODE = 0x03,
};

enum VorlanePacketType : u8 {
    VPkt_HOST_INFO = 1,
    VPkt_JOIN = 2,
    VPkt_EXCHANGE = 4,
};

enum VorlaneRole : u8 {
    VRole_HOST = 1,
    VRole_JOINED = 2,
};

#pragma pack(push, 1)
// What the link delivers: a frame or an event.
struct CableRecord {
    u32 Event;                 // 0 CableEvent
    u32 Length;                // 4
    u32 Station;               // 8
    u8 Data[CABLE_DATA_MAX];   // 12
};

struct VorlanePacketHeader {
    char Magic[2];             // 0 "QR"
    u16 GameId;                // 2
    u16 Sequence;              // 4
    u8 HostStation;            // 6
    u8 Type;                   // 7 VorlanePacketType
    u8 InSession;              // 8
    u8 Station;                // 9 the sender's
    char SessionName[8];       // 10
    u8 Size;                   // 18 exchange data behind the header
    u8 Role;                   // 19 VorlaneRole
    u8 PlayerNo;               // 20
};

struct VorlanePlayerEntry {
    char Name[VORLANE_NAME_LEN];
    u8 Station;                // 0: no station
    u8 PlayerNo;
};

struct VorlaneHostInfo {
    VorlanePacketHeader Hdr;
    u8 NumPlayers;             // 21
    u8 MaxPlayers;             // 22
    VorlanePlayerEntry Players[VORLANE_PLAYERS];  // 23
};

struct VorlaneJoinRequest {
    VorlanePacketHeader Hdr;
    char Name[VORLANE_NAME_LEN];  // 21
};

struct VorlaneSession {
    u8 RecordHead[12];
    VorlaneHostInfo Info;
};
#pragma pack(pop)
KV_RECORD_SIZE(CableRecord, 267);
KV_RECORD_OFFSET(CableRecord, Data, 12);
KV_RECORD_SIZE(VorlanePacketHeader, 21);
KV_RECORD_OFFSET(VorlanePacketHeader, HostStation, 6);
KV_RECORD_OFFSET(VorlanePacketHeader, SessionName, 10);
KV_RECORD_OFFSET(VorlanePacketHeader, PlayerNo, 20);
KV_RECORD_SIZE(VorlanePlayerEntry, 18);
KV_RECORD_SIZE(VorlaneHostInfo, 113);
KV_RECORD_OFFSET(VorlaneHostInfo, Players, 23);
KV_RECORD_SIZE(VorlaneJoinRequest, 37);
KV_RECORD_SIZE(VorlaneSession, 125);

// The port driver beneath the link.
struct CableDriver {
    // Finds the port and the own station; 0, or 1, 2, 4 or 5.
    s32 (*Probe)(u8 *station);
    // Puts one frame of symbols on the cable; 0 or a line error.
    s32 (*SendSymbols)(const u8 *symbols, s32 count);
    void (*Shutdown)(void);
    // Waits `units` of 10 microseconds.
    void (*Wait)(u32 units);
    // A key waiting at the keyboard, taken; 0 when none waits.
    s32 (*Key)(void);
};
extern CableDriver cable_driver;
extern const CableDriver cable_driver_none;

// The link as the session layer calls it.
struct CableLinkCalls {
    s32 (*Open)(s32 stations, s32 mode);
    s32 (*Close)(void);
    s32 (*Option)(s32 option, s32 value, const char *text);
    s32 (*Station)(void);
    s32 (*Send)(const u8 *data, s32 length, s32 mode);
    s32 (*Receive)(CableRecord *record);
};
extern CableLinkCalls cable_link_calls;
extern const CableLinkCalls cable_link_calls_default;

// Frames as symbols: station, control, two length, two per byte, three check.
u32 cable_frame_check(u8 station, u8 control, u8 length, const u8 *data);
s32 cable_frame_symbols(u8 station, u8 control, const u8 *data, u8 length, u8 *out);
// Reads a frame of `count` symbols; 0, or 16 for a bad check, 20 when short.
s32 cable_frame_parse(const u8 *symbols, s32 count, u8 *station, u8 *control, u8 *data, u8 *length);

// The link.
// Open: waits for `stations` others (0..5) at minimum speed `mode` (0..2).
s32 ASM_net_unkn_func_350(s32 stations, s32 mode);
// Status: 151 closed, a latched error, else 128/129/130 by the queue's fill.
s32 ASM_net_unkn_func_351(void);
// Close: sends the closing frame; 0, 151 or 96.
s32 ASM_net_unkn_func_352(void);
// Option: 0 speed mode, 1..4 identification strings (`text`), 5 threshold, 6 tolerance.
s32 ASM_net_unkn_func_353(s32 option, s32 value, const char *text);
// Own station number, 0 when not open.
s32 ASM_net_unkn_func_354(void);
// Send one data frame of up to 255 bytes; 0 or a code.
s32 ASM_send_exchange_info(const u8 *data, s32 length, s32 mode);
// Take the oldest receive record; 0, 128 when empty, or a code.
s32 ASM_net_unkn_func_356(CableRecord *record);
// A frame the driver received, as symbols: checked and taken.
void cable_link_frame_in(const u8 *symbols, s32 count);
// One statistics period of the timer work: errors fade and a high error
// rate for longer than the tolerance latches the last error; counts halve;
// silent stations leave.
void cable_link_period(void);
// The timer work of one tick: the heartbeat every 10 ticks (or when the
// station list changed), a statistics period every fourth tick between.
void cable_link_timer_tick(void);
// The class and text of a diagnostic number.
const char *cable_error_text(s32 number, s32 *klass);
// Clears the link (closed, nothing latched).
void cable_link_reset(void);

// The session layer.
s32 vorlane_service_init(NetworkService *service);
s32 vorlane_create_session(NetworkSession *session, const char *player_name);
s32 vorlane_session_list(NetworkSession *list, s32 count);
s32 vorlane_join_session(NetworkSession *session, const char *player_name);
s32 vorlane_exchange_packets(void *buffer, s32 size);
s32 vorlane_shutdown(void);
s32 vorlane_update(void);
// The session record, for the tests and the service layer.
const VorlaneSession *vorlane_session(void);
