// Widget boxes: initialisers, point tests, the slanted bar and the typed-text
// field.
#include "guiboxes.h"

#include <cstring>

#include "keyboard.h"
#include "lqassert.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "sound.h"

// Prepares the front end's boxes, buttons and shapes, tests points against them, and handles
// typing into a text field. The initialisers fill a caller-owned widget, choose its draw function
// and mark its opening animation to start; callers add their own hooks afterwards. The point tests
// share a few plain comparisons, wrapped once for the current pointer and once for the place of
// the last press. Text is measured through the global lqFontPtr, so the current font matters to
// button sizes and to which typed characters are accepted.
#define GUIBOXES_SOURCE "../../src/guiboxes"

// The sound calls go through these two pointers, so another player can be put in. With null,
// gui_play_sample does nothing and gui_sample_playing answers false.
GuiPlaySampleFn gui_play_sample_fn = play_sample_using_heap;
GuiSamplePlayingFn gui_sample_playing_fn = IsSamplePlaying;

void gui_play_sample(u16 sample, u8 policy)
{
    if (gui_play_sample_fn != nullptr)
        gui_play_sample_fn(0, sample, 127, 64, 100, 0, policy);
}

TqBool gui_sample_playing(u16 sample)
{
    return gui_sample_playing_fn != nullptr && gui_sample_playing_fn(0, (s16)sample, nullptr);
}

// Clears SpecialDrawFn and overwrites the flags, so a caller must set its own after this call.
ScreenBox *init_screen_box(ScreenBox *box, s16 x, s16 y, u16 width, u16 height, u8 draw_speed)
{
    box->X = x;
    box->Y = y;
    box->Width = width;
    box->Height = height;
    box->DrawSpeed = draw_speed;
    box->Timer = 0;
    box->Flags = GBxFlg_RestartAnim;
    box->DrawFn = flashy_draw_purple_box;
    box->SpecialDrawFn = nullptr;
    box->SpecialTimer = 0;
    box->Colour1 = GBX_COLOUR_FRAME;
    box->BGColour = GBX_COLOUR_BACKGROUND;
    return box;
}

ScreenTextBox *init_screen_text_box(ScreenTextBox *box, s16 x, s16 y, u16 width, u16 height, u8 draw_speed,
    const TqSpriteSet *font, u8 text_speed)
{
    box->X = x;
    box->Y = y;
    box->Width = width;
    box->Height = height;
    box->DrawSpeed = draw_speed;
    box->Timer = 0;
    box->TextSpeed = text_speed;
    box->LineSpacing = 4;
    box->ScrollBarPos = 0;
    box->ScrollBarSize = 0;
    // 31 pixels of the height are not scrollable: a box 354 high gets a scroll window of 323.
    box->ScrollWindowHeight = (s16)(height - 31);
    box->ScrollWindowOffset = 0;
    box->GrabPos = 0;
    box->Lines = 0;
    box->Text = nullptr;
    box->Font = font;
    box->DrawFn = flashy_draw_purple_text_box;
    box->DrawTextFn = nullptr;
    box->Buttons[0] = nullptr;
    box->Buttons[1] = nullptr;
    box->Infos[0] = nullptr;
    box->Infos[1] = nullptr;
    box->TextTopLine = 0;
    box->TextFadePos = 0;
    box->Flags = GBxFlg_RestartAnim;
    box->Colour1 = GBX_COLOUR_FRAME;
    box->BGColour = GBX_COLOUR_BACKGROUND;
    box->LineHeight = 0;
    return box;
}

// Sizes the button from its text, 4 pixels wider and 6 higher than the glyphs, and leaves `font`
// as the current font. The text is kept by pointer and must stay valid while the button is in use.
ScreenButton *init_screen_button(ScreenButton *button, s16 x, s16 y, const char *text, u8 draw_speed,
    const TqSpriteSet *font, u8 text_speed, u16 flags)
{
    lqFontPtr = font;
    button->Width = (u16)(my_string_width(text) + 4);
    button->Height = (u16)(my_char_height('A') + 6);
    // With this flag x is the right edge: x 600 and a width of 80 place the button at 520.
    button->X = (flags & GBxFlg_AnimRestarted) ? (s16)(x - button->Width) : x;
    button->Y = y;
    button->Text = text;
    button->Font = font;
    button->DrawFn = flashy_draw_purple_button;
    button->DrawTextFn = button_text;
    button->CallBackFn = nullptr;
    button->RadioValuePtr = nullptr;
    button->TextTopLine = 0;
    button->TextFadePos = 0;
    button->Flags = (u16)(flags | GBxFlg_RestartAnim);
    button->DrawSpeed = draw_speed;
    button->Timer = 0;
    button->TextSpeed = text_speed;
    button->Border = 1;
    button->Colour = GBX_COLOUR_BUTTON;
    button->BGColour = GBX_COLOUR_BUTTON_BG;
    const u8 first = (text != nullptr) ? (u8)text[0] : 0;
    // The first character of the text picks the shortcut key. The table is read for codes below
    // 128 only, so other first characters give no shortcut.
    button->AccelKey = (first < 128) ? lqAsciiToInkey[first] : 0;
    button->RadioValue = 0;
    return button;
}

