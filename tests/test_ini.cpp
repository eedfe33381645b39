// The .ini lexer: sections, keys, values of every kind, line counting, and
// texts that end anywhere (the lexer never reads at or past their length).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "lqini.h"

namespace {

// Runs the .ini lexer over short literal texts and checks its return values, the values it stores
// and the position or line where it stops. A Text holds one buffer together with the parser
// reading it, so consecutive lexer calls in a test continue from where the last one stopped.
// Section searches are also compared with walk_from_top, a plain second implementation that keeps
// no state between searches. The last test chains the calls as a reader would: find the section,
// recognise a key, read its value, skip to the next line.
enum { K_ZOOM_MIN = 1, K_NAME, K_MODE, K_SPEED };

// The row with the null name ends the table. It is searched by name when keys are recognised and
// by number in the last test, which turns a key back into its spelling.
const TqNamedEnum keys[] = {
    {"ZoomMin", K_ZOOM_MIN}, {"Name", K_NAME}, {"Mode", K_MODE}, {"Speed", K_SPEED}, {nullptr, 0},
};

// NEVER has number 0, the same result an empty value gives, so a reader can't tell these two apart
// by the result.
const TqNamedEnum modes[] = {
    {"NEVER", 0}, {"ALWAYS", 1}, {"Sometimes", 2}, {nullptr, 0},
};

// The text is copied into an exactly sized heap buffer with no NUL after it.
struct Text {
    // The parser works on this buffer, so it must not be resized or freed while p is in use;
    // overwriting bytes in place keeps the same storage.
    std::vector<char> bytes;
    TqIniParser p{};
    explicit Text(const std::string &s) : bytes(s.begin(), s.end())
    {
        // An empty text is passed as a null pointer with length 0, so the lexer has to check the
        // length before it reads.
        LqIniParseStart(&p, bytes.empty() ? nullptr : bytes.data(), (s32)bytes.size());
    }
};

} // namespace

