// The digital driver's installation and the sample handles' calls.
#include "mssdig.h"

#include "ailss.h"
#include "drv_oal.h"
#include "msssys.h"

namespace {

constexpr s32 DEFAULT_PLAYBACK_RATE = 11025;
constexpr s32 NO_PAN_MONO = 0;
constexpr u32 PROCESSOR_STAGE_SAMPLE = 4;

// A handle without a driver is treated like a null one: setters ignore it and getters return 0.
bool active(const SNDSAMPLE *s) { return s != nullptr && s->driver != nullptr; }

} // namespace

// --- Driver

DigDriver *AIL2OAL_API_install_DIG_driver_file(const char *name, AilIoEnvironment *environment)
{
    // The name only names the image built here; no file is opened.
    (void)name;
    AilDriver *drvr = AIL_install_built_driver("DIG");
    if (drvr == nullptr)
        return nullptr;
    DigDriver *dig = SS_construct_DIG_driver(drvr, environment);
    // The digital driver is built on top of drvr, so if that fails drvr has to be removed here.
    if (dig == nullptr)
        AIL_uninstall_driver(drvr);
    return dig;
}

// No INI file is read: the name is fixed and the environment all zero. Returns 0 on success and 2
// on failure, when *driver is set to null.
s32 AIL2OAL_API_install_DIG_INI(DigDriver **driver)
{
    AilIoEnvironment env = {};
    DigDriver *dig = AIL_install_DIG_driver_file("sb16.dig", &env);
    if (driver != nullptr)
        *driver = dig;
    return (dig != nullptr) ? 0 : 2;
}

void AIL2OAL_API_uninstall_DIG_driver(DigDriver *driver)
{
    if (driver != nullptr)
        AIL_uninstall_driver(driver->drvr);
}

s32 AIL2OAL_API_digital_master_volume(DigDriver *driver)
{
    return (driver != nullptr) ? driver->master_volume : 0;
}

void AIL2OAL_API_set_digital_master_volume(DigDriver *driver, s32 volume)
{
    if (driver != nullptr)
        driver->master_volume = volume;
}

// Bytes of one frame of a sample format; an unknown format counts as 8.
static s32 nibbles_per_sample(s32 format)
{
    switch (format) {
    case DIG_F_MONO_8:
        return 1;
    case DIG_F_MONO_16:
    case DIG_F_STEREO_8:
        return 2;
    case DIG_F_STEREO_16:
        return 4;
    default:
        return 8;
    }
}

// Works out how many source bytes fill one half buffer of output. For 16-bit mono at 11025 into
// 16-bit stereo at 22050 with a half buffer of 4096: 2 * 4096 / 4 = 2048, halved by the rates to
// 1024, plus 20 for a tolerance of 655 makes 1044, rounded up to 1280.
s32 AIL2OAL_API_minimum_sample_buffer_size(DigDriver *driver, s32 rate, s32 format)
{
    if (driver == nullptr || rate <= 0 || driver->DMA_rate <= 0)
        return 0;
    const s64 b = nibbles_per_sample(format);
    s64 out_frame = (s64)driver->channels_per_sample * driver->bytes_per_channel;
    s64 n = (s64)rate * (b * driver->half_buffer_size / out_frame) / driver->DMA_rate;
    n += n * AIL_preference[DIG_RESAMPLING_TOLERANCE] / 32768;
    s64 out = driver->DMA_rate;
    // Rates equal to the output rate, or a half or a quarter of it, go without the extra 4 bytes.
    if (rate != out && (s64)rate * 2 != out && (s64)rate * 4 != out)
        n += 4;
    n = (n + 255) / 256 * 256;
    // The largest multiple of 256 that fits a signed 32-bit result.
    return (n > 0x7FFFFF00) ? 0x7FFFFF00 : (s32)n;
}

// --- Handles

