// The network lobby's boxes: the host's game options, the tech level and
// starting cash scales with their lock buttons, the faction and team rows,
// the chat and the shared paint canvas. Every change the other machines must
// see is scheduled in the local lobby record; every player's strokes arrive
// through the lobby exchange, in player order, and are applied here.
#include "fenetlobby.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "display.h"
#include "femain.h"
#include "fenet.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "menus.h"
#include "mission.h"
#include "mydraw.h"
#include "netplayer.h"
#include "network.h"
#include "purpldrwlst.h"

// The clear copies FE_PAINT_BUFFER_SIZE bytes, while dots and the screen copy index by width and
// height. The two must describe the same memory, or a clear would miss rows or run past a buffer.
static_assert(NET_CANVAS_WIDTH * NET_CANVAS_HEIGHT == FE_PAINT_BUFFER_SIZE);

// Where each player's pen last was, one entry per player number. Keeping them apart lets strokes
// of several players arrive interleaved without being joined to one another.
s16 grpaint_last_pt_x[8];
s16 grpaint_last_pt_y[8];
u8 net_paint_colour;
// Actions carry an index into this table, not the palette colour itself. The swatches of the paint
// box are drawn from the same table, so the two cannot differ.
const u8 grpaint_palette[NET_CANVAS_COLOURS] = {50, 174, 87, 244};

// The canvas and its blank copy: the front end's two paint buffers.
static u8 *grpaint_canvas() { return purple_paint_buffers[0]; }
static u8 *grpaint_blank() { return purple_paint_buffers[1]; }

// Draws into the canvas by making it the current drawing buffer for one call. DrawFlags is zeroed
// so that flags left by earlier text or sprites do not alter the line, then put back before the
// previous buffer returns. The caller must have checked that the canvas exists.
static void grpaint_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    ScreenBufBkp bkp;
    screen_switch_to_custom_buffer(&bkp, grpaint_canvas(), NET_CANVAS_WIDTH, NET_CANVAS_HEIGHT);
    const u16 flags = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = 0;
    LqDrawLine(x1, y1, x2, y2, colour);
    lqDisplay.DrawFlags = flags;
    screen_load_backup_buffer(&bkp);
}

// Applies one pen action of one player. Op 0 sets a single pixel, op 1 draws from that player's
// last point to the new one, op 2 only moves the pen. For example op 2 at (10, 10) followed by op
// 1 at (20, 15) draws that line and leaves the pen at (20, 15).
void net_grpaint_draw_op(s16 x, s16 y, u8 colour, u8 op, u8 plyr)
{
    // The limit is the length of the last point arrays, which are indexed by this number below. A
    // refused action returns early and leaves the stored points as they were.
    if (plyr >= 8) {
        LqWarnLog("KRVN: %s: Player %d out of range, op ignored\n", "net_grpaint_draw_op", (int)plyr);
        return;
    }
    if (colour >= NET_CANVAS_COLOURS) {
        LqWarnLog("KRVN: %s: Player %d colour %d out of range, op ignored\n", "net_grpaint_draw_op", (int)plyr,
            (int)colour);
        return;
    }
    const u8 pal = grpaint_palette[colour];
    u8 *canvas = grpaint_canvas();
    switch (op) {
    case 0:
        // A dot is written straight into the buffer, so it is bounds tested here. The last pixel,
        // (254, 95), lands at 95 * 255 + 254 = 24479, the final byte of the 255 x 96 canvas.
        if (canvas != nullptr && x >= 0 && x < NET_CANVAS_WIDTH && y >= 0 && y < NET_CANVAS_HEIGHT)
            canvas[(s32)y * NET_CANVAS_WIDTH + x] = pal;
        break;
    case 1:
        if (canvas != nullptr)
            grpaint_line(grpaint_last_pt_x[plyr], grpaint_last_pt_y[plyr], x, y, pal);
        break;
    case 2:
        break;
    default:
        LqErrorLog("KRVN: %s: unexpected op=%d\n", "net_grpaint_draw_op", (int)op);
        break;
    }
    // The pen moves after every action that passed the two range tests, even when nothing was
    // drawn, so the next op 1 starts from here.
    grpaint_last_pt_x[plyr] = x;
    grpaint_last_pt_y[plyr] = y;
}

