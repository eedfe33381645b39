// The interface's text layer: measuring, wrapping and drawing texts with
// control characters in the text window, and the markup converter.
#include "mydraw.h"

#include <cstring>

#include "confini.h"
#include "display.h"
#include "game_sprts.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "options.h"
#include "wadfile.h"

// Lays texts out in the current font, lqFontPtr, and in the text window. my_draw_text walks the
// text once to find where each line ends and hands every finished line to put_line, which draws it
// or only runs its control characters. Finding the ends just measures, so the colour and flags in
// lqDisplay change in text order as lines are put out, and they stay changed afterwards. Measuring
// and drawing share my_font_flags, which my_string_width and my_draw_text set from the font before
// they start. my_count_lines wraps in a similar way but draws nothing and leaves lqDisplay alone.
u16 my_font_flags;
// Extra rows between lines: put_line moves down by the height of 'A' without its paddings plus
// this.
u8 byte_197160;
// Indexed by the number after a colour code less one, so number 2 gives 244.
const u8 text_colours[TEXT_COLOURS_COUNT] = {
    50, 244, 176, 174, 87, 247, 246, 245, 248, 218, 50, 174, 175, 176, 50, 0, 1, 0, 1, 0,
};

static constexpr u8 CHAR_SPACE = ' ';
static constexpr u8 CHAR_HYPHEN = '-';
// The character whose height is the line height.
static constexpr u8 CHAR_LINE_HEIGHT = 'A';

/******************************************************************************/
// Fonts and measuring

static bool font_is(const TqSpriteSet *font, const TqSpriteSet *which)
{
    // Without the null test a null current font would match a font set that is null too.
    return font != nullptr && font == which;
}

static bool is_lower_letter(u8 c)
{
    return c >= 'a' && c <= 'z';
}

u8 my_char_to_upper(u8 c)
{
    return fontchrtoupper(c);
}

s32 my_str_len(const char *s)
{
    return (s != nullptr) ? (s32)std::strlen(s) : 0;
}

TqBool my_font_prefer_upper_case(const TqSpriteSet *font)
{
    return font_is(font, small_font_set());
}

// Rows a glyph is drawn above the asked y, so that the empty rows at its top do not push the text
// down. It goes by the font alone, while my_char_padding_top also looks at the letter.
s32 my_font_to_yshift(const TqSpriteSet *font)
{
    if (font_is(font, small_font_set()) || font_is(font, small2_font_set()))
        return 1;
    if (font_is(font, small_med_font_set()) || font_is(font, med_font_set()) || font_is(font, med2_font_set()))
        return 2;
    if (font_is(font, big_font_set()))
        return 4;
    return 0;
}

s32 my_char_padding_top(u8 c)
{
    const TqSpriteSet *font = lqFontPtr;
    if (font_is(font, small_font_set()) || font_is(font, small2_font_set()))
        return 1;
    // In this font lower-case letters have no padding taken off, so with equal glyph heights of 12
    // 'a' counts 12 rows and 'A' counts 12 - 2 - 1 = 9.
    if (font_is(font, small_med_font_set()))
        return is_lower_letter(c) ? 0 : 2;
    if (font_is(font, med_font_set()) || font_is(font, med2_font_set()))
        return 2;
    if (font_is(font, big_font_set()))
        return 4;
    return 0;
}

s32 my_char_padding_bottom(u8 c)
{
    const TqSpriteSet *font = lqFontPtr;
    if (font_is(font, small_med_font_set()))
        return is_lower_letter(c) ? 0 : 1;
    if (font_is(font, med_font_set()) || font_is(font, med2_font_set()) || font_is(font, big_font_set()))
        return 1;
    return 0;
}

s32 my_char_height(u8 c)
{
    const s32 h = LqSprFontCharHeight(lqFontPtr, c) - my_char_padding_top(c) - my_char_padding_bottom(c);
    // A code without a glyph (or a glyph smaller than its paddings) takes
    // no height rather than a negative one.
    return (h > 0) ? h : 0;
}

s32 my_char_width(u8 c)
{
    // Depends on the flag left by the last set_upper_case_flag, so a caller measuring single
    // characters needs it set for the current font first.
    if (my_font_flags & MyFF_UPPERCASE)
        c = my_char_to_upper(c);
    return LqTextCharWidth(c);
}

// Clears the flag as well as setting it, since the font may have changed since the last text.
static void set_upper_case_flag()
{
    if (my_font_prefer_upper_case(lqFontPtr))
        my_font_flags |= MyFF_UPPERCASE;
    else
        my_font_flags &= ~MyFF_UPPERCASE;
}

