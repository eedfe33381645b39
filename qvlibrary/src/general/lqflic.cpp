// FLIC animation player. Every size in the file is checked against the
// scratch buffer and the chunk that holds it; every decoder stops at the end
// of its sub-chunk's data and writes only inside the picture (width by height
// at the output pointer).
#include "lqflic.h"

#include <cstdio>
#include <cstring>

#include "lqlog.h"

u8 *anim_scratch;
u32 anim_scratch_size;
u8 anim_palette[LQ_ANIM_PALETTE_LEN];
char anim_parse_tags[LQ_ANIM_PARSE_TAGS_LEN];

namespace {

// Bounded little-endian reader over [p, end).
struct FliReader {
    const u8 *p;
    const u8 *end;

    bool has(u32 n) const { return (size_t)(end - p) >= n; }
    bool byte(u8 &v)
    {
        if (p >= end)
            return false;
        v = *p++;
        return true;
    }
    bool sbyte(s8 &v)
    {
        u8 b;
        if (!byte(b))
            return false;
        v = (s8)b;
        return true;
    }
    bool word(u16 &v)
    {
        if (!has(2))
            return false;
        v = (u16)(p[0] | (p[1] << 8));
        p += 2;
        return true;
    }
};

FliReader chunk_reader(const TqAnimation *p_anim)
{
    FliReader r{p_anim->ChunkCursor, p_anim->ChunkEnd};
    if (r.p == nullptr || r.end == nullptr || r.end < r.p)
        r.end = r.p;
    return r;
}

s32 anim_stride(const TqAnimation *p_anim)
{
    return p_anim->Scanline != 0 ? p_anim->Scanline : (s32)p_anim->Header.Width;
}

void parse_tag_append(const char *tag)
{
    size_t len = strlen(anim_parse_tags);
    size_t add = strlen(tag);
    if (len + add < LQ_ANIM_PARSE_TAGS_LEN)
        memcpy(anim_parse_tags + len, tag, add + 1);
}

// Writes n copies of a value into row at columns [x, x + n), clipped to the width.
inline void row_fill(u8 *row, s32 width, s32 x, s32 n, u8 value)
{
    s32 a = x < 0 ? 0 : x;
    s32 b = x + n > width ? width : x + n;
    if (b > a)
        memset(row + a, value, (size_t)(b - a));
}

inline void row_copy(u8 *row, s32 width, s32 x, const u8 *src, s32 n)
{
    s32 a = x < 0 ? 0 : x;
    s32 b = x + n > width ? width : x + n;
    if (b > a)
        memcpy(row + a, src + (a - x), (size_t)(b - a));
}

TqBool read_chunk_header(TqAnimation *p_anim, TqAnimChunkHeader *hdr)
{
    u8 raw[LQ_FLI_CHUNK_HEADER_SIZE];
    if (!anim_read_data(p_anim, raw, sizeof(raw)))
        return 0;
    hdr->Size = llong(raw);
    hdr->Type = lword(raw + 4);
    hdr->Chunks = lword(raw + 6);
    memcpy(hdr->Reserved, raw + 8, sizeof(hdr->Reserved));
    return 1;
}

// A chunk whose size is below its header or above the scratch buffer ends
// the animation, as a missing file does.
TqBool chunk_size_ok(TqAnimation *p_anim, const TqAnimChunkHeader *hdr)
{
    if (hdr->Size >= LQ_FLI_CHUNK_HEADER_SIZE && hdr->Size - LQ_FLI_CHUNK_HEADER_SIZE <= anim_scratch_size &&
        anim_scratch != nullptr)
        return 1;
    LqErrorLog("Vuvoz: %s: Bad chunk size %u (scratch %u), `%s` file\n", "anim_flic_find_next_frame_chunk",
        (unsigned)hdr->Size, (unsigned)anim_scratch_size, p_anim->Filename);
    return 0;
}

void end_animation(TqAnimation *p_anim)
{
    p_anim->FrameChunk = TqAnimChunkHeader{};
    p_anim->FrameChunk.Size = LQ_FLI_CHUNK_HEADER_SIZE;
    anim_flic_close(p_anim);
}

} // namespace