void net_grpaint_clear_op()
{
    // Without either buffer the clear does nothing. The players' last points are not touched by a
    // clear, so a stroke in progress goes on from where it was.
    if (grpaint_canvas() == nullptr || grpaint_blank() == nullptr)
        return;
    std::memcpy(grpaint_canvas(), grpaint_blank(), FE_PAINT_BUFFER_SIZE);
}

// --- Settings, factions, teams, chat and the drawn canvas

char net_unkn1_text[NET_CHAT_INPUT_MAX + 1];
// Set when the typed line has been scheduled; the comms box empties the input at its next draw and
// resets this.
u8 net_chat_sent;

namespace {

enum NetLobbyStrings : u16 {
    GSTR_NL_TEAM_TITLE = 391,
    GSTR_NL_FACTION_TITLE = 392,
    GSTR_NL_COMMS_TITLE = 393,
    GSTR_NL_TEAM_FIRST = 397,
    GSTR_NL_TECH = 401,
    GSTR_NL_CASH = 402,
};
// The lit tech steps take consecutive colours from NL_COLOUR_TECH_FIRST, step i using 167 + i. The
// cash steps look theirs up in cash_colours instead.
enum NetLobbyColours : u8 {
    NL_COLOUR_CELL = 56,
    NL_COLOUR_CHOSEN = 87,
    NL_COLOUR_TECH_EMPTY = 166,
    NL_COLOUR_TECH_FIRST = 167,
    NL_COLOUR_CASH_EMPTY = 109,
    NL_COLOUR_OUTLINE = 243,
};
enum NetLobbySprites : u16 {
    FEICON_ARROW_L = 108,
    FEICON_ARROW_R = 109,
    FEICON_SCALE_FIRST = 114,
};
// A bit in the box's Flags. While it is clear the box still has to draw its fixed parts; clearing
// it makes them be drawn again.
constexpr u16 NL_STATIC_DRAWN = 0x8000;
constexpr u8 cash_colours[NET_CASH_LEVELS] = {111, 65, 105, 162, 236, 253, 254, 87};
// The game option rows: caption and flag.
constexpr u16 option_captions[4] = {506, 505, 515, 538};
// Entry r belongs to caption r above; the bit is both tested for ON or OFF and toggled in
// net_game_play_flags, so the two tables must keep the same order.
constexpr u8 option_flags[4] = {0x04, 0x08, 0x10, 0x20};

TqBool in_lobby() { return login_control.State == LOGIN_STATE_NETWORK; }
TqBool host_in_lobby() { return in_lobby() && net_local_player_hosts_the_game(); }

// A left press that began in the rectangle, consumed.
TqBool pressed_in(s32 x1, s32 y1, s32 x2, s32 y2)
{
    if (!lqDisplay.LeftPressed || !mouse_down_over_box_coords(x1, y1, x2, y2))
        return false;
    // Clearing the press keeps later hit tests in the same frame from acting on the same click.
    lqDisplay.LeftPressed = 0;
    return true;
}

TqBool static_part_pending(ScreenBox *box) { return !(box->Flags & NL_STATIC_DRAWN); }

// Call this after the fixed parts have been drawn: it queues the copy of the box's rectangle and
// then marks the box so they are not drawn again next frame.
void static_part_done(ScreenBox *box)
{
    copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
    box->Flags |= NL_STATIC_DRAWN;
}

// Draws in the text window the caller has set. It leaves the larger title font selected, which is
// why callers choose their row font again afterwards.
void title_centred(u16 title)
{
    lqFontPtr = med2_font_set();
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    draw_text_purple_list2(0, 0, gui_string(title), 0);
    lqDisplay.DrawFlags = 0;
}

// Gives null when the icon set is not available; the callers here test for it before using the
// sprite.
const TqSprite *icon(u16 n)
{
    const TqSpriteSet *set = fe_icons_sprites_set();
    return set != nullptr ? sprite_set_entry(set, n) : nullptr;
}

// Where the scale's sprites lie: each after the one before, slanted.
void scale_positions(s32 x0, s32 y0, s32 *xs, s32 *ys)
{
    // Each step starts at the previous one's x plus its width minus an overlap: 11 for the first
    // two, 25 for the next three, 5 after that. With sprites 40 wide and x0 = 0 the first four lie
    // at 0, 29, 58 and 73. From y0 = 100 the heights go 100, 102, 88 and then stay at 88.
    xs[0] = x0;
    ys[0] = y0;
    for (s32 i = 0; i + 1 < NET_CASH_LEVELS; i++) {
        const TqSprite *spr = icon((u16)(FEICON_SCALE_FIRST + i));
        const s32 w = spr != nullptr ? spr->Width : 0;
        xs[i + 1] = xs[i] + w - (i <= 1 ? 11 : (i <= 4 ? 25 : 5));
        ys[i + 1] = ys[i] + (i == 0 ? 2 : (i == 1 ? -14 : 0));
    }
}

// Draws the step's shape filled with one colour, so the same sprite serves for the empty and the
// lit state.
void scale_sprite(s32 x, s32 y, s32 i, u8 colour)
{
    const TqSprite *spr = icon((u16)(FEICON_SCALE_FIRST + i));
    if (spr == nullptr)
        return;
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    lqDisplay.DrawColour = colour;
    draw_sprite_purple_list(x, y, spr);
    lqDisplay.DrawFlags = 0;
}

// The scale sprite i under a press, by the slanted hit test; -1 none.
s32 scale_pressed(const s32 *xs, const s32 *ys)
{
    if (!lqDisplay.LeftPressed)
        return -1;
    // The first step that matches takes the press, so where two hit areas met the lower one would
    // win.
    for (s32 i = 0; i < NET_CASH_LEVELS; i++) {
        const TqSprite *spr = icon((u16)(FEICON_SCALE_FIRST + i));
        if (spr == nullptr)
            continue;
        if (mouse_down_over_unkn1(xs[i], ys[i], spr->Width, spr->Height)) {
            lqDisplay.LeftPressed = 0;
            return i;
        }
    }
    return -1;
}

// An arrow drawn at (dx, y) and hot at (hx, y), 9 x 14; true when pressed.
TqBool scale_arrow(s32 dx, s32 hx, s32 y, u16 sprite, TqBool one_colour)
{
    const TqBool over = mouse_move_over_box_coords(hx, y, hx + 8, y + 13);
    const TqSprite *spr = icon(sprite);
    if (spr != nullptr) {
        // The arrow is drawn translucent until the mouse is over its hot area.
        lqDisplay.DrawFlags = (u16)((over ? 0 : DRAW_TRANS1) | (one_colour ? DRAW_ONE_COLOUR : 0));
        lqDisplay.DrawColour = NL_COLOUR_CHOSEN;
        draw_sprite_purple_list(dx, y, spr);
        lqDisplay.DrawFlags = 0;
    }
    // The press is consumed even if the caller then ignores it because the setting is locked.
    return pressed_in(hx, y, hx + 8, y + 13);
}

// A setting can be changed only by the host, in the lobby, and while its lock bit is clear.
TqBool settings_open(u8 lock_flag) { return host_in_lobby() && !(net_game_play_flags & lock_flag); }

// Copies a 255 x 96 picture to the paint box's canvas place, cut to the
// screen.
void canvas_blit(const u8 *pic)
{
    if (pic == nullptr || lqDisplay.WScreen == nullptr)
        return;
    const s32 x0 = net_grpaint.X + 4, y0 = net_grpaint.Y + 4;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    for (s32 y = 0; y < NET_CANVAS_HEIGHT; y++) {
        const s32 sy = y0 + y;
        if (sy < 0 || sy >= sh)
            continue;
        s32 from = 0, to = NET_CANVAS_WIDTH;
        // Cuts the row at the left and right screen edges. With x0 = -10 the copy starts at
        // picture column 10 and takes 245 bytes; with x0 = 500 on a 640 wide screen it stops at
        // column 140.
        if (x0 + from < 0)
            from = -x0;
        if (x0 + to > sw)
            to = sw - x0;
        // The box lies wholly beside the screen; a negative length would turn into a huge size in
        // the copy below.
        if (from >= to)
            continue;
        std::memcpy(lqDisplay.WScreen + (size_t)sy * (size_t)sw + (size_t)(x0 + from),
            pic + (size_t)y * NET_CANVAS_WIDTH + (size_t)from, (size_t)(to - from));
    }
}

} // namespace

