// The status bar across the top of the front end's pages and the
// application bar across the bottom, redrawn every menu frame.
#include "feapp.h"

#include <cstdio>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "display.h"
#include "control.h"
#include "feequip.h"
#include "femail.h"
#include "femain.h"
#include "fenet.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "menus.h"
#include "mydraw.h"
#include "netplayer.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "fecontrols.h"

// Draws the status boxes and the icon bar, and turns clicks and keys on them into page changes.
// Drawing and input are separate passes that ask the same functions for icon positions, so what is
// shown and what reacts agree. A press is remembered in `app_icon_pressed`; letting go over the
// same icon fires it, mostly by setting `change_screen`, and leaving the icon cancels it.
// Positions derive from the two bar boxes, which must be set up before either pass runs.
ScreenBox global_top_bar_box;
ScreenBox global_apps_bar_box;
u8 app_icons_first_brief;
u8 app_icons_first_email;
// The animation step of each page icon, kept below that icon's frame count.
u8 app_icon_frame[APP_PAGE_ICONS];
u8 unread_email_icon_frame;
// The mark of the icon pressed and not yet let go, 0 for none. Page icon i uses 2 * i + 2 for the
// left button and 2 * i + 3 for the right, so icon 3 owns 8 and 9.
s16 app_icon_pressed;
const char *misc_text[5] = {"", "C", "", "NC", "REF:"};

