// The .ini lexer: walks a whole configuration text held by the caller.
#pragma once
#include <cstddef>
#include "lqtypes.h"

// Lexer state; the text need not be NUL-terminated and is never read at or
// past Length.
struct TqIniParser {
    s32 Pos;
    s32 LineNum;  // 1 for the first line
    const char *Text;
    s32 Length;
    // Which parse this is, set by LqIniParseStart: the index of section
    // headers that the first section search builds serves this parse only.
    u32 Serial;
};

// {name, value} pair of key and value tables. A key table ends at the first
// entry whose value is 0 or less; a value table at the first null name.
struct TqNamedEnum {
    const char *name;
    s32 num;
};

extern const char lqEmptyString[];

// Results of LqIniRecognizeKey and LqIniGetKey besides a key.
#define LQ_INI_COMMENT 0
#define LQ_INI_END_OF_TEXT (-1)
#define LQ_INI_UNRECOGNISED (-2)
#define LQ_INI_NEXT_SECTION (-3)

int LqIniParseStart(TqIniParser *parser, const char *text, s32 length);
int LqIniParseEnd(TqIniParser *parser);
TqBool LqIniSkipToNextLine(TqIniParser *parser);
// 1 when a line "[name]" exists (name compared ignoring case, blanks allowed
// around it), the parser then standing on the line after the first such
// header; -1 when none does, the parser then at the end of the text. The
// first search of a parse notes every header line in one pass; later ones
// look the name up in those notes instead of walking the text again. The
// notes are the lexer's own (one thread; a parse of another text in between
// makes the next search note its headers again).
int LqIniFindSection(TqIniParser *parser, const char *name);
int LqIniRecognizeKey(TqIniParser *parser, const TqNamedEnum *keys);
int LqIniGetKey(TqIniParser *parser, char *buffer, s32 buffer_size);
int LqIniValueGetStrWhole(TqIniParser *parser, char *buffer, s32 buffer_size);
int LqIniValueGetStrWord(TqIniParser *parser, char *buffer, s32 buffer_size);
int LqIniValueGetLongInt(TqIniParser *parser, s32 *output);
int LqIniValueGetNamedEnum(TqIniParser *parser, const TqNamedEnum *values);
const char *LqNamedEnumGetName(const TqNamedEnum *table, s32 value);
