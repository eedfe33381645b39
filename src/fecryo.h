// The cryo chamber page: for now the mods' name texts that the debriefing
// and research pages share with it.
#pragma once
#include "lqtypes.h"

enum CryoNameLimits {
    CYBMOD_LONG_NAME_MAX = 20,  // characters of a mod's long name
};

// "<group> <level word> <version>", at most CYBMOD_LONG_NAME_MAX characters;
// the empty text for a mod outside 1..16. Returns the length written.
int snprint_cybmod_type_long_name(char *buf, u32 size, u8 mod);
// The group's caption, e.g. "LEGS"; the empty text for no mod.
const char *fe_gtext_cybmod_group_type_name(u8 mod);
// "<level word> <version>" in the text scratch (lives until the frame ends).
const char *fe_gtext_cybmod_level(u8 mod);
