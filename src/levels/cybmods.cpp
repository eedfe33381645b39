// Cyborg mods: the mods word, the mod definitions and "conf/cybmods.ini".
#include "cybmods.h"

#include <cstdio>
#include <cstring>

#include "conf_reader.h"
#include "confini.h"
#include "dirs.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmemory.h"

// Packs the five mod levels of a cyborg into one 16-bit word, converts between mod numbers and
// pairs of group and version, and decides which mod may be fitted beside the others. It also holds
// the table of mod definitions, which the ini reader overlays with the fields it finds. Since
// absent fields keep their value, reset_mod_defs has to run before a read that should start from
// the defaults. The conversions and level helpers are shared by the checks, so a change of
// numbering reaches all of them.
std::array<ModDef, MOD_TYPES_COUNT> mod_defs = mod_defs_default;
char mod_defs_a[MOD_TYPES_COUNT][MOD_NAME_LEN];
TqNamedEnum mod_names[MOD_TYPES_COUNT];

// The mods word ---------------------------------------------------------------

namespace {

// Mods 1..12: the three versions of legs, arms, chest and brain.
constexpr int LIMB_MODS = 12;

// Each group takes three bits, so group 2 starts at bit 6, and five groups leave one spare bit in
// the word.
constexpr int group_shift(u8 group) { return 3 * group; }

constexpr u8 word_level(u16 umod, u8 group) { return (u8)((umod >> group_shift(group)) & 7); }

constexpr u16 word_with_level(u16 umod, u8 group, u8 level)
{
    // The group's bits are cleared before the new level goes in. For word 0x09, group 1 and level
    // 3, the mask leaves 0x01 and the result is 0x19. Masking level with 7 keeps it from spilling
    // into the next group.
    const int shift = group_shift(group);
    return (u16)((umod & ~(7u << shift)) | ((level & 7u) << shift));
}

} // namespace

u8 cybmod_legs_level(const u16 *p_umod) { return word_level(*p_umod, MODGRP_LEGS); }
u8 cybmod_arms_level(const u16 *p_umod) { return word_level(*p_umod, MODGRP_ARMS); }
u8 cybmod_chest_level(const u16 *p_umod) { return word_level(*p_umod, MODGRP_CHEST); }
u8 cybmod_brain_level(const u16 *p_umod) { return word_level(*p_umod, MODGRP_BRAIN); }
u8 cybmod_skin_level(const u16 *p_umod) { return word_level(*p_umod, MODGRP_SKIN); }
// The setters store the level as given, up to 7, without the version limits or the chest rule;
// those are left to cybmod_fix_all and check_mod_allowed_to_flags.
void set_cybmod_legs_level(u16 *p_umod, u8 level) { *p_umod = word_with_level(*p_umod, MODGRP_LEGS, level); }
void set_cybmod_arms_level(u16 *p_umod, u8 level) { *p_umod = word_with_level(*p_umod, MODGRP_ARMS, level); }
void set_cybmod_chest_level(u16 *p_umod, u8 level) { *p_umod = word_with_level(*p_umod, MODGRP_CHEST, level); }
void set_cybmod_brain_level(u16 *p_umod, u8 level) { *p_umod = word_with_level(*p_umod, MODGRP_BRAIN, level); }
void set_cybmod_skin_level(u16 *p_umod, u8 level) { *p_umod = word_with_level(*p_umod, MODGRP_SKIN, level); }

u8 cybmod_level(const u16 *p_umod, u8 group)
{
    if (group >= MODGRP_COUNT)
        return 0;
    return word_level(*p_umod, group);
}

