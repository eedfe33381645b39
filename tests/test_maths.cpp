// Random generators, integer maths, bit and flag operations, bounded strings,
// the clock and sleeping, local dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "lqmaths.h"
#include "lqtime.h"

TEST(Maths, RandomSequencesFromTheInitialSeeds)
{
    // The seeds are globals, so both are set here; draws made earlier in the same process would
    // otherwise shift the sequence.
    lqSeed = LQ_SEED_INITIAL;
    lqSeed_ps = LQ_SEED_INITIAL;
    EXPECT_EQ(LqRandomAnyShort(), 35516);
    EXPECT_EQ(LqRandomAnyShort(), 48883);
    EXPECT_EQ(LqRandomAnyShort(), 43351);
    EXPECT_EQ(LqRandomPosShort(), 2539);
    EXPECT_EQ(LqRandomPosShort(), 173);
    // The two generators are independent, and a restored seed repeats.
    u32 saved = lqSeed;
    u16 a[50];
    for (auto &v : a)
        v = LqRandomAnyShort();
    lqSeed = saved;
    for (int i = 0; i < 50; i++) {
        // A positive draw between the replayed ones must not disturb them, which shows that it
        // does not advance lqSeed.
        LqRandomPosShort();
        ASSERT_EQ(LqRandomAnyShort(), a[i]) << i;
    }
    for (int i = 0; i < 1000; i++)
        ASSERT_LE(LqRandomPosShort(), 32767);
}

TEST(Maths, SquareRootIsFloorOfTheRealRoot)
{
    // The cases sit on and beside perfect squares: 46340 squared is 2147395600, just under
    // 0x7FFFFFFF, and 0xFFFE0001 is 65535 squared, the largest square that fits in 32 bits.
    const struct {
        u32 in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {17, 4},
                 {65535, 255}, {65536, 256}, {0x7FFFFFFF, 46340}, {0xFFFE0001u, 65535}, {0xFFFFFFFFu, 65535}};
    for (const auto &c : cases)
        EXPECT_EQ(LqSqrL(c.in), c.out) << c.in;
    for (u32 v = 1; v < 200000; v += 7) {
        u32 r = LqSqrL(v);
        ASSERT_TRUE((u64)r * r <= v && (u64)(r + 1) * (r + 1) > v) << v;
    }
    // Entry n is the floored root of 2^(n+1): entry 3 is the root of 16, which is 4. Entry 31
    // would be 65536, one too many for a u16, so it is checked apart as 65535.
    for (u32 n = 0; n < 31; n++)
        EXPECT_EQ(lqSqrTable[n], (u16)std::floor(std::sqrt(std::ldexp(1.0, (int)n + 1)))) << n;
    EXPECT_EQ(lqSqrTable[31], 65535);
}

TEST(Maths, ArcTanTableAndAngles)
{
    // A full circle is 2048 units, so the last entry, for slope 1, is 256. The small addend keeps
    // a result that should be whole from being floored one too low by rounding error.
    for (int i = 0; i <= 256; i++)
        ASSERT_EQ(lqArcTanFactors[i], (u16)std::floor(std::atan(i / 256.0) * 2048.0 / (2.0 * M_PI) + 1e-9)) << i;
    // Angle 0 points along negative y and angles grow towards positive x. For (100, 300) the ratio
    // is 100 * 256 / 300 = 85, and its table angle is taken back from 1024. (-1, -1000) gives 2048
    // rather than 0, so a result can be a full turn until it is masked.
    const struct {
        s32 x, y;
        u16 angle;
    } cases[] = {{0, 0, 0},    {1, 0, 512},   {0, 1, 1024},  {-1, 0, 1536}, {0, -1, 0},
                 {1, -1, 256}, {1, 1, 768},   {-1, 1, 1280}, {-1, -1, 1792}, {-1, -1000, 2048},
                 {1000, -1, 512}, {100, 300, (u16)(1024 - lqArcTanFactors[85])}};
    for (const auto &c : cases)
        EXPECT_EQ(LqArcTanAngle(c.x, c.y), c.angle) << c.x << "," << c.y;
    // Against the real angle, within a unit or two, around the circle.
    for (int deg = 0; deg < 360; deg += 3) {
        double rad = deg * M_PI / 180.0;
        s32 x = (s32)std::lround(std::sin(rad) * 100000);
        s32 y = (s32)std::lround(-std::cos(rad) * 100000);
        int want = (int)std::lround(deg * 2048.0 / 360.0) & LQ_ANGLE_MASK;
        int got = LqArcTanAngle(x, y) & LQ_ANGLE_MASK;
        int diff = std::abs(want - got);
        // The difference is taken the short way round: 2047 against 0 counts as 1.
        EXPECT_LE(std::min(diff, 2048 - diff), 2) << deg;
    }
}

