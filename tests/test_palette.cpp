// Palettes, fades, nearest-colour search and the fade and ghost table files.
#include <gtest/gtest.h>

#include "kv_log_env.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kv_process.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "rnc_pack.h"

namespace {

// Every test runs in one fresh directory with the error log in it.

std::vector<u8> file_bytes(const char *name)
{
    std::string s = read_text_file(name);
    return std::vector<u8>(s.begin(), s.end());
}

void write_bytes(const char *name, size_t len, u8 value)
{
    std::vector<u8> data(len, value);
    ASSERT_EQ(LqFileSaveAt(name, data.data(), (s32)len), (s32)len);
}

void set_entry(u8 *pal, int i, int r, int g, int b)
{
    pal[3 * i] = (u8)r;
    pal[3 * i + 1] = (u8)g;
    pal[3 * i + 2] = (u8)b;
}

// 256 distinct colours: red 0..63 in four bands of green and blue.
void distinct_palette(u8 *pal)
{
    for (int i = 0; i < 256; i++)
        set_entry(pal, i, i & 63, (i >> 6) * 20, 63 - (i >> 6) * 20);
}

// Greys: entry i is level i / 4, so every level is held by four entries.
void grey_palette(u8 *pal)
{
    for (int i = 0; i < 256; i++)
        set_entry(pal, i, i / 4, i / 4, i / 4);
}

TEST(PaletteData, DefaultVgaPaletteEntries)
{
    u8 pal[768];
    memset(pal, 0xAA, sizeof(pal));
    ASSERT_EQ(LqPaletteDataFillDefVGA(pal), 1);
    struct Case {
        int idx, r, g, b;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 42}, {6, 42, 21, 0}, {7, 42, 42, 42}, {8, 21, 21, 21}, {14, 63, 63, 21},
        {15, 63, 63, 63}, {16, 0, 0, 0}, {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},
        {33, 16, 0, 63}, {36, 63, 0, 63}, {37, 63, 0, 47}, {40, 63, 0, 0}, {44, 63, 63, 0},
        {48, 0, 63, 0}, {52, 0, 63, 63}, {55, 0, 16, 63}, {56, 31, 31, 63}, {104, 0, 0, 28},
        {247, 11, 12, 16}, {248, 0, 0, 0}, {255, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.idx);
        EXPECT_EQ(pal[3 * c.idx], c.r);
        EXPECT_EQ(pal[3 * c.idx + 1], c.g);
        EXPECT_EQ(pal[3 * c.idx + 2], c.b);
    }
    LqPaletteDataFillWhite(pal);
    EXPECT_EQ(pal[0], 63);
    EXPECT_EQ(pal[767], 63);
    LqPaletteDataFillBlack(pal);
    EXPECT_EQ(pal[0], 0);
    EXPECT_EQ(pal[767], 0);
}

TEST(PaletteColour, IntensityAndDistances)
{
    EXPECT_EQ(LqColourIntensity(63, 63, 63), 63);
    EXPECT_EQ(LqColourIntensity(10, 0, 0), 3);
    EXPECT_EQ(LqColourDistanceBox(1, 5, 9, 4, 1, 9), 7);
    EXPECT_EQ(LqColourDistanceLinearSq(1, 5, 9, 4, 1, 9), 25);
    EXPECT_EQ(LqColourDistanceWagedSq(1, 5, 9, 4, 1, 9), (23 * 9 + 89 * 16) / 4);
    EXPECT_EQ(LqColourDistanceHalfWagedSq(1, 5, 9, 4, 1, 9), (77 * 9 + 151 * 16) / 32);
}