namespace {

// Each page icon's animation: its first sprite and frame count.
struct AppIconAnim {
    // Two runs of `Frames` sprites follow each other: the picture shown on hover from `First`,
    // then the icon's frame from `First + Frames`. For {33, 3} at step 1 these are sprites 34 and
    // 37.
    u16 First;
    u8 Frames;
};
constexpr AppIconAnim app_icon_anims[APP_PAGE_ICONS] = {
    {1, 8}, {17, 8}, {33, 3}, {39, 12}, {63, 8}, {148, 4},
};

// The unread-mail icon is icon 6 of the rectangles.
constexpr s32 APP_ICON_UNREAD = APP_PAGE_ICONS;

// Hover sounds already played: one bit per page icon, one per brief icon,
// and the unread-mail icon.
u8 app_icon_hover_played;
// The bits follow the position on the bar, not the brief shown there.
u16 brief_icon_hover_played;
u8 unread_icon_hover_played;

// The status bar's boxes: offset and width from the bar's X.
struct StatusBox {
    s16 Offset;
    u16 Width;
};
// The boxes run left to right without overlapping: time covers offsets 4 to 62 and date begins at
// 63; city ends at 347 and tech begins at 352. Widening one means moving those after it.
constexpr StatusBox status_time = {4, 59};
constexpr StatusBox status_date = {63, 81};
constexpr StatusBox status_city = {148, 200};
constexpr StatusBox status_tech = {352, 156};
constexpr StatusBox status_credits = {511, 121};

enum BarColours : u8 {
    BAR_COLOUR_TEXT = 87,
};

// The pointer's held button counts the joystick's fire button too.
TqBool bar_button_held(TqBool right)
{
    if (right)
        return lqDisplay.RightHeld != 0;
    // During calibration the fire button belongs to the calibration, so it must not click the bar
    // as well.
    return lqDisplay.LeftHeld != 0 || (gui_joy_fire_held() && !controls_calibration_in_progress());
}

// A press on an icon: the button held on it, or the latch of a press that
// began within it and was let go before this frame (a quick click). The
// latch is taken either way; the release over the icon then fires it.
TqBool bar_icon_pressed(s32 x1, s32 y1, s32 x2, s32 y2, TqBool right)
{
    u8 &latch = right ? lqDisplay.RightPressed : lqDisplay.LeftPressed;
    // A held button counts wherever it went down, so callers check first that the pointer is over
    // the icon. Clearing the latch during a hold matters too: left set, it would read as a second
    // press in the frame of the release.
    if (bar_button_held(right) || (latch && mouse_down_over_box_coords(x1, y1, x2, y2))) {
        latch = 0;
        return true;
    }
    return false;
}

// A text copied to the frame's text scratch and queued.
void bar_text(s32 x, s32 y, const char *text)
{
    // The position is relative to the current text window; font, window and draw flags are the
    // caller's to set. A null text, or one that fails to convert, draws nothing.
    const char *t = (text != nullptr) ? loctext_to_gtext(text) : nullptr;
    if (t != nullptr)
        draw_text_purple_list2(x, y, t, 0);
}

const TqSprite *icon_sprite(u16 n) { return sprite_set_entry(fe_icons_sprites_set(), n); }

void bar_sprite(s32 x, s32 y, u16 n, u16 flags)
{
    const TqSprite *spr = icon_sprite(n);
    if (spr == nullptr)
        return;
    // The flags are global and end at 0, so a caller wanting flags for its text sets them after
    // this call, as the brief icon does.
    lqDisplay.DrawFlags = flags;
    draw_sprite_purple_list(x, y, spr);
    lqDisplay.DrawFlags = 0;
}

// A box of the status bar with its text, and a suffix after it.
void status_box_draw(const StatusBox &b, const char *text, const char *suffix, s16 suffix_x)
{
    const s32 x = global_top_bar_box.X + b.Offset, y = global_top_bar_box.Y;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    draw_box_purple_list(x, y, b.Width, global_top_bar_box.Height, GBX_COLOUR_BACKGROUND);
    lqDisplay.DrawFlags = DRAW_OUTLINE;
    // The outline sits one pixel inside the background on every side, hence the 2 off each size:
    // the 59 wide time box gets a 57 wide frame.
    draw_box_purple_list(x + 1, y + 1, b.Width - 2u, global_top_bar_box.Height - 2u, GBX_COLOUR_FRAME);
    lqDisplay.DrawFlags = 0;
    // Text positions now count from the box's corner. The window stays set on return, and the
    // credits box relies on that to add its digits.
    my_set_text_window((u16)x, (u16)y, b.Width, global_top_bar_box.Height);
    lqFontPtr = small_med_font_set();
    if (text != nullptr)
        bar_text(3, 3, text);
    if (suffix != nullptr) {
        lqFontPtr = small_font_set();
        bar_text(suffix_x, 5, suffix);
    }
}

void global_time_box_draw()
{
    char buf[16];
    main_gtext_format_time(buf, sizeof(buf), global_date.Hour, global_date.Minute);
    status_box_draw(status_time, buf, main_gtext_part_of_day(global_date.Hour), 43);
}

void global_date_box_draw()
{
    char buf[16];
    main_gtext_format_date(buf, sizeof(buf), global_date.Day, global_date.Month, global_date.Year);
    status_box_draw(status_date, buf, misc_text[3], 66);
}

// The lobby's city: CITY_NONE shows no name, and so does the host's "no
// city yet" (CITY_NEW_GAME) in a world that has no city of that number; in
// a larger world that number is a city like any other. A value from the
// network that names no city shows none either and is warned about once
// per lobby.
void global_citydrop_box_draw()
{
    char buf[96];
    const u8 city = login_control.City;
    const char *name = "";
    if (city != CITY_NONE) {
        // Both limits are checked because the number can come from the network and is used as an
        // index. A valid city is also made the map's highlighted one, so drawing this box has an
        // effect beyond the bar.
        if (city < num_cities && city < CITIES_MAX_COUNT) {
            name = city_full_name(city);
            map_hl_city_id = city;
        } else if (city != CITY_NEW_GAME && lobby_city_warned != city) {
            LqWarnLog("KRVN: %s: Lobby city %d is not among the %d cities\n", __func__, (int)city, (int)num_cities);
            // Remembering the number keeps a box redrawn every frame from logging every frame; a
            // different bad number is still reported.
            lobby_city_warned = city;
        }
    }
    std::snprintf(buf, sizeof(buf), "%s: %s", gui_string(GSTR_CITY), name != nullptr ? name : "");
    status_box_draw(status_city, buf, nullptr, 0);
}

void global_techlevel_box_draw()
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s: %d", gui_string(GSTR_TECH_LEVEL), (int)login_control.TechLevel);
    status_box_draw(status_tech, buf, nullptr, 0);
}

