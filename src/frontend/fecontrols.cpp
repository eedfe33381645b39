// The controls page of the system menu: a scrolling sheet of the 51 game
// keys with their keyboard and controller bindings, moved over with the
// arrows and rebound with Enter or a click; the local users and their
// control modes; DEFAULTS, SAVE and the three calibration prompts.
#include "fecontrols.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "control.h"
#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "netplayer.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "user_input.h"
#include "user_settings.h"

// Draws the key sheet and the users panel, then turns clicks, keys and controller presses into
// changed bindings and modes. A call of show_controls_screen runs the list box, whose text
// callback draws the visible rows and then reads input against what it has just drawn; once that
// box reports open, the calibration prompts advance and the users panel is drawn. Drawing and
// input share the highlighted cell, the edited cell and the latches: a non-zero edited cell sends
// input to the binding code, zero leaves it to navigation. init_controls_screen_boxes has to run
// first, since it sets the callbacks and the layout.
ScreenTextBox controls_list_box;
ScreenButton controls_defaults_button;
ScreenButton controls_save_button;
ScreenBox controls_joystick_box;
ScreenButton controls_calibrate_button;
// Column positions inside the text window: action, keyboard, controller. These starting values are
// replaced by init_controls_screen_boxes; drawing and click tests both read the array, so the two
// stay aligned.
s16 sheet_columns_x[3] = {4, 200, 300};
u8 controls_hlight_gkey = 1;
u8 controls_edited_gkey;
u8 controls_enter_latch;
u8 controls_joy_latch;
u8 net_unkn_pos_02;

