// The mix of OpenAL Soft's "wave" backend, written to a file and read back.
// The backend mixes in periods of its own as the machine lets it, so a test
// marks its steps and waits on the device's own clock (the samples it has
// mixed so far), never on the wall clock: on a busy machine the two drift
// apart by hundreds of milliseconds.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lqtypes.h"

constexpr u32 WAVE_OUT_RATE = 44100;

// An OpenAL Soft configuration for 44.1 kHz 16-bit stereo, no HRTF, limiter
// or dither, sending the mix to `wave_file` when it is not empty; its path.
// `extra_general` is added to the [general] section.
std::string write_wave_conf(const std::string &dir, const std::string &wave_file,
                            const std::string &extra_general = std::string());

// Points OpenAL at the wave backend writing `dir`/out.wav, through the
// configuration above (set before the device opens).
void use_wave_backend(const std::string &dir);

// Our own reader of the backend's output: the extensible "fmt " form (tag
// 0xFFFE, 40 bytes) or the plain one, 16-bit stereo at WAVE_OUT_RATE.
bool read_wave(const std::string &path, std::vector<s16> &left, std::vector<s16> &right, std::string &why);

// Amplitude of a tone in each 10 ms window (Goertzel), 0..1 of full scale.
std::vector<double> tone_levels(const std::vector<s16> &pcm, double tone_hz);

// Milliseconds of sound the open device has mixed (and the wave backend
// written) so far; -1 when no device is open or it has no such clock.
double device_clock_ms(void);

// Runs the sound library's timers (fades, the music's service) on the
// device's clock instead of the wall clock, from the device opened last:
// what the timers do then lands at fixed places of the written stream. False
// when the device has no clock.
bool time_sound_by_device_clock(void);

// Serves the sound library's timers every 2 ms until the device has mixed
// `ms` more milliseconds. False when the device did not get that far within
// a generous bound of wall time (or has no clock).
bool serve_stream_ms(double ms);

// The mix rendered by the test itself rather than by a backend mixing in
// real time: the device the sound interface opens next is OpenAL Soft's
// loopback device (44.1 kHz 16-bit stereo, configured as above), which mixes
// only when `render_stream_ms` asks. What the library's timers do then lands
// at the same places of the stream however busy the machine is, and no
// streamed source runs dry while the test waits for a turn of the processor.
// False when the loopback extension is missing.
bool use_loopback_device(const std::string &dir);

// Serves the sound library's timers and renders the next 2 ms of the mix,
// in turn, until `ms` more milliseconds have been rendered. False when no
// loopback device is open or its clock did not follow.
bool render_stream_ms(double ms);

// In a sound session's child process: `render_stream_ms`, ending the child
// with status 20 when the mix could not be rendered that far.
void render_for(double ms);

// The mix rendered so far as a WAV file (the form `read_wave` reads).
bool write_rendered_wave(const std::string &path);

// Runs a sound session (an expression giving 0 on success, else the number
// of the step that failed) in a child process of its own: OpenAL reads its
// configuration once per process, so the test's own process never opens it.
#define EXPECT_SOUND_SESSION(session)                                                                      \
    EXPECT_EXIT(                                                                                           \
        {                                                                                                  \
            const int r_ = (session);                                                                      \
            std::fprintf(stderr, "session %d\n", r_);                                                      \
            std::exit(r_);                                                                                 \
        },                                                                                                 \
        ::testing::ExitedWithCode(0), "session 0")
