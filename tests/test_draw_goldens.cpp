// Golden pictures of the scaled sprite families, a shadowed frame, text in
// every alignment with underlines, and the loading screen. Each picture is
// drawn inside a canvas whose guard bands must stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "draw_canvas.h"
#include "fx_font.h"
#include "fx_guitext.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "golden.h"
#include "hud.h"
#include "kv_log_env.h"
#include "lqfont.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprscale.h"
#include "menus.h"
#include "window_test_env.h"

namespace {

// A sprite set made from fixture images, set up for drawing.
struct FixtureSet {
    FxSpriteSet bytes;
    std::vector<TqSprite> sprites;
    TqSpriteSet set{};
    explicit FixtureSet(const std::vector<FxImage> &images) : bytes(fx_sprite_set_build(images))
    {
        sprites.resize(images.size());
        set.Tab = bytes.Tab.data();
        set.TabLength = (u32)bytes.Tab.size();
        set.Data = bytes.Dat.data();
        set.DataLength = (u32)bytes.Dat.size();
        set.Sprites = sprites.data();
        set.SpritesMax = (u32)sprites.size();
        set.Name = "golden";
        EXPECT_EQ(LqSpriteSetup(&set), 1);
    }
};

// A 16 x 12 picture: a framed face with a transparent notch and corner, so
// that every family shows its orientation.
FxImage test_picture()
{
    FxImage img = fx_image_new(16, 12, FX_TRANSPARENT);
    fx_image_fill_rect(img, 0, 0, 16, 12, fx_cube_index(1, 2, 4));
    fx_image_fill_rect(img, 1, 1, 14, 10, fx_cube_index(4, 4, 1));
    fx_image_fill_rect(img, 4, 3, 2, 2, 16);  // eyes
    fx_image_fill_rect(img, 10, 3, 2, 2, 16);
    fx_image_fill_rect(img, 3, 7, 8, 2, fx_cube_index(4, 0, 0)); // a mouth to the left
    fx_image_fill_rect(img, 12, 0, 4, 3, FX_TRANSPARENT);         // the notch, top right
    fx_image_set(img, 0, 11, FX_TRANSPARENT);
    return img;
}

// Colour tables of our own: the ghost mixes two colours towards the darker
// grey, the fade rows darken by row, the remap swaps red and blue.
std::vector<u8> mix_ghost()
{
    std::vector<u8> g(65536);
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            g[(size_t)(a * 256 + b)] = (u8)((a < b ? a : b) / 2);
    return g;
}

TEST(Goldens, ScaledFamilies)
{
    const FixtureSet fs({test_picture()});
    const TqSprite *spr = &fs.sprites[0];
    DrawCanvas cv(240, 120, 4, 4, 232, 112);
    cv.clear(40);
    std::vector<u8> ghost = mix_ghost();
    std::vector<u8> fade(64 * 256);
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < 256; c++)
            fade[(size_t)(row * 256 + c)] = (u8)(row < 32 ? c : 63 - row);
    u8 remap[256];
    for (int c = 0; c < 256; c++)
        remap[c] = (u8)c;
    for (int r = 0; r < 5; r++)
        for (int g = 0; g < 5; g++)
            for (int b = 0; b < 5; b++)
                remap[fx_cube_index(r, g, b)] = fx_cube_index(b, g, r);
    render_ghost = ghost.data();
    lqDisplay.GhostTable = ghost.data();
    lqDisplay.FadeTable = fade.data();
    lqDisplay.FadeStep = 40;
    struct Draw {
        s32 x, y, w, h;
        u16 flags;
        int family; // 0 stored, 1 one colour, 2 remapped
    } draws[] = {
        {2, 2, 8, 6, 0, 0},          // 0.5x
        {14, 2, 16, 12, 0, 0},       // 1x
        {34, 2, 32, 24, 0, 0},       // 2x
        {70, 2, 24, 18, 0, 0},       // 1.5x
        {98, 2, 64, 48, 0, 0},       // 4x
        {2, 54, 32, 24, DRAW_MIRROR_X, 0},
        {38, 54, 32, 24, DRAW_MIRROR_Y, 0},
        {74, 54, 32, 24, DRAW_TRANS1, 0},
        {110, 54, 32, 24, DRAW_FADED, 0},
        {146, 54, 32, 24, 0, 1},
        {182, 54, 32, 24, 0, 2},
        {166, 2, 20, 30, DRAW_TRANS2, 2},
        {190, 2, 36, 10, DRAW_MIRROR_X | DRAW_TRANS1, 1},
        {-10, 84, 32, 24, 0, 0},     // cut by the window's left edge
        {216, 96, 32, 24, 0, 0},     // and by its right and bottom edges
    };
    for (const Draw &d : draws) {
        lqDisplay.DrawFlags = d.flags;
        if (d.family == 0)
            LqSpriteDrawScaled(d.x, d.y, spr, d.w, d.h);
        else if (d.family == 1)
            LqSpriteDrawScaledOneColour(d.x, d.y, spr, d.w, d.h, FX_PAL_MARKER);
        else
            LqSpriteDrawScaledRemap(d.x, d.y, spr, d.w, d.h, remap);
    }
    lqDisplay.DrawFlags = 0;
    lqDisplay.FadeTable = nullptr;
    render_ghost = nullptr;
    EXPECT_TRUE(cv.guards_intact());
    EXPECT_TRUE(golden_matches("scaled_families", cv.screen, cv.sw, cv.sh, cv.sw, golden_palette().data()));
}

