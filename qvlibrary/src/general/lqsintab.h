// The fixed-point sine table: 2048 steps per turn, 65536 = 1.0.
#pragma once
#include <array>
#include "lqtypes.h"

#define LQ_SIN_TABLE_LEN 2560
// Entry i is sin(i / 2048 of a turn) * 65536, rounded; entry a + 512 is the
// cosine of a (a in 0 .. 2047).
extern const std::array<s32, LQ_SIN_TABLE_LEN> lqSinTable;

inline s32 lq_sin(s32 angle) { return lqSinTable[angle & 0x7FF]; }
inline s32 lq_cos(s32 angle) { return lqSinTable[(angle & 0x7FF) + 512]; }
