// Track music: the game's CD audio tracks by number, played as Ogg Vorbis
// files of the music directory (type 2). Real CD audio (type 1) keeps its
// state and arithmetic; its device operations are not provided.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"
#include "msssys.h"
#include "mssxmidi.h"
#include "oggvorbis.h"
#include "qvaudio.h"

// Plays the game's numbered music tracks behind one set of calls that branch on CDType.
// InitMusicOGG opens the stream, lists the track files and starts a timer whose callback keeps the
// stream supplied. A play request checks the track table, stops the current track, then starts the
// new one together with a countdown timer. CDAble gates the play, stop, pause and volume calls,
// and CurrentCDTrack holds the track in progress, or 0 for none. FreeCD brings the shared state
// back to idle.
#define CD_SOURCE "../../qvsoundlib/src/cd"

u8 CDType;
// 255 means that no volume is known: GetCDVolume gives it while CDAble is 0, and SetCDVolume does
// nothing as long as it stands here.
u8 InitialCDVolume = 255;
u16 CurrentCDTrack;
char music_dir[CD_MUSIC_DIR_LEN];
u8 is_da_track[CD_TRACKS_COUNT];
s32 CDCount_handle = -1, CDPlayback_handle = -1;
u8 CDTimerActive, CDPlayTimerActive;
// CDCountdown is in seconds and moves in steps of 5. Only the CD path sets it, so for Ogg tracks
// it does not decide when a track ends.
s32 CDCountdown, TrackLength;
s32 track_start_sector[CD_TRACKS_COUNT], track_lengths[CD_TRACKS_COUNT];
u16 cd_first, cd_total;
OggVorbisStream sound_music_stream;

namespace {

constexpr u32 CD_PLAYBACK_PERIOD_US = 40000;
// Five seconds, the amount cbCDCountdown takes off at each call; the two have to change together.
constexpr u32 CD_COUNTDOWN_PERIOD_US = 5000000;
constexpr s32 CD_TRACKS_TOLERATED_MISSING = 4;
constexpr float VOLUME_SCALE = 0.007874016f;

// The track PlayCDTrack refused last, so that a caller asking every turn
// logs it once.
bool refused_one;
s32 refused_track;

// The track files that would not open, each told once.
u8 refused_file[CD_TRACKS_COUNT];

// Real CD audio device operations: none in this system.
[[noreturn]] void not_implemented(void) { LqAssertFail("not implemented", CD_SOURCE, __LINE__); }
s32 cd_init(void) { not_implemented(); }
void cd_play(u32 start, u32 length) { (void)start, (void)length; not_implemented(); }
void cd_stop(void) { not_implemented(); }
void cd_resume(void) { not_implemented(); }
u8 GetCDAudioVolume(void) { not_implemented(); }
void SetCDAudioVolume(s32 volume) { (void)volume; not_implemented(); }
void FreeCDAudio(void) { not_implemented(); }

// The file of a track: 1, or 0 when the path does not fit.
bool track_file_name(char *out, size_t size, s32 track)
{
    // File numbers are one below track numbers: track 2 is track_1.ogg. snprintf returns the
    // length it needed, so a result of size or more means the name was cut.
    int n = snprintf(out, size, "%s/track_%i.ogg", music_dir, (int)(track - 1));
    return n > 0 && (size_t)n < size;
}

bool track_file_exists(const char *name)
{
    char native[LQ_FILE_PATH_LEN];
    // Tests only that the file exists. One that exists but will not open is listed here and
    // refused later, in PlayMusicOGGTrack.
    return sound_native_path(name, native, sizeof(native)) && access(native, F_OK) == 0;
}

void ogg_list_music_tracks(void)
{
    memset(is_da_track, 0, sizeof(is_da_track));
    for (s32 n = 1; n < CD_TRACKS_COUNT; n++) {
        char name[LQ_FILE_PATH_LEN];
        if (!track_file_name(name, sizeof(name), n)) {
            SoundProgressMessage("CDA list - failed - unacceptable music path\n");
            return;
        }
        if (track_file_exists(name)) {
            is_da_track[n] = 1;
        } else if (n > CD_TRACKS_TOLERATED_MISSING) {
            // Tracks 1 to 4 may be absent without ending the list. From 5 on the first gap ends
            // it: without track_4.ogg, track 5 is missing and later files are not looked for.
            SoundProgressMessage("CDA list - no CD tracks beyond %d\n", (int)(n - 1));
            return;
        }
    }
}

// Can be called with no countdown running, and is also called from the countdown's own callback.
void release_countdown(void)
{
    if (CDTimerActive)
        AIL_release_timer_handle(CDCount_handle);
    CDCount_handle = -1;
    CDTimerActive = 0;
}

void start_countdown(void)
{
    // The previous countdown must have been released, or its handle would be overwritten;
    // PlayCDTrack sees to that through StopCD. When no timer can be had, the track plays without
    // one.
    CDCount_handle = AIL_register_timer(cbCDCountdown);
    if (CDCount_handle == -1)
        return;
    AIL_set_timer_period(CDCount_handle, CD_COUNTDOWN_PERIOD_US);
    AIL_start_timer(CDCount_handle);
    CDTimerActive = 1;
}

void PlayMusicOGGTrack(s32 track)
{
    char name[LQ_FILE_PATH_LEN];
    if (track_file_name(name, sizeof(name), track)) {
        if (!ogg_vorbis_stream_open(&sound_music_stream, name) && !refused_file[track]) {
            refused_file[track] = 1;  // one line for each track file
            LqErrorLog("Qvsnd: %s: track %d refused: %s\n", __func__, (int)track, SoundLastProgressMessage());
        }
    } else {
        // A cut name could open another file: nothing plays.
        SoundProgressMessage("CDA play - failed - unacceptable music path\n");
        ogg_vorbis_stream_clear(&sound_music_stream);
        name[0] = '\0';
    }
    ogg_vorbis_stream_play(&sound_music_stream);
    SoundProgressMessage("CDA play - play '%s'\n", name);
    start_countdown();
    // Set even when the file was refused. A caller that keeps asking for this track then takes the
    // same-track path in PlayCDTrack, and the file is not opened again each time.
    CurrentCDTrack = (u16)track;
}

void PlayCDAudioTrack(s32 track)
{
    u32 sectors = (u32)track_lengths[track];
    // CD audio has 75 sectors to the second, so 375 sectors are 5 seconds. A track of 15000
    // sectors lasts 200 seconds and gets a countdown of 40 * 5 + 5 = 205. The result is a multiple
    // of 5 and at least 5, which cbCDCountdown relies on to meet its last step.
    TrackLength = (s32)(sectors / 75);
    CDCountdown = (s32)(sectors / 375) * 5 + 5;
    cd_play((u32)track_start_sector[track], sectors);
    SoundProgressMessage("CDA play - track %d sect %lu len %lu\n", (int)track, (unsigned long)track_start_sector[track],
                         (unsigned long)sectors);
    start_countdown();
    CurrentCDTrack = (u16)track;
}

void init_failed(const char *kind, const char *reason)
{
    SoundProgressMessage("CDA init - failed - %s disabled, reason: %s\n", kind, reason);
    CDAble = 0;
    CDType = CDT_NONE;
}

} // namespace

