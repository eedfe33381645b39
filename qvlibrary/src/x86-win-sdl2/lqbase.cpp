// Base library start-up and the event pump with its idle handlers.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "lqbase.h"
#include "lqcomm.h"
#include "lqdynlib.h"
#include "lqipx.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqscreen.h"

u8 lqLibInitialised;
u8 lqUserQuit;
u8 lqAppActive;
TqIdleHandler lqIdleHandlers[LQ_IDLE_HANDLERS_MAX];

// Why the last LqBaseInitialise failed; empty when it did not.
static char lqBaseFailure[160];

// Set while the idle handlers run: a handler that pumps (a sleep, a fade)
// handles events but does not run the handlers again inside itself.
static u8 lqIdleHandlersRunning;

static void base_sdl_quit_at_exit(void)
{
    SDL_Quit();
}

// The X server went away under the window. The X library calls this from
// inside the event pump and ends the program when it returns; every later
// call on the lost connection (SDL's own clean-up among them) would wait
// for ever, so the game ends here, as when its window is closed, but without
// touching the display again.
static int LqIDisplayLost(void *display)
{
    (void)display;
    LqErrorLog("Vuvoz: %s: the connection to the display is lost; the game ends\n", "LqIDisplayLost");
    _exit(1);
}

// On X11 the game ends when its display goes away instead of waiting on it.
static void LqIWatchDisplay(void)
{
    const char *video_driver = SDL_GetCurrentVideoDriver();
    if (video_driver == nullptr || strcmp(video_driver, "x11") != 0)
        return;
    // SDL has loaded the X library by now; this takes the same one.
    TqDynLib *x11 = LqDynLibOpen("libX11.so.6");
    typedef int (*IoErrorHandler)(void *);
    typedef IoErrorHandler (*SetIoErrorHandler)(IoErrorHandler);
    auto set = (SetIoErrorHandler)LqDynLibSymbol(x11, "XSetIOErrorHandler");
    if (set == nullptr) {
        LqWarnLog("Vuvoz: %s: cannot watch the display (%s): a lost X server may hang the game\n",
            "LqIWatchDisplay", LqDynLibError());
        return;
    }
    set(LqIDisplayLost);
}

// With no display to reach, SDL falls back to a driver that draws into
// memory only: the game would run with nobody able to see or close it. Such
// a driver is taken only when the user asks for it by name
// (SDL_VIDEODRIVER, as the tests and headless runs do).
static bool LqINoDisplayFallback(const char *video_driver)
{
    if (video_driver == nullptr)
        return false;
    if (strcmp(video_driver, "offscreen") != 0 && strcmp(video_driver, "dummy") != 0)
        return false;
    const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked == nullptr || asked[0] == '\0';
}

// The libraries SDL probes for a display may print their own complaints on
// standard error (a Wayland client library with no runtime folder, say):
// while SDL starts, standard error goes into a scratch file, and what it got
// goes to the log, so that the player reads only the game's own line.
struct LqIStderrAside {
    int saved = -1;
    FILE *aside = nullptr;
};

static LqIStderrAside LqIStderrPutAside(void)
{
    LqIStderrAside a;
    fflush(stderr);
    a.aside = tmpfile();
    if (a.aside == nullptr)
        return a;
    a.saved = dup(STDERR_FILENO);
    if (a.saved < 0 || dup2(fileno(a.aside), STDERR_FILENO) < 0) {
        if (a.saved >= 0)
            close(a.saved);
        a.saved = -1;
        fclose(a.aside);
        a.aside = nullptr;
    }
    return a;
}

static void LqIStderrTakeBack(LqIStderrAside *a)
{
    if (a->aside == nullptr)
        return;
    fflush(stderr);
    dup2(a->saved, STDERR_FILENO);
    close(a->saved);
    rewind(a->aside);
    char line[256];
    for (int n = 0; n < 32 && fgets(line, sizeof(line), a->aside) != nullptr; n++) {
        size_t len = strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = '\0';
        if (len > 0)
            LqWarnLog("Vuvoz: %s: the display's libraries said: %s\n", "LqBaseInitialise", line);
    }
    fclose(a->aside);
    a->aside = nullptr;
}