namespace {

// Several of these are bases to which an index is added: the column headings (0 to 2), the
// controller kind, the control mode, and the agent names in steps of 100. The texts after such a
// base must keep their order.
enum ControlsStrings : u16 {
    GSTR_CT_USERS = 459,
    GSTR_CT_USER = 460,
    GSTR_CT_MODE_KEYBOARD = 461,
    GSTR_CT_MODE_JOYSTICK = 463,
    GSTR_CT_DEFAULTS = 484,
    GSTR_CT_CALIBRATE = 485,
    GSTR_CT_COLUMN_ACTION = 486,
    GSTR_CT_JOY_TITLE = 489,
    GSTR_CT_JOY_KIND_FIRST = 539,
    GSTR_CT_CALIB_STEP1 = 574,
    GSTR_CT_CALIB_STEP2 = 575,
    GSTR_CT_CALIB_STEP3 = 576,
    GSTR_CT_SAVED = 577,
    GSTR_CT_SAVE_FAILED = 578,
    GSTR_CT_AGENT_NAMES = 1000,
};
enum ControlsColours : u8 {
    CT_COLOUR_EDITED_KBD = 50,
    CT_COLOUR_EDITED_JOY = 248,
    CT_COLOUR_HLIGHT = 87,
    CT_COLOUR_HARDWIRED = 105,
};
// A page-private bit in the Flags of both boxes, meaning that the unchanging texts have been drawn
// and copied. It shares the word with the GBxFlg_ bits, so none of those used on these boxes may
// take the same value.
constexpr u16 CT_STATIC_DRAWN = 0x8000;
constexpr s32 CT_SCROLL_HEIGHT = 296;
constexpr s32 CT_SCROLL_OFFSET = 27;
constexpr u8 CT_AGENT_KEY_FIRST = GAMEKEY_AGENT_1;
constexpr u8 CT_AGENT_KEY_LAST = GAMEKEY_AGENT_4;
// Widths of the drawn cells of the frame, for the clicks.
s32 kbd_cell_width[CONTROLS_KEYS + 1];
// Both arrays are indexed by game key, 1 to 51, hence the extra entry. Rows not drawn yet hold
// zero, which the minimum click width covers.
s32 joy_cell_width[CONTROLS_KEYS + 1];

// The remainder keeps the result within 0 to PLAYERS_LIMIT - 1, so it can index players directly.
u8 controls_plyr() { return (u8)(local_player_no % PLAYERS_LIMIT); }

void refuse_sample() { gui_play_sample(SMP_FE_BUTTON_REFUSED, 2); }

// Moves the highlight; each arrow key press is consumed.
u8 controls_arrow_keys()
{
    // A highlight outside the sheet counts as cell 1, so the arithmetic below starts from a valid
    // cell.
    u8 c = controls_hlight_gkey;
    if (c < 1 || c > CONTROLS_CELLS)
        c = 1;
    if (is_key_pressed(KC_DOWN, KMod_DONTCARE)) {
        clear_key_pressed(KC_DOWN);
        // Wraps through both columns as one list: down from 51 goes to 52, the top of the
        // controller column, and down from 102 goes back to 1.
        controls_hlight_gkey = (u8)(c >= CONTROLS_CELLS ? 1 : c + 1);
        return CtlIn_MOVED;
    }
    if (is_key_pressed(KC_UP, KMod_DONTCARE)) {
        clear_key_pressed(KC_UP);
        controls_hlight_gkey = (u8)(c <= 1 ? CONTROLS_CELLS : c - 1);
        return CtlIn_MOVED;
    }
    // With only two columns, left and right do the same thing: they switch to the other cell of
    // the row. From 9 either key gives 60, and from 60 either gives 9.
    for (u16 key : {(u16)KC_RIGHT, (u16)KC_LEFT}) {
        if (!is_key_pressed(key, KMod_DONTCARE))
            continue;
        clear_key_pressed(key);
        controls_hlight_gkey = (u8)(c > CONTROLS_KEYS ? c - CONTROLS_KEYS : c + CONTROLS_KEYS);
        return CtlIn_MOVED;
    }
    return CtlIn_NONE;
}

// The cell clicked among the visible rows; 0 for none.
u8 controls_clicked_cell(s32 first_row, s32 end_row, s32 x0, s32 y0, s32 lh)
{
    // Rebuilds each cell's rectangle the way the sheet was drawn. first_row counts from 0 and r
    // from 1, so with first_row 10 the topmost row is game key 11. In the controller column that
    // row returns 11 + 51 = 62.
    for (s32 col = 0; col < 2; col++) {
        for (s32 r = first_row + 1; r <= end_row; r++) {
            const s32 y = y0 + (r - first_row - 1) * lh;
            const s32 x = x0 + sheet_columns_x[col + 1];
            s32 w = col == 0 ? kbd_cell_width[r] : joy_cell_width[r];
            if (w < CONTROLS_CELL_MIN_WIDTH)
                w = CONTROLS_CELL_MIN_WIDTH;
            if (mouse_down_over_box_coords(x, y, x + w - 1, y + lh - 1))
                return (u8)(r + col * CONTROLS_KEYS);
        }
    }
    return 0;
}

// Takes one key or button for the cell being edited, the column deciding which device is read.
// Escape is tested before lqInkey, so it ends the editing and leaves the binding as it was instead
// of becoming the new key.
u8 controls_edit_binding()
{
    if (is_key_pressed(KC_ESCAPE, KMod_DONTCARE)) {
        clear_key_pressed(KC_ESCAPE);
        controls_edited_gkey = 0;
        return CtlIn_CHANGED;
    }
    const u8 cell = controls_edited_gkey;
    if (cell <= CONTROLS_KEYS) {
        if (lqInkey == 0)
            return CtlIn_NONE;
        set_controls_key(cell, lqInkey);
        // The key is consumed in both places, the pressed state and lqInkey, so that this one
        // press is not read again as a command or as another binding.
        clear_key_pressed(lqInkey);
        lqInkey = 0;
        return CtlIn_CHANGED;
    }
    // Only a press the page can name binds: buttons of a controller that is
    // not set up (no buttons counted) would bind nothing and erase the cell.
    const u32 mask = get_joy_pressed_key(0);
    if (mask == 0)
        return CtlIn_NONE;
    set_controls_key(cell, mask);
    return CtlIn_CHANGED;
}

// The text in the frame's text buffer, so that it outlives the draw list.
const char *frame_text(const char *text) { return loctext_to_gtext(text); }

} // namespace

// Cells 59 to 62 are the controller side of game keys 8 to 11. The keyboard cells of those same
// keys, 8 to 11, stay editable.
TqBool is_hardcoded_hlight_gkey(u8 cell)
{
    return cell >= CONTROLS_HARDWIRED_FIRST && cell <= CONTROLS_HARDWIRED_LAST;
}

