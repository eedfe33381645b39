// The XMIDI driver and its sequence handles. WildMidi renders a song's own
// events; channel messages sent through the interface only change the
// recorded channel state and reach the callbacks.
#include "mssxmidi.h"

#include <wildmidi_lib.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "drv_oal.h"
#include "lqfile.h"
#include "msssys.h"

namespace {

// WildMidi (0.4.3) frees the text of its last error when it shuts down but
// keeps the pointer, and frees it again at the next error: a start that fails
// after a closed driver freed it twice. The text is cleared first.
int wildmidi_shutdown(void)
{
    WildMidi_ClearError();
    return WildMidi_Shutdown();
}

}  // namespace

// The entries are positional and must follow the field order of XmiMidiApi. The shut-down entry is
// the wrapper above and not the library's own function.
const XmiMidiApi xmi_midi_library_api = {
    WildMidi_Init,     WildMidi_MasterVolume, WildMidi_OpenBuffer, WildMidi_SongSeek, WildMidi_FastSeek,
    WildMidi_GetOutput, WildMidi_Close,       WildMidi_GetError,   wildmidi_shutdown,
};
// The calls made while driving a song go through this writable copy, so they can be redirected,
// while the constant table keeps the library's functions for putting back.
XmiMidiApi xmi_midi_api = xmi_midi_library_api;

char GTL_prefix[XMI_GTL_PREFIX_LEN] = "SAMPLE";

namespace {

// A chunk opens with a 4-byte tag and a 4-byte big-endian length that does not count these 8
// bytes.
constexpr u32 XMI_CHUNK_HEADER = 8;
// A FORM or CAT chunk adds a 4-byte type, such as "XMID", behind the chunk header.
constexpr u32 XMI_FORM_HEADER = 12;
constexpr s32 XMI_WILDMIDI_OPTIONS = 2;  // enhanced resampling
constexpr s32 XMI_WILDMIDI_VOLUME = 100;
constexpr s32 XMI_DEFAULT_TIME_PER_BEAT = 8000000;

// Each byte is widened to u32 before its shift, so a top byte of 0x80 or more does not reach the
// sign bit of an int.
u32 be32(const u8 *p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3]; }

// The controller log entry of a controller number, or -1.
s32 log_entry_of(s32 controller)
{
    // Controllers not listed leave no trace in the log, so XMI_refresh_channel cannot send them
    // again.
    switch (controller) {
    case 110: return XLOG_C110;
    case 111: return XLOG_C111;
    case 112: return XLOG_C112;
    case 114: return XLOG_C114;
    case 115: return XLOG_C115;
    case 119: return XLOG_C119;
    case 1: return XLOG_C1;
    case 7: return XLOG_C7;
    case 10: return XLOG_C10;
    case 11: return XLOG_C11;
    case 64: return XLOG_C64;
    case 91: return XLOG_C91;
    case 93: return XLOG_C93;
    case 6: return XLOG_C6;
    default: return -1;
    }
}

// Takes 64 bits so that a volume product is limited before it is narrowed.
s32 clamp127(s64 v) { return (v < 0) ? 0 : (v > 127) ? 127 : (s32)v; }

// Brings back the one-to-one channel map, an empty controller log and the starting counters.
// Volume, tempo, loop count and callbacks are not touched; callers set those themselves.
void reset_sequence_state(SNDSEQUENCE *s)
{
    for (s32 i = 0; i < XMI_CHANNELS; i++)
        s->chan_map[i] = i;
    for (auto &row : s->shadow)
        for (s32 &v : row)
            v = -1;
    s->beat_count = 0;
    // Stands for a position before the first bar; AIL_sequence_position reports it as 0.
    s->measure_count = -1;
    s->beat_fraction = 0;
    s->time_fraction = 0;
    s->beats_per_measure = 4;
    s->time_per_beat = XMI_DEFAULT_TIME_PER_BEAT;
    s->service_count = 0;
}

void XMI_rewind_sequence(SNDSEQUENCE *s)
{
    reset_sequence_state(s);
    // Points behind the chunk header, at the first event byte.
    s->EVNT_ptr = (s->EVNT != nullptr) ? s->EVNT + XMI_CHUNK_HEADER : nullptr;
    // AIL_init_sequence rewinds before it opens the song, so the song can be null here.
    if (s->song != nullptr) {
        unsigned long pos = 0;
        xmi_midi_api.FastSeek(s->song, &pos);
    }
}

// Declared ahead because sending and refreshing lead into each other: controller 110 can release a
// channel, and the release refreshes the channel's earlier user.
void XMI_send_channel_voice_message(SNDSEQUENCE *s, s32 status, s32 data1, s32 data2);

// Sends the logged state again for each logical channel mapped to this physical one. The messages
// carry the logical number, because the send function applies the map itself.
void XMI_refresh_channel(SNDSEQUENCE *s, s32 physical)
{
    // The logged value of controller 6 goes out as controller 106, for which the send function
    // first sends 100, 101 and 38 with 0. Controller 110 is left out, so a refresh takes no
    // channel lock.
    static const struct {
        s32 Entry;
        s32 Controller;
    } controllers[] = {{XLOG_C111, 111}, {XLOG_C112, 112}, {XLOG_C1, 1},   {XLOG_C7, 7},   {XLOG_C10, 10},
                       {XLOG_C11, 11},   {XLOG_C64, 64},   {XLOG_C91, 91}, {XLOG_C93, 93}, {XLOG_C6, 106}};
    for (s32 l = 0; l < XMI_CHANNELS; l++) {
        if (s->chan_map[l] != physical)
            continue;
        if (s->shadow[XLOG_C114][l] != -1)
            XMI_send_channel_voice_message(s, 0xB0 | l, 114, s->shadow[XLOG_C114][l]);
        if (s->shadow[XLOG_PROGRAM][l] != -1)
            XMI_send_channel_voice_message(s, 0xC0 | l, s->shadow[XLOG_PROGRAM][l], 0);
        if (s->shadow[XLOG_PITCH_L][l] != -1)
            XMI_send_channel_voice_message(s, 0xE0 | l, s->shadow[XLOG_PITCH_L][l], s->shadow[XLOG_PITCH_H][l]);
        for (const auto &c : controllers) {
            if (s->shadow[c.Entry][l] != -1)
                XMI_send_channel_voice_message(s, 0xB0 | l, c.Controller, s->shadow[c.Entry][l]);
        }
    }
}

