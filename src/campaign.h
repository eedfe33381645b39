// Campaigns and missions.
#pragma once
#include "lqtypes.h"

void load_campaigns();
