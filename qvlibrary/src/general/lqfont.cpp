// Sprite fonts: look-ups, measuring and the layout engine.
#include "lqfont.h"

#include <cstdio>

#include "lqdraw.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"
#include "lqsprscale.h"

// Measures strings and lays them out as sprites, finding each character's sprite in a font by its
// byte value. The layout walks a text once with a running x position and holds back the bytes
// since the last break; when a line ends, it hands them to a drawer with their start position and
// space width. The default drawer walks the same bytes again and applies the control bytes it
// meets to lqDisplay, so colours and flags carry over to the next run and past the call. The font,
// the clip window and the justify window must be set before drawing.
const TqSpriteSet *lqFontPtr;
u8 lqSpacesPerTab;

static constexpr s32 FONT_FIRST_CODE = 31;
// The height of this letter stands for the whole line; in a font without it the line height is 0
// and lines fall on top of each other.
static constexpr u8 CODE_LINE_HEIGHT = 'W';
// Bounds the height count and is also the size of the formatting buffer, closing zero included.
static constexpr s32 TEXT_LIMIT = 4096;
// Any one of these flags turns on wrapping at the justify window's width.
static constexpr u16 WRAP_FLAGS = DRAW_ALIGN_LEFT | DRAW_ALIGN_RIGHT | DRAW_ALIGN_CENTRE | DRAW_JUSTIFY;

/******************************************************************************/
// Look-ups

const TqSprite *LqFontCharSprite(const TqSpriteSet *font, u8 code)
{
    if (font == nullptr || font->Sprites == nullptr || code < FONT_FIRST_CODE)
        return nullptr;
    // Cannot go below 0 after the check above; 'A' (65) gives entry 34.
    const u32 i = (u32)code - FONT_FIRST_CODE;
    if (i >= font->Count || i >= font->SpritesMax)
        return nullptr;
    return &font->Sprites[i];
}

s32 LqSprFontCharWidth(const TqSpriteSet *font, u8 code)
{
    const TqSprite *spr = LqFontCharSprite(font, code);
    return (spr != nullptr) ? spr->Width : 0;
}

s32 LqSprFontCharHeight(const TqSpriteSet *font, u8 code)
{
    const TqSprite *spr = LqFontCharSprite(font, code);
    return (spr != nullptr) ? spr->Height : 0;
}

s32 LqTextCharWidth(u8 code) { return LqSprFontCharWidth(lqFontPtr, code); }
s32 LqTextCharHeight(u8 code) { return LqSprFontCharHeight(lqFontPtr, code); }
s32 LqTextLineHeight(void) { return LqSprFontCharHeight(lqFontPtr, CODE_LINE_HEIGHT); }
s32 LqTextHeight(void) { return LqTextLineHeight(); }

TqBool is_wide_charcode(u32 code)
{
    (void)code;
    return 0;
}

/******************************************************************************/
// Measuring

s32 LqTextStringPartWidth(const char *text, s32 count)
{
    if (lqFontPtr == nullptr || text == nullptr)
        return 0;
    const u8 *p = (const u8 *)text;
    // cur is the line being measured, best the widest finished one: lines of 30, 50 and 20 give
    // 50.
    s32 best = 0, cur = 0;
    for (; count > 0 && *p != 0; count--, p++) {
        const u8 b = *p;
        if (b >= TXT_SPACE) {
            cur += LqTextCharWidth(b);
        } else if (b == TXT_TAB) {
            cur += lqSpacesPerTab * LqTextCharWidth(TXT_SPACE);
        } else if (b == TXT_RETURN) {
            if (cur > best)
                best = cur;
            cur = 0;
        } else if (b == TXT_ALIGN_LEFT || b == TXT_ALIGN_RIGHT || b == TXT_ALIGN_CENTRE || b == TXT_COLOUR) {
            // A zero here ends the text; stepping over it would read past the end.
            if (p[1] == 0)
                break;
            p++;
        }
    }
    return (cur > best) ? cur : best;
}