void global_credits_box_draw()
{
    char buf[40];
    s32 zeros = 0;
    main_gtext_format_credits(buf, sizeof(buf), ingame.Credits, &zeros);
    // Only the box and its suffix are drawn here, with no text, because the number needs two
    // drawing styles. The suffix leaves the small font selected, so the font is set again below.
    status_box_draw(status_credits, nullptr, misc_text[1], 111);
    const char *text = loctext_to_gtext(buf);
    if (text == nullptr)
        return;
    // The leading zeros translucent, the digits solid behind them.
    lqFontPtr = small_med_font_set();
    // A number has at least one character, so there are at most CREDITS_DIGITS - 1 zeros and the
    // terminator fits.
    char zero_text[CREDITS_DIGITS + 1];
    for (s32 i = 0; i < zeros; i++)
        zero_text[i] = '0';
    zero_text[zeros] = '\0';
    if (zeros > 0) {
        lqDisplay.DrawFlags = DRAW_TRANS1;
        bar_text(3, 3, zero_text);
    }
    lqDisplay.DrawFlags = 0;
    // The digits start where the zeros end, measured in the font set above; `text + zeros` skips
    // the padding already drawn.
    draw_text_purple_list2(3 + my_string_width(zero_text), 3, text + zeros, 0);
}

TqBool in_network_lobby() { return login_control.State == LOGIN_STATE_NETWORK; }

// Page icon drawing and input.

// The icon's frame picture: solid while a button is held over it, else translucent.
void draw_app_icon_hilight(const TqRect &r, const AppIconAnim &a, u8 frame, TqBool held)
{
    bar_sprite(r.left, r.top, (u16)(a.First + a.Frames + frame), (u16)((u16)PDF_HOTSPOT | (held ? 0u : (u16)DRAW_TRANS1)));
}

void draw_app_icon_normal(const TqRect &r, const AppIconAnim &a, u8 frame)
{
    bar_sprite(r.left, r.top, (u16)(a.First + a.Frames + frame), (u16)PDF_HOTSPOT | (u16)DRAW_TRANS1);
}

void draw_purple_app_utility_icon(s32 i)
{
    TqRect r;
    // A false result means the icon is hidden or has no sprite, and nothing of its state changes.
    if (!get_purple_apps_icon_rect(&r, i))
        return;
    const AppIconAnim &a = app_icon_anims[i];
    u8 &frame = app_icon_frame[i];
    const u8 bit = (u8)(1u << i);
    if (mouse_move_over_box_coords(r.left, r.top, r.right, r.bottom)) {
        // The bit makes the hover sound play once per visit; it is cleared when the pointer
        // leaves.
        if (!(app_icon_hover_played & bit)) {
            gui_play_sample(SMP_FE_HOVER, 1);
            app_icon_hover_played |= bit;
        }
        const TqBool held = bar_button_held(false) || bar_button_held(true);
        draw_app_icon_hilight(r, a, frame, held);
        bar_sprite(r.left, r.top, (u16)(a.First + frame), 0);
        frame = (u8)((frame + 1) % a.Frames);
    } else {
        app_icon_hover_played &= (u8)~bit;
        draw_app_icon_normal(r, a, frame);
        // After the pointer leaves, the animation runs on to step 0 instead of jumping back: from
        // step 5 of 8 it takes three more frames.
        if (frame != 0)
            frame = (u8)((frame + 1) % a.Frames);
        // Leaving the icon cancels its press, so dragging off and letting go elsewhere opens
        // nothing.
        if (app_icon_pressed == 2 * i + 2 || app_icon_pressed == 2 * i + 3)
            app_icon_pressed = 0;
    }
}

