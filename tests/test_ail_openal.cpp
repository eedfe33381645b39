// The sound interface over the real OpenAL library. OpenAL reads its
// configuration once per process, so every test here runs its OpenAL part in
// a process of its own (a death-test child started afresh), and the parent
// never calls OpenAL.
//
// The tone test renders the mix itself, step by step, on OpenAL's loopback
// device and reads it back: when the tone sounds, for how long, how loud and
// on which side. A backend mixing in real time would run a playing sample
// dry whenever a busy machine kept the service from topping it up, and the
// gap would be measured as the library's fault.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ail.h"
#include "fx_sound.h"
#include "kv_process.h"
#include "msssys.h"
#include "fx_music.h"
#include "mssxmidi.h"
#include "qvaudio.h"
#include "sndbank.h"
#include "sound.h"
#include "wave_capture.h"
#include "game.h"

namespace {

constexpr double TONE_HZ = 1000.0;

std::string write_conf(const std::string &dir, const std::string &wave_file)
{
    return write_wave_conf(dir, wave_file);
}

std::vector<double> tone_levels(const std::vector<s16> &pcm)
{
    return ::tone_levels(pcm, TONE_HZ);
}

struct Heard {
    double onset_ms = -1;   // since the device opened
    double length_ms = 0;
    double left = 0;        // mean tone amplitude while it sounds
    double right = 0;
};

// The tone within [from, to) ms: where both channels together pass a tenth
// of their loudest window.
Heard hear(const std::vector<double> &l, const std::vector<double> &r, double from_ms, double to_ms)
{
    Heard h;
    size_t a = (size_t)(from_ms / 10.0);
    size_t b = std::min(l.size(), (size_t)(to_ms / 10.0));
    double peak = 0;
    for (size_t i = a; i < b; i++)
        peak = std::max(peak, l[i] + r[i]);
    if (peak < 0.01)
        return h;
    size_t first = b, last = a, count = 0;
    for (size_t i = a; i < b; i++) {
        if (l[i] + r[i] >= 0.1 * peak) {
            first = std::min(first, i);
            last = i;
        }
    }
    // The mean over the tone's inner windows (away from its edges).
    for (size_t i = first + 2; i + 2 <= last; i++) {
        h.left += l[i];
        h.right += r[i];
        count++;
    }
    if (count > 0) {
        h.left /= (double)count;
        h.right /= (double)count;
    }
    h.onset_ms = first * 10.0;
    h.length_ms = (last + 1 - first) * 10.0;
    return h;
}

// Where the device's clock stood just before a play started and once the
// first service had passed it to the device, and when it was stopped.
struct Play {
    double start_ms;
    double started_ms;
    double stop_ms;
};

// Serves the timers while the device mixes the given time.
void serve_for(double ms)
{
    if (!serve_stream_ms(ms))
        exit(20);
}

int run_tone_session(const std::string &dir)
{
    if (!use_loopback_device(dir))
        return 14;
    if (AIL_startup() != 1)
        return 10;
    // The timers run on the rendered time: rendering outpaces the wall clock.
    if (!time_sound_by_device_clock())
        return 13;
    DigDriver *dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
    if (dig == nullptr)
        return 11;
    FxBytes tone = fx_wave_tone(22050, 1, 16, TONE_HZ, 0.3, 0.25);  // -12 dB
    FxBytes loop = fx_wave_tone(22050, 1, 16, TONE_HZ, 0.1, 0.25);
    auto since_open = [&]() { return device_clock_ms(); };
    struct Case {
        s32 pan;
        s32 master;
        s32 loops;
    } cases[] = {{CENTRE_PAN, 127, 1}, {CENTRE_PAN, 64, 1}, {1, 127, 1}, {127, 127, 1}, {CENTRE_PAN, 127, 0}};
    std::vector<Play> plays;
    render_for(300);
    for (const Case &c : cases) {
        SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
        const FxBytes &img = (c.loops == 0) ? loop : tone;
        if (s == nullptr || AIL_set_sample_file(s, img.data(), 0, (u32)img.size()) != 1)
            return 12;
        AIL_set_digital_master_volume(dig, c.master);
        AIL_set_sample_volume(s, 127);
        AIL_set_sample_pan(s, c.pan);
        AIL_set_sample_loop_count(s, c.loops);
        Play p{since_open(), 0, 0};
        AIL_start_sample(s);
        AIL_API_timer();
        p.started_ms = since_open();
        render_for(c.loops == 0 ? 600 : 300);
        if (c.loops == 0) {
            p.stop_ms = since_open();
            AIL_stop_sample(s);
        }
        render_for(350);
        AIL_release_sample_handle(s);
        plays.push_back(p);
    }
    AIL_shutdown();
    std::ofstream times(dir + "/plays.txt");
    for (const Play &p : plays)
        times << p.start_ms << " " << p.started_ms << " " << p.stop_ms << "\n";
    return write_rendered_wave(dir + "/out.wav") ? 0 : 15;
}

TEST(AilOpenal, TheToneIsHeardWhenAndWhereItShould)
{
    use_game_sound_libraries();
    std::string dir = make_temp_dir("ailwave");
    ASSERT_FALSE(dir.empty());
    EXPECT_SOUND_SESSION(run_tone_session(dir));
    const std::string wav = dir + "/out.wav";
    printf("The mix is in %s\n", wav.c_str());
    fflush(stdout);
    std::vector<s16> left, right;
    std::string why;
    ASSERT_TRUE(read_wave(wav, left, right, why)) << why;
    std::vector<double> l = tone_levels(left);
    std::vector<double> r = tone_levels(right);
    std::vector<Play> plays;
    std::ifstream times(dir + "/plays.txt");
    Play p;
    while (times >> p.start_ms >> p.started_ms >> p.stop_ms)
        plays.push_back(p);
    ASSERT_EQ(plays.size(), 5u);
    std::vector<Heard> heard;
    for (size_t i = 0; i < plays.size(); i++) {
        // Each play is looked for from a little before its start.
        double end = (i + 1 < plays.size()) ? plays[i + 1].start_ms - 150 : plays[i].start_ms + 1200;
        heard.push_back(hear(l, r, plays[i].start_ms - 150, end));
        SCOPED_TRACE(i);
        ASSERT_GE(heard[i].onset_ms, 0) << "silent";
        // Heard from the start, to within the mixer's period.
        EXPECT_GE(heard[i].onset_ms, plays[i].start_ms - 30);
        EXPECT_LE(heard[i].onset_ms, plays[i].started_ms + 100);
    }
    for (size_t i = 0; i < heard.size(); i++)
        printf("play %zu: started %.0f ms, heard from %.0f ms for %.0f ms, left %.4f right %.4f\n", i,
               plays[i].start_ms, heard[i].onset_ms, heard[i].length_ms, heard[i].left, heard[i].right);
    // Full volume at the centre: the tone lasts as long as its data.
    EXPECT_NEAR(heard[0].length_ms, 300, 50);
    EXPECT_GT(heard[0].left, 0.05);
    EXPECT_NEAR(heard[0].left / heard[0].right, 1.0, 0.1);
    // Master volume 64 halves the amplitude.
    double ratio = (heard[1].left + heard[1].right) / (heard[0].left + heard[0].right);
    EXPECT_NEAR(ratio, 64.0 / 127.0, 0.05);
    EXPECT_NEAR(heard[1].length_ms, 300, 50);
    // Pan 1 sounds only on the left, pan 127 only on the right.
    EXPECT_GT(heard[2].left, 0.05);
    EXPECT_LT(heard[2].right, 0.05 * heard[2].left);
    EXPECT_GT(heard[3].right, 0.05);
    EXPECT_LT(heard[3].left, 0.05 * heard[3].right);
    // Loop count 0 sounds until stopped, then stops within about 200 ms.
    double loop_end = heard[4].onset_ms + heard[4].length_ms;
    double loop_shift = heard[4].onset_ms - plays[4].start_ms;
    EXPECT_GE(loop_end - loop_shift, plays[4].stop_ms);
    EXPECT_LE(loop_end - loop_shift, plays[4].stop_ms + 200);
    EXPECT_GE(heard[4].length_ms, plays[4].stop_ms - plays[4].start_ms - 150);
}

// Start-up over a backend that plays nothing, and over backend lists that
// open nothing: start-up says whether OpenAL opened; the digital driver then
// installs, or fails with its text; nothing crashes or leaks.
TEST(AilOpenal, BackendsThatOpenOrNot)
{
    use_game_sound_libraries();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("ailnull");
    ASSERT_FALSE(dir.empty());
    const struct {
        const char *name;
        const char *drivers;
        s32 startup;
    } cases[] = {
        {"null", "null", 1},
        {"wave without a file", "wave", 0},
        {"an unknown backend", "nosuchbackend", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string conf = write_conf(dir, "");
        EXPECT_EXIT(
            {
                setenv("ALSOFT_DRIVERS", c.drivers, 1);
                setenv("ALSOFT_CONF", conf.c_str(), 1);
                s32 up = AIL_startup();
                DigDriver *dig = nullptr;
                s32 installed = AIL_install_DIG_INI(&dig);
                fprintf(stderr, "startup %d install %d: %s\n", (int)up, (int)installed, AIL_API_last_error());
                bool ok = up == c.startup && (up ? installed == 0 && dig != nullptr : installed == 2);
                if (dig != nullptr) {
                    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
                    ok = ok && s != nullptr;
                }
                AIL_shutdown();
                exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "startup");
    }
}

// A pan-64 tone, the centre every menu, HUD and movie sound uses, is played
// through the wave backend until its handle reports it done; the written
// stream is measured by its own sample positions.
int run_centre_pan_session(const std::string &dir)
{
    use_wave_backend(dir);
    if (AIL_startup() != 1)
        return 10;
    DigDriver *dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
    if (dig == nullptr)
        return 11;
    FxBytes tone = fx_wave_tone(22050, 1, 16, TONE_HZ, 0.4, 0.25);
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    if (s == nullptr || AIL_set_sample_file(s, tone.data(), 0, (u32)tone.size()) != 1)
        return 12;
    AIL_set_sample_volume(s, 127);
    AIL_set_sample_pan(s, CENTRE_PAN);
    AIL_start_sample(s);
    // Served until the handle is done (at most 10 s), then long enough for
    // its last pieces to be mixed.
    for (int i = 0; i < 5000 && AIL_sample_status(s) != SMP_DONE; i++)
        serve_for(2);
    if (AIL_sample_status(s) != SMP_DONE)
        return 13;
    serve_for(300);
    AIL_release_sample_handle(s);
    AIL_shutdown();
    return 0;
}

TEST(AilOpenal, ACentredSoundIsEqualOnBothChannels)
{
    use_game_sound_libraries();
    std::string dir = make_temp_dir("ailcentre");
    ASSERT_FALSE(dir.empty());
    EXPECT_SOUND_SESSION(run_centre_pan_session(dir));
    std::vector<s16> left, right;
    std::string why;
    ASSERT_TRUE(read_wave(dir + "/out.wav", left, right, why)) << why;
    std::vector<double> l = tone_levels(left), r = tone_levels(right);
    double peak = 0;
    for (size_t i = 0; i < l.size(); i++)
        peak = std::max(peak, l[i] + r[i]);
    ASSERT_GT(peak, 0.05) << "silent";
    // The windows where the tone sounds at more than half its peak.
    double sum_l = 0, sum_r = 0;
    size_t windows = 0;
    for (size_t i = 0; i < l.size(); i++)
        if (l[i] + r[i] >= 0.5 * peak) {
            sum_l += l[i];
            sum_r += r[i];
            windows++;
        }
    EXPECT_GE(windows, 30u);  // most of the tone's 0.4 s
    double db = 20.0 * std::log10(sum_r / sum_l);
    printf("pan 64: left %.4f right %.4f, right - left %.2f dB\n", sum_l / windows, sum_r / windows, db);
    EXPECT_LT(std::fabs(db), 0.5);
}


// Mean level (RMS, 0..1 of full scale) of both channels over [from, to) ms.
double level(const std::vector<s16> &l, const std::vector<s16> &r, double from_ms, double to_ms)
{
    size_t a = (size_t)(from_ms * WAVE_OUT_RATE / 1000.0);
    size_t b = std::min(l.size(), (size_t)(to_ms * WAVE_OUT_RATE / 1000.0));
    double sum = 0;
    for (size_t i = a; i < b; i++)
        sum += ((double)l[i] * l[i] + (double)r[i] * r[i]) / (2.0 * 32768.0 * 32768.0);
    return (b > a) ? std::sqrt(sum / (double)(b - a)) : 0.0;
}

// Track music and a song with its danger fades, rendered step by step on the
// loopback device: the streamed music is topped up between the steps, so
// it never runs dry, and the fades land at the same places of the mix
// however busy the machine is (the levels compared below lie close
// together). The marks are the times (ms since the device opened) of each
// step.

int run_music_session(const std::string &dir)
{
    if (chdir(dir.c_str()) != 0)
        return 9;
    fx_write_text_file(".", "conf/midipats.cfg", fx_midipats_cfg());
    fx_write_file(".", "music/track_0.ogg", fx_ogg_tone(22050, 1, TONE_HZ, 1.0, 0.5));
    if (!use_loopback_device(dir))
        return 14;
    if (AIL_startup() != 1)
        return 10;
    AILStartupAlreadyInitiated = 1;
    if (!time_sound_by_device_clock())
        return 13;
    auto since_open = [&]() { return device_clock_ms(); };
    std::ofstream marks(dir + "/marks.txt");
    // Track 1 at full gain, then at the settings' 228 of 322 (62 of 127),
    // for longer than the file lasts.
    CDAble = 1;
    InitMusicOGG("music");
    if (CDType != CDT_OGG)
        return 11;
    SetCDVolume(127);
    render_for(200);
    marks << since_open() << "\n";
    PlayCDTrack(1);
    render_for(700);
    marks << since_open() << "\n";
    sfx_apply_cdvolume(228);
    render_for(1500);
    marks << since_open() << "\n";
    FreeCD();
    // A song started at 0, faded in by danger and out by a pause.
    // The driver's start pauses on the sound clock, which stands still
    // between renders: the wall clock times that pause.
    AIL_set_ms_clock(nullptr);
    MusicDriver = AIL_open_XMIDI_driver(0);
    if (MusicDriver == nullptr || !time_sound_by_device_clock())
        return 12;
    SongHandle = AIL_allocate_sequence_handle(MusicDriver);
    std::vector<FxXmiNote> notes;
    for (int i = 0; i < 40; i++)
        notes.push_back({(u8)(48 + (i % 12)), 110, 60, 30});
    FxBytes song = fx_xmi_image({fx_xmi_form(fx_xmi_events(19, notes))});
    SongPlace places[2] = {{nullptr, nullptr}, {song.data(), song.data() + song.size()}};
    QvMusicData = song.data();
    QvMusicDataSize = (u32)song.size();
    QvSongPlaces = places;
    NumberOfSongs = 1;
    MusicInstalled = MusicAble = MusicActive = 1;
    StartMusic(1, 0);
    render_for(600);
    marks << since_open() << "\n";
    update_danger_music(1);
    render_for(1200);
    marks << since_open() << "\n";
    update_danger_music(2);
    render_for(3600);
    marks << since_open() << "\n";
    StopMusic();
    QvSongPlaces = nullptr;
    AIL_shutdown();
    return write_rendered_wave(dir + "/out.wav") ? 0 : 15;
}

TEST(AilOpenal, TrackMusicAndDangerMusicAreHeard)
{
    use_game_sound_libraries();
    std::string dir = make_temp_dir("musicwave");
    ASSERT_FALSE(dir.empty());
    if (access(FX_FREEPATS_CFG, R_OK) != 0)
        GTEST_SKIP() << FX_FREEPATS_CFG << " is missing (tools/install-deps.sh installs freepats)";
    EXPECT_SOUND_SESSION(run_music_session(dir));
    std::vector<s16> left, right;
    std::string why;
    ASSERT_TRUE(read_wave(dir + "/out.wav", left, right, why)) << why;
    std::vector<double> m;
    std::ifstream marks(dir + "/marks.txt");
    double t;
    while (marks >> t)
        m.push_back(t);
    ASSERT_EQ(m.size(), 6u);
    std::vector<double> l = tone_levels(left), r = tone_levels(right);
    auto tone = [&](double from, double to) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = (size_t)(from / 10); i < std::min(l.size(), (size_t)(to / 10)); i++, n++)
            sum += l[i] + r[i];
        return n > 0 ? sum / (double)n : 0.0;
    };
    // The backend's clock and ours agree to within a few of its periods.
    const double slack = 150;
    double full = tone(m[0] + slack + 100, m[1]);
    double set = tone(m[1] + slack, m[1] + 900);
    double past_end = tone(m[1] + 1000, m[2] - 50);  // the track started over
    printf("track: full %.4f, at 228 %.4f, past its end %.4f\n", full, set, past_end);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(set / full, 62.0 / 127.0, 0.1 * 62.0 / 127.0);
    EXPECT_NEAR(past_end / full, 62.0 / 127.0, 0.1 * 62.0 / 127.0);
    double silent = level(left, right, m[2] + slack + 100, m[3]);
    double up = level(left, right, m[3] + 300 + slack, m[4]);
    double rising = level(left, right, m[3] + 300 + slack, m[3] + 500 + slack);
    double fading = level(left, right, m[4] + slack, m[4] + 1000);
    double down = level(left, right, m[5] - 400, m[5] - 100);
    printf("song: at 0 %.5f, faded in %.5f (first 200 ms %.5f), fading %.5f, faded out %.5f\n", silent, up, rising,
           fading, down);
    ASSERT_GT(up, 0.005);
    EXPECT_LT(silent, up * 0.02);
    // Up within 300 ms of the danger.
    EXPECT_GT(rising, up * 0.6);
    EXPECT_LT(fading, up);
    EXPECT_GT(fading, up * 0.2);
    EXPECT_LT(down, up * 0.05);
}
} // namespace