// The log keeps the unscaled controller 7 values, so each resend applies the current sequence and
// master volume afresh and the scalings do not pile up.
void XMI_update_volume(SNDSEQUENCE *s)
{
    for (s32 l = 0; l < XMI_CHANNELS; l++) {
        if (s->shadow[XLOG_C7][l] != -1)
            XMI_send_channel_voice_message(s, 0xB0 | l, 7, s->shadow[XLOG_C7][l]);
    }
}

// Picks the channel with the fewest sounding notes and locks it. The first pass passes over
// protected channels, the second accepts them. Channel 9, the percussion channel of General MIDI
// counted from 0, is left out.
s32 lock_channel(MdiDriver *mdi)
{
    s32 best = -1;
    for (int pass = 0; pass < 2 && best < 0; pass++) {
        s32 fewest = 0x7FFFFFFF;
        for (s32 ch = XMI_CHANNELS - 1; ch >= 0; ch--) {
            if (ch == 9 || mdi->lock[ch] == XMI_CHAN_LOCKED || (pass == 0 && mdi->lock[ch] == XMI_CHAN_PROTECTED))
                continue;
            // The search runs downward with a strict comparison, so among equal counts the highest
            // channel wins.
            if (mdi->notes[ch] < fewest) {
                fewest = mdi->notes[ch];
                best = ch;
            }
        }
    }
    if (best < 0)
        return 0;
    // The lock state and the user are put aside because release_channel has to restore both.
    mdi->saved_lock[best] = mdi->lock[best];
    mdi->lock[best] = XMI_CHAN_LOCKED;
    // No owner yet: a caller locking for a sequence enters it afterwards. Until then the messages
    // of all sequences on this channel are dropped.
    mdi->owner[best] = nullptr;
    mdi->saved_user[best] = mdi->user[best];
    // The result counts from 1, which leaves 0 to say that no channel could be locked.
    return best + 1;
}

void release_channel(MdiDriver *mdi, s32 channel)
{
    if (channel < 1 || channel > XMI_CHANNELS)
        return;
    s32 ch = channel - 1;
    // Releasing a channel that is not locked would restore stale saved values.
    if (mdi->lock[ch] != XMI_CHAN_LOCKED)
        return;
    mdi->lock[ch] = mdi->saved_lock[ch];
    mdi->user[ch] = mdi->saved_user[ch];
    mdi->owner[ch] = nullptr;
    // The sequence that used the channel before the lock gets its logged state sent again, since
    // the lock holder may have changed it. A handle released in the meantime is passed over.
    SNDSEQUENCE *before = mdi->user[ch];
    if (before != nullptr && before->status != SEQ_FREE)
        XMI_refresh_channel(before, ch);
}

// Logs the message under its logical channel, acts on the XMIDI controllers, then passes the rest
// to the event trap under the physical channel. The log comes first, so a message dropped because
// of a lock can still be sent again when the channel is released.
void XMI_send_channel_voice_message(SNDSEQUENCE *s, s32 status, s32 data1, s32 data2)
{
    MdiDriver *mdi = s->driver;
    s32 logical = status & 0x0F;
    s32 kind = status & 0xF0;
    s32 physical = s->chan_map[logical];
    if (kind == 0xC0) {
        s->shadow[XLOG_PROGRAM][logical] = data1;
    } else if (kind == 0xE0) {
        s->shadow[XLOG_PITCH_L][logical] = data1;
        s->shadow[XLOG_PITCH_H][logical] = data2;
    } else if (kind == 0xB0) {
        s32 entry = log_entry_of(data1);
        if (entry >= 0)
            s->shadow[entry][logical] = data2;
        switch (data1) {
        case 7:
            // 16129 is 127 * 127, so two full volumes leave the value unchanged. A value of 100
            // with sequence volume 64 and master volume 127 gives 812800 / 16129 = 50.
            data2 = clamp127((s64)data2 * s->volume * mdi->master_volume / 16129);
            break;
        case 106:
            XMI_send_channel_voice_message(s, 0xB0 | logical, 100, 0);
            XMI_send_channel_voice_message(s, 0xB0 | logical, 101, 0);
            XMI_send_channel_voice_message(s, 0xB0 | logical, 38, 0);
            break;
        case 109:
        case 116:
        case 117:
            return;
        case 110:
            // From 64 on the controller asks for a channel, below 64 it gives the channel back. If
            // none can be locked, the mapping stays as it was.
            if (data2 >= 64) {
                s32 ch = lock_channel(mdi);
                if (ch == 0)
                    return;
                s->chan_map[logical] = ch - 1;
                mdi->owner[ch - 1] = s;
            } else if (mdi->lock[physical] == XMI_CHAN_LOCKED) {
                release_channel(mdi, physical + 1);
                // The map returns to the channel's own number and not to an entry set earlier by
                // AIL_map_sequence_channel.
                s->chan_map[logical] = logical;
            }
            return;
        case 111:
            // Protection does not replace a lock. It merely makes lock_channel leave the channel
            // for its second pass.
            if (mdi->lock[physical] != XMI_CHAN_LOCKED)
                mdi->lock[physical] = (data2 >= 64) ? XMI_CHAN_PROTECTED : XMI_CHAN_FREE;
            return;
        case 118:
            s->beat_count = 0;
            s->measure_count = 0;
            s->time_fraction = -s->beat_fraction;
            // Beat and measure are reset before the callback, which is told beat 0 of measure 0.
            if (s->beat_callback != nullptr)
                s->beat_callback(mdi, s, 0, 0);
            return;
        case 119:
            if (s->trigger_callback != nullptr)
                s->trigger_callback(s, logical, data2);
            return;
        default:
            break;
        }
    }
    // A locked channel takes messages from its owner alone. An owner of null, as left by
    // AIL_lock_channel, shuts out every sequence.
    if (mdi->lock[physical] == XMI_CHAN_LOCKED && mdi->owner[physical] != s)
        return;
    // These counts are what lock_channel compares when it looks for the least busy channel.
    if (kind == 0x90)
        mdi->notes[physical]++;
    else if (kind == 0x80)
        mdi->notes[physical]--;
    // Remembers the last sequence heard on the channel; a later lock saves it and the release
    // refreshes it.
    mdi->user[physical] = s;
    // The trap sees the physical channel and the scaled volume, not the values the sequence sent.
    if (mdi->event_trap != nullptr && mdi->event_trap(mdi, s, kind | physical, data1, data2) != 0)
        return;
    // The synthesizer output: WildMidi renders the song's own events only.
}