// Bytes a colour code at p takes with its number: never the final NUL.
static s32 colour_code_length(const u8 *p)
{
    // With 1 for a code at the very end, the caller's next step lands on the NUL and its loop
    // stops there.
    return (p[1] != 0) ? 2 : 1;
}

s32 my_string_width(const char *s)
{
    set_upper_case_flag();
    if (s == nullptr)
        return 0;
    s32 w = 0;
    for (const u8 *p = (const u8 *)s; *p != 0;) {
        // The number byte is skipped along with its code, because its value could otherwise pass
        // for a letter or another control character.
        if (*p == TXTC_COLOUR) {
            p += colour_code_length(p);
            continue;
        }
        if (*p >= CHAR_SPACE)
            w += my_char_width(*p);
        p++;
    }
    return w;
}

/******************************************************************************/
// Control characters and drawing pieces

s32 my_draw_apply_control_char(const u8 *p)
{
    switch (*p) {
    case TXTC_TRANSLUCENT:
        lqDisplay.DrawFlags ^= TXTDF_TRANSLUCENT;
        return 1;
    case TXTC_ONE_COLOUR:
        lqDisplay.DrawFlags ^= TXTDF_ONE_COLOUR;
        return 1;
    case TXTC_COLOUR: {
        if (p[1] == 0)
            return 1;
        const u8 n = p[1];
        // A number outside the table is still consumed but leaves the colour as it was.
        if (n >= 1 && n <= TEXT_COLOURS_COUNT)
            lqDisplay.DrawColour = text_colours[n - 1];
        return 2;
    }
    case TXTC_ONE_COLOUR_ON:
        lqDisplay.DrawFlags |= TXTDF_ONE_COLOUR;
        return 1;
    case TXTC_ONE_COLOUR_OFF:
        lqDisplay.DrawFlags &= ~TXTDF_ONE_COLOUR;
        return 1;
    case TXTC_TRANSLUCENT_OFF:
        lqDisplay.DrawFlags &= ~TXTDF_TRANSLUCENT;
        return 1;
    default:
        return 1;
    }
}

// One glyph at (x, top row sy); returns its width.
static s32 draw_glyph(s32 x, s32 sy, u8 c)
{
    if (my_font_flags & MyFF_UPPERCASE)
        c = my_char_to_upper(c);
    const TqSprite *spr = LqFontCharSprite(lqFontPtr, c);
    if (spr == nullptr)
        return 0;
    if (lqDisplay.DrawFlags & TXTDF_ONE_COLOUR)
        LqSpriteDrawOneColour(x, sy, spr, lqDisplay.DrawColour);
    else
        LqSpriteDraw(x, sy, spr);
    return spr->Width;
}

s32 my_draw_one_char(s32 x, s32 y, u8 c)
{
    return draw_glyph(x, y - my_font_to_yshift(lqFontPtr), c);
}

static s32 chunk_start_x(s32 x, s32 space)
{
    // Space is the width left over on the line. Right alignment wins when both flags are set;
    // centring 31 spare pixels moves the text by 15.
    if (lqDisplay.DrawFlags & TXTDF_ALIGN_RIGHT)
        return x + space;
    if (lqDisplay.DrawFlags & TXTDF_ALIGN_CENTRE)
        return x + space / 2;
    return x;
}

s32 my_draw_chunk(s32 x, s32 y, s32 space, const char *s, s32 from, s32 to)
{
    const u8 *t = (const u8 *)s;
    const s32 start = chunk_start_x(x, space);
    const s32 sy = y - my_font_to_yshift(lqFontPtr);
    s32 cx = start;
    // Control characters act as they are met, so a flag toggled in the middle of a chunk affects
    // only what follows it.
    for (s32 i = from; i < to && t[i] != 0;) {
        if (t[i] >= CHAR_SPACE) {
            cx += draw_glyph(cx, sy, t[i]);
            i++;
        } else {
            i += my_draw_apply_control_char(t + i);
        }
    }
    // The width without the alignment offset; put_line adds that offset again to place the hyphen
    // right behind the text.
    return cx - start;
}

// Runs the control characters of a line that is not shown, so that the lines after it start with
// the right colour and flags.
void my_skip_chunk(const char *s, s32 from, s32 to)
{
    const u8 *t = (const u8 *)s;
    for (s32 i = from; i < to && t[i] != 0;) {
        if (t[i] >= CHAR_SPACE)
            i++;
        else
            i += my_draw_apply_control_char(t + i);
    }
}

/******************************************************************************/
// Layout

