// The sound interface's start-up, preferences, driver slots, .INI files and
// software timers, over the recording OpenAL stand-in and a hand-moved clock.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ail.h"
#include "fake_al.h"
#include "msssys.h"

namespace {

// Indexed by timer handle, since running_timer gives each timer its own handle as user value. It
// is shared by the tests, so SetUp clears it.
int calls[AIL_TIMERS_COUNT];
// The timer that count_and_stop stops. It must hold the right handle before the service first runs
// that callback; running_timer returns before any service, so assigning its result is early
// enough.
HTIMER stop_self_timer = -1;

// The user pointer carries a small integer, the timer's handle, and is never dereferenced.
void count_call(void *user) { calls[(intptr_t)user]++; }

void count_and_stop(void *user)
{
    calls[(intptr_t)user]++;
    AIL_stop_timer(stop_self_timer);
}

class AilSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_al_install();
        AIL_ms_count();  // the count starts here, at 0
        memset(calls, 0, sizeof(calls));
        ASSERT_EQ(AIL_startup(), 1);
    }
    void TearDown() override { AIL_shutdown(); }

    // A running timer of the given period, counting into calls[its handle].
    HTIMER running_timer(u32 period_us, AILTIMERCB cb = count_call)
    {
        HTIMER t = AIL_register_timer(cb);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function returning a handle.
        EXPECT_NE(t, -1);
        // The user value goes in before the start, so that the first call already counts in the
        // right slot.
        AIL_set_timer_user(t, (void *)(intptr_t)t);
        AIL_set_timer_period(t, period_us);
        AIL_start_timer(t);
        return t;
    }
    void advance_ms(int ms) { fake_clock_us += (int64_t)ms * 1000; }
    // A first service that sets the credit's starting point; no timer is due
    // yet when it runs.
    void service_baseline()
    {
        advance_ms(1);
        AIL_API_timer();
        // The first service credits one whole shortest period, so a timer of that period has just
        // been called once. Clearing the counts lets a test count from zero.
        memset(calls, 0, sizeof(calls));
    }
};

TEST_F(AilSystem, StartupSetsThePreferenceDefaults)
{
    const s32 defaults[AIL_PREFERENCES_COUNT] = {200, 1, 32768, 100, 16, 100, 655, 0, 0, 1,
                                                 0, 120, 8, 127, 1, 0, 2, 1, 1};
    for (u32 i = 0; i < AIL_PREFERENCES_COUNT; i++)
        EXPECT_EQ(AIL_preference[i], defaults[i]) << "preference " << i;
    // Setting a preference returns the value it replaces: 16 here, then 4 when the default is put
    // back.
    EXPECT_EQ(AIL_set_preference(DIG_MIXER_CHANNELS, 4), 16);
    EXPECT_EQ(AIL_set_preference(DIG_MIXER_CHANNELS, 16), 4);
    EXPECT_STREQ(AIL_API_last_error(), "");
}

// The context asks for the device's output limiter, whatever its settings say.
TEST_F(AilSystem, StartupAsksForTheOutputLimiter)
{
    const std::vector<ALCint> want = {0x199A /* ALC_OUTPUT_LIMITER_SOFT */, ALC_TRUE};
    // The whole list is compared, so one more attribute asked of the context would fail here too.
    EXPECT_EQ(fake_al.ContextAttributes, want);
}

TEST_F(AilSystem, StartupWithoutADeviceGivesZeroAndItsText)
{
    // SetUp has already started the library with a working device, so it is shut down before the
    // failing start. TearDown then shuts down once more after a start that failed.
    AIL_shutdown();
    fake_al.DeviceOpens = false;
    EXPECT_EQ(AIL_startup(), 0);
    EXPECT_STREQ(AIL_API_last_error(), "alcOpenDevice: Failed to open default OpenAL device");
}

TEST_F(AilSystem, FirstServiceCreditsOneShortestPeriod)
{
    HTIMER fast = running_timer(5000);
    HTIMER slow = running_timer(10000);
    // The clock has not been moved by the test, yet 5000 us are credited: one full period for the
    // fast timer, half of one for the slow.
    AIL_API_timer();
    EXPECT_EQ(calls[fast], 1);
    EXPECT_EQ(calls[slow], 0);
}

struct TimerGapCase {
    const char *name;
    int gaps_ms[3];
    // Running totals since the baseline, not calls per service.
    int calls_after[3];
};

