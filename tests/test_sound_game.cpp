// The game heard through OpenAL's "wave" backend: the first sample mission,
// played to its end, sends its city ambience loop and its music track to a
// WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "fx_conf.h"
#include "fx_music.h"
#include "fx_sound.h"
#include "kv_process.h"
#include "lqtypes.h"

namespace {

constexpr double OUT_RATE = 44100.0;

// 16-bit stereo PCM of a RIFF WAVE file.
bool read_pcm(const std::string &path, std::vector<s16> &left, std::vector<s16> &right)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0)
        return false;
    for (size_t i = 12; i + 8 <= b.size();) {
        u32 n = (u32)b[i + 4] | ((u32)b[i + 5] << 8) | ((u32)b[i + 6] << 16) | ((u32)b[i + 7] << 24);
        if (memcmp(&b[i], "data", 4) == 0) {
            size_t end = std::min(b.size(), i + 8 + (size_t)n);
            for (size_t k = i + 8; k + 4 <= end; k += 4) {
                left.push_back((s16)(b[k] | (b[k + 1] << 8)));
                right.push_back((s16)(b[k + 2] | (b[k + 3] << 8)));
            }
            return true;
        }
        i += 8 + n + (n & 1);
    }
    return false;
}

// Amplitude of the frequency's component over n frames from start.
double amplitude(const std::vector<s16> &sig, double hz, size_t start, size_t n)
{
    double s = 0, c = 0;
    for (size_t k = 0; k < n; k++) {
        double t = 2 * M_PI * hz * (double)k / OUT_RATE;
        s += sig[start + k] * sin(t);
        c += sig[start + k] * cos(t);
    }
    return 2 * sqrt(s * s + c * c) / (double)n;
}

// The loudest of `count` windows of n frames one after another from start.
// The game tops up its looped and streamed sounds from its main thread's
// event pump, a few tenths of a second ahead of the mixer, which plays on in
// a thread of its own: where a busy machine held the main thread back for
// longer, the mix holds a short gap, so a level is read from the best of a
// few windows.
double loudest(const std::vector<s16> &sig, double hz, size_t start, size_t n, int count)
{
    double best = 0;
    for (int k = 0; k < count; k++)
        best = std::max(best, amplitude(sig, hz, start + (size_t)k * n, n));
    return best;
}

// One channel of the mix over [from, to) without its stretches of exact
// silence (5 ms or more): a movie's sound as the game handed it over. The
// game hands the mixer a movie's sound frame by frame, just ahead of it, and
// where the machine held the game back the sound ran dry for a moment (see
// `loudest`) and resumed where it had stopped. The mix is written without
// dither and a movie's tone is all that sounds while it plays, so the dry
// moments are exact silence, and the parts between them join up into the
// movie's tone.
std::vector<s16> heard_part(const std::vector<s16> &left, const std::vector<s16> &right, size_t from, size_t to)
{
    const size_t least = (size_t)(OUT_RATE * 0.005);
    auto quiet = [&](size_t i) { return std::abs(left[i]) <= 32 && std::abs(right[i]) <= 32; };
    std::vector<s16> heard;
    to = std::min(to, std::min(left.size(), right.size()));
    for (size_t at = from; at < to;) {
        size_t end = at;
        while (end < to && quiet(end))
            end++;
        if (end - at < least)
            heard.insert(heard.end(), left.begin() + (ptrdiff_t)at, left.begin() + (ptrdiff_t)end);
        for (at = end; at < to && !quiet(at); at++)
            heard.push_back(left[at]);
    }
    return heard;
}

// The longest stretch of a signal over which the tone holds at `level` in
// every 50 ms window, the windows 10 ms apart; 0 when none holds it.
size_t held_span(const std::vector<s16> &sig, double hz, double level)
{
    const size_t n = (size_t)(OUT_RATE * 0.05), step = (size_t)(OUT_RATE * 0.01);
    size_t best = 0, first = sig.size();
    for (size_t at = 0; at + n <= sig.size(); at += step) {
        if (amplitude(sig, hz, at, n) < level) {
            first = sig.size();
            continue;
        }
        first = std::min(first, at);
        best = std::max(best, at + n - first);
    }
    return best;
}

