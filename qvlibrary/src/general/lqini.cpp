// The .ini lexer. It walks a text held by the caller, never reads at or past
// its length, never allocates and never logs: each call returns a code and the
// reader decides what to report.
#include "lqini.h"

#include <cstring>

const char lqEmptyString[] = "";

namespace {

inline bool is_blank(u8 c)
{
    return c == ' ' || c == '\t';
}

inline bool is_ctrl(u8 c)
{
    return c <= 0x06;
}

inline bool is_eol(u8 c)
{
    return c == '\r' || c == '\n';
}

inline u8 ascii_lower(u8 c)
{
    return (c >= 'A' && c <= 'Z') ? (u8)(c + ('a' - 'A')) : c;
}

// Compares n bytes of the text with a name, ignoring letter case.
bool text_equals_name(const char *text, const char *name, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (ascii_lower((u8)text[i]) != ascii_lower((u8)name[i]))
            return false;
    }
    return true;
}

inline u8 cur(const TqIniParser *p)
{
    return (u8)p->Text[p->Pos];
}

inline bool more(const TqIniParser *p)
{
    return p->Pos < p->Length;
}

// Passes blanks, the byte 0x1A and control bytes (not line ends).
bool IniSkipSpaces(TqIniParser *p)
{
    while (more(p)) {
        u8 c = cur(p);
        if (!(is_blank(c) || c == 0x1A || is_ctrl(c)))
            break;
        p->Pos++;
    }
    return more(p);
}

// Passes blanks, "=" and control bytes.
bool IniSkipKeyEndToValue(TqIniParser *p)
{
    while (more(p)) {
        u8 c = cur(p);
        if (!(is_blank(c) || c == '=' || is_ctrl(c)))
            break;
        p->Pos++;
    }
    return more(p);
}

void IniSkipBlanks(TqIniParser *p)
{
    while (more(p) && is_blank(cur(p)))
        p->Pos++;
}

// Steps 1 and 2 shared by the key readers: > 0 when a key may start here.
int IniKeyStart(TqIniParser *p)
{
    while (more(p)) {
        u8 c = cur(p);
        if (!(is_blank(c) || is_eol(c) || c == 0x1A || is_ctrl(c)))
            break;
        p->Pos++;
    }
    if (!more(p))
        return LQ_INI_END_OF_TEXT;
    if (cur(p) == ';')
        return LQ_INI_COMMENT;
    if (cur(p) == '[')
        return LQ_INI_NEXT_SECTION;
    return 1;
}

// Reads a value as text. whole: blanks belong to an unquoted value.
// consume_rest: pass what did not fit in the buffer too.
int IniValueGetStr(TqIniParser *p, char *buffer, s32 buffer_size, bool whole, bool consume_rest)
{
    IniSkipBlanks(p);
    if (!more(p) || buffer_size <= 0)
        return 0;
    bool quoted = false;
    if (cur(p) == '"') {
        p->Pos++;
        if (!more(p))
            return 0;
        quoted = true;
    }
    s32 n = 0;
    while (more(p)) {
        u8 c = cur(p);
        bool stop;
        if (quoted)
            stop = (c == '"') || is_eol(c);
        else if (whole)
            stop = is_eol(c) || is_ctrl(c);
        else
            stop = is_blank(c) || is_eol(c) || is_ctrl(c);
        if (stop)
            break;
        if (n >= buffer_size - 1) {
            if (!consume_rest)
                break;
        } else {
            buffer[n++] = (char)c;
        }
        p->Pos++;
    }
    buffer[n] = '\0';
    return n;
}

inline int digit_value(u8 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 99;
}

// strtol in base 0 with a 32-bit long: values beyond the range saturate.
// *consumed is the number of characters that formed the number (0 for none).
s32 strtol32(const char *s, s32 *consumed)
{
    const char *c = s;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        c++;
    bool neg = false;
    if (*c == '+' || *c == '-') {
        neg = (*c == '-');
        c++;
    }
    int base = 10;
    if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X') && digit_value((u8)c[2]) < 16) {
        base = 16;
        c += 2;
    } else if (c[0] == '0') {
        base = 8;
    }
    const char *digits = c;
    u64 mag = 0;
    bool overflow = false;
    while (digit_value((u8)*c) < base) {
        mag = mag * (u64)base + (u64)digit_value((u8)*c);
        if (mag > 0x80000000ull)
            overflow = true, mag = 0x80000001ull;
        c++;
    }
    if (c == digits) {
        *consumed = 0;
        return 0;
    }
    *consumed = (s32)(c - s);
    if (neg)
        return (overflow || mag > 0x80000000ull) ? INT32_MIN : (s32)(0 - mag);
    return (overflow || mag > 0x7FFFFFFFull) ? INT32_MAX : (s32)mag;
}

} // namespace

int LqIniParseStart(TqIniParser *parser, const char *text, s32 length)
{
    parser->Pos = 0;
    parser->LineNum = 1;
    parser->Text = text;
    parser->Length = (length > 0 && text != nullptr) ? length : 0;
    return 1;
}

int LqIniParseEnd(TqIniParser *parser)
{
    parser->Pos = parser->Length;
    return 1;
}