void anim_flic_init(TqAnimation *p_anim, s16 slot, u16 flags)
{
    // Everything up to and including the file handle; the name and the
    // scanline stay.
    memset(p_anim, 0, offsetof(TqAnimation, FileHandle));
    p_anim->FileHandle = LQ_FILE_INVALID;
    p_anim->FrameNumber = 0;
    p_anim->Slot = slot;
    p_anim->Flags = flags;
}

void anim_flic_set_frame_buffer(TqAnimation *p_anim, u8 *obuf, s16 y, s16 x, s16 scanline, u16 flags)
{
    p_anim->Xpos = x;
    p_anim->Ypos = y;
    p_anim->Scanline = scanline;
    p_anim->Flags |= flags;
    p_anim->OutBuf = obuf != nullptr ? obuf + x + (s32)y * scanline : nullptr;
}

void anim_flic_set_fname(TqAnimation *p_anim, const char *format, ...)
{
    if (format == nullptr) {
        p_anim->Filename[0] = '\0';
        return;
    }
    va_list ap;
    va_start(ap, format);
    vsnprintf(p_anim->Filename, sizeof(p_anim->Filename), format, ap);
    va_end(ap);
}

s32 anim_flic_show_open(TqAnimation *p_anim)
{
    p_anim->FileHandle = LqFileOpen(p_anim->Filename, LQ_FILE_MODE_READ_ONLY);
    if (p_anim->FileHandle == LQ_FILE_INVALID)
        return -1;
    u8 raw[LQ_FLI_FILE_HEADER_SIZE];
    if (!anim_read_data(p_anim, raw, sizeof(raw))) {
        LqErrorLog("Vuvoz: %s: Header read failed, `%s` file\n", "anim_flic_show_open", p_anim->Filename);
        p_anim->Header = TqAnimFileHeader{};
        return 1;
    }
    p_anim->Header.Size = llong(raw);
    p_anim->Header.Magic = lword(raw + 4);
    p_anim->Header.NumFrames = lword(raw + 6);
    p_anim->Header.Width = lword(raw + 8);
    p_anim->Header.Height = lword(raw + 10);
    return 1;
}

TqBool anim_read_data(TqAnimation *p_anim, void *buf, u32 size)
{
    if (p_anim->FileHandle == LQ_FILE_INVALID)
        return 0;
    if (buf == nullptr)
        return LqFileSeek(p_anim->FileHandle, (s32)size, LQ_FILE_SEEK_CURRENT) >= 0;
    return LqFileRead(p_anim->FileHandle, buf, size) == (s32)size;
}

TqBool anim_flic_find_next_frame_chunk(TqAnimation *p_anim)
{
    TqAnimChunkHeader *hdr = &p_anim->FrameChunk;
    if (!read_chunk_header(p_anim, hdr)) {
        *hdr = TqAnimChunkHeader{};
        hdr->Size = LQ_FLI_CHUNK_HEADER_SIZE;
        return 0;
    }
    for (;;) {
        if (!chunk_size_ok(p_anim, hdr)) {
            end_animation(p_anim);
            return 0;
        }
        if (hdr->Type == LQ_FLI_CHUNK_FRAME)
            break;
        if (!anim_read_data(p_anim, anim_scratch, hdr->Size - LQ_FLI_CHUNK_HEADER_SIZE) ||
            !read_chunk_header(p_anim, hdr)) {
            *hdr = TqAnimChunkHeader{};
            hdr->Size = LQ_FLI_CHUNK_HEADER_SIZE;
            return 0;
        }
    }
    if (!anim_read_data(p_anim, anim_scratch, hdr->Size - LQ_FLI_CHUNK_HEADER_SIZE)) {
        LqErrorLog("Vuvoz: %s: Frame chunk of %u bytes cut short, `%s` file\n", "anim_flic_find_next_frame_chunk",
            (unsigned)hdr->Size, p_anim->Filename);
        end_animation(p_anim);
        return 0;
    }
    p_anim->BytesConsumed += (s32)hdr->Size;
    return 1;
}

