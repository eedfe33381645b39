// Stand-in for sound, music and movies until their modules are written: the
// game runs silent, each function does the least its callers rely on.
#include "sound.h"

u16 startscr_samplevol = 322, startscr_midivol = 322, startscr_cdvolume = 228;

TqBool GetCDAble() { return false; }
void StopCD() {}
void StopMusicIfActive() {}
void PlayCDTrack(int track) { (void)track; }
void fill_ail_sample_ids() {}
void setup_heaps(int mode, const char *lang)
{
    (void)mode;
    (void)lang;
}
void smack_malloc_setup() {}
void process_sound_heap() {}

// --- Needed by the thing world: positional samples are silent.
#include "thing.h"

void play_dist_ssample(void *p_thing, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type)
{
    (void)p_thing, (void)sample, (void)vol, (void)pan, (void)pitch, (void)loop, (void)type;
}
void play_dist_sample(Thing *p_thing, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type)
{
    (void)p_thing, (void)sample, (void)vol, (void)pan, (void)pitch, (void)loop, (void)type;
}
void play_dist_speech(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type)
{
    (void)p_thing, (void)speech, (void)vol, (void)pan, (void)pitch, (void)loop, (void)type;
}
void stop_sample_using_heap(s16 source, u16 sample) { (void)source, (void)sample; }
void ReleaseLoopedSample(s16 source, u16 sample) { (void)source, (void)sample; }
void monitor_all_samples(void) {}

// --- Needed by person movement: nothing plays.
s32 IsSamplePlaying(s16 source, u16 sample, u32 handle)
{
    (void)source, (void)sample, (void)handle;
    return 0;
}

// The sound effect thing: counted down by the thing processing, not on the map.
SimpleThing *create_sound_effect(s32 x, s32 y, s32 z, u16 sample, s32 vol, s32 loop)
{
    (void)sample, (void)vol, (void)loop;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    p_sthing->Type = TT_SFX;
    p_sthing->State = 0;
    p_sthing->Timer1 = 100;
    p_sthing->X = x << 8;
    p_sthing->Y = y << 8;
    p_sthing->Z = z << 8;
    p_sthing->MapwhoPrev = 0;
    p_sthing->MapwhoNext = 0;
    return p_sthing;
}

void play_sample_using_heap(s16 source, u16 sample, u16 vol, u16 pan, u16 pitch, s16 loop, u8 type)
{
    (void)source, (void)sample, (void)vol, (void)pan, (void)pitch, (void)loop, (void)type;
}
// --- Needed by the command starts: no danger music plays.
void update_danger_music(u8 mode) { (void)mode; }

// --- Needed by level start.
void StartMusic(s32 song, u8 volume) { (void)song, (void)volume; }
// --- Needed by the mission flow: nothing plays.
void SetMusicVolume(s32 volume, s32 ms) { (void)volume, (void)ms; }
// --- Needed by the user settings and the game options.
void set_default_sfx_settings()
{
    startscr_samplevol = 322;
    startscr_midivol = 322;
    startscr_cdvolume = 228;
}
void sfx_apply_samplevol(u16 vol) { (void)vol; }
void sfx_apply_midivol(u16 vol) { (void)vol; }
void sfx_apply_cdvolume(u16 vol) { (void)vol; }
