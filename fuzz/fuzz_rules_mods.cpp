// libFuzzer target for the rules and cyborg mods readers. The first byte
// selects the reader (even: "rules.ini", odd: "cybmods.ini"); the rest is
// written as that file into a temporary installation and read through the
// reader as start-up does. Values must stay within their ranges and the mod
// names within their table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cybmods.h"
#include "engincam.h"
#include "fuzz_installation.h"
#include "hud.h"
#include "rules.h"

namespace {

void check_rules()
{
    if (scientists_per_group < 1 || user_zoom_min < 1 || user_zoom_max < 1)
        __builtin_trap();
    if (daily_scientist_death_chance_permil < 0 || daily_scientist_death_chance_permil > 1000)
        __builtin_trap();
    if (SCANNER_scale_dots > 1 || hud_show_target_health > 1 || research_progress_rtc_minutes < 0)
        __builtin_trap();
}

void check_mods()
{
    for (int n = 0; n < MOD_TYPES_COUNT; n++) {
        if (std::memchr(mod_defs_a[n], '\0', MOD_NAME_LEN) == nullptr)
            __builtin_trap();
    }
    int k = 0;
    for (; k < MOD_TYPES_COUNT && mod_names[k].name != nullptr; k++) {
        const int num = mod_names[k].num;
        if (num < 1 || num > MOD_LAST || mod_names[k].name != mod_defs_a[num] || mod_names[k].name[0] == '\0')
            __builtin_trap();
        if (k > 0 && mod_names[k - 1].num >= num)
            __builtin_trap();
    }
    if (k == MOD_TYPES_COUNT)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || !fuzz_installation::ready())
        return 0;
    fuzz_installation::Inside inside;
    if (!inside.entered)
        return 0;
    const bool mods = data[0] & 1;
    const char *fname = mods ? "conf/cybmods.ini" : "conf/rules.ini";
    {
        std::ofstream out(fname, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data + 1), (std::streamsize)(size - 1));
    }
    if (mods) {
        reset_mod_defs();
        read_cybmods_conf_file();
        check_mods();
    } else {
        reset_rules_defaults();
        read_rules_file();
        check_rules();
    }
    return 0;
}
