// Local date and time, the millisecond clock and sleeping until a clock time.
#pragma once
#include "lqtypes.h"

// Local time of day; Hundredths is always 0.
struct TqTime {
    u8 Hour;
    u8 Minute;
    u8 Second;
    u8 Hundredths;
};

// Local date; Year has all its digits, DayOfWeek 0 is Sunday.
struct TqDate {
    u8 Day;
    u8 Month;
    u16 Year;
    u8 DayOfWeek;
};

KV_RECORD_SIZE(TqTime, 4);
KV_RECORD_SIZE(TqDate, 6);
KV_RECORD_OFFSET(TqDate, Year, 2);
KV_RECORD_OFFSET(TqDate, DayOfWeek, 4);

int LqTime(TqTime *curr_time);
int LqDate(TqDate *curr_date);
int LqDateTime(TqDate *curr_date, TqTime *curr_time);
// Decodes a calendar time (seconds since the epoch) into local date and time;
// either record may be null.
int LqDateTimeDecode(s64 calendar_time, TqDate *curr_date, TqTime *curr_time);
// Calendar time in seconds.
s64 LqTimeSec(void);

// Milliseconds since the program started, from a monotonic clock.
s64 LqTimerClock(void);
// Returns once LqTimerClock has reached the given time, pumping window events
// while the wait is long; 1.
int LqSleepUntil(s64 clock_time);
// Sleeps the given number of milliseconds when it is above 0.
void LqI_SleepShort(s64 milliseconds);