// The taller of the two fonts decides the height: 9 and 12 give 18. font2 is left as the current
// font.
ScreenInfoBox *init_screen_info_box(ScreenInfoBox *box, s16 x, s16 y, u16 width, const char *text1,
    const char *text2, u8 draw_speed, const TqSpriteSet *font1, const TqSpriteSet *font2, u8 text_speed)
{
    lqFontPtr = font1;
    const s32 h1 = my_char_height('A');
    lqFontPtr = font2;
    const s32 h2 = my_char_height('A');
    box->X = x;
    box->Y = y;
    box->Width = width;
    box->Height = (u16)((h1 > h2 ? h1 : h2) + 6);
    box->Text1 = text1;
    box->Text2 = text2;
    box->Font1 = font1;
    box->Font2 = font2;
    box->DrawFn = flashy_draw_purple_info_box;
    box->DrawTextFn = info_box_text;
    box->TextFadePos1 = 0;
    box->TextFadePos2 = 0;
    box->Flags = GBxFlg_RestartAnim;
    box->DrawSpeed = draw_speed;
    box->Timer = 0;
    box->TextSpeed = text_speed;
    box->Colour1 = GBX_COLOUR_FRAME;
    box->BGColour = GBX_COLOUR_BACKGROUND;
    return box;
}

ScreenShape *init_screen_shape(ScreenShape *shape, s16 x, s16 y, const s16 *px, const s16 *py, u8 count,
    s32 scale_x, s32 scale_y, u8 draw_speed)
{
    LQASSERT(count >= 2 && count <= SCREEN_SHAPE_POINTS, GUIBOXES_SOURCE);
    for (s32 i = 0; i < SCREEN_SHAPE_POINTS; i++) {
        if (i < count) {
            // The scales have 8 fraction bits, so 256 keeps the size and 128 halves it: a point at
            // 10 lands 5 from x.
            shape->PtX[i] = (s16)(x + ((px[i] * scale_x) >> 8));
            shape->PtY[i] = (s16)(y + ((py[i] * scale_y) >> 8));
        } else {
            // The remaining slots repeat the outline from its start: with 4 points, slot 4 copies
            // slot 0. Going upward makes sure the source is already filled, and count must not be
            // 0 or a slot would copy itself.
            shape->PtX[i] = shape->PtX[i - count];
            shape->PtY[i] = shape->PtY[i - count];
        }
    }
    shape->DrawSpeed = draw_speed;
    shape->Timer = 0;
    shape->Flags = GBxFlg_RestartAnim;
    shape->Colour = GBX_COLOUR_FRAME;
    shape->PtCount = count;
    return shape;
}

// Leaves the border out, unlike over_box, which counts all four edges. A point exactly at bx is
// over the box but not in it.
TqBool in_box(s32 x, s32 y, s32 bx, s32 by, s32 w, s32 h)
{
    return x > bx && x < bx + w && y > by && y < by + h;
}

TqBool in_box_coords(s32 x, s32 y, s32 x1, s32 y1, s32 x2, s32 y2)
{
    return x > x1 && x < x2 && y > y1 && y < y2;
}

TqBool over_box(s32 x, s32 y, s32 bx, s32 by, s32 w, s32 h)
{
    return x >= bx && x <= bx + w && y >= by && y <= by + h;
}