void get_purple_app_utility_icon_inputs(s32 i)
{
    TqRect r;
    if (!get_purple_apps_icon_rect(&r, i))
        return;
    const s16 left_mark = (s16)(2 * i + 2), right_mark = (s16)(2 * i + 3);
    if (!mouse_move_over_box_coords(r.left, r.top, r.right, r.bottom)) {
        if (app_icon_pressed == left_mark || app_icon_pressed == right_mark)
            app_icon_pressed = 0;
        return;
    }
    // The press tests come first: while a button is down the mark is merely set again each frame,
    // and only a frame without a press can reach the release branches below.
    if (bar_icon_pressed(r.left, r.top, r.right, r.bottom, false)) {
        app_icon_pressed = left_mark;
    } else if (bar_icon_pressed(r.left, r.top, r.right, r.bottom, true)) {
        app_icon_pressed = right_mark;
    } else if (app_icon_pressed == left_mark && i == APP_ICON_RESEARCH && dragged_weapon_can_drop_on_research()) {
        app_icon_pressed = 0;
        dragged_weapon_drop_on_research();
    } else if (app_icon_pressed == left_mark || app_icon_pressed == right_mark) {
        app_icon_pressed = 0;
        // Page numbers are the icon number plus one, the same numbering `app_bar_keys` uses: icon
        // 3 gives 4, the page of F3.
        change_screen = (u8)(i + 1);
        gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 2);
    }
}

// The unread-mail icon.

TqBool unread_email_icon_visible()
{
    if (!new_mail)
        return false;
    return !(screentype == ST_SYSMENU && game_system_screen == SYSSCR_NETWORK);
}

TqBool unread_email_icon_reacts()
{
    // On the controls page the icon is still drawn but ignores the pointer and Return, and
    // likewise while `edit_flag` is set. Otherwise it would take the Return key away from those
    // uses.
    if (screentype == ST_SYSMENU && (game_system_screen == SYSSCR_NETWORK || game_system_screen == SYSSCR_CONTROLS))
        return false;
    return !edit_flag;
}

void draw_unread_email_icon(s32 x, s32 y, u8 frame)
{
    // Step 0 draws nothing, which makes the icon blink; 1 is idle, 2 to 5 add an overlay, and 6 is
    // the opened picture.
    if (frame == 0)
        return;
    if (frame == 1) {
        bar_sprite(x, y, APP_SPR_UNREAD_IDLE, PDF_HOTSPOT);
    } else if (frame <= 5) {
        bar_sprite(x, y, (u16)(APP_SPR_UNREAD_BASE + frame), PDF_HOTSPOT);
        bar_sprite(x, y, (u16)(APP_SPR_UNREAD_OVERLAY_BASE + frame), 0);
        if (frame == 2)
            gui_play_sample(SMP_APP_UNREAD_BLINK, 1);
    } else {
        bar_sprite(x, y, APP_SPR_UNREAD_OPENED, PDF_HOTSPOT);
    }
}

void draw_purple_app_unread_email_icon()
{
    TqRect r;
    if (!unread_email_icon_visible() || !get_purple_apps_icon_rect(&r, APP_ICON_UNREAD))
        return;
    const TqBool active = unread_email_icon_reacts() && mouse_move_over_box_coords(r.left, r.top, r.right, r.bottom);
    if (active && !unread_icon_hover_played) {
        gui_play_sample(SMP_FE_HOVER, 1);
        unread_icon_hover_played = 1;
    } else if (!active) {
        unread_icon_hover_played = 0;
    }
    // The step moves on odd game turns only. Under the pointer it loops through 2 to 5, so from 6
    // it goes to 2 and from 5 back to 2; otherwise it runs 0 to 6 and wraps, passing through the
    // empty step 0.
    if (gameturn & 1) {
        if (active)
            unread_email_icon_frame = (u8)(unread_email_icon_frame < 2 || unread_email_icon_frame >= 5
                ? 2 : unread_email_icon_frame + 1);
        else
            unread_email_icon_frame = (u8)((unread_email_icon_frame + 1) % 7);
    }
    draw_unread_email_icon(r.left, r.top, unread_email_icon_frame);
}

