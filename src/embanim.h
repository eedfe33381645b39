// Embedded animation slots.
#pragma once
#include "lqtypes.h"

void embanim_init();
void setup_host_sub6();