namespace {

// The printable characters of a line before a position: the first and the
// last one, -1 where there is none.
struct LinePrintables {
    s32 First;
    s32 Last;
};

LinePrintables line_printables(const u8 *t, s32 from, s32 to)
{
    LinePrintables lp{-1, -1};
    for (s32 i = from; i < to && t[i] != 0;) {
        if (t[i] == TXTC_COLOUR) {
            i += colour_code_length(t + i);
            continue;
        }
        if (t[i] >= CHAR_SPACE) {
            if (lp.First < 0)
                lp.First = i;
            lp.Last = i;
        }
        i++;
    }
    return lp;
}

// Where a word too wide for the line is split when the character at pos
// overflows it: normally the last two characters go to the next line, but
// every line keeps at least one character, so that narrow windows advance.
s32 word_split_position(const u8 *t, s32 line_start, s32 pos)
{
    // The result lies beyond line_start in each case, which keeps the splitting loops moving
    // forward. With "abcdef" overflowing at f (5), the last printable before it is e (4), so
    // "abcd" stays. With one character before pos the line keeps that one, and with none it takes
    // the overflowing character itself.
    LinePrintables lp = line_printables(t, line_start, pos);
    if (lp.Last >= 0 && lp.Last > lp.First)
        return lp.Last;
    if (lp.First >= 0)
        return pos;
    return pos + 1;
}

s32 chunk_width(const u8 *t, s32 from, s32 to)
{
    s32 w = 0;
    for (s32 i = from; i < to && t[i] != 0;) {
        if (t[i] == TXTC_COLOUR) {
            i += colour_code_length(t + i);
            continue;
        }
        if (t[i] >= CHAR_SPACE)
            w += my_char_width(t[i]);
        i++;
    }
    return w;
}

// X and Y are screen positions with the window's corner already added. put_line moves Y and
// my_draw_text moves LineNo, so lines before FirstLine are counted but take up no height.
struct DrawState {
    const char *Text;
    s32 X;
    s32 Y;
    s32 FirstLine;
    s32 LineNo; // index of the line being laid out
};

// Draws or skips one finished line; true when the window is full.
bool put_line(DrawState &st, s32 from, s32 to, s32 space, bool hyphen)
{
    if (st.LineNo < st.FirstLine) {
        my_skip_chunk(st.Text, from, to);
        return false;
    }
    const s32 h = my_char_height(CHAR_LINE_HEIGHT);
    // A line above the window is not drawn but still moves Y down, unlike the skipped first lines.
    if (st.Y >= text_window_y1) {
        const s32 w = my_draw_chunk(st.X, st.Y, space, st.Text, from, to);
        if (hyphen)
            my_draw_one_char(chunk_start_x(st.X, space) + w, st.Y, CHAR_HYPHEN);
    } else {
        my_skip_chunk(st.Text, from, to);
    }
    st.Y += h + byte_197160;
    // Full means that one more line would cross the bottom: with h 8, a gap of 2 and the bottom at
    // 100, a line at 84 moves Y to 94, and 94 + 8 is over 100.
    return st.Y + h > text_window_y2;
}

} // namespace

