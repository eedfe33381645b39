// The audio and graphics pages of the system menu. Audio: three volume
// boxes, each with a slanted pro-slider (band and two arrows), and the
// music track choices. Graphics: seven two-way switches under labels that
// appear one after another, and the panel style and trenchcoat selectors
// with their arrows. Every control edits its game option at once; SAVE on
// the controls page stores them.
#include "feoptions.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_options.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqassert.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "sound.h"

// Builds and runs two pages of the system menu, audio and graphics. A page has an init that lays
// it out, a reset that rearms its opening animation, a skip that ends it, and a show function
// called once a frame; until init has given the boxes a DrawFn, the show functions draw nothing.
// The audio page draws its boxes first and then the sliders, which edit the stored volume and pass
// a change on to the sound code. The graphics page draws its box and, once that is open, labels,
// switches and selectors. The selectors share one record of the held arrow and two caption
// buffers, which must be rebuilt when their options change.
ScreenBox audio_volume_boxes[AUDIO_VOLUMES];
// Three shapes in a row for a volume box i: the left arrow at 3 * i, the band at 3 * i + 1 and the
// right arrow at 3 * i + 2.
ScreenShape audio_volume_sliders[AUDIO_SLIDER_SHAPES];
// 0 while the three shapes of a slider are still opening, 1 once it draws its value and takes
// input.
u8 audio_volume_sliders_draw_state[AUDIO_VOLUMES];
ScreenBox audio_tracks_box;
// Buttons 0 to 2 choose the CD track, 3 and 4 the music track.
ScreenButton options_audio_buttons[5];
ScreenBox options_gfx_box;
// Labels 0 to 6 name the switch rows; 7 and 8 stand above the two selectors.
ScreenButton options_gfx_labels[GFX_LABELS];
// Buttons 0 to 13 are the switches, two to a row with the left one first; 14 is the panel selector
// and 15 the trenchcoat selector.
ScreenButton options_gfx_buttons[GFX_BUTTONS];