TqBool LqIniSkipToNextLine(TqIniParser *parser)
{
    while (more(parser) && !is_eol(cur(parser)))
        parser->Pos++;
    while (more(parser) && cur(parser) < 0x21) {
        if (cur(parser) == '\n')
            parser->LineNum++;
        parser->Pos++;
    }
    return more(parser);
}

int LqIniFindSection(TqIniParser *parser, const char *name)
{
    TqIniParser *p = parser;
    s32 nlen = (s32)strlen(name);
    p->Pos = 0;
    p->LineNum = 1;
    while (IniSkipSpaces(p)) {
        if (cur(p) == '[') {
            p->Pos++;
            IniSkipBlanks(p);
            // The name and a "]" after it must fit in the text.
            if ((s64)p->Pos + nlen < p->Length && text_equals_name(p->Text + p->Pos, name, (size_t)nlen)) {
                p->Pos += nlen;
                IniSkipBlanks(p);
                if (more(p) && cur(p) == ']') {
                    LqIniSkipToNextLine(p);
                    return 1;
                }
            }
        }
        LqIniSkipToNextLine(p);
    }
    return -1;
}

int LqIniRecognizeKey(TqIniParser *parser, const TqNamedEnum *keys)
{
    TqIniParser *p = parser;
    int ret = IniKeyStart(p);
    if (ret <= 0)
        return ret;
    for (const TqNamedEnum *k = keys; k->name != nullptr && k->num > 0; k++) {
        s64 nlen = (s64)strlen(k->name);
        if (p->Pos + nlen > p->Length)
            continue;
        if (!text_equals_name(p->Text + p->Pos, k->name, (size_t)nlen))
            continue;
        s32 after = p->Pos + (s32)nlen;
        if (after >= p->Length) {
            p->Pos = after;
            return k->num;
        }
        u8 c = (u8)p->Text[after];
        if (is_blank(c) || c == '=' || is_ctrl(c)) {
            p->Pos = after;
            if (!IniSkipKeyEndToValue(p))
                return LQ_INI_UNRECOGNISED;
            return k->num;
        }
        // The key in the text is longer than this name.
    }
    return LQ_INI_UNRECOGNISED;
}

int LqIniGetKey(TqIniParser *parser, char *buffer, s32 buffer_size)
{
    TqIniParser *p = parser;
    int ret = IniKeyStart(p);
    if (ret <= 0)
        return ret;
    if (buffer_size <= 0)
        return 0;
    s32 n = 0;
    if (cur(p) == '"') {
        p->Pos++;
        while (more(p) && cur(p) != '"' && !is_eol(cur(p))) {
            if (n < buffer_size - 1)
                buffer[n++] = (char)cur(p);
            p->Pos++;
        }
        // Step over the closing quote; the separators after it follow.
        if (more(p) && cur(p) == '"')
            p->Pos++;
    } else {
        while (more(p) && cur(p) != '=' && !is_eol(cur(p))) {
            if (n < buffer_size - 1)
                buffer[n++] = (char)cur(p);
            p->Pos++;
        }
        while (n > 0 && (is_blank((u8)buffer[n - 1]) || is_ctrl((u8)buffer[n - 1])))
            n--;
    }
    buffer[n] = '\0';
    IniSkipKeyEndToValue(p);
    return n;
}

int LqIniValueGetStrWhole(TqIniParser *parser, char *buffer, s32 buffer_size)
{
    return IniValueGetStr(parser, buffer, buffer_size, true, false);
}

int LqIniValueGetStrWord(TqIniParser *parser, char *buffer, s32 buffer_size)
{
    return IniValueGetStr(parser, buffer, buffer_size, false, false);
}

int LqIniValueGetLongInt(TqIniParser *parser, s32 *output)
{
    char word[32];
    int n = IniValueGetStr(parser, word, sizeof(word), false, true);
    if (n <= 0)
        return n;
    s32 consumed = 0;
    *output = strtol32(word, &consumed);
    return consumed;
}

int LqIniValueGetNamedEnum(TqIniParser *parser, const TqNamedEnum *values)
{
    TqIniParser *p = parser;
    IniSkipBlanks(p);
    if (!more(p))
        return 0;
    s32 start = p->Pos;
    bool quoted = false;
    if (cur(p) == '"') {
        p->Pos++;
        if (!more(p)) {
            p->Pos = start;
            return -1;
        }
        quoted = true;
    }
    if (is_eol(cur(p)))
        return 0;
    for (const TqNamedEnum *v = values; v->name != nullptr; v++) {
        s64 nlen = (s64)strlen(v->name);
        if (p->Pos + nlen > p->Length)
            continue;
        if (!text_equals_name(p->Text + p->Pos, v->name, (size_t)nlen))
            continue;
        s32 after = p->Pos + (s32)nlen;
        if (after >= p->Length) {
            p->Pos = after;
            return v->num;
        }
        u8 c = (u8)p->Text[after];
        if (is_eol(c)) {
            p->Pos = after;
            return v->num;
        }
        if ((quoted && c == '"') || (!quoted && (is_blank(c) || is_ctrl(c)))) {
            p->Pos = after + 1;
            return v->num;
        }
    }
    p->Pos = start;
    return -1;
}

const char *LqNamedEnumGetName(const TqNamedEnum *table, s32 value)
{
    for (const TqNamedEnum *e = table; e->name != nullptr; e++) {
        if (e->num == value)
            return e->name;
    }
    return lqEmptyString;
}