// Splits the cell number back into a device and a game key: cell 9 sets the keyboard binding of
// key 9, cell 60 the controller binding of the same key. Cell 0 and cells above 102 are ignored.
// Keyboard bindings are cut to 16 bits, controller masks keep all 32.
void set_controls_key(u8 cell, u32 binding)
{
    if (cell >= 1 && cell <= CONTROLS_KEYS)
        set_gamekey_kbd(cell, (u16)binding);
    else if (cell > CONTROLS_KEYS && cell <= CONTROLS_CELLS)
        set_gamekey_joy((u16)(cell - CONTROLS_KEYS), binding);
}

void unset_controls_key(u8 cell) { set_controls_key(cell, 0); }

TqBool controls_calibration_in_progress() { return net_unkn_pos_02 != 0; }

TqBool is_defining_control_key() { return controls_edited_gkey != 0; }

u8 do_controls_defaults(u8 click)
{
    (void)click;
    set_default_user_settings();
    return 1;
}

u8 do_controls_save(u8 click)
{
    (void)click;
    // Every failed write shows the failure, not only a file that would not
    // open.
    const int ret = save_user_settings();
    alert_box_text_fmt("%s", gui_string(ret == 0 ? GSTR_CT_SAVED : GSTR_CT_SAVE_FAILED));
    return 1;
}

// Only opens the first prompt and sets step 1; update_settings_controls_alert carries the sequence
// on from there. While the step is non-zero, the arrows, Enter and Backspace are not handled by
// the sheet.
u8 do_controls_calibrate(u8 click)
{
    (void)click;
    net_unkn_pos_02 = 1;
    alert_box_text_fmt("%s", gui_string(GSTR_CT_CALIB_STEP1));
    return 1;
}

// The four agent keys have no label of their own: their text is a name chosen by background_type
// plus a number from 1 to 4. With background_type 1 the name is string 1100.
const char *gamekey_text_action_name_for_draw(u16 key)
{
    if (key >= CT_AGENT_KEY_FIRST && key <= CT_AGENT_KEY_LAST) {
        char text[GAMEKEY_TEXT_MAX + 1];
        std::snprintf(text, sizeof(text), "%s %d", gui_string(GSTR_CT_AGENT_NAMES + 100 * background_type),
            (int)(key - CT_AGENT_KEY_FIRST + 1));
        return frame_text(text);
    }
    return gui_string(GUI_STRING_GAMEKEY_LABELS + key);
}

// An empty name is replaced by three dots, so the cell still shows something to aim at and to
// colour.
const char *gamekey_text_kbkey_name_for_draw(u16 key)
{
    char text[GAMEKEY_TEXT_MAX + 1];
    sprint_gamekey_combination_kbd(text, key);
    return frame_text(text[0] != '\0' ? text : "...");
}

const char *gamekey_text_jskey_name_for_draw(u16 key)
{
    char text[GAMEKEY_TEXT_MAX + 1];
    sprint_gamekey_combination_joy(text, key);
    return frame_text(text[0] != '\0' ? text : "...");
}

