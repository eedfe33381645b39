// Stand-in for the game controller driver until it is written: no controller
// is ever found.
#include "lqjoystick.h"

int JoyDriverInit() { return -1; }
int JoyDriverShutdown() { return 1; }
int JEvent(const SDL_Event *) { return 0; }
