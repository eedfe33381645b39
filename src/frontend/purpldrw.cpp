// Animated widget drawing: projector phases, the five widgets' draw
// functions, captions and the text reveal.
#include "purpldrw.h"

#include <cstring>

#include "display.h"
#include "fetext.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "poly.h"
#include "purpldrwlst.h"
#include "febrief.h"
#include "fecontrols.h"
#include "fecryo.h"
#include "feequip.h"
#include "femain.h"
#include "feworld.h"

namespace {

// Pixels of an edge lit by the beam triangle behind its growing end.
constexpr s32 BEAM_TAIL = 15;
// The cut corner of a notched button.
constexpr s32 BUTTON_NOTCH = 5;
// Draw flags the widgets set.
constexpr u16 WDF_NONE = 0;
constexpr u16 WDF_TRANSLUCENT = DRAW_TRANS1;
constexpr u16 WDF_OUTLINE = DRAW_OUTLINE;
constexpr u16 WDF_OUTLINE_TRANSLUCENT = DRAW_OUTLINE | DRAW_TRANS1;
// Thumb colour of a text box's scroll bar.
constexpr u8 SCROLL_THUMB_COLOUR = 174;
// Keys that scroll a text box under the pointer.
constexpr u16 SCROLL_KEY_UP = KC_UP, SCROLL_KEY_DOWN = KC_DOWN, SCROLL_KEY_PGUP = KC_PGUP, SCROLL_KEY_PGDN = KC_PGDOWN;
// The reveal position never passes what a s16 holds.
constexpr s32 FADE_POS_MAX = 32767;

// A run is the coloured stretch just behind the revealed part of a text. Its characters take
// consecutive colours from FirstColour on, so {4, 12} colours four characters with 12, 13, 14 and
// 15.
struct TextRunStyle {
    s32 Length;
    u8 FirstColour;
};
// Indexed by the `run` argument of flashy_draw_text, so the entries must stay in the order of the
// FLASHY_RUN_ values. The empty style at the end also serves any larger argument.
constexpr TextRunStyle text_run_styles[] = {
    {6, 6},  // FLASHY_RUN_LONG
    {4, 12}, // FLASHY_RUN_SHORT
    {0, 0},  // FLASHY_RUN_NONE
};

// Callers have to allow for null: queue_sprite then draws nothing, and the scroll bar layout falls
// back to its default arrow cell.
const TqSprite *fe_pointer_sprite(u8 n)
{
    return sprite_set_entry(fe_mouseptr_sprites_set(), n);
}

// A press on the alert's own button in the frame the alert came up is dropped.
TqBool button_input_suppressed_by_modal_box(const ScreenButton *b)
{
    // The button code clears its pending press even when this returns true, so the press is lost
    // and not merely put off to a later frame.
    return show_alert && button_is_modal_alert(b);
}

void queue_sprite(s32 x, s32 y, u8 n)
{
    const TqSprite *spr = fe_pointer_sprite(n);
    if (spr != nullptr)
        draw_sprite_purple_list(x, y, spr);
}

// The glow sits one pixel up and left of the tip. The edge's colour does not tint it; it only
// picks between two pictures.
void beam_end(s32 x, s32 y, u8 colour)
{
    queue_sprite(x - 1, y - 1, colour == GBX_COLOUR_FRAME ? FEPTR_BEAM_END_FRAME : FEPTR_BEAM_END_OTHER);
}

// The lit stretch of an edge: bright at the tip, fading towards the tail.
void edge_beam(s32 tip_x, s32 tip_y, s32 tail_x, s32 tail_y, u8 colour)
{
    // The triangle call takes no colour argument, so the colour travels through the global
    // vec_colour, which keeps this value afterwards.
    vec_colour = colour;
    draw_trig_purple_list(tip_x, tip_y, tail_x, tail_y);
}

// Called on each frame in which edges grow. The check keeps the opening sample from being started
// while the projector hum is playing.
void opening_sound()
{
    if (!gui_sample_playing(SMP_FE_PROJECTOR_HUM))
        gui_play_sample(SMP_FE_WIDGET_OPEN, 1);
}

// The sum is formed as s32 because a u8 would wrap: 250 + 10 would become 4 and replay the
// opening. The cap keeps a normal opening from ever reaching GBX_TIMER_SKIPPED, which the text box
// compares against to tell a skipped opening from a played one.
u8 timer_advance(u8 t, u8 speed)
{
    const s32 n = t + speed;
    // Past the last step but short of the skip mark.
    return (u8)(n > GBX_TIMER_SKIPPED - 1 ? GBX_TIMER_SKIPPED - 1 : n);
}

// One frame of the opening; GBXR_OPEN when the widget is open.
u8 flashy_opening(s32 X, s32 Y, s32 W, s32 H, u8 *timer, u8 speed, u8 colour, s32 notch)
{
    // The phase is chosen from the timer before it advances, so the frame drawn belongs to the old
    // value and the new one takes effect on the next call.
    const s32 t = *timer;
    // Distances to the far corner, not sizes: a box 100 pixels wide has its right edge at X + 99.
    const s32 w = W - 1, h = H - 1;
    if (t <= GBX_TIMER_BEAMS_END) {
        flashy_draw_projector_reaching_target_coords(X, Y, w, h, t, colour);
        *timer = timer_advance(*timer, speed);
        return GBXR_OPENING;
    }
    if (t <= GBX_TIMER_HORIZ_END) {
        // Steps into this phase. With w = 99 and no notch, s = 12 gives 12 * 99 / 24 = 49 pixels,
        // and s = 24 the full 99. The top edge covers w - notch in the same time, so both tips
        // arrive together although a notched top is shorter.
        const s32 s = t - GBX_TIMER_BEAMS_END;
        flashy_draw_projector_horizontal_lines(X, Y, w, h, s * w / 24, s * (w - notch) / 24, notch, colour);
        opening_sound();
        *timer = timer_advance(*timer, speed);
        return GBXR_OPENING;
    }
    if (t <= GBX_TIMER_VERT_END) {
        // The same scheme for the upright edges. Here it is the right edge that is shorter by the
        // notch, since it starts below the cut corner.
        const s32 s = t - GBX_TIMER_HORIZ_END;
        flashy_draw_projector_vertical_lines(X, Y, w, h, s * h / 24, s * (h - notch) / 24, notch, colour);
        opening_sound();
        *timer = timer_advance(*timer, speed);
        return GBXR_EDGES;
    }
    // Nothing is drawn and the timer is left alone from here on, so a skip mark in it survives for
    // the caller to read. The finished frame and background are the caller's work.
    return GBXR_OPEN;
}

// Gives the reveal position at which a text counts as fully shown, for widgets whose animation is
// skipped. The cap matches the one in flashy_draw_text, so a text longer than 32767 characters is
// also taken as finished there. A null text gets the -5 from which a fresh reveal starts.
s16 text_len_or_none(const char *text)
{
    if (text == nullptr)
        return -5;
    const size_t n = std::strlen(text);
    return (s16)(n > (size_t)FADE_POS_MAX ? FADE_POS_MAX : n);
}

// The background reaches `margin` pixels beyond the frame on each side: with W = 100 and a margin
// of 3 it is 106 wide and starts at X - 3. Once GBxFlg_BkCopied is set the callers stop calling
// this; a box with GBxFlg_NoBkCopy never gets the flag here and so is painted again each frame.
void box_background_and_frame(s32 X, s32 Y, s32 W, s32 H, s32 margin, u8 bg, u8 frame, u16 *flags)
{
    const u16 saved = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = WDF_TRANSLUCENT;
    draw_box_purple_list(X - margin, Y - margin, (u32)(W + 2 * margin), (u32)(H + 2 * margin), bg);
    lqDisplay.DrawFlags = WDF_OUTLINE;
    draw_box_purple_list(X, Y, (u32)W, (u32)H, frame);
    // The copy must be queued after both boxes, because later frames rely on it in place of
    // drawing them.
    if (!(*flags & GBxFlg_NoBkCopy)) {
        copy_box_purple_list(X - margin, Y - margin, (u32)(W + 2 * margin), (u32)(H + 2 * margin));
        *flags |= GBxFlg_BkCopied;
    }
    lqDisplay.DrawFlags = saved;
}

// Moves the text by whole lines. A step of the track's pixels per line,
// truncated, would show no change for some steps (the first of a list of 99
// lines on a track of 208 pixels); here the thumb goes to the first pixel
// that shows the new top line, and by at least one pixel, so that a text of
// more lines than its track has pixels still moves.
void scroll_lines(ScreenTextBox *box, s32 lines)
{
    const s32 H = box->ScrollWindowHeight, L = box->Lines;
    if (H < 1 || L < 1 || lines == 0)
        return;
    const s32 old = (s16)box->ScrollBarPos;
    s32 top = box->TextTopLine + lines;
    if (top < 0)
        top = 0;
    s32 pos = (top * H + L - 1) / L;
    if (lines > 0 && pos <= old)
        pos = old + 1;
    if (lines < 0 && pos >= old)
        pos = old - 1;
    // The setter limits the position to the track, so overshooting either end here is harmless,
    // and it derives the new top line from the pixel.
    purple_text_box_set_scroll_vertical_pos(box, pos);
}

// Draws the text of an open box and returns nonzero once it is fully revealed. The alignment
// reaches the drawing code, including a box's own DrawTextFn, through lqDisplay.DrawFlags, which
// is left at WDF_NONE and not at its former value.
u8 flashy_draw_purple_text_box_text(ScreenTextBox *box)
{
    u16 flags = 0;
    if (box->Flags & GBxFlg_TextRight)
        flags = TXTDF_ALIGN_RIGHT;
    else if (box->Flags & GBxFlg_TextCenter)
        flags = TXTDF_ALIGN_CENTRE;
    lqDisplay.DrawFlags = flags;
    // The finished text is already part of the copied background, so there is nothing left to
    // draw.
    if (box->Flags & GBxFlg_TextCopied) {
        lqDisplay.DrawFlags = WDF_NONE;
        return 1;
    }
    u8 done;
    if (box->DrawTextFn != nullptr)
        done = box->DrawTextFn(box);
    else
        done = flashy_draw_text(0, 0, box->Text, box->TextSpeed, box->TextTopLine, &box->TextFadePos,
            FLASHY_RUN_NONE);
    // Only a finished text may be copied, or a half-revealed one would be frozen on screen. Text
    // with a scroll bar is left out because it can still move and has to be drawn anew each frame.
    if (done && !(box->Flags & GBxFlg_TextBoxScrollBar) && !(box->Flags & GBxFlg_NoBkCopy)) {
        copy_box_purple_list(box->X - 3, box->Y - 3, box->Width + 6u, box->Height + 6u);
        box->Flags |= GBxFlg_TextCopied;
    }
    lqDisplay.DrawFlags = WDF_NONE;
    return done;
}

// Runs only once the parent has opened, so the children start their own opening after it. A
// restart or skip flag handed down earlier waits in them until this first call.
void flashy_draw_purple_text_box_children(ScreenTextBox *box)
{
    lqDisplay.DrawFlags = WDF_NONE;
    if (box->Buttons[0] != nullptr && box->Buttons[0]->DrawFn != nullptr)
        box->Buttons[0]->DrawFn(box->Buttons[0]);
    if (box->Infos[0] != nullptr && box->Infos[0]->DrawFn != nullptr)
        box->Infos[0]->DrawFn(box->Infos[0]);
    if (box->Buttons[1] != nullptr && box->Buttons[1]->DrawFn != nullptr)
        box->Buttons[1]->DrawFn(box->Buttons[1]);
    if (box->Infos[1] != nullptr && box->Infos[1]->DrawFn != nullptr)
        box->Infos[1]->DrawFn(box->Infos[1]);
}

// Translucent column behind the scroll track.
void text_box_track_column(const ScreenTextBox *box)
{
    // The column is one pixel taller than the track at each end: the track starts at
    // ScrollWindowOffset + 5 and is ScrollWindowHeight high, while this starts at + 4 and is 2
    // higher.
    const u16 saved = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = WDF_TRANSLUCENT;
    draw_box_purple_list(box->X + box->Width - 13, box->Y + box->ScrollWindowOffset + 4, 8,
        (u32)(box->ScrollWindowHeight + 2), box->BGColour);
    lqDisplay.DrawFlags = saved;
}

void text_box_background(ScreenTextBox *box)
{
    const s32 X = box->X, Y = box->Y, W = box->Width, Hb = box->Height;
    const u16 saved = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = WDF_TRANSLUCENT;
    // With a scroll bar the background is laid in pieces that leave out the track column. That
    // column is painted separately by text_box_scroll_bar on each frame, and a translucent box
    // laid twice over the same pixels would show as a different shade.
    if (box->Flags & GBxFlg_TextBoxScrollBar) {
        // The pieces join without overlap. For X = 0 and W = 200 the left part covers -3 to 186,
        // the track column 187 to 194 and the right part 195 to 202. The inner test keeps the
        // width positive for a box narrower than 16 pixels.
        const s32 left_w = (W - 16 > 0 ? W - 16 : 0) + 6;
        draw_box_purple_list(X - 3, Y - 3, (u32)left_w, (u32)(Hb + 6), box->BGColour);
        if (W > 4)
            draw_box_purple_list(X + W - 5, Y - 3, 8, (u32)(Hb + 6), box->BGColour);
        // Fills the column above and below the track, each part only if it has any height.
        if (W > 13) {
            const s32 track_top = Y + box->ScrollWindowOffset + 4;
            const s32 track_end = track_top + box->ScrollWindowHeight + 2;
            if (track_top > Y - 3)
                draw_box_purple_list(X + W - 13, Y - 3, 8, (u32)(track_top - (Y - 3)), box->BGColour);
            if (Y + Hb + 3 > track_end)
                draw_box_purple_list(X + W - 13, track_end, 8, (u32)(Y + Hb + 3 - track_end), box->BGColour);
        }
    } else {
        draw_box_purple_list(X - 3, Y - 3, (u32)(W + 6), (u32)(Hb + 6), box->BGColour);
    }
    lqDisplay.DrawFlags = WDF_OUTLINE;
    draw_box_purple_list(X, Y, (u32)W, (u32)Hb, box->Colour1);
    // The copy is queued before the scroll bar is drawn, so the bar is not part of it and the
    // thumb can move without leaving a trace.
    if (!(box->Flags & GBxFlg_NoBkCopy)) {
        copy_box_purple_list(X - 3, Y - 3, (u32)(W + 6), (u32)(Hb + 6));
        box->Flags |= GBxFlg_BkCopied;
    }
    lqDisplay.DrawFlags = saved;
}

// Expects `pieces` laid out for the present scroll position, with the held marks already set on
// the arrows, as those decide how the arrows are drawn.
void text_box_scroll_bar(ScreenTextBox *box, const ScreenBox *pieces)
{
    const u16 saved = lqDisplay.DrawFlags;
    text_box_track_column(box);
    lqDisplay.DrawFlags = WDF_NONE;
    const ScreenBox &thumb = pieces[TBSCR_THUMB];
    draw_box_purple_list(thumb.X, thumb.Y, thumb.Width, box->ScrollBarSize, SCROLL_THUMB_COLOUR);
    for (s32 i = 0; i < 2; i++) {
        const ScreenBox &arrow = pieces[TBSCR_ARROW_UP + i];
        // A held arrow is drawn solid, a resting one translucent. The hover picture is then queued
        // on top of it and does not replace it.
        u16 flags = (arrow.Flags & GBxFlg_TextBoxArrowHeld) ? WDF_NONE : WDF_TRANSLUCENT;
        if (box->Text != nullptr)
            flags |= PDF_HOTSPOT;
        lqDisplay.DrawFlags = flags;
        queue_sprite(arrow.X, arrow.Y, i == 0 ? FEPTR_ARROW_UP : FEPTR_ARROW_DOWN);
        if (mouse_move_over_box_base(&arrow))
            queue_sprite(arrow.X, arrow.Y, i == 0 ? FEPTR_ARROW_UP_HOVER : FEPTR_ARROW_DOWN_HOVER);
    }
    lqDisplay.DrawFlags = saved;
}

} // namespace