// One step of a ramp: `value` moves toward `target` one unit per `period`
// microseconds of accumulated time. A period of 0 (a ramp shorter than its
// distance) reaches the target at once.
void ramp_step(s32 &value, s32 target, s32 &accum, s32 period, s32 interval)
{
    if (period <= 0) {
        value = target;
        accum = 0;
        return;
    }
    accum += interval;
    // With a period of 37037 us and services of 8333 us, the fifth service reaches 41665, makes
    // one step and keeps 4628 for the next. Several steps are made when the time covers them.
    while (accum >= period && value != target) {
        accum -= period;
        value += (value < target) ? 1 : -1;
    }
}

// Starts a ramp: the period per unit step, or the value at once.
void start_ramp(s32 &value, s32 target, s32 &accum, s32 &period, s32 ms)
{
    // Also keeps the distance below from being 0 in the division.
    if (value == target)
        return;
    if (ms > 0) {
        // Computed in 64 bits, so values far apart cannot overflow the difference.
        s64 distance = (target > value) ? (s64)target - value : (s64)value - target;
        // From 100 to 127 in 1000 ms is 1000000 / 27 = 37037 us for each unit.
        s64 step = (s64)ms * 1000 / distance;
        period = (step > 0x7FFFFFFF) ? 0x7FFFFFFF : (s32)step;
        accum = 0;
        // Fewer microseconds than units leaves no time for single steps, so the ramp is over
        // before it begins.
        if (period == 0)
            value = target;
    } else {
        value = target;
    }
}

// Takes back what the flags say was built. Sources go before buffers, since OpenAL does not delete
// a buffer that is still attached to a source, and the driver block goes last because the other
// steps read it. The AilDriver stays with the caller.
void undo_construction(MdiDriver *mdi, bool sources, bool buffers, bool midi)
{
    if (midi)
        xmi_midi_api.Shutdown();
    if (sources)
        OPENAL_free_sources_for_sequences(mdi);
    if (buffers)
        OPENAL_free_buffers(mdi->n_sequences);
    if (mdi->sequences != nullptr)
        AIL_MEM_free_lock(mdi->sequences, (u32)(sizeof(SNDSEQUENCE) * (size_t)mdi->n_sequences));
    AIL_MEM_free_lock(mdi, sizeof(*mdi));
}

} // namespace

// Turns a game path into one of this file system, through the optional name hook and then a lookup
// that resolves letter case. Returns 1 when the path was resolved.
s32 sound_native_path(const char *name, char *out, size_t out_size)
{
    char transformed[LQ_FILE_PATH_LEN];
    if (lqFileNameTransform != nullptr) {
        lqFileNameTransform(transformed, name);
    } else {
        int n = snprintf(transformed, sizeof(transformed), "%s", name);
        // A path cut short could name another file, so truncation counts as a failure.
        if (n < 0 || (size_t)n >= sizeof(transformed))
            return 0;
    }
    return LqFileResolveCase(transformed, out, out_size) >= 0;
}

// --- Driver

