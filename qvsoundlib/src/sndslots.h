// The sample slots: who plays which sample in which AIL sample handle. A
// slot keeps its source and sample after the sound ended, until the next
// StopAllSamples. Nothing here acts unless sound is installed, able and
// active.
#pragma once
#include "qvaudio.h"

extern u8 samples_currently_fading, switch_off_sample_fade_timer, a_sample_is_fading;
extern HTIMER sample_fade_handle;
extern SNDSAMPLE *sample_queue_handle;
extern u8 sample_queue_handle_initiated, sample_queue_handle_stopped;
extern s32 current_sample_queue_count;

// Starts a sound file image of length bytes in a slot chosen by policy (1:
// any finished slot; 2: none while the pair sounds; 3: the pair's own slot
// first). Loops -1 for ever. The slot, or null; null too when the handle
// refuses the image, which leaves the slot free.
SampleInfo *PlaySampleFromAddress(s32 source, s16 sample, s16 volume, u16 pan, u16 pitch, s8 loops, u8 policy,
                                  const void *data, u32 length);
// The file whose images PlaySampleFromAddress is given, named in the line
// that a refused image gets (once for each sample number until forgotten).
void SetSampleImagesFile(const char *file);
void ForgetRefusedSamples(void);
// Sample non-zero: the pair plays; else source non-zero: any of its samples
// plays; else the handle plays.
TqBool IsSamplePlaying(s32 source, s16 sample, SNDSAMPLE *handle);
void ReleaseLoopedSample(s32 source, s16 sample);
void SetSamplePitch(s32 source, s16 sample, s32 pitch);
void SetSampleVolume(s32 source, s16 sample, s32 volume);
void SetSamplePan(s32 source, s16 sample, s32 pan);
void StopSample(s32 source, s16 sample);
void PauseAllSamples(void);
void ResumeAllSamples(void);
void FadeSample(s32 source, s16 sample, s16 volume, u8 step, u8 stop);
void StopAllSampleFadeTimers(void);
void cbfadesample(void *user);
void PlaySampleList(s16 s0, s16 s1, s16 s2, s16 s3, s16 s4, s16 s5, s16 s6, s16 s7);
void StopSampleQueueList(void);
void cb_sample_queue_callback(SNDSAMPLE *handle);

SampleInfo *FindSampleInfoSrcSmp(s32 source, s16 sample);
SampleInfo *FindSampleInfoSrcPlaying(s32 source);
SampleInfo *FindSampleInfoSrcSmpPlaying(s32 source, s16 sample);
SampleInfo *FindSampleInfoSrcSmpNotDone(s32 source, s16 sample);
SampleInfo *FindSampleInfoAnyDone(void);
