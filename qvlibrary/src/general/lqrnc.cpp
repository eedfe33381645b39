// RNC method 1 unpacking. Every read of the packed stream and every write of
// the output is bounds-checked against the lengths the caller gives, so a
// truncated or corrupt file ends with an error code, never outside a buffer.
#include "lqrnc.h"

#include <cstring>

#include "lqmemory.h"

namespace {

u16 crctab[256];
// crcslice[k][b]: the CRC step of byte b followed by k zero bytes, so that
// eight bytes are folded in at once with the same result as the byte loop.
u16 crcslice[8][256];
bool crctab_ready = false;

void rnc_crc_init(void)
{
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : (c >> 1);
        crctab[i] = (u16)c;
    }
    for (u32 i = 0; i < 256; i++) {
        crcslice[0][i] = crctab[i];
        for (int k = 1; k < 8; k++)
            crcslice[k][i] = (u16)((crcslice[k - 1][i] >> 8) ^ crctab[crcslice[k - 1][i] & 0xFF]);
    }
    crctab_ready = true;
}

const char *const rnc_errors[] = {
    "No error",
    "File is not RNC-1 format",
    "Huffman decode error",
    "File size mismatch",
    "CRC error in packed data",
    "CRC error in unpacked data",
    "Compressed file header invalid",
    "Huffman decode leads outside buffers",
    "Unknown error",
};

u32 rd_be32(const u8 *p)
{
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3];
}

u16 rd_be16(const u8 *p)
{
    return (u16)(((u32)p[0] << 8) | (u32)p[1]);
}

// The bit stream: little-endian 16-bit words taken from the least significant
// bit, with the most recently loaded word at `pos`; words past the end read 0.
struct RncBits {
    const u8 *data;
    u64 pos;
    u64 end;
    u32 buf;
    u32 count;
};

inline u32 rnc_word_at(const RncBits *bs, u64 pos)
{
    if (pos + 1 < bs->end)
        return (u32)bs->data[pos] | ((u32)bs->data[pos + 1] << 8);
    if (pos < bs->end)
        return (u32)bs->data[pos];
    return 0;
}

void rnc_bits_start(RncBits *bs, const u8 *data, u64 start, u64 end)
{
    bs->data = data;
    bs->pos = start;
    bs->end = end;
    bs->buf = rnc_word_at(bs, start);
    bs->count = 16;
}

// Takes n bits, 0 <= n <= 16.
inline u32 rnc_take(RncBits *bs, u32 n)
{
    u32 r = bs->buf & ((1u << n) - 1u);
    bs->buf >>= n;
    bs->count -= n;
    if (bs->count < 16) {
        bs->pos += 2;
        bs->buf |= rnc_word_at(bs, bs->pos) << bs->count;
        bs->count += 16;
    }
    return r;
}

// Takes n bits, n up to 32, low bits first.
u32 rnc_take_wide(RncBits *bs, u32 n)
{
    if (n <= 16)
        return rnc_take(bs, n);
    u32 lo = rnc_take(bs, 16);
    u32 hi = rnc_take(bs, n - 16);
    return lo | (hi << 16);
}

// After literal bytes: drop the word that was read ahead where the literals
// lay, and load the word that follows them.
void rnc_bits_resync(RncBits *bs)
{
    bs->count -= 16;
    bs->buf &= (1u << bs->count) - 1u;
    bs->buf |= rnc_word_at(bs, bs->pos) << bs->count;
    bs->count += 16;
}

#define RNC_FAST_BITS 9
#define RNC_NO_ENTRY 0xFFFF

struct RncHufTable {
    u32 ncodes;
    u32 code[32];
    u8 len[32];
    u8 sym[32];
    u32 first_long;  // index of the first code longer than RNC_FAST_BITS
    u16 fast[1u << RNC_FAST_BITS];  // (symbol << 8) | length
};

u32 rnc_reverse(u32 value, u32 bits)
{
    u32 r = 0;
    for (u32 i = 0; i < bits; i++) {
        r = (r << 1) | (value & 1u);
        value >>= 1;
    }
    return r;
}