MdiDriver *XMI_construct_MDI_driver(AilDriver *drvr, const AilIoEnvironment *environment)
{
    // The construction goes in stages, and each failure undoes the earlier ones and returns null.
    // The AilDriver is not freed here; AIL2OAL_API_install_MDI_driver_file uninstalls it.
    MdiDriver *mdi = (MdiDriver *)AIL_MEM_alloc_lock(sizeof(MdiDriver));
    if (mdi == nullptr) {
        AIL_set_error("Could not allocate memory for driver.");
        return nullptr;
    }
    // The zeroes matter to undo_construction, which frees the sequences when their pointer is not
    // null.
    memset(mdi, 0, sizeof(*mdi));
    if (drvr == nullptr || drvr->Type != AIL_DRV_XMIDI) {
        AIL_set_error(".MDI driver required.");
        AIL_MEM_free_lock(mdi, sizeof(*mdi));
        return nullptr;
    }
    mdi->drvr = drvr;
    mdi->timbre_suffix = nullptr;
    // 0 is a valid timer handle, so "no timer" has to be -1.
    mdi->timer = -1;
    if (!AIL_detect_driver(drvr, environment)) {
        AIL_set_error("XMIDI sound hardware not found.");
        AIL_MEM_free_lock(mdi, sizeof(*mdi));
        return nullptr;
    }
    AIL_call_driver(drvr, DRV_INIT_DEVICE, nullptr, nullptr);
    // Tells AIL_uninstall_driver to send the shut-down call to the device.
    drvr->Initialized = 1;
    u16 in[8] = {}, out[8] = {};
    AIL_call_driver(drvr, MDI_INIT_INS_MGR_2, in, out);
    if (out[0] != 1) {
        AIL_set_error("Could not initialize instrument manager.");
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        AIL_MEM_free_lock(mdi, sizeof(*mdi));
        return nullptr;
    }
    s32 handles = AIL_preference[MDI_SEQUENCES];
    if (!OPENAL_create_buffers(handles)) {
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        AIL_MEM_free_lock(mdi, sizeof(*mdi));
        return nullptr;
    }
    mdi->n_sequences = handles;
    // Room for at least one sequence, so a preference of 0 does not ask for an empty block.
    size_t bytes = sizeof(SNDSEQUENCE) * (size_t)(handles > 0 ? handles : 1);
    mdi->sequences = (SNDSEQUENCE *)AIL_MEM_alloc_lock((u32)bytes);
    if (mdi->sequences == nullptr) {
        AIL_set_error("Could not allocate SEQUENCE structures.");
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        undo_construction(mdi, false, true, false);
        return nullptr;
    }
    memset(mdi->sequences, 0, bytes);
    for (s32 i = 0; i < handles; i++) {
        mdi->sequences[i].status = SEQ_FREE;
        // The back pointer stays for the life of the driver; the sequence calls reach the driver
        // through it.
        mdi->sequences[i].driver = mdi;
    }
    if (!OPENAL_create_sources_for_sequences(mdi)) {
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        s32 n = mdi->n_sequences;
        mdi->n_sequences = handles;
        OPENAL_free_buffers(handles);
        mdi->n_sequences = n;
        AIL_MEM_free_lock(mdi->sequences, (u32)bytes);
        AIL_MEM_free_lock(mdi, sizeof(*mdi));
        return nullptr;
    }
    // The number of sequences can come back smaller than asked. With 8 wanted and 5 kept, the
    // buffers of the other 3 are returned.
    if (mdi->n_sequences < handles)
        OPENAL_free_buffers(handles - mdi->n_sequences);
    mdi->event_trap = nullptr;
    mdi->timbre_trap = nullptr;
    s32 rate = AIL_preference[MDI_SERVICE_RATE];
    // The microseconds between two services, 8333 at 120 Hz, which the volume and tempo ramps add
    // up at each service.
    mdi->interval_time = 1000000 / (rate > 0 ? rate : 1);
    mdi->disable = 0;
    mdi->master_volume = 127;

    char config[LQ_FILE_PATH_LEN];
    if (!sound_native_path(XMI_PATCH_CONFIG, config, sizeof(config))
        || xmi_midi_api.Init(config, XMI_OUTPUT_RATE, XMI_WILDMIDI_OPTIONS) < 0) {
        AIL_set_error("Cannot init music - invalid/missing WildMIDI config");
        // WildMidi's own message, if it has one, replaces the general text just set.
        const char *why = xmi_midi_api.GetError();
        if (why != nullptr && why[0] != '\0')
            AIL_set_error(why);
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        undo_construction(mdi, true, true, false);
        return nullptr;
    }
    xmi_midi_api.MasterVolume(XMI_WILDMIDI_VOLUME);
    mdi->output_rate = XMI_OUTPUT_RATE;
    mdi->timer = AIL_register_timer(XMI_serve);
    if (mdi->timer == -1) {
        AIL_set_error("Out of timer handles.");
        AIL_call_driver(drvr, DRV_SHUTDOWN_DEVICE, nullptr, nullptr);
        undo_construction(mdi, true, true, true);
        return nullptr;
    }
    // XMI_serve receives this pointer as its argument, so it is set before the timer starts.
    AIL_set_timer_user(mdi->timer, mdi);
    // Entered only when nothing can fail any more. After an earlier failure the uninstall finds no
    // destructor and does not touch the freed driver block.
    drvr->Destructor = XMI_destroy_MDI_driver;
    drvr->DestructorArg = mdi;
    // The channel defaults go to the synthesizer output, which keeps none;
    // the pauses between groups of channels stay.
    for (s32 ch = 0; ch < XMI_CHANNELS; ch += 4)
        AIL_delay(3);
    AIL_set_timer_frequency(mdi->timer, (u32)(rate > 0 ? rate : 1));
    // Started last, so the first service finds a finished driver.
    AIL_start_timer(mdi->timer);
    return mdi;
}

void XMI_destroy_MDI_driver(void *driver)
{
    MdiDriver *mdi = (MdiDriver *)driver;
    if (mdi == nullptr)
        return;
    // Sequences are ended first, so their end callbacks run while the handles and the driver are
    // still whole.
    for (s32 i = 0; i < mdi->n_sequences; i++)
        AIL_end_sequence(&mdi->sequences[i]);
    for (s32 i = 0; i < mdi->n_sequences; i++) {
        SNDSEQUENCE *s = &mdi->sequences[i];
        // All songs are closed before WildMidi itself is shut down below.
        if (s->song != nullptr)
            xmi_midi_api.Close(s->song);
        s->song = nullptr;
        if (s->render_buffer != nullptr)
            AIL_MEM_free_lock(s->render_buffer, XMI_RENDER_BYTES);
        s->render_buffer = nullptr;
    }
    // Released before the sequences and the driver block are freed, so no later service can reach
    // them.
    if (mdi->timer != -1)
        AIL_release_timer_handle(mdi->timer);
    mdi->timer = -1;
    // Sources before buffers, as in undo_construction.
    OPENAL_free_sources_for_sequences(mdi);
    OPENAL_free_buffers(mdi->n_sequences);
    xmi_midi_api.Shutdown();
    AIL_MEM_free_lock(mdi->sequences, (u32)(sizeof(SNDSEQUENCE) * (size_t)(mdi->n_sequences > 0 ? mdi->n_sequences : 1)));
    AIL_MEM_free_lock(mdi, sizeof(*mdi));
}

// The timer callback of the XMIDI driver. It does nothing while an interface call has raised
// disable, or when a callback leads back into the service.
void XMI_serve(void *driver)
{
    MdiDriver *mdi = (MdiDriver *)driver;
    if (mdi == nullptr || mdi->disable != 0 || mdi->serving)
        return;
    mdi->serving = 1;
    OPENAL_unqueue_finished_mdi_sequences(mdi);
    for (s32 i = 0; i < mdi->n_sequences; i++) {
        SNDSEQUENCE *s = &mdi->sequences[i];
        if (s->status != SEQ_PLAYING)
            continue;
        s->service_count++;
        // A nonzero result ends the service of this sequence for now, so its ramps do not advance
        // either.
        if (OPENAL_update_mdi_sequence(s))
            continue;
        if (s->volume != s->volume_target) {
            // The volume moves at each service, but the resulting messages go out on every eighth
            // one, about 15 times a second at 120 Hz.
            ramp_step(s->volume, s->volume_target, s->volume_accum, s->volume_period, mdi->interval_time);
            if (s->service_count % 8 == 0)
                XMI_update_volume(s);
        }
        if (s->tempo_percent != s->tempo_target)
            ramp_step(s->tempo_percent, s->tempo_target, s->tempo_accum, s->tempo_period, mdi->interval_time);
    }
    mdi->serving = 0;
}

