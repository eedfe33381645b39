// The pause screen: a panel centred over the frozen mission view, drawn
// straight into the work screen. Its loop runs frames of its own through
// game_update, so that the events, the music and the sound timers keep
// going while no turn runs and no random number is drawn.
#include "fepause.h"

#include <cstring>

#include "bang.h"
#include "campaign.h"
#include "confini.h"
#include "display.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqbase.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "lqtriangle.h"
#include "mouse.h"
#include "mydraw.h"
#include "renderer.h"
#include "sound.h"

// Screen positions and sizes of the whole panel, in pixels. init_pause_screen_boxes fills it at
// each opening, and both the drawing and the input read it, so what is seen and what can be
// clicked stay in step.
PauseLayout pause_layout;
u8 ingame_boxes_colr1 = 20;
u8 ingame_boxes_colr2 = 15;
// Zero makes the next show_pause_screen draw the panel, captions and title; after that they stay
// in the work screen and only the bars and buttons are repainted.
u8 pause_static_drawn;
u8 pause_screen_active;

namespace {

enum PauseStrings : u16 {
    GSTR_PS_SAMPLE_VOL = 419,
    GSTR_PS_MIDI_VOL = 420,
    GSTR_PS_CD_VOL = 516,
    GSTR_PS_TITLE = 633,
    GSTR_PS_DETAIL = 470,
    GSTR_PS_DETAIL_HI = 477,
    GSTR_PS_DETAIL_LO = 475,
    GSTR_PS_ABORT = 445,
};
enum PauseSprites : u8 {
    POP1_PAUSE_TITLE_LEFT = 102,
    POP1_PAUSE_DETAIL = 103,
    POP1_PAUSE_TITLE_RIGHT = 104,
};
enum PauseMisc {
    PAUSE_POINTER = 8,
    PAUSE_TALL_SCREEN = 400,
    // Top of a volume's range, 0 to 322, the same number of steps as PROSLIDER_STEPS on the
    // options page (336 - 14).
    PAUSE_VALUE_MAX = 322,
    // Frames a key wait runs at most before it gives up (about a minute).
    PAUSE_KEY_WAIT_FRAMES_MAX = 1000,
};

// The order is shared: entry i belongs to BarY[i], to the i-th caption of draw_pause_screen_static
// and to the change code PauseCh_SAMPLE_VOL + i. Reordering one means reordering them all.
u16 *const pause_volumes[PAUSE_VOLUMES] = {&startscr_samplevol, &startscr_midivol, &startscr_cdvolume};

// A scale of zero or less would collapse the layout to nothing, so it counts as 1.
s32 pscale() { return pop1_sprites_scale > 0 ? pop1_sprites_scale : 1; }

u8 highlight_colour() { return colour_lookup[1]; }

TqBool panel_style_one_colour() { return ingame.PanelPermutation == 2 || ingame.PanelPermutation == -3; }

// The game was asked to quit: a closed window or an ended game.
TqBool pause_quit_requested() { return lqUserQuit || exit_game; }

// One frame of a wait or of the loop: the events are pumped and the turn's
// time passes. False once the game is asked to quit, without the frame.
TqBool pause_frame_update()
{
    if (pause_quit_requested())
        return false;
    game_update();
    // Asked again because the events pumped by game_update may themselves have brought the request
    // to quit.
    return !pause_quit_requested();
}

// Sizes a button around its text, with cx as its centre and y as its top edge. The text pointer is
// kept, so the string must outlive the button. The colours are copied at this moment, so
// ingame_boxes_colr1 and ingame_boxes_colr2 have to be set beforehand.
void init_ingame_screen_button(PauseButton *b, s32 cx, s32 y, const char *text)
{
    const s32 s = pscale();
    lqFontPtr = small_font_set();
    s32 tw = my_string_width(text), th = my_char_height('A');
    // Smallest letter height wanted: 6 at scale 1, 12 at scales 2 and 3. A smaller font has its
    // measures multiplied by a whole number, so letters 5 high at scale 2 give 12 / 5 = 2 and
    // count as 10 high.
    const s32 want = (s / 2) * 6 + 6;
    if (th > 0 && th < want) {
        const s32 k = want / th;
        tw *= k;
        th *= k;
    }
    b->Text = text;
    b->Width = (u16)(tw + 4 * s);
    b->Height = (u16)(th + 4 * s);
    b->X = (s16)(cx - b->Width / 2);
    b->Y = (s16)y;
    b->Border = (u8)(s - 1);
    b->BGColour = ingame_boxes_colr1;
    b->Colour = ingame_boxes_colr2;
}

// The one source of an arrow's box for both drawing and hit testing; it is worked out from
// pause_layout at each call.
ScreenBoxBase arrow_box(s32 i, TqBool right)
{
    ScreenBoxBase b{};
    b.X = right ? pause_layout.RightArrowX : pause_layout.LeftArrowX;
    b.Y = pause_layout.BarY[i];
    b.Width = pause_layout.ArrowWidth;
    b.Height = pause_layout.BarHeight;
    return b;
}

TqBool over_button(const PauseButton *b)
{
    return over_box_coords(lqDisplay.MouseX, lqDisplay.MouseY, b->X, b->Y, b->X + b->Width - 1, b->Y + b->Height - 1);
}

void draw_text_centred(s32 x, s32 w, s32 y, const char *text)
{
    const s32 tw = my_string_width(text);
    my_draw_text((s16)(x + (w - tw) / 2), (s16)y, text, 0);
}

// Null when the sprite set is not there, which makes draw_pause_screen_static fall back to text.
const TqSprite *pop1_sprite(u8 n)
{
    const TqSpriteSet *set = pop1_sprites_set();
    return set != nullptr ? sprite_set_entry(set, n) : nullptr;
}

} // namespace

