// Sound interface start-up and shut-down, preferences, the error text, driver
// slots and images, the emulated driver call, the .INI reader, the allocator
// hooks, the software timers with their service, and the lock.
#include "msssys.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <time.h>

#include "drv_oal.h"
#include "lqmemory.h"
#include "qvaudio.h"

// Holds the process-wide state of the sound interface and the services its drivers stand on.
// Start-up loads the default preferences and clears the driver slots and timers before OpenAL is
// opened. Installing a driver copies its image, takes a slot and, when the header gives a service
// rate, starts a timer that calls the driver's serve function. AIL_API_timer turns elapsed
// milliseconds into due calls for the running timers, unless the lock count is raised or a service
// is already under way. Shut-down uninstalls the drivers first, then frees the timers and closes
// OpenAL.
s32 AIL_preference[AIL_PREFERENCES_COUNT];
char AIL_error[AIL_ERROR_TEXT_LEN];
AilDriver *AIL_driver[AIL_DRIVERS_COUNT];
AilIoEnvironment AIL_last_IO_attempt;

// The timer arrays run in parallel: an HTIMER is the index of one timer in each of them.
AILTIMERCB timer_callback[AIL_TIMERS_COUNT];
s32 timer_status[AIL_TIMERS_COUNT];
s32 timer_cb_elapsed_times[AIL_TIMERS_COUNT];
u32 timer_cb_periods[AIL_TIMERS_COUNT];
s32 timer_trigger[AIL_TIMERS_COUNT];
void *timer_user[AIL_TIMERS_COUNT];
// The shortest period in microseconds; all bits set means that no timer has one.
u32 AIL_PIT_period = 0xFFFFFFFFu;
u32 AIL_PIT_divisor;
// A nesting depth, not a mutex: AIL_API_timer calls nothing unless it is 0, so each AIL_lock needs
// its AIL_unlock.
s32 AIL_lock_count;
// Raised while AIL_API_timer runs. A nested service sees 2 and calls no timers, and AIL_delay
// returns at once.
s32 AIL_bkgnd_flag;
// The millisecond count of the last service that ran; 0 makes AIL_API_timer credit one shortest
// period instead of a measured time.
u32 lastapitimerms;
s32 AIL_ISR_IRQ = -1;

namespace {

// The position in the list is the preference number, so a value inserted in the middle shifts the
// defaults behind it.
const s32 preference_defaults[AIL_PREFERENCES_COUNT] = {
    200, 1, 32768, 100, 16, 100, 655, 0, 0, 1, 0, 120, 8, 127, 1, 0, 2, 1, 1,
};

// The built-in default IO environment.
AilIoEnvironment default_io_environment = {0x220, 7, 1, 1, {0, 0, 0, 0}};

constexpr u32 AIL_SELECTOR = 1232;
constexpr u32 AIL_REAL_VECTOR = 102;
// Longest shortest-period the emulated timer chip divides (in microseconds).
constexpr u32 AIL_PIT_PERIOD_MAX = 54924;
// A longer gap between two services counts as this much, so a stalled program is not followed by a
// burst of catch-up calls.
constexpr u32 AIL_CREDIT_CAP_MS = 100;
constexpr s32 AIL_DELAY_TICK_MS = 16;

// malloc(0) may give null, which the callers here read as a failure, so an empty request asks for
// one byte.
void *default_alloc(u32 size) { return std::malloc(size == 0 ? 1 : size); }
void default_free(void *pointer) { std::free(pointer); }

// A block is freed by whichever hook is current at that time, so the two hooks have to be changed
// as a matching pair and not while blocks of the old pair are still held.
AILMEMALLOCCB MEM_alloc = default_alloc;
AILMEMFREECB MEM_free = default_free;

// The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits.
s64 wall_clock_us(void)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (s64)tv.tv_sec * 1000000 + (s64)tv.tv_usec;
}

AilClockFunc ms_clock = wall_clock_us;
// The origin of AIL_ms_count, taken at the first read after the clock was set and not at start-up.
s64 tmcount_start;
bool tmcount_started;

// One flag for all drivers: while any driver is being served, a nested serve call is dropped.
s32 driver_server_busy;

// Also turns away -1, the handle a failed registration returns.
bool timer_valid(HTIMER timer) { return timer >= 0 && timer < AIL_TIMERS_COUNT; }