// Decides what follows when the song data has run out. A loop count of 0 repeats without end; a
// count of 3 falls to 2 and 1 with a restart each time, then to 0, which finishes the song.
void XMI_end_of_data(SNDSEQUENCE *s)
{
    // Noted before the decrement, because a count that has just run out is 0 as well.
    bool was_endless = s->loop_count == 0;
    if (s->loop_count != 0)
        s->loop_count--;
    if (was_endless || s->loop_count > 0) {
        s->EVNT_ptr = (s->EVNT != nullptr) ? s->EVNT + XMI_CHUNK_HEADER : nullptr;
        if (s->song != nullptr) {
            unsigned long pos = 0;
            // A repeat goes back in the song but keeps the channel map and the controller log,
            // unlike XMI_rewind_sequence.
            xmi_midi_api.FastSeek(s->song, &pos);
        }
        s->beat_count = 0;
        s->measure_count = -1;
        s->time_fraction = 0;
        if (s->beat_callback != nullptr)
            s->beat_callback(s->driver, s, 0, 0);
        return;
    }
    // The count ran out: queued audio still plays, and the next end of
    // the data starts the song over (the count stays 0).
    if (s->queued > 0)
        return;
    // A finished handle can be started again and then plays once.
    s->loop_count = 1;
    AIL_stop_sequence(s);
    // Set after the stop, which acts on playing sequences only and leaves the status at stopped.
    s->status = SEQ_DONE;
    // The callback comes last, so it finds the sequence done and may start it again.
    if (s->EOS != nullptr)
        s->EOS(s);
}

MdiDriver *AIL2OAL_API_open_XMIDI_driver(u32 flags)
{
    (void)flags;
    return AIL2OAL_API_install_MDI_driver_file("opl3.mdi", nullptr);
}

void AIL2OAL_API_close_XMIDI_driver(MdiDriver *driver) { AIL2OAL_API_uninstall_MDI_driver(driver); }

MdiDriver *AIL2OAL_API_install_MDI_driver_file(const char *name, AilIoEnvironment *environment)
{
    // The name only names the image built here; no file is opened.
    (void)name;
    AilDriver *drvr = AIL_install_built_driver("MDI");
    if (drvr == nullptr)
        return nullptr;
    MdiDriver *mdi = XMI_construct_MDI_driver(drvr, environment);
    // The constructor freed its own parts but left the AilDriver in its slot, which is emptied
    // here.
    if (mdi == nullptr)
        AIL_uninstall_driver(drvr);
    return mdi;
}

// Gives 0 with the driver, 1 when the settings could not be read and 2 when the installation
// failed. The caller's pointer is null in both failures.
s32 AIL2OAL_API_install_MDI_INI(MdiDriver **driver)
{
    AilIniRecord record;
    if (driver != nullptr)
        *driver = nullptr;
    if (!AIL_read_INI(&record, "MDI.INI")) {
        AIL_set_error("Unable to open file MDI.INI.");
        return 1;
    }
    MdiDriver *mdi = AIL_install_MDI_driver_file(record.driver_name, &record.IO);
    if (driver != nullptr)
        *driver = mdi;
    return (mdi != nullptr) ? 0 : 2;
}

void AIL2OAL_API_uninstall_MDI_driver(MdiDriver *driver)
{
    // The uninstall runs XMI_destroy_MDI_driver, which frees the MdiDriver too, so the pointer is
    // invalid afterwards.
    if (driver != nullptr)
        AIL_uninstall_driver(driver->drvr);
}

void AIL2OAL_API_set_XMIDI_master_volume(MdiDriver *driver, s32 volume)
{
    if (driver == nullptr || driver->master_volume == volume)
        return;
    driver->master_volume = volume;
    // Keeps XMI_serve out while the event trap is being called from here.
    driver->disable++;
    for (s32 i = 0; i < driver->n_sequences; i++) {
        // Other sequences need no message now: their volume is scaled with the new master volume
        // when they next send it, for instance on resuming.
        if (driver->sequences[i].status == SEQ_PLAYING)
            XMI_update_volume(&driver->sequences[i]);
    }
    driver->disable--;
}

s32 AIL2OAL_API_MDI_driver_type(MdiDriver *driver)
{
    if (driver == nullptr || driver->drvr == nullptr || driver->drvr->Header == nullptr)
        return 0;
    const u8 *header = driver->drvr->Header;
    u32 type = (u32)header[AIL_DRV_HDR_DRIVER_TYPE] | ((u32)header[AIL_DRV_HDR_DRIVER_TYPE + 1] << 8)
               | ((u32)header[AIL_DRV_HDR_DRIVER_TYPE + 2] << 16) | ((u32)header[AIL_DRV_HDR_DRIVER_TYPE + 3] << 24);
    // One byte more than the name field can hold, so a name that fills the image to its end is
    // still terminated.
    char device[AIL_DRV_IMAGE_SIZE - AIL_DRV_HDR_DEVICE_NAME + 1];
    memcpy(device, header + AIL_DRV_HDR_DEVICE_NAME, sizeof(device) - 1);
    device[sizeof(device) - 1] = '\0';
    if (type > 273
        && (strcasecmp(device, "Tandy 3-voice music") == 0 || strcasecmp(device, "IBM internal speaker music") == 0))
        return 3;
    // No driver built here names a timbre file suffix.
    return 0;
}