// The widgets treat any button in joy.Buttons[0] like a held left mouse button.
TqBool gui_joy_fire_held()
{
    return joy.Buttons[0] != 0;
}

// Draws two beams from the projector to the top left and bottom right corners, reaching them at t
// = 24. With the projector at 0 and a corner at 240, t = 12 puts the tip at 120. These are the
// corners from which the horizontal edges then grow.
void flashy_draw_projector_reaching_target_coords(s32 x, s32 y, s32 w, s32 h, s32 t, u8 colour)
{
    const s32 ox = proj_origin[0], oy = proj_origin[1];
    const s32 ax = ox + t * (x - ox) / 24, ay = oy + t * (y - oy) / 24;
    const s32 bx = ox + t * (x + w - ox) / 24, by = oy + t * (y + h - oy) / 24;
    const u16 saved = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = WDF_TRANSLUCENT;
    draw_line_purple_list(ox, oy, ax, ay, colour);
    draw_line_purple_list(ox, oy, bx, by, colour);
    lqDisplay.DrawFlags = WDF_NONE;
    beam_end(ax, ay, colour);
    beam_end(bx, by, colour);
    lqDisplay.DrawFlags = saved;
}

// The two edges grow from opposite corners towards each other's side. The notch needs no handling
// here, as the caller has already shortened d_top by it.
void flashy_draw_projector_horizontal_lines(s32 x, s32 y, s32 w, s32 h, s32 d_bottom, s32 d_top, s32 notch,
    u8 colour)
{
    (void)notch;
    // Top edge growing rightwards.
    const s32 top_tip = x + d_top;
    draw_line_purple_list(x, y, top_tip, y, colour);
    // The lit stretch is cut off at the edge's start. From x = 100, a tip at 110 has its tail at
    // 100, not 95; a tip at 140 has it at 125.
    edge_beam(top_tip, y, (top_tip - BEAM_TAIL > x) ? top_tip - BEAM_TAIL : x, y, colour);
    beam_end(top_tip, y, colour);
    // Bottom edge growing leftwards.
    const s32 bot_tip = x + w - d_bottom;
    draw_line_purple_list(x + w, y + h, bot_tip, y + h, colour);
    edge_beam(bot_tip, y + h, (bot_tip + BEAM_TAIL < x + w) ? bot_tip + BEAM_TAIL : x + w, y + h, colour);
    beam_end(bot_tip, y + h, colour);
}

