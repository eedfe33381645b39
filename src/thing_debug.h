// Developer overlays of the thing world.
#pragma once
#include "lqtypes.h"

void things_debug_hud();

// --- Needed by the thing world: the per-turn route display.
void navi_onscreen_debug(TqBool a1);
