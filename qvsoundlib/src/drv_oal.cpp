// OpenAL output: device, buffer pool, sources and the queueing of sample PCM.
#include "drv_oal.h"

#include <AL/alext.h>

#include "aildebug.h"

#include <cstdio>
#include <cstring>

#include "lqassert.h"
#include "msssys.h"

// Streams PCM to OpenAL sources for samples and MIDI sequences, and manages the source and buffers
// of the Ogg stream. Samples and sequences draw on one shared pool of buffers, while the Ogg
// stream has its own. The unqueue calls return played buffers to the pool, and the update calls
// fill free ones with new data and queue them; each handle's queued count links the two.
// OPENAL_startup must succeed first, since it opens the device and makes the context current that
// the other OpenAL calls work on.
#define DRV_OAL_SOURCE "../../qvsoundlib/src/drv_oal"

const OpenalApi openal_library_api = {
    alcOpenDevice, alcCloseDevice, alcCreateContext, alcMakeContextCurrent, alcGetCurrentContext,
    alcDestroyContext, alcGetError, alGetError, alGenBuffers, alDeleteBuffers, alGenSources,
    alDeleteSources, alBufferData, alSourceQueueBuffers, alSourceUnqueueBuffers, alGetSourcei,
    alSourcef, alSource3f, alSourcei, alSourcePlay, alSourceStop, alSourcePause, alGetSourcef,
};

// The calls in this code go through this writable table, so entries can be exchanged while
// openal_library_api keeps the library's own functions.
OpenalApi openal_api = openal_library_api;

ALCdevice *oal_sound_device;
// A stack of buffer names: entries below sound_free_buffer_count are free, and the top one is
// taken first. sound_total_buffer_count also includes those lent out, so free <= total <=
// SOUND_MAX_BUFFERS must hold.
ALuint sound_free_buffers[SOUND_MAX_BUFFERS];
s32 sound_free_buffer_count;
s32 sound_total_buffer_count;

