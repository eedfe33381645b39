// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"
#include "cybmods.h"
#include "level.h"
#include "rules.h"

void load_campaigns() {}
void init_engine() {}
void prep_single_mission() {}
TqBool read_cybmods_conf_file() { return true; }
TqBool read_rules_file() { return true; }
