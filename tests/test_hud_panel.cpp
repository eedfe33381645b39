// HUD panel layouts: the layout file reader with every message and fault,
// the derived four-pack shifts, the horizontal and vertical stretch with the
// fill panel and the objective line, and the sample installation's layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fx_hud.h"
#include "fx_images.h"
#include "fx_sprite.h"
#include "kv_log_env.h"

#include "display.h"
#include "game.h"
#include "game_sprts.h"
#include "hud_draw.h"
#include "hud_input.h"
#include "hud_panel.h"
#include "lqscreen.h"

namespace {

::testing::Environment *const hud_panel_env = add_temp_dir_log_env("hud_panel");

void write_file(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A HUD set held in memory and set up in the HUD set's slot: sprite n is
// w x h, sprite 14 (the weapon icon frame) 30 x 20.
struct HudSet {
    FxSpriteSet set;
    explicit HudSet(int count, int w = 10, int h = 6)
    {
        std::vector<FxImage> images;
        for (int n = 0; n < count; n++)
            images.push_back(n == 14 ? fx_image_new(30, 20, 1) : fx_image_new(w, h, 1));
        use(fx_sprite_set_build(images));
    }
    explicit HudSet(const std::vector<FxImage> &images) { use(fx_sprite_set_build(images)); }
    void use(FxSpriteSet built)
    {
        reset_pop_sprites();
        // Forget the areas first: the new ones may lie where old ones lay.
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
        setup_pop_sprites();
        set = std::move(built);
        pop1_sprites = set.Tab.data();
        pop1_sprites_end = set.Tab.data() + set.Tab.size();
        pop1_data = set.Dat.data();
        pop1_data_end = set.Dat.data() + set.Dat.size();
        setup_pop_sprites();
    }
    ~HudSet()
    {
        reset_pop_sprites();
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
    }
};

void set_screen(s32 w, s32 h)
{
    lqDisplay.GraphicsScreenWidth = w;
    lqDisplay.GraphicsScreenHeight = h;
}

// A palette in which only three colours are not pure red: the defaults'
// dark blue (10), grey (20) and cyan (30).
struct KnownPalette {
    std::array<u8, 768> pal{};
    KnownPalette()
    {
        for (int i = 0; i < 256; i++)
            pal[i * 3] = 63;
        put(10, 13, 7, 30);
        put(20, 22, 22, 22);
        put(30, 0, 63, 63);
        display_palette = pal.data();
    }
    void put(int i, u8 r, u8 g, u8 b) { pal[i * 3] = r, pal[i * 3 + 1] = g, pal[i * 3 + 2] = b; }
    ~KnownPalette() { display_palette = nullptr; }
};

const char LAYOUT_FILE[] = "conf/pop1-1.ini";

// The game's lines of a piece of the log, without the log's own header.
std::string krvn_lines(const std::string &log)
{
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        end = (end == std::string::npos) ? log.size() : end + 1;
        if (log.find("KRVN: ", at) < end)
            out += log.substr(at, end - at);
        at = end;
    }
    return out;
}

std::string krvn_since(size_t mark)
{
    return krvn_lines(log_since(mark));
}

// Reads a layout text as "conf/pop1-1.ini"; gives the lines it logged.
std::string read_layout(const std::string &text)
{
    write_file(LAYOUT_FILE, text);
    size_t mark = log_mark();
    EXPECT_EQ(read_panel_config("pop", 1, 1), 1);
    return krvn_since(mark);
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The sections every layout needs, so that a test's log shows only its own
// lines.
const std::string QUIET_HEAD = "[shifts]\n[colour]\n";

std::string with_panels(int count, const std::string &panels)
{
    return "[common]\nPanelsCount = " + std::to_string(count) + "\n" + QUIET_HEAD + panels;
}

void expect_cleared(const Panel &p, int n)
{
    EXPECT_EQ(p.X, -1) << n;
    EXPECT_EQ(p.Y, -1) << n;
    EXPECT_EQ(p.Spr[0], -1) << n;
    EXPECT_EQ(p.Spr[1], -1) << n;
    EXPECT_EQ(p.Spr[2], -1) << n;
    EXPECT_EQ(p.OwningPanel, -1) << n;
    EXPECT_EQ(p.Width | p.Height | p.DynaW | p.DynaH | p.Flags | p.ID | p.Type, 0u) << n;
    EXPECT_EQ(p.ExtraSpr[0] | p.ExtraSpr[1] | p.ExtraSpr[2] | p.Use | p.DynaX | p.DynaY, 0) << n;
}

// Panel records for the stretch tests, placed directly; the rest of the
// list ends after them.
void place_panels(std::initializer_list<Panel> panels)
{
    for (Panel &p : game_panel_custom)
        panel_clear(&p);
    int n = 0;
    for (const Panel &p : panels)
        game_panel_custom[n++] = p;
}

Panel make_panel(s16 x, s16 y, u16 w, u16 h, u32 flags, s16 owner = -1, std::array<s16, 3> spr = {1, 2, 3})
{
    Panel p;
    panel_clear(&p);
    p.X = x, p.Y = y, p.Width = w, p.Height = h;
    p.DynaX = x, p.DynaY = y, p.DynaW = w, p.DynaH = h;
    p.Spr[0] = spr[0], p.Spr[1] = spr[1], p.Spr[2] = spr[2];
    p.OwningPanel = owner;
    p.Flags = flags;
    return p;
}

} // namespace

// Reading -------------------------------------------------------------------------

// A layout names every field; the record takes them in order, the type one
// below its name's number.
TEST(HudPanelConfig, ReadsEveryKeyOfAPanel)
{
    HudSet hud(20);
    std::string log = read_layout(with_panels(1,
        "[panel0]\nScreenPos = 12 -3\nScreenSize = 40 20\nDynaPos = 14 2\nDynaSize = 30 4\n"
        "Sprite = 5 6 7\nExtraSpr = 8 9 -1\nOwningPanel = 31\nUse = 1\n"
        "Flags = Enabled RepositionVertc FillRemainingVertc\nIdent = 3\nType = Objective\n"));
    EXPECT_EQ(log, "");
    const Panel &p = game_panel_custom[0];
    EXPECT_EQ(p.X, 12);
    EXPECT_EQ(p.Y, -3);
    EXPECT_EQ(p.Width, 40);
    EXPECT_EQ(p.Height, 20);
    EXPECT_EQ(p.DynaX, 14);
    EXPECT_EQ(p.DynaY, 2);
    EXPECT_EQ(p.DynaW, 30);
    EXPECT_EQ(p.DynaH, 4);
    EXPECT_EQ(p.Spr[0], 5);
    EXPECT_EQ(p.Spr[1], 6);
    EXPECT_EQ(p.Spr[2], 7);
    EXPECT_EQ(p.ExtraSpr[0], 8);
    EXPECT_EQ(p.ExtraSpr[1], 9);
    EXPECT_EQ(p.ExtraSpr[2], -1);
    EXPECT_EQ(p.OwningPanel, 31);
    EXPECT_EQ(p.Use, 1);
    EXPECT_EQ(p.Flags, 0x1u | 0x400u | 0x80000u);
    EXPECT_EQ(p.ID, 3);
    EXPECT_EQ(p.Type, PanT_Objective);
    for (int n = 1; n < PANELS_MAX; n++)
        expect_cleared(game_panel_custom[n], n);
}

// PanelsCount 3 with [panel0] and [panel2] only: panel 1 is reported and stays
// cleared, so the list ends after panel 0.
TEST(HudPanelConfig, MissingPanelSectionStaysCleared)
{
    HudSet hud(20);
    std::string log = read_layout(with_panels(3, "[panel0]\nSprite = 1 2 3\n[panel2]\nSprite = 4 5 6\n"));
    EXPECT_EQ(count_of(log, "Warning: KRVN: read_panel_config: conf/pop1-1.ini(line "), 1u) << log;
    EXPECT_NE(log.find("Could not find \"[panel1]\" section.\n"), std::string::npos) << log;
    EXPECT_EQ(game_panel_custom[0].Spr[0], 1);
    expect_cleared(game_panel_custom[1], 1);
    EXPECT_EQ(game_panel_custom[2].Spr[0], 4);
}

// Every message of the reader, each a warning naming the file and the line,
// and what the record keeps.
TEST(HudPanelConfig, EveryMessageAndWhatStays)
{
    HudSet hud(20);
    KnownPalette pal;
    struct Case {
        const char *name;
        std::string panel0;  // lines of [panel0], starting on line 6
        const char *logged;  // with the line
        s16 x, y;            // X, Y after
        std::array<s16, 3> spr;
        u32 flags;
    } cases[] = {
        {"one value", "Ident = seven\n", "(line 6): Could not read \"Ident\" command parameter.", -1, -1, {-1, -1, -1}, 0},
        {"use", "Use =\n", "(line 6): Could not read \"Use\" command parameter.", -1, -1, {-1, -1, -1}, 0},
        {"sprites short", "Sprite = 4 5\n", "(line 6): Could not read \"Sprite\" command parameter.", -1, -1,
            {4, 5, -1}, 0},
        {"pair first", "ScreenPos = left\n", "(line 6): Could not read \"ScreenPos\" command 1st parameter.", -1, -1,
            {-1, -1, -1}, 0},
        {"pair second", "ScreenPos = 7\n", "(line 6): Could not read \"ScreenPos\" command 2nd parameter.", -1, -1,
            {-1, -1, -1}, 0},
        {"flag name", "Flags = Enabled Sideways RepositionVertc\n",
            "(line 6): Could not recognize \"Flags\" command parameter.", -1, -1, {-1, -1, -1}, 0x1},
        {"type name", "Type = Radar\n", "(line 6): Could not recognize \"Type\" command parameter.", -1, -1,
            {-1, -1, -1}, 0},
        {"key", "ScreenPos = 3 4\nPosition = 1 2\n", "(line 7): Unrecognized command.", 3, 4, {-1, -1, -1}, 0},
    };
    for (const Case &c : cases) {
        std::string log = read_layout(with_panels(1, "[panel0]\n" + c.panel0));
        EXPECT_EQ(log, std::string("Warning: KRVN: read_panel_config: conf/pop1-1.ini") + c.logged + "\n") << c.name;
        const Panel &p = game_panel_custom[0];
        EXPECT_EQ(p.X, c.x) << c.name;
        EXPECT_EQ(p.Y, c.y) << c.name;
        EXPECT_EQ(p.Spr[0], c.spr[0]) << c.name;
        EXPECT_EQ(p.Spr[1], c.spr[1]) << c.name;
        EXPECT_EQ(p.Spr[2], c.spr[2]) << c.name;
        EXPECT_EQ(p.Flags, c.flags) << c.name;
    }

    // Sections, shifts and colours.
    struct TextCase {
        const char *name;
        std::string text;
        const char *logged;
    } texts[] = {
        {"no common", "[shifts]\n[colour]\n; end\n", "Could not find \"[common]\" section."},
        {"count", "[common]\nPanelsCount = many\n" + QUIET_HEAD + "; end\n", "(line 2): Could not read \"PanelsCount\" command parameter."},
        {"shift first", "[common]\n[shifts]\nWepNextDistance =\n[colour]\n; end\n",
            "(line 3): Could not read \"WepNextDistance\" command 1st parameter."},
        {"shift second", "[common]\n[shifts]\nWepNextDistance = 4\n[colour]\n; end\n",
            "(line 3): Could not read \"WepNextDistance\" command 2nd parameter."},
        {"shift key", "[common]\n[shifts]\nWepPrevDistance = 4 4\n[colour]\n; end\n", "(line 3): Unrecognized command."},
        {"colour first", "[common]\n[shifts]\n[colour]\nText = red\n", "(line 4): Could not read \"Text\" command 1st parameter."},
        {"colour blue", "[common]\n[shifts]\n[colour]\nFrame = 1 2\n", "(line 4): Could not read \"Frame\" command 2nd parameter."},
        {"colour range", "[common]\n[shifts]\n[colour]\nOutline = 0 256 0\n",
            "(line 4): Could not read \"Outline\" command 2nd parameter."},
    };
    for (const TextCase &c : texts) {
        std::string log = read_layout(c.text);
        EXPECT_EQ(count_of(log, "Warning: KRVN: read_panel_config: conf/pop1-1.ini"), 1u) << c.name << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << log;
    }
}

// Values that would index past the records or the HUD set are mended with a
// warning naming the range.
TEST(HudPanelConfig, OutOfRangeValuesAreMended)
{
    HudSet hud(20);
    struct Case {
        const char *name;
        std::string text;
        const char *logged;
    } cases[] = {
        {"count above", with_panels(40, ""), "(line 2): Value 40 of \"PanelsCount\" command outside 0..32; 32 used."},
        {"count below", with_panels(-3, ""), "(line 2): Value -3 of \"PanelsCount\" command outside 0..32; 0 used."},
        {"sprite", with_panels(1, "[panel0]\nSprite = 9999 2 3\n"),
            "(line 6): Value 9999 of \"Sprite\" command outside -1..19; 0 used."},
        {"sprite below", with_panels(1, "[panel0]\nSprite = 1 -5 20\n"),
            "(line 6): Value -5 of \"Sprite\" command outside -1..19; 0 used."},
        {"extra", with_panels(1, "[panel0]\nSprite = 1 2 3\nExtraSpr = 20 0 0\n"),
            "(line 7): Value 20 of \"ExtraSpr\" command outside -1..19; 0 used."},
        {"owner", with_panels(1, "[panel0]\nSprite = 1 2 3\nOwningPanel = 77\n"),
            "(line 7): Value 77 of \"OwningPanel\" command outside -1..31; -1 used."},
        {"ident", with_panels(1, "[panel0]\nSprite = 1 2 3\nIdent = 4\n"),
            "(line 7): Value 4 of \"Ident\" command outside 0..3; 0 used."},
    };
    for (const Case &c : cases) {
        std::string log = read_layout(c.text);
        EXPECT_NE(log.find(std::string("Warning: KRVN: read_panel_config: conf/pop1-1.ini") + c.logged),
            std::string::npos) << c.name << log;
    }
    // Their results.
    read_layout(with_panels(40, "[panel0]\nSprite = 9999 2 3\nOwningPanel = 77\nIdent = 9\n"));
    for (int n = 1; n < PANELS_MAX; n++)
        expect_cleared(game_panel_custom[n], n);  // reported missing, no record past 31 touched
    EXPECT_EQ(game_panel_custom[0].Spr[0], 0);
    EXPECT_EQ(game_panel_custom[0].Spr[1], 2);
    EXPECT_EQ(game_panel_custom[0].OwningPanel, -1);
    EXPECT_EQ(game_panel_custom[0].ID, 0);
    std::string log = read_layout(with_panels(-3, "[panel0]\nSprite = 1 2 3\n"));
    EXPECT_EQ(game_panel_custom[0].Spr[0], -1) << "a count of 0 clears every record";
    EXPECT_EQ(log.find("[panel"), std::string::npos) << log;
}

// The Flags line of names: known names are OR-ed until a name not in the
// table, which is reported.
TEST(HudPanelConfig, FlagsLineStopsAtAnUnknownName)
{
    HudSet hud(20);
    std::string log = read_layout(with_panels(1, "[panel0]\nSprite = 1 2 3\nFlags = Enabled SpritesInLineHoriz Glowing\n"));
    EXPECT_EQ(game_panel_custom[0].Flags, 0x21u);
    EXPECT_EQ(log, "Warning: KRVN: read_panel_config: conf/pop1-1.ini(line 7): Could not recognize \"Flags\" command "
                   "parameter.\n");
}

// A file with content clears the shifts and gives the style its defaults
// before its own values; AgentNumberAnim comes from [common].
TEST(HudPanelConfig, DefaultsColoursAndShifts)
{
    HudSet hud(20);
    KnownPalette pal;
    game_panel_custom_shifts.Sh[40] = PanelShiftPair{9, 9};
    game_panel_custom_style = PanelStyle{1, 2, 3, 4, 5, 6, 7};
    read_layout("[common]\nPanelsCount = 0\n[shifts]\n[colour]\n");
    EXPECT_EQ(game_panel_custom_style.Text, 10);
    EXPECT_EQ(game_panel_custom_style.PlanRoadway, 20);
    EXPECT_EQ(game_panel_custom_style.PlanLiquid, 10);
    EXPECT_EQ(game_panel_custom_style.Outline, 30);
    EXPECT_EQ(game_panel_custom_style.Frame, 10);
    EXPECT_EQ(game_panel_custom_style.AgentNumberAnim, 1520);
    EXPECT_EQ(game_panel_custom_style.AgentNumberSizes, 2);
    EXPECT_EQ(game_panel_custom_shifts.Sh[40].x, 0);

    std::string log = read_layout("[common]\nAgentNumberAnim = 1600\n[shifts]\nWepFourpackSize = 3 -4\n"
                                  "AgentWeaponToList = 1 2\n[colour]\nText = 0 252 255\nFrame = 88 90 91\n");
    EXPECT_EQ(log, "");
    EXPECT_EQ(game_panel_custom_style.AgentNumberAnim, 1600);
    EXPECT_EQ(game_panel_custom_style.Text, 30);
    EXPECT_EQ(game_panel_custom_style.Frame, 20);
    EXPECT_EQ(game_panel_custom_style.Outline, 30);
    EXPECT_EQ(game_panel_custom_shifts.Sh[PaSh_WepFourpackSize - 1].x, 3);
    EXPECT_EQ(game_panel_custom_shifts.Sh[PaSh_WepFourpackSize - 1].y, -4);
    EXPECT_EQ(game_panel_custom_shifts.Sh[PaSh_AgentWeaponToList - 1].y, 2);
}

// A missing file is reported and changes nothing; size_panels_for_detail
// then fits the layout read before to the screen again, not a second time
// over itself.
TEST(HudPanelConfig, MissingFileKeepsThePreviousLayout)
{
    HudSet hud(20);
    KnownPalette pal;
    ingame.PanelPermutation = -2;  // "pop1"
    set_screen(1280, 960);
    write_file(LAYOUT_FILE, with_panels(1, "[panel0]\nScreenPos = 600 440\nScreenSize = 40 40\nSprite = 1 2 3\n"
                                           "Flags = RepositionHoriz RepositionVertc\n"));
    size_panels_for_detail(1);
    std::vector<Panel> before(game_panel_custom, game_panel_custom + PANELS_MAX);
    const PanelStyle style = game_panel_custom_style;
    EXPECT_EQ(before[0].X, 1200);
    EXPECT_EQ(before[0].Y, 920);

    std::filesystem::remove(LAYOUT_FILE);
    size_t mark = log_mark();
    size_panels_for_detail(1);
    std::string log = krvn_since(mark);
    EXPECT_NE(log.find("Error: KRVN: read_panel_config: Could not open 'conf/pop1-1.ini' file, previous panel config "
                       "still active.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not find \"[common]\" section."), std::string::npos) << log;
    EXPECT_EQ(std::memcmp(before.data(), game_panel_custom, sizeof(game_panel_custom)), 0);
    EXPECT_EQ(std::memcmp(&style, &game_panel_custom_style, sizeof(style)), 0);
    EXPECT_EQ(game_panel, game_panel_custom);
    EXPECT_EQ(game_panel_style, &game_panel_custom_style);
    EXPECT_EQ(game_panel_shifts, &game_panel_custom_shifts);

    // The same on a smaller screen: the layout read is fitted anew.
    set_screen(640, 480);
    size_panels_for_detail(1);
    EXPECT_EQ(game_panel_custom[0].X, 600);
    EXPECT_EQ(game_panel_custom[0].Y, 440);

    // read_panel_config alone changes no record.
    mark = log_mark();
    EXPECT_EQ(read_panel_config("panel", 7, 3), 1);
    EXPECT_NE(krvn_since(mark).find("'conf/panel7-3.ini'"), std::string::npos);
    EXPECT_EQ(game_panel_custom[0].X, 600);
}

// Derived shifts ----------------------------------------------------------------

// The eight four-pack slots from WepFourpackBaseSh (2, 3), WepFourpackSize
// (4, 5) and sprite 14 (30 x 20; 0 x 0 in a set without it).
TEST(HudPanelShifts, FourpackSlotsFromBaseSizeAndSprite14)
{
    struct Case {
        int sprites;
        std::array<std::array<s32, 2>, 8> slots;
    } cases[] = {
        {20, {{{2, 3}, {2, 12}, {24, 12}, {24, 3}, {8, 3}, {8, 12}, {18, 12}, {18, 3}}}},
        {10, {{{2, 3}, {2, -8}, {-6, -8}, {-6, 3}, {8, 3}, {8, -8}, {-12, -8}, {-12, 3}}}},
    };
    for (const Case &c : cases) {
        HudSet hud(c.sprites);
        std::memset(&game_panel_custom_shifts, 0x55, sizeof(game_panel_custom_shifts));
        game_panel_custom_shifts.Sh[PaSh_WepFourpackBaseSh - 1] = PanelShiftPair{2, 3};
        game_panel_custom_shifts.Sh[PaSh_WepFourpackSize - 1] = PanelShiftPair{4, 5};
        update_panel_derivative_shifts();
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(game_panel_custom_shifts.Sh[27 + i].x, c.slots[i][0]) << c.sprites << " slot " << i;
            EXPECT_EQ(game_panel_custom_shifts.Sh[27 + i].y, c.slots[i][1]) << c.sprites << " slot " << i;
        }
        EXPECT_EQ(game_panel_custom_shifts.Sh[26].x, 4) << "WepFourpackSize stays";
        EXPECT_EQ(game_panel_custom_shifts.Sh[35].x, 0x55555555) << "pairs past the slots stay";
    }
}

