// The sine table, computed at compile time so that every build holds the
// same values.
#include "lqsintab.h"

#include <array>

namespace {

// Sine of a quarter-turn step 0 .. 512, by its Taylor series (the argument
// stays within 0 .. pi/2, where 24 terms are exact to double precision).
constexpr double quarter_sin(int step)
{
    constexpr double pi = 3.14159265358979323846;
    double x = pi * step / 1024.0;
    double term = x, sum = x;
    for (int n = 1; n < 24; n++) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

constexpr s32 rounded_sin(int i)
{
    int a = i & 0x7FF;
    int q = a & 0x1FF;
    int quarter = a >> 9;
    double s = (quarter & 1) ? quarter_sin(512 - q) : quarter_sin(q);
    double v = s * 65536.0 + 0.5;
    s32 r = (s32)v;
    if ((double)r > v)
        r--;
    return (quarter >= 2) ? -r : r;
}

constexpr std::array<s32, LQ_SIN_TABLE_LEN> make_table()
{
    std::array<s32, LQ_SIN_TABLE_LEN> t{};
    for (int i = 0; i < LQ_SIN_TABLE_LEN; i++)
        t[i] = rounded_sin(i);
    return t;
}

}  // namespace

constexpr std::array<s32, LQ_SIN_TABLE_LEN> lqSinTable = make_table();
static_assert(lqSinTable[0] == 0 && lqSinTable[512] == 65536 && lqSinTable[1024] == 0 && lqSinTable[1536] == -65536);
static_assert(lqSinTable[2048] == 0 && lqSinTable[2559] == lqSinTable[511]);