// Handles input in a fixed order: a click on a cell, a click elsewhere in the list, then either
// navigation or the binding being edited. It must run after the rows are drawn, because it relies
// on the current text window and on the recorded cell widths. Results other than CtlIn_NONE make
// the caller scroll the highlight into view.
u8 menu_controls_inputs(s32 first_row, s32 end_row)
{
    const s32 lh = controls_list_box.LineHeight > 0 ? controls_list_box.LineHeight : 1;
    const s32 x0 = text_window_x1, y0 = text_window_y1 + controls_list_box.ScrollWindowOffset + 1;
    u8 ret = CtlIn_NONE;
    // A controller button counts once per press, as a click does: held, it
    // neither selects the cell again nor keeps cancelling.
    const TqBool joy_held = is_joy_pressed_any(0);
    // True only on the call where the button goes down: held states 1, 1, 0, 1 give presses 1, 0,
    // 0, 1. The latch is updated on every call, whatever the page is doing, so it follows the real
    // button.
    const TqBool joy_press = joy_held && !controls_joy_latch;
    controls_joy_latch = joy_held ? 1 : 0;
    if (lqDisplay.LeftPressed || joy_press) {
        const u8 cell = controls_clicked_cell(first_row, end_row, x0, y0, lh);
        if (cell != 0) {
            // Clearing the click keeps widgets handled later from taking it as well. A hardwired
            // cell takes the highlight but does not enter editing.
            lqDisplay.LeftPressed = 0;
            controls_hlight_gkey = cell;
            if (!is_hardcoded_hlight_gkey(cell))
                controls_edited_gkey = cell;
            // Drops a key typed before the click, which would otherwise be bound to the new cell
            // on the next call.
            lqInkey = 0;
            return CtlIn_CHANGED;
        }
        // A press inside the list that hits no cell cancels the editing; a press outside the list
        // leaves it waiting.
        if (mouse_down_over_box_base(&controls_list_box))
            controls_edited_gkey = 0;
    }
    if (controls_edited_gkey == 0 && net_unkn_pos_02 == 0) {
        ret = controls_arrow_keys();
        if (ret != CtlIn_NONE)
            return ret;
        const u8 cell = controls_hlight_gkey;
        // Enter works in two stages: the press only sets the latch, and editing starts on release.
        // Starting at the press would let the Enter key itself be taken as the new binding.
        if (!controls_enter_latch && is_key_pressed(KC_RETURN, KMod_DONTCARE)) {
            if (is_hardcoded_hlight_gkey(cell)) {
                // Consuming the key here makes the refusal sound play once for the press rather
                // than on each call while it is held.
                clear_key_pressed(KC_RETURN);
                refuse_sample();
                return CtlIn_NONE;
            }
            controls_enter_latch = 1;
            return CtlIn_CHANGED;
        }
        if (is_key_pressed(KC_BACK, KMod_DONTCARE)) {
            clear_key_pressed(KC_BACK);
            if (is_hardcoded_hlight_gkey(cell)) {
                refuse_sample();
                return CtlIn_NONE;
            }
            unset_controls_key(cell);
            return CtlIn_CHANGED;
        }
        // The release stage. The arrows are handled earlier in this function, so the cell opened
        // is the one highlighted now, which may differ from the one where Enter went down. lqInkey
        // is emptied so the Enter typed to get here is not bound.
        if (controls_enter_latch && !is_key_pressed(KC_RETURN, KMod_DONTCARE) && !is_hardcoded_hlight_gkey(cell)) {
            lqInkey = 0;
            controls_enter_latch = 0;
            controls_edited_gkey = cell;
            return CtlIn_CHANGED;
        }
        return CtlIn_NONE;
    }
    if (controls_edited_gkey != 0)
        return controls_edit_binding();
    return ret;
}

