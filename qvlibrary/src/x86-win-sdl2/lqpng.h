// PNG pictures of 8-bit palettised images: numbered screenshots and a reader.
#pragma once
#include <cstdio>
#include "lqtypes.h"
#include "lqdraw.h"

// Longest file name held for the image writers, terminator included.
#define LQ_IMAGE_FNAME_LEN 260

// Stores the four edges of a rectangle; nothing for a null rectangle.
void LqSetRect(TqRect *rect, s32 left, s32 top, s32 right, s32 bottom);

// Saves a picture of the current mode's size (PhysicalScreenWidth x Height).
s32 LqPngSaveScreen(const char *fname, const u8 *image, const u8 *palette, TqBool exact);
// With exact clear, fname is the base of the next free numbered name in the
// images directory. 1 written, -1 writing failed, 0 the file cannot be opened.
s32 LqPngSave(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact);
// As LqPngSave, written plain (not interlaced) at the fastest compression:
// for large debug pictures, where the time counts more than the size.
s32 LqPngSavePlain(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact);
// Writes an interlaced 8-bit palette PNG; the 6-bit palette is written times 4.
s32 LqPngWrite(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette);
// The same, not interlaced (each row written once) and fastest compressed.
s32 LqPngWritePlain(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette);
// Reads a palette PNG into image (rows width bytes apart, at most image_size
// bytes) and its palette as 6-bit components; 1 or -1.
s32 LqPngLoad(const char *fname, u8 *image, u32 image_size, s32 *width, s32 *height, u8 *palette);
s32 LqPngRead(FILE *fp, u8 *image, u32 image_size, s32 *width, s32 *height, u8 *palette);

// Shared by the image savers: the name to write (given, or the next numbered
// one with that base and extension) and its native path.
void LqIImageChooseName(char *out, const char *fname, const char *ext, TqBool exact);
void LqIImageNativePath(char *out, const char *fname);
void LqIImageRemovePartial(const char *native);
// Opens the chosen file, runs the writer and closes it; a failed write or
// close removes the partial file. 1 written, -1 writing failed, 0 the file
// cannot be opened; failures are logged under func.
typedef s32 (*TqImageWriter)(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette);
s32 LqIImageSave(const char *func, TqImageWriter writer, const char *ext, const char *fname,
    const u8 *image, s32 width, s32 height, const u8 *palette, TqBool exact);
