// IFF "PBM " pictures: writer, header reader and the buffered file reader.
#include "lqiff.h"

#include <cstring>

#include "lqlog.h"
#include "lqpng.h"
#include "lqscreen.h"

// Writes 8-bit pictures as IFF forms and reads back the header of such forms. The writer works out
// the chunk sizes beforehand and sends the chunks in one forward pass, so it never seeks back. The
// header reader pulls its bytes through a buffered file reader that borrows the shared scratch
// buffer: setup locks it, reads and skips use it up, and reset unlocks it. Hence one buffered file
// can be active at a time, and the scratch buffer cannot be exchanged meanwhile.
u8 default_buffer[LQ_SCRATCH_BUFFER_SIZE];
u8 *buffer_ptr = default_buffer;
u32 buffer_size = LQ_SCRATCH_BUFFER_SIZE;
u8 buffer_locked;

// Null means no buffered file is active. Otherwise the unread bytes lie from qv_buffer_ptr up to,
// not including, qv_end_buffer_ptr.
u8 *qv_buffer;
u8 *qv_buffer_ptr;
u8 *qv_end_buffer_ptr;
u32 qv_buffer_size;
TqFileHandle qv_file_handle = LQ_FILE_INVALID;
// Set when a fill, seek or skip fails; reads and skips then refuse until the next setup or a reset
// clears it.
u8 qv_finished;

// ---------------------------------------------------------------- writing

static void put_be32(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}

static void put_be16(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 8);
    p[1] = (u8)v;
}

// Thumbnail size: every fourth pixel of every fourth row.
static u32 iff_tiny_width(s32 width) { return ((u32)width + 3) / 4; }
static u32 iff_tiny_height(s32 height) { return ((u32)height + 3) / 4; }

// The extra 4 bytes are the two 16-bit dimensions ahead of the thumbnail pixels: 320x200 gives 80
// * 50 + 4 = 4004.
static u32 iff_tiny_size(s32 width, s32 height)
{
    return iff_tiny_width(width) * iff_tiny_height(height) + 4;
}

// Bytes of the form after its 8-byte header. Every chunk with an odd data
// size is followed by a pad byte, as IFF readers expect.
static u32 iff_form_size(s32 width, s32 height)
{
    u32 tiny = iff_tiny_size(width, height);
    u32 body = (u32)width * (u32)height;
    // Pad bytes count here but not in a chunk's own size field. For 320x200 the sum is 4 + 28 +
    // 776 + 4012 + 64008 = 68828.
    return 4 + (8 + 20) + (8 + 768) + (8 + tiny + (tiny & 1)) + (8 + body + (body & 1));
}

u32 LqIffFileSize(s32 width, s32 height)
{
    return 8 + iff_form_size(width, height);
}

static TqBool iff_put(FILE *fp, const void *data, size_t len)
{
    return fwrite(data, 1, len, fp) == len;
}

