// Sound, music and movies: what the rest of the game calls.
#pragma once
#include "heights.h"
#include "lqtypes.h"

// The sound library's start options (AudioInitOptions), start-up and
// shut-down, its state getters, bank loading, StopAllSamples, the songs and
// the track music.
#include "qvaudio.h"

extern u16 startscr_samplevol, startscr_midivol, startscr_cdvolume;

void fill_ail_sample_ids();
void ASM_fill_ail_sample_ids();
// Modes: 0 start-up, 2 the normal bank again, 100 the credits bank, 99
// nothing, any other frees the heap.
void setup_heaps(int mode, const char *lang);
void process_sound_heap();
void ASM_process_sound_heap();

// --- Sound effects (sound.cpp): the sample heap, distance play and the
// per-turn update of playing samples. Sources are things' SelfIndex (negative
// for simple things), 0 for menu and HUD sounds, 9999 for voices of no thing.
#include "sndslots.h"
struct Thing;
struct SimpleThing;
// The slot handles seen at audio start-up; slots from this number on are
// never updated by monitor_all_samples.
#define SOUND_AIL_SAMPLE_IDS 20
// The source of the voices that belong to no thing, and the first speech sample.
#define SOUND_SOURCE_VOICE 9999
#define SOUND_FIRST_SPEECH 129
// Samples whose copies are counted each turn.
#define SOUND_COUNTED_SAMPLES 399
extern SNDSAMPLE *ail_sample_ids[SOUND_AIL_SAMPLE_IDS];
extern u8 sample_copy_count[SOUND_COUNTED_SAMPLES];

// Each returns the sample's slot, or null when nothing plays. Loop -1 for
// ever; the pan argument of the distance play is not used (the thing's side
// gives it).
SampleInfo *play_dist_ssample(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
SampleInfo *ASM_play_dist_ssample(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
SampleInfo *play_dist_sample(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
SampleInfo *ASM_play_dist_sample(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
// Loads the sample into the heap when needed and plays it.
SampleInfo *play_sample_using_heap(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
SampleInfo *ASM_play_sample_using_heap(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
void stop_sample_using_heap(s16 source, s16 sample);
void ASM_stop_sample_using_heap(s16 source, s16 sample);
// The person's looping firing sound ends after its current pass.
void stop_looped_weapon_sample(Thing *p_person, u8 weapon);
// ReleaseLoopedSample and IsSamplePlaying (handle null: ask about the pair,
// or with sample 0 about the source) come from sndslots.h.

// Speech sample n (numbered from 129) as a voice of no thing; the first
// argument is not read.
SampleInfo *play_disk_sample(s32 ignored, u16 n, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
// Presents the screen and waits turn by turn while the sample plays as a
// menu sound (source 0).
void wait_for_sound_sample_finish(s16 sample);
struct SoundWaitHooks {
    s32 (*swap_wscreen)(void);
    void (*game_update)(void);
};
extern SoundWaitHooks sound_wait_hooks;
// 0, or -1 (with a log line) for a thing that is not one of the pool's.
s32 play_dist_speech(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
void monitor_all_samples(void);
void ASM_monitor_all_samples(void);
SimpleThing *create_sound_effect(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);
SimpleThing *ASM_create_sound_effect(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);
// Stops the quietest playing copy of the sample quieter than volume: 1 when
// one was stopped.
s32 snd_unkn3_find_stop_sample(s16 sample, s32 volume);
void ASM_set_dist_volume(SimpleThing *p_sthing, s16 sample, s32 volume);
// The distance rules: octagonal distance, volume at a distance, pan of a
// lateral offset rotated into the view.
s32 sound_distance(s32 dx, s32 dz);
s32 sound_distance_volume(s32 d, s32 v);
s32 sound_pan_of_lateral(s32 x);

// --- Needed by the pause screen: the playing samples' volumes adjusted
// for the pause.
void snd_unkn1_volume_all_samples();
void ASM_snd_unkn1_volume_all_samples();
// --- Needed by the user settings and the game options: the default volumes
// and their application to the sound system (each clamped to 0..322).
void set_default_sfx_settings();
void sfx_apply_samplevol(u16 vol);
void sfx_apply_midivol(u16 vol);
void sfx_apply_cdvolume(u16 vol);
