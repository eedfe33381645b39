// Cyborg mods.
#pragma once
#include "lqtypes.h"

TbBool read_cybmods_conf_file();
