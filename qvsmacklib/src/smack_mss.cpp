// The movie decoder's sound and timer hooks over the sound library: each
// sound track streams from the decoder's ring through a double buffer of its
// own into an AIL sample handle, and the decoder's clock is the platform
// library's millisecond clock.
#include "smack_mss.h"

#include "ail.h"
#include "lqlog.h"
#include "lqtime.h"
#include "lqbase.h"
#include "msssys.h"

// Null until a driver is given or installed, and NO_DIG_DRIVER once an open has found none. Any
// other value is the driver that tracks take their sample handles from.
DigDriver *SmackMSSDigDriver = nullptr;
u32 MSSSpeed = 0;
u32 MSSTimerPeriod = 0;
// Setups not yet matched by a done call. The timer is registered on 0 to 1 and released on 1 to 0.
s32 sndinit = 0;
HTIMER msstimer = -1;
volatile s32 mss_i_count = 0;
// Head of the list of open tracks, newest first, linked through each track's next field.
SmackSndTrack *fss = nullptr;
s32 MSSLiteInit = 0;

namespace {

const s64 TIMER_START_WAIT_MS = 1000;

SNDSAMPLE *handle_of(SmackSndTrack *track) { return (SNDSAMPLE *)track->handle; }

} // namespace

s32 get_track_format(const SmackSndTrack *track)
{
    // The channel choice gives the 8-bit format and the 16-bit flag is or-ed in, so a stereo
    // 16-bit track carries both bits.
    return (track->stereo ? DIG_F_STEREO_8 : DIG_F_MONO_8) | (track->bits16 ? DIG_F_MONO_16 : 0);
}

void doinit(SmackSndTrack *track)
{
    // The handle is reset before the type, rate and volume are set, so that the reset cannot undo
    // them. A purge repeats the whole sequence.
    SNDSAMPLE *s = handle_of(track);
    AIL_init_sample(s);
    AIL_set_sample_type(s, get_track_format(track), track->bits16 ? 1u : 0u);
    AIL_set_sample_playback_rate(s, (s32)track->rate);
    AIL_set_sample_user_data(s, 0, (intptr_t)track);
    AIL_set_sample_volume(s, 127);
}

// A half that was never loaded, with position and length both 0, counts as done.
s32 bothdone(SNDSAMPLE *sample) { return sample->pos[0] >= sample->len[0] && sample->pos[1] >= sample->len[1]; }

void rm_smack_track(SmackSndTrack *track)
{
    // Walking the links rather than the tracks lets the head be unlinked like any other entry. A
    // track not in the list changes nothing.
    for (SmackSndTrack **at = &fss; *at; at = &(*at)->next) {
        if (*at == track) {
            *at = track->next;
            track->next = nullptr;
            return;
        }
    }
}

void mss_int(void *user)
{
    (void)user;
    mss_i_count = mss_i_count + 1;
}

// Sizes in 64 bits: a track's sound size and rate come from the file.
u64 smack_half_buffer_size(u32 sound_size, u32 minimum)
{
    // A sound size of 100000 gives 25000, which rounds up to 28672, or seven blocks of 4096. A
    // size of 0 gives 0, and the minimum then decides.
    u64 half = ((u64)sound_size / 4 + 4095) & ~(u64)4095;
    return half < minimum ? minimum : half;
}

// Without a driver the hooks install one of their own when asked to, shaped
// for this track; failing that the driver is marked missing (-1) and every
// track is refused from then on.
static DigDriver *const NO_DIG_DRIVER = (DigDriver *)-1;
static const char *const smack_driver_files[] = {"SB16.DIG", "SBPRO.DIG", "SBLASTER.DIG"};