namespace {

// The reciprocal of the largest volume, as a single-precision constant.
constexpr float VOLUME_SCALE = 0.007874016f;
// One sixty-fourth, which keeps the pan offset just inside -1 to 1.
constexpr float PAN_STEP = 0.015625f;
// By default OpenAL's listener looks along negative z, so sources sit slightly in front of it.
constexpr float LISTENER_DEPTH = -0.25f;
constexpr size_t ERROR_TEXT_CUT = 119;

void set_error_at(const char *name, unsigned code, int line)
{
    char text[AIL_ERROR_TEXT_LEN];
    snprintf(text, sizeof(text), "%s: Error code 0x%x at " DRV_OAL_SOURCE ":%i", name, code, line);
    text[ERROR_TEXT_CUT] = '\0';
    AIL_set_error(text);
}

bool check_alc_line(const char *name, int line)
{
    LQASSERT(oal_sound_device != nullptr, DRV_OAL_SOURCE);
    ALCenum err = openal_api.alcGetError(oal_sound_device);
    if (err == ALC_NO_ERROR)
        return true;
    set_error_at(name, (unsigned)err, line);
    return false;
}

bool check_al_line(const char *name, int line)
{
    // Reading the error also clears it. An error left by an unchecked call would be reported under
    // the name of the next checked one, so each call is checked straight after it is made.
    ALenum err = openal_api.alGetError();
    if (err == AL_NO_ERROR)
        return true;
    set_error_at(name, (unsigned)err, line);
    return false;
}

// Macros, so that __LINE__ is the line of the failed call and not one inside the helpers.
#define check_alc(name) check_alc_line(name, __LINE__)
#define check_al(name) check_al_line(name, __LINE__)

u32 frame_bytes(s32 format)
{
    switch (format) {
    case DIG_F_MONO_8:
        return 1;
    case DIG_F_MONO_16:
    case DIG_F_STEREO_8:
        return 2;
    // Covers 16-bit stereo. The result is never 0, as the queueing code divides by it.
    default:
        return 4;
    }
}

void give_back_buffer(ALuint buffer, void *user)
{
    (void)user;
    push_free_buffer(buffer);
}

void unqueue_dig_sample_buffers(SNDSAMPLE *s)
{
    // Only processed pieces come back, so queued may stay above 0 here and the end of the sample
    // is left for a later call.
    if (s->queued != 0) {
        s32 n = OPENAL_unqueue_source_buffers(s->source, give_back_buffer, nullptr);
        s->queued -= n;
    } else if (s->status != SMP_PLAYING) {
        return;
    }
    // A playing sample with nothing queued ends here too: data shorter than
    // one whole frame queues no piece at all, and its end must still come.
    // A sample already done (ended while its data was queued) is not ended
    // again when its last pieces come back.
    s32 cur = s->current_buffer;
    // The sample ends only when nothing is queued, the current buffer is used up and at least one
    // buffer is flagged done. A loop_count of 0 repeats endlessly and so never ends here.
    if (s->queued == 0 && s->status != SMP_DONE && s->pos[cur] >= s->len[cur] && s->loop_count != 0 &&
        (s->done[0] || s->done[1])) {
        openal_api.alSourceStop(s->source);
        check_al("alSourceStop");
        // The status is set before the callback runs, so a callback that starts the sample again
        // does not have its new status overwritten.
        s->status = SMP_DONE;
        if (s->EOS != nullptr)
            s->EOS(s);
    }
}

void queue_dig_sample_buffers(DigDriver *dig, SNDSAMPLE *s)
{
    s32 queued = s->queued;
    // At most three pieces are queued for a sample; with three waiting there is nothing to do.
    if (queued > 2)
        return;
    s32 cur = s->current_buffer;
    u32 remaining = s->len[cur] - s->pos[cur];
    if (s->pos[cur] >= s->len[cur]) {
        if (s->done[cur ^ 1])
            return;
        // The two buffers are numbered 0 and 1, so the exclusive or switches to the other one.
        // That one may be used up as well, in which case remaining becomes 0 and the loop does not
        // run.
        cur ^= 1;
        s->current_buffer = cur;
        remaining = (s->pos[cur] < s->len[cur]) ? s->len[cur] - s->pos[cur] : 0;
    }
    ALenum format = get_pcm_format(s);
    u32 frame = frame_bytes(s->format);
    while (remaining > 0 && queued <= 2) {
        u32 piece = (remaining < SOUND_PIECE_BYTES) ? remaining : SOUND_PIECE_BYTES;
        // OpenAL takes whole frames: a tail shorter than one is not played.
        piece -= piece % frame;
        // With 4-byte frames and a tail of 10 bytes, 8 are queued and the next pass finds a piece
        // of 0. Marking the buffer as used up lets the unqueue side end the sample. A format that
        // does not match its sign flag is dropped the same way instead of being tried at each
        // update.
        if (piece == 0 || format == AL_NONE) {
            if (format == AL_NONE)
                AIL_set_error("get_pcm_format: Sample format and sign flag do not match");
            s->pos[cur] = s->len[cur];
            break;
        }
        ALuint buffer = pop_free_buffer();
        openal_api.alBufferData(buffer, format, s->start[cur] + s->pos[cur], (ALsizei)piece, s->playback_rate);
        if (!check_al("alBufferData")) {
            // The buffer was not queued, so it has to go back here. Once queued, it belongs to the
            // source until it is unqueued.
            push_free_buffer(buffer);
            break;
        }
        openal_api.alSourceQueueBuffers(s->source, 1, &buffer);
        if (!check_al("alSourceQueueBuffers")) {
            push_free_buffer(buffer);
            break;
        }
        queued += 1;
        ALint state = 0;
        openal_api.alGetSourcei(s->source, AL_SOURCE_STATE, &state);
        if (!check_al("alGetSourcei (AL_SOURCE_STATE)"))
            break;
        // Both volumes run to 127, so full volume on both gives a gain of about 1.0, and 64 under
        // a full master gives about 0.5.
        float gain = (float)s->volume * VOLUME_SCALE * (float)dig->master_volume * VOLUME_SCALE;
        openal_api.alSourcef(s->source, AL_GAIN, gain);
        if (!check_al("alSourcef (AL_GAIN)"))
            break;
        // Pan 1 is the left, 127 the right and 64 the centre (CENTRE_PAN):
        // OpenAL's right is +x.
        float x = (s->pan != 0) ? (float)(s->pan - CENTRE_PAN) * PAN_STEP : 0.0f;
        // Pan 1 gives -63/64, about -0.98, and 127 gives about 0.98. Pan 0 is placed in the
        // centre, like 64.
        openal_api.alSource3f(s->source, AL_POSITION, x, 0.0f, LISTENER_DEPTH);
        if (!check_al("alSource3f (AL_POSITION)"))
            break;
        // A source that ran out of data has stopped and needs starting again. One that is playing
        // must be left alone, because playing it again would restart it from the head of its
        // queue.
        if (state != AL_PLAYING) {
            openal_api.alSourcePlay(s->source);
            if (!check_al("alSourcePlay"))
                break;
        }
        s->pos[cur] += piece;
        remaining -= piece;
        // An endless sample rewinds within the same call, so its next pass is queued without a
        // gap. A buffer shorter than one frame does not loop here forever: the next pass finds a
        // piece of 0 and leaves.
        if (remaining < frame && s->loop_count == 0) {
            s->pos[cur] = 0;
            remaining = s->len[cur];
        }
    }
    s->queued = queued;
}

// One source for each handle of a driver (samples or sequences), as many as
// OpenAL gives; the count the driver keeps.
template <typename Handle>
s32 create_handle_sources(Handle *handles, s32 count, const char *truncated)
{
    s32 made = 0;
    for (; made < count; made++) {
        Handle *h = &handles[made];
        openal_api.alGenSources(1, &h->source);
        // Read directly and not through check_al, so that the error text tells of the truncated
        // count. Handles from this one on have no source, and callers must use the returned count.
        if (openal_api.alGetError() != AL_NO_ERROR) {
            AIL_set_error(truncated);
            break;
        }
        h->queued = 0;
    }
    return made;
}

// Pieces still queued go back to the pool before each source goes.
template <typename Handle>
void free_handle_sources(Handle *handles, s32 count)
{
    for (s32 i = 0; i < count; i++) {
        Handle *h = &handles[i];
        if (h->queued > 0) {
            // Stopping marks all queued buffers as processed, so the unqueue call can return them
            // all. Deleting the source first would leave their names lost to the pool.
            openal_api.alSourceStop(h->source);
            check_al("alSourceStop");
            h->queued -= OPENAL_unqueue_source_buffers(h->source, give_back_buffer, nullptr);
        }
        openal_api.alDeleteSources(1, &h->source);
        check_al("alDeleteSources");
    }
}

} // namespace