TEST(Maths, BitsAndFlags)
{
    u32 idx = 99;
    EXPECT_EQ(_BitScanReverse(&idx, 0x00010010u), 1);
    EXPECT_EQ(idx, 16u);
    EXPECT_EQ(_BitScanReverse(&idx, 0), 0);
    EXPECT_EQ(number_of_set_bits(0), 0u);
    EXPECT_EQ(number_of_set_bits(0xFFFFFFFFu), 32u);
    EXPECT_EQ(number_of_set_bits(0x80000001u), 2u);
    EXPECT_EQ(bw_rotl32(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(bw_rotr32(0x80000001u, 1), 0xC0000000u);
    // Counts work modulo 32: 32 leaves the value alone and 36 rotates by 4.
    EXPECT_EQ(bw_rotl32(0x12345678u, 32), 0x12345678u);
    EXPECT_EQ(bw_rotr32(0x12345678u, 36), 0x81234567u);
    u8 b = 0x0F;
    set_flag_byte(&b, 0x30, 1);
    EXPECT_EQ(b, 0x3F);
    set_flag_byte(&b, 0x03, 0);
    EXPECT_EQ(b, 0x3C);
    toggle_flag_byte(&b, 0xFF);
    EXPECT_EQ(b, 0xC3);
    u16 w = 0;
    set_flag_word(&w, 0x8001, 1);
    EXPECT_EQ(w, 0x8001);
    u32 d = 0xFFFFFFFFu;
    set_flag_dword(&d, 0x80000000u, 0);
    toggle_flag_dword(&d, 1);
    EXPECT_EQ(d, 0x7FFFFFFEu);
}

TEST(Maths, BoundedStrings)
{
    char buf[8];
    memset(buf, 'x', sizeof(buf));
    // The size includes the terminator: 4 leaves room for three characters, and nothing beyond is
    // written. With size 0 not even a terminator is written.
    LqStringCopy(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    memset(buf, 'x', sizeof(buf));
    LqStringCopy(buf, "abcdef", 0);
    EXPECT_EQ(buf[0], 'x');
    strcpy(buf, "ab");
    // The size is that of the whole buffer, not the room left: two characters held, five added and
    // the terminator make 8.
    LqStringConcat(buf, "cdefghij", sizeof(buf));
    EXPECT_STREQ(buf, "abcdefg");
    char up[] = "MiXeD 1";
    EXPECT_STREQ(LqStringToLower(up), "mixed 1");
    EXPECT_STREQ(LqStringToUpper(up), "MIXED 1");
    LqStringToLowerCopy(buf, "HELLOWORLD", 6);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(LqStringLength(nullptr), 0u);
    EXPECT_EQ(LqStringLength("four"), 4u);
}

// The upper bounds only catch a sleep of the wrong order (seconds for
// milliseconds): a loaded machine may wake the process late by tens of
// milliseconds.
TEST(Time, SleepUntilWaitsWithoutOvershootingMuch)
{
    s64 start = LqTimerClock();
    EXPECT_EQ(LqSleepUntil(start - 100), 1);
    EXPECT_LT(LqTimerClock() - start, 1000);
    s64 t0 = LqTimerClock();
    EXPECT_EQ(LqSleepUntil(t0 + 25), 1);
    s64 t1 = LqTimerClock();
    EXPECT_GE(t1, t0 + 25);
    EXPECT_LT(t1, t0 + 25 + 1000);
    // The clock never runs backwards.
    s64 last = LqTimerClock();
    for (int i = 0; i < 1000; i++) {
        s64 now = LqTimerClock();
        // Equal readings are allowed because many calls can fall within one tick of the clock.
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Time, DateAndTimeDecodeLocalTime)
{
    struct tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 13;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    // With -1 mktime works out daylight saving itself, so the test does not depend on the
    // machine's time zone.
    when.tm_isdst = -1;
    time_t t = mktime(&when);
    TqDate date;
    TqTime time;
    EXPECT_EQ(LqDateTimeDecode(t, &date, &time), 1);
    EXPECT_EQ(date.Day, 13);
    EXPECT_EQ(date.Month, 12);
    EXPECT_EQ(date.Year, 2026);
    EXPECT_EQ(date.DayOfWeek, 0);  // a Sunday
    EXPECT_EQ(time.Hour, 14);
    EXPECT_EQ(time.Minute, 5);
    EXPECT_EQ(time.Second, 9);
    EXPECT_EQ(time.Hundredths, 0);
    TqDate today;
    EXPECT_EQ(LqDate(&today), 1);
    EXPECT_GE(today.Year, 2024);
}
