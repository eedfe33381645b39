// The front end's frame pieces that belong to no single mission page: the
// main menu, the system menu with its sub-screen header, the page heading,
// the alert box, the loading screen before a mission, the projector
// background, the front end's sprites, colour tables and scratch areas, and
// the reset of the per-player front-end state.
#include "femain.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "dirs.h"
#include "enginapp.h"
#include "display.h"
#include "feapp.h"
#include "fecontrols.h"
#include "femail.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "hud.h"
#include "lqbase.h"
#include "lqfile.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "lqtime.h"
#include "memory_table.h"
#include "menus.h"
#include "mission.h"
#include "mydraw.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "savegame.h"
#include "sound.h"
#include "mission_end.h"
#include "febrief.h"
#include "feequip.h"
#include "fenet.h"
#include "feoptions.h"
#include "feresearch.h"
#include "festorage.h"
#include "feworld.h"

// Draws the menu pages once per frame and lets their buttons act through shared flags: a callback
// sets screentype, enter_game or reload_background_flag, and the page code picks the change up
// later. Boxes open in stages, and a draw function's result tells whether the next stage may
// start, so the system menu goes from its title to its buttons, then the sub-screen header, then
// the page. The init functions must run before the first draw, and the system menu's before the
// shared header's, which reads its width. Sprites, work areas and the back buffer share one
// scratch block that load_all_sprites_purple_mode divides up.
u8 restore_savegame;
// This pointer pair and the three pointers below it point into the scratch block and own nothing.
// load_all_sprites_purple_mode sets them again on each load, or makes them null when the block is
// too small.
u8 *purple_paint_buffers[2];
u8 *world_map_outlines_area;
u8 *cryo_cyborg_part_buf;
u8 *back_buffer;
char alert_text[ALERT_TEXT_SIZE];
s16 alert_textpos;
char options_title_text[OPTIONS_TITLE_TEXT_SIZE];
u8 fe_extra_ghost_table[FE_EXTRA_GHOST_TABLE_SIZE];

ScreenButton main_login_button;
ScreenButton main_quit_button;
ScreenButton main_load_button;
ScreenButton main_map_editor_button;
ScreenTextBox heading_box;
ScreenTextBox unkn13_SYSTEM_button;
ScreenButton sysmnu_buttons[SYSMNU_BUTTONS_COUNT];
ScreenTextBox system_screen_shared_header_box;
ScreenBox alert_box;
ScreenButton alert_OK_button;
ScreenTextBox loading_INITIATING_box;

