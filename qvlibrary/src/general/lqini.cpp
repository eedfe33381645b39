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

// Position after the "[" at pos and the blanks after it: where a header's
// name starts.
s32 ini_name_start(const TqIniParser *p, s32 pos)
{
    pos++;
    while (pos < p->Length && is_blank((u8)p->Text[pos]))
        pos++;
    return pos;
}

// Position of the "]" that closes a header whose name starts at name_pos,
// when that name is the given one (ignoring case; blanks may follow it);
// -1 otherwise.
s32 ini_header_close(const TqIniParser *p, s32 name_pos, const char *name, s32 nlen)
{
    if ((s64)name_pos + nlen >= p->Length)
        return -1;
    if (!text_equals_name(p->Text + name_pos, name, (size_t)nlen))
        return -1;
    s32 q = name_pos + nlen;
    while (q < p->Length && is_blank((u8)p->Text[q]))
        q++;
    return (q < p->Length && p->Text[q] == ']') ? q : -1;
}

// Walks the text line by line from the parser's position (a line start) to
// the first header of the name (none: to the end of the text).
int ini_walk_to_section(TqIniParser *p, const char *name, s32 nlen)
{
    while (IniSkipSpaces(p)) {
        if (cur(p) == '[' && name != nullptr) {
            s32 close = ini_header_close(p, ini_name_start(p, p->Pos), name, nlen);
            if (close >= 0) {
                p->Pos = close;
                LqIniSkipToNextLine(p);
                return 1;
            }
        }
        LqIniSkipToNextLine(p);
    }
    return -1;
}

// Section header notes: the header lines of the text being parsed, taken in
// one pass at the first section search of a parse.

// Header lines noted at most; past them a search walks the text.
constexpr s32 INI_SECTION_NOTES_MAX = 16384;
// Key of a header line without a "]": no name without "]" matches it.
constexpr u64 INI_KEY_NONE = ~(u64)0;

struct IniSectionNotes {
    u32 Serial;  // the parse they serve; 0 serves none
    const char *Text;
    s32 Length;
    s32 Count;
    // Where the rest of the text that holds no noted header begins (the end
    // of the text when every header line is noted), and its line number.
    s32 RestPos;
    s32 RestLine;
    u64 Key[INI_SECTION_NOTES_MAX];  // name length << 32 | hash of the name in lower case
    s32 NamePos[INI_SECTION_NOTES_MAX];
    s32 LineNum[INI_SECTION_NOTES_MAX];
};

IniSectionNotes ini_notes;
u32 ini_parse_serial;

// The key of a name of n bytes: its blanks at the end are not part of it.
u64 ini_name_key(const char *name, s32 n)
{
    while (n > 0 && is_blank((u8)name[n - 1]))
        n--;
    u32 hash = 2166136261u;
    for (s32 i = 0; i < n; i++)
        hash = (hash ^ ascii_lower((u8)name[i])) * 16777619u;
    return ((u64)(u32)n << 32) | hash;
}

bool ini_notes_serve(const TqIniParser *p)
{
    return ini_notes.Serial != 0 && ini_notes.Serial == p->Serial && ini_notes.Text == p->Text
        && ini_notes.Length == p->Length;
}

// The first line end (CR or LF) at or after pos, or the end of the text.
inline s32 ini_line_end(const char *t, s32 pos, s32 len)
{
    const char *lf = (const char *)memchr(t + pos, '\n', (size_t)(len - pos));
    s32 end = (lf != nullptr) ? (s32)(lf - t) : len;
    const char *cr = (const char *)memchr(t + pos, '\r', (size_t)(end - pos));
    return (cr != nullptr) ? (s32)(cr - t) : end;
}

// Notes the header lines of the parser's text: the lines whose first byte
// after blanks and control bytes is "[", as a walk from the top meets them.
void ini_notes_take(const TqIniParser *parser)
{
    IniSectionNotes &notes = ini_notes;
    notes.Serial = parser->Serial;
    notes.Text = parser->Text;
    notes.Length = parser->Length;
    notes.Count = 0;
    TqIniParser walk = *parser;
    walk.Pos = 0;
    walk.LineNum = 1;
    TqIniParser *p = &walk;
    const char *t = p->Text;
    const s32 len = p->Length;
    while (IniSkipSpaces(p)) {
        s32 pos = p->Pos;
        if (t[pos] == '[') {
            if (notes.Count == INI_SECTION_NOTES_MAX)
                break;
            const s32 name_pos = ini_name_start(p, pos);
            pos = name_pos;
            while (pos < len && t[pos] != ']' && !is_eol((u8)t[pos]))
                pos++;
            const s32 n = notes.Count++;
            notes.Key[n] = (pos < len && t[pos] == ']') ? ini_name_key(t + name_pos, pos - name_pos) : INI_KEY_NONE;
            notes.NamePos[n] = name_pos;
            notes.LineNum[n] = p->LineNum;
        }
        // As LqIniSkipToNextLine, with the line end found by memchr.
        p->Pos = ini_line_end(t, pos, len);
        LqIniSkipToNextLine(p);
    }
    notes.RestPos = p->Pos;
    notes.RestLine = p->LineNum;
}

} // namespace

int LqIniParseStart(TqIniParser *parser, const char *text, s32 length)
{
    // Serial 0 is never given: it names no parse.
    if (++ini_parse_serial == 0)
        ++ini_parse_serial;
    parser->Serial = ini_parse_serial;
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
    const s32 nlen = (s32)strlen(name);
    if (!ini_notes_serve(p))
        ini_notes_take(p);
    const IniSectionNotes &notes = ini_notes;
    // A header never spans lines. A name without "]" matches only headers
    // noted under its own key; any other name is tried on every header.
    bool findable = true, plain = true;
    for (s32 i = 0; i < nlen; i++) {
        u8 c = (u8)name[i];
        if (is_eol(c))
            findable = false;
        if (c == ']')
            plain = false;
    }
    if (findable) {
        const u64 key = plain ? ini_name_key(name, nlen) : 0;
        for (s32 i = 0; i < notes.Count; i++) {
            if (plain && notes.Key[i] != key)
                continue;
            s32 close = ini_header_close(p, notes.NamePos[i], name, nlen);
            if (close >= 0) {
                p->Pos = close;
                p->LineNum = notes.LineNum[i];
                LqIniSkipToNextLine(p);
                return 1;
            }
        }
    }
    // Past the noted headers: the rest of the text, if any is left.
    p->Pos = notes.RestPos;
    p->LineNum = notes.RestLine;
    return ini_walk_to_section(p, findable ? name : nullptr, nlen);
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
