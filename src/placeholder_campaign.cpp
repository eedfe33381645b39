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

s16 ASM_find_nearest_object2(s16 x, s16 z, u16 subtype)
{
    (void)x;
    (void)z;
    (void)subtype;
    return 0;
}
