// RNC method 1 unpacking. Every read of the packed stream and every write of
// the output is bounds-checked against the lengths the caller gives, so a
// truncated or corrupt file ends with an error code, never outside a buffer.
#include "lqrnc.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lqfile.h"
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

// The bit stream: little-endian 16-bit words taken from the least significant
// bit. Literal runs lie between words: they start at the first word of which
// no bit has been taken, and the words go on after them.
//
// The reader keeps up to 64 bits ahead in a local register (`buf`, `cnt`
// bits) and `ip`, the byte after the last word loaded; every function is
// inlined into the unpacker so that the state never leaves registers. Words
// past the end of the packed data read as 0, a last odd byte as itself.
struct RncBits {
    const u8 *data;
    u64 end;
    u64 ip;
    u64 buf;
    u32 cnt;
};

[[gnu::always_inline]] inline u64 rnc_load_le64(const u8 *p)
{
    u64 v;
    memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Loads whole words until more than 48 bits are held.
[[gnu::always_inline]] inline void rnc_refill(RncBits &bs)
{
    if (bs.cnt > 48)
        return;
    if (bs.ip + 8 <= bs.end) {
        u32 words = (64 - bs.cnt) >> 4;
        u32 bits = words * 16;
        u64 v = rnc_load_le64(bs.data + bs.ip) & (~0ull >> (64 - bits));
        bs.buf |= v << bs.cnt;
        bs.cnt += bits;
        bs.ip += 2 * words;
        return;
    }
    while (bs.cnt <= 48) {
        u64 w = 0;
        if (bs.ip + 1 < bs.end)
            w = (u64)bs.data[bs.ip] | ((u64)bs.data[bs.ip + 1] << 8);
        else if (bs.ip < bs.end)
            w = bs.data[bs.ip];
        bs.buf |= w << bs.cnt;
        bs.cnt += 16;
        bs.ip += 2;
    }
}

// Takes n bits (n <= 32) of the bits held; the caller refilled before.
[[gnu::always_inline]] inline u32 rnc_take(RncBits &bs, u32 n)
{
    u32 r = (u32)(bs.buf & ((1ull << n) - 1u));
    bs.buf >>= n;
    bs.cnt -= n;
    return r;
}

// The first word of which no bit has been taken: where a literal run starts.
[[gnu::always_inline]] inline u64 rnc_word_pos(const RncBits &bs)
{
    return bs.ip - 2 * (u64)(bs.cnt >> 4);
}

// After a literal run that ends at `pos`: keep the bits left of the word
// being taken, and go on with the words after the run.
[[gnu::always_inline]] inline void rnc_skip_to(RncBits &bs, u64 pos)
{
    bs.cnt &= 15;
    bs.buf &= (1ull << bs.cnt) - 1u;
    bs.ip = pos;
}

#define RNC_FAST_BITS 9
#define RNC_NO_ENTRY 0xFFFF

struct RncHufTable {
    u32 ncodes;
    u32 code[32];
    u8 len[32];
    u8 sym[32];
    u32 first_long;  // index of the first code longer than RNC_FAST_BITS
    // The number 0 (most literal runs are empty) when the fast table gives
    // it for every index that starts with its code: code and length, or
    // length 0 when it cannot be told by its bits alone.
    u32 zero_code;
    u32 zero_len;
    // Short codes by their first RNC_FAST_BITS bits: RNC_FAST_ENTRY of the
    // code's length and symbol, or RNC_NO_ENTRY.
    u16 fast[1u << RNC_FAST_BITS];
};

// A symbol s above 1 stands for 2^(s-1) plus s-1 further bits; 0 and 1 stand
// for themselves.
constexpr u32 rnc_extra_bits(u32 sym)
{
    return sym - (sym != 0);
}

// Fast table entry: bits 0-5 the code's length with its further bits, 6-9
// the code's length, 10-14 the symbol. One shift then consumes the number.
constexpr u16 rnc_fast_entry(u32 sym, u32 len)
{
    return (u16)((len + rnc_extra_bits(sym)) | (len << 6) | (sym << 10));
}

u32 rnc_reverse(u32 value, u32 bits)
{
    u32 r = 0;
    for (u32 i = 0; i < bits; i++) {
        r = (r << 1) | (value & 1u);
        value >>= 1;
    }
    return r;
}

// Reads one table; the bit state goes in and comes back by value, so that
// the unpacker's copy of it never has its address taken.
[[gnu::noinline]] RncBits rnc_read_table(RncBits bs, RncHufTable *t)
{
    rnc_refill(bs);
    u32 nsym = rnc_take(bs, 5);
    u8 lens[32];
    u32 maxlen = 1;
    for (u32 s = 0; s < nsym; s++) {
        rnc_refill(bs);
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
            t->fast[i] = rnc_fast_entry(t->sym[k], L);
    }
    t->zero_len = 0;
    for (u32 k = 0; k < t->first_long; k++) {
        if (t->sym[k] != 0)
            continue;
        const u32 L = t->len[k];
        bool all = true;
        for (u32 i = t->code[k]; i < (1u << RNC_FAST_BITS); i += (1u << L))
            all = all && t->fast[i] == rnc_fast_entry(0, L);
        if (all) {
            t->zero_code = t->code[k];
            t->zero_len = L;
        }
        break;
    }
    return bs;
}

// Decodes one number; false on a decode error. A code is at most 15 bits and
// its extra bits at most 30, so one refill serves the whole number.
[[gnu::always_inline]] inline bool rnc_decode(RncBits &bs, const RncHufTable *t, u32 *out)
{
    rnc_refill(bs);
    u32 e = t->fast[bs.buf & ((1u << RNC_FAST_BITS) - 1u)];
    if (e == RNC_NO_ENTRY) [[unlikely]] {
        u32 peek = (u32)bs.buf;
        u32 k = t->first_long;
        for (; k < t->ncodes; k++) {
            if ((peek & ((1u << t->len[k]) - 1u)) == t->code[k])
                break;
        }
        if (k >= t->ncodes)
            return false;
        e = rnc_fast_entry(t->sym[k], t->len[k]);
    }
    const u32 total = e & 63;
    const u32 len = (e >> 6) & 15;
    const u32 sym = e >> 10;
    const u32 base = (1u << sym) >> 1;
    const u32 extra = (u32)(bs.buf >> len) & ((1u << (total - len)) - 1u);
    bs.buf >>= total;
    bs.cnt -= total;
    *out = base | extra;
    return true;
}

[[gnu::always_inline]] inline void rnc_copy8(u8 *dst, const u8 *src)
{
    u64 v;
    memcpy(&v, src, 8);
    memcpy(dst, &v, 8);
}

// Copies n bytes from src to dst, both inside their buffers; when `room`
// bytes may be written at dst and read at src (room >= n + 8 is enough),
// short runs go in 8-byte steps without a library call. The two ranges are
// either apart or src lies at least 8 bytes before dst.
[[gnu::always_inline]] inline void rnc_copy_short(u8 *dst, const u8 *src, u64 n, bool room)
{
    if (room && n <= 32) {
        rnc_copy8(dst, src);
        rnc_copy8(dst + 8, src + 8);
        for (u64 i = 16; i < n; i += 8)
            rnc_copy8(dst + i, src + i);
        return;
    }
    memcpy(dst, src, n);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RNC_CRC_FOLD 1
// The CRC of blocks of 16 bytes (at least 64 of them) by carry-less
// multiplication. CRC-16/ARC is the 32-bit reflected CRC of the polynomial
// times x^16, whose register keeps its upper half 0; the constants are, bits
// reflected and shifted by one, x^544, x^480, x^160, x^96 and x^64 modulo that
// polynomial, the polynomial itself and floor(x^64 / polynomial).
[[gnu::target("pclmul,sse4.1")]] u32 rnc_crc_fold(const u8 *buf, u64 len, u32 crc)
{
    alignas(16) static const u64 k1k2[2] = {0x1b0c2, 0xbffa};
    alignas(16) static const u64 k3k4[2] = {0x1d0c2, 0x18cc2};
    alignas(16) static const u64 k5k0[2] = {0x1bc02, 0};
    alignas(16) static const u64 poly[2] = {0x14003, 0x1cfffbfff};
    __m128i x0, x1, x2, x3, x4, x5, x6, x7, x8, y5, y6, y7, y8;
    x1 = _mm_loadu_si128((const __m128i *)(buf + 0x00));
    x2 = _mm_loadu_si128((const __m128i *)(buf + 0x10));
    x3 = _mm_loadu_si128((const __m128i *)(buf + 0x20));
    x4 = _mm_loadu_si128((const __m128i *)(buf + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128((int)crc));
    x0 = _mm_load_si128((const __m128i *)k1k2);
    buf += 64; len -= 64;
    while (len >= 64) {
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        y5 = _mm_loadu_si128((const __m128i *)(buf + 0x00));
        y6 = _mm_loadu_si128((const __m128i *)(buf + 0x10));
        y7 = _mm_loadu_si128((const __m128i *)(buf + 0x20));
        y8 = _mm_loadu_si128((const __m128i *)(buf + 0x30));
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
        buf += 64; len -= 64;
    }
    x0 = _mm_load_si128((const __m128i *)k3k4);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00); x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00); x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x3), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00); x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x4), x5);
    while (len >= 16) {
        x2 = _mm_loadu_si128((const __m128i *)buf);
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00); x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
        buf += 16; len -= 16;
    }
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64((const __m128i *)k5k0);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_load_si128((const __m128i *)poly);
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return (u32)_mm_extract_epi32(x1, 1);
}
#endif

} // namespace