TEST(PaletteColour, NearestColourTieBreaks)
{
    u8 pal[768];
    struct Case {
        const char *what;
        std::vector<std::vector<int>> entries; // index, r, g, b
        int r, g, b;
        int expected;
    } cases[] = {
        {"identical entries: lower index", {{20, 10, 20, 30}, {10, 10, 20, 30}}, 10, 20, 30, 10},
        {"nearest wins", {{3, 30, 30, 30}, {9, 20, 20, 20}}, 22, 21, 20, 9},
        // (2,2,1) and (3,0,0) are both 9 from black; the box distance 3 wins.
        {"box distance breaks a tie", {{4, 2, 2, 1}, {8, 3, 0, 0}}, 0, 0, 0, 8},
        // Same linear and box distance; the darker entry wins.
        {"intensity breaks a tie", {{5, 10, 12, 10}, {7, 10, 10, 12}}, 10, 10, 10, 7},
        // Same intensity as well: the lower index.
        {"index breaks the last tie", {{7, 12, 10, 10}, {3, 10, 10, 12}}, 10, 10, 10, 3},
        {"components taken as bytes", {{11, 5, 0, 0}}, 256 + 5, 512, -256, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 256; i++)
            set_entry(pal, i, 63, 63, 63);
        for (const auto &e : c.entries)
            set_entry(pal, e[0], e[1], e[2], e[3]);
        EXPECT_EQ(LqPaletteFindColour(pal, c.r, c.g, c.b), c.expected);
        EXPECT_EQ(LqPaletteFindColourUsingDistanceFunc(pal, c.r, c.g, c.b, LqColourDistanceLinearSq,
                      LqColourDistanceBox),
            c.expected);
    }
}

TEST(PaletteColour, HalfWeightedSearchPrefersGreenAccuracy)
{
    u8 pal[768];
    for (int i = 0; i < 256; i++)
        set_entry(pal, i, 63, 0, 63);
    set_entry(pal, 1, 30, 20, 20); // red off by 10
    set_entry(pal, 2, 20, 28, 20); // green off by 8
    // Linear: 100 against 64, so entry 2; weighted: 77*100 against 151*64, so entry 1.
    EXPECT_EQ(LqPaletteFindColour(pal, 20, 20, 20), 2);
    EXPECT_EQ(LqPaletteFindColourHalfWaged(pal, 20, 20, 20), 1);
}

const u8 unaffected_list[] = {1, 2, 3, 200, 254, 255, 0, 7 /* after the end */};

TEST(PaletteTables, FadeTableLevels)
{
    u8 pal[768];
    distinct_palette(pal);
    ASSERT_EQ(LqFadeTableGenerate(pal, unaffected_list, nullptr), 1);
    EXPECT_EQ(lqDisplay.FadeTable, pixmap.fade_table);
    const u8 *ft = pixmap.fade_table;
    u8 black = LqPaletteFindColour(pal, 0, 0, 0);
    for (int c = 0; c < 256; c++) {
        bool listed = (c == 1 || c == 2 || c == 3 || c == 200 || c == 254 || c == 255);
        ASSERT_EQ(ft[32 * 256 + c], c) << "level 32 keeps colour " << c;
        if (listed) {
            for (int lv = 0; lv < 64; lv++)
                ASSERT_EQ(ft[lv * 256 + c], c) << "listed colour " << c << " level " << lv;
        } else {
            ASSERT_EQ(ft[c], black) << "level 0 of colour " << c;
        }
    }
    // Colour 7 follows the end of the list, so it fades.
    EXPECT_NE(ft[7], 7);
    // Level 16 is half the brightness.
    EXPECT_EQ(ft[16 * 256 + 40], LqPaletteFindColour(pal, 20, 0, 31));
}

TEST(PaletteTables, TintedFadeTable)
{
    u8 pal[768];
    distinct_palette(pal);
    std::vector<u8> out(LQ_FADE_TABLE_SIZE);
    ASSERT_EQ(LqFadeTableToRGBGenerate(pal, 40, 8, 0, 256, nullptr, out.data()), 1);
    // Level 0 is the whole tint; level 32 adds half the tint to the colour.
    EXPECT_EQ(out[100], LqPaletteFindColour(pal, 40, 8, 0));
    EXPECT_EQ(out[32 * 256 + 5], LqPaletteFindColour(pal, 20 + 5, 4 + 0, 0 + 63));
}