// Draws the finished horizontal edges and the cut corner again, as each frame of the opening is
// drawn from nothing, and then the two growing upright edges.
void flashy_draw_projector_vertical_lines(s32 x, s32 y, s32 w, s32 h, s32 d_left, s32 d_right, s32 notch,
    u8 colour)
{
    draw_line_purple_list(x, y, x + w - notch, y, colour);
    if (notch > 0)
        draw_line_purple_list(x + w - notch, y, x + w, y + notch, colour);
    draw_line_purple_list(x, y + h, x + w, y + h, colour);
    // Right edge growing downwards.
    const s32 right_start = y + notch;
    // The right edge starts below the cut corner, so its length is counted from there. With
    // d_right = h - notch it ends exactly on the bottom edge.
    const s32 right_tip = right_start + d_right;
    draw_line_purple_list(x + w, right_start, x + w, right_tip, colour);
    edge_beam(x + w, right_tip, x + w, (right_tip - BEAM_TAIL > right_start) ? right_tip - BEAM_TAIL : right_start,
        colour);
    beam_end(x + w, right_tip, colour);
    // Left edge growing upwards.
    const s32 left_tip = y + h - d_left;
    draw_line_purple_list(x, y + h, x, left_tip, colour);
    edge_beam(x, left_tip, x, (left_tip + BEAM_TAIL < y + h) ? left_tip + BEAM_TAIL : y + h, colour);
    beam_end(x, left_tip, colour);
}

// Shows the first *pos characters plainly, followed by the coloured run, and moves *pos on by
// `speed`. Returns 1 once *pos has reached the end of the text, or for a null text. A negative
// *pos lets the run slide in from the left before any plain text appears.
u8 flashy_draw_text(s32 x, s32 y, const char *text, u8 speed, s32 top_line, s16 *pos, u8 run)
{
    if (text == nullptr)
        return 1;
    const size_t len = std::strlen(text);
    const s32 lim = len > (size_t)FADE_POS_MAX ? FADE_POS_MAX : (s32)len;
    if (*pos >= lim) {
        draw_text_purple_list2(x, y, text, (u16)top_line);
        return 1;
    }
    const TextRunStyle &style = text_run_styles[run < FLASHY_RUN_NONE ? run : (u8)FLASHY_RUN_NONE];
    const s32 shown = *pos > 0 ? *pos : 0;
    // Room for the plain part, the two codes around the run, three bytes for each run character
    // (colour code, colour, character) and the terminator. The six-character run thus needs 2 + 18
    // + 1 = 21 bytes beyond the plain part.
    const s32 need = shown + (style.Length > 0 ? 2 + 3 * style.Length : 0) + 1;
    const s32 begin = text_scratch_begin();
    // The scratch space lies in the back buffer, which may be null, and is shared by the texts of
    // a frame, so both the buffer and the remaining room have to be checked before writing.
    if (back_buffer != nullptr && text_buf_pos >= begin && (s64)text_buf_pos + need <= (s64)begin + TEXT_SCRATCH_SIZE) {
        char *out = (char *)back_buffer + text_buf_pos;
        s32 k = 0;
        std::memcpy(out, text, (size_t)shown);
        k += shown;
        if (style.Length > 0) {
            out[k++] = (char)TXTC_ONE_COLOUR_ON;
            for (s32 j = 0; j < style.Length; j++) {
                // Run positions outside the text are skipped, but keep their colour. With *pos =
                // -2 and the long run, j = 0 and 1 fall before the text, and its first four
                // characters get colours 8 to 11.
                const s32 i = *pos + j;
                if (i < 0 || i >= (s32)len)
                    continue;
                out[k++] = (char)TXTC_COLOUR;
                out[k++] = (char)(style.FirstColour + j);
                out[k++] = text[i];
            }
            out[k++] = (char)TXTC_ONE_COLOUR_OFF;
        }
        out[k++] = '\0';
        // Stepping past the terminator keeps the next text from overwriting this one.
        text_buf_pos += k;
        draw_text_purple_list2(x, y, out, (u16)top_line);
    } else {
        // No room for the revealed part: the text is shown whole.
        draw_text_purple_list2(x, y, text, (u16)top_line);
    }
    const s32 next = *pos + speed;
    *pos = (s16)(next > FADE_POS_MAX ? FADE_POS_MAX : next);
    gui_play_sample(SMP_FE_TEXT_TYPE, 3);
    // Even the frame that moves *pos to the end reports unfinished. The next call draws the
    // original text without the run and returns 1.
    return 0;
}

