// Mouse orders in the real program under Xvfb: a left click on open ground
// in the sample mission's view sends the steered agent there (the order in
// the log), and a click on agent 2's badge selects that agent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The camera follows the guard of the level's script for its first second;
// the orders are taken after it. The ground click lies right of and below
// the view's centre (the crossing), the badge of agent slot 1 at the top
// left of the 640 x 480 window.
const char *const click_steps = R"SH(
sleep 1.6
click 420 300
wait_until 6 "grep -q 'packet AGENT_GOTO_GND_PT_ABS(' \"$sample/error.log\""
grab
keep goto
click 84 16
wait_until 6 "grep -q 'packet SELECT_AGENT(' \"$sample/error.log\""
)SH";

TEST(IngameInputXvfb, GroundClickSendsTheAgentAndABadgeClickSelects)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("ingame_inputx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "p", "-m", "0,1"}, click_steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    if (r.out.find("the game ended while waiting") != std::string::npos)
        GTEST_SKIP() << "the mission ended before the clicks were taken\n" << r.out;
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

} // namespace
