// Shared libraries through SDL's object loader.
#include "lqdynlib.h"

#include <SDL.h>

TqDynLib *LqDynLibOpen(const char *name) { return (TqDynLib *)SDL_LoadObject(name); }

// A null lib, as a failed open returns, gives null here, so callers may check just the looked-up
// address.
void *LqDynLibSymbol(TqDynLib *lib, const char *name) { return lib ? SDL_LoadFunction(lib, name) : nullptr; }

void LqDynLibClose(TqDynLib *lib)
{
    if (lib)
        SDL_UnloadObject(lib);
}

const char *LqDynLibError(void) { return SDL_GetError(); }
