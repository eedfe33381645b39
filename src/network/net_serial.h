// The serial and modem transport: two machines on one of COM1..COM4, by
// cable or through Hayes modems. A small link protocol moves one block of
// data each way per exchange, with framing, byte stuffing, sequence numbers,
// acknowledgements and re-sends; the modem layer sends commands and reads
// the modem's text answers; "modem.cfg" sets the ports and the commands.
// Port handle, input ring, link and session of a port live in one context,
// so that two links can run in one process; the bytes go through the
// context's write and read routines and every wait reads its clock.
#pragma once
#include "lqcomm.h"
#include "lqtypes.h"
#include "network.h"

enum CommConsts : s32 {
    COMM_PORTS = 4,
    COMM_RING_SIZE = 2048,
    COMM_FRAME_DATA_MAX = 61,     // the stuffed length must stay below 0x80
    COMM_STUFFED_MAX = 123,
    COMM_LINK_DATA = 127,
    COMM_HISTORY_SIZE = 256,
    COMM_NAME_LEN = 16,
    COMM_SESSION_NAME_LEN = 8,
    COMM_PLAYERS = 2,
    COMM_RESENDS_MAX = 400,
    COMM_WAIT_ACK_MS = 100,       // a step's wait while a frame waits for its acknowledgement
    COMM_WAIT_DATA_MS = 30000,    // a step's wait for the peer's frame otherwise
    COMM_BYTE_WAIT_MS = 100,      // a missing byte inside a frame
    COMM_EXCHANGE_FUNC_MS = 9,
    COMM_STOP_BURST = 256,
    MODEM_CMD_LEN = 80,
    MODEM_LINE_STORED = 79,
    MODEM_INIT_WAIT_MS = 4000,
    MODEM_HANGUP_WAIT_MS = 4000,
    MODEM_DIAL_WAIT_MS = 60000,
    MODEM_ANSWER_WAIT_MS = 60000,
};

enum CommFrameByte : u8 {
    COMM_FR_DATA = 0xAA,
    COMM_FR_ACK = 0xAB,
    COMM_FR_NAK = 0xAC,
    COMM_FR_REPEAT = 0xAD,
    COMM_FR_ESCAPE = 0xAE,
};

// Answers of one receive step.
enum CommStepAnswer : s32 {
    CSt_NOTHING = 0,
    CSt_TIMEOUT = 1,
    CSt_DATA = 2,
    CSt_ACK = 3,
    CSt_NAK = 4,
};

enum ModemCommandIndex : s32 {
    MCmd_INIT = 0,
    MCmd_DIAL = 1,
    MCmd_HANGUP = 2,
    MCmd_ANSWER = 3,
    MODEM_COMMANDS = 4,
};

enum ModemResponseCode : s32 {
    MRsp_OK = 1,
    MRsp_CONNECT = 2,
    MRsp_RING = 3,
    MRsp_BUSY = 4,
    MRsp_ERROR = 5,
    MRsp_NO_CARRIER = 6,
    MRsp_NO_DIALTONE = 7,
};

// One row of the port table.
struct ComDevRow {
    void *Handle;
    u16 IoBase;
    u16 Vector;
    u16 Irq;
    u16 Flags;                 // bit 0: handle created
};

// The port handle: the fields the transport uses.
struct TqCommPort {
    u16 Base;
    u8 InputRing[COMM_RING_SIZE];
    u16 IoBase;
    u16 Vector;
    u16 Irq;
    u16 InputRead;
    u16 InputWrite;            // equal positions: the ring is empty
    u32 Speed;
    u8 PortIndex;
    u8 Creator;                // 1 on the machine that created the session
    u8 DialMode;               // 1 tone, 2 pulse, other nothing
    u8 PlayerCount;
    char Names[COMM_PLAYERS][COMM_NAME_LEN];
};

struct CommContext;

struct TqCommLink {
    u8 TxSeq;                  // 0..127
    u8 RxSeq;
    s32 WaitAck;
    s32 WaitData;
    u8 Pending[4 + COMM_STUFFED_MAX];
    s32 PendingLen;
    s32 FramePending;
    s32 LastLen;
    u8 LastData[COMM_LINK_DATA];
    s32 Acked;
    s32 PeerLastLen;
    u8 PeerLastData[COMM_LINK_DATA];
    u8 History[COMM_HISTORY_SIZE];
    u8 HistRead;
    u8 HistWrite;
    s32 (*Write)(CommContext *ctx, const u8 *data, s32 len);
    s32 (*Read)(CommContext *ctx, u8 *byte);   // 1 a byte, 0 none waiting
    NetSessionCallback ExchangeCb;
    s32 NeverRepeat;
    u8 TabA[256];
    u8 TabB[8];
    u8 TabC[32];
    u8 TabD[32];
    s64 ExchangeFuncTime;
    // The exchange in progress.
    const u8 *ExSend;
    u8 *ExRecv;
    s32 ExSize;
    s32 ExResends;
    // Counts, for the log and the tests.
    u32 DataSent;
    u32 RepeatsSent;
    u32 Resends;
    u32 NaksSent;
    u32 AcksSent;
};