SNDSAMPLE *AIL2OAL_API_allocate_sample_handle(DigDriver *driver)
{
    if (driver == nullptr)
        return nullptr;
    // Search and initialisation share one lock: AIL_init_sample moves the status off SMP_FREE, and
    // until then a second caller could pick the same handle.
    AIL_lock();
    SNDSAMPLE *found = nullptr;
    for (s32 i = 0; i < driver->n_samples; i++) {
        if (driver->samples[i].status == SMP_FREE) {
            found = &driver->samples[i];
            break;
        }
    }
    if (found != nullptr)
        AIL_init_sample(found);
    else
        AIL_set_error("Out of sample handles.");
    AIL_unlock();
    return found;
}

void AIL2OAL_API_release_sample_handle(SNDSAMPLE *s)
{
    if (!active(s))
        return;
    // Makes the handle available to the next allocation; the EOS callback is not called.
    s->status = SMP_FREE;
    AIL_set_sample_processor(s, PROCESSOR_STAGE_SAMPLE, 0);
}

// Puts a handle back to its defaults, dropping buffers and callback. It ends as SMP_DONE, so the
// handle counts as taken but idle.
void AIL2OAL_API_init_sample(SNDSAMPLE *s)
{
    if (!active(s))
        return;
    AIL_set_sample_processor(s, PROCESSOR_STAGE_SAMPLE, 0);
    for (int i = 0; i < 2; i++) {
        s->start[i] = nullptr;
        s->len[i] = 0;
        s->pos[i] = 0;
    }
    s->done[0] = 0;
    s->done[1] = 1;
    s->current_buffer = 0;
    // Start value for AIL2OAL_API_sample_buffer_ready, meaning that no buffer has been asked for
    // yet.
    s->last_buffer = -2;
    s->loop_count = 1;
    s->format = DIG_F_MONO_8;
    s->flags = 0;
    s->volume = AIL_preference[DIG_DEFAULT_VOLUME];
    s->playback_rate = DEFAULT_PLAYBACK_RATE;
    s->pan = (s->driver->channels_per_sample == 2) ? CENTRE_PAN : NO_PAN_MONO;
    s->EOS = nullptr;
    s->status = SMP_DONE;
}

u32 AIL2OAL_API_sample_status(SNDSAMPLE *s) { return (s != nullptr) ? s->status : 0; }

// Processors are accepted and ignored, so there is no earlier one to return.
s32 AIL2OAL_API_set_sample_processor(SNDSAMPLE *s, u32 stage, s32 processor)
{
    (void)s;
    (void)stage;
    (void)processor;
    return 0;
}

// Keeps the pointer and makes no copy, so the data must stay in place while the sample plays. The
// second buffer is emptied, which leaves a single-buffer sample.
void AIL2OAL_API_set_sample_address(SNDSAMPLE *s, const void *data, u32 length)
{
    if (!active(s))
        return;
    s->start[0] = (const u8 *)data;
    s->len[0] = length;
    s->start[1] = nullptr;
    s->len[1] = 0;
}

void AIL2OAL_API_set_sample_type(SNDSAMPLE *s, s32 format, u32 flags)
{
    if (!active(s))
        return;
    s->format = format;
    s->flags = flags;
}

s32 AIL2OAL_API_sample_playback_rate(SNDSAMPLE *s) { return active(s) ? s->playback_rate : 0; }

void AIL2OAL_API_set_sample_playback_rate(SNDSAMPLE *s, s32 rate)
{
    // A rate of zero or less leaves the old one in force.
    if (active(s) && rate > 0)
        s->playback_rate = rate;
}

s32 AIL2OAL_API_sample_volume(SNDSAMPLE *s) { return active(s) ? s->volume : 0; }

void AIL2OAL_API_set_sample_volume(SNDSAMPLE *s, s32 volume)
{
    if (active(s))
        s->volume = volume;
}

s32 AIL2OAL_API_sample_pan(SNDSAMPLE *s) { return active(s) ? s->pan : 0; }

void AIL2OAL_API_set_sample_pan(SNDSAMPLE *s, s32 pan)
{
    if (active(s))
        s->pan = pan;
}