void rnc_read_table(RncBits *bs, RncHufTable *t)
{
    u32 nsym = rnc_take(bs, 5);
    u8 lens[32];
    u32 maxlen = 1;
    for (u32 s = 0; s < nsym; s++) {
        lens[s] = (u8)rnc_take(bs, 4);
        if (lens[s] > maxlen)
            maxlen = lens[s];
    }
    // Canonical codes, by length and then by symbol, bits reversed.
    t->ncodes = 0;
    u32 value = 0;
    for (u32 L = 1; L <= maxlen; L++) {
        for (u32 s = 0; s < nsym; s++) {
            if (lens[s] != L)
                continue;
            u32 k = t->ncodes++;
            t->code[k] = rnc_reverse(value, L);
            t->len[k] = (u8)L;
            t->sym[k] = (u8)s;
            value++;
        }
        value <<= 1;
    }
    // Look-up of the short codes; the first code in assignment order that
    // matches wins, so fill from the last one backwards.
    for (u32 i = 0; i < (1u << RNC_FAST_BITS); i++)
        t->fast[i] = RNC_NO_ENTRY;
    t->first_long = t->ncodes;
    for (u32 k = 0; k < t->ncodes; k++) {
        if (t->len[k] > RNC_FAST_BITS) {
            t->first_long = k;
            break;
        }
    }
    for (u32 k = t->first_long; k-- > 0;) {
        u32 L = t->len[k];
        for (u32 i = t->code[k]; i < (1u << RNC_FAST_BITS); i += (1u << L))
            t->fast[i] = (u16)((t->sym[k] << 8) | L);
    }
}

// Decodes one number; false on a decode error.
bool rnc_decode(RncBits *bs, const RncHufTable *t, u32 *out)
{
    u32 peek = bs->buf;
    u32 sym;
    u16 e = t->fast[peek & ((1u << RNC_FAST_BITS) - 1u)];
    if (e != RNC_NO_ENTRY) {
        rnc_take(bs, e & 0xFF);
        sym = e >> 8;
    } else {
        u32 k = t->first_long;
        for (; k < t->ncodes; k++) {
            if ((peek & ((1u << t->len[k]) - 1u)) == t->code[k])
                break;
        }
        if (k >= t->ncodes)
            return false;
        rnc_take(bs, t->len[k]);
        sym = t->sym[k];
    }
    if (sym < 2) {
        *out = sym;
        return true;
    }
    *out = (1u << (sym - 1)) | rnc_take_wide(bs, sym - 1);
    return true;
}

} // namespace