u16 rnc_crc(const u8 *data, u32 length)
{
    if (!crctab_ready)
        rnc_crc_init();
    u32 crc = 0;
    u32 i = 0;
#ifdef RNC_CRC_FOLD
    static const bool fold_ok = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (fold_ok && length >= 64) {
        i = length & ~15u;
        crc = rnc_crc_fold(data, i, 0);
    }
#endif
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
    if (in_len < 4 || (blong(packed) != RNC_SIGNATURE && !(options & RNC_IGNORE_FORMAT_ERROR)))
        return RNC_NOT_PACKED;
    if (in_len < RNC_HEADER_LEN)
        return RNC_HEADER_VAL_ERROR;
    u32 ulen = blong(packed + 4);
    u32 plen = blong(packed + 8);
    u16 ucrc = bword(packed + 12);
    u16 pcrc = bword(packed + 14);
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
    RncBits bs = {packed, in_end, RNC_HEADER_LEN, 0, 0};
    rnc_refill(bs);
    rnc_take(bs, 2);

    RncHufTable raw, dist, len;
    u64 opos = 0;
    while (opos < ulen) {
        const u64 pos = rnc_word_pos(bs);
        if (!(options & RNC_IGNORE_INPUT_END) && (pos >= in_end || in_end - pos <= 5))
            return RNC_HUF_EXCEEDS_RANGE;
        if (pos >= in_end + 6)
            return RNC_HUF_EXCEEDS_RANGE;  // nothing left to read even when relaxed
        bs = rnc_read_table(bs, &raw);
        bs = rnc_read_table(bs, &dist);
        bs = rnc_read_table(bs, &len);
        rnc_refill(bs);
        s32 subblocks = (s32)rnc_take(bs, 16);
        for (;;) {
            u32 lit = 0;
            rnc_refill(bs);
            if (raw.zero_len != 0 && (bs.buf & ((1u << raw.zero_len) - 1u)) == raw.zero_code) {
                // An empty literal run, told without the table.
                bs.buf >>= raw.zero_len;
                bs.cnt -= raw.zero_len;
            } else if (!rnc_decode(bs, &raw, &lit)) {
                if (!(options & RNC_IGNORE_HUF_DECODE))
                    return RNC_HUF_DECODE_ERROR;
                break;  // relaxed: the block ends where its stream stops decoding
            }
            if (lit > 0) {
                const u64 lpos = rnc_word_pos(bs);
                if (lpos + lit > in_end || opos + lit > ulen)
                    return RNC_HUF_EXCEEDS_RANGE;
                rnc_copy_short(output + opos, packed + lpos, lit, lpos + 32 <= in_end && opos + 32 <= ulen);
                opos += lit;
                rnc_skip_to(bs, lpos + lit);
            }
            if (--subblocks <= 0)
                break;
            u32 d, n;
            bool ok_d = rnc_decode(bs, &dist, &d);
            bool ok_n = ok_d && rnc_decode(bs, &len, &n);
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
            if (distance >= 8 && count <= 32 && opos + 32 <= ulen) {
                rnc_copy_short(dst, src, count, true);
            } else if (distance >= count) {
                memcpy(dst, src, count);
            } else if (distance == 1) {
                memset(dst, src[0], count);
            } else if (count <= 32) {
                for (u64 i = 0; i < count; i++)
                    dst[i] = src[i];
            } else {
                // Overlapping copy repeats the last `distance` bytes: copy
                // that period again and again.
                u64 left = count;
                while (left > 0) {
                    u64 m = (left < distance) ? left : distance;
                    memcpy(dst, src, m);
                    dst += m;
                    left -= m;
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
    if (avail < 4 || blong(buf) != RNC_SIGNATURE)
        return 0;
    if (avail < RNC_HEADER_LEN)
        return RNC_HEADER_VAL_ERROR;
    u32 ulen = blong(buf + 4);
    u32 plen = blong(buf + 8);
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
