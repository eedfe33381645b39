// The sound library's start-up from its options, its state and getters, the
// master volumes, the progress log and the orderly shut-down.
#include "qvaudio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lqlog.h"
#include "lqmemory.h"
#include "msssys.h"
#include "sndbank.h"

// Brings the sound library up and down and holds the state its parts share. InitAudio turns an
// options record into globals, runs the installers for sound, music, timers, streamed sound and
// track music in that order, then logs why sound, music or track music is off. The reasons join
// the last line given to SoundProgressMessage, which is kept even with logging off, to the
// interface's own error text where there is one. FreeAudio releases the parts and closes the
// interface if it is still open. The volume setters act only on a part that is both able and
// installed.
u8 AILStartupAlreadyInitiated = 0;
u8 SoundAble = 1, SoundInstalled = 0, SoundActive = 1;
u8 MusicAble = 1, MusicInstalled = 0, MusicActive = 1;
u8 CDAble = 1, StreamedSoundAble = 0;
u16 SoundType;
s32 SampleRate;
u8 SixteenBit = 1;
// Holds only until InitAudio puts the option's value, brought into range, in its place.
s32 MaxNumberOfSamples = 10;
u8 StereoSound = 1, AutoScanForSoundHardware = 1;
u8 DisableDangerMusic, DisableLoadSounds, DisableLoadMusic;
u8 UseCurrentAwe32Soundfont, UseMultiMediaExtensions;
// Both start at the top of the 0..127 range, and the setters skip a volume equal to these.
s32 CurrentSoundMasterVolume = 127, CurrentMusicMasterVolume = 127;
DigDriver *SoundDriver;
MdiDriver *MusicDriver;
SNDSEQUENCE *SongHandle;
char MusicType[2];
AilIniRecord SoundInstallChoice, MusicInstallChoice;
char SoundDataPath[SOUND_PATH_LEN] = "sound", SoundDriverPath[SOUND_PATH_LEN] = "sound";
char FullDIG_INIPath[SOUND_INI_PATH_LEN], FullMDI_INIPath[SOUND_INI_PATH_LEN];
u8 DebugAudio;
u8 ive_got_an_sb16, sb16_mixer_set;
SampleInfo sample_id[SOUND_MAX_SAMPLES];
SampleInfo *end_sample_id;
s32 CDSpeed;

namespace {

// A row's place in the table is its column number, so reordering rows changes what GetSoundTpNo
// and GetSoundTypeFromTpNo return.
struct SoundTypeRow {
    u16 Code;
    s32 Rate;
    u8 Sixteen;
};
// By column.
constexpr SoundTypeRow sound_types[SOUND_TYPE_COLUMNS] = {
    {SndTp_1644, 44100, 1}, {SndTp_1640, 44100, 1}, {SndTp_1622, 22050, 1},
    {SndTp_1620, 22050, 1}, {SndTp_1611, 11025, 1}, {SndTp_1610, 11025, 1},
    {SndTp_822, 22050, 0},  {SndTp_811, 11025, 0},  {SndTp_800, 11025, 0},
};

// Holds the latest message without its line end; InitAudio empties it before an installer to tell
// that installer's words from older ones.
char last_progress_line[SOUND_PROGRESS_LINE_LEN];
// Empty when the interface started well. Otherwise it outranks the last error, which later calls
// may have replaced.
char startup_error[AIL_ERROR_TEXT_LEN];

// The sound library's reason for a failed part: the device's, or the last.
const char *library_reason(void) { return startup_error[0] != '\0' ? startup_error : AIL_API_last_error(); }

// One line for a part of the sound that the start-up leaves off, with why.
void log_switched_off(const char *part, bool wanted, const char *why)
{
    if (!wanted)
        LqWarnLog("Qvsnd: InitAudio: %s is off: not asked for\n", part);
    else
        LqWarnLog("Qvsnd: InitAudio: %s is off: %s\n", part, why[0] != '\0' ? why : "no reason given");
}

// The two hooks belong together: memory taken from LqMemoryAlloc has to go back through
// LqMemoryFree.
void *ail_alloc_hook(u32 size) { return LqMemoryAlloc(size); }
void ail_free_hook(void *pointer) { LqMemoryFree(pointer); }

// Copies a path option (when given) with its length checked.
void copy_path(char *dst, size_t cap, const char *src)
{
    // A null option leaves the default already in dst; a path too long is cut to cap - 1
    // characters and still terminated.
    if (src != nullptr)
        snprintf(dst, cap, "%s", src);
}

} // namespace