s32 LqTextStringWidth(const char *text)
{
    return LqTextStringPartWidth(text, 2147483647);
}

s32 LqTextStringHeight(const char *text)
{
    if (lqFontPtr == nullptr || text == nullptr)
        return 0;
    // A text without a return, even an empty one, is one line high.
    s32 lines = 1;
    s32 i = 0;
    for (; i < TEXT_LIMIT && text[i] != 0; i++)
        if ((u8)text[i] == TXT_RETURN)
            lines++;
    if (i == TEXT_LIMIT)
        LqWarnLog("Vuvoz: %s: Reached character limit while counting width\n", "LqTextStringHeight");
    return lines * LqTextLineHeight();
}

s32 LqSprFontWordWidth(const TqSpriteSet *font, const char *text)
{
    if (font == nullptr || text == nullptr)
        return 0;
    s32 w = 0;
    for (const u8 *p = (const u8 *)text;; p++) {
        const u8 b = *p;
        // A text that starts with a separator gives 0, so of two spaces in a row the first is
        // tested for wrapping by its own width alone.
        if (b == 0 || b == TXT_SPACE || b == TXT_TAB || b == TXT_RETURN || b == TXT_LINE_FEED)
            break;
        if (b > TXT_SPACE)
            w += LqSprFontCharWidth(font, b);
    }
    return w;
}

s32 LqTextWordWidth(const char *text)
{
    return LqSprFontWordWidth(lqFontPtr, text);
}

/******************************************************************************/
// Layout pieces

s32 LqIApplyControlCharToDrawSettings(const u8 **pos)
{
    // The flags are toggled in the shared display state: the same byte met a second time restores
    // the earlier setting.
    u16 &f = lqDisplay.DrawFlags;
    switch (**pos) {
    case TXT_TRANS1: f ^= DRAW_TRANS1; return 1;
    case TXT_TRANS2: f ^= DRAW_TRANS2; return 1;
    case TXT_OUTLINE: f ^= DRAW_OUTLINE; return 1;
    case TXT_MIRROR_X: f ^= DRAW_MIRROR_X; return 1;
    case TXT_MIRROR_Y: f ^= DRAW_MIRROR_Y; return 1;
    case TXT_UNDERLINE: f ^= DRAW_UNDERLINE; return 1;
    case TXT_ONE_COLOUR: f ^= DRAW_ONE_COLOUR; return 1;
    case TXT_COLOUR:
        // A colour byte of 0 is the end of the text, not a colour.
        if ((*pos)[1] != 0) {
            (*pos)++;
            // The position is left on the colour byte, so that the caller's own step moves past
            // it.
            lqDisplay.DrawColour = **pos;
        }
        return 1;
    default:
        // Alignment bytes end up here. The layout has toggled them already, and doing it again
        // while drawing would undo them.
        return 0;
    }
}

TqBool LqIAlignMethodSet(u16 flags)
{
    return (flags & WRAP_FLAGS) != 0;
}

s32 LqGetJustifiedCharPosX(s32 start, s32 pos, s32 part_width, s32 part_count, u16 flags)
{
    if ((flags & DRAW_ALIGN_LEFT) || !(flags & (DRAW_ALIGN_RIGHT | DRAW_ALIGN_CENTRE)))
        return start;
    // pos includes the separator that ended the line, so its width is given back. With both
    // windows at the same X, a width of 200, a separator of 8 and pos 128, room is 80: the line
    // moves by 80 to the right, or by 40 when centred.
    const s32 room = lqTextJustifyWindow.X + lqTextJustifyWindow.Width + part_width * part_count -
        lqTextClipWindow.X - pos;
    if (flags & DRAW_ALIGN_RIGHT)
        return start + room;
    // Halved signed, so that a line wider than the window overhangs both
    // sides evenly.
    return start + (room >> 1);
}