s32 MSSLOWSOUNDOPEN(u32 flags, SmackSndTrack *track)
{
    // The preferences are set before the install they are meant to shape. With MSSLiteInit zero a
    // null driver goes straight to the missing mark, so the flag must be set before the first
    // open.
    if (SmackMSSDigDriver == nullptr && MSSLiteInit) {
        AIL_set_preference(DIG_USE_STEREO, ((flags & SMACK_STEREO_WANTED) || track->stereo) ? 1 : 0);
        AIL_set_preference(DIG_USE_16_BITS, track->bits16 ? 1 : 0);
        for (const char *name : smack_driver_files) {
            SmackMSSDigDriver = AIL_install_DIG_driver_file(name, nullptr);
            if (SmackMSSDigDriver != nullptr)
                break;
        }
    }
    if (SmackMSSDigDriver == nullptr)
        SmackMSSDigDriver = NO_DIG_DRIVER;
    if (SmackMSSDigDriver == NO_DIG_DRIVER)
        return 0;
    // Rounded up to a multiple of 4, for example 1001 to 1004, to match the check's loads of whole
    // 4-byte units. The 64-bit sum cannot overflow.
    s64 minimum = ((s64)AIL_minimum_sample_buffer_size(SmackMSSDigDriver, (s32)track->rate,
                                                       get_track_format(track)) + 3) & ~(s64)3;
    if (minimum < 0 || minimum > 0x40000000)
        return 0;
    u64 half = smack_half_buffer_size(track->sound_size, (u32)minimum);
    // Both halves must fit the decoder's memory; a track that does not fit is
    // dropped as a failed one is.
    if (2 * half > 0x7fffffff)
        return 0;
    u8 *buffer = (u8 *)RADMALLOC((s32)(2 * half));
    if (!buffer)
        return 0;
    AIL_vmm_lock(buffer, (u32)(2 * half));
    SNDSAMPLE *s = AIL_allocate_sample_handle(SmackMSSDigDriver);
    // No handle means undoing the lock and the allocation in reverse order. The track has not been
    // touched or listed yet.
    if (!s) {
        AIL_vmm_unlock(buffer, (u32)(2 * half));
        RADFREE(buffer);
        return 0;
    }
    track->handle = s;
    track->min_buffer = (u32)minimum;
    track->half_size = (u32)half;
    track->double_buffer = buffer;
    track->played_before = 0;
    track->loaded_since = 0;
    track->start_set = 0;
    doinit(track);
    track->next = fss;
    fss = track;
    return 1;
}

void MSSLOWSOUNDCHECK(void)
{
    for (SmackSndTrack *t = fss; t; t = t->next) {
        // A load waits for more than the driver's minimum. After the last delivery a short tail is
        // let through, as long as it holds at least one 4-byte unit.
        if (!(t->pending > t->min_buffer || (t->last_delivered && t->pending > 3)))
            continue;
        SNDSAMPLE *s = handle_of(t);
        s32 half = AIL_sample_buffer_ready(s);
        if (half < 0)
            continue;
        // At most one half is loaded per call, in multiples of 4: 10 pending bytes load 8 and
        // leave 2 pending.
        u32 amount = (t->pending < t->half_size ? t->pending : t->half_size) & ~3u;
        if (amount == 0)
            continue;
        u8 *dest = t->double_buffer + (half ? t->half_size : 0);
        t->ring_read = SMACKWRAPCOPY(amount, t->ring_end, t->ring_start, t->ring_read, dest);
        // Playback is starting, or has run dry. The bytes loaded so far are moved to played_before
        // and the clock restarts, so that a silent gap is not counted as sound played.
        if (!t->start_set || bothdone(s) || AIL_sample_status(s) == SMP_DONE) {
            t->start_time = SmackTimerRead();
            t->start_set = 1;
            t->played_before += t->loaded_since;
            t->loaded_since = 0;
        }
        AIL_load_sample_buffer(s, (u32)half, dest, amount);
        t->loaded_since += amount;
        t->pending -= amount;
    }
}

u32 MSSLOWSOUNDPLAYED(SmackSndTrack *track)
{
    // Feeding the sample first lets a run that has dried up be settled before the clock is read.
    MSSLOWSOUNDCHECK();
    if (!track->start_set)
        return track->played_before;
    s64 elapsed = (s64)SmackTimerRead() - track->start_time;
    if (elapsed < 0)
        elapsed = 0;
    u64 played = (u64)elapsed * track->bytes_per_sec / 1000;
    // Time alone could run past the data: 500 ms at 22050 bytes a second makes 11025, but with
    // 8192 bytes loaded the answer is 8192.
    if (played > track->loaded_since)
        played = track->loaded_since;
    return track->played_before + (u32)played;
}