void AIL2OAL_API_set_sample_loop_count(SNDSAMPLE *s, s32 count)
{
    if (active(s))
        s->loop_count = count;
}

intptr_t AIL2OAL_API_sample_user_data(SNDSAMPLE *s, u32 index)
{
    if (!active(s) || index >= AIL_SAMPLE_USER_DATA_COUNT)
        return 0;
    return s->user_data[index];
}

void AIL2OAL_API_set_sample_user_data(SNDSAMPLE *s, u32 index, intptr_t value)
{
    if (!active(s) || index >= AIL_SAMPLE_USER_DATA_COUNT)
        return;
    s->user_data[index] = value;
}

// Returns the callback it replaces, so a caller can put that one back later.
AILSAMPLECB AIL2OAL_API_register_EOS_callback(SNDSAMPLE *s, AILSAMPLECB callback)
{
    if (!active(s))
        return nullptr;
    AILSAMPLECB old = s->EOS;
    s->EOS = callback;
    return old;
}

// Plays the current buffer from its beginning, whatever the position was. With an empty buffer the
// status stays unchanged.
void AIL2OAL_API_start_sample(SNDSAMPLE *s)
{
    if (!active(s) || s->status == SMP_FREE)
        return;
    s32 cur = s->current_buffer;
    if (s->start[cur] == nullptr || s->len[cur] == 0)
        return;
    s->pos[cur] = 0;
    s->status = SMP_PLAYING;
    SS_start_DIG_driver_playback(s->driver);
}

void AIL2OAL_API_end_sample(SNDSAMPLE *s)
{
    if (!active(s) || s->status == SMP_FREE || s->status == SMP_DONE)
        return;
    // Set before the callback runs, so a callback that ends the sample again returns at once
    // instead of recursing.
    s->status = SMP_DONE;
    OPENAL_stop_sample(s);
    if (s->EOS != nullptr)
        s->EOS(s);
}

// Pauses: the position is kept for AIL2OAL_API_resume_sample and no EOS callback is made, unlike
// AIL2OAL_API_end_sample.
void AIL2OAL_API_stop_sample(SNDSAMPLE *s)
{
    if (active(s) && s->status == SMP_PLAYING)
        s->status = SMP_STOPPED;
}

void AIL2OAL_API_resume_sample(SNDSAMPLE *s)
{
    if (!active(s) || s->status != SMP_STOPPED)
        return;
    s->status = SMP_PLAYING;
    SS_start_DIG_driver_playback(s->driver);
}

// Tells a streaming caller which buffer to fill next, or -1 for none. From a fresh handle it gives
// 0, then 1, then -1 while buffer 0 is current; once buffer 1 becomes current it gives 0 again.
s32 AIL2OAL_API_sample_buffer_ready(SNDSAMPLE *s)
{
    if (!active(s))
        return 0;
    if (s->last_buffer == -2) {
        // Undoes the mark set by AIL2OAL_API_init_sample, since the second buffer is now going to
        // be used.
        s->done[1] = 0;
        s->last_buffer = -1;
        return 0;
    }
    if (s->last_buffer == -1) {
        s->last_buffer = s->current_buffer;
        return 1;
    }
    if (s->last_buffer == s->current_buffer)
        return -1;
    s->last_buffer = s->current_buffer;
    // The buffer that is not current, 0 for 1 and 1 for 0.
    return s->current_buffer ^ 1;
}

void AIL2OAL_API_load_sample_buffer(SNDSAMPLE *s, u32 buffer, const void *data, u32 length)
{
    if (!active(s) || buffer > 1)
        return;
    // An empty buffer counts as done at once, which lets a caller mark the end of a stream with
    // length 0.
    s->done[buffer] = (length == 0);
    s->start[buffer] = (const u8 *)data;
    s->len[buffer] = length;
    s->pos[buffer] = 0;
    // The first buffer with data starts playback; later ones are queued while the sample is
    // playing.
    if (length != 0 && s->status != SMP_PLAYING) {
        s->status = SMP_PLAYING;
        SS_start_DIG_driver_playback(s->driver);
    }
}