TEST(Goldens, ShadowedFrame)
{
    // A frame of four 16 x 12 parts, two by two, drawn at 1.5x; the shadow
    // parts darken through the alpha table.
    FxImage a = test_picture(), b = test_picture(), c = test_picture(), d = test_picture();
    fx_image_fill_rect(b, 1, 1, 14, 10, fx_cube_index(0, 4, 2));
    fx_image_fill_rect(c, 1, 1, 14, 10, fx_cube_index(4, 2, 4));
    fx_image_fill_rect(d, 0, 0, 16, 12, 20); // shadow tone
    const FixtureSet fs({a, b, c, d});
    DrawCanvas cv(128, 96, 8, 8, 112, 80);
    cv.clear(fx_cube_index(0, 3, 0));
    u8 alpha[256];
    for (int i = 0; i < 256; i++)
        alpha[i] = (u8)(i / 3);
    std::vector<u8> ghost = mix_ghost();
    lqSpriteReMapPtr = alpha;
    render_ghost = ghost.data();
    // The translucent shadow parts mix through the palette's ghost table.
    std::vector<u8> kept_ghost(pixmap.ghost_table, pixmap.ghost_table + LQ_GHOST_TABLE_SIZE);
    std::memcpy(pixmap.ghost_table, ghost.data(), LQ_GHOST_TABLE_SIZE);
    SetAlphaScalingData(4, 4, 32, 24, 48, 36);
    DrawSpriteWthShadowUsingScalingData(0, 0, &fs.sprites[0]);
    DrawSpriteWthShadowUsingScalingData(16, 0, &fs.sprites[1]);
    DrawSpriteWthShadowUsingScalingData(0, 12, &fs.sprites[2]);
    lqDisplay.DrawFlags = DRAW_TRANS1 | DRAW_TRANS2;
    DrawSpriteWthShadowUsingScalingData(16, 12, &fs.sprites[3]);
    // The same frame mirrored and translucent, further right and cut below.
    SetAlphaScalingData(56, 44, 32, 24, 48, 36);
    lqDisplay.DrawFlags = DRAW_MIRROR_X;
    DrawSpriteWthShadowUsingScalingData(0, 0, &fs.sprites[0]);
    DrawSpriteWthShadowUsingScalingData(16, 0, &fs.sprites[1]);
    lqDisplay.DrawFlags = DRAW_TRANS1;
    DrawSpriteWthShadowUsingScalingData(0, 12, &fs.sprites[2]);
    DrawSpriteWthShadowUsingScalingData(16, 12, &fs.sprites[3]);
    lqDisplay.DrawFlags = 0;
    lqSpriteReMapPtr = nullptr;
    render_ghost = nullptr;
    std::memcpy(pixmap.ghost_table, kept_ghost.data(), LQ_GHOST_TABLE_SIZE);
    EXPECT_TRUE(cv.guards_intact());
    EXPECT_TRUE(golden_matches("shadowed_frame", cv.screen, cv.sw, cv.sh, cv.sw, golden_palette().data()));
}

