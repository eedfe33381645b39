// Goldens of our own: the sample layout's HUD at 640 x 480 in a "pop" and a
// "panel" style over four agents (bars, badges, buttons, a fold-out list,
// four-packs, the ticker), and the target brackets of a person and a
// vehicle; each drawn between guard bands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "display.h"
#include "golden.h"
#include "hud_world_fixture.h"

#include "engintext.h"
#include "fx_font.h"
#include "fx_hud.h"
#include "fx_images.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "lqfont.h"
#include "weapon.h"

namespace {

class HudGoldens : public HudWorld {
protected:
    std::filesystem::path old_cwd = std::filesystem::current_path();
    FxSpriteSet sample_set = fx_sprite_set_build(fx_panel_images(2));
    void SetUp() override
    {
        HudWorld::SetUp();
        // The sample installation's HUD sprites in place of the blocks.
        reset_pop_sprites();
        pop1_sprites = sample_set.Tab.data();
        pop1_sprites_end = sample_set.Tab.data() + sample_set.Tab.size();
        pop1_data = sample_set.Dat.data();
        pop1_data_end = sample_set.Dat.data() + sample_set.Dat.size();
        setup_pop_sprites();
        ASSERT_EQ(chdir(log_dir.c_str()), 0);
        std::filesystem::create_directories("conf");
        for (const char *stem : {"pop1", "panel0"})
            std::ofstream(std::string("conf/") + stem + "-1.ini") << fx_hud_layout_ini_text(1);
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        for (int a = 0; a < 4; a++) {
            Thing &t = things[agents[a]];
            t.Health = (s16)(60 + 40 * a);
            t.U.UPerson.ShieldEnergy = (s16)(200 * a);
            t.U.UPerson.WeaponEnergy = (s16)(300 + 150 * a);
            t.U.UPerson.MaxEnergy = 1000;
            t.U.UPerson.Stamina = (s16)(30 + 20 * a);
            t.U.UPerson.MaxStamina = 100;
            t.U.UPerson.Mood = (s16)(-80 + 50 * a);
            t.U.UPerson.WeaponsCarried = 0x1FF;
            t.U.UPerson.CurrentWeapon = (u8)(3 + a);
            players[0].AgentFourPacks[weapon_fourpack_index(WEP_GRENADE) * 4 + a] = (u8)(3 * a + 2);
        }
        gameturn = 5;
    }
    void TearDown() override
    {
        if (small_font != nullptr) {
            lqFontPtr = nullptr;
            small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
            setup_sprites_small_font();
        }
        // The sample set goes before the fixture's blocks would be reset.
        reset_pop_sprites();
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        HudWorld::TearDown();
    }
    // The sample's small font at the HUD's size for 640 x 480; TearDown
    // takes it away again.
    FxSpriteSet sample_font;
    void use_sample_small_font()
    {
        sample_font = fx_sprite_set_build(fx_font_images(1, FX_PAL_WHITE));
        small_font = sample_font.Tab.data();
        small_font_end = small_font + sample_font.Tab.size();
        small_font_data = sample_font.Dat.data();
        small_font_data_end = small_font_data + sample_font.Dat.size();
        setup_sprites_small_font();
    }
    void layout(s8 style)
    {
        ingame.PanelPermutation = style;
        size_panels_for_detail(1);
        // The scanner's box follows its panel, as after a change of mode.
        srm_scanner_size_update();
    }
};

TEST_F(HudGoldens, PopStylePanels)
{
    layout(-2);
    players[0].PanelMode[0] = 2;
    draw_new_panel();
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_TRUE(golden_matches("hud_pop_panels", canvas.screen, 640, 480, 640, golden_palette().data()));
}

// Nothing of the view shows through an agent's panel: its badge covers its
// block, and the strips under its bars with its medikit button cover theirs,
// in both layouts of the sample; the weapon energy gauge stays in its panel.
TEST_F(HudGoldens, AgentPanelsAreSolidAndTheGaugeStaysInItsPanel)
{
    for (s8 style : {(s8)-2, (s8)0}) {
        layout(style);
        canvas.clear(BACKGROUND);
        draw_new_panel();
        for (int a = 0; a < 4; a++) {
            const Panel &badge = game_panel[FX_HUD_BADGE0 + a], &medikit = game_panel[FX_HUD_MEDIKIT0 + a];
            const Panel &mood = game_panel[FX_HUD_MOOD0 + a];
            const s32 blocks[2][2] = {{badge.Y, badge.Y + badge.SprHeight}, {mood.Y, medikit.Y + medikit.Height}};
            for (const auto &block : blocks) {
                s32 through = 0;
                for (s32 y = block[0]; y < block[1]; y++)
                    for (s32 x = badge.X; x < badge.X + badge.Width; x++)
                        through += canvas.screen[y * 640 + x] == BACKGROUND;
                EXPECT_EQ(through, 0) << "agent " << a << ", rows " << block[0] << ".." << block[1] << ", style "
                                      << (int)style;
            }
        }
        // Outside the panel's rectangle (and above the objective line) the
        // gauge leaves the background.
        const Panel &energy = game_panel[FX_HUD_WEAPON_ENERGY];
        for (s32 y = 0; y < game_panel[FX_HUD_OBJECTIVE].Y; y++)
            for (s32 x = energy.X; x < energy.X + energy.Width + 8; x++) {
                if (y >= energy.Y && y < energy.Y + energy.Height && x < energy.X + energy.Width)
                    continue;
                ASSERT_EQ(canvas.screen[y * 640 + x], BACKGROUND) << "at " << x << "," << y << ", style " << (int)style;
            }
    }
}

// Pixels that are not the background, as a box; false when there are none.
static bool drawn_box(const DrawCanvas &cv, u8 background, s32 box[4])
{
    box[0] = box[1] = 1 << 20, box[2] = box[3] = -1;
    for (s32 y = 0; y < cv.sh; y++)
        for (s32 x = 0; x < cv.sw; x++)
            if (cv.screen[y * cv.sw + x] != background) {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
    return box[2] >= 0;
}

// Each of an agent's bars, at its fullest and at its lowest, stays on the
// strip under it: four agents' bars never run together into one strip.
TEST_F(HudGoldens, EveryBarStaysOnItsStrip)
{
    struct Case {
        const char *Name;
        int First;
        s16 Health, Shield, Mood, Energy;
    } const cases[] = {
        {"health above its maximum, full shield", FX_HUD_HEALTH0, 150, 1024, 0, 0},
        {"full health", FX_HUD_HEALTH0, 100, 0, 0, 0},
        {"glad", FX_HUD_MOOD0, 100, 0, 88, 0},
        {"angry", FX_HUD_MOOD0, 100, 0, -88, 0},
        {"full energy", FX_HUD_ENERGY0, 100, 0, 0, 1000},
    };
    for (s8 style : {(s8)-2, (s8)0}) {
        layout(style);
        for (const Case &c : cases)
            for (int a = 0; a < 4; a++) {
                const Panel &p = game_panel[c.First + a];
                Thing &t = things[agents[a]];
                t.Health = c.Health, t.U.UPerson.MaxHealth = 100;
                t.U.UPerson.ShieldEnergy = c.Shield;
                t.U.UPerson.Mood = c.Mood;
                t.U.UPerson.Stamina = t.U.UPerson.MaxStamina = 100;
                t.U.UPerson.WeaponEnergy = c.Energy;
                t.U.UPerson.MaxEnergy = 1000;
                canvas.clear(BACKGROUND);
                if (c.First == FX_HUD_HEALTH0)
                    draw_new_panel_health_overlay(p.DynaX, p.DynaY, p.DynaW, p.DynaH, &t);
                else if (c.First == FX_HUD_MOOD0) {
                    draw_mood_level(p.DynaX, p.DynaY, p.DynaW, p.DynaH, c.Mood);
                    draw_mood_limits(p.DynaX, p.DynaY, p.DynaW, p.DynaH * 3 / 4, 100, 100);
                } else
                    draw_energy_bar(p.DynaX, p.DynaY, p.DynaW, p.DynaH, c.Energy, 1000);
                s32 box[4];
                ASSERT_TRUE(drawn_box(canvas, BACKGROUND, box)) << c.Name;
                EXPECT_GE(box[0], p.X) << c.Name << ", agent " << a << ", style " << (int)style;
                EXPECT_LT(box[2], p.X + p.Width) << c.Name << ", agent " << a << ", style " << (int)style;
                EXPECT_GE(box[1], p.Y) << c.Name << ", agent " << a << ", style " << (int)style;
                EXPECT_LT(box[3], p.Y + p.Height) << c.Name << ", agent " << a << ", style " << (int)style;
            }
    }
}

// The end of a mission is written at (11, 26) times the HUD's scale, in the
// sample's small font at the size the window's width gives; on the README's
// 640 x 480 window those words stand over the view, clear of every panel.
TEST_F(HudGoldens, MissionEndWordsStandClearOfThePanels)
{
    use_sample_small_font();
    ASSERT_NE(small_font_set(), nullptr);
    for (s8 style : {(s8)-2, (s8)0}) {
        layout(style);
        canvas.clear(BACKGROUND);
        LqTextSetWindow(0, 0, 640, 480);
        lqDisplay.DrawColour = 77;
        const s32 s = 2; // the scale of the HUD's set at 640 x 480
        AppTextDrawMissionStatus(11 * s, 26 * s, "MISSION SUCCEEDED IN A TIME OF 00:12:34");
        lqDisplay.DrawFlags = 0;
        s32 box[4];
        ASSERT_TRUE(drawn_box(canvas, BACKGROUND, box));
        EXPECT_GT(box[2] - box[0], 200) << "the words run across the view";
        for (int n = 0; n < FX_HUD_PANELS; n++) {
            const Panel &p = game_panel[n];
            const s32 w = std::max<s32>(p.Width, p.SprWidth), h = std::max<s32>(p.Height, p.SprHeight);
            const bool apart = p.X + w <= box[0] || p.X > box[2] || p.Y + h <= box[1] || p.Y > box[3];
            EXPECT_TRUE(apart) << "panel " << n << " at " << p.X << "," << p.Y << " (" << w << " x " << h
                               << ") under the words at " << box[0] << "," << box[1] << ".." << box[2] << "," << box[3]
                               << ", style " << (int)style;
        }
    }
}

// The ticker's words are drawn in the darkest shade of the layout's text
// colour over a see-through band of that colour: with the sample's palette
// and tables the band over the street is much lighter than the words.
TEST_F(HudGoldens, TickerWordsReadAgainstTheirBand)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes pal_bytes = fx_palette_bytes(pal);
    std::vector<u8> palette(pal_bytes.begin(), pal_bytes.end());
    u8 *const pal_kept = display_palette;
    display_palette = palette.data();
    const FxBytes sample_fade = fx_fade_table(pal);
    std::copy(sample_fade.begin(), sample_fade.end(), fade.begin());
    LowTransGrey_InitPaletteBright();
    use_sample_small_font();
    auto light = [&](u8 c) { return (77 * pal[c].r + 151 * pal[c].g + 28 * pal[c].b) >> 8; };
    scrollinfo_text = "THE EVACUATION POINT, MARKED ON THE SCANNER";
    for (u8 street : {u8(FX_PAL_GREY_FIRST + 20), u8(FX_PAL_GREY_FIRST + 36)}) {
        layout(-2);
        scrollinfo_pos = 4;
        canvas.clear(street);
        draw_new_panel();
        const Panel &ticker = game_panel[FX_HUD_OBJECTIVE];
        const u8 ink = fade[game_panel_style->Text];
        s64 band_light = 0, band_n = 0, ink_n = 0;
        for (s32 y = ticker.Y; y < ticker.Y + ticker.Height; y++)
            for (s32 x = ticker.X; x < ticker.X + ticker.Width; x++) {
                const u8 c = canvas.screen[y * 640 + x];
                if (c == ink)
                    ink_n++;
                else
                    band_light += light(c), band_n++;
            }
        ASSERT_GT(ink_n, 200) << "the words are drawn";
        ASSERT_GT(band_n, 0);
        // Lightness on a 0..63 scale: the band stands a third of it above the words.
        EXPECT_GE(band_light / band_n - light(ink), 21)
            << "band " << band_light / band_n << ", words " << light(ink) << ", street " << (int)street;
    }
    display_palette = pal_kept;
}

TEST_F(HudGoldens, PanelStyleList)
{
    layout(0);
    draw_new_panel();
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_TRUE(golden_matches("hud_panel_list", canvas.screen, 640, 480, 640, golden_palette().data()));
}

TEST_F(HudGoldens, TargetBrackets)
{
    hud_target_hooks.project = [](s32 x, EighthHeight y, s32 z, TqBool sh, s32 *sx, s32 *sy) {
        (void)z, (void)sh;
        *sx = x, *sy = y.raw();
    };
    engn_xc = engn_yc = engn_zc = 0;
    const s16 person = make_thing(TT_PERSON, 1, 200, 0);
    set_thing_fine_y(&things[person], FineHeight(-60 * 32));  // drawn at y 60
    draw_target_person(&things[person], 10);
    Thing car{};
    car.Type = TT_VEHICLE;
    car.X = 400 * 256, set_thing_fine_y(&car, FineHeight(25 * 256));
    car.Radius = 640;
    draw_target_vehicle(&car);
    hud_target_hooks = hud_target_hooks_default;
    EXPECT_GT(canvas.count_not(BACKGROUND), 8 * 20);
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_TRUE(golden_matches("hud_target_brackets", canvas.screen, 640, 480, 640, golden_palette().data()));
}

} // namespace
