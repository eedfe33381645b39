// The cable link and the cable session layer: see net_cable.h.
#include "net_cable.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lqcomm.h"
#include "lqlog.h"
#include "lqtime.h"

// --- The port driver: none on this system.

static s32 no_driver_send(const u8 *symbols, s32 count)
{
    (void)symbols, (void)count;
    // transmit gives up at once on this code, so without a port driver a frame is tried a single
    // time.
    return CblE_OTHER_STOPPED;
}
static void no_driver_shutdown(void) {}
// A hundred units make one millisecond. The division drops the rest, so the 21 units between
// resends become a sleep of 0.
static void driver_wait(u32 units) { LqI_SleepShort((s64)(units / 100)); }
// With no key ever reported, opening the link can end early only through its own try limits or an
// error.
static s32 no_driver_key(void) { return 0; }

const CableDriver cable_driver_none = {LqParallelProbe, no_driver_send, no_driver_shutdown, driver_wait, no_driver_key};
// The driver in use; the link reaches the port through this table alone, so another driver can be
// put in its place.
CableDriver cable_driver = cable_driver_none;

const CableLinkCalls cable_link_calls_default = {
    ASM_net_unkn_func_350, ASM_net_unkn_func_352, ASM_net_unkn_func_353, ASM_net_unkn_func_354, ASM_send_exchange_info, ASM_net_unkn_func_356,
};
// The session layer calls the link through this table and not directly, so the whole link can be
// exchanged beneath it.
CableLinkCalls cable_link_calls = cable_link_calls_default;

// --- Link state.

enum CableLinkConsts : s32 {
    // The fixed wait when no station count is given; with driver_wait it comes to 2.2 seconds.
    CABLE_OPEN_WAIT_UNITS = 220000,
    CABLE_OPEN_IDENT_TRIES = 1000,   // no timer work here can latch an error to end them
    CABLE_OPEN_POLL_UNITS = 100,
    CABLE_OPEN_STATION_POLLS = 30000, // with a poll of 1 ms: half a minute
    CABLE_KEY_ESCAPE = 27,
    CABLE_THRESHOLD_DEFAULT = 100,
    // A kind byte, one string of up to 16 characters and five of up to 8, each with its closing
    // zero: 63 bytes. build_ident relies on this sum, so longer option texts need it raised too.
    CABLE_IDENT_MAX = 1 + 17 + 5 * 9,
    // cable_link_period multiplies by 8 and divides by this weight, which is how a count keeps
    // eight ninths.
    CABLE_ERROR_WEIGHT = 9,
    CABLE_ACQUIRE_RETRY_UNITS = 10,
    CABLE_RESEND_WAIT_UNITS = 21,
    CABLE_HEARTBEAT_TICKS = 10,
    CABLE_HEARTBEAT_SKIP_TICKS = 20,
    CABLE_HEARTBEAT_SKIP_FRAMES = 1000,
    CABLE_HEARTBEAT_FAIL_TICKS = 40,
    CABLE_PERIOD_TICKS = 4,
};

struct CableStation {
    u32 Frames;
    char Ident[CABLE_OPTION_LONG + 1];  // present while not empty
    char Strings[5][CABLE_OPTION_SHORT + 1];
    // Statistics periods since the last good frame from this station; cable_link_period declares
    // the station gone when it grows too large.
    u32 Silence;
};

struct CableLinkState {
    u8 Open;
    u8 Stopped;
    u8 TxBusy;
    // The error that ended the link, or 0. Once it is set, sending and receiving return it, and it
    // stays until cable_link_reset.
    s32 Latched;
    // The lowest mode a frame may use; transmit raises a smaller request to it.
    s32 MinMode;
    // The most recent error, kept so that a link with too high an error rate can report a concrete
    // cause.
    s32 LastError;
    u32 ErrorCount[CABLE_ERRORS];
    u8 ErrorWeight[CABLE_ERRORS];
    // Grows with collisions and bad frames and is halved each period. Above 50 and above 100
    // transmit moves to higher modes.
    u32 Load;
    u32 FramesSent;
    u32 FramesReceived;
    u32 SendErrors;
    u32 RecvErrors;
    s32 Threshold;
    s32 Tolerance;
    CableRecord Queue[CABLE_QUEUE];
    s32 QRead;
    s32 QWrite;
    // Read and write positions are equal both when the queue is empty and when it is full; this
    // count tells the two apart.
    s32 QFree;
    char Options[4][CABLE_OPTION_LONG + 1];
    // Two ready-made identifications that differ in the kind byte: the first is sent while
    // opening, the second as the heartbeat.
    u8 Ident[2][CABLE_IDENT_MAX];
    s32 IdentLen;
    u8 OwnStation;
    CableStation Stations[CABLE_STATIONS];
    u8 StrayWarned;
    u8 RepeatExpected;         // a bad frame asks its sender for a repeat
    u8 ListChanged;            // a station appeared since the last heartbeat
    u32 TicksSinceSend;        // timer ticks since the last frame went out
    u32 QuietTicks;            // ticks without a heartbeat, for the periods
    s32 PeriodsAbove;          // statistics periods above the error threshold
};
static CableLinkState cbl;

struct CableText {
    u8 Number;
    u8 Class;
    const char *Text;
};
static const CableText cable_texts[] = {
    {1, 3, "Vorlane not properly connected"}, {2, 4, "Bad parallel port or cable"},
    {3, 4, "Missing parallel port IRQ"},      {4, 4, "Parallel port IRQ corrupted"},
    {5, 3, "Other computer stopped"},         {16, 3, "Cable too long or bad port"},
    {17, 3, "Other computer in trouble"},     {18, 3, "Collision on other computer"},
    {19, 3, "Other transmitter hungup"},      {20, 3, "Lost a packet"},
    {21, 3, "Too fast transmissions"},        {22, 3, "False alarm"},
    {23, 3, "Transmitter cancelled"},         {32, 3, "Other computer not responding"},
    {33, 3, "Other computer has bad cable"},  {34, 3, "Collision on this computer"},
    {35, 3, "Other receiver hungup"},         {48, 3, "Network overloaded"},
    {49, 3, "Cannot get the network"},        {50, 3, "Transmit while receiving"},
    {64, 4, "Unexpected retransmission"},     {96, 1, "Network busy"},
    {97, 3, "Heartbeat error"},               {98, 4, "User aborted"},
};

