// The title screen's widgets in the real program: the game runs on the
// sample installation in a window under Xvfb; a picture of the window shows
// the box and the button outlined at their places, and a click on the
// button, made with xdotool, ends the game with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

TEST(WidgetsXvfb, MainPageWidgetsOpenAndQuitEndsTheGame)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("widgetsx");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The main page comes up in the menu mode, 640 x 480, its widgets laid
    // out in proportion: the box (w/8, h/10) of 3w/4 x 2h/5, the quit button
    // centred with its top at 7h/10 + 10.
    const int w = 640, h = 480;
    const int left = w / 8, top = h / 10, right = w / 8 + 3 * w / 4 - 1, bottom = h / 10 + 2 * h / 5 - 1;
    const int button_top = 7 * h / 10 + 10;
    const int click_x = w / 2, click_y = button_top + 8;
    // The widgets open one after the other, about 40 frames at 16 a second;
    // a loaded machine may draw fewer.
    XvfbRun r = run_game_under_xvfb(dir, dir, {"-W"}, 10.0, click_x, click_y);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << read_text_file(dir + "/error.log");

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    ASSERT_EQ(pic.w, w);
    ASSERT_EQ(pic.h, h);
    const int bg = pic.at(4, 4);
    // The box: its frame colour on the corners and the edges, the background
    // outside.
    const int frame = pic.at(left, top);
    EXPECT_NE(frame, bg);
    for (auto [x, y] : {std::pair{right, top}, {left, bottom}, {right, bottom}, {w / 2, top}, {left, h / 4}})
        EXPECT_EQ(pic.at(x, y), frame) << x << "," << y;
    EXPECT_EQ(pic.at(left - 8, top - 8), bg);
    // The button's top edge, on both sides of its middle, and the background
    // above its margin.
    const int edge = pic.at(w / 2 - 12, button_top);
    EXPECT_NE(edge, bg);
    EXPECT_EQ(pic.at(w / 2 + 12, button_top), edge);
    EXPECT_EQ(pic.at(w / 2, button_top - 20), bg);
}

} // namespace
