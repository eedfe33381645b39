// FLIC animation player. Every size in the file is checked against the
// scratch buffer and the chunk that holds it; every decoder stops at the end
// of its sub-chunk's data and writes only inside the picture (width by height
// at the output pointer).
#include "lqflic.h"

#include <cstdio>
#include <cstring>

#include "lqlog.h"

// Plays and records 8-bit FLIC animations through a TqAnimation record and one shared scratch
// buffer. For playback, anim_flic_init, the name and buffer setters and anim_flic_show_open come
// first; then anim_show_prep_next_frame loads a frame chunk into anim_scratch, and anim_show_frame
// hands its sub-chunks to decoders that write to OutBuf and anim_palette. For recording,
// anim_flic_make_open is followed by a prep call and anim_make_next_frame for each picture, and
// anim_flic_close stores the final header. The recorder keeps the previous picture in anim_scratch
// and the last palette in anim_palette, so loading a playback frame during a recording destroys
// what its deltas are measured against.
u8 *anim_scratch;
u32 anim_scratch_size;
// Three bytes per entry. Playback stores the file's bytes as they come, while the recorder keeps
// the last palette it coded here, cut to 6 bits per component, to tell whether the next one
// differs.
u8 anim_palette[LQ_ANIM_PALETTE_LEN];
// Names of the sub-chunks met in the frame last shown, each followed by a space; anim_show_frame
// empties it before decoding.
char anim_parse_tags[LQ_ANIM_PARSE_TAGS_LEN];

namespace {

// Bounded little-endian reader over [p, end).
struct FliReader {
    const u8 *p;
    const u8 *end;

    // The cast to an unsigned size relies on p never passing end, which chunk_reader sets up and
    // the decoders keep by asking before they advance.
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

// Takes the bounds that anim_show_FLI_FRAME set for the current sub-chunk. The reader is a copy,
// so decoding never moves ChunkCursor itself; missing or reversed bounds give an empty reader, on
// which every read of a byte fails.
FliReader chunk_reader(const TqAnimation *p_anim)
{
    FliReader r{p_anim->ChunkCursor, p_anim->ChunkEnd};
    if (r.p == nullptr || r.end == nullptr || r.end < r.p)
        r.end = r.p;
    return r;
}

// Bytes from one output row to the next; a Scanline of 0 means that the rows are packed at the
// picture's width.
s32 anim_stride(const TqAnimation *p_anim)
{
    return p_anim->Scanline != 0 ? p_anim->Scanline : (s32)p_anim->Header.Width;
}

void parse_tag_append(const char *tag)
{
    size_t len = strlen(anim_parse_tags);
    size_t add = strlen(tag);
    // The strict comparison leaves room for the terminator that is copied along. A tag that does
    // not fit is dropped whole, never cut.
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

// Clipped like row_fill, but the source moves with the left edge: columns cut off on the left skip
// as many source bytes, so the rest still lands in its own columns.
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
    // The lower bound has to be tested first: the sizes are unsigned, so subtracting the header
    // from a smaller size would wrap to a huge number. The header itself is not kept in the
    // scratch buffer, so only the remainder has to fit.
    if (hdr->Size >= LQ_FLI_CHUNK_HEADER_SIZE && hdr->Size - LQ_FLI_CHUNK_HEADER_SIZE <= anim_scratch_size &&
        anim_scratch != nullptr)
        return 1;
    LqErrorLog("Vuvoz: %s: Bad chunk size %u (scratch %u), `%s` file\n", "anim_flic_find_next_frame_chunk",
        (unsigned)hdr->Size, (unsigned)anim_scratch_size, p_anim->Filename);
    return 0;
}

// Leaves a blank chunk header whose size covers just itself, so that no payload is left to decode,
// and closes the file. To play on, the animation has to be opened again; anim_flic_show_replay
// refuses a closed one.
void end_animation(TqAnimation *p_anim)
{
    p_anim->FrameChunk = TqAnimChunkHeader{};
    p_anim->FrameChunk.Size = LQ_FLI_CHUNK_HEADER_SIZE;
    anim_flic_close(p_anim);
}

} // namespace

// Has to run before the other calls on a record. It overwrites the file handle without closing it,
// so an animation that is still open must go through anim_flic_close first.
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

// Note the order of the arguments, y before x. The flags are added to those given to
// anim_flic_init, not put in their place. A null obuf leaves OutBuf null, and then the picture
// decoders draw nothing while palettes are still read.
void anim_flic_set_frame_buffer(TqAnimation *p_anim, u8 *obuf, s16 y, s16 x, s16 scanline, u16 flags)
{
    p_anim->Xpos = x;
    p_anim->Ypos = y;
    p_anim->Scanline = scanline;
    p_anim->Flags |= flags;
    p_anim->OutBuf = obuf != nullptr ? obuf + x + (s32)y * scanline : nullptr;
}

// Formats like printf; a name longer than the field is cut to fit and stays terminated. A null
// format empties the name.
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

// Returns -1 only when the file cannot be opened. After a failed header read the file stays open,
// Header is blank and the result is still 1, so a caller that needs the picture size has to look
// at Header.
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

// Reads exactly size bytes, a short read counting as failure. With a null buf it moves the file
// position forward by size instead.
TqBool anim_read_data(TqAnimation *p_anim, void *buf, u32 size)
{
    if (p_anim->FileHandle == LQ_FILE_INVALID)
        return 0;
    if (buf == nullptr)
        return LqFileSeek(p_anim->FileHandle, (s32)size, LQ_FILE_SEEK_CURRENT) >= 0;
    return LqFileRead(p_anim->FileHandle, buf, size) == (s32)size;
}

// Loads the payload of the next frame chunk into anim_scratch, without its 16-byte header, passing
// over chunks of other types. At the end of the file it returns 0 and leaves the file open, so a
// replay is possible; a bad size or a frame cut short closes it through end_animation.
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
        // The payload of an unwanted chunk is read into the scratch buffer just to reach the next
        // header, which is why chunk_size_ok is applied to chunks of every type.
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
    // With this flag the picture follows the buffer passed for each frame; otherwise OutBuf stays
    // as last set. LC and SS2 frames write just the changed bytes, so a new buffer must already
    // hold the previous picture.
    if ((p_anim->Flags & LQ_ANIM_PLACE_EACH_FRAME) && obuf != nullptr)
        p_anim->OutBuf = obuf + p_anim->Xpos + (s32)p_anim->Ypos * p_anim->Scanline;
    return anim_flic_find_next_frame_chunk(p_anim);
}

