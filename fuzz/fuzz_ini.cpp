// libFuzzer target for the .ini lexer: a reader walks the input as a
// configuration text with every kind of value read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqini.h"

namespace {

const TqNamedEnum keys[] = {
    {"ZoomMin", 1}, {"Name", 2}, {"Mode", 3}, {"Key", 4}, {"Text", 5}, {"\"q\"", 6}, {nullptr, 0},
};
const TqNamedEnum values[] = {{"NEVER", 0}, {"ALWAYS", 1}, {"x", 2}, {"", 3}, {nullptr, 0}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy without a terminating NUL.
    std::vector<char> text(data, data + size);
    const char *base = text.empty() ? nullptr : text.data();
    TqIniParser p;
    LqIniParseStart(&p, base, (int32_t)size);
    LqIniFindSection(&p, "engine");
    LqIniFindSection(&p, "");
    LqIniParseStart(&p, base, (int32_t)size);
    char buf[40];
    int32_t v;
    for (int guard = 0; guard <= (int)size + 1; guard++) {
        int k = (guard & 1) ? LqIniRecognizeKey(&p, keys) : LqIniGetKey(&p, buf, (guard & 2) ? 4 : sizeof(buf));
        if (k == -1)
            break;
        switch (k % 5) {
        case 1:
            LqIniValueGetLongInt(&p, &v);
            break;
        case 2:
            LqIniValueGetStrWhole(&p, buf, (guard & 4) ? 3 : sizeof(buf));
            break;
        case 3:
            LqIniValueGetNamedEnum(&p, values);
            break;
        case 4:
            LqIniValueGetStrWord(&p, buf, sizeof(buf));
            break;
        default:
            break;
        }
        LqNamedEnumGetName(keys, k);
        if (!LqIniSkipToNextLine(&p))
            break;
    }
    return 0;
}