void init_pause_screen_boxes()
{
    // Everything below derives from the scale and the screen size. At scale 2 on a 640 by 480
    // screen the panel is 466 by 244 at (87, 118), the bars are 238 by 18 from x 205, and the
    // arrows are 8 wide at x 177 and 433.
    const s32 s = pscale();
    PauseLayout &L = pause_layout;
    L.MainWidth = (u16)(233 * s);
    L.MainHeight = (u16)(122 * s);
    L.MainX = (s16)((lqDisplay.GraphicsScreenWidth - L.MainWidth) / 2);
    L.MainY = (s16)((lqDisplay.GraphicsScreenHeight - L.MainHeight) / 2);
    const s32 W = L.MainWidth, H = L.MainHeight, X = L.MainX, Y = L.MainY;
    L.BarWidth = (u16)(W * 131 / 256);
    L.ArrowWidth = (u16)(L.BarWidth * 9 / 256);
    L.BarHeight = (u16)(9 * s);
    const s32 gap = 5 * s;
    L.BarX = (s16)(X + (W - L.BarWidth) / 2 + 4);
    L.LeftArrowX = (s16)(L.BarX - L.ArrowWidth - 2 * gap);
    L.RightArrowX = (s16)(L.BarX + L.BarWidth - gap);
    // Each step of H * 11 / 60 is rounded down by itself, just as the captions are spaced, so bar
    // and caption keep the same distance. With the panel at y 118 and 244 high the bars lie at
    // 187, 231 and 275.
    L.BarY[0] = (s16)(Y + H * 17 / 60);
    L.BarY[1] = (s16)(L.BarY[0] + H * 11 / 60);
    L.BarY[2] = (s16)(L.BarY[1] + H * 11 / 60);
    // Has to come before the buttons are set up below, since they copy these two colours.
    if (panel_style_one_colour()) {
        ingame_boxes_colr1 = 40;
        ingame_boxes_colr2 = 35;
    } else {
        ingame_boxes_colr1 = 20;
        ingame_boxes_colr2 = 15;
    }
    init_ingame_screen_button(&L.DetailHi, X + W * 67 / 114, Y + H * 46 / 60, gui_string(GSTR_PS_DETAIL_HI));
    init_ingame_screen_button(&L.DetailLo, X + W * 87 / 114, Y + H * 46 / 60, gui_string(GSTR_PS_DETAIL_LO));
    init_ingame_screen_button(&L.Continue, X + W * 47 / 114, Y + H * 53 / 60, gui_string(GSTR_CONTINUE));
    init_ingame_screen_button(&L.Abort, X + W * 76 / 114, Y + H * 53 / 60, gui_string(GSTR_PS_ABORT));
}

