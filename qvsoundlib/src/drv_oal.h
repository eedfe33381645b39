// OpenAL output: the default device, the pool of OpenAL buffers shared by all
// handles, one source per sample handle, and the queueing of sample PCM in
// pieces. The only code that calls OpenAL, through the table below.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include "ail.h"
#include "mssxmidi.h"
#include "oggvorbis.h"

// Every OpenAL call goes through this table; it starts out pointing at the
// OpenAL library, and tests put a recording double in its place.
struct OpenalApi {
    ALCdevice *(*alcOpenDevice)(const ALCchar *name);
    ALCboolean (*alcCloseDevice)(ALCdevice *device);
    ALCcontext *(*alcCreateContext)(ALCdevice *device, const ALCint *attributes);
    ALCboolean (*alcMakeContextCurrent)(ALCcontext *context);
    ALCcontext *(*alcGetCurrentContext)(void);
    void (*alcDestroyContext)(ALCcontext *context);
    ALCenum (*alcGetError)(ALCdevice *device);
    ALenum (*alGetError)(void);
    void (*alGenBuffers)(ALsizei n, ALuint *buffers);
    void (*alDeleteBuffers)(ALsizei n, const ALuint *buffers);
    void (*alGenSources)(ALsizei n, ALuint *sources);
    void (*alDeleteSources)(ALsizei n, const ALuint *sources);
    void (*alBufferData)(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei frequency);
    void (*alSourceQueueBuffers)(ALuint source, ALsizei n, const ALuint *buffers);
    void (*alSourceUnqueueBuffers)(ALuint source, ALsizei n, ALuint *buffers);
    void (*alGetSourcei)(ALuint source, ALenum param, ALint *value);
    void (*alSourcef)(ALuint source, ALenum param, ALfloat value);
    void (*alSource3f)(ALuint source, ALenum param, ALfloat v1, ALfloat v2, ALfloat v3);
    void (*alSourcei)(ALuint source, ALenum param, ALint value);
    void (*alSourcePlay)(ALuint source);
    void (*alSourceStop)(ALuint source);
    void (*alSourcePause)(ALuint source);
    void (*alGetSourcef)(ALuint source, ALenum param, ALfloat *value);
};

extern OpenalApi openal_api;
// The table of the OpenAL library itself.
extern const OpenalApi openal_library_api;

#define SOUND_MAX_BUFFERS 201
// Each handle queues at most this many pieces, and owns as many pool buffers.
#define SOUND_BUFFERS_PER_HANDLE 3
// Largest piece of PCM queued at once, in bytes.
#define SOUND_PIECE_BYTES 2048

extern ALCdevice *oal_sound_device;
extern ALuint sound_free_buffers[SOUND_MAX_BUFFERS];
extern s32 sound_free_buffer_count;
extern s32 sound_total_buffer_count;

s32 OPENAL_startup(void);
s32 OPENAL_shutdown(void);

s32 OPENAL_create_buffers(s32 handles);
s32 OPENAL_free_buffers(s32 handles);
ALuint pop_free_buffer(void);
void push_free_buffer(ALuint name);

bool OPENAL_create_sources_for_samples(DigDriver *dig);
s32 OPENAL_free_sources_for_samples(DigDriver *dig);
void OPENAL_stop_sample(SNDSAMPLE *sample);
void OPENAL_pause_sample(SNDSAMPLE *sample);
void OPENAL_resume_sample(SNDSAMPLE *sample);
typedef void (*OpenalUnqueueCb)(ALuint buffer, void *user);
s32 OPENAL_unqueue_source_buffers(ALuint source, OpenalUnqueueCb callback, void *user);

void OPENAL_unqueue_finished_dig_samples(DigDriver *dig);
s32 OPENAL_update_dig_sample(SNDSAMPLE *sample);
ALenum get_pcm_format(const SNDSAMPLE *sample);

// Sequences: one source each, WildMidi's PCM queued in 2048-byte pieces.
bool OPENAL_create_sources_for_sequences(MdiDriver *mdi);
s32 OPENAL_free_sources_for_sequences(MdiDriver *mdi);
void OPENAL_stop_sequence(SNDSEQUENCE *sequence);
// Gives the sequence's played pieces back to the pool.
void unqueue_mdi_sequence_buffers(SNDSEQUENCE *sequence);
void OPENAL_unqueue_finished_mdi_sequences(MdiDriver *mdi);
// Renders and queues; 1 when the sequence is done.
s32 OPENAL_update_mdi_sequence(SNDSEQUENCE *sequence);

// The Ogg stream's own source and three buffers.
bool OPENAL_create_source_for_ogg_vorbis(u32 *source);
bool OPENAL_create_buffers_for_ogg_vorbis(OggVorbisStream *stream);
bool OPENAL_free_buffers_for_ogg_vorbis(OggVorbisStream *stream);
bool OPENAL_stop_source_for_ogg_vorbis(OggVorbisStream *stream);
bool OPENAL_free_source_for_ogg_vorbis(u32 *source);
// Reads OpenAL's error state: true when there was none, else the error text
// names the call.
bool OPENAL_check_error(const char *name);
