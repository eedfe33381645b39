// The interface's text layer over a generated font loaded as every font
// set: measuring, wrapping, line counts, control characters, scrolling and
// the markup converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "confini.h"
#include "display.h"
#include "draw_canvas.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "kv_log_env.h"
#include "lqfont.h"
#include "lqsprite.h"
#include "fetext.h"
#include "mydraw.h"
#include "options.h"

namespace {

namespace fs = std::filesystem;

constexpr int GLYPH_H = 8;

// Upper-case letters 5 wide, lower-case 3, space 2, anything else 4.
int glyph_w(int c)
{
    if (c >= 'A' && c <= 'Z')
        return 5;
    if (c >= 'a' && c <= 'z')
        return 3;
    if (c == ' ')
        return 2;
    return 4;
}

// Glyph c: its first column free, the rest a block of colour c (a space is
// all free), so the drawn text can be read back from the canvas.
FxSpriteSet generated_font()
{
    std::vector<FxImage> images;
    for (int n = 0; n < (int)SPRSET_MIN_FONT; n++) {
        const int c = n + 31;
        if (c == 31) {
            images.push_back(FxImage{});
            continue;
        }
        FxImage img = fx_image_new(glyph_w(c), GLYPH_H);
        if (c != ' ')
            fx_image_fill_rect(img, 1, 0, glyph_w(c) - 1, GLYPH_H, (s16)c);
        images.push_back(img);
    }
    return fx_sprite_set_build(images);
}

// Loads the generated font as all six font sets.
class TextLayer : public ::testing::Test {
protected:
    static std::vector<u8> buffer, small_tab, small_dat;

    static void SetUpTestSuite()
    {
        fs::create_directories("data");
        FxSpriteSet font = generated_font();
        for (const char *stem : {"data/fontc0-0", "data/fontc1-0", "data/fontc2-0", "data/fontc3-0", "data/fontc4-0",
                 "data/fontc5-0"})
            ASSERT_EQ(fx_sprite_set_write(fs::current_path(), stem, font), 1);
        buffer.assign(8u << 20, 0);
        u8 *p = buffer.data(), *end = buffer.data() + buffer.size();
        ASSERT_EQ(load_sprites_small2_font(&p, end, "data", 1, 0), 1);
        ASSERT_EQ(load_sprites_small_med_font(&p, end, "data", 2, 0), 1);
        ASSERT_EQ(load_sprites_med_font(&p, end, "data", 3, 0), 1);
        ASSERT_EQ(load_sprites_med2_font(&p, end, "data", 4, 0), 1);
        ASSERT_EQ(load_sprites_big_font(&p, end, "data", 5, 0), 1);
        small_tab.assign(SPRSET_MIN_FONT * 6, 0);
        small_dat.assign(font.Dat.size(), 0);
        small_font = small_tab.data();
        small_font_end = small_tab.data() + small_tab.size();
        small_font_data = small_dat.data();
        small_font_data_end = small_dat.data() + small_dat.size();
        ASSERT_EQ(load_sprites_small_font_up_to("data", 0), 1);
        setup_sprites_small_font();
        setup_sprites_small2_font();
        setup_sprites_small_med_font();
        setup_sprites_med_font();
        setup_sprites_med2_font();
        setup_sprites_big_font();
    }