namespace {

#define FEOPTIONS_SOURCE "src/frontend/feoptions.cpp"

enum OptionsStrings : u16 {
    GSTR_OP_NOTCH_LEFT = 421,
    GSTR_OP_NOTCH_RIGHT = 422,
    GSTR_OP_TRACK_FIRST = 528,
    GSTR_OP_TRACK_BUTTON_FIRST = 531,
    GSTR_OP_PANEL_NEG = 579,
    GSTR_OP_PANEL_FIRST = 580,
    GSTR_OP_COAT_FIRST = 583,
};
enum OptionsColours : u8 {
    OP_COLOUR_SLIDER = 174,
};
enum OptionsSprites : u8 {
    FEICON_ARROW_LEFT = 108,
    FEICON_ARROW_RIGHT = 109,
};
// ANDed with the box's flags, this clears bits 2, 13 and 15 and keeps the others.
constexpr u16 OP_REDRAW_MASK = 0x5ffb;
constexpr s32 SLIDER_VALUE_MAX = GAME_OPTION_VOLUME_MAX;

// The volume of each box, and its game option.
u16 *const volume_of_box[AUDIO_VOLUMES] = {&startscr_samplevol, &startscr_midivol, &startscr_cdvolume};
// Same order as volume_of_box; apply_volume also relies on this order, so all three must change
// together.
constexpr int volume_option[AUDIO_VOLUMES] = {GOpt_SampleVolume, GOpt_MidiVolume, GOpt_CDVolume};
// How far the title of a volume box has been revealed; -5 restarts it.
s16 volume_title_pos[AUDIO_VOLUMES];
s16 textpos[3];
// One value per switch row. The labels take their text from options 1 to 7 in the same order, so a
// row moved here must move there and in the two tables below.
u8 *const gfx_radio_values[GFX_RADIO_ROWS] = {&game_projector_speed, &game_high_resolution, &ingame.DetailLevel,
    &game_perspective, &game_gfx_advanced_lights, &game_billboard_movies, &game_gfx_deep_radar};
constexpr u16 gfx_radio_captions[GFX_RADIO_ROWS][2] = {
    {465, 466}, {473, 474}, {475, 477}, {478, 479}, {478, 479}, {478, 479}, {478, 479}};
// The value of the right button in a row; the left one stands for 0. The perspective row uses 5,
// so these values are not plain booleans.
constexpr u8 gfx_radio_right_values[GFX_RADIO_ROWS] = {1, 1, 1, 5, 1, 1, 1};
// The selector buttons' Text points at these two buffers, so they must outlive the function that
// fills them.
char panel_caption[64];
char coat_caption[64];
// The panel style and trenchcoat the two selector captions were made from.
s8 captioned_panel;
u8 captioned_coat;

s32 clamp_volume(s32 v) { return v < 0 ? 0 : (v > SLIDER_VALUE_MAX ? SLIDER_VALUE_MAX : v); }

TqBool button_or_joy_held() { return lqDisplay.LeftHeld || gui_joy_fire_held(); }

// An arrow on (x1, y1)-(x2, y2): held, it acts every frame; a quick click
// on it acts once.
TqBool arrow_worked(s32 x1, s32 y1, s32 x2, s32 y2)
{
    // The pointer position comes back here, but an arrow needs only the yes or no.
    s32 x, y;
    return held_or_quick_click(button_or_joy_held(), mouse_move_over_box_coords(x1, y1, x2, y2),
        mouse_down_over_box_coords(x1, y1, x2, y2), &x, &y);
}

// Height of a capital letter in the small font plus 4, so a letter 9 high gives 13. It leaves
// lqFontPtr on that font.
s32 notch_depth()
{
    lqFontPtr = small_med_font_set();
    return my_char_height('A') + 4;
}

// Hands the stored volume to the sound code, so the new value must be written through
// volume_of_box before this is called.
void apply_volume(s32 i)
{
    const u16 v = *volume_of_box[i];
    if (i == 0)
        sfx_apply_samplevol(v);
    else if (i == 1)
        sfx_apply_midivol(v);
    else
        sfx_apply_cdvolume(v);
}

void queue_arrow_sprite(s32 x, s32 y, u8 n, TqBool lit)
{
    // Without the sprite set or the sprite nothing is drawn, though the arrow's hot rectangle goes
    // on working.
    const TqSpriteSet *set = fe_icons_sprites_set();
    const TqSprite *spr = set != nullptr ? sprite_set_entry(set, n) : nullptr;
    if (spr == nullptr)
        return;
    // Unlit arrows are translucent. The flags go back to 0 afterwards so that later drawing does
    // not inherit this.
    lqDisplay.DrawFlags = lit ? 0 : (u16)DRAW_TRANS1;
    draw_sprite_purple_list(x, y, spr);
    lqDisplay.DrawFlags = 0;
}

// The graphics selector arrow held down in the last frame (its option times
// two, plus one for the right arrow), -1 for none, and the frames it has been
// held since its press.
s32 gfx_arrow_held = -1;
u32 gfx_arrow_held_frames;

// Whether an arrow working in this frame steps its option: a press (or a
// quick click, or another arrow than the last frame's) steps at once; held
// on, it steps after a pause and then at a steady pace, so that a click
// steps once however long the button stays down within the pause.
TqBool gfx_arrow_steps(s32 arrow, TqBool new_press)
{
    if (new_press || arrow != gfx_arrow_held) {
        gfx_arrow_held = arrow;
        gfx_arrow_held_frames = 0;
        return true;
    }
    gfx_arrow_held_frames++;
    // The first test also keeps the unsigned subtraction from wrapping. The first repeat comes
    // when the count equals the pause, the next ones GFX_ARROW_REPEAT_FRAMES apart.
    return gfx_arrow_held_frames >= GFX_ARROW_REPEAT_PAUSE_FRAMES &&
        (gfx_arrow_held_frames - GFX_ARROW_REPEAT_PAUSE_FRAMES) % GFX_ARROW_REPEAT_FRAMES == 0;
}

// The arrows of a graphics selector, once a frame.
void gfx_selector_arrows(ScreenButton *b, int option)
{
    const s32 X = b->X, Y = b->Y, W = b->Width;
    // These rectangles must match the ones given to arrow_worked below, so that the arrow that
    // lights up is the one that acts. With X 100 and W 200 they span 81 to 90 and 310 to 319
    // across.
    const TqBool over_left = mouse_move_over_box_coords(X - 19, Y + 1, X - 10, Y + 15);
    const TqBool over_right = mouse_move_over_box_coords(X + W + 10, Y + 1, X + W + 19, Y + 15);
    queue_arrow_sprite(X - 19, Y + 1, FEICON_ARROW_LEFT, over_left);
    queue_arrow_sprite(X + W + 3, Y + 1, FEICON_ARROW_RIGHT, over_right);
    // A press not yet taken, or a click let go before this frame, is a new press.
    const TqBool new_press = lqDisplay.LeftPressed || !button_or_joy_held();
    s32 arrow;
    if (arrow_worked(X - 19, Y + 1, X - 10, Y + 15))
        arrow = 2 * option;
    else if (arrow_worked(X + W + 10, Y + 1, X + W + 19, Y + 15))
        arrow = 2 * option + 1;
    else {
        // Only this selector's own arrow is let go here: the other selector runs in the same frame
        // and would otherwise end a hold that is not its own. The test for 0 or more is needed
        // because -1 / 2 is 0 in C++ and would match an option numbered 0.
        if (gfx_arrow_held >= 0 && gfx_arrow_held / 2 == option)
            gfx_arrow_held = -1;
        return;
    }
    if (!gfx_arrow_steps(arrow, new_press))
        return;
    // The low bit tells the right arrow from the left, as numbered above.
    if (arrow & 1)
        game_option_inc(option);
    else
        game_option_dec(option);
    // The option has just changed, so the caption made from its old value is out of date.
    update_options_gfx_state();
}

} // namespace

// --- Labels.

void init_screen_label(ScreenButton *label, s16 x, s16 y, const char *text, u8 speed, const TqSpriteSet *font,
    u8 text_speed, u16 flags)
{
    // A label is a button without a border or shortcut key and with its own drawers; the fields
    // are set after this call so that the button's defaults do not replace them.
    init_screen_button(label, x, y, text, speed, font, text_speed, flags);
    label->Border = 0;
    label->AccelKey = 0;
    label->DrawFn = flashy_draw_purple_label;
    label->DrawTextFn = label_text;
}

