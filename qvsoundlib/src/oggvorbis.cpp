// The Ogg Vorbis music stream over its own OpenAL source and three buffers.
#include "oggvorbis.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drv_oal.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"
#include "mssxmidi.h"
#include "qvaudio.h"

// Keeps a music track sounding by topping up an OpenAL source's queue with freshly decoded pieces.
// Buffers off the queue wait on a free stack in the stream; ogg_vorbis_stream_update takes played
// ones back, fills them through decode and queues them again. Init must come before open, because
// open starts by reading path, which init zeroes. The playing flag tells update whether it may add
// pieces, and a non-null path tells that file holds an open decoder. Starting the source queues
// nothing, so update has to be called regularly.
#define OGGVORBIS_SOURCE "../../qvsoundlib/src/oggvorbis"

namespace {

// Free names fill buffers[0] up to buffer_count - 1, and the last one pushed is the first popped.
// The assertion precedes the write because a fourth name would land past the array.
void push_free_buffer(ALuint buffer, OggVorbisStream *stream)
{
    LQASSERT(stream->buffer_count < SOUND_MUSIC_BUFFERS, OGGVORBIS_SOURCE);
    stream->buffers[stream->buffer_count] = buffer;
    stream->buffer_count += 1;
}

ALuint pop_free_buffer(OggVorbisStream *stream)
{
    // An empty stack would give the index -1, so ogg_vorbis_stream_update looks at buffer_count
    // before it pops.
    LQASSERT(stream->buffer_count > 0, OGGVORBIS_SOURCE);
    stream->buffer_count -= 1;
    return stream->buffers[stream->buffer_count];
}

void give_back(ALuint buffer, void *user) { push_free_buffer(buffer, (OggVorbisStream *)user); }

// Decodes up to `room` bytes; the count, or -1 on a decoding error.
long decode(OggVorbisStream *stream, char *out, long room)
{
    long filled = 0;
    // One ov_read may return far less than was asked, so pieces are gathered until the room is
    // full or the file ends. A short last piece is still returned; 0 means that nothing was left.
    while (filled < room) {
        int bitstream = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, to suit the 16-bit
        // formats that ogg_vorbis_stream_update gives to OpenAL.
        long n = ov_read(&stream->file, out + filled, (int)(room - filled), 0, 2, 1, &bitstream);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        // A chained stream whose link changes its layout would be heard
        // garbled: it ends here.
        vorbis_info *link = ov_info(&stream->file, bitstream);
        if (link == nullptr || link->channels != stream->info.channels || link->rate != stream->info.rate) {
            LqErrorLog("Qvsnd: %s: %s: a link of %d channels at %ld Hz follows %d at %ld Hz\n", __func__,
                       stream->path != nullptr ? stream->path : "?", link != nullptr ? link->channels : 0,
                       link != nullptr ? link->rate : 0L, stream->info.channels, stream->info.rate);
            // The n bytes just read are left out, so the piece ends with the old layout. If the
            // next call starts in a mismatched link too, filled is 0 and it returns -1.
            return (filled > 0) ? filled : -1;
        }
        filled += n;
    }
    return filled;
}

} // namespace

s32 ogg_vorbis_stream_init(OggVorbisStream *stream)
{
    memset(stream, 0, sizeof(*stream));
    if (!OPENAL_create_source_for_ogg_vorbis(&stream->source))
        return 0;
    if (!OPENAL_create_buffers_for_ogg_vorbis(stream)) {
        // Without its buffers the source is of no use; the zero left in source makes halt and free
        // skip it.
        OPENAL_free_source_for_ogg_vorbis(&stream->source);
        stream->source = 0;
        return 0;
    }
    return 1;
}

void ogg_vorbis_stream_clear(OggVorbisStream *stream)
{
    if (stream->path == nullptr)
        return;
    // Stopping rewinds the file, so it has to come before ov_clear takes the decoder away.
    if (stream->playing)
        ogg_vorbis_stream_stop(stream);
    ov_clear(&stream->file);
    free(stream->path);
    stream->path = nullptr;
    stream->playing = 0;
}