// Readies the state for a new opening, after the layout is computed. The detail flag and the
// explosion detail count in opposite directions: a detail of 0 in force gives flag 1, which lights
// DetailHi.
void start_pause_screen()
{
    // The detail buttons show the explosion detail in force. A network
    // mission's start lowers it with the flag, but a restart of the mission
    // raises the flag alone, and the lowered detail outlasts the network
    // game: the flag is brought back in line with the explosions here.
    ingame.DetailLevel = bang_detail_level_in_force() == 0 ? 1 : 0;
    snd_unkn1_volume_all_samples();
    update_danger_music(2);
    do_change_mouse(PAUSE_POINTER);
    pause_static_drawn = 0;
}

// Returns 1 when the game is asked to quit during the wait, otherwise 0, even if the wait gave up
// with the key still down. Without it, the press that opened the screen would be read by the loop
// as the press that closes it.
s32 wait_for_keypress_end(u16 game_key, u8 clear)
{
    // The key's state stays set while it is down and is cleared by its
    // release, so the wait is for the release; the latch is cleared after.
    for (s32 frame = 0; is_gamekey_pressed(game_key); frame++) {
        keys_next_frame();
        if (frame >= PAUSE_KEY_WAIT_FRAMES_MAX) {
            LqWarnLog("KRVN: %s: Game key %d still held after %d frames\n", __func__, (int)game_key, (int)frame);
            break;
        }
        joy_input();
        PlayCDTrack(ingame.CDTrack);
        LqScreenSwap();
        if (!pause_frame_update())
            return 1;
    }
    if (clear)
        clear_gamekey_pressed(game_key);
    return pause_quit_requested() ? 1 : 0;
}

// --- Drawing.

void draw_box_cutedge(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    // The top right and bottom left corners are cut off by c pixels. Three boxes that meet without
    // overlapping fill the body, and a triangle fills each cut corner up to its diagonal.
    const s32 s = pscale(), c = 25 * s;
    const u16 saved = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    LqDrawBox(x, y, w - c, h - c, colour);
    LqDrawBox(x + w - c, y + c, c, h - 2 * c, colour);
    LqDrawBox(x + c, y + h - c, w - c, c, colour);
    LqDrawTriangle(x + w - c, y, x + w, y + c, x + w - c, y + c, colour);
    LqDrawTriangle(x, y + h - c, x + c, y + h - c, x + c, y + h, colour);
    lqDisplay.DrawFlags = 0;
    // The outline is drawn with no flags set, one pass for each pixel of thickness, and each pass
    // moves inwards so that the frame stays inside the box.
    for (s32 t = 0; t < s; t++) {
        LqDrawHVLine(x, y + t, x + w - c, y + t, colour);
        LqDrawHVLine(x + t, y, x + t, y + h - c - s, colour);
        LqDrawHVLine(x + w - 1 - t, y + c, x + w - 1 - t, y + h - s, colour);
        LqDrawHVLine(x + c, y + h - 1 - t, x + w - 1, y + h - 1 - t, colour);
        LqDrawLine(x + w - c, y + t, x + w - 1 - t, y + c, colour);
        LqDrawLine(x + t, y + h - c - s, x + c, y + h - 1 - t, colour);
    }
    lqDisplay.DrawFlags = saved;
}