// Stretching ----------------------------------------------------------------------

// Horizontal stretch at detail 1 (base 640) on 1280: positions, sizes, the
// sprites' width, owned panels, and the cases where nothing moves.
TEST(HudPanelStretch, HorizontalTable)
{
    HudSet hud(20);  // 10 x 6 sprites
    set_screen(1280, 960);
    struct Case {
        const char *name;
        Panel owner;
        Panel owned;  // OwningPanel 0
        s16 x, dyna_x;
        u16 width, spr_width;
        s16 owned_x;
        u16 owned_width;
    } cases[] = {
        {"reposition", make_panel(600, 0, 40, 10, PanF_REPOSITION_HORIZ), make_panel(610, 0, 8, 8, 0, 0), 1200, 1200, 40,
            30, 610, 8},
        {"resize", make_panel(100, 0, 40, 10, PanF_RESIZE_PROPOR_HORIZ), make_panel(110, 0, 8, 8, 0, 0), 100, 100, 80, 70,
            110, 8},
        {"middle in line", make_panel(100, 0, 40, 10, PanF_RESIZE_MIDDLE_SPR | PanF_SPRITES_IN_LINE_HORIZ),
            make_panel(110, 0, 8, 8, PanF_STRECH_TO_PARENT_SIZE, 0), 100, 100, 80, 70, 110, 48},
        {"middle alone", make_panel(100, 0, 40, 10, PanF_RESIZE_MIDDLE_SPR | PanF_SPRITES_IN_LINE_VERTC | PanF_REPOSITION_HORIZ),
            make_panel(110, 0, 8, 8, PanF_REPOSITION_WITH_PARENT, 0), 200, 200, 40, 30, 210, 8},
        {"after", make_panel(100, 0, 40, 10, PanF_REPOSITION_HORIZ | PanF_RESIZE_PROPOR_HORIZ),
            make_panel(140, 0, 8, 8, PanF_REPOSITION_TO_AFTER | PanF_STRECH_TO_PARENT_SIZE, 0), 200, 200, 80, 70, 180, 48},
        {"no middle sprite", make_panel(600, 0, 40, 10, PanF_REPOSITION_HORIZ, -1, {1, -1, -1}),
            make_panel(610, 0, 8, 8, PanF_REPOSITION_WITH_PARENT, 0), 600, 600, 40, 10, 610, 8},
        {"no horizontal flag", make_panel(600, 0, 40, 10, PanF_REPOSITION_VERTC), make_panel(610, 0, 8, 8, 0, 0), 600,
            600, 40, 10, 610, 8},
        {"pieces of 0", make_panel(600, 0, 40, 10, PanF_SPRITES_IN_LINE_HORIZ, -1, {0, 0, 0}),
            make_panel(610, 0, 8, 8, 0, 0), 600, 600, 40, 10, 610, 8},
        {"unset last", make_panel(0, 0, 40, 10, PanF_SPRITES_IN_LINE_HORIZ, -1, {1, 2, -1}),
            make_panel(610, 0, 8, 8, 0, 0), 0, 0, 40, 20, 610, 8},
    };
    for (const Case &c : cases) {
        place_panels({c.owner, c.owned});
        panel_strech_width_to_res(1);
        const Panel &p = game_panel_custom[0], &q = game_panel_custom[1];
        EXPECT_EQ(p.X, c.x) << c.name;
        EXPECT_EQ(p.DynaX, c.dyna_x) << c.name;
        EXPECT_EQ(p.Width, c.width) << c.name;
        EXPECT_EQ(p.DynaW, c.width) << c.name;
        EXPECT_EQ(p.SprWidth, c.spr_width) << c.name;
        EXPECT_EQ(q.X, c.owned_x) << c.name;
        EXPECT_EQ(q.DynaX, c.owned_x) << c.name;
        EXPECT_EQ(q.Width, c.owned_width) << c.name;
        EXPECT_EQ(q.SprWidth, 10) << c.name;
    }
}

