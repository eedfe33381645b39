// Sprite fonts and text layout: the character look-ups of a font (a set up
// sprite set in which code c has entry c - 31), measuring, and the layout
// that draws a string into the text windows at units/16 of its size,
// wrapping, aligning, justifying and underlining it and obeying the control
// bytes in it.
#pragma once
#include <cstdarg>

#include "lqtypes.h"
#include "lqsprite.h"

// Control bytes of a text.
enum TqTextControl : u8 {
    TXT_TRANS1 = 1,
    TXT_TRANS2 = 2,
    TXT_OUTLINE = 3,
    TXT_MIRROR_X = 4,
    TXT_MIRROR_Y = 5,
    TXT_ALIGN_LEFT = 6,
    TXT_ALIGN_RIGHT = 7,
    TXT_ALIGN_CENTRE = 8,
    TXT_TAB = 9,
    TXT_LINE_FEED = 10,
    TXT_UNDERLINE = 11,
    TXT_ONE_COLOUR = 12,
    TXT_RETURN = 13,
    TXT_COLOUR = 14,
    TXT_SPACE = 32,
};

// The current font (null: nothing is drawn or measured) and the space
// widths of a tab.
extern const TqSpriteSet *lqFontPtr;
extern u8 lqSpacesPerTab;

// Look-ups; a code without a sprite gives null or 0.
const TqSprite *LqFontCharSprite(const TqSpriteSet *font, u8 code);
s32 LqSprFontCharWidth(const TqSpriteSet *font, u8 code);
s32 LqSprFontCharHeight(const TqSpriteSet *font, u8 code);
s32 LqTextCharWidth(u8 code);
s32 LqTextCharHeight(u8 code);
s32 LqTextLineHeight(void);
s32 LqTextHeight(void);
TqBool is_wide_charcode(u32 code);

// Measuring at natural size in the current font.
s32 LqTextStringPartWidth(const char *text, s32 count);
s32 LqTextStringWidth(const char *text);
s32 LqTextStringHeight(const char *text);
s32 LqSprFontWordWidth(const TqSpriteSet *font, const char *text);
s32 LqTextWordWidth(const char *text);

// Drawing relative to the text justify window; 1, or 0 when the formatting
// buffer cannot be had.
s32 LqTextDrawResized(s32 x, s32 y, s32 units, const char *text);
// The same layout with another drawer of each laid-out piece (the bytes
// [start, end) at x, y with the space width and the size).
typedef void (*TqTextPieceDrawer)(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units);
s32 LqTextLayoutResized(s32 x, s32 y, s32 units, const char *text, TqTextPieceDrawer put_down);
s32 LqTextDraw(s32 x, s32 y, const char *text);
s32 LqTextDrawResizedVA(s32 x, s32 y, s32 units, const char *fmt, va_list args);
s32 LqTextDrawFmt(s32 x, s32 y, const char *fmt, ...);
s32 LqTextDrawResizedFmt(s32 x, s32 y, s32 units, const char *fmt, ...);

// Pieces of the layout.
s32 LqIApplyControlCharToDrawSettings(const u8 **pos);
TqBool LqIAlignMethodSet(u16 flags);
s32 LqGetJustifiedCharPosX(s32 start, s32 pos, s32 part_width, s32 part_count, u16 flags);
s32 LqGetJustifiedCharWidth(s32 pos, s32 width, s32 spaces, s32 units, u16 flags);
s32 LqGetJustifiedCharPosY(s32 y, u16 flags);
s32 LqGetJustifiedCharHeight(s32 height, u16 flags);
s32 LqDrawCharUnderline(s32 x, s32 y, s32 width, s32 height, u8 colour, u8 shadow_colour);
void put_down_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units);
void put_down_simpletext_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space);
void put_down_simpletext_sprites_resized(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units);