// Draws a label's text and reports it open according to the timer as it was before this frame's
// step. With a DrawSpeed of 6 the first frame sees 0 and returns GBXR_OPENING, the second sees 6
// and returns GBXR_OPEN. The graphics page stops at the first label not yet open, so this delay is
// what makes them appear in turn.
u8 flashy_draw_purple_label(ScreenButton *label)
{
    // The text area is at least 1 by 1: a narrower label would give a negative size, which the
    // cast to u16 turns into a huge one. A width of 100 leaves 82.
    const s32 w = label->Width > 18 ? label->Width - 18 : 1, h = label->Height > 4 ? label->Height - 4 : 1;
    my_set_text_window((u16)(label->X + 2), (u16)(label->Y + 2), (u16)w, (u16)h);
    // Skipping clears a pending restart as well, or the block below would set the timer back to 0.
    // Setting the fade position to the text's length shows the whole text at once.
    if (label->Flags & GBxFlg_SkipAnim) {
        label->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_AnimRestarted);
        label->Timer = GBX_TIMER_SKIPPED;
        label->TextFadePos = (s16)(label->Text != nullptr ? (s16)std::strlen(label->Text) : -5);
    }
    if (label->Flags & GBxFlg_RestartAnim) {
        label->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_AnimRestarted);
        label->Timer = 0;
        label->Flags |= GBxFlg_AnimRestarted;
    }
    const u8 before = label->Timer;
    lqDisplay.DrawFlags = 0;
    if (label->Flags & GBxFlg_TextRight)
        lqDisplay.DrawFlags = TXTDF_ALIGN_RIGHT;
    else if (label->Flags & GBxFlg_TextCenter)
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    if (label->DrawTextFn != nullptr)
        label->DrawTextFn(label);
    lqDisplay.DrawFlags = 0;
    // Growth stops above 23, so with any DrawSpeed up to 232 the u8 timer cannot wrap to 0 and
    // make an open label report opening again.
    if (label->Timer <= 23)
        label->Timer = (u8)(label->Timer + label->DrawSpeed);
    return before >= 2 ? GBXR_OPEN : GBXR_OPENING;
}

// --- Pro-slider.

void horiz_proslider_prepare_main_body_pts(s16 *px, s16 *py, s32 length, s32 height)
{
    // The outline starts at the bottom left, climbs to a shelf d below the top for the left
    // caption, steps up to the top edge, runs to the right end, slants down to a shelf d above the
    // bottom for the right caption, and returns. The ninth point repeats the first to close it, so
    // both arrays need nine entries.
    const s32 d = notch_depth();
    lqFontPtr = small_med_font_set();
    // Mind the order: w1 is the width of the right caption, w2 that of the left one.
    const s32 w1 = my_string_width(gui_string(GSTR_OP_NOTCH_RIGHT)), w2 = my_string_width(gui_string(GSTR_OP_NOTCH_LEFT));
    // The 27 and 15 here assume a height of 28, which the audio page passes; only then are the
    // outer slants 45 degrees. With d 13, w1 40, w2 30 and length 200, x1 to x7 are 14, 46, 59,
    // 212, 198, 156 and 143.
    const s32 x1 = 27 - d, x2 = x1 + w2 + 2, x3 = x2 + d, x4 = length + 12, x5 = length - 15 + d;
    const s32 x6 = x5 - w1 - 2, x7 = x6 - d;
    const s32 xs[9] = {0, x1, x2, x3, x4, x5, x6, x7, 0};
    const s32 ys[9] = {height - 1, d, d, 0, 0, height - 1 - d, height - 1 - d, height - 1, height - 1};
    for (s32 i = 0; i < 9; i++) {
        px[i] = (s16)xs[i];
        py[i] = (s16)ys[i];
    }
}

// Fills five points, relative to the shape's origin. For 16 by 15 they are (0,14), (0,8), (14,0),
// (15,0) and (1,14).
void horiz_proslider_prepare_left_arrow_pts(s16 *px, s16 *py, s32 width, s32 height)
{
    const s16 xs[5] = {0, 0, (s16)(width - 2), (s16)(width - 1), 1};
    const s16 ys[5] = {(s16)(height - 1), 8, 0, 0, (s16)(height - 1)};
    std::memcpy(px, xs, sizeof(xs));
    std::memcpy(py, ys, sizeof(ys));
}

// The right arrow's five points; for 16 by 15 they are (0,14), (14,0), (15,0), (15,7) and (0,14).
void horiz_proslider_prepare_right_arrow_pts(s16 *px, s16 *py, s32 width, s32 height)
{
    const s16 xs[5] = {0, (s16)(width - 2), (s16)(width - 1), (s16)(width - 1), 0};
    const s16 ys[5] = {(s16)(height - 1), 0, 0, 7, (s16)(height - 1)};
    std::memcpy(px, xs, sizeof(xs));
    std::memcpy(py, ys, sizeof(ys));
}

// Fills a strip whose sides lean 45 degrees, the bottom lying h further left than the top; x and y
// are its top left corner. A width of 0 or less draws nothing, which lets the slider pass an empty
// solid or translucent part.
void show_audio_volume_box_func_02(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    if (w <= 0)
        return;
    // Narrower than its height, the strip has no upright rectangle inside, and w - h would wrap as
    // unsigned. It is drawn row by row instead, one pixel further left on each row down.
    if (w < h) {
        for (s32 i = 0; i < h; i++)
            draw_line_purple_list(x - i, y + i, x + w - i - 1, y + i, colour);
        return;
    }
    // Upright middle part, with a triangle on either side for the slants. For w 100 and h 28 the
    // rectangle is 72 wide, the left triangle reaches from x back to x - 28, and the right one
    // fills the last 28 pixels of the top edge.
    draw_box_purple_list(x, y, (u32)(w - h), (u32)h, colour);
    draw_triangle_purple_list(x, y, x, y + h, x - h, y + h, colour);
    draw_triangle_purple_list(x + w, y, x + w - h, y + h, x + w - h, y, colour);
}

