// The fixture writers and the sample installation: every file is read back
// and checked against the invariants of its format.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fx_anim.h"
#include "fx_conf.h"
#include "fx_font.h"
#include "fx_guitext.h"
#include "fx_hud.h"
#include "fx_images.h"
#include "fx_install.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "fx_tables.h"
#include "fx_primveh.h"
#include "fx_texture.h"
#include "fx_textarchive.h"
#include "fx_worldmap.h"
#include "kv_process.h"
#include "lqini.h"
#include "people.h"

namespace {

namespace fs = std::filesystem;

// A sprite decoded independently of the coder: Height rows of Width pixels,
// -1 for transparent.
struct Decoded {
    int Width = 0, Height = 0;
    std::vector<int> Pixels;
};

// Decodes the rows of one sprite starting at offset; nullopt when the data
// runs past the end of the buffer or a row covers more than the width.
std::optional<Decoded> decode_sprite(const FxBytes &dat, size_t offset, int width, int height)
{
    Decoded d;
    d.Width = width;
    d.Height = height;
    d.Pixels.assign(size_t(width * height), -1);
    size_t p = offset;
    for (int y = 0; y < height; y++) {
        int x = 0;
        for (;;) {
            if (p >= dat.size())
                return std::nullopt;
            s8 c = s8(dat[p++]);
            if (c == 0)
                break;
            if (c < 0) {
                x += -c;
            } else {
                if (p + size_t(c) > dat.size() || x + c > width)
                    return std::nullopt;
                for (int i = 0; i < c; i++)
                    d.Pixels[size_t(y * width + x++)] = dat[p++];
            }
            if (x > width)
                return std::nullopt;
        }
    }
    return d;
}

struct SpriteHeader {
    u32 Offset;
    int Width, Height;
};

std::vector<SpriteHeader> read_tab(const FxBytes &tab)
{
    std::vector<SpriteHeader> out;
    for (size_t i = 0; i + FX_SPRITE_REC_SIZE <= tab.size(); i += FX_SPRITE_REC_SIZE)
        out.push_back({fx_get_u32(&tab[i]), tab[i + 4], tab[i + 5]});
    return out;
}

std::vector<int> image_pixels(const FxImage &img)
{
    return std::vector<int>(img.Pixels.begin(), img.Pixels.end());
}

// A fresh directory under the system's temporary directory, removed at the end.
struct TempDir {
    fs::path Path;
    explicit TempDir(const char *tag)
    {
        Path = fs::temp_directory_path() / ("kv_fixtures_" + std::string(tag) + "_" + std::to_string(getpid()));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TempDir() { fs::remove_all(Path); }
};

// A colour's hue in degrees (red 0, yellow 60, blue 240), -1 for a grey.
double hue(const FxColour &c)
{
    const int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    if (mx == mn)
        return -1.0;
    double h = c.r == mx ? double(c.g - c.b) / (mx - mn)
               : c.g == mx ? 2.0 + double(c.b - c.r) / (mx - mn) : 4.0 + double(c.r - c.g) / (mx - mn);
    return h < 0 ? h * 60 + 360 : h * 60;
}

class SampleInstallation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (FxInstallFile &f : fx_sample_installation_files())
            files_[f.Path] = std::move(f.Bytes);
    }
    static const FxBytes &file(const std::string &path)
    {
        static const FxBytes none;
        auto it = files_.find(path);
        EXPECT_NE(it, files_.end()) << "missing " << path;
        return it == files_.end() ? none : it->second;
    }
    static std::map<std::string, FxBytes> files_;
};
std::map<std::string, FxBytes> SampleInstallation::files_;

} // namespace

TEST(FixtureSprite, RowCodingMatchesTheFormatsExample)
{
    // Pixels 10 and 11, one transparent pixel, pixel 12, two transparent pixels.
    FxImage img = fx_image_new(6, 1);
    fx_image_set(img, 0, 0, 10);
    fx_image_set(img, 1, 0, 11);
    fx_image_set(img, 3, 0, 12);
    FxBytes out;
    fx_sprite_encode(out, img);
    EXPECT_EQ(out, (FxBytes{2, 10, 11, 0xFF, 1, 12, 0}));
}

TEST(FixtureSprite, CodedImagesDecodeToThemselves)
{
    struct Case {
        const char *Name;
        FxImage Image;
    };
    std::vector<Case> cases;
    cases.push_back({"empty sprite", FxImage{}});
    cases.push_back({"all transparent", fx_image_new(9, 3)});
    cases.push_back({"opaque black (index 0)", fx_image_new(4, 2, 0)});
    cases.push_back({"opaque row longer than one literal run", fx_image_new(255, 2, 7)});
    FxImage gap = fx_image_new(255, 1);
    fx_image_set(gap, 0, 0, 5);
    fx_image_set(gap, 254, 0, 6); // a skip of 253 needs two skip runs
    cases.push_back({"skip longer than one skip run", gap});
    FxImage lead = fx_image_new(8, 2);
    fx_image_set(lead, 7, 0, 1);
    fx_image_set(lead, 3, 1, 2);
    cases.push_back({"leading transparent pixels", lead});
    for (const FxImage &img : fx_multicolour_images())
        cases.push_back({"multicolour sprite", img});
    cases.push_back({"panel at detail 3", fx_panel_images(4)[FX_HUD_SPR_MEDIKIT_EXTRA]});

    for (const Case &c : cases) {
        FxBytes dat;
        fx_sprite_encode(dat, c.Image);
        auto d = decode_sprite(dat, 0, c.Image.Width, c.Image.Height);
        ASSERT_TRUE(d.has_value()) << c.Name;
        EXPECT_EQ(d->Pixels, image_pixels(c.Image)) << c.Name;
        // Each row ends exactly where the data of the next one starts.
        size_t rows_end = 0, rows = 0;
        for (; rows_end < dat.size() && rows < size_t(c.Image.Height); rows_end++) {
            s8 b = s8(dat[rows_end]);
            if (b == 0)
                rows++;
            else if (b > 0)
                rows_end += size_t(b);
        }
        EXPECT_EQ(rows_end, dat.size()) << c.Name;
    }
}

TEST(FixtureSprite, SetHeadersPointAtEachSpritesRows)
{
    std::vector<FxImage> images = {fx_image_new(3, 2, 9), FxImage{}, fx_image_new(5, 4, 1)};
    fx_image_set(images[2], 2, 2, FX_TRANSPARENT);
    FxSpriteSet set = fx_sprite_set_build(images);
    ASSERT_EQ(set.Tab.size(), images.size() * FX_SPRITE_REC_SIZE);
    std::vector<SpriteHeader> hdr = read_tab(set.Tab);
    for (size_t i = 0; i < images.size(); i++) {
        EXPECT_EQ(hdr[i].Width, images[i].Width);
        EXPECT_EQ(hdr[i].Height, images[i].Height);
        auto d = decode_sprite(set.Dat, hdr[i].Offset, hdr[i].Width, hdr[i].Height);
        ASSERT_TRUE(d.has_value()) << i;
        EXPECT_EQ(d->Pixels, image_pixels(images[i])) << i;
    }
}

TEST(FixtureFiles, AWriteThatDoesNotReachTheDiskFails)
{
    TempDir tmp("write");
    const FxBytes small(16, 7);
    ASSERT_EQ(fx_write_file(tmp.Path, "a/b/c.dat", small), 1);
    EXPECT_EQ(fx_read_file(tmp.Path / "a/b/c.dat"), small);
    // A file where the parent directory should be.
    EXPECT_EQ(fx_write_file(tmp.Path, "a/b/c.dat/d.dat", small), -1);
    // A device that takes the open but refuses every byte: the few bytes stay
    // in the stream's buffer until the close, which must be checked.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(fx_write_file("/dev", "full", small), -1);
    }
}

