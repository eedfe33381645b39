// The serial port beneath the game's serial and modem transport, over a tty
// of the host: COM1..COM4 open /dev/ttyS0..3, or the device named by
// KORVATH_COM1..KORVATH_COM4. The line is raw 8N1 and never blocks. The
// parallel port, which the cable service would drive, is not reachable from
// user space: its probe reports that once and fails.
#pragma once
#include "lqtypes.h"

constexpr s32 LQ_COMM_PORTS = 4;
constexpr s32 LQ_COMM_PATH_LEN = 128;

enum TqCommLine : s32 {
    LQ_COMM_LINE_DTR = 0,
    LQ_COMM_LINE_RTS = 1,
};

struct TqCommDevice {
    s32 Fd;                       // -1 closed
    u8 LineWarned;                // a failed DTR/RTS change was logged
    char Path[LQ_COMM_PATH_LEN];
};

// Clears a device record (closed).
void LqCommDeviceClear(TqCommDevice *dev);
// Opens the device of port 0..3 raw, 8N1, non-blocking, at 9600 bps; 1, or
// -1 with a log line naming the device and the system's error.
s32 LqCommDeviceOpen(TqCommDevice *dev, s32 port);
void LqCommDeviceClose(TqCommDevice *dev);
// Sets the line speed to the nearest the host offers; the speed set, or -1.
s32 LqCommDeviceSetSpeed(TqCommDevice *dev, u32 speed);
// Raises or drops DTR or RTS; 1, or -1 (logged once per device: a
// pseudo-terminal has no such lines).
s32 LqCommDeviceSetLine(TqCommDevice *dev, s32 line, TqBool on);
// Reads what is waiting, at most `max` bytes; the count (0 when nothing
// waits), or -1 on a closed or failed device.
s32 LqCommDeviceRead(TqCommDevice *dev, u8 *buf, s32 max);
// Writes `len` bytes, waiting at most 2 seconds while the line is full; the
// count written, or -1.
s32 LqCommDeviceWrite(TqCommDevice *dev, const u8 *buf, s32 len);
// The speed the host's line can be set to nearest to `speed`.
u32 LqCommNearestSpeed(u32 speed);

// A routine that moves waiting bytes of the open ports into their rings;
// LqDoMultitasking runs it.
void LqCommSetPoll(void (*poll)(void));
void LqCommPollActive(void);

// The parallel port probe of the cable service: no driver here, so it logs
// "parallel port driver not available" once and answers 1 (not connected).
s32 LqParallelProbe(u8 *station);
// Forgets that the missing driver was logged: the next probe logs it again.
void LqParallelProbeResetLog(void);
