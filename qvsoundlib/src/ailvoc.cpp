// The Creative Voice block walker.
#include "ailwav.h"

#include "msssys.h"

namespace {

// Walks the blocks of a Creative Voice image until one sets a sound up on the sample, the image
// ends or a block is malformed. The position, the chosen marker and the repeat state live in the
// SNDSAMPLE, so each call goes on where the previous one left off. Every block is checked against
// the image length before its body is read. Marker blocks switch sound blocks on or off, and
// repeat blocks move the position back.
enum VocBlockType : u8 {
    VOC_TERMINATOR = 0,
    VOC_SOUND_DATA = 1,
    VOC_MARKER = 4,
    VOC_REPEAT_START = 6,
    VOC_REPEAT_END = 7,
    VOC_EXTENDED = 8,
    VOC_NEW_FORMAT = 9,
};

// One type byte and three length bytes; the length does not include them.
constexpr u32 VOC_BLOCK_HEADER = 4;
constexpr u32 VOC_SOUND_HEADER = 2;
constexpr u32 VOC_EXTENDED_BODY = 4;
constexpr u32 VOC_NEW_FORMAT_HEADER = 12;
// Wider than the u16 it is read from, so it compares equal without a sign problem.
constexpr s32 VOC_REPEAT_ENDLESS = 0xFFFF;
constexpr u16 VOC_NEW_FORMAT_PCM8 = 0;
constexpr u16 VOC_NEW_FORMAT_PCM16 = 4;
// Passes of an endless repeat without a sound block set up after which no
// later pass can set one up (the blocks-enabled flag has two states).
constexpr s32 VOC_SILENT_PASSES_MAX = 2;

u16 get_u16(const u8 *at) { return (u16)(at[0] | (at[1] << 8)); }
u32 get_u32(const u8 *at) { return (u32)at[0] | ((u32)at[1] << 8) | ((u32)at[2] << 16) | ((u32)at[3] << 24); }
// The length is 24 bits, low byte first, so a body can have at most 16777215 bytes.
u32 AIL_VOC_block_len(const u8 *block) { return (u32)block[1] | ((u32)block[2] << 8) | ((u32)block[3] << 16); }

// Clearing voc_current makes later calls return AIL_VOC_ENDED instead of reading the bad block
// again.
s32 refuse_voc(SNDSAMPLE *s, const char *why)
{
    AIL_set_error_fmt("VOC image %s.", why);
    s->voc_current = nullptr;
    AIL_set_sample_address(s, nullptr, 0);
    return AIL_VOC_REFUSED;
}

// The block after a whole block at `at` inside the image, or null when the
// block does not fit.
const u8 *block_end(const SNDSAMPLE *s, const u8 *block)
{
    u32 at = (u32)(block - s->file_image);
    if (s->file_length - at < VOC_BLOCK_HEADER)
        return nullptr;
    u32 len = AIL_VOC_block_len(block);
    // Compares with the bytes left rather than adding to the offset, so a huge length cannot wrap
    // around. In an image of 100 bytes a block at 90 may have a body of at most 6.
    if (len > s->file_length - at - VOC_BLOCK_HEADER)
        return nullptr;
    return block + VOC_BLOCK_HEADER + len;
}

s32 sound_set_up(SNDSAMPLE *s, const u8 *next, s32 play)
{
    // The position is stored before the sample starts, so it is already up to date once playback
    // begins.
    s->voc_current = next;
    if (play)
        AIL_start_sample(s);
    return AIL_VOC_SOUND;
}

} // namespace

