// The login page: the player types a name and picks a campaign; LOGIN starts
// the campaign (or opens the system menu in a network game), ABORT returns
// to the main menu.
#include "felogin.h"

#include <cstring>

#include "campaign.h"
#include "confini.h"
#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "menus.h"
#include "mission.h"
#include "mydraw.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "user_settings.h"
#include "wadfile.h"
#include "mission_end.h"
#include "feoptions.h"

// The login: the player's name, campaign and city choices, read by the
// thing world and the pages.
LoginControl login_control;
ScreenBox login_name_box;
ScreenBox login_campaigns_box;
ScreenButton login_continue_button;
ScreenButton login_abort_button;

namespace {

enum LoginConsts : u8 {
    LOGIN_NAME_LIMIT = 15,
    LOGIN_COLOUR_TEXT = 87,
    LOGIN_FIELD_COLOUR = 243,
    SMP_LOGIN_CHEAT = 71,
};
enum LoginTexts {
    GSTR_LG_NAME = 454,
    GSTR_LG_ABORT = 388,
};
// The name box's label and input field are in the back buffer.
constexpr u16 LOGIN_BOX_STATIC_DRAWN = 0x8000;

// Measures the label in the med2 font and leaves that font selected, so a caller that draws or
// measures in another font must set lqFontPtr again afterwards. The same width places the input
// field in show_login_name and sizes the box in init_login_screen_boxes.
s32 label_width()
{
    lqFontPtr = med2_font_set();
    return my_string_width(gui_string(GSTR_LG_NAME));
}

// Insets the text window by 4 pixels on each side; the text positions in both boxes' draw
// functions are relative to it.
void set_inner_window(const ScreenBox *box)
{
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
}

// Height of a campaign's name in lines.
s32 campaign_name_lines(s32 i)
{
    const char *name = campaigns[i].TextName;
    // A missing or empty name still counts as one line, so its row keeps a height and can be
    // clicked.
    if (name == nullptr || name[0] == '\0')
        return 1;
    const s32 n = my_count_lines(name);
    return n > 0 ? n : 1;
}

u8 login_do_login_2(u8 click)
{
    (void)click;
    return do_login_2();
}

u8 login_do_abort_2(u8 click)
{
    (void)click;
    return do_abort_2();
}

} // namespace

// The comparison is exact, including case, and no name matches while cheat_login_name_valid()
// refuses.
TqBool login_name_is_cheat(const char *name)
{
    if (!cheat_login_name_valid())
        return false;
    return std::strcmp(name, cheat_login_name) == 0;
}

void login_name_capitalise(char *name)
{
    strtocapwords(name);
}

u8 show_login_name(ScreenBox *box)
{
    set_inner_window(box);
    const s32 w = label_width();
    // The label and field are painted once and copied to the back buffer; later frames redraw just
    // the typed name and the cursor. The bit lasts until reset_login_screen_boxes_flags overwrites
    // Flags.
    if (!(box->Flags & LOGIN_BOX_STATIC_DRAWN)) {
        lqFontPtr = med_font_set();
        lqDisplay.DrawFlags = 0;
        draw_text_purple_list2(0, 2, gui_string(GSTR_LG_NAME), 0);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(text_window_x1 + w + 2, text_window_y1, 244, 14, LOGIN_FIELD_COLOUR);
        lqDisplay.DrawFlags = 0;
        copy_box_purple_list(box->X - 3, box->Y - 3, box->Width + 6u, box->Height + 6u);
        box->Flags |= LOGIN_BOX_STATIC_DRAWN;
        // Drops keys buffered before the box first appeared, so that they don't end up in the
        // name.
        reset_buffered_keys();
    }
    lqFontPtr = med2_font_set();
    user_read_value(login_name, LOGIN_NAME_LIMIT, URV_CAPITALS);
    lqFontPtr = med2_font_set();
    draw_text_purple_list2(w + 4, 2, login_name, 0);
    // Tested every frame while the name is typed, so no login is needed. The sample plays only
    // while the flag is still unset, hence once; changing the name afterwards does not clear the
    // flag here.
    if (!in_network_game && login_name_is_cheat(login_name)) {
        if (!(ingame.UserFlags & UsrF_Cheats))
            gui_play_sample(SMP_LOGIN_CHEAT, 3);
        ingame.UserFlags |= UsrF_Cheats;
    }
    // The cursor blinks by being drawn on odd game turns only. Text window coordinates are
    // absolute, so the graphics window's origin is subtracted for the sprite.
    if (gameturn & 1) {
        const TqSprite *cursor = LqFontCharSprite(med2_font_set(), '-');
        if (cursor != nullptr)
            draw_sprite_purple_list(text_window_x1 + w + my_string_width(login_name) + 4 - lqDisplay.GraphicsWindowX,
                text_window_y1 + 6 - lqDisplay.GraphicsWindowY, cursor);
    }
    return 0;
}