// --- Device

s32 OPENAL_startup(void)
{
    oal_sound_device = openal_api.alcOpenDevice(nullptr);
    if (oal_sound_device == nullptr) {
        AIL_set_error("alcOpenDevice: Failed to open default OpenAL device");
        return 0;
    }
    // The device's limiter, asked for rather than left to its settings, keeps
    // the mix from clipping where loud samples meet the music.
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    ALCcontext *context = openal_api.alcCreateContext(oal_sound_device, attributes);
    // The error is read even when the context is null, so that its text is recorded.
    bool ok = check_alc("alcCreateContext") && context != nullptr;
    if (ok) {
        openal_api.alcMakeContextCurrent(context);
        ok = check_alc("alcMakeContextCurrent");
    }
    if (!ok) {
        if (context != nullptr) {
            // A context must not be current when it is destroyed, and it has to go before its
            // device is closed.
            openal_api.alcMakeContextCurrent(nullptr);
            openal_api.alcDestroyContext(context);
            check_alc("alcDestroyContext");
        }
        openal_api.alcCloseDevice(oal_sound_device);
        // A null device is how OPENAL_shutdown knows that nothing is open.
        oal_sound_device = nullptr;
        return 0;
    }
    return 1;
}

s32 OPENAL_shutdown(void)
{
    // Without an open device there is nothing to undo, so a repeated call also succeeds.
    if (oal_sound_device == nullptr)
        return 1;
    ALCcontext *context = openal_api.alcGetCurrentContext();
    openal_api.alcMakeContextCurrent(nullptr);
    openal_api.alcDestroyContext(context);
    check_alc("alcDestroyContext");
    openal_api.alcCloseDevice(oal_sound_device);
    oal_sound_device = nullptr;
    return 1;
}

// --- Buffer pool

