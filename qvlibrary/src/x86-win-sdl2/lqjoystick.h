// Game controllers.
#pragma once
#include "lqtypes.h"

int JoyDriverInit();
int JoyDriverShutdown();

union SDL_Event;
// Controller events from the event pump; 0 when the event is not handled.
int JEvent(const SDL_Event *ev);
