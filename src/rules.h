// The rules file.
#pragma once
#include "lqtypes.h"

TbBool read_rules_file();
