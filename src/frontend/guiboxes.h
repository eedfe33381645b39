// Widget boxes of the front end: the plain box, the push button (and label),
// the scrolling text box, the two-text info box and the polygon shape; their
// flags and initialisers, the point-in-box tests and the typed-text field.
// The records live only in memory, one static record per widget of a page.
#pragma once
#include "lqtypes.h"

struct SampleInfo;
struct SNDSAMPLE;
struct TqSpriteSet;
struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;
struct ScreenInfoBox;
struct ScreenShape;

typedef u8 (*ScreenBoxDrawFn)(ScreenBox *box);
typedef u8 (*ScreenButtonDrawFn)(ScreenButton *button);
typedef u8 (*ScreenButtonCallback)(u8 click);
typedef u8 (*ScreenTextBoxDrawFn)(ScreenTextBox *box);
typedef u8 (*ScreenInfoBoxDrawFn)(ScreenInfoBox *box);
typedef u8 (*ScreenShapeDrawFn)(ScreenShape *shape);

// Position and size: every widget but the shape begins with them.
struct ScreenBoxBase {
    s16 X;
    s16 Y;
    u16 Width;
    u16 Height;
};

struct ScreenBox : ScreenBoxBase {
    u8 DrawSpeed;
    u8 Timer;
    u16 Flags;
    ScreenBoxDrawFn DrawFn;
    ScreenBoxDrawFn SpecialDrawFn;
    s16 SpecialTimer;
    u8 Colour1;
    u8 BGColour;
};

struct ScreenButton : ScreenBoxBase {
    const char *Text;
    const TqSpriteSet *Font;
    ScreenButtonDrawFn DrawFn;
    ScreenButtonDrawFn DrawTextFn;
    ScreenButtonCallback CallBackFn;
    u8 *RadioValuePtr;
    s16 TextTopLine;
    s16 TextFadePos;
    u16 Flags;
    u8 DrawSpeed;
    u8 Timer;
    u8 TextSpeed;
    u8 Border;
    u8 Colour;
    u8 BGColour;
    u8 AccelKey;
    u8 RadioValue;
};

struct ScreenInfoBox : ScreenBoxBase {
    const char *Text1;
    const char *Text2;
    const TqSpriteSet *Font1;
    const TqSpriteSet *Font2;
    ScreenInfoBoxDrawFn DrawFn;
    ScreenInfoBoxDrawFn DrawTextFn;
    s16 TextFadePos1;
    s16 TextFadePos2;
    u16 Flags;
    u8 DrawSpeed;
    u8 Timer;
    u8 TextSpeed;
    u8 Colour1;
    u8 BGColour;
};

struct ScreenTextBox : ScreenBoxBase {
    u8 DrawSpeed;
    u8 Timer;
    u8 TextSpeed;
    u8 LineSpacing;
    u16 ScrollBarPos;
    u16 ScrollBarSize;
    s16 ScrollWindowHeight;
    u16 ScrollWindowOffset;
    s16 GrabPos;
    u16 Lines;
    const char *Text;
    const TqSpriteSet *Font;
    ScreenTextBoxDrawFn DrawFn;
    ScreenTextBoxDrawFn DrawTextFn;
    ScreenButton *Buttons[2];
    ScreenInfoBox *Infos[2];
    u16 TextTopLine;
    s16 TextFadePos;
    u16 Flags;
    u8 Colour1;
    u8 BGColour;
    u8 LineHeight;
};

enum ScreenShapeLimits {
    SCREEN_SHAPE_POINTS = 9,
};

struct ScreenShape {
    s16 PtX[SCREEN_SHAPE_POINTS];
    s16 PtY[SCREEN_SHAPE_POINTS];
    u8 DrawSpeed;
    u8 Timer;
    u16 Flags;
    u8 Colour;
    u8 PtCount;
};

// Bits of the widgets' Flags; where two kinds give a bit different
// meanings both names are listed.
enum GuiBoxFlags : u16 {
    GBxFlg_RestartAnim = 0x0001,
    GBxFlg_SkipAnim = 0x0002,
    GBxFlg_BkCopied = 0x0004,
    GBxFlg_NoBkCopy = 0x0008,
    GBxFlg_NotchedButton = 0x0010,
    GBxFlg_TranspHoverBg = 0x0020,
    GBxFlg_TranspHoverOutline = 0x0040,
    GBxFlg_AnimRestarted = 0x0080,
    GBxFlg_RadioBtn = 0x0100,
    GBxFlg_TextBoxScrollBar = 0x0100,
    GBxFlg_HoverSoundPlayed = 0x0200,
    GBxFlg_TextBoxKeepScrollBar = 0x0200,
    GBxFlg_LeftPressPending = 0x0400,
    GBxFlg_TextBoxThumbDrag = 0x0400,
    GBxFlg_RightPressPending = 0x0800,
    GBxFlg_TextBoxArrowHeld = 0x0800,
    GBxFlg_TextCopied = 0x1000,
    GBxFlg_TextRight = 0x2000,
    GBxFlg_TextCenter = 0x4000,
};

// Animation steps of the opening: beams, horizontal edges, vertical edges.
enum GuiBoxTimer : u8 {
    GBX_TIMER_BEAMS_END = 24,
    GBX_TIMER_HORIZ_END = 48,
    GBX_TIMER_VERT_END = 72,
    GBX_TIMER_SHAPE_END = 73,
    GBX_TIMER_SKIPPED = 255,
};

// Results of the draw functions.
enum GuiBoxDrawResult : u8 {
    GBXR_OPENING = 0,
    GBXR_EDGES = 2,
    GBXR_OPEN = 3,
    GBXR_LEFT_HELD = 4,
    GBXR_RIGHT_HELD = 5,
};