// Opens the frame step by step, then lays the background and hands over to SpecialDrawFn on each
// further frame. A skip is handled after a restart, so it wins if both flags are set.
u8 flashy_draw_purple_box(ScreenBox *box)
{
    if (box->Flags & GBxFlg_RestartAnim) {
        box->Timer = 0;
        // GBxFlg_RestartAnim is a request and is used up here; GBxFlg_AnimRestarted stays set as a
        // note that the animation began anew.
        box->Flags = (u16)((box->Flags & ~GBxFlg_RestartAnim) | GBxFlg_AnimRestarted);
        box->SpecialTimer = 0;
    }
    if (box->Flags & GBxFlg_SkipAnim) {
        box->Timer = GBX_TIMER_SKIPPED;
        box->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_AnimRestarted);
        box->SpecialTimer = -1;
    }
    const u8 r = flashy_opening(box->X, box->Y, box->Width, box->Height, &box->Timer, box->DrawSpeed, box->Colour1, 0);
    if (r != GBXR_OPEN)
        return r;
    if (!(box->Flags & GBxFlg_BkCopied))
        box_background_and_frame(box->X, box->Y, box->Width, box->Height, 3, box->BGColour, box->Colour1, &box->Flags);
    if (box->SpecialDrawFn != nullptr)
        box->SpecialDrawFn(box);
    return GBXR_OPEN;
}

// Reveals Text1 at the top left and begins Text2, right-aligned, only when Text1 is complete.
// Returns nonzero when both are.
u8 info_box_text(ScreenInfoBox *box)
{
    if (box->Flags & GBxFlg_AnimRestarted) {
        // At -5 just the last place of the six-character run falls on the text, so the first frame
        // shows a single character.
        box->TextFadePos1 = -5;
        box->TextFadePos2 = -5;
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
    }
    const u16 saved = lqDisplay.DrawFlags;
    lqFontPtr = box->Font1;
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    u8 done = flashy_draw_text(3, 3, box->Text1, box->TextSpeed, 0, &box->TextFadePos1, FLASHY_RUN_LONG);
    if (done) {
        lqFontPtr = box->Font2;
        const s32 fh = my_char_height('A');
        // A window two pixels narrower keeps the right-aligned text off the frame.
        my_set_text_window((u16)box->X, (u16)box->Y, (u16)(box->Width > 2 ? box->Width - 2 : 1), box->Height);
        lqDisplay.DrawFlags = (u16)(saved | TXTDF_ALIGN_RIGHT);
        // Centres the line by its height: a box 20 high with letters 9 high puts it at (20 - 9 -
        // 1) / 2 = 5.
        done = flashy_draw_text(0, (box->Height - fh - 1) / 2, box->Text2, box->TextSpeed, 0, &box->TextFadePos2,
            FLASHY_RUN_LONG);
    }
    lqDisplay.DrawFlags = saved;
    return done;
}

u8 flashy_draw_purple_info_box(ScreenInfoBox *box)
{
    if (box->Flags & GBxFlg_RestartAnim) {
        box->Timer = 0;
        box->Flags = (u16)((box->Flags & ~GBxFlg_RestartAnim) | GBxFlg_AnimRestarted);
    }
    if (box->Flags & GBxFlg_SkipAnim) {
        box->Timer = GBX_TIMER_SKIPPED;
        box->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_AnimRestarted);
        // The captions jump to their full length too; otherwise the box would stand open while its
        // text was still being typed.
        box->TextFadePos1 = text_len_or_none(box->Text1);
        box->TextFadePos2 = text_len_or_none(box->Text2);
    }
    const u8 r = flashy_opening(box->X, box->Y, box->Width, box->Height, &box->Timer, box->DrawSpeed, box->Colour1, 0);
    if (r != GBXR_OPEN)
        return r;
    if (!(box->Flags & GBxFlg_BkCopied))
        box_background_and_frame(box->X, box->Y, box->Width, box->Height, 1, box->BGColour, box->Colour1, &box->Flags);
    if (box->DrawTextFn != nullptr)
        box->DrawTextFn(box);
    return GBXR_OPEN;
}

// Sets the shared text window, font and line spacing for this box. They are globals that other
// widgets change as well, so this has to run before the box's lines are counted, measured or
// drawn.
void my_set_text_window_for_text_box(ScreenTextBox *box)
{
    // Four pixels are kept free on each side, and 12 more on the right for the scroll bar. A
    // change of GBxFlg_TextBoxScrollBar therefore changes the wrapping width and calls for a new
    // window.
    s32 w = box->Width - 8;
    if (box->Flags & GBxFlg_TextBoxScrollBar)
        w -= 12;
    const bool children = box->Buttons[0] != nullptr || box->Infos[0] != nullptr || box == &brief_netscan_box;
    s32 h = box->ScrollWindowHeight + (children ? 2 : 23);
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + box->ScrollWindowOffset + 4), (u16)w, (u16)h);
    lqFontPtr = box->Font;
    byte_197160 = box->LineSpacing;
    // Computed once, from the font and spacing set just above. A box that later gets another font
    // or spacing keeps its old line height unless LineHeight is put back to 0.
    if (box->LineHeight == 0)
        box->LineHeight = (u8)(my_char_height('A') + box->LineSpacing);
}

s32 get_text_box_window_lines_visible(ScreenTextBox *box)
{
    const s32 lh = box->LineHeight > 0 ? box->LineHeight : 1;
    return (text_window_y2 - text_window_y1 + 1) / lh;
}

// For callers that have not set the window; it is left set to this box afterwards.
s32 get_text_box_lines_visible(ScreenTextBox *box)
{
    my_set_text_window_for_text_box(box);
    return get_text_box_window_lines_visible(box);
}

void purple_text_box_set_scroll_vertical_pos(ScreenTextBox *box, s32 pos)
{
    const s32 top = box->ScrollWindowHeight - box->ScrollBarSize;
    if (pos > top)
        pos = top;
    // Tested after the upper limit, so that a thumb larger than its track, whose limit is
    // negative, ends at 0.
    if (pos < 0)
        pos = 0;
    box->ScrollBarPos = (u16)pos;
    if (box->ScrollWindowHeight > 0)
        box->TextTopLine = (u16)((s32)box->Lines * pos / box->ScrollWindowHeight);
}