void AIL2OAL_API_set_GTL_filename_prefix(const char *prefix)
{
    if (prefix == nullptr)
        return;
    snprintf(GTL_prefix, sizeof(GTL_prefix), "%s", prefix);
    size_t len = strlen(GTL_prefix);
    // Cuts the extension by walking back from the end. "music/sample.ad" becomes "music/sample",
    // while the dot in "dir.x/song" stays, because the walk stops at the separator. Index 0 is not
    // examined, so the prefix cannot be cut to nothing.
    for (size_t i = len; i-- > 1;) {
        char c = GTL_prefix[i];
        if (c == '\\' || c == '/') {
            // A separator at the very end is removed; one further in just ends the search.
            if (i == len - 1)
                GTL_prefix[i] = '\0';
            break;
        }
        if (c == '.') {
            GTL_prefix[i] = '\0';
            break;
        }
    }
}

AILEVENTCB AIL2OAL_API_register_event_callback(MdiDriver *driver, AILEVENTCB callback)
{
    if (driver == nullptr)
        return nullptr;
    // The old callback is returned so the caller can chain or restore it. Null removes the trap,
    // as the senders test for it.
    AILEVENTCB old = driver->event_trap;
    driver->event_trap = callback;
    return old;
}

AILTIMBRECB AIL2OAL_API_register_timbre_callback(MdiDriver *driver, AILTIMBRECB callback)
{
    if (driver == nullptr)
        return nullptr;
    AILTIMBRECB old = driver->timbre_trap;
    driver->timbre_trap = callback;
    return old;
}

s32 AIL2OAL_API_lock_channel(MdiDriver *driver)
{
    if (driver == nullptr)
        return 0;
    driver->disable++;
    // The channel is locked without an owner, so sequences cannot use it until it is released or
    // AIL_map_sequence_channel hands it to one of them.
    s32 ch = lock_channel(driver);
    driver->disable--;
    return ch;
}

void AIL2OAL_API_release_channel(MdiDriver *driver, s32 channel)
{
    if (driver == nullptr || channel < 1 || channel > XMI_CHANNELS)
        return;
    driver->disable++;
    release_channel(driver, channel);
    driver->disable--;
}

void AIL2OAL_API_send_channel_voice_message(MdiDriver *driver, SNDSEQUENCE *s, s32 status, s32 data1, s32 data2)
{
    // With a sequence given, the driver may be left out.
    if (driver == nullptr && s != nullptr)
        driver = s->driver;
    if (driver == nullptr)
        return;
    driver->disable++;
    if (s != nullptr && s->driver != nullptr) {
        XMI_send_channel_voice_message(s, status, data1, data2);
    } else {
        // Without a sequence there is no sequence volume, so the master volume alone applies: 100
        // at master volume 64 gives 6400 / 127 = 50.
        if ((status & 0xF0) == 0xB0 && data1 == 7)
            data2 = clamp127((s64)data2 * driver->master_volume / 127);
        if (driver->event_trap != nullptr)
            driver->event_trap(driver, nullptr, status, data1, data2);
    }
    driver->disable--;
}

// --- Sequences

SNDSEQUENCE *AIL2OAL_API_allocate_sequence_handle(MdiDriver *driver)
{
    if (driver == nullptr)
        return nullptr;
    AIL_lock();
    SNDSEQUENCE *found = nullptr;
    for (s32 i = 0; i < driver->n_sequences; i++) {
        if (driver->sequences[i].status == SEQ_FREE) {
            found = &driver->sequences[i];
            break;
        }
    }
    if (found != nullptr) {
        // Any status but free marks the handle as taken. A song must still be loaded with
        // AIL_init_sequence.
        found->status = SEQ_DONE;
        reset_sequence_state(found);
        found->loop_count = 1;
        found->EOS = nullptr;
        found->trigger_callback = nullptr;
        found->beat_callback = nullptr;
    } else {
        AIL_set_error("Out of sequence handles.");
    }
    AIL_unlock();
    return found;
}

void AIL2OAL_API_release_sequence_handle(SNDSEQUENCE *s)
{
    if (s == nullptr || s->driver == nullptr || s->status == SEQ_FREE)
        return;
    // This stop acts on a playing sequence alone, so the OpenAL stop and the unqueueing below
    // follow for handles in the other states. The end callback is not called on this path.
    AIL_stop_sequence(s);
    OPENAL_stop_sequence(s);
    unqueue_mdi_sequence_buffers(s);
    s->status = SEQ_FREE;
    if (s->song != nullptr)
        xmi_midi_api.Close(s->song);
    s->song = nullptr;
    if (s->render_buffer != nullptr)
        AIL_MEM_free_lock(s->render_buffer, XMI_RENDER_BYTES);
    s->render_buffer = nullptr;
}

