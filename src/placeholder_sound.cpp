// Stand-ins for sound functions still to be written.
#include "sound.h"

// --- Needed by the pause screen: the playing samples keep their volumes.
void snd_unkn1_volume_all_samples() {}