void draw_horiz_proslider_main_body(const ScreenShape *shape, s16 value)
{
    const s16 *px = shape->PtX, *py = shape->PtY;
    lqFontPtr = small_med_font_set();
    const s32 w1 = my_string_width(gui_string(GSTR_OP_NOTCH_RIGHT)), w2 = my_string_width(gui_string(GSTR_OP_NOTCH_LEFT));
    // The band's top edge runs from the track's start to the right end of
    // the shape: the whole of it is the value's range, so that the highest
    // value fills every strip and 0 none.
    const s32 track_x = px[0] + 6;
    // Multiplying before dividing matters: the other way round, whole-number division would give 0
    // for any value below the maximum.
    const s32 fill = value * (px[4] + 1 - track_x) / SLIDER_VALUE_MAX;
    // Height of the two shorter strips, the band less the notch depth: 28 - 13 = 15.
    const s32 strip_h = py[0] - py[1] + 1;
    struct Strip {
        s32 X, Y, W, H;
    };
    // The first strip lies below the left caption and the last above the right caption; the middle
    // one has the band's full height. X is measured along the top edge of a strip.
    const Strip strips[3] = {
        {px[0] + 15, py[3] + 11, w2 + 2, strip_h},
        {px[0] + w2 + 28, py[3], px[7] - px[3] + 29, 28},
        {px[4] + 1 - (w1 + 2), py[3], w1 + 2, strip_h},
    };
    for (const Strip &s : strips) {
        // The part of the strip left of the value is solid, the rest
        // translucent.
        const s32 solid = track_x + fill - s.X;
        // Clamped to the strip, so one value can leave a strip full, part filled or empty. With
        // the strip at 60, 100 wide, and the value's edge at 90, 30 pixels are solid and the
        // remaining 70 start at 90.
        const s32 sw = solid < 0 ? 0 : (solid > s.W ? s.W : solid);
        lqDisplay.DrawFlags = 0;
        show_audio_volume_box_func_02(s.X, s.Y, sw, s.H, OP_COLOUR_SLIDER);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        show_audio_volume_box_func_02(s.X + sw, s.Y, s.W - sw, s.H, OP_COLOUR_SLIDER);
    }
    lqDisplay.DrawFlags = 0;
}

void draw_horiz_proslider_main_body_text(const ScreenShape *shape)
{
    const s16 *px = shape->PtX, *py = shape->PtY;
    lqFontPtr = small_med_font_set();
    // The shape's points are screen coordinates, so the text window is opened to the whole screen
    // before the captions are placed by them.
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    lqDisplay.DrawFlags = 0;
    draw_text_purple_list2(px[0] + 19, py[3] + 2, gui_string(GSTR_OP_NOTCH_LEFT), 0);
    // Despite its name this is the right caption: it ends 17 pixels left of the band's top right
    // point, with its foot on the bottom edge.
    const char *min = gui_string(GSTR_OP_NOTCH_RIGHT);
    draw_text_purple_list2(px[4] - 17 - my_string_width(min), py[0] - my_char_height('A'), min, 0);
}

TqBool input_horiz_proslider_main_body(const ScreenShape *shape, s16 *value)
{
    // Starts at the same 6 pixel offset that the drawing uses for the track.
    const s32 x = shape->PtX[0] + 6, y = shape->PtY[3];
    const s32 x2 = x + PROSLIDER_TRACK - 1, y2 = y + 26;
    // Held, the value follows the pointer; a quick click sets it at once.
    s32 px, py;
    if (!held_or_quick_click(lqDisplay.LeftHeld, mouse_move_over_box_coords(x, y, x2, y2),
            mouse_down_over_box_coords(x, y, x2, y2), &px, &py))
        return false;
    // The band leans left by one pixel per row, so adding the row to the column undoes the slant.
    // Pointers at x + 100, y + 5 and at x + 95, y + 10 both give 82. The top left corner gives
    // -23, which the clamp turns into 0.
    const s32 c = (px - x) + (py - y) - 23;
    *value = (s16)clamp_volume(c * SLIDER_VALUE_MAX / PROSLIDER_STEPS);
    return true;
}

// The arrow's hot rectangle: 3/5 of its shape's width and 7/8 of its
// height, from the top left (left arrow) or the bottom right (right arrow).
struct HotRect {
    // Both corners belong to the rectangle, hence the + 1 and - 1 where it is built.
    s32 X1, Y1, X2, Y2;
};
static HotRect proslider_arrow_rect(const ScreenShape *shape, TqBool right)
{
    // Bounding box of the points in use, from which the hot part is then cut.
    s32 x1 = shape->PtX[0], y1 = shape->PtY[0], x2 = x1, y2 = y1;
    for (s32 i = 0; i < shape->PtCount; i++) {
        x1 = shape->PtX[i] < x1 ? shape->PtX[i] : x1;
        y1 = shape->PtY[i] < y1 ? shape->PtY[i] : y1;
        x2 = shape->PtX[i] > x2 ? shape->PtX[i] : x2;
        y2 = shape->PtY[i] > y2 ? shape->PtY[i] : y2;
    }
    // A 16 by 15 arrow gives 9 by 13, both rounded down.
    const s32 w = (x2 - x1 + 1) * 3 / 5, h = (y2 - y1 + 1) * 7 / 8;
    if (right)
        return {x2 - w + 1, y2 - h + 1, x2, y2};
    return {x1, y1, x1 + w - 1, y1 + h - 1};
}