// Finds song `number`, counted from 0, and sets pointers to its chunks within the image. Returns
// the bytes from the image's start to the end of the top-level chunk that holds the song, or 0
// with the error text set.
u32 XMI_find_sequence(const u8 *image, u32 size, s32 number, const u8 **form, const u8 **timb, const u8 **rbrn,
                      const u8 **evnt)
{
    *form = *timb = *rbrn = *evnt = nullptr;
    u64 whole = 0;
    const u8 *found = nullptr;
    u64 at = 0;
    // The top-level chunks, to the first of type "XMID"; a chunk that passes
    // the image's end ends the walk.
    while (image != nullptr && at + XMI_FORM_HEADER <= size) {
        const u8 *chunk = image + at;
        bool is_form = strncasecmp((const char *)chunk, "FORM", 4) == 0;
        bool is_cat = strncasecmp((const char *)chunk, "CAT ", 4) == 0;
        if (!is_form && !is_cat)
            break;
        // Offsets are kept in 64 bits, so a huge length read from the image cannot wrap past the
        // checks.
        u64 end = at + XMI_CHUNK_HEADER + be32(chunk + 4);
        // A chunk must end within the image and be long enough to hold its type.
        if (end > size || end < at + XMI_FORM_HEADER)
            break;
        // Chunks of another type are stepped over: one at offset 0 with length 14 puts the next at
        // 22.
        if (memcmp(chunk + 8, "XMID", 4) != 0) {
            at = end;
            continue;
        }
        whole = end;
        if (is_form) {
            // A FORM standing alone is one song, so any number but 0 finds nothing.
            if (number == 0)
                found = chunk;
        } else {
            s32 index = 0;
            for (u64 in = at + XMI_FORM_HEADER; in + XMI_FORM_HEADER <= end;) {
                const u8 *inner = image + in;
                u64 inner_end = in + XMI_CHUNK_HEADER + be32(inner + 4);
                if (inner_end > end || inner_end < in + XMI_FORM_HEADER)
                    break;
                // Only XMID entries are counted; others in the collection do not shift the
                // numbering.
                if (memcmp(inner + 8, "XMID", 4) == 0) {
                    if (index == number) {
                        found = inner;
                        break;
                    }
                    index++;
                }
                in = inner_end;
            }
        }
        // The first XMID chunk decides. Songs in later top-level chunks are not looked for.
        break;
    }
    if (found == nullptr) {
        AIL_set_error("Invalid XMIDI sequence, cannot find num.");
        return 0;
    }
    u64 form_end = (u64)(found - image) + XMI_CHUNK_HEADER + be32(found + 4);
    for (u64 in = (u64)(found - image) + XMI_FORM_HEADER; in + XMI_CHUNK_HEADER <= form_end;) {
        const u8 *chunk = image + in;
        u64 end = in + XMI_CHUNK_HEADER + be32(chunk + 4);
        // A chunk that would pass the end of the form stops the scan, and the chunks found before
        // it still count.
        if (end > form_end)
            break;
        if (memcmp(chunk, "TIMB", 4) == 0)
            *timb = chunk;
        else if (memcmp(chunk, "RBRN", 4) == 0)
            *rbrn = chunk;
        else if (memcmp(chunk, "EVNT", 4) == 0)
            *evnt = chunk;
        in = end;
    }
    // The events are the one required chunk; TIMB and RBRN stay null when absent.
    if (*evnt == nullptr) {
        *timb = *rbrn = nullptr;
        AIL_set_error("Invalid XMIDI sequence, EVNT missing.");
        return 0;
    }
    *form = found;
    // The value fits 32 bits, since the chunk's end was checked against the size.
    return (u32)whole;
}

// Loads a song into an allocated handle and returns 1, or 0 with the error text set. Callbacks,
// loop count, volume and tempo go back to their defaults, so they have to be set after this call.
u32 AIL2OAL_API_init_sequence(SNDSEQUENCE *s, const void *data, u32 size, s32 number)
{
    if (s == nullptr || s->driver == nullptr || s->status == SEQ_FREE)
        return 0;
    s->status = SEQ_DONE;
    const u8 *image = (const u8 *)data;
    const u8 *form, *timb, *rbrn, *evnt;
    u32 whole = XMI_find_sequence(image, size, number, &form, &timb, &rbrn, &evnt);
    if (whole == 0)
        return 0;
    // These point into the caller's data, which is not copied here and so must outlive their use.
    s->TIMB = timb;
    s->RBRN = rbrn;
    s->EVNT = evnt;
    if (s->song != nullptr)
        xmi_midi_api.Close(s->song);
    // Cleared so that the rewind below does not seek in a closed song.
    s->song = nullptr;
    s->trigger_callback = nullptr;
    s->beat_callback = nullptr;
    s->EOS = nullptr;
    s->loop_count = 1;
    XMI_rewind_sequence(s);
    s->volume = s->volume_target = AIL_preference[MDI_DEFAULT_VOLUME];
    s->volume_accum = s->volume_period = 0;
    s->tempo_percent = s->tempo_target = 100;
    s->tempo_accum = s->tempo_period = 0;
    // WildMidi gets the image from its start to the end of the chunk with the song; bytes behind
    // that are left out.
    s->song = xmi_midi_api.OpenBuffer((uint8_t *)image, whole);
    if (s->song == nullptr) {
        AIL_set_error("Could not init WildMIDI SNDSEQUENCE");
        const char *why = xmi_midi_api.GetError();
        if (why != nullptr && why[0] != '\0')
            AIL_set_error(why);
        return 0;
    }
    // The opened data can hold several songs, so a relative step is made for each one before the
    // wanted song: number 2 takes two steps.
    for (s32 i = 0; i < number; i++)
        xmi_midi_api.SongSeek(s->song, 1);
    // A buffer from an earlier song is used again; it is freed with the handle or the driver.
    if (s->render_buffer == nullptr)
        s->render_buffer = (u8 *)AIL_MEM_alloc_lock(XMI_RENDER_BYTES);
    // A notice in the error text only: the call still succeeds.
    if (s->TIMB != nullptr)
        AIL_set_error("Timbres not supported, ignoring.");
    return 1;
}

void AIL2OAL_API_start_sequence(SNDSEQUENCE *s)
{
    if (s == nullptr || s->driver == nullptr || s->status == SEQ_FREE)
        return;
    // The stop has to come before the rewind, since it finds the channels to give back in the log
    // and the map that the rewind clears.
    AIL_stop_sequence(s);
    XMI_rewind_sequence(s);
    // No audio is made here: XMI_serve picks the sequence up by this status at its next run.
    s->status = SEQ_PLAYING;
}

void AIL2OAL_API_stop_sequence(SNDSEQUENCE *s)
{
    if (s == nullptr || s->driver == nullptr || s->status != SEQ_PLAYING)
        return;
    MdiDriver *mdi = s->driver;
    s->status = SEQ_STOPPED;
    OPENAL_stop_sequence(s);
    for (s32 l = 0; l < XMI_CHANNELS; l++) {
        s32 physical = s->chan_map[l];
        // The log tells which channels this sequence protected or locked. It is left unchanged, so
        // that the resume can see what to lock again.
        if (s->shadow[XLOG_C111][l] >= 64 && mdi->lock[physical] != XMI_CHAN_LOCKED)
            mdi->lock[physical] = XMI_CHAN_FREE;
        // The release can refresh the channel's earlier user, which sends that sequence's state
        // again.
        if (s->shadow[XLOG_C110][l] >= 64)
            release_channel(mdi, physical + 1);
    }
}

