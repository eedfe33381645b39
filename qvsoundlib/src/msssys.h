// Sound interface start-up and shut-down, preferences, the error text, driver
// slots and images, the emulated driver call, the .INI reader, the allocator
// hooks, the sixteen software timers with their service, and the lock.
#pragma once
#include "ail.h"

extern s32 AIL_preference[AIL_PREFERENCES_COUNT];
extern char AIL_error[AIL_ERROR_TEXT_LEN];
extern AilDriver *AIL_driver[AIL_DRIVERS_COUNT];
extern AilIoEnvironment AIL_last_IO_attempt;

extern AILTIMERCB timer_callback[AIL_TIMERS_COUNT];
extern s32 timer_status[AIL_TIMERS_COUNT];  // 0 free, 1 registered, 2 running
extern s32 timer_cb_elapsed_times[AIL_TIMERS_COUNT];
extern u32 timer_cb_periods[AIL_TIMERS_COUNT];
extern s32 timer_trigger[AIL_TIMERS_COUNT];
extern void *timer_user[AIL_TIMERS_COUNT];
extern u32 AIL_PIT_period;
extern u32 AIL_PIT_divisor;
extern s32 AIL_lock_count;
extern s32 AIL_bkgnd_flag;
extern u32 lastapitimerms;
extern s32 AIL_ISR_IRQ;

enum AilTimerStatus : s32 {
    AIL_TIMER_FREE = 0,
    AIL_TIMER_REGISTERED = 1,
    AIL_TIMER_RUNNING = 2,
};

// The clock AIL_ms_count reads, in microseconds (default: the wall clock).
// Installing one restarts the count at 0.
typedef s64 (*AilClockFunc)(void);
void AIL_set_ms_clock(AilClockFunc clock);

s32 AIL2OAL_API_startup(void);
void AIL2OAL_API_shutdown(void);
s32 AIL2OAL_API_set_preference(u32 number, s32 value);
void AIL2OAL_API_set_error(const char *text);
// The error text, formatted.
void AIL_set_error_fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

AilDriver *AIL2OAL_API_install_driver(const u8 *image, u32 size);
void AIL2OAL_API_uninstall_driver(AilDriver *driver);
s32 AIL2OAL_API_call_driver(AilDriver *driver, s32 function, u16 *in, u16 *out);
AilIoEnvironment *AIL2OAL_API_get_IO_environment(AilDriver *driver);
void AIL2OAL_API_restore_USE16_ISR(s32 irq);
s32 AIL2OAL_API_read_INI(AilIniRecord *record, const char *name);
// Driver detection shared by the digital and XMIDI drivers: 1 with the IO
// environment found (copied into AIL_last_IO_attempt), 0 when none answered.
s32 AIL_detect_driver(AilDriver *driver, const AilIoEnvironment *environment);
// The in-memory image of a driver of the given type ("DIG" or "MDI"),
// allocated through the hook; null when it cannot be.
u8 *AIL_build_driver_image(const char *kind);
// The driver of that type installed from its built image (the image freed
// again); null, with the error text set, when it cannot be.
AilDriver *AIL_install_built_driver(const char *kind);

AILMEMALLOCCB AIL_MEM_use_malloc(AILMEMALLOCCB fn);
AILMEMFREECB AIL_MEM_use_free(AILMEMFREECB fn);
void *AIL_MEM_alloc_lock(u32 size);
s32 AIL_MEM_free_lock(void *pointer, u32 size);
s32 AIL_MEM_alloc_DOS(u32 paragraphs, void **pointer, u32 *real_address, u32 *selector);
void AIL_MEM_free_DOS(void *pointer);
// Memory is never paged out here: locking it, by size or by range, does
// nothing and gives 0.
s32 AIL_vmm_lock(void *pointer, u32 size);
s32 AIL_vmm_unlock(void *pointer, u32 size);
s32 AIL_VMM_lock_range(void *first, void *last);
s32 AIL_VMM_unlock_range(void *first, void *last);

HTIMER AIL2OAL_API_register_timer(AILTIMERCB callback);
void AIL2OAL_API_release_timer_handle(HTIMER timer);
void *AIL2OAL_API_set_timer_user(HTIMER timer, void *value);
void AIL2OAL_API_set_timer_frequency(HTIMER timer, u32 hertz);
void AIL2OAL_API_set_timer_period(HTIMER timer, u32 microseconds);
void AIL2OAL_API_start_timer(HTIMER timer);
void AIL2OAL_API_start_all_timers(void);
void AIL2OAL_API_stop_timer(HTIMER timer);
void AIL2OAL_API_release_all_timers(void);
u32 AIL2OAL_API_interrupt_divisor(void);
s32 AIL2OAL_API_background(void);
void AIL2OAL_API_delay(s32 ticks);
// The timer service, run from the sound library's idle handler.
void AIL_API_timer(void);
