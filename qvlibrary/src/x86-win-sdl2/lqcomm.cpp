// The serial port over a host tty: see lqcomm.h.
#include "lqcomm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "lqlog.h"
#include "lqtime.h"

// Null until LqCommSetPoll stores a routine; until then LqCommPollActive does nothing.
static void (*comm_poll)(void);
static TqBool parallel_warned;

static constexpr s64 LQ_COMM_WRITE_WAIT_MS = 2000;

struct SpeedRow {
    u32 Bps;
    speed_t Code;
};
static const SpeedRow comm_speeds[] = {
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};
static constexpr s32 COMM_SPEED_ROWS = (s32)(sizeof(comm_speeds) / sizeof(comm_speeds[0]));

// Subtracts the smaller from the larger, since a plain unsigned a - b would wrap for 300 and 600.
static u32 speed_distance(u32 a, u32 b) { return a > b ? a - b : b - a; }

// Keeps the closest row seen so far; the strict comparison leaves a tie with the earlier, slower
// row. 14400 is 4800 away from both 9600 and 19200, so it gives 9600.
static s32 nearest_speed_row(u32 speed)
{
    s32 best = 0;
    for (s32 i = 1; i < COMM_SPEED_ROWS; i++)
        if (speed_distance(speed, comm_speeds[i].Bps) < speed_distance(speed, comm_speeds[best].Bps))
            best = i;
    return best;
}

u32 LqCommNearestSpeed(u32 speed) { return comm_speeds[nearest_speed_row(speed)].Bps; }

void LqCommDeviceClear(TqCommDevice *dev)
{
    std::memset(dev, 0, sizeof(*dev));
    // Descriptor 0 is a valid one, so the zeroed record needs -1 to read as closed.
    dev->Fd = -1;
}

// Clears the record without closing a descriptor it may hold, so an open device has to go through
// LqCommDeviceClose first. Fd is set only after the whole setup has succeeded; a failed step
// closes the local fd and leaves the record closed.
s32 LqCommDeviceOpen(TqCommDevice *dev, s32 port)
{
    LqCommDeviceClear(dev);
    if (port < 0 || port >= LQ_COMM_PORTS)
        return -1;
    char var[16];
    std::snprintf(var, sizeof(var), "KORVATH_COM%d", (int)port + 1);
    const char *named = std::getenv(var);
    if (named != nullptr && named[0] != '\0')
        std::snprintf(dev->Path, sizeof(dev->Path), "%s", named);
    else
        std::snprintf(dev->Path, sizeof(dev->Path), "/dev/ttyS%d", (int)port);
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open and later reads and writes from waiting on the line.
    const int fd = open(dev->Path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        LqErrorLog("KRVN: %s: Cannot open serial device \"%s\" for COM%d: %s\n", "LqCommDeviceOpen", dev->Path,
                   (int)port + 1, std::strerror(errno));
        return -1;
    }
    termios tio;
    if (tcgetattr(fd, &tio) != 0) {
        LqErrorLog("KRVN: %s: Serial device \"%s\" is not a terminal: %s\n", "LqCommDeviceOpen", dev->Path,
                   std::strerror(errno));
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(tcflag_t)(CSTOPB | PARENB | CSIZE);
    // CLOCAL ignores the modem status lines, so a missing carrier does not stop the port; CREAD
    // turns the receiver on.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        LqErrorLog("KRVN: %s: Cannot set up serial device \"%s\": %s\n", "LqCommDeviceOpen", dev->Path,
                   std::strerror(errno));
        close(fd);
        return -1;
    }
    dev->Fd = fd;
    return 1;
}

void LqCommDeviceClose(TqCommDevice *dev)
{
    if (dev->Fd >= 0)
        close(dev->Fd);
    dev->Fd = -1;
}

s32 LqCommDeviceSetSpeed(TqCommDevice *dev, u32 speed)
{
    if (dev->Fd < 0)
        return -1;
    const SpeedRow &row = comm_speeds[nearest_speed_row(speed)];
    termios tio;
    if (tcgetattr(dev->Fd, &tio) != 0)
        return -1;
    cfsetispeed(&tio, row.Code);
    cfsetospeed(&tio, row.Code);
    if (tcsetattr(dev->Fd, TCSANOW, &tio) != 0)
        return -1;
    return (s32)row.Bps;
}

s32 LqCommDeviceSetLine(TqCommDevice *dev, s32 line, TqBool on)
{
    if (dev->Fd < 0)
        return -1;
    int bits = line == LQ_COMM_LINE_DTR ? TIOCM_DTR : TIOCM_RTS;
    // TIOCMBIS and TIOCMBIC change only the bit given, so the other line keeps its state.
    if (ioctl(dev->Fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return 1;
    if (!dev->LineWarned) {
        LqWarnLog("KRVN: %s: Serial device \"%s\" has no DTR/RTS control (%s); ignored\n", "LqCommDeviceSetLine",
                  dev->Path, std::strerror(errno));
        dev->LineWarned = 1;
    }
    return -1;
}

s32 LqCommDeviceRead(TqCommDevice *dev, u8 *buf, s32 max)
{
    if (dev->Fd < 0)
        return -1;
    if (max <= 0)
        return 0;
    const ssize_t n = read(dev->Fd, buf, (size_t)max);
    if (n >= 0)
        return (s32)n;
    // A pseudo-terminal whose other end is not open yet answers EIO.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == EIO)
        return 0;
    return -1;
}

// The clock starts once for the whole call, so the time limit covers the call and not each chunk;
// it is checked only when a write makes no progress. A hard error after some bytes went out
// returns their count instead of -1.
s32 LqCommDeviceWrite(TqCommDevice *dev, const u8 *buf, s32 len)
{
    if (dev->Fd < 0)
        return -1;
    s32 done = 0;
    const s64 start = LqTimerClock();
    while (done < len) {
        const ssize_t n = write(dev->Fd, buf + done, (size_t)(len - done));
        if (n > 0) {
            done += (s32)n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done > 0 ? done : -1;
        if (LqTimerClock() - start > LQ_COMM_WRITE_WAIT_MS)
            break;
        // Sleeps until there is room again, at most 10 ms at a time, so the loop does not spin and
        // still gets back to the clock.
        pollfd pfd = {dev->Fd, POLLOUT, 0};
        poll(&pfd, 1, 10);
    }
    return done;
}

void LqCommSetPoll(void (*poll_fn)(void)) { comm_poll = poll_fn; }

void LqCommPollActive(void)
{
    if (comm_poll != nullptr)
        comm_poll();
}

void LqParallelProbeResetLog(void) { parallel_warned = false; }

s32 LqParallelProbe(u8 *station)
{
    if (station != nullptr)
        *station = 0;
    if (!parallel_warned) {
        LqErrorLog("KRVN: %s: parallel port driver not available\n", "LqParallelProbe");
        parallel_warned = true;
    }
    return 1;
}
