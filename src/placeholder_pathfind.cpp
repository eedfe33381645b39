// Stand-in for the Path finding modules still to be written: each function
// does the least its callers rely on.
#include "pathfind.h"

void unkn_path_func_001(Thing *p_thing, u8 flag)
{
    (void)p_thing;
    (void)flag;
}