void InitMusicOGG(const char *directory)
{
    EnsureAILStartup();
    snprintf(music_dir, sizeof(music_dir), "%s", directory != nullptr ? directory : "");
    // A new directory starts with a clean record, so files that fail there are reported again.
    memset(refused_file, 0, sizeof(refused_file));
    refused_one = false;
    if (!ogg_vorbis_stream_init(&sound_music_stream)) {
        init_failed("OGG Streamed Audio", "init fail");
        return;
    }
    // The type is set first because GetCDVolume branches on it.
    CDType = CDT_OGG;
    InitialCDVolume = GetCDVolume();
    ogg_list_music_tracks();
    if (CountMusicTracks() == 0) {
        // The stream exists from here on, so each later failure frees it before music is disabled.
        ogg_vorbis_stream_free(&sound_music_stream);
        init_failed("OGG Streamed Audio", "no tracks");
        return;
    }
    CDPlayback_handle = AIL_register_timer(cbCDPlayback);
    if (CDPlayback_handle == -1) {
        ogg_vorbis_stream_free(&sound_music_stream);
        init_failed("OGG Streamed Audio", "timer fail");
        return;
    }
    AIL_set_timer_period(CDPlayback_handle, CD_PLAYBACK_PERIOD_US);
    AIL_start_timer(CDPlayback_handle);
    CDPlayTimerActive = 1;
}

void InitRedbook(void)
{
    EnsureAILStartup();
    if (!cd_init()) {
        init_failed("real CD Audio", "init fail");
        return;
    }
    CDType = CDT_REDBOOK;
    InitialCDVolume = GetCDVolume();
    if (CountMusicTracks() == 0)
        init_failed("real CD Audio", "no tracks");
}

s32 CountMusicTracks(void)
{
    s32 count = 0;
    s32 first_missing = 0;
    // A gap at track 1 is not reported as the first missing one; 0 in the message means that no
    // other gap was found.
    for (s32 n = 1; n < CD_TRACKS_COUNT; n++) {
        if (is_da_track[n])
            count++;
        else if (n > 1 && first_missing == 0)
            first_missing = n;
    }
    SoundProgressMessage("CDA list - valid tracks: %d, first missing: %d\n", (int)count, (int)first_missing);
    return count;
}

void PlayCDTrack(s32 track)
{
    if (!CDAble)
        return;
    // The range is tested before the table is indexed. The play functions below index their own
    // tables with the same number and rely on this test.
    if (track < 0 || track >= CD_TRACKS_COUNT || !is_da_track[track]) {
        if (!refused_one || track != refused_track)
            SoundProgressMessage("CDA play - no CD audio track %d\n", (int)track);
        refused_one = true;
        refused_track = track;
        return;
    }
    refused_one = false;
    // Asking for the track already in progress does not restart it; the stream just gets an extra
    // update.
    if (track == (s32)CurrentCDTrack && CurrentCDTrack != 0) {
        cbCDPlayback(nullptr);
        return;
    }
    // Releases the old countdown and clears CurrentCDTrack before the new track sets both again.
    StopCD();
    if (CDType == CDT_OGG)
        PlayMusicOGGTrack(track);
    else if (CDType == CDT_REDBOOK)
        PlayCDAudioTrack(track);
}