// These three wrappers take no arguments because they are handed to draw_flic_purple_list as
// callbacks. This one empties the canvas itself and puts nothing on the screen.
void purple_unkn1_data_to_screen()
{
    net_grpaint_clear_op();
}

void purple_unkn3_data_to_screen()
{
    canvas_blit(grpaint_blank());
}

void purple_unkn4_data_to_screen()
{
    canvas_blit(grpaint_canvas());
}

// Tests the press point against a parallelogram leaning to the right, bounded by two lines of
// constant px + py. With x = 100, y = 50, w = 40, h = 10 the sum must be 160 to 190: columns 110
// to 140 at the top, 100 to 130 at the bottom. A shape narrower than it is high can never be hit.
TqBool mouse_down_over_unkn1(s32 x, s32 y, s32 w, s32 h)
{
    s32 px = lqDisplay.MousePressX, py = lqDisplay.MousePressY;
    // On screens under 400 lines the press position is doubled to bring it to the scale of the box
    // coordinates.
    if (lqDisplay.GraphicsScreenHeight < 400) {
        px *= 2;
        py *= 2;
    }
    if (py < y || py > y + h)
        return false;
    return px + py >= x + y + h && px + py <= x + y + w;
}

// Looks for an exact match. An amount that is not in the table gives NET_CASH_LEVELS, one past the
// last valid index, so the result must be checked or clamped before indexing.
s32 get_current_starting_cash_level()
{
    for (s32 i = 0; i < NET_CASH_LEVELS; i++)
        if ((s32)login_control.StartCash == (s32)starting_cash_amounts[i])
            return i;
    return NET_CASH_LEVELS;
}