void activate_unread_email()
{
    if (is_purple_alert_on_top())
        return;
    // The delivery comes first because the lines below use the counts as they stand after it. If
    // nothing was delivered, the page and the open brief stay as they were.
    const s32 got = activate_queued_mail();
    if (got == MAIL_DELIVERED_NONE)
        return;
    if (got == MAIL_DELIVERED_BRIEF) {
        // Only the latest five briefs keep icons: with 8 briefs the first shown is index 3.
        app_icons_first_brief = (u8)(next_brief > 5 ? next_brief - 5 : 0);
        // `open_brief` holds one-based numbers: positive for a brief, negative for a mail, 0 for
        // none. With 8 briefs the new one is 8, stored at index 7.
        open_brief = (s16)next_brief;
        set_heading_box_text(gui_string(GSTR_BRIEF_HEADING));
    } else {
        app_icons_first_email = (u8)(next_email > 4 ? next_email - 4 : 0);
        open_brief = (s16)-next_email;
        set_heading_box_text(gui_string(GSTR_MAIL_HEADING));
    }
    change_screen = 7;
    gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 2);
    // Still set after a delivery, this announces further mail with one of three consecutive
    // samples picked at random.
    if (new_mail) {
        const u16 r = LqRandomAnyShort();
        gui_play_sample((u16)(SMP_FE_NEW_MAIL_FIRST + r % 3), 3);
    }
}

void get_purple_app_unread_email_icon_inputs()
{
    TqRect r;
    if (!unread_email_icon_visible() || !unread_email_icon_reacts() ||
        !get_purple_apps_icon_rect(&r, APP_ICON_UNREAD))
        return;
    // Return works wherever the pointer is. It is cleared before acting so that code reading the
    // keys later does not act on it too.
    if (is_key_pressed(KC_RETURN, KMod_DONTCARE)) {
        clear_key_pressed(KC_RETURN);
        activate_unread_email();
        return;
    }
    if (!mouse_move_over_box_coords(r.left, r.top, r.right, r.bottom)) {
        if (app_icon_pressed == APP_MARK_UNREAD)
            app_icon_pressed = 0;
        return;
    }
    if (bar_icon_pressed(r.left, r.top, r.right, r.bottom, false)) {
        app_icon_pressed = APP_MARK_UNREAD;
    } else if (app_icon_pressed == APP_MARK_UNREAD) {
        app_icon_pressed = 0;
        activate_unread_email();
    }
}

// Brief icons, from the bar's right end leftwards.

// The first brief with an icon: as the last delivery set it, or lower once
// briefs have left the list (their missions won), so that the briefs left
// keep their icons.
s32 brief_icons_first()
{
    const s32 latest = next_brief > 5 ? next_brief - 5 : 0;
    // The smaller value wins. If 8 briefs set the first to 3 and two then leave, `latest` is 1, so
    // icons start at index 1 and the remaining five are all shown.
    return app_icons_first_brief < latest ? app_icons_first_brief : latest;
}

s32 brief_icons_shown()
{
    const s32 first = brief_icons_first();
    if (next_brief <= first)
        return 0;
    const s32 n = next_brief - first;
    // The cap covers a stored first index lower than `latest`, where more briefs follow it than
    // the bar has places for.
    return n > APP_BRIEF_ICONS_MAX ? APP_BRIEF_ICONS_MAX : n;
}