u8 cybmod_group_type(u8 mod)
{
    // Mods are numbered group by group from 1: mod 8 gives (8 - 1) / 3 = 2, the chest, and
    // cybmod_version gives 7 % 3 + 1 = 2.
    if (mod >= 1 && mod <= LIMB_MODS)
        return (u8)((mod - 1) / MOD_VERSIONS);
    if (mod > LIMB_MODS && mod <= MOD_LAST)
        return MODGRP_SKIN;
    // Numbers that are no mod also end here as legs, so callers have to reject 0 and anything
    // above MOD_LAST first.
    return MODGRP_LEGS;
}

u8 cybmod_version(u8 mod)
{
    if (mod >= 1 && mod <= LIMB_MODS)
        return (u8)((mod - 1) % MOD_VERSIONS + 1);
    if (mod > LIMB_MODS && mod <= MOD_LAST)
        return (u8)(mod - LIMB_MODS);
    return 0;
}

u8 cybmod_type(u8 group, u8 version)
{
    if (group >= MODGRP_COUNT || version == 0)
        return 0;
    if (version > (group == MODGRP_SKIN ? MOD_SKIN_VERSIONS : MOD_VERSIONS))
        return 0;
    // The inverse of cybmod_group_type and cybmod_version: group 2 with version 2 gives back mod
    // 8. Pairs that name no mod give 0.
    return (u8)(group * MOD_VERSIONS + version);
}

const char *cybmod_codename(u8 mod)
{
    if (mod >= MOD_TYPES_COUNT)
        return lqEmptyString;
    // Points into the name table itself, so the text changes with a reset or a new read.
    return mod_defs_a[mod];
}

TqBool cybmod_fix_all(u16 *p_umod)
{
    u16 umod = (u16)(*p_umod & ~MODF_SPARE_BIT);
    if (word_level(umod, MODGRP_SKIN) > MOD_SKIN_VERSIONS)
        umod = word_with_level(umod, MODGRP_SKIN, 1);
    for (u8 group : {MODGRP_BRAIN, MODGRP_ARMS, MODGRP_LEGS, MODGRP_CHEST}) {
        // Three bits can hold levels that no version has; such a level drops to 1 and not to the
        // highest version, so 5 becomes 1. Level 0, no mod, is kept.
        if (word_level(umod, group) > MOD_VERSIONS)
            umod = word_with_level(umod, group, 1);
    }
    // Compared with the word as it came in, so clearing just the spare bit also counts as a
    // change.
    const TqBool changed = umod != *p_umod;
    *p_umod = umod;
    return changed;
}

TqBool check_mod_allowed_to_flags(u16 *p_umod, u8 mod)
{
    if (mod == 0 || mod > MOD_LAST)
        return false;
    const u8 group = cybmod_group_type(mod);
    const s32 version = cybmod_version(mod);
    const s32 chest = word_level(*p_umod, MODGRP_CHEST);
    switch (group) {
    case MODGRP_LEGS:
    case MODGRP_ARMS:
    case MODGRP_BRAIN:
        // A limb or brain mod needs a chest and may be at most one version above it. With chest 1,
        // version 2 passes and version 3 is refused. The signed types let a lower version give a
        // negative difference and pass.
        return word_level(*p_umod, group) != version && version - chest <= 1 && chest != 0;
    case MODGRP_CHEST:
        if (chest == version)
            return false;
        // The same rule seen from the chest: a brain at 3 refuses chest 1, as 3 - 1 is 2, but
        // accepts chest 2.
        for (u8 limb : {MODGRP_LEGS, MODGRP_ARMS, MODGRP_BRAIN}) {
            if ((s32)word_level(*p_umod, limb) - version > 1)
                return false;
        }
        return true;
    default:
        return word_level(*p_umod, MODGRP_SKIN) != version;
    }
}

// Replaces whatever level the group had, without asking about the chest;
// check_mod_allowed_to_flags answers that beforehand.
void add_mod_to_flags(u16 *p_umod, u8 mod)
{
    if (mod == 0 || mod > MOD_LAST)
        return;
    *p_umod = word_with_level(*p_umod, cybmod_group_type(mod), cybmod_version(mod));
}