// The settings of the measuring runs: 16-bit output, and the device's limiter
// off so that levels add up as they are mixed.
const char *const MEASURING = "sample-type=int16\noutput-limiter=false\n";

// The quick look (the first mission's street, ended by its timers) played to
// its end in the sample installation `dir` with
// OpenAL writing to `dir`/out.wav; the run's error.log. Another mission and
// other output settings may be given.
std::string run_first_mission_to_wav(const std::string &dir, bool skip_intro, const char *mission = "0,9",
                                     const char *settings = MEASURING, const std::string &campaign = std::string())
{
    ProcessResult gen = run_program(built_program("mksample"), {dir}, dir, {}, 0, 60000);
    EXPECT_EQ(gen.exit_code, 0) << gen.out;
    if (!campaign.empty())
        std::ofstream(dir + "/conf/miss000.ini") << campaign;
    std::string wav = dir + "/out.wav", conf = dir + "/alsoft.conf";
    {
        std::ofstream f(conf);
        f << "[general]\nfrequency=44100\nchannels=stereo\nhrtf=false\ndither=false\n" << settings
          << "[wave]\nfile=" << wav << "\n";
    }
    std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=wave",
                                    "ALSOFT_CONF=" + conf};
    std::vector<std::string> args = {"-W", "-q", "-m", mission};
    if (!skip_intro)
        args.erase(args.begin() + 1);
    ProcessResult run = run_program(built_program("korvath"), args, dir, env, 0, 60000);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return read_text_file(dir + "/error.log");
}

// The first 10 ms step from `from` whose following 0.1 s holds the tone at
// `level` (the window tells tones 20 Hz apart); the signal's length when
// none does.
size_t tone_onset(const std::vector<s16> &sig, double hz, size_t from, double level)
{
    const size_t step = (size_t)(OUT_RATE * 0.01), window = 10 * step;
    for (size_t at = from; at + window <= sig.size(); at += step)
        if (amplitude(sig, hz, at, window) >= level)
            return at;
    return sig.size();
}

// The first frame at which either channel is heard at all (the mix is
// written without dither, so silence is exact); the signal's length when
// none is. The device opens as the game starts, and what the game does
// before its first sound takes as long as the machine lets it: a sound's
// place is told from this mark, never from the file's start.
size_t first_heard(const std::vector<s16> &left, const std::vector<s16> &right)
{
    for (size_t i = 0; i < left.size() && i < right.size(); i++)
        if (std::abs(left[i]) > 32 || std::abs(right[i]) > 32)
            return i;
    return left.size();
}

// Where the mix last fell silent (for 10 ms or more) before the frame
// `movie`: as a mission ends, its sounds stop while the next movie opens,
// which takes as long as the machine lets it, and the movie's tone follows.
// `movie` when no silence comes before it.
size_t silence_before(const std::vector<s16> &left, const std::vector<s16> &right, size_t movie)
{
    const size_t least = (size_t)(OUT_RATE * 0.01);
    auto quiet = [&](size_t i) { return std::abs(left[i]) <= 32 && std::abs(right[i]) <= 32; };
    size_t at = std::min(movie, std::min(left.size(), right.size()));
    for (size_t run = 0; at > 0 && run < least; at--)
        run = quiet(at - 1) ? run + 1 : 0;
    if (at == 0)
        return movie;
    while (at > 0 && quiet(at - 1))
        at--;
    return at;
}

// The end of the last 50 ms window (the windows 10 ms apart) within
// [from, to) that holds the tone at `level`: where the tone was last heard;
// `from` when none holds it.
size_t tone_last_heard(const std::vector<s16> &sig, double hz, size_t from, size_t to, double level)
{
    const size_t n = (size_t)(OUT_RATE * 0.05), step = (size_t)(OUT_RATE * 0.01);
    size_t last = from;
    for (size_t at = from; at + n <= std::min(to, sig.size()); at += step)
        if (amplitude(sig, hz, at, n) >= level)
            last = at + n;
    return last;
}

// The tones of the sample installation's movies, as 8-bit square waves at
// half scale: the fundamental of the intro's tone at 22050 Hz, and those of
// the movies after a success and at the game's end.
constexpr double INTRO_HZ = 440, SUCCESS_HZ = 770, GAME_OVER_HZ = 290;
constexpr double MOVIE_LEVEL = 3000;

