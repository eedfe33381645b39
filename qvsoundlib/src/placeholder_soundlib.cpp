// Stand-ins of the sound library's parts still to come, each doing the least:
// the XMIDI driver cannot be opened (music switches itself off with its
// lines), sequences do nothing, and track music stays unavailable.
#include "mssxmidi.h"
#include "msssys.h"
#include "qvaudio.h"

u8 CDType;
u8 SongCurrentlyPlaying;

// --- Music sequences
void StopMusic(void) {}

// --- Track music
void InitRedbook(void) { CDAble = 0; }
void InitMusicOGG(const char *directory)
{
    (void)directory;
    CDAble = 0;
    CDType = 0;
}
// Track music plays at no volume until it can be played at all.
void SetCDVolume(s32 volume) { (void)volume; }
void FreeCD(void)
{
    CDAble = 0;
    CDType = 0;
}

// --- The XMIDI driver and its sequences
MdiDriver *AIL2OAL_API_open_XMIDI_driver(u32 flags)
{
    (void)flags;
    AIL_set_error("XMIDI driver not available.");
    return nullptr;
}
void AIL2OAL_API_close_XMIDI_driver(MdiDriver *driver) { (void)driver; }
MdiDriver *AIL2OAL_API_install_MDI_driver_file(const char *name, AilIoEnvironment *environment)
{
    (void)name, (void)environment;
    AIL_set_error("XMIDI driver not available.");
    return nullptr;
}
s32 AIL2OAL_API_install_MDI_INI(MdiDriver **driver)
{
    if (driver != nullptr)
        *driver = nullptr;
    AIL_set_error("XMIDI driver not available.");
    return 2;
}
void AIL2OAL_API_uninstall_MDI_driver(MdiDriver *driver) { (void)driver; }
void AIL2OAL_API_set_XMIDI_master_volume(MdiDriver *driver, s32 volume) { (void)driver, (void)volume; }
s32 AIL2OAL_API_MDI_driver_type(MdiDriver *driver)
{
    (void)driver;
    return 1;
}
void AIL2OAL_API_set_GTL_filename_prefix(const char *prefix) { (void)prefix; }
SNDSEQUENCE *AIL2OAL_API_allocate_sequence_handle(MdiDriver *driver)
{
    (void)driver;
    return nullptr;
}
void AIL2OAL_API_release_sequence_handle(SNDSEQUENCE *sequence) { (void)sequence; }
u32 AIL2OAL_API_init_sequence(SNDSEQUENCE *sequence, const void *data, s32 number)
{
    (void)sequence, (void)data, (void)number;
    return 0;
}
void AIL2OAL_API_start_sequence(SNDSEQUENCE *sequence) { (void)sequence; }
void AIL2OAL_API_stop_sequence(SNDSEQUENCE *sequence) { (void)sequence; }
void AIL2OAL_API_resume_sequence(SNDSEQUENCE *sequence) { (void)sequence; }
void AIL2OAL_API_end_sequence(SNDSEQUENCE *sequence) { (void)sequence; }
u32 AIL2OAL_API_sequence_status(SNDSEQUENCE *sequence)
{
    (void)sequence;
    return 0;
}