TqBool over_box_coords(s32 x, s32 y, s32 x1, s32 y1, s32 x2, s32 y2)
{
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Boxes that only touch count as intersecting: one from 0 to 10 meets another that starts at 10.
TqBool boxes_intersect(s32 x1, s32 y1, s32 w1, s32 h1, s32 x2, s32 y2, s32 w2, s32 h2)
{
    return x1 <= x2 + w2 && x2 <= x1 + w1 && y1 <= y2 + h2 && y2 <= y1 + h1;
}

TqBool base_boxes_intersect(const ScreenBoxBase *box1, const ScreenBoxBase *box2)
{
    return boxes_intersect(box1->X, box1->Y, box1->Width, box1->Height, box2->X, box2->Y, box2->Width,
        box2->Height);
}

TqBool mouse_move_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2)
{
    return over_box_coords(lqDisplay.MouseX, lqDisplay.MouseY, x1, y1, x2, y2);
}

TqBool mouse_down_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2)
{
    return over_box_coords(lqDisplay.MousePressX, lqDisplay.MousePressY, x1, y1, x2, y2);
}

// Takes both x values first and then both y values, unlike the box_coords tests, and reorders them
// here.
TqBool mouse_move_over_rect(s32 x1, s32 x2, s32 y1, s32 y2)
{
    return mouse_move_over_box_coords(x1, y1, x2, y2);
}

static TqBool over_rect_adv(s32 mx, s32 my, s32 x, s32 y, s32 w, s32 h, TqBool right)
{
    if (my < y || my >= y + h)
        return false;
    const s32 d = my - y;
    // The edge shifts by one pixel per row. For x 100 and w 20, row 5 covers 105 to 124 when
    // leaning right and 95 to 114 when leaning left; the far edges are excluded.
    const s32 left = right ? x + d : x - d;
    return mx >= left && mx < left + w;
}

TqBool mouse_move_over_rect_adv(s32 x, s32 y, s32 w, s32 h, TqBool right)
{
    return over_rect_adv(lqDisplay.MouseX, lqDisplay.MouseY, x, y, w, h, right);
}

TqBool mouse_down_over_rect_adv(s32 x, s32 y, s32 w, s32 h, TqBool right)
{
    return over_rect_adv(lqDisplay.MousePressX, lqDisplay.MousePressY, x, y, w, h, right);
}

TqBool is_over_box_base(s32 x, s32 y, const ScreenBoxBase *box)
{
    return over_box(x, y, box->X, box->Y, box->Width, box->Height);
}

TqBool mouse_move_over_box_base(const ScreenBoxBase *box)
{
    return is_over_box_base(lqDisplay.MouseX, lqDisplay.MouseY, box);
}

TqBool mouse_down_over_box_base(const ScreenBoxBase *box)
{
    return is_over_box_base(lqDisplay.MousePressX, lqDisplay.MousePressY, box);
}

TqBool is_over_slant_box_base(s32 x, s32 y, const ScreenBoxBase *box)
{
    const s32 h = box->Height;
    if (x < box->X || x > box->X + box->Width + h || y < box->Y || y > box->Y + h)
        return false;
    // Points on one slanted edge share the same sum of offsets, so two limits on it describe the
    // bar. With height 20 and width 100 the top row accepts offsets 10 to 120 and the bottom row 0
    // to 100.
    const s32 s = (x - box->X) + (y - box->Y);
    return s >= h / 2 && s <= h + box->Width;
}

TqBool mouse_move_over_slant_box_base(const ScreenBoxBase *box)
{
    return is_over_slant_box_base(lqDisplay.MouseX, lqDisplay.MouseY, box);
}

// Accepts a button still held with the pointer on the widget, or a press so short that only its
// record is left. While held, a pointer off the widget is refused even if the press began there.
// On false the outputs and the press are untouched; on true the press is consumed.
TqBool held_or_quick_click(TqBool held, TqBool pointer_over, TqBool press_over, s32 *p_x, s32 *p_y)
{
    if (held) {
        if (!pointer_over)
            return false;
        *p_x = lqDisplay.MouseX;
        *p_y = lqDisplay.MouseY;
    } else if (lqDisplay.LeftPressed && press_over) {
        *p_x = lqDisplay.MousePressX;
        *p_y = lqDisplay.MousePressY;
    } else {
        return false;
    }
    lqDisplay.LeftPressed = 0;
    return true;
}

// The result is unsigned, so a pointer 5 pixels left of x gives 65531. Callers need to know that
// the pointer is over the bar.
u16 mouse_move_position_horizonal_over_bar_coords(s32 x)
{
    return (u16)(lqDisplay.MouseX - x);
}

u16 mouse_move_position_horizonal_over_box_base(const ScreenBoxBase *box)
{
    return (u16)(lqDisplay.MouseX - box->X);
}