TqBool add_mod_to_flags_no_replace(u16 *p_umod, u8 mod)
{
    // The group must be empty, so a fitted mod of any version blocks the new one.
    if (mod == 0 || mod > MOD_LAST || word_level(*p_umod, cybmod_group_type(mod)) != 0)
        return false;
    add_mod_to_flags(p_umod, mod);
    return true;
}

u16 sanitize_cybmods_fmtver11_flags(u16 umod)
{
    // Highest version bit of a group's bits in the older word.
    auto level_of = [umod](int first_bit, int versions) -> u8 {
        // In the older word each version has its own bit, and the highest one set wins: bits 100
        // mean version 3, where the current format would read 4. A word already converted must not
        // pass again, as level 3, bits 011, would turn into 2.
        for (int v = versions; v >= 1; v--) {
            if (umod & (1u << (first_bit + v - 1)))
                return (u8)v;
        }
        return 0;
    };
    u16 out = umod;
    for (u8 group : {MODGRP_LEGS, MODGRP_ARMS, MODGRP_CHEST, MODGRP_BRAIN})
        out = word_with_level(out, group, level_of(group_shift(group), MOD_VERSIONS));
    out = word_with_level(out, MODGRP_SKIN, level_of(group_shift(MODGRP_SKIN), MOD_SKIN_VERSIONS));
    return out;
}

u8 cybmodflags_prev_mod(u32 mods_mask, u8 mod)
{
    // Bit m - 1 stands for mod m. With mask 10110 (mods 2, 3 and 5), mod 5 gives 3 and mod 2 gives
    // 0. Numbers above 32 start at the top bit, and the mod > 1 test stops the wrapped start of
    // mod 0.
    for (u32 m = (mod > 32 ? 33u : mod) - 1; mod > 1 && m >= 1; m--) {
        if (mods_mask & (1u << (m - 1)))
            return (u8)m;
    }
    return 0;
}

// "cybmods.ini" ---------------------------------------------------------------

namespace {

enum CybmodsCommonCmd {
    CCCmd_ModsCount = 1,
};

enum CybmodsModCmd {
    CMCmd_Name = 1,
    CMCmd_PowerOutput,
    CMCmd_Resilience,
    CMCmd_AdditProp,
    CMCmd_Sprite,
    CMCmd_Cost,
    CMCmd_ResearchFunding,
    CMCmd_ResearchPercentPerDay,
};

constexpr TqNamedEnum cybmods_conf_common_cmds[] = {
    {"ModsCount", CCCmd_ModsCount},
    {nullptr, 0},
};

constexpr TqNamedEnum cybmods_conf_mod_cmds[] = {
    {"Name", CMCmd_Name},
    {"PowerOutput", CMCmd_PowerOutput},
    {"Resilience", CMCmd_Resilience},
    {"AdditProp", CMCmd_AdditProp},
    {"Sprite", CMCmd_Sprite},
    {"Cost", CMCmd_Cost},
    {"ResearchFunding", CMCmd_ResearchFunding},
    {"ResearchPercentPerDay", CMCmd_ResearchPercentPerDay},
    {nullptr, 0},
};

struct CybmodsConfReader : ConfFileReader {
    // The number of mod sections, or -1 without a [common] section.
    s32 read_common()
    {
        // The -1 keeps a missing section apart from a count of 0.
        if (!find_common_section())
            return -1;
        s32 count = 0;
        read_section_keys(cybmods_conf_common_cmds, [&](s32 cmd) {
            s32 k = 0;
            if (cmd == CCCmd_ModsCount && read_number(cybmods_conf_common_cmds, cmd, &k))
                count = k;
        });
        if (count > MOD_TYPES_COUNT) {
            LqWarnLog("KRVN: %s: %s: ModsCount %d is above the %d mod rows; only %d are read.\n",
                "read_cybmods_conf_file", fname, (int)count, (int)MOD_TYPES_COUNT, (int)MOD_TYPES_COUNT);
            count = MOD_TYPES_COUNT;
        }
        return count;
    }

