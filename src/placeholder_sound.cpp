// Stand-in for the movie player until it is written.
#include "sound.h"

void smack_malloc_setup() {}
