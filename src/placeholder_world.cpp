// Stand-in for the parts of the thing world still to be written (debug
// displays): each function does the least its callers rely on.
#include "thing_debug.h"

void things_debug_hud() {}

void navi_onscreen_debug(TqBool a1) { (void)a1; }
