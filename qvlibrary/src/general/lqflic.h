// FLIC animation player: reads an animation frame chunk by frame chunk and
// decodes its palette and picture sub-chunks into an 8-bit buffer of the
// caller's choosing (the screen or a texture page).
#pragma once
#include <cstdarg>

#include "lqfile.h"
#include "lqtypes.h"

#define LQ_ANIM_FNAME_LEN 48
#define LQ_ANIM_PARSE_TAGS_LEN 152
#define LQ_ANIM_PALETTE_LEN 768

// Sizes of the stored headers.
#define LQ_FLI_FILE_HEADER_SIZE 12
#define LQ_FLI_CHUNK_HEADER_SIZE 16
#define LQ_FLI_SUBCHUNK_HEADER_SIZE 6
// The magic number the recorder writes (the player does not test it).
#define LQ_FLI_MAGIC 0xAF12

// Bits of TqAnimation.Flags.
enum TqAnimFlags : u16 {
    LQ_ANIM_RECORD_NEW = 0x01,
    // Recording onto an existing file; in playback, the output is placed
    // again for every frame.
    LQ_ANIM_PLACE_EACH_FRAME = 0x02,
    LQ_ANIM_RECORD_ADD = 0x02,
    LQ_ANIM_LINE_DELTAS = 0x04,
    // Owned by the animation slots: start again at the end.
    LQ_ANIM_SLOT_RESTART = 0x20,
};

// Chunk types.
enum TqFliChunkType : u16 {
    LQ_FLI_CHUNK_PREFIX = 0xF100,
    LQ_FLI_CHUNK_FRAME = 0xF1FA,
};

// Sub-chunk types.
enum TqFliSubType : u16 {
    LQ_FLI_COLOUR256 = 4,
    LQ_FLI_SS2 = 7,
    LQ_FLI_COLOUR = 11,
    LQ_FLI_LC = 12,
    LQ_FLI_BLACK = 13,
    LQ_FLI_BRUN = 15,
    LQ_FLI_COPY = 16,
    LQ_FLI_PSTAMP = 18,
};

// The file header, as read (memory only; read field by field).
struct TqAnimFileHeader {
    u32 Size;
    u16 Magic;
    u16 NumFrames;
    u16 Width;
    u16 Height;
};

// A chunk header, as read.
struct TqAnimChunkHeader {
    u32 Size;  // header included
    u16 Type;
    u16 Chunks;
    u8 Reserved[8];
};

// A sub-chunk header, as read.
struct TqAnimSubchunkHeader {
    u32 Size;  // header included
    u16 Type;
};

// The state of one animation. Lives only in memory.
struct TqAnimation {
    u8 *OutBuf;          // where the picture's top-left pixel goes
    s32 BytesConsumed;   // header plus every frame chunk read
    s16 Xpos;
    s16 Ypos;
    s16 FrameNumber;     // frames shown since opened or rewound
    u16 Flags;           // TqAnimFlags
    u8 *ChunkCursor;     // read position inside the frame chunk (in the scratch buffer)
    u8 *ChunkEnd;        // end of the data the decoders may read (the current sub-chunk)
    TqAnimFileHeader Header;
    TqAnimChunkHeader FrameChunk;
    u8 *PvFrameBuf;      // previous picture, for recording
    TqFileHandle FileHandle;  // -1 when closed
    char Filename[LQ_ANIM_FNAME_LEN];
    s16 Scanline;        // bytes per output row; 0 means the width
    s16 Slot;            // the embedded animation slot using the record
};

// The buffer that receives each frame chunk, and its capacity in bytes.
extern u8 *anim_scratch;
extern u32 anim_scratch_size;
extern u8 anim_palette[LQ_ANIM_PALETTE_LEN];
extern char anim_parse_tags[LQ_ANIM_PARSE_TAGS_LEN];