u16 mouse_down_position_horizonal_over_bar_coords(s32 x)
{
    return (u16)(lqDisplay.MousePressX - x);
}

u16 mouse_move_position_vertical_over_bar_coords(s32 y)
{
    return (u16)(lqDisplay.MouseY - y);
}

u16 mouse_move_y_coord_over_box_base(const ScreenBoxBase *box)
{
    return (u16)(lqDisplay.MouseY - box->Y);
}

s16 mouse_move_position_vertical_scrollbar_over_text_box(const ScreenTextBox *box)
{
    s32 pos = lqDisplay.MouseY - box->GrabPos;
    const s32 top = box->ScrollWindowHeight - box->ScrollBarSize;
    // The upper limit is applied before the lower one, so a bar longer than its window gives 0. A
    // window of 323 with a bar of 100 allows 0 to 223.
    if (pos > top)
        pos = top;
    if (pos < 0)
        pos = 0;
    return (s16)pos;
}

// Writes straight into the screen buffer, taking the screen width as the row length, and does
// nothing without a buffer. Each row starts one pixel further left than the one above: with x 100
// and width 20, row 5 fills 95 to 115. Rows and ends are clipped to the screen, as memset would
// otherwise run into neighbouring rows or past the buffer.
void ApDrawSlantBox(s16 x, s16 y, u16 width, u16 height, u8 colour)
{
    u8 *screen = lqDisplay.WScreen;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    if (screen == nullptr)
        return;
    for (s32 i = 0; i < height; i++) {
        const s32 row = y + i;
        if (row < 0 || row >= sh)
            continue;
        s32 first = x - i, last = x - i + width; // width + 1 pixels
        if (first < 0)
            first = 0;
        if (last > sw - 1)
            last = sw - 1;
        if (first > last)
            continue;
        std::memset(screen + (size_t)row * (size_t)sw + (size_t)first, colour, (size_t)(last - first + 1));
    }
}

// The key's character after the field's filter, or 0 when refused.
static u8 user_read_value_char(u32 key, u8 mode)
{
    // The tables are indexed directly; user_read_value has already turned away keys of 128 and
    // above.
    const u8 plain = lqInkeyToAscii[key];
    const u8 shifted = lqInkeyToAsciiShift[key];
    const bool shift = (lqShift & KMod_SHIFT) != 0;
    switch (mode) {
    case URV_ANY:
        return shift ? shifted : plain;
    case URV_CAPITALS:
        // Letters come out shifted whether or not Shift is held, while other keys still follow it.
        if (plain >= 'a' && plain <= 'z')
            return shifted;
        return shift ? shifted : plain;
    case URV_DIGITS:
        return (plain >= '0' && plain <= '9') ? plain : 0;
    case URV_HEX:
        // Tests and returns the plain character, so hex letters stay lower case even with Shift.
        return ((plain >= '0' && plain <= '9') || (plain >= 'a' && plain <= 'f')) ? plain : 0;
    default:
        return 0;
    }
}

// Handles one frame of typing and returns 1 only when Return was read. `text` must have room for
// limit + 1 bytes, because the terminator follows the last character. While an alert shows, it
// returns before taking a key from the buffer.
u8 user_read_value(char *text, u8 limit, u8 mode)
{
    if (show_alert)
        return 0;
    const u32 key = next_buffered_key();
    size_t len = std::strlen(text);
    // Erasing is driven by the key state and not by the buffered key. len is shortened along with
    // the text, so a character typed in the same frame goes to the right place.
    if (is_key_pressed(KC_BACK, KMod_DONTCARE) && len > 0) {
        clear_key_pressed(KC_BACK);
        text[--len] = '\0';
        gui_play_sample(SMP_FE_KEY_ERASED, 1);
    }
    if (key == 0 || key >= 128)
        return 0;
    const u8 c0 = lqInkeyToAscii[key];
    if (c0 >= 32 && c0 <= 126 && len < limit) {
        const u8 c = user_read_value_char(key, mode);
        // A glyph no wider than 1 pixel is refused, which ties the accepted characters to the
        // current font. A space cannot be the first character.
        if (c >= 32 && c <= 126 && LqSprFontCharWidth(lqFontPtr, c) > 1 && !(c == ' ' && len == 0)) {
            text[len] = (char)c;
            text[len + 1] = '\0';
            gui_play_sample(SMP_FE_KEY_TYPED, 1);
        }
    }
    return key == KC_RETURN;
}