// Vertical stretch at detail 1 (base 480): repositioning, proportional and
// text heights, the bottom edge, anchoring at the end and owned panels.
TEST(HudPanelStretch, VerticalTable)
{
    HudSet hud(20);  // 10 x 6 sprites
    struct Case {
        const char *name;
        s32 screen_h;
        Panel panel;
        s16 y;
        u16 height, spr_height;
    } cases[] = {
        {"reposition", 960, make_panel(0, 100, 40, 20, PanF_REPOSITION_VERTC), 200, 20, 18},
        {"proportional", 960, make_panel(0, 100, 40, 20, PanF_REPOSITION_VERTC | PanF_RESIZE_PROPOR_VERTC), 200, 40, 38},
        {"towards the bottom", 960, make_panel(0, 80, 40, 100, PanF_RESIZE_PROPOR_VERTC), 80, 220, 138},
        {"middle in column", 960, make_panel(0, 80, 40, 100, PanF_RESIZE_MIDDLE_SPR | PanF_SPRITES_IN_LINE_VERTC), 80, 220,
            138},
        {"anchored end", 960, make_panel(0, 100, 40, 20,
            PanF_REPOSITION_VERTC | PanF_RESIZE_PROPOR_VERTC | PanF_RESIZE_ANCHOR_END_VERTC), 180, 40, 38},
        // The Part's case: a panel reaching the base's bottom stays on the screen's.
        {"bottom edge", 960, make_panel(0, 440, 40, 40, PanF_REPOSITION_VERTC), 920, 40, 18},
        {"past the screen", 500, make_panel(0, 300, 40, 200, PanF_REPOSITION_VERTC | PanF_RESIZE_PROPOR_VERTC), 292, 208,
            26},
        {"text 9", 300, make_panel(0, 470, 640, 10, PanF_RESIZE_TEXT_ONLY_VERTC), 291, 9, 17},
        {"text 18", 480, make_panel(0, 470, 640, 10, PanF_RESIZE_TEXT_ONLY_VERTC), 462, 18, 26},
        {"text 27", 768, make_panel(0, 470, 640, 10, PanF_RESIZE_TEXT_ONLY_VERTC), 741, 27, 35},
        {"no middle sprite", 960, make_panel(0, 100, 40, 20, PanF_REPOSITION_VERTC, -1, {1, -1, -1}), 100, 20, 6},
        {"no vertical flag", 960, make_panel(0, 100, 40, 20, PanF_REPOSITION_HORIZ), 100, 20, 6},
    };
    for (const Case &c : cases) {
        set_screen(640, c.screen_h);
        place_panels({c.panel});
        panel_strech_height_to_res(1);
        const Panel &p = game_panel_custom[0];
        EXPECT_EQ(p.Y, c.y) << c.name;
        EXPECT_EQ(p.DynaY, c.y) << c.name;
        EXPECT_EQ(p.Height, c.height) << c.name;
        EXPECT_EQ(p.DynaH, c.height) << c.name;
        EXPECT_EQ(p.SprHeight, c.spr_height) << c.name;
    }
}