TEST_F(SampleInstallation, WritesEveryFileAndAgainTheSame)
{
    TempDir tmp("install");
    int count = fx_write_sample_installation(tmp.Path);
    ASSERT_GT(count, 0);
    EXPECT_EQ(size_t(count), files_.size());
    // A second run over the first one gives the same files.
    ASSERT_EQ(fx_write_sample_installation(tmp.Path), count);
    uintmax_t total = 0;
    size_t found = 0;
    for (const auto &entry : fs::recursive_directory_iterator(tmp.Path)) {
        if (!entry.is_regular_file())
            continue;
        std::string rel = fs::relative(entry.path(), tmp.Path).generic_string();
        std::string lower = rel;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_EQ(rel, lower) << "file names are lower case";
        ASSERT_TRUE(files_.count(rel)) << rel;
        EXPECT_EQ(fx_read_file(entry.path()), files_[rel]) << rel;
        total += entry.file_size();
        found++;
    }
    EXPECT_EQ(found, files_.size());
    // The projector backgrounds of details 0 and 1 take 0.9 MB of it, the
    // sound bank's 320 tones 1.1 MB.
    EXPECT_LT(total, 8u * 1024 * 1024);
}

TEST_F(SampleInstallation, PalettesAreSixBitAndHoldTheNamedColours)
{
    for (const char *name : {"qdata/pal.pal", "qdata/pal0.dat", "qdata/pal3.dat"}) {
        const FxBytes &pal = file(name);
        ASSERT_EQ(pal.size(), size_t(FX_PALETTE_BYTES)) << name;
        EXPECT_TRUE(std::all_of(pal.begin(), pal.end(), [](u8 v) { return v <= 63; })) << name;
    }
    EXPECT_EQ(file("qdata/pal0.dat"), file("qdata/pal.pal"));
    EXPECT_NE(file("qdata/pal3.dat"), file("qdata/pal.pal"));

    const FxBytes &pal = file("qdata/pal.pal");
    auto has_colour = [&](int r, int g, int b) {
        for (size_t i = 0; i < 256; i++)
            if (pal[3 * i] == r && pal[3 * i + 1] == g && pal[3 * i + 2] == b)
                return true;
        return false;
    };
    // Start-up's brown and greys, the failure screen's white, grey, dark grey
    // and dark blue, black.
    const int named[][3] = {{42, 37, 30}, {32, 32, 32}, {16, 16, 16}, {63, 63, 63}, {0, 0, 16}, {0, 0, 0}};
    for (const auto &c : named)
        EXPECT_TRUE(has_colour(c[0], c[1], c[2])) << c[0] << "," << c[1] << "," << c[2];
    // The interface's primary colours are there exactly too.
    for (const auto &c : std::vector<std::array<int, 3>>{{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}, {0, 63, 63}, {63, 0, 63}})
        EXPECT_TRUE(has_colour(c[0], c[1], c[2]));
}

TEST_F(SampleInstallation, NearestColourPrefersExactThenClosest)
{
    FxPalette pal = fx_make_sample_palette();
    EXPECT_EQ(fx_palette_nearest(pal, 42, 37, 30), FX_PAL_BROWN);
    EXPECT_EQ(fx_palette_nearest(pal, 32, 32, 32), FX_PAL_GREY_FIRST + 32);
    // (63,63,63) is both the cube's corner and entry 255: the first wins.
    EXPECT_EQ(fx_palette_nearest(pal, 63, 63, 63), fx_cube_index(4, 4, 4));
    // Not present: a grey near (20,20,21).
    EXPECT_EQ(fx_palette_nearest(pal, 20, 20, 21), FX_PAL_GREY_FIRST + 20);
}

TEST_F(SampleInstallation, ColourTablesFollowThePalette)
{
    const FxBytes &tables = file("data/tables.dat");
    ASSERT_EQ(tables.size(), size_t(FX_TABLES_BYTES));
    FxPalette pal = fx_make_sample_palette();
    for (int c = 0; c < 256; c++) {
        // Level 0 is black but for the colours fading leaves alone; level 32
        // shows each colour as it is (or its first equal).
        u8 dark = tables[size_t(c)];
        u8 same = tables[size_t(32 * 256 + c)];
        if (fx_fade_unaffected(c)) {
            EXPECT_EQ(dark, c);
        } else {
            EXPECT_EQ(pal[dark].r + pal[dark].g + pal[dark].b, 0) << c;
        }
        EXPECT_EQ(pal[same].r, pal[size_t(c)].r) << c;
        EXPECT_EQ(pal[same].g, pal[size_t(c)].g) << c;
        EXPECT_EQ(pal[same].b, pal[size_t(c)].b) << c;
        // A colour blended with itself is itself.
        u8 ghost_self = tables[size_t(FX_FADE_BYTES + c * 256 + c)];
        EXPECT_EQ(pal[ghost_self].r, pal[size_t(c)].r) << c;
    }
    // The ghost table file is the ghost part of the colour tables.
    const FxBytes &ghost = file("data/korghost.tab");
    ASSERT_EQ(ghost.size(), size_t(FX_GHOST_BYTES));
    EXPECT_TRUE(std::equal(ghost.begin(), ghost.end(), tables.begin() + FX_FADE_BYTES));
    // The fade file holds the same levels in rows of 320 bytes.
    const FxBytes &fade_file = file("data/fade.dat");
    ASSERT_EQ(fade_file.size(), size_t(FX_FADE_FILE_BYTES));
    for (int level = 0; level < 64; level++)
        EXPECT_TRUE(std::equal(tables.begin() + level * 256, tables.begin() + (level + 1) * 256,
                               fade_file.begin() + level * FX_FADE_FILE_ROW)) << level;
    // Half of black and white is the middle grey.
    u8 mid = tables[size_t(FX_FADE_BYTES + FX_PAL_GREY_FIRST * 256 + FX_PAL_WHITE)];
    EXPECT_EQ(pal[mid].r, 31);
    EXPECT_EQ(pal[mid].g, 31);
}

// The HUD's text colour tints the ticker's band and the scanner's ground:
// each pixel under them becomes that colour at a fade level taken from the
// pixel's brightness. Its fade row must keep one hue from level to level,
// growing no darker as the level rises, or the view shows through as
// patches of unrelated colours.
TEST_F(SampleInstallation, HudTextColourFadesInOneHue)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes &tables = file("data/tables.dat");
    ASSERT_EQ(tables.size(), size_t(FX_TABLES_BYTES));
    int panels = 0;
    for (const auto &[name, bytes] : files_) {
        if (name.rfind("conf/panel", 0) != 0)
            continue;
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("\nText = ");
        ASSERT_NE(at, std::string::npos) << name;
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "\nText = %d %d %d", &r, &g, &b), 3) << name;
        panels++;
        const u8 c = fx_palette_nearest(pal, r >> 2, g >> 2, b >> 2);
        const double own = hue(pal[c]);
        ASSERT_GE(own, 0.0) << name << ": the text colour is a grey";
        int last = 0;
        for (int level = 0; level < 64; level++) {
            const FxColour &e = pal[tables[size_t(level * 256 + c)]];
            const double h = hue(e);
            if (h >= 0) {
                EXPECT_NEAR(h, own, 10.0) << name << ": level " << level << " of colour " << int(c) << " is ("
                                          << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ")";
            }
            EXPECT_GE(e.r + e.g + e.b, last) << name << ": level " << level << " is darker than the one below";
            last = e.r + e.g + e.b;
        }
    }
    EXPECT_GT(panels, 0);
}