// Header words are little-endian and are read bytewise, so they need no alignment: bytes 20 02
// give 0x220.
u16 get_u16(const u8 *at) { return (u16)(at[0] | (at[1] << 8)); }
s16 get_s16(const u8 *at) { return (s16)get_u16(at); }
void put_s16(u8 *at, s16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)((u16)value >> 8);
}

// After a period change: the shortest period among registered timers; a
// change of it restarts the phase of every timer.
void recompute_shortest_period(void)
{
    u32 shortest = 0xFFFFFFFFu;
    for (int i = 0; i < AIL_TIMERS_COUNT; i++) {
        // A timer that is registered but not running still counts toward the shortest period.
        if (timer_status[i] != AIL_TIMER_FREE && timer_cb_periods[i] < shortest)
            shortest = timer_cb_periods[i];
    }
    // Leaving here keeps the phase of the other timers when the shortest period did not move.
    if (shortest == AIL_PIT_period)
        return;
    AIL_PIT_period = shortest;
    // Converts microseconds to timer chip ticks of 0.838 us: 5000 us gives 50000000 / 8380 = 5966.
    // The limit on the period also keeps the product within 32 bits.
    AIL_PIT_divisor = (shortest > AIL_PIT_PERIOD_MAX) ? 0 : shortest * 10000u / 8380u;
    for (int i = 0; i < AIL_TIMERS_COUNT; i++)
        timer_cb_elapsed_times[i] = 0;
}

// The timer callback of a driver with a service rate; the descriptor is the user pointer set by
// the installation.
void AIL_driver_server(void *descriptor)
{
    if (driver_server_busy)
        return;
    driver_server_busy = 1;
    AIL_call_driver((AilDriver *)descriptor, DRV_SERVE, nullptr, nullptr);
    driver_server_busy = 0;
}

// The image came from the low arena and the descriptor from the allocator hook, so each goes back
// to its own. The image goes first because its pointer is stored in the descriptor.
void free_driver_memory(AilDriver *drvr)
{
    if (drvr->Image != nullptr)
        AIL_MEM_free_DOS(drvr->Image);
    MEM_free(drvr);
}

// Copies a word of an .INI line into dst (at most cap - 1 characters).
const char *ini_word(const char *p, char *dst, size_t cap)
{
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        // Characters beyond the capacity are dropped but still stepped over, so the returned
        // pointer stands behind the whole word and the next call reads the next word.
        if (n + 1 < cap)
            dst[n++] = *p;
        p++;
    }
    dst[n] = '\0';
    return p;
}

} // namespace

void AIL_set_ms_clock(AilClockFunc clock)
{
    ms_clock = (clock != nullptr) ? clock : wall_clock_us;
    // Two clocks need not share an origin, so the old start value cannot be kept.
    tmcount_started = false;
}

u32 AIL_ms_count(void)
{
    s64 now = ms_clock();
    if (!tmcount_started) {
        tmcount_start = now;
        tmcount_started = true;
    }
    // The count wraps after about 49.7 days. Callers subtract two counts as u32, which still gives
    // the right difference across the wrap.
    return (u32)((now - tmcount_start) / 1000);
}

// --- Start-up, preferences, errors

s32 AIL2OAL_API_startup(void)
{
    for (u32 i = 0; i < AIL_PREFERENCES_COUNT; i++)
        AIL_set_preference(i, preference_defaults[i]);
    // The slots are emptied without uninstalling anything, so drivers of an earlier start must
    // have been shut down before.
    for (int i = 0; i < AIL_DRIVERS_COUNT; i++)
        AIL_driver[i] = nullptr;
    AIL_error[0] = '\0';
    AIL_lock_count = 0;
    AIL_bkgnd_flag = 0;
    AIL_PIT_period = 0xFFFFFFFFu;
    AIL_ISR_IRQ = -1;
    // A started interface credits its first service afresh.
    lastapitimerms = 0;
    for (int i = 0; i < AIL_TIMERS_COUNT; i++) {
        timer_status[i] = AIL_TIMER_FREE;
        timer_cb_elapsed_times[i] = 0;
        timer_cb_periods[i] = 0;
        timer_trigger[i] = 0;
    }
    s32 opened = OPENAL_startup();
    // The timers are served from the event pump whatever OpenAL gave.
    sound_fake_timer_initialize();
    return opened;
}

