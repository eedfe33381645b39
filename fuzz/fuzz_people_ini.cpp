// libFuzzer target for the person types reader: "people.ini" texts from
// memory over the built-in statistics; the name slots and the name list must
// stay within their tables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "people.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy without a terminating NUL.
    std::vector<char> text(data, data + size);
    reset_peep_type_stats();
    read_people_conf_text("people.ini", text.empty() ? nullptr : text.data(), (int32_t)size);
    for (int t = 0; t < PERSON_TYPES_COUNT; t++) {
        if (std::memchr(peep_type_stats_a[t], '\0', PEEP_TYPE_NAME_LEN) == nullptr)
            __builtin_trap();
        (void)person_type_name((u16)t);
    }
    for (int k = 0; k < PERSON_TYPES_COUNT; k++) {
        if (peep_names[k].name == nullptr)
            break;
        if (k == PERSON_TYPES_COUNT - 1 || peep_names[k].num < 1 || peep_names[k].num >= PERSON_TYPES_COUNT)
            __builtin_trap();
    }
    const PeepTypeStat &closing = peep_type_stats[PEEP_TYPE_STATS_COUNT - 1];
    if (closing.MaxHealth != 0 || closing.Speed != 0)
        __builtin_trap();
    return 0;
}
