// Screen modes, set-up, the scaled blit, the graphics window and presenting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_test_env.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "window_test_env.h"

namespace {

// The nearest-pixel stepping of the scaler written out plainly, pixel by
// pixel, to compare the library's table-driven copy against.
void reference_scale(const u8 *src, s32 spitch, s32 srcw, s32 srch, u8 *dst, s32 dpitch, s32 dstw, s32 dsth)
{
    // Everything is counted in units of half a destination pixel, so the half-pixel offset of the
    // first sample stays a whole number. Going from 320 to 640 gives D = 1280, step = 0 and rem =
    // 640, so the source moves on after two destination pixels.
    s32 D = 2 * dstw, step = (2 * srcw) / D, rem = 2 * srcw - step * D;
    // The first sample is the middle of the first destination pixel, not its left edge. Going from
    // 640 to 320, D is 640, start is 1 and err is 0, so columns 1, 3, 5 and so on are taken.
    s32 start = srcw / D, err = srcw - start * D;
    s32 Dy = 2 * dsth, ystep = (2 * srch) / Dy, yrem = 2 * srch - ystep * Dy;
    s32 ystart = srch / Dy, yerr = srch - ystart * Dy;
    const u8 *s = src + (size_t)ystart * spitch + start;
    for (s32 j = 0; j < dsth; j++) {
        // The row error uses the same strict comparison as the column error. From 5 rows to 2, Dy
        // is 4, ystart 1, ystep 2 and yrem 2: yerr goes from 1 to 3, no carry falls due, and rows
        // 1 and 3 are read.
        if (yerr > Dy) {
            yerr -= Dy;
            s += spitch;
        }
        u8 *d = dst + (size_t)j * dpitch;
        for (s32 i = 0; i < dstw; i++) {
            // The test is strict and comes before the read, so a carry that falls due on the last
            // pixel of a row stays in err until the next row. That is why err must not be set back
            // at the start of a row.
            if (err > D) {
                err -= D;
                s++;
            }
            d[i] = *s;
            s += step;
            err += rem;
        }
        // Over one row s moves by srcw, less one if a carry is still pending. From 7 columns to 3,
        // s reads columns 1, 3 and 5 and ends at 7 with err = 7. Going back gives column 0, and
        // the next row's first test (7 > 6) carries it to column 1 again.
        s -= srcw;
        s += (size_t)ystep * spitch;
        yerr += yrem;
    }
}

// Builds an 8-bit picture of repeatable noise, the same for the same seed, so that a copy taking
// the wrong pixel is likely to show. The caller frees the surface.
SDL_Surface *make_8bit(s32 w, s32 h, u32 seed)
{
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    u32 v = seed;
    for (s32 y = 0; y < h; y++) {
        // Rows are found through the pitch, which SDL may make larger than the width.
        u8 *row = (u8 *)s->pixels + (size_t)y * s->pitch;
        for (s32 x = 0; x < w; x++) {
            v = v * 1103515245u + 12345u;
            // The value is taken from bits 16 to 23 because the lowest bits of such a generator
            // repeat after very few steps.
            row[x] = (u8)(v >> 16);
        }
    }
    return s;
}

// Gives each test a fresh window environment and a captured log. The log is built from dir, so dir
// has to be declared first; it then also outlives the log on destruction.
class ScreenTest : public ::testing::Test {
protected:
    CoreTempDir dir;
    CoreScopedLog log{dir};
    void SetUp() override { window_test_reset(); }
    void TearDown() override
    {
        // Tests that never set the screen up, or that reset it themselves, arrive here with the
        // flag at 0. A reset would then just return -1.
        if (lqScreenInitialised)
            LqScreenReset();
    }
};

TEST_F(ScreenTest, StandardModeTableHasFixedNumbers)
{
    // Rows 0 to 27 are the standard modes, so the first mode a test registers itself gets number
    // 28. The registration tests below count on this.
    ASSERT_EQ(lqScreenModeInfoNum, 28);
    EXPECT_STREQ(LqScreenGetModeInfo(0)->Description, "INVALID");
    EXPECT_EQ(LqScreenGetModeInfo(0)->Width, 0);
    const TqScreenModeInfo *m1 = LqScreenGetModeInfo(1);
    EXPECT_STREQ(m1->Description, "320x200x8");
    EXPECT_EQ(m1->ModeFlags, 0x813u);
    const TqScreenModeInfo *m13 = LqScreenGetModeInfo(13);
    EXPECT_EQ(m13->Width, 640);
    EXPECT_EQ(m13->Height, 480);
    EXPECT_EQ(m13->BitDepth, 8);
    EXPECT_EQ(LqScreenGetModeInfo(21)->ModeFlags, 0x307u);
    EXPECT_STREQ(LqScreenGetModeInfo(27)->Description, "1600x1200x24");
    // Numbers past the table read row 0.
    EXPECT_EQ(LqScreenGetModeInfo(28), LqScreenGetModeInfo(0));
    EXPECT_EQ(LqScreenGetModeInfo(40000), LqScreenGetModeInfo(0));
    // The lookup ignores the case of the letters, so the capital X still finds row 20. A depth of
    // 15 matches no row and gives 0, the number of the INVALID row.
    EXPECT_EQ(LqRecogniseVideoModeString("1024X768X16"), 20);
    EXPECT_EQ(LqRecogniseVideoModeString("1024x768x15"), 0);
}

TEST_F(ScreenTest, RegisteringModesFromText)
{
    // Row 13 already has these numbers, yet a new row is made: rows are told apart by name, and
    // this name has spaces in it. Asking again with the same name and numbers gives the same row
    // back.
    u16 m = LqRegisterVideoModeString("640 x 480 x 8");
    EXPECT_EQ(m, 28);
    EXPECT_EQ(LqRegisterVideoModeString("640 x 480 x 8"), m);
    EXPECT_EQ(LqScreenGetModeInfo(m)->ModeFlags, (u32)LQ_VMF_PALETTE);
    // A "w" in place of the second "x" asks for a window and adds the windowed flag. The name
    // differs too, so the mode takes the next row, 29.
    u16 w = LqRegisterVideoModeString("640 x 480 w 8");
    EXPECT_EQ(w, 29);
    EXPECT_EQ(LqScreenGetModeInfo(w)->ModeFlags, (u32)(LQ_VMF_PALETTE | LQ_VMF_WINDOWED));
    EXPECT_EQ(LqScreenGetModeInfo(LqRegisterVideoModeString("800 x 600 x 32"))->ModeFlags, (u32)LQ_VMF_TRUECOLOUR);
    EXPECT_EQ(LqScreenGetModeInfo(LqRegisterVideoModeString("800 x 600 x 16"))->ModeFlags, (u32)LQ_VMF_HICOLOUR);
    // Same name, other numbers: refused and logged.
    EXPECT_EQ(LqRegisterVideoMode("640 x 480 x 8", 800, 600, 8, LQ_VMF_PALETTE), 0);
    EXPECT_NE(log.text().find("Mode with same name but different params is registered, cannot register 800x600x8"),
        std::string::npos);
    // Text that is not a mode, or sizes no row can hold.
    EXPECT_EQ(LqRegisterVideoModeString("big"), 0);
    // A minus sign must not be read as a large unsigned width; the text is refused with 0 like any
    // other bad mode.
    EXPECT_EQ(LqRegisterVideoModeString("-640 x 480 x 8"), 0);
    EXPECT_EQ(LqRegisterVideoModeString("70000 x 480 x 8"), 0);
    // "INVALID" always makes a new row.
    EXPECT_NE(LqRegisterVideoMode("INVALID", 1, 1, 8, 0), 0);
}

TEST_F(ScreenTest, ModeTableHoldsFortyRows)
{
    char name[32];
    for (int i = lqScreenModeInfoNum; i < LQ_SCREEN_MODES_MAX; i++) {
        // The number i goes into the width, so the names run from "128 x 100 x 8" upwards without
        // repeating. A repeated name would return an old row instead of filling a new one.
        snprintf(name, sizeof(name), "%d x 100 x 8", 100 + i);
        EXPECT_EQ(LqRegisterVideoModeString(name), i);
    }
    // With the table full, a new name gets 0 and the count stays at its maximum.
    EXPECT_EQ(LqRegisterVideoModeString("999 x 100 x 8"), 0);
    EXPECT_EQ(lqScreenModeInfoNum, LQ_SCREEN_MODES_MAX);
    // Names are kept to 23 characters.
    LqRegisterStandardVideoModes();
    // Registering the standard modes again starts the table over, which makes room for this row
    // after the fill above.
    u16 m = LqRegisterVideoMode("a-name-much-longer-than-the-row-holds", 10, 10, 8, LQ_VMF_PALETTE);
    EXPECT_EQ(strlen(LqScreenGetModeInfo(m)->Description), 23u);
    // The second registration must find the row although only the first 23 characters were kept,
    // so the comparison has to allow for the cut name.
    EXPECT_EQ(LqRegisterVideoMode("a-name-much-longer-than-the-row-holds", 10, 10, 8, LQ_VMF_PALETTE), m);
}

TEST_F(ScreenTest, WindowSizeOfModes)
{
    // The smaller side is raised to min_dim and the other follows in proportion. With 400, 320x200
    // becomes 640x400, and a 320x240 picture gives 320 * 400 / 240 = 533 with the fraction
    // dropped. Mode 13 has 480 lines already and stays as it is, as does mode 1 under a minimum of
    // 1.
    struct Case { u16 mode; s32 min_dim; s32 w, h; } cases[] = {
        {1, 400, 640, 400}, {4, 400, 533, 400}, {13, 400, 640, 480}, {1, 1, 320, 200}, {0, 400, 0, 0},
    };
    for (const Case &c : cases) {
        LqScreenSetMinScreenSurfaceDimension(c.min_dim);
        // Starting from -1 proves that both values are written, also for mode 0, where the answer
        // is 0 by 0.
        s32 w = -1, h = -1;
        LqIGetScreenModeDimensions(c.mode, &w, &h);
        EXPECT_EQ(w, c.w) << "mode " << c.mode;
        EXPECT_EQ(h, c.h) << "mode " << c.mode;
    }
}

TEST_F(ScreenTest, AvailabilityUnderDummyDisplay)
{
    SDL_DisplayMode desk;
    // The desktop size depends on the video driver, so it is asked for here rather than assumed.
    // The window that must be refused is built from it.
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desk), 0);
    u16 small = LqRegisterVideoModeString("320 x 200 w 8");
    char big_name[32];
    // Sixteen pixels wider than the desktop and just as high, so the width alone makes the mode
    // unavailable.
    snprintf(big_name, sizeof(big_name), "%d x %d w 8", desk.w + 16, desk.h);
    u16 big = LqRegisterVideoModeString(big_name);
    EXPECT_EQ(LqScreenIsModeAvailable(small), 1);
    EXPECT_EQ(LqScreenIsModeAvailable(big), 0);
    EXPECT_EQ(LqScreenIsModeAvailable(0), 0);
    // Full-screen 640x480x8 passes whenever a closest display mode exists.
    EXPECT_EQ(LqScreenIsModeAvailable(LQ_SCREEN_MODE_640_480_8), 1);
    // A mode registered after the first search is checked too.
    u16 later = LqRegisterVideoModeString("512 x 384 w 8");
    EXPECT_EQ(LqScreenIsModeAvailable(later), 1);
    // A depth without a pixel format of its own still opens a window: the
    // work screen is 8-bit whatever the window uses.
    u16 odd = LqRegisterVideoModeString("320 x 200 w 12");
    EXPECT_EQ(LqScreenIsModeAvailable(odd), 1);
    EXPECT_EQ(LqScreenSetup(odd, 320, 200, window_test_palette().data()), 1);
    EXPECT_EQ(LqScreenSwap(), 1);
}