u8 GetSoundTpNo(u16 type)
{
    for (u8 i = 0; i < SOUND_TYPE_COLUMNS; i++) {
        if (sound_types[i].Code == type)
            return i;
    }
    // No column can reach 255, as the table has nine rows.
    return 255;
}

u16 GetSoundTypeFromTpNo(s32 column)
{
    if (column < 0 || column >= SOUND_TYPE_COLUMNS)
        return 0;
    return sound_types[column].Code;
}

s32 SetSoundBitsAndRate(u16 type)
{
    // 1622, for example, is found in column 2 and gives 22050 Hz with 16 bits. An unknown code
    // leaves both globals as they were.
    u8 column = GetSoundTpNo(type);
    if (column == 255)
        return 0;
    SampleRate = sound_types[column].Rate;
    SixteenBit = sound_types[column].Sixteen;
    return 1;
}

// --- Progress log

void InitDebugAudio(void)
{
    // Being set is enough, whatever the value, and nothing here turns the flag off again.
    if (getenv("DEBUG_QV_AUDIO") != nullptr)
        DebugAudio = 1;
}

void SoundProgressLog(const char *text)
{
    if (!DebugAudio)
        return;
    // Before the log is ready the text goes to standard output, without the prefix.
    if (LqErrorLogReady())
        LqSyncLog("Qvsnd: %s", text);
    else
        fputs(text, stdout);
}

void SoundProgressMessage(const char *format, ...)
{
    char line[SOUND_PROGRESS_LINE_LEN];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    // Skips a formatting error, an empty text and a lone line end, so none of them replaces the
    // line kept. A longer text is cut to 255 characters, though n counts its full length.
    if (n > 1) {
        // Kept without its line end, for the line that says why a part is off.
        size_t len = strcspn(line, "\n");
        snprintf(last_progress_line, sizeof(last_progress_line), "%.*s", (int)len, line);
        SoundProgressLog(line);
    }
}

const char *SoundLastProgressMessage(void) { return last_progress_line; }

// --- Start-up

void EnsureAILStartup(void)
{
    if (AILStartupAlreadyInitiated)
        return;
    // The hooks go in ahead of AIL_startup, so that whatever it allocates already comes from them.
    AIL_MEM_use_malloc(ail_alloc_hook);
    AIL_MEM_use_free(ail_free_hook);
    // Without a device every later call fails on its own account: the
    // device's failure is the reason kept.
    startup_error[0] = '\0';
    if (AIL_startup() == 0)
        snprintf(startup_error, sizeof(startup_error), "%s", AIL_API_last_error());
    // Set after a failure too: the start is not tried again until FreeAudio clears the flag.
    AILStartupAlreadyInitiated = 1;
}