TEST_F(SampleInstallation, TexturePagesAreWholePagesThatShowWhatTheyHold)
{
    const FxPalette pal = fx_make_sample_palette();
    std::vector<FxBytes> pages;
    for (int n = 0; n < FX_TEXTURE_PAGES; n++) {
        char name[32];
        std::snprintf(name, sizeof(name), "data/tex%02d.dat", n);
        const FxBytes &page = file(name);
        ASSERT_EQ(page.size(), size_t(FX_TEXTURE_BYTES)) << name;
        pages.push_back(page);
    }
    for (size_t i = 0; i < pages.size(); i++)
        for (size_t j = i + 1; j < pages.size(); j++)
            EXPECT_NE(pages[i], pages[j]) << i << " " << j;
    EXPECT_FALSE(files_.count("data/tex06.dat")) << "the page count ends at the first missing page";

    auto texel = [&](int n, int u, int v) { return pal[pages[(size_t)n][(size_t)(v * FX_TEXTURE_SIDE + u)]]; };
    // Share of a cell's texels that pass a colour test.
    auto share = [&](int n, int col, int row, auto test) {
        int k = 0;
        for (int v = 0; v < FX_TEXTURE_SQUARE; v++)
            for (int u = 0; u < FX_TEXTURE_SQUARE; u++)
                k += test(texel(n, col * FX_TEXTURE_SQUARE + u, row * FX_TEXTURE_SQUARE + v)) ? 1 : 0;
        return k * 100 / (FX_TEXTURE_SQUARE * FX_TEXTURE_SQUARE);
    };
    // Every cell of the ground, wall and vehicle pages shows its orientation:
    // it differs from itself turned a quarter, a half, and mirrored.
    for (int n = 0; n < 4; n++)
        for (int row = 0; row < FX_TEXTURE_CELLS_PER_ROW; row++)
            for (int col = 0; col < FX_TEXTURE_CELLS_PER_ROW; col++) {
                const int x0 = col * FX_TEXTURE_SQUARE, y0 = row * FX_TEXTURE_SQUARE, m = FX_TEXTURE_SQUARE - 1;
                auto at = [&](int u, int v) { return pages[(size_t)n][(size_t)((y0 + v) * FX_TEXTURE_SIDE + x0 + u)]; };
                bool turned = false, half = false, mirror_u = false, mirror_v = false;
                for (int v = 0; v <= m; v++)
                    for (int u = 0; u <= m; u++) {
                        turned |= at(u, v) != at(m - v, u);
                        half |= at(u, v) != at(m - u, m - v);
                        mirror_u |= at(u, v) != at(m - u, v);
                        mirror_v |= at(u, v) != at(u, m - v);
                    }
                EXPECT_TRUE(turned && half && mirror_u && mirror_v) << "page " << n << " cell " << col << "," << row;
            }
    // Page 0: dark grey asphalt, green grass, blue water where the walk
    // classes put water.
    auto is_grey = [](FxColour c) { return c.r == c.g && c.g == c.b; };
    auto green = [](FxColour c) { return c.g > c.r + 8 && c.g > c.b + 8; };
    auto blue = [](FxColour c) { return c.b > c.r + 8 && c.b > c.g + 4; };
    for (int col = 0; col < FX_TEXTURE_CELLS_PER_ROW; col++) {
        EXPECT_GE(share(0, col, 0, [&](FxColour c) { return is_grey(c) && c.r < 24; }), 45) << "asphalt " << col;
        EXPECT_GE(share(0, col, FX_FLOOR_GRASS_ROW, green), 90) << "grass " << col;
    }
    for (int cell = FX_WATER_CELL_FIRST; cell <= FX_WATER_CELL_LAST; cell++)
        EXPECT_GE(share(0, cell % FX_TEXTURE_CELLS_PER_ROW, cell / FX_TEXTURE_CELLS_PER_ROW, blue), 90) << cell;
    EXPECT_EQ(share(0, 0, FX_FLOOR_LAST_ROW, blue), 0) << "gravel beside the water";
    // Page 4: the glare blob is brightest in its middle and leaves what lies
    // under its rim as it is (fade row 32); the damaged ground holds none of
    // the sky's blue.
    const FxColour mid = texel(FX_REFLECTION_PAGE, (FX_GLARE_U0 + FX_GLARE_U1 + 1) / 2, (FX_GLARE_V0 + FX_GLARE_V1 + 1) / 2);
    const FxColour rim = texel(FX_REFLECTION_PAGE, FX_GLARE_U0, FX_GLARE_V0);
    EXPECT_GE(mid.r, 55);
    EXPECT_LT(rim.r + 25, mid.r);
    EXPECT_EQ(rim.r, 32);
    int earth = 0, all = 0;
    for (int v = FX_DAMAGE_V0; v <= FX_DAMAGE_V1; v++)
        for (int u = FX_DAMAGE_U0; u <= FX_DAMAGE_U1; u++, all++) {
            const FxColour c = texel(FX_REFLECTION_PAGE, u, v);
            earth += (c.r >= c.b) ? 1 : 0;
        }
    EXPECT_EQ(earth, all);
    // The last page is blank.
    const FxBytes &last = pages.back();
    EXPECT_EQ(std::count(last.begin(), last.end(), last[0]), FX_TEXTURE_BYTES);
}

TEST_F(SampleInstallation, EverySpriteSetDecodes)
{
    size_t sets = 0;
    for (const auto &[path, tab] : files_) {
        // A sprite set is a ".tab" with a ".dat" beside it ("korghost.tab" is a
        // colour table).
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tab") != 0
            || !files_.count(path.substr(0, path.size() - 4) + ".dat"))
            continue;
        sets++;
        const FxBytes &dat = file(path.substr(0, path.size() - 4) + ".dat");
        ASSERT_EQ(tab.size() % FX_SPRITE_REC_SIZE, 0u) << path;
        ASSERT_FALSE(dat.empty()) << path;
        for (const SpriteHeader &h : read_tab(tab)) {
            ASSERT_LE(h.Offset, dat.size()) << path;
            auto d = decode_sprite(dat, h.Offset, h.Width, h.Height);
            EXPECT_TRUE(d.has_value()) << path << " sprite at " << h.Offset;
        }
    }
    // Fonts 11, pointers 5, HUD sets 30, multicolour 6, menu sets 3.
    EXPECT_EQ(sets, 55u);
}

TEST_F(SampleInstallation, LaterDetailsFitTheAreasThatStartUpLoads)
{
    // Start-up loads the largest detail of these sets; the screen's detail is
    // loaded later into the same areas.
    const std::pair<const char *, std::vector<const char *>> groups[] = {
        {"data/fontc0-7", {"data/fontc0-0", "data/fontc0-1", "data/fontc0-2"}},
        {"data/pointr0-3", {"data/pointr0-0", "data/pointr0-1", "data/pointr0-2", "data/pointr0-4"}},
        {"data/pop2-3", {"data/pop1-0", "data/pop1-1", "data/pop1-2", "data/pop1-3", "data/pop0-4", "data/pop1-4",
            "data/pop2-4", "data/panel0-0", "data/panel1-2", "data/panel2-4"}},
        {"data/mspr-0", {"data/mspr-1", "data/mspr-2", "data/mspr-3", "data/mspr-4", "data/mspr-5"}},
    };
    for (const auto &[big, smaller] : groups)
        for (const char *stem : smaller)
            for (const char *ext : {".tab", ".dat"}) {
                EXPECT_LE(file(std::string(stem) + ext).size(), file(std::string(big) + ext).size()) << stem << ext;
                EXPECT_FALSE(file(std::string(stem) + ext).empty());
            }
    EXPECT_GE(file("data/pop2-3.tab").size() / FX_SPRITE_REC_SIZE, size_t(FX_PANEL_COUNT));
}

