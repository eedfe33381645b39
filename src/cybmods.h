// Cyborg mods.
#pragma once
#include "lqtypes.h"

TqBool read_cybmods_conf_file();