// Lays out the five pieces for the present scroll position, so it has to be called again after
// each move. With a track of 200, a thumb of 80 and a position of 30, the piece above is 30 high,
// the thumb starts at 30 and the piece below at 110, 91 high.
void init_scroll_bar_for_text_box(ScreenBox *boxes, ScreenTextBox *box)
{
    const s16 x = (s16)(box->X + box->Width - 12);
    const s32 top = box->Y + box->ScrollWindowOffset + 5;
    const s32 pos = (s16)box->ScrollBarPos, size = box->ScrollBarSize, H = box->ScrollWindowHeight;
    const s32 below = H - size - pos + 1;
    init_screen_box(&boxes[TBSCR_TRACK_ABOVE], x, (s16)top, 6, (u16)(pos > 0 ? pos : 0), box->DrawSpeed);
    init_screen_box(&boxes[TBSCR_THUMB], x, (s16)(top + pos), 6, (u16)size, box->DrawSpeed);
    init_screen_box(&boxes[TBSCR_TRACK_BELOW], x, (s16)(top + pos + size), 6, (u16)(below > 0 ? below : 0),
        box->DrawSpeed);
    // Each arrow answers over its whole picture: its cell is 8 x 9 or the
    // picture's size if that is larger, and the down arrow stands below the
    // up arrow's cell.
    u16 cell_w[2], cell_h[2];
    for (s32 i = 0; i < 2; i++) {
        const TqSprite *spr = fe_pointer_sprite(i == 0 ? FEPTR_ARROW_UP : FEPTR_ARROW_DOWN);
        cell_w[i] = (spr != nullptr && spr->Width > TBSCR_ARROW_W) ? spr->Width : (u16)TBSCR_ARROW_W;
        cell_h[i] = (spr != nullptr && spr->Height > TBSCR_ARROW_H) ? spr->Height : (u16)TBSCR_ARROW_H;
    }
    const s32 arrow_y = box->Y + box->ScrollWindowOffset + H + 9;
    init_screen_box(&boxes[TBSCR_ARROW_UP], (s16)(x - 1), (s16)arrow_y, cell_w[0], cell_h[0], box->DrawSpeed);
    init_screen_box(&boxes[TBSCR_ARROW_DOWN], (s16)(x - 1), (s16)(arrow_y + cell_h[0]), cell_w[1], cell_h[1],
        box->DrawSpeed);
    // This also wipes the held marks of the arrows, which the text box has to set again after a
    // second layout.
    for (s32 i = 0; i < TBSCR_PIECES; i++)
        boxes[i].Flags = 0;
}

// Copies the box in up to four rectangles around the scroll column, to its left, right, top and
// bottom, so that thumb and arrows stay out of the copy. Without a scroll bar the whole box is
// copied at once.
void copy_text_box_beside_scroll_column(ScreenTextBox *box)
{
    if (!(box->Flags & GBxFlg_TextBoxScrollBar)) {
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
        return;
    }
    ScreenBox pieces[TBSCR_PIECES];
    init_scroll_bar_for_text_box(pieces, box);
    // The column behind the track starts a pixel left of it, as the arrows
    // do, and runs from the track's top to the down arrow's bottom.
    const ScreenBox &down = pieces[TBSCR_ARROW_DOWN];
    const s32 left = pieces[TBSCR_ARROW_UP].X;
    // At least the column's eight pixels, or more if an arrow picture is wider, so that no part of
    // an arrow gets copied.
    s32 right = left + 8;
    for (s32 i = TBSCR_ARROW_UP; i <= TBSCR_ARROW_DOWN; i++)
        if (pieces[i].X + pieces[i].Width > right)
            right = pieces[i].X + pieces[i].Width;
    const s32 top = box->Y + box->ScrollWindowOffset + 4, bottom = down.Y + down.Height;
    const s32 end = box->X + box->Width, foot = box->Y + box->Height;
    if (left > box->X)
        copy_box_purple_list(box->X, box->Y, (u32)(left - box->X), box->Height);
    if (right < end)
        copy_box_purple_list(right, box->Y, (u32)(end - right), box->Height);
    if (top > box->Y)
        copy_box_purple_list(left, box->Y, (u32)(right - left), (u32)(top - box->Y));
    if (bottom < foot)
        copy_box_purple_list(left, bottom, (u32)(right - left), (u32)(foot - bottom));
}

// Turns mouse, wheel, keys and joystick into scrolling. `boxes` must be laid out for the current
// position and the text window set to this box, since hits and page size are taken from them.
// Presses it uses are cleared, so that nothing handled later reacts to them as well.
void input_purple_text_box_wth_scroll(ScreenTextBox *box, ScreenBox *boxes)
{
    const s32 H = box->ScrollWindowHeight, L = box->Lines;
    if (H < 1 || L < 1)
        return;
    const s32 v = get_text_box_window_lines_visible(box);
    // A page is one line less than the window shows, which keeps one line in view as a guide: 8
    // visible lines move by 7. A window of one or two lines still moves by 1.
    const s32 page = v > 2 ? v - 1 : 1;
    const bool held = lqDisplay.LeftHeld || gui_joy_fire_held();

    if ((box->Flags & GBxFlg_TextBoxThumbDrag) && lqDisplay.LeftHeld)
        purple_text_box_set_scroll_vertical_pos(box, lqDisplay.MouseY - box->GrabPos);

    if ((s16)box->ScrollBarPos >= 0 && lqDisplay.LeftPressed) {
        const s32 px = lqDisplay.MousePressX, py = lqDisplay.MousePressY;
        if (is_over_box_base(px, py, &boxes[TBSCR_THUMB]) || (box->Flags & GBxFlg_TextBoxThumbDrag)) {
            lqDisplay.LeftPressed = 0;
            box->Flags |= GBxFlg_TextBoxThumbDrag;
            const s32 press_y = (lqDisplay.ScreenMode == 1) ? 2 * py : py;
            // The distance between pointer and thumb position, kept for the whole drag so that the
            // thumb does not jump. A press at 150 with the thumb at 30 stores 120; moving the
            // mouse to 160 then gives position 40.
            box->GrabPos = (s16)(press_y - (s16)box->ScrollBarPos);
            gui_play_sample(SMP_FE_SCROLL, 1);
        } else if (is_over_box_base(px, py, &boxes[TBSCR_TRACK_ABOVE])) {
            lqDisplay.LeftPressed = 0;
            scroll_lines(box, -page);
        } else if (is_over_box_base(px, py, &boxes[TBSCR_TRACK_BELOW])) {
            lqDisplay.LeftPressed = 0;
            scroll_lines(box, page);
        }
    }

    // The controls list takes the arrow keys for its highlight.
    const bool keys = box != &controls_list_box;
    // Keys and wheel act on the box under the pointer, and not during a drag, which sets the
    // position from the mouse by itself.
    if (mouse_move_over_box_base(box) && !(box->Flags & GBxFlg_TextBoxThumbDrag)) {
        if (keys && is_key_pressed(SCROLL_KEY_UP, KMod_DONTCARE))
            scroll_lines(box, -1);
        if (keys && is_key_pressed(SCROLL_KEY_DOWN, KMod_DONTCARE))
            scroll_lines(box, 1);
        if (keys && is_key_pressed(SCROLL_KEY_PGUP, KMod_DONTCARE))
            scroll_lines(box, -page);
        if (keys && is_key_pressed(SCROLL_KEY_PGDN, KMod_DONTCARE))
            scroll_lines(box, page);
        if (lqDisplay.WheelUpCount != 0) {
            scroll_lines(box, -lqDisplay.WheelUpCount);
            // The count is used up here, or the same turn of the wheel would scroll again on the
            // next frame.
            lqDisplay.WheelUpCount = 0;
        }
        if (lqDisplay.WheelDownCount != 0) {
            scroll_lines(box, lqDisplay.WheelDownCount);
            lqDisplay.WheelDownCount = 0;
        }
    }

    // An arrow scrolls a line each frame it is held, and a line for a quick
    // click, pressed and let go between two frames.
    for (s32 i = 0; i < 2 && !held && lqDisplay.LeftPressed; i++) {
        if (!mouse_down_over_box_base(&boxes[TBSCR_ARROW_UP + i]))
            continue;
        // Clearing LeftPressed below also ends the loop, so one click moves one line.
        scroll_lines(box, i == 0 ? -1 : 1);
        lqDisplay.LeftPressed = 0;
        gui_play_sample(SMP_FE_SCROLL, 1);
    }
    if (held) {
        for (s32 i = 0; i < 2; i++) {
            ScreenBox &arrow = boxes[TBSCR_ARROW_UP + i];
            if (!mouse_move_over_box_base(&arrow))
                continue;
            scroll_lines(box, i == 0 ? -1 : 1);
            // Marked on the piece for drawing and on the box as well, because the pieces are laid
            // out again after this call and lose their flags.
            arrow.Flags |= GBxFlg_TextBoxArrowHeld;
            box->Flags |= GBxFlg_TextBoxArrowHeld;
            // Only the frame with the press plays the sample, so holding the arrow does not repeat
            // it.
            if (lqDisplay.LeftPressed) {
                lqDisplay.LeftPressed = 0;
                gui_play_sample(SMP_FE_SCROLL, 1);
            }
        }
    } else {
        // Letting go ends a drag wherever the pointer is.
        box->Flags &= (u16)~(GBxFlg_TextBoxThumbDrag | GBxFlg_TextBoxArrowHeld);
    }
}