TEST(SoundGame, FirstMissionPlaysItsCityAmbienceFromTheStart)
{
    std::string dir = make_temp_dir("sound_game");
    std::string wav = dir + "/out.wav";
    const std::string log = run_first_mission_to_wav(dir, true);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(log.find("Qvsnd"), std::string::npos) << log;
    for (const char *text : {"sound.dat", "setup_heaps", "setup_heap_manager", "load_sample", "play_dist"})
        EXPECT_EQ(log.find(text), std::string::npos) << text << log;

    std::vector<s16> left, right;
    ASSERT_TRUE(read_pcm(wav, left, right));
    ASSERT_GT(left.size(), (size_t)(OUT_RATE * 1.5));
    // Sample 8, the city ambience, looped at volume 64 of 127 and full effect
    // volume: its tone from the mission's start to the end. The mission's
    // first sound is its track, played as the level starts; the ambience,
    // asked for just before it, is mixed from the sound service's next tick
    // (some 20 ms later on an idle machine), so it reaches its level within a
    // second of the first sound.
    const double hz = fx_sample_tone_hz(8), full = 0.5 * 32767 * 64 / 127;
    const size_t window = (size_t)(OUT_RATE * 0.1);
    const size_t step = (size_t)(OUT_RATE * 0.01);
    const size_t heard = first_heard(left, right);
    size_t onset = 0;
    while (onset + step < left.size() && amplitude(left, hz, onset, step) < 0.3 * full)
        onset += step;
    ASSERT_LT(onset + step, left.size()) << "no ambience";
    ASSERT_LT(onset, heard + (size_t)OUT_RATE) << "the ambience comes at " << onset << ", the first sound at " << heard;
    // "-q": no intro before the mission.
    EXPECT_EQ(tone_onset(left, INTRO_HZ, 0, MOVIE_LEVEL), left.size());
    // The mission's sounds end where the mix falls silent before the movie
    // after its success.
    const size_t movie = tone_onset(left, SUCCESS_HZ, onset, MOVIE_LEVEL);
    ASSERT_LT(movie, left.size()) << "no movie after the mission";
    const size_t end = silence_before(left, right, movie + window);
    ASSERT_GT(end, onset + (size_t)OUT_RATE * 2);
    // At three places, the level of the best of three windows (see `loudest`).
    for (size_t start : {onset + step, end / 2, end - 3 * window - (size_t)OUT_RATE / 2}) {
        double l = amplitude(left, hz, start, window), r = amplitude(right, hz, start, window);
        EXPECT_LT(sqrt(l * l + r * r), 1.1 * full) << start;
        l = loudest(left, hz, start, window, 3);
        r = loudest(right, hz, start, window, 3);
        EXPECT_GT(sqrt(l * l + r * r), 0.6 * full) << start;
        // Nothing else sounds: the rain and space loops are silent.
        EXPECT_LT(amplitude(left, fx_sample_tone_hz(77), start, window), 0.02 * full) << start;
        EXPECT_LT(amplitude(left, fx_sample_tone_hz(78), start, window), 0.02 * full) << start;
    }
    // The mission's track 2 (the stereo file track_1.ogg) plays through at the
    // default track volume, 228 of 322 (62 of 127); its song starts silent.
    // Every half second it sounds (in one of three windows, see `loudest`);
    // its level is the median of the first windows, since a game sound whose
    // overtone falls near the track's tone may share a window (where a sound
    // falls depends on the machine's pace).
    const double track_hz = fx_sample_track_hz(1), track_full = 0.5 * 32767 * 62 / 127;
    for (const std::vector<s16> *side : {&left, &right}) {
        std::vector<double> levels;
        for (size_t start = onset + 2 * window; start + window + (size_t)OUT_RATE / 2 <= end;
             start += (size_t)OUT_RATE / 2) {
            levels.push_back(amplitude(*side, track_hz, start, window));
            EXPECT_GT(loudest(*side, track_hz, start, window, 3), 0.8 * track_full) << start;
        }
        ASSERT_GE(levels.size(), 3u);
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        const double median = levels[levels.size() / 2];
        EXPECT_GT(median, 0.8 * track_full);
        EXPECT_LT(median, 1.1 * track_full);
    }
}

