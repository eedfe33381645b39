// 3D world and renderer: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "engincam.h"
#include "enginprim.h"
#include "engintxtr.h"

#define COLOUR_LOOKUP_LEN 16
enum ColourLookupEntries {
    COLOUR_WHITE = 1,
    COLOUR_BLINK_YELLOW = 11,  // yellow and black, one step a turn
    COLOUR_BLINK_RED = 12,     // red and white
};

// The renderer's modules.
#include "enginapp.h"
#include "engincolr.h"
#include "enginexpl.h"
#include "enginface.h"
#include "enginfloor.h"
#include "enginlght.h"
#include "enginpick.h"
#include "enginpost.h"
#include "enginsprt.h"
#include "engintext.h"
#include "game_sprts.h"
#include "level.h"
