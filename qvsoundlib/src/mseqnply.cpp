// The game's songs: one song of the loaded music bank at a time on the one
// sequence handle, its volume and tempo.
#include <cstring>

#include "lqlog.h"
#include "mssxmidi.h"
#include "qvaudio.h"
#include "sndbank.h"

u16 SongCurrentlyPlaying;
u16 CurrentTempo;

namespace {

s32 refused_song;
const u8 *refused_data;

bool music_on(void) { return MusicInstalled && MusicAble && MusicActive; }

void send(s32 status, s32 data1, s32 data2) { AIL_send_channel_voice_message(MusicDriver, SongHandle, status, data1, data2); }

} // namespace

void StartMusic(s32 song, u8 volume)
{
    if (!music_on())
        return;
    // Songs are numbered from 1; entry 0 of the table is no song.
    if (song < 1 || song > NumberOfSongs || QvSongPlaces == nullptr)
        return;
    if (song == (s32)SongCurrentlyPlaying)
        return;
    const u8 *data = QvSongPlaces[song].Data;
    if (data == nullptr) {
        SoundProgressMessage("Music play - failed - song %d lies outside its bank\n", (int)song);
        return;
    }
    reset_danger_music();
    if (SongCurrentlyPlaying != 0 && AIL_sequence_status(SongHandle) != SEQ_DONE) {
        AIL_stop_sequence(SongHandle);
        AIL_end_sequence(SongHandle);
    }
    SongCurrentlyPlaying = 0;
    // A song entry has no length: the song may reach the end of the data block.
    u32 span = (u32)(QvMusicData + QvMusicDataSize - data);
    if (AIL_init_sequence(SongHandle, data, span, 0) == 0) {
        // Asked again and again (each level start), the same song is told once.
        if (song != refused_song || data != refused_data)
            LqErrorLog("Qvsnd: %s: %s: song %d refused: %s\n", __func__, full_music_data_path, (int)song,
                       AIL_API_last_error());
        refused_song = song;
        refused_data = data;
        return;
    }
    AIL_register_trigger_callback(SongHandle, cb_get_trigger_info);
    for (s32 ch = 0; ch < 16; ch++) {
        DangerMusicVoiceMessages[ch] = 0;
        send(0xB0 | ch, 0, 0);
        send(0xB0 | ch, 7, 0);
        send(0xE0 | ch, 0, 64);
        send(0xB0 | ch, 11, 127);
        send(0xB0 | ch, 1, 0);
        send(0xB0 | ch, 91, 0);
        send(0xB0 | ch, 93, 0);
        send(0xB0 | ch, 107, 0);
    }
    if (volume < 127)
        AIL_set_sequence_volume(SongHandle, volume, 0);
    AIL_start_sequence(SongHandle);
    SongCurrentlyPlaying = (u16)song;
    CurrentTempo = 100;
}

void StopMusic(void)
{
    if (!music_on() || SongCurrentlyPlaying == 0)
        return;
    reset_danger_music();
    if (AIL_sequence_status(SongHandle) != SEQ_DONE) {
        AIL_stop_sequence(SongHandle);
        AIL_end_sequence(SongHandle);
    }
    SongCurrentlyPlaying = 0;
}

void StopMusicIfActive(void)
{
    if (!MusicInstalled || !MusicAble)
        return;
    StopMusic();
    MusicActive = 0;
}

void SetMusicVolume(s32 fade_ms, u8 volume)
{
    if (!music_on() || SongCurrentlyPlaying == 0 || volume >= 128)
        return;
    if (AIL_sequence_status(SongHandle) == SEQ_DONE)
        return;
    AIL_set_sequence_volume(SongHandle, volume, fade_ms);
}

void SetMusicTempo(s32 tempo, s32 ramp_ms)
{
    if (!music_on() || SongCurrentlyPlaying == 0 || tempo == (s32)CurrentTempo)
        return;
    AIL_set_sequence_tempo(SongHandle, tempo, ramp_ms);
    CurrentTempo = (u16)tempo;
}

void SetMusicTempoNormal(void) { SetMusicTempo(100, 0); }