TqBool anim_show_prep_next_frame(TqAnimation *p_anim, u8 *obuf)
{
    if ((p_anim->Flags & LQ_ANIM_PLACE_EACH_FRAME) && obuf != nullptr)
        p_anim->OutBuf = obuf + p_anim->Xpos + (s32)p_anim->Ypos * p_anim->Scanline;
    return anim_flic_find_next_frame_chunk(p_anim);
}

s32 anim_show_FLI_FRAME(TqAnimation *p_anim, TqAnimSubchunkHeader *subhdr, const u8 *frame_end)
{
    u8 *start = p_anim->ChunkCursor;
    if (start == nullptr || frame_end < start || frame_end - start < LQ_FLI_SUBCHUNK_HEADER_SIZE)
        return -1;
    subhdr->Size = llong(start);
    subhdr->Type = lword(start + 4);
    if (subhdr->Size < LQ_FLI_SUBCHUNK_HEADER_SIZE || subhdr->Size > (u32)(frame_end - start))
        return -1;
    p_anim->ChunkCursor = start + LQ_FLI_SUBCHUNK_HEADER_SIZE;
    p_anim->ChunkEnd = start + subhdr->Size;
    s32 changed = 0;
    switch (subhdr->Type) {
    case LQ_FLI_COLOUR256:
        changed = anim_show_FLI_COLOUR256(p_anim);
        parse_tag_append("COLOUR256 ");
        break;
    case LQ_FLI_COLOUR:
        changed = anim_show_FLI_COLOUR256(p_anim);
        parse_tag_append("COLOUR ");
        break;
    case LQ_FLI_SS2:
        anim_show_FLI_SS2(p_anim);
        parse_tag_append("SS2 ");
        break;
    case LQ_FLI_LC:
        anim_show_FLI_LC(p_anim);
        parse_tag_append("LC ");
        break;
    case LQ_FLI_BLACK:
        anim_show_FLI_BLACK(p_anim);
        parse_tag_append("BLACK ");
        break;
    case LQ_FLI_BRUN:
        anim_show_FLI_BRUN(p_anim);
        parse_tag_append("BRUN ");
        break;
    case LQ_FLI_COPY:
        anim_show_FLI_COPY(p_anim);
        parse_tag_append("COPY ");
        break;
    case LQ_FLI_PSTAMP:
        parse_tag_append("PSTAMP ");
        break;
    default: {
        char tag[16];
        snprintf(tag, sizeof(tag), "N%04x ", (unsigned)subhdr->Type);
        parse_tag_append(tag);
        break;
    }
    }
    p_anim->ChunkCursor = start + subhdr->Size;
    return changed ? 1 : 0;
}

TqBool anim_show_frame(TqAnimation *p_anim)
{
    anim_parse_tags[0] = '\0';
    p_anim->ChunkCursor = anim_scratch;
    if (p_anim->FrameChunk.Type == LQ_FLI_CHUNK_PREFIX) {
        if (!anim_flic_find_next_frame_chunk(p_anim))
            return 0;
        p_anim->ChunkCursor = anim_scratch;
    }
    if (p_anim->FrameChunk.Type != LQ_FLI_CHUNK_FRAME || anim_scratch == nullptr)
        return 0;
    const u8 *frame_end = anim_scratch + (p_anim->FrameChunk.Size - LQ_FLI_CHUNK_HEADER_SIZE);
    TqBool changed = 0;
    for (u32 i = 0; i < p_anim->FrameChunk.Chunks; i++) {
        TqAnimSubchunkHeader subhdr;
        s32 ret = anim_show_FLI_FRAME(p_anim, &subhdr, frame_end);
        if (ret < 0) {
            LqErrorLog("Vuvoz: %s: Sub-chunk %u of frame %d does not fit its chunk, `%s` file\n", "anim_show_frame",
                (unsigned)i, (int)p_anim->FrameNumber + 1, p_anim->Filename);
            end_animation(p_anim);
            break;
        }
        if (ret > 0)
            changed = 1;
    }
    p_anim->ChunkEnd = nullptr;
    return changed;
}

