// The interface's text layer over the sprite fonts: per-font paddings and
// baseline shifts, upper-casing for the small font, measuring, line counting
// with word wrap, and drawing wrapped text inside the text window with
// alignment and inline control characters; and the markup converter that
// turns backslash codes of texts written for humans into those characters.
#pragma once
#include <cstddef>

#include "lqtypes.h"

struct TqSpriteSet;

// Control characters of the text drawer.
enum TextControlChar : u8 {
    TXTC_TRANSLUCENT = 1,   // toggles translucent drawing
    TXTC_LINE_BREAK = 10,
    TXTC_ONE_COLOUR = 12,   // toggles one-colour drawing
    TXTC_COLOUR = 14,       // followed by a colour number 1..20
    TXTC_ONE_COLOUR_ON = 27,
    TXTC_ONE_COLOUR_OFF = 28,
    TXTC_TRANSLUCENT_OFF = 30,
    TXTC_FILLER = 31,       // skipped by the drawer
};

// Bits of my_font_flags.
enum MyFontFlags : u16 {
    MyFF_UPPERCASE = 0x1,
};

// Draw flags the text layer reads and switches.
enum TextDrawFlags : u16 {
    TXTDF_TRANSLUCENT = 0x0004,
    TXTDF_ONE_COLOUR = 0x0040,
    TXTDF_ALIGN_RIGHT = 0x0080,
    TXTDF_ALIGN_CENTRE = 0x0100,
};

#define TEXT_COLOURS_COUNT 20

extern u16 my_font_flags;
// Extra pixels between drawn lines.
extern u8 byte_197160;
extern const u8 text_colours[TEXT_COLOURS_COUNT];

u8 my_char_to_upper(u8 c);
s32 my_str_len(const char *s);
TqBool my_font_prefer_upper_case(const TqSpriteSet *font);
s32 my_font_to_yshift(const TqSpriteSet *font);
s32 my_char_padding_top(u8 c);
s32 my_char_padding_bottom(u8 c);
s32 my_char_height(u8 c);
s32 my_char_width(u8 c);
s32 my_string_width(const char *s);
s32 my_count_lines(const char *s);
s32 my_draw_text(s16 x, s16 y, const char *s, s32 first_line);

// Steps of the layout. A control step returns the bytes it used: 2 for a
// colour code with its number, 1 otherwise (never past a NUL).
s32 my_draw_apply_control_char(const u8 *p);
s32 my_draw_one_char(s32 x, s32 y, u8 c);
s32 my_draw_chunk(s32 x, s32 y, s32 space, const char *s, s32 from, s32 to);
void my_skip_chunk(const char *s, s32 from, s32 to);