TEST(PaletteTables, GhostTableBlendsAndMirrors)
{
    u8 pal[768];
    grey_palette(pal);
    std::vector<u8> table(LQ_GHOST_TABLE_SIZE);
    ASSERT_EQ(ghost_table_generate(pal, 50, 100, 100, 100, table.data()), 1);
    // Black over white: 50 * 63 / 100 = 31; white over black: 63 - 31 = 32.
    EXPECT_EQ(table[0 * 256 + 255], 124);
    EXPECT_EQ(table[255 * 256 + 0], 128);
    EXPECT_EQ(table[40 * 256 + 40], 40);
    EXPECT_EQ(table[41 * 256 + 41], 40); // first entry of that grey
    ASSERT_EQ(ghost_table_symmetrize(pal, 50, table.data()), 1);
    EXPECT_EQ(table[255 * 256 + 0], 124);
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < i; j++)
            ASSERT_EQ(table[i * 256 + j], table[j * 256 + i]);

    // Percentages scale the blend: 170% of grey 20 is 34.
    ASSERT_EQ(ghost_table_generate(pal, 0, 170, 170, 170, table.data()), 1);
    EXPECT_EQ(table[80 * 256 + 3], 34 * 4);
}

TEST(PaletteTables, MissingGhostFileIsGeneratedAndWritten)
{
    u8 pal[768];
    grey_palette(pal);
    ASSERT_EQ(LqDirectoryMake("data", 1), 1);
    LqFileDelete("data/korghost.tab");
    render_ghost = nullptr;
    ASSERT_EQ(LqGhostTableGenerate(pal, 50, "data/korghost.tab"), 1);
    EXPECT_EQ(render_ghost, pixmap.ghost_table);
    EXPECT_EQ(lqDisplay.GhostTable, pixmap.ghost_table);
    EXPECT_EQ(pixmap.ghost_table[0 * 256 + 255], 124);
    std::vector<u8> saved = file_bytes("data/korghost.tab");
    ASSERT_EQ(saved.size(), (size_t)LQ_GHOST_TABLE_SIZE);
    EXPECT_EQ(memcmp(saved.data(), pixmap.ghost_table, LQ_GHOST_TABLE_SIZE), 0);

    // A file of the right size is taken as it is.
    write_bytes("data/korghost.tab", LQ_GHOST_TABLE_SIZE, 7);
    ASSERT_EQ(LqGhostTableGenerate(pal, 50, "data/korghost.tab"), 1);
    EXPECT_EQ(pixmap.ghost_table[0], 7);
    EXPECT_EQ(pixmap.ghost_table[0 * 256 + 255], 7);

    // A file of another size is named in the log and replaced by a
    // generated table.
    write_bytes("data/korghost.tab", 1000, 7);
    size_t mark = log_mark();
    ASSERT_EQ(LqGhostTableGenerate(pal, 50, "data/korghost.tab"), 1);
    EXPECT_NE(log_since(mark).find("Warning: Vuvoz: LqGhostTableGenerate: data/korghost.tab: Table file has "
                                   "unexpected size (1000, expected 65536), rebuilding it"),
        std::string::npos)
        << log_since(mark);
    EXPECT_EQ(pixmap.ghost_table[0 * 256 + 255], 124);
    EXPECT_EQ(file_bytes("data/korghost.tab").size(), (size_t)LQ_GHOST_TABLE_SIZE);
}

TEST(PaletteTables, ResaveFailureIsReported)
{
    u8 pal[768];
    grey_palette(pal);
    size_t mark = log_mark();
    EXPECT_EQ(LqGhostTableGenerate(pal, 50, "no_such_dir/sub/ghost.tab"), -1);
    EXPECT_NE(log_since(mark).find(
                  "Vuvoz: LqGhostTableGenerate: no_such_dir/sub/ghost.tab: Re-save colour ghosting file failed"),
        std::string::npos);
    // The generated table is in place all the same.
    EXPECT_EQ(pixmap.ghost_table[0 * 256 + 255], 124);
    std::vector<u8> extra(LQ_GHOST_TABLE_SIZE);
    mark = log_mark();
    EXPECT_EQ(LqExtraGhostTableGenerate(pal, 66, 170, 170, 170, extra.data(), "no_such_dir/sub/x.dat"), -1);
    EXPECT_NE(log_since(mark).find("Re-save extra colour ghosting file failed"), std::string::npos);
    mark = log_mark();
    EXPECT_EQ(LqFadeTableGenerate(pal, nullptr, "no_such_dir/sub/fade.dat"), -1);
    EXPECT_NE(log_since(mark).find("LqFadeTableGenerate: no_such_dir/sub/fade.dat: Re-save colour fading file failed"),
        std::string::npos);
}