s32 LqBaseInitialise(void)
{
    static u8 quit_registered = 0;
    lqScreenInitialised = 0;
    lqScreenSurface = nullptr;
    lqDrawSurface = nullptr;
    for (s32 i = 0; i < LQ_IDLE_HANDLERS_MAX; i++)
        lqIdleHandlers[i] = nullptr;
    lqAppActive = 1;
    LqMouseChangeMoveRatio(256, 256);
    if (lqScreenModeInfoNum == 0)
        LqRegisterStandardVideoModes();
    lqBaseFailure[0] = '\0';
    LqIStderrAside aside = LqIStderrPutAside();
    const int init = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE);
    LqIStderrTakeBack(&aside);
    if (init < 0) {
        snprintf(lqBaseFailure, sizeof(lqBaseFailure), "SDL init: %s", SDL_GetError());
        LqErrorLog("Vuvoz: %s: %s\n", "LqBaseInitialise", lqBaseFailure);
        return -1;
    }
    // Every picture is finished in our own buffer and copied into the
    // window's surface. On X11 SDL would by default pass that surface on
    // through an OpenGL texture, which loads a whole GL stack (a software one
    // brings tens of megabytes of shader compiler) only to copy an image; the
    // X server's shared-memory images do the same copy. The user's
    // SDL_FRAMEBUFFER_ACCELERATION setting still wins.
    const char *video_driver = SDL_GetCurrentVideoDriver();
    if (LqINoDisplayFallback(video_driver)) {
        snprintf(lqBaseFailure, sizeof(lqBaseFailure),
            "no display to show it on (SDL found only its %s driver; SDL_VIDEODRIVER=%s runs without a window)",
            video_driver, video_driver);
        LqErrorLog("Vuvoz: %s: %s\n", "LqBaseInitialise", lqBaseFailure);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        return -1;
    }
    if (video_driver != nullptr && strcmp(video_driver, "x11") == 0)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_ShowCursor(SDL_DISABLE);
    LqIWatchDisplay();
    if (!quit_registered) {
        atexit(base_sdl_quit_at_exit);
        quit_registered = 1;
    }
    lqLibInitialised = 1;
    return 1;
}

const char *LqBaseInitialiseFailure(void) { return lqBaseFailure; }

s32 LqBaseReset(void)
{
    lqLibInitialised = 0;
    for (s32 i = 0; i < LQ_IDLE_HANDLERS_MAX; i++)
        lqIdleHandlers[i] = nullptr;
    return 1;
}

s32 LqRegisterIdleHandler(TqIdleHandler handler)
{
    for (s32 i = 0; i < LQ_IDLE_HANDLERS_MAX; i++) {
        if (lqIdleHandlers[i] == nullptr) {
            lqIdleHandlers[i] = handler;
            return 1;
        }
    }
    LqErrorLog("Vuvoz: %s: all %d idle handler slots are in use\n", "LqRegisterIdleHandler",
        (int)LQ_IDLE_HANDLERS_MAX);
    return -1;
}

s32 LqInputRestate(void)
{
    return 1;
}

s32 WEvent(const SDL_Event *ev)
{
    if (ev->type != SDL_WINDOWEVENT)
        return 0;
    switch (ev->window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        lqAppActive = 1;
        LqInputRestate();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        lqAppActive = 0;
        LqInputRestate();
        break;
    default:
        break;
    }
    // A resize or restore may have replaced the window surface, and an
    // uncovered window needs its picture again.
    if (lqScreenInitialised) {
        LqIScreenSurfaceRestoreLost();
        LqIScreenNoteShownSize();
        LqIScreenPresentInvalidate();
    }
    return 1;
}

s32 LqI_ProcessEvent(const SDL_Event *ev)
{
    switch (ev->type) {
    case SDL_QUIT:
        lqUserQuit = 1;
        return 1;
    case SDL_WINDOWEVENT:
    case SDL_SYSWMEVENT:
        return WEvent(ev);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return KEvent(ev);
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return MEvent(ev);
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        return JEvent(ev);
    default:
        return 0;
    }
}

s32 LqWindowsControl(void)
{
    SDL_Event ev;
    for (s32 n = 0; n < LQ_EVENTS_PER_PUMP; n++) {
        if (!SDL_PollEvent(&ev))
            break;
        LqI_ProcessEvent(&ev);
    }
    if (!lqIdleHandlersRunning) {
        lqIdleHandlersRunning = 1;
        for (s32 i = 0; i < LQ_IDLE_HANDLERS_MAX; i++) {
            if (lqIdleHandlers[i] == nullptr)
                break;
            lqIdleHandlers[i]();
        }
        lqIdleHandlersRunning = 0;
    }
    return lqUserQuit ? 0 : 1;
}

s32 LqDoMultitasking(void)
{
    LqIpxPollActive();
    LqCommPollActive();
    SDL_Delay(10);
    return LqWindowsControl();
}