namespace {

enum MainTexts {
    GSTR_MAIN_SYSTEM = 366,
    GSTR_MAIN_ALERT_OK = 458,
};

// Buttons the calls of sysmnu_button_disable have hidden from the layout.
u8 sysmnu_hidden_mask;

// How long the loading screen waits for its sample at most, and how many
// frames it opens its box before it gives up on the box's text.
constexpr s64 LOADING_SAMPLE_WAIT_MS = 2000;
constexpr s32 LOADING_FRAMES_MAX = 16 * 10;

// The raw picture being placed: its size and the cut into the buffer.
constexpr const char *PROJECTOR_DIR = "qdata";

void skip_button(ScreenButton *b) { b->Flags |= GBxFlg_SkipAnim; }
void skip_text_box(ScreenTextBox *b) { b->Flags |= GBxFlg_SkipAnim; }

// On a screen 640 wide, a box of width 200 gets (640 - 200) / 2 - 1 = 219.
s16 centred_x(u16 width)
{
    return (s16)((lqDisplay.GraphicsScreenWidth - width) / 2 - 1);
}

void init_main_button(ScreenButton *b, s16 y, u16 text, ScreenButtonCallback action, u8 accel)
{
    init_screen_button(b, 0, y, gui_string(text), 6, med2_font_set(), 1, 0);
    // The X passed above is only a placeholder: centring needs the width, which is known once
    // init_screen_button has run.
    b->X = centred_x(b->Width);
    b->Border = 3;
    b->CallBackFn = action;
    b->AccelKey = accel;
}

u8 main_goto_savegame(u8 click)
{
    (void)click;
    return (u8)goto_savegame();
}

// The system menu's buttons stand 30 pixels apart from the first one's
// place, skipping those hidden from the layout.
void sysmnu_buttons_layout()
{
    s32 y = unkn13_SYSTEM_button.Height + SYSMNU_BUTTONS_GAP_Y;
    for (s32 i = 0; i < SYSMNU_BUTTONS_COUNT; i++) {
        // A hidden button still gets a Y, but does not advance it, so the next shown button takes
        // the same place. With buttons 0 to 4 hidden, button 5 moves up to the first row.
        sysmnu_buttons[i].Y = (s16)y;
        if (!(sysmnu_hidden_mask & (1u << i)))
            y += SYSMNU_BUTTONS_PITCH;
    }
}

// Decides drawing only; the gaps are closed separately by sysmnu_hidden_mask. Button i opens
// sub-screen i + 1, so a mortal game loses storage and controls, and with restore_savegame set the
// buttons of sub-screens 1 to 5 all go.
TqBool sysmnu_button_shown(s32 i)
{
    if ((ingame.Flags & GamF_MortalGame) && (i == 1 || i == 2))
        return false;
    if (restore_savegame && i <= 4)
        return false;
    return true;
}

// Runs after the frame's drawing, so the flags set here take effect on the next frame. It also
// serves to enter the current sub-screen again, which is how the page gets redrawn after an alert
// is closed.
void system_menu_select(u8 screen)
{
    LqSyncLog("KRVN: %s: Sub-screen %d\n", "show_sysmenu_screen", (int)screen);
    game_system_screen = screen;
    // Another sub-screen, or the controls entered again: no key binding
    // stays waiting from the last visit.
    end_controls_key_editing();
    unkn13_SYSTEM_button.Flags &= (u16)~(GBxFlg_BkCopied | GBxFlg_TextCopied);
    update_sys_scr_shared_header(screen);
    system_screen_shared_header_box.Flags |= GBxFlg_RestartAnim;
    if (game_projector_speed)
        skip_text_box(&system_screen_shared_header_box);
    switch (screen) {
    case SYSSCR_NETWORK:
        // Set after the check above, so the header is not skipped here but on the next frame:
        // show_sysmenu_screen then finds the speed flag together with the header's restart flag
        // and skips all openings.
        game_projector_speed = 1;
        reset_net_screen_boxes_flags();
        break;
    case SYSSCR_STORAGE:
        storage_list_from_first_slot();
        reset_storage_screen_boxes_flags();
        break;
    case SYSSCR_CONTROLS:
        reset_controls_screen_boxes_flags();
        break;
    case SYSSCR_AUDIO:
        reset_options_audio_boxes_flags();
        break;
    case SYSSCR_GRAPHICS:
        reset_options_gfx_boxes_flags();
        break;
    case SYSSCR_LOGOUT:
        if (login_control.State == LOGIN_STATE_NETWORK) {
            net_schedule_local_player_logout();
            selected_net_session = 255;
            selected_net_user = 255;
            switch_net_screen_boxes_to_initiate();
            net_unkn_func_33();
        }
        screentype = ST_MAIN;
        if (restore_savegame) {
            // The five sub-screen buttons return to the layout as the flag that kept them from
            // being drawn goes; clearing just one of the two would leave a gap or overlapping
            // rows.
            restore_savegame = 0;
            sysmnu_button_enable(0, 5);
        }
        // With 0 selected, the next visit to the system menu shows its buttons without a
        // sub-screen.
        game_system_screen = 0;
        autosave_game();
        // The next player types a name of their own: the login box opens
        // empty.
        login_name[0] = '\0';
        break;
    default:
        break;
    }
    edit_flag = 0;
    reload_background_flag = 1;
}

void show_network_subscreen() { show_netgame_unkn_case1(); }

// The pages of sub-screens 1..5: their drawing, and the skip of their own
// widgets' openings, which goes with the system menu's (the Space that skips
// is taken once, by the system menu).
struct SysSubScreenPage {
    void (*Show)();
    void (*Skip)();
};
// Indexed by sub-screen number, so the order of the rows must match the SYSSCR values. Row 0
// stands for no sub-screen and holds null pointers that must not be called.
constexpr SysSubScreenPage sys_subscreen_pages[SYSSCR_GRAPHICS + 1] = {
    {nullptr, nullptr},
    {show_network_subscreen, skip_flashy_draw_net_screen_boxes},
    {show_storage_screen, skip_flashy_draw_storage_screen_boxes},
    {show_controls_screen, skip_flashy_draw_controls_screen_boxes},
    {show_options_audio_screen, skip_flashy_draw_audio_screen_boxes},
    {show_options_gfx_screen, skip_flashy_draw_gfx_screen_boxes},
};

// Null for 0 and for logout, which have no page of their own; a caller that has not checked the
// range itself must test the result.
const SysSubScreenPage *sys_subscreen_page(u8 screen)
{
    return (screen >= SYSSCR_NETWORK && screen <= SYSSCR_GRAPHICS) ? &sys_subscreen_pages[screen] : nullptr;
}

} // namespace

// Waits until the sample ends or ms milliseconds have passed, whichever is first, so a sample that
// keeps playing cannot hang the program. Window events are still handled during the wait, and the
// short sleep keeps the loop from using a full processor core.
void fe_wait_for_sample(u16 sample, s64 ms)
{
    const s64 until = LqTimerClock() + ms;
    while (gui_sample_playing(sample) && LqTimerClock() < until) {
        LqWindowsControl();
        LqI_SleepShort(10);
    }
}

namespace {

// The part of a w x h picture centred on the buffer that falls inside it.
struct RawCut {
    s32 SrcX, SrcY, DstX, DstY, Width, Height;
};

// Along each axis, a picture larger than the buffer is cropped and a smaller one gets a margin.
// For 1024x768 on 640x480 the offsets are -192 and -144, so the cut starts at (192, 144) in the
// picture, lands at (0, 0) and measures 640x480. For 512x384 the whole picture lands at (64, 48).
RawCut raw_centred_cut(s32 w, s32 h, s32 bw, s32 bh)
{
    RawCut c{};
    const s32 x = (bw - w) / 2, y = (bh - h) / 2;
    c.SrcX = x < 0 ? -x : 0;
    c.SrcY = y < 0 ? -y : 0;
    c.DstX = x < 0 ? 0 : x;
    c.DstY = y < 0 ? 0 : y;
    c.Width = (w - c.SrcX < bw - c.DstX) ? w - c.SrcX : bw - c.DstX;
    c.Height = (h - c.SrcY < bh - c.DstY) ? h - c.SrcY : bh - c.DstY;
    return c;
}

} // namespace