void AIL2OAL_API_shutdown(void)
{
    // Drivers go from the last slot to the first, and before OpenAL closes, because a destructor
    // such as XMI_destroy_MDI_driver still frees OpenAL sources and buffers.
    for (int i = AIL_DRIVERS_COUNT - 1; i >= 0; i--) {
        if (AIL_driver[i] != nullptr)
            AIL_uninstall_driver(AIL_driver[i]);
    }
    AIL_release_all_timers();
    AIL_PIT_divisor = 0;
    OPENAL_shutdown();
}

s32 AIL2OAL_API_set_preference(u32 number, s32 value)
{
    // The number is unsigned, so a negative one fails here too. The 0 returned can equally be a
    // genuine old value.
    if (number >= AIL_PREFERENCES_COUNT)
        return 0;
    s32 old = AIL_preference[number];
    AIL_preference[number] = value;
    return old;
}

void AIL2OAL_API_set_error(const char *text)
{
    if (text == nullptr)
        text = "";
    // The text goes through "%s", so percent signs in it stay literal, and a text too long for the
    // buffer is cut.
    snprintf(AIL_error, sizeof(AIL_error), "%s", text);
}

void AIL_set_error_fmt(const char *format, ...)
{
    // Formatting goes to a local buffer first, so the arguments may themselves point into
    // AIL_error.
    char text[AIL_ERROR_TEXT_LEN];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    AIL_set_error(text);
}

// Gives the live buffer and not a copy: the next error overwrites what the caller holds.
char *AIL_API_last_error(void) { return AIL_error; }

// --- Memory

AILMEMALLOCCB AIL_MEM_use_malloc(AILMEMALLOCCB fn)
{
    // The former hook is returned, the default one included, so a caller can put it back later.
    AILMEMALLOCCB old = MEM_alloc;
    MEM_alloc = (fn != nullptr) ? fn : default_alloc;
    return old;
}

AILMEMFREECB AIL_MEM_use_free(AILMEMFREECB fn)
{
    AILMEMFREECB old = MEM_free;
    MEM_free = (fn != nullptr) ? fn : default_free;
    return old;
}

void *AIL_MEM_alloc_lock(u32 size) { return MEM_alloc(size); }

// Returns 1 when a block was handed to the hook and 0 for null. The size plays no part, since the
// hook takes the pointer alone.
s32 AIL_MEM_free_lock(void *pointer, u32 size)
{
    (void)size;
    if (pointer == nullptr)
        return 0;
    MEM_free(pointer);
    return 1;
}

s32 AIL_MEM_alloc_DOS(u32 paragraphs, void **pointer, u32 *real_address, u32 *selector)
{
    // The limit is tested in paragraphs, before the multiplication by 16 could wrap.
    if (paragraphs == 0 || paragraphs > LQ_MEMORY_LOW_SIZE / 16)
        return 0;
    u8 *p = (u8 *)LqMemoryAllocLow(paragraphs * 16);
    if (p == nullptr)
        return 0;
    // The real-mode address is the block's paragraph within the low arena.
    u32 offset = 0;
    // The block table ends at the first entry without a pointer. If no low block holds p, the
    // offset stays 0.
    for (int i = 0; i < LQ_MEMORY_BLOCKS_COUNT && memory_blocks[i].Pointer != nullptr; i++) {
        const TqMemoryBlock &b = memory_blocks[i];
        if (b.LowFlag && p >= b.Pointer && p < b.Pointer + b.Size) {
            offset = (u32)(p - b.Pointer);
            break;
        }
    }
    *pointer = p;
    // The paragraph goes into the high word as a segment with offset 0: a block 0x230 bytes into
    // the arena gives 0x00230000.
    if (real_address != nullptr)
        *real_address = (offset / 16) << 16;
    if (selector != nullptr)
        *selector = AIL_SELECTOR;
    return 1;
}

void AIL_MEM_free_DOS(void *pointer)
{
    if (pointer != nullptr)
        LqMemoryFree(pointer);
}

s32 AIL_vmm_lock(void *pointer, u32 size)
{
    (void)pointer;
    (void)size;
    return 0;
}

s32 AIL_vmm_unlock(void *pointer, u32 size)
{
    (void)pointer;
    (void)size;
    return 0;
}

s32 AIL_VMM_lock_range(void *first, void *last)
{
    (void)first;
    (void)last;
    return 0;
}

s32 AIL_VMM_unlock_range(void *first, void *last)
{
    (void)first;
    (void)last;
    return 0;
}