// Moves the starting cash by delta steps and clamps to the ends of the table: -1 at level 0 stays
// there. An unlisted amount counts as one past the end, so either direction brings it to the last
// level. The credits and the cash at start are kept equal to the chosen amount.
void reinit_starting_credits(s8 delta)
{
    s32 level = get_current_starting_cash_level() + delta;
    level = level < 0 ? 0 : (level > NET_CASH_LEVELS - 1 ? NET_CASH_LEVELS - 1 : level);
    login_control.StartCash = (u32)starting_cash_amounts[level];
    ingame.Credits = (s32)starting_cash_amounts[level];
    ingame.CashAtStart = (s32)starting_cash_amounts[level];
    ingame.Expenditure = 0;
}

// Locks the starting cash. It only ever sets the bit, so pressing again does not unlock; returns 0
// when the local player may not do this.
u8 do_net_SET()
{
    if (!host_in_lobby())
        return 0;
    net_game_play_flags |= NGPF_KEEP_CREDITS;
    net_schedule_game_options_sync();
    return 1;
}

// The same for the tech level, with its own lock bit.
u8 do_net_SET2()
{
    if (!host_in_lobby())
        return 0;
    net_game_play_flags |= NGPF_KEEP_TECH_LEVEL;
    net_schedule_game_options_sync();
    return 1;
}

u8 show_net_game_options(ScreenBox *box)
{
    (void)box;
    lqFontPtr = small_med_font_set();
    const s32 line_h = my_char_height('A');
    const s32 wx = text_window_x1, wy = text_window_y1;
    for (s32 r = 0; r < 4; r++) {
        // Rows are relative to the text window: with letters 10 high they begin at 2, 16, 30 and
        // 44. The hit test below adds the window's origin to get screen coordinates.
        const s32 y = 2 + r * (line_h + 4);
        lqDisplay.DrawFlags = 0;
        draw_text_purple_list2(4, y, gui_string(option_captions[r]), 0);
        const char *value = gui_string((net_game_play_flags & option_flags[r]) ? GSTR_ON : GSTR_OFF);
        const s32 vw = my_string_width(value);
        lqDisplay.DrawFlags = (u16)((u16)DRAW_ONE_COLOUR | (u16)PDF_HOTSPOT);
        lqDisplay.DrawColour = NL_COLOUR_CHOSEN;
        // The value is centred on column 165, so ON and OFF share a middle although their widths
        // differ.
        draw_text_purple_list2(165 - vw / 2, y, value, 0);
        lqDisplay.DrawFlags = 0;
        // The hot area runs from the window's left edge to the end of the value, so the caption
        // can be pressed too. The host test comes first, so another player's press is not consumed
        // here.
        if (host_in_lobby() && pressed_in(wx, wy + y - 2, wx + 165 + vw / 2, wy + y + line_h + 2)) {
            net_game_play_flags ^= option_flags[r];
            net_schedule_game_options_sync();
        }
    }
    return 1;
}