void draw_purple_app_email_icon(s32 k)
{
    // k is the place on the bar counted from the right end, so the lowest numbered brief shown
    // stands rightmost.
    const s32 brief = brief_icons_first() + k;
    if (brief >= BRIEFS_MAX_COUNT)
        return;
    s32 x, y;
    get_purple_apps_brief_icon_pos(k, &x, &y);
    const TqSprite *spr = icon_sprite(APP_SPR_BRIEF);
    if (spr == nullptr)
        return;
    // The mask has 16 bits, so APP_BRIEF_ICONS_MAX must not go above 16.
    const u16 bit = (u16)(1u << k);
    const TqBool over = mouse_move_over_box_coords(x, y, x + spr->Width - 1, y + spr->Height - 1);
    if (over && !(brief_icon_hover_played & bit)) {
        gui_play_sample(SMP_FE_HOVER, 1);
        brief_icon_hover_played |= bit;
    } else if (!over) {
        brief_icon_hover_played &= (u16)~bit;
    }
    const TqBool pressed = app_icon_pressed == APP_MARK_BRIEF_FIRST + 2 * k;
    bar_sprite(x, y, APP_SPR_BRIEF, (u16)((u16)PDF_HOTSPOT | (pressed ? 0u : (u16)DRAW_TRANS1)));
    const EmailItem &b = brief_store[brief];
    // The texts are drawn in the single colour set below only when `mission_remain_until_success`
    // holds for the brief's mission.
    const u16 text_flags = mission_remain_until_success(b.Mission) ? DRAW_ONE_COLOUR : 0;
    lqDisplay.DrawColour = BAR_COLOUR_TEXT;
    my_set_text_window((u16)x, (u16)y, spr->Width, spr->Height);
    char buf[16];
    lqDisplay.DrawFlags = text_flags;
    lqFontPtr = small2_font_set();
    bar_text(8, 3, misc_text[4]);
    // Centres a text in a 35 pixel field that starts 4 pixels into the icon: a text 15 wide begins
    // at (35 - 15) / 2 + 4 = 14. The font is set first because the width is measured with it.
    auto centred = [&](const TqSpriteSet *font, s32 ty, const char *text) {
        lqFontPtr = font;
        const char *t = loctext_to_gtext(text);
        if (t != nullptr)
            draw_text_purple_list2((35 - my_string_width(t)) / 2 + 4, ty, t, 0);
    };
    std::snprintf(buf, sizeof(buf), "%d", (int)b.RefNum);
    centred(med2_font_set(), 10, buf);
    std::snprintf(buf, sizeof(buf), "%02d/%02d", (int)b.Day, (int)b.Month);
    centred(small2_font_set(), 23, buf);
    std::snprintf(buf, sizeof(buf), "%02dNC", (int)b.Year);
    centred(small2_font_set(), 30, buf);
    lqFontPtr = small2_font_set();
    bar_text(4, 37, gui_string(GSTR_MAIL_ICON_MSN));
    lqDisplay.DrawFlags = 0;
}

void get_purple_app_email_icon_inputs(s32 k)
{
    s32 x, y;
    get_purple_apps_brief_icon_pos(k, &x, &y);
    const TqSprite *spr = icon_sprite(APP_SPR_BRIEF);
    if (spr == nullptr)
        return;
    const s16 mark = (s16)(APP_MARK_BRIEF_FIRST + 2 * k);
    if (!mouse_move_over_box_coords(x, y, x + spr->Width - 1, y + spr->Height - 1)) {
        if (app_icon_pressed == mark)
            app_icon_pressed = 0;
        return;
    }
    if (bar_icon_pressed(x, y, x + spr->Width - 1, y + spr->Height - 1, false)) {
        app_icon_pressed = mark;
    } else if (app_icon_pressed == mark) {
        app_icon_pressed = 0;
        change_screen = 7;
        set_heading_box_text(gui_string(GSTR_BRIEF_HEADING));
        // One-based, as `open_brief` expects: with the first icon at index 3, place 1 shows index
        // 4 and opens brief 5.
        open_brief = (s16)(brief_icons_first() + k + 1);
        gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 2);
    }
}

void app_bar_keys()
{
    // While a control is being assigned, a function key is the key to assign and must not change
    // the page.
    if (is_defining_control_key())
        return;
    struct KeyPage {
        u8 Key;
        u8 Change;
    };
    // Page 2 has no key, matching icon 1, which is never shown. Page 7 is the brief and mail page,
    // which has no page icon.
    constexpr KeyPage keys[] = {{KC_F1, 1}, {KC_F2, 3}, {KC_F3, 4}, {KC_F4, 5}, {KC_F5, 6}, {KC_F6, 7}};
    for (const KeyPage &k : keys) {
        if (!is_key_pressed(k.Key, KMod_DONTCARE))
            continue;
        if (k.Change == 6 && research_scientists_count() <= 0)
            continue;
        // In a lobby a client's page key opens only a page whose icon its
        // bar shows: it has no world map, where the host alone chooses the
        // city, and no research.
        if (in_network_lobby() && !net_local_player_hosts_the_game() && k.Change <= APP_PAGE_ICONS &&
            !is_purple_apps_utility_visible(k.Change - 1))
            continue;
        // With nothing opened yet, page 7 has no text to show. Keys skipped by these tests are not
        // cleared and stay available to other code.
        if (k.Change == 7 && open_brief == 0)
            continue;
        clear_key_pressed(k.Key);
        // The loop goes on after a match, so if two usable keys are down in one frame the later in
        // the table wins and both are cleared.
        change_screen = k.Change;
    }
}

} // namespace