TEST_F(SampleInstallation, FontHasTheDesignedGlyphForEveryPrintableCode)
{
    const FxBytes &tab = file("data/fontc0-0.tab");
    const FxBytes &dat = file("data/fontc0-0.dat");
    std::vector<SpriteHeader> hdr = read_tab(tab);
    ASSERT_EQ(hdr.size(), size_t(FX_FONT_ENTRIES));
    const int line_height = hdr[size_t('W' - FX_FONT_FIRST_CODE)].Height;
    EXPECT_GT(line_height, FX_GLYPH_ROWS - 1);
    EXPECT_GT(hdr[size_t(' ' - FX_FONT_FIRST_CODE)].Width, 0);
    for (int code = 33; code <= 126; code++) {
        const SpriteHeader &h = hdr[size_t(code - FX_FONT_FIRST_CODE)];
        auto d = decode_sprite(dat, h.Offset, h.Width, h.Height);
        ASSERT_TRUE(d.has_value()) << code;
        const auto *rows = fx_glyph_rows(code);
        ASSERT_NE(rows, nullptr);
        for (int y = 0; y < FX_GLYPH_ROWS; y++)
            for (int x = 0; x < FX_GLYPH_COLS; x++) {
                bool ink = ((*rows)[size_t(y)] & (0x10 >> x)) != 0;
                EXPECT_EQ(d->Pixels[size_t(y * h.Width + x)], ink ? FX_PAL_WHITE : -1)
                    << "code " << code << " at " << x << "," << y;
            }
        EXPECT_TRUE(std::count(d->Pixels.begin(), d->Pixels.end(), FX_PAL_WHITE) > 0) << code;
    }
    // Glyphs are distinct: no two printable codes share a design.
    for (int a = 33; a <= 126; a++)
        for (int b = a + 1; b <= 126; b++)
            EXPECT_NE(*fx_glyph_rows(a), *fx_glyph_rows(b)) << char(a) << " " << char(b);

    // The detail-7 font is the same design, eight times larger.
    std::vector<SpriteHeader> big = read_tab(file("data/fontc0-7.tab"));
    ASSERT_EQ(big.size(), hdr.size());
    for (size_t i = 0; i < big.size(); i++) {
        EXPECT_EQ(big[i].Width, hdr[i].Width * 8);
        EXPECT_EQ(big[i].Height, hdr[i].Height * 8);
    }
}

TEST_F(SampleInstallation, PointersFitTheirHotSpots)
{
    std::vector<SpriteHeader> hdr = read_tab(file("data/pointr0-3.tab"));
    ASSERT_GE(hdr.size(), 10u); // the mission pointer set's minimum
    ASSERT_EQ(hdr.size(), size_t(FX_POINTER_COUNT));
    for (size_t i = 0; i < hdr.size(); i++) {
        EXPECT_GT(hdr[i].Width, 0);
        EXPECT_LE(hdr[i].Width, 64);
        EXPECT_LE(hdr[i].Height, 64);
        // The hot spot lies inside the sprite.
        EXPECT_LT(-fx_pointer_hotspots[i][0], hdr[i].Width) << i;
        EXPECT_LT(-fx_pointer_hotspots[i][1], hdr[i].Height) << i;
        auto d = decode_sprite(file("data/pointr0-3.dat"), hdr[i].Offset, hdr[i].Width, hdr[i].Height);
        ASSERT_TRUE(d.has_value());
        // The pixel under the hot spot is drawn: the tip of the arrow, the
        // centre of the crosshair.
        int hx = -fx_pointer_hotspots[i][0], hy = -fx_pointer_hotspots[i][1];
        EXPECT_NE(d->Pixels[size_t(hy * hdr[i].Width + hx)], -1) << i;
    }
    EXPECT_EQ(file("data/pointr0-0.dat"), file("data/pointr0-3.dat"));
}

// The pointer's image is copied to the screen with colour 255 as its
// see-through colour: the mission pointers and the menu's turning pointer
// use another, and the arrows among them are light inside a dark outline
// that keeps them seen on the black menu page and on the light floor, with
// the tip (their hot spot) at the sprite's corner.
TEST_F(SampleInstallation, PointersAreLightInsideADarkOutline)
{
    const FxBytes &pal = file("qdata/pal.pal");
    ASSERT_EQ(pal.size(), size_t(FX_PALETTE_BYTES));
    auto light = [&](int c) { return pal[3 * c] + pal[3 * c + 1] + pal[3 * c + 2] >= 3 * 48; };
    auto dark = [&](int c) { return pal[3 * c] + pal[3 * c + 1] + pal[3 * c + 2] <= 3 * 16; };
    struct PointerSet {
        const char *Stem;
        size_t First, Last; // the entries shown as the pointer
    };
    for (const PointerSet &set : {PointerSet{"data/pointr0-3", 0, FX_POINTER_COUNT - 1}, PointerSet{"data/mouse0-1", 1, 8}}) {
        const std::vector<SpriteHeader> hdr = read_tab(file(std::string(set.Stem) + ".tab"));
        ASSERT_GT(hdr.size(), set.Last) << set.Stem;
        for (size_t i = set.First; i <= set.Last; i++) {
            SCOPED_TRACE(std::string(set.Stem) + " entry " + std::to_string(i));
            auto d = decode_sprite(file(std::string(set.Stem) + ".dat"), hdr[i].Offset, hdr[i].Width, hdr[i].Height);
            ASSERT_TRUE(d.has_value());
            auto at = [&](int x, int y) {
                return (x < 0 || y < 0 || x >= d->Width || y >= d->Height) ? -1 : d->Pixels[size_t(y * d->Width + x)];
            };
            // Pixels in the see-through colour, light ones, and light ones
            // beside the outside (no outline there).
            int keyed = 0, lights = 0, bare = 0;
            for (int y = 0; y < d->Height; y++)
                for (int x = 0; x < d->Width; x++) {
                    const int c = at(x, y);
                    keyed += c == 255;
                    if (c < 0 || !light(c))
                        continue;
                    lights++;
                    bare += at(x + 1, y) < 0 || at(x - 1, y) < 0 || at(x, y + 1) < 0 || at(x, y - 1) < 0;
                }
            EXPECT_EQ(keyed, 0);
            const bool arrow = set.First == 1 || (fx_pointer_hotspots[i][0] == 0 && fx_pointer_hotspots[i][1] == 0);
            if (!arrow)
                continue;
            EXPECT_GE(lights, 10);
            EXPECT_EQ(bare, 0);
            EXPECT_TRUE(at(0, 0) >= 0 && dark(at(0, 0))) << "the tip";
        }
    }
}