// --- Drivers

u8 *AIL_build_driver_image(const char *kind)
{
    u8 *image = (u8 *)MEM_alloc(AIL_DRV_IMAGE_SIZE);
    if (image == nullptr)
        return nullptr;
    memset(image, 0, AIL_DRV_IMAGE_SIZE);
    memcpy(image + AIL_DRV_HDR_TAG, "AIL3", 4);
    // Tag and kind together spell "AIL3DIG" or "AIL3MDI", which the installation compares. Three
    // bytes of kind are copied, without its terminator.
    memcpy(image + AIL_DRV_HDR_TAG + 4, kind, 3);
    return image;
}

AilDriver *AIL_install_built_driver(const char *kind)
{
    u8 *image = AIL_build_driver_image(kind);
    if (image == nullptr) {
        AIL_set_error("Driver file not found.");
        return nullptr;
    }
    AilDriver *drvr = AIL_install_driver(image, AIL_DRV_IMAGE_SIZE);
    // The installation works on its own copy, so the built image is freed whether it succeeded or
    // not.
    AIL_MEM_free_lock(image, AIL_DRV_IMAGE_SIZE);
    return drvr;
}

AilDriver *AIL2OAL_API_install_driver(const u8 *image, u32 size)
{
    AilDriver *drvr = (AilDriver *)MEM_alloc(sizeof(AilDriver));
    if (drvr == nullptr) {
        AIL_set_error("Cannot alloc driver descriptor.");
        return nullptr;
    }
    memset(drvr, 0, sizeof(*drvr));
    void *copy = nullptr;
    // The size is rounded up to paragraphs, 100 bytes to 7, and a size that would wrap in the
    // rounding is refused first. An empty image needs 0 paragraphs, which the allocator refuses.
    if (image == nullptr || size > 0xFFFFFFFFu - 15
        || !AIL_MEM_alloc_DOS((size + 15) / 16, &copy, &drvr->RealAddress, &drvr->Selector)) {
        AIL_set_error("Out of DOS memory.");
        // No image belongs to the descriptor yet, so it alone is freed; the later failures use
        // free_driver_memory.
        MEM_free(drvr);
        return nullptr;
    }
    drvr->Image = (u8 *)copy;
    drvr->ImageSize = size;
    drvr->Header = drvr->Image;
    memcpy(drvr->Image, image, size);
    // The header fields are read and written: a shorter image is no driver.
    if (size >= AIL_DRV_IMAGE_SIZE && strncasecmp((const char *)image, "AIL3DIG", 7) == 0)
        drvr->Type = AIL_DRV_DIGITAL;
    else if (size >= AIL_DRV_IMAGE_SIZE && strncasecmp((const char *)image, "AIL3MDI", 7) == 0)
        drvr->Type = AIL_DRV_XMIDI;
    else {
        AIL_set_error("Invalid driver type.");
        free_driver_memory(drvr);
        return nullptr;
    }
    int slot = 0;
    while (slot < AIL_DRIVERS_COUNT && AIL_driver[slot] != nullptr)
        slot++;
    if (slot == AIL_DRIVERS_COUNT) {
        AIL_set_error("Out of driver handles.");
        free_driver_memory(drvr);
        return nullptr;
    }
    AIL_driver[slot] = drvr;
    // Slot and busy flag are written into the copied header; the caller's image stays as it was.
    put_s16(drvr->Header + AIL_DRV_HDR_SLOT, (s16)slot);
    put_s16(drvr->Header + AIL_DRV_HDR_BUSY, 0);
    drvr->Initialized = 0;
    drvr->InterruptHandle = -1;
    // Real-mode vector 102: saved (there is none) and set (no effect).
    void *vect = AIL_get_real_vect(AIL_REAL_VECTOR);
    memset(drvr->Header + AIL_DRV_HDR_SAVED_VECT, 0, 4);
    AIL_set_real_vect(AIL_REAL_VECTOR, vect);
    drvr->Destructor = nullptr;
    drvr->DestructorArg = nullptr;
    AIL_call_driver(drvr, DRV_INIT, nullptr, nullptr);
    // Read after DRV_INIT has been called. A rate of 0 or less means no service timer, and the -1
    // kept for it is what the uninstall tests.
    s16 rate = get_s16(drvr->Header + AIL_DRV_HDR_SERVICE_RATE);
    if (rate <= 0) {
        drvr->ServiceTimer = -1;
        return drvr;
    }
    drvr->ServiceTimer = AIL_register_timer(AIL_driver_server);
    if (drvr->ServiceTimer == -1) {
        AIL_set_error("Out of timer handles.");
        // The slot is emptied before the memory goes, or the shut-down would uninstall a freed
        // descriptor.
        AIL_driver[slot] = nullptr;
        free_driver_memory(drvr);
        return nullptr;
    }
    // The user pointer must be in place before the timer starts, since AIL_driver_server takes it
    // as the descriptor.
    AIL_set_timer_user(drvr->ServiceTimer, drvr);
    AIL_set_timer_frequency(drvr->ServiceTimer, (u32)rate);
    AIL_start_timer(drvr->ServiceTimer);
    return drvr;
}