// Recognises the key first and then reads the number from where that left the parser. The accepted
// forms are decimal, 0x hexadecimal and octal with a leading 0, so "010" gives 8.
TEST(Ini, KeysAndIntegers)
{
    struct {
        const char *text;
        int key;
        // Number of characters the integer took: "0x10" gives 4, "+7x" gives 2, and "0x" gives 1
        // because only its zero counts. -99 marks rows where no integer is read.
        int int_result;
        // Out-of-range numbers are clamped to the s32 limits, so 0xFFFFFFFF gives INT32_MAX. "abc"
        // stores 0, while a missing value stores nothing and leaves the preset 12345.
        s32 value;
    } cases[] = {
        {"ZoomMin = 0x10\n", K_ZOOM_MIN, 4, 16},
        {"zoommin=3\n", K_ZOOM_MIN, 1, 3},
        {"ZoomMin\t010\n", K_ZOOM_MIN, 3, 8},
        {"  ZOOMMIN=-42", K_ZOOM_MIN, 3, -42},
        {"ZoomMin=+7x", K_ZOOM_MIN, 2, 7},
        {"ZoomMin=abc\n", K_ZOOM_MIN, 0, 0},
        {"ZoomMin=0x\n", K_ZOOM_MIN, 1, 0},
        {"ZoomMin=99999999999\n", K_ZOOM_MIN, 11, INT32_MAX},
        {"ZoomMin=-99999999999\n", K_ZOOM_MIN, 12, INT32_MIN},
        {"ZoomMin=0xFFFFFFFF\n", K_ZOOM_MIN, 10, INT32_MAX},
        {"ZoomMin=-2147483648\n", K_ZOOM_MIN, 11, INT32_MIN},
        {"ZoomMin=\n", K_ZOOM_MIN, 0, 12345},
        {"ZoomMinimum=3\n", LQ_INI_UNRECOGNISED, -99, 0},
        {"ZoomMin\n", LQ_INI_UNRECOGNISED, -99, 0},
        {"ZoomMin", K_ZOOM_MIN, 0, 12345},
        {"ZoomMin = ", LQ_INI_UNRECOGNISED, -99, 0},
        {"; ZoomMin=1\n", LQ_INI_COMMENT, -99, 0},
        {"\n\n  \t", LQ_INI_END_OF_TEXT, -99, 0},
        {"Unknown=1\n", LQ_INI_UNRECOGNISED, -99, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Text t(c.text);
        s32 before = t.p.Pos;
        EXPECT_EQ(LqIniRecognizeKey(&t.p, keys), c.key);
        // An unknown key must leave the position alone, but this is checked only for complete
        // "key=value" lines. Finding the '=' first also proves the text is not empty, so strlen -
        // 1 can't wrap.
        if (c.key == LQ_INI_UNRECOGNISED && strchr(c.text, '=') != nullptr && c.text[strlen(c.text) - 1] == '\n') {
            EXPECT_EQ(t.p.Pos, before);
        }
        if (c.int_result == -99)
            continue;
        // An unlikely preset shows whether the call wrote to v at all, since it returns 0 both for
        // "abc" and for an empty value.
        s32 v = 12345;
        EXPECT_EQ(LqIniValueGetLongInt(&t.p, &v), c.int_result);
        EXPECT_EQ(v, c.value);
    }
}

// Recognising a comment or a section header does not consume it: the position stays on the ';' or
// '['. A caller has to skip the line itself or it would meet the same one again.
TEST(Ini, SectionStartsAndComments)
{
    Text t("; comment\n[next]\n");
    EXPECT_EQ(LqIniRecognizeKey(&t.p, keys), LQ_INI_COMMENT);
    EXPECT_EQ(t.bytes[t.p.Pos], ';');
    EXPECT_TRUE(LqIniSkipToNextLine(&t.p));
    EXPECT_EQ(t.p.LineNum, 2);
    EXPECT_EQ(LqIniRecognizeKey(&t.p, keys), LQ_INI_NEXT_SECTION);
    EXPECT_EQ(t.bytes[t.p.Pos], '[');
}

TEST(Ini, FindSection)
{
    // line: where the parser stands afterwards; a miss leaves it at the end
    // of the text.
    struct {
        const char *text;
        int result;
        int line;
    } cases[] = {
        {"[engine]\nZoomMin=1\n", 1, 2},
        {"x=1\r\n\r\n[ Engine ]\r\nZoomMin=1\r\n", 1, 4},
        {"[ENGINE]  \n\n\nZoomMin=1", 1, 4},
        {"[enginex]\nZoomMin=1\n", -1, 3},
        {"[other]\n[engine]\n", 1, 3},  // an empty last section
        {"[other]\n[engine]\n\n", 1, 4},
        {"  [engine]xx", 1, 1},
        {"[engine]", 1, 1},    // ends right after its "]"
        {"[engine]\n", 1, 2},  // ends right after "]\n"
        {"[engine ", -1, 1},
        {"[engine]\n\n", 1, 3},
        {"", -1, 1},
        {"[", -1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Text t(c.text);
        EXPECT_EQ(LqIniFindSection(&t.p, "engine"), c.result);
        EXPECT_EQ(t.p.LineNum, c.line);
        if (c.result != 1) {
            EXPECT_EQ(t.p.Pos, t.p.Length);
        }
    }
}

namespace {

// The section search walking the text from the top, for comparison with the
// lexer, which walks a text once and then looks headers up in its notes.
struct Found {
    int result;
    s32 pos;
    s32 line;
    // Position and line count as well as the result, so a search that finds the right name at the
    // wrong duplicate header still fails.
    bool operator==(const Found &o) const { return result == o.result && pos == o.pos && line == o.line; }
};

std::ostream &operator<<(std::ostream &os, const Found &f)
{
    return os << "{" << f.result << ", pos " << f.pos << ", line " << f.line << "}";
}

// Tests one line per round: skip leading blanks and control bytes, compare a header, otherwise
// move to the next line. The first match wins. Returns 1 with the place after the header, or -1
// with the end of the text.
Found walk_from_top(const std::string &t, const std::string &name)
{
    const s32 len = (s32)t.size();
    // Unsigned, because bytes such as 0xC9 could be negative as plain char and would then pass the
    // "<= 6" and "< 0x21" tests.
    auto u = [&](s32 i) { return (unsigned char)t[i]; };
    // Folds only ASCII letters, so the bytes 0xC9 and 0xE9 stay different in section names.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    auto eol = [](unsigned char c) { return c == '\r' || c == '\n'; };
    // Headers lie on one line, so a name with a line break must miss even where the text holds the
    // same bytes across two lines, as "ab\ncd" does.
    bool findable = name.find_first_of("\r\n") == std::string::npos;
    s32 pos = 0, line = 1;
    for (;;) {
        while (pos < len && (blank(u(pos)) || u(pos) == 0x1A || u(pos) <= 6))
            pos++;
        if (pos >= len)
            return {-1, pos, line};
        if (u(pos) == '[' && findable) {
            s32 q = pos + 1;
            while (q < len && blank(u(q)))
                q++;
            // Strictly less, which leaves room for at least one byte after the name and keeps the
            // comparison below inside the text.
            bool same = q + (s32)name.size() < len;
            for (size_t i = 0; same && i < name.size(); i++)
                same = lower(u(q + (s32)i)) == lower((unsigned char)name[i]);
            if (same) {
                q += (s32)name.size();
                while (q < len && blank(u(q)))
                    q++;
                // The "]" must follow the name, apart from blanks. This rejects "weapon" against
                // "[weapon1]", yet "[a]b]" answers to both "a" and "a]b".
                if (q < len && t[q] == ']') {
                    pos = q;
                    while (pos < len && !eol(u(pos)))
                        pos++;
                    // Passes line breaks, blanks and other control bytes alike, but only '\n' adds
                    // a line: "\r\n" counts once and a lone '\r' not at all.
                    for (; pos < len && u(pos) < 0x21; pos++)
                        line += (t[pos] == '\n');
                    return {1, pos, line};
                }
            }
        }
        while (pos < len && !eol(u(pos)))
            pos++;
        for (; pos < len && u(pos) < 0x21; pos++)
            line += (t[pos] == '\n');
    }
}

Found find(Text &t, const char *name)
{
    // In the empty text 7 even lies past the end, so the search must reset the position before
    // reading.
    t.p.Pos = 7;  // any position: the search starts at the top
    int r = LqIniFindSection(&t.p, name);
    return {r, t.p.Pos, t.p.LineNum};
}

} // namespace

TEST(Ini, SectionNotesAgreeWithAWalkFromTheTop)
{
    const std::string texts[] = {
        "[common]\nA=1\n[Weapon1]\n[weapon1]\nB=2\n[ weapon2 \t]\n\n[weapon3]",
        "; [weapon1]\nx [weapon1]\n\x01\x1A\t[WEAPON1]  tail\n[weapon1 x]\n[weapon]1]\n",
        "[a]b]\r\n[a] b]\r[ab\r]\n[ab\n]\n[ab\ncd]]\n[]\n[  ]\n[ab  ]\n[Ab\x02]\n",
        "\n\n\r\r[mission10]\n[mission1]\n[mission100]\n[missuccess1]\n[common]\n[common]\nx\n",
        "[\xC9t\xE9]\n[\xE9t\xE9]\n[a\x00b]\n[a b]\n[a\tb]\n[",
        "",
    };
    const char *names[] = {"common", "weapon1", "WEAPON2", "weapon3", "weapon", "a", "a]b", "ab", "ab ", " ab", "",
        "ab\n]", "ab\ncd", "ab\ncd]", "mission1", "Mission100", "missuccess1", "\xC9T\xE9", "\xE9t\xE9", "a b",
        "a\tb", "none"};
    for (const std::string &s : texts) {
        // One Text serves both rounds and all the names, so that notes taken by one search are
        // there for the next.
        Text t(s);
        // Twice: the first search takes the notes, the later ones use them.
        for (int round = 0; round < 2; round++) {
            for (const char *name : names) {
                SCOPED_TRACE(testing::PrintToString(s) + " " + testing::PrintToString(std::string(name)));
                EXPECT_EQ(find(t, name), walk_from_top(s, name));
            }
        }
    }
}

TEST(Ini, SectionNotesServeOneParseOfOneText)
{
    // Two parses searched in turn, and a buffer that holds another text of
    // the same length at the next parse.
    std::string a = "[one]\nx=1\n[two]\n", b = "[two]\n[one]\nx=1\n";
    Text ta(a), tb(b);
    EXPECT_EQ(find(ta, "two"), walk_from_top(a, "two"));
    EXPECT_EQ(find(tb, "two"), walk_from_top(b, "two"));
    EXPECT_EQ(find(ta, "one"), walk_from_top(a, "one"));
    EXPECT_EQ(find(tb, "one"), walk_from_top(b, "one"));
    EXPECT_EQ(find(ta, "two"), walk_from_top(a, "two"));
    std::copy(b.begin(), b.end(), ta.bytes.begin());
    LqIniParseStart(&ta.p, ta.bytes.data(), (s32)ta.bytes.size());
    EXPECT_EQ(find(ta, "one"), walk_from_top(b, "one"));
    // A text cut shorter under the same parse.
    ta.p.Length = 8;
    EXPECT_EQ(find(ta, "one"), walk_from_top(b.substr(0, 8), "one"));
}

// s3 and s19999 occur again at the end and their first headers must still win. "late" is asked for
// again after a miss, and s1 last, to show that earlier searches don't affect later ones.
TEST(Ini, SectionsPastTheNotedHeadersAreFoundByWalking)
{
    // More header lines than the lexer notes; duplicates beyond the notes.
    std::string s;
    for (int i = 0; i < 20000; i++)
        s += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    s += "[s3]\n[s19999]\n[late]\n";
    Text t(s);
    for (const char *name : {"s0", "S16383", "s16384", "s19999", "late", "s3", "missing", "late", "s1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find(t, name), walk_from_top(s, name));
    }
}

// The value is read from the start of the text, without a key. Unknown names give -1 and don't
// move the position, so the caller can still read the value another way.
TEST(Ini, NamedValues)
{
    struct {
        const char *text;
        int result;
        const char *rest;  // text at the position afterwards
    } cases[] = {
        {"Always\n", 1, "\n"},
        {"  always ;c\n", 1, ";c\n"},
        {"Alwaysx\n", -1, "Alwaysx\n"},
        {"Always", 1, ""},
        {"\"sometimes\" x", 2, " x"},
        {"\"never\"", 0, ""},
        {"\"Alwaysx\"", -1, "\"Alwaysx\""},
        {"\n", 0, "\n"},
        {"", 0, ""},
        {"\"", -1, "\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Text t(c.text);
        EXPECT_EQ(LqIniValueGetNamedEnum(&t.p, modes), c.result);
        EXPECT_EQ(std::string(t.bytes.begin() + t.p.Pos, t.bytes.end()), c.rest);
    }
    EXPECT_STREQ(LqNamedEnumGetName(modes, 2), "Sometimes");
    EXPECT_STREQ(LqNamedEnumGetName(modes, 7), "");
    // Compares addresses, not characters: an unknown number must return the shared lqEmptyString
    // itself, never null.
    EXPECT_EQ(LqNamedEnumGetName(modes, 7), lqEmptyString);
}

TEST(Ini, StringValues)
{
    struct {
        const char *text;
        bool whole;
        // Buffer size including the closing NUL, so 5 stores "abcd" out of "abcdefgh". It must not
        // exceed the 32 bytes of buf below.
        int size;
        int result;
        const char *value;
    } cases[] = {
        {"Abc", false, 32, 3, "Abc"},
        {"  two words  \n", true, 32, 11, "two words  "},
        {"  two words  \n", false, 32, 3, "two"},
        {"\"quoted value\" tail\n", false, 32, 12, "quoted value"},
        {"\"open quote\n", true, 32, 10, "open quote"},
        {"abcdefgh\n", false, 5, 4, "abcd"},
        {"x\x02y\n", true, 32, 1, "x"},
        {"\n", true, 32, 0, ""},
        {"\"", true, 32, 0, "unchanged"},
        {"   ", true, 32, 0, "unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Text t(c.text);
        char buf[32];
        // Tells an empty value, which stores "", from a text that ends before any value, which
        // returns 0 too but leaves the buffer alone.
        strcpy(buf, "unchanged");
        int r = c.whole ? LqIniValueGetStrWhole(&t.p, buf, c.size) : LqIniValueGetStrWord(&t.p, buf, c.size);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(buf, c.value);
    }
}

// The key's length is returned, with inner blanks kept and the blanks before '=' dropped.
TEST(Ini, KeysAsText)
{
    Text t("  Some Key \t= 5\n\"quoted key\" = 6\n;c\n");
    char buf[16];
    EXPECT_EQ(LqIniGetKey(&t.p, buf, sizeof(buf)), 8);
    EXPECT_STREQ(buf, "Some Key");
    s32 v = 0;
    EXPECT_EQ(LqIniValueGetLongInt(&t.p, &v), 1);
    EXPECT_EQ(v, 5);
    LqIniSkipToNextLine(&t.p);
    // Room for six characters cuts the key to "quoted", but the parser still passes the whole key
    // and its '=', as the integer read next shows.
    EXPECT_EQ(LqIniGetKey(&t.p, buf, 7), 6);
    EXPECT_STREQ(buf, "quoted");
    EXPECT_EQ(LqIniValueGetLongInt(&t.p, &v), 1);
    EXPECT_EQ(v, 6);
    LqIniSkipToNextLine(&t.p);
    EXPECT_EQ(LqIniGetKey(&t.p, buf, sizeof(buf)), LQ_INI_COMMENT);
    LqIniSkipToNextLine(&t.p);
    EXPECT_EQ(LqIniGetKey(&t.p, buf, sizeof(buf)), LQ_INI_END_OF_TEXT);
}

TEST(Ini, ATypicalReaderWalksASection)
{
    Text t("[misc]\nName=x\n\n[engine]\r\n; speeds\r\nZoomMin = 12\r\n  Mode = always\r\n"
           "Bogus = 1\r\nSpeed =\r\nName = Long name here\r\n[after]\r\nZoomMin=99\r\n");
    ASSERT_EQ(LqIniFindSection(&t.p, "ENGINE"), 1);
    std::vector<std::string> seen;
    for (;;) {
        int k = LqIniRecognizeKey(&t.p, keys);
        if (k == LQ_INI_END_OF_TEXT || k == LQ_INI_NEXT_SECTION)
            break;
        s32 v = 0;
        char buf[64];
        // The line number is taken before a value is read, so it names the line of the key.
        std::string line = std::to_string(t.p.LineNum) + ":";
        if (k == LQ_INI_COMMENT) {
            line += "comment";
        } else if (k == LQ_INI_UNRECOGNISED) {
            line += "unrecognised";
        } else if (k == K_ZOOM_MIN || k == K_SPEED) {
            int r = LqIniValueGetLongInt(&t.p, &v);
            // A result of 0 means no number was there, as for "Speed =", so v may be used only
            // when r is positive.
            line += std::string(LqNamedEnumGetName(keys, k)) + (r > 0 ? "=" + std::to_string(v) : " unreadable");
        } else if (k == K_MODE) {
            line += "Mode=" + std::to_string(LqIniValueGetNamedEnum(&t.p, modes));
        } else if (k == K_NAME) {
            LqIniValueGetStrWhole(&t.p, buf, sizeof(buf));
            line += std::string("Name=") + buf;
        }
        seen.push_back(line);
        // Needed after every kind of line: comments and unknown keys are not consumed, and without
        // the skip the loop would never end.
        LqIniSkipToNextLine(&t.p);
    }
    const std::vector<std::string> want = {"5:comment",   "6:ZoomMin=12",   "7:Mode=1",
                                           "8:unrecognised", "9:Speed unreadable", "10:Name=Long name here"};
    EXPECT_EQ(seen, want);
    // The loop stops on "[after]" without passing it, so the ZoomMin=99 below it is never taken
    // for this section.
    EXPECT_EQ(t.bytes[t.p.Pos], '[');
    LqIniParseEnd(&t.p);
    // After the parse has ended, the lexer calls report the end of the text instead of reading on
    // from the old position.
    EXPECT_EQ(LqIniRecognizeKey(&t.p, keys), LQ_INI_END_OF_TEXT);
    EXPECT_FALSE(LqIniSkipToNextLine(&t.p));
}