s32 anim_flic_show_replay(TqAnimation *p_anim)
{
    if (!anim_is_opened(p_anim))
        return -1;
    LqFileSeek(p_anim->FileHandle, LQ_FLI_FILE_HEADER_SIZE, LQ_FILE_SEEK_START);
    p_anim->FrameNumber = 0;
    return 1;
}

TqBool anim_is_opened(const TqAnimation *p_anim)
{
    return p_anim->FileHandle != LQ_FILE_INVALID;
}

void anim_flic_close(TqAnimation *p_anim)
{
    if (p_anim->FileHandle != LQ_FILE_INVALID)
        LqFileClose(p_anim->FileHandle);
    p_anim->FileHandle = LQ_FILE_INVALID;
}

// ---------------------------------------------------------------- decoders

TqBool anim_show_FLI_COLOUR256(TqAnimation *p_anim)
{
    FliReader r = chunk_reader(p_anim);
    u16 packets;
    if (!r.word(packets))
        return 1;
    u32 entry = 0;
    for (u32 k = 0; k < packets; k++) {
        u8 skip, count;
        if (!r.byte(skip) || !r.byte(count))
            break;
        entry += skip;
        u32 n = count != 0 ? count : 256;
        for (u32 c = 0; c < n; c++, entry++) {
            if (!r.has(3))
                return 1;
            if (entry < 256)
                memcpy(anim_palette + entry * 3, r.p, 3);
            r.p += 3;
        }
    }
    return 1;
}

void anim_show_FLI_BRUN(TqAnimation *p_anim)
{
    if (p_anim->OutBuf == nullptr)
        return;
    FliReader r = chunk_reader(p_anim);
    const s32 width = p_anim->Header.Width;
    const s32 stride = anim_stride(p_anim);
    u8 *row = p_anim->OutBuf;
    for (s32 y = 0; y < p_anim->Header.Height; y++, row += stride) {
        u8 old_count;
        if (!r.byte(old_count))
            return;
        s32 x = 0;
        while (x < width) {
            s8 count;
            if (!r.sbyte(count))
                return;
            if (count == 0)
                break;
            if (count > 0) {
                u8 value;
                if (!r.byte(value))
                    return;
                row_fill(row, width, x, count, value);
                x += count;
            } else {
                s32 n = -(s32)count;
                if (!r.has((u32)n)) {
                    row_copy(row, width, x, r.p, (s32)(r.end - r.p));
                    return;
                }
                row_copy(row, width, x, r.p, n);
                r.p += n;
                x += n;
            }
        }
    }
}

void anim_show_FLI_LC(TqAnimation *p_anim)
{
    if (p_anim->OutBuf == nullptr)
        return;
    FliReader r = chunk_reader(p_anim);
    const s32 width = p_anim->Header.Width;
    const s32 height = p_anim->Header.Height;
    const s32 stride = anim_stride(p_anim);
    u16 skip_lines, lines;
    if (!r.word(skip_lines) || !r.word(lines))
        return;
    s32 y = skip_lines;
    for (u32 l = 0; l < lines && y < height; l++, y++) {
        u8 *row = p_anim->OutBuf + (s64)y * stride;
        u8 packets;
        if (!r.byte(packets))
            return;
        s32 x = 0;
        for (u32 k = 0; k < packets; k++) {
            u8 col_skip;
            s8 count;
            if (!r.byte(col_skip) || !r.sbyte(count))
                return;
            x += col_skip;
            if (count > 0) {
                if (!r.has((u32)count)) {
                    row_copy(row, width, x, r.p, (s32)(r.end - r.p));
                    return;
                }
                row_copy(row, width, x, r.p, count);
                r.p += count;
                x += count;
            } else {
                s32 n = -(s32)count;
                u8 value;
                if (!r.byte(value))
                    return;
                row_fill(row, width, x, n, value);
                x += n;
            }
        }
    }
}

