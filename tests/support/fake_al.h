// A recording stand-in for OpenAL behind the sound interface's call table,
// and a clock that the test moves by hand. Sources play nothing: the test
// marks queued pieces processed (fake_al_process) as if they had been heard.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "drv_oal.h"
#include "msssys.h"

// Imitates OpenAL in memory, so that sound code can be driven and inspected without a device.
// fake_al_install resets the shared state, points the call table at these functions and hands over
// the manual clock. Data given to a buffer becomes a piece, which is tied to a source once that
// buffer is queued, and later gain and position changes are noted on it. Nothing is heard as time
// passes: the test calls fake_al_process to mark queued buffers as played, after which they can be
// unqueued. Failures are switched on through fields of the state.
struct FakeAlPiece {
    ALuint Source;  // 0 until queued
    ALuint Buffer;
    ALenum Format;
    const void *Data;
    ALsizei Size;
    ALsizei Rate;
    float Gain;   // the source's gain and x position when it was queued
    float X;
};

struct FakeAlSource {
    bool Exists = false;
    std::vector<ALuint> Queue;
    ALint Processed = 0;
    ALint State = AL_INITIAL;
    float Gain = 1.0f;
    float X = 0, Y = 0, Z = 0;
};

struct FakeAl {
    bool DeviceOpens = true;
    // Counts down with each source made and is not given back on deletion, so it limits the total
    // made since the install, not the number alive.
    int SourcesLeft = 1000;  // alGenSources fails once these are used
    bool BuffersFail = false;
    ALenum Error = AL_NO_ERROR;
    bool DeviceOpen = false;
    // A deleted buffer keeps its slot as false, so names are not handed out again before the next
    // install.
    std::vector<bool> Buffers;  // by name - 1: exists
    std::vector<FakeAlSource> Sources;  // by name - 1
    std::vector<FakeAlPiece> Pieces;
    // When set, every piece of PCM must lie inside [ImageLo, ImageHi).
    const uint8_t *ImageLo = nullptr;
    const uint8_t *ImageHi = nullptr;
    int Plays = 0;
    int Stops = 0;
    bool RecordPieces = true;  // off: pieces are checked but not kept
    std::vector<ALCint> ContextAttributes;  // the last context's, in pairs
};

inline FakeAl fake_al;
// Only the addresses of these two tags matter: they serve as non-null device and context handles
// and are never read as real objects.
inline char fake_al_device_tag;
inline char fake_al_context_tag;
inline ALCcontext *fake_al_current;

inline void fake_al_error(ALenum e)
{
    // The first error stays until fake_alGetError reads it, as in OpenAL; later ones are dropped
    // meanwhile.
    if (fake_al.Error == AL_NO_ERROR)
        fake_al.Error = e;
}

inline FakeAlSource *fake_al_source(ALuint name)
{
    // Names are the index plus one, so 0 is never valid, and a deleted source is refused although
    // its slot remains.
    if (name == 0 || name > fake_al.Sources.size() || !fake_al.Sources[name - 1].Exists)
        return nullptr;
    return &fake_al.Sources[name - 1];
}