u8 show_net_benefits_box(ScreenBox *box)
{
    s32 tx[NET_CASH_LEVELS], ty[NET_CASH_LEVELS], cx[NET_CASH_LEVELS], cy[NET_CASH_LEVELS];
    // The positions are worked out on every draw because both the drawing and the slanted hit
    // tests use them.
    scale_positions(box->X + 8, box->Y + 16, tx, ty);
    scale_positions(box->X + 8, box->Y + 47, cx, cy);
    if (static_part_pending(box)) {
        lqFontPtr = med2_font_set();
        my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
        draw_text_purple_list2(30, 1, gui_string(GSTR_NL_TECH), 0);
        draw_text_purple_list2(27, 32, gui_string(GSTR_NL_CASH), 0);
        for (s32 i = 0; i < NET_CASH_LEVELS; i++) {
            scale_sprite(tx[i], ty[i], i, NL_COLOUR_TECH_EMPTY);
            scale_sprite(cx[i], cy[i], i, NL_COLOUR_CASH_EMPTY);
        }
        static_part_done(box);
    }
    // Tech level.
    for (s32 i = 0; i < NET_CASH_LEVELS && i < login_control.TechLevel; i++)
        scale_sprite(tx[i], ty[i], i, (u8)(NL_COLOUR_TECH_FIRST + i));
    const TqBool tech_open = settings_open(NGPF_KEEP_TECH_LEVEL);
    if (tech_open) {
        const s32 i = scale_pressed(tx, ty);
        // Step i stands for level i + 1: pressing the third sprite gives level 3, which lights
        // sprites 0 to 2.
        if (i >= 0)
            login_control.TechLevel = (u8)(i + 1);
    }
    // Both arrows are called whether or not the level is locked, since the call also draws them;
    // the lock is applied to their results.
    const TqBool tech_dn = scale_arrow(box->X + 5, box->X + 5, box->Y + 16, FEICON_ARROW_L, false);
    const TqBool tech_up = scale_arrow(box->X + 235, box->X + 242, box->Y + 5, FEICON_ARROW_R, false);
    // The arrows keep the level from going below 1 or above the number of steps.
    if (tech_open && tech_dn && login_control.TechLevel > 1)
        login_control.TechLevel--;
    if (tech_open && tech_up && login_control.TechLevel < NET_CASH_LEVELS)
        login_control.TechLevel++;
    // Starting cash.
    for (s32 i = 0; i < NET_CASH_LEVELS; i++)
        if ((s32)login_control.StartCash >= (s32)starting_cash_amounts[i])
            scale_sprite(cx[i], cy[i], i, cash_colours[i]);
    const TqBool cash_open = settings_open(NGPF_KEEP_CREDITS);
    if (cash_open) {
        const s32 i = scale_pressed(cx, cy);
        if (i >= 0) {
            login_control.StartCash = (u32)starting_cash_amounts[i];
            ingame.Credits = (s32)starting_cash_amounts[i];
        }
    }
    const TqBool cash_dn = scale_arrow(box->X + 5, box->X + 5, box->Y + 47, FEICON_ARROW_L, true);
    const TqBool cash_up = scale_arrow(box->X + 235, box->X + 242, box->Y + 36, FEICON_ARROW_R, true);
    // No range test is needed here, since the function clamps the level itself.
    if (cash_open && (cash_dn || cash_up))
        reinit_starting_credits(cash_dn ? -1 : 1);
    // The lock buttons are drawn for the host only.
    if (!host_in_lobby())
        return 1;
    // Both buttons are drawn before their results are compared, so neither is skipped; the smaller
    // result is returned.
    const u8 r2 = net_SET2_button.DrawFn(&net_SET2_button);
    const u8 r1 = net_SET_button.DrawFn(&net_SET_button);
    return r1 < r2 ? r1 : r2;
}