// A port with its link; the clock, sleep and pause are the seams of the waits.
struct CommContext {
    TqCommPort Port;
    TqCommLink Link;
    TqCommDevice Dev;
    u8 Open;                   // LqCommInit succeeded
    char ModemRequest[MODEM_CMD_LEN];
    char ModemResponse[MODEM_CMD_LEN];
    s64 (*Clock)(void);        // milliseconds
    void (*Sleep)(s64 ms);     // a wait of the link or of a modem command
    s32 (*Multitask)(void);    // the turn of the system between modem polls
};

extern ComDevRow com_dev[COMM_PORTS];
extern char modem_cmds[MODEM_COMMANDS][MODEM_CMD_LEN];
extern CommContext comm_default_contexts[COMM_PORTS];
// The context of each port; a test may point one elsewhere.
extern CommContext *comm_ctx[COMM_PORTS];

// Puts the system's clock, sleep and pause into a context.
void comm_context_hooks_default(CommContext *ctx);
// Clears the link, builds its check tables; bytes go through the port.
void comm_link_init(CommContext *ctx);

// The pure parts of the protocol.
// Stuffs n bytes; the stuffed length (at most 2n).
s32 comm_stuff(const u8 *data, s32 n, u8 *out);
// Undoes the stuffing of `len` bytes into at most `max` bytes; the length,
// or -1 for a bad escape or an overlong result.
s32 comm_unstuff(const u8 *data, s32 len, u8 *out, s32 max);
u8 comm_data_check(u8 len, u8 seq, const u8 *stuffed);
u8 comm_repeat_check(u8 seq);
u8 comm_ack_code(const TqCommLink *link, u8 frame_byte, u8 seq);
TqBool comm_ack_code_valid(const TqCommLink *link, u8 frame_byte, u8 code);
// Builds the check tables of a link.
void comm_link_tables(TqCommLink *link);

// The link protocol.
void comm_send_frame(CommContext *ctx, const u8 *data, s32 n);
s32 comm_receive_step(CommContext *ctx, u8 *dst, s64 wait_ms);
// An exchange in steps: begin, then steps until one answers 1 (done) or
// -7 (failed); comm_link_exchange runs it to its end.
void comm_exchange_begin(CommContext *ctx, const u8 *send, u8 *recv, s32 size);
s32 comm_exchange_step(CommContext *ctx);
s32 comm_link_exchange(CommContext *ctx, const u8 *send, u8 *recv, s32 size);
s32 comm_ctx_exchange(CommContext *ctx, void *buffer, s32 size);
s32 comm_ctx_session_create(CommContext *ctx, const char *session_name, const char *player_name);
s32 comm_ctx_session_join(CommContext *ctx, char *session_name, const char *player_name);
void comm_ctx_stop_exchange(CommContext *ctx);
// Moves what the device holds into the input ring, at most its free space.
void comm_port_pump(CommContext *ctx);
s32 read_char(CommContext *ctx);

// Port and link.
TqCommPort *LqCommInit(s32 port);
s32 LqCommSetBaud(s32 speed, s32 port);
s32 SetBps(TqCommPort *handle, s32 speed);
s32 LqCommExchange(s32 port, void *buffer, s32 size);
s32 LqCommStopExchange(void);
s32 LqCommDeInit(void);
s32 LqCommSessionCreate(s32 port, const char *session_name, const char *player_name);
s32 LqCommSessionJoin(s32 port, char *session_name, const char *player_name);
s32 LqCommPlayerName(s32 port, char *dst, s32 plyr);

// The service layer's entries: the handle is the port + 1, 0 when the port
// cannot be opened; the stop sends the burst of acknowledgements.
u32 comm_service_init(s32 port);
void comm_service_stop(s32 port);

// Modem.
s32 LqModemInit(s32 port);
s32 LqModemDial(s32 port, const char *number);
s32 LqModemAnswer(s32 port);
s32 LqModemHangUp(s32 port);
s32 LqModemRingType(s32 port, s32 mode);
s32 LqModemReadConfig(const char *path);
// Takes a "modem.cfg" text: ports and commands; `fname` names it in log lines.
void modem_cfg_parse(const char *text, u32 len, const char *fname);
// Puts back the default ports and commands.
void modem_cfg_defaults(void);
void send_string(CommContext *ctx, const char *command);
s32 get_modem_response(CommContext *ctx, s64 limit_ms);