TEST_F(SampleInstallation, AnimationTablesReferToRecordsThatExist)
{
    const FxBytes &nstart = file("data/nsta-0.ani");
    const FxBytes &frames = file("data/nfra-0.ani");
    const FxBytes &elems = file("data/mele-0.ani");
    const FxBytes &mtab = file("data/mspr-0.tab");
    ASSERT_EQ(nstart.size(), size_t(2 * FX_NSTART_COUNT));
    ASSERT_EQ(frames.size() % FX_FRAME_REC_SIZE, 0u);
    ASSERT_EQ(elems.size() % FX_ELEMENT_REC_SIZE, 0u);
    const size_t nframes = frames.size() / FX_FRAME_REC_SIZE, nelems = elems.size() / FX_ELEMENT_REC_SIZE;
    ASSERT_GT(nframes, 1u);
    std::vector<SpriteHeader> sprites = read_tab(mtab);

    for (size_t f = 0; f < nframes; f++) {
        const u8 *fr = &frames[f * FX_FRAME_REC_SIZE];
        u16 first = fx_get_u16(fr), next = fx_get_u16(fr + 6);
        ASSERT_LT(first, nelems) << f;
        ASSERT_LT(next, nframes) << f;
        int max_w = 0, max_h = 0;
        for (u16 e = first, steps = 0; e != 0; steps++) {
            ASSERT_LT(steps, nelems) << "element chain loops";
            const u8 *el = &elems[size_t(e) * FX_ELEMENT_REC_SIZE];
            u16 to_sprite = fx_get_u16(el);
            ASSERT_EQ(to_sprite % FX_SPRITE_REC_SIZE, 0) << f;
            size_t s = to_sprite / FX_SPRITE_REC_SIZE;
            // A sprite is drawn only when it lies after the table's start and before its end.
            ASSERT_GT(s, 0u);
            ASSERT_LT(s, sprites.size());
            max_w = std::max(max_w, sprites[s].Width);
            max_h = std::max(max_h, sprites[s].Height);
            EXPECT_EQ(fx_get_u16(el + 6) & 0xFE00, 0) << "drawn by every drawer";
            e = fx_get_u16(el + 8);
            ASSERT_LT(e, nelems);
        }
        EXPECT_EQ(fr[2], 2 * max_w) << f;
        EXPECT_EQ(fr[3], 2 * max_h) << f;
    }
    // Every animation is a ring that comes back to its first frame, and the
    // frame before the return carries the last-frame bit.
    for (int k = 0; k < FX_NSTART_COUNT; k++) {
        u16 start = fx_get_u16(&nstart[size_t(2 * k)]);
        ASSERT_LT(start, nframes) << k;
        u16 f = start;
        size_t steps = 0;
        for (;;) {
            const u8 *fr = &frames[size_t(f) * FX_FRAME_REC_SIZE];
            u16 next = fx_get_u16(fr + 6);
            bool last = (fr[4] & FX_FRAME_LAST) != 0;
            EXPECT_EQ(last, next == start) << "start " << k << " frame " << f;
            f = next;
            ASSERT_LT(++steps, nframes) << "ring of start " << k << " does not close";
            if (f == start)
                break;
        }
    }
    // The flames and the first person animation show their own pictures.
    auto first_sprite = [&](int k) {
        u16 f = fx_get_u16(&nstart[size_t(2 * k)]);
        u16 e = fx_get_u16(&frames[size_t(f) * FX_FRAME_REC_SIZE]);
        return fx_get_u16(&elems[size_t(e) * FX_ELEMENT_REC_SIZE]) / FX_SPRITE_REC_SIZE;
    };
    EXPECT_EQ(first_sprite(923), FX_MSPR_FLAME_SMALL);
    EXPECT_EQ(first_sprite(1), FX_MSPR_PERSON_STAND);
    // The starts of people reach past 1500: person type 14's dead (1499 and
    // its twelve facings), types 13 to 15, the burning and type 7; the agent
    // number markers of the HUD's default style follow at 1520 (two sizes of
    // four agents). All of them lie inside the table and show people or markers.
    ASSERT_GT(FX_NSTART_COUNT, FX_AGENT_NUMBER_ANIM + 4 * 1 + 3);
    const struct {
        int Start;
        int Sprite;
    } shown[] = {
        {1010, FX_MSPR_PERSON_STAND}, {1018, FX_MSPR_PERSON_STAND}, {1040, FX_MSPR_GUARD_STAND},
        {1200, FX_MSPR_PERSON_STAND}, {1331, FX_MSPR_CIVILIAN_STAND}, {1415, FX_MSPR_GUARD_STAND},
        {1499 + 11, FX_MSPR_CIVILIAN_STAND}, {1520, FX_MSPR_AGENT_NUMBER}, {1527, FX_MSPR_AGENT_NUMBER},
        {1104, FX_MSPR_SMOKE}, {1032, FX_MSPR_SENTRY}, {1003, FX_MSPR_CRATE},
    };
    for (const auto &s : shown)
        EXPECT_EQ(first_sprite(s.Start), s.Sprite) << "start " << s.Start;
    EXPECT_EQ(fx_get_u16(&nstart[2 * 1008]), 0) << "the empty static frame";
    // Walking people and flames move: two frames in their rings.
    auto ring_length = [&](int k) {
        u16 start = fx_get_u16(&nstart[size_t(2 * k)]), f = start;
        int n = 0;
        do {
            f = fx_get_u16(&frames[size_t(f) * FX_FRAME_REC_SIZE + 6]);
            n++;
        } while (f != start && n < 100);
        return n;
    };
    EXPECT_EQ(ring_length(1), 2);
    EXPECT_EQ(ring_length(924), 2);
    EXPECT_EQ(ring_length(1003), 1);
    // The shield's shimmer has a ring of its own for the four shield frames.
    EXPECT_EQ(ring_length(984), 8);
    EXPECT_NE(fx_get_u16(&nstart[2 * 984]), fx_get_u16(&nstart[2 * 985]));
}

// The sample's people are told apart by their clothes: every animation the
// game's frame table gives an agent, a guard or a civilian of the sample's
// levels (standing, walking and the twelve facings) shows that group's
// coat, one colour for each group, none shared between groups.
TEST_F(SampleInstallation, AgentsGuardsAndCiviliansWearTheirOwnColours)
{
    const FxBytes &nstart = file("data/nsta-0.ani");
    const FxBytes &frames = file("data/nfra-0.ani");
    const FxBytes &elems = file("data/mele-0.ani");
    const std::vector<FxImage> sprites = fx_multicolour_images();
    // The coat's colour in the middle of the chest of the start's first frame.
    auto coat_of = [&](int k) -> s16 {
        const u16 f = fx_get_u16(&nstart[size_t(2 * k)]);
        const u16 e = fx_get_u16(&frames[size_t(f) * FX_FRAME_REC_SIZE]);
        const size_t s = fx_get_u16(&elems[size_t(e) * FX_ELEMENT_REC_SIZE]) / FX_SPRITE_REC_SIZE;
        EXPECT_LT(s, sprites.size()) << "start " << k;
        return s < sprites.size() ? fx_image_get(sprites[s], 3, 5) : FX_TRANSPARENT;
    };
    constexpr int MODES[] = {0, 1, 20};
    const struct {
        const char *Group;
        std::vector<int> Types;
    } groups[] = {{"agents", {1}}, {"guards", {6, 7, 8}}, {"civilians", {4, 5, 10}}};
    std::vector<s16> coats;
    for (const auto &g : groups) {
        std::optional<s16> coat;
        for (int t : g.Types)
            for (int mode : MODES)
                // The heavy guard (type 7) has no twelve facings of its own:
                // its mode 20 is its eight-facing walk.
                for (int facing = 0; facing < (mode == 20 && t != 7 ? 12 : 8); facing++) {
                    const s16 c = coat_of(people_frames[t][mode] + facing);
                    ASSERT_NE(c, FX_TRANSPARENT) << g.Group << " type " << t << " mode " << mode;
                    if (!coat)
                        coat = c;
                    EXPECT_EQ(c, *coat) << g.Group << " type " << t << " mode " << mode << " facing " << facing;
                }
        for (s16 other : coats)
            EXPECT_NE(*coat, other) << "the " << g.Group << "' coat is another group's";
        coats.push_back(*coat);
    }
}