void InitAudio(AudioInitOptions *options)
{
    InitDebugAudio();
    // The defaults are written first on every call, so a path left null does not keep the one from
    // an earlier InitAudio.
    snprintf(FullDIG_INIPath, sizeof(FullDIG_INIPath), "sound/DIG.INI");
    snprintf(FullMDI_INIPath, sizeof(FullMDI_INIPath), "sound/MDI.INI");
    snprintf(SoundDataPath, sizeof(SoundDataPath), "sound");
    snprintf(SoundDriverPath, sizeof(SoundDriverPath), "sound");
    if (options->IniPath != nullptr) {
        snprintf(FullDIG_INIPath, sizeof(FullDIG_INIPath), "%s/DIG.INI", options->IniPath);
        snprintf(FullMDI_INIPath, sizeof(FullMDI_INIPath), "%s/MDI.INI", options->IniPath);
    }
    copy_path(SoundDriverPath, sizeof(SoundDriverPath), options->SoundDriverPath);
    copy_path(SoundDataPath, sizeof(SoundDataPath), options->SoundDataPath);

    MaxNumberOfSamples = options->MaxNumberOfSamples;
    // The slot table holds SOUND_MAX_SAMPLES; no slot at all would put the
    // last slot before the first.
    if (MaxNumberOfSamples < 1 || MaxNumberOfSamples > SOUND_MAX_SAMPLES) {
        s32 asked = MaxNumberOfSamples;
        // An option of 0 becomes 1 and one of 40 becomes 32, while 10 passes unchanged.
        MaxNumberOfSamples = (asked < 1) ? 1 : SOUND_MAX_SAMPLES;
        SoundProgressMessage("Init audio - %d samples asked, %d used\n", (int)asked, (int)MaxNumberOfSamples);
    }
    SoundType = options->SoundType;
    // These switches go one way: a 0 here, or a 1 for those below, changes the global, and any
    // other value leaves it as it stood.
    if (options->StereoSound == 0)
        StereoSound = 0;
    if (options->AutoScanForSoundHardware == 0)
        AutoScanForSoundHardware = 0;
    if (options->DisableDangerMusic == 1)
        DisableDangerMusic = 1;
    if (options->DisableLoadSounds == 1)
        DisableLoadSounds = 1;
    if (options->DisableLoadMusic == 1)
        DisableLoadMusic = 1;
    if (options->UseCurrentAwe32Soundfont == 1)
        UseCurrentAwe32Soundfont = 1;
    if (options->UseMultiMediaExtensions == 1)
        UseMultiMediaExtensions = 1;

    SoundProgressMessage("Init audio - initial MA   %d\n", (int)MusicAble);
    SoundProgressMessage("Init audio - initial SA   %d\n", (int)SoundAble);
    SoundProgressMessage("Init audio - initial CDA  %d\n", (int)CDAble);
    // A missing flag clears the part, but a flag that is present does not set it, so a part
    // switched off earlier stays off.
    if ((options->InitFlags & AudInit_MusicWanted) == 0)
        MusicAble = 0;
    if ((options->InitFlags & AudInit_SoundWanted) == 0)
        SoundAble = 0;

    // Noted before the installers run, so that what was asked for stays known whatever they do to
    // the flags. A sound type of 0 counts as not asking for sound.
    const bool sound_wanted = SoundAble && SoundType != 0, music_wanted = MusicAble;
    // The extra 128 characters leave room for the library's reason in brackets after the progress
    // line.
    char sound_why[SOUND_PROGRESS_LINE_LEN + 128] = "", music_why[SOUND_PROGRESS_LINE_LEN + 128] = "";
    last_progress_line[0] = '\0';
    InitSound();
    // Captured at once, because the line is emptied for InitMusic and its messages would take the
    // place of these.
    if (sound_wanted && !SoundInstalled)
        snprintf(sound_why, sizeof(sound_why), "%s (%s)", last_progress_line, library_reason());
    last_progress_line[0] = '\0';
    InitMusic();
    if (music_wanted && !MusicInstalled)
        snprintf(music_why, sizeof(music_why), "%s (%s)", last_progress_line, library_reason());
    InitAllQuorvelSoundTimers();
    if (options->InitStreamedSound == 1)
        InitStreamedSound();
    if (options->InitRedbookAudio == 1) {
        InitRedbook();
    } else if (options->InitRedbookAudio == 2) {
        // The Ogg tracks are looked for in this fixed directory, not under SoundDataPath.
        InitMusicOGG("music");
    } else {
        SoundProgressMessage("Init audio - cd init - disabled\n");
        CDAble = 0;
    }
    if (ive_got_an_sb16)
        prepare_SB16_volumes();
    // The reports wait until all the installers have run, and use the reasons saved above.
    if (!SoundInstalled)
        log_switched_off("sound", sound_wanted, sound_why);
    if (!MusicInstalled)
        log_switched_off("music", music_wanted, music_why);
    if (!CDAble)
        log_switched_off("track music", options->InitRedbookAudio == 1 || options->InitRedbookAudio == 2,
                         last_progress_line);

    SoundProgressMessage("Init audio - MA   %d\n", (int)MusicAble);
    SoundProgressMessage("Init audio - SA   %d\n", (int)SoundAble);
    SoundProgressMessage("Init audio - CDA  %d\n", (int)CDAble);
    SoundProgressMessage("Init audio - music driver = %s\n", MusicInstallChoice.driver_name);
    SoundProgressMessage("Init audio - sound driver = %s\n", SoundInstallChoice.driver_name);
}

