// Random numbers, integer maths, bit and flag operations, bounded strings.
#pragma once
#include <cstddef>
#include "lqtypes.h"

#define LQ_SEED_INITIAL 0xD15C1234u
#define LQ_RANDOM_MULTIPLIER 0xBB40E62Du
#define LQ_RANDOM_ADDEND 0xD15Cu

// State of the main generator; part of the deterministic game state.
extern u32 lqSeed;
// State of the second generator, for choices that must not disturb lqSeed.
extern u32 lqSeed_ps;

// Entry n is floor(sqrt(2^(n+1))), entry 31 held at 65535.
extern const u16 lqSqrTable[32];
// Entry i is floor(atan(i / 256) * 2048 / 2pi).
extern const u16 lqArcTanFactors[257];

// Angles: 2048 units per turn; 0 along -y, 512 along +x, 1024 along +y.
#define LQ_ANGLE_UNITS 2048
#define LQ_ANGLE_MASK 0x7FF

u16 LqRandomAnyShort(void);
u16 LqRandomPosShort(void);

u32 LqSqrL(u32 value);
// Floor of the square root of a 64-bit value.
u64 LqSqrLL(u64 value);
// Index of the highest set bit of a non-zero value; returns 0 (and index 0)
// for a zero value, 1 otherwise.
u8 _BitScanReverse(u32 *index, u32 mask);
// Direction of (x, y) in 2048ths of a turn, 0 to 2048 (2048 just short of a
// full turn: mask with LQ_ANGLE_MASK before indexing 2048-entry tables).
u16 LqArcTanAngle(s32 x, s32 y);
u32 number_of_set_bits(u32 value);
u32 bw_rotl32(u32 value, int count);
u32 bw_rotr32(u32 value, int count);

void set_flag_byte(u8 *addr, u8 mask, TqBool on);
void set_flag_word(u16 *addr, u16 mask, TqBool on);
void set_flag_dword(u32 *addr, u32 mask, TqBool on);
void toggle_flag_byte(u8 *addr, u8 mask);
void toggle_flag_dword(u32 *addr, u32 mask);

// Copies at most size bytes, the last byte of the destination always a NUL.
char *LqStringCopy(char *dst, const char *src, size_t size);
char *LqStringConcat(char *dst, const char *src, size_t size);
char *LqStringToLower(char *text);
char *LqStringToUpper(char *text);
char *LqStringToLowerCopy(char *dst, const char *src, size_t size);
size_t LqStringLength(const char *text);
