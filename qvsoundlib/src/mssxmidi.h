// The XMIDI driver and its sequence handles: the bodies behind the XMIDI
// entry points.
#pragma once
#include "ail.h"

// The XMIDI driver built on an installed AilDriver (memory only); the
// sequence player's state joins it.
struct MdiDriver {
    AilDriver *drvr;
};

MdiDriver *AIL2OAL_API_open_XMIDI_driver(u32 flags);
void AIL2OAL_API_close_XMIDI_driver(MdiDriver *driver);
MdiDriver *AIL2OAL_API_install_MDI_driver_file(const char *name, AilIoEnvironment *environment);
s32 AIL2OAL_API_install_MDI_INI(MdiDriver **driver);
void AIL2OAL_API_uninstall_MDI_driver(MdiDriver *driver);
void AIL2OAL_API_set_XMIDI_master_volume(MdiDriver *driver, s32 volume);
s32 AIL2OAL_API_MDI_driver_type(MdiDriver *driver);
void AIL2OAL_API_set_GTL_filename_prefix(const char *prefix);
SNDSEQUENCE *AIL2OAL_API_allocate_sequence_handle(MdiDriver *driver);
void AIL2OAL_API_release_sequence_handle(SNDSEQUENCE *sequence);
u32 AIL2OAL_API_init_sequence(SNDSEQUENCE *sequence, const void *data, s32 number);
void AIL2OAL_API_start_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_stop_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_resume_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_end_sequence(SNDSEQUENCE *sequence);
u32 AIL2OAL_API_sequence_status(SNDSEQUENCE *sequence);
