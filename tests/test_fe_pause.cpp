// The pause screen: its layout at two screen sizes, the bars' ends, the
// detail buttons, and its loop driven by pushed key events and a scripted
// pointer, one scripted step per frame through the turn clock's sleep.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bang.h"
#include "fe_sample_setup.h"
#include "fx_palette.h"
#include "fepause.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "renderer.h"
#include "sound.h"

namespace {

::testing::Environment *const pause_env = add_temp_dir_log_env("fe_pause");

constexpr int W = 640, H = 480;
constexpr int FRAMES_MAX = 3000;

void click_on(const PauseButton &b)
{
    lqDisplay.MouseX = lqDisplay.MousePressX = b.X + b.Width / 2;
    lqDisplay.MouseY = lqDisplay.MousePressY = b.Y + b.Height / 2;
    lqDisplay.LeftPressed = 1;
}

// The script runs once per frame of the pause screen's loops; the frames
// are counted and bounded.
std::function<void(int)> script;
int frames;
s64 fake_now;
s64 fake_clock() { return fake_now; }
void fake_sleep_until(s64 target)
{
    fake_now = target > fake_now ? target : fake_now + 1;
    if (script)
        script(frames);
    frames++;
    if (frames == FRAMES_MAX) {
        // Ends a loop that would not end: the keys go up and CONTINUE is
        // clicked.
        ADD_FAILURE() << "the pause screen ran " << frames << " frames";
        script = nullptr;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        click_on(pause_layout.Continue);
    }
}

void push_key(SDL_Keycode sym, u32 type)
{
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

class FePause : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area;
    static std::vector<u8> wscreen;

    static void SetUpTestSuite()
    {
        if (!lqLibInitialised) {
            ASSERT_EQ(LqBaseInitialise(), 1);
        }
        LqIKeyboardOpen();
        wscreen.assign(1280 * 720, 0);
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen.data(), W, H, small_font_area, scratch));
    }
    static void TearDownTestSuite() { fe_sample_teardown(); }
    void SetUp() override
    {
        set_screen(W, H, 1);
        game_clock = fake_clock;
        game_sleep_until = fake_sleep_until;
        script = nullptr;
        frames = 0;
        exit_game = 0;
        lqUserQuit = 0;
        set_default_game_keys();
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = 0;
        ingame.DetailLevel = 1;
        ingame.PanelPermutation = 0;
        startscr_samplevol = startscr_midivol = startscr_cdvolume = 100;
    }
    void TearDown() override
    {
        script = nullptr;
        exit_game = 0;
        lqUserQuit = 0;
    }
    static void set_screen(int w, int h, u16 scale)
    {
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        LqScreenSetGraphicsWindow(0, 0, w, h);
        pop1_sprites_scale = scale;
    }
};
std::vector<u8> FePause::scratch, FePause::small_font_area, FePause::wscreen;

