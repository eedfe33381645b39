// Mouse orders in the real program under Xvfb: a left click on open ground
// in the sample mission's view sends the steered agent there (the order in
// the log), and a click on agent 2's badge selects that agent. (The go-to
// marker the click shows is looked for frame by frame in test_goto_marker:
// its six frames are too short for pictures grabbed from outside.)
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The camera follows the guard of the level's script for its first second;
// the orders are taken once the script has let go of it (logged with
// "-l s") and the view has glided back to the agents and rests. The ground
// click lies right of and below the view's centre (the crossing), the badge
// of agent slot 1 at the top left of the 640 x 480 window.
const char *const click_steps = R"SH(
wait_until 60 script_camera_freed
wait_until 30 at_rest 200000
click 420 300
wait_until 30 "grep -q 'packet AGENT_GOTO_GND_PT_ABS(' \"$sample/error.log\""
click 84 16
wait_until 30 "grep -q 'packet SELECT_AGENT(' \"$sample/error.log\""
close_window
)SH";

TEST(IngameInputXvfb, GroundClickSendsTheAgentAndABadgeClickSelects)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("ingame_inputx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "pst", "-m", "0,1"}, click_steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    if (r.out.find("the game ended while waiting") != std::string::npos)
        FAIL() << "the mission ended before the clicks were taken\n" << r.out;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    // The ground order goes to the steered agent (thing 4, agent slot 0) at
    // the clicked point with the ground's height + 20, and is carried out.
    const size_t go = log.find("process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data(4), X(");
    ASSERT_NE(go, std::string::npos) << log;
    EXPECT_NE(log.find("Y(20)", go), std::string::npos) << log;
    EXPECT_NE(log.find("): action done", go), std::string::npos) << log;
    // The badge click: agent slot 1 (thing 3) for the steered agent.
    EXPECT_NE(log.find("process_packet: Player 0 packet SELECT_AGENT( Data(4), X(3) ): action done"),
        std::string::npos) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// The HUD's scanner in the sample mission at 640 x 480: its box (the
// layout's scanner panel) shows the city round the camera, turns with the
// view while the turn key (Delete) is held, and a click on its middle sends
// the steered agent to the map point under it.
const int scan_x = 8, scan_y = 324, scan_w = 190, scan_h = 126;
const char *const scanner_steps = R"SH(
wait_until 60 script_camera_freed
wait_until 30 at_rest 200000
grab; keep scan_a
t=$(turns_shown)
hold_until Delete 30 "[ \"\$(turns_shown)\" -ge $((t + 13)) ]"
turns_later 2
grab; keep scan_b
click 103 395
wait_until 30 "grep -q 'packet AGENT_GOTO_GND_PT_ABS(' \"$sample/error.log\""
close_window
)SH";

TEST(IngameInputXvfb, ScannerShowsTheCityTurnsWithTheViewAndTakesAClick)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmcut", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("ingame_scannerx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "pst", "-m", "0,1"}, scanner_steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    if (r.out.find("the game ended while waiting") != std::string::npos)
        FAIL() << "the mission ended before the click was taken\n" << r.out;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(log.find("process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data(4), X("), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("KRVN: SCANNER_"), std::string::npos) << "no scanner warning\n" << log;
    EXPECT_EQ(log.find("Scaner blips"), std::string::npos) << "no scanner warning\n" << log;
    Picture a, b;
    ASSERT_TRUE(read_plain_ppm(dir + "/scan_a.ppm", a)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/scan_b.ppm", b)) << r.out;
    // The map inside the box: the ground, the roads and the houses' outlines
    // in several colours, and a turned picture after the key.
    std::set<int> colours;
    int changed = 0;
    for (int y = scan_y; y < scan_y + scan_h; y++)
        for (int x = scan_x; x < scan_x + scan_w - 30; x++) {
            colours.insert(a.at(x, y));
            changed += a.at(x, y) != b.at(x, y);
        }
    EXPECT_GE(colours.size(), 6u);
    EXPECT_GT(changed, scan_w * scan_h / 10) << "the scanner turned";
    std::filesystem::remove_all(dir);
}

} // namespace
