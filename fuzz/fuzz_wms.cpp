// libFuzzer target for the weapon and mod descriptions: the first byte sets
// the login name's length (its codes grow the texts), the rest is the text
// of "textdata/wms.txt" as it lands in the description buffer. Every
// description must lie inside the buffer and end there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fetext.h"
#include "options.h"

namespace {

void check_text(const char *text)
{
    const char *begin = memload_wep_mod_desc_text;
    const char *end = begin + WEP_MOD_DESC_TEXT_SIZE;
    if (text < begin || text >= end)
        std::abort();
    if (strnlen(text, (size_t)(end - text)) == (size_t)(end - text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    size_t name_len = data[0] % (sizeof(login_name));
    std::memset(login_name, 0, sizeof(login_name));
    for (size_t i = 0; i < name_len && i + 1 < sizeof(login_name); i++)
        login_name[i] = (char)('A' + i % 26);
    data++;
    size--;
    size_t n = size < WEP_MOD_DESC_TEXT_SIZE - 1 ? size : WEP_MOD_DESC_TEXT_SIZE - 1;
    std::memcpy(memload_wep_mod_desc_text, data, n);
    wep_mod_desc_text_setup((u32)n);
    for (s32 kind = -1; kind <= WEP_MOD_DESC_WEAPON_KINDS; kind++) {
        const char *t = weapon_description_text(kind);
        if (kind >= 0 && kind < WEP_MOD_DESC_WEAPON_KINDS)
            check_text(t);
        else if (t[0] != '\0')
            std::abort();
    }
    for (s32 kind = -1; kind <= WEP_MOD_DESC_CYBMOD_KINDS; kind++) {
        const char *t = cybmod_description_text(kind);
        if (kind >= 0 && kind < WEP_MOD_DESC_CYBMOD_KINDS)
            check_text(t);
        else if (t[0] != '\0')
            std::abort();
    }
    return 0;
}
