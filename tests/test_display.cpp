// Display modes and screen glue of the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "confini.h"
#include "core_test_env.h"
#include "display.h"
#include "game.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "movies.h"
#include "poly.h"
#include "window_test_env.h"

namespace {

// A solid sprite of the given size and colour, run-length coded.
struct TestSprite {
    // Each row is a count byte, that many pixels and a closing 0, so a 10x8 sprite takes 8 * 12 =
    // 96 bytes. spr.Data points into this vector: the object must outlive every draw, and a copy
    // would still point at the original's bytes.
    std::vector<u8> data;
    TqSprite spr{};
    TestSprite(u8 w, u8 h, u8 colour)
    {
        for (int y = 0; y < h; y++) {
            data.push_back(w);
            for (int x = 0; x < w; x++)
                data.push_back(colour);
            data.push_back(0);
        }
        // Taken only after the loop, since a push_back that reallocates would leave an earlier
        // pointer dangling.
        spr.Data = data.data();
        spr.Width = w;
        spr.Height = h;
    }
};

// Gives each test a temporary directory with a log in it, a palette and two registered 8-bit
// modes. dir is declared before log because log is built from it.
class DisplayTest : public ::testing::Test {
protected:
    CoreTempDir dir;
    CoreScopedLog log{dir};
    std::vector<u8> palette = window_test_palette();
    u16 lo = 0, hi = 0;
    void SetUp() override
    {
        window_test_reset();
        display_palette = palette.data();
        lo = LqRegisterVideoModeString("320 x 200 w 8");
        hi = LqRegisterVideoModeString("640 x 480 w 8");
        screen_mode_game_lo = lo;
        screen_mode_game_hi = hi;
    }
    void TearDown() override
    {
        // Some tests never set up a screen, so the reset depends on the flag.
        if (lqScreenInitialised)
            LqScreenReset();
        // The palette vector dies with the fixture while this global lives on, so it must not keep
        // pointing there.
        display_palette = nullptr;
    }
    // A failed ASSERT here leaves only this helper, and the calling test runs on.
    void set_mode(u16 mode)
    {
        const TqScreenModeInfo *m = LqScreenGetModeInfo(mode);
        ASSERT_EQ(LqScreenSetup(mode, m->Width, m->Height, palette.data()), 1);
    }
};

TEST_F(DisplayTest, LowResolutionStretchChoosesWindowSize)
{
    display_set_lowres_stretch(0);
    setup_simple_screen_mode(lo);
    ASSERT_EQ(lqScreenInitialised, 1);
    EXPECT_EQ(lqScreenSurface->w, 320);
    EXPECT_EQ(lqScreenSurface->h, 200);
    // The setting takes effect at the next mode setup, hence the second call for the same mode.
    // The window surface doubles from 320x200 to 640x400, while the drawing width stays 320.
    display_set_lowres_stretch(1);
    setup_simple_screen_mode(lo);
    EXPECT_EQ(lqScreenSurface->w, 640);
    EXPECT_EQ(lqScreenSurface->h, 400);
    EXPECT_EQ(lqDisplay.GraphicsScreenWidth, 320);
    // An invalid mode is logged and skipped.
    setup_simple_screen_mode(39);
    EXPECT_NE(log.text().find("KRVN: setup_simple_screen_mode: Simple video mode 39 is invalid"), std::string::npos);
    // The refused mode leaves the previous one in force.
    EXPECT_EQ(lqDisplay.ScreenMode, lo);
}

TEST_F(DisplayTest, FullScreenFlagOnlyBeforeTheFirstWindow)
{
    // The flag can only be changed while there is no window, so a window left by an earlier test
    // would make the checks below meaningless.
    if (lqWindow != nullptr)
        GTEST_SKIP() << "a window already exists in this process";
    display_set_full_screen(0);
    for (s32 m = 1; m < lqScreenModeInfoNum; m++)
        EXPECT_TRUE(LqScreenGetModeInfo(m)->ModeFlags & LQ_VMF_WINDOWED) << m;
    display_set_full_screen(1);
    for (s32 m = 1; m < lqScreenModeInfoNum; m++)
        EXPECT_FALSE(LqScreenGetModeInfo(m)->ModeFlags & LQ_VMF_WINDOWED) << m;
    display_set_full_screen(0);
    set_mode(lo);
    // With a window up the request is ignored: the mode keeps its windowed flag.
    display_set_full_screen(1);
    EXPECT_TRUE(LqScreenGetModeInfo(lo)->ModeFlags & LQ_VMF_WINDOWED);
}

TEST_F(DisplayTest, SwitchingBetweenMissionModes)
{
    set_mode(LqRegisterVideoModeString("512 x 384 w 8"));   // the menus' mode
    screen_mode_switch_to_next();
    EXPECT_EQ(lqDisplay.ScreenMode, lo);
    EXPECT_EQ(game_high_resolution, 0);
    screen_mode_switch_to_next();
    EXPECT_EQ(lqDisplay.ScreenMode, hi);
    EXPECT_EQ(game_high_resolution, 1);
    // The engine's own view of the screen has to follow the switch, or it would draw with the old
    // buffer and size.
    EXPECT_EQ(vec_screen, lqDisplay.WScreen);
    EXPECT_EQ(vec_screen_width, 640);
    EXPECT_EQ(vec_window_height, 480);
}

TEST_F(DisplayTest, F8SwitchesModeOnlyInTheMissionView)
{
    set_mode(lo);
    ingame.DisplayMode = DpM_MENUS;
    // In the menus the press is neither acted on nor consumed, so the key is still set afterwards.
    lqKeyOn[KC_F8] = 1;
    game_graphics_inputs();
    EXPECT_EQ(lqDisplay.ScreenMode, lo);
    EXPECT_EQ(lqKeyOn[KC_F8], 1);
    ingame.DisplayMode = DpM_ENGINEPLY;
    // The key's value carries modifier bits beside the pressed bit, and F8 with Control still
    // switches. Clearing the key makes one press give one switch.
    lqKeyOn[KC_F8] = 1 | KMod_CONTROL;
    EXPECT_EQ(game_graphics_inputs(), 0);
    EXPECT_EQ(lqDisplay.ScreenMode, hi);
    EXPECT_EQ(lqKeyOn[KC_F8], 0);
    // ingame is global and outlives the fixture, so the mode is put back for later tests.
    ingame.DisplayMode = DpM_NONE;
}

TEST_F(DisplayTest, SimpleModeThatCannotBeSetEndsTheProgram)
{
    // Registers, but is larger than the work screen can hold.
    u16 huge = LqRegisterVideoModeString("3000 x 2000 w 8");
    ASSERT_NE(huge, 0);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(setup_simple_screen_mode(huge), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log.text().find("requested work screen size exceeds static limit"), std::string::npos) << log.text();
}

TEST_F(DisplayTest, InvalidGameModeFallsBackToModeOne)
{
    LqScreenGetModeInfo(1)->ModeFlags |= LQ_VMF_WINDOWED;
    setup_screen_mode(-3);
    EXPECT_NE(log.text().find("KRVN: setup_screen_mode: Game video mode -3 is invalid"), std::string::npos);
    EXPECT_EQ(lqDisplay.ScreenMode, 1);
}

TEST_F(DisplayTest, CoveringWithSprites)
{
    set_mode(lo);
    LqScreenClear(0);
    TestSprite s(10, 8, 9);
    // Smaller than one sprite: exactly one drawn at (x, y).
    EXPECT_EQ(cover_screen_rect_with_sprite(5, 6, 3, 3, &s.spr), 1);
    // At (5, 6) the 10x8 sprite fills x 5 to 14 and y 6 to 13. The 3x3 rectangle does not clip it;
    // the first pixels below and to the right stay 0.
    EXPECT_EQ(lqDisplay.WScreen[6 * 320 + 5], 9);
    EXPECT_EQ(lqDisplay.WScreen[13 * 320 + 14], 9);
    EXPECT_EQ(lqDisplay.WScreen[14 * 320 + 14], 0);
    EXPECT_EQ(lqDisplay.WScreen[13 * 320 + 15], 0);
    // Nothing for an empty rectangle or sprite.
    LqScreenClear(0);
    EXPECT_EQ(cover_screen_rect_with_sprite(0, 0, 0, 50, &s.spr), -1);
    EXPECT_EQ(cover_screen_rect_with_sprite(0, 0, 50, 50, nullptr), -1);
    s32 drawn = 0;
    for (s32 i = 0; i < 320 * 200; i++)
        drawn += lqDisplay.WScreen[i] != 0;
    EXPECT_EQ(drawn, 0);
    // Tiles: a 25x10 area is covered by 3x2 sprites.
    TestSprite t(10, 8, 4);
    cover_screen_rect_with_sprite(100, 100, 25, 10, &t.spr);
    for (s32 i = 0; i < 320 * 200; i++)
        drawn += lqDisplay.WScreen[i] != 0;
    // Whole sprites are drawn, so the area grows to 30x16 = 480 pixels. drawn was still 0 from the
    // count above.
    EXPECT_EQ(drawn, 30 * 16);
}

TEST_F(DisplayTest, RawFileMustMatchItsSize)
{
    set_mode(lo);
    memset(lqDisplay.WScreen, 0, 320 * 200);
    // The 407 pixels take values 1 to 200, never 0, so a 0 on the screen means an untouched pixel.
    std::vector<unsigned char> img(37 * 11);
    for (size_t i = 0; i < img.size(); i++)
        img[i] = (unsigned char)(1 + i % 200);
    core_write_bytes(dir / "pic.raw", img);
    std::vector<unsigned char> big(img);
    big.resize(img.size() + 100, 0xFF);
    core_write_bytes(dir / "big.raw", big);

    // The surface of a 37-pixel row is padded: the copy goes row by row.
    EXPECT_EQ(cover_screen_rect_with_raw_file(20, 30, 37, 11, (dir / "pic.raw").c_str()), 1);
    s32 bad = 0;
    for (s32 y = 0; y < 11; y++)
        for (s32 x = 0; x < 37; x++)
            bad += lqDisplay.WScreen[(30 + y) * 320 + 20 + x] != img[y * 37 + x];
    EXPECT_EQ(bad, 0);
    // x = 20 + 37 is the first pixel right of the picture, where a row copied too wide would show.
    EXPECT_EQ(lqDisplay.WScreen[30 * 320 + 57], 0);

    memset(lqDisplay.WScreen, 0, 320 * 200);
    EXPECT_EQ(cover_screen_rect_with_raw_file(20, 30, 37, 11, (dir / "big.raw").c_str()), -1);
    EXPECT_EQ(cover_screen_rect_with_raw_file(20, 30, 37, 11, (dir / "none.raw").c_str()), -1);
    s32 touched = 0;
    for (s32 i = 0; i < 320 * 200; i++)
        touched += lqDisplay.WScreen[i] != 0;
    EXPECT_EQ(touched, 0);
    // 37 * 11 + 100 = 507 bytes: a file that is too long is refused, not cut.
    EXPECT_NE(log.text().find("is 507 bytes long, expected 37x11"), std::string::npos);
}

TEST_F(DisplayTest, LockIsBoundedAndSwapKeepsLockState)
{
    // No screen: the lock cannot be had; the tries end and say so.
    EXPECT_EQ(display_lock(), -1);
    EXPECT_NE(log.text().find("KRVN: display_lock: Could not lock the screen after"), std::string::npos);
    set_mode(lo);
    EXPECT_EQ(display_lock(), 1);
    EXPECT_TRUE(LqScreenIsLocked());
    EXPECT_EQ(swap_wscreen(), 1);
    // The swap must hand the lock back as it found it, since the caller still counts on holding
    // it.
    EXPECT_TRUE(LqScreenIsLocked());
}

TEST_F(DisplayTest, PrivateBufferRoundTrip)
{
    set_mode(lo);
    // A window smaller than the screen, so that the restore below is seen to bring back its
    // position and size, not just defaults.
    LqScreenSetGraphicsWindow(10, 20, 100, 50);
    u8 *ws = lqDisplay.WScreen;
    std::vector<u8> buf(64 * 32, 0);
    ScreenBufBkp bkp;
    screen_switch_to_custom_buffer(&bkp, buf.data(), 64, 32);
    EXPECT_EQ(lqDisplay.WScreen, buf.data());
    EXPECT_EQ(lqDisplay.GraphicsScreenWidth, 64);
    EXPECT_EQ(lqDisplay.PhysicalScreenHeight, 32);
    EXPECT_EQ(lqDisplay.GraphicsWindowWidth, 64);
    // Only 4x2 pixels of the box fit in 64x32; the last is offset 31 * 64 + 63 = 2047, the
    // buffer's final byte.
    LqDrawBox(60, 30, 10, 10, 7);   // clipped to the buffer
    EXPECT_EQ(buf[31 * 64 + 63], 7);
    screen_load_backup_buffer(&bkp);
    EXPECT_EQ(lqDisplay.WScreen, ws);
    EXPECT_EQ(lqDisplay.GraphicsScreenWidth, 320);
    EXPECT_EQ(lqDisplay.PhysicalScreenWidth, 320);
    EXPECT_EQ(lqDisplay.GraphicsWindowX, 10);
    EXPECT_EQ(lqDisplay.GraphicsWindowHeight, 50);
    EXPECT_EQ(lqDisplay.GraphicsWindowPtr, ws + 10 + 20 * 320);
}

TEST_F(DisplayTest, PaletteFilesMustBe768Bytes)
{
    std::string old_cwd = std::filesystem::current_path();
    // Palettes are loaded by a path relative to the working directory, so the test moves into its
    // own and returns at the end.
    std::filesystem::current_path(dir.path);
    std::filesystem::create_directories("qdata");
    std::vector<unsigned char> pal(768, 21), small(700, 1), large(800, 2);
    core_write_bytes("qdata/pal2.dat", pal);
    core_write_bytes("qdata/pal4.dat", small);
    core_write_bytes("qdata/pal5.dat", large);
    // The 16 bytes past the palette are a guard: 0xAB at index 768 shows that no load ran over the
    // end.
    std::vector<u8> buf(768 + 16, 0xAB);
    display_palette = buf.data();
    EXPECT_EQ(ingame_palette_load(2), 1);
    EXPECT_EQ(buf[767], 21);
    EXPECT_EQ(buf[768], 0xAB);
    EXPECT_EQ(ingame_palette_load(4), -1);
    EXPECT_EQ(ingame_palette_load(5), -1);
    EXPECT_EQ(buf[768], 0xAB);
    // Still 21 from the good file: neither refused file, filled with 1 and 2, changed the start of
    // the palette.
    EXPECT_EQ(buf[0], 21);
    display_palette = nullptr;
    EXPECT_EQ(ingame_palette_load(2), -1);
    std::filesystem::current_path(old_cwd);
}

TEST_F(DisplayTest, BackToTheEngineSetsTheModeAgainEvenWhenUnchanged)
{
    // The movie's mode is the engine's: nothing changes the mode, but the
    // movie has left its own palette; the game's must come back.
    set_mode(hi);
    const s32 saved_fmv = screen_mode_fmvid_hi;
    const u16 saved_map = current_map;
    screen_mode_fmvid_hi = hi;
    current_map = 1;   // no movie for this map: only the screen handling runs
    std::vector<u8> movie_pal(768, 5);
    LqPaletteSet(movie_pal.data());
    play_smacker_then_back_to_engine(MOVIE_NEXT_PART_FMV);
    EXPECT_EQ(lqDisplay.ScreenMode, hi);
    std::vector<u8> now(768, 0);
    LqPaletteGet(now.data());
    EXPECT_EQ(now, palette);
    // The log line shows that the mode setup really ran although the mode was already hi.
    EXPECT_NE(log.text().find("KRVN: setup_screen_mode: Mode " + std::to_string(hi)), std::string::npos);
    screen_mode_fmvid_hi = saved_fmv;
    current_map = saved_map;
}

TEST_F(DisplayTest, TextWindowAndIdleUpdate)
{
    my_set_text_window(10, 20, 100, 50);
    EXPECT_EQ(text_window_x1, 10);
    // The far edges are inclusive: 20 + 50 - 1 = 69 and 10 + 100 - 1 = 109.
    EXPECT_EQ(text_window_y2, 69);
    EXPECT_EQ(text_window_x2, 109);
    set_mode(lo);
    EXPECT_EQ(screen_idle_update_initialize(), 1);
    EXPECT_EQ(lqIdleHandlers[0], screen_idle_update);
    // A pump presents the work screen.
    lqDisplay.WScreen[0] = 200;
    LqWindowsControl();
    const SDL_PixelFormat *f = lqScreenSurface->format;
    // Zeroed first, as a surface pixel may have fewer than four bytes and the copy fills only
    // those.
    u32 px = 0;
    memcpy(&px, lqScreenSurface->pixels, f->BytesPerPixel);
    u8 r, g, b;
    SDL_GetRGB(px, f, &r, &g, &b);
    // Colour 200 starts at palette byte 200 * 3 = 600; palette components are multiplied by 4 to
    // reach the surface's range.
    EXPECT_EQ(r, palette[600] * 4);
    EXPECT_EQ(g, palette[601] * 4);
}

} // namespace