void draw_pause_screen_static()
{
    const PauseLayout &L = pause_layout;
    const s32 X = L.MainX, Y = L.MainY, W = L.MainWidth, H = L.MainHeight;
    draw_box_cutedge(X, Y, W, H, ingame_boxes_colr1);
    lqFontPtr = small_font_set();
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    lqDisplay.DrawFlags = 0;
    if (panel_style_one_colour()) {
        lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
        lqDisplay.DrawColour = ingame_boxes_colr2;
    }
    // Kept because the sprites are drawn with the flags at 0, while the text branch further down
    // needs the one-colour flag back.
    const u16 text_flags = lqDisplay.DrawFlags;
    const s32 tx = X + W / 114;
    s32 y = Y + H * 9 / 60;
    draw_text_centred(tx, W, y, mission_name);
    y += H / 12;
    draw_text_centred(tx, W, y, gui_string(GSTR_PS_SAMPLE_VOL));
    y += H * 11 / 60;
    draw_text_centred(tx, W, y, gui_string(GSTR_PS_MIDI_VOL));
    y += H * 11 / 60;
    draw_text_centred(tx, W, y, gui_string(GSTR_PS_CD_VOL));
    // The sprites stand in for the title and detail texts only when the language code begins with
    // an e and all three are present; otherwise both are drawn as strings.
    const TqBool english = language_3str[0] == 'e' || language_3str[0] == 'E';
    const TqSprite *title_l = pop1_sprite(POP1_PAUSE_TITLE_LEFT), *title_r = pop1_sprite(POP1_PAUSE_TITLE_RIGHT);
    const TqSprite *detail = pop1_sprite(POP1_PAUSE_DETAIL);
    if (english && title_l != nullptr && title_r != nullptr && detail != nullptr) {
        lqDisplay.DrawFlags = 0;
        // From 400 lines upwards the title is two sprites side by side, centred as one; on lower
        // screens the left one alone is centred.
        if (lqDisplay.GraphicsScreenHeight >= PAUSE_TALL_SCREEN) {
            const s32 w = title_l->Width + title_r->Width;
            LqSpriteDraw(X + (W - w) / 2, Y + H / 30, title_l);
            LqSpriteDraw(X + (W - w) / 2 + title_l->Width, Y + H / 30, title_r);
        } else {
            LqSpriteDraw(X + (W - title_l->Width) / 2, Y + H / 30, title_l);
        }
        // Centred in the left half of the panel, then moved right by 4/114 of its width: 16 pixels
        // on a panel 466 wide.
        LqSpriteDraw(X + (W / 2 - detail->Width) / 2 + W * 4 / 114, Y + H * 46 / 60, detail);
    } else {
        lqDisplay.DrawFlags = text_flags;
        draw_text_centred(X + 3, W, Y + H / 30, gui_string(GSTR_PS_TITLE));
        const char *label = gui_string(GSTR_PS_DETAIL);
        my_draw_text((s16)(X + (W / 2 - my_string_width(label)) / 2 + W * 4 / 114), (s16)(Y + H * 48 / 60), label, 0);
    }
    lqDisplay.DrawFlags = 0;
    pause_static_drawn = 1;
}

// A box whose rows each start one pixel further left than the row above.
void draw_slant_box(s16 x, s16 y, u16 w, u16 h, u8 colour)
{
    ApDrawSlantBox(x, y, w, h, colour);
}

void draw_slant_left_arrow(s32 x, s32 y, s32 h, u8 colour)
{
    // For a bar 9 * s high this gives back the scale s, for example (18 + 4) / 9 = 2. The arrow is
    // 11 units high against the bar's 9, so it stands out by one unit above and below.
    const s32 d = (h + 4) / 9;
    LqDrawTriangle(x, y + 4 * d, x + 11 * d, y - d - 1, x, y + 10 * d, colour);
    draw_slant_box((s16)(x + 11 * d - 1), (s16)(y - d), (u16)d, (u16)(11 * d), colour);
}

void draw_slant_right_arrow(s32 x, s32 y, s32 h, u8 colour)
{
    const s32 d = (h + 4) / 9;
    draw_slant_box((s16)(x + 10 * d - 1), (s16)(y - d), (u16)d, (u16)(11 * d), colour);
    LqDrawTriangle(x + 11 * d, y + 4 * d + 1, x, y + 10 * d, x + 11 * d, y - d, colour);
}

