/*
 * Captures what the OpenAL output plays as 16-bit stereo, so that it can be measured. Sound comes
 * either from the library's wave-writing backend, served in real time, or from a loopback device
 * that mixes only when asked, 2 ms at a time. Both set environment variables that OpenAL Soft
 * reads at start, so either choice has to come before the first OpenAL call. After that the
 * device's own clock, not the machine's, decides how much sound has passed. A finished wave file
 * can be read back into two channels and scanned for the level of a tone.
 */
#include "wave_capture.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "drv_oal.h"
#include "fx_sound.h"
#include "msssys.h"

// `extra_general` lands before the [wave] heading and so still belongs to [general]; it must be
// whole lines ending in a newline, or that heading would be glued to its last line. HRTF, the
// limiter and dither are off because each would alter the mixed samples.
std::string write_wave_conf(const std::string &dir, const std::string &wave_file, const std::string &extra_general)
{
    std::string conf = dir + "/alsoft.conf";
    std::ofstream f(conf);
    f << "[general]\nfrequency=44100\nchannels=stereo\nsample-type=int16\nhrtf=false\n"
         "output-limiter=false\ndither=false\n"
      << extra_general;
    if (!wave_file.empty())
        f << "[wave]\nfile=" << wave_file << "\n";
    return conf;
}

void use_wave_backend(const std::string &dir)
{
    const std::string conf = write_wave_conf(dir, dir + "/out.wav");
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

// Samples are appended to `left` and `right`, so pass them empty for one file's sound alone.
bool read_wave(const std::string &path, std::vector<s16> &left, std::vector<s16> &right, std::string &why)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u16at = [&](size_t i) { return (u32)(b[i] | (b[i + 1] << 8)); };
    auto u32at = [&](size_t i) { return u16at(i) | (u16at(i + 2) << 16); };
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool fmt_ok = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        u32 size = u32at(at + 4);
        size_t body = at + 8;
        if (memcmp(&b[at], "fmt ", 4) == 0 && body + 16 <= b.size()) {
            u32 tag = u16at(body);
            u32 channels = u16at(body + 2);
            u32 rate = u32at(body + 4);
            u32 bits = u16at(body + 14);
            if (!((tag == 1 && size >= 16) || (tag == 0xFFFE && size == 40))) {
                why = "unexpected fmt tag " + std::to_string(tag);
                return false;
            }
            if (channels != 2 || rate != WAVE_OUT_RATE || bits != 16) {
                why = "unexpected format";
                return false;
            }
            fmt_ok = true;
        } else if (memcmp(&b[at], "data", 4) == 0 && fmt_ok) {
            // A data size beyond the end of the file is cut to the bytes present, and a trailing
            // partial frame is dropped.
            size_t end = std::min(b.size(), body + (size_t)size);
            for (size_t i = body; i + 4 <= end; i += 4) {
                left.push_back((s16)u16at(i));
                right.push_back((s16)u16at(i + 2));
            }
            return true;
        }
        // RIFF pads a chunk of odd size to an even one: a body of 5 bytes is followed by 1 pad
        // byte.
        at = body + size + (size & 1);
    }
    why = "no data chunk";
    return false;
}

// The Goertzel recurrence over successive 10 ms windows, one level per window; a shorter tail
// gives none. The level is the tone's amplitude relative to full scale: a sine peaking at 16384
// with whole cycles in the window reads about 0.5.
std::vector<double> tone_levels(const std::vector<s16> &pcm, double tone_hz)
{
    const size_t n = WAVE_OUT_RATE / 100;
    const double k = 2.0 * std::cos(2.0 * M_PI * tone_hz / WAVE_OUT_RATE);
    std::vector<double> out;
    for (size_t w = 0; w + n <= pcm.size(); w += n) {
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; i++) {
            double s0 = pcm[w + i] / 32768.0 + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        // Rounding can leave the power of a silent window slightly below zero, and its root would
        // be NaN.
        out.push_back(2.0 * std::sqrt(std::max(power, 0.0)) / (double)n);
    }
    return out;
}