TEST_F(ScreenTest, LowResolutionStretchOpensLargerWindow)
{
    // The mode is 320x200, but the minimum of 400 doubles the window to 640x400. The work screen
    // keeps 320x200, and the checks below hold the two sizes apart.
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    std::vector<u8> pal = window_test_palette();
    LqScreenSetMinScreenSurfaceDimension(400);
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    int ww, wh;
    SDL_GetWindowSize(lqWindow, &ww, &wh);
    EXPECT_EQ(ww, 640);
    EXPECT_EQ(wh, 400);
    // The screen surface belongs to the window and so has the enlarged size, while the lqDisplay
    // fields below describe the work screen.
    EXPECT_EQ(lqScreenSurface->w, 640);
    EXPECT_EQ(lqScreenSurface->h, 400);
    EXPECT_EQ(lqDisplay.GraphicsScreenWidth, 320);
    EXPECT_EQ(lqDisplay.GraphicsScreenHeight, 200);
    EXPECT_EQ(lqDisplay.PhysicalScreenWidth, 320);
    EXPECT_EQ(lqDisplay.GraphicsWindowWidth, 320);
    EXPECT_EQ(lqDisplay.GraphicsWindowHeight, 200);
    EXPECT_EQ(lqDisplay.ScreenMode, mode);
    // The draw surface has no pixels of its own but lies over the WScreen buffer. What is drawn
    // into WScreen is therefore on the surface without a copy.
    EXPECT_EQ(lqDrawSurface->pixels, (void *)lqDisplay.WScreen);
    // A successful set-up leaves the screen locked. ResetOfASetUpScreen relies on this for its log
    // message.
    EXPECT_TRUE(LqScreenIsLocked());

    LqScreenSetMinScreenSurfaceDimension(1);
    // This set-up runs over a screen that is still initialised, without a reset in between, and
    // the window must take the new size.
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    SDL_GetWindowSize(lqWindow, &ww, &wh);
    EXPECT_EQ(ww, 320);
    EXPECT_EQ(wh, 200);
}