// A stopped sequence gets its channels and their state back before it plays. A finished one merely
// returns to playing, without a rewind.
void AIL2OAL_API_resume_sequence(SNDSEQUENCE *s)
{
    if (s == nullptr || s->driver == nullptr)
        return;
    MdiDriver *mdi = s->driver;
    if (s->status == SEQ_STOPPED) {
        for (s32 l = 0; l < XMI_CHANNELS; l++) {
            if (s->shadow[XLOG_C110][l] < 64)
                continue;
            // The channel can differ from the one held before the stop, so the map is rewritten.
            // When none can be had, the logical channel uses its own number.
            s32 ch = lock_channel(mdi);
            if (ch != 0) {
                s->chan_map[l] = ch - 1;
                mdi->owner[ch - 1] = s;
            } else {
                s->chan_map[l] = l;
            }
        }
        // Other sequences may have changed the channels during the stop, so all logged state is
        // sent again.
        for (s32 ch = 0; ch < XMI_CHANNELS; ch++)
            XMI_refresh_channel(s, ch);
        s->status = SEQ_PLAYING;
    } else if (s->status == SEQ_DONE) {
        s->status = SEQ_PLAYING;
    }
}

void AIL2OAL_API_end_sequence(SNDSEQUENCE *s)
{
    // A sequence already done is turned away, so its end callback does not run a second time.
    if (s == nullptr || s->driver == nullptr || s->status == SEQ_FREE || s->status == SEQ_DONE)
        return;
    AIL_stop_sequence(s);
    s->status = SEQ_DONE;
    if (s->EOS != nullptr)
        s->EOS(s);
}

void AIL2OAL_API_set_sequence_volume(SNDSEQUENCE *s, s32 volume, s32 ms)
{
    if (s == nullptr || s->driver == nullptr)
        return;
    MdiDriver *mdi = s->driver;
    mdi->disable++;
    s32 before = s->volume;
    s->volume_target = volume;
    start_ramp(s->volume, volume, s->volume_accum, s->volume_period, ms);
    // True when the volume changed at once. During a ramp the value is still the old one here, and
    // XMI_serve sends the changes.
    if (s->volume != before)
        XMI_update_volume(s);
    mdi->disable--;
}

void AIL2OAL_API_set_sequence_tempo(SNDSEQUENCE *s, s32 tempo, s32 ms)
{
    if (s == nullptr || s->driver == nullptr)
        return;
    MdiDriver *mdi = s->driver;
    mdi->disable++;
    s->tempo_target = tempo;
    // Unlike a volume change, a tempo change sends no message.
    start_ramp(s->tempo_percent, tempo, s->tempo_accum, s->tempo_period, ms);
    mdi->disable--;
}

u32 AIL2OAL_API_sequence_status(SNDSEQUENCE *s) { return (s != nullptr) ? s->status : 0; }

// Null gives -1, because 0 already means an endless loop.
s32 AIL2OAL_API_sequence_loop_count(SNDSEQUENCE *s) { return (s != nullptr) ? s->loop_count : -1; }

void AIL2OAL_API_sequence_position(SNDSEQUENCE *s, s32 *beat, s32 *bar)
{
    // No song, no position: the start of the first bar.
    if (s == nullptr || s->driver == nullptr) {
        // Either result pointer may be null, here and below, when the caller wants just one of the
        // two.
        if (beat != nullptr)
            *beat = 0;
        if (bar != nullptr)
            *bar = 0;
        return;
    }
    // The song's events are not interpreted here, so the look-ahead of the
    // position counters has nothing to advance.
    s->driver->disable++;
    if (beat != nullptr)
        *beat = s->beat_count;
    if (bar != nullptr)
        *bar = (s->measure_count < 0) ? 0 : s->measure_count;
    s->driver->disable--;
}

void AIL2OAL_API_branch_index(SNDSEQUENCE *s, u32 marker) { (void)s, (void)marker; }

void AIL2OAL_API_map_sequence_channel(SNDSEQUENCE *s, s32 logical, s32 physical)
{
    if (s == nullptr || s->driver == nullptr || logical < 1 || logical > XMI_CHANNELS || physical < 1
        || physical > XMI_CHANNELS)
        return;
    MdiDriver *mdi = s->driver;
    // Channels count from 1 in the interface and from 0 in the tables: logical 3 to physical 12
    // sets chan_map[2] to 11.
    s->chan_map[logical - 1] = physical - 1;
    // Hands a locked channel to this sequence, whose messages would otherwise fail the owner test.
    // A channel locked through AIL_lock_channel is given to a sequence in this way.
    if (mdi->lock[physical - 1] == XMI_CHAN_LOCKED && mdi->owner[physical - 1] != s)
        mdi->owner[physical - 1] = s;
}

AILTRIGGERCB AIL2OAL_API_register_trigger_callback(SNDSEQUENCE *s, AILTRIGGERCB callback)
{
    if (s == nullptr)
        return nullptr;
    AILTRIGGERCB old = s->trigger_callback;
    s->trigger_callback = callback;
    return old;
}

AILSEQUENCECB AIL2OAL_API_register_sequence_callback(SNDSEQUENCE *s, AILSEQUENCECB callback)
{
    if (s == nullptr)
        return nullptr;
    // This callback runs when the song finishes or is ended by AIL_end_sequence, with the status
    // already set to done. A plain stop does not call it.
    AILSEQUENCECB old = s->EOS;
    s->EOS = callback;
    return old;
}

AILBEATCB AIL2OAL_API_register_beat_callback(SNDSEQUENCE *s, AILBEATCB callback)
{
    if (s == nullptr)
        return nullptr;
    // The callback runs when the song repeats and on controller 118, both times with beat and
    // measure 0.
    AILBEATCB old = s->beat_callback;
    s->beat_callback = callback;
    return old;
}

void AIL2OAL_API_set_sequence_user_data(SNDSEQUENCE *s, u32 index, intptr_t value)
{
    if (s == nullptr || index >= XMI_USER_DATA_COUNT)
        return;
    // Neither releasing nor initialising a handle clears these values, so a reused handle still
    // shows the old ones until they are set.
    s->user_data[index] = value;
}

intptr_t AIL2OAL_API_sequence_user_data(SNDSEQUENCE *s, u32 index)
{
    if (s == nullptr || index >= XMI_USER_DATA_COUNT)
        return 0;
    return s->user_data[index];
}