// The rows of the campaign list: row i's text top and height.
static void campaign_row(const ScreenBox *box, s32 i, s32 n, s32 *top, s32 *height)
{
    // Rows are centred on multiples of the pitch. With a box height of 174, three campaigns and a
    // character height of 10, the pitch is 166 / 4 = 41: a one-line first row starts at 41 - 5 =
    // 36, a two-line one (height 24) at 41 - 12 = 29.
    lqFontPtr = small_med_font_set();
    const s32 h = my_char_height('A');
    const s32 pitch = (box->Height - 8) / (n + 1);
    const s32 lines = campaign_name_lines(i);
    *height = lines * h + 4 * (lines - 1);
    *top = (i + 1) * pitch - *height / 2;
}

u8 show_campaigns_list(ScreenBox *box)
{
    set_inner_window(box);
    const s32 n = selectable_campaigns_count();
    lqFontPtr = small_med_font_set();
    lqDisplay.DrawColour = LOGIN_COLOUR_TEXT;
    for (s32 i = 0; i < n; i++) {
        s32 top, height;
        campaign_row(box, i, n, &top, &height);
        lqDisplay.DrawFlags = (u16)((u16)PDF_HOTSPOT | (u16)TXTDF_ALIGN_CENTRE | (i == background_type ? (u16)TXTDF_ONE_COLOUR : 0));
        lqFontPtr = small_med_font_set();
        // The text drawn comes from gui strings 999, 1099, 1199 and so on, while campaign_row
        // measures campaigns[i].TextName; both need the same number of lines for the row to sit
        // centred.
        draw_text_purple_list2(0, top, gui_string(999 + 100 * i), 0);
    }
    lqDisplay.DrawFlags = 0;
    if (lqDisplay.LeftPressed) {
        s32 px = lqDisplay.MousePressX, py = lqDisplay.MousePressY;
        // On screens under 400 lines the mouse position is doubled to match the text window's
        // coordinates: a press at 100, 60 is tested as 200, 120.
        if (lqDisplay.GraphicsScreenHeight < 400) {
            px *= 2;
            py *= 2;
        }
        for (s32 i = 0; i < n; i++) {
            s32 top, height;
            campaign_row(box, i, n, &top, &height);
            const s32 y1 = text_window_y1 + top, y2 = y1 + height;
            // The whole width of the window counts as the row, not just the text. The press is
            // consumed only on a hit, so one elsewhere stays available to the buttons drawn later.
            if (px > text_window_x1 && px < text_window_x2 && py > y1 && py < y2) {
                lqDisplay.LeftPressed = 0;
                background_type = (u8)i;
                break;
            }
        }
    }
    return 0;
}

// An empty name returns 0 and changes nothing. Otherwise the name is capitalised first, so
// whatever follows sees its final form. A network game leaves for the system menu before the
// campaign preparation and the mail sample.
u8 do_login_2()
{
    if (login_name[0] == '\0')
        return 0;
    login_name_capitalise(login_name);
    read_user_settings();
    update_options_screen_state();
    load_wep_mod_desc_text();
    if (in_network_game) {
        screentype = ST_SYSMENU;
        game_system_screen = 3;
        reload_background_flag = 1;
        edit_flag = 0;
        return 1;
    }
    if (ingame.Flags & GamF_MortalGame) {
        sysmnu_button_enable(1, 2);
        ingame.Flags &= ~GamF_MortalGame;
    }
    campaign_new_game_prepare();
    if (new_mail) {
        // Picks one of three consecutive samples: r = 7 gives the second.
        const u16 r = LqRandomAnyShort();
        gui_play_sample((u16)(SMP_FE_NEW_MAIL_FIRST + r % 3), 3);
    }
    return 1;
}