TEST_F(ScreenTest, WorkScreenBeyondBufferIsRefused)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    // One column too many here and one row too many in the next call, so each limit is tested
    // alone.
    EXPECT_EQ(LqScreenSetup(mode, 2561, 200, nullptr), -1);
    EXPECT_EQ(LqScreenSetup(mode, 320, 1441, nullptr), -1);
    // A refused size must leave the screen uninitialised, so that TearDown does not reset a screen
    // that was never set up.
    EXPECT_EQ(lqScreenInitialised, 0);
    std::string text = log.text();
    EXPECT_NE(text.find("LqScreenSetup: requested work screen size exceeds static limit, 2561x200 > 2560x1440"),
        std::string::npos);
    EXPECT_NE(text.find("320x1441 > 2560x1440"), std::string::npos);
    // The largest that fits is accepted.
    EXPECT_EQ(LqScreenSetup(mode, 2560, 1440, nullptr), 1);
    EXPECT_EQ(lqDrawSurface->w, 2560);
}

TEST_F(ScreenTest, UnavailableModeFailsWithMessage)
{
    // Number 35 lies past the registered rows and so reads row 0. That is why the message speaks
    // of 0x0 while still naming mode 35.
    EXPECT_EQ(LqScreenSetup(35, 320, 200, nullptr), -1);
    EXPECT_NE(log.text().find("LqScreenSetupAnyMode: full screen resolution 0x0 (mode 35) not available"),
        std::string::npos);
    EXPECT_EQ(lqScreenInitialised, 0);
}