TEST_F(AilSystem, ServicesCreditTheTimePassedCappedAt100ms)
{
    // With a 5 ms period, the 2000 ms stall is capped to 100 ms, hence 100 / 5 = 20 calls. The 12
    // ms gap gives two calls and leaves 2 ms, so 3 ms more makes the third.
    const TimerGapCase cases[] = {
        {"two seconds' stall gives 100 ms of calls", {2000, 0, 0}, {20, 20, 20}},
        {"3 ms, then 3 ms more passes one period", {3, 3, 0}, {0, 1, 1}},
        {"5 ms steps give one call each", {5, 5, 5}, {1, 2, 3}},
        {"a 12 ms gap gives two calls and keeps 2 ms", {12, 3, 0}, {2, 3, 3}},
    };
    for (const TimerGapCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's timer, so that each case starts with a single timer and no
        // leftover credit of its own.
        AIL_release_all_timers();
        HTIMER t = running_timer(5000);
        service_baseline();
        for (int i = 0; i < 3; i++) {
            advance_ms(c.gaps_ms[i]);
            AIL_API_timer();
            EXPECT_EQ(calls[t], c.calls_after[i]) << "after service " << i + 1;
        }
    }
}

TEST_F(AilSystem, ANewShortestPeriodRestartsEveryTimersPhase)
{
    HTIMER a = running_timer(10000);
    HTIMER b = running_timer(10000);
    service_baseline();
    advance_ms(8);
    AIL_API_timer();
    // A longer period on b restarts only b.
    AIL_set_timer_period(b, 20000);
    // Timer a now has 8 + 4 = 12 ms: one call and 2000 us over. Timer b lost its 8 ms when its
    // period changed, so it holds 4000 us of 20000.
    advance_ms(4);
    AIL_API_timer();
    EXPECT_EQ(calls[a], 1);
    EXPECT_EQ(calls[b], 0);
    EXPECT_EQ(timer_cb_elapsed_times[a], 2000);
    EXPECT_EQ(timer_cb_elapsed_times[b], 4000);
    // A new shortest period on b restarts both.
    AIL_set_timer_period(b, 5000);
    EXPECT_EQ(AIL_PIT_period, 5000u);
    EXPECT_EQ(timer_cb_elapsed_times[a], 0);
    // In whole numbers, 50000000 / 8380 gives 5966.
    EXPECT_EQ(AIL_interrupt_divisor(), 5000u * 10000u / 8380u);
}

TEST_F(AilSystem, ACallbackStoppingItsTimerEndsTheBurst)
{
    stop_self_timer = running_timer(5000, count_and_stop);
    service_baseline();  // its one call stops the timer
    AIL_start_timer(stop_self_timer);
    // Ten calls fall due in 50 ms. The first stops the timer, and the other nine stay in
    // timer_trigger instead of being lost.
    advance_ms(50);
    AIL_API_timer();
    EXPECT_EQ(calls[stop_self_timer], 1);
    EXPECT_EQ(timer_trigger[stop_self_timer], 9);
    // Started again, the calls still due come first, one per service here.
    AIL_start_timer(stop_self_timer);
    // No time has passed since the last service, so this call can come only from the nine kept
    // back.
    AIL_API_timer();
    EXPECT_EQ(calls[stop_self_timer], 2);
    EXPECT_EQ(timer_trigger[stop_self_timer], 8);
}

TEST_F(AilSystem, WhileLockedServicesCallNothing)
{
    HTIMER t = running_timer(5000);
    service_baseline();
    AIL_lock();
    advance_ms(30);
    AIL_API_timer();
    EXPECT_EQ(calls[t], 0);
    AIL_unlock();
    // The locked 30 ms and these 30 ms make 60 ms, under the 100 ms cap: 60 / 5 = 12 calls.
    advance_ms(30);
    AIL_API_timer();
    // The gap since the last service that ran is credited whole.
    EXPECT_EQ(calls[t], 12);
}

TEST_F(AilSystem, SixteenTimersAtMost)
{
    for (int i = 0; i < AIL_TIMERS_COUNT; i++)
        EXPECT_EQ(AIL_register_timer(count_call), i);
    EXPECT_EQ(AIL_register_timer(count_call), -1);
    // Freeing a handle in the middle shows that the next registration takes the free slot again.
    AIL_release_timer_handle(6);
    EXPECT_EQ(AIL_register_timer(count_call), 6);
    // Handles outside 0..15 but -1 are ignored.
    EXPECT_EQ(AIL_set_timer_user(16, (void *)1), nullptr);
    // Nothing is checked after these two calls; they need only return without harm.
    AIL_start_timer(-1);
    AIL_set_timer_frequency(99, 100);
}