// Sets up the next sound and starts it if play is nonzero. Returns AIL_VOC_SOUND, AIL_VOC_ENDED or
// AIL_VOC_REFUSED.
s32 AIL_process_VOC_block(SNDSAMPLE *s, s32 play)
{
    if (s == nullptr || s->file_image == nullptr || s->voc_current == nullptr)
        return AIL_VOC_ENDED;
    const u8 *end = s->file_image + s->file_length;
    s32 silent_passes = 0;
    for (;;) {
        const u8 *b = s->voc_current;
        // Tested before block_end, because a terminator is a single byte with no length after it.
        // The position stays here, so further calls end again.
        if (b >= end || b[0] == VOC_TERMINATOR)
            return AIL_VOC_ENDED;
        const u8 *next = block_end(s, b);
        if (next == nullptr)
            return refuse_voc(s, "has a block past its end");
        u32 len = AIL_VOC_block_len(b);
        const u8 *body = b + VOC_BLOCK_HEADER;
        switch (b[0]) {
        case VOC_SOUND_DATA:
            if (!s->voc_enabled)
                break;
            if (len < VOC_SOUND_HEADER)
                return refuse_voc(s, "has a sound block shorter than its header");
            AIL_set_sample_address(s, body + VOC_SOUND_HEADER, len - VOC_SOUND_HEADER);
            // The divisor runs from 1 to 256 and is never zero. A byte of 156 gives 1000000 / 100
            // = 10000 Hz.
            AIL_set_sample_playback_rate(s, 1000000 / (256 - body[0]));
            AIL_set_sample_type(s, DIG_F_MONO_8, 0);
            return sound_set_up(s, next, play);
        case VOC_MARKER:
            // With -1 no marker was chosen, and marker blocks change nothing.
            if (s->voc_marker == -1)
                break;
            if (len < 2)
                return refuse_voc(s, "has a marker block shorter than its number");
            // A matching marker enables the sound blocks after it, and the next marker with
            // another number disables them.
            s->voc_enabled = (get_u16(body) == (u32)s->voc_marker);
            break;
        case VOC_REPEAT_START:
            if (len < 2)
                return refuse_voc(s, "has a repeat block shorter than its count");
            // There is one slot for a repeat, so a second repeat start replaces the first.
            s->voc_repeat = b;
            s->voc_repeat_count = get_u16(body);
            silent_passes = 0;
            break;
        case VOC_REPEAT_END:
            // A repeat end without a repeat start is skipped.
            if (s->voc_repeat == nullptr)
                break;
            if (s->voc_repeat_count == VOC_REPEAT_ENDLESS) {
                // An endless repeat whose passes set no sound block up ends
                // the walk as the terminator would.
                if (silent_passes >= VOC_SILENT_PASSES_MAX)
                    return AIL_VOC_ENDED;
                silent_passes++;
                next = s->voc_repeat + VOC_BLOCK_HEADER + AIL_VOC_block_len(s->voc_repeat);
            } else if (s->voc_repeat_count > 0) {
                // An exhausted count stays exhausted.
                s->voc_repeat_count -= 1;
                next = s->voc_repeat + VOC_BLOCK_HEADER + AIL_VOC_block_len(s->voc_repeat);
            }
            break;
        case VOC_EXTENDED: {
            if (!s->voc_enabled)
                break;
            const u8 *data = next;
            const u8 *after = (data < end) ? block_end(s, data) : nullptr;
            // The null test comes before data[0] is read, so the type byte is looked at only when
            // that block lies inside the image.
            if (len < VOC_EXTENDED_BODY || after == nullptr || data[0] != VOC_SOUND_DATA
                || AIL_VOC_block_len(data) < VOC_SOUND_HEADER)
                return refuse_voc(s, "has an extended block without its sound block");
            u32 tc = get_u16(body);
            bool stereo = body[3] != 0;
            AIL_set_sample_type(s, stereo ? DIG_F_STEREO_8 : DIG_F_MONO_8, 0);
            // The 16-bit constant leaves a divisor of at least 1. With tc at 55536 the divisor is
            // 10000, which gives 25600 Hz for mono and 12800 Hz for stereo.
            AIL_set_sample_playback_rate(s, (s32)((stereo ? 128000000u : 256000000u) / (65536u - tc)));
            AIL_set_sample_address(s, data + VOC_BLOCK_HEADER + VOC_SOUND_HEADER,
                                   AIL_VOC_block_len(data) - VOC_SOUND_HEADER);
            return sound_set_up(s, next, play);
        }
        case VOC_NEW_FORMAT: {
            if (!s->voc_enabled)
                break;
            if (len < VOC_NEW_FORMAT_HEADER)
                return refuse_voc(s, "has a new-format block shorter than its header");
            // In the 12-byte header the rate is at 0, the channel count at 5 and the format at 6;
            // the sound data follows it.
            u8 channels = body[5];
            u16 format = get_u16(body + 6);
            AIL_set_sample_address(s, body + VOC_NEW_FORMAT_HEADER, len - VOC_NEW_FORMAT_HEADER);
            AIL_set_sample_playback_rate(s, (s32)get_u32(body));
            if (channels == 1 && format == VOC_NEW_FORMAT_PCM8)
                AIL_set_sample_type(s, DIG_F_MONO_8, 0);
            else if (channels == 2 && format == VOC_NEW_FORMAT_PCM8)
                AIL_set_sample_type(s, DIG_F_STEREO_8, 0);
            else if (channels == 1 && format == VOC_NEW_FORMAT_PCM16)
                AIL_set_sample_type(s, DIG_F_MONO_16, DIG_PCM_SIGNED);
            else if (channels == 2 && format == VOC_NEW_FORMAT_PCM16)
                AIL_set_sample_type(s, DIG_F_STEREO_16, DIG_PCM_SIGNED);
            return sound_set_up(s, next, play);
        }
        // Other block types are stepped over by their length.
        default:
            break;
        }
        // Reached only by blocks that set no sound up.
        s->voc_current = next;
    }
}