// Runs one frame of the box: flags, opening, scroll bar set-up after a restart, input, background,
// bar, text and children, in this order. Nothing beyond the opening happens until the edges are
// complete.
u8 flashy_draw_purple_text_box(ScreenTextBox *box)
{
    my_set_text_window_for_text_box(box);
    if (box->Flags & GBxFlg_RestartAnim) {
        box->Timer = 0;
        box->Flags = (u16)((box->Flags & ~GBxFlg_RestartAnim) | GBxFlg_AnimRestarted);
        // The children get the request now but act on it when they are first drawn, after this box
        // has opened.
        for (ScreenButton *b : box->Buttons)
            if (b != nullptr)
                b->Flags |= GBxFlg_RestartAnim;
        for (ScreenInfoBox *i : box->Infos)
            if (i != nullptr)
                i->Flags |= GBxFlg_RestartAnim;
    }
    if (box->Flags & GBxFlg_SkipAnim) {
        box->Timer = GBX_TIMER_SKIPPED;
        // Unlike in the other boxes, GBxFlg_AnimRestarted is left set here, because the scroll bar
        // set-up below depends on it and must also run when the opening is skipped.
        box->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim);
        box->TextFadePos = text_len_or_none(box->Text);
        for (ScreenButton *b : box->Buttons)
            if (b != nullptr)
                b->Flags |= GBxFlg_SkipAnim;
        for (ScreenInfoBox *i : box->Infos)
            if (i != nullptr)
                i->Flags |= GBxFlg_SkipAnim;
    }
    const u8 r = flashy_opening(box->X, box->Y, box->Width, box->Height, &box->Timer, box->DrawSpeed, box->Colour1, 0);
    if (r != GBXR_OPEN)
        return r;

    // A track of no pixels cannot scroll anything.
    if ((box->Flags & GBxFlg_TextBoxScrollBar) && box->ScrollWindowHeight < 1)
        box->Flags &= (u16)~GBxFlg_TextBoxScrollBar;
    const bool skipped = box->Timer == GBX_TIMER_SKIPPED;
    if (box->Flags & GBxFlg_AnimRestarted) {
        if (box->Flags & GBxFlg_TextBoxScrollBar) {
            my_set_text_window_for_text_box(box);
            // A line count already set is kept, so whoever changes the text has to set Lines or
            // put it back to 0. Counting depends on the window width, hence the call just before.
            if (box->Lines == 0)
                box->Lines = (u16)my_count_lines(box->Text);
            const s32 H = box->ScrollWindowHeight;
            const s32 visible = get_text_box_window_lines_visible(box);
            // The thumb covers the same share of the track as the window does of the text: a track
            // of 200, 20 visible lines and 50 in all give 80.
            s32 size = (box->Lines > 0) ? H * visible / box->Lines : H;
            if (size < H || (box->Flags & GBxFlg_TextBoxKeepScrollBar)) {
                if (size > H)
                    size = H;
                box->ScrollBarPos = 0;
            } else {
                // The whole text fits, so the bar is dropped, unless the box asks to keep it, in
                // which case the thumb fills the track.
                box->Flags &= (u16)~GBxFlg_TextBoxScrollBar;
            }
            box->ScrollBarSize = (u16)size;
            box->TextTopLine = 0;
            box->Flags &= (u16)~GBxFlg_TextBoxThumbDrag;
        }
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
        // A skipped box already has its text position at the end; resetting it would type the text
        // out after all.
        if (!skipped)
            box->TextFadePos = -5;
        // The bar may just have been dropped, which makes the window 12 pixels wider.
        my_set_text_window_for_text_box(box);
    }

    const bool scroll = (box->Flags & GBxFlg_TextBoxScrollBar) != 0;
    // A box with a scroll bar comes here on each frame, as its bar has to react and be redrawn;
    // others only until their background is copied.
    if (scroll || !(box->Flags & GBxFlg_BkCopied)) {
        ScreenBox pieces[TBSCR_PIECES];
        if (scroll) {
            init_scroll_bar_for_text_box(pieces, box);
            input_purple_text_box_wth_scroll(box, pieces);
            // The first layout is for testing the pointer against what is on screen, the second
            // for drawing the thumb where the input has moved it.
            init_scroll_bar_for_text_box(pieces, box);
            // Marks of this frame's held arrows survive the new layout.
            if ((box->Flags & GBxFlg_TextBoxArrowHeld) && (lqDisplay.LeftHeld || gui_joy_fire_held())) {
                for (s32 i = TBSCR_ARROW_UP; i <= TBSCR_ARROW_DOWN; i++)
                    if (mouse_move_over_box_base(&pieces[i]))
                        pieces[i].Flags |= GBxFlg_TextBoxArrowHeld;
            }
        }
        if (!(box->Flags & GBxFlg_BkCopied))
            text_box_background(box);
        if (scroll && (s16)box->ScrollBarPos >= 0)
            text_box_scroll_bar(box, pieces);
    } else if (((box->Flags & GBxFlg_TextCopied) || box == &world_city_info_box || box == &equip_display_box ||
                   box == &cryo_cybmod_list_box) &&
        box->Width > 13 && box->ScrollWindowHeight > 0) {
        text_box_track_column(box);
    }
    my_set_text_window_for_text_box(box);
    flashy_draw_purple_text_box_text(box);
    flashy_draw_purple_text_box_children(box);
    return GBXR_OPEN;
}

