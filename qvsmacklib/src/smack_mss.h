// The movie decoder's sound and timer hooks over the sound library's digital
// driver and sample handles.
#pragma once
#include "ail.h"
#include "smack.h"

extern DigDriver *SmackMSSDigDriver;
extern u32 MSSSpeed;
extern u32 MSSTimerPeriod;
extern s32 sndinit;
extern HTIMER msstimer;
extern volatile s32 mss_i_count;
extern SmackSndTrack *fss;
extern s32 MSSLiteInit;

// Fills the hook table; 1, or 0 when a timer read hook is already installed.
s32 SMACKSOUNDUSEMSS(u32 rate, DigDriver *driver);
s32 MSSLOWSOUNDOPEN(u32 flags, SmackSndTrack *track);
void MSSLOWSOUNDCLOSE(SmackSndTrack *track);
void MSSLOWSOUNDCHECK(void);
u32 MSSLOWSOUNDPLAYED(SmackSndTrack *track);
void MSSLOWSOUNDPURGE(SmackSndTrack *track);
void MSSLOWSOUNDVOLPAN(u32 pan, u32 volume, SmackSndTrack *track);
void MSSSMACKTIMERSETUP(void);
s32 MSSSMACKTIMERREAD(void);
void MSSSMACKTIMERDONE(void);

s32 get_track_format(const SmackSndTrack *track);
void doinit(SmackSndTrack *track);
s32 bothdone(SNDSAMPLE *sample);
void rm_smack_track(SmackSndTrack *track);
void mss_int(void *user);
// A track's half-buffer: a quarter of its sound size rounded up to 4096
// bytes, at least the driver's minimum; in 64 bits.
u64 smack_half_buffer_size(u32 sound_size, u32 minimum);