// Returns the count of lines passed, skipped ones included, up to the line that filled the window
// or the end of the text.
s32 my_draw_text(s16 x, s16 y, const char *s, s32 first_line)
{
    if (s == nullptr)
        return 0;
    const u8 *t = (const u8 *)s;
    DrawState st{s, x + text_window_x1, y + text_window_y1, first_line, 0};
    const s32 line_w = text_window_x2 - st.X;
    set_upper_case_flag();
    s32 line_start = 0, width = 0;
    // brk is where the next line would start if this one had to end at the last space or hyphen,
    // -1 when there is none; brk_w is the width up to there without the space.
    s32 brk = -1, brk_w = 0;
    bool brk_space = false;
    s32 i = 0;
    while (t[i] != 0) {
        const u8 c = t[i];
        if (c == TXTC_COLOUR) {
            i += colour_code_length(t + i);
            continue;
        }
        if (c == TXTC_LINE_BREAK) {
            if (put_line(st, line_start, i, line_w - width, false))
                return st.LineNo + 1;
            line_start = i + 1;
            width = 0;
            // A break position belongs to the line being measured; a stale one would lie before
            // the new line's start.
            brk = -1;
            // A line break that ends the text opens no further line.
            if (t[i + 1] != 0)
                st.LineNo++;
            i++;
            continue;
        }
        // Other control characters take no width here and act only when their line is drawn or
        // skipped.
        if (c < CHAR_SPACE) {
            i++;
            continue;
        }
        const s32 cw = my_char_width(c);
        if (c == CHAR_SPACE) {
            brk = i + 1;
            brk_w = width;
            brk_space = true;
            width += cw;
            i++;
            continue;
        }
        width += cw;
        if (width > line_w) {
            if (brk >= 0) {
                if (put_line(st, line_start, brk, line_w - brk_w, false))
                    return st.LineNo + 1;
                // What remains is the width already moved to the new line. With 8-pixel characters
                // and line_w 40, "abc def" overflows at e with width 48; brk_w is 24 and the space
                // 8, leaving 16 for "de".
                width -= brk_w + (brk_space ? my_char_width(CHAR_SPACE) : 0);
                line_start = brk;
                brk = -1;
                st.LineNo++;
            } else {
                // The word is split: its last two characters start the
                // next line, which is measured again from them.
                const s32 p = word_split_position(t, line_start, i);
                // The hyphen's width comes off the spare space so that aligned lines leave room
                // for it. With 8-pixel characters and line_w 40, "abcdef" keeps "abcd", and 40 -
                // 32 - 8 leaves 0.
                const s32 space = line_w - chunk_width(t, line_start, p) - my_char_width(CHAR_HYPHEN);
                if (put_line(st, line_start, p, space, true))
                    return st.LineNo + 1;
                line_start = p;
                width = 0;
                st.LineNo++;
                i = p;
                continue;
            }
        }
        // Noted only after the overflow test, so a hyphen that does not fit itself cannot end the
        // line it overflows. Its width counts in brk_w because it stays on the line.
        if (c == CHAR_HYPHEN) {
            brk = i + 1;
            brk_w = width;
            brk_space = false;
        }
        i++;
    }
    if (st.LineNo < first_line) {
        // Fewer lines than asked to skip: the last one goes at the top.
        my_draw_chunk(st.X, st.Y, line_w - width, s, line_start, i);
        // This is the index of the last line, so the result is below first_line, while the other
        // returns for a text are above it.
        return st.LineNo;
    }
    // The last line needs only its top row position inside the window; outside it, its control
    // characters still take effect.
    if (st.Y >= text_window_y1 && st.Y <= text_window_y2)
        my_draw_chunk(st.X, st.Y, line_w - width, s, line_start, i);
    else
        my_skip_chunk(s, line_start, i);
    return st.LineNo + 1;
}

s32 my_count_lines(const char *s)
{
    // A null text counts as one line, as an empty one does, although my_draw_text returns 0 for
    // null.
    if (s == nullptr)
        return 1;
    const u8 *t = (const u8 *)s;
    const TqSpriteSet *font = lqFontPtr;
    // Uses the full window width, whereas my_draw_text wraps at a width reduced by its x.
    const s32 line_w = text_window_x2 - text_window_x1;
    // Widths are taken from upper-case letters except for this font when the language code starts
    // with 'e'; my_font_flags plays no part.
    const bool upper = !(font_is(font, small_med_font_set()) && language_3str[0] == 'e');
    const s32 space_w = LqSprFontCharWidth(font, CHAR_SPACE);
    s32 lines = 0, line_start = 0, width = 0;
    s32 brk = -1, brk_w = 0;
    bool brk_space = false;
    s32 i = 0;
    while (t[i] != 0) {
        u8 c = t[i];
        if (c == TXTC_COLOUR) {
            i += colour_code_length(t + i);
            continue;
        }
        if (c == TXTC_LINE_BREAK) {
            if (t[i + 1] != 0)
                lines++;
            line_start = i + 1;
            width = 0;
            brk = -1;
            i++;
            continue;
        }
        if (upper)
            c = my_char_to_upper(c);
        const s32 cw = (c > 13) ? LqSprFontCharWidth(font, c) : 0;
        if (c == CHAR_SPACE) {
            brk = i + 1;
            brk_w = width;
            brk_space = true;
            width += cw;
            i++;
            continue;
        }
        width += cw;
        if (width > line_w) {
            lines++;
            if (brk >= 0) {
                width -= brk_w + (brk_space ? space_w : 0);
                line_start = brk;
                brk = -1;
            } else {
                // The character before the overflowing one starts the next
                // line, which is measured again from there.
                line_start = word_split_position(t, line_start, i);
                // Nothing of the new line is measured yet, so width restarts at 0 and i goes back
                // to its first character.
                width = 0;
                i = line_start;
                continue;
            }
        }
        if (c == CHAR_HYPHEN) {
            brk = i + 1;
            brk_w = width;
            brk_space = false;
        }
        i++;
    }
    // lines counts the places where a new line begins, so the first line is added here.
    return lines + 1;
}

