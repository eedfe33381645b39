// Mouse events through the SDL queue into lqDisplay, and the pointer drawn
// around a presentation, under the dummy video driver.
#include <gtest/gtest.h>

#include "kv_log_env.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kv_process.h"
#include "lqbase.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "sdl_push.h"

namespace {


// A solid run-length sprite of one colour.
struct SolidSprite {
    std::vector<u8> data;
    TqSprite spr;
    SolidSprite(int w, int h, u8 colour)
    {
        for (int y = 0; y < h; y++) {
            data.push_back((u8)w);
            data.insert(data.end(), w, colour);
            data.push_back(0);
        }
        spr.Data = data.data();
        spr.Width = (u8)w;
        spr.Height = (u8)h;
    }
};

const int W = 320, H = 200;
u8 wscreen[W * H];

class Mouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(wscreen, 0, sizeof(wscreen));
        lqDisplay.WScreen = wscreen;
        u8 pal[768] = {};
        pal[7 * 3] = 63; // colour 7 is red
        // The low-resolution stretch: a 640 x 400 window over 320 x 200.
        LqScreenSetMinScreenSurfaceDimension(400);
        u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
        ASSERT_NE(mode, 0);
        ASSERT_EQ(LqScreenSetup(mode, W, H, pal), 1);
        ASSERT_EQ(lqScreenSurfaceDimensions[0], 640);
        lqMouseAutoReset = 0;
        MouseToScreen_mx = MouseToScreen_my = 0;
        ASSERT_EQ(LqMouseSetup(nullptr, 256, 256), 1);
        clear_latches();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        LqMouseSuspend();
        LqScreenReset();
    }
    static void clear_latches()
    {
        lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.MiddlePressed = 0;
        lqDisplay.LeftReleased = lqDisplay.RightReleased = lqDisplay.MiddleReleased = 0;
        lqDisplay.LeftHeld = lqDisplay.RightHeld = lqDisplay.MiddleHeld = 0;
        lqDisplay.WheelPosition = lqDisplay.WheelUpCount = lqDisplay.WheelDownCount = 0;
    }
    static void push_motion(int x, int y) { sdl_push::motion(x, y); }
    static void push_button(bool down, int button, int x, int y) { sdl_push::button(down, button, x, y); }
    static void push_wheel(int amount) { sdl_push::wheel(amount); }
    static void pump()
    {
        LqWindowsControl();
    }
    static int count_colour(u8 colour)
    {
        int n = 0;
        for (u8 p : wscreen)
            n += (p == colour);
        return n;
    }
};

TEST_F(Mouse, SetupCentresThePointer)
{
    EXPECT_EQ(lqMouseInstalled, 1);
    EXPECT_EQ(lqMouseOffline, 0);
    EXPECT_TRUE(LqMouseIsInstalled());
    EXPECT_EQ(lqDisplay.MouseWindowWidth, W);
    EXPECT_EQ(lqDisplay.MouseWindowHeight, H);
    EXPECT_EQ(lqDisplay.MouseX, W / 2);
    EXPECT_EQ(lqDisplay.MouseY, H / 2);
}

TEST_F(Mouse, WindowPositionMapsToWorkScreen)
{
    push_motion(639, 399);
    pump();
    EXPECT_EQ(lqDisplay.MouseX, 319);
    EXPECT_EQ(lqDisplay.MouseY, 199);
    push_motion(100, 51);
    pump();
    EXPECT_EQ(lqDisplay.MouseX, 50);
    EXPECT_EQ(lqDisplay.MouseY, 25);
}