// Decodes the sub-chunk at ChunkCursor and steps past it. Returns -1 when its header or size does
// not fit before frame_end, 1 when it carried a palette, and 0 otherwise. The size includes the
// sub-chunk header, so a size below that is refused; it would also keep the cursor from moving on.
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
    // Unknown types are passed over and noted in hexadecimal: type 0x0019 gives the tag "N0019 ".
    default: {
        char tag[16];
        snprintf(tag, sizeof(tag), "N%04x ", (unsigned)subhdr->Type);
        parse_tag_append(tag);
        break;
    }
    }
    // Advances by the stated size and not by what the decoder used, so padding or a decoder that
    // stopped early does not shift the next sub-chunk.
    p_anim->ChunkCursor = start + subhdr->Size;
    return changed ? 1 : 0;
}

// Decodes the frame loaded by anim_flic_find_next_frame_chunk. The result says whether a palette
// sub-chunk was met, not whether anything was drawn: a frame with picture data alone returns 0, as
// does a missing frame.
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
        // Sub-chunks before the bad one have already been drawn and stay in the output; the rest
        // of the frame is dropped and the file closed.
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

// Goes back to the first chunk after the file header. The output picture and anim_palette are left
// as they are.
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
    if (p_anim->FileHandle != LQ_FILE_INVALID) {
        // The header on disk has its final size and frame count only after this rewrite, which
        // must come before the handle is closed and before PvFrameBuf is cleared, since
        // anim_is_recording needs both. Closing twice is harmless, as the handle is then already
        // invalid.
        if (anim_is_recording(p_anim))
            anim_flic_rewrite_header(p_anim);
        LqFileClose(p_anim->FileHandle);
    }
    p_anim->FileHandle = LQ_FILE_INVALID;
    p_anim->PvFrameBuf = nullptr;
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
        // The skip counts from the end of the previous packet: skip 2 with count 3 sets entries 2
        // to 4, and a following skip of 1 starts at entry 6.
        entry += skip;
        // A count byte cannot hold 256, so 0 stands for it.
        u32 n = count != 0 ? count : 256;
        for (u32 c = 0; c < n; c++, entry++) {
            if (!r.has(3))
                return 1;
            // Entries past 255 are not stored, but their bytes are still consumed so that the next
            // packet is read from the right place.
            if (entry < 256)
                memcpy(anim_palette + entry * 3, r.p, 3);
            r.p += 3;
        }
    }
    return 1;
}