static TqBool proslider_arrow_hot(const ScreenShape *shape, TqBool right)
{
    const HotRect r = proslider_arrow_rect(shape, right);
    return mouse_move_over_box_coords(r.X1, r.Y1, r.X2, r.Y2);
}

static TqBool proslider_arrow_input(const ScreenShape *shape, s16 *value, TqBool right)
{
    const HotRect r = proslider_arrow_rect(shape, right);
    // The value is left alone unless the arrow worked, so the caller can pass the same variable
    // through all three controls.
    if (!arrow_worked(r.X1, r.Y1, r.X2, r.Y2))
        return false;
    // Shift gives fine steps of 1. The clamp holds the value at either end of the range.
    const s32 step = (lqShift & KMod_SHIFT) ? 1 : PROSLIDER_ARROW_STEP;
    *value = (s16)clamp_volume(*value + (right ? step : -step));
    return true;
}

static void proslider_arrow_draw(const ScreenShape *shape, TqBool right)
{
    s32 x1 = shape->PtX[0], y1 = shape->PtY[0];
    for (s32 i = 0; i < shape->PtCount; i++) {
        x1 = shape->PtX[i] < x1 ? shape->PtX[i] : x1;
        y1 = shape->PtY[i] < y1 ? shape->PtY[i] : y1;
    }
    // Lit by the same rectangle that takes the input, so the highlight shows where a click will
    // count.
    queue_arrow_sprite(x1, y1, right ? FEICON_ARROW_RIGHT : FEICON_ARROW_LEFT, proslider_arrow_hot(shape, right));
}

void draw_horiz_proslider_left_arrow(const ScreenShape *shape) { proslider_arrow_draw(shape, false); }
void draw_horiz_proslider_right_arrow(const ScreenShape *shape) { proslider_arrow_draw(shape, true); }

TqBool input_horiz_proslider_left_arrow(const ScreenShape *shape, s16 *value)
{
    return proslider_arrow_input(shape, value, false);
}

TqBool input_horiz_proslider_right_arrow(const ScreenShape *shape, s16 *value)
{
    return proslider_arrow_input(shape, value, true);
}

// --- Audio page.

u8 show_audio_volume_box(ScreenBox *box)
{
    // The index comes from the box's place in the array, so this drawer may be given only to
    // elements of audio_volume_boxes.
    const s32 i = (s32)(box - audio_volume_boxes);
    LQASSERT(i >= 0 && i < AUDIO_VOLUMES, FEOPTIONS_SOURCE);
    // The flag is cleared once seen; otherwise the title would start over on the next frame.
    if (box->Flags & GBxFlg_AnimRestarted) {
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
        volume_title_pos[i] = -5;
    }
    // Tested after the restart, so a skipped box shows its title at once even if both happen in
    // one frame.
    if (box->Timer == GBX_TIMER_SKIPPED)
        volume_title_pos[i] = 99;
    lqFontPtr = med_font_set();
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    flashy_draw_text(0, 1, game_option_desc(volume_option[i]), 1, 0, &volume_title_pos[i], FLASHY_RUN_SHORT);
    lqDisplay.DrawFlags = 0;
    return 1;
}

void show_audio_volume_sliders(s32 i)
{
    ScreenShape *shapes = &audio_volume_sliders[3 * i];
    // The right arrow's flag speaks for all three shapes, because the reset sets them together.
    if (shapes[2].Flags & GBxFlg_RestartAnim)
        audio_volume_sliders_draw_state[i] = 0;
    TqBool changed = false;
    switch (audio_volume_sliders_draw_state[i]) {
    case 0: {
        // All three shapes must report open in the same frame. The controls then appear on the
        // next one, as this case ends without drawing them.
        s32 open = 0;
        for (s32 k = 0; k < 3; k++)
            if (flashy_draw_purple_shape(&shapes[k]) == GBXR_OPEN)
                open++;
        if (open == 3)
            audio_volume_sliders_draw_state[i] = 1;
        break;
    }
    // An unknown state is logged and then treated as an open slider, so the log line comes once
    // and the page goes on working.
    default:
        LqErrorLog("KRVN: %s: Unexpected audio_volume_sliders_draw_state=%d\n", "show_audio_volume_box",
            (int)audio_volume_sliders_draw_state[i]);
        audio_volume_sliders_draw_state[i] = 1;
        [[fallthrough]];
    case 1: {
        // One working copy passes through the band and both arrows and is stored once at the end.
        // The band is drawn before the input is read, so a change shows in its fill on the next
        // frame.
        s16 v = (s16)*volume_of_box[i];
        draw_horiz_proslider_main_body(&shapes[1], v);
        changed |= input_horiz_proslider_main_body(&shapes[1], &v);
        draw_horiz_proslider_left_arrow(&shapes[0]);
        changed |= input_horiz_proslider_left_arrow(&shapes[0], &v);
        draw_horiz_proslider_right_arrow(&shapes[2]);
        changed |= input_horiz_proslider_right_arrow(&shapes[2], &v);
        draw_horiz_proslider_main_body_text(&shapes[1]);
        *volume_of_box[i] = (u16)v;
        break;
    }
    }
    // The sound code is called only on a change, and only after the store above, since
    // apply_volume reads the stored value.
    if (changed)
        apply_volume(i);
}