// A button's caption, centred, fading in with the given run of the flashy
// text.
static u8 centred_caption(ScreenButton *button, u8 run)
{
    // The font has to be set before the width and height are measured, as both depend on it.
    lqFontPtr = button->Font;
    const s32 tw = my_string_width(button->Text);
    const s32 th = my_char_height('A');
    if (button->Flags & GBxFlg_AnimRestarted) {
        // Where this starts depends on the run: from -3 the short run of four shows one character
        // on the first frame, the long run of six shows three.
        button->TextFadePos = -3;
        button->Flags &= (u16)~GBxFlg_AnimRestarted;
    }
    my_set_text_window((u16)button->X, (u16)button->Y, button->Width, button->Height);
    // A caption 60 wide in a button 80 wide starts at 20 / 2 + 1 = 11.
    return flashy_draw_text((button->Width - tw) / 2 + 1, (button->Height - th) / 2, button->Text, button->TextSpeed,
        button->TextTopLine, &button->TextFadePos, run);
}

u8 button_text(ScreenButton *button)
{
    return centred_caption(button, FLASHY_RUN_SHORT);
}

u8 label_text(ScreenButton *button)
{
    return centred_caption(button, FLASHY_RUN_LONG);
}

// The action of a press: its sample says whether it was taken.
static void button_fire(ScreenButton *button, u8 click)
{
    u16 sample;
    if (button->CallBackFn != nullptr)
        sample = button->CallBackFn(click) ? SMP_FE_BUTTON_ACCEPTED : SMP_FE_BUTTON_REFUSED;
    else if (click == 0 && button->RadioValuePtr != nullptr)
        sample = SMP_FE_BUTTON_ACCEPTED;
    else
        sample = SMP_FE_BUTTON_REFUSED;
    // Stored after the callback, which therefore still sees the old choice, and stored even if the
    // callback refuses. A right click leaves it unchanged.
    if (click == 0 && button->RadioValuePtr != nullptr)
        *button->RadioValuePtr = button->RadioValue;
    gui_play_sample(sample, 1);
}

static void button_shape(ScreenButton *b, u16 bg_flags, u16 outline_flags)
{
    const s32 X = b->X, Y = b->Y, W = b->Width, H = b->Height, B = b->Border;
    if (!(b->Flags & GBxFlg_NotchedButton)) {
        lqDisplay.DrawFlags = (u16)(bg_flags | PDF_HOTSPOT);
        draw_box_purple_list(X - B, Y - B, (u32)(W + 2 * B), (u32)(H + 2 * B), b->BGColour);
        lqDisplay.DrawFlags = outline_flags;
        draw_box_purple_list(X, Y, (u32)W, (u32)H, b->Colour);
        return;
    }
    const s32 n = BUTTON_NOTCH;
    // With a cut corner the background consists of a strip beside the notch, the body below it and
    // a triangle between them. They meet without overlapping, so a translucent background keeps
    // one shade. Only the body carries the hotspot flag.
    lqDisplay.DrawFlags = bg_flags;
    draw_box_purple_list(X - B, Y - B, (u32)(W + B - n), (u32)(B + n), b->BGColour);
    lqDisplay.DrawFlags = (u16)(bg_flags | PDF_HOTSPOT);
    draw_box_purple_list(X - B, Y + n, (u32)(W + 2 * B), (u32)(H + B - n), b->BGColour);
    lqDisplay.DrawFlags = bg_flags;
    draw_triangle_purple_list(X + W - n, Y - B, X + W + B, Y + n, X + W - n, Y + n, b->BGColour);
    lqDisplay.DrawFlags = outline_flags;
    const s32 r = X + W - 1, bt = Y + H - 1;
    draw_line_purple_list(X, Y, r - n, Y, b->Colour);
    draw_line_purple_list(r - n, Y, r, Y + n, b->Colour);
    draw_line_purple_list(r, Y + n, r, bt, b->Colour);
    draw_line_purple_list(r, bt, X, bt, b->Colour);
    draw_line_purple_list(X, bt, X, Y, b->Colour);
}

// Opens the button, then handles presses before drawing it, so the look already fits this frame's
// input. A click fires on release, not on press. Returns whether the left or right button is held
// on it, the right one winning.
u8 flashy_draw_purple_button(ScreenButton *button)
{
    ScreenButton *b = button;
    const s32 tw = b->Width > 18 ? b->Width - 18 : 1, th = b->Height > 4 ? b->Height - 4 : 1;
    my_set_text_window((u16)(b->X + 2), (u16)(b->Y + 2), (u16)tw, (u16)th);
    lqFontPtr = b->Font;
    if (b->Flags & GBxFlg_RestartAnim) {
        b->Timer = 0;
        b->Flags = (u16)((b->Flags & ~GBxFlg_RestartAnim) | GBxFlg_AnimRestarted);
    }
    if (b->Flags & GBxFlg_SkipAnim) {
        b->Timer = GBX_TIMER_SKIPPED;
        b->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_AnimRestarted);
        b->TextFadePos = text_len_or_none(b->Text);
    }
    const u16 saved = lqDisplay.DrawFlags;
    const bool hover = mouse_move_over_box_base(b);
    // Once the beams have arrived the edges grow translucent, or solid if the pointer is already
    // on the button.
    if (b->Timer > GBX_TIMER_BEAMS_END && !hover)
        lqDisplay.DrawFlags = WDF_TRANSLUCENT;
    const s32 notch = (b->Flags & GBxFlg_NotchedButton) ? BUTTON_NOTCH : 0;
    const u8 r = flashy_opening(b->X, b->Y, b->Width, b->Height, &b->Timer, b->DrawSpeed, b->Colour, notch);
    // Until it is open the button takes no input: presses and keys are left untouched.
    if (r != GBXR_OPEN) {
        lqDisplay.DrawFlags = saved;
        return r;
    }

    // Presses that began on the button.
    if (mouse_down_over_box_base(b)) {
        // The press is taken over into a flag of this button, so a click that begins and ends
        // between two frames is still noticed.
        if (lqDisplay.LeftPressed) {
            lqDisplay.LeftPressed = 0;
            b->Flags |= GBxFlg_LeftPressPending;
        }
        if (lqDisplay.RightPressed) {
            lqDisplay.RightPressed = 0;
            b->Flags |= GBxFlg_RightPressPending;
        }
    }
    // Accelerator: Enter and Escape with any modifiers, others with Alt
    // (left) or Ctrl (right).
    bool keyed = false;
    const u8 key = b->AccelKey;
    if (key != 0) {
        const bool any_mods = (key == KC_RETURN || key == KC_ESCAPE);
        if ((any_mods && is_key_pressed(key, KMod_DONTCARE)) || is_key_pressed(key, KMod_ALT)) {
            clear_key_pressed(key);
            // An accelerator has no release to wait for. With `keyed` set, the code below treats
            // the button as hovered and fires in this same frame unless a button is held.
            b->Flags |= GBxFlg_LeftPressPending;
            keyed = true;
        } else if (is_key_pressed(key, KMod_CONTROL)) {
            clear_key_pressed(key);
            b->Flags |= GBxFlg_RightPressPending;
            keyed = true;
        }
    }
    // Hover sound, once per entry.
    if (!hover) {
        b->Flags &= (u16)~GBxFlg_HoverSoundPlayed;
    } else if (!(b->Flags & GBxFlg_HoverSoundPlayed)) {
        gui_play_sample(SMP_FE_HOVER, 1);
        b->Flags |= GBxFlg_HoverSoundPlayed;
    }

    // Read before anything fires, so a choice made in this frame counts as selected from the next
    // one.
    const bool selected = b->RadioValuePtr != nullptr && *b->RadioValuePtr == b->RadioValue;
    u8 result = GBXR_OPEN;
    u16 bg_flags;
    if (hover || keyed) {
        bg_flags = (b->Flags & (GBxFlg_LeftPressPending | GBxFlg_RightPressPending)) || selected ? WDF_NONE
                                                                                                  : WDF_TRANSLUCENT;
        // While held, the press stays pending and fires on the first frame without it. This also
        // covers a pointer that was dragged onto the button with the mouse button already down.
        if (lqDisplay.LeftHeld || gui_joy_fire_held()) {
            lqDisplay.LeftPressed = 0;
            b->Flags |= GBxFlg_LeftPressPending;
            bg_flags = WDF_NONE;
            result = GBXR_LEFT_HELD;
        } else if (b->Flags & GBxFlg_LeftPressPending) {
            if (!button_input_suppressed_by_modal_box(b))
                button_fire(b, 0);
            b->Flags &= (u16)~GBxFlg_LeftPressPending;
        }
        if (lqDisplay.RightHeld) {
            lqDisplay.RightPressed = 0;
            b->Flags |= GBxFlg_RightPressPending;
            bg_flags = WDF_NONE;
            result = GBXR_RIGHT_HELD;
        } else if (b->Flags & GBxFlg_RightPressPending) {
            if (!button_input_suppressed_by_modal_box(b))
                button_fire(b, 1);
            b->Flags &= (u16)~GBxFlg_RightPressPending;
        }
        if (b->Flags & GBxFlg_TranspHoverBg)
            bg_flags = WDF_TRANSLUCENT;
    } else {
        bg_flags = selected ? WDF_NONE : WDF_TRANSLUCENT;
        // Leaving the button drops a pending press, so a player can back out by moving off before
        // letting go.
        b->Flags &= (u16)~(GBxFlg_LeftPressPending | GBxFlg_RightPressPending);
    }
    u16 outline_flags;
    if (hover || keyed)
        outline_flags = (b->Flags & GBxFlg_TranspHoverOutline) ? WDF_OUTLINE_TRANSLUCENT : WDF_OUTLINE;
    else
        outline_flags = selected ? WDF_OUTLINE : WDF_OUTLINE_TRANSLUCENT;
    button_shape(b, bg_flags, outline_flags);

    u16 text_flags = WDF_NONE;
    if (b->Flags & GBxFlg_TextRight)
        text_flags = TXTDF_ALIGN_RIGHT;
    else if (b->Flags & GBxFlg_TextCenter)
        text_flags = TXTDF_ALIGN_CENTRE;
    lqDisplay.DrawFlags = text_flags;
    if (b->DrawTextFn != nullptr)
        b->DrawTextFn(b);
    lqDisplay.DrawFlags = WDF_NONE;
    (void)saved;
    return result;
}