// A person is drawn through the fade row of the light under it plus a lift
// for its type (up to ten levels), and the sprite drawer brightens no
// further than level 60. From a street's full light (32) up to there each
// group's coat keeps the colour a player is told: agents blue, guards red,
// civilians orange (not the yellow that a lightened orange can turn to).
TEST_F(SampleInstallation, CoatsKeepTheirColourWhenPeopleAreDrawnLit)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes &tables = file("data/tables.dat");
    ASSERT_EQ(tables.size(), size_t(FX_TABLES_BYTES));
    const std::vector<FxImage> sprites = fx_multicolour_images();
    const struct {
        const char *Group;
        int Sprite;
        double HueLow, HueHigh;
    } groups[] = {
        {"agents", FX_MSPR_PERSON_STAND, 200, 260},
        {"guards", FX_MSPR_GUARD_STAND, -10, 10},
        {"civilians", FX_MSPR_CIVILIAN_STAND, 15, 50},
    };
    for (const auto &g : groups) {
        const s16 coat = fx_image_get(sprites[size_t(g.Sprite)], 3, 5);
        ASSERT_NE(coat, FX_TRANSPARENT) << g.Group;
        for (int level = 32; level <= 60; level++) {
            const FxColour &e = pal[tables[size_t(level * 256 + coat)]];
            double h = hue(e);
            if (h > 180 && g.HueLow < 0)
                h -= 360;
            EXPECT_TRUE(h >= g.HueLow && h <= g.HueHigh) << g.Group << " at level " << level << ": ("
                << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << "), hue " << h;
        }
    }
}

namespace {

// The cells of a texture page whose top-left corner shows the orientation
// mark: the "F"'s texels all of one colour, and most texels of the glyph's
// box around it of others.
int cells_with_a_mark(const FxBytes &page)
{
    const auto *rows = fx_glyph_rows('F');
    int marked = 0;
    for (int cy = 0; cy < FX_TEXTURE_SIDE; cy += FX_TEXTURE_SQUARE)
        for (int cx = 0; cx < FX_TEXTURE_SIDE; cx += FX_TEXTURE_SQUARE) {
            int ink = -1, same_ink = 1, off = 0, off_other = 0;
            for (int gy = 0; gy < FX_GLYPH_ROWS; gy++)
                for (int gx = 0; gx < FX_GLYPH_COLS; gx++) {
                    const u8 c = page[(size_t)((cy + FX_CELL_MARK_Y + gy) * FX_TEXTURE_SIDE + cx + FX_CELL_MARK_X + gx)];
                    if ((*rows)[(size_t)gy] & (0x10 >> gx)) {
                        if (ink < 0)
                            ink = c;
                        same_ink &= c == ink;
                    } else {
                        off++;
                        off_other += c != ink;
                    }
                }
            marked += same_ink && off_other * 4 >= off * 3;
        }
    return marked;
}

} // namespace

// What mksample installs for a player: floor, wall, roof and vehicle pages
// without the tests' orientation marks, which the tests' pages keep in
// every cell; --orientation-marks writes the tests' pages.
TEST(MksampleInstallation, TexturePagesCarryNoOrientationMarks)
{
    const std::string dir = make_temp_dir("mksample_textures");
    for (bool marks : {false, true}) {
        const std::string out = dir + (marks ? "/marked" : "/plain");
        std::vector<std::string> args;
        if (marks)
            args.push_back("--orientation-marks");
        args.push_back(out);
        ProcessResult r = run_program(built_program("mksample"), args, dir, {}, 0, 120000);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (int n = 0; n < 4; n++) {
            char name[32];
            std::snprintf(name, sizeof(name), "/data/tex%02d.dat", n);
            const std::string text = read_text_file(out + name);
            ASSERT_EQ(text.size(), (size_t)FX_TEXTURE_BYTES) << name;
            const int cells = FX_TEXTURE_CELLS_PER_ROW * FX_TEXTURE_CELLS_PER_ROW;
            EXPECT_EQ(cells_with_a_mark(FxBytes(text.begin(), text.end())), marks ? cells : 0)
                << (marks ? "marked " : "installed ") << name;
        }
    }
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(cells_with_a_mark(fx_texture_page(n)), FX_TEXTURE_CELLS_PER_ROW * FX_TEXTURE_CELLS_PER_ROW) << n;
}

TEST_F(SampleInstallation, WorldPicturesUseColoursThatFade)
{
    // People, effects and items are drawn through a row of the fade table and
    // the texture pages are shaded by it: a colour of the interface's list,
    // which every fade row maps to itself, would stay at full light.
    for (const FxImage &img : fx_multicolour_images())
        for (s16 px : img.Pixels) {
            if (px != FX_TRANSPARENT) {
                EXPECT_FALSE(fx_fade_unaffected(px)) << "multicolour sprite colour " << px;
            }
        }
    for (int n = 0; n < FX_TEXTURE_PAGES; n++) {
        FxBytes page = fx_texture_page(n);
        EXPECT_EQ(std::count_if(page.begin(), page.end(), [](u8 c) { return fx_fade_unaffected(c); }), 0) << n;
    }
}

TEST_F(SampleInstallation, InterfaceStringsCoverEveryNumberInUse)
{
    const FxBytes &data = file("language/eng/guitext.dat");
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), 0);
    std::vector<std::string> strings;
    std::string cur;
    for (u8 c : data) {
        if (c == 0) {
            strings.push_back(cur);
            cur.clear();
        } else {
            cur += char(c);
        }
    }
    EXPECT_GE(strings.size(), 1201u);  // up to 1000 + 100 x the third campaign
    EXPECT_LE(strings.size(), 2000u);  // the list's capacity
    for (const std::string &s : strings)
        EXPECT_FALSE(s.empty());
    EXPECT_EQ(strings[445], "QUIT");
    EXPECT_EQ(strings[376], "STARTING UP");
    EXPECT_EQ(strings[10], "TEXT 10");
}

namespace {

// Reads a whole text with the game's .ini lexer: {key number, value text}
// for every line of the given section (or of the whole text for nullptr).
struct IniLine {
    int Key;
    std::string Value;
};
std::vector<IniLine> lex_section(const FxBytes &text, const char *section, const TqNamedEnum *keys, int *unrecognised)
{
    TqIniParser p;
    LqIniParseStart(&p, reinterpret_cast<const char *>(text.data()), s32(text.size()));
    std::vector<IniLine> out;
    *unrecognised = 0;
    if (section && LqIniFindSection(&p, section) != 1) {
        *unrecognised = -1;
        return out;
    }
    for (;;) {
        int k = LqIniRecognizeKey(&p, keys);
        if (k == LQ_INI_END_OF_TEXT || k == LQ_INI_NEXT_SECTION)
            break;
        if (k == LQ_INI_UNRECOGNISED) {
            (*unrecognised)++;
        } else if (k > 0) {
            char buf[64] = {0};
            LqIniValueGetStrWhole(&p, buf, sizeof(buf));
            out.push_back({k, buf});
        }
        if (!LqIniSkipToNextLine(&p))
            break;
    }
    return out;
}

} // namespace

