/*
 * Turns parser results into true-or-false answers and log lines for the configuration readers.
 * Looking up a section or reading a number works on the shared parser member; on failure the
 * method logs and returns false, and the caller decides whether to go on. The line number is the
 * parser's present one, so a warning has to come before the skip to the next line.
 */
#include "conf_reader.h"

#include <cstdio>

#include "lqlog.h"

void ConfFileReader::warn_unrecognized() const
{
    LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", func, fname, line());
}

void ConfFileReader::warn_could_not_read(const TqNamedEnum *table, s32 cmd) const
{
    LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command parameter.\n", func, fname, line(),
        LqNamedEnumGetName(table, cmd));
}

TqBool ConfFileReader::find_common_section()
{
    if (LqIniFindSection(&parser, "common") == 1)
        return true;
    LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section, file skipped.\n", func, fname, line(),
        "common");
    return false;
}

TqBool ConfFileReader::find_numbered_section(const char *stem, s32 n)
{
    // Stem and digits share 15 characters plus the terminator; a longer name would be cut and the
    // wrong section looked up.
    char section[16];
    std::snprintf(section, sizeof(section), "%s%d", stem, (int)n);
    if (LqIniFindSection(&parser, section) == 1)
        return true;
    LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section.\n", func, fname, line(), section);
    return false;
}

TqBool ConfFileReader::read_number(const TqNamedEnum *table, s32 cmd, s32 *p_value)
{
    if (LqIniValueGetLongInt(&parser, p_value) > 0)
        return true;
    warn_could_not_read(table, cmd);
    return false;
}

void ConfFileReader::warn_could_not_read_word(const TqNamedEnum *table, s32 cmd) const
{
    LqWarnLog("KRVN: %s: %s(line %lu): Couldn't read \"%s\" command parameter.\n", func, fname, line(),
        LqNamedEnumGetName(table, cmd));
}

void conf_warn_number_cut(const ConfPlace &at, const char *key, s32 value, s32 divisor, int bits, bool is_signed,
    s32 stored)
{
    const char *sign = is_signed ? "signed" : "unsigned";
    // With divisor 1 the number read is also the number wanted, so one value is enough. Otherwise
    // the quotient is shown too: 70000 divided by 256 is 273, of which a u8 keeps 17.
    if (divisor == 1)
        LqWarnLog("KRVN: %s: %s(line %lu): Value %ld of \"%s\" command parameter does not fit its %s %d-bit field; "
                  "%ld is stored.\n",
            at.func, at.fname, at.line, (long)value, key, sign, bits, (long)stored);
    else
        LqWarnLog("KRVN: %s: %s(line %lu): Value %ld of \"%s\" command parameter does not fit its %s %d-bit field "
                  "as %ld; %ld is stored.\n",
            at.func, at.fname, at.line, (long)value, key, sign, bits, (long)(value / divisor), (long)stored);
}
