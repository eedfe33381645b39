// The rules file.
#pragma once
#include "lqtypes.h"

TqBool read_rules_file();