// Without "-q" the intro plays first: its 440 Hz for its two seconds, then
// the mission's ambience, and after the mission the movies of its success
// and of the game's end (the mission leaves no agent) with their tones.
TEST(SoundGame, IntroAndTheMoviesAfterTheMissionAreHeard)
{
    std::string dir = make_temp_dir("sound_game_movies");
    const std::string log = run_first_mission_to_wav(dir, false);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(log.find("Smack"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::vector<s16> left, right;
    ASSERT_TRUE(read_pcm(dir + "/out.wav", left, right));
    const size_t sec = (size_t)OUT_RATE, window = sec / 10;
    // The intro's tone is the first thing heard, and from there it lasts the
    // movie's two seconds (a frame either way): the movie keeps its pictures
    // to its clock from the first frame and stops its sound as it closes, so
    // a tone starting late behind the pictures is cut short. The mission's
    // sounds come after it. Each movie's tone is measured as it was heard
    // (`heard_part`): the intro's up to where its tone was last heard, most
    // of it heard; a tone cut short never resumes. (The silence in which
    // the intro closed does not mark its end: the mixer may catch up over
    // the close, so that the mission's first sounds follow with no silence
    // between, while a moment the intro's sound ran dry is a silence too.)
    const size_t intro = first_heard(left, right);
    ASSERT_LT(intro, left.size()) << "nothing heard";
    const double ambience = 0.5 * 32767 * 64 / 127;
    const size_t intro_end = tone_onset(left, fx_sample_tone_hz(8), intro + window, 0.3 * ambience);
    ASSERT_LT(intro_end, left.size()) << "no ambience after the intro";
    EXPECT_GT(intro_end, intro + 19 * sec / 10);
    const size_t intro_close = tone_last_heard(left, INTRO_HZ, intro, intro_end + window, MOVIE_LEVEL);
    EXPECT_GE(intro_close, intro + 18 * sec / 10);
    const size_t step = sec / 100;
    const std::vector<s16> intro_heard = heard_part(left, right, intro, intro_close);
    const size_t intro_held = held_span(intro_heard, INTRO_HZ, MOVIE_LEVEL);
    const size_t success = tone_onset(left, SUCCESS_HZ, intro_end, MOVIE_LEVEL);
    ASSERT_LT(success, left.size());
    EXPECT_GT(success, intro_end + 2 * sec);
    const size_t over = tone_onset(left, GAME_OVER_HZ, success, MOVIE_LEVEL);
    ASSERT_LT(over, left.size());
    EXPECT_GT(over, success + 4 * window);
    // The movies after the mission last half a second each, and the game
    // ends after the second. The mixer plays in a thread of its own and
    // catches up on a stretch of the stream the machine kept it from, in
    // which the game may have closed one movie and opened the next: the
    // tones then follow each other with no silence between them. Each is
    // looked for over both as heard, where it must hold for most of its
    // movie: a movie behind on a busy machine loses the end of its sound as
    // it closes (the game over's tone held for 440 ms of its 500 under load;
    // the windows at a tone's edges add a few tens of milliseconds).
    const std::vector<s16> after_heard = heard_part(left, right, success, left.size());
    const size_t success_held = held_span(after_heard, SUCCESS_HZ, MOVIE_LEVEL);
    const size_t over_held = held_span(after_heard, GAME_OVER_HZ, MOVIE_LEVEL);
    printf("tones held (heard): intro %zu ms (%zu ms) of %zu ms to its close; success %zu ms, game over %zu ms\n",
        intro_held * 1000 / sec, intro_heard.size() * 1000 / sec, (intro_close - intro) * 1000 / sec,
        success_held * 1000 / sec, over_held * 1000 / sec);
    EXPECT_GE(intro_heard.size(), sec) << "the intro's sound ran dry for most of it";
    EXPECT_GT(intro_held + step, intro_heard.size()) << "the intro's tone does not hold throughout";
    EXPECT_GE(success_held, 3 * window);
    EXPECT_GE(over_held, 3 * window);
    // The mission's track is silent from the movie's start: its queued
    // pieces do not play on under it.
    const double track_full = 0.5 * 32767 * 62 / 127;
    EXPECT_LT(amplitude(left, fx_sample_track_hz(1), success + window, 4 * window), 0.05 * track_full);
    // Each movie's tone stays in its movie.
    EXPECT_LT(amplitude(left, INTRO_HZ, success, 4 * window), 0.1 * MOVIE_LEVEL);
    EXPECT_LT(amplitude(left, SUCCESS_HZ, over + window, 3 * window), 0.1 * MOVIE_LEVEL);
}

// The samples of a RIFF WAVE file of 32-bit float PCM (plain or extensible
// form), both channels interleaved.
bool read_float_pcm(const std::string &path, std::vector<float> &out)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0)
        return false;
    bool is_float = false;
    for (size_t i = 12; i + 8 <= b.size();) {
        u32 n = (u32)b[i + 4] | ((u32)b[i + 5] << 8) | ((u32)b[i + 6] << 16) | ((u32)b[i + 7] << 24);
        if (memcmp(&b[i], "fmt ", 4) == 0 && i + 24 <= b.size()) {
            u32 tag = b[i + 8] | (b[i + 9] << 8), bits = b[i + 22] | (b[i + 23] << 8);
            is_float = bits == 32 && (tag == 3 || (tag == 0xFFFE && n >= 40 && b[i + 32] == 3));
        } else if (memcmp(&b[i], "data", 4) == 0) {
            if (!is_float)
                return false;
            size_t end = std::min(b.size(), i + 8 + (size_t)n);
            for (size_t k = i + 8; k + 4 <= end; k += 4) {
                float v;
                memcpy(&v, &b[k], 4);
                out.push_back(v);
            }
            return true;
        }
        i += 8 + n + (n & 1);
    }
    return false;
}