TEST(PaletteTables, ColourTablesFileRoundTrip)
{
    u8 pal[768];
    distinct_palette(pal);
    ASSERT_EQ(LqColourTablesGenerate(pal, unaffected_list, "tables.dat"), 1);
    std::vector<u8> saved = file_bytes("tables.dat");
    ASSERT_EQ(saved.size(), (size_t)LQ_PIXMAP_SIZE);
    EXPECT_EQ(saved[32 * 256 + 77], 77);
    EXPECT_EQ(memcmp(saved.data(), &pixmap, LQ_PIXMAP_SIZE), 0);

    memset(&pixmap, 0, sizeof(pixmap));
    lqDisplay.FadeTable = nullptr;
    lqDisplay.GhostTable = nullptr;
    ASSERT_EQ(LqColourTablesLoad(pal, "tables.dat"), 1);
    EXPECT_EQ(memcmp(saved.data(), &pixmap, LQ_PIXMAP_SIZE), 0);
    EXPECT_EQ(lqDisplay.FadeTable, pixmap.fade_table);
    EXPECT_EQ(lqDisplay.GhostTable, pixmap.ghost_table);

    write_bytes("fade.dat", LQ_FADE_TABLE_SIZE, 9);
    ASSERT_EQ(LqFadeTableLoad(pal, "fade.dat"), 1);
    EXPECT_EQ(pixmap.fade_table[LQ_FADE_TABLE_SIZE - 1], 9);
    EXPECT_EQ(pixmap.ghost_table[0], saved[LQ_FADE_TABLE_SIZE]);
}

TEST(PaletteTables, LoadFailuresAndWrongSizes)
{
    u8 pal[768];
    grey_palette(pal);
    size_t mark = log_mark();
    EXPECT_EQ(LqColourTablesLoad(pal, "missing.dat"), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqColourTablesLoad: missing.dat: Colour tables loading failed"),
        std::string::npos);

    // A short ghost file: the warning with its size, and at intensity 50 the
    // table is mirrored all the same.
    std::vector<u8> pattern(1000);
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = (u8)(i * 7 + 1);
    ASSERT_EQ(LqFileSaveAt("short.tab", pattern.data(), 1000), 1000);
    mark = log_mark();
    render_ghost = nullptr;
    EXPECT_EQ(LqGhostTableLoad(pal, 50, "short.tab"), -1);
    EXPECT_NE(log_since(mark).find(
                  "Warning: Vuvoz: LqGhostTableLoad: short.tab: Loaded colour ghosting table has unexpected size (1000)"),
        std::string::npos);
    EXPECT_EQ(render_ghost, pixmap.ghost_table);
    EXPECT_EQ(pixmap.ghost_table[1], pattern[1]);
    EXPECT_EQ(pixmap.ghost_table[1 * 256 + 0], pattern[1]); // mirrored

    // A file longer than the table is not loaded: nothing past the fade table
    // is overwritten.
    memset(pixmap.ghost_table, 0x5A, LQ_GHOST_TABLE_SIZE);
    write_bytes("long.dat", LQ_FADE_TABLE_SIZE + 5000, 3);
    mark = log_mark();
    EXPECT_EQ(LqFadeTableLoad(pal, "long.dat"), -1);
    EXPECT_NE(log_since(mark).find("Loaded fade table has unexpected size (21384)"), std::string::npos);
    for (int i = 0; i < 6000; i++)
        ASSERT_EQ(pixmap.ghost_table[i], 0x5A);

    write_bytes("long.dat", LQ_PIXMAP_SIZE + 10, 3);
    mark = log_mark();
    EXPECT_EQ(LqColourTablesLoad(pal, "long.dat"), -1);
    EXPECT_NE(log_since(mark).find("Loaded colour tables have unexpected size (84234)"), std::string::npos);
}