void anim_flic_init(TqAnimation *p_anim, s16 slot, u16 flags);
void anim_flic_set_frame_buffer(TqAnimation *p_anim, u8 *obuf, s16 y, s16 x, s16 scanline, u16 flags);
void anim_flic_set_fname(TqAnimation *p_anim, const char *format, ...) __attribute__((format(printf, 2, 3)));
// 1 when opened (also when the header could not be read), -1 when the file
// cannot be opened.
s32 anim_flic_show_open(TqAnimation *p_anim);
// Places the output again (with LQ_ANIM_PLACE_EACH_FRAME and a buffer) and
// reads the next frame chunk; false when no frame chunk could be read.
TqBool anim_show_prep_next_frame(TqAnimation *p_anim, u8 *obuf);
// Applies the current frame chunk; true when it changed anim_palette.
TqBool anim_show_frame(TqAnimation *p_anim);
s32 anim_flic_show_replay(TqAnimation *p_anim);
TqBool anim_is_opened(const TqAnimation *p_anim);
void anim_flic_close(TqAnimation *p_anim);

// Reads the next frame chunk into the scratch buffer, passing over other
// chunks; false when none could be read.
TqBool anim_flic_find_next_frame_chunk(TqAnimation *p_anim);
// Reads size bytes into buf (true when all came), or skips them for a null buf.
TqBool anim_read_data(TqAnimation *p_anim, void *buf, u32 size);

// Sub-chunk decoders: each reads from ChunkCursor up to ChunkEnd. The
// palette decoders return true (the palette changed).
TqBool anim_show_FLI_COLOUR256(TqAnimation *p_anim);
void anim_show_FLI_SS2(TqAnimation *p_anim);
void anim_show_FLI_LC(TqAnimation *p_anim);
void anim_show_FLI_BLACK(TqAnimation *p_anim);
void anim_show_FLI_BRUN(TqAnimation *p_anim);
void anim_show_FLI_COPY(TqAnimation *p_anim);
// Reads the sub-chunk header at the cursor into subhdr, decodes the
// sub-chunk and moves the cursor to its end. 1 when it changed the palette,
// 0 otherwise, -1 when the sub-chunk does not fit in its frame chunk.
s32 anim_show_FLI_FRAME(TqAnimation *p_anim, TqAnimSubchunkHeader *subhdr, const u8 *frame_end);

// Bytes of one picture, and of a recording buffer with room for the coding.
u32 anim_frame_size(s32 width, s32 height, s32 depth);
u32 anim_buffer_size(s32 width, s32 height, s32 depth);

// The recorder. anim_flic_make_open starts a recording of 8-bit pictures of
// the given size into the record's file: a new file (LQ_ANIM_RECORD_NEW) or
// after the last frame of an existing one (LQ_ANIM_RECORD_ADD); with
// LQ_ANIM_LINE_DELTAS every frame after the first is coded by line deltas.
// The scratch buffer holds the previous picture and the frame being coded:
// anim_record_scratch_size bytes. 1, or -1 (logged).
s32 anim_flic_make_open(TqAnimation *p_anim, s32 width, s32 height, s32 depth, u16 flags);
u32 anim_record_scratch_size(s32 width, s32 height, s32 depth);
// Places the picture to record (with a buffer: at the record's position in
// it); false when the recording cannot take a frame.
TqBool anim_make_prep_next_frame(TqAnimation *p_anim, u8 *obuf);
// Codes the picture against the previous one, with the palette first when it
// differs from the last one written (palette may be null), and writes the
// frame chunk; true when written.
TqBool anim_make_next_frame(TqAnimation *p_anim, const u8 *palette);
// The file is being recorded (anim_flic_close then writes its header).
TqBool anim_is_recording(const TqAnimation *p_anim);
// Writes the record's header over the file's first 12 bytes and returns to
// the position it had; true when written.
TqBool anim_flic_rewrite_header(TqAnimation *p_anim);