void FreeAudio(void)
{
    if (CDAble) {
        FreeCD();
        // With neither sound nor music able, the interface is closed at this point. Clearing the
        // flag keeps the last check from closing it twice and lets EnsureAILStartup start it
        // again.
        if (!SoundAble && !MusicAble) {
            AIL_shutdown();
            AILStartupAlreadyInitiated = 0;
        }
    }
    if (StreamedSoundAble)
        FreeStreamedSound();
    // Music and sound are released before the check below closes an interface that is still open.
    FreeMusic();
    FreeSound();
    // A part that failed to install leaves the interface it started, and
    // with it the device, to be closed here.
    if (AILStartupAlreadyInitiated) {
        AIL_shutdown();
        AILStartupAlreadyInitiated = 0;
    }
    if (sb16_mixer_set)
        reset_SB16_volumes();
}

// --- Master volumes

void SetSoundMasterVolume(s32 volume)
{
    // A volume set while the part is off is dropped, not kept for later.
    if (!SoundAble || !SoundInstalled)
        return;
    // Values outside 0..127 are ignored rather than clamped: 128 leaves the volume as it was.
    if (volume == CurrentSoundMasterVolume || volume < 0 || volume > 127)
        return;
    AIL_set_digital_master_volume(SoundDriver, volume);
    // Stored only after it was passed to the driver, so the getter never reports a refused value.
    CurrentSoundMasterVolume = volume;
}

void SetMusicMasterVolume(s32 volume)
{
    if (!MusicAble || !MusicInstalled)
        return;
    // The same rules as for sound, held against the music's own volume, so the two move
    // independently.
    if (volume == CurrentMusicMasterVolume || volume < 0 || volume > 127)
        return;
    AIL_set_XMIDI_master_volume(MusicDriver, volume);
    CurrentMusicMasterVolume = volume;
}

// Only notes that the mixer counts as set; FreeAudio reads this to decide whether to call
// reset_SB16_volumes.
void prepare_SB16_volumes(void) { sb16_mixer_set = 1; }

void reset_SB16_volumes(void) {}

// --- Getters

s32 GetNumberOfSamples(void) { return NumberOfSamples; }
u8 GetSoundAble(void) { return SoundAble; }
u8 GetMusicAble(void) { return MusicAble; }
u8 GetSoundInstalled(void) { return SoundInstalled; }
u8 GetSoundActive(void) { return SoundActive; }
u8 GetMusicActive(void) { return MusicActive; }
u8 GetMusicInstalled(void) { return MusicInstalled; }
u8 GetStereoSound(void) { return StereoSound; }
s32 GetNumberOfSongs(void) { return NumberOfSongs; }
s32 GetCurrentSoundMasterVolume(void) { return CurrentSoundMasterVolume; }
s32 GetCurrentMusicMasterVolume(void) { return CurrentMusicMasterVolume; }
DigDriver *GetSoundDriver(void) { return SoundDriver; }
MdiDriver *GetMusicDriver(void) { return MusicDriver; }
SNDSEQUENCE *GetSongHandle(void) { return SongHandle; }
SampleInfo *GetFirstSampleInfoStructure(void) { return &sample_id[0]; }
// Null until the slots' code sets it, unlike the first slot, whose address is fixed.
SampleInfo *GetLastSampleInfoStructure(void) { return end_sample_id; }
s32 GetSelected95WaveDevice(void) { return 0; }
s32 GetSelected95MidiDevice(void) { return 0; }

s32 GetCDSpeed(s32 test)
{
    // Any nonzero test gets the fixed answer 4, whatever CDSpeed holds.
    if (test != 0)
        return 4;
    return CDSpeed;
}