TEST_F(FePause, LayoutsAt640x480And1280x720)
{
    struct Case {
        int w, h;
        u16 scale;
        s16 main_x, main_y, bar_x, left_x, right_x;
        s16 bar_y[3];
        u16 bar_w, arrow_w, bar_h;
        s32 continue_cx;
        s16 continue_y;
    } cases[] = {
        {640, 480, 1, 203, 179, 264, 250, 378, {213, 235, 257}, 119, 4, 9, 299, 286},
        {1280, 720, 2, 407, 238, 525, 497, 753, {307, 351, 395}, 238, 8, 18, 599, 453},
    };
    for (const Case &c : cases) {
        set_screen(c.w, c.h, c.scale);
        init_pause_screen_boxes();
        const PauseLayout &L = pause_layout;
        EXPECT_EQ(L.MainWidth, 233 * c.scale) << c.w;
        EXPECT_EQ(L.MainHeight, 122 * c.scale) << c.w;
        EXPECT_EQ(L.MainX, c.main_x) << c.w;
        EXPECT_EQ(L.MainY, c.main_y) << c.w;
        EXPECT_EQ(L.BarX, c.bar_x) << c.w;
        EXPECT_EQ(L.LeftArrowX, c.left_x) << c.w;
        EXPECT_EQ(L.RightArrowX, c.right_x) << c.w;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(L.BarY[i], c.bar_y[i]) << c.w << " bar " << i;
        EXPECT_EQ(L.BarWidth, c.bar_w) << c.w;
        EXPECT_EQ(L.ArrowWidth, c.arrow_w) << c.w;
        EXPECT_EQ(L.BarHeight, c.bar_h) << c.w;
        EXPECT_EQ(L.Continue.X + L.Continue.Width / 2, c.continue_cx) << c.w;
        EXPECT_EQ(L.Continue.Y, c.continue_y) << c.w;
        EXPECT_EQ(L.Continue.Border, c.scale - 1) << c.w;
        // The panel is drawn within the screen.
        std::memset(wscreen.data(), 0, wscreen.size());
        pause_static_drawn = 0;
        show_pause_screen();
        EXPECT_EQ(pause_static_drawn, 1);
        int outside = 0, inside = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                const bool in = x >= L.MainX - 2 && x < L.MainX + L.MainWidth + 2 && y >= L.MainY - 2 &&
                    y < L.MainY + L.MainHeight + 2;
                if (wscreen[(size_t)(y * c.w + x)] != 0)
                    (in ? inside : outside)++;
            }
        EXPECT_EQ(outside, 0) << c.w;
        EXPECT_GT(inside, 1000) << c.w;
    }
}