s32 ogg_vorbis_stream_open(OggVorbisStream *stream, const char *path)
{
    ogg_vorbis_stream_clear(stream);
    char native[LQ_FILE_PATH_LEN];
    FILE *file = nullptr;
    if (sound_native_path(path, native, sizeof(native)))
        file = fopen(native, "rb");
    if (file == nullptr) {
        SoundProgressMessage("Music play - failed - %s: Cannot fopen: %s\n", path, strerror(errno != 0 ? errno : ENOENT));
        return 0;
    }
    if (ov_open_callbacks(file, &stream->file, nullptr, 0, OV_CALLBACKS_DEFAULT) < 0) {
        SoundProgressMessage("Music play - failed - %s: Invalid Ogg/Vorbis stream\n", path);
        // A failed ov_open_callbacks leaves the file with the caller. Once it succeeds, ov_clear
        // closes the file, so the later failures call that instead.
        fclose(file);
        return 0;
    }
    vorbis_info *info = ov_info(&stream->file, -1);
    if (info == nullptr) {
        SoundProgressMessage("Music play - failed - %s: Failed to read stream information\n", path);
        ov_clear(&stream->file);
        return 0;
    }
    // Only mono and stereo PCM can be queued as it is decoded.
    if (info->channels < 1 || info->channels > 2 || info->rate < 1 || info->rate > 0x7FFFFFFF) {
        LqErrorLog("Qvsnd: %s: %s: %d channels at %ld Hz cannot be played\n", __func__, path, info->channels,
                   info->rate);
        SoundProgressMessage("Music play - failed - %s: Invalid Ogg/Vorbis stream\n", path);
        ov_clear(&stream->file);
        return 0;
    }
    // decode compares each later link with this copy, since the format of the queued pieces is
    // chosen from it.
    stream->info = *info;
    stream->path = strdup(path);
    if (stream->path == nullptr) {
        ov_clear(&stream->file);
        return 0;
    }
    return 1;
}

void ogg_vorbis_stream_play(OggVorbisStream *stream)
{
    openal_api.alSourcePlay(stream->source);
    OPENAL_check_error("alSourcePlay");
    // Set even when nothing is queued yet: the next update fills the queue and starts the source
    // itself.
    stream->playing = 1;
}

void ogg_vorbis_stream_pause(OggVorbisStream *stream)
{
    // The playing flag stays set, so update goes on refilling but leaves a paused source alone.
    openal_api.alSourcePause(stream->source);
    OPENAL_check_error("alSourcePause");
}

void ogg_vorbis_stream_stop(OggVorbisStream *stream)
{
    if (!stream->playing)
        return;
    // Cleared before the restart, so that an update adds no more pieces.
    stream->playing = 0;
    // The pieces already queued play out.
    if (stream->path != nullptr)
        ogg_vorbis_stream_restart(stream);
}

void ogg_vorbis_stream_halt(OggVorbisStream *stream)
{
    // Clearing playing first keeps update from refilling the queue that is emptied below.
    ogg_vorbis_stream_stop(stream);
    if (stream->source == 0)
        return;
    openal_api.alSourceStop(stream->source);
    OPENAL_check_error("alSourceStop");
    // Stopped, every queued buffer counts as processed and comes back.
    OPENAL_unqueue_source_buffers(stream->source, give_back, stream);
}

s32 ogg_vorbis_stream_restart(OggVorbisStream *stream)
{
    if (stream->path == nullptr)
        return 0;
    // Rewinding the open decoder is the cheap way; the file is opened anew only when the seek
    // fails.
    if (ov_pcm_seek(&stream->file, 0) == 0)
        return 1;
    // Opening first clears the stream and frees path, so the name has to be copied beforehand.
    char *kept = strdup(stream->path);
    if (kept == nullptr)
        return 0;
    u8 playing = stream->playing;
    // With playing still set, the open would clear, stop and restart the stream, and come back
    // here without end.
    stream->playing = 0;
    s32 opened = ogg_vorbis_stream_open(stream, kept);
    stream->playing = opened ? playing : 0;
    free(kept);
    return opened;
}

