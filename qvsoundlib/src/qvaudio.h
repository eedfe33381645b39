// The sound library: the game-facing layer over the sound interface. Its
// start-up from one options record, the state flags and their getters, the
// master volumes, the game timers, the streamed-sound buffers, the progress
// log, the sound and music bank files and the shut-down.
#pragma once
#include "ail.h"

struct MdiDriver;
struct SNDSEQUENCE;

// The options InitAudio starts from; a null path keeps the default "sound".
struct AudioInitOptions {
    const char *IniPath;          // directory of DIG.INI and MDI.INI
    const char *SoundDriverPath;
    const char *SoundDataPath;    // directory of sound.dat, music.dat, instruments, soundfonts
    u16 SoundType;                // wanted sample format code (SoundTypeCode)
    u16 InitFlags;                // AudInit_MusicWanted | AudInit_SoundWanted
    u8 Spare[4];
    u8 MaxNumberOfSamples;        // sample slots, 1..SOUND_MAX_SAMPLES
    u8 StereoSound;
    u8 AutoScanForSoundHardware;
    u8 DisableDangerMusic;
    u8 DisableLoadSounds;         // the library allocates and loads no sound bank
    u8 DisableLoadMusic;
    u8 UseCurrentAwe32Soundfont;
    u8 UseMultiMediaExtensions;
    u8 InitStreamedSound;
    u8 InitRedbookAudio;          // 0 none, 1 CD audio, 2 Ogg tracks
};
static_assert(offsetof(AudioInitOptions, Spare) == offsetof(AudioInitOptions, SoundType) + 4,
              "the spare bytes follow the two codes");
static_assert(offsetof(AudioInitOptions, MaxNumberOfSamples) == offsetof(AudioInitOptions, Spare) + 4,
              "the byte options follow the spare bytes");

enum AudioInitFlags : u16 {
    AudInit_MusicWanted = 0x1,
    AudInit_SoundWanted = 0x2,
};

#define SOUND_MAX_SAMPLES 32
#define SOUND_TYPE_COLUMNS 9
#define MUSIC_TYPE_COLUMNS 4
#define SOUND_PATH_LEN 160
#define SOUND_INI_PATH_LEN 144
#define SOUND_PROGRESS_LINE_LEN 256
#define SOUND_GAME_TIMERS 5

// One sample slot (played by the sample slots' code); packed, memory only.
struct __attribute__((packed)) SampleInfo {
    SNDSAMPLE *SampleHandle;
    s32 SampleVolume;
    u16 SamplePitch;
    u16 SamplePan;
    u16 FadeToVolume;
    s32 SourceID;
    s16 SampleNumber;
    u8 FadeState;
    u8 FadeStopSample;
    u8 FadeStep;
    u8 UsedByHeap;
};

// A game timer: the AIL timer handle and whether it is in use.
struct SoundTimer {
    HTIMER Handle;
    u8 Used;
};

// --- State (see InitAudio)
extern u8 AILStartupAlreadyInitiated;
extern u8 SoundAble, SoundInstalled, SoundActive;
extern u8 MusicAble, MusicInstalled, MusicActive;
extern u8 CDAble, StreamedSoundAble;
extern u16 SoundType;
extern s32 SampleRate;
extern u8 SixteenBit;
extern s32 MaxNumberOfSamples;
extern u8 StereoSound, AutoScanForSoundHardware;
extern u8 DisableDangerMusic, DisableLoadSounds, DisableLoadMusic;
extern u8 UseCurrentAwe32Soundfont, UseMultiMediaExtensions;
extern s32 CurrentSoundMasterVolume, CurrentMusicMasterVolume;
extern DigDriver *SoundDriver;
extern MdiDriver *MusicDriver;
extern SNDSEQUENCE *SongHandle;
extern char MusicType[2];
extern AilIniRecord SoundInstallChoice, MusicInstallChoice;
extern char SoundDataPath[SOUND_PATH_LEN], SoundDriverPath[SOUND_PATH_LEN];
extern char FullDIG_INIPath[SOUND_INI_PATH_LEN], FullMDI_INIPath[SOUND_INI_PATH_LEN];
extern u8 DebugAudio;
extern u8 ive_got_an_sb16, sb16_mixer_set;
extern SoundTimer sound_timer[SOUND_GAME_TIMERS];
extern SampleInfo sample_id[SOUND_MAX_SAMPLES];
extern SampleInfo *end_sample_id;
extern s32 CDSpeed;

// --- Start-up and shut-down
void InitAudio(AudioInitOptions *options);
void FreeAudio(void);
void EnsureAILStartup(void);
s32 sound_update(void);
// Registers sound_update as an idle handler once; 1 when it is registered.
s32 sound_fake_timer_initialize(void);
void InitSound(void);
void FreeSound(void);
void DoFreeSound(void);
void InitAllSamples(void);
void InitMusic(void);
void FreeMusic(void);
void DoFreeMusic(void);
s32 InitMusicDriver(void);
s32 DetermineMusicType(void);
// Driver selections start-up does not use (kept for SETSOUND installations).
s32 InitSoundDriverFromEnvMDS(void);
s32 InitSoundDriverFromDigINI(void);
s32 InitMusicDriverFromEnvMDM(void);
s32 InitMusicDriverFromMdiINI(void);

// Loads a bank of "sound.dat" or "music.dat": 0 on success, 1 on failure.
s32 LoadSounds(u8 bank);
s32 LoadMusic(u8 bank);

void SetSoundMasterVolume(s32 volume);
void SetMusicMasterVolume(s32 volume);

