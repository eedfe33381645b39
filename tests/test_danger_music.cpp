// The danger music raised by the people and heard in the mix: with track
// music present, the game's audio start-up and the mission's song started
// silent, a guard that takes one of the player's agents as its target
// brings the song in over 300 ms to full volume, and when the danger is over
// (the guard dead, 141 turns on) it goes out over 3 s.
//
// The mix is rendered by the test itself on OpenAL's loopback device, and
// the sound library's timers run on that device's clock (the count of frames
// rendered): every time below is a position in the rendered stream, and the
// streamed song is topped up between the steps of the render, so that it
// never runs dry while the test waits for the processor. A busy machine
// changes when the test runs, not what the stream holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "weapon_world_fixture.h"

#include "drv_oal.h"
#include "fx_music.h"
#include "fx_sound.h"
#include "game.h"
#include "kv_process.h"
#include "msssys.h"
#include "mssxmidi.h"
#include "people_sight.h"
#include "qvaudio.h"
#include "sound.h"
#include "wave_capture.h"

namespace {

constexpr double OUT_RATE = 44100.0;
constexpr double WINDOW_MS = 10.0;

double stream_ms() { return device_clock_ms(); }

// Serves the sound library and renders the mix until the stream reaches
// `ms`; false when the stream stands still.
bool render_until(double ms)
{
    const double now = stream_ms();
    return now >= 0 && (now >= ms || render_stream_ms(ms - now));
}

// RMS of both channels in each 10 ms window, 0..1 of full scale.
std::vector<double> window_levels(const std::vector<s16> &l, const std::vector<s16> &r)
{
    const size_t n = (size_t)(OUT_RATE * WINDOW_MS / 1000.0);
    std::vector<double> out;
    for (size_t w = 0; w + n <= l.size(); w += n) {
        double sum = 0;
        for (size_t i = w; i < w + n; i++)
            sum += ((double)l[i] * l[i] + (double)r[i] * r[i]) / (2.0 * 32768.0 * 32768.0);
        out.push_back(std::sqrt(sum / (double)n));
    }
    return out;
}

// The mean level over [from, to) ms of the stream.
double mean_level(const std::vector<double> &lv, double from, double to)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = (size_t)(from / WINDOW_MS); i < lv.size() && (double)i * WINDOW_MS < to; i++, n++)
        sum += lv[i];
    return n > 0 ? sum / (double)n : 0.0;
}

class DangerMusic : public WeaponWorld {
protected:
    void SetUp() override
    {
        use_game_sound_libraries();
        WeaponWorld::SetUp();
        people_intel(1);
        playable_agents = 4;
        ingame.PlayersMask = 1;
        level_def = LevelDef{};
        level_def.PlayableGroups[0] = 0;
        war_flags[11].KillOnSight = 1u;  // the guards shoot the player's people on sight
    }

    // The session in the child: its marks (stream ms) and checks go to
    // `dir`/marks.txt; the exit code names the step that failed.
    int session(const std::string &dir)
    {
        if (chdir(dir.c_str()) != 0)
            return 9;
        // A church organ holding its notes, so the song's level is steady.
        std::vector<FxXmiNote> notes;
        for (int i = 0; i < 24; i++)
            notes.push_back({(u8)(55 + (i % 5) * 2), 110, 130, 120});  // each held into the next
        FxBank bank = fx_song_bank({fx_xmi_image({fx_xmi_form(fx_xmi_events(19, notes))})});
        fx_write_file(".", "sound/music.dat", fx_music_dat({{}, {}, {bank}, {}}));
        fx_write_text_file(".", "conf/midipats.cfg", fx_midipats_cfg());
        fx_write_file(".", "music/track_0.ogg", fx_ogg_tone(22050, 1, 440, 0.5, 0.5));
        if (!use_loopback_device(dir))
            return 19;
        init_korvath_audio();
        if (!GetCDAble() || !MusicInstalled || !MusicActive || oal_sound_device == nullptr)
            return 10;
        if (!time_sound_by_device_clock())
            return 11;
        if (LoadMusic(0) != 0)
            return 12;
        // The level start: the mission's song, silent.
        update_danger_music(2);
        StartMusic(1, 0);
        if (SongCurrentlyPlaying != 1)
            return 13;
        std::ofstream marks(dir + "/marks.txt");
        Thing *guard = person(4000, 4000, WEP_UZI);
        guard->U.UPerson.Group = guard->U.UPerson.EffectiveGroup = 11;
        Thing *agent = person(20000, 4000, WEP_UZI);
        make_agent(agent, 0, 0);
        build_same_type_headers();
        auto turn = [&]() {
            gameturn++;
            people_intel(0);
            update_danger_music(0);
        };
        // Quiet turns: the agent far away.
        for (int i = 0; i < 150; i++)
            turn();
        if (!render_until(2500) || ingame.DangerMusicPlaying)  // the song sounds from about 1.2 s
            return 14;
        // The agent comes into the guard's sight: the guard takes it on.
        agent->X = 4600 << 8;
        turn();
        marks << stream_ms() << "\n";
        if (guard->U.UPerson.Target2 != agent->SelfIndex || !ingame.DangerMusicPlaying || ingame.AgentsAttacked != 0)
            return 15;
        if (!render_until(stream_ms() + 1500) || SongHandle->volume != 127)
            return 16;
        // The guard dies; the song stays up for 141 turns, then goes.
        guard->Flag |= PF_DESTROYED;
        int turns = 0;
        while (ingame.DangerMusicPlaying && turns < 300) {
            turn();
            turns++;
        }
        marks << stream_ms() << "\n";
        if (turns != 141)
            return 17;
        if (!render_until(stream_ms() + 4000) || SongHandle->volume != 0)
            return 18;
        marks << stream_ms() << "\n";
        StopMusic();
        // The shutdown pauses on the sound clock, which stands still
        // between renders: the wall clock times that pause.
        AIL_set_ms_clock(nullptr);
        AIL_shutdown();
        return write_rendered_wave(dir + "/out.wav") ? 0 : 20;
    }
};

