// The intro in the real program: started into the first mission without
// "-q", the game shows the sample installation's intro (bars of eight colours
// filling the window) before the mission, and ends by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// Each 6-bit palette value v shows as 8-bit 4v .. 4v + 3.
bool near(int got, int six_bit) { return std::abs(got - 4 * six_bit - 1) <= 4; }

} // namespace

TEST(MoviesXvfb, IntroShowsItsBarsInTheirColours)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "ppmhist"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("moviesx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The first picture of eight colours: the movie fills the window. The
    // wait ends with the game, which ends by itself after the mission; the
    // bound is only for a game that hangs (a busy machine can take many
    // seconds to load the intro).
    const std::string steps = R"SH(
wait_until 90 'grab && [ "$(colours)" -eq 8 ]'
keep intro
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-m", "0,9"}, steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Smack"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    ASSERT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/intro.ppm", pic));
    // The bars' colours as the movie's palette gives them: twenty bars 16 of
    // 320 pixels wide, the eight colours in turn, so each colour covers two or
    // three twentieths of the picture.
    static const int bars[8][3] = {{63, 63, 63}, {63, 63, 0}, {0, 63, 63}, {0, 63, 0},
                                   {63, 0, 63}, {63, 0, 0},   {0, 0, 63},  {16, 16, 16}};
    const std::map<int, size_t> counts = colour_counts(pic);
    const size_t total = (size_t)pic.w * (size_t)pic.h;
    std::string seen;
    for (const auto &[colour, count] : counts)
        if (count * 100 > total)
            seen += std::to_string(colour >> 16) + "," + std::to_string((colour >> 8) & 255) + "," +
                    std::to_string(colour & 255) + ": " + std::to_string(count) + "\n";
    for (const auto &bar : bars) {
        size_t n = 0;
        for (const auto &[colour, count] : counts)
            if (near(colour >> 16, bar[0]) && near((colour >> 8) & 255, bar[1]) && near(colour & 255, bar[2]))
                n += count;
        EXPECT_GE(n * 20, total * 2) << bar[0] << " " << bar[1] << " " << bar[2] << " among\n" << seen;
        EXPECT_LE(n * 20, total * 3) << bar[0] << " " << bar[1] << " " << bar[2] << " among\n" << seen;
    }
}