TEST(HudPanelStretch, ObjectiveLineHeights)
{
    struct Case {
        s32 screen_h, height;
    } cases[] = {{0, 9}, {200, 9}, {399, 9}, {400, 18}, {480, 18}, {599, 18}, {600, 27}, {768, 27}, {1200, 54}};
    for (const Case &c : cases)
        EXPECT_EQ(panel_get_objective_info_height(c.screen_h), c.height) << c.screen_h;
}

// Owned panels below their owner take their height off the screen and the
// base; with a fill panel a short screen counts 7/8 of itself.
TEST(HudPanelStretch, OwnedPanelsAndFillPanel)
{
    HudSet hud(20);
    set_screen(640, 960);
    // Owner at 100..140 proportional; owned 60 lines below it: h 900, b 420.
    place_panels({make_panel(0, 100, 40, 40, PanF_REPOSITION_VERTC | PanF_RESIZE_PROPOR_VERTC),
        make_panel(0, 400, 40, 60, PanF_REPOSITION_WITH_PARENT | PanF_REPOSITION_TO_AFTER, 0)});
    panel_strech_height_to_res(1);
    EXPECT_EQ(game_panel_custom[0].Y, 214);       // 100 x 900 / 420
    EXPECT_EQ(game_panel_custom[0].Height, 85);   // 40 x 900 / 420
    EXPECT_EQ(game_panel_custom[1].Y, 400 + 114 + 45);

    // Owned panel starting inside the owner: only its part below counts.
    place_panels({make_panel(0, 100, 40, 40, PanF_REPOSITION_VERTC),
        make_panel(0, 120, 40, 80, PanF_REPOSITION_WITH_PARENT | PanF_REPOSITION_TO_AFTER, 0)});
    panel_strech_height_to_res(1);
    EXPECT_EQ(game_panel_custom[0].Y, 100 * 900 / 420);

    // The fill panel reaches from its upper neighbour's bottom to its lower
    // neighbour's top, as they lie after stretching.
    set_screen(640, 960);
    place_panels({make_panel(0, 10, 40, 20, 0), make_panel(0, 60, 40, 10, PanF_FILL_REMAINING_VERTC),
        make_panel(0, 100, 40, 20, PanF_REPOSITION_VERTC), make_panel(100, 20, 40, 5, 0),
        make_panel(0, 300, 40, 20, PanF_REPOSITION_VERTC)});
    panel_strech_height_to_res(1);
    const Panel &fill = game_panel_custom[1];
    EXPECT_EQ(fill.Y, 30);
    EXPECT_EQ(fill.DynaY, 30);
    EXPECT_EQ(fill.Height, 200 - 30);
    EXPECT_EQ(fill.DynaH, 200 - 30);

    // Without a lower neighbour its bottom stays; on a screen below 7/8 of
    // the base the others move by 7/8 of the ratio.
    set_screen(640, 400);
    place_panels({make_panel(0, 10, 40, 20, 0), make_panel(0, 60, 40, 10, PanF_FILL_REMAINING_VERTC),
        make_panel(0, 200, 40, 20, PanF_REPOSITION_VERTC)});
    panel_strech_height_to_res(1);
    EXPECT_EQ(game_panel_custom[2].Y, 200 * 350 / 480);
    EXPECT_EQ(game_panel_custom[1].Y, 30);
    EXPECT_EQ(game_panel_custom[1].Height, 145 - 30);
    place_panels({make_panel(0, 10, 40, 20, 0), make_panel(0, 60, 40, 10, PanF_FILL_REMAINING_VERTC)});
    panel_strech_height_to_res(1);
    EXPECT_EQ(game_panel_custom[1].Y, 30);
    EXPECT_EQ(game_panel_custom[1].Height, 40);
}

