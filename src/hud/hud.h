// In-game interface: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "game_sprts.h"
#include "mouse.h"

// The panel layouts, which the sprite sets' loading fits to the screen.
#include "hud_panel.h"

// The panels, the overlay and the message lines.
#include "hud_draw.h"
#include "hud_message.h"
#include "hud_target.h"

// The scanner and the ground marks of the 3D view.
#include "scanner.h"

// The panel's objective line and the overlay's lines from the list to its
// targets.
extern const char *scrollinfo_text;

// --- Needed by level start: the chat lines (the muzzle offsets are in
// hud_camera.h).
#include "hud_camera.h"
