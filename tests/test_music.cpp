// The game's songs and danger music over the XMIDI driver, with the OpenAL
// and WildMidi stand-ins; the music bank is set up by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control.h"
#include "fake_al.h"
#include "fake_midi.h"
#include "fx_music.h"
#include "game.h"
#include "ingame_input.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqkeyboard.h"
#include "msssys.h"
#include "mssxmidi.h"
#include "qvaudio.h"
#include "sndbank.h"
#include "sound.h"
#include "thing.h"

namespace {

::testing::Environment *const music_env = add_temp_dir_log_env("music");

class Music : public ::testing::Test {
protected:
    MdiDriver *mdi = nullptr;
    std::vector<u8> bank;
    std::vector<SongPlace> places;
    size_t second_song = 0;
    std::vector<Thing> pool = std::vector<Thing>(THINGS_LIMIT);
    Thing *saved_things = nullptr;

    void SetUp() override
    {
        fake_al_install();
        fake_midi_install();
        fake_clock_step_us = 1000;
        fake_midi.SongBytes = 1u << 30;
        ASSERT_EQ(AIL_startup(), 1);
        AILStartupAlreadyInitiated = 1;
        AIL_set_preference(MDI_DEFAULT_VOLUME, 90);
        mdi = AIL_open_XMIDI_driver(0);
        ASSERT_NE(mdi, nullptr) << AIL_API_last_error();
        MusicDriver = mdi;
        SongHandle = AIL_allocate_sequence_handle(mdi);
        MusicInstalled = MusicAble = MusicActive = 1;
        DisableDangerMusic = 0;
        SongCurrentlyPlaying = 0;
        reset_danger_music();
        // Two songs, each an image of its own, as in the sample's bank.
        FxBytes a = fx_xmi_image({fx_xmi_song(60, 4)});
        FxBytes b = fx_xmi_image({fx_xmi_song(48, 4)});
        bank = a;
        second_song = bank.size();
        bank.insert(bank.end(), b.begin(), b.end());
        places = {{nullptr, nullptr}, {bank.data(), bank.data() + second_song},
                  {bank.data() + second_song, bank.data() + bank.size()}};
        QvMusicData = bank.data();
        QvMusicDataSize = (u32)bank.size();
        QvSongPlaces = places.data();
        NumberOfSongs = 2;
        saved_things = things;
        things = pool.data();
        ingame.DangerMusicPlaying = 0;
        ingame.AgentsAttacked = 0;
        update_danger_music(2);
    }
    void TearDown() override
    {
        things = saved_things;
        QvMusicData = nullptr;
        QvSongPlaces = nullptr;
        QvMusicDataSize = 0;
        NumberOfSongs = 0;
        SongCurrentlyPlaying = 0;
        reset_danger_music();
        AIL_shutdown();
        AILStartupAlreadyInitiated = 0;
        MusicDriver = nullptr;
        SongHandle = nullptr;
        MusicInstalled = 0;
        MusicAble = MusicActive = 1;
        xmi_midi_api = xmi_midi_library_api;
    }
    // Makes agent slot 0 of the local player a person with this health.
    void agent(s16 health, u16 max_health)
    {
        playable_agents = 1;
        Thing &t = things[5];
        t = Thing{};
        t.Type = TT_PERSON;
        t.Health = health;
        t.U.UPerson.MaxHealth = max_health;
        players[local_player_no].Agents[0] = 5;
    }
};

TEST_F(Music, StartingSongs)
{
    StartMusic(1, 0);
    EXPECT_EQ(SongCurrentlyPlaying, 1);
    EXPECT_EQ(CurrentTempo, 100);
    EXPECT_EQ(AIL_sequence_status(SongHandle), SEQ_PLAYING);
    EXPECT_EQ(SongHandle->volume, 0);
    EXPECT_EQ(fake_midi.Buffer, bank.data());
    // The span reaches the end of the bank's data; the walk ends at the song's image.
    EXPECT_EQ(fake_midi.Size, second_song);

    // The same song again is no restart and keeps the danger state.
    DangerMusicAble = 1;
    StartMusic(1, 0);
    EXPECT_EQ(fake_midi.Opened, 1);
    EXPECT_EQ(DangerMusicAble, 1);

    // 127 keeps the sequence's own volume.
    StartMusic(2, 127);
    EXPECT_EQ(SongCurrentlyPlaying, 2);
    EXPECT_EQ(SongHandle->volume, 90);
    EXPECT_EQ(fake_midi.Buffer, bank.data() + second_song);
    EXPECT_EQ(DangerMusicAble, 0);
}

// Only songs 1..NumberOfSongs start: entry 0 has no address and the table
// has no entry before it or past its end.
TEST_F(Music, SongNumbersOutsideTheBankStartNothing)
{
    const s32 songs[] = {0, -1, 3, -32768, 0x7FFFFFFF};
    for (s32 song : songs) {
        StartMusic(song, 0);
        EXPECT_EQ(SongCurrentlyPlaying, 0) << song;
    }
    EXPECT_EQ(fake_midi.Opened, 0);
}

// A song whose image the sequence refuses (a chunk size past the bank) leaves
// no current song, with one line naming the bank file and the song, however
// often it is asked for.
TEST_F(Music, RefusedSongLeavesNoSongWithItsLine)
{
    const FxBytes whole = bank;
    const struct {
        const char *chunk;
        s32 song;
    } cases[] = {{"CAT ", 1}, {"EVNT", 2}};
    for (const auto &c : cases) {
        bank = whole;
        size_t from = (c.song == 1) ? 0 : second_song;
        size_t at = (size_t)(std::search(bank.begin() + (long)from, bank.end(), c.chunk, c.chunk + 4) - bank.begin());
        ASSERT_LT(at, bank.size()) << c.chunk;
        fx_put_be32_at(bank, at + 4, 0xFFFFFFF8u);
        size_t mark = log_mark();
        for (int again = 0; again < 3; again++) {
            StartMusic(c.song, 0);
            EXPECT_EQ(SongCurrentlyPlaying, 0) << c.chunk;
            EXPECT_NE(AIL_sequence_status(SongHandle), (u32)SEQ_PLAYING) << c.chunk;
        }
        std::string log = log_since(mark);
        std::string line = "StartMusic: " + std::string(full_music_data_path) + ": song " + std::to_string(c.song) +
                           " refused: Invalid XMIDI";
        size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << c.chunk << "\n" << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << c.chunk << "\n" << log;
    }
    // The whole song still starts afterwards.
    bank = whole;
    StartMusic(1, 0);
    EXPECT_EQ(SongCurrentlyPlaying, 1);
}

TEST_F(Music, VolumesAndTempo)
{
    StartMusic(1, 100);
    SetMusicVolume(100, 200);
    EXPECT_EQ(SongHandle->volume, 100);
    EXPECT_EQ(SongHandle->volume_target, 100);
    SetMusicVolume(1000, 0);
    EXPECT_EQ(SongHandle->volume_target, 0);
    EXPECT_EQ(SongHandle->volume_period, 10000);
    SetMusicTempo(110, 1000);
    EXPECT_EQ(CurrentTempo, 110);
    EXPECT_EQ(SongHandle->tempo_target, 110);
    SetMusicTempoNormal();
    EXPECT_EQ(SongHandle->tempo_percent, 100);
    StopMusic();
    EXPECT_EQ(SongCurrentlyPlaying, 0);
    EXPECT_EQ(AIL_sequence_status(SongHandle), SEQ_DONE);
    StopMusicIfActive();
    EXPECT_EQ(MusicActive, 0);
    StartMusic(1, 0);
    EXPECT_EQ(SongCurrentlyPlaying, 0);
}

TEST_F(Music, DangerFadesInOnModeOneAndHolds141Turns)
{
    StartMusic(1, 0);
    agent(100, 200);
    update_danger_music(1);
    EXPECT_EQ(ingame.DangerMusicPlaying, 1);
    EXPECT_EQ(SongHandle->volume_target, 127);
    EXPECT_EQ(SongHandle->volume_period, 300 * 1000 / 127);
    // The song is up within 300 ms of services.
    int services = 0;
    while (SongHandle->volume != 127 && services < 100) {
        fake_al_process(SongHandle->source);
        XMI_serve(mdi);
        services++;
    }
    EXPECT_LE(services, 37);
    for (int turn = 0; turn < 140; turn++)
        update_danger_music(0);
    EXPECT_EQ(SongHandle->volume_target, 127);
    EXPECT_EQ(ingame.DangerMusicPlaying, 1);
    update_danger_music(0);
    EXPECT_EQ(ingame.DangerMusicPlaying, 0);
    EXPECT_EQ(SongHandle->volume_target, 0);
    EXPECT_EQ(SongHandle->volume_period, 3000 * 1000 / 127);
}

// A pause in a fight fades the song out; when the fight goes on after it,
// the song comes back within the turns the danger is looked for again.
TEST_F(Music, AfterAPauseInAFightTheSongComesBackWhileTheDangerLasts)
{
    StartMusic(1, 0);
    agent(40, 200);
    for (int turn = 0; turn < 101; turn++)
        update_danger_music(0);
    ASSERT_EQ(ingame.DangerMusicPlaying, 1);
    ASSERT_EQ(SongHandle->volume_target, 127);
    update_danger_music(2);
    EXPECT_EQ(SongHandle->volume_target, 0) << "the pause fades the song out";
    int turns = 0;
    while (SongHandle->volume_target != 127 && turns < 400) {
        update_danger_music(0);
        turns++;
    }
    EXPECT_EQ(turns, 101) << "the song is back when the danger is looked for again";
    EXPECT_EQ(ingame.DangerMusicPlaying, 1);
    EXPECT_EQ(SongHandle->volume_period, 300 * 1000 / 127) << "brought in over 300 ms";
}

// A level start that keeps the song of the last attempt (the same mission
// started again) leaves it silent, as a first start starts it.
TEST_F(Music, ALevelStartSilencesTheSongTheLastAttemptRaised)
{
    StartMusic(1, 0);
    agent(40, 200);
    update_danger_music(1);
    ASSERT_EQ(SongHandle->volume_target, 127);
    danger_music_reset();
    StartMusic(1, 0);
    EXPECT_EQ(SongHandle->volume_target, 0);
    EXPECT_EQ(ingame.DangerMusicPlaying, 0);
}

// The music key in a fight steps to the next song, which starts silent and
// is brought in on the next turn while the danger lasts.
TEST_F(Music, TheMusicKeyInAFightBringsTheNextSongIn)
{
    const u8 saved_track = ingame.MusicTrack;
    const u16 saved_key = kbkeys[GAMEKEY_MUSIC_TRACK];
    ingame.MusicTrack = 1;
    StartMusic(1, 0);
    agent(40, 200);
    for (int turn = 0; turn < 101; turn++)
        update_danger_music(0);
    ASSERT_EQ(SongHandle->volume_target, 127);
    kbkeys[GAMEKEY_MUSIC_TRACK] = KC_NUMPAD0;
    lqShift = 0;
    lqKeyOn[KC_NUMPAD0] = 1;
    do_music_user_input();
    kbkeys[GAMEKEY_MUSIC_TRACK] = saved_key;
    ingame.MusicTrack = saved_track;
    ASSERT_EQ(SongCurrentlyPlaying, 2) << "the next song";
    EXPECT_EQ(SongHandle->volume_target, 0) << "started silent";
    int turns = 0;
    while (SongHandle->volume_target != 127 && turns < 400) {
        update_danger_music(0);
        turns++;
    }
    EXPECT_EQ(turns, 1) << "brought in when the danger is next looked for";
    EXPECT_EQ(ingame.DangerMusicPlaying, 1);
}

TEST_F(Music, AnAgentBelowHalfHealthIsInDanger)
{
    StartMusic(1, 0);
    const struct {
        s16 Health;
        u16 Max;
        bool Danger;
    } cases[] = {{100, 200, false}, {99, 200, true}, {100, 201, false}, {0, 1, false}, {-5, 10, true}};
    for (const auto &c : cases) {
        update_danger_music(2);
        ingame.DangerMusicPlaying = 0;
        agent(c.Health, c.Max);
        for (int turn = 0; turn < 101; turn++)
            update_danger_music(0);
        EXPECT_EQ(ingame.DangerMusicPlaying, c.Danger ? 1 : 0) << c.Health << "/" << c.Max;
        // An agent that is not a person or is destroyed never counts.
        things[5].Flag |= TngF_Destroyed;
    }
    update_danger_music(2);
    agent(1, 200);
    things[5].Flag |= TngF_Destroyed;
    for (int turn = 0; turn < 101; turn++)
        update_danger_music(0);
    EXPECT_EQ(ingame.DangerMusicPlaying, 0);
}

TEST_F(Music, DangerChannelsFadeOnlyWhenMarked)
{
    StartMusic(1, 0);
    DangerMusicFadeSwitch(2, 4);
    EXPECT_EQ(DangerMusicFadeActive, 0);
    EXPECT_EQ(DangerMusicFadeHandle, -1);

    // A trigger event of value 0 marks its channel, which falls silent.
    AIL_send_channel_voice_message(MusicDriver, SongHandle, 0xB0 | 3, 119, 0);
    EXPECT_EQ(DangerMusicAble, 1);
    EXPECT_EQ(DangerMusicVoiceMessages[3], 1);
    EXPECT_EQ(SongHandle->shadow[XLOG_C11][3], 0);
    DangerMusicFadeSwitch(2, 4);
    EXPECT_EQ(DangerMusicFadeActive, 1);
    ASSERT_NE(DangerMusicFadeHandle, -1);
    EXPECT_EQ(timer_cb_periods[DangerMusicFadeHandle], 1000000u / 120);
    int ticks = 0;
    while (DangerMusicFadeActive && ticks < 300) {
        DangerMusicFadeTick();
        ticks++;
    }
    EXPECT_EQ(ticks, 128);  // 127 steps, then the tick that finds the top
    EXPECT_EQ(DangerMusicVolume, 127);
    EXPECT_EQ(SongHandle->shadow[XLOG_C11][3], 127);
    EXPECT_EQ(SongHandle->shadow[XLOG_C11][4], -1);  // not a danger channel
    DangerMusicFadeTick();
    EXPECT_EQ(DangerMusicFadeHandle, -1);

    DangerMusicFadeSwitch(1, 1);
    EXPECT_EQ(timer_cb_periods[DangerMusicFadeHandle], 1000000u / 30);
    DangerMusicFadeTick();
    EXPECT_EQ(DangerMusicVolume, 126);
}

} // namespace