// Draws the headings once and the visible rows on every call, then reads the input and scrolls if
// needed. Input comes last so that it tests clicks against this call's positions; a changed
// binding or colour therefore shows on the next call.
u8 show_menu_controls_list_box(ScreenTextBox *box)
{
    const s32 first = box->TextTopLine;
    const s32 visible = get_text_box_lines_visible(box);
    // Rows drawn are first + 1 to end_row. With first 40 and 20 visible lines the sum is 60, cut
    // to 51, so rows 41 to 51 are drawn and the width arrays are not overrun.
    s32 end_row = first + visible;
    if (end_row > CONTROLS_KEYS)
        end_row = CONTROLS_KEYS;
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    if (!(box->Flags & CT_STATIC_DRAWN)) {
        lqFontPtr = med_font_set();
        for (s32 col = 0; col < 3; col++)
            draw_text_purple_list2(sheet_columns_x[col], 4, gui_string(GSTR_CT_COLUMN_ACTION + col), 0);
        copy_text_box_beside_scroll_column(box);
        box->Flags |= CT_STATIC_DRAWN;
    }
    // The headings may have left another font set. The rows need the box's own font, both for
    // drawing and for the widths measured below.
    lqFontPtr = box->Font;
    const s32 lh = box->LineHeight > 0 ? box->LineHeight : 1;
    s32 y = box->ScrollWindowOffset + 1;
    for (s32 r = first + 1; r <= end_row; r++, y += lh) {
        lqDisplay.DrawFlags = 0;
        draw_text_purple_list2(sheet_columns_x[0], y, gamekey_text_action_name_for_draw((u16)r), 0);
        for (s32 col = 0; col < 2; col++) {
            const u8 cell = (u8)(r + col * CONTROLS_KEYS);
            u16 flags = PDF_HOTSPOT;
            u8 colour = 0;
            // The order of these tests is the priority: the edited cell hides the highlight
            // colour, and the highlight hides the hardwired one. A cell matching none keeps colour
            // 0 and is drawn without TXTDF_ONE_COLOUR.
            if (cell == controls_edited_gkey)
                colour = col == 0 ? CT_COLOUR_EDITED_KBD : CT_COLOUR_EDITED_JOY;
            else if (cell == controls_hlight_gkey)
                colour = CT_COLOUR_HLIGHT;
            else if (is_hardcoded_hlight_gkey(cell))
                colour = CT_COLOUR_HARDWIRED;
            if (colour != 0) {
                flags |= TXTDF_ONE_COLOUR;
                lqDisplay.DrawColour = colour;
            }
            lqDisplay.DrawFlags = flags;
            const char *text =
                col == 0 ? gamekey_text_kbkey_name_for_draw((u16)r) : gamekey_text_jskey_name_for_draw((u16)r);
            draw_text_purple_list2(sheet_columns_x[col + 1], y, text, 0);
            (col == 0 ? kbd_cell_width : joy_cell_width)[r] = my_string_width(text);
        }
    }
    lqDisplay.DrawFlags = 0;
    const u8 ret = menu_controls_inputs(first, end_row);
    if (ret != CtlIn_NONE && controls_hlight_gkey != 0) {
        const u8 c = controls_hlight_gkey;
        // Turns the cell into a row counted from 0, the same for both columns: cells 9 and 60 both
        // give 8.
        const s32 row = (c > CONTROLS_KEYS) ? c - 52 : c - 1;
        // Scrolls no further than needed. A row above the window becomes the top line, one below
        // it becomes the last: row 25 with first 0 and 20 visible lines gives top 6, showing rows
        // 6 to 25.
        s32 top = first;
        if (row < first)
            top = row;
        else if (row >= first + visible)
            top = row - visible + 1;
        if (top != first && box->Lines > 0) {
            // The thumb's place that gives this first line.
            purple_text_box_set_scroll_vertical_pos(box, (top * box->ScrollWindowHeight + box->Lines - 1) / box->Lines);
            box->TextTopLine = (u16)top;
        }
    }
    return 1;
}

s32 controls_enabled_controllers()
{
    s32 n = 0;
    for (s32 c = 0; c < LQ_JOY_SLOTS; c++)
        if (joy.Enabled[c])
            n++;
    return n;
}

// n is counted down only on enabled slots, because the && skips the decrement for the others. With
// slots 0 and 2 enabled, n = 1 returns 2. If there are not that many controllers the result is -1.
s32 controls_enabled_controller_slot(s32 n)
{
    for (s32 c = 0; c < LQ_JOY_SLOTS; c++)
        if (joy.Enabled[c] && n-- == 0)
            return c;
    return -1;
}

// DoubleMode holds the extra users beyond the first, so clicks step it 0, 1, 2, 3 and back to 0. A
// network game on a service without multi-client support forces it to 0.
void controls_local_users_click()
{
    Player *p_player = &players[controls_plyr()];
    u8 count = p_player->DoubleMode;
    if (login_control.State == LOGIN_STATE_NETWORK && !netgame_service_is_multi_client_capable())
        count = 0;
    else
        count = (u8)(count >= CONTROLS_EXTRA_USERS_MAX ? 0 : count + 1);
    p_player->DoubleMode = count;
    // Users no longer taking part go back to UInpCtr_MOUSE, so they do not keep a controller. With
    // count 1, users 0 and 1 keep their modes and the reset starts at 2.
    for (u8 user = (u8)(count + 1); user < LOCAL_USERS_MAX_COUNT; user++)
        user_input_control_mode_set(controls_plyr(), user, UInpCtr_MOUSE);
}

