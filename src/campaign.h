// Campaigns and missions.
#pragma once
#include "lqtypes.h"

void load_campaigns();

// Mark of the current campaign's text files (`TextFnMk`), as in "alltext-c0".
const char *current_campaign_text_mark();