void draw_pause_volume_bar(s32 i, u16 value)
{
    const PauseLayout &L = pause_layout;
    const s32 s = pscale();
    const s32 X = L.BarX, Y = L.BarY[i];
    // Repainting the whole bar first wipes the previous fill; otherwise a lowered value would
    // leave the old, longer one showing.
    draw_slant_box((s16)X, (s16)Y, L.BarWidth, L.BarHeight, ingame_boxes_colr2);
    const ScreenBoxBase left = arrow_box(i, false), right = arrow_box(i, true);
    draw_slant_left_arrow(left.X, left.Y, L.BarHeight,
        mouse_move_over_slant_box_base(&left) ? highlight_colour() : ingame_boxes_colr2);
    draw_slant_right_arrow(right.X, right.Y, L.BarHeight,
        mouse_move_over_slant_box_base(&right) ? highlight_colour() : ingame_boxes_colr2);
    if (value == 0)
        return;
    // The fill is inset by s + 1 pixels and grows in proportion to the value. With a bar of 238 at
    // scale 2 the full length is 229, so 161 gives 114 and 322 gives 229; a value of 1 rounds down
    // to no fill at all.
    const s32 w = (L.BarWidth - 3 * (s + 1)) * value / PAUSE_VALUE_MAX;
    const s32 h = L.BarHeight - 2 * (s + 1);
    if (w > 0 && h > 0)
        draw_slant_box((s16)(X + s + 1), (s16)(Y + s + 1), (u16)w, (u16)h, highlight_colour());
}

void draw_ingame_button(const PauseButton *b, TqBool highlighted)
{
    // A button is lit either because its setting is the one in force or because the pointer is on
    // it.
    const TqBool lit = highlighted || over_button(b);
    const s32 e = b->Border + 1;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    LqDrawBox(b->X - e, b->Y - e, b->Width + 2 * e, b->Height + 2 * e, b->BGColour);
    lqDisplay.DrawFlags = 0;
    const u8 frame = lit ? highlight_colour() : b->Colour;
    // Nested one-pixel frames, from the outermost to the button's own edge: one at scale 1, two at
    // scales 2 and 3. They stay within the background, which reaches Border + 1 pixels out.
    for (s32 k = (b->Border + 1) / 2; k >= 0; k--) {
        const s32 x1 = b->X - k, y1 = b->Y - k, x2 = b->X + b->Width - 1 + k, y2 = b->Y + b->Height - 1 + k;
        LqDrawHVLine(x1, y1, x2, y1, frame);
        LqDrawHVLine(x1, y2, x2, y2, frame);
        LqDrawHVLine(x1, y1, x1, y2, frame);
        LqDrawHVLine(x2, y1, x2, y2, frame);
    }
    lqFontPtr = small_font_set();
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    // A lit button's text takes the highlight colour of its frame. Unlit text is recoloured only
    // in the one-colour panel styles and otherwise drawn without that flag.
    if (lit || panel_style_one_colour()) {
        lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
        lqDisplay.DrawColour = frame;
    }
    const s32 tw = my_string_width(b->Text), th = my_char_height('A');
    my_draw_text((s16)(b->X + (b->Width - tw) / 2), (s16)(b->Y + (b->Height - th) / 2), b->Text, 0);
    lqDisplay.DrawFlags = 0;
}

void show_pause_screen()
{
    if (!pause_static_drawn)
        draw_pause_screen_static();
    for (s32 i = 0; i < PAUSE_VOLUMES; i++)
        draw_pause_volume_bar(i, *pause_volumes[i]);
    const PauseLayout &L = pause_layout;
    draw_ingame_button(&L.DetailHi, ingame.DetailLevel == 1);
    draw_ingame_button(&L.DetailLo, ingame.DetailLevel == 0);
    draw_ingame_button(&L.Continue, false);
    draw_ingame_button(&L.Abort, false);
}

// --- Input.

// Held, an arrow steps every frame; a quick click on it (pressed and let go
// before the frame) steps once.
static TqBool input_slant_arrow(s32 i, u16 *value, TqBool right)
{
    const ScreenBoxBase box = arrow_box(i, right);
    s32 x, y;
    // x and y are required by the call but not used here, as an arrow only needs to know that it
    // was hit.
    if (!held_or_quick_click(lqDisplay.LeftHeld, mouse_move_over_slant_box_base(&box),
            is_over_slant_box_base(lqDisplay.MousePressX, lqDisplay.MousePressY, &box), &x, &y))
        return false;
    // The limits are tested before the step, so the unsigned value cannot wrap below 0. At a limit
    // the value stays put but the arrow still reports a change, so the caller applies the volume
    // again.
    if (right && *value < PAUSE_VALUE_MAX)
        (*value)++;
    else if (!right && *value > 0)
        (*value)--;
    return true;
}