    void SetUp() override
    {
        lqFontPtr = med_font_set();
        ASSERT_NE(lqFontPtr, nullptr);
        byte_197160 = 0;
        my_font_flags = 0;
    }
    void TearDown() override
    {
        lqFontPtr = nullptr;
        lqDisplay.DrawFlags = 0;
    }
};

std::vector<u8> TextLayer::buffer, TextLayer::small_tab, TextLayer::small_dat;

struct DrawnLine {
    s32 y;       // top row of the glyphs
    s32 x;       // where the first glyph starts
    std::string text;
};

// Reads the drawn glyphs back: a run of colour c >= 33 starting after a
// pixel of another colour is glyph c drawn one column to the left.
std::vector<DrawnLine> read_lines(DrawCanvas &cv)
{
    std::map<s32, std::map<s32, char>> rows;
    for (s32 y = 0; y < cv.sh; y++)
        for (s32 x = 0; x < cv.sw; x++) {
            const u8 c = cv.win(x, y);
            if (c <= ' ' || c >= 127)
                continue;
            const bool left = x > 0 && cv.win(x - 1, y) == c;
            const bool above = y > 0 && cv.win(x, y - 1) == c;
            if (!left && !above)
                rows[y][x - 1] = (char)c;
        }
    std::vector<DrawnLine> lines;
    for (const auto &[y, glyphs] : rows) {
        DrawnLine l{y, glyphs.begin()->first, ""};
        for (const auto &[x, c] : glyphs)
            l.text += c;
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> texts_of(const std::vector<DrawnLine> &lines)
{
    std::vector<std::string> v;
    for (const DrawnLine &l : lines)
        v.push_back(l.text);
    return v;
}

TEST_F(TextLayer, FontMetrics)
{
    struct Case {
        const char *name;
        const TqSpriteSet *font;
        s32 yshift, height_A, height_a;
    } cases[] = {
        {"small", small_font_set(), 1, 7, 7},
        {"small2", small2_font_set(), 1, 7, 7},
        {"small_med", small_med_font_set(), 2, 5, 8},
        {"med", med_font_set(), 2, 5, 5},
        {"med2", med2_font_set(), 2, 5, 5},
        {"big", big_font_set(), 4, 3, 3},
        {"none", nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        lqFontPtr = c.font;
        EXPECT_EQ(my_font_to_yshift(c.font), c.yshift) << c.name;
        EXPECT_EQ(my_char_height('A'), c.height_A) << c.name;
        EXPECT_EQ(my_char_height('a'), c.height_a) << c.name;
        EXPECT_EQ(my_font_prefer_upper_case(c.font), c.font != nullptr && c.font == small_font_set()) << c.name;
    }
}

TEST_F(TextLayer, MeasuringUpperCasesOnlyTheSmallFont)
{
    lqFontPtr = small_font_set();
    EXPECT_EQ(my_string_width("ab"), 10);
    EXPECT_EQ(my_font_flags & MyFF_UPPERCASE, MyFF_UPPERCASE);
    lqFontPtr = med_font_set();
    EXPECT_EQ(my_string_width("ab"), 6);
    EXPECT_EQ(my_font_flags & MyFF_UPPERCASE, 0);
    // Control bytes and the colour number after 14 add nothing; a 14 at the
    // end does not step over the NUL.
    EXPECT_EQ(my_string_width("A\x0e" "AB\x0c" "b\x1f"), 5 + 5 + 3);
    EXPECT_EQ(my_string_width("A\x0e"), 5);
    EXPECT_EQ(my_string_width(nullptr), 0);
}

// Wrapping in a window of the given width: lines drawn, the drawn count
// and my_count_lines agree.
TEST_F(TextLayer, WrapsAndLineCounts)
{
    struct Case {
        const char *text;
        u16 width;
        std::vector<std::string> lines;
        s32 count;
    } cases[] = {
        {"AB CD", 16, {"AB", "CD"}, 2},
        {"AB CD", 30, {"ABCD"}, 1},
        {"AB-CDE", 16, {"AB-", "CDE"}, 2},
        {"ABCDEFG", 16, {"AB-", "CD-", "EFG"}, 3},       // a word wider than the window
        {"AB\nCD", 40, {"AB", "CD"}, 2},
        {"AB\n", 40, {"AB"}, 1},                        // a trailing line break counts no line
        {"AB\n\nCD", 40, {"AB", "CD"}, 3},
        {"A B C D E F", 13, {"AB", "CD", "EF"}, 3},
        {"A B C D E F", 12, {"A", "B", "C", "D", "E", "F"}, 6},
        {"ABC", 8, {"A-", "B-", "C"}, 3},               // narrower than two glyphs
        {"ABC", 4, {"A-", "B-", "C-"}, 4},              // narrower than one glyph
        {"AB\x0e\x05" "CDEF", 16, {"AB-", "CD-", "EF"}, 3},
        {"", 16, {}, 1},
    };
    for (const Case &c : cases) {
        DrawCanvas cv(64, 64, 0, 0, 64, 64);
        my_set_text_window(0, 2, c.width, 60);
        byte_197160 = 4; // lines 9 apart: glyphs of two lines do not touch
        EXPECT_EQ(my_count_lines(c.text), c.count) << c.text << " in " << c.width;
        EXPECT_EQ(my_draw_text(0, 0, c.text, 0), c.count) << c.text << " in " << c.width;
        std::vector<DrawnLine> lines = read_lines(cv);
        EXPECT_EQ(texts_of(lines), c.lines) << c.text << " in " << c.width;
        for (size_t i = 0; i < lines.size(); i++) {
            if ((s32)lines.size() == c.count) { // no empty lines
                EXPECT_EQ(lines[i].y, (s32)(9 * i)) << c.text << " line " << i;
            }
            EXPECT_EQ(lines[i].x, 0) << c.text << " line " << i;
        }
        EXPECT_TRUE(cv.guards_intact());
    }
    EXPECT_EQ(my_count_lines(nullptr), 1);
    EXPECT_EQ(my_draw_text(0, 0, nullptr, 0), 0);
}

// Counting measures upper-cased, but for the small-medium font in English.
TEST_F(TextLayer, CountingUpperCaseRule)
{
    my_set_text_window(0, 0, 13, 40); // 12 pixels
    char saved[LANGUAGE_3STR_SIZE];
    std::memcpy(saved, language_3str, sizeof(saved));
    struct Case {
        const TqSpriteSet *font;
        const char *lang;
        s32 lines;
    } cases[] = {
        {med_font_set(), "eng", 3},       // "ABCD" is 20 wide: "A", "B", "CD"
        {small_med_font_set(), "eng", 1}, // "abcd" is 12 wide
        {small_med_font_set(), "fre", 3},
    };
    for (const Case &c : cases) {
        lqFontPtr = c.font;
        std::strcpy(language_3str, c.lang);
        EXPECT_EQ(my_count_lines("abcd"), c.lines) << c.lang;
    }
    std::memcpy(language_3str, saved, sizeof(saved));
}

// Alignment and the one-colour toggle: A, 12, B, 12, C centred draws B in
// the draw colour and A and C in their own, all three centred.
TEST_F(TextLayer, OneColourToggleKeepsOtherFlags)
{
    DrawCanvas cv(64, 20, 0, 0, 64, 20);
    my_set_text_window(0, 2, 40, 16); // line width 39
    lqDisplay.DrawColour = 200;
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    EXPECT_EQ(my_draw_text(0, 0, "A\x0c" "B\x0c" "C", 0), 1);
    const s32 start = (39 - 15) / 2;
    EXPECT_EQ(cv.win(start + 1, 0), 'A');
    EXPECT_EQ(cv.win(start + 6, 0), 200);
    EXPECT_EQ(cv.win(start + 11, 0), 'C');
    EXPECT_EQ(lqDisplay.DrawFlags, TXTDF_ALIGN_CENTRE);
    cv.clear(0);
    lqDisplay.DrawFlags = TXTDF_ALIGN_RIGHT;
    my_draw_text(0, 0, "AB", 0);
    EXPECT_EQ(read_lines(cv)[0].x, 39 - 10);
}

// Every control code and what it leaves in the draw flags and colour.
TEST_F(TextLayer, ControlCodes)
{
    struct Case {
        const char *text;
        u16 flags;
        u8 colour;
    } cases[] = {
        {"\x01" "A", TXTDF_TRANSLUCENT, 9},
        {"\x01" "A\x01", 0, 9},
        {"\x01" "A\x1e", 0, 9},
        {"\x1b" "A", TXTDF_ONE_COLOUR, 9},
        {"\x1b" "A\x1c", 0, 9},
        {"\x0c\x0c\x0c", TXTDF_ONE_COLOUR, 9},
        {"\x0e\x01" "A", 0, 50},
        {"\x0e\x03" "A", 0, 176},
        {"\x0e\x14" "A", 0, 0},
        {"\x0e\x00", 0, 9},          // the NUL is not stepped over
        {"A\x0e", 0, 9},
        {"\x0e\x15" "A", 0, 9},      // 21: no such colour
        {"\x0e\xff" "A", 0, 9},
        {"\x02\x05\x0d\x1f" "A", 0, 9},
    };
    for (const Case &c : cases) {
        DrawCanvas cv(32, 20, 0, 0, 32, 20);
        my_set_text_window(0, 2, 30, 16);
        lqDisplay.DrawFlags = 0;
        lqDisplay.DrawColour = 9;
        my_draw_text(0, 0, c.text, 0);
        EXPECT_EQ(lqDisplay.DrawFlags, c.flags) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(lqDisplay.DrawColour, c.colour) << testing::PrintToString(std::string(c.text));
        EXPECT_TRUE(cv.guards_intact());
    }
}

// Scrolling and the window's bottom.
TEST_F(TextLayer, FirstLineAndWindowEnd)
{
    struct Case {
        const char *text;
        s32 first_line;
        u16 height;
        std::vector<std::string> lines;
        s32 result;
    } cases[] = {
        {"AA\nBB\nCC\nDD", 2, 60, {"CC", "DD"}, 4},
        {"AA\nBB\nCC\nDD", 0, 12, {"AA", "BB"}, 2},  // room for two lines
        {"AA\nBB\nCC\nDD", 1, 12, {"BB", "CC"}, 3},
        {"AA\nBB", 5, 60, {"BB"}, 1},               // fewer lines than skipped
    };
    for (const Case &c : cases) {
        DrawCanvas cv(40, 80, 0, 0, 40, 80);
        my_set_text_window(0, 2, 30, c.height);
        EXPECT_EQ(my_draw_text(0, 0, c.text, c.first_line), c.result) << c.first_line << " " << c.height;
        std::vector<DrawnLine> lines = read_lines(cv);
        EXPECT_EQ(texts_of(lines), c.lines) << c.first_line << " " << c.height;
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].y, 0);
        }
    }
    // Flags switched in skipped lines carry over.
    DrawCanvas cv(40, 40, 0, 0, 40, 40);
    my_set_text_window(0, 2, 30, 30);
    lqDisplay.DrawColour = 99;
    my_draw_text(0, 0, "A\x0c\nB", 1);
    EXPECT_EQ(cv.win(1, 0), 99);
}

// One golden picture: a word split in a narrow window, one-coloured, with
// a line gap of 2.
TEST_F(TextLayer, GoldenNarrowWindow)
{
    DrawCanvas cv(10, 20, 0, 0, 10, 20);
    my_set_text_window(0, 2, 9, 16);
    byte_197160 = 2;
    lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
    lqDisplay.DrawColour = 7;
    EXPECT_EQ(my_draw_text(0, 0, "AB", 0), 2);
    // "A" and a hyphen on the first line (drawn 2 rows up: the font's
    // baseline shift), "B" 5 + 2 rows further down.
    EXPECT_EQ(cv.art(10, 16, 7),
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.###.|"
        ".####.....|"
        ".####.....|"
        ".####.....|"
        ".####.....|"
        ".####.....|"
        ".####.....|"
        ".####.....|"
        "..........|");
    EXPECT_TRUE(cv.guards_intact());
}

TEST(Preprocess, MarkupBecomesControlCharacters)
{
    std::strcpy(login_name, "Zed");
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"A\\nB", "A\x0a\x1f" "B"},
        {"A\\NB", "A\x0a\x1f" "B"},
        {"A.\r\nB", "A. \x1f" "B"},
        {"\r\nX", "\x1f\x1fX"},
        {"a\\\\b", "a\\\x1f" "b"},
        {"\\hX\\H", "\x0c\x1fX\x0c\x1f"},
        {"\\c5X", std::string("\x0e\x05\x1fX")},
        {"\\C9", std::string("\x0e\x09\x1f")},
        {"\\c0X", "\x1f\x1f\x1fX"},
        {"\\cX", "\x1f\x1fX"},
        {"\\q!", "\x1f\x1f!"},
        {"ab\\", "ab\x1f"},
        {"\\l!", "Zed!"},
        {"\\l\\n", "Zed\x0a\x1f"},
        {"\\l\\L", "ZedZed"},
        {"[\\l]", "[Zed]"},
        {"\x01\x7f\xc8", "\x1f\x7f\xc8"},
        {"\xc8\r", "\xc8\x1f"},
        {"\t\x1b", "\x1f\x1f"},
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.in.begin(), c.in.end());
        buf.resize(64, 'Q');
        buf[c.in.size()] = '\0';
        EXPECT_EQ(my_preprocess_text(buf.data(), buf.size()), (s32)c.out.size()) << testing::PrintToString(c.in);
        EXPECT_EQ(std::string(buf.data()), c.out) << testing::PrintToString(c.in);
        // Nothing is written behind the input's NUL.
        for (size_t i = std::max(c.in.size(), c.out.size()) + 1; i < buf.size(); i++)
            ASSERT_EQ(buf[i], 'Q') << testing::PrintToString(c.in);
    }
}