u8 show_audio_tracks_box(ScreenBox *box)
{
    if (box->Flags & GBxFlg_AnimRestarted) {
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
        for (s16 &p : textpos)
            p = -5;
    }
    // A skip puts the reveal positions at the end of the texts, so the rows count as written out
    // straight away.
    if (box->Timer == GBX_TIMER_SKIPPED)
        for (s32 k = 0; k < 3; k++)
            textpos[k] = (s16)std::strlen(gui_string(GSTR_OP_TRACK_FIRST + k));
    lqFontPtr = med_font_set();
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    lqDisplay.DrawFlags = 0;
    const u8 row1 = flashy_draw_text(20, 4, game_option_desc(GOpt_CDTrack), 1, 0, &textpos[0], FLASHY_RUN_SHORT);
    const u8 row2 = flashy_draw_text(20, 22, game_option_desc(GOpt_MusicTrack), 1, 0, &textpos[1], FLASHY_RUN_SHORT);
    // A row's buttons wait until its caption has been written out. The result is 1 only when the
    // last button of both rows is open; a row not yet drawn leaves its value at 0.
    u8 last1 = 0, last2 = 0;
    if (row1)
        for (s32 k = 0; k < 3; k++)
            last1 = options_audio_buttons[k].DrawFn(&options_audio_buttons[k]);
    if (row2)
        for (s32 k = 3; k < 5; k++)
            last2 = options_audio_buttons[k].DrawFn(&options_audio_buttons[k]);
    return (u8)(last1 == GBXR_OPEN && last2 == GBXR_OPEN);
}

u8 show_options_audio_screen_page()
{
    TqBool open[AUDIO_VOLUMES];
    for (s32 i = 0; i < AUDIO_VOLUMES; i++) {
        ScreenBox &b = audio_volume_boxes[i];
        if (b.DrawFn == nullptr)
            LqAssertFail("audio_volume_boxes[i].DrawFn != NULL", FEOPTIONS_SOURCE, __LINE__);
        // Remembered for the second pass below, since a slider may start only when its own box is
        // open.
        open[i] = b.DrawFn(&b) == GBXR_OPEN;
    }
    if (audio_tracks_box.DrawFn == nullptr)
        LqAssertFail("audio_tracks_box.DrawFn != NULL", FEOPTIONS_SOURCE, __LINE__);
    const u8 ret = audio_tracks_box.DrawFn(&audio_tracks_box);
    // The sliders open from the projector's origin, which lies inside the
    // third box: drawn once every box has gone into the back buffer, the
    // ends of their first beams are not kept there with a box.
    for (s32 i = 0; i < AUDIO_VOLUMES; i++)
        if (open[i])
            show_audio_volume_sliders(i);
    return ret;
}

void show_options_audio_screen()
{
    if (audio_tracks_box.DrawFn == nullptr)
        return;
    // The skip is asked for before drawing so that it takes effect in this frame. With
    // game_projector_speed set, a page whose restart is still pending opens without its animation.
    if (page_skip_key_pressed() || (game_projector_speed && (audio_tracks_box.Flags & GBxFlg_RestartAnim)))
        skip_flashy_draw_audio_screen_boxes();
    show_options_audio_screen_page();
}

void init_options_audio_screen_boxes()
{
    // Both values come from the shared system screen, so its button and header box must be set up
    // before this runs. S becomes the right margin of the boxes.
    const s32 S = unkn13_SYSTEM_button.X, Wg = lqDisplay.GraphicsScreenWidth;
    const s32 T = system_screen_shared_header_box.Y + system_screen_shared_header_box.Height;
    // The positions given here are temporary; only the sizes are kept, and the loop further down
    // places the boxes.
    for (s32 i = 0; i < AUDIO_VOLUMES; i++) {
        init_screen_box(&audio_volume_boxes[i], 213, (s16)(72 + 71 * i), 420, 62, 6);
        audio_volume_boxes[i].SpecialDrawFn = show_audio_volume_box;
    }
    init_screen_box(&audio_tracks_box, 213, 285, 420, 62, 6);
    audio_tracks_box.SpecialDrawFn = show_audio_tracks_box;
    const s32 vh = audio_volume_boxes[0].Height, th = audio_tracks_box.Height;
    // The space left above row 435 after the header, the four boxes and a reserve of 5/4 of the
    // track box; a fifth of it goes before each box. With T 60 and boxes 62 high, F is 50 and the
    // boxes start at 70, 142, 214 and 286.
    const s32 F = 435 - T - 3 * vh - th - th * 5 / 4;
    s32 y = T + F / 5;
    for (ScreenBox *b : {&audio_volume_boxes[0], &audio_volume_boxes[1], &audio_volume_boxes[2], &audio_tracks_box}) {
        b->X = (s16)(Wg - S - b->Width);
        b->Y = (s16)y;
        y += b->Height + F / 5;
    }
    // The sliders are placed by offsets from their box, so this must follow the final placement
    // above.
    for (s32 i = 0; i < AUDIO_VOLUMES; i++) {
        const s32 X = audio_volume_boxes[i].X, Y = audio_volume_boxes[i].Y;
        s16 px[SCREEN_SHAPE_POINTS], py[SCREEN_SHAPE_POINTS];
        horiz_proslider_prepare_left_arrow_pts(px, py, 16, 15);
        init_screen_shape(&audio_volume_sliders[3 * i], (s16)(X + 33), (s16)(Y + 38), px, py, 5, 256, 256, 4);
        horiz_proslider_prepare_main_body_pts(px, py, PROSLIDER_TRACK, 28);
        init_screen_shape(&audio_volume_sliders[3 * i + 1], (s16)(X + 37), (s16)(Y + 26), px, py, 9, 256, 256, 4);
        horiz_proslider_prepare_right_arrow_pts(px, py, 16, 15);
        init_screen_shape(&audio_volume_sliders[3 * i + 2], (s16)(X + 374), (s16)(Y + 27), px, py, 5, 256, 256, 4);
        for (s32 k = 0; k < 3; k++)
            audio_volume_sliders[3 * i + k].Colour = OP_COLOUR_SLIDER;
    }
    const s32 X = audio_tracks_box.X, Y = audio_tracks_box.Y, W = audio_tracks_box.Width;
    for (s32 k = 0; k < 5; k++) {
        ScreenButton *b = &options_audio_buttons[k];
        const TqBool first_row = k < 3;
        const s32 col = first_row ? k : k - 3;
        // The second row starts one 65 pixel column further right, so its two buttons stand under
        // the last two of the first row.
        init_screen_button(b, (s16)(X + W - (first_row ? 240 : 175) + 65 * col), (s16)(Y + (first_row ? 4 : 22)),
            gui_string(GSTR_OP_TRACK_BUTTON_FIRST + col), 6, med2_font_set(), 1, GBxFlg_RadioBtn);
        b->RadioValuePtr = first_row ? &ingame.CDTrack : &ingame.MusicTrack;
        // The first row stands for CDTrack values 2 to 4, the second for MusicTrack values 1 and
        // 2.
        b->RadioValue = (u8)(first_row ? col + 2 : col + 1);
    }
}

