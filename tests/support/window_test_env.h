// Test helpers for the screen, event pump, keyboard and display suites: a
// work screen buffer and a clean screen state under the dummy video driver.
#pragma once
#include <SDL.h>

#include <vector>

#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqpalette.h"
#include "lqscreen.h"

// The game's work screen buffer size: 2560 x 1441.
inline std::vector<u8> &window_test_wscreen()
{
    static std::vector<u8> buf(2560 * 1441);
    return buf;
}

// Starts the library if needed, resets any screen, restores the standard
// mode table, points WScreen at the test buffer and clears the quit flag.
inline void window_test_reset()
{
    if (!lqLibInitialised)
        LqBaseInitialise();
    if (lqScreenInitialised)
        LqScreenReset();
    LqRegisterStandardVideoModes();
    LqScreenSetMinScreenSurfaceDimension(1);
    lqDisplay.WScreen = window_test_wscreen().data();
    lqUserQuit = 0;
    for (auto &h : lqIdleHandlers)
        h = nullptr;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A palette of 256 distinct colours (6-bit components).
inline std::vector<u8> window_test_palette()
{
    std::vector<u8> pal(768);
    for (int i = 0; i < 256; i++) {
        pal[3 * i + 0] = (u8)(i & 63);
        pal[3 * i + 1] = (u8)((i >> 2) & 63);
        pal[3 * i + 2] = (u8)((i * 7) & 63);
    }
    return pal;
}