TqBool input_slant_left_arrow(s32 i, u16 *value) { return input_slant_arrow(i, value, false); }
TqBool input_slant_right_arrow(s32 i, u16 *value) { return input_slant_arrow(i, value, true); }

// The place along bar i of a point on it (0 .. the bar's steps), or -1 off it.
static s32 slant_box_place(s32 i, s32 x, s32 y)
{
    const PauseLayout &L = pause_layout;
    const s32 m = lqDisplay.GraphicsScreenHeight >= PAUSE_TALL_SCREEN ? 2 : 1;
    const s32 X = L.BarX, Y = L.BarY[i];
    if (y < Y + m || y > Y + L.BarHeight - 2 * m)
        return -1;
    // Each row of the bar starts one pixel further left, so adding the row number undoes the
    // slant. With the bar at (205, 187) and m = 2, the point (300, 190) gives 95 + 3 - 4 = 94, and
    // so does (299, 191).
    const s32 c = (x - X) + (y - Y) - 2 * m;
    const s32 d = L.BarWidth - 3 * m;
    if (c < 0 || c > d || d <= 0)
        return -1;
    return c;
}

// Held, the value follows the pointer along the bar; a quick click on the
// bar sets it at once.
TqBool input_slant_box(s32 i, u16 *value)
{
    s32 x, y;
    if (!held_or_quick_click(lqDisplay.LeftHeld, slant_box_place(i, lqDisplay.MouseX, lqDisplay.MouseY) >= 0,
            slant_box_place(i, lqDisplay.MousePressX, lqDisplay.MousePressY) >= 0, &x, &y))
        return false;
    // The divisor is the largest place slant_box_place can return, so both ends of the range can
    // be reached. On a bar 238 wide with m = 2 it is 232: place 0 gives 0, 94 gives 130 and 232
    // gives 322.
    const PauseLayout &L = pause_layout;
    const s32 m = lqDisplay.GraphicsScreenHeight >= PAUSE_TALL_SCREEN ? 2 : 1;
    *value = (u16)(slant_box_place(i, x, y) * PAUSE_VALUE_MAX / (L.BarWidth - 3 * m));
    return true;
}

// A click counts if the press began on the button. An unlit button also needs the pointer to be on
// it now, while a highlighted one accepts a press whose pointer has since moved away.
TqBool input_ingame_button(const PauseButton *b, TqBool highlighted)
{
    if (!lqDisplay.LeftPressed)
        return false;
    const TqBool over = over_button(b);
    if (!highlighted && !over)
        return false;
    // The press is used up as soon as the pointer is on the button, even if it began elsewhere, so
    // that buttons tested later do not react to it too.
    if (over)
        lqDisplay.LeftPressed = 0;
    return over_box_coords(lqDisplay.MousePressX, lqDisplay.MousePressY, b->X, b->Y, b->X + b->Width - 1,
        b->Y + b->Height - 1);
}

// Stores new values directly in the volumes and the detail flag, and returns one code telling the
// loop what to apply. If several controls change in one frame, the last one tested is the one
// reported.
u8 input_pause_screen()
{
    u8 changed = PauseCh_NONE;
    for (s32 i = 0; i < PAUSE_VOLUMES; i++) {
        TqBool ch = input_slant_left_arrow(i, pause_volumes[i]);
        // Joined with |= so that all three controls are tested for each bar; a short-circuiting ||
        // would skip the later ones.
        ch |= input_slant_right_arrow(i, pause_volumes[i]);
        ch |= input_slant_box(i, pause_volumes[i]);
        if (ch)
            changed = (u8)(PauseCh_SAMPLE_VOL + i);
    }
    const PauseLayout &L = pause_layout;
    if (input_ingame_button(&L.DetailHi, ingame.DetailLevel == 1)) {
        ingame.DetailLevel = 1;
        changed = PauseCh_DETAIL;
    }
    if (input_ingame_button(&L.DetailLo, ingame.DetailLevel == 0)) {
        ingame.DetailLevel = 0;
        changed = PauseCh_DETAIL;
    }
    return changed;
}

// --- The loop.

