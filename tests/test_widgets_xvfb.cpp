// The main page's widgets in the real program: the game runs on the sample
// installation in a window under Xvfb; a picture of the window shows the
// LOG IN, QUIT and LOAD GAME buttons at their places over the page's tiled
// background, the status bar above them and no application bar, and a
// click on QUIT, made with xdotool, ends the game with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The picture is taken once the three buttons' top edges stand out from the
// tiled background (the tile repeats every 32 pixels, so a point 160 pixels
// to the left shows the background there) and the buttons have stopped
// opening; then QUIT is clicked. The pointer stands where the checks do not
// look.
const char *const widget_steps = R"SH(
shown_at() { [ "$(pixel $1 $2)" != "$(pixel $(($1 - 160)) $2)" ]; }
main_shown() { for top in 300 329 358; do shown_at 308 $top && shown_at 332 $top || return 1; done; }
buttons() { pnmcut -left 160 -top 290 -width 320 -height 100 "$tmp/grab.ppm" | cksum; }
settled() { grab && b=$(buttons) && sleep 0.5 && grab && [ "$(buttons)" = "$b" ]; }
xdotool mousemove --window "$win" 512 384
wait_until 90 'grab && main_shown'
wait_until 30 settled
keep shot
click 320 337
)SH";

TEST(WidgetsXvfb, MainPageWidgetsOpenAndQuitEndsTheGame)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("widgetsx");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The main page comes up in the menu mode, 640 x 480: the three buttons
    // centred with their tops at 300, 329 and 358.
    const int w = 640, h = 480;
    const int button_tops[] = {300, 329, 358};
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, widget_steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(log.find("KRVN: show_menu_screen: Page 6\n"), std::string::npos) << log;

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    ASSERT_EQ(pic.w, w);
    ASSERT_EQ(pic.h, h);
    // The background: the tile's colours, between the status bar and the
    // pointer (centred in the window before the picture); the bottom of the page, where the application bar would
    // stand, holds nothing else.
    std::set<int> tile;
    for (int y = 100; y < 200; y++)
        for (int x = 0; x < w; x++)
            tile.insert(pic.at(x, y));
    EXPECT_GE(tile.size(), 1u);
    EXPECT_LE(tile.size(), 2u) << "the tile's two colours";
    for (int y = h - 48; y < h; y++)
        for (int x = 0; x < w; x += 3)
            ASSERT_TRUE(tile.count(pic.at(x, y))) << "no application bar: " << x << "," << y;
    // The status bar's boxes: outlines across the top.
    int bar_marks = 0;
    for (int x = 0; x < w; x++)
        bar_marks += !tile.count(pic.at(x, 5));
    EXPECT_GE(bar_marks, 150) << "the status bar's outlines";
    // Each button's top edge, on both sides of its middle, and the
    // background above its margin.
    for (int top : button_tops) {
        EXPECT_FALSE(tile.count(pic.at(w / 2 - 12, top))) << top;
        EXPECT_FALSE(tile.count(pic.at(w / 2 + 12, top))) << top;
    }
    EXPECT_TRUE(tile.count(pic.at(w / 2, 300 - 20)));
    EXPECT_TRUE(tile.count(pic.at(w / 2, 358 + 40)));
}

} // namespace