u8 show_net_faction_box(ScreenBox *box)
{
    // Row texts are placed relative to this window, while the cells behind them use screen
    // coordinates. That is why the cells add box->Y + 4 to the same row offsets.
    my_set_text_window((u16)(box->X + 2), (u16)(box->Y + 4), (u16)(box->Width - 4), (u16)(box->Height - 8));
    lqFontPtr = small_med_font_set();
    // With letters 10 high the rows are 17 apart and begin at 19, 36 and 53; each cell is 14 high
    // and starts 2 above its text.
    const s32 line_h = my_char_height('A'), pitch = line_h + 7;
    if (static_part_pending(box)) {
        title_centred(GSTR_NL_FACTION_TITLE);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        for (s32 j = 0; j < NET_FACTIONS_COUNT; j++)
            draw_box_purple_list(box->X + 4, box->Y + 4 + 19 + j * pitch - 2, (u32)(box->Width - 8),
                (u32)(line_h + 4), NL_COLOUR_CELL);
        lqDisplay.DrawFlags = 0;
        static_part_done(box);
    }
    lqFontPtr = small_med_font_set();
    const s32 wx = text_window_x1, wy = text_window_y1, ww = text_window_x2 - text_window_x1 + 1;
    for (s32 j = 0; j < NET_FACTIONS_COUNT; j++) {
        const s32 y = 19 + j * pitch;
        lqDisplay.DrawFlags = (u16)((u16)TXTDF_ALIGN_CENTRE | (u16)PDF_HOTSPOT | (login_control.Faction == j ? TXTDF_ONE_COLOUR : 0));
        lqDisplay.DrawColour = NL_COLOUR_CHOSEN;
        draw_text_purple_list2(0, y, gui_string(GSTR_FACTION_FIRST + j), 0);
        lqDisplay.DrawFlags = 0;
        // Each player picks their own faction, so being in the lobby is enough; hosting is not
        // required.
        if (in_lobby() && pressed_in(wx, wy + y - 2, wx + ww - 1, wy + y + line_h + 2)) {
            // The sync call takes no value, so the choice is stored before it is scheduled.
            login_control.Faction = (u8)j;
            net_schedule_player_faction_change_sync();
        }
    }
    return 1;
}

u8 show_net_team_box(ScreenBox *box)
{
    my_set_text_window((u16)(box->X + 2), (u16)(box->Y + 4), (u16)(box->Width - 4), (u16)(box->Height - 8));
    lqFontPtr = small_med_font_set();
    // The hot area of a row is line_h + 5 lines high, the same as the pitch, so the rows meet
    // without overlapping. With letters 10 high the first covers 13 to 27 and the second starts at
    // 28.
    const s32 line_h = my_char_height('A'), pitch = line_h + 5;
    if (static_part_pending(box)) {
        title_centred(GSTR_NL_TEAM_TITLE);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        for (s32 j = 0; j < NET_TEAM_ROWS; j++)
            draw_box_purple_list(box->X + 4, box->Y + 4 + 15 + j * pitch - 1, (u32)(box->Width - 8),
                (u32)(line_h + 2), NL_COLOUR_CELL);
        lqDisplay.DrawFlags = 0;
        static_part_done(box);
    }
    lqFontPtr = small_med_font_set();
    const s32 wx = text_window_x1, wy = text_window_y1, ww = text_window_x2 - text_window_x1 + 1;
    for (s32 j = 0; j < NET_TEAM_ROWS; j++) {
        const s32 y = 15 + j * pitch;
        lqDisplay.DrawFlags =
            (u16)((u16)TXTDF_ALIGN_CENTRE | (u16)PDF_HOTSPOT | (login_control.Team == j + 1 ? TXTDF_ONE_COLOUR : 0));
        lqDisplay.DrawColour = NL_COLOUR_CHOSEN;
        draw_text_purple_list2(0, y, gui_string(GSTR_NL_TEAM_FIRST + j), 0);
        lqDisplay.DrawFlags = 0;
        if (in_lobby() && pressed_in(wx, wy + y - 2, wx + ww - 1, wy + y + line_h + 2)) {
            // Row j is team j + 1 and 0 means no team. Pressing the chosen row again leaves the
            // team: with team 2 set, row 1 gives 0 and row 2 gives 3.
            login_control.Team = (u8)(login_control.Team == j + 1 ? 0 : j + 1);
            net_schedule_player_team_change_sync();
        }
    }
    return 1;
}

