// Stand-in for the Path finding modules still to be written: each function
// does the least its callers rely on.
#include "pathfind.h"

// The navigation debug display records nothing yet.
void count_fnavs(s32 kind) { (void)kind; }
