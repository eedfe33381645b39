// Stand-in for the movie player until it is written.
#include "sound.h"

void smack_malloc_setup() {}

// --- Needed by the pause screen: the playing samples keep their volumes.
void snd_unkn1_volume_all_samples() {}