// Each row is coded whole, with no use of the previous picture. A positive count repeats one byte,
// a negative one precedes that many literal bytes: 3, 7 gives 7 7 7, and 0xFE, 5, 9 gives 5 9. The
// packet count that opens a row is read and ignored; the row ends when the width is reached or a
// count of 0 comes.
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
                    // Literal bytes cut off by the end of the data are drawn as far as they go
                    // before decoding stops.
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

// Changes a band of consecutive lines, leaving skipped columns as the previous frame drew them.
// The signs are the reverse of BRUN: a positive count precedes literal bytes, a negative one
// repeats a byte. A count of 0 still has its value byte but writes nothing, which code_lc uses for
// long skips.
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

// Works on pairs of bytes: counts are in pairs, column skips in bytes. Before its packets a line
// may have words that skip lines or set its last byte, so the number of words per line varies.
// Like LC it relies on the previous picture being in the output.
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
            // The top bits tell the words apart: 11 skips lines, 10 carries the last byte of the
            // row, and a clear top bit is the packet count that ends the loop. The skip is stored
            // negated, so 0xFFFB is -5 as a signed word and moves y down by 5.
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

// The depth in bits is rounded up to whole bytes, 8 giving 1 and 15 giving 2. Negative dimensions
// count by their size.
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

// ---------------------------------------------------------------- recorder

namespace {

// Bounded writer of a coded sub-chunk: counts every byte, stores those that
// fit. With no buffer it only counts, to size a coding before choosing it.
struct FliWriter {
    u8 *dst;
    u32 cap;
    u32 len;