const PauseSoundCalls pause_sound_calls_default = {SetMusicVolume, StopAllSamples, StopCD};
// The pause screen makes these three calls through this table, so they can be replaced at run
// time. They are called without a null check, so a replacement has to fill in all of them.
PauseSoundCalls pause_sound_calls = pause_sound_calls_default;

// The shared way out when the mission is abandoned: it shows the last drawn frame, fades the music
// to 0 and stops samples and CD. The result is 1 so that callers can return it directly.
static s32 pause_screen_abort()
{
    // A closed window ends the game as well as the mission.
    if (lqUserQuit)
        exit_game = 1;
    LqScreenSwap();
    pause_sound_calls.SetMusicVolume(PAUSE_MUSIC_FADE_MS, 0);
    pause_sound_calls.StopAllSamples();
    pause_sound_calls.StopCD();
    return 1;
}

static s32 pause_screen_loop();

// Wraps the loop so that pause_screen_active is reset in one place, whichever of the loop's
// returns is taken. Returns 1 if the mission is abandoned and 0 if it goes on.
s32 pause_screen_handle()
{
    LqSyncLog("KRVN: %s: Open\n", __func__);
    pause_screen_active = 1;
    const s32 ret = pause_screen_loop();
    pause_screen_active = 0;
    LqSyncLog("KRVN: %s: Closed, %s\n", __func__, ret != 0 ? "mission abandoned" : "mission goes on");
    return ret;
}

static s32 pause_screen_loop()
{
    init_pause_screen_boxes();
    start_pause_screen();
    // The opening press must be released before the panel is first drawn and the loop starts
    // reading the same key.
    if (wait_for_keypress_end(GAMEKEY_PAUSE, 1) != 0)
        return pause_screen_abort();
    show_pause_screen();
    LqScreenSwap();
    if (!ingame.DangerMusicPlaying)
        pause_sound_calls.SetMusicVolume(PAUSE_MUSIC_FADE_MS, PAUSE_MUSIC_VOLUME);
    for (;;) {
        keys_next_frame();
        joy_input();
        switch (input_pause_screen()) {
        case PauseCh_SAMPLE_VOL:
            sfx_apply_samplevol(startscr_samplevol);
            // The test sample starts only when it is not already playing; otherwise dragging the
            // bar would restart it every frame.
            if (!IsSamplePlaying(0, SMP_PAUSE_VOLUME_TEST, nullptr))
                play_sample_using_heap(0, SMP_PAUSE_VOLUME_TEST, 127, 64, 100, 0, 1);
            break;
        case PauseCh_MIDI_VOL:
            sfx_apply_midivol(startscr_midivol);
            break;
        case PauseCh_CD_VOL:
            sfx_apply_cdvolume(startscr_cdvolume);
            break;
        case PauseCh_DETAIL:
            // Turns the flag back into the explosions' own direction, the reverse of
            // start_pause_screen: DetailLevel 1 sets detail 0.
            bang_set_detail(1 - ingame.DetailLevel);
            break;
        default:
            break;
        }
        show_pause_screen();
        const PauseLayout &L = pause_layout;
        // Tested after drawing, so the closing frame already shows the latest values. This break
        // stands outside the switch and therefore leaves the loop.
        if (input_ingame_button(&L.Continue, false) || is_gamekey_pressed(GAMEKEY_PAUSE))
            break;
        if (input_ingame_button(&L.Abort, false))
            return pause_screen_abort();
        process_sound_heap();
        PlayCDTrack(ingame.CDTrack);
        LqScreenSwap();
        // A request to quit while paused takes the same path as the Abort button.
        if (!pause_frame_update())
            return pause_screen_abort();
    }
    // Control goes back with the key released, unless the wait ran out, so the closing press is
    // not still held as the mission resumes.
    if (wait_for_keypress_end(GAMEKEY_PAUSE, 0) != 0)
        return pause_screen_abort();
    // Drops clicks made on the panel or during the wait, so they do not carry over into the
    // mission.
    lqDisplay.LeftPressed = 0;
    lqDisplay.RightPressed = 0;
    if (!ingame.DangerMusicPlaying)
        pause_sound_calls.SetMusicVolume(PAUSE_MUSIC_FADE_MS, 0);
    return 0;
}