void reset_options_audio_boxes_flags()
{
    for (ScreenBox &b : audio_volume_boxes)
        b.Flags = GBxFlg_RestartAnim;
    audio_tracks_box.Flags = GBxFlg_RestartAnim;
    for (ScreenShape &s : audio_volume_sliders)
        s.Flags = GBxFlg_RestartAnim;
    // The flags are assigned, not added to, so the radio bit has to be given again or the buttons
    // would lose it.
    for (ScreenButton &b : options_audio_buttons)
        b.Flags = GBxFlg_RestartAnim | GBxFlg_RadioBtn;
    std::memset(audio_volume_sliders_draw_state, 0, sizeof(audio_volume_sliders_draw_state));
}

void skip_flashy_draw_audio_screen_boxes()
{
    // Added to the flags already there, so a pending restart survives and the drawers decide
    // between the two.
    for (ScreenBox &b : audio_volume_boxes)
        b.Flags |= GBxFlg_SkipAnim;
    audio_tracks_box.Flags |= GBxFlg_SkipAnim;
    for (ScreenShape &s : audio_volume_sliders)
        s.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton &b : options_audio_buttons)
        b.Flags |= GBxFlg_SkipAnim;
    // A slider whose right arrow still has its restart flag is put back to state 0 by
    // show_audio_volume_sliders and finishes there.
    std::memset(audio_volume_sliders_draw_state, 1, sizeof(audio_volume_sliders_draw_state));
}

// --- Graphics page.

const char *panel_permutation_caption(s8 perm)
{
    // Negative styles count up from the string before the first: -1 gives 579 + 1 = 580, the same
    // as style 0, and -2 gives 581, the same as style 1.
    return gui_string(perm < 0 ? GSTR_OP_PANEL_NEG - perm : GSTR_OP_PANEL_FIRST + perm);
}

void update_options_gfx_state()
{
    // Noting the values here lets show_options_gfx_screen see when something else has changed
    // them.
    captioned_panel = ingame.PanelPermutation;
    captioned_coat = ingame.TrenchcoatPreference;
    std::snprintf(panel_caption, sizeof(panel_caption), "%s", panel_permutation_caption(ingame.PanelPermutation));
    std::snprintf(coat_caption, sizeof(coat_caption), "%s", gui_string(GSTR_OP_COAT_FIRST + ingame.TrenchcoatPreference));
    options_gfx_buttons[14].Text = panel_caption;
    options_gfx_buttons[15].Text = coat_caption;
    // A new caption may be shorter than the old one, so the reveal position is pulled back to its
    // end.
    if (options_gfx_buttons[14].TextFadePos > (s16)std::strlen(panel_caption))
        options_gfx_buttons[14].TextFadePos = (s16)std::strlen(panel_caption);
}

void mark_gfx_screen_boxes_redraw() { options_gfx_box.Flags &= OP_REDRAW_MASK; }

void update_options_screen_state()
{
    update_options_gfx_state();
    mark_gfx_screen_boxes_redraw();
}

u8 change_panel_permutation(u8 click)
{
    // A nonzero click steps the option back, 0 steps it forward.
    if (click)
        game_option_dec(GOpt_PanelPermutation);
    else
        game_option_inc(GOpt_PanelPermutation);
    update_options_gfx_state();
    return 1;
}

u8 change_trenchcoat_preference(u8 click)
{
    if (click)
        game_option_dec(GOpt_TrenchcoatPreference);
    else
        game_option_inc(GOpt_TrenchcoatPreference);
    update_options_gfx_state();
    return 1;
}

u8 show_options_visual_main_box(ScreenBox *box)
{
    (void)box;
    // Stops at the first label still opening, so the ones after it are not drawn yet. The buttons
    // below do not wait for the labels.
    for (ScreenButton &l : options_gfx_labels) {
        if (l.DrawFn(&l) != GBXR_OPEN)
            break;
    }
    for (ScreenButton &b : options_gfx_buttons)
        b.DrawFn(&b);
    gfx_selector_arrows(&options_gfx_buttons[14], GOpt_PanelPermutation);
    gfx_selector_arrows(&options_gfx_buttons[15], GOpt_TrenchcoatPreference);
    // Run on each frame the contents are drawn, so a switch or selector changed above takes effect
    // without a separate confirm.
    apply_user_gfx_settings();
    return 1;
}

