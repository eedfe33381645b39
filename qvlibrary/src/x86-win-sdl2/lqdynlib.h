// Shared libraries opened while the program runs, for parts of the game whose
// libraries should only be mapped once they are needed.
#pragma once
#include "lqtypes.h"

struct TqDynLib; // the system's handle

// Opens a shared library by its file name; null when it cannot be loaded.
TqDynLib *LqDynLibOpen(const char *name);
// The address of an exported entry point; null when the library lacks it.
void *LqDynLibSymbol(TqDynLib *lib, const char *name);
void LqDynLibClose(TqDynLib *lib);
// The system's text of the last failure to open or look up.
const char *LqDynLibError(void);