// --- Texts.

void main_gtext_format_time(char *buf, u32 size, u8 hour, u8 minute)
{
    // Hours 0 and 12 both show as 12, and 15 shows as 03; `main_gtext_part_of_day` tells the
    // halves of the day apart.
    s32 h = hour % 12;
    if (h == 0)
        h = 12;
    std::snprintf(buf, size, "%02d:%02d", (int)h, (int)minute);
}

const char *main_gtext_part_of_day(u8 hour) { return hour < 12 ? "AM" : "PM"; }

void main_gtext_format_date(char *buf, u32 size, u8 day, u8 month, u8 year)
{
    // Two digits are a minimum, not a limit: a year of 100 or more prints three. Three byte values
    // need at most 12 characters with the terminator, within the caller's 16.
    std::snprintf(buf, size, "%02d:%02d:%02d", (int)day, (int)month, (int)year);
}

void main_gtext_format_credits(char *buf, u32 size, s32 credits, s32 *zeros)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof(digits), "%ld", (long)credits);
    // 1234 gets CREDITS_DIGITS - 4 zeros; a number already that long gets none and is not cut. The
    // count must stay within the twelve zeros of the literal below, or `zeros` would report more
    // than were written.
    const s32 z = (n < CREDITS_DIGITS) ? CREDITS_DIGITS - n : 0;
    std::snprintf(buf, size, "%.*s%s", (int)z, "000000000000", digits);
    if (zeros != nullptr)
        *zeros = z;
}

// --- Boxes.

void init_global_app_bar_box()
{
    // Centred across the screen and set against its bottom edge. The box keeps absolute positions,
    // so this must run again after the screen size changes.
    init_screen_box(&global_apps_bar_box, (s16)((lqDisplay.GraphicsScreenWidth - APPS_BAR_WIDTH) / 2),
        (s16)(lqDisplay.GraphicsScreenHeight - APPS_BAR_HEIGHT), APPS_BAR_WIDTH, APPS_BAR_HEIGHT, 6);
}

void init_global_boxes()
{
    init_screen_box(&global_top_bar_box, (s16)((lqDisplay.GraphicsScreenWidth - STATUS_BAR_WIDTH) / 2), 4,
        STATUS_BAR_WIDTH, STATUS_BAR_HEIGHT, 6);
    init_global_app_bar_box();
}

void show_purple_status_top_bar()
{
    global_date_box_draw();
    global_time_box_draw();
    // City and tech level are shown in a lobby only; elsewhere their stretch of the bar stays
    // empty, as the other boxes have fixed offsets.
    if (in_network_lobby()) {
        global_citydrop_box_draw();
        global_techlevel_box_draw();
    }
    global_credits_box_draw();
}

TqBool is_purple_apps_selection_bar_visible()
{
    return screentype != ST_MAIN && screentype != ST_LOGIN && !restore_savegame;
}

TqBool is_purple_apps_utility_visible(s32 icon)
{
    if (icon < 0 || icon >= APP_PAGE_ICONS)
        return false;
    // Checked before the lobby rules, so without scientists the research icon is hidden
    // everywhere.
    if (icon == 5 && research_scientists_count() <= 0)
        return false;
    if (!in_network_lobby())
        return icon != 1;
    // Both low bits must be set before the lobby offers more than icon 0.
    if ((net_game_play_flags & 0x03) != 0x03)
        return icon == 0;
    // In the lobby every machine's local player number is still 0: the
    // session's own number tells the host.
    if (net_local_player_hosts_the_game())
        return icon != 1 && icon != 5;
    // A client gets the host's icons 0, 3 and 4 but not icon 2.
    return icon == 0 || icon == 3 || icon == 4;
}