const char *cable_error_text(s32 number, s32 *klass)
{
    for (const CableText &t : cable_texts) {
        if (t.Number == number) {
            if (klass != nullptr)
                *klass = t.Class;
            return t.Text;
        }
    }
    // A number not in the table gets class 4 along with the general text; klass may be null when
    // the class is not wanted.
    if (klass != nullptr)
        *klass = 4;
    return "Undefined error";
}

// Selects the errors that count towards the error rate; others are still counted but have weight 0
// and are skipped there.
static TqBool weighted_error(s32 e)
{
    return (e >= 16 && e <= 23) || (e >= 32 && e <= 35) || (e >= 48 && e <= 50) || e == CblE_UNEXPECTED_REPEAT;
}

void cable_link_reset(void)
{
    // Clears everything, including a latched error, the station table and the option texts, so
    // what is not zero by default must be set after it.
    std::memset(&cbl, 0, sizeof(cbl));
    cbl.Threshold = CABLE_THRESHOLD_DEFAULT;
    cbl.Tolerance = CABLE_THRESHOLD_DEFAULT;
    cbl.QFree = CABLE_QUEUE;
    for (s32 e = 0; e < CABLE_ERRORS; e++)
        cbl.ErrorWeight[e] = weighted_error(e) ? CABLE_ERROR_WEIGHT : 0;
    std::snprintf(cbl.Options[0], sizeof(cbl.Options[0]), "%s", "1.0");
}

// --- Frames as symbols.

u32 cable_frame_check(u8 station, u8 control, u8 length, const u8 *data)
{
    // For station 1, control 4 and the two data bytes 200 and 100 the sum is 1 + 4 + 2 + 300 =
    // 307, or 0x133. Only the low twelve bits are kept, to fit three symbols.
    u32 sum = (u32)station + control + length;
    for (u32 i = 0; i < length; i++)
        sum += data[i];
    return sum & 0xFFF;
}

s32 cable_frame_symbols(u8 station, u8 control, const u8 *data, u8 length, u8 *out)
{
    s32 n = 0;
    // The station goes out inverted, so station 1 is sent as 14. The example above becomes the
    // symbols 14, 4, 0, 2, 12, 8, 6, 4, 1, 3, 3, which is 7 plus two for each data byte.
    out[n++] = (u8)(15 - (station & 0xF));
    out[n++] = (u8)(control & 0xF);
    out[n++] = (u8)(length >> 4);
    out[n++] = (u8)(length & 0xF);
    for (u32 i = 0; i < length; i++) {
        out[n++] = (u8)(data[i] >> 4);
        out[n++] = (u8)(data[i] & 0xF);
    }
    const u32 check = cable_frame_check(station, control, length, data);
    out[n++] = (u8)((check >> 8) & 0xF);
    out[n++] = (u8)((check >> 4) & 0xF);
    out[n++] = (u8)(check & 0xF);
    return n;
}

s32 cable_frame_parse(const u8 *symbols, s32 count, u8 *station, u8 *control, u8 *data, u8 *length)
{
    // Seven symbols is the smallest frame: station, control, two for the length and three for the
    // check.
    if (count < 7)
        return 20;
    *station = (u8)(15 - (symbols[0] & 0xF));
    *control = (u8)(symbols[1] & 0xF);
    *length = (u8)(((symbols[2] & 0xF) << 4) | (symbols[3] & 0xF));
    // The length has to be held against the symbols that really came before any data is read by
    // it.
    if (count < 7 + 2 * (s32)*length)
        return 20;
    for (s32 i = 0; i < *length; i++)
        data[i] = (u8)(((symbols[4 + 2 * i] & 0xF) << 4) | (symbols[5 + 2 * i] & 0xF));
    const s32 c = 4 + 2 * *length;
    const u32 check = ((u32)(symbols[c] & 0xF) << 8) | ((u32)(symbols[c + 1] & 0xF) << 4) | (symbols[c + 2] & 0xF);
    // The outputs are already filled when the check fails, so a caller must look at the result
    // before using them.
    return check == cable_frame_check(*station, *control, *length, data) ? 0 : CblE_CHECK;
}

// --- Transmission.

static void count_error(s32 e, TqBool send)
{
    // A code outside the table still counts in the totals below and becomes the last error.
    if (e > 0 && e < CABLE_ERRORS)
        cbl.ErrorCount[e]++;
    if (send)
        cbl.SendErrors++;
    else
        cbl.RecvErrors++;
    cbl.LastError = e;
}

static s32 transmit(const u8 *data, s32 length, TqBool control, s32 mode)
{
    // Keeps a second send from starting while one is under way, for instance from the timer tick.
    if (cbl.TxBusy)
        return CblE_BUSY;
    cbl.TxBusy = 1;
    if (mode < cbl.MinMode)
        mode = cbl.MinMode;
    u8 symbols[7 + 2 * CABLE_DATA_MAX];
    s32 ret = CblE_BUSY;
    // The driver takes the line before each frame: a failure to take it
    // (5, 48 to 50) costs one of the line's attempts, a failure after it one
    // of the frame's.
    s32 line_tries = 0;
    s32 attempt = 0;
    // An error latched during a wait ends the tries as well.
    while (attempt < CABLE_SEND_ATTEMPTS && cbl.Latched == 0) {
        // Chosen anew for each try, since failures raise the load. A request for mode 0 goes out
        // as 1 at a load of 60 and as 2 at 101.
        s32 m = mode;
        if (cbl.Load > 100)
            m = 2;
        else if (cbl.Load > 50 && m < 2)
            m = 1;
        u8 ctrl = (u8)(m & CBL_CTRL_MODE);
        if (control)
            ctrl |= CBL_CTRL_CONTROL;
        // Set only after a failure that used up an attempt of the frame. A failure to take the
        // line does not count as one, so the receiver is not shown a repeat of something it never
        // began to get.
        if (attempt > 0)
            ctrl |= CBL_CTRL_REPEAT;
        const s32 n = cable_frame_symbols(cbl.OwnStation, ctrl, data, (u8)length, symbols);
        const s32 e = cable_driver.SendSymbols(symbols, n);
        if (e == 0) {
            cbl.TicksSinceSend = 0;
            cbl.FramesSent++;
            ret = CblE_OK;
            break;
        }
        count_error(e, true);
        if (e == CblE_OTHER_STOPPED || (e >= 48 && e <= 50)) {
            if (e == 49 || e == 50)
                cbl.Load++;
            // When the other computer has stopped, further tries are pointless; other line
            // failures get a limited number.
            if (e == CblE_OTHER_STOPPED || ++line_tries >= CABLE_SEND_ATTEMPTS)
                break;
            // The wait is the station's own number, so two stations competing for the line wait
            // for different times.
            cable_driver.Wait(cbl.OwnStation);
            continue;
        }
        if (e >= 32 && e <= 34)
            cbl.Load++;
        // Errors 34 and 35 end the frame at once instead of being tried again.
        if (e == 34 || e == 35)
            break;
        // Error 33 is repeated without a pause.
        if (e != 33)
            cable_driver.Wait(CABLE_RESEND_WAIT_UNITS);
        attempt++;
    }
    cbl.TxBusy = 0;
    // Callers learn only that the frame went out or that it did not; the actual error is in
    // LastError and the counters.
    return ret;
}