    void byte(u32 v)
    {
        if (dst != nullptr && len < cap)
            dst[len] = (u8)v;
        len++;
    }
    void word(u32 v)
    {
        byte(v & 0xFF);
        byte((v >> 8) & 0xFF);
    }
    void dword(u32 v)
    {
        word(v & 0xFFFF);
        word(v >> 16);
    }
    void bytes(const u8 *src, u32 n)
    {
        for (u32 i = 0; i < n; i++)
            byte(src[i]);
    }
    void patch(u32 at, u32 v)
    {
        if (dst != nullptr && at < cap)
            dst[at] = (u8)v;
    }
    bool overflowed() const { return dst != nullptr && len > cap; }
};

// The size of a coding that cannot be stored.
constexpr u32 FLI_CODING_FAILED = 0xFFFFFFFFu;

// The length of the run of equal bytes at p (at most max).
u32 equal_run(const u8 *p, u32 n, u32 max)
{
    u32 r = 1;
    while (r < n && r < max && p[r] == p[0])
        r++;
    return r;
}

// Bytes [0, n) of one row as runs (positive count, one byte) and literals
// (negative count, the bytes): the BRUN packets.
void code_brun_line(FliWriter &w, const u8 *row, u32 n)
{
    u32 x = 0;
    while (x < n) {
        u32 r = equal_run(row + x, n - x, 127);
        // A run costs two bytes, so runs of one or two bytes are left to the literals. The limit
        // of 127 is the largest positive count of a signed byte.
        if (r >= 3) {
            w.byte(r);
            w.byte(row[x]);
            x += r;
            continue;
        }
        u32 start = x;
        // A literal stops just before a run of three or more, or at 128 bytes, the most that a
        // negative count can hold. Its first byte is never such a run, so it has at least one
        // byte.
        while (x < n && x - start < 128 && equal_run(row + x, n - x, 3) < 3)
            x++;
        w.byte((u32)(-(s32)(x - start)) & 0xFF);
        w.bytes(row + start, x - start);
    }
}

void code_brun(FliWriter &w, const u8 *pic, s32 stride, s32 width, s32 height)
{
    for (s32 y = 0; y < height; y++) {
        w.byte(0);  // the old packet count, not read by the player
        code_brun_line(w, pic + (ptrdiff_t)y * stride, (u32)width);
    }
}

void code_copy(FliWriter &w, const u8 *pic, s32 stride, s32 width, s32 height)
{
    for (s32 y = 0; y < height; y++)
        w.bytes(pic + (ptrdiff_t)y * stride, (u32)width);
}

bool row_differs(const u8 *cur, const u8 *prev, s32 width)
{
    return memcmp(cur, prev, (size_t)width) != 0;
}

// Changed bytes of a row, [x, end) from x on, where gaps of fewer than
// `join` unchanged bytes are taken into the span; false when none is left.
bool next_changed_span(const u8 *cur, const u8 *prev, u32 n, u32 &x, u32 &end, u32 join)
{
    while (x < n && cur[x] == prev[x])
        x++;
    if (x >= n)
        return false;
    end = x + 1;
    // With join 4, changes at columns 10 and 14 have three unchanged bytes between them and give
    // one span [10, 15). With changes at 10 and 15 the gap is four, and the span ends at 11.
    // Joining short gaps saves the bytes of another packet.
    for (u32 e = end; e < n; e++) {
        if (cur[e] != prev[e])
            end = e + 1;
        else if (e - end + 1 >= join)
            break;
    }
    return true;
}

// LC: a band of lines from the first to the last changed one; each line a
// count of packets of a column skip and a run (negative) or literal
// (positive) count. FLI_CODING_FAILED when a line needs over 255 packets.
u32 code_lc(FliWriter &w, const u8 *pic, s32 stride, const u8 *prev, s32 width, s32 height)
{
    s32 first = 0, last = height - 1;
    while (first < height && !row_differs(pic + (ptrdiff_t)first * stride, prev + (ptrdiff_t)first * width, width))
        first++;
    while (last >= first && !row_differs(pic + (ptrdiff_t)last * stride, prev + (ptrdiff_t)last * width, width))
        last--;
    // Nothing changed: the start line and the line count are both 0, and the player draws nothing.
    if (first >= height) {
        w.word(0);
        w.word(0);
        return w.len;
    }
    w.word((u32)first);
    w.word((u32)(last - first + 1));
    for (s32 y = first; y <= last; y++) {
        const u8 *cur = pic + (ptrdiff_t)y * stride;
        const u8 *old = prev + (ptrdiff_t)y * width;
        // The number of packets is known only after the line is coded, so a byte is reserved here
        // and patched later. An unchanged line inside the band keeps its 0.
        const u32 count_at = w.len;
        w.byte(0);
        u32 packets = 0, x = 0, col = 0, end = 0;
        while (next_changed_span(cur, old, (u32)width, x, end, 4)) {
            u32 skip = x - col;
            // A skip of 600 becomes two empty packets of 255 and a first real packet that skips
            // 90. Each one counts towards the limit of 255 packets.
            while (skip > 255) {
                // A skip alone: a run of no bytes.
                w.byte(255);
                w.byte(0);
                w.byte(0);
                skip -= 255;
                packets++;
            }
            bool first_packet = true;
            while (x < end) {
                w.byte(first_packet ? skip : 0);
                first_packet = false;
                // Runs may reach 128 because their count is negative here, while the positive
                // literal counts below stop at 127.
                u32 r = equal_run(cur + x, end - x, 128);
                if (r >= 3) {
                    w.byte((u32)(-(s32)r) & 0xFF);
                    w.byte(cur[x]);
                    x += r;
                } else {
                    u32 start = x;
                    while (x < end && x - start < 127 && equal_run(cur + x, end - x, 3) < 3)
                        x++;
                    w.byte(x - start);
                    w.bytes(cur + start, x - start);
                }
                packets++;
            }
            col = x;
        }
        if (packets > 255)
            return FLI_CODING_FAILED;
        w.patch(count_at, packets);
    }
    return w.len;
}

// SS2: the changed lines by pairs of bytes, unchanged lines skipped by a
// skip word, the last byte of an odd width by its own word.
u32 code_ss2(FliWriter &w, const u8 *pic, s32 stride, const u8 *prev, s32 width, s32 height)
{
    const u32 count_at = w.len;
    w.word(0);
    u32 coded = 0;
    s32 skipped = 0;
    // Pairs cover only the even part of the width; with an odd width the last column is compared
    // separately.
    const u32 pairs_end = (u32)width & ~1u;
    for (s32 y = 0; y < height; y++) {
        const u8 *cur = pic + (ptrdiff_t)y * stride;
        const u8 *old = prev + (ptrdiff_t)y * width;
        if (!row_differs(cur, old, width)) {
            skipped++;
            continue;
        }
        if (skipped > 0x3FFF)
            return FLI_CODING_FAILED;
        // Stored as a negative word so that its top two bits are set: 5 lines give 0xFFFB. The
        // limit of 0x3FFF keeps it within that range. Unchanged lines at the bottom need no word
        // at all.
        if (skipped > 0)
            w.word((u32)(0x10000 - skipped));
        skipped = 0;
        // If the last byte alone changed, this word is followed by a packet count of 0, and the
        // line still counts as coded.
        if ((width & 1) && cur[width - 1] != old[width - 1])
            w.word(0x8000u | cur[width - 1]);
        const u32 packets_at = w.len;
        w.word(0);
        u32 packets = 0, x = 0, col = 0, end = 0;
        while (next_changed_span(cur, old, pairs_end, x, end, 4)) {
            // Widens the span to whole pairs. The unchanged neighbours taken in are written with
            // their current value, so the picture stays right; col is always even, so x cannot
            // fall behind it.
            x &= ~1u;
            end = (end + 1) & ~1u;
            u32 skip = x - col;
            // 254 is the largest even skip that a byte can hold, and skips must stay even to keep
            // the pairs aligned.
            while (skip > 254) {
                // A skip alone: a repeated pair written no times.
                w.byte(254);
                w.byte(0);
                w.word(0);
                skip -= 254;
                packets++;
            }
            bool first_packet = true;
            while (x < end) {
                w.byte(first_packet ? skip : 0);
                first_packet = false;
                u32 r = 1;
                while (x + 2 * r < end && r < 128 && cur[x + 2 * r] == cur[x] && cur[x + 2 * r + 1] == cur[x + 1])
                    r++;
                if (r >= 2) {
                    w.byte((u32)(-(s32)r) & 0xFF);
                    w.byte(cur[x]);
                    w.byte(cur[x + 1]);
                    x += 2 * r;
                } else {
                    // Without a repeated pair at x, the rest of the span goes out as literals, up
                    // to 127 pairs, without looking for repeats further on.
                    u32 n = (end - x) / 2;
                    if (n > 127)
                        n = 127;
                    w.byte(n);
                    w.bytes(cur + x, 2 * n);
                    x += 2 * n;
                }
                packets++;
            }
            col = x;
        }
        // A larger count would reach into the top two bits, which the player uses to tell the
        // kinds of word apart.
        if (packets > 0x3FFF)
            return FLI_CODING_FAILED;
        w.patch(packets_at, packets & 0xFF);
        w.patch(packets_at + 1, packets >> 8);
        coded++;
    }
    if (coded > 0xFFFF)
        return FLI_CODING_FAILED;
    w.patch(count_at, coded & 0xFF);
    w.patch(count_at + 1, coded >> 8);
    return w.len;
}

enum FliCoding { FLI_CODE_BRUN, FLI_CODE_COPY, FLI_CODE_LC, FLI_CODE_SS2 };

// Codes the picture by the given coding into w; the size, or
// FLI_CODING_FAILED.
u32 code_picture(FliWriter &w, FliCoding coding, const u8 *pic, s32 stride, const u8 *prev, s32 width, s32 height)
{
    switch (coding) {
    case FLI_CODE_BRUN:
        code_brun(w, pic, stride, width, height);
        return w.len;
    case FLI_CODE_COPY:
        code_copy(w, pic, stride, width, height);
        return w.len;
    case FLI_CODE_LC:
        return code_lc(w, pic, stride, prev, width, height);
    default:
        return code_ss2(w, pic, stride, prev, width, height);
    }
}

// Runs the coder with no buffer, so the size is exactly what a later write of the same picture
// will take.
u32 coded_size(FliCoding coding, const u8 *pic, s32 stride, const u8 *prev, s32 width, s32 height)
{
    FliWriter w{nullptr, 0, 0};
    return code_picture(w, coding, pic, stride, prev, width, height);
}

// Indexed by FliCoding, so both lists must keep the same order.
constexpr u16 fli_coding_type[] = {LQ_FLI_BRUN, LQ_FLI_COPY, LQ_FLI_LC, LQ_FLI_SS2};

s32 anim_stride_of(const TqAnimation *p_anim)
{
    return p_anim->Scanline != 0 ? p_anim->Scanline : (s32)p_anim->Header.Width;
}

// Lays the fields out at the offsets where anim_flic_show_open reads them: 0, 4, 6, 8 and 10.
void header_bytes(const TqAnimation *p_anim, u8 *raw)
{
    FliWriter w{raw, LQ_FLI_FILE_HEADER_SIZE, 0};
    w.dword(p_anim->Header.Size);
    w.word(p_anim->Header.Magic);
    w.word(p_anim->Header.NumFrames);
    w.word(p_anim->Header.Width);
    w.word(p_anim->Header.Height);
}

} // namespace

