// Local date and time, the millisecond clock and sleeping until a clock time.
#include "lqtime.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "lqbase.h"

namespace {
// Clock origin, taken when the library is loaded.
const std::chrono::steady_clock::time_point lqi_clock_start = std::chrono::steady_clock::now();
}

int LqDateTimeDecode(s64 calendar_time, TqDate *curr_date, TqTime *curr_time)
{
    time_t t = (time_t)calendar_time;
    struct tm ltm {};
    if (localtime_r(&t, &ltm) == nullptr) {
        // Out of the runtime's range: report the epoch rather than garbage.
        t = 0;
        localtime_r(&t, &ltm);
    }
    if (curr_date != nullptr) {
        curr_date->Day = (u8)ltm.tm_mday;
        curr_date->Month = (u8)(ltm.tm_mon + 1);
        curr_date->Year = (u16)(ltm.tm_year + 1900);
        curr_date->DayOfWeek = (u8)ltm.tm_wday;
    }
    if (curr_time != nullptr) {
        curr_time->Hour = (u8)ltm.tm_hour;
        curr_time->Minute = (u8)ltm.tm_min;
        curr_time->Second = (u8)ltm.tm_sec;
        curr_time->Hundredths = 0;
    }
    return 1;
}

s64 LqTimeSec(void)
{
    return (s64)time(nullptr);
}

int LqTime(TqTime *curr_time)
{
    return LqDateTimeDecode(LqTimeSec(), nullptr, curr_time);
}

int LqDate(TqDate *curr_date)
{
    return LqDateTimeDecode(LqTimeSec(), curr_date, nullptr);
}

int LqDateTime(TqDate *curr_date, TqTime *curr_time)
{
    return LqDateTimeDecode(LqTimeSec(), curr_date, curr_time);
}

s64 LqTimerClock(void)
{
    auto elapsed = std::chrono::steady_clock::now() - lqi_clock_start;
    return (s64)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void LqI_SleepShort(s64 milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int LqSleepUntil(s64 clock_time)
{
    s64 now = LqTimerClock();
    // Long waits keep the window responsive in 10 ms steps.
    while (clock_time - now > 20) {
        LqDoMultitasking();
        now = LqTimerClock();
    }
    if (clock_time > now)
        LqI_SleepShort(clock_time - now);
    return 1;
}
