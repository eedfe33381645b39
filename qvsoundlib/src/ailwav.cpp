// Sample file images on sample handles, and the RIFF WAVE walker.
#include "ailwav.h"

#include <cstring>
#include <strings.h>

#include "msssys.h"

namespace {

// Recognises a sample file held in memory and points a sample handle at its PCM. The entry point
// resets the handle, records the image on it, and tells a Creative Voice image from a WAVE one by
// signature text. The WAVE path walks the chunk list once for the format and once for the data,
// and changes the handle only after both were found. The handle keeps the caller's pointer in
// file_image, so the image must stay valid while the handle uses it.
constexpr u32 RIFF_HEADER_SIZE = 12;
constexpr u32 CHUNK_HEADER_SIZE = 8;
constexpr u32 FMT_CHUNK_MIN = 16;
constexpr u16 WAVE_FORMAT_PCM = 1;
constexpr u32 VOC_HEADER_MIN = 22;
constexpr u32 VOC_FIRST_BLOCK_OFFSET = 20;

u16 get_u16(const u8 *at) { return (u16)(at[0] | (at[1] << 8)); }
u32 get_u32(const u8 *at) { return (u32)at[0] | ((u32)at[1] << 8) | ((u32)at[2] << 16) | ((u32)at[3] << 24); }

// Finds a chunk from byte 12 on: its data offset and size, 1; 0 when the walk
// ends without it, -1 when a chunk runs past the image.
s32 find_chunk(const u8 *image, u32 length, const char *id, u32 *data, u32 *size)
{
    u32 at = RIFF_HEADER_SIZE;
    while (at <= length && length - at >= CHUNK_HEADER_SIZE) {
        u32 sz = get_u32(image + at + 4);
        // The loop condition leaves at least 8 bytes here, so the subtraction cannot wrap.
        // Comparing sz with what remains, rather than adding it to at, keeps a size near the
        // 32-bit limit from wrapping past the test.
        if (sz > length - at - CHUNK_HEADER_SIZE)
            return -1;
        if (memcmp(image + at, id, 4) == 0) {
            *data = at + CHUNK_HEADER_SIZE;
            *size = sz;
            return 1;
        }
        // Chunks start on even offsets: a size of 5 is followed by one padding byte, so the walk
        // moves on by 8 + 6 = 14.
        u32 next = sz + (sz & 1);
        if (next > length - at - CHUNK_HEADER_SIZE)
            return 0;  // the padding byte of the last chunk may be missing
        at += CHUNK_HEADER_SIZE + next;
    }
    return 0;
}

s32 refuse_wave(const char *why, const char *what)
{
    AIL_set_error_fmt("WAVE image %s%s.", why, what);
    return 0;
}

} // namespace

s32 AIL_process_WAV_image(const u8 *image, u32 length, SNDSAMPLE *s)
{
    u32 fmt = 0;
    u32 fmt_size = 0;
    s32 found = find_chunk(image, length, "fmt ", &fmt, &fmt_size);
    if (found < 0)
        return refuse_wave("has a chunk past its end", "");
    if (found == 0 || fmt_size < FMT_CHUNK_MIN)
        return refuse_wave("has no complete ", "\"fmt \" chunk");
    const u8 *f = image + fmt;
    if (get_u16(f) != WAVE_FORMAT_PCM)
        return refuse_wave("is not PCM", "");
    // These offsets reach byte 15 of the chunk, which is why a format chunk of fewer than 16 bytes
    // was refused above.
    u16 channels = get_u16(f + 2);
    u32 rate = get_u32(f + 4);
    u16 bits = get_u16(f + 14);
    u32 data = 0;
    u32 data_size = 0;
    found = find_chunk(image, length, "data", &data, &data_size);
    if (found < 0)
        return refuse_wave("has a chunk past its end", "");
    if (found == 0)
        return refuse_wave("has no ", "\"data\" chunk");
    // WAVE stores 8-bit PCM unsigned and 16-bit PCM signed; get_pcm_format accepts just these
    // pairings of width and sign flag.
    if (channels == 1 && bits == 8)
        AIL_set_sample_type(s, DIG_F_MONO_8, 0);
    else if (channels == 2 && bits == 8)
        AIL_set_sample_type(s, DIG_F_STEREO_8, 0);
    else if (channels == 1 && bits == 16)
        AIL_set_sample_type(s, DIG_F_MONO_16, DIG_PCM_SIGNED);
    else if (channels == 2 && bits == 16)
        AIL_set_sample_type(s, DIG_F_STEREO_16, DIG_PCM_SIGNED);
    AIL_set_sample_playback_rate(s, (s32)rate);
    AIL_set_sample_address(s, image + data, data_size);
    return 1;
}

s32 AIL2OAL_API_set_sample_file(SNDSAMPLE *s, const void *image, s32 block, u32 length)
{
    (void)block;
    if (s == nullptr || image == nullptr)
        return 0;
    AIL_init_sample(s);
    const u8 *img = (const u8 *)image;
    s->file_image = img;
    s->file_length = length;
    s->voc_current = nullptr;
    s->voc_repeat = nullptr;
    s->voc_repeat_count = 0;
    // The length is tested first because 22 bytes are needed to read the word at offsets 20 and
    // 21.
    if (length >= VOC_HEADER_MIN && strncasecmp((const char *)img, "Creative", 8) == 0) {
        AIL_set_error("VOC samples are not compatible with OpenAL unless STRUCTS_EXPAND is used.");
        u32 first = get_u16(img + VOC_FIRST_BLOCK_OFFSET);
        s->voc_marker = -1;
        s->voc_enabled = 1;
        // An offset equal to the length passes: the block walk takes the image's end for a
        // terminator.
        if (first > length) {
            AIL_set_error("VOC image has its first block past its end.");
            return 0;
        }
        s->voc_current = img + first;
        // With play at 0 the block is set up but not started. A walk that ends without a sound
        // block also counts as success; only a refused block gives 0.
        return (AIL_process_VOC_block(s, 0) == AIL_VOC_REFUSED) ? 0 : 1;
    }
    if (length >= RIFF_HEADER_SIZE && strncasecmp((const char *)img + 8, "WAVE", 4) == 0)
        return AIL_process_WAV_image(img, length, s);
    AIL_set_error("Unknown digital audio file type.");
    return 0;
}
