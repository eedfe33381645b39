// The menus in the real program: on a fresh sample installation, started
// without a mission, the game shows the main page in a window under Xvfb.
// F12, pressed as a hand presses it, saves one "korII" picture; START plays
// the campaign's first mission in the mission view, and once it ends the
// menus run again on the debrief page, which names the result (F12 saves the
// next picture); its OK button leads back to the main page; closing the
// window ends the game with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

constexpr int W = 640, H = 480;

// The run's script. The page is open once the START button's top edge
// (centred, at 6h/10) stands out from the background, and its caption is
// complete once the caption band stays the same for a second; the mission
// view covers the corners with the city floor. Back in the menus the debrief
// page's OK button stands below where the main page has its buttons (top
// edge at 8h/10), so that a click repeated on a busy machine never starts
// another mission.
const char *const menu_steps = R"SH(
pngs() { find "$sample" -name 'korII*.png' | wc -l; }
band() { pnmcut -left 94 -top 60 -width 420 -height 60 "$tmp/grab.ppm" | cksum; }
settled() { grab && b=$(band) && sleep 1 && grab && [ "$(band)" = "$b" ]; }
start_shown() { [ "$(pixel 308 288)" != "$menu_bg" ] && [ "$(pixel 332 288)" != "$menu_bg" ]; }
ok_shown() { [ "$(pixel 300 384)" != "$menu_bg" ] && [ "$(pixel 340 384)" != "$menu_bg" ]; }
wait_until 90 'grab && bg=$(pixel 4 4) && [ "$(pixel 308 288)" != "$bg" ] && [ "$(pixel 332 288)" != "$bg" ]'
menu_bg=$(pixel 4 4)
wait_until 30 settled
keep menu
echo "pngs at the start: $(pngs)"
press F12 0.5
wait_until 30 '[ "$(pngs)" -ge 1 ]'
sleep 1
echo "pngs after F12: $(pngs)"
# On a busy machine the button may still be opening at the first click:
# click again while the menus stay.
for try in 1 2 3; do
  click 320 292
  wait_until 30 'grab && [ "$(pixel 4 4)" != "$menu_bg" ] && [ "$(pixel 635 4)" != "$menu_bg" ] && [ "$(pixel 4 470)" != "$menu_bg" ]' && break
done
echo "mission view shown"
sleep 0.5
grab; keep mission
wait_until 180 'grab && [ "$(pixel 4 4)" = "$menu_bg" ] && [ "$(pixel 635 470)" = "$menu_bg" ]'
echo "menus back"
wait_until 30 'grab && ok_shown'
wait_until 30 settled
echo "debrief shown"
keep back
press F12 0.5
wait_until 30 '[ "$(pngs)" -ge 2 ]'
sleep 1
echo "pngs after the mission: $(pngs)"
for try in 1 2 3; do
  click 320 392
  wait_until 30 'grab && start_shown && ! ok_shown' && break
done
wait_until 1 'grab && start_shown && ! ok_shown'
wait_until 30 settled
echo "main page again"
keep again
close_window
)SH";

// The band of the caption box that holds the caption's lines (the script's
// "band"): which of its pixels differ from the band's own colour.
constexpr int BAND_X = 94, BAND_Y = 60, BAND_W = 420, BAND_H = 60;

std::vector<bool> caption_marks(const Picture &pic)
{
    std::map<int, size_t> counts;
    for (int y = BAND_Y; y < BAND_Y + BAND_H; y++)
        for (int x = BAND_X; x < BAND_X + BAND_W; x++)
            counts[pic.at(x, y)]++;
    int ground = 0;
    size_t most = 0;
    for (const auto &[colour, n] : counts)
        if (n > most) {
            most = n;
            ground = colour;
        }
    std::vector<bool> marks;
    for (int y = BAND_Y; y < BAND_Y + BAND_H; y++)
        for (int x = BAND_X; x < BAND_X + BAND_W; x++)
            marks.push_back(pic.at(x, y) != ground);
    return marks;
}

// The lines of text in the band: runs of rows with marks.
int caption_lines(const std::vector<bool> &marks)
{
    int lines = 0;
    bool in_line = false;
    for (int y = 0; y < BAND_H; y++) {
        bool any = false;
        for (int x = 0; x < BAND_W; x++)
            any = any || marks[(size_t)y * BAND_W + (size_t)x];
        lines += any && !in_line;
        in_line = any;
    }
    return lines;
}

