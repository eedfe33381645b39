// libFuzzer target for the weapon definitions reader: "weapons.ini" texts from
// memory over the built-in table; the name slots, the name list and the
// categories and ranges must stay within their tables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "weapon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy without a terminating NUL.
    std::vector<char> text(data, data + size);
    reset_weapon_defs();
    read_weapons_conf_text("weapons.ini", text.empty() ? nullptr : text.data(), (int32_t)size);
    for (int k = 0; k < WEAPON_DEFS_COUNT; k++) {
        if (std::memchr(weapon_defs_a[k], '\0', WEAPON_NAME_LEN) == nullptr)
            __builtin_trap();
        const WeaponDef &def = weapon_defs[k];
        if (def.Category > WEAPON_CATEGORY_MAX || def.RangeBlocks < 0 || def.RangeBlocks > WEAPON_RANGE_BLOCKS_MAX)
            __builtin_trap();
        (void)weapon_codename((u16)k);
        (void)weapon_sprite_index((u16)k, true);
    }
    for (int k = 0; k <= WEAPON_TYPES_COUNT; k++) {
        if (weapon_names[k].name == nullptr)
            break;
        if (k == WEAPON_TYPES_COUNT || weapon_names[k].num < 1 || weapon_names[k].num >= WEAPON_DEFS_COUNT)
            __builtin_trap();
        if (weapon_names[k].name != weapon_defs_a[weapon_names[k].num])
            __builtin_trap();
    }
    return 0;
}
