// The Ogg Vorbis music stream: one file decoded with libvorbisfile in 16 KB
// pieces into a ring of three OpenAL buffers on one source, refilled by the
// track music's 40 ms timer; the end of the file starts it over.
#pragma once
#include <vorbis/vorbisfile.h>

#include "lqtypes.h"

#define SOUND_MUSIC_BUFFERS 3
#define OGG_DECODE_BYTES 16384

struct OggVorbisStream {
    u32 source;
    OggVorbis_File file;
    vorbis_info info;  // a copy of the stream information (channels, rate)
    u8 playing;
    char *path;  // heap copy of the open file's name, null when none is open
    u32 buffers[SOUND_MUSIC_BUFFERS];
    s32 buffer_count;  // names on the free stack
};

// 1 with the source and the three buffers made, else 0.
s32 ogg_vorbis_stream_init(OggVorbisStream *stream);
// 1 when the file opened as a stream of one or two channels, else 0 with a
// line naming the file.
s32 ogg_vorbis_stream_open(OggVorbisStream *stream, const char *path);
void ogg_vorbis_stream_play(OggVorbisStream *stream);
void ogg_vorbis_stream_pause(OggVorbisStream *stream);
void ogg_vorbis_stream_stop(OggVorbisStream *stream);
// Stops as ogg_vorbis_stream_stop does, and silences the pieces already queued.
void ogg_vorbis_stream_halt(OggVorbisStream *stream);
s32 ogg_vorbis_stream_restart(OggVorbisStream *stream);
void ogg_vorbis_stream_clear(OggVorbisStream *stream);
void ogg_vorbis_stream_free(OggVorbisStream *stream);
// One refill step; 0 after an OpenAL or decoding error.
s32 ogg_vorbis_stream_update(OggVorbisStream *stream);
void ogg_vorbis_stream_set_gain(OggVorbisStream *stream, float gain);
float ogg_vorbis_stream_get_gain(OggVorbisStream *stream);
