// The HUD in the game's window: a picture of the first sample mission with
// the HUD over the city, and the next one after Ctrl+F10 without it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

const char *const hud_steps = R"SH(
shot() {
  grab 2>/dev/null && [ -s "$tmp/grab.ppm" ] && return 0
  win=$(xdotool search --onlyvisible --name Nimbrel 2>/dev/null | tail -n 1)
  return 1
}
city() { shot && [ "$(colours)" -gt 60 ]; }
wait_until 60 city
# The camera follows the mission's opening walker for a second: the HUD
# shows once the script lets go of it and the view rests on the agents.
wait_until 60 script_camera_freed
wait_until 30 at_rest 200000
# Near-white pixels over the top left: the agents' bars, which lie below the
# top row of panels (the area the pictures are checked in below).
whites() { pnmcut -left 0 -top 0 -width 240 -height 110 "$tmp/grab.ppm" | ppmhist -noheader | awk '$1 >= 240 && $2 >= 240 && $3 >= 240 { n += $NF } END { print n + 0 }'; }
shot && keep hud
bars=$(whites)
# Ctrl+F10 held until the game logs that it hid the panels; the picture is
# kept once a frame without them has reached the window.
hold_until ctrl+F10 30 'grep -q "display_keys_input: Panels hidden" "$sample/error.log"'
wait_until 30 'shot && [ $(( $(whites) * 10 )) -le "$bars" ]'
keep nohud
close_window
)SH";

// The most frequent colour of a rectangle and its share in %.
int top_colour(const Picture &p, int x0, int y0, int x1, int y1, int *share)
{
    std::map<int, int> counts;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const size_t i = 3 * ((size_t)y * (size_t)p.w + (size_t)x);
            counts[(p.rgb[i] << 16) | (p.rgb[i + 1] << 8) | p.rgb[i + 2]]++;
        }
    int best = -1, n = 0;
    for (const auto &[c, k] : counts)
        if (k > n)
            best = c, n = k;
    *share = n * 100 / ((x1 - x0) * (y1 - y0));
    return best;
}

// Pixels of one colour in a rectangle.
int colour_count(const Picture &p, int colour, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const size_t i = 3 * ((size_t)y * (size_t)p.w + (size_t)x);
            n += ((p.rgb[i] << 16) | (p.rgb[i + 1] << 8) | p.rgb[i + 2]) == colour;
        }
    return n;
}

// Near-white pixels (the bars) in a rectangle.
int white_count(const Picture &p, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const size_t i = 3 * ((size_t)y * (size_t)p.w + (size_t)x);
            n += p.rgb[i] >= 240 && p.rgb[i + 1] >= 240 && p.rgb[i + 2] >= 240;
        }
    return n;
}

TEST(HudXvfb, SampleMissionShowsTheHudAndCtrlF10HidesIt)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "ppmhist"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("hudx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "st", "-m", "0,1"}, hud_steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    if (r.out.find("the game ended while waiting") != std::string::npos)
        FAIL() << "the mission ended before the pictures were taken\n" << r.out;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("display_keys_input: Panels hidden"), std::string::npos) << r.out;
    // One hold is one press: the panels stay hidden.
    EXPECT_EQ(log.find("display_keys_input: Panels shown"), std::string::npos) << r.out;
    Picture hud, bare;
    ASSERT_TRUE(read_plain_ppm(dir + "/hud.ppm", hud)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/nohud.ppm", bare)) << r.out;
    ASSERT_EQ(hud.w, 640);
    ASSERT_EQ(hud.h, 480);
    ASSERT_EQ(bare.w, hud.w);
    ASSERT_EQ(bare.h, hud.h);
    // The objective ticker's band along the bottom is mostly its own
    // translucent colour, which the city alone hardly has; the agents' bars
    // over the top left are white, which the city there has none of. The
    // camera moves between the pictures, so the city is not compared.
    int share = 0, bare_share = 0;
    const int band = top_colour(hud, 0, 464, 640, 480, &share);
    top_colour(bare, 0, 464, 640, 480, &bare_share);
    const int band_in_bare = colour_count(bare, band, 0, 464, 640, 480) * 100 / (640 * 16);
    const int bars = white_count(hud, 0, 0, 240, 110), bare_bars = white_count(bare, 0, 0, 240, 110);
    printf("ticker band: %d%% of one colour with the HUD, %d%% of it without; white in the agent panels: %d and %d\n",
        share, band_in_bare, bars, bare_bars);
    EXPECT_GE(share, 40);
    EXPECT_LE(band_in_bare, 5);
    EXPECT_GE(bars, 300);
    EXPECT_LE(bare_bars * 10, bars);
}

} // namespace
