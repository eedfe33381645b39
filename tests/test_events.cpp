// Base library start-up and the event pump with its idle handlers.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core_test_env.h"
#include "lqtime.h"
#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "window_test_env.h"

namespace {

// Slot n counts the runs of idle handler n. The counters outlive a test, so SetUp zeroes them.
// pumping_idle also counts in slot 1.
s32 idle_calls[4];
s32 idle0() { idle_calls[0]++; return 1; }
s32 idle1() { idle_calls[1]++; return 1; }
s32 idle2() { idle_calls[2]++; return 1; }
s32 idle3() { idle_calls[3]++; return 1; }

s32 key_hook_calls;
// Custom keyboard hook, put in by SetUp. It counts the key events that get through to it, which
// shows how many events a pump handled.
s32 count_keys(u32, u8)
{
    key_hook_calls++;
    return 1;
}

void push_key(SDL_Keycode sym, u32 type = SDL_KEYDOWN)
{
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.key.keysym.sym = sym;
    // An ASSERT in a helper leaves only the helper, so the test runs on after a failed push.
    // SDL_PushEvent returns 1 for a queued event, 0 for a filtered one and a negative value on
    // error.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void push_simple(u32 type)
{
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

class EventsTest : public ::testing::Test {
protected:
    CoreTempDir dir;
    CoreScopedLog log{dir};
    void SetUp() override
    {
        window_test_reset();
        for (s32 &c : idle_calls)
            c = 0;
        key_hook_calls = 0;
        LqIKeyboardOpen();
        LqKeyboardCustomHandler(count_keys);
    }
    void TearDown() override
    {
        LqKeyboardCustomHandler(nullptr);
        // The quit flag is sticky, so a quit left set here would make the pumps of the next test
        // return 0.
        lqUserQuit = 0;
    }
};

TEST_F(EventsTest, StartUpRegistersStandardModesOnce)
{
    EXPECT_EQ(lqLibInitialised, 1);
    LqRegisterVideoModeString("640 x 480 w 8");
    // The row count is taken after the first start-up has registered the standard modes. It must
    // be the same after the reset and second start-up, or the modes were added twice.
    s32 rows = lqScreenModeInfoNum;
    EXPECT_EQ(LqBaseReset(), 1);
    EXPECT_EQ(lqLibInitialised, 0);
    EXPECT_EQ(LqBaseInitialise(), 1);
    EXPECT_EQ(lqScreenModeInfoNum, rows);
    EXPECT_EQ(lqAppActive, 1);
    EXPECT_EQ(lqDisplay.MoveRatioX, 256);
    EXPECT_EQ(lqDisplay.MoveRatioY, 256);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(EventsTest, AtMost256EventsPerPump)
{
    ASSERT_EQ(LqRegisterIdleHandler(idle0), 1);
    // 300 events are more than one pump takes: the first handles 256 and the second the remaining
    // 44. The idle handler runs once a pump, not once an event.
    for (int i = 0; i < 300; i++)
        push_key(SDLK_a);
    EXPECT_EQ(LqWindowsControl(), 1);
    EXPECT_EQ(key_hook_calls, 256);
    EXPECT_EQ(idle_calls[0], 1);
    EXPECT_EQ(LqWindowsControl(), 1);
    EXPECT_EQ(key_hook_calls, 300);
    EXPECT_EQ(idle_calls[0], 2);
}

TEST_F(EventsTest, SleepingPumpsEventsWhileItWaits)
{
    ASSERT_EQ(LqRegisterIdleHandler(idle0), 1);
    push_key(SDLK_a);
    // 100 ms ahead: pumps in 10 ms steps until 20 ms are left.
    EXPECT_EQ(LqSleepUntil(LqTimerClock() + 100), 1);
    EXPECT_EQ(key_hook_calls, 1);
    // (100 - 20) / 10 gives at most 8 pumps. The lower bound is loose because a sleep may last
    // longer than the 10 ms asked for.
    EXPECT_GE(idle_calls[0], 2);
    EXPECT_LE(idle_calls[0], 8);
    // 25 ms ahead: one pump, then the rest is slept.
    idle_calls[0] = 0;
    EXPECT_EQ(LqSleepUntil(LqTimerClock() + 25), 1);
    EXPECT_EQ(idle_calls[0], 1);
    // A time already past: no pump.
    idle_calls[0] = 0;
    EXPECT_EQ(LqSleepUntil(LqTimerClock() - 5), 1);
    EXPECT_EQ(idle_calls[0], 0);
}

TEST_F(EventsTest, QuitIsStickyAndEndsTheBatch)
{
    ASSERT_EQ(LqRegisterIdleHandler(idle0), 1);
    push_key(SDLK_a);
    push_simple(SDL_QUIT);
    // This key stands behind the quit in the queue and still reaches the hook.
    push_key(SDLK_b);
    EXPECT_EQ(LqWindowsControl(), 0);
    EXPECT_EQ(key_hook_calls, 2);   // the whole batch is handled
    EXPECT_EQ(idle_calls[0], 1);
    EXPECT_EQ(lqUserQuit, 1);
    // The queue is empty now; the 0 comes from lqUserQuit, which no pump clears.
    EXPECT_EQ(LqWindowsControl(), 0);
    EXPECT_EQ(LqDoMultitasking(), 0);
}

TEST_F(EventsTest, IdleHandlerSlots)
{
    EXPECT_EQ(LqRegisterIdleHandler(idle0), 1);
    EXPECT_EQ(LqRegisterIdleHandler(idle1), 1);
    EXPECT_EQ(LqRegisterIdleHandler(idle2), 1);
    EXPECT_EQ(LqRegisterIdleHandler(idle2), 1);   // twice fills two slots
    // All four slots are taken, so a further handler is refused and slot 3 keeps idle2.
    EXPECT_EQ(LqRegisterIdleHandler(idle3), -1);
    EXPECT_EQ(lqIdleHandlers[3], idle2);
    LqWindowsControl();
    EXPECT_EQ(idle_calls[0], 1);
    EXPECT_EQ(idle_calls[1], 1);
    EXPECT_EQ(idle_calls[2], 2);
    EXPECT_EQ(idle_calls[3], 0);
    // After a reset no handler runs until one is registered again.
    LqBaseReset();
    LqWindowsControl();
    EXPECT_EQ(idle_calls[0], 1);
    EXPECT_EQ(LqRegisterIdleHandler(idle3), 1);
    LqWindowsControl();
    EXPECT_EQ(idle_calls[3], 1);
    EXPECT_EQ(idle_calls[0], 1);
    LqBaseInitialise();
}

TEST_F(EventsTest, HandlersAfterAnEmptySlotDoNotRun)
{
    // The slots are written by hand to get a gap. The walk stops at the first null slot, so idle2
    // in slot 2 is not reached.
    lqIdleHandlers[0] = idle0;
    lqIdleHandlers[1] = nullptr;
    lqIdleHandlers[2] = idle2;
    LqWindowsControl();
    EXPECT_EQ(idle_calls[0], 1);
    EXPECT_EQ(idle_calls[2], 0);
}

// It counts before it pumps, so a nested run of the idle handlers would show as a count above 1.
s32 pumping_idle()
{
    idle_calls[1]++;
    return LqWindowsControl();
}

TEST_F(EventsTest, IdleHandlerThatPumpsDoesNotRecurse)
{
    ASSERT_EQ(LqRegisterIdleHandler(pumping_idle), 1);
    push_key(SDLK_a);
    LqWindowsControl();
    EXPECT_EQ(idle_calls[1], 1);
    EXPECT_EQ(key_hook_calls, 1);
}

TEST_F(EventsTest, FocusChangeKeepsKeyState)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, window_test_palette().data()), 1);
    // Opening a window can queue events of its own, and a focus event among them would disturb the
    // states checked below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_key(SDLK_w);
    LqWindowsControl();
    ASSERT_EQ(lqKeyOn[KC_W], 1);
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ev.window.windowID = SDL_GetWindowID(lqWindow);
    SDL_PushEvent(&ev);
    LqWindowsControl();
    EXPECT_EQ(lqAppActive, 0);
    EXPECT_EQ(lqKeyOn[KC_W], 1);
    ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // SDL copies the event into its queue, so the same struct can be changed and pushed again.
    SDL_PushEvent(&ev);
    LqWindowsControl();
    EXPECT_EQ(lqAppActive, 1);
    EXPECT_EQ(lqKeyOn[KC_W], 1);
    EXPECT_NE(lqScreenSurface, nullptr);
    LqScreenReset();
}

TEST_F(EventsTest, DispatchByEventType)
{
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_USEREVENT;
    EXPECT_EQ(LqI_ProcessEvent(&ev), 0);
    ev.type = SDL_SYSWMEVENT;
    EXPECT_EQ(LqI_ProcessEvent(&ev), 0);
    ev.type = SDL_KEYUP;
    ev.key.keysym.sym = SDLK_PRINTSCREEN;
    // The results tell the routes apart: 0 for a type not handled here, -1 for a key without a
    // mapping, 1 for a handled key. The unmapped key does not reach the hook, so its count ends at
    // 1.
    EXPECT_EQ(LqI_ProcessEvent(&ev), -1);   // reached the keyboard, unmapped
    ev.key.keysym.sym = SDLK_x;
    EXPECT_EQ(LqI_ProcessEvent(&ev), 1);
    EXPECT_EQ(key_hook_calls, 1);
    ev.type = SDL_JOYBUTTONDOWN;
    EXPECT_EQ(LqI_ProcessEvent(&ev), 0);
}

TEST_F(EventsTest, MouseEventsReachThePointerState)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, window_test_palette().data()), 1);
    lqMouseAutoReset = 0;
    ASSERT_EQ(LqMouseSetup(nullptr, 256, 256), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // No press latched yet: the game reads and clears the latch.
    lqDisplay.LeftHeld = lqDisplay.LeftPressed = lqDisplay.LeftReleased = 0;
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 40;
    ev.button.y = 30;
    SDL_PushEvent(&ev);
    LqWindowsControl();
    EXPECT_EQ(lqDisplay.LeftHeld, 1);
    EXPECT_EQ(lqDisplay.LeftPressed, 1);
    EXPECT_EQ(lqDisplay.MouseX, 40);
    EXPECT_EQ(lqDisplay.MouseY, 30);
    LqMouseSuspend();
    LqScreenReset();
}

} // namespace