TEST_F(ScreenTest, ScaledCopyMatchesPlainStepping)
{
    // The sizes cover doubling, halving, uneven growth, a reduction by a single pixel and very
    // small pictures. For 7x5 to 3x2 the plain stepping picks columns 1, 3 and 5 of rows 1 and 3.
    struct Case { s32 sw, sh, dw, dh; } cases[] = {
        {320, 200, 640, 400}, {320, 200, 640, 480}, {320, 240, 533, 400}, {640, 480, 320, 240},
        {100, 37, 1000, 999}, {317, 211, 640, 480}, {640, 480, 639, 479}, {7, 5, 3, 2},
    };
    for (const Case &c : cases) {
        SDL_Surface *src = make_8bit(c.sw, c.sh, (u32)(c.sw * 31 + c.dh));
        SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, c.dw, c.dh, 8, SDL_PIXELFORMAT_INDEX8);
        ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, dst, nullptr), 0);
        // The expected picture uses the pitch of dst, so a single row offset serves both buffers.
        std::vector<u8> want((size_t)dst->pitch * c.dh);
        reference_scale((const u8 *)src->pixels, src->pitch, c.sw, c.sh, want.data(), dst->pitch, c.dw, c.dh);
        s32 bad = 0;
        // Rows are compared over the visible width alone, because the padding up to the pitch is
        // not part of the picture. The count is of bad rows, not pixels.
        for (s32 y = 0; y < c.dh; y++)
            bad += memcmp(want.data() + (size_t)y * dst->pitch, (u8 *)dst->pixels + (size_t)y * dst->pitch, c.dw) != 0;
        EXPECT_EQ(bad, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

TEST_F(ScreenTest, DoubledCopyRepeatsEveryPixelInBlocks)
{
    SDL_Surface *src = make_8bit(320, 200, 7);
    SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 400, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, dst, nullptr), 0);
    s32 bad = 0;
    // Halving both coordinates names the source pixel: destination (5, 3) must show source (2, 1).
    for (s32 y = 0; y < 400; y++)
        for (s32 x = 0; x < 640; x++)
            bad += ((u8 *)dst->pixels)[y * dst->pitch + x] != ((u8 *)src->pixels)[(y / 2) * src->pitch + x / 2];
    EXPECT_EQ(bad, 0);
    // Same size: a plain copy.
    SDL_Surface *same = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, same, nullptr), 0);
    // The count goes on from the doubled copy, so a mismatch found there makes the last check fail
    // as well.
    for (s32 y = 0; y < 200; y++)
        bad += memcmp((u8 *)src->pixels + y * src->pitch, (u8 *)same->pixels + y * same->pitch, 320) != 0;
    EXPECT_EQ(bad, 0);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(same);
}

TEST_F(ScreenTest, DeepDestinationsGetPaletteColours)
{
    SDL_Surface *src = make_8bit(16, 16, 3);
    SDL_Color cols[256];
    // The three channels follow different patterns, so exchanged channels show up. The red value
    // wraps: index 64 gives 0 again.
    for (int i = 0; i < 256; i++)
        cols[i] = SDL_Color{(u8)(i * 4), (u8)(255 - i), (u8)(i ^ 0x5A), 0};
    SDL_SetPaletteColors(src->format->palette, cols, 0, 256);
    // These formats take 4, 2 and 3 bytes per pixel, so each width of pixel write is exercised.
    for (u32 fmt : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24}) {
        SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, 32, 24, 0, fmt);
        ASSERT_NE(dst, nullptr);
        ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, dst, nullptr), 0);
        const SDL_PixelFormat *f = dst->format;
        s32 bad = 0;
        std::vector<u8> idx(32 * 24);
        // The expected indices are scaled first and turned into colours afterwards. The width
        // doubles from 16 to 32 while the height grows one and a half times to 24, so this is not
        // the plain doubling case.
        reference_scale((const u8 *)src->pixels, src->pitch, 16, 16, idx.data(), 32, 32, 24);
        for (s32 y = 0; y < 24; y++) {
            for (s32 x = 0; x < 32; x++) {
                const u8 *p = (const u8 *)dst->pixels + y * dst->pitch + x * f->BytesPerPixel;
                u32 got = 0;
                // Only the bytes of one pixel are read; got was zeroed first, so its upper bytes
                // stay 0 for 2- and 3-byte pixels.
                memcpy(&got, p, f->BytesPerPixel);
                const SDL_Color &c = cols[idx[y * 32 + x]];
                // The loss is the number of low bits a channel drops, and the shift is its place
                // in the pixel. In RGB565 a red of 255 becomes 255 >> 3 = 31, then 31 << 11 =
                // 0xF800. No alpha is added, so the ARGB8888 copy must leave those bits 0.
                u32 want = ((u32)(c.r >> f->Rloss) << f->Rshift) | ((u32)(c.g >> f->Gloss) << f->Gshift)
                    | ((u32)(c.b >> f->Bloss) << f->Bshift);
                bad += got != want;
            }
        }
        EXPECT_EQ(bad, 0) << SDL_GetPixelFormatName(fmt);
        SDL_FreeSurface(dst);
    }
    SDL_FreeSurface(src);
}

