// Sprite fonts and text layout over a synthetic font: glyph c is a block of
// colour c, 3 + c % 4 wide and 8 high. Every case lists where each glyph
// must land; the canvas must equal those blocks drawn by the test itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_canvas.h"
#include "kv_log_env.h"
#include "lqfont.h"

namespace {

// Builds a font whose glyph shapes and colours follow from the character code alone, then checks
// drawing and measuring against positions and widths worked out by hand. The layout test paints
// the expected pixels itself and compares the whole canvas, so stray pixels fail as well as
// missing ones. The font, tab width and draw settings are globals shared by the tests, so each
// test points them at its own local font and clears the font pointer before that font goes away.
constexpr s32 FONT_ENTRIES = 224; // codes 31..254
constexpr s32 GLYPH_H = 8;

s32 glyph_w(u8 c)
{
    return 3 + c % 4;
}

// The set points into this object's own vectors, so a copy would still refer to the original's
// sprites and rows.
struct SyntheticFont {
    std::vector<std::vector<u8>> rows;
    std::vector<TqSprite> sprites;
    TqSpriteSet set{};
    SyntheticFont()
    {
        rows.resize(FONT_ENTRIES);
        sprites.resize(FONT_ENTRIES);
        for (s32 i = 0; i < FONT_ENTRIES; i++) {
            const u8 c = (u8)(i + 31);
            // Each row is one run: a length byte, that many pixels of colour c, then a 0 that ends
            // the row. 'A' (65) gives 4, 65, 65, 65, 65, 0.
            for (s32 r = 0; r < GLYPH_H; r++) {
                rows[(size_t)i].push_back((u8)glyph_w(c));
                for (s32 k = 0; k < glyph_w(c); k++)
                    rows[(size_t)i].push_back(c);
                rows[(size_t)i].push_back(0);
            }
            // The data pointer is taken only once all rows are in, because a later push_back could
            // move the buffer.
            sprites[(size_t)i] = TqSprite{rows[(size_t)i].data(), (u8)glyph_w(c), (u8)GLYPH_H};
        }
        set.Sprites = sprites.data();
        set.SpritesMax = FONT_ENTRIES;
        set.Count = FONT_ENTRIES;
        set.SetUp = 1;
    }
};

struct Glyph {
    char c;
    s32 x, y;
};

// Positions are relative to the window's top left corner. In "justify", two words take 9 + 3 + 9 =
// 21 of 30 pixels, so the space grows from 3 to 12 and the second word starts at 21; the last line
// keeps its space of 3.
struct LayoutCase {
    const char *name;
    // A std::string with an explicit length can hold the zero byte of "colour 0 ends", with a B
    // behind it that must not be drawn. Literals are split after a hex escape because a following
    // A or B would be read as another hex digit.
    std::string text;
    u16 flags;
    s32 units;
    s32 width; // of the justify window
    std::vector<Glyph> want;
    u8 colour; // 0: glyphs in their own colour
};

TEST(TextLayout, GlyphsLandWhereTheLayoutSays)
{
    SyntheticFont font;
    // Widths: A 4, B 5, C 6, D 3, space 3; line height ('W') 8.
    const LayoutCase cases[] = {
        {"plain", "ABCD", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}, {'C', 9, 0}, {'D', 15, 0}}, 0},
        {"no wrap runs past", std::string(18, 'A'), 0, 16, 60,
            {{'A', 0, 0}, {'A', 4, 0}, {'A', 8, 0}, {'A', 12, 0}, {'A', 16, 0}, {'A', 20, 0}, {'A', 24, 0},
                {'A', 28, 0}, {'A', 32, 0}, {'A', 36, 0}, {'A', 40, 0}, {'A', 44, 0}, {'A', 48, 0}, {'A', 52, 0},
                {'A', 56, 0}, {'A', 60, 0}, {'A', 64, 0}, {'A', 68, 0}},
            0},
        {"13 does not break", "AB\rCD", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}, {'C', 9, 0}, {'D', 15, 0}}, 0},
        {"10 breaks", "AB\nCD", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}, {'C', 0, 8}, {'D', 6, 8}}, 0},
        {"word broken", "AAAAA", DRAW_ALIGN_LEFT, 16, 10,
            {{'A', 0, 0}, {'A', 4, 0}, {'A', 0, 8}, {'A', 4, 8}, {'A', 0, 16}}, 0},
        {"words wrap", "AB AB AB", DRAW_ALIGN_LEFT, 16, 20,
            {{'A', 0, 0}, {'B', 4, 0}, {'A', 0, 8}, {'B', 4, 8}, {'A', 0, 16}, {'B', 4, 16}}, 0},
        {"justify", "AB AB AB AB", DRAW_JUSTIFY, 16, 30,
            {{'A', 0, 0}, {'B', 4, 0}, {'A', 21, 0}, {'B', 25, 0}, {'A', 0, 8}, {'B', 4, 8}, {'A', 12, 8},
                {'B', 16, 8}},
            0},
        {"right", "AB AB AB", DRAW_ALIGN_RIGHT, 16, 20,
            {{'A', 11, 0}, {'B', 15, 0}, {'A', 11, 8}, {'B', 15, 8}, {'A', 11, 16}, {'B', 15, 16}}, 0},
        {"centre", "AB", DRAW_ALIGN_CENTRE, 16, 20, {{'A', 5, 0}, {'B', 9, 0}}, 0},
        {"colour 65", "A\x0e" "AB", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}}, 0},
        {"colour 0 ends", std::string("A\x0e\0B", 4), 0, 16, 60, {{'A', 0, 0}}, 0},
        {"one colour", "\x0c" "AB", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}}, 99},
        {"tab of 0", "A\tB", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}}, 0},
        {"byte 6 draws both", "\x06" "AB", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}}, 0},
        {"code 255", "A\xff" "B", 0, 16, 60, {{'A', 0, 0}, {'B', 4, 0}}, 0},
        {"over-wide centred", "C", DRAW_ALIGN_CENTRE, 16, 2, {{'C', -2, 0}}, 0},
        {"unplaceable", "CC", DRAW_ALIGN_LEFT, 16, 2, {{'C', 0, 0}, {'C', 0, 8}}, 0},
    };
    const s32 WX = 10, WY = 6, WH = 40;
    for (const LayoutCase &k : cases) {
        DrawCanvas cv(120, 60, 0, 0, 120, 60);
        lqFontPtr = &font.set;
        lqSpacesPerTab = 0;
        // Set afresh for every case, since control bytes in a text change the flags and colour and
        // the change outlasts the draw.
        lqDisplay.DrawFlags = k.flags;
        lqDisplay.DrawColour = 99;
        // The clip window stays 80 wide whatever the justify width, so text that runs past the
        // justify window is still visible: the 18th A ends at 72.
        LqTextSetClipWindow(WX, WY, 80, WH);
        LqTextSetJustifyWindow(WX, WY, k.width);
        EXPECT_EQ(LqTextDrawResized(0, 0, k.units, k.text.c_str()), 1);
        std::vector<u8> want(120 * 60, 0);
        for (const Glyph &g : k.want) {
            const u8 c = (u8)g.c;
            // Clips as the window should: the over-wide C at x -2 loses its first two columns and
            // keeps four.
            for (s32 y = g.y; y < g.y + GLYPH_H; y++)
                for (s32 x = g.x; x < g.x + glyph_w(c); x++)
                    if (x >= 0 && x < 80 && y >= 0 && y < WH)
                        want[(size_t)((WY + y) * 120 + WX + x)] = k.colour ? k.colour : c;
        }
        for (s32 i = 0; i < 120 * 60; i++)
            ASSERT_EQ(cv.screen[i], want[(size_t)i]) << k.name << ": pixel " << i % 120 - WX << ","
                                                     << i / 120 - WY;
        EXPECT_TRUE(cv.guards_intact()) << k.name;
        EXPECT_EQ(lqDisplay.GraphicsWindowWidth, 120) << "graphics window restored";
    }
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
}