TEST_F(Mouse, PressAndReleaseLatches)
{
    push_button(true, SDL_BUTTON_LEFT, 100, 50);
    pump();
    EXPECT_EQ(lqDisplay.LeftPressed, 1);
    EXPECT_EQ(lqDisplay.LeftHeld, 1);
    EXPECT_EQ(lqDisplay.MousePressX, 50);
    EXPECT_EQ(lqDisplay.MousePressY, 25);
    EXPECT_EQ(lqDisplay.MouseX, 50);

    // A second press before the game clears the latch keeps the first one.
    push_button(false, SDL_BUTTON_LEFT, 100, 50);
    push_button(true, SDL_BUTTON_LEFT, 300, 300);
    pump();
    EXPECT_EQ(lqDisplay.MousePressX, 50);
    EXPECT_EQ(lqDisplay.MousePressY, 25);
    EXPECT_EQ(lqDisplay.MouseX, 50);
    EXPECT_EQ(lqDisplay.LeftHeld, 1);
    EXPECT_EQ(lqDisplay.LeftReleased, 1);
    EXPECT_EQ(lqDisplay.MouseReleaseX, 50);

    // A release while the release latch is set changes nothing but Held.
    push_button(false, SDL_BUTTON_LEFT, 400, 200);
    pump();
    EXPECT_EQ(lqDisplay.LeftHeld, 0);
    EXPECT_EQ(lqDisplay.MouseReleaseX, 50);
    EXPECT_EQ(lqDisplay.MouseReleaseY, 25);
    EXPECT_EQ(lqDisplay.LeftPressed, 1); // a release never clears the press

    // Once cleared, a press latches again and clears the release latch.
    lqDisplay.LeftPressed = 0;
    push_button(true, SDL_BUTTON_LEFT, 20, 40);
    pump();
    EXPECT_EQ(lqDisplay.MousePressX, 10);
    EXPECT_EQ(lqDisplay.MousePressY, 20);
    EXPECT_EQ(lqDisplay.LeftReleased, 0);

    push_button(true, SDL_BUTTON_RIGHT, 60, 60);
    push_button(false, SDL_BUTTON_MIDDLE, 80, 80);
    pump();
    EXPECT_EQ(lqDisplay.RightPressed, 1);
    EXPECT_EQ(lqDisplay.RightHeld, 1);
    EXPECT_EQ(lqDisplay.MousePressX, 30);
    EXPECT_EQ(lqDisplay.MiddleReleased, 1);
    EXPECT_EQ(lqDisplay.MiddleHeld, 0);
    EXPECT_EQ(lqDisplay.MouseReleaseX, 40);
    EXPECT_EQ(lqDisplay.LeftPressed, 1);
}

TEST_F(Mouse, WheelCounts)
{
    for (int i = 0; i < 3; i++)
        push_wheel(1);
    pump();
    EXPECT_EQ(lqDisplay.WheelUpCount, 3);
    EXPECT_EQ((s16)lqDisplay.WheelPosition, -3);
    push_wheel(-4); // one step whatever the amount
    pump();
    EXPECT_EQ(lqDisplay.WheelUpCount, 0);
    EXPECT_EQ(lqDisplay.WheelDownCount, 1);
    EXPECT_EQ((s16)lqDisplay.WheelPosition, -2);
}

TEST_F(Mouse, SidewaysWheelStepIsNoStep)
{
    push_wheel(1);
    push_wheel(0);
    pump();
    EXPECT_EQ(lqDisplay.WheelUpCount, 1);
    EXPECT_EQ(lqDisplay.WheelDownCount, 0);
    EXPECT_EQ((s16)lqDisplay.WheelPosition, -1);
}

TEST_F(Mouse, OtherButtonsAndUninstalledMouseAreIgnored)
{
    size_t mark = log_mark();
    push_button(true, SDL_BUTTON_X1, 10, 10);
    pump();
    EXPECT_NE(log_since(mark).find("Warning: Vuvoz: MouseButtonActionsMapping: unidentified event, type 1025 button 4"),
        std::string::npos);
    EXPECT_EQ(lqDisplay.LeftPressed + lqDisplay.RightPressed + lqDisplay.MiddlePressed, 0);
    EXPECT_EQ(lqDisplay.MouseX, W / 2);

    ASSERT_EQ(LqMouseSuspend(), 1);
    EXPECT_EQ(lqMouseInstalled, 0);
    push_motion(10, 10);
    push_button(true, SDL_BUTTON_LEFT, 10, 10);
    pump();
    EXPECT_EQ(lqDisplay.MouseX, W / 2);
    EXPECT_EQ(lqDisplay.LeftPressed, 0);
    TqPoint p = {1, 1};
    EXPECT_EQ(mouseControl(LQ_MACT_MOVE, &p), 0);
    EXPECT_EQ(LqMouseSetPosition(5, 5), -1);
}