double device_clock_ms(void)
{
    if (oal_sound_device == nullptr || !alcIsExtensionPresent(oal_sound_device, "ALC_SOFT_device_clock"))
        return -1;
    auto get = (LPALCGETINTEGER64VSOFT)alcGetProcAddress(oal_sound_device, "alcGetInteger64vSOFT");
    if (get == nullptr)
        return -1;
    ALCint64SOFT ns = 0;
    get(oal_sound_device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return (double)ns / 1e6;
}

static s64 device_clock_us(void)
{
    const double ms = device_clock_ms();
    return ms < 0 ? 0 : (s64)(ms * 1000.0);
}

bool time_sound_by_device_clock(void)
{
    if (device_clock_ms() < 0)
        return false;
    AIL_set_ms_clock(device_clock_us);
    // A time kept from another clock cannot be compared with the device clock's.
    lastapitimerms = 0;
    return true;
}

bool serve_stream_ms(double ms)
{
    // The device clock moves on as the mixer works, so the wait is for sound mixed, not for time
    // gone by. The deadline for 500 ms is 20 s.
    const double from = device_clock_ms();
    if (from < 0)
        return false;
    // However busy the machine, the mixer keeps up within this.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds((long)(ms * 20) + 10000);
    while (device_clock_ms() - from < ms) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        AIL_API_timer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

namespace {

constexpr ALCsizei LOOPBACK_STEP_FRAMES = WAVE_OUT_RATE / 500;  // 2 ms

LPALCLOOPBACKOPENDEVICESOFT loopback_open;
LPALCRENDERSAMPLESSOFT loopback_render;
// Successive renders append here, making one recording; only `use_loopback_device` empties it.
std::vector<s16> loopback_mix;  // interleaved left, right

ALCdevice *open_loopback_device(const ALCchar *)
{
    return loopback_open(nullptr);
}

// The library's own attributes, and the loopback device's output format.
ALCcontext *create_loopback_context(ALCdevice *device, const ALCint *attributes)
{
    // A loopback context needs its sample format stated at creation, unlike one on a real device.
    std::vector<ALCint> all = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, (ALCint)WAVE_OUT_RATE};
    for (size_t i = 0; attributes != nullptr && attributes[i] != 0 && i < 64; i += 2) {
        all.push_back(attributes[i]);
        all.push_back(attributes[i + 1]);
    }
    all.push_back(0);
    // Goes through the library's own table, since the entry in `openal_api` now points to this
    // function and would call it again.
    return openal_library_api.alcCreateContext(device, all.data());
}

} // namespace

bool use_loopback_device(const std::string &dir)
{
    setenv("ALSOFT_CONF", write_wave_conf(dir, "").c_str(), 1);
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return false;
    loopback_open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    loopback_render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (loopback_open == nullptr || loopback_render == nullptr)
        return false;
    // The table is changed only once both entry points are found, so a false return leaves the
    // usual device functions in place.
    loopback_mix.clear();
    openal_api.alcOpenDevice = open_loopback_device;
    openal_api.alcCreateContext = create_loopback_context;
    return true;
}

// Stops at the first whole step that reaches `ms`. At 44100 Hz a step is 88 frames, so 100 ms
// takes 51 steps against a limit of 52.
bool render_stream_ms(double ms)
{
    const double from = device_clock_ms();
    if (from < 0 || loopback_render == nullptr)
        return false;
    // A clock that does not follow the steps rendered ends the loop.
    const long steps = (long)(ms * WAVE_OUT_RATE / 1000.0 / LOOPBACK_STEP_FRAMES) + 2;
    for (long i = 0; device_clock_ms() - from < ms; i++) {
        if (i >= steps)
            return false;
        // The sound library is served before each step, so that what it queues can be mixed in
        // that step.
        AIL_API_timer();
        const size_t at = loopback_mix.size();
        loopback_mix.resize(at + 2 * (size_t)LOOPBACK_STEP_FRAMES);
        loopback_render(oal_sound_device, loopback_mix.data() + at, LOOPBACK_STEP_FRAMES);
    }
    return true;
}

// A failed render ends the process with status 20, so callers need no check of their own.
void render_for(double ms)
{
    if (!render_stream_ms(ms))
        std::exit(20);
}

bool write_rendered_wave(const std::string &path)
{
    FxBytes pcm(loopback_mix.size() * 2);
    for (size_t i = 0; i < loopback_mix.size(); i++) {
        // Low byte first, as WAVE wants; through u16 a sample of -2 becomes FE FF.
        pcm[2 * i] = (u8)((u16)loopback_mix[i] & 0xFF);
        pcm[2 * i + 1] = (u8)((u16)loopback_mix[i] >> 8);
    }
    const FxBytes image = fx_wave_image(WAVE_OUT_RATE, 2, 16, pcm);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char *)image.data(), (std::streamsize)image.size());
    return f.good();
}