// Steps to the next mode and wraps to the keyboard when no controller stands behind it. The first
// controller mode is skipped if ctl_joystick_type is 0; beyond that the limit is the number of
// enabled controllers plus 1, so with two enabled, mode 3 is accepted and 4 wraps.
void controls_user_mode_click(u8 user)
{
    u16 mode = (u16)(user_input_control_mode_get(controls_plyr(), user) + 1);
    if (mode == UInpCtr_JOYSTICK0 && ctl_joystick_type == 0)
        mode = UInpCtr_KEYBOARD;
    if (mode > controls_enabled_controllers() + 1)
        mode = UInpCtr_KEYBOARD;
    user_input_control_mode_set(controls_plyr(), user, mode);
}

// Draws the users panel and handles its clicks as it goes, each text being tested right after it
// is drawn. Texts that never change are drawn once and copied; the controller kind, the user count
// and the modes are drawn on every call.
u8 show_controls_joystick_box(ScreenBox *box)
{
    lqFontPtr = small_med_font_set();
    // The height depends on the font set just before. It spaces the user rows and sets the height
    // of the click areas, so both follow the font.
    const s32 lh = my_char_height('A');
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    if (!(box->Flags & CT_STATIC_DRAWN)) {
        lqFontPtr = med_font_set();
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 110, gui_string(GSTR_CT_JOY_TITLE), 0);
        lqFontPtr = small_med_font_set();
        lqDisplay.DrawFlags = 0;
        draw_text_purple_list2(6, 10, gui_string(GSTR_CT_USERS), 0);
        for (s32 u = 0; u < LOCAL_USERS_MAX_COUNT; u++) {
            char text[48];
            std::snprintf(text, sizeof(text), "%s %d", gui_string(GSTR_CT_USER), (int)(u + 1));
            // This row position equals lh + 18 + u * (lh + 4), the one used for the modes further
            // down. The two formulas must change together, or the labels and their modes drift
            // apart.
            draw_text_purple_list2(6, 10 + (u + 1) * (lh + 4) + 4, frame_text(text), 0);
        }
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
        box->Flags |= CT_STATIC_DRAWN;
    }
    // The controller kind.
    char kind[LQ_JOY_NAME_LEN + 1];
    kind[0] = '\0';
    if (ctl_joystick_type == CTL_JOYSTICK_TYPE_CONTROLLER) {
        // A result other than 1 discards whatever was put in the buffer and shows an empty name.
        // The terminator is then written at the last index, so a name that fills the buffer still
        // ends.
        if (JoyGetDeviceName(kind) != 1)
            kind[0] = '\0';
        kind[LQ_JOY_NAME_LEN] = '\0';
    } else {
        std::snprintf(kind, sizeof(kind), "%s", gui_string(GSTR_CT_JOY_KIND_FIRST + ctl_joystick_type));
    }
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    draw_text_purple_list2(0, 126, frame_text(kind), 0);
    lqDisplay.DrawFlags = 0;
    // The local users' count.
    const Player *p_player = &players[controls_plyr()];
    char text[48];
    std::snprintf(text, sizeof(text), "%d", (int)(p_player->DoubleMode + 1));
    const char *count_text = frame_text(text);
    lqDisplay.DrawFlags = PDF_HOTSPOT;
    draw_text_purple_list2(140, 10, count_text, 0);
    const s32 wx = text_window_x1, wy = text_window_y1;
    // Texts are placed relative to the text window, while the click test adds the window's origin.
    // A hit is consumed at once, so it cannot also change a user's mode in the loop below.
    if (lqDisplay.LeftPressed &&
        mouse_down_over_box_coords(wx + 140, wy + 10, wx + 140 + my_string_width(count_text) + 4, wy + 10 + lh)) {
        lqDisplay.LeftPressed = 0;
        controls_local_users_click();
    }
    // Each user's control mode.
    const u8 users = (u8)(p_player->DoubleMode < LOCAL_USERS_MAX_COUNT ? p_player->DoubleMode + 1 : 1);
    for (u8 u = 0; u < users; u++) {
        const s32 y = lh + 18 + u * (lh + 4);
        const u16 mode = user_input_control_mode_get(controls_plyr(), u);
        // Modes below the first controller use consecutive strings. The others show the real slot
        // plus 1, not the order among enabled controllers: with slots 0 and 2 enabled, the second
        // controller mode shows 3.
        if (mode < UInpCtr_JOYSTICK0)
            std::snprintf(text, sizeof(text), "%s", gui_string(GSTR_CT_MODE_KEYBOARD + mode));
        else
            std::snprintf(text, sizeof(text), "%s %d", gui_string(GSTR_CT_MODE_JOYSTICK),
                (int)(controls_enabled_controller_slot(mode - UInpCtr_JOYSTICK0) + 1));
        const char *mode_text = frame_text(text);
        lqDisplay.DrawFlags = PDF_HOTSPOT;
        draw_text_purple_list2(100, y, mode_text, 0);
        if (lqDisplay.LeftPressed &&
            mouse_down_over_box_coords(wx + 100, wy + y, wx + 100 + my_string_width(mode_text) + 4, wy + y + lh)) {
            lqDisplay.LeftPressed = 0;
            controls_user_mode_click(u);
        }
    }
    lqDisplay.DrawFlags = 0;
    return controls_calibrate_button.DrawFn(&controls_calibrate_button);
}

