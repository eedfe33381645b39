// Mouse orders in the real program under Xvfb: a left click on open ground
// in the sample mission's view sends the steered agent there (the order in
// the log) and shows the go-to marker at that point, and a click on agent
// 2's badge selects that agent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The camera follows the guard of the level's script for its first second;
// the orders are taken once the script has let go of it (logged with
// "-l s") and the view has glided back to the agents and rests. The ground click lies right of and below
// the view's centre (the crossing), the badge of agent slot 1 at the top
// left of the 640 x 480 window.
//
// The go-to marker lives for six drawn frames after the order (a third of a
// second at full speed), so the region around the clicked point is grabbed
// over and over from the press until a second after the order shows in the
// log: near_N.ppm, and near_before.ppm with the pointer already in place
// (the region from (380, 260), 90 x 60 pixels).
const int near_left = 380, near_top = 260, near_w = 90, near_h = 60;
const char *const click_steps = R"SH(
# The loop only dumps the window (a busy machine must not make it miss the
# marker's few frames); the dumps are cut and converted afterwards.
near() {
  "$KV_XWDTOPPM" < "$1" 2>/dev/null | pnmcut -left 380 -top 260 -width 90 -height 60 |
    pnmtoplainpnm > "$out/near_$2.ppm"
  rm -f "$1"
}
wait_until 60 script_camera_freed
wait_until 30 at_rest 200000
xdotool mousemove --window "$win" 420 300
sleep 0.3
xwd -silent -id "$win" > "$tmp/before.xwd"
near "$tmp/before.xwd" before
(
  n=0; until_ns=""
  while [ $n -lt 300 ]; do
    xwd -silent -id "$win" > "$tmp/near_$n.xwd"; n=$((n + 1))
    now=$(date +%s%N)
    if [ -z "$until_ns" ]; then
      grep -q 'packet AGENT_GOTO_GND_PT_ABS(' "$sample/error.log" && until_ns=$((now + 1000000000))
    elif [ "$now" -ge "$until_ns" ]; then
      break
    fi
  done
  echo "$n" > "$out/near_count"
) &
grabber=$!
xdotool mousedown --window "$win" 1; sleep 0.1; xdotool mouseup --window "$win" 1
wait $grabber
wait_until 6 "grep -q 'packet AGENT_GOTO_GND_PT_ABS(' \"$sample/error.log\""
click 84 16
wait_until 6 "grep -q 'packet SELECT_AGENT(' \"$sample/error.log\""
close_window
for f in "$tmp"/near_*.xwd; do n=${f##*/near_}; near "$f" "${n%.xwd}"; done
)SH";

// Where a frame of the sample's go-to marker animation shows in a picture:
// its pointing triangle, five pure green pixels over three over one, each
// row closed by black at both ends and black above the widest row.
bool find_marker_triangle(const Picture &p, int *at_x, int *at_y)
{
    auto green = [&](int x, int y) { return p.at(x, y) == 0x00fc00; };
    auto black = [&](int x, int y) { return p.at(x, y) == 0x000000; };
    for (int y = 1; y + 3 < p.h; y++)
        for (int x = 1; x + 6 < p.w; x++) {
            bool ok = black(x - 1, y) && black(x + 5, y) && black(x + 2, y + 3);
            for (int i = 0; ok && i < 5; i++)
                ok = green(x + i, y) && black(x + i, y - 1);
            ok = ok && black(x, y + 1) && black(x + 4, y + 1) && black(x + 1, y + 2) && black(x + 3, y + 2);
            for (int i = 1; ok && i < 4; i++)
                ok = green(x + i, y + 1);
            if (ok && green(x + 2, y + 2)) {
                *at_x = x + 2, *at_y = y + 2;
                return true;
            }
        }
    return false;
}

TEST(IngameInputXvfb, GroundClickSendsTheAgentAndABadgeClickSelects)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmcut", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("ingame_inputx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "ps", "-m", "0,1"}, click_steps, {}, 120000);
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
    // The marker shows at the clicked point in the pictures after the click,
    // where the picture before it has none.
    Picture before;
    ASSERT_TRUE(read_plain_ppm(dir + "/near_before.ppm", before)) << r.out;
    ASSERT_EQ(before.w, near_w);
    ASSERT_EQ(before.h, near_h);
    int mx = 0, my = 0;
    EXPECT_FALSE(find_marker_triangle(before, &mx, &my)) << mx << "," << my;
    const std::string grabbed = read_text_file(dir + "/near_count");
    ASSERT_FALSE(grabbed.empty()) << r.out;
    const int count = std::stoi(grabbed);
    int shown = 0, first = -1;
    for (int n = 0; n < count; n++) {
        Picture after;
        ASSERT_TRUE(read_plain_ppm(dir + "/near_" + std::to_string(n) + ".ppm", after)) << n;
        if (!find_marker_triangle(after, &mx, &my))
            continue;
        shown++;
        if (first < 0)
            first = n;
        // Within 30 pixels of the click (the camera still moves a little).
        EXPECT_LE(std::abs(near_left + mx - 420), 30) << n;
        EXPECT_LE(std::abs(near_top + my - 300), 30) << n;
    }
    printf("the marker's triangle in %d of %d pictures after the press, first in picture %d\n", shown, count, first);
    EXPECT_GT(shown, 0) << r.out;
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
press Delete 0.8
sleep 0.3
grab; keep scan_b
click 103 395
wait_until 6 "grep -q 'packet AGENT_GOTO_GND_PT_ABS(' \"$sample/error.log\""
close_window
)SH";

TEST(IngameInputXvfb, ScannerShowsTheCityTurnsWithTheViewAndTakesAClick)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmcut", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("ingame_scannerx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "ps", "-m", "0,1"}, scanner_steps, {}, 120000);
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