static void build_ident(void)
{
    for (s32 k = 0; k < 2; k++) {
        u8 *f = cbl.Ident[k];
        s32 n = 0;
        // Kind 3 marks the identification sent while opening, kind 1 the heartbeat.
        // cable_link_frame_in treats both alike.
        f[n++] = k == 0 ? 3 : 1;
        const char *strings[6] = {cbl.Options[0], cbl.Options[1], cbl.Options[2],
                                  cbl.Options[3], "REV0.08f",     "1.0_A/Bs"};
        for (const char *s : strings) {
            const size_t len = std::strlen(s);
            std::memcpy(f + n, s, len + 1);
            n += (s32)len + 1;
        }
        // Both copies have the same length. With only the default "1.0" set it is 1 + 4 + 3 + 9 +
        // 9 = 26 bytes, since an empty string still takes its zero.
        cbl.IdentLen = n;
    }
}

// --- Link calls.

s32 ASM_net_unkn_func_350(s32 stations, s32 mode)
{
    if (mode < 0 || mode > 2)
        return CblE_SPEED_MODE;
    if (stations < 0 || stations > 5)
        return CblE_STATIONS;
    char options[4][CABLE_OPTION_LONG + 1];
    // The texts are set before the link is opened, so they are carried over the reset. Numeric
    // settings such as the error threshold go back to their defaults.
    std::memcpy(options, cbl.Options, sizeof(options));
    cable_link_reset();
    std::memcpy(cbl.Options, options, sizeof(options));
    cbl.MinMode = mode;
    u8 station = 0;
    const s32 probe = cable_driver.Probe(&station);
    if (probe != 0)
        return probe;
    build_ident();
    cbl.OwnStation = station;
    // The station's identification goes out until it is through; a key
    // read before each try: Escape, or any key once an error is latched,
    // gives up.
    TqBool aborted = false;
    for (s32 attempt = 0;; attempt++) {
        const s32 key = cable_driver.Key != nullptr ? cable_driver.Key() : 0;
        if (key == CABLE_KEY_ESCAPE || (key != 0 && cbl.Latched != 0)) {
            aborted = true;
            break;
        }
        // An error without a key press leaves the loop without marking an abort, so the error
        // itself is returned below.
        if (cbl.Latched != 0)
            break;
        if (attempt == CABLE_OPEN_IDENT_TRIES) {
            LqErrorLog("KRVN: %s: The station's identification did not go out in %d tries; the open gives up\n",
                       "ASM_net_unkn_func_350", (int)CABLE_OPEN_IDENT_TRIES);
            aborted = true;
            break;
        }
        if (transmit(cbl.Ident[0], cbl.IdentLen, true, 2) == CblE_OK)
            break;
    }
    if (!aborted && cbl.Latched != 0)
        return cbl.Latched;
    // Without an expected number there is nothing to count, so the others simply get a fixed time
    // to announce themselves.
    if (!aborted && stations == 0) {
        cable_driver.Wait(CABLE_OPEN_WAIT_UNITS);
    } else if (!aborted) {
        // The others announce themselves while the keys are read.
        for (s32 poll = 0;; poll++) {
            s32 present = 0;
            // A station counts as present once cable_link_frame_in has stored its identification.
            // Station 0 is left out.
            for (s32 s = 1; s < CABLE_STATIONS; s++)
                if (cbl.Stations[s].Ident[0] != '\0')
                    present++;
            if (present >= stations)
                break;
            const s32 key = cable_driver.Key != nullptr ? cable_driver.Key() : 0;
            // The poll limit ends the wait even when no key can be read, as with the driver that
            // has none.
            if (key == CABLE_KEY_ESCAPE || (key != 0 && cbl.Latched != 0) || poll == CABLE_OPEN_STATION_POLLS) {
                if (poll == CABLE_OPEN_STATION_POLLS)
                    LqErrorLog("KRVN: %s: %d of %d stations present after %d polls; the open gives up\n",
                               "ASM_net_unkn_func_350", (int)present, (int)stations, (int)poll);
                aborted = true;
                break;
            }
            cable_driver.Wait(CABLE_OPEN_POLL_UNITS);
        }
    }
    if (aborted)
        return CblE_ABORTED;
    // Set last: until now identifications are taken but data frames are dropped, so a newly opened
    // link starts without old data.
    cbl.Open = 1;
    return CblE_OK;
}

s32 ASM_net_unkn_func_351(void)
{
    if (!cbl.Open)
        return CblE_NOT_OPEN;
    if (cbl.Latched != 0)
        return cbl.Latched;
    // Tells how full the queue is without taking anything from it: 1 to 15 records give one code,
    // 16 or more the other.
    const s32 waiting = CABLE_QUEUE - cbl.QFree;
    if (waiting == 0)
        return CblE_QUEUE_EMPTY;
    return waiting < 16 ? CblE_QUEUE_SOME : CblE_QUEUE_MANY;
}

s32 ASM_net_unkn_func_352(void)
{
    if (!cbl.Open)
        return CblE_NOT_OPEN;
    // Kind 2 tells the others that this station leaves, so they need not wait for its silence.
    static const u8 closing = 2;
    const s32 ret = transmit(&closing, 1, true, 2);
    // The port is released even when the farewell did not go out; a latched error does not prevent
    // closing either.
    cable_driver.Shutdown();
    cbl.Open = 0;
    return ret == CblE_OK ? CblE_OK : CblE_BUSY;
}