// The third mission, where gunfire meets the ambience and the track, with the
// output settings left to the game, whose context asks for the device's
// limiter: written as floats, which keep whatever passes full scale, no
// sample of the mix goes past it by more than the float's last place (the
// limiter's own rounding). (With the limiter off its right channel reaches
// 1.24.)
TEST(SoundGame, LoudestMissionStaysWithinFullScale)
{
    std::string dir = make_temp_dir("sound_game_peak");
    // The mission waits for the player: a copy of the campaign ends it
    // once its fight is over.
    run_first_mission_to_wav(dir, true, "0,3", "sample-type=float32\n",
        fx_campaign_ini_text_timed(3, FX_MISSION3_TURNS / 2));
    ASSERT_FALSE(HasFailure());
    std::vector<float> pcm;
    ASSERT_TRUE(read_float_pcm(dir + "/out.wav", pcm));
    ASSERT_GT(pcm.size(), (size_t)OUT_RATE * 2);
    float peak = 0;
    for (float v : pcm)
        peak = std::max(peak, std::fabs(v));
    printf("third mission: %zu frames, peak %.4f of full scale\n", pcm.size() / 2, peak);
    EXPECT_LE(peak, std::nextafter(1.0f, 2.0f));
    EXPECT_GT(peak, 0.5f);  // the gunfire was heard
}

// With the audio progress log on, the first mission's start installs the
// music, loads the song bank, lists the track files and plays its track.
TEST(SoundGame, FirstMissionLogsItsMusic)
{
    std::string dir = make_temp_dir("sound_game_log");
    ProcessResult gen = run_program(built_program("mksample"), {dir}, dir, {}, 0, 60000);
    ASSERT_EQ(gen.exit_code, 0) << gen.out;
    std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                    "DEBUG_QV_AUDIO=1"};
    ProcessResult run = run_program(built_program("korvath"), {"-W", "-q", "-m", "0,9"}, dir, env, 0, 60000);
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::string log = read_text_file(dir + "/error.log");
    for (const char *line : {"Qvsnd: Music init - init completed\n", "Qvsnd: Music bank - loaded bank 2, 2 songs\n",
                             "Qvsnd: CDA list - valid tracks: 3, first missing: 4\n",
                             "Qvsnd: CDA play - play 'music/track_1.ogg'\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Music play - failed"), std::string::npos) << log;
}

} // namespace
