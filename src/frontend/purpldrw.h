// Animated widget drawing: the projector-style opening of every widget (two
// beams from the projector origin, then the horizontal and the vertical
// edges), its background, frame and content, the text reveal with a bright
// run at the growing end, and the scroll bar of text boxes. Everything goes
// onto the purple draw list.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;
struct ScreenInfoBox;
struct ScreenShape;

// The bright run at the growing end of a revealed text.
enum FlashyTextRun : u8 {
    FLASHY_RUN_LONG = 0,
    FLASHY_RUN_SHORT = 1,
    FLASHY_RUN_NONE = 2,
};

// Scroll column pieces laid out for one frame.
enum TextBoxScrollPieces {
    TBSCR_TRACK_ABOVE = 0,
    TBSCR_THUMB = 1,
    TBSCR_TRACK_BELOW = 2,
    TBSCR_ARROW_UP = 3,
    TBSCR_ARROW_DOWN = 4,
    TBSCR_PIECES = 5,
};
// The least cell of a scroll arrow; a larger picture widens it.
enum TextBoxScrollArrowCell {
    TBSCR_ARROW_W = 8,
    TBSCR_ARROW_H = 9,
};

// Sprites of the front-end pointer set that the widgets draw.
enum GuiPointerSprite : u8 {
    FEPTR_ARROW_UP = 9,
    FEPTR_ARROW_DOWN = 10,
    FEPTR_BEAM_END_FRAME = 11,
    FEPTR_BEAM_END_OTHER = 12,
    FEPTR_ARROW_UP_HOVER = 13,
    FEPTR_ARROW_DOWN_HOVER = 14,
};

u8 flashy_draw_purple_box(ScreenBox *box);
u8 flashy_draw_purple_text_box(ScreenTextBox *box);
u8 flashy_draw_purple_info_box(ScreenInfoBox *box);
u8 flashy_draw_purple_button(ScreenButton *button);
u8 flashy_draw_purple_shape(ScreenShape *shape);

u8 button_text(ScreenButton *button);
u8 label_text(ScreenButton *button);
u8 info_box_text(ScreenInfoBox *box);
// Reveals the text at (x, y) of the text window up to *pos characters and
// advances *pos by speed; 1 once the whole text is shown.
u8 flashy_draw_text(s32 x, s32 y, const char *text, u8 speed, s32 top_line, s16 *pos, u8 run);

void flashy_draw_projector_reaching_target_coords(s32 x, s32 y, s32 w, s32 h, s32 t, u8 colour);
void flashy_draw_projector_horizontal_lines(s32 x, s32 y, s32 w, s32 h, s32 d_bottom, s32 d_top, s32 notch,
    u8 colour);
void flashy_draw_projector_vertical_lines(s32 x, s32 y, s32 w, s32 h, s32 d_left, s32 d_right, s32 notch,
    u8 colour);

void my_set_text_window_for_text_box(ScreenTextBox *box);
s32 get_text_box_lines_visible(ScreenTextBox *box);
s32 get_text_box_window_lines_visible(ScreenTextBox *box);
void purple_text_box_set_scroll_vertical_pos(ScreenTextBox *box, s32 pos);
void input_purple_text_box_wth_scroll(ScreenTextBox *box, ScreenBox *boxes);
void init_scroll_bar_for_text_box(ScreenBox *boxes, ScreenTextBox *box);
// Copies a text box into the back buffer; with a scroll bar, all but its
// scroll column (track, thumb and arrows), which is drawn anew every frame:
// a thumb kept there would show through the track after a scroll.
void copy_text_box_beside_scroll_column(ScreenTextBox *box);
// Whether the joystick's fire button is held: the menus take it for the
// left button.
TqBool gui_joy_fire_held();