// Relative luminance of a 6-bit palette colour, and the contrast ratio of
// two colours (1 for equal ones, 21 for black and white).
double luminance(const FxColour &c)
{
    auto lin = [](int v) {
        const double s = v / 63.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const FxColour &a, const FxColour &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(FePause, TextsReadOnThePanelOverALightView)
{
    // The game's in-mission ghost table from the sample installation; the
    // view under the panel is one light colour.
    const FxPalette pal = fx_make_sample_palette();
    u8 *const saved = lqDisplay.GhostTable;
    ASSERT_EQ(LqGhostTableLoad(nullptr, 50, "data/korghost.tab"), 1);
    const u8 views[] = {FX_PAL_GREY_FIRST + 63, fx_cube_index(4, 4, 3), fx_cube_index(3, 4, 4), FX_PAL_GREY_FIRST + 40};
    for (u8 view : views) {
        std::memset(wscreen.data(), view, size_t(W * H));
        init_pause_screen_boxes();
        pause_static_drawn = 0;
        show_pause_screen();
        const PauseLayout &L = pause_layout;
        // The panel's backing is its commonest colour; the texts are the
        // font's white.
        std::map<u8, int> count;
        for (int y = L.MainY + 4; y < L.MainY + L.MainHeight / 2; y++)
            for (int x = L.MainX + 4; x < L.MainX + L.MainWidth / 2; x++)
                count[wscreen[size_t(y * W + x)]]++;
        u8 backing = 0;
        int most = 0, text = 0;
        for (const auto &[c, n] : count) {
            if (n > most)
                most = n, backing = c;
            if (c == FX_PAL_WHITE)
                text += n;
        }
        EXPECT_GT(text, 50) << "view " << int(view);
        EXPECT_NE(backing, view) << "the panel does not show over view " << int(view);
        EXPECT_GE(contrast(pal[FX_PAL_WHITE], pal[backing]), 4.5)
            << "text on backing " << int(backing) << " over view " << int(view);
    }
    lqDisplay.GhostTable = saved;
}

TEST_F(FePause, BarEndsGive0And322)
{
    for (int big = 0; big < 2; big++) {
        set_screen(big ? 1280 : 640, big ? 720 : 480, big ? 2 : 1);
        init_pause_screen_boxes();
        const PauseLayout &L = pause_layout;
        const s32 m = 2;  // both screens have 400 lines or more
        const s32 d = L.BarWidth - 3 * m;
        struct Drag {
            s32 dx;
            bool taken;
            u16 value;
        } drags[] = {{d + 2, true, 322}, {2, true, 0}, {d / 2 + 2, true, (u16)(d / 2 * 322 / d)}, {d + 3, false, 0}};
        for (const Drag &g : drags) {
            lqDisplay.LeftHeld = 1;
            lqDisplay.MouseX = L.BarX + g.dx;
            lqDisplay.MouseY = L.BarY[1] + m;
            u16 v = 7;
            EXPECT_EQ(input_slant_box(1, &v), g.taken) << big << " dx " << g.dx;
            EXPECT_EQ(v, g.taken ? g.value : 7) << big << " dx " << g.dx;
        }
    }
}

// A quick click (pressed and let go before the frame, never seen held) acts
// as a frame of holding does: on the middle of a drawn arrow the volume steps
// once, on the bar it takes the value there.
TEST_F(FePause, AQuickClickOnAnArrowOrTheBarActs)
{
    init_pause_screen_boxes();
    const PauseLayout &L = pause_layout;
    const s32 d = (L.BarHeight + 4) / 9, m = 2;
    const s32 y = L.BarY[0];
    struct Case {
        const char *what;
        s32 x, y;   // the press
        u16 value;  // the sample volume after it, from 100
    };
    const Case cases[] = {
        {"left arrow", L.LeftArrowX + 11 * d / 3, y + (13 * d - 1) / 3, 99},
        {"right arrow", L.RightArrowX + 22 * d / 3, y + (13 * d + 1) / 3, 101},
        {"bar", L.BarX + 2 + (L.BarWidth - 3 * m) / 2, y + m, (u16)((L.BarWidth - 3 * m) / 2 * 322 / (L.BarWidth - 3 * m))},
    };
    for (const Case &c : cases) {
        startscr_samplevol = 100;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.MousePressX = c.x;
        lqDisplay.MousePressY = c.y;
        lqDisplay.LeftPressed = 1;
        lqDisplay.LeftHeld = 0;
        EXPECT_EQ(input_pause_screen(), PauseCh_SAMPLE_VOL) << c.what;
        EXPECT_EQ(startscr_samplevol, c.value) << c.what;
        EXPECT_EQ(input_pause_screen(), PauseCh_NONE) << c.what << ": once";
    }
}

TEST_F(FePause, AClickOnTheLitDetailButtonStillCountsAsAChange)
{
    init_pause_screen_boxes();
    ingame.DetailLevel = 1;
    click_on(pause_layout.DetailHi);
    EXPECT_EQ(input_pause_screen(), PauseCh_DETAIL);
    EXPECT_EQ(ingame.DetailLevel, 1);
    click_on(pause_layout.DetailLo);
    EXPECT_EQ(input_pause_screen(), PauseCh_DETAIL);
    EXPECT_EQ(ingame.DetailLevel, 0);
    // A held bar after the detail: the last change wins in the order
    // sample, music, CD, detail.
    lqDisplay.LeftPressed = 0;
    lqDisplay.LeftHeld = 1;
    lqDisplay.MouseX = pause_layout.BarX + 10;
    lqDisplay.MouseY = pause_layout.BarY[2] + 2;
    EXPECT_EQ(input_pause_screen(), PauseCh_CD_VOL);
}

// The detail buttons show the explosion detail in force, whatever the flag
// says: a network mission's restart leaves the flag high over reduced
// explosions, and the lowered detail outlasts the network game.
TEST_F(FePause, TheDetailButtonsShowTheExplosionDetailInForce)
{
    const struct {
        int explosions;  // 0 full, 1 reduced
        u8 flag;         // the detail flag before the screen opens
        u8 shown;        // the detail the screen shows and keeps
    } cases[] = {{1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "explosions " << c.explosions << ", flag " << int(c.flag));
        bang_set_detail(c.explosions);
        ingame.DetailLevel = c.flag;
        frames = 0;
        static u8 frame_hi, frame_lo, flag_seen;
        script = [](int f) {
            if (f == 1) {
                // The top-left pixel of each detail button's frame.
                frame_hi = lqDisplay.WScreen[pause_layout.DetailHi.Y * W + pause_layout.DetailHi.X];
                frame_lo = lqDisplay.WScreen[pause_layout.DetailLo.Y * W + pause_layout.DetailLo.X];
                flag_seen = ingame.DetailLevel;
            }
            if (f == 2)
                click_on(pause_layout.Continue);
        };
        EXPECT_EQ(pause_screen_handle(), 0);
        EXPECT_EQ(flag_seen, c.shown);
        EXPECT_EQ(frame_hi == colour_lookup[1], c.shown == 1) << "HIGH lit";
        EXPECT_EQ(frame_lo == colour_lookup[1], c.shown == 0) << "LOW lit";
        EXPECT_EQ(bang_detail_level_in_force(), c.explosions) << "opening the screen changes no explosions";
    }
    bang_set_detail(0);
}

TEST_F(FePause, AbortEndsTheScreenWithoutATurn)
{
    const auto turn = gameturn;
    script = [](int f) {
        if (f == 3)
            click_on(pause_layout.Abort);
    };
    EXPECT_EQ(pause_screen_handle(), 1);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(gameturn, turn);
    EXPECT_EQ(exit_game, 0);
}

// The music rises while the screen is up and falls when it ends; ABORT also
// stops the samples and the CD track. Each call gives the fade first.
TEST_F(FePause, TheMusicRisesOverTheScreenAndFallsAfterIt)
{
    static std::vector<std::string> sound;
    sound.clear();
    pause_sound_calls = PauseSoundCalls{
        [](s32 fade_ms, u8 volume) { sound.push_back("music " + std::to_string(volume) + " over " + std::to_string(fade_ms)); },
        [] { sound.push_back("samples stop"); }, [] { sound.push_back("cd stop"); }};
    ingame.DangerMusicPlaying = 0;
    script = [](int f) {
        if (f == 2)
            click_on(pause_layout.Continue);
    };
    EXPECT_EQ(pause_screen_handle(), 0);
    EXPECT_EQ(sound, (std::vector<std::string>{"music 127 over 100", "music 0 over 100"}));
    sound.clear();
    frames = 0;
    script = [](int f) {
        if (f == 2)
            click_on(pause_layout.Abort);
    };
    EXPECT_EQ(pause_screen_handle(), 1);
    EXPECT_EQ(sound, (std::vector<std::string>{"music 127 over 100", "music 0 over 100", "samples stop", "cd stop"}));
    pause_sound_calls = pause_sound_calls_default;
}

TEST_F(FePause, ThePauseKeyHeldAtOpeningDoesNotCloseIt)
{
    // P is down when the screen opens and repeats for five frames; then it
    // is released, pressed again at frame 8 and released at frame 11.
    lqKeyOn[KC_P] = 1;
    int drawn_while_held = 0;
    script = [&drawn_while_held](int f) {
        if (f < 5)
            push_key(SDLK_p, SDL_KEYDOWN);
        if (f < 5 && pause_static_drawn)
            drawn_while_held++;
        if (f == 5)
            push_key(SDLK_p, SDL_KEYUP);
        if (f == 8)
            push_key(SDLK_p, SDL_KEYDOWN);
        if (f == 11)
            push_key(SDLK_p, SDL_KEYUP);
    };
    EXPECT_EQ(pause_screen_handle(), 0);
    EXPECT_EQ(drawn_while_held, 0);
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 13);
    EXPECT_EQ(is_gamekey_pressed(GAMEKEY_PAUSE), 0);
}

TEST_F(FePause, ContinueReturns0)
{
    script = [](int f) {
        if (f == 2)
            click_on(pause_layout.Continue);
    };
    EXPECT_EQ(pause_screen_handle(), 0);
    EXPECT_EQ(frames, 3);
}

TEST_F(FePause, AQuitEndsTheKeyWaitAndTheLoop)
{
    // The pause key stays down (repeating) and the game is asked to quit
    // at frame 2: the screen ends as ABORT does.
    script = [](int f) {
        push_key(SDLK_p, SDL_KEYDOWN);
        if (f == 2)
            exit_game = 1;
    };
    lqKeyOn[KC_P] = 1;
    EXPECT_EQ(pause_screen_handle(), 1);
    EXPECT_LE(frames, 4);
    // The same in the loop, the key released.
    frames = 0;
    exit_game = 0;
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    script = [](int f) {
        if (f == 2)
            exit_game = 1;
    };
    EXPECT_EQ(pause_screen_handle(), 1);
    EXPECT_LE(frames, 4);
}

} // namespace