// A point a fraction of the way along an edge, and the point 15 pixels back
// from it towards the edge's start.
static void shape_edge_tip(s32 x1, s32 y1, s32 x2, s32 y2, s32 num, s32 den, s32 *tx, s32 *ty, s32 *bx, s32 *by)
{
    *tx = x1 + (x2 - x1) * num / den;
    *ty = y1 + (y2 - y1) * num / den;
    const s32 dx = *tx - x1, dy = *ty - y1;
    // With dx = 30 and dy = 40 the length is 50, and the point behind lies 30 * 15 / 50 = 9 and 40
    // * 15 / 50 = 12 pixels back. Up to 15 pixels the edge's start is used, which also rules out
    // dividing by zero.
    const s32 len = (s32)LqSqrL((u32)(dx * dx + dy * dy));
    if (len <= BEAM_TAIL || len == 0) {
        *bx = x1;
        *by = y1;
    } else {
        *bx = *tx - dx * BEAM_TAIL / len;
        *by = *ty - dy * BEAM_TAIL / len;
    }
}

// Draws an outline that two beams trace at once, each along one half of the points. Unlike the
// boxes it lays no background and copies nothing, so the full outline is drawn on each call.
u8 flashy_draw_purple_shape(ScreenShape *shape)
{
    if (shape->Flags & GBxFlg_SkipAnim) {
        shape->Timer = GBX_TIMER_SKIPPED;
        shape->Flags &= (u16)~(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_AnimRestarted);
    }
    if (shape->Flags & GBxFlg_RestartAnim) {
        shape->Timer = 0;
        shape->Flags &= (u16)~GBxFlg_RestartAnim;
    }
    // Two paths of n edges: P0 .. Pn and Pn .. P2n.
    const s32 n = shape->PtCount / 2;
    if (n < 1)
        return GBXR_OPEN;
    const u8 c = shape->Colour;
    const s16 *px = shape->PtX, *py = shape->PtY;
    const s32 ox = proj_origin[0], oy = proj_origin[1];
    const s32 t = shape->Timer;
    const u16 saved = lqDisplay.DrawFlags;
    if (t < 25) {
        for (s32 p = 0; p < 2; p++) {
            // The beams head for the first point of each path, P0 and Pn, and arrive at step 24.
            const s32 tx = ox + t * (px[p * n] - ox) / 24, ty = oy + t * (py[p * n] - oy) / 24;
            lqDisplay.DrawFlags = WDF_TRANSLUCENT;
            draw_line_purple_list(ox, oy, tx, ty, c);
            lqDisplay.DrawFlags = WDF_NONE;
            beam_end(tx, ty, c);
        }
        lqDisplay.DrawFlags = saved;
        shape->Timer = timer_advance(shape->Timer, shape->DrawSpeed);
        return GBXR_OPENING;
    }
    if (t < GBX_TIMER_SHAPE_END) {
        // Steps per edge, which requires at most 48 edges in a path. For n = 6 it is 8: at t = 35,
        // 11 / 8 gives one finished edge and the next is 3/8 drawn.
        const s32 s = 48 / n;
        const s32 k = (t - 24) / s;
        for (s32 p = 0; p < 2; p++) {
            const s32 first = p * n;
            for (s32 e = 0; e < k && e < n; e++)
                draw_line_purple_list(px[first + e], py[first + e], px[first + e + 1], py[first + e + 1], c);
            // If 48 is not a multiple of n the paths finish early: n = 5 has 9 steps per edge and
            // is complete after 45. The remaining steps show the whole outline without beams.
            if (k < n) {
                const s32 a = first + k;
                s32 tx, ty, bx, by;
                shape_edge_tip(px[a], py[a], px[a + 1], py[a + 1], (t - 24) % s, s, &tx, &ty, &bx, &by);
                draw_line_purple_list(px[a], py[a], tx, ty, c);
                edge_beam(tx, ty, bx, by, c);
                lqDisplay.DrawFlags = WDF_TRANSLUCENT;
                draw_line_purple_list(ox, oy, tx, ty, c);
                lqDisplay.DrawFlags = saved;
                beam_end(tx, ty, c);
            }
        }
        opening_sound();
        shape->Timer = timer_advance(shape->Timer, shape->DrawSpeed);
        // Judged by the advanced timer, so the shape reports open on the last frame of its
        // animation, where flashy_opening does so one call later.
        return shape->Timer >= GBX_TIMER_SHAPE_END ? GBXR_OPEN : GBXR_EDGES;
    }
    for (s32 e = 0; e < 2 * n; e++)
        draw_line_purple_list(px[e], py[e], px[e + 1], py[e + 1], c);
    return GBXR_OPEN;
}
