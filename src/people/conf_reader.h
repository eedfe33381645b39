// What the readers of the numbered-section configuration files (people,
// weapons, mods) share: the parser over the file's text, the warnings that
// name the reading function, the file and the line, and the list of names
// that mission files look kinds up in. Every configuration reader stores the
// numbers it reads into record fields through conf_field_number.
#pragma once
#include <cstddef>
#include <limits>
#include <type_traits>

#include "lqini.h"
#include "lqmaths.h"
#include "lqtypes.h"

// Where a reader stands, for its log lines: the reading function, the file
// and the line.
struct ConfPlace {
    const char *func;
    const char *fname;
    unsigned long line;
};

// Logs that the number read for a key does not fit the field of the given
// width it goes into, and what the field holds instead. divisor: the field
// holds the number divided by it.
void conf_warn_number_cut(const ConfPlace &at, const char *key, s32 value, s32 divisor, int bits, bool is_signed,
    s32 stored);

// A number read from a text for a field of type T (u8, s8, u16 or s16),
// divided by divisor first when the field holds it in larger units: the
// value the field holds, its low bits as a cast gives them. A number the
// field cannot hold is logged.
template <typename T> T conf_field_number(const ConfPlace &at, const char *key, s32 value, s32 divisor = 1)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 2, "a field of 8 or 16 bits");
    const s32 wanted = value / divisor;
    const T stored = (T)wanted;
    if ((s32)stored != wanted)
        conf_warn_number_cut(at, key, value, divisor, 8 * (int)sizeof(T), std::is_signed_v<T>, (s32)stored);
    return stored;
}

// The same for a field that holds a number beyond its range at the nearest
// end of the range.
template <typename T> T conf_field_number_held(const ConfPlace &at, const char *key, s32 value)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 2, "a field of 8 or 16 bits");
    constexpr s32 lo = (s32)std::numeric_limits<T>::min(), hi = (s32)std::numeric_limits<T>::max();
    const T stored = (T)((value < lo) ? lo : (value > hi) ? hi : value);
    if ((s32)stored != value)
        conf_warn_number_cut(at, key, value, 1, 8 * (int)sizeof(T), std::is_signed_v<T>, (s32)stored);
    return stored;
}

struct ConfFileReader {
    const char *func;
    const char *fname;
    TqIniParser parser;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    ConfPlace place() const { return ConfPlace{func, fname, line()}; }
    void warn_unrecognized() const;
    void warn_could_not_read(const TqNamedEnum *table, s32 cmd) const;
    // Finds [common]; without it the file is skipped, with a warning.
    TqBool find_common_section();
    void warn_could_not_read_word(const TqNamedEnum *table, s32 cmd) const;
    // Finds the section "[<stem><n>]"; without it a warning, and false.
    TqBool find_numbered_section(const char *stem, s32 n);
    // The key's number into *p_value; a number that cannot be read is
    // logged, *p_value is left as it was, and the answer is false.
    TqBool read_number(const TqNamedEnum *table, s32 cmd, s32 *p_value);
    // Parses a whole file's text: read_common() gives the number of numbered
    // sections (-1 without a [common] section), then read_section(n) reads
    // each of them in turn. Returns that number.
    template <typename Common, typename Section> s32 read_text(const char *text, s32 len, Common read_common,
        Section read_section)
    {
        LqIniParseStart(&parser, text, len);
        const s32 count = read_common();
        for (s32 n = 0; n < count; n++)
            read_section(n);
        LqIniParseEnd(&parser);
        return count;
    }
    // Reads the keys of the current section up to its end, one a line: an
    // unknown key is logged, every other one goes to handle(cmd).
    template <typename Handle> void read_section_keys(const TqNamedEnum *table, Handle handle)
    {
        for (;;) {
            const s32 cmd = LqIniRecognizeKey(&parser, table);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == LQ_INI_UNRECOGNISED)
                warn_unrecognized();
            else
                handle(cmd);
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    // The section's name, one word, into its slot; without a word the slot
    // keeps what it held, with a warning.
    template <size_t N> void read_name(const TqNamedEnum *table, s32 cmd, char (&slot)[N])
    {
        char name[N];
        if (LqIniValueGetStrWord(&parser, name, sizeof(name)) <= 0)
            warn_could_not_read_word(table, cmd);
        else
            LqStringCopy(slot, name, sizeof(slot));
    }
};

// One pair for each kind 1..count-1 whose name is not empty, in kind order,
// then the closing pair of a null name and 0. The list has room for count
// pairs.
template <size_t N> void conf_fill_named_list(TqNamedEnum *list, const char (*names)[N], s32 count)
{
    s32 k = 0;
    for (s32 kind = 1; kind < count; kind++) {
        if (names[kind][0] == '\0')
            continue;
        list[k].name = names[kind];
        list[k].num = kind;
        k++;
    }
    list[k].name = nullptr;
    list[k].num = 0;
}