TEST(Goldens, ParagraphsInEveryAlignment)
{
    const FixtureSet font(fx_font_images(1, FX_PAL_WHITE));
    lqFontPtr = &font.set;
    DrawCanvas cv(400, 240, 0, 0, 400, 240);
    cv.clear(fx_cube_index(0, 0, 1));
    const char *text = "The agents walked into the \x0b" "city\x0b while rain fell softly over the "
                       "\x0e\xfe" "towers\x0e\xff and the \x0b" "neon signs\x0b flickered.";
    const struct {
        s32 x, y, w, h;
        u16 flags;
        s32 units;
    } paras[] = {
        {8, 8, 180, 50, DRAW_ALIGN_LEFT, 16},
        {208, 8, 180, 50, DRAW_ALIGN_RIGHT, 16},
        {8, 66, 180, 50, DRAW_ALIGN_CENTRE, 16},
        {208, 66, 180, 50, DRAW_JUSTIFY, 16},
        {8, 124, 380, 60, DRAW_JUSTIFY | DRAW_UNDERLINE, 24},
        {8, 190, 380, 44, DRAW_ALIGN_CENTRE | DRAW_UNDERLINE, 32},
    };
    for (const auto &p : paras) {
        LqDrawBoxCoords(p.x - 1, p.y - 1, p.x + p.w, p.y + p.h, fx_cube_index(0, 1, 2));
        LqTextSetWindow(p.x, p.y, p.w, p.h);
        lqDisplay.DrawFlags = p.flags;
        lqDisplay.DrawColour = FX_PAL_WHITE;
        lqDisplay.ShadowColour = 20;
        LqTextDrawResized(0, 0, p.units, text);
        LqScreenSetGraphicsWindow(0, 0, 400, 240);
    }
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
    EXPECT_TRUE(cv.guards_intact());
    EXPECT_TRUE(golden_matches("text_alignments", cv.screen, cv.sw, cv.sh, cv.sw, golden_palette().data()));
}

TEST(Goldens, LoadingScreen)
{
    window_test_reset();
    const u16 mode = LqRegisterVideoModeString("640 x 480 w 8");
    const TqScreenModeInfo *m = LqScreenGetModeInfo(mode);
    ASSERT_EQ(LqScreenSetup(mode, m->Width, m->Height, golden_palette().data()), 1);
    // The start-up font ("data/fontc0-7") and interface text of the sample
    // installation.
    FxSpriteSet font = fx_sprite_set_build(fx_font_images(8, FX_PAL_WHITE));
    small_font = font.Tab.data();
    small_font_end = small_font + font.Tab.size();
    small_font_data = font.Dat.data();
    small_font_data_end = small_font_data + font.Dat.size();
    setup_sprites_small_font();
    ASSERT_NE(small_font_set(), nullptr);
    std::string loading = fx_guitext_strings().at(376);
    ASSERT_EQ(loading, "STARTING UP");
    char *saved = gui_strings[376];
    gui_strings[376] = loading.data();
    lqDisplay.DrawFlags = 0;
    LqTextSetWindow(0, 0, 640, 480);
    // Stray pixels in the work screen must be cleared by the screen.
    std::memset(lqDisplay.WScreen, 0x33, 640 * 480);
    show_simple_load_screen();
    EXPECT_EQ(lqFontPtr, small_font_set());
    EXPECT_TRUE(golden_matches("loading_screen", lqDisplay.WScreen, 640, 480, lqDisplay.GraphicsScreenWidth,
        golden_palette().data()));
    gui_strings[376] = saved;
    lqFontPtr = nullptr;
    small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
    setup_sprites_small_font();
    LqScreenReset();
}

} // namespace

::testing::Environment *const goldens_env = add_temp_dir_log_env("goldens");