void ogg_vorbis_stream_free(OggVorbisStream *stream)
{
    if (stream->source != 0) {
        openal_api.alSourceStop(stream->source);
        OPENAL_check_error("alSourceStop");
        // Stopped, every queued buffer counts as processed and comes back.
        OPENAL_unqueue_source_buffers(stream->source, give_back, stream);
        // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
        // emptied before the buffers go.
        OPENAL_stop_source_for_ogg_vorbis(stream);
        OPENAL_free_buffers_for_ogg_vorbis(stream);
        OPENAL_free_source_for_ogg_vorbis(&stream->source);
    }
    if (stream->path != nullptr) {
        ov_clear(&stream->file);
        free(stream->path);
    }
    memset(stream, 0, sizeof(*stream));
}

s32 ogg_vorbis_stream_update(OggVorbisStream *stream)
{
    ALint queued = 0, processed = 0;
    openal_api.alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
    if (!OPENAL_check_error("alGetSourcei (AL_BUFFERS_QUEUED)"))
        return 0;
    openal_api.alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    if (!OPENAL_check_error("alGetSourcei (AL_BUFFERS_PROCESSED)"))
        return 0;
    // All three pieces are still waiting or sounding, so there is nothing to take back or fill.
    if (queued - processed >= SOUND_MUSIC_BUFFERS)
        return 1;
    // Done before the test of playing, so buffers also return to the stack while a stopped track
    // plays out.
    if (processed > 0)
        OPENAL_unqueue_source_buffers(stream->source, give_back, stream);
    if (stream->path == nullptr || !stream->playing)
        return 1;
    // One scratch piece serves every stream, so two updates must not run at once. alBufferData
    // copies it, which lets the next pass overwrite it. At 44100 Hz stereo, 16384 bytes last 16384
    // / 176400, about 93 ms.
    static char pcm[OGG_DECODE_BYTES];
    for (s32 i = 0; i < SOUND_MUSIC_BUFFERS - queued;) {
        long n = decode(stream, pcm, sizeof(pcm));
        if (n < 0) {
            SoundProgressMessage("Music play - failed - cannot read ogg/vorbis data\n");
            stream->playing = 0;
            return 0;
        }
        // The end of the file only rewinds it; decoding from the start waits for the next update,
        // while queued pieces keep sounding.
        if (n == 0)
            return ogg_vorbis_stream_restart(stream);
        if (stream->buffer_count == 0)
            break;
        ALuint buffer = pop_free_buffer(stream);
        ALenum format = (stream->info.channels == 2) ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        openal_api.alBufferData(buffer, format, pcm, (ALsizei)n, (ALsizei)stream->info.rate);
        if (!OPENAL_check_error("alBufferData")) {
            // The name was popped but never queued, so it goes back on the stack or it would be
            // lost to later updates.
            push_free_buffer(buffer, stream);
            return 0;
        }
        openal_api.alSourceQueueBuffers(stream->source, 1, &buffer);
        if (!OPENAL_check_error("alSourceQueueBuffers")) {
            push_free_buffer(buffer, stream);
            return 0;
        }
        queued++;
        i++;
    }
    if (stream->playing) {
        ALint state = 0;
        openal_api.alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
        if (!OPENAL_check_error("alGetSourcei (AL_SOURCE_STATE)"))
            return 0;
        // A source that ran dry stops by itself and has to be started again. One already playing
        // is left alone, because alSourcePlay would take it back to the first queued piece.
        if (state != AL_PLAYING && state != AL_PAUSED && queued != 0) {
            openal_api.alSourcePlay(stream->source);
            if (!OPENAL_check_error("alSourcePlay"))
                return 0;
        }
    }
    return 1;
}

void ogg_vorbis_stream_set_gain(OggVorbisStream *stream, float gain)
{
    openal_api.alSourcef(stream->source, AL_GAIN, gain);
    OPENAL_check_error("alSourcef (AL_GAIN)");
}

float ogg_vorbis_stream_get_gain(OggVorbisStream *stream)
{
    // Stays 0 if OpenAL reports an error and writes no value.
    float gain = 0.0f;
    openal_api.alGetSourcef(stream->source, AL_GAIN, &gain);
    OPENAL_check_error("alGetSourcef (AL_GAIN)");
    return gain;
}
