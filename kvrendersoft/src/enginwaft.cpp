// Ground surface motions.
#include "enginwaft.h"

// Height offsets are read from 32-entry wave tables whose index wraps with & 31, so time and
// position can run on without limit.
const s16 waft_table[WAFT_TABLE_LEN] = {
    -28, -24, -21, -17, -14, -10, -7, -3, 0, 4, 7, 11, 14, 18, 21, 24,
    28, 24, 21, 18, 14, 11, 7, 4, 0, -3, -7, -10, -14, -17, -21, -24,
};

const s16 waft_table2[WAFT_TABLE_LEN] = {
    -28, -27, -25, -22, -18, -13, -7, 0, 7, 13, 18, 22, 25, 27, 28, 29,
    28, 27, 22, 18, 13, 7, 0, -7, -13, -18, -22, -25, -27, -28, -29, -28,
};

s32 waft_between_turns(s32 t)
{
    s32 v = waft_table[(t >> 8) & 31];
    // Blends toward the next entry: t = 128 lies halfway from -28 to -24 and gives -26.
    if (t & 0xFF)
        v += ((t & 0xFF) * (waft_table[((t >> 8) + 1) & 31] - v)) / 256;
    return v;
}

s32 floor_wobble_at_turn(s32 x, s32 z, u32 period, u32 step)
{
    u32 phase = (period != 0) ? (step * 32u) / period : 0;
    return (waft_table2[(step + (u32)(x >> 7)) & 31] + waft_table2[(step + (u32)(z >> 7)) & 31] +
            waft_table2[phase & 31]) >> 3;
}