s32 LqGetJustifiedCharWidth(s32 pos, s32 width, s32 spaces, s32 units, u16 flags)
{
    // Also keeps the division below from a count of 0.
    if (!(flags & DRAW_JUSTIFY) || spaces <= 0)
        return width;
    // As above, the separator that ended the line is given back. With a width of 200, a space of
    // 8, pos 188 and 4 spaces, room is 20 and each space grows to 13. The remainder of the
    // division is dropped, so a line may end a few pixels short.
    const s32 room = lqTextJustifyWindow.X - lqTextClipWindow.X + lqTextJustifyWindow.Width +
        LqTextCharWidth(TXT_SPACE) * units / 16 - pos;
    // A line already past the window (a long tab) gets no stretch.
    if (room <= 0)
        return width;
    return width + room / spaces;
}

s32 LqGetJustifiedCharPosY(s32 y, u16 flags)
{
    (void)flags;
    return y;
}

s32 LqGetJustifiedCharHeight(s32 height, u16 flags)
{
    (void)flags;
    return height;
}

s32 LqDrawCharUnderline(s32 x, s32 y, s32 width, s32 height, u8 colour, u8 shadow_colour)
{
    // Rows are drawn upwards from here. At height 20 with DRAW_FADED the shadow takes rows y+20
    // and y+19, one pixel to the right, and the line itself y+18 and y+17.
    s32 row = y + height;
    const s32 lines = (height > 16) ? 2 : 1;
    if (lqDisplay.DrawFlags & DRAW_FADED) {
        const s32 shift = (height > 32) ? 2 : 1;
        for (s32 i = 0; i < lines; i++)
            LqDrawHVLine(x + shift, row - i, x + shift + width, row - i, shadow_colour);
        row -= lines;
    }
    for (s32 i = 0; i < lines; i++)
        LqDrawHVLine(x, row - i, x + width, row - i, colour);
    return 1;
}

/******************************************************************************/
// Drawing runs

static inline s32 scaled_length(s32 v, s32 units)
{
    // Rounds down. Layout and drawer must both advance by this, or the drawn text would drift from
    // the measured positions.
    return v * units / 16;
}

static inline s32 scaled_size(s32 v, s32 units)
{
    // Rounds to the nearest pixel, so a sprite can be drawn wider than its advance: 9 at 8 units
    // is drawn 5 wide but advances 4.
    return (v * units + 8) / 16;
}

static void put_down_run(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units)
{
    const s32 lh = scaled_length(LqTextLineHeight(), units);
    for (const u8 *p = start; p < end; p++) {
        const u8 b = *p;
        if (b > TXT_SPACE) {
            const TqSprite *spr = LqFontCharSprite(lqFontPtr, b);
            // No advance either, as the layout counts a missing sprite as 0 wide.
            if (spr == nullptr)
                continue;
            // Read afresh for each character, because a control byte earlier in the run may have
            // changed it.
            const u16 f = lqDisplay.DrawFlags;
            if (units == 16) {
                if (f & DRAW_ONE_COLOUR)
                    LqSpriteDrawOneColour(x, y, spr, lqDisplay.DrawColour);
                else
                    LqSpriteDraw(x, y, spr);
            } else {
                const s32 w = scaled_size(spr->Width, units), h = scaled_size(spr->Height, units);
                if (f & DRAW_ONE_COLOUR)
                    LqSpriteDrawScaledOneColour(x, y, spr, w, h, lqDisplay.DrawColour);
                else
                    LqSpriteDrawScaled(x, y, spr, w, h);
            }
            const s32 adv = scaled_length(spr->Width, units);
            if (lqDisplay.DrawFlags & DRAW_UNDERLINE)
                LqDrawCharUnderline(x, y, adv, lh, lqDisplay.DrawColour, lqDisplay.ShadowColour);
            x += adv;
        } else if (b == TXT_SPACE || b == TXT_TAB) {
            // The space width arrives already scaled and stretched. A tab takes lqSpacesPerTab of
            // them, the same number the layout counts for it when it shares out the room.
            const s32 adv = (b == TXT_SPACE) ? space : space * lqSpacesPerTab;
            if (lqDisplay.DrawFlags & DRAW_UNDERLINE)
                LqDrawCharUnderline(x, y, adv, lh, lqDisplay.DrawColour, lqDisplay.ShadowColour);
            x += adv;
        } else {
            // May move p over a colour's value, which must not be drawn as a character.
            LqIApplyControlCharToDrawSettings(&p);
        }
    }
}