// --- Main menu.

u8 main_do_login_1(u8 click)
{
    (void)click;
    // The page changes through screentype alone, and the background is requested by flag instead
    // of being loaded inside the callback.
    screentype = ST_LOGIN;
    edit_flag = 1;
    reload_background_flag = 1;
    return 1;
}

u8 main_do_my_quit(u8 click)
{
    (void)click;
    stop_sample_using_heap(0, SMP_FE_BACKGROUND);
    exit_game = 1;
    return 1;
}

u8 main_do_map_editor(u8 click)
{
    (void)click;
    map_editor = 1;
    return 1;
}

void init_main_screen_boxes()
{
    init_main_button(&main_login_button, 300, 444, main_do_login_1, KC_RETURN);
    init_main_button(&main_quit_button, 329, 445, main_do_my_quit, KC_ESCAPE);
    init_main_button(&main_load_button, 358, 496, main_goto_savegame, 0);
    init_main_button(&main_map_editor_button, 387, 443, main_do_map_editor, 0);
}

void set_flag01_main_screen_boxes()
{
    for (ScreenButton *b : {&main_login_button, &main_quit_button, &main_load_button, &main_map_editor_button})
        b->Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_main_screen_boxes()
{
    for (ScreenButton *b : {&main_login_button, &main_quit_button, &main_load_button, &main_map_editor_button})
        skip_button(b);
}

void show_main_screen()
{
    // A null DrawFn means the boxes have not been initialised yet, so there is nothing to draw.
    if (main_quit_button.DrawFn == nullptr)
        return;
    // The skip has to come before the draw calls so that the buttons appear complete in this same
    // frame.
    if (page_skip_key_pressed() || game_projector_speed)
        skip_flashy_draw_main_screen_boxes();
    main_quit_button.DrawFn(&main_quit_button);
    main_load_button.DrawFn(&main_load_button);
    main_login_button.DrawFn(&main_login_button);
}

// --- Heading and title boxes.

u8 show_title_box(ScreenTextBox *box)
{
    // A restarted box begins its text again from just before the first character. Clearing the
    // flag makes this happen once per restart, and later calls carry on from TextFadePos; a box
    // whose opening was skipped keeps its position.
    if ((box->Flags & GBxFlg_AnimRestarted) && box->Timer != GBX_TIMER_SKIPPED) {
        box->TextFadePos = -5;
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
    }
    // Missing text counts as complete, since a zero would hold back whatever waits for this title.
    if (box->Text == nullptr || box->Text[0] == '\0')
        return 1;
    lqFontPtr = box->Font;
    const s32 th = my_char_height('A');
    my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    return flashy_draw_text(0, (box->Height - th) / 2, box->Text, box->TextSpeed, box->TextTopLine,
        &box->TextFadePos, box->Font == med2_font_set() ? FLASHY_RUN_SHORT : FLASHY_RUN_NONE);
}

void set_heading_box_text(const char *text)
{
    // The text is copied into the buffer that heading_box.Text points at, so the caller's string
    // need not outlive the call. Text that is too long is cut, and null clears the heading.
    std::snprintf(options_title_text, sizeof(options_title_text), "%s", text != nullptr ? text : "");
}

u8 draw_heading_box()
{
    if (heading_box.DrawFn == nullptr)
        return 0;
    return heading_box.DrawFn(&heading_box);
}

void reset_heading_screen_boxes_flags() { heading_box.Flags = GBxFlg_RestartAnim; }
void skip_flashy_draw_heading_screen_boxes() { skip_text_box(&heading_box); }
TqBool is_heading_flag01() { return (heading_box.Flags & GBxFlg_RestartAnim) != 0; }

void show_panet_screen() { draw_heading_box(); }

// --- System menu.

u8 do_sysmnu_button(u8 click)
{
    (void)click;
    // The callback is not told which button was pressed. show_sysmenu_screen finds out by testing
    // enter_game right after drawing each button.
    enter_game = 1;
    return 1;
}

void init_system_menu_boxes()
{
    init_screen_text_box(&heading_box, 7, 25, 626, 38, 6, big_font_set(), 1);
    heading_box.Text = options_title_text;
    heading_box.DrawTextFn = show_title_box;
    heading_box.Flags |= GBxFlg_TextCenter;
    // This must precede the SYSTEM box below, which takes over the X to line up with the heading's
    // left edge. A 640 wide screen gives (640 - 626) / 2 = 7.
    heading_box.X = (s16)((lqDisplay.GraphicsScreenWidth - heading_box.Width) / 2);
    init_screen_text_box(&unkn13_SYSTEM_button, heading_box.X, 25, 197, 38, 6, big_font_set(), 1);
    unkn13_SYSTEM_button.Text = gui_string(GSTR_MAIN_SYSTEM);
    unkn13_SYSTEM_button.DrawTextFn = show_title_box;
    unkn13_SYSTEM_button.Flags |= GBxFlg_TextCenter;
    for (s32 i = 0; i < SYSMNU_BUTTONS_COUNT; i++) {
        ScreenButton *b = &sysmnu_buttons[i];
        // Text 378 + i is the same string as the header's 377 + screen, because button i selects
        // screen i + 1. A new sub-screen needs its text at the matching number.
        init_screen_button(b, unkn13_SYSTEM_button.X, 0, gui_string(378 + i), 6, med2_font_set(), 1,
            GBxFlg_NotchedButton);
        b->Width = unkn13_SYSTEM_button.Width;
        b->Height = 21;
        b->Border = 3;
        b->CallBackFn = do_sysmnu_button;
    }
    sysmnu_buttons_layout();
}

void reset_system_menu_boxes_flags()
{
    unkn13_SYSTEM_button.Flags = GBxFlg_RestartAnim;
    // The assignment replaces all flags, so the notched shape given at initialisation has to be
    // named again.
    for (ScreenButton &b : sysmnu_buttons)
        b.Flags = GBxFlg_RestartAnim | GBxFlg_NotchedButton;
}

void skip_flashy_draw_sysmenu_boxes()
{
    skip_text_box(&unkn13_SYSTEM_button);
    for (ScreenButton &b : sysmnu_buttons)
        skip_button(&b);
}

// Indices outside the menu are ignored, so a range may run past either end. Enabling (0, 5) clears
// bits 0 to 4 and leaves button 5 as it was; the layout is then redone because the rows below have
// moved.
void sysmnu_button_enable(int btnno, int count)
{
    for (int i = btnno; i < btnno + count && i < SYSMNU_BUTTONS_COUNT; i++)
        if (i >= 0)
            sysmnu_hidden_mask &= (u8)~(1u << i);
    sysmnu_buttons_layout();
}

// Removes the buttons from the layout only. Whether one is drawn is up to sysmnu_button_shown, so
// the two must agree for a hidden button not to overlap the next.
void sysmnu_button_disable(int btnno, int count)
{
    for (int i = btnno; i < btnno + count && i < SYSMNU_BUTTONS_COUNT; i++)
        if (i >= 0)
            sysmnu_hidden_mask |= (u8)(1u << i);
    sysmnu_buttons_layout();
}

void show_sysmenu_screen()
{
    if (unkn13_SYSTEM_button.DrawFn == nullptr)
        return;
    if (page_skip_key_pressed() || (game_projector_speed && is_sys_scr_shared_header_flag01())) {
        skip_flashy_draw_sysmenu_boxes();
        skip_flashy_draw_sys_scr_shared_boxes();
        if (const SysSubScreenPage *page = sys_subscreen_page(game_system_screen))
            page->Skip();
    }
    u8 selected = 0;
    // A flag already set before any button is drawn, as alert_OK leaves it, means entering the
    // current sub-screen again. It must be taken here, or the first button drawn below would be
    // mistaken for the one pressed.
    if (enter_game) {
        enter_game = 0;
        selected = game_system_screen;
    }
    if (unkn13_SYSTEM_button.DrawFn(&unkn13_SYSTEM_button) != 0) {
        TqBool all_drawn = true;
        for (s32 i = 0; i < SYSMNU_BUTTONS_COUNT; i++) {
            if (!sysmnu_button_shown(i))
                continue;
            ScreenButton *b = &sysmnu_buttons[i];
            // Each shown button is drawn even when an earlier one is unfinished, so they open side
            // by side and not one after another.
            if (b->DrawFn(b) == 0)
                all_drawn = false;
            if (enter_game) {
                enter_game = 0;
                // Sub-screens count from 1, so the third button, i = 2, selects sub-screen 3, the
                // controls.
                selected = (u8)(i + 1);
            }
        }
        // The order of the conditions matters: the header's draw call comes last, so the header
        // does not start to open until the buttons are complete, and the page waits for the header
        // in turn.
        if (all_drawn && game_system_screen >= SYSSCR_NETWORK && game_system_screen <= SYSSCR_GRAPHICS &&
            show_sys_scr_shared_header() != 0)
            sys_subscreen_page(game_system_screen)->Show();
    }
    // Left until the drawing is done, so that the sub-screen and its flags do not change halfway
    // through a frame.
    if (selected != 0)
        system_menu_select(selected);
}

// --- The system menu's sub-screen header.

void init_sys_scr_shared_header_box()
{
    const s32 W = lqDisplay.GraphicsScreenWidth;
    const s32 tw = unkn13_SYSTEM_button.Width;
    init_screen_text_box(&system_screen_shared_header_box, 213, 25, 420, 38, 6, big_font_set(), 1);
    // Centres the SYSTEM box and the header as a pair and puts the header on the right. With W =
    // 640 and tw = 197 this is 197 + 0 + 16 = 213, and wider screens add half of the extra width.
    system_screen_shared_header_box.X = (s16)(tw + (W - tw - 443) / 2 + 16);
    system_screen_shared_header_box.DrawTextFn = show_title_box;
    system_screen_shared_header_box.Flags |= GBxFlg_TextCenter;
}

void init_sys_scr_shared_boxes() { init_sys_scr_shared_header_box(); }

// The header's drawing: the title of the selected sub-screen; non-zero once
// it is complete.
u8 show_sys_scr_shared_header()
{
    if (system_screen_shared_header_box.DrawFn == nullptr)
        return 0;
    return system_screen_shared_header_box.DrawFn(&system_screen_shared_header_box);
}

void update_sys_scr_shared_header(u8 screen)
{
    system_screen_shared_header_box.Text = gui_string(377 + screen);
    mark_sys_scr_shared_header_box_redraw();
}

void mark_sys_scr_shared_header_box_redraw()
{
    // Only the copied flags are cleared, so the box is redrawn without playing its opening again.
    system_screen_shared_header_box.Flags &= (u16)~(GBxFlg_BkCopied | GBxFlg_TextCopied);
}

void mark_system_menu_screen_boxes_redraw()
{
    unkn13_SYSTEM_button.Flags &= (u16)~(GBxFlg_BkCopied | GBxFlg_TextCopied);
}

void reset_sys_scr_shared_boxes_flags() { system_screen_shared_header_box.Flags = GBxFlg_RestartAnim | GBxFlg_TextCenter; }
void skip_flashy_draw_sys_scr_shared_boxes() { skip_text_box(&system_screen_shared_header_box); }
TqBool is_sys_scr_shared_header_flag01() { return (system_screen_shared_header_box.Flags & GBxFlg_RestartAnim) != 0; }

// --- Alert.

s32 alert_box_text_va(const char *fmt, va_list args)
{
    // vsnprintf returns the length the full text would have had, so the result is capped below to
    // what was really stored. The alert is raised even when formatting fails.
    const int n = std::vsnprintf(alert_text, ALERT_TEXT_MAX + 1, fmt, args);
    show_alert = 1;
    if (n < 0)
        return 0;
    return n > ALERT_TEXT_MAX ? ALERT_TEXT_MAX : n;
}

s32 alert_box_text_fmt(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const s32 n = alert_box_text_va(fmt, args);
    va_end(args);
    return n;
}

u8 alert_OK(u8 click)
{
    (void)click;
    screentype = old_screentype;
    redraw_screen_flag = 1;
    // Makes show_sysmenu_screen select the current sub-screen again on its next frame, which
    // resets that page's boxes and its header.
    if (screentype == ST_SYSMENU)
        enter_game = 1;
    return 1;
}

TqBool button_is_modal_alert(const ScreenButton *button) { return button == &alert_OK_button; }
TqBool is_purple_alert_on_top() { return screentype == ST_ALERT_BOX; }

void init_alert_screen_boxes()
{
    init_screen_box(&alert_box, 219, 189, 200, 100, 6);
    alert_box.X = centred_x(alert_box.Width);
    init_screen_button(&alert_OK_button, 0, 269, gui_string(GSTR_MAIN_ALERT_OK), 6, med2_font_set(), 1, 0);
    alert_OK_button.X = centred_x(alert_OK_button.Width);
    alert_OK_button.AccelKey = KC_RETURN;
    alert_OK_button.CallBackFn = alert_OK;
    init_screen_text_box(&loading_INITIATING_box, 0, 0, 100, 20, 6, med_font_set(), 1);
    loading_INITIATING_box.Text = gui_string(GSTR_STARTING_UP);
    loading_INITIATING_box.Flags |= GBxFlg_TextCenter;
    // The font has to be current before the height and width of the text are measured for the box
    // size.
    lqFontPtr = med_font_set();
    loading_INITIATING_box.Height = (u16)(my_char_height('A') + 8);
    loading_INITIATING_box.Width = (u16)(my_string_width(loading_INITIATING_box.Text) + 9);
    loading_INITIATING_box.X = centred_x(loading_INITIATING_box.Width);
    loading_INITIATING_box.Y = (s16)(219 - loading_INITIATING_box.Height / 2);
}

void reset_alert_screen_boxes_flags() { alert_box.Flags = GBxFlg_RestartAnim; }
void set_flag01_alert_screen_boxes() { alert_OK_button.Flags |= GBxFlg_RestartAnim; }
void skip_flashy_draw_loading_screen_boxes() { skip_text_box(&loading_INITIATING_box); }

// The OK button stays put and the box grows upwards from it. Three lines in a font 8 high, with a
// button at 269 and 21 high, give a pitch of 12, Y = 269 - 36 - 4 = 229 and height 36 + 21 + 8 =
// 65, which ends 4 pixels below the button.
void alert_box_layout(s32 lines, s32 font_height)
{
    const s32 pitch = font_height + 4;
    alert_box.Y = (s16)(alert_OK_button.Y - lines * pitch - 4);
    alert_box.Height = (u16)(lines * pitch + alert_OK_button.Height + 8);
}

u8 show_alert_box()
{
    if (alert_box.DrawFn == nullptr)
        return 0;
    // The calibration prompts step while their alert is up.
    if (controls_calibration_in_progress())
        update_settings_controls_alert();
    // The box is sized to its text when it is about to open, before its first draw. The text
    // window must be set ahead of the count, since its width decides where lines break; an empty
    // text still gets one line.
    if (alert_box.Flags & GBxFlg_RestartAnim) {
        lqFontPtr = small_med_font_set();
        alert_textpos = -5;
        my_preprocess_text(alert_text, sizeof(alert_text));
        my_set_text_window((u16)(alert_box.X + 4), (u16)(alert_box.Y + 4), (u16)(alert_box.Width - 8),
            (u16)(alert_box.Height - 8));
        const s32 lines = my_count_lines(alert_text);
        alert_box_layout(lines > 0 ? lines : 1, my_char_height('A'));
    }
    // Until the box is fully open its own result is passed on, and neither the text nor the OK
    // button is drawn.
    const u8 r = alert_box.DrawFn(&alert_box);
    if (r != GBXR_OPEN)
        return r;
    lqFontPtr = small_med_font_set();
    // The window is set again because the layout may have changed the box's Y and height since the
    // lines were counted.
    my_set_text_window((u16)(alert_box.X + 4), (u16)(alert_box.Y + 4), (u16)(alert_box.Width - 8),
        (u16)(alert_box.Height - 8));
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    flashy_draw_text(0, 0, alert_text, 3, 0, &alert_textpos, FLASHY_RUN_NONE);
    // Cleared so that the centring does not carry over to the button's text.
    lqDisplay.DrawFlags = 0;
    return alert_OK_button.DrawFn(&alert_OK_button);
}

// --- Loading screen.

void show_mission_loading_screen()
{
    // No pointer while the mission loads.
    LqMouseChangeSprite(nullptr);
    reload_background();
    gui_play_sample(SMP_FE_LOADING, 3);
    s32 complete_frames = 0;
    // The finished box stays up for about half a second: at 16 frames per second, 16 / 2 + 1 = 9
    // frames are counted once its text is complete.
    const s32 frames_needed = game_num_fps / 2 + 1;
    for (s32 frame = 0; complete_frames < frames_needed; frame++) {
        if (frame >= LOADING_FRAMES_MAX) {
            LqWarnLog("KRVN: %s: The loading box did not open within %d frames\n", __func__, (int)frame);
            break;
        }
        // The background is copied afresh in each pass, since the box is drawn over it at a
        // different stage of its opening every time.
        if (back_buffer != nullptr)
            LqMemoryCopy(lqDisplay.WScreen, back_buffer,
                (size_t)(lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight));
        text_scratch_reset();
        if (page_skip_key_pressed() || game_projector_speed)
            skip_flashy_draw_loading_screen_boxes();
        if (loading_INITIATING_box.DrawFn != nullptr)
            loading_INITIATING_box.DrawFn(&loading_INITIATING_box);
        draw_purple_screen();
        swap_wscreen();
        game_update();
        if (loading_INITIATING_box.Flags & GBxFlg_TextCopied)
            complete_frames++;
    }
    // Prepares the box to open from the start when the next mission loads.
    loading_INITIATING_box.Flags = GBxFlg_RestartAnim | GBxFlg_TextCenter;
    fe_wait_for_sample(SMP_FE_LOADING, LOADING_SAMPLE_WAIT_MS);
}

// --- Background.

u8 get_fe_max_detail_for_screen_res()
{
    // Both dimensions must reach a step, so the smaller one decides. 640x480 gives 1, 1920x1080
    // gives 3 because step 4 needs a height of 1200, and a screen below 640x480 gives 0.
    u8 d = 0;
    for (u8 k = 0; k <= 8; k++)
        if (lqDisplay.GraphicsScreenWidth >= 320 * (k + 1) && lqDisplay.GraphicsScreenHeight >= 240 * (k + 1))
            d = k;
    return d;
}

// Returns 1 when the whole visible part was read and -1 otherwise. buf must hold bw * bh bytes,
// one byte per pixel; the area around a smaller picture is not touched, so the caller clears it
// first.
s32 load_raw_to_buffer_centred(const char *fname, s32 w, s32 h, u8 *buf, s32 bw, s32 bh)
{
    if (buf == nullptr || w <= 0 || h <= 0)
        return -1;
    // A missing detail is no fault: the next lower one is tried.
    if (!LqFileExists(fname))
        return -1;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID)
        return -1;
    const s32 len = LqFileLengthHandle(fh);
    // Checked before any row is read, so that a short file leaves the buffer unchanged. A longer
    // file is accepted and its tail ignored.
    if (len < w * h) {
        LqWarnLog("KRVN: %s: Raw image \"%s\" is %d bytes long, expected %dx%d\n", __func__, fname, (int)len,
            (int)w, (int)h);
        LqFileClose(fh);
        return -1;
    }
    const RawCut c = raw_centred_cut(w, h, bw, bh);
    s32 ret = 1;
    for (s32 row = 0; row < c.Height && ret == 1; row++) {
        // Each row is sought on its own because a cropped picture has unwanted pixels at both ends
        // of it. For a 1024 wide picture cut at (192, 144), the first read starts at 144 * 1024 +
        // 192 = 147648.
        if (LqFileSeek(fh, (c.SrcY + row) * w + c.SrcX, LQ_FILE_SEEK_START) < 0 ||
            LqFileRead(fh, buf + (size_t)(c.DstY + row) * (size_t)bw + (size_t)c.DstX, (u32)c.Width) != c.Width) {
            LqWarnLog("KRVN: %s: Raw image \"%s\" could not be read at row %d\n", __func__, fname, (int)row);
            ret = -1;
        }
    }
    LqFileClose(fh);
    return ret;
}