// Hidden icons other than 1 keep their place, so the rest do not shift when one appears or goes.
TqBool is_purple_apps_utility_space_reserved(s32 icon) { return icon != 1; }

TqBool get_purple_apps_icon_rect(TqRect *rect, s32 icon)
{
    // Zeroed first, so a false result leaves an empty rectangle, not an old one.
    rect->left = rect->top = rect->right = rect->bottom = 0;
    s32 x = global_apps_bar_box.X;
    // Walks from the left adding up widths and gaps. Icon 1 adds nothing, so icon 2 starts one
    // icon and one gap from the bar's left end. For the unread-mail icon the loop passes every
    // page icon and leaves x just after them.
    for (s32 i = 0; i < APP_PAGE_ICONS && i <= icon; i++) {
        const TqSprite *spr = icon_sprite(app_icon_anims[i].First);
        const s32 w = spr != nullptr ? spr->Width : 0, h = spr != nullptr ? spr->Height : 0;
        if (i == icon) {
            if (!is_purple_apps_utility_visible(i) || w == 0)
                return false;
            *rect = TqRect{x, global_apps_bar_box.Y, x + w - 1, global_apps_bar_box.Y + h - 1};
            return true;
        }
        if (is_purple_apps_utility_space_reserved(i))
            x += w + APP_ICON_GAP;
    }
    if (icon != APP_ICON_UNREAD)
        return false;
    const TqSprite *spr = icon_sprite(APP_SPR_UNREAD_IDLE);
    if (spr == nullptr || spr->Width == 0)
        return false;
    *rect = TqRect{x, global_apps_bar_box.Y, x + spr->Width - 1, global_apps_bar_box.Y + spr->Height - 1};
    return true;
}

TqBool mouse_over_purple_apps_icon(s32 icon)
{
    TqRect r;
    return get_purple_apps_icon_rect(&r, icon) && mouse_move_over_box_coords(r.left, r.top, r.right, r.bottom);
}

void get_purple_apps_brief_icon_pos(s32 k, s32 *x, s32 *y)
{
    const TqSprite *spr = icon_sprite(APP_SPR_BRIEF);
    // Place 0 ends one gap short of the bar's right edge, and each further place lies one sprite
    // and one gap to the left.
    const s32 w = spr != nullptr ? spr->Width : 0;
    *x = global_apps_bar_box.X + global_apps_bar_box.Width - (k + 1) * (w + APP_ICON_GAP);
    *y = global_apps_bar_box.Y;
}

void show_purple_apps_selection_bar()
{
    for (s32 i = 0; i < APP_PAGE_ICONS; i++)
        draw_purple_app_utility_icon(i);
    draw_purple_app_unread_email_icon();
    const s32 n = brief_icons_shown();
    for (s32 k = 0; k < n; k++)
        draw_purple_app_email_icon(k);
}

void input_purple_apps_selection_bar()
{
    for (s32 i = 0; i < APP_PAGE_ICONS; i++)
        get_purple_app_utility_icon_inputs(i);
    get_purple_app_unread_email_icon_inputs();
    // Counted after the mail icon's input, since opening mail can deliver a brief and change which
    // icons are shown.
    const s32 n = brief_icons_shown();
    for (s32 k = 0; k < n; k++)
        get_purple_app_email_icon_inputs(k);
    // Keys come last, so a page key overrides a page chosen by a click in the same frame.
    app_bar_keys();
}

void reset_app_bar_player_state()
{
    reset_mail_stores();
    reset_app_bar_icons();
}

void reset_app_bar_icons()
{
    // With 0 here `brief_icons_first` returns 0 until the next delivery of a brief sets it again.
    app_icons_first_brief = 0;
    app_icons_first_email = 0;
    app_icon_pressed = 0;
}