TEST_F(ScreenTest, DoubledDeepCopyIsTwoByTwoBlocksOfPaletteColours)
{
    // Exactly twice the size into 32- and 16-bit destinations, whole and cut
    // at the left and bottom edges; pixels outside the area stay untouched.
    SDL_Surface *src = make_8bit(16, 16, 11);
    SDL_Color cols[256];
    for (int i = 0; i < 256; i++)
        cols[i] = SDL_Color{(u8)(i * 5), (u8)(i ^ 0xA5), (u8)(255 - i), 0};
    SDL_SetPaletteColors(src->format->palette, cols, 0, 256);
    // The second area loses 8 columns at the left and 6 rows at the bottom; the third loses 6 rows
    // at the top and 4 columns at the right.
    const SDL_Rect areas[] = {{0, 0, 32, 32}, {-8, 6, 32, 32}, {4, -6, 32, 32}};
    for (u32 fmt : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565}) {
        for (const SDL_Rect &area : areas) {
            SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 0, fmt);
            ASSERT_NE(dst, nullptr);
            memset(dst->pixels, 0xEE, (size_t)dst->pitch * dst->h);
            // The call gets a copy because it takes the rectangle by a non-const pointer, while
            // the checks below need the area as it was asked for.
            SDL_Rect da = area;
            ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, dst, &da), 0);
            const SDL_PixelFormat *f = dst->format;
            s32 bad = 0;
            for (s32 y = 0; y < 32; y++) {
                for (s32 x = 0; x < 32; x++) {
                    const u8 *p = (const u8 *)dst->pixels + y * dst->pitch + x * f->BytesPerPixel;
                    u32 got = 0, want = 0;
                    memcpy(&got, p, f->BytesPerPixel);
                    if (x >= area.x && x < area.x + 32 && y >= area.y && y < area.y + 32) {
                        // The offset into the area is taken before halving, so clipping does not
                        // shift the picture. With area.x = -8, destination column 0 shows source
                        // column (0 + 8) / 2 = 4.
                        u8 idx = ((const u8 *)src->pixels)[((y - area.y) / 2) * src->pitch + (x - area.x) / 2];
                        const SDL_Color &c = cols[idx];
                        want = ((u32)(c.r >> f->Rloss) << f->Rshift) | ((u32)(c.g >> f->Gloss) << f->Gshift)
                            | ((u32)(c.b >> f->Bloss) << f->Bshift);
                    } else {
                        // The filler is built at the pixel's own width, 0xEEEE for two bytes, so
                        // it can be compared with got directly.
                        memset(&want, 0xEE, f->BytesPerPixel);
                    }
                    bad += got != want;
                }
            }
            EXPECT_EQ(bad, 0) << SDL_GetPixelFormatName(fmt) << " at " << area.x << "," << area.y;
            SDL_FreeSurface(dst);
        }
    }
    SDL_FreeSurface(src);
}

TEST_F(ScreenTest, ClippedScaledCopyStaysInsideSurfaces)
{
    SDL_Surface *src = make_8bit(64, 64, 9);
    SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 8, SDL_PIXELFORMAT_INDEX8);
    memset(dst->pixels, 0xEE, (size_t)dst->pitch * 100);
    // The 64x64 picture is doubled to 128x128. Half its width lies left of the surface, and of its
    // 128 rows the 50 from row 50 to row 99 fit.
    SDL_Rect da = {-64, 50, 128, 128};
    ASSERT_EQ(LqI_SDL_BlitScaled(src, nullptr, dst, &da), 0);
    const u8 *p = (const u8 *)dst->pixels;
    // Left part cut at column 0, bottom at row 99; the rows above 50 untouched.
    EXPECT_EQ(p[49 * dst->pitch], 0xEE);
    // Column 0 is 64 pixels into the area, hence source column 64 / 2 = 32 of row 0.
    EXPECT_EQ(p[50 * dst->pitch + 0], ((u8 *)src->pixels)[32]);
    // The area ends at -64 + 128 = 64, so column 64 is the first one past it and keeps the filler.
    EXPECT_EQ(p[50 * dst->pitch + 64], 0xEE);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