s32 load_raw_to_screen_with_detail(const char *name, s16 index, s16 detail)
{
    char fname[FILENAME_MAX];
    // The name "proj-ab" with index 0 and detail 1 gives "qdata/proj-ab0-1.raw", which must be
    // 1024x768.
    std::snprintf(fname, sizeof(fname), "%s/%s%hd-%hd.raw", PROJECTOR_DIR, name, index, detail);
    return load_raw_to_buffer_centred(fname, 512 * (detail + 1), 384 * (detail + 1), back_buffer,
        lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight);
}

s32 load_fe_background_up_to(const char *name, s16 index, s16 max_detail)
{
    // Goes from the finest detail down and stops at the first that loads, so an installation with
    // only some of the sizes still gets a background.
    for (s16 d = max_detail; d >= 0; d--)
        if (load_raw_to_screen_with_detail(name, index, d) == 1)
            return 1;
    LqErrorLog("KRVN: %s: Some '%s%hu' raw images not loaded, tried detail %hu..0\n", __func__, name,
        (unsigned short)index, (unsigned short)max_detail);
    return -1;
}

s32 load_fe_background_for_current_mode()
{
    const char *mk = (background_type < CAMPAIGNS_MAX_COUNT) ? campaigns[background_type].ProjectorFnMk : nullptr;
    char name[64];
    std::snprintf(name, sizeof(name), "proj-%s", mk != nullptr ? mk : "");
    return load_fe_background_up_to(name, 0, get_fe_max_detail_for_screen_res());
}

