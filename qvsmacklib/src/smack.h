// The Smacker decoder of the movie player: its movie and sound-track records,
// the hook tables through which it gets memory, files, sound and time, and
// its operations. Decoding itself is FFmpeg's (libavformat's smk demuxer and
// libavcodec's Smacker decoders); this layer feeds it through the file hooks
// and keeps the movie's palette in 6-bit values and each track's PCM in a ring.
#pragma once
#include "lqtypes.h"

enum SmackLimits {
    SMACK_TRACKS = 7,
    SMACK_MAX_SIDE = 2048,        // widest or tallest movie accepted
    SMACK_MAX_FRAMES = 1000000,
    SMACK_RING_MAX = 1 << 20,     // bytes of a sound track's ring
};

// Open flags: the sound tracks wanted, 0x2000 for track 1 up to 0x80000 for 7;
// 0x20 asks for stereo output when the sound hooks install a driver of their
// own.
enum SmackOpenFlags {
    SMACK_STEREO_WANTED = 0x20,
    SMACK_TRACK1 = 0x2000,
    SMACK_ALL_TRACKS = 0xfe000,
};

struct SmackDecoder; // FFmpeg's side, owned by the adapter

// A movie sound track. The decoder fills the ring with the track's PCM
// (interleaved, as the track stores it); the low-level sound hooks own the
// fields after `ring_write` and drain the ring into the sound driver.
struct SmackSndTrack {
    u8 *ring_start;
    u8 *ring_end;      // one past the last byte
    u8 *ring_read;
    u8 *ring_write;
    u32 pending;       // bytes in the ring not yet taken
    u32 last_delivered;// the track's last sound data is in the ring
    u32 rate;          // samples per second
    u32 bits16;
    u32 stereo;
    u32 bytes_per_sec;
    u32 sound_size;    // the file's sound size for the track
    u32 track_no;      // 0..6
    // Owned by the sound hooks.
    void *handle;
    u32 half_size;
    u8 *double_buffer;
    u32 min_buffer;
    SmackSndTrack *next;
    u32 played_before;
    u32 loaded_since;
    s32 start_time;
    s32 start_set;
};

struct SmackMovie {
    u32 Width;
    u32 Height;
    u32 Frames;
    u32 FrameNum;          // the current frame, from 0
    s32 FrameRate;         // the header's rate field
    u32 FrameUs;           // microseconds per frame
    u8 Palette[768];       // 6-bit values of the last decoded frame
    u32 NewPalette;        // the last decoded frame changed the palette
    u32 SoundSize[SMACK_TRACKS];
    u32 TrackRate[SMACK_TRACKS]; // the header's rate and flags words
    SmackSndTrack *Tracks[SMACK_TRACKS]; // opened tracks, null when dropped
    // Where frames go.
    u8 *Buffer;
    s32 Left;
    s32 Top;
    u32 Pitch;
    u32 BufHeight;
    // Pacing: when the current frame is due, in timer milliseconds.
    s32 StartTime;
    u32 Ended;             // no more frames could be decoded
    SmackDecoder *Dec;
    char Name[144];
    // Bytes the movie holds (its record, tracks and rings) and the most it held.
    u32 MemUsed;
    u32 MemPeak;
};

// Memory: every record and buffer of the decoder comes from here.
extern void *(*smack_malloc)(u32 size);
extern void (*smack_free)(void *pointer);
void set_smack_malloc(void *(*fn)(u32 size));
void set_smack_free(void (*fn)(void *pointer));
void *RADMALLOC(s32 size);
void RADFREE(void *pointer);
// RADMALLOC and RADFREE that also keep the movie's memory totals.
void *smkmalloc(SmackMovie *movie, s32 size);
void smkmfree(SmackMovie *movie, void *pointer, s32 size);

// File hooks (the game points them at its own file calls).
struct SmackFileHooks {
    s32 (*open)(const char *name, s32 mode);   // descriptor or -1
    u32 (*read)(s32 file, void *buffer, u32 size); // bytes read, 0 on error
    s32 (*seek_cur)(s32 file, s32 offset);     // new position, 0 on error
    s32 (*seek_begin)(s32 file, s32 offset);
    void (*close)(s32 file);
};
extern SmackFileHooks smack_file_hooks;

// The sound and timer hook table.
extern s32 (*LowSoundOpenAddr)(u32 flags, SmackSndTrack *track);
extern void (*LowSoundCloseAddr)(SmackSndTrack *track);
extern u32 (*LowSoundPlayedAddr)(SmackSndTrack *track);
extern void (*LowSoundPurgeAddr)(SmackSndTrack *track);
extern void (*LowSoundOffAddr)(SmackSndTrack *track);
extern void (*LowSoundOnAddr)(SmackSndTrack *track);
extern void (*LowSoundCheckAddr)(void);
extern void (*LowSoundVolPanAddr)(u32 pan, u32 volume, SmackSndTrack *track);
extern void (*SmackTimerSetupAddr)(void);
extern s32 (*SmackTimerReadAddr)(void);
extern void (*SmackTimerDoneAddr)(void);
void SmackTimerSetup(void);
s32 SmackTimerRead(void);
void SmackTimerDone(void);
void DEFSMACKTIMERSETUP(void);
s32 DEFSMACKTIMERREAD(void);
void DEFSMACKTIMERDONE(void);

u32 SmackGetSizeTables(void);
// Opens the movie; null when the file is missing, not "SMK2", damaged, or
// the arena is out of room. `extra_buf` is not read.
SmackMovie *SMACKOPEN(s32 extra_buf, u32 flags, const char *name);
void SMACKTOBUFFER(SmackMovie *movie, s32 left, s32 top, u32 pitch, u32 height, u8 *buffer, u32 flags);
// Decodes the current frame into the buffer (clipped to it) and the palette;
// returns 0, or -1 when the frame could not be decoded.
s32 SMACKDOFRAME(SmackMovie *movie);
void SMACKNEXTFRAME(SmackMovie *movie);
// Non-zero while the next frame is not yet due.
s32 SMACKWAIT(SmackMovie *movie);
void SMACKCLOSE(SmackMovie *movie);
void SMACKSIMULATE(u32 rate);
extern u32 simspeed;

// Copies `length` bytes out of a ring from `read`, wrapping from its end to
// its start; returns the position after the last byte copied.
u8 *SMACKWRAPCOPY(u32 length, u8 *ring_end, u8 *ring_start, u8 *read, u8 *destination);
