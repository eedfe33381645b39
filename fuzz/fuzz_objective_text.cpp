// libFuzzer target for the objective text form: bytes as an objective line
// and as a netscan line through the parsers; the pools' fill marks must stay
// within their tables and a parsed objective must write back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqlog.h"
#include "lvobjctv.h"
#include "lvobjtext.h"
#include "memory_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<Objective> used(USED_OBJECTIVES_COUNT);
    game_used_objectives = used.data();
    // Keep the pool near its end now and then so the capacity check is met.
    next_used_objective = (size > 0 && data[0] == 0xFF) ? USED_OBJECTIVES_COUNT - 1 : 1;
    next_mission_netscan_objective = 20;
    // An exactly sized copy; the parsers get the length with a NUL after it.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    int idx = parse_next_used_objective(text.data(), (u32)text.size(), 1, 1, 1);
    if (next_used_objective > USED_OBJECTIVES_COUNT)
        __builtin_trap();
    if (idx > 0) {
        char buf[512];
        int len = snprint_objective(buf, sizeof(buf), &game_used_objectives[idx]);
        if (len < 0 || (size_t)len >= sizeof(buf) || std::strlen(buf) != (size_t)len)
            __builtin_trap();
    }
    u16 rec = (u16)(size % 40);
    (void)parse_next_netscan_objective(text.data(), (u32)text.size(), rec);
    char nbuf[512];
    snprint_netscan_objctv(nbuf, sizeof(nbuf), &mission_netscan_objectives[rec], rec);
    return 0;
}