// A packed table file that is longer on disk than the table is loaded and
// unpacked when its packed data fits the table, and fails (logged) when it
// does not; it is never taken as loaded while the table keeps old bytes.
TEST(PaletteTables, PackedTableFileLongerThanTheTable)
{
    u8 pal[768];
    grey_palette(pal);
    std::vector<u8> table(LQ_GHOST_TABLE_SIZE);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = (u8)((i / 256) ^ (i % 7));
    // Packed data followed by trailing bytes that take the file past 64 KiB.
    std::vector<u8> packed = rnc_test::rnc_pack(table);
    ASSERT_LT(packed.size(), (size_t)LQ_GHOST_TABLE_SIZE);
    packed.resize(LQ_GHOST_TABLE_SIZE + 100, 0xEE);
    ASSERT_EQ(LqFileSaveAt("packed.tab", packed.data(), (s32)packed.size()), (s32)packed.size());
    memset(pixmap.ghost_table, 0, LQ_GHOST_TABLE_SIZE);
    EXPECT_EQ(LqGhostTableLoad(pal, 0, "packed.tab"), 1);
    EXPECT_EQ(memcmp(pixmap.ghost_table, table.data(), LQ_GHOST_TABLE_SIZE), 0);
    memset(pixmap.ghost_table, 0, LQ_GHOST_TABLE_SIZE);
    EXPECT_EQ(LqGhostTableGenerate(pal, 50, "packed.tab"), 1);
    EXPECT_EQ(memcmp(pixmap.ghost_table, table.data(), LQ_GHOST_TABLE_SIZE), 0);
    EXPECT_EQ(file_bytes("packed.tab"), packed); // taken as it is, not re-saved

    // Packed data longer than the table cannot be unpacked into it.
    u32 seed = 12345;
    for (u8 &b : table) {
        seed = seed * 1103515245u + 12345u;
        b = (u8)(seed >> 16);
    }
    rnc_test::PackOptions literal_only;
    literal_only.use_matches = false;
    std::vector<u8> big = rnc_test::rnc_pack(table, literal_only);
    ASSERT_GT(big.size(), (size_t)LQ_GHOST_TABLE_SIZE);
    ASSERT_EQ(LqFileSaveAt("big.tab", big.data(), (s32)big.size()), (s32)big.size());
    size_t mark = log_mark();
    EXPECT_EQ(LqGhostTableLoad(pal, 0, "big.tab"), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqGhostTableLoad: big.tab: Colour ghosting table loading failed"),
        std::string::npos);
    // Generating over it replaces the file with a generated table.
    EXPECT_EQ(LqGhostTableGenerate(pal, 50, "big.tab"), 1);
    EXPECT_EQ(pixmap.ghost_table[0 * 256 + 255], 124);
    EXPECT_EQ(file_bytes("big.tab").size(), (size_t)LQ_GHOST_TABLE_SIZE);
}

// With a screen under the dummy video driver.
class PaletteScreen : public ::testing::Test {
protected:
    static u8 wscreen[320 * 200];
    void SetUp() override
    {
        lqDisplay.WScreen = wscreen;
        u8 pal[768];
        grey_palette(pal);
        // A windowed mode: the dummy display offers no 320 x 200 full screen.
        u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
        ASSERT_NE(mode, 0);
        ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal), 1);
    }
    void TearDown() override
    {
        LqScreenReset();
    }
};
u8 PaletteScreen::wscreen[320 * 200];

TEST_F(PaletteScreen, SetMasksToSixBitsAndReachesSdl)
{
    u8 pal[768];
    distinct_palette(pal);
    set_entry(pal, 5, 64, 65, 127); // bits above the sixth
    ASSERT_EQ(LqPaletteSet(pal), 1);
    EXPECT_EQ(lqPalette[15], 0);
    EXPECT_EQ(lqPalette[16], 1);
    EXPECT_EQ(lqPalette[17], 63);
    EXPECT_EQ(lqPaletteColors[5].b, 252);
    EXPECT_EQ(lqDisplay.Palette, lqPalette);
    u8 got[768];
    ASSERT_EQ(LqPaletteGet(got), 1);
    EXPECT_EQ(memcmp(got, lqPalette, 768), 0);
    const SDL_Palette *sp = lqDrawSurface->format->palette;
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->colors[100].r, (pal[300] & 63) * 4);
    EXPECT_EQ(sp->colors[100].g, pal[301] * 4);
    EXPECT_EQ(sp->colors[5].b, 252);
    EXPECT_EQ(LqPaletteSet(nullptr), -1);
}