s32 OPENAL_create_buffers(s32 handles)
{
    // The handle count is bounded first, so that the multiplication in the second test cannot
    // overflow.
    if (handles < 0 || handles > SOUND_MAX_BUFFERS / SOUND_BUFFERS_PER_HANDLE
        || sound_total_buffer_count + handles * SOUND_BUFFERS_PER_HANDLE > SOUND_MAX_BUFFERS) {
        AIL_set_error_fmt("OPENAL_create_buffers: %d handles would take the sound buffers past %d", (int)handles,
                          SOUND_MAX_BUFFERS);
        return 0;
    }
    s32 n = handles * SOUND_BUFFERS_PER_HANDLE;
    LQASSERT(sound_free_buffer_count + n <= SOUND_MAX_BUFFERS, DRV_OAL_SOURCE);
    // New names are written above those already free, and the counts rise only once OpenAL has
    // made the buffers.
    openal_api.alGenBuffers(n, &sound_free_buffers[sound_free_buffer_count]);
    if (!check_al("alGenBuffers"))
        return 0;
    sound_free_buffer_count += n;
    sound_total_buffer_count += n;
    ail_log_text("%s: Created %zu sound buffers\n", __func__, (size_t)n);
    return 1;
}

s32 OPENAL_free_buffers(s32 handles)
{
    s32 n = handles * SOUND_BUFFERS_PER_HANDLE;
    LQASSERT(n >= 0 && n <= sound_total_buffer_count, DRV_OAL_SOURCE);
    // Buffers still queued on a source are not in the pool and cannot be deleted from here. If 8
    // are to go and 6 are free, 6 are deleted and the log tells of 2. Sources should therefore be
    // freed first, as that returns their buffers.
    if (sound_free_buffer_count < n) {
        ail_log_text("%s: From %d buffers, %d escaped deletion\n", __func__, (int)n, (int)(n - sound_free_buffer_count));
        n = sound_free_buffer_count;
    }
    // The count is lowered first, so that it indexes the lowest of the top n names to delete.
    sound_free_buffer_count -= n;
    sound_total_buffer_count -= n;
    openal_api.alDeleteBuffers(n, &sound_free_buffers[sound_free_buffer_count]);
    check_al("alDeleteBuffers");
    return 1;
}

ALuint pop_free_buffer(void)
{
    // An empty pool is an assertion and not a result: each handle is expected to stay within its
    // share of SOUND_BUFFERS_PER_HANDLE.
    LQASSERT(sound_free_buffer_count > 0, DRV_OAL_SOURCE);
    sound_free_buffer_count -= 1;
    return sound_free_buffers[sound_free_buffer_count];
}

void push_free_buffer(ALuint name)
{
    // Catches a name returned too often, which would take the free count past the total.
    LQASSERT(sound_free_buffer_count < sound_total_buffer_count, DRV_OAL_SOURCE);
    sound_free_buffers[sound_free_buffer_count] = name;
    sound_free_buffer_count += 1;
}

// --- Sources

bool OPENAL_create_sources_for_samples(DigDriver *dig)
{
    // The count is replaced by the number of sources obtained, so that later loops reach only
    // handles that have one. False means there was none at all.
    dig->n_samples =
        create_handle_sources(dig->samples, dig->n_samples, "alGenSources: Samples count truncated by OpenAL");
    return dig->n_samples > 0;
}

s32 OPENAL_free_sources_for_samples(DigDriver *dig)
{
    free_handle_sources(dig->samples, dig->n_samples);
    return 1;
}

void OPENAL_stop_sample(SNDSAMPLE *sample)
{
    openal_api.alSourceStop(sample->source);
    check_al("alSourceStop");
}

void OPENAL_pause_sample(SNDSAMPLE *sample)
{
    openal_api.alSourcePause(sample->source);
    check_al("alSourcePause");
}

void OPENAL_resume_sample(SNDSAMPLE *sample)
{
    openal_api.alSourcePlay(sample->source);
    check_al("alSourcePlay");
}

// Returns how many buffers really came off the source, for the caller to take from its queued
// count. The callback receives each name and decides where it goes; without one the names are only
// taken off.
s32 OPENAL_unqueue_source_buffers(ALuint source, OpenalUnqueueCb callback, void *user)
{
    ALint processed = 0;
    openal_api.alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (!check_al("alGetSourcei (AL_BUFFERS_PROCESSED)"))
        return 0;
    s32 count = 0;
    for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        openal_api.alSourceUnqueueBuffers(source, 1, &buffer);
        // A failed unqueue is neither passed on nor counted, so the caller's queued count still
        // includes that buffer.
        if (!check_al("alSourceUnqueueBuffers"))
            continue;
        if (callback != nullptr)
            callback(buffer, user);
        count++;
    }
    return count;
}

