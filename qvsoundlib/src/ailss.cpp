// The digital driver's construction, tear-down, playback switch and service.
#include "ailss.h"

#include <cstring>

#include "drv_oal.h"
#include "msssys.h"

namespace {

// Builds a digital driver around an emulated device, serves it from a timer and takes it down
// again. Construction fills a descriptor table, picks the output format from it and the
// preferences, then makes buffers, samples and sources, and registers SS_serve last. Each service
// moves the playing samples on, flips the half index in the DST block and stops playback after a
// run of quiet services. A failed construction step releases what the earlier ones made, so the
// caller gets either a running driver or null.
constexpr s32 EMULATED_RATE = 44100;
constexpr s32 EMULATED_HALF_BUFFER = 2048;
// Reaches hw_mode_flags through the descriptor table, where SS_serve tests it for
// DIG_DDT_F_SERVE_VOLUME.
constexpr u32 EMULATED_FLAGS = 0x10;
// Services in a row with nothing playing before playback stops.
constexpr s32 QUIET_SERVICES_MAX = 3;
constexpr s32 TEARDOWN_DELAY_TICKS = 10;

// Writes the low byte first whatever the machine's byte order: 44100 is 0xAC44 and is stored as 44
// AC. get_u16 reads it back the same way.
void put_u16(u8 *at, u16 v)
{
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}
void put_u32(u8 *at, u32 v)
{
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(v >> (8 * i));
}
u16 get_u16(const u8 *at) { return (u16)(at[0] | (at[1] << 8)); }
u32 get_u32(const u8 *at) { return (u32)at[0] | ((u32)at[1] << 8) | ((u32)at[2] << 16) | ((u32)at[3] << 24); }

// The emulated driver supports only 16-bit stereo at 44100 Hz, 2048-byte halves.
void fill_descriptor_table(u8 *ddt)
{
    // Clearing the whole table marks the other formats as unsupported, which choose_output depends
    // on.
    memset(ddt, 0, DIG_DDT_SIZE);
    ddt[DIG_DDT_FORMAT_SUPPORTED + DIG_F_STEREO_16] = 1;
    u8 *f = ddt + DIG_DDT_FORMAT_DATA + DIG_DDT_FORMAT_DATA_SIZE * DIG_F_STEREO_16;
    // Lowest, nominal and highest are the same, so whichever rate the preferences ask for,
    // choose_output ends at 44100.
    put_u16(f + DIG_DDT_RATE_LOWEST, EMULATED_RATE);
    put_u16(f + DIG_DDT_RATE_NOMINAL, EMULATED_RATE);
    put_u16(f + DIG_DDT_RATE_HIGHEST, EMULATED_RATE);
    put_u16(f + DIG_DDT_HALF_MIN, EMULATED_HALF_BUFFER);
    put_u16(f + DIG_DDT_HALF_MAX, EMULATED_HALF_BUFFER);
    put_u32(f + DIG_DDT_FLAGS, EMULATED_FLAGS);
}

// The half index lives as two bytes in the DST block, where current_buffer points.
s16 half_index(const DigDriver *dig) { return (s16)get_u16(dig->current_buffer); }

// The output format, rate and half-buffer size from the preferences.
void choose_output(DigDriver *dig)
{
    // Each row lists the formats from most to least wanted for one pair of preferences. Stereo
    // without 16 bits gives key 2 and the order 2, 3, 0, 1; keys outside 0 to 2 use the last row.
    static const s32 orders[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    s32 key = AIL_preference[DIG_USE_STEREO] * 2 | AIL_preference[DIG_USE_16_BITS];
    const s32 *order = (key >= 0 && key <= 2) ? orders[key] : orders[3];
    s32 format = order[0];
    // The first supported format wins. If none were supported, the first choice of the row would
    // stand.
    for (int i = 0; i < 4; i++) {
        if (dig->DDT[DIG_DDT_FORMAT_SUPPORTED + order[i]] != 0) {
            format = order[i];
            break;
        }
    }
    const u8 *f = dig->DDT + DIG_DDT_FORMAT_DATA + DIG_DDT_FORMAT_DATA_SIZE * format;
    s32 rates[3] = {get_u16(f + DIG_DDT_RATE_LOWEST), get_u16(f + DIG_DDT_RATE_NOMINAL),
                    get_u16(f + DIG_DDT_RATE_HIGHEST)};
    // Values 0 to 2 select the lowest, nominal or highest rate; any other value is taken as a
    // rate, and the nearest of the three is used.
    s32 choice = AIL_preference[DIG_HARDWARE_SAMPLE_RATE];
    s32 rate;
    if (choice >= 0 && choice <= 2) {
        rate = rates[choice];
    } else {
        rate = rates[0];
        s64 best = -1;
        for (int i = 0; i < 3; i++) {
            s64 d = (s64)rates[i] - choice;
            if (d < 0)
                d = -d;
            // With <= a tie goes to the later entry. A negative best marks that nothing has been
            // compared yet.
            if (best < 0 || d <= best) {
                best = d;
                rate = rates[i];
            }
        }
    }
    dig->hw_format = format;
    dig->DMA_rate = rate;
    dig->hw_mode_flags = get_u32(f + DIG_DDT_FLAGS);
    dig->channels_per_sample = (format == DIG_F_STEREO_8 || format == DIG_F_STEREO_16) ? 2 : 1;
    dig->bytes_per_channel = (format == DIG_F_MONO_16 || format == DIG_F_STEREO_16) ? 2 : 1;
    // Bytes that cover the wanted latency. At 44100 Hz, 16-bit stereo and a latency of 100, this
    // is 2 * 4410 * 2 = 17640.
    s64 target = (s64)dig->bytes_per_channel * ((s64)rate * AIL_preference[DIG_LATENCY] / 1000)
                 * dig->channels_per_sample;
    s64 limit = AIL_preference[DIG_DMA_RESERVE] / 2;
    s64 chosen = 8;
    s64 best = -1;
    // Tries the powers of two from 8 up to half the DMA reserve and keeps the nearest to the
    // target: 17640 gives 16384 if the reserve allows it. With a limit below 8 the loop does not
    // run and 8 stays.
    for (s64 p = 8; p <= limit; p *= 2) {
        s64 d = p - target;
        if (d < 0)
            d = -d;
        if (best < 0 || d <= best) {
            best = d;
            chosen = p;
        }
    }
    // The descriptor has the last word. Its minimum and maximum are both 2048, so 16384 becomes
    // 2048.
    s64 lo = get_u16(f + DIG_DDT_HALF_MIN);
    s64 hi = get_u16(f + DIG_DDT_HALF_MAX);
    if (chosen < lo)
        chosen = lo;
    if (chosen > hi)
        chosen = hi;
    dig->half_buffer_size = (s32)chosen;
}

// Frees what construction made; the pool buffers were made for `buffers` handles.
void undo_construction(DigDriver *dig, s32 buffers, bool sources)
{
    AilDriver *drvr = dig->drvr;
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached
    // to a source.
    if (sources)
        OPENAL_free_sources_for_samples(dig);
    if (buffers > 0)
        OPENAL_free_buffers(buffers);
    AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
    drvr->Initialized = 0;
    AIL_MEM_free_lock(dig->samples, 0);
    AIL_MEM_free_lock(dig->build_buffer, 0);
    AIL_MEM_free_lock(dig->DDT, DIG_DDT_SIZE);
    AIL_MEM_free_lock(dig->DST, DIG_DST_SIZE);
    AIL_MEM_free_lock(dig, sizeof(*dig));
}

} // namespace

// Returns null with nothing left allocated if a step fails. Up to the device detection the blocks
// are freed in place; after it undo_construction does the work, told how many pool buffers exist
// and whether there are sources.
DigDriver *SS_construct_DIG_driver(AilDriver *drvr, const AilIoEnvironment *environment)
{
    DigDriver *dig = (DigDriver *)AIL_MEM_alloc_lock(sizeof(DigDriver));
    if (dig == nullptr) {
        AIL_set_error("Cannot alloc mem for DIG driver.");
        return nullptr;
    }
    // The zeroed fields let undo_construction run before the samples and the build buffer have
    // been allocated.
    memset(dig, 0, sizeof(*dig));
    if (drvr == nullptr || drvr->Type != AIL_DRV_DIGITAL) {
        AIL_set_error(".DIG driver required.");
        AIL_MEM_free_lock(dig, sizeof(*dig));
        return nullptr;
    }
    dig->drvr = drvr;
    dig->DDT = (u8 *)AIL_MEM_alloc_lock(DIG_DDT_SIZE);
    dig->DST = (u8 *)AIL_MEM_alloc_lock(DIG_DST_SIZE);
    if (dig->DDT == nullptr || dig->DST == nullptr) {
        AIL_set_error("Cannot alloc mem for DIG driver.");
        AIL_MEM_free_lock(dig->DDT, DIG_DDT_SIZE);
        AIL_MEM_free_lock(dig->DST, DIG_DST_SIZE);
        AIL_MEM_free_lock(dig, sizeof(*dig));
        return nullptr;
    }
    fill_descriptor_table(dig->DDT);
    memset(dig->DST, 0, DIG_DST_SIZE);
    dig->current_buffer = dig->DST + DIG_DST_HALF_INDEX;
    // No half has been served yet; the served halves are 0 and 1.
    dig->last_buffer = -1;
    dig->playing = 0;
    dig->quiet = 0;
    dig->n_active_samples = 0;
    dig->master_volume = 127;
    dig->timer = -1;
    if (!AIL_detect_driver(drvr, environment)) {
        AIL_set_error("Digital sound hardware not found.");
        AIL_MEM_free_lock(dig->DDT, DIG_DDT_SIZE);
        AIL_MEM_free_lock(dig->DST, DIG_DST_SIZE);
        AIL_MEM_free_lock(dig, sizeof(*dig));
        return nullptr;
    }
    s32 handles = AIL_preference[DIG_MIXER_CHANNELS];
    // No pool buffers (no device, or too many handles): no handle could play.
    if (!OPENAL_create_buffers(handles)) {
        undo_construction(dig, 0, false);
        return nullptr;
    }
    choose_output(dig);
    AIL_call_driver(drvr, DRV_INIT_DEVICE, nullptr, nullptr);
    drvr->Initialized = 1;
    dig->DMA_seg = 0;
    dig->DMA_sel = 0;
    dig->DMA_buf = nullptr;
    dig->DMA[0] = dig->DMA_buf;
    dig->DMA[1] = nullptr;
    // Samples count each channel, frames count both together: 2048 bytes of 16-bit stereo are 1024
    // samples and 512 frames.
    dig->samples_per_buffer = dig->half_buffer_size / dig->bytes_per_channel;
    dig->frames_per_buffer = dig->half_buffer_size / (dig->bytes_per_channel * dig->channels_per_sample);
    // Four bytes for each sample, as the build buffer holds s32 values: 1024 samples need 4096
    // bytes.
    dig->build_size = dig->samples_per_buffer * 4;
    dig->build_buffer = (s32 *)AIL_MEM_alloc_lock((u32)dig->build_size);
    if (dig->build_buffer == nullptr) {
        AIL_set_error("Could not allocate build buffer.");
        undo_construction(dig, handles, false);
        return nullptr;
    }
    dig->n_samples = handles;
    // At least one element is requested, so a handle count of 0 does not ask for an empty block.
    dig->samples = (SNDSAMPLE *)AIL_MEM_alloc_lock((u32)(sizeof(SNDSAMPLE) * (size_t)(handles > 0 ? handles : 1)));
    if (dig->samples == nullptr) {
        AIL_set_error("Could not allocate SNDSAMPLE structures.");
        undo_construction(dig, handles, false);
        return nullptr;
    }
    memset(dig->samples, 0, sizeof(SNDSAMPLE) * (size_t)(handles > 0 ? handles : 1));
    for (s32 i = 0; i < handles; i++) {
        dig->samples[i].status = SMP_FREE;
        dig->samples[i].driver = dig;
    }
    if (!OPENAL_create_sources_for_samples(dig)) {
        // Not one handle got a source: nothing could play.
        if (handles == 0)
            AIL_set_error("alGenSources: No sample handles to make sources for");
        undo_construction(dig, handles, false);
        return nullptr;
    }
    // Pool buffers of the handles that got no source go again.
    if (dig->n_samples < handles)
        OPENAL_free_buffers(handles - dig->n_samples);
    dig->timer = AIL_register_timer(SS_serve);
    // From here n_samples, not handles, is the number of pool buffers left, so undoing uses it.
    if (dig->timer == -1) {
        AIL_set_error("Out of timer handles.");
        undo_construction(dig, dig->n_samples, true);
        return nullptr;
    }
    AIL_set_timer_user(dig->timer, dig);
    AIL_set_timer_frequency(dig->timer, (u32)AIL_preference[DIG_SERVICE_RATE]);
    AIL_start_timer(dig->timer);
    // Set only after the last step that can fail, so a failed construction never leaves the
    // AilDriver pointing at a freed DigDriver.
    drvr->Destructor = SS_destroy_DIG_driver;
    drvr->DestructorArg = dig;
    memset(dig->build_buffer, 0, (size_t)dig->build_size);
    return dig;
}

void SS_destroy_DIG_driver(void *driver)
{
    DigDriver *dig = (DigDriver *)driver;
    if (dig == nullptr)
        return;
    if (dig->playing) {
        SS_stop_DIG_driver_playback(dig);
        memset(dig->build_buffer, 0, (size_t)dig->build_size);
        AIL_delay(TEARDOWN_DELAY_TICKS);
    }
    // The timer goes before the samples, sources and memory that SS_serve walks through.
    AIL_release_timer_handle(dig->timer);
    for (s32 i = 0; i < dig->n_samples; i++) {
        if (dig->samples[i].status != SMP_FREE)
            AIL_release_sample_handle(&dig->samples[i]);
    }
    OPENAL_free_sources_for_samples(dig);
    OPENAL_free_buffers(dig->n_samples);
    // Cleared only if the AilDriver still refers to this DigDriver, so that its destructor is not
    // run again on freed memory.
    if (dig->drvr != nullptr && dig->drvr->DestructorArg == dig) {
        dig->drvr->Destructor = nullptr;
        dig->drvr->DestructorArg = nullptr;
    }
    AIL_MEM_free_lock(dig->samples, 0);
    AIL_MEM_free_lock(dig->build_buffer, 0);
    AIL_MEM_free_lock(dig->DDT, DIG_DDT_SIZE);
    AIL_MEM_free_lock(dig->DST, DIG_DST_SIZE);
    AIL_MEM_free_lock(dig, sizeof(*dig));
}

void SS_start_DIG_driver_playback(DigDriver *dig)
{
    // Starting twice sends the driver one call only; the stop function has the matching test.
    if (dig == nullptr || dig->playing)
        return;
    AIL_call_driver(dig->drvr, DIG_START_PLAYBACK, nullptr, nullptr);
    dig->playing = 1;
    // The quiet services that stop playback are counted from this start.
    dig->quiet = 0;
}

void SS_stop_DIG_driver_playback(DigDriver *dig)
{
    if (dig == nullptr || !dig->playing)
        return;
    AIL_call_driver(dig->drvr, DIG_STOP_PLAYBACK, nullptr, nullptr);
    dig->playing = 0;
}

// Timer callback that does one service. It returns at once if a service is already under way, and
// does no sample work while playback is stopped.
void SS_serve(void *driver)
{
    DigDriver *dig = (DigDriver *)driver;
    if (dig == nullptr || dig->service_busy)
        return;
    dig->service_busy = 1;
    u32 interrupts = 0;
    if (AIL_preference[DIG_SS_LOCK])
        interrupts = AIL_disable_interrupts();
    if (dig->playing) {
        s16 half = half_index(dig);
        dig->last_buffer = half;
        OPENAL_unqueue_finished_dig_samples(dig);
        s32 count = 0;
        for (s32 i = 0; i < dig->n_samples; i++) {
            SNDSAMPLE *s = &dig->samples[i];
            // The status is read after the finished buffers were unqueued and before the update,
            // so a sample counts as active in each service that still finds it playing.
            if (s->status != SMP_PLAYING)
                continue;
            count++;
            OPENAL_update_dig_sample(s);
        }
        dig->n_active_samples = count;
        // Switches between the two halves: 0 becomes 1 and 1 becomes 0.
        put_u16(dig->current_buffer, (u16)(half ^ 1));
        if (dig->hw_mode_flags & DIG_DDT_F_SERVE_VOLUME)
            AIL_call_driver(dig->drvr, DIG_SERVE_VOLUME, nullptr, nullptr);
        if (count != 0) {
            dig->quiet = 0;
        } else {
            // Counts quiet services in a row. After a start or an active service the third one
            // stops playback; a playing sample sets the count back to 0.
            dig->quiet += 1;
            if (dig->quiet >= QUIET_SERVICES_MAX)
                SS_stop_DIG_driver_playback(dig);
        }
    }
    if (AIL_preference[DIG_SS_LOCK])
        AIL_restore_interrupts(interrupts);
    dig->service_busy = 0;
}