TqBool anim_is_recording(const TqAnimation *p_anim)
{
    return p_anim->FileHandle != LQ_FILE_INVALID && (p_anim->Flags & (LQ_ANIM_RECORD_NEW | LQ_ANIM_RECORD_ADD)) &&
        p_anim->PvFrameBuf != nullptr;
}

// Room for the packed previous picture followed by the chunk being built. At 320 by 200 with 8
// bits that is 64000 + 96767 = 160767 bytes.
u32 anim_record_scratch_size(s32 width, s32 height, s32 depth)
{
    return anim_frame_size(width, height, depth) + anim_buffer_size(width, height, depth);
}

// Starts a new file or appends to an existing one; exactly one of the two record flags must be
// given. The file must not be open yet, the depth must be 8, and the scratch buffer must already
// be large enough. Returns 1, or -1 with the file closed again if it was opened here.
s32 anim_flic_make_open(TqAnimation *p_anim, s32 width, s32 height, s32 depth, u16 flags)
{
    const u16 rec = flags & (LQ_ANIM_RECORD_NEW | LQ_ANIM_RECORD_ADD);
    const u32 need = anim_record_scratch_size(width, height, depth);
    if (anim_is_opened(p_anim) || (rec != LQ_ANIM_RECORD_NEW && rec != LQ_ANIM_RECORD_ADD) || depth != 8 ||
        width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || anim_scratch == nullptr ||
        anim_scratch_size < need) {
        LqErrorLog("Vuvoz: %s: Cannot record anim\n", "anim_flic_make_open");
        return -1;
    }
    if (rec == LQ_ANIM_RECORD_NEW) {
        p_anim->FileHandle = LqFileOpen(p_anim->Filename, LQ_FILE_MODE_NEW);
        if (p_anim->FileHandle == LQ_FILE_INVALID) {
            LqErrorLog("Vuvoz: %s: Cannot open anim file\n", "anim_flic_make_open");
            return -1;
        }
        p_anim->Header = TqAnimFileHeader{LQ_FLI_FILE_HEADER_SIZE, LQ_FLI_MAGIC, 0, (u16)width, (u16)height};
        u8 raw[LQ_FLI_FILE_HEADER_SIZE];
        header_bytes(p_anim, raw);
        if (LqFileWrite(p_anim->FileHandle, raw, sizeof(raw)) != (s32)sizeof(raw)) {
            LqErrorLog("Vuvoz: %s: Anim write error\n", "anim_flic_make_open");
            anim_flic_close(p_anim);
            return -1;
        }
        p_anim->BytesConsumed = LQ_FLI_FILE_HEADER_SIZE;
    } else {
        p_anim->FileHandle = LqFileOpen(p_anim->Filename, LQ_FILE_MODE_OLD);
        if (p_anim->FileHandle == LQ_FILE_INVALID) {
            LqErrorLog("Vuvoz: %s: Cannot open anim file\n", "anim_flic_make_open");
            return -1;
        }
        u8 raw[LQ_FLI_FILE_HEADER_SIZE];
        if (!anim_read_data(p_anim, raw, sizeof(raw))) {
            LqErrorLog("Vuvoz: %s: Header read failed, `%s` file\n", "anim_flic_make_open", p_anim->Filename);
            LqErrorLog("Vuvoz: %s: Anim header read error\n", "anim_flic_make_open");
            anim_flic_close(p_anim);
            return -1;
        }
        p_anim->Header = TqAnimFileHeader{llong(raw), lword(raw + 4), lword(raw + 6), lword(raw + 8),
            lword(raw + 10)};
        // Besides giving the size so far, the seek leaves the file position at the end, where the
        // added frames are written.
        const s32 end = LqFileSeek(p_anim->FileHandle, 0, LQ_FILE_SEEK_END);
        if (p_anim->Header.Width != (u16)width || p_anim->Header.Height != (u16)height || end < 0) {
            LqErrorLog("Vuvoz: %s: Cannot record anim\n", "anim_flic_make_open");
            anim_flic_close(p_anim);
            return -1;
        }
        p_anim->BytesConsumed = end;
    }
    p_anim->Flags = (u16)((p_anim->Flags & ~(LQ_ANIM_RECORD_NEW | LQ_ANIM_RECORD_ADD | LQ_ANIM_LINE_DELTAS)) | flags);
    // Also when appending, counting starts at 0: the scratch buffer does not hold the file's last
    // picture, so the first frame added must be coded whole. Header.NumFrames goes on from the
    // value read.
    p_anim->FrameNumber = 0;
    p_anim->PvFrameBuf = anim_scratch;
    // Nothing has been written yet: the first palette always goes out.
    memset(anim_palette, 255, sizeof(anim_palette));
    return 1;
}