TEST_F(PaletteScreen, StepFadeCountsAndRestarts)
{
    u8 white[768];
    LqPaletteDataFillWhite(white);
    ASSERT_EQ(LqPaletteSet(white), 1);
    LqPaletteStopOpenFade();
    // Red component of colour 0 after each call: the first call shows the
    // start, the fifth the target, the sixth starts again from there.
    std::vector<s32> steps, reds;
    for (int i = 0; i < 6; i++) {
        steps.push_back(LqPaletteFade(nullptr, 4, 0));
        reds.push_back(lqPalette[0]);
    }
    EXPECT_EQ(steps, (std::vector<s32>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(reds, (std::vector<s32>{63, 48, 32, 16, 0, 0}));
    LqPaletteStopOpenFade();
}

TEST_F(PaletteScreen, BlockingFadeReachesTargetInTime)
{
    u8 white[768], target[768];
    LqPaletteDataFillWhite(white);
    ASSERT_EQ(LqPaletteSet(white), 1);
    s64 start = LqTimerClock();
    EXPECT_EQ(LqPaletteFade(nullptr, 16, 1), 17);
    s64 took = LqTimerClock() - start;
    EXPECT_GE(took, 16 * 5 - 2);
    EXPECT_LT(took, 2000);
    for (int i = 0; i < 768; i++)
        ASSERT_EQ(lqPalette[i], 0);
    EXPECT_EQ(fade_started, 0);
    distinct_palette(target);
    EXPECT_EQ(LqPaletteFade(target, 0, 1), 2); // 0 steps counts as 1
    EXPECT_EQ(memcmp(lqPalette, target, 768), 0);
}

TEST_F(PaletteScreen, SwatchDrawsAllColours)
{
    memset(wscreen, 0, sizeof(wscreen));
    lqDisplay.DrawFlags = 0x10;
    lqDisplay.DrawColour = 99;
    ASSERT_EQ(LqPaletteDraw(10, 20, 3, 2, 0), 1);
    EXPECT_EQ(lqDisplay.DrawFlags, 0x10);
    EXPECT_EQ(lqDisplay.DrawColour, 99);
    lqDisplay.DrawFlags = 0;
    ASSERT_EQ(LqPaletteDraw(10, 20, 3, 2, 0), 1);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 48; x++)
            ASSERT_EQ(wscreen[(20 + y) * 320 + 10 + x], (y / 2) * 16 + x / 3) << x << "," << y;
    EXPECT_EQ(wscreen[19 * 320 + 10], 0);
    EXPECT_EQ(wscreen[20 * 320 + 58], 0);

    // Labels: the index in the complement colour over each box, in the
    // current sprite font (here every character a 2 x 3 block).
    static const u8 block[] = {2, 1, 1, 0, 2, 1, 1, 0, 2, 1, 1, 0};
    std::vector<TqSprite> glyphs(224, TqSprite{block, 2, 3});
    TqSpriteSet font{};
    font.Sprites = glyphs.data();
    font.SpritesMax = font.Count = 224;
    font.SetUp = 1;
    lqFontPtr = &font;
    LqTextSetWindow(0, 0, 320, 200);
    ASSERT_EQ(LqPaletteDraw(0, 0, 19, 12, 1), 1);
    lqFontPtr = nullptr;
    int label_px = 0, box_px = 0;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 19; x++) {
            u8 p = wscreen[y * 320 + 19 * 3 + x]; // box 3
            label_px += (p == 252);
            box_px += (p == 3);
        }
    }
    EXPECT_GT(label_px, 0);
    EXPECT_GT(box_px, label_px);
    EXPECT_EQ(lqDisplay.DrawFlags, 0);
}

TEST(PaletteNoScreen, SetAndGetNeedAScreen)
{
    u8 pal[768] = {};
    EXPECT_EQ(LqPaletteSet(pal), -1);
    EXPECT_EQ(LqPaletteGet(pal), -1);
}

} // namespace

::testing::Environment *const palette_env = add_temp_dir_log_env("palette");