void AIL2OAL_API_uninstall_driver(AilDriver *drvr)
{
    if (drvr == nullptr)
        return;
    // The destructor runs first, while the descriptor, its image and its slot still exist for it
    // to use.
    if (drvr->Destructor != nullptr)
        drvr->Destructor(drvr->DestructorArg);
    if (drvr->ServiceTimer != -1)
        AIL_release_timer_handle(drvr->ServiceTimer);
    if (drvr->Initialized) {
        drvr->Initialized = 0;
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
    }
    AIL_set_real_vect(AIL_REAL_VECTOR, nullptr);
    for (int i = 0; i < AIL_DRIVERS_COUNT; i++) {
        if (AIL_driver[i] == drvr)
            AIL_driver[i] = nullptr;
    }
    free_driver_memory(drvr);
}

// Answers the function numbers here; no code of the driver image is run. Results come back through
// the return value or through out, and unlisted functions give 0.
s32 AIL2OAL_API_call_driver(AilDriver *driver, s32 function, u16 *in, u16 *out)
{
    (void)driver;
    switch (function) {
    case DRV_DETECT_DEVICE:
        return 1;
    case MDI_INIT_INS_MGR:
    case MDI_INIT_INS_MGR_2:
        // The XMIDI driver's constructor requires this 1 and fails without it.
        if (out != nullptr)
            out[0] = 1;
        return 0;
    case MDI_SOUNDFONT_SERVICE:
        // The caller's arrays must hold at least three words for in and five for out.
        if (in != nullptr && out != nullptr && in[2] == 16) {
            out[3] = 8;
            out[4] = 0;
            out[0] = 0;
        }
        return 0;
    default:
        return 0;
    }
}

// All drivers get a pointer to the same static environment, so a write through it changes the
// default for each of them.
AilIoEnvironment *AIL2OAL_API_get_IO_environment(AilDriver *driver)
{
    (void)driver;
    return &default_io_environment;
}

void AIL2OAL_API_restore_USE16_ISR(s32 irq)
{
    if (irq != -1 && irq == AIL_ISR_IRQ)
        AIL_ISR_IRQ = -1;
}

s32 AIL_detect_driver(AilDriver *drvr, const AilIoEnvironment *environment)
{
    // Filling with 0xFF makes the 16-bit fields -1, which remains when no environment answers.
    memset(&AIL_last_IO_attempt, 0xFF, sizeof(AIL_last_IO_attempt));
    // The caller's environment is tried before the default one. With null given, the default is
    // the one try.
    const AilIoEnvironment *tries[2] = {environment, AIL_get_IO_environment(drvr)};
    // The images built here list no default environments of their own
    // (the count at byte 16 is 0), so the header list adds no tries.
    for (const AilIoEnvironment *env : tries) {
        if (env == nullptr)
            continue;
        AilIoEnvironment e = *env;
        memcpy(drvr->Header + AIL_DRV_HDR_IO_ENV, &e, sizeof(e));
        if (AIL_call_driver(drvr, DRV_DETECT_DEVICE, nullptr, nullptr) != 0) {
            AIL_last_IO_attempt = e;
            return 1;
        }
    }
    return 0;
}

// --- The .INI reader

