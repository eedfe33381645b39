// Input events pushed onto the SDL queue, for the event pump to find.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

namespace sdl_push {

inline void motion(int x, int y)
{
    SDL_Event ev = {};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

inline void button(bool down, int button, int x, int y)
{
    SDL_Event ev = {};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = (Uint8)button;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// A press (or release) of the left button in the middle of a widget (a
// button or box: X, Y, Width, Height); a press moves the pointer there first.
template <typename W> void left_button_in_middle(const W &w, bool down)
{
    const int x = w.X + w.Width / 2, y = w.Y + w.Height / 2;
    if (down)
        motion(x, y);
    button(down, SDL_BUTTON_LEFT, x, y);
}

inline void wheel(int amount)
{
    SDL_Event ev = {};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = amount;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

inline void key(bool down, SDL_Keycode sym, Uint16 mod)
{
    SDL_Event ev = {};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

} // namespace sdl_push