// A base reduced to nothing by owned panels, or a panel at the reduced
// base, leaves nothing to divide by: the panel stays and is reported.
TEST(HudPanelStretch, NoHeightLeftLeavesThePanelInPlace)
{
    HudSet hud(20);
    set_screen(640, 960);
    struct Case {
        const char *name;
        Panel panel, owned;
    } cases[] = {
        {"owned as tall as the base", make_panel(0, 0, 40, 10, PanF_REPOSITION_VERTC),
            make_panel(0, 20, 40, 480, PanF_REPOSITION_WITH_PARENT | PanF_REPOSITION_TO_AFTER, 0)},
        {"at the reduced base", make_panel(0, 380, 40, 10, PanF_RESIZE_PROPOR_VERTC),
            make_panel(0, 400, 40, 100, PanF_REPOSITION_WITH_PARENT | PanF_REPOSITION_TO_AFTER, 0)},
        {"at the base", make_panel(0, 480, 40, 0, PanF_RESIZE_PROPOR_VERTC), make_panel(0, 0, 1, 1, 0)},
    };
    for (const Case &c : cases) {
        place_panels({c.panel, c.owned});
        size_t mark = log_mark();
        panel_strech_height_to_res(1);
        std::string log = krvn_since(mark);
        EXPECT_NE(log.find("Warning: KRVN: panel_strech_height_to_res: Panel 0: no height left to stretch over"),
            std::string::npos) << c.name << log;
        EXPECT_EQ(game_panel_custom[0].Y, c.panel.Y) << c.name;
        EXPECT_EQ(game_panel_custom[0].Height, c.panel.Height) << c.name;
        EXPECT_EQ(game_panel_custom[1].Y, c.owned.Y) << c.name;
    }
}

