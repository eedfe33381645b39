// Cyborg mods: the mods word of persons and agents, the mod definitions and
// their configuration file "conf/cybmods.ini".
#pragma once
#include <array>

#include "lqini.h"
#include "lqtypes.h"

// Body-part groups of the mods word.
enum ModGroups {
    MODGRP_LEGS = 0,
    MODGRP_ARMS = 1,
    MODGRP_CHEST = 2,
    MODGRP_BRAIN = 3,
    MODGRP_SKIN = 4,
    MODGRP_COUNT = 5,
};

enum ModLimits {
    // Rows of `mod_defs`: 0 stands for no mod, 1..16 the mods.
    MOD_TYPES_COUNT = 17,
    MOD_LAST = 16,
    // Bytes of a name slot of `mod_defs_a` (at most 11 characters).
    MOD_NAME_LEN = 12,
    // Versions of the limbs, chest and brain; skin has one more.
    MOD_VERSIONS = 3,
    MOD_SKIN_VERSIONS = 4,
    // The most of "cybmods.ini" that is read.
    CYBMODS_CONF_MAX_LEN = 1024 * 1024,
};

// Bit 15 of the mods word: no group's; the repair clears it.
#define MODF_SPARE_BIT 0x8000u

// A row of `mod_defs`; kept in memory only.
struct ModDef {
    u16 PowerOutput;
    u16 Resilience;
    u16 Funding;  // research budget in hundreds of credits
    u8 AdditProp;
    u16 Sprite;
    u16 Cost;  // price in tens of credits
    u8 PercentPerDay;
};

// The built-in rows; the rows in use start as them and take what
// "cybmods.ini" sets.
// clang-format off
inline constexpr std::array<ModDef, MOD_TYPES_COUNT> mod_defs_default = {{
    // PowerOutput, Resilience, Funding, AdditProp, Sprite, Cost, PercentPerDay
    {0, 0,   0, 0,  0,    0,  0},
    {3, 2,  30, 0, 16,  300, 10},
    {5, 5, 120, 0, 17, 1200, 10},
    {8, 8, 300, 0, 19, 3000, 10},
    {2, 2,  25, 0, 20,  250, 10},
    {4, 3, 100, 0, 24, 1000, 10},
    {7, 6, 250, 0, 21, 2500, 10},
    {3, 3,  50, 0, 15,  500, 10},
    {5, 6, 200, 0, 23, 2000, 10},
    {8, 8, 500, 0, 29, 5000, 10},
    {1, 2,  45, 0, 33,  450, 10},
    {2, 3, 180, 0, 30, 1800, 10},
    {4, 6, 450, 0, 27, 4500, 10},
    {1, 5, 200, 1, 25, 2000, 10},
    {1, 4, 350, 2, 25, 3500, 10},
    {1, 7, 600, 3, 28, 6000, 10},
    {1, 2, 950, 4, 35, 9500, 10},
}};
// clang-format on
// Tech level by mod number: what the shop requires, and the order of
// automatic research.
inline constexpr std::array<u8, MOD_TYPES_COUNT> mod_tech_level = {0, 1, 3, 6, 1, 3, 6, 1, 3, 6, 1, 3, 6, 2, 4, 6, 8};

extern std::array<ModDef, MOD_TYPES_COUNT> mod_defs;
extern char mod_defs_a[MOD_TYPES_COUNT][MOD_NAME_LEN];
// {name, mod number} of the named mods in mod order, ended by a null pair;
// the campaign reader takes it as the value table of its mod keys.
extern TqNamedEnum mod_names[MOD_TYPES_COUNT];

// Puts the built-in rows back and clears the names.
void reset_mod_defs();
TqBool read_cybmods_conf_file();
// The reader on a text held in memory; fname names it in log lines.
void read_cybmods_conf_text(const char *fname, const char *text, s32 len);

// Mod levels in three bits each of a person's mod word: legs bits 0-2,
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
// The level of a group 0..4; 0 for another group.
u8 cybmod_level(const u16 *p_umod, u8 group);

// Mod numbers: 1..3 legs versions 1..3, 4..6 arms, 7..9 chest, 10..12
// brain, 13..16 skin versions 1..4; 0 none.
u8 cybmod_group_type(u8 mod);
u8 cybmod_version(u8 mod);
// The mod number of a group and version; 0 when there is no such mod.
u8 cybmod_type(u8 group, u8 version);
const char *cybmod_codename(u8 mod);

// Repairs a mods word; whether anything changed.
TqBool cybmod_fix_all(u16 *p_umod);
// Whether the cryo chamber may fit the mod into the word.
TqBool check_mod_allowed_to_flags(u16 *p_umod, u8 mod);
// Sets the mod's group to its version, replacing what was there.
void add_mod_to_flags(u16 *p_umod, u8 mod);
// The same only where the mod's group is empty; whether it did.
TqBool add_mod_to_flags_no_replace(u16 *p_umod, u8 mod);
// The mod word of a person from a level file of format 11 or older (one bit
// per version) in levels.
u16 sanitize_cybmods_fmtver11_flags(u16 umod);
// The highest mod number below mod whose bit (mod - 1) is set in the mask;
// 0 when none.
u8 cybmodflags_prev_mod(u32 mods_mask, u8 mod);