// Moves the prompts by one stage per button press and release. Odd steps wait for a press, even
// steps for the release: 1 to 2 on press, 2 to 3 with the second text on release, and so on to 6,
// whose release ends it. Waiting for each release stops one long press from running through all
// three prompts.
void update_settings_controls_alert()
{
    const TqBool held = is_joy_pressed_any(0);
    switch (net_unkn_pos_02) {
    case 1:
    case 3:
    case 5:
        // Reached when the prompt has been closed without a button press: the box is neither shown
        // nor about to be, so the sequence is dropped.
        if (screentype != ST_ALERT_BOX && !show_alert)
            net_unkn_pos_02 = 0;
        else if (held)
            net_unkn_pos_02++;
        break;
    case 2:
    case 4:
        if (!held) {
            // The text is chosen by the old step, so the increment has to come after it.
            alert_box_text_fmt("%s", gui_string(net_unkn_pos_02 == 2 ? GSTR_CT_CALIB_STEP2 : GSTR_CT_CALIB_STEP3));
            net_unkn_pos_02++;
        }
        break;
    case 6:
        // Keeps the alert up while the last press is held; the release returns to the screen that
        // was showing before it.
        if (held) {
            show_alert = 1;
        } else {
            net_unkn_pos_02 = 0;
            show_alert = 0;
            if (screentype == ST_ALERT_BOX)
                screentype = old_screentype;
        }
        break;
    default:
        break;
    }
}

u8 show_options_controls_screen()
{
    // Until the list box reports GBXR_OPEN its result is passed straight on, so the prompts do not
    // advance and the users panel is not drawn.
    const u8 r = controls_list_box.DrawFn(&controls_list_box);
    if (r != GBXR_OPEN)
        return r;
    update_settings_controls_alert();
    return controls_joystick_box.DrawFn(&controls_joystick_box);
}

void show_controls_screen()
{
    // The draw function is null until the boxes are initialised, so an early call does nothing.
    if (controls_list_box.DrawFn == nullptr)
        return;
    if (page_skip_key_pressed() || (game_projector_speed && (controls_list_box.Flags & GBxFlg_RestartAnim)))
        skip_flashy_draw_controls_screen_boxes();
    show_options_controls_screen();
}