void put_down_simpletext_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space)
{
    put_down_run(start, end, x, y, space, 16);
}

void put_down_simpletext_sprites_resized(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units)
{
    put_down_run(start, end, x, y, space, units);
}

void put_down_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 units)
{
    if (units == 16)
        put_down_simpletext_sprites(start, end, x, y, space);
    else
        put_down_simpletext_sprites_resized(start, end, x, y, space, units);
}

/******************************************************************************/
// Layout

s32 LqTextLayoutResized(s32 x, s32 y, s32 units, const char *text, TqTextPieceDrawer put_down)
{
    if (lqFontPtr == nullptr || text == nullptr || put_down == nullptr)
        return 1;
    TqGraphicsWindow saved;
    LqScreenStoreGraphicsWindow(&saved);
    // Drawing is relative to the clip window from here on; the caller's window is put back at the
    // end.
    LqScreenLoadGraphicsWindow(&lqTextClipWindow);

    const TqGraphicsWindow &J = lqTextJustifyWindow;
    const s32 D = J.X - lqTextClipWindow.X;
    const s32 spc = scaled_length(LqTextCharWidth(TXT_SPACE), units);
    const s32 lh = scaled_length(LqTextLineHeight(), units);
    // pos starts at x, so x uses up part of the width: with J.Width 100 and x 20, 80 pixels are
    // left for the first and every later line.
    const s32 line_start = x + D;
    s32 pos = line_start;
    s32 line_y = y + (J.Y - lqTextClipWindow.Y);
    s32 spaces = 0;
    // Start of the bytes not yet handed to the drawer.
    const u8 *run = (const u8 *)text;
    const u8 *p = run;

    for (; *p != 0; p++) {
        const u8 b = *p;
        const u16 f = lqDisplay.DrawFlags;
        const bool wrap = LqIAlignMethodSet(f);
        if (b > TXT_SPACE) {
            const s32 w = scaled_length(LqTextCharWidth(b), units);
            // On an empty line a character is placed even when it does not
            // fit: it can fit nowhere else, and is drawn clipped.
            if (!wrap || spaces > 0 || pos + w - D <= J.Width || pos == line_start) {
                // With spaces on the line, the word was already tested as a whole at the space
                // before it. Only a word on a line without spaces is broken between characters: at
                // 20 pixels each in a width of 50, the third starts a new line.
                pos += w;
                continue;
            }
            // No separator ended this line, but the position helper gives one back, so one is
            // added first.
            pos += spc;
            put_down(run, p, LqGetJustifiedCharPosX(line_start, pos, spc, 1, f), line_y,
                LqGetJustifiedCharWidth(pos, spc, spaces, units, f), units);
            pos = line_start;
            // The next pass finds pos at line_start and places the character whatever its width;
            // without that test this step would repeat forever.
            run = p;
            line_y += lh;
            spaces = 0;
            p--; // laid out again on the new line
        } else if (b == TXT_SPACE) {
            // Looks ahead at the next word, so that the line breaks before it: at pos 60 with a
            // space of 8, a word of 40 does not fit in 100.
            const s32 ww = scaled_length(LqTextWordWidth((const char *)p + 1), units);
            if (!wrap || pos + spc + ww - D <= J.Width) {
                spaces++;
                pos += spc;
                continue;
            }
            pos += spc;
            put_down(run, p, LqGetJustifiedCharPosX(line_start, pos, spc, 1, f), line_y,
                LqGetJustifiedCharWidth(pos, spc, spaces, units, f), units);
            pos = line_start;
            // The space at the break is dropped, and it was not counted in spaces, so it takes no
            // share of the stretch.
            run = p + 1;
            line_y += lh;
            spaces = 0;
        } else if (b == TXT_TAB) {
            pos += lqSpacesPerTab * spc;
            const s32 ww = scaled_length(LqTextWordWidth((const char *)p + 1), units);
            if (!wrap || pos + ww - D <= J.Width) {
                spaces += lqSpacesPerTab;
                continue;
            }
            put_down(run, p, LqGetJustifiedCharPosX(line_start, pos, spc, lqSpacesPerTab, f), line_y,
                LqGetJustifiedCharWidth(pos, spc, spaces, units, f), units);
            pos = line_start;
            run = p + 1;
            line_y += lh;
            spaces = 0;
        } else if (b == TXT_LINE_FEED) {
            // The plain space width is passed, so a line ended by a line feed is not justified.
            // Nothing was added to pos for a separator, hence the part width of 0.
            put_down(run, p, LqGetJustifiedCharPosX(line_start, pos, 0, 1, f), line_y, spc, units);
            // The new run begins with the line feed itself, which the default drawer passes
            // without effect.
            run = p;
            pos = line_start;
            line_y += lh;
            spaces = 0;
        } else if (b == TXT_ALIGN_LEFT || b == TXT_ALIGN_RIGHT || b == TXT_ALIGN_CENTRE) {
            if (pos - D > J.Width) {
                put_down(run, p, line_start, line_y, spc, units);
                pos = line_start;
                run = p;
                line_y += lh;
                spaces = 0;
            }
            // Bytes of a line that still fits stay in the same run, so the alignment in force at
            // its end places the whole line.
            lqDisplay.DrawFlags ^= (b == TXT_ALIGN_LEFT) ? DRAW_ALIGN_LEFT
                : (b == TXT_ALIGN_RIGHT)                 ? DRAW_ALIGN_RIGHT
                                                         : DRAW_ALIGN_CENTRE;
        } else if (b == TXT_COLOUR) {
            if (p[1] == 0)
                break;
            // The value must not be measured: colour 65 would count as an 'A'. Applying it is left
            // to the drawer.
            p++;
        }
    }
    // Reached for an empty text too, so a drawer must accept start equal to end. The flags are
    // read again because an alignment byte may have changed them after the last f.
    put_down(run, p, LqGetJustifiedCharPosX(line_start, pos, 0, 1, lqDisplay.DrawFlags), line_y, spc,
        units);
    LqScreenLoadGraphicsWindow(&saved);
    return 1;
}

s32 LqTextDrawResized(s32 x, s32 y, s32 units, const char *text)
{
    return LqTextLayoutResized(x, y, units, text, put_down_sprites);
}

s32 LqTextDraw(s32 x, s32 y, const char *text)
{
    return LqTextDrawResized(x, y, 16, text);
}

s32 LqTextDrawResizedVA(s32 x, s32 y, s32 units, const char *fmt, va_list args)
{
    char *buf = (char *)LqMemoryAlloc(TEXT_LIMIT);
    if (buf == nullptr)
        return 0;
    // A longer text is cut at the buffer's end.
    vsnprintf(buf, TEXT_LIMIT, (fmt != nullptr) ? fmt : "", args);
    s32 r = LqTextDrawResized(x, y, units, buf);
    LqMemoryFree(buf);
    return r;
}

s32 LqTextDrawFmt(s32 x, s32 y, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The argument list is used up by this call and must not be read again before va_end.
    s32 r = LqTextDrawResizedVA(x, y, 16, fmt, args);
    va_end(args);
    return r;
}

s32 LqTextDrawResizedFmt(s32 x, s32 y, s32 units, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    s32 r = LqTextDrawResizedVA(x, y, units, fmt, args);
    va_end(args);
    return r;
}
