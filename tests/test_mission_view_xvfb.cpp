// The mission view in the real program: started into the sample campaign's
// second mission from the command line, the game draws the textured city
// floor from the game camera in a window under Xvfb, and ends the mission by
// itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

TEST(MissionViewXvfb, SampleMissionDrawsTheCityFloor)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionviewx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The second mission lasts about 80 turns, five seconds: the picture is
    // taken a second after its level start.
    XvfbRun r = run_game_under_xvfb(dir, dir, {"-W", "-q", "-m", "0,2"}, 1.0, -1, -1,
        "Mission 2 has no slot; initing anyway");
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    const size_t total = (size_t)pic.w * (size_t)pic.h;
    // The window's picture comes back with its third channel full on every
    // pixel (the window's alpha); colours are told apart by the other two.
    std::map<long long, size_t> counts;
    for (size_t i = 0; i < total; i++)
        counts[(long long)pic.rgb[3 * i] * 65536 + pic.rgb[3 * i + 1]]++;
    size_t most = 0;
    for (const auto &[colour, n] : counts)
        most = std::max(most, n);
    // A blank frame is one colour, a garbage one has no floor: the floor's
    // textures and shades give many colours, none over most of the view, and
    // little of the view is left black.
    EXPECT_GE(counts.size(), 12u) << "distinct colours";
    EXPECT_LE(most * 100, total * 60) << "one colour covers " << most * 100 / total << "% of the view";
    EXPECT_LE(counts[0] * 100, total * 25) << "black covers " << counts[0] * 100 / total << "% of the view";
}

} // namespace