u16 rnc_crc(const u8 *data, u32 length)
{
    if (!crctab_ready)
        rnc_crc_init();
    u32 crc = 0;
    u32 i = 0;
    for (; i + 8 <= length; i += 8) {
        const u8 *d = data + i;
        u32 lo = crc ^ ((u32)d[0] | ((u32)d[1] << 8));
        crc = crcslice[7][lo & 0xFF] ^ crcslice[6][lo >> 8] ^ crcslice[5][d[2]] ^ crcslice[4][d[3]] ^
              crcslice[3][d[4]] ^ crcslice[2][d[5]] ^ crcslice[1][d[6]] ^ crcslice[0][d[7]];
    }
    for (; i < length; i++)
        crc = crctab[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return (u16)crc;
}

const char *rnc_error(s32 code)
{
    s32 idx = -code;
    if (idx < 0)
        idx = 0;
    if (idx > 8)
        idx = 8;
    return rnc_errors[idx];
}

s32 rnc_unpack(const u8 *packed, u32 in_len, u8 *output, u32 out_len, u32 options)
{
    if (in_len < 4 || (rd_be32(packed) != RNC_SIGNATURE && !(options & RNC_IGNORE_FORMAT_ERROR)))
        return RNC_NOT_PACKED;
    if (in_len < RNC_HEADER_LEN)
        return RNC_HEADER_VAL_ERROR;
    u32 ulen = rd_be32(packed + 4);
    u32 plen = rd_be32(packed + 8);
    u16 ucrc = rd_be16(packed + 12);
    u16 pcrc = rd_be16(packed + 14);
    if (ulen > RNC_MAX_LENGTH || plen > RNC_MAX_LENGTH)
        return RNC_HEADER_VAL_ERROR;
    if (ulen > out_len)
        return RNC_HEADER_VAL_ERROR;
    // The packed data must lie within the bytes actually given.
    if ((u64)RNC_HEADER_LEN + plen > in_len) {
        if (!(options & RNC_IGNORE_INPUT_END))
            return RNC_PACKED_CRC_ERROR;
        plen = in_len - RNC_HEADER_LEN;
    }
    if (!(options & RNC_IGNORE_PACKED_CRC) && rnc_crc(packed + RNC_HEADER_LEN, plen) != pcrc)
        return RNC_PACKED_CRC_ERROR;

    const u64 in_end = (u64)RNC_HEADER_LEN + plen;
    RncBits bs;
    rnc_bits_start(&bs, packed, RNC_HEADER_LEN, in_end);
    rnc_take(&bs, 2);

    RncHufTable raw, dist, len;
    u64 opos = 0;
    while (opos < ulen) {
        if (!(options & RNC_IGNORE_INPUT_END) && (bs.pos >= in_end || in_end - bs.pos <= 5))
            return RNC_HUF_EXCEEDS_RANGE;
        if (bs.pos >= in_end + 6)
            return RNC_HUF_EXCEEDS_RANGE;  // nothing left to read even when relaxed
        rnc_read_table(&bs, &raw);
        rnc_read_table(&bs, &dist);
        rnc_read_table(&bs, &len);
        s32 subblocks = (s32)rnc_take(&bs, 16);
        for (;;) {
            u32 lit;
            if (!rnc_decode(&bs, &raw, &lit)) {
                if (!(options & RNC_IGNORE_HUF_DECODE))
                    return RNC_HUF_DECODE_ERROR;
                break;  // relaxed: the block ends where its stream stops decoding
            }
            if (lit > 0) {
                if (bs.pos + lit > in_end || opos + lit > ulen)
                    return RNC_HUF_EXCEEDS_RANGE;
                memcpy(output + opos, packed + bs.pos, lit);
                bs.pos += lit;
                opos += lit;
                rnc_bits_resync(&bs);
            }
            if (--subblocks <= 0)
                break;
            u32 d, n;
            bool ok_d = rnc_decode(&bs, &dist, &d);
            bool ok_n = ok_d && rnc_decode(&bs, &len, &n);
            if (!ok_d || !ok_n) {
                if (!(options & RNC_IGNORE_HUF_DECODE))
                    return RNC_HUF_DECODE_ERROR;
                break;
            }
            u64 distance = (u64)d + 1;
            u64 count = (u64)n + 2;
            if (distance > opos || opos + count > ulen)
                return RNC_HUF_EXCEEDS_RANGE;
            u8 *dst = output + opos;
            const u8 *src = dst - distance;
            if (distance == 1) {
                memset(dst, src[0], count);
            } else if (distance >= count) {
                memcpy(dst, src, count);
            } else {
                // Overlapping copy repeats the last `distance` bytes: copy
                // that period again and again.
                u64 left = count;
                while (left > 0) {
                    u64 n = (left < distance) ? left : distance;
                    memcpy(dst, src, n);
                    dst += n;
                    left -= n;
                }
            }
            opos += count;
        }
    }
    if (opos != ulen && !(options & RNC_IGNORE_SIZE_MISMATCH))
        return RNC_FILE_SIZE_MISMATCH;
    if (!(options & RNC_IGNORE_UNPACKED_CRC) && rnc_crc(output, ulen) != ucrc)
        return RNC_UNPACKED_CRC_ERROR;
    return (s32)ulen;
}

s32 UnpackM1(void *buffer, u32 buffer_len, u32 loaded_len)
{
    u8 *buf = (u8 *)buffer;
    u32 avail = (loaded_len < buffer_len) ? loaded_len : buffer_len;
    if (avail < 4 || rd_be32(buf) != RNC_SIGNATURE)
        return 0;
    if (avail < RNC_HEADER_LEN)
        return RNC_HEADER_VAL_ERROR;
    u32 ulen = rd_be32(buf + 4);
    u32 plen = rd_be32(buf + 8);
    if (ulen > RNC_MAX_LENGTH || plen > RNC_MAX_LENGTH || ulen > buffer_len)
        return RNC_HEADER_VAL_ERROR;
    // The working copy holds the packed file as far as it was loaded.
    u64 want = (u64)RNC_HEADER_LEN + plen;
    u32 copy_len = (want < avail) ? (u32)want : avail;
    u8 *work = (u8 *)LqMemoryAlloc(copy_len);
    if (work == nullptr)
        return RNC_NO_MEMORY;
    memcpy(work, buf, copy_len);
    s32 result = rnc_unpack(work, copy_len, buf, buffer_len, 0);
    LqMemoryFree(work);
    return result;
}