void InitAllQuorvelSoundTimers(void);
s32 SetupQuorvelSoundTimer(s32 frequency, AILTIMERCB callback);
void ReleaseQuorvelSoundTimer(s32 number);

void InitStreamedSound(void);
void SwitchOffStreamedSound(void);
void FreeStreamedSound(void);

void prepare_SB16_volumes(void);
void reset_SB16_volumes(void);

void InitDebugAudio(void);
// Writes "Qvsnd: " and the text to the log when progress logging is on.
void SoundProgressLog(const char *text);
// Formats a progress line (at most 255 characters) and logs it.
void SoundProgressMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The last progress message (logged or not), without its line end.
const char *SoundLastProgressMessage(void);

// --- Getters
s32 GetNumberOfSamples(void);
u8 GetSoundAble(void);
u8 GetMusicAble(void);
u8 GetSoundInstalled(void);
u8 GetSoundActive(void);
u8 GetMusicActive(void);
u8 GetMusicInstalled(void);
u8 GetStereoSound(void);
s32 GetNumberOfSongs(void);
s32 GetCurrentSoundMasterVolume(void);
s32 GetCurrentMusicMasterVolume(void);
DigDriver *GetSoundDriver(void);
MdiDriver *GetMusicDriver(void);
SNDSEQUENCE *GetSongHandle(void);
SampleInfo *GetFirstSampleInfoStructure(void);
SampleInfo *GetLastSampleInfoStructure(void);
s32 GetSelected95WaveDevice(void);
s32 GetSelected95MidiDevice(void);
s32 GetCDSpeed(s32 test);

// --- Sound type codes
enum SoundTypeCode : u16 {
    SndTp_NONE = 0,
    SndTp_1644 = 1644,
    SndTp_1640 = 1640,
    SndTp_1622 = 1622,
    SndTp_1620 = 1620,
    SndTp_1611 = 1611,
    SndTp_1610 = 1610,
    SndTp_822 = 822,
    SndTp_811 = 811,
    SndTp_800 = 800,
};
// The column of a code in sound.dat, or 255 for a code without one.
u8 GetSoundTpNo(u16 type);
// The code of a column; 0 for any other column.
u16 GetSoundTypeFromTpNo(s32 column);
// Sets SampleRate and SixteenBit; 0 for a code without a column.
s32 SetSoundBitsAndRate(u16 type);

// Ends every sample slot and forgets its source and sample (sndslots.cpp).
void StopAllSamples(void);

// --- Songs (mseqnply.cpp): the current song, 0 none, and its tempo in
// percent. Songs are numbered 1..NumberOfSongs.
extern u16 SongCurrentlyPlaying;
extern u16 CurrentTempo;
void StartMusic(s32 song, u8 volume);
void StopMusic(void);
// Stops the song and clears MusicActive: no song starts after it.
void StopMusicIfActive(void);
// Ramps the song's volume (0..127) over fade_ms milliseconds.
void SetMusicVolume(s32 fade_ms, u8 volume);
void SetMusicTempo(s32 tempo, s32 ramp_ms);
void SetMusicTempoNormal(void);

// --- Danger channels of a song (mseqnfad.cpp)
extern u8 DangerMusicAble;
extern u8 DangerMusicVoiceMessages[16];
extern u8 DangerMusicVolume;
extern s8 DangerMusicVolumeChange;
extern u8 CurrentDangerMusicFadeDirection;  // 1 fading out, 2 fading in
extern u8 DangerMusicFadeActive;
extern u8 DangerMusicFadeRelease;
extern s32 DangerMusicFadeHandle;
// Releases a running fade and clears the danger state.
void reset_danger_music(void);
void cb_get_trigger_info(SNDSEQUENCE *sequence, s32 channel, s32 value);
void DangerMusicFadeSwitch(u8 direction, u8 speed);
void DangerMusicFadeTick(void);

// --- Track music (cd.cpp): tracks 1..98, Ogg files in place of CD audio.
#define CD_TRACKS_COUNT 99
#define CD_MUSIC_DIR_LEN 260
enum CdTypeCode : u8 {
    CDT_NONE = 0,
    CDT_REDBOOK = 1,
    CDT_OGG = 2,
};
extern u8 CDType;
extern u8 InitialCDVolume;  // 255: not read yet
extern u16 CurrentCDTrack;
extern char music_dir[CD_MUSIC_DIR_LEN];
extern u8 is_da_track[CD_TRACKS_COUNT];
extern s32 CDCount_handle, CDPlayback_handle;
extern u8 CDTimerActive, CDPlayTimerActive;
extern s32 CDCountdown, TrackLength;
extern u16 cd_first, cd_total;
struct OggVorbisStream;
extern OggVorbisStream sound_music_stream;
void InitRedbook(void);
void InitMusicOGG(const char *directory);
void FreeCD(void);
void FreeMusicOGG(void);
u8 GetCDAble(void);
u16 GetCDFirst(void);
void PlayCDTrack(s32 track);
void StopCD(void);
// StopCD without the pieces already queued playing out: silent at once.
void StopCDNow(void);
void PauseCD(void);
void ResumeCD(void);
u8 GetCDVolume(void);
void SetCDVolume(s32 volume);
u8 is_daudio_track(s32 track);
s32 GetCDTrackStartSector(s32 track);
s32 GetCDTrackLength(s32 track);
s32 CountMusicTracks(void);
s32 CDSpeedTest(void);
void cbCDPlayback(void *user);
void cbCDCountdown(void *user);