void MSSLOWSOUNDPURGE(SmackSndTrack *track)
{
    // The handle, the double buffer and the list entry all stay, so the track can be fed again
    // without another open.
    AIL_end_sample(handle_of(track));
    track->played_before = 0;
    track->loaded_since = 0;
    track->start_set = 0;
    track->start_time = 0;
    doinit(track);
}

void MSSLOWSOUNDCLOSE(SmackSndTrack *track)
{
    // The handle is cleared during the close, so a second close returns here.
    if (!track || !track->handle)
        return;
    // The sample is ended and released before its double buffer is freed, because it plays from
    // that memory.
    AIL_end_sample(handle_of(track));
    AIL_release_sample_handle(handle_of(track));
    track->handle = nullptr;
    AIL_vmm_unlock(track->double_buffer, 2 * track->half_size);
    RADFREE(track->double_buffer);
    track->double_buffer = nullptr;
    rm_smack_track(track);
}

void MSSLOWSOUNDVOLPAN(u32 pan, u32 volume, SmackSndTrack *track)
{
    if (volume > 32768)
        volume = 32768;
    if (pan > 65535)
        pan = 65535;
    SNDSAMPLE *s = handle_of(track);
    // Scaled to tenths and rounded to 0..127: a volume of 16384 gives 635, then 64, and 32768
    // gives 127. The clamps above keep the products within 32 bits.
    AIL_set_sample_volume(s, (s32)((volume * 1270 / 32768 + 5) / 10));
    AIL_set_sample_pan(s, (s32)((pan * 1270 / 65536 + 5) / 10));
}

void MSSSMACKTIMERSETUP(void)
{
    // Only the first of nested setups registers the timer. The count rises even when registration
    // fails, so each setup still pairs with one done call.
    if (sndinit++ != 0)
        return;
    msstimer = AIL_register_timer(mss_int);
    if (msstimer < 0)
        return; // no timer: nothing to wait for
    AIL_set_timer_frequency(msstimer, MSSSpeed);
    AIL_start_timer(msstimer);
    // The timer service runs from the event pump; wait until it has ticked,
    // at most about a second.
    const s32 before = mss_i_count;
    const s64 until = LqTimerClock() + TIMER_START_WAIT_MS;
    while (mss_i_count == before && LqTimerClock() < until)
        LqWindowsControl();
}

s32 MSSSMACKTIMERREAD(void) { return (s32)LqTimerClock(); }

void MSSSMACKTIMERDONE(void)
{
    // A done call without a setup is ignored, and the count never goes below 0.
    if (sndinit <= 0 || --sndinit != 0)
        return;
    if (msstimer >= 0)
        AIL_release_timer_handle(msstimer);
    msstimer = -1;
}

s32 SMACKSOUNDUSEMSS(u32 rate, DigDriver *driver)
{
    // An installed read hook, including the one set below, makes the call fail before the driver
    // or the rate is changed.
    if (SmackTimerReadAddr)
        return 0;
    SmackMSSDigDriver = driver;
    // The floor of 200 also keeps a rate of 0 out of the division below. At 200 the period comes
    // to 5965.
    if (rate < 200)
        rate = 200;
    MSSSpeed = rate;
    LowSoundOpenAddr = MSSLOWSOUNDOPEN;
    LowSoundCloseAddr = MSSLOWSOUNDCLOSE;
    LowSoundPlayedAddr = MSSLOWSOUNDPLAYED;
    LowSoundPurgeAddr = MSSLOWSOUNDPURGE;
    LowSoundOffAddr = MSSLOWSOUNDPURGE;
    LowSoundCheckAddr = MSSLOWSOUNDCHECK;
    LowSoundVolPanAddr = MSSLOWSOUNDVOLPAN;
    LowSoundOnAddr = nullptr;
    SmackTimerSetupAddr = MSSSMACKTIMERSETUP;
    SmackTimerReadAddr = MSSSMACKTIMERREAD;
    SmackTimerDoneAddr = MSSSMACKTIMERDONE;
    MSSTimerPeriod = 1193181 / rate;
    return 1;
}