inline ALCdevice *fake_alcOpenDevice(const ALCchar *)
{
    if (!fake_al.DeviceOpens)
        return nullptr;
    fake_al.DeviceOpen = true;
    return (ALCdevice *)&fake_al_device_tag;
}
inline ALCboolean fake_alcCloseDevice(ALCdevice *)
{
    fake_al.DeviceOpen = false;
    return ALC_TRUE;
}
inline ALCcontext *fake_alcCreateContext(ALCdevice *, const ALCint *attributes)
{
    fake_al.ContextAttributes.clear();
    // The list is key and value pairs ended by a zero key; a null list records nothing.
    for (const ALCint *a = attributes; a != nullptr && a[0] != 0; a += 2) {
        fake_al.ContextAttributes.push_back(a[0]);
        fake_al.ContextAttributes.push_back(a[1]);
    }
    return (ALCcontext *)&fake_al_context_tag;
}
inline ALCboolean fake_alcMakeContextCurrent(ALCcontext *c)
{
    fake_al_current = c;
    return ALC_TRUE;
}
inline ALCcontext *fake_alcGetCurrentContext(void) { return fake_al_current; }
inline void fake_alcDestroyContext(ALCcontext *) {}
inline ALCenum fake_alcGetError(ALCdevice *) { return ALC_NO_ERROR; }
inline ALenum fake_alGetError(void)
{
    ALenum e = fake_al.Error;
    fake_al.Error = AL_NO_ERROR;
    return e;
}
inline void fake_alGenBuffers(ALsizei n, ALuint *out)
{
    // Without a current context nothing can be made, so the code under test must make one current
    // first. On failure the out array is left untouched.
    if (fake_al.BuffersFail || fake_al_current == nullptr) {
        fake_al_error(AL_INVALID_OPERATION);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        fake_al.Buffers.push_back(true);
        out[i] = (ALuint)fake_al.Buffers.size();
    }
}
inline void fake_alDeleteBuffers(ALsizei n, const ALuint *names)
{
    for (ALsizei i = 0; i < n; i++) {
        // An unknown or already deleted name raises an error, but the remaining names are still
        // handled.
        if (names[i] == 0 || names[i] > fake_al.Buffers.size() || !fake_al.Buffers[names[i] - 1])
            fake_al_error(AL_INVALID_NAME);
        else
            fake_al.Buffers[names[i] - 1] = false;
    }
}
inline void fake_alGenSources(ALsizei n, ALuint *out)
{
    // All or nothing: with 2 left, a request for 3 creates none and uses up none.
    if (fake_al_current == nullptr || fake_al.SourcesLeft < n) {
        fake_al_error(AL_OUT_OF_MEMORY);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        fake_al.SourcesLeft--;
        fake_al.Sources.push_back(FakeAlSource{});
        fake_al.Sources.back().Exists = true;
        out[i] = (ALuint)fake_al.Sources.size();
    }
}
inline void fake_alDeleteSources(ALsizei n, const ALuint *names)
{
    for (ALsizei i = 0; i < n; i++) {
        FakeAlSource *s = fake_al_source(names[i]);
        // Resetting the slot clears its queue and its Exists mark, so later calls with this name
        // fail.
        if (s == nullptr)
            fake_al_error(AL_INVALID_NAME);
        else
            *s = FakeAlSource{};
    }
}
inline void fake_alBufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei rate)
{
    if (buffer == 0 || buffer > fake_al.Buffers.size() || !fake_al.Buffers[buffer - 1] || size < 0 || rate <= 0) {
        fake_al_error(AL_INVALID_VALUE);
        return;
    }
    const uint8_t *p = (const uint8_t *)data;
    // The end may touch ImageHi: with bounds 100 and 200, a piece at 150 may hold 50 bytes, but 51
    // aborts the test program. A null ImageLo turns the check off.
    if (fake_al.ImageLo != nullptr && (p < fake_al.ImageLo || p + size > fake_al.ImageHi)) {
        fprintf(stderr, "fake AL: a piece of %d bytes lies outside the image\n", (int)size);
        abort();
    }
    // A refilled buffer adds another piece instead of replacing the old one, so Pieces keeps the
    // whole history in the order the data arrived.
    if (fake_al.RecordPieces)
        fake_al.Pieces.push_back(FakeAlPiece{0, buffer, format, data, size, rate, 0.0f, 0.0f});
}
inline void fake_alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint *names)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        s->Queue.push_back(names[i]);
        // Searches from the newest piece, since a reused buffer also has older ones already tied
        // to a source. With recording off nothing matches, yet the buffer is still queued.
        for (auto it = fake_al.Pieces.rbegin(); it != fake_al.Pieces.rend(); ++it) {
            if (it->Buffer == names[i] && it->Source == 0) {
                it->Source = source;
                break;
            }
        }
    }
}
inline void fake_alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint *names)
{
    FakeAlSource *s = fake_al_source(source);
    // Only played buffers may leave, and a request for too many removes none. With 2 processed,
    // taking 1 returns the oldest and leaves 1 processed.
    if (s == nullptr || n > s->Processed) {
        fake_al_error(AL_INVALID_VALUE);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        names[i] = s->Queue.front();
        s->Queue.erase(s->Queue.begin());
        s->Processed--;
    }
}
inline void fake_alGetSourcei(ALuint source, ALenum param, ALint *value)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    if (param == AL_SOURCE_STATE)
        *value = s->State;
    else if (param == AL_BUFFERS_QUEUED)
        *value = (ALint)s->Queue.size();
    else if (param == AL_BUFFERS_PROCESSED)
        *value = s->Processed;
    else
        fake_al_error(AL_INVALID_ENUM);
}
inline void fake_alSourcef(ALuint source, ALenum param, ALfloat v)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    if (param == AL_GAIN) {
        s->Gain = v;
        // Only the newest piece queued on this source takes the new gain; earlier ones keep
        // theirs. Other parameters are ignored without an error.
        for (auto it = fake_al.Pieces.rbegin(); it != fake_al.Pieces.rend(); ++it) {
            if (it->Source == source) {
                it->Gain = v;
                break;
            }
        }
    }
}
inline void fake_alSource3f(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    if (param == AL_POSITION) {
        s->X = x;
        s->Y = y;
        s->Z = z;
        // Only x is copied to the piece, while the source keeps all three coordinates.
        for (auto it = fake_al.Pieces.rbegin(); it != fake_al.Pieces.rend(); ++it) {
            if (it->Source == source) {
                it->X = x;
                break;
            }
        }
    }
}
inline void fake_alSourcei(ALuint source, ALenum param, ALint value)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    // Detaching every buffer empties the queue of a stopped source.
    if (param == AL_BUFFER && value == 0 && s->State != AL_PLAYING && s->State != AL_PAUSED) {
        s->Queue.clear();
        s->Processed = 0;
    }
}
inline void fake_alGetSourcef(ALuint source, ALenum param, ALfloat *value)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    if (param == AL_GAIN)
        *value = s->Gain;
    else
        fake_al_error(AL_INVALID_ENUM);
}
inline void fake_alSourcePlay(ALuint source)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    // Processed is left alone, so a source whose buffers are all played still reports playing
    // until fake_al_process is called.
    s->State = AL_PLAYING;
    fake_al.Plays++;
}
inline void fake_alSourceStop(ALuint source)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    s->State = AL_STOPPED;
    // Stopping counts the whole queue as played, which lets the caller unqueue everything at once.
    s->Processed = (ALint)s->Queue.size();
    fake_al.Stops++;
}
inline void fake_alSourcePause(ALuint source)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr) {
        fake_al_error(AL_INVALID_NAME);
        return;
    }
    s->State = AL_PAUSED;
}

