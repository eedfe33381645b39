// Cyborg mods.
#pragma once
#include "lqini.h"
#include "lqtypes.h"

TqBool read_cybmods_conf_file();

// Mod levels 0..7 in three bits each of a person's mod word: legs bits 0-2,
// arms 3-5, chest 6-8, brain 9-11, skin 12-14.
u8 cybmod_legs_level(const u16 *p_umod);
u8 cybmod_arms_level(const u16 *p_umod);
u8 cybmod_chest_level(const u16 *p_umod);
u8 cybmod_brain_level(const u16 *p_umod);
u8 cybmod_skin_level(const u16 *p_umod);
void set_cybmod_legs_level(u16 *p_umod, u8 level);
void set_cybmod_arms_level(u16 *p_umod, u8 level);
void set_cybmod_chest_level(u16 *p_umod, u8 level);
void set_cybmod_brain_level(u16 *p_umod, u8 level);
void set_cybmod_skin_level(u16 *p_umod, u8 level);

// The mod word of a person from a level file of format 11 or older, repaired.
u16 sanitize_cybmods_fmtver11_flags(u16 umod);

// --- Needed by the campaign reader: {name, mod number} of the named mods,
// ended by a null name.
enum CybModLimits {
    MOD_TYPES_COUNT = 17,  // mod numbers 0 (none) to 16
};
extern TqNamedEnum mod_names[MOD_TYPES_COUNT];
