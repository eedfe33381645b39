// libFuzzer target for the .ini lexer: a reader walks the input as a
// configuration text with every kind of value read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqini.h"

namespace {

// The numbers matter: the walk at the end picks the value reader by number modulo 5, so "ZoomMin"
// (1) and the quoted name (6) both lead to the integer reader, and "Text" (5) reads no value. The
// null name ends the table.
const TqNamedEnum keys[] = {
    {"ZoomMin", 1}, {"Name", 2}, {"Mode", 3}, {"Key", 4}, {"Text", 5}, {"\"q\"", 6}, {nullptr, 0},
};
const TqNamedEnum values[] = {{"NEVER", 0}, {"ALWAYS", 1}, {"x", 2}, {"", 3}, {nullptr, 0}};

// The section search as a walk from the top of the text; the lexer looks
// headers up in notes it takes once and must end where this walk ends.
void walk_to_section(const char *t, int32_t len, const char *name, int32_t *pos, int32_t *line, int *result)
{
    // Bytes go through unsigned char so that those from 0x80 up don't turn negative and pass the
    // "<= 6" and "< 0x21" tests as control characters.
    auto u = [&](int32_t i) { return (unsigned char)t[i]; };
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    auto eol = [](unsigned char c) { return c == '\r' || c == '\n'; };
    const int32_t nlen = (int32_t)strlen(name);
    // A header has to close on its own line, so a name holding a line break can never match.
    const bool findable = strpbrk(name, "\r\n") == nullptr;
    int32_t p = 0, n = 1;
    *result = -1;
    for (;;) {
        while (p < len && (blank(u(p)) || u(p) == 0x1A || u(p) <= 6))
            p++;
        if (p >= len)
            break;
        if (u(p) == '[' && findable) {
            int32_t q = p + 1;
            while (q < len && blank(u(q)))
                q++;
            // The strict comparison leaves at least one byte after the name for the closing
            // bracket.
            bool same = q + nlen < len;
            for (int32_t i = 0; same && i < nlen; i++)
                same = lower(u(q + i)) == lower((unsigned char)name[i]);
            if (same) {
                q += nlen;
                while (q < len && blank(u(q)))
                    q++;
                if (q < len && t[q] == ']') {
                    p = q;
                    *result = 1;
                }
            }
        }
        while (p < len && !eol(u(p)))
            p++;
        // Takes line ends, blank lines and the next line's indent together, counting only '\n'.
        // For "[a]\r\n\r\n  x", p goes from 3 to 9 and n from 1 to 3.
        for (; p < len && u(p) < 0x21; p++)
            n += (t[p] == '\n');
        if (*result == 1)
            break;
    }
    *pos = p;
    *line = n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy without a terminating NUL.
    std::vector<char> text(data, data + size);
    const char *base = text.empty() ? nullptr : text.data();
    TqIniParser p;
    LqIniParseStart(&p, base, (int32_t)size);
    // Names that the text may hold: what follows its first "[" and its last.
    char first[8] = "", last[8] = "";
    const char *open_first = base ? (const char *)memchr(base, '[', size) : nullptr;
    const char *open_last = base ? (const char *)memrchr(base, '[', size) : nullptr;
    if (open_first != nullptr)
        memcpy(first, open_first + 1, std::min<size_t>(sizeof(first) - 1, size - (open_first + 1 - base)));
    if (open_last != nullptr)
        memcpy(last, open_last + 1, std::min<size_t>(sizeof(last) - 1, size - (open_last + 1 - base)));
    // The parser is not restarted between searches, so the second round shows that a result
    // doesn't depend on where the previous search stopped.
    for (int round = 0; round < 2; round++) {
        for (const char *name : {"engine", "", (const char *)first, (const char *)last, "a]b"}) {
            // Tries each prefix down to the empty name: "engine" gives seven searches. Names have
            // at most 7 characters, so part has room for the NUL.
            for (size_t cut = strlen(name) + 1; cut-- > 0;) {
                char part[8];
                memcpy(part, name, cut);
                part[cut] = '\0';
                int32_t pos, line;
                int result;
                walk_to_section(base, (int32_t)size, part, &pos, &line, &result);
                if (LqIniFindSection(&p, part) != result || p.Pos != pos || p.LineNum != line)
                    __builtin_trap();
            }
        }
    }
    LqIniParseStart(&p, base, (int32_t)size);
    char buf[40];
    int32_t v;
    // Bounds the walk at size + 2 passes, even if the lexer stops advancing.
    for (int guard = 0; guard <= (int)size + 1; guard++) {
        // Odd passes match against the table; even ones copy the key, with room for only 4 bytes
        // on passes 2, 6, 10 and so on.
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
        // Gets k even when no table entry has that number.
        LqNamedEnumGetName(keys, k);
        if (!LqIniSkipToNextLine(&p))
            break;
    }
    return 0;
}