s32 ASM_net_unkn_func_353(s32 option, s32 value, const char *text)
{
    if (cbl.Latched != 0)
        return cbl.Latched;
    switch (option) {
    case 0:
        if (value < 0 || value > 2)
            return CblE_SPEED_MODE;
        cbl.MinMode = value;
        return CblE_OK;
    case 1:
    case 2:
    case 3:
    case 4: {
        // Longer texts are cut to the field. Only the first option has the long one.
        const size_t max = option == 1 ? CABLE_OPTION_LONG : CABLE_OPTION_SHORT;
        size_t n = 0;
        while (text != nullptr && n < max && text[n] != '\0')
            n++;
        // Clearing the whole field first leaves a cut text with its closing zero and nothing of a
        // longer earlier one.
        std::memset(cbl.Options[option - 1], 0, sizeof(cbl.Options[0]));
        if (n > 0)
            std::memcpy(cbl.Options[option - 1], text, n);
        // The identifications hold copies of the texts, so they are rebuilt for the next heartbeat
        // to carry the change.
        build_ident();
        return CblE_OK;
    }
    case 5:
        if (value < 1 || value > 100)
            return CblE_OPTION5;
        cbl.Threshold = value;
        return CblE_OK;
    case 6:
        // The value is divided by 200 to give periods: 1000 allows 5. The division rounds down, so
        // values up to 20199 are accepted.
        if (value < 0 || value / 200 > 100)
            return CblE_OPTION6;
        cbl.Tolerance = value / 200;
        return CblE_OK;
    default:
        return CblE_OPTION;
    }
}

// Gives 0 while the link is closed, which the session layer treats as no station.
s32 ASM_net_unkn_func_354(void) { return cbl.Open ? cbl.OwnStation : 0; }

s32 ASM_send_exchange_info(const u8 *data, s32 length, s32 mode)
{
    if (!cbl.Open)
        return CblE_NOT_OPEN;
    if (mode < 0 || mode > 2)
        return CblE_SPEED_MODE;
    if (length < 0 || length > CABLE_DATA_MAX)
        return CblE_SEND_LENGTH;
    if (cbl.Latched != 0)
        return cbl.Latched;
    return transmit(data, length, false, mode);
}

s32 ASM_net_unkn_func_356(CableRecord *record)
{
    if (!cbl.Open)
        return CblE_NOT_OPEN;
    // Records still waiting in the queue cannot be read any more once an error is latched.
    if (cbl.Latched != 0)
        return cbl.Latched;
    if (cbl.QFree >= CABLE_QUEUE)
        return CblE_QUEUE_EMPTY;
    std::memcpy(record, &cbl.Queue[cbl.QRead], sizeof(*record));
    cbl.QRead = (cbl.QRead + 1) % CABLE_QUEUE;
    cbl.QFree++;
    return CblE_OK;
}

// Ends the link's work: incoming frames and timer ticks are ignored from here on, and calls to
// send or receive return the error. Opening the link again clears it through the reset.
static void latch(s32 e)
{
    cbl.Latched = e;
    cbl.Stopped = 1;
}

static void queue_event(u32 event, u32 station, const u8 *data, u32 length)
{
    // A full queue is fatal to the link: the new event is lost, and the reader gets the latched
    // error instead of a gap it could not notice.
    if (cbl.QFree <= 0) {
        latch(CblE_QUEUE_FULL);
        return;
    }
    CableRecord *r = &cbl.Queue[cbl.QWrite];
    // Bytes behind the data are zero, so nothing of an earlier record in this place shows through.
    std::memset(r, 0, sizeof(*r));
    r->Event = event;
    r->Length = length;
    r->Station = station;
    if (length > 0)
        std::memcpy(r->Data, data, length);
    cbl.QWrite = (cbl.QWrite + 1) % CABLE_QUEUE;
    cbl.QFree--;
}

// Copies the zero-terminated strings of an identification, each cut to its field.
static void take_ident(CableStation *st, const u8 *data, u8 length)
{
    // Byte 0 is the kind and not part of the first string.
    u32 pos = 1;
    for (s32 k = 0; k < 6; k++) {
        // The sixth string is passed over without being kept.
        char *dst = k == 0 ? st->Ident : k <= 4 ? st->Strings[k - 1] : nullptr;
        const size_t cap = k == 0 ? CABLE_OPTION_LONG : CABLE_OPTION_SHORT;
        size_t n = 0;
        while (pos < length && data[pos] != 0) {
            if (dst != nullptr && n < cap)
                dst[n++] = (char)data[pos];
            // The position moves on even when the field is full, so a string that is too long does
            // not shift those after it.
            pos++;
        }
        if (dst != nullptr)
            dst[n] = '\0';
        pos++;
    }
    // A station without a first string would never count as present.
    if (st->Ident[0] == '\0')
        std::snprintf(st->Ident, sizeof(st->Ident), "%s", "?");
}

void cable_link_frame_in(const u8 *symbols, s32 count)
{
    if (cbl.Stopped)
        return;
    // Tested before the frame is looked at, so with a full queue even a heartbeat ends the link.
    if (cbl.QFree <= 0) {
        latch(CblE_QUEUE_FULL);
        return;
    }
    // The header: a repeat comes only when a bad frame asked for it.
    if (count >= 2 && (symbols[1] & CBL_CTRL_REPEAT) && !cbl.RepeatExpected) {
        latch(CblE_UNEXPECTED_REPEAT);
        return;
    }
    // One bad frame allows one repeat: the next frame uses up the permission whether it is a
    // repeat or not.
    cbl.RepeatExpected = 0;
    u8 station, control, length;
    u8 data[CABLE_DATA_MAX];
    const s32 e = cable_frame_parse(symbols, count, &station, &control, data, &length);
    if (e != 0) {
        count_error(e, false);
        // A frame that is too short is counted too, but only a wrong check adds load and allows a
        // repeat.
        if (e == CblE_CHECK) {
            cbl.Load++;
            cbl.RepeatExpected = 1;
        }
        return;
    }
    if (station >= CABLE_STATIONS) {
        // The table holds stations 0..5 only.
        if (!cbl.StrayWarned)
            LqWarnLog("KRVN: %s: Frame from cable station %d dropped; stations 0..5 are served\n",
                      "cable_link_frame_in", (int)station);
        cbl.StrayWarned = 1;
        return;
    }
    CableStation *st = &cbl.Stations[station];
    // Data frames also prove that the station is alive, not just heartbeats.
    st->Silence = 0;
    cbl.FramesReceived++;
    if (!(control & CBL_CTRL_CONTROL)) {
        // Data is passed on only after its sender has announced itself, so the reader sees the
        // station appear before its first data.
        if (cbl.Open && st->Ident[0] != '\0') {
            queue_event(CblEv_DATA, station, data, length);
            st->Frames++;
        }
        return;
    }
    if (length == 0)
        return;
    if (data[0] == 1 || data[0] == 3) {
        if (st->Ident[0] == '\0') {
            st->Frames = 0;
            queue_event(CblEv_APPEARED, station, nullptr, 0);
            // Makes the next timer tick send our own identification at once, so that the newcomer
            // does not wait for the regular heartbeat.
            cbl.ListChanged = 1;
        }
        st->Frames++;
        take_ident(st, data, length);
    } else if (data[0] == 2 && st->Ident[0] != '\0') {
        st->Frames = 0;
        st->Ident[0] = '\0';
        queue_event(CblEv_LEFT, station, nullptr, 0);
    }
}