// Points OutBuf at the picture to record, keeping the earlier one if obuf is null, and checks the
// scratch buffer again, as it may have changed since the recording was opened. Returns 0 when
// there is no picture to take.
TqBool anim_make_prep_next_frame(TqAnimation *p_anim, u8 *obuf)
{
    if (!anim_is_recording(p_anim))
        return 0;
    if (obuf != nullptr)
        p_anim->OutBuf = obuf + p_anim->Xpos + (s32)p_anim->Ypos * anim_stride_of(p_anim);
    const s32 w = p_anim->Header.Width, h = p_anim->Header.Height;
    if (anim_scratch == nullptr || anim_scratch_size < anim_record_scratch_size(w, h, 8)) {
        LqErrorLog("Vuvoz: %s: Cannot record anim\n", "anim_make_prep_next_frame");
        return 0;
    }
    p_anim->PvFrameBuf = anim_scratch;
    return p_anim->OutBuf != nullptr;
}

// Builds a whole frame chunk behind the previous picture in the scratch buffer and writes it in
// one call. A null palette, or one equal to the last, adds no palette sub-chunk. Returns 1 only
// after the complete chunk has been written.
TqBool anim_make_next_frame(TqAnimation *p_anim, const u8 *palette)
{
    if (!anim_is_recording(p_anim) || p_anim->OutBuf == nullptr)
        return 0;
    const s32 w = p_anim->Header.Width, h = p_anim->Header.Height;
    const s32 stride = anim_stride_of(p_anim);
    const u32 frame = anim_frame_size(w, h, 8);
    if (anim_scratch_size < anim_record_scratch_size(w, h, 8))
        return 0;
    u8 *prev = p_anim->PvFrameBuf;
    u8 *chunk = prev + frame;
    const u32 room = anim_buffer_size(w, h, 8);
    const u8 *pic = p_anim->OutBuf;

    // The picture's coding: the first frame of a recording whole, later ones
    // by line deltas when asked, else the smallest of the three.
    FliCoding coding = FLI_CODE_BRUN;
    u32 best = coded_size(FLI_CODE_BRUN, pic, stride, prev, w, h);
    if (p_anim->FrameNumber > 0) {
        const u32 lc = coded_size(FLI_CODE_LC, pic, stride, prev, w, h);
        // When line deltas are asked for, LC is taken even if it is larger than BRUN; only a line
        // with too many packets falls back to a whole picture.
        if (p_anim->Flags & LQ_ANIM_LINE_DELTAS) {
            if (lc != FLI_CODING_FAILED) {
                coding = FLI_CODE_LC;
                best = lc;
            }
        } else {
            const u32 ss2 = coded_size(FLI_CODE_SS2, pic, stride, prev, w, h);
            // A failed coding needs no test here: its size is the largest 32-bit value and never
            // wins. On equal sizes BRUN stays ahead of LC, and LC ahead of SS2.
            if (lc < best) {
                coding = FLI_CODE_LC;
                best = lc;
            }
            if (ss2 < best) {
                coding = FLI_CODE_SS2;
                best = ss2;
            }
        }
    }
    // COPY only ever replaces BRUN. At 320 by 200 it is taken once BRUN needs more than 64015
    // bytes.
    if (coding == FLI_CODE_BRUN && frame + 15 < best)
        coding = FLI_CODE_COPY;

    FliWriter out{chunk, room, 0};
    out.dword(0);  // chunk size, filled in below
    out.word(LQ_FLI_CHUNK_FRAME);
    out.word(0);   // sub-chunks
    for (int i = 0; i < 8; i++)
        out.byte(0);
    u32 subchunks = 0;
    if (palette != nullptr) {
        bool changed = false;
        for (int i = 0; i < LQ_ANIM_PALETTE_LEN; i++)
            changed = changed || (palette[i] & 0x3F) != anim_palette[i];
        if (changed) {
            const u32 at = out.len;
            out.dword(0);
            out.word(LQ_FLI_COLOUR256);
            out.word(1);  // one packet: no entry skipped, all 256 set
            out.byte(0);
            out.byte(0);
            for (int i = 0; i < LQ_ANIM_PALETTE_LEN; i++) {
                anim_palette[i] = palette[i] & 0x3F;
                // The file gets the 6-bit component times 4, so 63 is written as 252, while
                // anim_palette keeps 63 for the next comparison.
                out.byte((u32)anim_palette[i] * 4);
            }
            if (out.len & 1)
                out.byte(0);
            FliWriter size{chunk + at, 4, 0};
            if (at + 4 <= room)
                size.dword(out.len - at);
            subchunks++;
        }
    }
    const u32 at = out.len;
    out.dword(0);
    out.word(fli_coding_type[coding]);
    // The body has its own writer over the room that is left, so its length starts at 0 and is
    // added to the chunk afterwards.
    FliWriter body{chunk + out.len, (out.len < room) ? room - out.len : 0, 0};
    const u32 len = code_picture(body, coding, pic, stride, prev, w, h);
    if (len == FLI_CODING_FAILED || body.overflowed()) {
        LqErrorLog("Vuvoz: %s: Anim write error\n", "anim_make_next_frame");
        return 0;
    }
    out.len += len;
    // Pads to an even length before the sizes are filled in, so both the sub-chunk and the frame
    // chunk count the padding byte.
    if (out.len & 1)
        out.byte(0);
    subchunks++;
    if (out.overflowed()) {
        LqErrorLog("Vuvoz: %s: Anim write error\n", "anim_make_next_frame");
        return 0;
    }
    FliWriter fix{chunk + at, 4, 0};
    fix.dword(out.len - at);
    fix = FliWriter{chunk, 4, 0};
    fix.dword(out.len);
    chunk[6] = (u8)subchunks;
    chunk[7] = 0;
    if (LqFileWrite(p_anim->FileHandle, chunk, out.len) != (s32)out.len) {
        LqErrorLog("Vuvoz: %s: Anim write error\n", "anim_make_next_frame");
        return 0;
    }
    // Done only after a successful write, so that the next deltas are measured against the picture
    // the file really ends with. The copy is packed at the picture's width, as code_lc and
    // code_ss2 expect of prev.
    for (s32 y = 0; y < h; y++)
        memcpy(prev + (size_t)y * w, pic + (ptrdiff_t)y * stride, (size_t)w);
    p_anim->BytesConsumed += (s32)out.len;
    p_anim->Header.Size = (u32)p_anim->BytesConsumed;
    p_anim->Header.NumFrames++;
    p_anim->FrameNumber++;
    return 1;
}

// Writes the header in memory over the one at the start of the file, then returns to the old
// position so that further frames would still be appended.
TqBool anim_flic_rewrite_header(TqAnimation *p_anim)
{
    if (p_anim->FileHandle == LQ_FILE_INVALID)
        return 0;
    const s32 pos = LqFilePosition(p_anim->FileHandle);
    if (pos < 0 || LqFileSeek(p_anim->FileHandle, 0, LQ_FILE_SEEK_START) < 0)
        return 0;
    // The header counts the frames written: every one of them is played.
    u8 raw[LQ_FLI_FILE_HEADER_SIZE];
    header_bytes(p_anim, raw);
    const s32 written = LqFileWrite(p_anim->FileHandle, raw, sizeof(raw));
    LqFileSeek(p_anim->FileHandle, pos, LQ_FILE_SEEK_START);
    return written == (s32)sizeof(raw);
}