// --- Sample streaming

void OPENAL_unqueue_finished_dig_samples(DigDriver *dig)
{
    for (s32 i = 0; i < dig->n_samples; i++) {
        SNDSAMPLE *s = &dig->samples[i];
        // Samples that are done are visited too, since their last pieces may still have to come
        // back.
        if (s->status != SMP_FREE)
            unqueue_dig_sample_buffers(s);
    }
}

s32 OPENAL_update_dig_sample(SNDSAMPLE *sample)
{
    queue_dig_sample_buffers(sample->driver, sample);
    // Queueing does not end a sample, so this reports an end that an earlier unqueue pass found.
    return sample->status == SMP_DONE;
}

// These OpenAL formats are unsigned for 8 bits and signed for 16. Data is not converted, so any
// other pairing gives AL_NONE and is not queued.
ALenum get_pcm_format(const SNDSAMPLE *sample)
{
    bool is_signed = (sample->flags & DIG_PCM_SIGNED) != 0;
    switch (sample->format) {
    case DIG_F_MONO_8:
        return is_signed ? AL_NONE : AL_FORMAT_MONO8;
    case DIG_F_MONO_16:
        return is_signed ? AL_FORMAT_MONO16 : AL_NONE;
    case DIG_F_STEREO_8:
        return is_signed ? AL_NONE : AL_FORMAT_STEREO8;
    case DIG_F_STEREO_16:
        return is_signed ? AL_FORMAT_STEREO16 : AL_NONE;
    default:
        return AL_NONE;
    }
}

// --- Sequence streaming

namespace {

// A pool buffer taken for one piece: it goes back to the pool when it leaves
// scope unless it was queued on a source.
struct PoolBufferLease {
    ALuint Name;
    // Set this as soon as the source has taken the buffer; otherwise the destructor gives the pool
    // a name that is still in use.
    bool Queued = false;
    PoolBufferLease() : Name(pop_free_buffer()) {}
    ~PoolBufferLease()
    {
        if (!Queued)
            push_free_buffer(Name);
    }
    // A copy would return the same name to the pool twice.
    PoolBufferLease(const PoolBufferLease &) = delete;
    PoolBufferLease &operator=(const PoolBufferLease &) = delete;
};

void queue_mdi_sequence_buffers(MdiDriver *mdi, SNDSEQUENCE *s)
{
    s32 queued = s->queued;
    if (queued > 2)
        return;
    if (s->render_buffer == nullptr || s->song == nullptr) {
        // Nothing to render (the song could not be opened): its data has ended.
        XMI_end_of_data(s);
        return;
    }
    while (queued < SOUND_BUFFERS_PER_HANDLE) {
        int n = xmi_midi_api.GetOutput(s->song, (int8_t *)s->render_buffer, XMI_RENDER_BYTES);
        if (n < 0) {
            AIL_set_error("WildMidi GetOutput returned error");
            const char *why = xmi_midi_api.GetError();
            if (why != nullptr && why[0] != '\0')
                AIL_set_error(why);
            break;
        }
        if (n == 0) {
            // The count is stored before XMI_end_of_data runs, so that call sees the true figure
            // and nothing is written over its changes afterwards.
            s->queued = queued;
            XMI_end_of_data(s);
            return;
        }
        if (n > XMI_RENDER_BYTES)
            n = XMI_RENDER_BYTES;
        PoolBufferLease buffer;
        // A frame of 16-bit stereo is 4 bytes, and the mask cuts the size to whole frames: 4098
        // becomes 4096.
        openal_api.alBufferData(buffer.Name, AL_FORMAT_STEREO16, s->render_buffer, (ALsizei)(n & ~3), mdi->output_rate);
        if (!check_al("alBufferData"))
            break;
        openal_api.alSourceQueueBuffers(s->source, 1, &buffer.Name);
        if (!check_al("alSourceQueueBuffers"))
            break;
        // Marked before the checks that follow, because each of them can leave the loop while the
        // source already holds the buffer.
        buffer.Queued = true;
        queued += 1;
        ALint state = 0;
        openal_api.alGetSourcei(s->source, AL_SOURCE_STATE, &state);
        if (!check_al("alGetSourcei (AL_SOURCE_STATE)"))
            break;
        float gain = (float)s->volume * VOLUME_SCALE * (float)mdi->master_volume * VOLUME_SCALE;
        openal_api.alSourcef(s->source, AL_GAIN, gain);
        if (!check_al("alSourcef (AL_GAIN)"))
            break;
        if (state != AL_PLAYING) {
            openal_api.alSourcePlay(s->source);
            if (!check_al("alSourcePlay"))
                break;
        }
    }
    s->queued = queued;
}

} // namespace

