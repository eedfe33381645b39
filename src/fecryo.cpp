// The cryo chamber page: the mods' name texts.
#include "fecryo.h"

#include <cstdio>

#include "cybmods.h"
#include "fetext.h"

namespace {

// Interface texts of the mod groups (legs, arms, chest, brain, skin) and of
// the level words.
constexpr u16 mod_group_type_strid[MODGRP_COUNT] = {74, 71, 72, 70, 73};
enum CryoNameStrings : u16 {
    GSTR_MOD_SKIN_LEVEL = 75,
    GSTR_MOD_LEVEL = 76,
};

TqBool mod_in_range(u8 mod) { return mod >= 1 && mod <= MOD_LAST; }

// The word depends only on the group: a skin mod takes its own text, the other four groups share
// one.
const char *level_word(u8 mod)
{
    return gui_string(cybmod_group_type(mod) == MODGRP_SKIN ? GSTR_MOD_SKIN_LEVEL : GSTR_MOD_LEVEL);
}

} // namespace

const char *fe_gtext_cybmod_group_type_name(u8 mod)
{
    if (!mod_in_range(mod))
        return "";
    const u8 group = cybmod_group_type(mod);
    // Guards the five-entry table below, should the group function answer a number past it.
    if (group >= MODGRP_COUNT)
        return "";
    return gui_string(mod_group_type_strid[group]);
}

const char *fe_gtext_cybmod_level(u8 mod)
{
    if (!mod_in_range(mod))
        return "";
    char buf[64];
    // The text is built on the stack, so it must go through loctext_to_gtext before it can be
    // returned.
    std::snprintf(buf, sizeof(buf), "%s %d", level_word(mod), (int)cybmod_version(mod));
    return loctext_to_gtext(buf);
}

int snprint_cybmod_type_long_name(char *buf, u32 size, u8 mod)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    if (!mod_in_range(mod))
        return 0;
    char full[96];
    std::snprintf(full, sizeof(full), "%s %s %d", fe_gtext_cybmod_group_type_name(mod), level_word(mod),
        (int)cybmod_version(mod));
    // One byte is kept for the terminator: a size of 10 allows 9 characters, a size of 64 is cut
    // to CYBMOD_LONG_NAME_MAX.
    u32 limit = size - 1;
    if (limit > CYBMOD_LONG_NAME_MAX)
        limit = CYBMOD_LONG_NAME_MAX;
    u32 n = 0;
    for (; n < limit && full[n] != '\0'; n++)
        buf[n] = full[n];
    buf[n] = '\0';
    return (int)n;
}