TEST_F(ScreenTest, ScaledCopyOfOddAreasWritesOnlyInsideTheDestinationArea)
{
    SDL_Surface *src = make_8bit(37, 23, 5);
    SDL_Surface *dst = SDL_CreateRGBSurfaceWithFormat(0, 50, 40, 8, SDL_PIXELFORMAT_INDEX8);
    u32 v = 12345;
    // Returns a value from lo to hi, both included, from a fixed seed. The same 2000 pairs of
    // areas come up on each run, so a failure can be repeated.
    auto next = [&v](s32 lo, s32 hi) {
        v = v * 1103515245u + 12345u;
        return lo + (s32)((v >> 8) % (u32)(hi - lo + 1));
    };
    s32 stray = 0;
    for (int n = 0; n < 2000; n++) {
        memset(dst->pixels, 0xEE, (size_t)dst->pitch * dst->h);
        // Sizes start at -3 and positions lie partly off the surfaces, so empty, negative and
        // wholly outside areas occur. The values in braces are evaluated from left to right, which
        // keeps the sequence fixed.
        SDL_Rect sa = {next(-5, 40), next(-5, 25), next(-3, 45), next(-3, 30)};
        SDL_Rect da = {next(-60, 55), next(-50, 45), next(-3, 120), next(-3, 100)};
        // Copies are passed so that the stray test below still has the unclipped request.
        SDL_Rect sa_in = sa, da_in = da;
        s32 ret = LqI_SDL_BlitScaled(src, &sa_in, dst, &da_in);
        // An area may be refused or drawn; a positive result is the one thing not allowed.
        EXPECT_LE(ret, 0);
        const u8 *p = (const u8 *)dst->pixels;
        for (s32 y = 0; y < dst->h; y++) {
            for (s32 x = 0; x < dst->w; x++) {
                // With a zero or negative width or height this is false for every pixel, so such a
                // request may not change anything at all.
                bool inside = x >= da.x && x < da.x + da.w && y >= da.y && y < da.y + da.h;
                stray += !inside && p[(size_t)y * dst->pitch + x] != 0xEE;
            }
        }
    }
    EXPECT_EQ(stray, 0);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

TEST_F(ScreenTest, GraphicsWindowIsClippedToTheWorkScreen)
{
    // The clipping needs just these sizes and WScreen, so they are set by hand and no window is
    // opened.
    lqDisplay.GraphicsScreenWidth = 320;
    lqDisplay.GraphicsScreenHeight = 200;
    u8 *ws = lqDisplay.WScreen;
    // The edges are worked out first and clipped after. From x = 300 with width 50 the right edge
    // 350 is cut to 320, leaving 20. From x = 100 with width -50 the edges are 100 and 50;
    // exchanged, they give x = 50 and width 50.
    struct Case { u32 x, y, w, h; s32 ex, ey, ew, eh; } cases[] = {
        {10, 20, 100, 50, 10, 20, 100, 50},
        {10, 20, 0, 50, 10, 20, 0, 50},          // width 0: empty
        {400, 20, 50, 50, 320, 20, 0, 50},       // wholly right of the screen
        {300, 190, 50, 50, 300, 190, 20, 10},    // cut at the edges
        {100, 100, (u32)-50, (u32)-30, 50, 70, 50, 30},  // edges exchanged
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LqScreenSetGraphicsWindow(c.x, c.y, c.w, c.h), 1);
        EXPECT_EQ(lqDisplay.GraphicsWindowX, c.ex);
        EXPECT_EQ(lqDisplay.GraphicsWindowY, c.ey);
        EXPECT_EQ(lqDisplay.GraphicsWindowWidth, c.ew);
        EXPECT_EQ(lqDisplay.GraphicsWindowHeight, c.eh);
        // The window pointer follows the clipped corner: (10, 20) lies at offset 10 + 20 * 320 =
        // 6410.
        EXPECT_EQ(lqDisplay.GraphicsWindowPtr, ws + c.ex + c.ey * 320);
    }
    // Without a work screen the window pointer must be null rather than a small offset from null,
    // and both clearing calls must refuse with -1.
    lqDisplay.WScreen = nullptr;
    LqScreenSetGraphicsWindow(0, 0, 10, 10);
    EXPECT_EQ(lqDisplay.GraphicsWindowPtr, nullptr);
    EXPECT_EQ(LqScreenClearGraphicsWindow(1), -1);
    EXPECT_EQ(LqScreenClear(1), -1);
}

TEST_F(ScreenTest, PresentingShowsTheWorkScreenWithThePalette)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    std::vector<u8> pal = window_test_palette();
    LqScreenSetMinScreenSurfaceDimension(400);
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    LqScreenClear(0);
    // One pixel at offset 3220, that is x = 20, y = 10. In the doubled window it covers columns 40
    // and 41 of rows 20 and 21.
    lqDisplay.WScreen[10 * 320 + 20] = 77;
    // The order inside this call matters: the pixel has to reach the window before the work screen
    // is filled with colour 0.
    ASSERT_EQ(LqScreenSwapClear(0), 1);
    // The window surface shows colour 77 in the 2x2 block of (20, 10).
    const SDL_PixelFormat *f = lqScreenSurface->format;
    for (int dy = 0; dy < 2; dy++) {
        for (int dx = 0; dx < 2; dx++) {
            u32 px = 0;
            memcpy(&px, (u8 *)lqScreenSurface->pixels + (20 + dy) * lqScreenSurface->pitch
                + (40 + dx) * f->BytesPerPixel, f->BytesPerPixel);
            u8 r, g, b;
            SDL_GetRGB(px, f, &r, &g, &b);
            // Colour 77 begins at byte 3 * 77 = 231 of the palette. Its parts are multiplied by 4
            // on the way to the display, so the test scales them in the same way.
            EXPECT_EQ(r, pal[3 * 77] * 4);
            EXPECT_EQ(g, pal[3 * 77 + 1] * 4);
            EXPECT_EQ(b, pal[3 * 77 + 2] * 4);
        }
    }
    // After the presentation the work screen is all colour 0.
    s32 nonzero = 0;
    for (s32 i = 0; i < 320 * 200; i++)
        nonzero += lqDisplay.WScreen[i] != 0;
    EXPECT_EQ(nonzero, 0);
}