TEST(TextLayout, ControlBytesLeaveTheirSettings)
{
    SyntheticFont font;
    DrawCanvas cv(64, 32, 0, 0, 64, 32);
    lqFontPtr = &font.set;
    LqTextSetWindow(0, 0, 64, 32);
    // Byte 12 switches to one colour; byte 14 takes the next byte, 'A', as the colour 65 instead
    // of drawing it.
    LqTextDraw(0, 0, "\x0c" "A\x0e" "AB");
    EXPECT_TRUE(lqDisplay.DrawFlags & DRAW_ONE_COLOUR);
    EXPECT_EQ(lqDisplay.DrawColour, 65);
    lqFontPtr = nullptr;
}

TEST(TextLayout, HalfSizeAdvancesTruncatedAndDrawsRounded)
{
    SyntheticFont font;
    DrawCanvas cv(64, 32, 0, 0, 64, 32);
    lqFontPtr = &font.set;
    LqTextSetWindow(0, 0, 64, 32);
    // B is 5 wide: advances 2, drawn (5 * 8 + 8) / 16 = 3 wide, 4 high.
    LqTextDrawResized(0, 0, 8, "BC");
    EXPECT_EQ(cv.art(8, 5, 'B'), "##......|##......|##......|##......|........|");
    // C starts at B's advance of 2, so it paints over B's third column.
    EXPECT_EQ(cv.art(8, 5, 'C'), "..###...|..###...|..###...|..###...|........|");
    lqFontPtr = nullptr;
}

