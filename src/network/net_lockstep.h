// The lock step of a network mission: every turn each machine sends its
// local player's packet to all others and takes theirs before any packet is
// executed, and compares the turn checksums that came with them. A machine
// whose world drifted restarts the mission.
#pragma once
#include "lqtypes.h"
#include "control.h"

#pragma pack(push, 1)
// The compact packet of the services other than IPX: slot 0 of a packet and
// the low byte of the sender's turn checksum. Only 8 bits of the checksum
// travel on these links, so a drift that leaves the low byte equal passes.
struct Shpacket {
    u16 Code;      // 0 code of slot 0, fire modifier included
    u16 Data;      // 2
    s16 X;         // 4
    s16 Y;         // 6
    s16 Z;         // 8
    u8 Checksum;   // 10 low byte of the turn checksum
};
#pragma pack(pop)
KV_RECORD_SIZE(Shpacket, 11);
KV_RECORD_OFFSET(Shpacket, Data, 2);
KV_RECORD_OFFSET(Shpacket, X, 4);
KV_RECORD_OFFSET(Shpacket, Z, 8);
KV_RECORD_OFFSET(Shpacket, Checksum, 10);

extern Shpacket shpackets[8];

// The calls of the lock step into the service layer, the screen and the
// mission flow, in one table so that a test can stand in for them.
struct LockstepCalls {
    s32 (*exchange)(void *buffer, s32 size);
    s32 (*set_timeout_sec)(s32 seconds);
    // Fills 8 bytes, 1 for each present player; -1 when the service is not IPX.
    s32 (*present_players)(u8 *flags);
    TqBool (*service_is_ipx)(void);
    // Draws the message box and waits (the text is logged before).
    void (*message_wait)(const char *text);
    // Restarts the current mission from its start.
    void (*restart_mission)(void);
    void (*stop_cd)(void);
    void (*stop_samples)(void);
};
extern LockstepCalls lockstep_calls;
extern const LockstepCalls lockstep_calls_default;

// The present players of the IPX layer, one byte each for the 8 players:
// 1 present, 0 not; -1 (all 0) when the service is not IPX.
s32 net_unkn_func_12(u8 *buffer);

// Shows a one-line network message over the mission view, logs it as a
// warning, and waits up to 2 seconds or until Escape.
void show_message(const char *text);
// The wait of show_message: until `ticks` of the 100-per-second clock have
// passed or Escape is down; the events keep being pumped meanwhile.
void show_message_wait_ticks(u32 ticks);

// One lock-step exchange and sync check of a network turn.
void net_unkn_check_1(void);