// Colours the widgets start with.
enum GuiBoxColours : u8 {
    GBX_COLOUR_FRAME = 247,
    GBX_COLOUR_BACKGROUND = 56,
    GBX_COLOUR_BUTTON = 174,
    GBX_COLOUR_BUTTON_BG = 243,
};

// Front-end samples.
enum GuiSample : u16 {
    SMP_FE_PROJECTOR_HUM = 4,
    SMP_FE_WIDGET_OPEN = 110,
    SMP_FE_BUTTON_ACCEPTED = 111,
    SMP_FE_TEXT_TYPE = 114,
    SMP_FE_KEY_TYPED = 116,
    SMP_FE_KEY_ERASED = 117,
    SMP_FE_HOVER = 123,
    SMP_FE_SCROLL = 125,
    SMP_FE_BUTTON_REFUSED = 129,
};

// Modes of user_read_value.
enum UserReadMode : u8 {
    URV_ANY = 0,
    URV_CAPITALS = 1,
    URV_DIGITS = 2,
    URV_HEX = 3,
};

// The front end's sound requests go through these; the tests put a
// recorder in place.
typedef SampleInfo *(*GuiPlaySampleFn)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
typedef TqBool (*GuiSamplePlayingFn)(s32 source, s16 sample, SNDSAMPLE *handle);
extern GuiPlaySampleFn gui_play_sample_fn;
extern GuiSamplePlayingFn gui_sample_playing_fn;
// A front-end sound: volume 127, pan 64, pitch 100, no loop.
void gui_play_sample(u16 sample, u8 policy);
TqBool gui_sample_playing(u16 sample);

ScreenBox *init_screen_box(ScreenBox *box, s16 x, s16 y, u16 width, u16 height, u8 draw_speed);
ScreenTextBox *init_screen_text_box(ScreenTextBox *box, s16 x, s16 y, u16 width, u16 height, u8 draw_speed,
    const TqSpriteSet *font, u8 text_speed);
ScreenButton *init_screen_button(ScreenButton *button, s16 x, s16 y, const char *text, u8 draw_speed,
    const TqSpriteSet *font, u8 text_speed, u16 flags);
ScreenInfoBox *init_screen_info_box(ScreenInfoBox *box, s16 x, s16 y, u16 width, const char *text1,
    const char *text2, u8 draw_speed, const TqSpriteSet *font1, const TqSpriteSet *font2, u8 text_speed);
// 2 to 9 points (asserted); scale 256 is 1:1.
ScreenShape *init_screen_shape(ScreenShape *shape, s16 x, s16 y, const s16 *px, const s16 *py, u8 count,
    s32 scale_x, s32 scale_y, u8 draw_speed);

// Point tests.
TqBool in_box(s32 x, s32 y, s32 bx, s32 by, s32 w, s32 h);
TqBool in_box_coords(s32 x, s32 y, s32 x1, s32 y1, s32 x2, s32 y2);
TqBool over_box(s32 x, s32 y, s32 bx, s32 by, s32 w, s32 h);
TqBool over_box_coords(s32 x, s32 y, s32 x1, s32 y1, s32 x2, s32 y2);
TqBool boxes_intersect(s32 x1, s32 y1, s32 w1, s32 h1, s32 x2, s32 y2, s32 w2, s32 h2);
TqBool base_boxes_intersect(const ScreenBoxBase *box1, const ScreenBoxBase *box2);
// Whether the pointer lies in a screen rectangle, corners included (one of
// the widgets' point tests, guiboxes.h; the thing debug panel uses it).
TqBool mouse_move_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2);
TqBool mouse_down_over_box_coords(s32 x1, s32 y1, s32 x2, s32 y2);
TqBool mouse_move_over_rect(s32 x1, s32 x2, s32 y1, s32 y2);
TqBool mouse_move_over_rect_adv(s32 x, s32 y, s32 w, s32 h, TqBool right);
TqBool mouse_down_over_rect_adv(s32 x, s32 y, s32 w, s32 h, TqBool right);
TqBool is_over_box_base(s32 x, s32 y, const ScreenBoxBase *box);
TqBool mouse_move_over_box_base(const ScreenBoxBase *box);
TqBool mouse_down_over_box_base(const ScreenBoxBase *box);
TqBool is_over_slant_box_base(s32 x, s32 y, const ScreenBoxBase *box);
TqBool mouse_move_over_slant_box_base(const ScreenBoxBase *box);
// A control worked while the button is held on it, or once by a quick click
// (pressed on it and let go before the frame, so never seen held): true when
// it is worked this frame, with the point it is worked at, the pointer or
// the press. `pointer_over` and `press_over` say whether the pointer and the
// press lie on it. The latched press is taken.
TqBool held_or_quick_click(TqBool held, TqBool pointer_over, TqBool press_over, s32 *p_x, s32 *p_y);
u16 mouse_move_position_horizonal_over_bar_coords(s32 x);
u16 mouse_move_position_horizonal_over_box_base(const ScreenBoxBase *box);
u16 mouse_down_position_horizonal_over_bar_coords(s32 x);
u16 mouse_move_position_vertical_over_bar_coords(s32 y);
u16 mouse_move_y_coord_over_box_base(const ScreenBoxBase *box);
s16 mouse_move_position_vertical_scrollbar_over_text_box(const ScreenTextBox *box);

// A slanted bar drawn straight into the work screen (cut to it).
void ApDrawSlantBox(s16 x, s16 y, u16 width, u16 height, u8 colour);

// Edits the text in place from the typed keys (the buffer holds limit + 1
// bytes); 1 when the key taken was Enter.
u8 user_read_value(char *text, u8 limit, u8 mode);
