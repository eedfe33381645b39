// Effects in the game's window: the first sample mission with a bang, a fire,
// a thick laser between two agents, an electric strand and fifty debris
// faces laid out by a test hook at a fixed turn, against the same mission
// without them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fx_images.h"
#include "fx_install.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

int rgb_of(const FxPalette &pal, int c) { return (pal[c].r * 4) << 16 | (pal[c].g * 4) << 8 | pal[c].b * 4; }

size_t pixels_in(const Picture &pic, const std::set<int> &colours)
{
    size_t n = 0;
    for (const auto &[c, k] : colour_counts(pic))
        if (colours.count(c) != 0)
            n += k;
    return n;
}

TEST(EffectsXvfb, BangColumnAndFlamesShowInTheWindow)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes fade = fx_fade_table(pal);
    const FxBytes ghost = fx_ghost_table(pal, FX_GHOST_INTENSITY);
    const u8 magenta = fx_palette_nearest(pal, 63, 0, 63);
    // The column's line through fade row 32 and its slices over anything.
    std::set<int> column{rgb_of(pal, fade[32 * 256 + magenta])};
    for (int under = 0; under < 256; under++)
        column.insert(rgb_of(pal, ghost[(size_t)under * 256 + magenta]));
    // The fire ramp at the flames' brightness.
    std::set<int> flames;
    const std::vector<FxImage> images = fx_multicolour_images();
    for (int img : {FX_MSPR_FLAME_SMALL, FX_MSPR_FLAME_LARGE})
        for (s16 px : images[(size_t)img].Pixels)
            if (px != FX_TRANSPARENT)
                flames.insert(rgb_of(pal, fade[32 * 256 + px]));
    struct Shot {
        bool plain;
        const char *after;
        Picture pic;
        std::string log;
    } shots[] = {{true, "Mission 9 has no slot; initing anyway", {}, ""},
        {false, "Effects demo: effects placed", {}, ""}};
    // Both pictures are of one turn, some 16 turns after the effects are
    // placed (at turn 40), so that both show the same view of the street:
    // the program stops itself on that turn while its picture is taken. The
    // first run places no effects.
    constexpr int SHOT_TURN = 56;
    for (Shot &s : shots) {
        const std::string dir = make_temp_dir(s.plain ? "effectsx_plain" : "effectsx_effects");
        ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
        if (s.plain)
            setenv("KV_EFFECTS_DEMO_PLAIN", "1", 1);
        XvfbRun r = run_game_under_xvfb(
            dir, dir, {"-W", "-q", "-l", "t", "-m", "0,9"}, 1.0, -1, -1, s.after, "kv_effects_demo", SHOT_TURN);
        unsetenv("KV_EFFECTS_DEMO_PLAIN");
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_NE(r.out.find("turn " + std::to_string(SHOT_TURN) + " held"), std::string::npos) << r.out;
        s.log = read_text_file(dir + "/error.log");
        EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << s.log;
        ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", s.pic)) << r.out;
    }
    EXPECT_NE(shots[1].log.find("Effects demo: effects placed"), std::string::npos) << shots[1].log;
    EXPECT_EQ(shots[1].log.find("KRVN: draw"), std::string::npos) << shots[1].log;
    EXPECT_EQ(shots[1].log.find("Rendr:"), std::string::npos) << shots[1].log;
    EXPECT_EQ(shots[1].log.find("Error: "), std::string::npos) << shots[1].log;
    EXPECT_GT(pixels_in(shots[1].pic, column), pixels_in(shots[0].pic, column) + 20);
    EXPECT_GT(pixels_in(shots[1].pic, flames), pixels_in(shots[0].pic, flames) + 20);
}

} // namespace