void cable_link_period(void)
{
    if (cbl.Stopped)
        return;
    // Old errors fade: each weighted count keeps eight ninths.
    u32 weighted = 0;
    for (s32 e = 16; e < 96; e++) {
        if (cbl.ErrorWeight[e] == 0)
            continue;
        // Whole numbers round down: a count of 9 becomes 8 and a single error is forgotten after
        // one period.
        cbl.ErrorCount[e] = cbl.ErrorCount[e] * 8 / cbl.ErrorWeight[e];
        weighted += cbl.ErrorCount[e];
    }
    // The rate: weighted errors in a hundred of errors and frames.
    const u32 all = weighted + cbl.FramesSent + cbl.FramesReceived;
    // With 8 weighted errors, 12 frames sent and 20 received the rate is 800 / 40 = 20. The
    // product is taken in 64 bits so that it cannot overflow.
    const s32 rate = all != 0 ? (s32)((u64)weighted * 100 / all) : 0;
    // The errors are part of the total, so the rate does not go above 100; with the default
    // threshold of 100 this test does not fire until option 5 lowers it.
    if (rate > cbl.Threshold) {
        cbl.PeriodsAbove++;
        // A single bad period is not enough. Each good period takes back one bad one, and the link
        // ends only when the balance exceeds the tolerance.
        if (cbl.PeriodsAbove > cbl.Tolerance && cbl.LastError != 0) {
            latch(cbl.LastError);
            return;
        }
    } else if (cbl.PeriodsAbove > 0) {
        cbl.PeriodsAbove--;
    }
    // Halving instead of clearing lets recent periods weigh most while older traffic fades out.
    cbl.Load /= 2;
    cbl.FramesReceived /= 2;
    cbl.FramesSent /= 2;
    cbl.SendErrors /= 2;
    cbl.RecvErrors /= 2;
    for (s32 s = 1; s < CABLE_STATIONS; s++) {
        CableStation *st = &cbl.Stations[s];
        if (st->Ident[0] == '\0')
            continue;
        st->Frames /= 2;
        // Each good frame sets this back to 0, so only an unbroken silence removes a station.
        if (++st->Silence >= CABLE_SILENT_PERIODS) {
            st->Ident[0] = '\0';
            st->Silence = 0;
            queue_event(CblEv_LEFT, (u32)s, nullptr, 0);
        }
    }
}

void cable_link_timer_tick(void)
{
    if (cbl.Stopped)
        return;
    cbl.TicksSinceSend++;
    // A heartbeat is due ten ticks after the last frame sent, or at once when a new station has
    // appeared.
    const TqBool due = cbl.TicksSinceSend >= CABLE_HEARTBEAT_TICKS || cbl.ListChanged;
    // A busy cable shows the station alive without a heartbeat for a while.
    const TqBool busy = cbl.TicksSinceSend < CABLE_HEARTBEAT_SKIP_TICKS
                        && cbl.FramesReceived >= CABLE_HEARTBEAT_SKIP_FRAMES && !cbl.ListChanged;
    if (due && !busy) {
        if (transmit(cbl.Ident[1], cbl.IdentLen, true, 2) == CblE_OK) {
            cbl.TicksSinceSend = 0;
            cbl.ListChanged = 0;
        } else if (cbl.TicksSinceSend >= CABLE_HEARTBEAT_FAIL_TICKS) {
            latch(CblE_HEARTBEAT);
        }
        // Ticks that try a heartbeat do not count towards the statistics periods.
        return;
    }
    if (++cbl.QuietTicks % CABLE_PERIOD_TICKS == 0)
        cable_link_period();
}

// --- The session layer.

enum VorlaneTimes : u32 {
    // Times here are in hundredths of a second, as Clock100 counts them: 500 is five seconds.
    VORLANE_CREATE_LISTEN = 500,
    VORLANE_JOIN_WAIT = 300,
    VORLANE_JOIN_RESEND = 50,
    VORLANE_ANNOUNCE_EVERY = 100,
    VORLANE_RESEND_EVERY = 26,
    VORLANE_EXCHANGE_QUIET = 600,
};

struct VorlaneState {
    VorlaneSession Session;
    u8 Listed[VORLANE_LISTED][VORLANE_HOST_INFO_SEND];
    s32 ListedCount;
    // The slot of the last finished round, with its size and sequence number, kept for a player
    // who missed it.
    u8 LastSlot[CABLE_DATA_MAX];
    u16 LastSequence;
    u8 LastSize;
    u32 LastAnnounce;
    char StationName[16];
};
static VorlaneState vl;

const VorlaneSession *vorlane_session(void) { return &vl.Session; }

// Our own announcement record. Its header also serves as the pattern for exchange packets, and its
// player table as the state of the session.
static VorlaneHostInfo *own(void) { return &vl.Session.Info; }
static u32 now100(void) { return net_ctx->Clock100(); }
static void pause_turn(void) { net_ctx->Multitask(); }