TEST_F(ScreenTest, DrawSurfaceFollowsMovedWorkScreen)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, window_test_palette().data()), 1);
    std::vector<u8> other(320 * 200, 5);
    // The buffer is exchanged without a new set-up; the next swap has to notice this and point the
    // draw surface at it.
    lqDisplay.WScreen = other.data();
    EXPECT_EQ(LqScreenSwap(), 1);
    EXPECT_EQ(lqDrawSurface->pixels, (void *)other.data());
    // The first buffer goes back, followed by a swap, before other is destroyed at the end of the
    // test. TearDown runs after that and must not meet a draw surface over freed memory.
    lqDisplay.WScreen = window_test_wscreen().data();
    EXPECT_EQ(LqScreenSwap(), 1);
    EXPECT_EQ(lqDrawSurface->pixels, (void *)lqDisplay.WScreen);
}

TEST_F(ScreenTest, ResetOfASetUpScreen)
{
    // Nothing has been set up yet, so the reset reports -1 instead of succeeding quietly.
    EXPECT_EQ(LqScreenReset(), -1);
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, nullptr), 1);
    SDL_Window *win = lqWindow;
    EXPECT_EQ(LqScreenReset(), 1);
    EXPECT_EQ(lqScreenInitialised, 0);
    EXPECT_EQ(lqDrawSurface, nullptr);
    // The reset drops the draw surface but keeps the window, so a later set-up can go on using it.
    EXPECT_EQ(lqWindow, win);
    EXPECT_NE(log.text().find("LqScreenReset: screen got reset while locked"), std::string::npos);
    EXPECT_EQ(LqScreenSwap(), -1);
}

TEST_F(ScreenTest, OffScreenSurfaceCopiesBothWays)
{
    TqScreenSurface s;
    LqScreenSurfaceInit(&s);
    EXPECT_EQ(LqScreenSurfaceCreate(&s, 8, 8), -1);   // no draw surface yet
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, window_test_palette().data()), 1);
    ASSERT_EQ(LqScreenSurfaceCreate(&s, 8, 8), 1);
    u8 *px = (u8 *)LqScreenSurfaceLock(&s);
    ASSERT_NE(px, nullptr);
    // The diagonal gets the transparent colour and the other pixels 10 + x, so pixel (3, 0) is 13.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            px[y * s.pitch + x] = (x == y) ? 255 : (u8)(10 + x);
    LqScreenSurfaceUnlock(&s);
    memset(lqDisplay.WScreen, 1, 320 * 200);
    TqRect r = {0, 0, 8, 8};
    // Transparent copy to the screen: colour 255 leaves the screen alone.
    ASSERT_EQ(LqScreenSurfaceBlit(&s, 100, 50, &r, LQ_SBF_TO_SCREEN | LQ_SBF_TRANSPARENT), 1);
    // Pixel (0, 0) of the surface is 255, so the screen keeps the 1 it was filled with, while
    // three columns on the 13 comes through.
    EXPECT_EQ(lqDisplay.WScreen[50 * 320 + 100], 1);
    EXPECT_EQ(lqDisplay.WScreen[50 * 320 + 103], 13);
    // Back from the screen into the surface, opaque.
    lqDisplay.WScreen[60 * 320 + 200] = 99;
    // Without LQ_SBF_TO_SCREEN the copy runs the other way, with 200, 60 as the corner on the
    // screen and r as the area on the surface.
    ASSERT_EQ(LqScreenSurfaceBlit(&s, 200, 60, &r, 0), 1);
    // The surface is locked again and the pointer fetched anew; the one from the first lock is not
    // used after its unlock.
    px = (u8 *)LqScreenSurfaceLock(&s);
    EXPECT_EQ(px[0], 99);
    EXPECT_EQ(px[1], 1);
    LqScreenSurfaceUnlock(&s);
    // A scaled copy from an area that is not all on the surface reads
    // nothing and says why.
    memset(lqDisplay.WScreen, 3, 320 * 200);
    const s32 screen_area[4] = {0, 0, 16, 16};
    // The four numbers are x, y, width and height. From 4 a width of 8 reaches to 12, past the
    // surface's 8 columns.
    const s32 outside[4] = {4, 4, 8, 8};
    EXPECT_EQ(LqScreenSurfaceBlitScaled(&s, screen_area, outside, LQ_SBF_TO_SCREEN), -1);
    EXPECT_NE(log.text().find("LqScreenSurfaceBlitScaled: Blit failed: source area 4,4 8x8 outside the 8x8"),
        std::string::npos);
    EXPECT_EQ(lqDisplay.WScreen[0], 3);
    // The surface now holds 99 at (0, 0) and 1 elsewhere: doubled onto the screen.
    const s32 inside[4] = {0, 0, 8, 8};
    EXPECT_EQ(LqScreenSurfaceBlitScaled(&s, screen_area, inside, LQ_SBF_TO_SCREEN), 1);
    // Each surface pixel fills a 2x2 block: (0, 0) and (1, 1) on the screen come from surface (0,
    // 0), and (2, 2) from (1, 1). Pixel (16, 16) is the first outside the area and keeps the 3.
    EXPECT_EQ(lqDisplay.WScreen[0], 99);
    EXPECT_EQ(lqDisplay.WScreen[1 * 320 + 1], 99);
    EXPECT_EQ(lqDisplay.WScreen[2 * 320 + 2], 1);
    EXPECT_EQ(lqDisplay.WScreen[15 * 320 + 15], 1);
    EXPECT_EQ(lqDisplay.WScreen[16 * 320 + 16], 3);
    EXPECT_EQ(LqScreenSurfaceRelease(&s), 1);
    // The first release leaves the surface empty, so a second one returns -1 and does not free
    // anything twice.
    EXPECT_EQ(LqScreenSurfaceRelease(&s), -1);
}

