// The pause panel in the real program: the first mission started from the
// command line in a window under Xvfb; P held opens the panel centred over
// the frozen view with its three bars, the sample bar dragged to its ends
// empties and fills it in the highlight colour, and ABORT ends the mission
// and the game with exit code 0. Closing the window while the panel is up
// also ends the game with exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The panel at 640 x 480, where the sample installation's pop-up sprites
// have scale 2: 466 x 244 centred, the bars at X 205, 238 x 18, rows 187,
// 231 and 275; QUIT (the abort button) centred at X 397 with its top at 333.
constexpr int PANEL_X = 87, PANEL_Y = 118, PANEL_W = 466, PANEL_H = 244;
constexpr int BAR_X = 205, BAR_W = 238;
constexpr int BAR_Y[3] = {187, 231, 275};
constexpr int ABORT_X = 397, ABORT_Y = 340;

std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Opens the panel: P held until the game logs the opening, then let go; the
// panel is drawn once P is up, and counts as shown when the window has its
// edge of one colour (top, left and right) and its three bars of another.
std::string open_panel_steps()
{
    const int mid_y = PANEL_Y + PANEL_H / 2;
    std::string s = R"SH(
shot() {
  grab 2>/dev/null && [ -s "$tmp/grab.ppm" ] && return 0
  win=$(xdotool search --onlyvisible --name Nimbrel 2>/dev/null | tail -n 1)
  return 1
}
wait_until 30 shot
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool keydown p
wait_until 30 'grep -q "pause_screen_handle: Open" "$sample/error.log"'
sleep 0.5
xdotool keyup p
panel_shown() {
  shot || return 1
)SH";
    s += "  e=$(pixel " + point(PANEL_X + 10, PANEL_Y) + "); b=$(pixel " + point(BAR_X + 60, BAR_Y[0]) + ")\n";
    s += "  [ \"$b\" != \"$e\" ]";
    for (const std::string &at : {point(PANEL_X + PANEL_W / 2, PANEL_Y), point(PANEL_X, mid_y), point(PANEL_X + PANEL_W - 1, mid_y)})
        s += " && [ \"$(pixel " + at + ")\" = \"$e\" ]";
    for (int i = 1; i < 3; i++)
        s += " && [ \"$(pixel " + point(BAR_X + 60, BAR_Y[i]) + ")\" = \"$b\" ]";
    s += "\n}\nwait_until 30 panel_shown\n";
    return s;
}

// Drags on the window from one point to another and lets go.
const char *const drag_steps = R"SH(
drag() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
  xdotool mousedown --window "$win" 1; sleep 0.3
  xdotool mousemove --window "$win" "$3" "$4"; sleep 0.5
  xdotool mouseup --window "$win" 1; sleep 0.5
}
)SH";

TEST(PauseXvfb, PanelOverTheFrozenMissionAndAbort)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("pausex");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The sample bar: its left end (value 0), then its right end (322), on
    // its third pixel row.
    const int y = BAR_Y[0] + 2;
    std::string steps = open_panel_steps() + drag_steps;
    steps += "shot; keep paused1; sleep 0.5; shot; keep paused2\n";
    steps += "drag " + point(BAR_X + 40, y) + " " + point(BAR_X + 2, y) + "; shot; keep empty\n";
    steps += "drag " + point(BAR_X + 40, y) + " " + point(BAR_X + BAR_W - 4, y) + "; shot; keep full\n";
    steps += "click " + point(ABORT_X, ABORT_Y) + "\n";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-m", "0,1"}, steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("pause_screen_handle: Closed, mission abandoned"), std::string::npos) << log;
    Picture p1, p2, empty, full;
    ASSERT_TRUE(read_plain_ppm(dir + "/paused1.ppm", p1)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/paused2.ppm", p2));
    ASSERT_TRUE(read_plain_ppm(dir + "/empty.ppm", empty));
    ASSERT_TRUE(read_plain_ppm(dir + "/full.ppm", full));
    ASSERT_EQ(p1.w, 640);
    ASSERT_EQ(p1.h, 480);
    // The mission stands still under the panel.
    EXPECT_EQ(p1.rgb, p2.rgb) << "the view moved while paused";
    // The panel's top edge: one colour along it, centred on the screen.
    const int edge = p1.at(PANEL_X + 10, PANEL_Y);
    for (int x = PANEL_X + 10; x < PANEL_X + PANEL_W - 60; x += 7)
        ASSERT_EQ(p1.at(x, PANEL_Y), edge) << "top edge at " << x;
    EXPECT_EQ(p1.at(PANEL_X, PANEL_Y + PANEL_H / 2), edge) << "left edge";
    EXPECT_EQ(p1.at(PANEL_X + PANEL_W - 1, PANEL_Y + PANEL_H / 2), edge) << "right edge";
    // Three bars of one colour, unlike the panel behind them.
    const int bar = p1.at(BAR_X + 60, BAR_Y[0]);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p1.at(BAR_X + 60, BAR_Y[i]), bar) << "bar " << i;
        EXPECT_NE(p1.at(BAR_X + 60, BAR_Y[i] - 3), bar) << "bar " << i;
    }
    // The sample bar emptied and filled: the fill's colour stands where the
    // bar's stood, along the whole bar.
    const int fy = BAR_Y[0] + 5;
    for (int x : {BAR_X + 10, BAR_X + 60, BAR_X + BAR_W - 12}) {
        EXPECT_EQ(empty.at(x, fy), bar) << x;
        EXPECT_NE(full.at(x, fy), bar) << x;
        EXPECT_EQ(full.at(x, fy), full.at(BAR_X + 10, fy)) << x;
    }
    std::filesystem::remove_all(dir);
}

TEST(PauseXvfb, ClosingTheWindowWhilePausedEndsTheGame)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("pausecx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    const std::string steps = open_panel_steps() + "close_window\n";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-m", "0,1"}, steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

} // namespace