TEST(TextMeasure, WidthsHeightsAndWords)
{
    SyntheticFont font;
    lqFontPtr = &font.set;
    lqSpacesPerTab = 0;
    // The measured width is that of the longest line, and here 13 ends a line: CCC is 18, AB only
    // 9.
    EXPECT_EQ(LqTextStringWidth("AB\rCCC"), 18);
    EXPECT_EQ(LqTextStringWidth("AB\r\nD"), 9);
    // A lone 10 does not end a line when measuring, although it does when drawing, so all four
    // widths add up: 4 + 5 + 6 + 3.
    EXPECT_EQ(LqTextStringWidth("AB\nCD"), 18);
    // Measuring skips the byte after 6, leaving only B, while drawing shows both letters.
    EXPECT_EQ(LqTextStringWidth("\x06" "AB"), 5);
    EXPECT_EQ(LqTextStringWidth("A\x0e"), 4);
    EXPECT_EQ(LqTextStringWidth("A\xff"), 4);
    EXPECT_EQ(LqTextStringPartWidth("ABCD", 2), 9);
    lqSpacesPerTab = 2;
    // The tab counts as two spaces of 3: 4 + 6 + 5.
    EXPECT_EQ(LqTextStringWidth("A\tB"), 15);
    lqSpacesPerTab = 0;
    EXPECT_EQ(LqTextStringHeight("AB\r\nCD"), 16);
    EXPECT_EQ(LqTextStringHeight("AB\nCD"), 8);
    EXPECT_EQ(LqTextStringHeight(nullptr), 0);
    // The word ends at the space, and the control byte inside it adds no width: 4 + 5.
    EXPECT_EQ(LqSprFontWordWidth(&font.set, "A\x0c" "B C"), 9);
    EXPECT_EQ(LqSprFontWordWidth(nullptr, "AB"), 0);
    // Codes 255 and 30 fall just outside the table on either side; 254 is its last entry.
    EXPECT_EQ(LqFontCharSprite(&font.set, 255), nullptr);
    EXPECT_EQ(LqFontCharSprite(&font.set, 30), nullptr);
    EXPECT_EQ(LqSprFontCharWidth(&font.set, 254), 3 + 254 % 4);
    std::string long_text(5000, 'A');
    // The mark limits the search to what is logged from here on. Past the character limit the
    // height is still one line, and a message is logged.
    size_t mark = log_mark();
    EXPECT_EQ(LqTextStringHeight(long_text.c_str()), 8);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqTextStringHeight: Reached character limit while counting width"),
        std::string::npos);
    lqFontPtr = nullptr;
    EXPECT_EQ(LqTextStringWidth("AB"), 0);
    EXPECT_EQ(LqTextDraw(0, 0, "AB"), 1);
}

TEST(TextLayout, JustifyAfterALongTabGivesNoStretch)
{
    SyntheticFont font;
    DrawCanvas cv(128, 32, 0, 0, 128, 32);
    lqFontPtr = &font.set;
    lqSpacesPerTab = 10;
    LqTextSetWindow(0, 0, 20, 32);
    lqDisplay.DrawFlags = DRAW_JUSTIFY;
    // The tab pushes the line past the window; the space width stays 3.
    EXPECT_EQ(LqGetJustifiedCharWidth(40, 3, 2, 16, DRAW_JUSTIFY), 3);
    // The room left is shared between the two words: 3 + 12 / 2 = 9.
    EXPECT_EQ(LqGetJustifiedCharWidth(11, 3, 2, 16, DRAW_JUSTIFY), 3 + (20 + 3 - 11) / 2);
    lqSpacesPerTab = 0;
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
}

TEST(TextLayout, FormattedTextIsCutAtTheBuffer)
{
    SyntheticFont font;
    DrawCanvas cv(64, 16, 0, 0, 64, 16);
    lqFontPtr = &font.set;
    LqTextSetWindow(0, 0, 64, 16);
    // Longer than the format buffer, so the draw must still succeed with the text cut short.
    std::string big(6000, 'A');
    EXPECT_EQ(LqTextDrawFmt(0, 0, "%s%d", big.c_str(), 7), 1);
    EXPECT_EQ(cv.win(0, 0), 'A');
    EXPECT_EQ(LqTextDrawResizedFmt(0, 0, 16, "%c", 'B'), 1);
    // The second draw lands on the same spot and replaces the A.
    EXPECT_EQ(cv.win(0, 0), 'B');
    lqFontPtr = nullptr;
}

} // namespace

::testing::Environment *const font_env = add_temp_dir_log_env("font");