void anim_show_FLI_SS2(TqAnimation *p_anim)
{
    if (p_anim->OutBuf == nullptr)
        return;
    FliReader r = chunk_reader(p_anim);
    const s32 width = p_anim->Header.Width;
    const s32 height = p_anim->Header.Height;
    const s32 stride = anim_stride(p_anim);
    u16 coded_lines;
    if (!r.word(coded_lines))
        return;
    s32 y = 0;
    for (u32 l = 0; l < coded_lines; l++, y++) {
        u16 word;
        for (;;) {
            if (!r.word(word))
                return;
            if ((word & 0xC000) == 0xC000) {
                y -= (s16)word;
            } else if (word & 0x8000) {
                if (y >= 0 && y < height && width > 0)
                    p_anim->OutBuf[(s64)y * stride + width - 1] = (u8)word;
            } else {
                break;
            }
        }
        if (y >= height)
            return;
        u8 *row = p_anim->OutBuf + (s64)y * stride;
        s32 x = 0;
        for (u32 k = 0; k < word; k++) {
            u8 col_skip;
            s8 count;
            if (!r.byte(col_skip) || !r.sbyte(count))
                return;
            x += col_skip;
            if (count > 0) {
                s32 n = 2 * count;
                if (!r.has((u32)n)) {
                    row_copy(row, width, x, r.p, (s32)(r.end - r.p));
                    return;
                }
                row_copy(row, width, x, r.p, n);
                r.p += n;
                x += n;
            } else {
                s32 n = -(s32)count;
                u8 pair[2];
                if (!r.byte(pair[0]) || !r.byte(pair[1]))
                    return;
                // Once past the width every later write of the line is clipped.
                for (s32 i = 0; i < n && x < width; i++, x += 2)
                    row_copy(row, width, x, pair, 2);
            }
        }
    }
}

void anim_show_FLI_BLACK(TqAnimation *p_anim)
{
    if (p_anim->OutBuf == nullptr)
        return;
    const s32 stride = anim_stride(p_anim);
    u8 *row = p_anim->OutBuf;
    for (s32 y = 0; y < p_anim->Header.Height; y++, row += stride)
        memset(row, 0, p_anim->Header.Width);
}

void anim_show_FLI_COPY(TqAnimation *p_anim)
{
    if (p_anim->OutBuf == nullptr)
        return;
    FliReader r = chunk_reader(p_anim);
    const s32 width = p_anim->Header.Width;
    const s32 stride = anim_stride(p_anim);
    u8 *row = p_anim->OutBuf;
    for (s32 y = 0; y < p_anim->Header.Height; y++, row += stride) {
        if (!r.has((u32)width)) {
            row_copy(row, width, 0, r.p, (s32)(r.end - r.p));
            return;
        }
        memcpy(row, r.p, (size_t)width);
        r.p += width;
    }
}

u32 anim_frame_size(s32 width, s32 height, s32 depth)
{
    u32 w = (u32)(width < 0 ? -width : width);
    u32 h = (u32)(height < 0 ? -height : height);
    return w * h * (u32)((depth + 7) / 8);
}

u32 anim_buffer_size(s32 width, s32 height, s32 depth)
{
    return anim_frame_size(width, height, depth) + 32767;
}
