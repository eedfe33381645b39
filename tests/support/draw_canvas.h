// A small work screen for drawing tests: sw x sh pixels between guard bytes,
// a background pattern, and the graphics window set inside it; lqDisplay
// points at it for the canvas's lifetime.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lqdraw.h"
#include "lqscreen.h"

struct DrawCanvas {
    static constexpr s32 GUARD = 512;
    static constexpr u8 GUARD_BYTE = 0xEE;
    s32 sw, sh;
    std::vector<u8> mem;
    u8 *screen;

    DrawCanvas(s32 sw_, s32 sh_, s32 wx, s32 wy, s32 ww, s32 wh) : sw(sw_), sh(sh_)
    {
        mem.assign((size_t)(sw * sh + 2 * GUARD), GUARD_BYTE);
        screen = mem.data() + GUARD;
        lqDisplay.WScreen = screen;
        lqDisplay.GraphicsScreenWidth = sw;
        lqDisplay.GraphicsScreenHeight = sh;
        lqDisplay.DrawFlags = 0;
        lqDisplay.GhostTable = nullptr;
        LqScreenSetGraphicsWindow((u32)wx, (u32)wy, (u32)ww, (u32)wh);
        clear(0);
    }
    ~DrawCanvas()
    {
        lqDisplay.WScreen = nullptr;
        lqDisplay.GraphicsWindowPtr = nullptr;
        lqDisplay.DrawFlags = 0;
        lqDisplay.GhostTable = nullptr;
    }
    void clear(u8 colour) { std::fill(screen, screen + sw * sh, colour); }
    // Screen pixel at window position (x, y).
    u8 &win(s32 x, s32 y)
    {
        return screen[(lqDisplay.GraphicsWindowY + y) * sw + lqDisplay.GraphicsWindowX + x];
    }
    bool guards_intact() const
    {
        for (s32 i = 0; i < GUARD; i++)
            if (mem[(size_t)i] != GUARD_BYTE || mem[mem.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
        return true;
    }
    // The window's w x h top-left pixels as text: '#' where the pixel has
    // the colour, '.' elsewhere, rows ended by '|'.
    std::string art(s32 w, s32 h, u8 colour)
    {
        std::string s;
        for (s32 y = 0; y < h; y++) {
            for (s32 x = 0; x < w; x++)
                s += (win(x, y) == colour) ? '#' : '.';
            s += '|';
        }
        return s;
    }
    // Number of screen pixels that are not the background.
    s32 count_not(u8 background) const
    {
        s32 n = 0;
        for (s32 i = 0; i < sw * sh; i++)
            n += screen[i] != background;
        return n;
    }
};

// Ghost table whose entry [a][b] is (a + 2b) & 255, so that the result shows
// which operand came first.
inline std::vector<u8> encoding_ghost_table()
{
    std::vector<u8> g(65536);
    for (s32 a = 0; a < 256; a++)
        for (s32 b = 0; b < 256; b++)
            g[(size_t)(a * 256 + b)] = (u8)(a + 2 * b);
    return g;
}
