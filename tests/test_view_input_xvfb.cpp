// The mission view's keys in the real program: with the pointer in the middle
// of the window, holding Right (scroll) and End (zoom in) moves the camera,
// so the picture changes while the city floor still fills the view.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <map>
#include <string>

#include "fx_conf.h"
#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The floor's textures and shades give many colours, none over nearly all
// of the view (open grass, the sample's most even ground, keeps to about
// 62%), and little of the view is left black.
void expect_floor(const Picture &pic, const char *which)
{
    SCOPED_TRACE(which);
    const size_t total = (size_t)pic.w * (size_t)pic.h;
    std::map<int, size_t> counts = colour_counts(pic);
    size_t most = 0;
    for (const auto &[colour, n] : counts)
        most = std::max(most, n);
    EXPECT_GE(counts.size(), 12u) << "distinct colours";
    EXPECT_LE(most * 100, total * 80) << "one colour covers " << most * 100 / total << "% of the view";
    EXPECT_LE(counts[0] * 100, total * 25) << "black covers " << counts[0] * 100 / total << "% of the view";
}

TEST(ViewInputXvfb, RightAndEndMoveTheView)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("viewinputx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // Mission 2 fails by its clock, shortened so that the game ends soon after.
    std::ofstream(dir + "/conf/miss000.ini") << fx_campaign_ini_text_mission2_clock(64);
    XvfbRun r = run_game_under_xvfb_holding_keys(dir, dir, {"-W", "-q", "-m", "0,2"}, 0.5, "Right End", 1.5,
        "Mission 2 has no slot; initing anyway");
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("held"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    Picture before, after;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", before)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot2.ppm", after)) << r.out;
    ASSERT_EQ(before.w, after.w);
    ASSERT_EQ(before.h, after.h);
    expect_floor(before, "before");
    expect_floor(after, "while held");
    size_t changed = 0;
    for (int y = 0; y < before.h; y++)
        for (int x = 0; x < before.w; x++)
            changed += before.at(x, y) != after.at(x, y);
    const size_t total = (size_t)before.w * (size_t)before.h;
    EXPECT_GE(changed * 100, total * 30) << "only " << changed * 100 / total << "% of the view changed";
}

} // namespace