// Empties the chat input and puts every pen at (0, 0). The canvas and the chosen paint colour are
// kept.
void reset_net_lobby_player_state()
{
    net_unkn1_text[0] = '\0';
    net_chat_sent = 0;
    std::memset(grpaint_last_pt_x, 0, sizeof(grpaint_last_pt_x));
    std::memset(grpaint_last_pt_y, 0, sizeof(grpaint_last_pt_y));
}

// Builds "name: text" for one chat line. It returns false, with dst an empty string, for a line
// out of range, an empty line, a player number beyond the limit or a name that cannot be fetched.
// The size must be at least 1.
TqBool net_chat_line_text(char *dst, size_t size, s32 line)
{
    dst[0] = '\0';
    if (line < 0 || line >= NET_CHAT_LINES || net_player_chat[line][0] == '\0')
        return false;
    const u8 plyr = net_player_chat_plyr[line];
    if (plyr >= PLAYERS_LIMIT)
        return false;
    char name[NET_PLAYER_NAME_LEN + 1] = {};
    if (LqNetworkPlayerName(name, plyr) != NetR_OK)
        return false;
    name[NET_PLAYER_NAME_LEN] = '\0';
    char line_text[NET_CHAT_TEXT_LEN + 1];
    // The text is copied at its full length and ended here, so a message that fills its field
    // needs no terminator of its own.
    std::memcpy(line_text, net_player_chat[line], NET_CHAT_TEXT_LEN);
    line_text[NET_CHAT_TEXT_LEN] = '\0';
    char full[64];
    std::snprintf(full, sizeof(full), "%.7s: %s", name, line_text);
    // The whole line is held to 39 characters: a 7 letter name and the separator take 9, leaving
    // 30 for the message.
    std::snprintf(dst, size, "%.39s", full);
    return true;
}

u8 show_net_comms_box(ScreenBox *box)
{
    if (net_chat_sent) {
        net_chat_sent = 0;
        net_unkn1_text[0] = '\0';
    }
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    lqFontPtr = small_med_font_set();
    const s32 line_h = my_char_height('A');
    if (static_part_pending(box)) {
        title_centred(GSTR_NL_COMMS_TITLE);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(box->X + 4, box->Y + 18, (u32)(box->Width - 8), 61, NL_COLOUR_CELL);
        draw_box_purple_list(box->X + 4, box->Y + 87, (u32)(box->Width - 8), (u32)(line_h + 6), NL_COLOUR_CELL);
        lqDisplay.DrawFlags = 0;
        // Drops keys typed before the box appeared, so they do not end up in the chat input.
        reset_buffered_keys();
        static_part_done(box);
    }
    if (!in_lobby()) {
        // Outside the lobby there is no input line, so edit mode is switched off and no keys are
        // read.
        edit_flag = 0;
        return 1;
    }
    edit_flag = 1;
    lqFontPtr = small_med_font_set();
    lqDisplay.DrawFlags = 0;
    // The last text written to the log. The box is drawn repeatedly, and without this the line in
    // the last slot would be logged each time. The same text twice in a row is logged once.
    static char newest_logged[48];
    for (s32 l = 0; l < NET_CHAT_LINES; l++) {
        char text[48];
        if (!net_chat_line_text(text, sizeof(text), l))
            continue;
        draw_text_purple_list2(6, 19 + l * (line_h + 4), loctext_to_gtext(text), 0);
        if (l == NET_CHAT_LINES - 1 && std::strcmp(text, newest_logged) != 0) {
            std::snprintf(newest_logged, sizeof(newest_logged), "%s", text);
            LqSyncLog("KRVN: %s: Chat \"%s\"\n", "show_net_comms_box", text);
        }
    }
    if (user_read_value(net_unkn1_text, NET_CHAT_INPUT_MAX, URV_ANY)) {
        // The Return that ended the input is cleared so that it does not also act on something
        // else; an empty input is dropped without scheduling a message.
        clear_key_pressed(KC_RETURN);
        if (net_unkn1_text[0] != '\0') {
            net_schedule_player_chat_message_sync(net_unkn1_text);
            net_chat_sent = 1;
        }
    }
    // The input in the box's inside (a 4-pixel margin): (2, 86) there
    // stands it in the middle of its field.
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    draw_text_purple_list2(2, 86, net_unkn1_text, 0);
    // The cursor blinks by being drawn after the text on odd game turns only.
    if (gameturn & 1)
        draw_text_purple_list2(2 + my_string_width(net_unkn1_text), 86, "-", 0);
    return 1;
}