// Filled by position, so the order must follow OpenalApi's members. Play, stop and pause share a
// signature, and swapping them would still compile.
inline const OpenalApi fake_al_api = {
    fake_alcOpenDevice, fake_alcCloseDevice, fake_alcCreateContext, fake_alcMakeContextCurrent,
    fake_alcGetCurrentContext, fake_alcDestroyContext, fake_alcGetError, fake_alGetError, fake_alGenBuffers,
    fake_alDeleteBuffers, fake_alGenSources, fake_alDeleteSources, fake_alBufferData, fake_alSourceQueueBuffers,
    fake_alSourceUnqueueBuffers, fake_alGetSourcei, fake_alSourcef, fake_alSource3f, fake_alSourcei,
    fake_alSourcePlay, fake_alSourceStop, fake_alSourcePause, fake_alGetSourcef,
};

// Marks up to n queued pieces of the source as played (all with n < 0); when
// the whole queue has played the source stops, as OpenAL's does.
inline void fake_al_process(ALuint source, int n = -1)
{
    FakeAlSource *s = fake_al_source(source);
    if (s == nullptr)
        return;
    ALint q = (ALint)s->Queue.size();
    // With 4 queued and 1 processed, n = 2 gives 3, while n = 5 or a negative n gives 4. Reaching
    // 4 stops a playing source; so does any call on an empty queue.
    s->Processed = (n < 0 || s->Processed + n > q) ? q : s->Processed + n;
    if (s->Processed == q && s->State == AL_PLAYING)
        s->State = AL_STOPPED;
}

// The clock AIL_ms_count reads: moves on by FakeClockStep at every reading
// (so that waits polling it end) and by hand.
inline int64_t fake_clock_us;
inline int64_t fake_clock_step_us;
inline s64 fake_clock(void)
{
    // The step is added before the value is returned: from 1000000 with a step of 1000, the first
    // reading gives 1001000.
    fake_clock_us += fake_clock_step_us;
    return fake_clock_us;
}

// Puts the stand-ins in place with everything fresh.
inline void fake_al_install(void)
{
    // Replaces the whole state, so a test must set its failure switches and image bounds after
    // installing.
    fake_al = FakeAl{};
    fake_al_current = nullptr;
    openal_api = fake_al_api;
    fake_clock_us = 1000000;
    // With no step the clock stands still, so a test of code that polls it in a wait must set a
    // step or move it.
    fake_clock_step_us = 0;
    AIL_set_ms_clock(fake_clock);
}