TEST_F(SampleInstallation, ConfigIniSetsEveryPlaceToTheInstallation)
{
    const FxBytes &ini = file("config.ini");
    ASSERT_LE(ini.size(), 1024u) << "the game reads only the first 1024 bytes";
    static const TqNamedEnum keys[] = {
        {"CD", 1},     {"InstallDrive", 2}, {"Language", 3}, {"Data", 4},   {"Intro", 5},
        {"Anims", 6},  {"Maps", 7},         {"Levels", 8},   {"Sound", 9},  {"DOS", 10},
        {"ResGameHi", 11}, {"ResGameLo", 12}, {"ResMenu", 13}, {"ResFMVVidHi", 14}, {"ResFMVidLo", 15},
        {"MouseCapture", 16}, {nullptr, 0},
    };
    int unrecognised = 0;
    std::vector<IniLine> lines = lex_section(ini, nullptr, keys, &unrecognised);
    EXPECT_EQ(unrecognised, 0);
    std::map<int, std::string> seen;
    for (const IniLine &l : lines)
        seen[l.Key] = l.Value;
    for (int place_key = 4; place_key <= 9; place_key++)
        EXPECT_EQ(seen[place_key], "Max") << keys[place_key - 1].name;
    EXPECT_EQ(seen[3], "eng");
    EXPECT_EQ(seen[16], "Never");
    EXPECT_FALSE(seen.count(1)) << "no CD directory: every place is the installation";
}

TEST_F(SampleInstallation, ConfFilesHaveTheirCountAndEverySection)
{
    struct Conf {
        const char *Path, *CountKey, *SectionFmt, *Sample;
        int MinCount;
        size_t RowKeys;  // keys every section 1.. holds: the name, for people.ini and weapons.ini the values too
    };
    const Conf confs[] = {
        {"conf/weapons.ini", "WeaponsCount", "weapon%d", "SMG", 33, 14},
        {"conf/cybmods.ini", "ModsCount", "mod%d", "LEGS1", 17, 1},
        {"conf/people.ini", "PersonTypesCount", "person%d", "AGENT", 16, 8},
    };
    const TqNamedEnum name_key[] = {{"Name", 1}, {nullptr, 0}};
    const TqNamedEnum person_keys[] = {
        {"Name", 1}, {"MaxHealth", 2}, {"MaxShield", 3}, {"MaximumStamina", 4}, {"MaxEnergy", 5},
        {"PersuadeRequired", 6}, {"PersuadeWorth", 7}, {"Speed", 8}, {nullptr, 0},
    };
    const TqNamedEnum weapon_keys[] = {
        {"Name", 1}, {"Category", 2}, {"RangeBlocks", 3}, {"HitDamage", 4}, {"ReFireDelay", 5}, {"Weight", 6},
        {"EnergyUsed", 7}, {"Accuracy", 8}, {"TargetType", 9}, {"TargetMode", 10}, {"Sprite", 11}, {"Cost", 12},
        {"ResearchFunding", 13}, {"ResearchPercentPerDay", 14}, {nullptr, 0},
    };
    for (const Conf &c : confs) {
        const FxBytes &text = file(c.Path);
        const TqNamedEnum common_keys[] = {{c.CountKey, 1}, {nullptr, 0}};
        int bad = 0;
        std::vector<IniLine> common = lex_section(text, "common", common_keys, &bad);
        ASSERT_EQ(bad, 0) << c.Path;
        ASSERT_EQ(common.size(), 1u) << c.Path;
        int count = std::atoi(common[0].Value.c_str());
        EXPECT_EQ(count, c.MinCount) << c.Path;
        const TqNamedEnum *row_keys = c.RowKeys == 1 ? name_key : c.RowKeys == 8 ? person_keys : weapon_keys;
        for (int i = 0; i < count; i++) {
            char section[32];
            std::snprintf(section, sizeof(section), c.SectionFmt, i);
            std::vector<IniLine> rows = lex_section(text, section, row_keys, &bad);
            EXPECT_EQ(bad, 0) << c.Path << " [" << section << "]";
            for (const IniLine &l : rows) {
                if (l.Key == 1) {
                    EXPECT_LT(l.Value.size(), 12u) << "a name fits its 12-byte slot";
                }
            }
            if (i >= 1) {
                EXPECT_EQ(rows.size(), c.RowKeys) << c.Path << " [" << section << "]";
            }
            if (i == 1) {
                ASSERT_FALSE(rows.empty());
                EXPECT_EQ(rows[0].Key, 1);
                EXPECT_EQ(rows[0].Value, c.Sample);
            }
        }
    }

    const FxBytes &rules = file("conf/rules.ini");
    const std::pair<const char *, int> sections[] = {
        {"engine", 2}, {"scanner", 3}, {"interface", 1}, {"research", 4}, {"revenue", 1}, {"atmospheric", 3},
    };
    static const TqNamedEnum any_key[] = {
        {"ZoomMin", 1}, {"ZoomMax", 2}, {"BaseZoomFactor", 3}, {"UserZoomFactor", 4}, {"ScaleDotsCircles", 5},
        {"ShowTargetHealth", 6}, {"DailyScientistDeathChancePermil", 7}, {"ScientistsPerGroup", 8},
        {"WeaponDonateResearchIncrPermil", 9}, {"DailyProgressRtcMinutes", 10},
        {"PersuadedPersonWeaponsSellCostPermil", 11}, {"RainDropMaxWidth", 12}, {"SnowFlakeMaxSize", 13},
        {"StarMaxSize", 14}, {nullptr, 0},
    };
    for (const auto &[name, keys] : sections) {
        int bad = 0;
        std::vector<IniLine> lines = lex_section(rules, name, any_key, &bad);
        EXPECT_EQ(bad, 0) << name;
        EXPECT_EQ(lines.size(), size_t(keys)) << name;
    }
}

// Every walk of the sample campaign says which way its evacuation point
// lies, in the brief's own words and in the goal the ticker shows; only the
// walks of mission 2 and the last have a clock, and their briefs say so.
TEST(SampleBriefs, EveryWalkNamesItsDirectionAndEveryClockIsNamed)
{
    const struct {
        int Mission;
        u8 Goal;
        const char *Clock;  // the limit the brief names, or nullptr
    } walks[] = {
        {1, FX_SAMPLE_OBJ_TEXT_EVACUATE, nullptr},
        {2, FX_SAMPLE_OBJ_TEXT_CLOCK_WALK, "1,440 turns"},
        {3, FX_SAMPLE_OBJ_TEXT_FIGHT, nullptr},
        {4, FX_SAMPLE_OBJ_TEXT_RAIN_WALK, nullptr},
        {5, FX_SAMPLE_OBJ_TEXT_SNOW_WALK, nullptr},
        {6, FX_SAMPLE_OBJ_TEXT_BUSY_WALK, nullptr},
        {7, FX_SAMPLE_OBJ_TEXT_ORDERS, nullptr},
        {8, FX_SAMPLE_OBJ_TEXT_HOUSE_WALK, nullptr},
        {FX_FINAL_MISSION, FX_SAMPLE_OBJ_TEXT_EVACUATE, "2,400 turns"},
        {FX_RANGE_MISSION, FX_SAMPLE_OBJ_TEXT_RANGE, nullptr},
        {FX_ARMS_MISSION, FX_SAMPLE_OBJ_TEXT_ARMS, nullptr},
    };
    auto names_a_way = [](const std::string &text, bool upper) {
        for (const char *w : {"west", "east", "north", "south"}) {
            std::string word = w;
            if (upper)
                for (char &c : word)
                    c = (char)std::toupper((unsigned char)c);
            if (text.find(word) != std::string::npos)
                return true;
        }
        return false;
    };
    for (const auto &w : walks) {
        SCOPED_TRACE("mission " + std::to_string(w.Mission));
        const std::string brief = fx_brief_text(w.Mission);
        ASSERT_FALSE(brief.empty());
        const std::string goal = fx_sample_objective_text(w.Goal);
        EXPECT_TRUE(names_a_way(goal, true)) << goal;
        // The brief's own words, after the goal line it quotes.
        const std::string more = brief.substr(brief.find(goal) + goal.size());
        EXPECT_TRUE(names_a_way(more, false)) << more;
        if (w.Clock != nullptr)
            EXPECT_NE(more.find(w.Clock), std::string::npos) << more;
        else
            EXPECT_NE(more.find("no time limit"), std::string::npos) << more;
    }
}