// Creates the widgets at fixed places first, then moves them to fit the screen. The second half
// reads the system button and the shared header box, which must already be laid out, and the
// widths and heights that the init calls leave in the new widgets.
void init_controls_screen_boxes()
{
    ScreenTextBox *box = &controls_list_box;
    init_screen_text_box(box, 213, 72, 420, 354, 6, small_med_font_set(), 1);
    box->DrawTextFn = show_menu_controls_list_box;
    box->ScrollWindowHeight = CT_SCROLL_HEIGHT;
    box->Lines = CONTROLS_LIST_LINES;
    box->Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    // Pushes the rows down to leave room for the column headings, which are drawn at y 4 of the
    // same window.
    box->ScrollWindowOffset += CT_SCROLL_OFFSET;
    lqFontPtr = small_med_font_set();
    // Measured with the font set on the line before, the same one the box was given, so that row
    // spacing matches the row text.
    box->LineHeight = (u8)(my_char_height('A') + box->LineSpacing);
    init_screen_button(&controls_defaults_button, 219, 405, gui_string(GSTR_CT_DEFAULTS), 6, med2_font_set(), 1, 0);
    controls_defaults_button.CallBackFn = do_controls_defaults;
    init_screen_button(&controls_save_button, 627, 405, gui_string(GSTR_SAVE), 6, med2_font_set(), 1,
        GBxFlg_AnimRestarted);
    controls_save_button.CallBackFn = do_controls_save;
    // The list box carries these two buttons. The calibrate button is not attached here; the users
    // panel draws it itself.
    box->Buttons[0] = &controls_defaults_button;
    box->Buttons[1] = &controls_save_button;
    init_screen_box(&controls_joystick_box, 7, 252, 197, 174, 6);
    controls_joystick_box.SpecialDrawFn = show_controls_joystick_box;
    init_screen_button(&controls_calibrate_button, 57, 405, gui_string(GSTR_CT_CALIBRATE), 6, med2_font_set(), 1, 0);
    controls_calibrate_button.CallBackFn = do_controls_calibrate;

    const s32 S = unkn13_SYSTEM_button.X, W = lqDisplay.GraphicsScreenWidth;
    const s32 B = system_screen_shared_header_box.Y + system_screen_shared_header_box.Height;
    // Leaves the same margin on the right as the system button has on the left: with S 7 and W
    // 640, X is 640 - 7 - 420 = 213. Vertically the box is centred between the header's bottom and
    // 435, so B 63 gives 72.
    box->X = (s16)(W - S - box->Width);
    box->Y = (s16)(B + (435 - B - (s32)box->Height) / 2);
    controls_joystick_box.X = (s16)S;
    controls_calibrate_button.X = (s16)(S + 50);
    const s32 w = box->Width - 18;
    sheet_columns_x[0] = 4;
    // The two binding columns take a quarter of the inner width each and the action names get the
    // rest. For width 420, w is 402 and the columns start at 205 and 305.
    sheet_columns_x[1] = (s16)(w - 2 * (w / 4) + 3);
    sheet_columns_x[2] = (s16)(w - w / 4 + 3);
    controls_defaults_button.X = (s16)(box->X + 6);
    controls_save_button.X = (s16)(box->X + box->Width - controls_save_button.Width - 18);
    const s16 by = (s16)(box->Y + box->Height - controls_defaults_button.Height - 5);
    controls_defaults_button.Y = by;
    controls_save_button.Y = by;
    // Aligns the bottom edge of the users panel with that of the list box. It uses the list's
    // final Y, so it has to follow the placement above.
    controls_joystick_box.Y = (s16)(box->Y + box->Height - controls_joystick_box.Height);
    controls_calibrate_button.Y = (s16)(controls_joystick_box.Y + controls_joystick_box.Height - 21);
}

void end_controls_key_editing()
{
    controls_edited_gkey = 0;
    controls_enter_latch = 0;
}

void reset_controls_screen_boxes_flags()
{
    end_controls_key_editing();
    // Assigned rather than or-ed, so CT_STATIC_DRAWN and a leftover skip bit are dropped and the
    // headings are drawn again. The scroll bar bits must be named here because the assignment
    // would otherwise remove them.
    controls_list_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    controls_joystick_box.Flags = GBxFlg_RestartAnim;
}

void set_flag01_controls_screen_boxes()
{
    // Or-ed in, unlike the reset above, so the other bits, including CT_STATIC_DRAWN, stay as they
    // are.
    controls_list_box.Flags |= GBxFlg_RestartAnim;
    for (ScreenButton *b : {&controls_defaults_button, &controls_save_button, &controls_calibrate_button})
        b->Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_controls_screen_boxes()
{
    controls_list_box.Flags |= GBxFlg_SkipAnim;
    controls_joystick_box.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton *b : {&controls_defaults_button, &controls_save_button, &controls_calibrate_button})
        b->Flags |= GBxFlg_SkipAnim;
}