// Stretched values stay within their fields.
TEST(HudPanelStretch, ValuesStayWithinTheirFields)
{
    HudSet hud(20);
    set_screen(30000, 30000);
    place_panels({make_panel(20000, 20000, 60000, 60000,
        PanF_REPOSITION_HORIZ | PanF_RESIZE_PROPOR_HORIZ | PanF_REPOSITION_VERTC | PanF_RESIZE_PROPOR_VERTC),
        make_panel(-30000, -30000, 100, 100, PanF_REPOSITION_WITH_PARENT | PanF_STRECH_TO_PARENT_SIZE, 0)});
    panel_strech_width_to_res(0);
    panel_strech_height_to_res(0);
    const Panel &p = game_panel_custom[0], &q = game_panel_custom[1];
    EXPECT_EQ(p.X, INT16_MAX);
    EXPECT_EQ(p.Width, UINT16_MAX);
    EXPECT_EQ(p.SprWidth, UINT16_MAX);
    EXPECT_EQ(p.Height, UINT16_MAX);
    EXPECT_EQ(q.Width, UINT16_MAX);
    set_screen(10, 10);
    place_panels({make_panel(300, 100, 300, 100, PanF_RESIZE_PROPOR_HORIZ),
        make_panel(0, 0, 20, 20, PanF_STRECH_TO_PARENT_SIZE, 0)});
    panel_strech_width_to_res(0);
    EXPECT_EQ(game_panel_custom[1].Width, 0) << "an owned panel shrinks to nothing, not below";
}