TEST_F(ScreenTest, IconComesFromTheResourceHook)
{
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, nullptr), 1);
    EXPECT_EQ(LqScreenUpdateIcon(), -1);
    EXPECT_NE(log.text().find("cannot set icon: resource mapped to NULL"), std::string::npos);
    // The hook knows resource 1 and maps other numbers to null, so both outcomes can be reached by
    // changing the icon number.
    LqSetUserResourceMapping([](s16 i) -> const char * { return i == 1 ? "A" : nullptr; });
    LqSetIcon(1);
    EXPECT_EQ(LqScreenUpdateIcon(), 1);
    LqSetIcon(2);
    EXPECT_EQ(LqScreenUpdateIcon(), -1);
    // The hook is global and would otherwise stay in place for later tests.
    LqSetUserResourceMapping(nullptr);
}

TEST(ScreenDrawing, ScalingStepTables)
{
    // The table holds pairs of start and length, one for each source pixel, so 4 pixels need 8
    // entries.
    s32 steps[8];
    LqSpriteSetScalingWidthSimpleArray(steps, 3, 4, 8);
    EXPECT_EQ(std::vector<s32>(steps, steps + 8), (std::vector<s32>{3, 2, 5, 2, 7, 2, 9, 2}));
    // The window ends at 6. The entry starting at 5 keeps 1 of its 2 pixels, and those starting at
    // 7 and 9 become {5, 0}.
    LqSpriteSetScalingWidthClippedArray(steps, 3, 4, 8, 6);
    // Entries starting at or past the window's end are {g - 1, 0}.
    EXPECT_EQ(std::vector<s32>(steps, steps + 8), (std::vector<s32>{3, 2, 5, 1, 5, 0, 5, 0}));
    // Unclipped, the entries would start at -3, -1, 1 and 3. The second runs from -1 to 1 and so
    // touches row 0, yet it becomes {0, 0} like the first.
    LqSpriteSetScalingHeightClippedArray(steps, -3, 4, 8, 100);
    // An entry starting above the window draws nothing, even where its end
    // reaches into it.
    EXPECT_EQ(std::vector<s32>(steps, steps + 8), (std::vector<s32>{0, 0, 0, 0, 1, 2, 3, 2}));
    // Uneven: 3 source pixels over 7 destination pixels cover all 7.
    s32 odd[6];
    LqSpriteSetScalingWidthSimpleArray(odd, 0, 3, 7);
    // The lengths must add up to the full 7, since rounding them one by one could leave a gap. The
    // next check asks that the last entry ends exactly there.
    EXPECT_EQ(odd[1] + odd[3] + odd[5], 7);
    EXPECT_EQ(odd[4] + odd[5], 7);
}

TEST(ScreenDrawing, ScaledSolidSpriteKeepsTransparentPixels)
{
    // 2 x 2 sprite: row 0 = {5, transparent}, row 1 = {6, 7}.
    const u8 data[] = {1, 5, 0xFF, 0, 2, 6, 7, 0};
    TqSprite spr = {data, 2, 2};
    s32 xs[4], ys[4];
    // The sprite starts at column 1 with pixels 2 wide, so xs is {1, 2, 3, 2}.
    LqSpriteSetScalingWidthSimpleArray(xs, 1, 2, 4);
    LqSpriteSetScalingHeightSimpleArray(ys, 1, 2, 4);
    u8 buf[8 * 8];
    // The buffer starts as all 1, which is how an untouched transparent pixel is told from a drawn
    // one.
    memset(buf, 1, sizeof(buf));
    // The output pointer is already at the sprite's first pixel, offset 1 * 8 + 1 = 9.
    EXPECT_EQ(LqSpriteDrawUsingScalingUpDataSolidLR(buf + ys[0] * 8 + xs[0], 8, 8, xs, ys, &spr), 1);
    const char *want =
        "11111111"
        "15511111"
        "15511111"
        "16677111"
        "16677111"
        "11111111";
    // The picture in want has 6 rows of 8, so 48 pixels are compared.
    for (int i = 0; i < 48; i++)
        EXPECT_EQ(buf[i], want[i] - '0') << "pixel " << i;
}

TEST(ScreenCopies, WordCopies)
{
    u8 src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    u8 dst[10] = {};
    // Ten bytes hold one whole 8-byte word and two bytes over. The word is copied, up to dst[7].
    LqI_XMemCopy(dst, src, 10);
    EXPECT_EQ(dst[7], 8);
    EXPECT_EQ(dst[8], 0);   // the remainder below a word is not copied
    u8 flip[8] = {};
    LqI_XMemCopyFlip(flip, src, 8);
    EXPECT_EQ(flip[0], 8);
    EXPECT_EQ(flip[7], 1);
    u8 buf[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    // The source is overwritten with the given value as it is copied, so out has the old bytes and
    // buf has zeros.
    LqI_XMemCopyAndSet(out, buf, 0, 8);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(buf[5], 0);
}

} // namespace