TEST_F(SampleInstallation, CampaignNamesWeaponsModsAndTextsThatExist)
{
    const FxBytes &text = file("conf/miss000.ini");
    static const TqNamedEnum keys[] = {
        {"MissionsCount", 1}, {"TextName", 2}, {"TextId", 3}, {"FirstTrigger", 4}, {"NetscanTextId", 5},
        {"WeaponsTextIdShift", 6}, {"ResearchWeapons", 7}, {"StandardWeapons", 8}, {"ResearchMods", 9},
        {"StandardMods", 10}, {"TextFnMk", 11}, {"ProjectorFnMk", 12}, {"OutroFMV", 13}, {"OutroBkFn", 14},
        {"Selectable", 15}, {"Type", 16}, {nullptr, 0},
    };
    int bad = 0;
    std::vector<IniLine> lines = lex_section(text, "common", keys, &bad);
    EXPECT_EQ(bad, 0);
    std::map<int, std::string> seen;
    for (const IniLine &l : lines)
        seen[l.Key] = l.Value;
    EXPECT_EQ(seen[15], "True");
    EXPECT_EQ(seen[16], "SP");
    EXPECT_FALSE(seen[2].empty());
    const int missions = std::atoi(seen[1].c_str());
    EXPECT_GE(missions, 1);
    for (int i = 0; i < missions; i++) {
        char section[32];
        std::snprintf(section, sizeof(section), "mission%d", i);
        TqIniParser p;
        LqIniParseStart(&p, reinterpret_cast<const char *>(text.data()), s32(text.size()));
        EXPECT_EQ(LqIniFindSection(&p, section), 1) << section;
    }

    // Every weapon and mod name of the masks is a name of the weapons and
    // mods configuration.
    auto names_in = [&](const char *path) {
        std::vector<std::string> out;
        std::string s(file(path).begin(), file(path).end());
        for (size_t at = s.find("Name = "); at != std::string::npos; at = s.find("Name = ", at + 1))
            out.push_back(s.substr(at + 7, s.find('\n', at) - at - 7));
        return out;
    };
    const std::vector<std::string> weapons = names_in("conf/weapons.ini"), mods = names_in("conf/cybmods.ini");
    auto words = [](const std::string &v) {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < v.size()) {
            size_t j = v.find(' ', i);
            if (j == std::string::npos)
                j = v.size();
            if (j > i)
                out.push_back(v.substr(i, j - i));
            i = j + 1;
        }
        return out;
    };
    for (int key : {7, 8})
        for (const std::string &w : words(seen[key]))
            EXPECT_NE(std::find(weapons.begin(), weapons.end(), w), weapons.end()) << w;
    for (int key : {9, 10})
        for (const std::string &m : words(seen[key]))
            EXPECT_NE(std::find(mods.begin(), mods.end(), m), mods.end()) << m;

    // The weapons' display names sit in the interface strings where the
    // campaign says.
    const int shift = std::atoi(seen[6].c_str());
    std::vector<std::string> strings = fx_guitext_strings();
    ASSERT_LE(size_t(shift + FX_WEAPON_KINDS - 2), strings.size() - 1);
    for (int kind = 1; kind < FX_WEAPON_KINDS; kind++)
        EXPECT_EQ(strings[size_t(shift + kind - 1)], weapons[size_t(kind - 1)]) << kind;
}

namespace {

// The places an image inks, whatever the colours.
std::vector<bool> shape_of(const FxImage &img)
{
    std::vector<bool> mask;
    for (s16 p : img.Pixels)
        mask.push_back(p != FX_TRANSPARENT);
    return mask;
}

} // namespace

TEST(FixtureIcons, EveryWeaponKindHasAShapeOfItsOwnInEveryIconSet)
{
    const FxWeaponKind *kinds = fx_weapon_kinds();
    // Kinds with an icon of their own in the HUD sets: the spare kinds share
    // their Sprite with other kinds in the weapon table, and bare hands'
    // Sprite 14 is the HUD's underlay of a selected weapon (never carried).
    std::vector<int> own;
    for (int k = 1; k < FX_WEAPON_KINDS; k++)
        if (std::strncmp(fx_weapon_name(k), "SPARE", 5) != 0 && std::strcmp(fx_weapon_name(k), "BAREHANDS") != 0)
            own.push_back(k);
    ASSERT_GE(own.size(), 28u);
    for (int scale = 1; scale <= 4; scale++) {
        const std::vector<FxImage> panel = fx_panel_images(scale);
        const FxImage &frame = panel[5]; // a plain frame, which no layout places
        for (bool selected : {false, true}) {
            std::map<std::vector<bool>, int> seen;
            for (int k : own) {
                const int s = kinds[k].Sprite;
                const size_t n = size_t(!selected ? s : (s <= 41 ? s + 27 : s + 1));
                ASSERT_LT(n, panel.size()) << fx_weapon_name(k);
                const std::vector<bool> shape = shape_of(panel[n]);
                EXPECT_NE(shape, shape_of(frame)) << fx_weapon_name(k) << " is a plain frame at scale " << scale;
                const auto [at, fresh] = seen.emplace(shape, k);
                EXPECT_TRUE(fresh) << fx_weapon_name(k) << " looks like " << fx_weapon_name(at->second)
                                   << " at scale " << scale << (selected ? " selected" : "");
            }
        }
    }
    // The equipment page's icons are drawn in one colour: their shapes alone
    // tell every kind apart, spare kinds too.
    const std::vector<FxImage> wep = fx_wepicon_images(4);
    std::map<std::vector<bool>, int> seen;
    for (int k = 1; k < FX_WEAPON_KINDS; k++) {
        ASSERT_LT(size_t(k + 1), wep.size());
        const std::vector<bool> shape = shape_of(wep[size_t(k + 1)]);
        EXPECT_GT(std::count(shape.begin(), shape.end(), true), 100) << fx_weapon_name(k);
        const auto [at, fresh] = seen.emplace(shape, k);
        EXPECT_TRUE(fresh) << fx_weapon_name(k) << " looks like " << fx_weapon_name(at->second);
    }
}

TEST(FixtureIcons, EveryPageIconShowsAPictureOfItsOwn)
{
    // Each icon's picture frames (the sprites after its highlights) carry a
    // white picture that differs from every other icon's.
    const std::vector<FxImage> icons = fx_fe_icon_images(2);
    const int anims[FX_PAGE_ICONS][2] = {{1, 8}, {17, 8}, {33, 3}, {39, 12}, {63, 8}, {148, 4}};
    std::map<std::vector<bool>, int> seen;
    for (int icon = 0; icon < FX_PAGE_ICONS; icon++) {
        for (int f = 0; f < anims[icon][1]; f++) {
            const FxImage &img = icons[size_t(anims[icon][0] + anims[icon][1] + f)];
            std::vector<bool> white;
            for (s16 p : img.Pixels)
                white.push_back(p == FX_PAL_WHITE);
            EXPECT_GT(std::count(white.begin(), white.end(), true), 60) << icon << " frame " << f;
            const auto [at, fresh] = seen.emplace(white, icon);
            EXPECT_TRUE(fresh || at->second == icon) << "icon " << icon << " shows icon " << at->second << "'s picture";
        }
    }
}