bool OPENAL_create_sources_for_sequences(MdiDriver *mdi)
{
    mdi->n_sequences =
        create_handle_sources(mdi->sequences, mdi->n_sequences, "alGenSources: Sequences count truncated by OpenAL");
    return mdi->n_sequences > 0;
}

s32 OPENAL_free_sources_for_sequences(MdiDriver *mdi)
{
    free_handle_sources(mdi->sequences, mdi->n_sequences);
    return 1;
}

void OPENAL_stop_sequence(SNDSEQUENCE *sequence)
{
    openal_api.alSourceStop(sequence->source);
    check_al("alSourceStop");
}

void unqueue_mdi_sequence_buffers(SNDSEQUENCE *sequence)
{
    // With nothing queued OpenAL is not asked at all. Unlike the sample version, this one does not
    // decide the end of the sequence.
    if (sequence->queued > 0)
        sequence->queued -= OPENAL_unqueue_source_buffers(sequence->source, give_back_buffer, nullptr);
}

void OPENAL_unqueue_finished_mdi_sequences(MdiDriver *mdi)
{
    for (s32 i = 0; i < mdi->n_sequences; i++) {
        SNDSEQUENCE *s = &mdi->sequences[i];
        if (s->status != SEQ_FREE)
            unqueue_mdi_sequence_buffers(s);
    }
}

s32 OPENAL_update_mdi_sequence(SNDSEQUENCE *sequence)
{
    queue_mdi_sequence_buffers(sequence->driver, sequence);
    // Read after queueing, as XMI_end_of_data may have been called there.
    return sequence->status == SEQ_DONE;
}

// --- The Ogg stream's source and buffers

bool OPENAL_create_source_for_ogg_vorbis(u32 *source)
{
    openal_api.alGenSources(1, source);
    return check_al("alGenSources");
}

bool OPENAL_create_buffers_for_ogg_vorbis(OggVorbisStream *stream)
{
    // These buffers stay outside the shared pool and its counts.
    openal_api.alGenBuffers(SOUND_MUSIC_BUFFERS, stream->buffers);
    if (!check_al("alGenBuffers"))
        return false;
    stream->buffer_count = SOUND_MUSIC_BUFFERS;
    return true;
}

bool OPENAL_free_buffers_for_ogg_vorbis(OggVorbisStream *stream)
{
    s32 count = stream->buffer_count;
    if (count != SOUND_MUSIC_BUFFERS)
        ail_log_text("%s: From %d buffers, %d escaped deletion\n", __func__, SOUND_MUSIC_BUFFERS,
                     SOUND_MUSIC_BUFFERS - count);
    // Cleared before the deletion, so a second call finds nothing left to delete and returns true.
    stream->buffer_count = 0;
    if (count <= 0)
        return true;
    openal_api.alDeleteBuffers(count, stream->buffers);
    return check_al("alDeleteBuffers");
}

bool OPENAL_stop_source_for_ogg_vorbis(OggVorbisStream *stream)
{
    // Cleared first, so the stream counts as not playing even when OpenAL reports an error below.
    stream->playing = 0;
    openal_api.alSourceStop(stream->source);
    if (!check_al("alSourceStop"))
        return false;
    // Setting buffer 0 detaches the whole queue, played or not, which OpenAL allows only on a
    // source that is not playing or paused. Afterwards the buffers can be deleted or filled again.
    openal_api.alSourcei(stream->source, AL_BUFFER, 0);
    return check_al("alSourcei (AL_BUFFER,0)");
}

bool OPENAL_free_source_for_ogg_vorbis(u32 *source)
{
    openal_api.alDeleteSources(1, source);
    return check_al("alDeleteSources");
}

// The line in the error text is this one, so only the name passed in tells which call failed.
bool OPENAL_check_error(const char *name) { return check_al(name); }