s32 AIL2OAL_API_read_INI(AilIniRecord *record, const char *name)
{
    if (record == nullptr || name == nullptr)
        return 0;
    memset(record, 0, sizeof(*record));
    // The port, interrupt and DMA fields start at -1, so a key absent from the file can be told
    // from a 0.
    memset(&record->IO, 0xFF, sizeof(record->IO));
    FILE *fp = fopen(name, "rt");
    if (fp == nullptr)
        return 0;
    char line[80];
    while (fgets(line, sizeof(line), fp) != nullptr) {
        // Strips the line end and trailing blanks, so "IRQ 7" followed by CR LF leaves the value
        // "7"; the length test stops at an empty line.
        size_t n = strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
            line[--n] = '\0';
        char key[80];
        char value[80];
        const char *p = ini_word(line, key, sizeof(key));
        ini_word(p, value, sizeof(value));
        if (key[0] == ';' || value[0] == '\0')
            continue;
        // Keys match in any letter case, and a repeated key overwrites the earlier value. IO_ADDR
        // is read as hexadecimal, so 220 becomes 0x220, while the other numbers are decimal.
        if (strcasecmp(key, "DRIVER") == 0)
            snprintf(record->driver_name, sizeof(record->driver_name), "%s", value);
        else if (strcasecmp(key, "DEVICE") == 0)
            snprintf(record->device_name, sizeof(record->device_name), "%s", value);
        else if (strcasecmp(key, "IO_ADDR") == 0)
            record->IO.IO = (s16)strtol(value, nullptr, 16);
        else if (strcasecmp(key, "IRQ") == 0)
            record->IO.IRQ = (s16)strtol(value, nullptr, 10);
        else if (strcasecmp(key, "DMA_8_bit") == 0)
            record->IO.DMA_8_bit = (s16)strtol(value, nullptr, 10);
        else if (strcasecmp(key, "DMA_16_bit") == 0)
            record->IO.DMA_16_bit = (s16)strtol(value, nullptr, 10);
    }
    fclose(fp);
    // Both names are required; the numeric keys may be missing and the record is still accepted.
    if (record->driver_name[0] == '\0' || record->device_name[0] == '\0') {
        AIL_set_error("Corrupted .INI file.");
        return 0;
    }
    return 1;
}

// --- Timers

HTIMER AIL2OAL_API_register_timer(AILTIMERCB callback)
{
    AIL_lock();
    HTIMER found = -1;
    for (int i = 0; i < AIL_TIMERS_COUNT; i++) {
        if (timer_status[i] == AIL_TIMER_FREE) {
            timer_status[i] = AIL_TIMER_REGISTERED;
            // Period, elapsed time and user pointer are not reset here, so a caller sets its own
            // before starting the timer.
            timer_callback[i] = callback;
            found = i;
            break;
        }
    }
    AIL_unlock();
    return found;
}

void AIL2OAL_API_release_timer_handle(HTIMER timer)
{
    // Only the status changes. A callback may release its own timer, because the service loop
    // looks at the status again after each call.
    if (timer_valid(timer))
        timer_status[timer] = AIL_TIMER_FREE;
}

void *AIL2OAL_API_set_timer_user(HTIMER timer, void *value)
{
    if (!timer_valid(timer))
        return nullptr;
    void *old = timer_user[timer];
    timer_user[timer] = value;
    return old;
}

void AIL2OAL_API_set_timer_period(HTIMER timer, u32 microseconds)
{
    if (!timer_valid(timer))
        return;
    AIL_lock();
    timer_cb_periods[timer] = microseconds;
    // A new period starts from zero elapsed time, even when the shortest period, and so the phase
    // of the other timers, stays the same.
    timer_cb_elapsed_times[timer] = 0;
    recompute_shortest_period();
    AIL_unlock();
}

void AIL2OAL_API_set_timer_frequency(HTIMER timer, u32 hertz)
{
    if (!timer_valid(timer) || hertz == 0)
        return;
    // The division drops the fraction: 120 Hz becomes 8333 us.
    AIL_set_timer_period(timer, 1000000u / hertz);
}

void AIL2OAL_API_start_timer(HTIMER timer)
{
    if (!timer_valid(timer))
        return;
    AIL_lock();
    // Free and running timers are left alone. The elapsed time is kept, so a stopped timer goes on
    // from where it was.
    if (timer_status[timer] == AIL_TIMER_REGISTERED)
        timer_status[timer] = AIL_TIMER_RUNNING;
    AIL_unlock();
}

void AIL2OAL_API_stop_timer(HTIMER timer)
{
    if (!timer_valid(timer))
        return;
    AIL_lock();
    // Calls already counted as due stay in timer_trigger and are made once the timer runs again.
    if (timer_status[timer] == AIL_TIMER_RUNNING)
        timer_status[timer] = AIL_TIMER_REGISTERED;
    AIL_unlock();
}