void reload_background()
{
    // The origin is set even without a back buffer, as it depends on the screen size alone.
    proj_origin[0] = (s16)(lqDisplay.GraphicsScreenWidth / 2 - 1);
    proj_origin[1] = 269;
    if (back_buffer == nullptr)
        return;
    const s32 W = lqDisplay.GraphicsScreenWidth, H = lqDisplay.GraphicsScreenHeight;
    if (screentype == ST_MAIN || screentype == ST_LOGIN || restore_savegame) {
        const TqSprite *tile = sprite_set_entry(fe_icons_sprites_set(), FE_ICON_BACKGROUND_TILE);
        LqMemorySet(back_buffer, 0, (size_t)(W * H));
        // The tile drawing writes to the current screen, so that is pointed at the back buffer for
        // the moment. The backup must be loaded again before leaving, or later drawing would land
        // in the back buffer.
        ScreenBufBkp bkp;
        screen_save_backup_buffer(&bkp);
        screen_switch_to_custom_buffer(&bkp, back_buffer, W, H);
        cover_screen_rect_with_sprite(0, 0, (u16)W, (u16)H, tile);
        screen_load_backup_buffer(&bkp);
    } else {
        // The picture may be smaller than the screen or fail to load; clearing first leaves black
        // there and not the previous background.
        LqMemorySet(back_buffer, 0, (size_t)(W * H));
        load_fe_background_for_current_mode();
    }
}