TEST_F(Mouse, PositionClampsToMouseWindow)
{
    ASSERT_EQ(LqMouseSetPosition(-10, 5000), 1);
    EXPECT_EQ(lqDisplay.MouseX, 0);
    EXPECT_EQ(lqDisplay.MouseY, H - 1);
    ASSERT_EQ(LqMouseSetWindow(10, 20, 100, 50), 1);
    ASSERT_EQ(LqMouseSetPosition(500, 0), 1);
    EXPECT_EQ(lqDisplay.MouseX, 109);
    EXPECT_EQ(lqDisplay.MouseY, 20);
}

TEST_F(Mouse, MoveRatioLimits)
{
    EXPECT_EQ(LqMouseChangeMoveRatio(0, 256), -1);
    EXPECT_EQ(LqMouseChangeMoveRatio(9000, 256), -1);
    EXPECT_EQ(LqMouseChangeMoveRatio(256, -8193), -1);
    EXPECT_EQ(lqDisplay.MoveRatioX, 256);
    EXPECT_EQ(lqDisplay.MoveRatioY, 256);
    EXPECT_EQ(LqMouseChangeMoveRatio(512, -8192), 1);
    EXPECT_EQ(lqDisplay.MoveRatioX, 512);
    EXPECT_EQ(lqDisplay.MoveRatioY, -8192);

    // The low-resolution ratio doubles each step away from the last raw position.
    ASSERT_EQ(LqMouseChangeMoveRatio(512, 512), 1);
    push_motion(100, 100); // from the raw (0, 0): 200 window pixels
    pump();
    EXPECT_EQ(lqDisplay.MouseX, 100);
    EXPECT_EQ(lqDisplay.MouseY, 100);
}

TEST_F(Mouse, RelativeModeRecentresNearTheEdge)
{
    lqMouseAutoReset = 1;
    MouseToScreen_mx = 100;
    MouseToScreen_my = 100;
    // From the pointer (160, 100), 10 and 4 raw pixels on; the window surface
    // is twice the work screen, so the result is halved.
    TqPoint p = {110, 104};
    ASSERT_TRUE(MouseToScreen(&p));
    EXPECT_EQ(p.x, 170 / 2);
    EXPECT_EQ(p.y, 104 / 2);
    EXPECT_EQ(MouseToScreen_mx, 110);
    EXPECT_EQ(MouseToScreen_my, 104);
    // Within 49 pixels of the right edge: the raw reference goes to the centre.
    p = {300, 104};
    ASSERT_TRUE(MouseToScreen(&p));
    EXPECT_EQ(MouseToScreen_mx, 160);
    EXPECT_EQ(MouseToScreen_my, 100);
    lqMouseAutoReset = 0;
}

