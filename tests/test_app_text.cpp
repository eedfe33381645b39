// The renderer's own 2D drawing: low-transparency grey sprites, the styled
// texts, the status and chat lines, text at a position, the doubled sprite
// and the shield frames.
#include <gtest/gtest.h>

#include <vector>

#include "anim_fixture.h"
#include "display.h"
#include "draw_canvas.h"
#include "enginapp.h"
#include "engincam.h"
#include "enginsprt.h"
#include "fx_font.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "fx_tables.h"
#include "game_sprts.h"
#include "golden.h"
#include "game.h"
#include "lqbitfont.h"
#include "lqfont.h"
#include "lqpalette.h"
#include "lqsprite.h"
#include "renderer.h"
#include "tngpersdrw.h"

namespace {

// Index 7 is used by none of the sprites, fonts or tables below, so a pixel that still holds it
// was not drawn on.
constexpr u8 BG = 7;
constexpr u8 BLACK = 0, WHITE = 1, RED = 2;

// A 256-colour palette: 0 black, 1 white, 2 pure red, the rest black.
struct Palette {
    std::vector<u8> pal = std::vector<u8>(768, 0);
    // Member initialisers run before the constructor body, so this holds the pointer as it was
    // before the swap.
    u8 *saved = display_palette;
    Palette()
    {
        // Entry n takes bytes 3n to 3n + 2: bytes 3 to 5 are white, and byte 6 is the red part of
        // entry 2.
        pal[3] = pal[4] = pal[5] = 63;
        pal[6] = 63;
        display_palette = pal.data();
        // Built after the pointer is swapped, because the brightness values tested below are those
        // of this palette.
        LowTransGrey_InitPaletteBright();
        LowTransGrey_InitBrightLimitTable();
    }
    // The body runs before pal is freed, so display_palette does not point at freed memory.
    ~Palette() { display_palette = saved; }
};

// A solid w x h run-length sprite of one colour.
struct Block {
    // Each row is a count, that many pixels and a closing 0. Block(4, 3, 1) gives 4,1,1,1,1,0
    // three times, 18 bytes.
    std::vector<u8> rows;
    // Points into the heap buffer of rows. Moving a Block carries that buffer along, but the spr
    // of a copied Block would still point at the source's rows.
    TqSprite spr;
    Block(u8 w, u8 h, u8 colour)
    {
        for (u8 r = 0; r < h; r++) {
            rows.push_back(w);
            for (u8 k = 0; k < w; k++)
                rows.push_back(colour);
            rows.push_back(0);
        }
        // Taken after the loop, since push_back may move the buffer while it grows.
        spr = TqSprite{rows.data(), w, h};
    }
};

// A font of 3 x 5 blocks in colour 90 + code % 8; the space 4 wide.
struct BlockFont {
    // Owns the pixels that sprites points to and set reaches through sprites, so the three must
    // live together. Sprite i stands for code 31 + i, which puts the space at index 1.
    std::vector<Block> glyphs;
    std::vector<TqSprite> sprites;
    TqSpriteSet set{};
    explicit BlockFont(bool with_space = true)
    {
        // 'A' is 65 and 65 % 8 is 1, so its block has colour 91; 'B' has 92.
        for (s32 code = 31; code < 128; code++)
            glyphs.emplace_back(code == 32 ? 4 : 3, 5, (u8)(90 + code % 8));
        for (auto &g : glyphs)
            sprites.push_back(g.spr);
        set.Sprites = sprites.data();
        // Without the space the count is 1, which leaves code 31 alone in the set even though the
        // other sprites exist in memory.
        set.SpritesMax = set.Count = with_space ? (u32)sprites.size() : 1;
        set.SetUp = 1;
    }
};

// A 64 KiB table whose entry [a][b] is (a + 2b) & 255: the result shows the
// operands and their order.
std::vector<u8> order_table() { return encoding_ghost_table(); }

TEST(LowTransGrey, PaletteBrightness)
{
    Palette p;
    EXPECT_EQ(low_trans_grey_pal_bright[RED], 31);
    EXPECT_EQ(low_trans_grey_pal_bright[WHITE], 52);
    EXPECT_EQ(low_trans_grey_pal_bright[BLACK], 0);
    // The limit table leaves 63 as it is and holds 200 down to 63, the last of the 64 fade rows.
    EXPECT_EQ(low_trans_grey_bright_limit[63], 63);
    EXPECT_EQ(low_trans_grey_bright_limit[200], 63);
}

TEST(LowTransGrey, TranslucentLevelFollowsSpriteAndBackground)
{
    Palette p;
    DrawCanvas canvas(32, 16, 0, 0, 32, 16);
    const std::vector<u8> table = order_table();
    // The expected levels fit brightness plus half the brightness of sprite and background, cut to
    // 8 bits and then limited to 63. White counts 52: 32 + 26 = 58; 200 + 52 = 252 becomes 63; 240
    // + 52 = 292 wraps to 36.
    struct {
        s32 brightness;
        u8 sprite, under;
        u16 flags;
        s32 level;
    } rows[] = {
        {32, BLACK, BLACK, DRAW_TRANS1, 32}, {32, BLACK, WHITE, DRAW_TRANS1, 58},
        {200, WHITE, WHITE, DRAW_TRANS1, 63}, {240, WHITE, WHITE, DRAW_TRANS1, 36},
        {32, WHITE, BLACK, DRAW_TRANS2, 58},
    };
    for (const auto &r : rows) {
        canvas.clear(r.under);
        Block b(4, 3, r.sprite);
        low_trans_grey_brightness = r.brightness;
        lqDisplay.DrawFlags = r.flags;
        EXPECT_EQ(ApSpriteDrawLowTransGreyRemap(2, 2, &b.spr, table.data()), 1);
        // With DRAW_TRANS1 the level picks the table row and the sprite colour the column; with
        // DRAW_TRANS2 they change places. Level 58 with a white sprite and DRAW_TRANS2 gives 1 + 2
        // * 58 = 117. The background enters through the level alone.
        const u8 expect = (r.flags & DRAW_TRANS1) ? (u8)(r.level + 2 * r.sprite) : (u8)(r.sprite + 2 * r.level);
        EXPECT_EQ(canvas.win(3, 3), expect) << r.brightness << " " << (int)r.sprite << " " << (int)r.under;
        // Scaled to twice its size, every pixel follows the same rule.
        canvas.clear(r.under);
        // An 8 x 6 sprite at (2, 2) covers x 2 to 9 and y 2 to 7, so (9, 7) is its last pixel and
        // (10, 8) lies just past its corner.
        EXPECT_EQ(ApSpriteDrawScaledLowTransGreyRemap(2, 2, &b.spr, 8, 6, table.data()), 0);
        EXPECT_EQ(canvas.win(9, 7), expect) << r.brightness;
        EXPECT_EQ(canvas.win(10, 8), r.under);
    }
    // Both are globals that outlive the test, so they go back to the values the other tests start
    // from.
    lqDisplay.DrawFlags = 0;
    low_trans_grey_brightness = 32;
    EXPECT_TRUE(canvas.guards_intact());
}

TEST(LowTransGrey, OpaqueRowStaysInTheFadeTable)
{
    Palette p;
    DrawCanvas canvas(32, 16, 0, 0, 32, 16);
    // Row r of the table holds r: the pixel shows the row read.
    std::vector<u8> table(65536);
    for (s32 i = 0; i < 65536; i++)
        table[(size_t)i] = (u8)(i >> 8);
    Block b(4, 3, WHITE);
    // The expected rows fit 24 + brightness up to 32, with the part above 32 halved, and the
    // result held to 0..63. Brightness 9 gives 33, so 32 + 1 / 2 = 32; 10 gives 34, so 33; 100
    // gives 32 + 46 = 78, held at 63; -40 gives -16, held at 0.
    struct {
        s32 brightness, row;
    } rows[] = {{0, 24}, {8, 32}, {9, 32}, {10, 33}, {11, 33}, {100, 63}, {200, 63}, {600, 63}, {-40, 0}};
    for (const auto &r : rows) {
        canvas.clear(BG);
        low_trans_grey_brightness = r.brightness;
        ApSpriteDrawLowTransGreyRemap(2, 2, &b.spr, table.data());
        EXPECT_EQ(canvas.win(3, 3), r.row) << r.brightness;
        canvas.clear(BG);
        ApSpriteDrawScaledLowTransGreyRemap(2, 2, &b.spr, 8, 6, table.data());
        EXPECT_EQ(canvas.win(9, 7), r.row) << "scaled " << r.brightness;
    }
    low_trans_grey_brightness = 32;
    EXPECT_TRUE(canvas.guards_intact());
}

TEST(AppSprites, DoubledSpriteIsClippedOnAllFourSides)
{
    // A 64 x 64 screen with the window (10, 10) 20 x 12 inside it.
    DrawCanvas canvas(64, 64, 10, 10, 20, 12);
    canvas.clear(BG);
    // The sprite's own colour is 50 and the call asks for 60, so counting 60s also shows that the
    // given colour replaces the sprite's.
    Block b(4, 4, 50);
    // Positions are relative to the window, and the doubled sprite is 8 x 8. At (-3, -3) five
    // columns and five rows remain; at (15, 8) five columns and four rows. The remains do not
    // overlap, so their areas can be added up.
    for (const auto &at : {std::pair{-3, -3}, {15, 8}, {17, -5}, {-5, 9}}) {
        AppSpriteDrawDoubleOneColour(&b.spr, at.first, at.second, 60);
    }
    s32 inside = 0;
    for (s32 y = 0; y < 64; y++)
        for (s32 x = 0; x < 64; x++) {
            const u8 px = canvas.screen[y * 64 + x];
            const bool in = x >= 10 && x < 30 && y >= 10 && y < 22;
            if (!in) {
                ASSERT_EQ(px, BG) << x << "," << y;
            }
            inside += px == 60;
        }
    // The four clipped 8 x 8 squares keep 5x5, 5x4, 3x3 and 3x3 pixels.
    EXPECT_EQ(inside, 25 + 20 + 9 + 9);
    // This position is past the right and bottom edges of the 20 x 12 window, so the sprite is
    // wholly outside it and the call returns 0.
    EXPECT_EQ(AppSpriteDrawDoubleOneColour(&b.spr, 30, 30, 60), 0);
    EXPECT_TRUE(canvas.guards_intact());
}

// Styled texts ---------------------------------------------------------------

struct StyledText : testing::Test {
    DrawCanvas canvas{200, 40, 0, 0, 200, 40};
    BlockFont font;
    // Read when the fixture is constructed, before SetUp replaces both windows, so TearDown can
    // put the earlier ones back.
    TqGraphicsWindow saved_clip = lqTextClipWindow, saved_just = lqTextJustifyWindow;
    void SetUp() override
    {
        canvas.clear(BG);
        lqFontPtr = &font.set;
        // Makes each drawn pixel tell its fade row: row r shows as 100 + r, and row 0 as 250 so
        // that it stands apart.
        for (s32 row = 0; row < 64; row++)
            for (s32 c = 0; c < 256; c++)
                pixmap.fade_table[row * 256 + c] = (u8)(row == 0 ? 250 : 100 + row);
        lqTextClipWindow = TqGraphicsWindow{0, 0, 200, 40, nullptr};
        lqTextJustifyWindow = lqTextClipWindow;
        lqDisplay.DrawColour = 5;
        lqDisplay.ShadowColour = 6;
        colour_lookup[8] = 9;
        render_anim_turn = 0;
    }
    void TearDown() override
    {
        // The font is a member of the fixture and dies with it, so the global must not keep
        // pointing there.
        lqFontPtr = nullptr;
        lqTextClipWindow = saved_clip;
        lqTextJustifyWindow = saved_just;
        lqDisplay.DrawFlags = 0;
        // Checked here so that each test of the fixture also proves that it wrote nothing outside
        // the canvas.
        EXPECT_TRUE(canvas.guards_intact());
    }
};

TEST_F(StyledText, ColourWaveSwingsBetweenLevels32And48)
{
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    // Sixteen characters, each 3 wide: the wave runs once along them.
    EXPECT_EQ(AppTextDrawColourWave(0, 0, "AAAAAAAAAAAAAAAA"), 1);
    std::vector<s32> levels;
    // Character i starts at x = 3i, and taking off 100 turns the pixel back into its fade row. The
    // levels start at 40, fall to 32 a quarter of the way along and reach 48 at three quarters.
    for (s32 i = 0; i < 16; i++)
        levels.push_back(canvas.win(3 * i, 0) - 100);
    EXPECT_EQ(levels[0], 40);
    EXPECT_EQ(levels[4], 32);
    EXPECT_EQ(levels[12], 48);
    for (s32 l : levels)
        EXPECT_TRUE(l >= 32 && l <= 48) << l;
    // The shadow one pixel right and down in the shadow colour.
    EXPECT_EQ(canvas.win(48, 5), 6);
    // The wave moves with the animation clock.
    canvas.clear(BG);
    // The clock has 8 fraction bits, so this is four whole turns. They bring the first character
    // to the level that the fifth had at turn 0, which is 32.
    render_anim_turn = 4 << 8;
    AppTextDrawColourWave(0, 0, "A");
    EXPECT_EQ(canvas.win(0, 0), 100 + 32);
}

TEST_F(StyledText, ShadowFlashRunsAlongTheText)
{
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    // A first_level of 0 means fade row 0, which the fixture shows as 250. Around the flash one
    // timer step moves the shadow two rows: 60 gives row 60 and 61 gives row 62.
    struct {
        s32 timer;
        s32 first_level;
    } rows[] = {{0, 0}, {45, 0}, {61, 62}, {60, 60}, {80, 0}};
    for (const auto &r : rows) {
        canvas.clear(BG);
        AppTextDrawShadClFlashResized(0, 0, 16, r.timer, "AB");
        // The character in the draw colour, its shadow one right and down.
        EXPECT_EQ(canvas.win(0, 0), 5);
        // The shadow of 'A' covers x 1 to 3 and y 1 to 5, and that of 'B' starts at x 4, so this
        // pixel belongs to the first character's shadow.
        const u8 shadow = canvas.win(3, 5);
        EXPECT_EQ(shadow, r.first_level == 0 ? 250 : 100 + r.first_level) << r.timer;
    }
}

TEST_F(StyledText, StatusAndChatSizes)
{
    // The sizes do not simply follow the width: half of 640 gives 16 and not 12, twice 640 gives
    // 56 and not 48.
    EXPECT_EQ(mission_text_size(640, 6), 24);
    EXPECT_EQ(mission_text_size(320, 6), 16);
    EXPECT_EQ(mission_text_size(1280, 6), 56);
}

TEST_F(StyledText, SpaceWidthChangesAndComesBack)
{
    // Returns the old width, which the caller must keep and hand to FontSpacingRestore. The change
    // is made in the font's own sprite, so other users of the set see it until then.
    EXPECT_EQ(FontSpacingAlter(&font.set, 12), 4);
    EXPECT_EQ(LqFontCharSprite(&font.set, ' ')->Width, 3);
    FontSpacingRestore(&font.set, 4);
    EXPECT_EQ(LqFontCharSprite(&font.set, ' ')->Width, 4);
    BlockFont bare(false);
    // With no space sprite in the set the old width is reported as 0, and the restore that follows
    // has no sprite to write to.
    EXPECT_EQ(FontSpacingAlter(&bare.set, 12), 0);
    FontSpacingRestore(&bare.set, 9);
    EXPECT_EQ(AppFontCharSpriteRW(&bare.set, ' '), nullptr);
    // Code 30 lies just below the first sprite, code 31.
    EXPECT_EQ(AppFontCharSpriteRW(&font.set, 30), nullptr);
}

// Text at a position ----------------------------------------------------------

TEST(TextAtAPosition, StartOutsideTheScreenDrawsNothing)
{
    DrawCanvas canvas(60, 20, 0, 0, 60, 20);
    canvas.clear(BG);
    // On a 60 x 20 screen, x = 60 and y = 20 are the first column and row outside.
    for (const auto &at : {std::pair{-1, 0}, {0, -1}, {60, 5}, {5, 20}})
        draw_text((s16)at.first, (s16)at.second, "HELLO", 3);
    EXPECT_EQ(canvas.count_not(BG), 0);
    // Shows that a valid start does draw, so the count of 0 above comes from the positions and not
    // from a missing font.
    draw_text(0, 0, "H", 3);
    EXPECT_GT(canvas.count_not(BG), 0);
}

TEST(TextAtAPosition, LongLineIsClippedAtTheRightAndBottomEdges)
{
    DrawCanvas canvas(60, 20, 0, 0, 60, 20);
    canvas.clear(BG);
    draw_text(40, 16, "WWWWWWWWWWWWWWWWWWWWWWWW", 3);
    // A pixel written past the right edge would land at the left of the next row, so the untouched
    // columns 0 to 39 show that nothing ran over.
    for (s32 y = 0; y < 20; y++)
        for (s32 x = 0; x < 40; x++)
            ASSERT_EQ(canvas.win(x, y), BG) << x << "," << y;
    EXPECT_GT(canvas.count_not(BG), 0);
    EXPECT_TRUE(canvas.guards_intact());
}

TEST(ShieldFrames, FourFramesTwoStepsApartMoveOnEveryTurn)
{
    AnimFixture anim{{solid_image(2, 2, 9)}};
    // Animation 984: a ring of five frames from frame 1.
    anim.frames.assign(6, Frame{});
    // Frame 5 leads back to frame 1. Two steps at a time from frame 1 give 1, 3, 5 and then 2,
    // since 5 leads to 1 and 1 to 2.
    for (u16 f = 1; f <= 5; f++)
        anim.frames[f].Next = (u16)(f == 5 ? 1 : f + 1);
    // The table must reach past index 984, the animation that is filled in next.
    anim.starts.assign(1000, 0);
    anim.starts[984] = 1;
    anim.install();
    shield_frames_init();
    EXPECT_EQ(shield_frm[0], 1);
    EXPECT_EQ(shield_frm[1], 3);
    EXPECT_EQ(shield_frm[2], 5);
    EXPECT_EQ(shield_frm[3], 2);
    // One step for each entry: 1 moves on to 2, and 5 wraps round to 1.
    shield_frames_cycle();
    EXPECT_EQ(shield_frm[0], 2);
    EXPECT_EQ(shield_frm[2], 1);
}

// The mission view's own texts in the sample font and colours: a colour-wave
// line, the status line at the size of a 640-wide view, a chat line whose
// shadow flash has run part of the way, and a level bar with its number.
TEST(AppTextGoldens, StatusChatWaveAndLevelBar)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes fade = fx_fade_table(pal);
    std::copy(fade.begin(), fade.begin() + LQ_FADE_TABLE_SIZE, pixmap.fade_table);
    const FxBytes pal_bytes = fx_palette_bytes(pal);
    std::vector<u8> palette(pal_bytes.begin(), pal_bytes.end());
    // The replacement is a local vector, so the old pointer has to be back in place before the
    // test returns.
    u8 *saved_pal = display_palette;
    display_palette = palette.data();
    // Comes after the palette swap, because the colour_lookup entries used below must suit this
    // palette.
    setup_color_lookups();
    FxSpriteSet font = fx_sprite_set_build(fx_font_images(1, FX_PAL_WHITE));
    small_font = font.Tab.data();
    // The end pointers stand one past the last sprite and the last data byte.
    small_font_end = small_font + font.Tab.size();
    small_font_data = font.Dat.data();
    small_font_data_end = small_font_data + font.Dat.size();
    setup_sprites_small_font();
    ASSERT_NE(small_font_set(), nullptr);
    DrawCanvas cv(640, 96, 0, 0, 640, 96);
    cv.clear(fx_cube_index(0, 0, 1));
    LqTextSetWindow(0, 0, 640, 96);
    render_anim_turn = 3 << 8;
    lqFontPtr = small_font_set();
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    lqDisplay.DrawColour = fx_cube_index(1, 3, 4);
    lqDisplay.ShadowColour = colour_lookup[0];
    AppTextDrawColourWave(8, 4, "AGENTS REPORT: TARGET ELIMINATED, EXTRACTION ZONE OPEN");
    lqDisplay.DrawColour = FX_PAL_WHITE;
    EXPECT_EQ(AppTextDrawMissionStatus(8, 20, "MISSION COMPLETE"), 1);
    // The chat call takes y by pointer and moves it down past the line it drew, ready for the next
    // message.
    s32 y = 56;
    lqDisplay.DrawColour = fx_cube_index(4, 4, 1);
    EXPECT_EQ(AppTextDrawMissionChatMessage(8, &y, 0, 52, "PLAYER 2: HOLD THE BRIDGE"), 1);
    EXPECT_GT(y, 56);
    // The scale is a global: it is doubled for the bar and set to 256 again before the number is
    // drawn.
    overall_scale = 512;
    draw_horiz_level_bar(40, 82, 44, 5, 30, 100, colour_lookup[9], colour_lookup[3]);
    overall_scale = 256;
    draw_text(90, 84, "1234", colour_lookup[3]);
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
    EXPECT_TRUE(cv.guards_intact());
    EXPECT_TRUE(golden_matches("app_texts", cv.screen, cv.sw, cv.sh, cv.sw, golden_palette().data()));
    // The font's storage ends with this test. Clearing the pointers and running the setup again
    // keeps the font set from referring to it.
    small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
    setup_sprites_small_font();
    display_palette = saved_pal;
}

} // namespace