u8 do_abort_2()
{
    redraw_screen_flag = 1;
    screentype = ST_MAIN;
    edit_flag = 0;
    return 1;
}

void init_login_screen_boxes()
{
    const s32 W = lqDisplay.GraphicsScreenWidth;
    init_screen_box(&login_name_box, 150, 128, 337, 22, 6);
    // 254 is the 8 pixels of window inset, the 2 pixel gap after the label and the 244 pixel
    // field.
    login_name_box.Width = (u16)(label_width() + 254);
    login_name_box.X = (s16)((W - login_name_box.Width) / 2 - 1);
    login_name_box.Y = 120;
    login_name_box.SpecialDrawFn = show_login_name;
    init_screen_box(&login_campaigns_box, 219, 159, 200, 100, 6);
    login_campaigns_box.X = (s16)((W - login_campaigns_box.Width) / 2 - 1);
    login_campaigns_box.Y = 150;
    lqFontPtr = small_med_font_set();
    // The division comes before the multiplication: a character height of 10 and three campaigns
    // give 12 * 14 + 6 = 174. The buttons' y positions build on this height, 30 and 60 pixels
    // below the box's bottom edge.
    login_campaigns_box.Height =
        (u16)((5 * my_char_height('A')) / 4 * (3 * selectable_campaigns_count() + 5) + 6);
    login_campaigns_box.SpecialDrawFn = show_campaigns_list;
    const s16 h = (s16)login_campaigns_box.Height;
    init_screen_button(&login_continue_button, 0, (s16)(h + 180), gui_string(GSTR_CONTINUE), 6, med2_font_set(), 1, 0);
    login_continue_button.X = (s16)((W - login_continue_button.Width) / 2 - 1);
    login_continue_button.Border = 3;
    login_continue_button.AccelKey = KC_RETURN;
    login_continue_button.CallBackFn = login_do_login_2;
    init_screen_button(&login_abort_button, 0, (s16)(h + 210), gui_string(GSTR_LG_ABORT), 6, med2_font_set(), 1, 0);
    login_abort_button.X = (s16)((W - login_abort_button.Width) / 2 - 1);
    login_abort_button.Border = 3;
    login_abort_button.AccelKey = KC_ESCAPE;
    login_abort_button.CallBackFn = login_do_abort_2;
}

void reset_login_screen_boxes_flags()
{
    // Assigned rather than or-ed, which also clears LOGIN_BOX_STATIC_DRAWN and makes the label and
    // field be painted again.
    login_name_box.Flags = GBxFlg_RestartAnim;
    login_campaigns_box.Flags = GBxFlg_RestartAnim;
}

void set_flag01_login_screen_boxes()
{
    login_continue_button.Flags |= GBxFlg_RestartAnim;
    login_abort_button.Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_login_screen_boxes()
{
    login_name_box.Flags |= GBxFlg_SkipAnim;
    login_campaigns_box.Flags |= GBxFlg_SkipAnim;
    login_continue_button.Flags |= GBxFlg_SkipAnim;
    login_abort_button.Flags |= GBxFlg_SkipAnim;
}

void show_login_screen()
{
    // Without a draw function the boxes have not been set up yet, so nothing is drawn.
    if (login_name_box.DrawFn == nullptr)
        return;
    TqBool skip = game_projector_speed && (login_name_box.Flags & GBxFlg_RestartAnim);
    // Space skips the opening animation only while no text is being edited, since it may belong to
    // the name. The skip flags must be set before the draw calls below to act in this frame.
    if (!edit_flag && is_key_pressed(KC_SPACE, KMod_DONTCARE)) {
        clear_key_pressed(KC_SPACE);
        skip = true;
    }
    if (skip)
        skip_flashy_draw_login_screen_boxes();
    login_name_box.DrawFn(&login_name_box);
    login_campaigns_box.DrawFn(&login_campaigns_box);
    login_continue_button.DrawFn(&login_continue_button);
    login_abort_button.DrawFn(&login_abort_button);
}
