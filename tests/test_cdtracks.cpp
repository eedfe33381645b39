// Track music: Ogg Vorbis files in place of CD audio tracks, decoded by
// libvorbisfile into the OpenAL stand-in. The suite works in its own
// temporary directory, where the track files are written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_al.h"
#include "fx_music.h"
#include "kv_log_env.h"
#include "msssys.h"
#include "oggvorbis.h"
#include "qvaudio.h"

#include <vorbis/vorbisfile.h>

namespace {

::testing::Environment *const cdtracks_env = add_temp_dir_log_env("cdtracks");

class CdTracks : public ::testing::Test {
protected:
    size_t mark = 0;
    void SetUp() override
    {
        fake_al_install();
        setenv("DEBUG_QV_AUDIO", "1", 1);
        InitDebugAudio();
        std::filesystem::remove_all("music");
        std::filesystem::create_directories("music");
        CDAble = 1;
        CDType = CDT_NONE;
        CurrentCDTrack = 0;
        InitialCDVolume = 255;
        mark = log_mark();
    }
    void TearDown() override
    {
        if (CDAble)
            FreeCD();
        if (AILStartupAlreadyInitiated)
            AIL_shutdown();
        AILStartupAlreadyInitiated = 0;
        CDAble = 1;
        unsetenv("DEBUG_QV_AUDIO");
    }
    std::string log() const { return log_since(mark); }
    bool logged(const std::string &line) const { return log().find(line) != std::string::npos; }
    void track_file(int number, int channels = 1, double seconds = 1.0)
    {
        ASSERT_EQ(fx_write_file(".", "music/track_" + std::to_string(number) + ".ogg",
                                fx_ogg_tone(22050, channels, 440.0, seconds, 0.5)),
                  1);
    }
    ALuint source() const { return sound_music_stream.source; }
    std::vector<FakeAlPiece> pieces() const
    {
        std::vector<FakeAlPiece> out;
        for (const FakeAlPiece &p : fake_al.Pieces)
            if (p.Source == source())
                out.push_back(p);
        return out;
    }
};

TEST_F(CdTracks, TrackLists)
{
    const struct {
        const char *Name;
        std::vector<int> Files;
        std::vector<int> Present;  // track numbers
        const char *Line;
    } cases[] = {
        {"files 0..5", {0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, "CDA list - no CD tracks beyond 6\n"},
        {"track_1 missing", {0, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 4, 5, 6, 7, 8, 9, 10},
         "CDA list - valid tracks: 9, first missing: 2\n"},
        {"the sample's three", {0, 1, 2}, {1, 2, 3}, "CDA list - valid tracks: 3, first missing: 4\n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all("music");
        for (int f : c.Files)
            track_file(f);
        mark = log_mark();
        CDAble = 1;
        InitMusicOGG("music");
        ASSERT_EQ(CDType, CDT_OGG) << c.Name << log();
        std::vector<int> present;
        for (int t = 0; t < CD_TRACKS_COUNT; t++)
            if (is_da_track[t])
                present.push_back(t);
        EXPECT_EQ(present, c.Present) << c.Name;
        EXPECT_TRUE(logged(c.Line)) << c.Name << log();
        EXPECT_EQ(InitialCDVolume, 127);
        FreeCD();
    }
    // Track 7 of the first list is absent.
    std::filesystem::remove_all("music");
    for (int f = 0; f < 6; f++)
        track_file(f);
    CDAble = 1;
    InitMusicOGG("music");
    mark = log_mark();
    PlayCDTrack(7);
    EXPECT_TRUE(logged("CDA play - no CD audio track 7\n")) << log();
    EXPECT_EQ(CurrentCDTrack, 0);
}

TEST_F(CdTracks, NoTrackFilesDisableTrackMusic)
{
    InitMusicOGG("music");
    EXPECT_TRUE(logged("CDA init - failed - OGG Streamed Audio disabled, reason: no tracks\n")) << log();
    EXPECT_EQ(CDAble, 0);
    EXPECT_EQ(CDType, CDT_NONE);
    PlayCDTrack(1);
    EXPECT_FALSE(logged("CDA play"));
}

// Tracks without an entry, negative ones included, are refused with a line.
TEST_F(CdTracks, TracksOutsideTheTableAreRefused)
{
    track_file(0);
    InitMusicOGG("music");
    const s32 tracks[] = {-1, -300, 99, 1000, 0};
    for (s32 t : tracks) {
        mark = log_mark();
        PlayCDTrack(t);
        EXPECT_TRUE(logged("CDA play - no CD audio track " + std::to_string(t) + "\n")) << t << log();
        EXPECT_EQ(CurrentCDTrack, 0);
    }
}

TEST_F(CdTracks, PlayingRefillsAndLoops)
{
    track_file(0, 1, 0.5);
    track_file(1, 2, 0.5);
    InitMusicOGG("music");
    PlayCDTrack(2);
    EXPECT_TRUE(logged("CDA play - play 'music/track_1.ogg'\n")) << log();
    EXPECT_EQ(CurrentCDTrack, 2);
    EXPECT_EQ(CDTimerActive, 1);
    EXPECT_EQ(sound_music_stream.playing, 1);
    EXPECT_TRUE(pieces().empty());
    // The second call only refills: an empty source gets two buffers.
    PlayCDTrack(2);
    ASSERT_EQ(pieces().size(), 2u);
    EXPECT_EQ(pieces()[0].Format, AL_FORMAT_STEREO16);
    EXPECT_EQ(pieces()[0].Size, OGG_DECODE_BYTES);
    EXPECT_EQ(pieces()[0].Rate, 22050);
    EXPECT_EQ(fake_al.Sources[source() - 1].State, AL_PLAYING);
    // 0.5 s of stereo is 44100 bytes: the third piece ends the file, the
    // next refill finds its end and starts it over.
    size_t total = 0;
    for (int tick = 0; tick < 20; tick++) {
        fake_al_process(source(), 1);
        cbCDPlayback(nullptr);
    }
    for (const FakeAlPiece &p : pieces())
        total += (size_t)p.Size;
    EXPECT_GT(total, 44100u * 2);
    EXPECT_EQ(sound_music_stream.playing, 1);
    EXPECT_EQ(sound_music_stream.buffer_count + (int)fake_al.Sources[source() - 1].Queue.size(), SOUND_MUSIC_BUFFERS);

    // Another track: the mono file.
    PlayCDTrack(1);
    PlayCDTrack(1);
    EXPECT_EQ(pieces().back().Format, AL_FORMAT_MONO16);
    StopCD();
    EXPECT_EQ(CurrentCDTrack, 0);
    EXPECT_EQ(sound_music_stream.playing, 0);
}

TEST_F(CdTracks, Volume)
{
    track_file(0);
    InitMusicOGG("music");
    SetCDVolume(300);
    EXPECT_FLOAT_EQ(fake_al.Sources[source() - 1].Gain, 1.0f);
    SetCDVolume(62);
    EXPECT_EQ(GetCDVolume(), 62);
    SetCDVolume(-4);
    EXPECT_FLOAT_EQ(fake_al.Sources[source() - 1].Gain, 0.0f);
}

// Damaged files: the open fails with its line, play still sets the flag and
// the refill finds no file.
TEST_F(CdTracks, DamagedFiles)
{
    FxBytes good = fx_ogg_tone(22050, 1, 440.0, 1.0, 0.5);
    const struct {
        const char *Name;
        FxBytes Bytes;
        const char *Line;
    } cases[] = {
        {"truncated", FxBytes(good.begin(), good.begin() + 60), "Invalid Ogg/Vorbis stream"},
        {"not ogg", FxBytes(5000, 0x55), "Invalid Ogg/Vorbis stream"},
        {"six channels", fx_ogg_tone(22050, 6, 440.0, 0.3, 0.5), "Invalid Ogg/Vorbis stream"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all("music");
        ASSERT_EQ(fx_write_file(".", "music/track_0.ogg", c.Bytes), 1);
        CDAble = 1;
        InitMusicOGG("music");
        mark = log_mark();
        PlayCDTrack(1);
        EXPECT_TRUE(logged(std::string("Music play - failed - music/track_0.ogg: ") + c.Line)) << c.Name << log();
        EXPECT_EQ(sound_music_stream.playing, 1) << c.Name;
        EXPECT_EQ(sound_music_stream.path, nullptr) << c.Name;
        PlayCDTrack(1);
        EXPECT_TRUE(pieces().empty()) << c.Name;
        // One line that is no progress line, once for the file.
        StopCD();
        PlayCDTrack(1);
        std::string refused = "Error: Qvsnd: PlayMusicOGGTrack: track 1 refused: Music play - failed - "
                              "music/track_0.ogg: " + std::string(c.Line) + "\n";
        size_t first = log().find(refused);
        EXPECT_NE(first, std::string::npos) << c.Name << log();
        EXPECT_EQ(log().find(refused, first + 1), std::string::npos) << c.Name << log();
        FreeCD();
    }
}

// StopCD lets the pieces already queued play out; StopCDNow, which a movie's
// start calls, stops the source and takes them back at once.
TEST_F(CdTracks, StopNowSilencesTheQueuedPieces)
{
    track_file(0, 1, 1.0);
    InitMusicOGG("music");
    for (bool now : {false, true}) {
        SCOPED_TRACE(now ? "StopCDNow" : "StopCD");
        PlayCDTrack(1);
        PlayCDTrack(1);
        const FakeAlSource &src = fake_al.Sources[source() - 1];
        ASSERT_EQ(src.State, AL_PLAYING);
        ASSERT_FALSE(src.Queue.empty());
        if (now)
            StopCDNow();
        else
            StopCD();
        EXPECT_EQ(CurrentCDTrack, 0);
        EXPECT_EQ(sound_music_stream.playing, 0);
        EXPECT_EQ(src.State == AL_PLAYING, !now);
        EXPECT_EQ(src.Queue.empty(), now);
        EXPECT_EQ(sound_music_stream.buffer_count + (int)src.Queue.size(), SOUND_MUSIC_BUFFERS);
        cbCDPlayback(nullptr);  // a stopped track queues nothing more
        EXPECT_EQ(src.Queue.empty(), now);
        StopCDNow();
    }
}

// A track name cut at the path's limit would open another file: nothing
// opens, and the track that played before is closed.
TEST_F(CdTracks, AnOverLongTrackPathOpensNothing)
{
    track_file(0);
    track_file(1);
    InitMusicOGG("music");
    PlayCDTrack(1);
    ASSERT_NE(sound_music_stream.path, nullptr);
    // The name of track 2 cut at 259 characters names an Ogg file.
    std::string dir = std::filesystem::current_path().string() + "/";
    while (dir.size() + std::string("/track_1.og").size() < 259)
        dir += "d";
    ASSERT_EQ(fx_write_file(dir, "track_1.og", fx_ogg_tone(22050, 1, 440.0, 0.3, 0.5)), 1);
    snprintf(music_dir, sizeof(music_dir), "%s", dir.c_str());
    mark = log_mark();
    PlayCDTrack(2);
    EXPECT_TRUE(logged("CDA play - failed - unacceptable music path\n")) << log();
    EXPECT_EQ(sound_music_stream.path, nullptr);
    PlayCDTrack(2);
    EXPECT_TRUE(pieces().empty());
}

// The first channel of an Ogg Vorbis file, decoded whole.
std::vector<double> decode_first_channel(const std::string &path, long *rate)
{
    std::vector<double> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return out;
    vorbis_info *info = ov_info(&vf, -1);
    *rate = info->rate;
    const int channels = info->channels;
    char buf[8192];
    int bitstream = 0;
    long n;
    while ((n = ov_read(&vf, buf, sizeof(buf), 0, 2, 1, &bitstream)) > 0) {
        const s16 *pcm = (const s16 *)buf;
        for (long i = 0; i < n / 2; i += channels)
            out.push_back(pcm[i] / 32768.0);
    }
    ov_clear(&vf);
    return out;
}

// How far `sig` is from one sine of `hz`: the least-squares sine's residual
// (RMS) over the sine's amplitude.
double off_sine(const std::vector<double> &sig, double hz, long rate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t k = 0; k < sig.size(); k++) {
        double sn = std::sin(2 * M_PI * hz * (double)k / rate), cs = std::cos(2 * M_PI * hz * (double)k / rate);
        ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += sig[k] * sn, yc += sig[k] * cs;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double res = 0;
    for (size_t k = 0; k < sig.size(); k++) {
        double e = sig[k] - a * std::sin(2 * M_PI * hz * (double)k / rate) - b * std::cos(2 * M_PI * hz * (double)k / rate);
        res += e * e;
    }
    return std::sqrt(res / (double)sig.size()) / std::sqrt(a * a + b * b);
}

// The sample's track files loop without a click: each holds its asked length
// to the frame, a whole number of its cycles, and the tone runs on in step
// from its last samples into its first.
TEST(SampleTracks, LoopWithoutAClick)
{
    for (int i = 0; i < FX_SAMPLE_TRACK_FILES; i++) {
        SCOPED_TRACE(i);
        std::string name = "seam_" + std::to_string(i) + ".ogg";
        ASSERT_EQ(fx_write_file(".", name, fx_sample_track(i)), 1);
        long rate = 0;
        std::vector<double> pcm = decode_first_channel(name, &rate);
        ASSERT_EQ(rate, 22050);
        const double hz = fx_sample_track_hz(i);
        EXPECT_EQ((long)pcm.size(), std::lround(FX_SAMPLE_TRACK_SECONDS * rate));
        double cycles = (double)pcm.size() * hz / (double)rate;
        EXPECT_NEAR(cycles, std::round(cycles), 1e-6);
        const size_t half = 1024;
        ASSERT_GT(pcm.size(), 4 * half);
        std::vector<double> seam(pcm.end() - half, pcm.end());
        seam.insert(seam.end(), pcm.begin(), pcm.begin() + half);
        std::vector<double> inside(pcm.begin() + pcm.size() / 2, pcm.begin() + pcm.size() / 2 + 2 * half);
        double at_seam = off_sine(seam, hz, rate), within = off_sine(inside, hz, rate);
        printf("track %d: %zu frames, off the sine %.4f across the seam, %.4f inside\n", i, pcm.size(), at_seam,
               within);
        // The encoder's own noise is a few hundredths; a jump in phase at the
        // seam leaves a good part of the tone off any one sine.
        EXPECT_LT(at_seam, 0.2);
        EXPECT_LT(at_seam, 1.5 * within + 0.02);
    }
}

} // namespace