void StopCD(void)
{
    if (!CDAble)
        return;
    release_countdown();
    if (CDType == CDT_OGG)
        ogg_vorbis_stream_stop(&sound_music_stream);
    else if (CDType == CDT_REDBOOK)
        cd_stop();
    CurrentCDTrack = 0;
}

void StopCDNow(void)
{
    if (!CDAble)
        return;
    StopCD();
    if (CDType == CDT_OGG)
        ogg_vorbis_stream_halt(&sound_music_stream);
}

void PauseCD(void)
{
    if (!CDAble || CurrentCDTrack == 0)
        return;
    if (CDType == CDT_OGG)
        ogg_vorbis_stream_pause(&sound_music_stream);
    else if (CDType == CDT_REDBOOK)
        cd_stop();
    // The timer is stopped, not released, and CurrentCDTrack is kept, so that ResumeCD can start
    // the same countdown again.
    if (CDTimerActive)
        AIL_stop_timer(CDCount_handle);
}

void ResumeCD(void)
{
    if (!CDAble || CurrentCDTrack == 0)
        return;
    if (CDType == CDT_OGG)
        ogg_vorbis_stream_play(&sound_music_stream);
    else if (CDType == CDT_REDBOOK)
        cd_resume();
    if (CDTimerActive)
        AIL_start_timer(CDCount_handle);
}

u8 GetCDVolume(void)
{
    if (!CDAble)
        return 255;
    switch (CDType) {
    case CDT_OGG:
        // Gain 1.0 reads as 127; the cast drops fractions, so 0.5 gives 63.
        return (u8)(ogg_vorbis_stream_get_gain(&sound_music_stream) * 127.0f);
    case CDT_REDBOOK:
        return GetCDAudioVolume();
    default:
        SoundProgressMessage("CDA play - failed - wrong CDType, cannot get volume\n");
        return 0;
    }
}

void SetCDVolume(s32 volume)
{
    if (!CDAble || InitialCDVolume == 255)
        return;
    if (volume > 127)
        volume = 127;
    if (volume < 0)
        volume = 0;
    switch (CDType) {
    case CDT_OGG:
        // Volume 0 to 127 maps to a gain of 0 to 1, while the CD path below doubles it to 0 to
        // 254.
        ogg_vorbis_stream_set_gain(&sound_music_stream, (float)volume * VOLUME_SCALE);
        break;
    case CDT_REDBOOK:
        SetCDAudioVolume(2 * volume);
        break;
    default:
        SoundProgressMessage("CDA play - failed - wrong CDType, cannot set volume\n");
        break;
    }
}

void FreeMusicOGG(void)
{
    ogg_vorbis_stream_free(&sound_music_stream);
    if (CDPlayTimerActive)
        AIL_release_timer_handle(CDPlayback_handle);
    CDPlayback_handle = -1;
    CDPlayTimerActive = 0;
}

void FreeCD(void)
{
    // The sound is silenced while CDAble and CDType still hold, since SetCDVolume depends on both.
    // InitialCDVolume goes back to 255 last, because that value would make SetCDVolume return at
    // once.
    if (InitialCDVolume != 255) {
        InitialCDVolume = 0;
        SetCDVolume(0);
    }
    release_countdown();
    if (CDType == CDT_REDBOOK)
        FreeCDAudio();
    else if (CDType == CDT_OGG)
        FreeMusicOGG();
    CurrentCDTrack = 0;
    CDAble = 0;
    CDType = CDT_NONE;
    InitialCDVolume = 255;
}

u8 GetCDAble(void) { return CDAble; }
u16 GetCDFirst(void) { return cd_first; }
u8 is_daudio_track(s32 track) { return (track >= 0 && track < CD_TRACKS_COUNT) ? is_da_track[track] : 0; }
s32 GetCDTrackStartSector(s32 track)
{
    return (track >= 0 && track < CD_TRACKS_COUNT) ? track_start_sector[track] : 0;
}
s32 GetCDTrackLength(s32 track) { return (track >= 0 && track < CD_TRACKS_COUNT) ? track_lengths[track] : 0; }
s32 CDSpeedTest(void) { return 4; }

// Runs from the playback timer, and directly from PlayCDTrack with a null argument.
void cbCDPlayback(void *user)
{
    (void)user;
    if (CDType == CDT_OGG)
        ogg_vorbis_stream_update(&sound_music_stream);
}

void cbCDCountdown(void *user)
{
    (void)user;
    if (CDCountdown == 0)
        return;
    // The step from 5 to 0 is the end of the track: a countdown of 205 takes 41 calls. Clearing
    // CurrentCDTrack lets the next request for the same track start it afresh.
    bool last = CDCountdown == 5;
    CDCountdown -= 5;
    if (last) {
        CurrentCDTrack = 0;
        release_countdown();
    }
}
