// Sound, music and movies: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

// The sound library's start options (AudioInitOptions), start-up and
// shut-down, its state getters, bank loading and StopAllSamples.
#include "qvaudio.h"

extern u16 startscr_samplevol, startscr_midivol, startscr_cdvolume;

TqBool GetCDAble();
void StopCD();
void StopMusicIfActive();
void PlayCDTrack(int track);
void fill_ail_sample_ids();
void setup_heaps(int mode, const char *lang);
void smack_malloc_setup();
void process_sound_heap();

// --- Positional samples the thing world plays (appended by the thing world).
struct Thing;
struct SimpleThing;
void play_dist_ssample(void *p_thing, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type);
void play_dist_sample(Thing *p_thing, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type);
void play_dist_speech(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type);
void stop_sample_using_heap(s16 source, u16 sample);
void ReleaseLoopedSample(s16 source, u16 sample);
void monitor_all_samples(void);
// Non-zero while the source thing plays the sample (handle 0: any).
s32 IsSamplePlaying(s16 source, u16 sample, u32 handle);
SimpleThing *create_sound_effect(s32 x, s32 y, s32 z, u16 sample, s32 vol, s32 loop);

// --- Needed by the embedded animation slots.
// Plays a sample of the sample heap; source 0 for none.
void play_sample_using_heap(s16 source, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type);
// --- Needed by the command starts: 0 updates the danger music for the
// turn, 1 forces it on, 2 switches it off.
void update_danger_music(u8 mode);

// --- Needed by level start.
void StartMusic(s32 song, u8 volume);
// --- Needed by the mission flow.
// Ramps the song's volume over ms milliseconds.
void SetMusicVolume(s32 volume, s32 ms);
// --- Needed by the user settings and the game options: the default volumes
// and their application to the sound system (each clamped to 0..322).
void set_default_sfx_settings();
void sfx_apply_samplevol(u16 vol);
void sfx_apply_midivol(u16 vol);
void sfx_apply_cdvolume(u16 vol);
