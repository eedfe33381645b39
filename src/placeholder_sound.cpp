// Stand-in for sound, music and movies until their modules are written: the
// game runs silent, each function does the least its callers rely on.
#include "sound.h"

TqBool GetCDAble() { return false; }
void StopCD() {}
void StopMusicIfActive() {}
void PlayCDTrack(int track) { (void)track; }
void smack_malloc_setup() {}

// --- Needed by the command starts: no danger music plays.
void update_danger_music(u8 mode) { (void)mode; }

// --- Needed by level start.
void StartMusic(s32 song, u8 volume) { (void)song, (void)volume; }
// --- Needed by the mission flow: nothing plays.
void SetMusicVolume(s32 volume, s32 ms) { (void)volume, (void)ms; }
// --- Needed by the pause screen: the playing samples keep their volumes.
void snd_unkn1_volume_all_samples() {}