u8 show_options_visual_screen()
{
    const u8 r = options_gfx_box.DrawFn(&options_gfx_box);
    // The contents are drawn only once the box itself has finished opening.
    if (r == GBXR_OPEN)
        show_options_visual_main_box(&options_gfx_box);
    return r;
}

void show_options_gfx_screen()
{
    if (options_gfx_box.DrawFn == nullptr)
        return;
    // The selectors show the values set now, whoever set them since the
    // captions were made: the controls page's DEFAULTS, the user settings
    // read again by a load, or the panel keys in a mission.
    if (captioned_panel != ingame.PanelPermutation || captioned_coat != ingame.TrenchcoatPreference)
        update_options_gfx_state();
    if (page_skip_key_pressed() || (game_projector_speed && (options_gfx_box.Flags & GBxFlg_RestartAnim)))
        skip_flashy_draw_gfx_screen_boxes();
    show_options_visual_screen();
}

void init_options_gfx_screen_boxes()
{
    const s32 S = unkn13_SYSTEM_button.X, Wg = lqDisplay.GraphicsScreenWidth;
    const s32 T = system_screen_shared_header_box.Y + system_screen_shared_header_box.Height;
    ScreenBox *box = &options_gfx_box;
    init_screen_box(box, 213, 72, 420, 354, 6);
    box->X = (s16)(Wg - S - box->Width);
    // Centred between the header and row 435: with T 60 and a height of 354, (375 - 354) / 2 gives
    // 10, so Y is 70.
    box->Y = (s16)(T + (435 - T - (s32)box->Height) / 2);
    const s32 X = box->X, Y = box->Y, W = box->Width;
    for (s32 i = 0; i < GFX_LABELS; i++)
        init_screen_label(&options_gfx_labels[i], (s16)(X + 20), (s16)(Y + 22 + 18 * i), game_option_desc(i + 1), 6,
            med_font_set(), 1, 0);
    for (s32 row = 0; row < GFX_RADIO_ROWS; row++) {
        for (s32 k = 0; k < 2; k++) {
            ScreenButton *b = &options_gfx_buttons[2 * row + k];
            // Rows are 18 pixels apart from Y + 22, the same spacing as the labels, so a switch
            // lines up with its name.
            init_screen_button(b, (s16)(X + W - (k == 0 ? 177 : 89)), (s16)(Y + 22 + 18 * row),
                gui_string(gfx_radio_captions[row][k]), 6, med2_font_set(), 1, GBxFlg_RadioBtn);
            b->RadioValuePtr = gfx_radio_values[row];
            b->RadioValue = (u8)(k == 0 ? 0 : gfx_radio_right_values[row]);
        }
    }
    // Options 5 and 6 live in these bits of the game flags; option 7's bit
    // starts clear.
    ingame.Flags |= GamF_AdvLights | GamF_BillboardMovies;
    ingame.Flags &= ~GamF_DeepRadar;
    // Fills the caption buffers before the two selector buttons are made from them.
    update_options_gfx_state();
    for (s32 k = 0; k < 2; k++) {
        ScreenButton *b = &options_gfx_buttons[14 + k];
        init_screen_button(b, 0, 0, k == 0 ? panel_caption : coat_caption, 6, med2_font_set(), 1, 0);
        b->CallBackFn = k == 0 ? change_panel_permutation : change_trenchcoat_preference;
    }
    // Both selectors get the first one's width plus 60, whatever their captions. This has to
    // precede the centring below, which uses the width.
    options_gfx_buttons[14].Width = (u16)(options_gfx_buttons[14].Width + 60);
    options_gfx_buttons[15].Width = options_gfx_buttons[14].Width;
    for (s32 k = 0; k < 2; k++) {
        ScreenButton *b = &options_gfx_buttons[14 + k];
        b->X = (s16)(X + 9 + (W - b->Width) / 2);
        // Measured from the last switch row: that row is at Y + 130, so the selectors land at Y +
        // 202 and Y + 238 and their labels 18 higher.
        b->Y = (s16)(options_gfx_buttons[12].Y + (k == 0 ? 72 : 108));
        ScreenButton *l = &options_gfx_labels[7 + k];
        l->X = (s16)(X + 9 + (W - l->Width) / 2);
        l->Y = (s16)(b->Y - 18);
    }
}

void reset_options_gfx_boxes_flags()
{
    // Forgets the arrow held when the page was last shown, so a new visit does not carry on its
    // repeat count.
    gfx_arrow_held = -1;
    gfx_arrow_held_frames = 0;
    options_gfx_box.Flags = GBxFlg_RestartAnim;
    for (ScreenButton &l : options_gfx_labels)
        l.Flags = GBxFlg_RestartAnim;
    // The first 14 buttons need their radio bit back, as the assignment drops it; the two
    // selectors are plain buttons.
    for (s32 k = 0; k < GFX_BUTTONS; k++)
        options_gfx_buttons[k].Flags = k < 14 ? (u16)(GBxFlg_RestartAnim | GBxFlg_RadioBtn) : (u16)GBxFlg_RestartAnim;
}

void skip_flashy_draw_gfx_screen_boxes()
{
    options_gfx_box.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton &l : options_gfx_labels)
        l.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton &b : options_gfx_buttons)
        b.Flags |= GBxFlg_SkipAnim;
}