// Returns 1 or -1. The stream stays open for the caller, and after a failed write it may already
// hold part of the picture.
s32 LqIffWrite(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette)
{
    // The form size is a u32: a picture whose form would not fit is refused.
    if (fp == nullptr || image == nullptr || palette == nullptr || width <= 0 || height <= 0
        || width > 0xFFFF || height > 0xFFFF
        || (u64)width * (u64)height + ((u64)width + 3) / 4 * (((u64)height + 3) / 4) + 1024 > 0xFFFFFFFFull) {
        LqErrorLog("Vuvoz: %s: cannot write a picture of %dx%d\n", "LqIffWrite", (int)width, (int)height);
        return -1;
    }
    const u32 tw = iff_tiny_width(width);
    const u32 th = iff_tiny_height(height);
    const u32 tiny = iff_tiny_size(width, height);
    const u32 body = (u32)width * (u32)height;
    static const u8 pad = 0;
    // Once a write fails, ok stays 0 and the short-circuits skip the later writes, leaving a
    // single error message at the end.
    TqBool ok = 1;

    // 12 bytes of form header, the 8-byte BMHD header, its 20 bytes of data and the CMAP header,
    // so the colours can follow directly.
    u8 head[12 + 8 + 20 + 8];
    memcpy(head, "FORM", 4);
    put_be32(head + 4, iff_form_size(width, height));
    memcpy(head + 8, "PBM ", 4);
    memcpy(head + 12, "BMHD", 4);
    put_be32(head + 16, 20);
    u8 *bmhd = head + 20;
    put_be16(bmhd + 0, (u32)width);
    put_be16(bmhd + 2, (u32)height);
    put_be16(bmhd + 4, 0);   // x
    put_be16(bmhd + 6, 0);   // y
    bmhd[8] = 8;             // planes
    bmhd[9] = 0;             // masking
    bmhd[10] = 0;            // compression
    bmhd[11] = 0;            // pad
    put_be16(bmhd + 12, 64); // transparent colour
    bmhd[14] = 5;            // x aspect
    bmhd[15] = 6;            // y aspect
    put_be16(bmhd + 16, (u32)width);
    put_be16(bmhd + 18, (u32)height);
    memcpy(head + 40, "CMAP", 4);
    put_be32(head + 44, 768);
    ok = ok && iff_put(fp, head, sizeof(head));

    u8 cmap[768];
    // Scales 6-bit colour levels to 8 bits, so 63 becomes 252; the palette must supply 768 bytes.
    for (s32 i = 0; i < 768; i++)
        cmap[i] = (u8)(palette[i] << 2);
    ok = ok && iff_put(fp, cmap, sizeof(cmap));

    u8 chunk[12];
    memcpy(chunk, "TINY", 4);
    put_be32(chunk + 4, tiny);
    put_be16(chunk + 8, tw);
    put_be16(chunk + 10, th);
    ok = ok && iff_put(fp, chunk, sizeof(chunk));
    // Holds the widest thumbnail row: (65535 + 3) / 4 = 16384 = 0x4000. Raising the width limit
    // means enlarging this too.
    u8 row[0x4000];
    for (u32 y = 0; ok && y < th; y++) {
        const u8 *src = image + (size_t)(4 * y) * (size_t)width;
        // Rounding tw up still keeps 4 * x inside the row: width 5 gives tw = 2 and reads pixels 0
        // and 4.
        for (u32 x = 0; x < tw; x++)
            row[x] = src[4 * x];
        ok = ok && iff_put(fp, row, tw);
    }
    if (tiny & 1)
        ok = ok && iff_put(fp, &pad, 1);

    memcpy(chunk, "BODY", 4);
    put_be32(chunk + 4, body);
    ok = ok && iff_put(fp, chunk, 8);
    // One block write, so the rows must be adjacent, width bytes each with no gap.
    ok = ok && iff_put(fp, image, body);
    if (body & 1)
        ok = ok && iff_put(fp, &pad, 1);

    if (!ok) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqIffWrite", "write image data");
        return -1;
    }
    return 1;
}

s32 LqIffSave(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact)
{
    return LqIImageSave("LqIffSave", LqIffWrite, "lbm", fname, image, width, height, palette, exact);
}

// The image must cover the whole physical screen, since its dimensions come from lqDisplay.
s32 LqIffSaveScreen(const char *fname, const u8 *image, const u8 *palette, TqBool exact)
{
    return LqIffSave(fname, image, lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenHeight,
        palette, exact);
}

// ---------------------------------------------------------------- scratch buffer

s32 LqBufferSet(u8 *buffer, u32 size)
{
    // A replacement must be at least as large as the default, and an earlier replacement has to be
    // released first. Only the pointer is kept, so the memory must outlive its use here.
    if (buffer == nullptr || size < LQ_SCRATCH_BUFFER_SIZE || buffer_locked || buffer_ptr != default_buffer)
        return -1;
    buffer_ptr = buffer;
    buffer_size = size;
    return 1;
}

// Goes back to the default buffer without freeing the replacement, which remains the caller's.
s32 LqBufferRelease(void)
{
    if (buffer_locked || buffer_ptr == default_buffer)
        return -1;
    buffer_ptr = default_buffer;
    buffer_size = LQ_SCRATCH_BUFFER_SIZE;
    return 1;
}