TEST(Preprocess, LoginNameThatDoesNotFitIsCutAndLogged)
{
    std::strcpy(login_name, "Zed");
    struct Case {
        std::string in;
        size_t size;
        std::string out;
        bool logged;
    } cases[] = {
        {"ab\\lcd", 8, "abZedcd", false},
        {"ab\\lcd", 7, "abZedc", true},
        {"ab\\l", 5, "abZe", true},
        {"\\l", 3, "Ze", true},
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.size + 8, 'Q');
        std::memcpy(buf.data(), c.in.c_str(), c.in.size() + 1);
        size_t mark = log_mark();
        EXPECT_EQ(my_preprocess_text(buf.data(), c.size), (s32)c.out.size()) << c.in << " " << c.size;
        EXPECT_EQ(std::string(buf.data()), c.out) << c.in << " " << c.size;
        for (size_t i = c.size; i < buf.size(); i++)
            ASSERT_EQ(buf[i], 'Q') << c.in << " " << c.size;
        EXPECT_EQ(log_since(mark).find("KRVN: my_preprocess_text: ") != std::string::npos, c.logged)
            << c.in << " " << c.size;
    }
    // A text without a NUL in its buffer is ended inside it.
    char raw[3] = {'a', 'b', 'c'};
    EXPECT_EQ(my_preprocess_text(raw, sizeof(raw)), 2);
    EXPECT_EQ(raw[2], '\0');
}

} // namespace

::testing::Environment *const mydraw_env = add_temp_dir_log_env("mydraw");