static TqBool names_equal(const char *a, const char *b)
{
    // Case is ignored. Names that agree over the whole field count as equal even without a closing
    // zero.
    for (s32 i = 0; i < VORLANE_SESSION_NAME_LEN; i++) {
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

static void copy_text(char *dst, const char *src, size_t size)
{
    size_t n = 0;
    // Leaves room for the zero: into a field of 4 bytes "ABCDE" goes as "ABC". A null source gives
    // an empty text.
    while (src != nullptr && n + 1 < size && src[n] != '\0')
        n++;
    std::memset(dst, 0, size);
    if (n > 0)
        std::memcpy(dst, src, n);
}

// A record counts when it is a data frame of our game with a whole header.
static const VorlanePacketHeader *packet_of(const CableRecord *r)
{
    if (r->Event != CblEv_DATA || r->Length < VORLANE_HEADER_SIZE || r->Length > CABLE_DATA_MAX)
        return nullptr;
    const VorlanePacketHeader *h = (const VorlanePacketHeader *)r->Data;
    // Packets of another game on the same cable are told apart by the game number.
    if (h->Magic[0] != 'Q' || h->Magic[1] != 'R' || h->GameId != own()->Hdr.GameId)
        return nullptr;
    return h;
}

static TqBool host_info_of(const CableRecord *r, VorlaneHostInfo *info)
{
    const VorlanePacketHeader *h = packet_of(r);
    if (h == nullptr || h->Type != VPkt_HOST_INFO || r->Length < sizeof(VorlaneHostInfo))
        return false;
    std::memcpy(info, r->Data, sizeof(*info));
    // The counts and names come from another machine. They are cut to our limits here, so that
    // callers can loop over the copy and compare its names.
    if (info->NumPlayers > VORLANE_PLAYERS)
        info->NumPlayers = VORLANE_PLAYERS;
    if (info->MaxPlayers > VORLANE_PLAYERS)
        info->MaxPlayers = VORLANE_PLAYERS;
    info->Hdr.SessionName[VORLANE_SESSION_NAME_LEN - 1] = '\0';
    for (VorlanePlayerEntry &e : info->Players)
        e.Name[VORLANE_NAME_LEN - 1] = '\0';
    return true;
}

s32 vorlane_service_init(NetworkService *service)
{
    std::memset(&vl, 0, sizeof(vl));
    own()->Hdr.Magic[0] = 'Q';
    own()->Hdr.Magic[1] = 'R';
    own()->Hdr.GameId = service->GameId;
    std::snprintf(vl.StationName, sizeof(vl.StationName), "QRxx%x", (unsigned)service->GameId);
    // The texts have to be set before the link is opened, because opening sends them out.
    cable_link_calls.Option(1, 0, "1.0");
    cable_link_calls.Option(3, 0, vl.StationName);
    cable_link_calls.Option(2, 0, "STATION");
    cable_link_calls.Option(4, 0, "NONE");
    // No number of stations is expected, so opening waits its fixed time instead of counting
    // arrivals.
    const s32 ret = cable_link_calls.Open(0, 0);
    if (ret != CblE_OK) {
        LqErrorLog("KRVN: vorlane: VORLANE RETURNED STATUS %x\n", (unsigned)ret);
        return NetR_FAIL;
    }
    // The station number is known only after the link is open.
    own()->Hdr.Station = (u8)cable_link_calls.Station();
    LqErrorLog("KRVN: vorlane: %s STATION NO %d\n", vl.StationName, (int)own()->Hdr.Station);
    return NetR_OK;
}

s32 vorlane_create_session(NetworkSession *session, const char *player_name)
{
    VorlaneHostInfo *o = own();
    if (o->Hdr.InSession)
        return NetR_FAIL;
    const u32 start = now100();
    CableRecord r;
    VorlaneHostInfo info;
    // Listens for five seconds for another host with this name. Whatever else arrives in that time
    // is read and dropped.
    while (now100() - start < VORLANE_CREATE_LISTEN) {
        while (cable_link_calls.Receive(&r) == CblE_OK)
            if (host_info_of(&r, &info) && names_equal(info.Hdr.SessionName, session->Name))
                return NetR_FAIL;
        pause_turn();
    }
    copy_text(o->Hdr.SessionName, session->Name, VORLANE_SESSION_NAME_LEN);
    o->Hdr.Role = VRole_HOST;
    o->Hdr.InSession = 1;
    o->Hdr.PlayerNo = 0;
    o->NumPlayers = 1;
    // The screen asks for more players than a cable session holds.
    const u8 max = (u8)session->MaxPlayers;
    o->MaxPlayers = max == 0 || max > VORLANE_PLAYERS ? (u8)VORLANE_PLAYERS : max;
    o->Hdr.HostStation = o->Hdr.Station;
    std::memset(o->Players, 0, sizeof(o->Players));
    // The host takes the first entry. An entry with station 0 is free, which is how join_handler
    // finds room.
    o->Players[0].Station = o->Hdr.Station;
    o->Players[0].PlayerNo = 0;
    copy_text(o->Players[0].Name, player_name, VORLANE_NAME_LEN);
    return NetR_OK;
}

s32 vorlane_session_list(NetworkSession *list, s32 count)
{
    if (count < 0)
        count = 0;
    std::memset(list, 0, sizeof(NetworkSession) * (size_t)count);
    std::memset(vl.Listed, 0, sizeof(vl.Listed));
    vl.ListedCount = 0;
    CableRecord r;
    VorlaneHostInfo info;
    // The count limits the reads as well as the results: an empty queue or a foreign packet uses
    // up one attempt.
    for (s32 attempt = 0; attempt < count; attempt++) {
        if (cable_link_calls.Receive(&r) != CblE_OK || !host_info_of(&r, &info))
            continue;
        s32 at = 0;
        // Sessions are told apart by name, so a later announcement replaces an earlier one of the
        // same name.
        while (at < vl.ListedCount &&
               !names_equal(((VorlaneHostInfo *)vl.Listed[at])->Hdr.SessionName, info.Hdr.SessionName))
            at++;
        if (at == vl.ListedCount) {
            if (vl.ListedCount >= VORLANE_LISTED || vl.ListedCount >= count)
                continue;
            vl.ListedCount++;
        }
        std::memcpy(vl.Listed[at], &info, sizeof(info));
    }
    for (s32 i = 0; i < vl.ListedCount; i++) {
        const VorlaneHostInfo *h = (const VorlaneHostInfo *)vl.Listed[i];
        NetworkSession *s = &list[i];
        s->GameId = h->Hdr.GameId;
        copy_text(s->Name, h->Hdr.SessionName, sizeof(s->Name));
        s->HostPlayerNo = h->Hdr.PlayerNo;
        s->MaxPlayers = h->MaxPlayers;
        s->NumPlayers = h->NumPlayers;
        for (const VorlanePlayerEntry &e : h->Players) {
            // Free entries are skipped, and the player number is tested because it serves as an
            // index into the list's own table.
            if (e.Station == 0 || e.PlayerNo >= IPX_PLAYERS_MAX)
                continue;
            NetworkSessionPlayer *p = &s->Players[e.PlayerNo];
            p->InUse = 1;
            p->PlayerNo = e.PlayerNo;
            copy_text(p->Name, e.Name, sizeof(p->Name));
        }
    }
    return vl.ListedCount;
}

s32 vorlane_join_session(NetworkSession *session, const char *player_name)
{
    VorlaneHostInfo *o = own();
    VorlaneJoinRequest req;
    std::memset(&req, 0, sizeof(req));
    req.Hdr.Magic[0] = 'Q';
    req.Hdr.Magic[1] = 'R';
    req.Hdr.GameId = o->Hdr.GameId;
    req.Hdr.Type = VPkt_JOIN;
    req.Hdr.Station = o->Hdr.Station;
    req.Hdr.Role = VRole_JOINED;
    copy_text(req.Hdr.SessionName, session->Name, VORLANE_SESSION_NAME_LEN);
    copy_text(req.Name, player_name, VORLANE_NAME_LEN);
    // Cut to the same length as the names in packets, so that a long name still matches.
    char wanted[VORLANE_SESSION_NAME_LEN];
    copy_text(wanted, session->Name, sizeof(wanted));
    s32 e = cable_link_calls.Send((const u8 *)&req, sizeof(req), 0);
    if (e != CblE_OK)
        LqErrorLog("KRVN: vorlane: SENDING MY JOIN PKT  RETURNED ERROR CODE %x\n", (unsigned)e);
    const u32 start = now100();
    u32 last_send = start;
    CableRecord r;
    VorlaneHostInfo info;
    while (now100() - start <= VORLANE_JOIN_WAIT) {
        // The request is repeated every half second, because it may be lost or the host may not be
        // reading yet.
        if (now100() - last_send >= VORLANE_JOIN_RESEND) {
            cable_link_calls.Send((const u8 *)&req, sizeof(req), 0);
            last_send = now100();
        }
        while (cable_link_calls.Receive(&r) == CblE_OK) {
            if (!host_info_of(&r, &info) || !names_equal(info.Hdr.SessionName, wanted))
                continue;
            // There is no separate answer to a request: we are in once the host's announcement
            // lists our station.
            for (s32 i = 0; i < VORLANE_PLAYERS; i++) {
                if (info.Players[i].Station != o->Hdr.Station || o->Hdr.Station == 0)
                    continue;
                o->Hdr.HostStation = info.Hdr.HostStation;
                o->Hdr.InSession = 1;
                o->NumPlayers = info.NumPlayers;
                o->MaxPlayers = info.MaxPlayers;
                // Taking over the host's sequence number lets the first exchange of both sides
                // match.
                o->Hdr.Sequence = info.Hdr.Sequence;
                std::memcpy(o->Players, info.Players, sizeof(o->Players));
                copy_text(o->Hdr.SessionName, wanted, VORLANE_SESSION_NAME_LEN);
                o->Hdr.Role = VRole_JOINED;
                o->Hdr.PlayerNo = (u8)i;
                LqErrorLog("KRVN: vorlane: YIPPEY! IM IN THE GAME PLY NO %d\n", (int)i);
                return NetR_OK;
            }
        }
        pause_turn();
    }
    return NetR_FAIL;
}

static void join_handler(const CableRecord *r)
{
    VorlaneHostInfo *o = own();
    // Requests get no refusal when the session is full; the joiner simply runs into its time
    // limit.
    if (o->Hdr.Role != VRole_HOST || o->NumPlayers >= o->MaxPlayers || r->Length < sizeof(VorlaneJoinRequest))
        return;
    VorlaneJoinRequest req;
    std::memcpy(&req, r->Data, sizeof(req));
    req.Name[VORLANE_NAME_LEN - 1] = '\0';
    req.Hdr.SessionName[VORLANE_SESSION_NAME_LEN - 1] = '\0';
    if (!names_equal(req.Hdr.SessionName, o->Hdr.SessionName))
        return;
    LqErrorLog("KRVN: vorlane: \n************************\n");
    LqErrorLog("KRVN: vorlane: MAX PLAYERS %d NO PLAYERS %d\n", (int)o->MaxPlayers, (int)o->NumPlayers);
    LqErrorLog("KRVN: vorlane: PLAYER %s WISHES TO JOIN\n", req.Name);
    LqErrorLog("KRVN: vorlane: STATION NO %d\n", (int)req.Hdr.Station);
    LqErrorLog("KRVN: vorlane: SESSION NAME %s\n", req.Hdr.SessionName);
    if (req.Hdr.Station == 0)
        return;
    // A joiner repeats its request until it sees itself listed, so a station already admitted must
    // not get a second entry.
    for (const VorlanePlayerEntry &e : o->Players)
        if (e.Station == req.Hdr.Station)
            return;
    for (VorlanePlayerEntry &e : o->Players) {
        if (e.Station != 0)
            continue;
        e.Station = req.Hdr.Station;
        // Taken before the count goes up: beside a lone host the joiner becomes player 1 and the
        // count 2.
        e.PlayerNo = o->NumPlayers;
        copy_text(e.Name, req.Name, VORLANE_NAME_LEN);
        LqErrorLog("KRVN: vorlane: PLAYER NO = %d\n", (int)e.PlayerNo);
        o->NumPlayers++;
        return;
    }
}

static void host_duties(void)
{
    VorlaneHostInfo *o = own();
    if (o->Hdr.Role != VRole_HOST)
        return;
    CableRecord r;
    // Joiners are taken only while the host is alone.
    if (o->NumPlayers < 2) {
        // The trace of the reads is written only when something was read,
        // so that a host waiting alone does not fill the log every turn.
        TqBool read = false;
        // Reading stops as soon as a second player is in, which leaves later records in the queue
        // for the exchange.
        for (s32 guard = 0; guard < CABLE_QUEUE && o->NumPlayers < 2; guard++) {
            const s32 e = cable_link_calls.Receive(&r);
            if (e != CblE_OK) {
                if (e != CblE_QUEUE_EMPTY) {
                    LqErrorLog("KRVN: vorlane: BAD READ %x\n", (unsigned)e);
                    read = true;
                }
                break;
            }
            read = true;
            LqErrorLog("KRVN: vorlane: READ\n");
            const VorlanePacketHeader *h = packet_of(&r);
            if (h == nullptr)
                continue;
            LqErrorLog("KRVN: vorlane: CHECK\n");
            if (h->Type == VPkt_JOIN)
                join_handler(&r);
            LqErrorLog("KRVN: vorlane: CHECK DONE\n");
        }
        if (read)
            LqErrorLog("KRVN: vorlane: DONE READ\n");
    }
    // Announcements go on after a player has joined, since they are what tells the joiner of its
    // success.
    if (now100() - vl.LastAnnounce > VORLANE_ANNOUNCE_EVERY) {
        o->Hdr.Type = VPkt_HOST_INFO;
        // The packet has a fixed size; the bytes behind the record are zero.
        u8 packet[VORLANE_HOST_INFO_SEND] = {};
        std::memcpy(packet, o, sizeof(*o));
        const s32 e = cable_link_calls.Send(packet, VORLANE_HOST_INFO_SEND, 0);
        if (e != CblE_OK)
            LqErrorLog("KRVN: vorlane: SENDING HOST INFO RETURNED ERROR CODE %x\n", (unsigned)e);
        vl.LastAnnounce = now100();
    }
}

static s32 send_slot(const u8 *slot, u8 size, u16 sequence)
{
    u8 packet[CABLE_DATA_MAX];
    // Works on a copy, so the header kept in the session stays as it is. The sequence is a
    // parameter because an earlier round may be sent again.
    VorlanePacketHeader h = own()->Hdr;
    h.Type = VPkt_EXCHANGE;
    h.Size = size;
    h.Sequence = sequence;
    std::memcpy(packet, &h, sizeof(h));
    std::memcpy(packet + sizeof(h), slot, size);
    const s32 e = cable_link_calls.Send(packet, (s32)sizeof(h) + size, 0);
    if (e != CblE_OK)
        LqErrorLog("KRVN: vorlane: SENDING EXCHANGE INFO RETURNED ERROR CODE %x\n", (unsigned)e);
    return e;
}

s32 vorlane_exchange_packets(void *buffer, s32 size)
{
    VorlaneHostInfo *o = own();
    // Without a second player there is nothing to exchange: the buffer is left alone, and the call
    // is used to look for joiners.
    if (o->NumPlayers < 2) {
        host_duties();
        return NetR_OK;
    }
    if (size <= 0 || size > CABLE_DATA_MAX - VORLANE_HEADER_SIZE || o->Hdr.PlayerNo >= VORLANE_PLAYERS) {
        LqErrorLog("KRVN: vorlane: Slot of %d bytes refused\n", (int)size);
        return NetR_FAIL;
    }
    u8 *slots = (u8 *)buffer;
    const u8 me = o->Hdr.PlayerNo;
    const u8 players = o->NumPlayers;
    // The buffer holds one slot per player in order of their numbers: with a size of 40, player 1
    // has bytes 40 to 79.
    u8 *mine = slots + (size_t)me * (size_t)size;
    send_slot(mine, (u8)size, o->Hdr.Sequence);
    u8 got[VORLANE_PLAYERS] = {};
    // Our own slot counts as received, so the loop waits only for the others and does not
    // overwrite it.
    got[me] = 1;
    s32 received = 1;
    const u32 start = now100();
    u32 last_send = start;
    const u32 limit = (u32)net_ctx->TimeoutTicks;
    CableRecord r;
    TqBool told = false;
    while (received < players) {
        // The wait goes on after it is told; only the caller's limit ends it.
        if (!told && now100() - start > VORLANE_EXCHANGE_QUIET) {
            LqErrorLog("KRVN: vorlane: TIMEOUT\n");
            told = true;
        }
        if (now100() - start > limit) {
            LqErrorLog("KRVN: vorlane: No exchange data from %d of %d players in %u hundredths; the exchange fails\n",
                       (int)(players - received), (int)players, (unsigned)limit);
            return NetR_FAIL;
        }
        // A packet that got lost is made good by sending again about four times a second while
        // someone is missing.
        if (now100() - last_send >= VORLANE_RESEND_EVERY) {
            send_slot(mine, (u8)size, o->Hdr.Sequence);
            LqErrorLog("KRVN: vorlane: RESENDING PACKET\n");
            last_send = now100();
        }
        for (s32 guard = 0; guard < CABLE_QUEUE && cable_link_calls.Receive(&r) == CblE_OK; guard++) {
            const VorlanePacketHeader *h = packet_of(&r);
            if (h == nullptr || h->Type != VPkt_EXCHANGE || !names_equal(h->SessionName, o->Hdr.SessionName))
                continue;
            // Only a player of this session, with its whole slot.
            if (h->PlayerNo >= players || h->Size != size || r.Length < (u32)VORLANE_HEADER_SIZE + h->Size)
                continue;
            if (h->Sequence == o->Hdr.Sequence) {
                // A slot sent twice is taken once; otherwise the count would end the round with a
                // player missing.
                if (!got[h->PlayerNo]) {
                    std::memcpy(slots + (size_t)h->PlayerNo * (size_t)size, r.Data + VORLANE_HEADER_SIZE, (size_t)size);
                    got[h->PlayerNo] = 1;
                    received++;
                }
            } else if (vl.LastSize != 0) {
                send_slot(vl.LastSlot, vl.LastSize, vl.LastSequence);
            }
        }
        host_duties();
        if (received < players)
            pause_turn();
    }
    // Saved only when the round is complete, so the copy and its sequence number belong together.
    std::memcpy(vl.LastSlot, mine, (size_t)size);
    vl.LastSize = (u8)size;
    vl.LastSequence = o->Hdr.Sequence;
    // Each finished round takes the next number on every side. Numbers are only compared for
    // equality, so wrapping round to 0 does no harm.
    o->Hdr.Sequence++;
    host_duties();
    return NetR_OK;
}

// The result is a code of the cable link, not one of the NetR values. The session data stays until
// vorlane_service_init clears it.
s32 vorlane_shutdown(void) { return cable_link_calls.Close(); }

s32 vorlane_update(void) { return NetR_FAIL; }