TEST_F(DangerMusic, AnAttackOnAnAgentFadesTheSongInAndItsEndFadesItOut)
{
    if (access(FX_FREEPATS_CFG, R_OK) != 0)
        GTEST_SKIP() << FX_FREEPATS_CFG << " is missing (tools/install-deps.sh installs freepats)";
    const std::string dir = make_temp_dir("dangermusic");
    ASSERT_FALSE(dir.empty());
    EXPECT_SOUND_SESSION(session(dir));
    std::vector<s16> left, right;
    std::string why;
    ASSERT_TRUE(read_wave(dir + "/out.wav", left, right, why)) << why;
    std::vector<double> marks;
    std::ifstream in(dir + "/marks.txt");
    for (double t; in >> t;)
        marks.push_back(t);
    ASSERT_EQ(marks.size(), 3u);
    const double attack = marks[0], calm = marks[1];
    ASSERT_NEAR((double)left.size() * 1000.0 / OUT_RATE, marks[2], 50) << "the device's clock counts the stream";
    const std::vector<double> lv = window_levels(left, right);
    // Levels over spans of the stream, relative to the song at full volume
    // (the notes vary it by about a fifth).
    const double up = mean_level(lv, attack + 500, attack + 1500);
    ASSERT_GT(up, 0.005) << "the song is heard";
    auto rel = [&](double from, double to) { return mean_level(lv, from, to) / up; };
    struct Span {
        const char *what;
        double from, to;  // ms from the mark
        double low, high; // the level expected, of full
    };
    const Span in_spans[] = {
        {"before the attack: silent", -500, 0, 0, 0.01},
        {"first 100 ms: a sixth", 0, 100, 0.05, 0.4},
        {"next 100 ms: a half", 100, 200, 0.3, 0.75},
        {"from 350 ms: up", 350, 650, 0.75, 1.25},
    };
    const Span out_spans[] = {
        {"until the danger ends: up", -500, 0, 0.75, 1.25},
        {"0.5 to 1 s: three quarters", 500, 1000, 0.55, 1.0},
        {"1.25 to 1.75 s: a half", 1250, 1750, 0.3, 0.7},
        {"2.25 to 2.75 s: a sixth", 2250, 2750, 0.05, 0.35},
        {"from 3.1 s: gone", 3100, 3600, 0, 0.005},
    };
    for (const Span &sp : in_spans) {
        const double l = rel(attack + sp.from, attack + sp.to);
        printf("fade in, %s: %.3f\n", sp.what, l);
        EXPECT_GE(l, sp.low) << sp.what;
        EXPECT_LE(l, sp.high) << sp.what;
    }
    for (const Span &sp : out_spans) {
        const double l = rel(calm + sp.from, calm + sp.to);
        printf("fade out, %s: %.3f\n", sp.what, l);
        EXPECT_GE(l, sp.low) << sp.what;
        EXPECT_LE(l, sp.high) << sp.what;
    }
}

} // namespace