// The sample installation ---------------------------------------------------------

// Every detail's sample layout reads without a line over the sample's HUD
// set of that detail, and fits the base screen and a larger one: the
// objective line on the bottom edge, the fill panel between the weapon
// buttons and the scanner, the badges' bars along with their badges.
TEST(HudPanelSample, LayoutsReadQuietlyAndFit)
{
    KnownPalette pal;
    ingame.PanelPermutation = -2;
    for (int detail = 0; detail <= 4; detail++) {
        HudSet hud(fx_panel_images(detail + 1 < 4 ? detail + 1 : 4));
        write_file("conf/pop1-" + std::to_string(detail) + ".ini", fx_hud_layout_ini_text(detail));
        const s32 bw = fx_hud_base_width(detail), bh = fx_hud_base_height(detail);
        for (const auto &screen : {std::array<s32, 2>{bw, bh}, std::array<s32, 2>{bw * 2, bh * 3 / 2}}) {
            set_screen(screen[0], screen[1]);
            size_t mark = log_mark();
            size_panels_for_detail((s16)detail);
            EXPECT_EQ(krvn_since(mark), "") << detail;
            int count = 0;
            while (count < PANELS_MAX && game_panel[count].Spr[0] != -1)
                count++;
            EXPECT_EQ(count, FX_HUD_PANELS) << detail;
            const Panel &obj = game_panel[FX_HUD_OBJECTIVE];
            EXPECT_EQ(obj.Type, PanT_Objective);
            EXPECT_EQ(obj.Height, fx_hud_objective_height(screen[1])) << detail;
            EXPECT_EQ(obj.Y + obj.Height, screen[1]) << detail;
            EXPECT_EQ(obj.Width, screen[0]) << detail;
            const Panel &fill = game_panel[FX_HUD_FILL], &scanner = game_panel[FX_HUD_SCANNER];
            EXPECT_EQ(fill.Y, game_panel[FX_HUD_WEAPON0].Y + game_panel[FX_HUD_WEAPON0].Height) << detail;
            EXPECT_EQ(fill.Y + fill.Height, scanner.Y) << detail;
            EXPECT_LE(scanner.Y + scanner.Height, obj.Y) << detail;
            for (int a = 0; a < 4; a++) {
                EXPECT_EQ(game_panel[FX_HUD_WEAPON0 + a].Type, PanT_AgentWeapon);
                EXPECT_EQ(game_panel[FX_HUD_WEAPON0 + a].ID, a);
                EXPECT_EQ(game_panel[FX_HUD_HEALTH0 + a].X, game_panel[FX_HUD_BADGE0 + a].X) << detail;
            }
            EXPECT_EQ(game_panel[FX_HUD_LIST_ORIGIN].Spr[0], 0);
        }
    }
}

// The sample's group box at every detail, drawn as the panel walk draws it
// with three followers: a plate filled to its edges, not an outline over
// the street, and the three figures on it, apart from each other and clear
// of its rim.
// The sample's panel pieces and layout at one detail level, sized for its
// screen, drawn into a screen of one colour.
struct SampleDetailScreen {
    HudSet hud;
    s32 w, h;
    std::vector<u8> screen;
    SampleDetailScreen(int detail, u8 colour)
        : hud(fx_panel_images(detail + 1 < 4 ? detail + 1 : 4)), w(fx_hud_base_width(detail)),
          h(fx_hud_base_height(detail)), screen((size_t)(w * h), colour)
    {
        write_file("conf/pop1-" + std::to_string(detail) + ".ini", fx_hud_layout_ini_text(detail));
        set_screen(w, h);
        size_panels_for_detail((s16)detail);
        lqDisplay.WScreen = screen.data();
        LqScreenSetGraphicsWindow(0, 0, w, h);
        lqDisplay.DrawFlags = 0;
    }
};

