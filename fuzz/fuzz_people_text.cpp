// libFuzzer target for the outro's texts: the input's first byte picks the
// room left behind the text (the rest of 40,600 bytes, or a little), the rest
// is set up as "data/people.txt" and, in a second buffer, as "outtro.txt";
// every text and list must lie within its room, lists hold entry numbers only.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outro_text.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool inside(const void *p, const std::vector<u8> &buf)
{
    return (const u8 *)p >= buf.data() && (const u8 *)p < buf.data() + buf.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > OUTRO_DATA_ROOM - 1)
        return 0;
    const u32 len = (u32)size - 1;
    const u32 room = (data[0] & 0x80) ? (u32)OUTRO_DATA_ROOM : len + 1 + (data[0] & 0x7f);
    // Exactly the room, so that the sanitizer sees any access past it.
    std::vector<u8> buf(data + 1, data + size);
    buf.resize(room, 0xEE);
    const u32 used = people_text_setup(buf.data(), len, room);
    check(used <= room);
    check(dev_credits_groups_count >= 0 && dev_credits_groups_count <= OUTRO_CREDIT_GROUPS);
    for (const DevCreditEntry &e : dev_credits_desc) {
        if (*e.Heading)
            check(inside(e.Heading, buf));
        if (*e.Body)
            check(inside(e.Body, buf));
    }
    for (const DevCreditGroup &g : dev_credits_groups) {
        if (*g.Heading)
            check(inside(g.Heading, buf));
        if (!g.List)
            continue;
        const u8 *l = g.List;
        while (true) {
            check(inside(l, buf) && l < buf.data() + used);
            if (*l == OUTRO_LIST_END)
                break;
            check(*l < OUTRO_CREDIT_ENTRIES);
            l++;
        }
    }
    std::vector<u8> text(data + 1, data + size);
    text.push_back(0xEE);
    check(outro_text_setup(text.data(), len) == len + 1);
    check(inside(outro_text_s, text) && inside(outro_text_z, text));
    check(std::strlen(outro_text_s) <= len && std::strlen(outro_text_z) <= len);
    return 0;
}
