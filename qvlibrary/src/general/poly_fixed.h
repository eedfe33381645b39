// Integer arithmetic of the rasterisers: 16.16 fixed point, truncating
// divisions and the wide products of the gradient set-up. Everything is
// written once here so that the rasterisers agree to the last bit.
#pragma once
#include "lqtypes.h"

// Arithmetic shift right (rounds toward minus infinity).
constexpr s64 fx_asr(s64 v, int n)
{
    return v >> n;
}

// Division truncated toward zero; a zero divisor gives 0. The quotient is
// formed in 64 bits, so INT32_MIN / -1 cannot trap.
constexpr s64 fx_div(s64 num, s64 den)
{
    return den == 0 ? 0 : num / den;
}

// A value with the given number of whole units in 16.16.
constexpr s32 fx_from_int(s32 v)
{
    return (s32)((u32)v << 16);
}

// Whole part (floor) of a 16.16 value.
constexpr s32 fx_floor(s32 v)
{
    return v >> 16;
}

// Change per row of an edge: (dx shifted left 16) / dy, truncated toward zero.
constexpr s32 fx_slope(s32 dx, s32 dy)
{
    return (s32)fx_div((s64)dx * 65536, dy);
}

// A 32-bit value wrapped as the 32-bit registers wrap (the build wraps signed
// arithmetic too; this names the places that rely on it).
constexpr s32 fx_wrap(s64 v)
{
    return (s32)(u32)(u64)v;
}

// Bits 16..47 of a product plus the rounding bit 31 of that product.
constexpr s32 fx_bits16_round(__int128 prod)
{
    return (s32)((u32)(u64)(prod >> 16) + (u32)((u64)(prod >> 31) & 1u));
}

// Bits 16..47 of the product of 2 * p * q, plus 1 when bit 31 of it is set:
// a reciprocal times a numerator gives the quotient in 16.16.
constexpr s32 gpoly_mul_rot_1(s64 p, s64 q)
{
    return fx_bits16_round((__int128)2 * p * q);
}

// Bits 16..47 of p * q, plus 1 when bit 31 of the product is set.
constexpr s32 gpoly_mul_rot_2(s64 p, s64 q)
{
    return fx_bits16_round((__int128)p * q);
}

// Bits 16..47 of p * q (no rounding): a 16.16 product.
constexpr s32 fx_mul_16(s64 p, s64 q)
{
    return (s32)(u32)(u64)(((__int128)p * q) >> 16);
}