u8 show_net_grpaint(ScreenBox *box)
{
    const s32 X = box->X, Y = box->Y;
    if (static_part_pending(box)) {
        // The frame around the colour swatches. The four swatches start at 6, 30, 54 and 78 below
        // the box's top, each 21 high, which fits inside its 96 lines.
        const s32 x1 = X + 263, y1 = Y + 4, x2 = x1 + 12, y2 = y1 + 96;
        draw_line_purple_list(x1, y1, x2, y1, NL_COLOUR_OUTLINE);
        draw_line_purple_list(x2, y1, x2, y2, NL_COLOUR_OUTLINE);
        draw_line_purple_list(x2, y2, x1, y2, NL_COLOUR_OUTLINE);
        draw_line_purple_list(x1, y2, x1, y1, NL_COLOUR_OUTLINE);
        for (s32 i = 0; i < NET_CANVAS_COLOURS; i++)
            draw_box_purple_list(X + 265, Y + 6 + 24 * i, 9, 21, grpaint_palette[i]);
        draw_flic_purple_list(purple_unkn3_data_to_screen);
        // Outside the lobby the canvas is emptied along with the fixed parts. Inside it is left
        // alone, so redrawing the box does not lose what the players have drawn.
        if (!in_lobby())
            draw_flic_purple_list(purple_unkn1_data_to_screen);
        static_part_done(box);
    }
    // Done on every draw, not only with the fixed parts, so that strokes applied since the last
    // one show up.
    draw_flic_purple_list(purple_unkn4_data_to_screen);
    for (s32 i = 0; i < NET_CANVAS_COLOURS; i++) {
        // Each hot area is 24 lines high, the full pitch, so the gap under a swatch belongs to it.
        if (pressed_in(X + 265, Y + 6 + 24 * i, X + 273, Y + 6 + 24 * i + 23)) {
            gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 2);
            // The colour is a local choice; it travels with each pen action scheduled below.
            net_paint_colour = (u8)i;
        }
    }
    if (!in_lobby() || !mouse_move_over_box_coords(X + 4, Y + 4, X + 259, Y + 100))
        return 1;
    const u8 local = net_local_player_record_no();
    u8 code = 0;
    // While the button is held an action is scheduled on each draw, OP0 with Shift and OP1
    // without. With the button up, OP2 is scheduled only if no action of this player is waiting,
    // so following the mouse does not displace a stroke.
    if (lqDisplay.LeftHeld) {
        lqDisplay.LeftPressed = 0;
        code = (lqShift & KMod_SHIFT) ? NPAct_GRPAINT_OP0 : NPAct_GRPAINT_OP1;
    } else if (net_player_no_action_scheduled(local)) {
        code = NPAct_GRPAINT_OP2;
    }
    // Coordinates are sent relative to the canvas, which lies 4 pixels inside the box: the mouse
    // at X + 14, Y + 9 is sent as (10, 5). Nothing is drawn here directly, not even for the local
    // player.
    if (code != 0)
        net_schedule_player_grpaint_action_sync(code, (s16)(lqDisplay.MouseX - X - 4), (s16)(lqDisplay.MouseY - Y - 4),
            net_paint_colour);
    // The right button is consumed for everyone over the canvas, but only the host's press
    // schedules a clear.
    if (lqDisplay.RightHeld) {
        clear_right_button = 0;
        lqDisplay.RightPressed = 0;
        if (net_local_player_hosts_the_game())
            net_schedule_player_grpaint_clear_sync();
    }
    return 1;
}