// --- Sprites, colours and scratch areas.

TqBool load_all_sprites_purple_mode()
{
    // p marks the first free byte of the block. Each loader moves it past its own data and may not
    // go beyond end, so the order of the calls fixes where everything lies.
    u8 *p = setup_purple_scratch();
    if (p == nullptr)
        return false;
    u8 *end = scratch_malloc_mem + scratch_malloc_size;
    const char *data_dir = game_dirs[DirPlace_Data].path;
    bool ok = true;
    // The &= evaluates every call, so one missing file does not keep the remaining sets from
    // loading.
    ok &= load_sprites_fe_icons(&p, end, game_dir_language, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_wepicons(&p, end, data_dir, 0, 3) != SPRLOAD_FAILED;
    ok &= load_sprites_fepanel(&p, end, data_dir, 0, 0) != SPRLOAD_FAILED;
    ok &= load_sprites_fe_mouse_pointers(&p, end, data_dir, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_med_font(&p, end, data_dir, 0, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_big_font(&p, end, data_dir, 1, 2) != SPRLOAD_FAILED;
    ok &= load_sprites_small_med_font(&p, end, data_dir, 1, 0) != SPRLOAD_FAILED;
    ok &= load_sprites_med2_font(&p, end, data_dir, 2, 1) != SPRLOAD_FAILED;
    ok &= load_sprites_small2_font(&p, end, data_dir, 2, 0) != SPRLOAD_FAILED;
    // The small font takes no cursor and so uses no room in this block.
    ok &= load_sprites_small_font_up_to(data_dir, 0) != SPRLOAD_FAILED;
    setup_sprites_fe_icons();
    setup_sprites_wepicons();
    setup_sprites_fepanel();
    setup_sprites_fe_mouse_pointers();
    setup_sprites_med_font();
    setup_sprites_big_font();
    setup_sprites_small_med_font();
    setup_sprites_med2_font();
    setup_sprites_small2_font();
    setup_sprites_small_font();
    if (!ok) {
        LqErrorLog("KRVN: %s: Some files were not loaded successfully\n", __func__);
        ingame.DisplayMode = DpM_TRANSITION;
    }
    // The areas behind the sprites, then the back buffer.
    if (!purple_back_buffer_fits(p + FE_AREAS_SIZE)) {
        // All the area pointers are cleared together so that none is left from an earlier load
        // that did fit. The back buffer comes last in the block, behind the fixed-size areas.
        back_buffer = nullptr;
        purple_paint_buffers[0] = purple_paint_buffers[1] = nullptr;
        world_map_outlines_area = nullptr;
        cryo_cyborg_part_buf = nullptr;
        return false;
    }
    purple_paint_buffers[0] = p;
    purple_paint_buffers[1] = p + FE_PAINT_BUFFER_SIZE;
    LqMemorySet(p, 0, 2 * FE_PAINT_BUFFER_SIZE);
    p += 2 * FE_PAINT_BUFFER_SIZE;
    // The outlines are read again with the sprites: a mission loads its map
    // over this block.
    world_map_outlines_area = p;
    // The loader gets a copy of the cursor, so that p moves on by the reserved size and not by the
    // amount of map data read.
    u8 *outlines = p;
    load_mapout(&outlines, "data");
    p += FE_WORLD_MAP_OUTLINES_SIZE;
    cryo_cyborg_part_buf = p;
    p += FE_CYBORG_PART_BUF_SIZE;
    back_buffer = p;
    // A false result here still leaves usable areas behind; only a null back_buffer means that the
    // block was too small. Callers have to tell the two apart.
    return ok;
}

TqBool setup_front_end_scratch()
{
    // The result is ignored on purpose of the test below: missing sprite files are tolerated, a
    // missing back buffer is not.
    load_all_sprites_purple_mode();
    return back_buffer != nullptr;
}

static s32 fe_palette_load(const char *fname)
{
    if (display_palette == nullptr)
        return -1;
    // The length is checked first because the file is loaded straight into display_palette, which
    // has room for exactly this size.
    const s32 len = LqFileLengthRnc(fname);
    if (len != DISPLAY_PALETTE_SIZE) {
        LqErrorLog("KRVN: %s: Palette \"%s\" is %d bytes long, expected %d\n", __func__, fname, (int)len,
            (int)DISPLAY_PALETTE_SIZE);
        return -1;
    }
    return LqFileLoadAt(fname, display_palette) == DISPLAY_PALETTE_SIZE ? 1 : -1;
}

TqBool init_purple_mode_colors_and_sprites()
{
    const TqBool sprites_ok = load_all_sprites_purple_mode();
    if (back_buffer == nullptr) {
        LqErrorLog("KRVN: %s: The front end does not fit its scratch block\n", __func__);
        return false;
    }
    LqMouseChangeSprite(sprite_set_entry(fe_mouseptr_sprites_set(), 1));
    LqMouseChangeSpriteOffset(0, 0);
    // The palette must be loaded before the colour and ghost tables below, which are all made for
    // the colours in display_palette.
    const TqBool pal_ok = fe_palette_load("data/s-proj.pal") == 1;
    if (display_palette != nullptr) {
        LqColourTablesLoad(display_palette, "data/bgtables.dat");
        LqGhostTableLoad(display_palette, FE_GHOST_INTENSITY, "data/startgho.dat");
        LqExtraGhostTableGenerate(display_palette, FE_GHOST_INTENSITY, 170, 170, 170, fe_extra_ghost_table,
            "data/bgghoscr.dat");
        // The translucent grey tables follow the menus' palette too; a
        // mission sets them again for its own.
        LowTransGrey_InitPaletteBright();
        LowTransGrey_InitBrightLimitTable();
    }
    // The screen is blanked before the palette changes so that the old picture does not flash up
    // in the new colours.
    show_black_screen();
    if (display_palette != nullptr)
        LqPaletteSet(display_palette);
    show_black_screen();
    // Needs both the back buffer and the icon sprites, as the main menu's background is tiled from
    // one of them.
    reload_background();
    return sprites_ok && pal_ok;
}

// Does everything reset_frontend_after_load does, and also resets the brief page's and the
// application bar's own player state.
void reset_frontend_player_state()
{
    reset_frontend_after_load();
    reset_brief_screen_player_state();
    reset_app_bar_player_state();
}

// Drops selections and scanner signals that could refer to cities, items or briefs of the state
// before. The brief page's and the application bar's player state are left alone, apart from the
// brief selections and the bar's icons.
void reset_frontend_after_load()
{
    selected_city_id = CITY_NONE;
    reset_cryo_and_equip_selections();
    reset_world_screen_player_state();
    brief_forget_selections();
    reset_research_screen_player_state();
    clear_all_scanner_signals();
    reset_app_bar_icons();
}
