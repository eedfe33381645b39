// Movies, intro and outro.
#pragma once
#include "lqtypes.h"

void play_intro();