// On refusal *buffer becomes null but *size is left untouched, so check the result before using
// the size.
s32 LqBufferLock(u8 **buffer, u32 *size)
{
    if (buffer_locked) {
        if (buffer != nullptr)
            *buffer = nullptr;
        return -1;
    }
    buffer_locked = 1;
    if (buffer != nullptr)
        *buffer = buffer_ptr;
    if (size != nullptr)
        *size = buffer_size;
    return 1;
}

s32 LqBufferUnlock(void)
{
    if (!buffer_locked)
        return -1;
    buffer_locked = 0;
    return 1;
}

// ---------------------------------------------------------------- buffered reader

// Reads the next buffer's worth, only once every buffered byte has been used.
static s32 buffer_file_fill(void)
{
    if (qv_buffer_ptr < qv_end_buffer_ptr)
        return 1;
    s32 got = LqFileRead(qv_file_handle, qv_buffer, qv_buffer_size);
    // End of file and a read error are treated alike: the buffer is left empty and the reader is
    // finished.
    if (got <= 0) {
        qv_finished = 1;
        qv_buffer_ptr = qv_end_buffer_ptr = qv_buffer;
        return -1;
    }
    qv_buffer_ptr = qv_buffer;
    qv_end_buffer_ptr = qv_buffer + got;
    return 1;
}

// Reading starts at the handle's current position. The handle is only borrowed, so the caller
// still closes it.
s32 LqBufferFileSetup(TqFileHandle handle)
{
    if (qv_buffer != nullptr || buffer_locked || handle == LQ_FILE_INVALID)
        return -1;
    u8 *buf;
    u32 size;
    if (LqBufferLock(&buf, &size) != 1)
        return -1;
    qv_buffer = buf;
    qv_buffer_size = size;
    qv_buffer_ptr = qv_end_buffer_ptr = buf;
    qv_file_handle = handle;
    qv_finished = 0;
    // Filling at once makes an empty or unreadable file fail here, and the reset gives the scratch
    // buffer back.
    if (buffer_file_fill() != 1) {
        LqBufferFileReset();
        return -1;
    }
    return 1;
}

// Succeeds only when all count bytes arrive; on -1 the start of dest may already be overwritten.
// With 10 bytes buffered and 40 wanted, it copies 10, refills and copies up to 30 more per pass.
s32 LqBufferFileRead(void *dest, u32 count)
{
    if (qv_buffer == nullptr || qv_finished)
        return -1;
    u8 *out = (u8 *)dest;
    while (count > 0) {
        if (buffer_file_fill() != 1)
            return -1;
        u32 avail = (u32)(qv_end_buffer_ptr - qv_buffer_ptr);
        u32 n = (count < avail) ? count : avail;
        memcpy(out, qv_buffer_ptr, n);
        out += n;
        qv_buffer_ptr += n;
        count -= n;
    }
    return 1;
}

// Bytes come back as 0 to 255, so a byte of 0xFF stays distinct from the failure value -1.
s32 LqBufferFileReadByte(void)
{
    u8 b;
    if (LqBufferFileRead(&b, 1) != 1)
        return -1;
    return b;
}

s32 LqBufferFileSkip(u32 count)
{
    if (qv_buffer == nullptr || qv_finished)
        return -1;
    u32 avail = (u32)(qv_end_buffer_ptr - qv_buffer_ptr);
    if (count <= avail) {
        qv_buffer_ptr += count;
        return 1;
    }
    // The file position already lies at the end of the buffered data, so only the remainder
    // concerns the file. With a 1000-byte buffer, 100 bytes unread and count 3250, 3150 remain:
    // 3000 are passed by seeking and 150 in the refilled buffer.
    count -= avail;
    // The buffer must be emptied before seeking, or the next fill would keep serving bytes from
    // before the gap.
    qv_buffer_ptr = qv_end_buffer_ptr;
    u32 whole = count / qv_buffer_size * qv_buffer_size;
    if (whole > 0) {
        // LqFileSeek takes a signed offset, so a larger distance is refused instead of turning
        // negative.
        if (whole > 0x7FFFFFFF || LqFileSeek(qv_file_handle, (s32)whole, LQ_FILE_SEEK_CURRENT) < 0) {
            qv_finished = 1;
            return -1;
        }
        count -= whole;
    }
    if (count == 0)
        return 1;
    if (buffer_file_fill() != 1)
        return -1;
    avail = (u32)(qv_end_buffer_ptr - qv_buffer_ptr);
    if (count > avail) {
        // The file ends inside the bytes to skip.
        qv_buffer_ptr = qv_end_buffer_ptr;
        qv_finished = 1;
        return -1;
    }
    qv_buffer_ptr += count;
    return 1;
}

