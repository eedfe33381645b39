// Hands the palette in effect to the SDL surfaces of the screen.
#include <SDL.h>

#include <cstddef>
#include <cstring>

#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"

// lqPaletteColors is given to SDL as it stands.
static_assert(sizeof(TqRgbaColour) == sizeof(SDL_Color));
static_assert(offsetof(TqRgbaColour, r) == offsetof(SDL_Color, r));
static_assert(offsetof(TqRgbaColour, g) == offsetof(SDL_Color, g));
static_assert(offsetof(TqRgbaColour, b) == offsetof(SDL_Color, b));
static_assert(offsetof(TqRgbaColour, a) == offsetof(SDL_Color, a));

// The colours are reinterpreted in place rather than copied, which holds only while the size and
// offset checks above pass.
static const SDL_Color *palette_sdl_colours(void)
{
    return reinterpret_cast<const SDL_Color *>(lqPaletteColors);
}

// Returns 1, or -1 if either surface refuses the palette. A refusal by the window surface does not
// stop the draw surface from being tried.
s32 LqPaletteSet(const u8 *palette)
{
    if (!lqScreenInitialised || lqDrawSurface == nullptr || palette == nullptr)
        return -1;
    s32 ret = 1;
    // Stored first because the steps below read lqPaletteColors and lqPalette, not the argument.
    LqIPaletteStore(palette);
    // The presenter compares pixel indices, which a palette change leaves as they were, so it has
    // to be told to draw again.
    LqIScreenPresentInvalidate();
    if (lqScreenSurface != nullptr && lqScreenSurface->format->BitsPerPixel <= 8
        && lqScreenSurface->format->palette != nullptr) {
        if (SDL_SetPaletteColors(lqScreenSurface->format->palette, palette_sdl_colours(), 0, 256) < 0) {
            LqErrorLog("Vuvoz: %s: SetPalette to ScreenSurface failed: %s\n", "LqPaletteSet", SDL_GetError());
            ret = -1;
        }
    }
    lqDisplay.Palette = lqPalette;
    if (lqHasSecondSurface && lqEngineBPP <= 8 && lqDrawSurface->format->palette != nullptr) {
        if (SDL_SetPaletteColors(lqDrawSurface->format->palette, palette_sdl_colours(), 0, 256) < 0) {
            LqErrorLog("Vuvoz: %s: SetPalette to DrawSurface failed: %s\n", "LqPaletteSet", SDL_GetError());
            ret = -1;
        }
    }
    return ret;
}

s32 LqPaletteGet(u8 *palette)
{
    if (!lqScreenInitialised || lqDrawSurface == nullptr || lqDisplay.Palette == nullptr || palette == nullptr)
        return -1;
    // The caller's buffer must hold LQ_PALETTE_SIZE bytes.
    memcpy(palette, lqDisplay.Palette, LQ_PALETTE_SIZE);
    return 1;
}