int count_after(const std::string &out, const std::string &label)
{
    const size_t at = out.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(out.c_str() + at + label.size());
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<unsigned, unsigned> png_size(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read((char *)head, sizeof(head)) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
        return {0, 0};
    auto be32 = [&](int at) {
        return (unsigned)head[at] << 24 | (unsigned)head[at + 1] << 16 | (unsigned)head[at + 2] << 8 | head[at + 3];
    };
    return {be32(16), be32(20)};
}

bool have_window_tools()
{
    return have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut", "ppmhist"})
        && std::filesystem::exists(built_program("kv_xclose"));
}

// A failed step ends the script: the steps after it do not run and the run
// does not count as done.
TEST(MenuXvfb, StepsStopAtTheFirstFailure)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("menux_steps");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, "close_window\nfalse\necho \"after the failure\"\n",
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("after the failure"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("steps done"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(MenuXvfb, ScreenshotStartMissionBackToMenusAndCloseWindow)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("menux");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The user files go beside the installation, so that every picture the
    // game saves is found below it. F12 is held for half a second, several
    // frames even on a busy machine (a tap shorter than a frame is lost:
    // keys are read as held at the frame); the keyboard does not repeat
    // within five seconds, so a press stays one press however slowly the
    // release comes.
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, menu_steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user", "KV_XVFB_ARGS=-ardelay 5000"}, 280000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << "closing the window ends the game\n" << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    // One picture per press, the menu screen's size.
    EXPECT_EQ(count_after(r.out, "pngs at the start: "), 0) << r.out;
    EXPECT_EQ(count_after(r.out, "pngs after F12: "), 1) << r.out;
    EXPECT_EQ(count_after(r.out, "pngs after the mission: "), 2) << r.out;
    std::vector<std::string> shots;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind("korII", 0) == 0 && e.path().extension() == ".png")
            shots.push_back(e.path().string());
    ASSERT_EQ(shots.size(), 2u) << r.out;
    for (const std::string &shot : shots) {
        const auto [w, h] = png_size(shot);
        EXPECT_EQ(w, (unsigned)W) << shot;
        EXPECT_EQ(h, (unsigned)H) << shot;
    }

    Picture menu, mission, back, again;
    ASSERT_TRUE(read_plain_ppm(dir + "/menu.ppm", menu)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/mission.ppm", mission)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/back.ppm", back)) << r.out;
    ASSERT_TRUE(read_plain_ppm(dir + "/again.ppm", again)) << r.out;
    for (const Picture *pic : {&menu, &mission, &back, &again}) {
        EXPECT_EQ(pic->w, W);
        EXPECT_EQ(pic->h, H);
    }
    if (mission.w != W || mission.h != H || menu.w != W || back.w != W || again.w != W)
        return;
    // The mission view: the floor's textures and shades give many colours,
    // none over most of the view, and little of it is left black.
    {
        auto counts = colour_counts(mission);
        size_t most = 0;
        for (const auto &[colour, n] : counts)
            most = std::max(most, n);
        const size_t total = (size_t)W * H;
        EXPECT_GE(counts.size(), 12u) << "distinct colours";
        EXPECT_LE(most * 100, total * 60) << "one colour covers " << most * 100 / total << "% of the view";
        EXPECT_LE(counts[0] * 100, total * 25) << "black covers " << counts[0] * 100 / total << "% of the view";
    }
    // The menus before and after: the page's background over most of the
    // window, where the mission view had its floor. The floor's textures
    // have pixels of that colour too (even in a corner), but few.
    const int bg = menu.at(4, 4);
    auto on_bg = [&](const Picture &pic) {
        size_t n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += pic.at(x, y) == bg;
        return n;
    };
    for (const Picture *pic : {&menu, &back, &again})
        EXPECT_GE(on_bg(*pic) * 100, (size_t)W * H * 50) << (pic == &menu ? "menu" : pic == &back ? "back" : "again");
    EXPECT_LE(on_bg(mission) * 100, (size_t)W * H * 25) << "mission";
    // The debrief page is no blank page: its caption shows the page's title
    // over the result. Its OK button leads to the main page with the same
    // one-line caption as before the mission (nothing of the debrief left).
    const std::vector<bool> menu_marks = caption_marks(menu), back_marks = caption_marks(back),
                            again_marks = caption_marks(again);
    EXPECT_EQ(caption_lines(menu_marks), 1);
    EXPECT_EQ(caption_lines(back_marks), 2);
    EXPECT_GE(std::count(back_marks.begin(), back_marks.end(), true), 200) << "the debrief caption's pixels";
    size_t differ = 0;
    for (size_t i = 0; i < menu_marks.size(); i++)
        differ += menu_marks[i] != again_marks[i];
    EXPECT_EQ(differ, 0u) << "the main page's caption differs from the one before the mission";
}

} // namespace