    void set_field(ModDef *p_def, s32 cmd, s32 k)
    {
        const ConfPlace at = place();
        const char *key = LqNamedEnumGetName(cybmods_conf_mod_cmds, cmd);
        switch (cmd) {
        case CMCmd_PowerOutput: p_def->PowerOutput = conf_field_number<u16>(at, key, k); break;
        case CMCmd_Resilience: p_def->Resilience = conf_field_number<u16>(at, key, k); break;
        case CMCmd_AdditProp: p_def->AdditProp = conf_field_number<u8>(at, key, k); break;
        case CMCmd_Sprite: p_def->Sprite = conf_field_number<u16>(at, key, k); break;
        case CMCmd_Cost: p_def->Cost = conf_field_number<u16>(at, key, k, 10); break;
        case CMCmd_ResearchFunding: p_def->Funding = conf_field_number<u16>(at, key, k, 100); break;
        case CMCmd_ResearchPercentPerDay: p_def->PercentPerDay = conf_field_number<u8>(at, key, k); break;
        default: break;
        }
    }

    void read_mod(s32 n)
    {
        // A mod without a section keeps its row of mod_defs untouched, and one with a section
        // changes only in the keys listed there.
        if (!find_numbered_section("mod", n))
            return;
        ModDef *p_def = &mod_defs[n];
        read_section_keys(cybmods_conf_mod_cmds, [&](s32 cmd) {
            s32 k = 0;
            if (cmd == CMCmd_Name)
                read_name(cybmods_conf_mod_cmds, cmd, mod_defs_a[n]);
            else if (cmd > 0 && read_number(cybmods_conf_mod_cmds, cmd, &k))
                set_field(p_def, cmd, k);
        });
    }

    void run(const char *text, s32 len)
    {
        const s32 count = read_text(text, len, [&] { return read_common(); }, [&](s32 n) { read_mod(n); });
        // Done last, because the list is built from the names that the sections have just written
        // to mod_defs_a.
        conf_fill_named_list(mod_names, mod_defs_a, count);
    }
};

} // namespace

void reset_mod_defs()
{
    mod_defs = mod_defs_default;
    std::memset(mod_defs_a, 0, sizeof(mod_defs_a));
    for (TqNamedEnum &e : mod_names)
        e = TqNamedEnum{nullptr, 0};
}

void read_cybmods_conf_text(const char *fname, const char *text, s32 len)
{
    // A null text or a negative length is read as an empty file, and an overlong text is cut to
    // the limit.
    if (text == nullptr || len < 0)
        len = 0;
    if (len > CYBMODS_CONF_MAX_LEN)
        len = CYBMODS_CONF_MAX_LEN;
    CybmodsConfReader reader{{"read_cybmods_conf_file", fname, {}}};
    reader.run(text != nullptr ? text : "", len);
}

TqBool read_cybmods_conf_file()
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/cybmods.ini", game_dirs[DirPlace_Config].path);
    ConfText ct = conf_text_load(fname, CYBMODS_CONF_MAX_LEN);
    if (!ct.Opened) {
        LqErrorLog("KRVN: %s: Could not open cyb mods config file, going with defaults.\n", __func__);
        // The reader still runs on an empty text here, unlike the allocation failure below, which
        // leaves the tables untouched. The result is true either way, so only the log tells them
        // from a good read.
        read_cybmods_conf_text(fname, "", 0);
        if (ct.Text != nullptr)
            LqMemoryFree(ct.Text);
        return true;
    }
    if (ct.Text == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for \"%s\", going with defaults.\n", __func__,
            (int)ct.Len + 16, fname);
        return true;
    }
    read_cybmods_conf_text(fname, ct.Text, ct.Len);
    LqMemoryFree(ct.Text);
    return true;
}