void AIL2OAL_API_start_all_timers(void)
{
    AIL_lock();
    // Walks all the slots; free ones stay free through the status test in AIL_start_timer.
    for (HTIMER i = 0; i < AIL_TIMERS_COUNT; i++)
        AIL_start_timer(i);
    AIL_unlock();
}

void AIL2OAL_API_release_all_timers(void)
{
    AIL_lock();
    for (HTIMER i = 0; i < AIL_TIMERS_COUNT; i++)
        AIL_release_timer_handle(i);
    AIL_unlock();
}

u32 AIL2OAL_API_interrupt_divisor(void) { return AIL_PIT_divisor; }

s32 AIL_lock(void) { return ++AIL_lock_count; }

s32 AIL_unlock(void) { return --AIL_lock_count; }

s32 AIL2OAL_API_background(void) { return AIL_bkgnd_flag; }

void AIL2OAL_API_delay(s32 ticks)
{
    if (AIL_bkgnd_flag != 0 || ticks <= 0)
        return;
    u32 start = AIL_ms_count();
    // One tick is 16 ms, so 3 ticks wait 48 ms.
    u32 wait = (u32)ticks * AIL_DELAY_TICK_MS;
    // The time passed is measured again after each sleep, since nanosleep can return early on a
    // signal.
    for (u32 passed; (passed = AIL_ms_count() - start) < wait;) {
        // On the wall clock the rest of the wait is slept rather than
        // spun: nothing is served during the wait either way, and the
        // processor is left to the rest of the machine. A clock put in
        // place by AIL_set_ms_clock is polled.
        if (ms_clock == wall_clock_us) {
            // With 5 of 48 ms gone, 43 ms remain: 0 seconds and 43000000 ns.
            const u32 rest = wait - passed;
            struct timespec ts = {(time_t)(rest / 1000), (long)(rest % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
        }
    }
}

void AIL_API_timer(void)
{
    u32 now = AIL_ms_count();
    // Raised even when nothing will be served, to pair with the decrement at the end.
    AIL_bkgnd_flag += 1;
    if (AIL_lock_count == 0 && AIL_bkgnd_flag <= 1) {
        s64 credit;
        if (lastapitimerms == 0) {
            // One shortest period; none when no timer had a period.
            credit = (AIL_PIT_period == 0xFFFFFFFFu) ? 0 : (s64)AIL_PIT_period;
        } else {
            // A service skipped by the lock does not store its time, so the locked stretch is
            // credited later, up to the cap.
            u32 delta = now - lastapitimerms;
            if (delta > AIL_CREDIT_CAP_MS)
                delta = AIL_CREDIT_CAP_MS;
            credit = (s64)delta * 1000;
        }
        // Stored before the callbacks run, so the time they take counts toward the next service.
        lastapitimerms = now;
        for (int i = 0; i < AIL_TIMERS_COUNT; i++) {
            if (timer_status[i] != AIL_TIMER_RUNNING)
                continue;
            // A period above 0x7FFFFFFF turns negative here and is treated as never due.
            s32 period = (s32)timer_cb_periods[i];
            // A timer without a positive period is never due.
            if (period > 0) {
                s64 elapsed = (s64)timer_cb_elapsed_times[i] + credit;
                if (elapsed >= period) {
                    // With 3000 us elapsed, a credit of 16000 and a period of 8333, the sum 19000
                    // makes 2 calls due and leaves 2334 for the next service.
                    s64 calls = elapsed / period;
                    elapsed -= calls * period;
                    s64 pending = (s64)timer_trigger[i] + calls;
                    timer_trigger[i] = (pending > 0x7FFFFFFF) ? 0x7FFFFFFF : (s32)pending;
                }
                timer_cb_elapsed_times[i] = (s32)elapsed;
            }
            // Due calls of a timer without a callback are dropped, or the loop below would call
            // through null.
            if (timer_callback[i] == nullptr)
                timer_trigger[i] = 0;
            while (timer_trigger[i] > 0) {
                // Counted down before the call, so a call under way is no longer pending if the
                // callback stops its timer.
                timer_trigger[i] -= 1;
                timer_callback[i](timer_user[i]);
                if (timer_status[i] != AIL_TIMER_RUNNING)
                    break;
            }
        }
    }
    AIL_bkgnd_flag -= 1;
}
