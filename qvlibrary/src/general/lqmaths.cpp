// Random numbers, integer maths, bit and flag operations, bounded strings.
#include "lqmaths.h"

#include <cctype>
#include <cstring>

// Two independent random sequences, integer roots and angles worked out from small tables, bit
// helpers, and string functions that take the full capacity of the destination. The seeds are the
// only changing state: each draw rewrites its own, so the number and order of calls decide all
// later results. LqSqrL gets its first estimate from lqSqrTable through _BitScanReverse, and
// LqArcTanAngle folds a direction into an eighth of a turn before looking it up in
// lqArcTanFactors.
u32 lqSeed = LQ_SEED_INITIAL;
u32 lqSeed_ps = LQ_SEED_INITIAL;

const u16 lqSqrTable[32] = {
    1, 2, 2, 4, 5, 8, 11, 16, 22, 32, 45, 64, 90, 128, 181, 256,
    362, 512, 724, 1024, 1448, 2048, 2896, 4096, 5792, 8192, 11585, 16384, 23170, 32768, 46340, 65535,
};

// Indexed by 256 * smaller / larger, which reaches 256 when both magnitudes are equal, hence the
// 257th entry.
const u16 lqArcTanFactors[257] = {
    0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 19,
    20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 32, 34, 35, 36, 38, 39,
    40, 41, 43, 44, 45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 57, 59,
    60, 61, 62, 64, 65, 66, 67, 68, 70, 71, 72, 73, 75, 76, 77, 78,
    79, 81, 82, 83, 84, 85, 87, 88, 89, 90, 91, 92, 94, 95, 96, 97,
    98, 99, 101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 114, 115,
    116, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 129, 130, 131, 132, 133,
    134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 147, 148, 149, 150,
    151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
    167, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
    182, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 191, 192, 193, 194, 195,
    196, 197, 198, 198, 199, 200, 201, 202, 203, 203, 204, 205, 206, 207, 208, 208,
    209, 210, 211, 212, 212, 213, 214, 215, 216, 216, 217, 218, 219, 220, 220, 221,
    222, 223, 223, 224, 225, 226, 226, 227, 228, 229, 229, 230, 231, 232, 232, 233,
    234, 235, 235, 236, 237, 237, 238, 239, 239, 240, 241, 242, 242, 243, 244, 244,
    245, 246, 246, 247, 248, 248, 249, 250, 250, 251, 252, 252, 253, 254, 254, 255,
    256,
};

u16 LqRandomAnyShort(void)
{
    lqSeed = lqSeed * LQ_RANDOM_MULTIPLIER + LQ_RANDOM_ADDEND;
    return (u16)((lqSeed >> 8) & 0xFFFF);
}

u16 LqRandomPosShort(void)
{
    // Without an addend a state of 0 would stay 0 for good; the odd multiplier keeps a non-zero
    // state from reaching it.
    lqSeed_ps = lqSeed_ps * LQ_RANDOM_MULTIPLIER;
    return (u16)((lqSeed_ps >> 8) & 0x7FFF);
}

u8 _BitScanReverse(u32 *index, u32 mask)
{
    // __builtin_clz has no defined result for 0.
    if (mask == 0) {
        *index = 0;
        return 0;
    }
    *index = 31u - (u32)__builtin_clz(mask);
    return 1;
}

u32 LqSqrL(u32 value)
{
    // With 0 the loop would bring est from 1 down to 0 and then divide by it.
    if (value == 0)
        return 0;
    u32 idx;
    _BitScanReverse(&idx, value);
    // For 10 the highest bit is 3, so est starts at 4; 10 / 4 = 2 moves it to (2 + 4) >> 1 = 3,
    // and 10 / 3 = 3 ends the loop.
    u32 est = lqSqrTable[idx];
    // Newton steps down from an estimate that is never too small.
    while (value / est < est)
        est = (value / est + est) >> 1;
    return est;
}

