// Quick clicks and key taps on the application bar: a press and its release
// that both arrive before one frame (as a touchpad's tap gives them) act as
// a slow click does. The events go through the SDL queue and the event pump
// into the library's latches and key states; each frame is the game's input
// step followed by the bar's input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "campaign.h"
#include "fe_sample_setup.h"
#include "feapp.h"
#include "femail.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "menus.h"
#include "research.h"
#include "sdl_push.h"
#include "window_test_env.h"

namespace {

::testing::Environment *const env = add_temp_dir_log_env("fe_quick_clicks");

constexpr int W = 640, H = 480;

SampleInfo *no_sample(s16, s16, u16, u16, u16, s8, u8) { return nullptr; }

class QuickClicks : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area;

    static void SetUpTestSuite()
    {
        window_test_reset();
        std::vector<u8> pal = window_test_palette();
        const u16 mode = LqRegisterVideoModeString("640 x 480 w 8");
        ASSERT_NE(mode, 0);
        ASSERT_EQ(LqScreenSetup(mode, W, H, pal.data()), 1);
        lqMouseAutoReset = 0;
        ASSERT_EQ(LqMouseSetup(nullptr, 256, 256), 1);
        LqIKeyboardOpen();
        init_buffered_keys();
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(lqDisplay.WScreen, W, H, small_font_area, scratch));
        gui_play_sample_fn = no_sample;
        init_screen_boxes();
    }
    static void TearDownTestSuite()
    {
        fe_sample_teardown();
        LqKeyboardCustomHandler(nullptr);
        LqMouseSuspend();
        LqScreenReset();
    }
    void SetUp() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        lqDisplay.LeftReleased = lqDisplay.RightReleased = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqInkey = 0;
        reset_buffered_keys();
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_SINGLE;
        in_network_game = 0;
        screentype = ST_NONE;
        edit_flag = 0;
        change_screen = 0;
        app_icon_pressed = 0;
        reset_app_bar_player_state();
        research_scientists_add(4 - research_scientists_count());
        for (Mission &m : mission_list)
            m = Mission{};
        next_mission = 3;
        mission_list[1].SourceID = 1;
        mission_list[2].SourceID = 2;
    }

    // A frame: the input step and the bar's input, over the events pumped.
    static void frame()
    {
        LqWindowsControl();
        input();
        input_purple_apps_selection_bar();
    }
};
std::vector<u8> QuickClicks::scratch, QuickClicks::small_font_area;

// The middle of a page icon, of the unread-mail icon (APP_PAGE_ICONS) or,
// for -1 - k, of brief icon k.
void icon_middle(s32 icon, int *p_x, int *p_y)
{
    if (icon < 0) {
        s32 x, y;
        get_purple_apps_brief_icon_pos(-1 - icon, &x, &y);
        const TqSprite *spr = sprite_set_entry(fe_icons_sprites_set(), APP_SPR_BRIEF);
        ASSERT_NE(spr, nullptr);
        *p_x = x + spr->Width / 2, *p_y = y + spr->Height / 2;
        return;
    }
    TqRect r;
    ASSERT_TRUE(get_purple_apps_icon_rect(&r, icon)) << icon;
    *p_x = (r.left + r.right) / 2, *p_y = (r.top + r.bottom) / 2;
}

// Each icon and key, tapped once: the press and the release pushed together
// before one frame, then frames until the page changes (a few at most). The
// tapped key is up afterwards, whether a page took it or not.
TEST_F(QuickClicks, ATapInOneFrameActsAsAClick)
{
    struct Case {
        const char *what;
        s32 icon;          // the icon clicked, or NONE for a key
        SDL_Keycode key;   // the key tapped
        u8 code;           // and its code in the key states
        u8 screen;         // the page asked for
        s16 brief;         // the brief or e-mail then open (0: not looked at)
    };
    constexpr s32 NONE = 100;
    const Case cases[] = {
        {"the unread-mail icon", APP_PAGE_ICONS, 0, 0, 7, 3},
        {"the second brief's icon", -2, 0, 0, 7, 2},
        {"the first page icon", 0, 0, 0, 1, 0},
        {"the world map's icon", 2, 0, 0, 3, 0},
        {"the research icon", 5, 0, 0, 6, 0},
        {"F1", NONE, SDLK_F1, KC_F1, 1, 0},
        {"F2", NONE, SDLK_F2, KC_F2, 3, 0},
        {"F3", NONE, SDLK_F3, KC_F3, 4, 0},
        {"F4", NONE, SDLK_F4, KC_F4, 5, 0},
        {"F5", NONE, SDLK_F5, KC_F5, 6, 0},
        {"Return on the unread mail", NONE, SDLK_RETURN, KC_RETURN, 7, 3},
        // No page takes F7, so only its release clears it.
        {"F7", NONE, SDLK_F7, KC_F7, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Two briefs delivered and one more queued: the unread-mail icon
        // blinks beside two brief icons.
        ASSERT_NE(queue_up_new_mail(1, 1), 0);
        ASSERT_NE(queue_up_new_mail(1, 2), 0);
        ASSERT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
        ASSERT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
        ASSERT_NE(queue_up_new_mail(1, 1), 0);
        ASSERT_EQ(next_brief, 2);
        int x = 0, y = 0;
        if (c.icon != NONE) {
            ASSERT_NO_FATAL_FAILURE(icon_middle(c.icon, &x, &y));
            sdl_push::motion(x, y);
            frame();
            ASSERT_EQ(change_screen, 0);
            sdl_push::button(true, SDL_BUTTON_LEFT, x, y);
            sdl_push::button(false, SDL_BUTTON_LEFT, x, y);
        } else {
            sdl_push::key(true, c.key, KMOD_NONE);
            sdl_push::key(false, c.key, KMOD_NONE);
        }
        int frames = 0;
        while (change_screen == 0 && frames < 4) {
            frame();
            frames++;
        }
        EXPECT_EQ(change_screen, c.screen) << "after " << frames << " frames";
        if (c.brief != 0) {
            EXPECT_EQ(open_brief, c.brief);
        }
        // The click or the key acted once: nothing more comes of it.
        change_screen = 0;
        for (int k = 0; k < 3; k++)
            frame();
        EXPECT_EQ(change_screen, 0);
        if (c.icon == NONE) {
            EXPECT_EQ(lqKeyOn[c.code], 0) << "the key is let go";
        }
    }
}

} // namespace