// A running timer whose period is 0, or whose frequency was given as a
// negative number (its period truncates to 0), must not stall the service.
TEST_F(AilSystem, ATimerWithoutAPeriodIsNeverDue)
{
    // The values are cast to u32 below. As a period, -5000 becomes 4294962296 us, over an hour, so
    // 20 ms never reach it. As a frequency, -200 becomes so large that the period truncates to 0.
    const struct {
        const char *name;
        bool by_frequency;
        s32 value;
    } cases[] = {
        {"period 0", false, 0},
        {"negative frequency", true, -200},
        {"period negative as signed", false, -5000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AIL_release_all_timers();
        HTIMER t = running_timer(5000);
        HTIMER broken = AIL_register_timer(count_call);
        AIL_set_timer_user(broken, (void *)(intptr_t)broken);
        if (c.by_frequency)
            AIL_set_timer_frequency(broken, (u32)c.value);
        else
            AIL_set_timer_period(broken, (u32)c.value);
        // The baseline runs before the broken timer starts, so its first credit goes to t alone.
        // The 20 ms after it give t its four calls.
        service_baseline();
        AIL_start_timer(broken);
        advance_ms(20);
        // The service runs in a child process, where alarm kills it after two seconds if it loops
        // for ever. Counts changed there do not reach the parent, so the child checks them itself
        // and answers through its exit code.
        EXPECT_EXIT(
            {
                alarm(2);
                AIL_API_timer();
                _exit(calls[broken] == 0 && calls[t] == 4 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(AilSystem, DelayWaitsSixteenMillisecondsATickOutsideTheService)
{
    // The clock must advance by itself here, or the wait would never see its end.
    fake_clock_step_us = 100;
    u32 before = AIL_ms_count();
    AIL_delay(10);
    u32 waited = AIL_ms_count() - before;
    EXPECT_GE(waited, 160u);
    EXPECT_LE(waited, 161u);
    // Inside a timer callback it returns at once.
    static u32 inside_wait;
    // The callback is a plain function pointer, so its lambda cannot capture; a static local can
    // be used without capturing.
    inside_wait = 0;
    HTIMER t = AIL_register_timer([](void *) {
        u32 b = AIL_ms_count();
        AIL_delay(10);
        inside_wait = AIL_ms_count() - b;
    });
    AIL_set_timer_period(t, 1000);
    AIL_start_timer(t);
    AIL_API_timer();
    EXPECT_LE(inside_wait, 1u);
}

// On the wall clock the wait is slept: it lasts its 160 ms, but the
// processor is left to others meanwhile.
TEST_F(AilSystem, DelayOnTheWallClockSleepsItsWait)
{
    AIL_set_ms_clock(nullptr);
    struct timespec cpu0, cpu1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    u32 before = AIL_ms_count();
    AIL_delay(10);
    u32 waited = AIL_ms_count() - before;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    // The nanosecond difference may be negative across a second's boundary, and the sum still
    // holds: from 1.9 s to 2.1 s is 1000000 - 800000 = 200000 us.
    const s64 cpu_us = (s64)(cpu1.tv_sec - cpu0.tv_sec) * 1000000 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1000;
    EXPECT_GE(waited, 160u);
    // 40 ms is a quarter of the wait. The elapsed time has no upper bound, as a sleep may overrun
    // on a busy machine.
    EXPECT_LT(cpu_us, 40000) << "the wait spun the processor";
}

TEST_F(AilSystem, ImagesOfAnUnknownTypeAreRefused)
{
    u8 image[AIL_DRV_IMAGE_SIZE] = {};
    // Eight bytes: the seven letters and their terminating zero.
    memcpy(image, "AIL3XYZ", 8);
    EXPECT_EQ(AIL_install_driver(image, sizeof(image)), nullptr);
    EXPECT_STREQ(AIL_API_last_error(), "Invalid driver type.");
    for (int i = 0; i < AIL_DRIVERS_COUNT; i++)
        EXPECT_EQ(AIL_driver[i], nullptr);
    // The tag is compared case-blind; a driver takes the lowest free slot.
    memcpy(image, "ail3dig", 8);
    AilDriver *d = AIL_install_driver(image, sizeof(image));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Type, AIL_DRV_DIGITAL);
    EXPECT_EQ(AIL_driver[0], d);
    EXPECT_EQ(d->Header[AIL_DRV_HDR_SLOT], 0);
    EXPECT_EQ(d->Selector, 1232u);
    EXPECT_EQ(d->ServiceTimer, -1);
    EXPECT_EQ(d->RealAddress & 0xFFFF, 0u);
    AIL_uninstall_driver(d);
    EXPECT_EQ(AIL_driver[0], nullptr);
}

TEST_F(AilSystem, SixteenDriverSlots)
{
    u8 image[AIL_DRV_IMAGE_SIZE] = {};
    memcpy(image, "AIL3MDI", 8);
    AilDriver *drivers[AIL_DRIVERS_COUNT];
    // Every install uses the same array, so the differing addresses checked below do not come from
    // the caller's buffer alone.
    for (int i = 0; i < AIL_DRIVERS_COUNT; i++)
        ASSERT_NE(drivers[i] = AIL_install_driver(image, sizeof(image)), nullptr);
    EXPECT_EQ(AIL_install_driver(image, sizeof(image)), nullptr);
    EXPECT_STREQ(AIL_API_last_error(), "Out of driver handles.");
    // Distinct images have distinct real-mode addresses.
    EXPECT_NE(drivers[0]->RealAddress, drivers[1]->RealAddress);
    // Shut-down uninstalls what is left.
}

TEST_F(AilSystem, DriverCallsAnswerAsTheDriversWould)
{
    u16 in[8] = {};
    u16 out[8] = {};
    EXPECT_EQ(AIL_call_driver(nullptr, DRV_DETECT_DEVICE, in, out), 1);
    EXPECT_EQ(AIL_call_driver(nullptr, MDI_INIT_INS_MGR, in, out), 0);
    EXPECT_EQ(out[0], 1);
    // out[0] still holds 1 from the call before, so the 0 expected below shows that this call
    // writes it.
    in[2] = 16;
    EXPECT_EQ(AIL_call_driver(nullptr, MDI_SOUNDFONT_SERVICE, in, out), 0);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(AIL_call_driver(nullptr, DRV_SHUTDOWN_DEVICE, in, out), 0);
    AilIoEnvironment *env = AIL_get_IO_environment(nullptr);
    EXPECT_EQ(env->IO, 0x220);
    EXPECT_EQ(env->IRQ, 7);
}

// Memory is never paged out: the four locking calls do nothing and give 0.
TEST_F(AilSystem, MemoryLocksDoNothing)
{
    u8 block[64];
    memset(block, 0x5A, sizeof(block));
    EXPECT_EQ(AIL_vmm_lock(block, sizeof(block)), 0);
    // The range calls are given the address of the last byte, not one past it.
    EXPECT_EQ(AIL_VMM_lock_range(block, block + sizeof(block) - 1), 0);
    EXPECT_EQ(AIL_VMM_unlock_range(block, block + sizeof(block) - 1), 0);
    EXPECT_EQ(AIL_vmm_unlock(block, sizeof(block)), 0);
    for (u8 b : block)
        EXPECT_EQ(b, 0x5A);
}

TEST(AilIni, DriverFilesAreReadIntoTheRecord)
{
    // "DRIVER " takes 7 of the 79 characters read at a time, leaving 72 of these 90 letters for
    // the name.
    const std::string long_name(90, 'a');
    const struct {
        const char *name;
        std::string text;
        s32 result;
        std::string driver;
        s16 io;
        s16 irq;
    } cases[] = {
        {"all keys", "; sound\nDRIVER  sb16.dig  \ndevice Blaster\nIO_ADDR 220\nIRQ 5\nDMA_8_bit 1\nDMA_16_bit 5\n",
         1, "sb16.dig", 0x220, 5},
        {"no device name", "DRIVER sb16.dig\nIRQ 5\n", 0, "sb16.dig", -1, 5},
        {"keys without values and comments are skipped", ";DRIVER x\nDRIVER\nDRIVER a.dig\nDEVICE d\n", 1, "a.dig",
         -1, -1},
        // Lines are read 79 characters at a time.
        {"a long line is cut", "DRIVER " + long_name + "\nDEVICE d\n", 1, std::string(72, 'a'), -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the stream, so the text is on disk before AIL_read_INI opens
            // the file.
            std::ofstream f("drv.ini");
            f << c.text;
        }
        // Left unset on purpose of the check: the -1 expected for absent keys has to be written by
        // the reader.
        AilIniRecord rec;
        AIL_set_error("");
        // A missing device name gives 0, though the keys that were found are still stored in the
        // record. IO_ADDR is read as hexadecimal: 220 gives 0x220.
        EXPECT_EQ(AIL_read_INI(&rec, "drv.ini"), c.result);
        EXPECT_EQ(std::string(rec.driver_name), c.driver);
        EXPECT_EQ(rec.IO.IO, c.io);
        EXPECT_EQ(rec.IO.IRQ, c.irq);
        EXPECT_STREQ(AIL_API_last_error(), c.result ? "" : "Corrupted .INI file.");
    }
    AilIniRecord rec;
    AIL_set_error("");
    // A missing file also gives 0 but leaves the error text empty, which tells it apart from a
    // corrupted one.
    EXPECT_EQ(AIL_read_INI(&rec, "missing.ini"), 0);
    EXPECT_STREQ(AIL_API_last_error(), "");
}

} // namespace