u64 LqSqrLL(u64 value)
{
    u64 r = 0, bit = (u64)1 << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        // Settles one bit of the root per round while value keeps the remainder: 10 gives up 4,
        // then 5, leaving 1 and r = 3.
        if (value >= r + bit) {
            value -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

u16 LqArcTanAngle(s32 x, s32 y)
{
    const u16 *T = lqArcTanFactors;
    // Without this, two zeros would reach a division by ax = 0.
    if (x == 0 && y == 0)
        return 0;
    // Magnitudes as unsigned numbers; inputs are expected within 2^23.
    u32 ax = (x < 0) ? (u32)0 - (u32)x : (u32)x;
    u32 ay = (y < 0) ? (u32)0 - (u32)y : (u32)y;
    if (x >= 0) {
        if (y < 0) {
            if (ax < ay)
                return T[(256 * ax) / ay];
            // (1, -1) gives index 256 and so 512 - 256 = 256, an eighth of a turn.
            return (u16)(512 - T[(256 * ay) / ax]);
        }
        if (ax < ay)
            return (u16)(1024 - T[(256 * ax) / ay]);
        return (u16)(512 + T[(256 * ay) / ax]);
    }
    if (y >= 0) {
        if (ax < ay)
            return (u16)(1024 + T[(256 * ax) / ay]);
        return (u16)(1536 - T[(256 * ay) / ax]);
    }
    if (ax < ay)
        return (u16)(2048 - T[(256 * ax) / ay]);
    return (u16)(1536 + T[(256 * ay) / ax]);
}

u32 number_of_set_bits(u32 value)
{
    // Counts within pairs of bits, then fours, then bytes; the last multiplication sums the four
    // byte counts in the top byte.
    value = value - ((value >> 1) & 0x55555555u);
    value = (value & 0x33333333u) + ((value >> 2) & 0x33333333u);
    value = (value + (value >> 4)) & 0x0F0F0F0Fu;
    return (value * 0x01010101u) >> 24;
}

u32 bw_rotl32(u32 value, int count)
{
    // A count of -1 becomes 31, one step the other way; 0 is handled apart because a shift by 32
    // is undefined.
    unsigned c = (unsigned)count & 31u;
    return (c == 0) ? value : (value << c) | (value >> (32u - c));
}

u32 bw_rotr32(u32 value, int count)
{
    unsigned c = (unsigned)count & 31u;
    return (c == 0) ? value : (value >> c) | (value << (32u - c));
}

void set_flag_byte(u8 *addr, u8 mask, TqBool on)
{
    if (on)
        *addr |= mask;
    else
        *addr &= (u8)~mask;
}

void set_flag_word(u16 *addr, u16 mask, TqBool on)
{
    if (on)
        *addr |= mask;
    else
        *addr &= (u16)~mask;
}

void set_flag_dword(u32 *addr, u32 mask, TqBool on)
{
    if (on)
        *addr |= mask;
    else
        *addr &= ~mask;
}

void toggle_flag_byte(u8 *addr, u8 mask)
{
    *addr ^= mask;
}

void toggle_flag_dword(u32 *addr, u32 mask)
{
    *addr ^= mask;
}

char *LqStringCopy(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return dst;
    // strncpy pads a short text with NULs but adds none to one that fills size, hence the next
    // line.
    strncpy(dst, src, size);
    dst[size - 1] = '\0';
    return dst;
}

char *LqStringConcat(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return dst;
    size_t len = strnlen(dst, size);
    if (len >= size) {
        dst[size - 1] = '\0';
        return dst;
    }
    // size is the whole capacity of dst: with 8, "abcde" and "xyz", room is 2 and the result is
    // "abcdexy".
    size_t room = size - 1 - len;
    size_t slen = strnlen(src, room);
    memcpy(dst + len, src, slen);
    dst[len + slen] = '\0';
    return dst;
}

char *LqStringToLower(char *text)
{
    // The cast matters: a negative char is outside what tolower accepts.
    for (char *c = text; *c != '\0'; c++)
        *c = (char)tolower((u8)*c);
    return text;
}

char *LqStringToUpper(char *text)
{
    for (char *c = text; *c != '\0'; c++)
        *c = (char)toupper((u8)*c);
    return text;
}

char *LqStringToLowerCopy(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return dst;
    size_t i = 0;
    for (; i + 1 < size && src[i] != '\0'; i++)
        dst[i] = (char)tolower((u8)src[i]);
    for (; i < size; i++)
        dst[i] = '\0';
    return dst;
}

size_t LqStringLength(const char *text)
{
    return (text == nullptr) ? 0 : strlen(text);
}
