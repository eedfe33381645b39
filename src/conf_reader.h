// What the readers of the numbered-section configuration files (people,
// weapons, mods) share: the parser over the file's text, the warnings that
// name the reading function, the file and the line, and the list of names
// that mission files look kinds up in.
#pragma once
#include <cstddef>

#include "lqini.h"
#include "lqmaths.h"
#include "lqtypes.h"

struct ConfFileReader {
    const char *func;
    const char *fname;
    TqIniParser parser;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    void warn_unrecognized() const;
    void warn_could_not_read(const TqNamedEnum *table, s32 cmd) const;
    // Finds [common]; without it the file is skipped, with a warning.
    TqBool find_common_section();
    void warn_could_not_read_word(const TqNamedEnum *table, s32 cmd) const;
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