// Forgets the handle without closing it and unlocks the scratch buffer; returns -1 if no buffered
// file was set up.
s32 LqBufferFileReset(void)
{
    if (qv_buffer == nullptr)
        return -1;
    qv_buffer = nullptr;
    qv_buffer_ptr = nullptr;
    qv_end_buffer_ptr = nullptr;
    qv_buffer_size = 0;
    qv_file_handle = LQ_FILE_INVALID;
    qv_finished = 0;
    LqBufferUnlock();
    return 1;
}

// ---------------------------------------------------------------- header reader

static u32 get_be32(const u8 *p)
{
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

static u16 get_be16(const u8 *p)
{
    return (u16)((p[0] << 8) | p[1]);
}

// The header is filled in before the later chunks are walked, so its fields can be set even when
// the result is -1.
s32 LqIffLoad(const char *fname, u8 *image, TqIffHeader *header)
{
    (void)image; // pixels are not decoded
    if (fname == nullptr || header == nullptr)
        return -1;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID)
        return -1;
    if (LqBufferFileSetup(fh) != 1) {
        LqFileClose(fh);
        return -1;
    }
    s32 ret = -1;
    u8 head[40];
    if (LqBufferFileRead(head, sizeof(head)) == 1 && memcmp(head, "FORM", 4) == 0
        && (memcmp(head + 8, "PBM ", 4) == 0 || memcmp(head + 8, "ILBM", 4) == 0)
        && memcmp(head + 12, "BMHD", 4) == 0) {
        const u8 *bmhd = head + 20;
        u32 bmhd_size = get_be32(head + 16);
        header->FormSize = get_be32(head + 4);
        header->Width = get_be16(bmhd + 0);
        header->Height = get_be16(bmhd + 2);
        header->X = (s16)get_be16(bmhd + 4);
        header->Y = (s16)get_be16(bmhd + 6);
        header->XAspect = bmhd[14];
        header->YAspect = bmhd[15];
        header->PaletteRead = 0;
        // The rest of a longer header, with its pad byte.
        TqBool ok = 1;
        if (bmhd_size > 20 || (bmhd_size & 1)) {
            // Rounds up to an even size and takes off the 20 bytes already read: size 23 leaves 24
            // - 20 = 4. An odd size below 20 would wrap, but the size test on the next line runs
            // before the skip.
            u32 rest = ((bmhd_size + 1) & ~1u) - 20;
            ok = (bmhd_size >= 20) && LqBufferFileSkip(rest) == 1;
        }
        s32 chunks = 0;
        u8 ch[8];
        while (ok && LqBufferFileRead(ch, sizeof(ch)) == 1) {
            chunks++;
            if (memcmp(ch, "BODY", 4) == 0 || memcmp(ch, "CMAP", 4) == 0) {
                chunks = 0; // pixels and colours are not decoded here
                break;
            }
            u32 size = get_be32(ch + 4);
            // Chunk data is padded to an even length, so size 5 skips 6 bytes. Size 0xFFFFFFFF
            // wraps to 0, which the next test catches to end the walk.
            u32 padded = size + (size & 1);
            if (padded < size || LqBufferFileSkip(padded) != 1)
                break;
        }
        ret = (chunks > 0) ? 1 : -1;
    }
    // Comes before the close so that the reader does not keep a closed handle, and frees the
    // scratch buffer on success and failure alike.
    LqBufferFileReset();
    LqFileClose(fh);
    return ret;
}
