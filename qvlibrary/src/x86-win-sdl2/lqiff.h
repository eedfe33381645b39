// IFF pictures ("PBM " chunky form) of 8-bit palettised images, and the shared
// scratch buffer with the buffered file reader that the IFF reader uses.
#pragma once
#include <cstdio>
#include "lqtypes.h"
#include "lqfile.h"

#define LQ_SCRATCH_BUFFER_SIZE 4096

// What LqIffLoad reads from the picture's header.
struct TqIffHeader {
    u32 FormSize;
    u16 Width;
    u16 Height;
    s16 X;
    s16 Y;
    u8 XAspect;
    u8 YAspect;
    u8 PaletteRead;
};

// Size of the whole file LqIffWrite makes for a picture (chunk headers and
// pad bytes included).
u32 LqIffFileSize(s32 width, s32 height);

s32 LqIffSaveScreen(const char *fname, const u8 *image, const u8 *palette, TqBool exact);
// As LqPngSave: 1 written, -1 writing failed, 0 the file cannot be opened.
s32 LqIffSave(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact);
s32 LqIffWrite(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette);
// Reads the header of an IFF picture; 1 when a chunk followed the header.
s32 LqIffLoad(const char *fname, u8 *image, TqIffHeader *header);

// The scratch buffer.
extern u8 default_buffer[LQ_SCRATCH_BUFFER_SIZE];
extern u8 *buffer_ptr;
extern u32 buffer_size;
extern u8 buffer_locked;
s32 LqBufferSet(u8 *buffer, u32 size);
s32 LqBufferRelease(void);
s32 LqBufferLock(u8 **buffer, u32 *size);
s32 LqBufferUnlock(void);

// The buffered reader.
extern u8 *qv_buffer;
extern u8 *qv_buffer_ptr;
extern u8 *qv_end_buffer_ptr;
extern u32 qv_buffer_size;
extern TqFileHandle qv_file_handle;
extern u8 qv_finished;
s32 LqBufferFileSetup(TqFileHandle handle);
s32 LqBufferFileRead(void *dest, u32 count);
s32 LqBufferFileReadByte(void);
s32 LqBufferFileSkip(u32 count);
s32 LqBufferFileReset(void);