TEST(HudPanelSample, GroupBoxIsFilledAndHoldsItsFigures)
{
    KnownPalette pal;
    ingame.PanelPermutation = -2;
    constexpr u8 STREET = 1;  // a colour the sample's pieces do not use
    for (int detail = 0; detail <= 4; detail++) {
        SCOPED_TRACE(detail);
        SampleDetailScreen sample(detail, STREET);
        const s32 w = sample.w, h = sample.h;
        std::vector<u8> &screen = sample.screen;
        const Panel &panel = game_panel[FX_HUD_GROUPING];
        ASSERT_EQ(panel.Type, PanT_Grouping);
        // The box is the piece as drawn (the sets stop growing at detail 3,
        // while the layout's units grow on).
        ASSERT_GT(panel.Spr[0], 0);
        const TqSprite *spr = sprite_set_entry(pop1_sprites_set(), (u32)panel.Spr[0]);
        ASSERT_NE(spr, nullptr);
        const TqSprite &piece = *spr;
        struct {
            s32 X, Y, Width, Height;
        } const box = {panel.X, panel.Y, std::min<s32>(panel.Width, piece.Width), std::min<s32>(panel.Height, piece.Height)};
        ASSERT_GT(box.Width, 2);
        ASSERT_GT(box.Height, 2);
        draw_new_panel_sprite_std(panel.X, panel.Y, panel.Spr[0]);
        int street = 0;
        for (s32 y = box.Y; y < box.Y + box.Height; y++)
            for (s32 x = box.X; x < box.X + box.Width; x++)
                street += screen[(size_t)(y * w + x)] == STREET;
        EXPECT_EQ(street, 0) << "pixels of the street show through the group box";
        // Each figure alone on the plate: the pixels it changes.
        const std::vector<u8> plate = screen;
        std::vector<std::vector<s32>> figures;
        for (s32 k = 2; k >= 0; k--) {
            screen = plate;
            const PanelShiftPair &sh = game_panel_shifts->Sh[PaSh_GroupPaneAgents2 - 1 + k];
            draw_new_panel_sprite_std(box.X + sh.x, box.Y + sh.y, 69);
            std::vector<s32> ink;
            for (s32 p = 0; p < w * h; p++)
                if (screen[(size_t)p] != plate[(size_t)p])
                    ink.push_back(p);
            ASSERT_FALSE(ink.empty()) << "figure " << k;
            for (s32 p : ink) {
                const s32 x = p % w, y = p / w;
                EXPECT_TRUE(x > box.X && x < box.X + box.Width - 1 && y > box.Y && y < box.Y + box.Height - 1)
                    << "figure " << k << " at " << x << "," << y << " leaves the plate";
            }
            figures.push_back(ink);
        }
        // Two figures touch when a pixel of one lies beside one of the other.
        for (size_t i = 0; i < figures.size(); i++)
            for (size_t j = i + 1; j < figures.size(); j++) {
                bool touch = false;
                for (s32 a : figures[i])
                    for (s32 b : figures[j])
                        touch = touch || (std::abs(a % w - b % w) <= 1 && std::abs(a / w - b / w) <= 1);
                EXPECT_FALSE(touch) << "figures " << i << " and " << j << " run together";
            }
        lqDisplay.WScreen = nullptr;
    }
}

// The sample's thermal lamp at every detail: a press on any pixel of the
// lamp is in the group box's thermal corner (the view toggle), a press on
// any of the three figures is not (the protect order).
TEST(HudPanelSample, ThermalBoxCoversTheLampAndNotTheFigures)
{
    KnownPalette pal;
    ingame.PanelPermutation = -2;
    constexpr u8 STREET = 1;
    for (int detail = 0; detail <= 4; detail++) {
        SCOPED_TRACE(detail);
        SampleDetailScreen sample(detail, STREET);
        const s32 w = sample.w, h = sample.h;
        std::vector<u8> &screen = sample.screen;
        const Panel &panel = game_panel[FX_HUD_GROUPING];
        ASSERT_EQ(panel.Type, PanT_Grouping);
        // The pixels a sprite puts on the street, drawn where the panel walk
        // draws it.
        auto ink_of = [&](s32 shift, s16 spr) {
            std::fill(screen.begin(), screen.end(), STREET);
            const PanelShiftPair &sh = game_panel_shifts->Sh[shift - 1];
            draw_new_panel_sprite_std(panel.X + sh.x, panel.Y + sh.y, spr);
            std::vector<s32> ink;
            for (s32 p = 0; p < w * h; p++)
                if (screen[(size_t)p] != STREET)
                    ink.push_back(p);
            return ink;
        };
        auto pressed_in_box = [&](s32 p) {
            lqDisplay.MousePressX = p % w, lqDisplay.MousePressY = p / w;
            return mouse_over_infrared_slant_box(FX_HUD_GROUPING) != 0;
        };
        const std::vector<s32> lamp = ink_of(PaSh_GroupPaneToThermalSpr, 91);
        ASSERT_FALSE(lamp.empty());
        s32 outside = 0;
        for (s32 p : lamp)
            outside += !pressed_in_box(p);
        EXPECT_EQ(outside, 0) << "of the lamp's " << lamp.size() << " pixels";
        for (s32 k = 0; k < 3; k++) {
            const std::vector<s32> figure = ink_of(PaSh_GroupPaneAgents2 + k, 69);
            ASSERT_FALSE(figure.empty());
            s32 inside = 0;
            for (s32 p : figure)
                inside += pressed_in_box(p);
            EXPECT_EQ(inside, 0) << "figure " << k;
        }
        lqDisplay.WScreen = nullptr;
    }
}

// Figure: reading and stretching a full layout of 32 panels.
TEST(HudPanelSample, ThirtyTwoPanelLayoutFigure)
{
    KnownPalette pal;
    HudSet hud(fx_panel_images(2));
    std::string text = fx_hud_layout_ini_text(1);
    text.replace(text.find("PanelsCount = 30"), 16, "PanelsCount = 32");
    for (int n = 30; n < 32; n++)
        text += "\n[panel" + std::to_string(n) + "]\nScreenPos = 300 100\nScreenSize = 48 32\nSprite = 5 6 7\n"
                "Flags = SpritesInLineHoriz ResizeMiddleSpr RepositionHoriz RepositionVertc ResizeProporVertc\n"
                "OwningPanel = 24\nType = Default\n";
    write_file("conf/pop1-1.ini", text);
    ingame.PanelPermutation = -2;
    set_screen(1280, 960);
    constexpr int ROUNDS = 200;
    size_t mark = log_mark();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ROUNDS; i++)
        size_panels_for_detail(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(krvn_since(mark), "");
    EXPECT_EQ(game_panel[31].Spr[0], 5);
    std::printf("[ figure ] reading and stretching a 32-panel layout: %.1f us each\n", us / ROUNDS);
    EXPECT_LT(us / ROUNDS, 5000.0);
}
