// The rules file.
#pragma once
#include "lqtypes.h"

TqBool read_rules_file();

// --- The research rules as the calendar uses them: wall-clock minutes per
// research day, 0 or less for none.
extern s16 research_progress_rtc_minutes;