TEST_F(Mouse, PointerSizeLimit)
{
    SolidSprite too_wide(65, 4, 7), largest(64, 64, 7);
    size_t mark = log_mark();
    EXPECT_EQ(LqMouseChangeSprite(&too_wide.spr), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: SetMousePointer: Mouse pointer too large"), std::string::npos);
    EXPECT_EQ(lqDisplay.MouseSprite, nullptr);
    EXPECT_EQ(LqMouseChangeSprite(&largest.spr), 1);
    EXPECT_EQ(lqDisplay.MouseSprite, &largest.spr);
    EXPECT_EQ(LqMouseChangeSprite(&too_wide.spr), -1);
    EXPECT_EQ(lqDisplay.MouseSprite, &largest.spr); // the old pointer stays
}

TEST_F(Mouse, PointerDrawnForPresentationOnly)
{
    SolidSprite arrow(4, 4, 7);
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    ASSERT_EQ(LqMouseSetPosition(100, 50), 1);
    // Hotspot (0, 0): the image starts one pixel right of and below the position.
    ASSERT_EQ(LqMouseOnBeginSwap(), 1);
    EXPECT_EQ(count_colour(7), 16);
    for (int y = 51; y < 55; y++)
        for (int x = 101; x < 105; x++)
            EXPECT_EQ(wscreen[y * W + x], 7) << x << "," << y;
    ASSERT_EQ(LqMouseOnEndSwap(), 1);
    EXPECT_EQ(count_colour(7), 0);

    // A whole presentation: the window shows the pointer (each pixel doubled),
    // the work screen is left as the game drew it.
    wscreen[10 * W + 10] = 3;
    ASSERT_EQ(LqScreenSwap(), 1);
    EXPECT_EQ(count_colour(7), 0);
    EXPECT_EQ(wscreen[10 * W + 10], 3);
    SDL_Surface *ws = lqScreenSurface;
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(SDL_LockSurface(ws), 0);
    auto window_pixel = [ws](int x, int y) {
        const u8 *p = (const u8 *)ws->pixels + y * ws->pitch + x * ws->format->BytesPerPixel;
        u32 v = 0;
        memcpy(&v, p, ws->format->BytesPerPixel);
        u8 r, g, b;
        SDL_GetRGB(v, ws->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    EXPECT_EQ(window_pixel(2 * 101, 2 * 51), 252 << 16);
    EXPECT_EQ(window_pixel(2 * 104 + 1, 2 * 54 + 1), 252 << 16);
    EXPECT_EQ(window_pixel(2 * 100, 2 * 50), 0);
    SDL_UnlockSurface(ws);
}

// The event pump presents several times a turn; the window is copied only
// when the work screen, the pointer or the palette changed, or a window event
// asked for the picture again.
s32 present_from_idle()
{
    LqScreenSwap();
    return 1;
}

TEST_F(Mouse, PresentationCopiesOnlyAChangedPicture)
{
    SolidSprite arrow(4, 4, 7);
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    ASSERT_EQ(LqMouseSetPosition(100, 50), 1);
    ASSERT_EQ(LqScreenSwap(), 1);
    u32 n = LqIScreenPresentCount();
    auto copies = [&n]() {
        u32 now = LqIScreenPresentCount();
        u32 d = now - n;
        n = now;
        return d;
    };
    // Pumps with the idle presentation: the same picture is not copied again.
    for (auto &h : lqIdleHandlers)
        h = nullptr;
    ASSERT_EQ(LqRegisterIdleHandler(present_from_idle), 1);
    for (int i = 0; i < 10; i++)
        pump();
    EXPECT_EQ(LqScreenSwap(), 1);
    EXPECT_EQ(copies(), 0u);

    wscreen[10 * W + 10] = 3;  // the game drew
    pump();
    pump();
    EXPECT_EQ(copies(), 1u);

    push_motion(300, 300);  // the pointer moved
    pump();
    pump();
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(lqDisplay.MouseX, 150);

    u8 pal[768] = {};
    pal[7 * 3 + 1] = 63;  // colour 7 turns green
    ASSERT_EQ(LqPaletteSet(pal), 1);
    pump();
    EXPECT_EQ(copies(), 1u);
    SDL_Surface *ws = lqScreenSurface;
    ASSERT_EQ(SDL_LockSurface(ws), 0);
    u32 v = 0;
    memcpy(&v, (const u8 *)ws->pixels + (2 * 151) * ws->pitch + (2 * 151) * ws->format->BytesPerPixel,
        ws->format->BytesPerPixel);
    SDL_UnlockSurface(ws);
    u8 r, g, b;
    SDL_GetRGB(v, ws->format, &r, &g, &b);
    EXPECT_EQ((r << 16) | (g << 8) | b, 252 << 8);

    SDL_Event ev = {};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);  // uncovered: show the picture again
    pump();
    pump();
    EXPECT_EQ(copies(), 1u);
    for (auto &h : lqIdleHandlers)
        h = nullptr;
}

TEST_F(Mouse, HotspotMovesTheImageNotTheWorkScreen)
{
    SolidSprite arrow(4, 4, 7), other(3, 3, 7);
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    ASSERT_EQ(LqMouseSetPosition(100, 50), 1);
    ASSERT_EQ(LqMouseChangeSpriteOffset(-2, -1), 1);
    EXPECT_EQ(count_colour(7), 0); // nothing drawn between presentations
    s32 ox = 0, oy = 0;
    LqMouseGetSpriteOffset(&ox, &oy);
    EXPECT_EQ(ox, -2);
    EXPECT_EQ(oy, -1);
    LqMouseOnBeginSwap();
    // Hotspot (2, 1): x starts at 100 + 1 - 1, y at 50 + 1 - 0.
    EXPECT_EQ(wscreen[51 * W + 100], 7);
    EXPECT_EQ(wscreen[51 * W + 99], 0);
    EXPECT_EQ(wscreen[54 * W + 103], 7);
    EXPECT_EQ(wscreen[50 * W + 100], 0);
    LqMouseOnEndSwap();
    EXPECT_EQ(count_colour(7), 0);

    // The same sprite again keeps the hotspot; another one resets it.
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    LqMouseGetSpriteOffset(&ox, &oy);
    EXPECT_EQ(ox, -2);
    ASSERT_EQ(LqMouseChangeSprite(&other.spr), 1);
    LqMouseGetSpriteOffset(&ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    // Offsets beyond the sprite are clipped.
    ASSERT_EQ(LqMouseChangeSpriteOffset(-50, 20), 1);
    LqMouseGetSpriteOffset(&ox, &oy);
    EXPECT_EQ(ox, -4);
    EXPECT_EQ(oy, 0);
}

TEST_F(Mouse, PointerAtTheEdgeIsClipped)
{
    SolidSprite arrow(4, 4, 7);
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    ASSERT_EQ(LqMouseSetPosition(317, 196), 1);
    LqMouseOnBeginSwap();
    // Only columns 318 and 319 and rows 197 to 199 fit.
    EXPECT_EQ(count_colour(7), 2 * 3);
    EXPECT_EQ(wscreen[197 * W + 318], 7);
    EXPECT_EQ(wscreen[199 * W + 319], 7);
    LqMouseOnEndSwap();
    EXPECT_EQ(count_colour(7), 0);

    ASSERT_EQ(LqMouseSetPosition(319, 199), 1);
    LqMouseOnBeginSwap();
    EXPECT_EQ(count_colour(7), 0);
    LqMouseOnEndSwap();

    // Hotspot at the far corner puts the image above and left of the position.
    ASSERT_EQ(LqMouseSetPosition(1, 1), 1);
    ASSERT_EQ(LqMouseChangeSpriteOffset(-5, -5), 1);
    LqMouseOnBeginSwap();
    EXPECT_EQ(count_colour(7), 0); // drawn from (-4, -4): nothing shows
    LqMouseOnEndSwap();
}

TEST_F(Mouse, SuspendRemovesThePointer)
{
    SolidSprite arrow(4, 4, 7);
    ASSERT_EQ(LqMouseChangeSprite(&arrow.spr), 1);
    ASSERT_EQ(LqMouseSuspend(), 1);
    EXPECT_EQ(lqDisplay.MouseSprite, nullptr);
    EXPECT_FALSE(LqMouseIsInstalled());
    LqMouseOnBeginSwap();
    EXPECT_EQ(count_colour(7), 0);
    LqMouseOnEndSwap();
    EXPECT_EQ(LqMouseSuspend(), -1);
}

} // namespace

::testing::Environment *const mouse_env = add_temp_dir_log_env("mouse");
