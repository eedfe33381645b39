// A ground click in the sample mission, the whole program in a child process
// with the click pushed as SDL events between turns: the order goes to the
// steered agent and the go-to marker shows at the clicked point, looked for
// in every drawn frame after the click (it lives for six frames).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "display.h"
#include "engincam.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "kv_process.h"
#include "kv_xvfb.h"
#include "lqscreen.h"
#include "sdl_push.h"

namespace {

// The click lies right of and below the view's centre, on the crossing; the
// region around it is searched for the marker.
constexpr int CLICK_X = 420, CLICK_Y = 300;
constexpr int NEAR_LEFT = 380, NEAR_TOP = 260, NEAR_W = 90, NEAR_H = 60;
// The level's script holds the camera for its first turns; the click waits
// until the view has come back to the agents and stayed put this long.
constexpr int REST_TURNS = 4;
constexpr size_t TURNS_MAX = 600;
// The frames looked at after the click: the marker comes within the first
// few and is gone well before the last.
constexpr int FRAMES_AFTER = 20;

std::string trace_path;
std::vector<std::string> trace;

void write_trace() { write_lines(trace_path, trace); }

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

// The region round the click in the frame just drawn (the turn's sleep
// comes between the drawing and the swap), through the palette.
Picture near_region()
{
    Picture p;
    p.w = NEAR_W, p.h = NEAR_H;
    p.rgb.assign((size_t)3 * NEAR_W * NEAR_H, 0);
    if (display_lock() != 1 || lqDisplay.WScreen == nullptr)
        return p;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    for (int y = 0; y < NEAR_H; y++)
        for (int x = 0; x < NEAR_W; x++) {
            const u8 c = lqDisplay.WScreen[(size_t)(NEAR_TOP + y) * pitch + NEAR_LEFT + x];
            for (int k = 0; k < 3; k++)
                p.rgb[3 * ((size_t)y * NEAR_W + x) + k] = display_palette[3 * c + k] * 4;
        }
    display_unlock();
    return p;
}

std::string marker_in_frame()
{
    int mx = 0, my = 0;
    if (!find_marker_triangle(near_region(), &mx, &my))
        return "none";
    return std::to_string(NEAR_LEFT + mx) + "," + std::to_string(NEAR_TOP + my);
}

int turn = 0, rest = 0, frames_after = -1;
s32 last_xc, last_zc;

void on_turn(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    turn++;
    if (frames_after < 0) {
        rest = (turn > 1 && engn_xc == last_xc && engn_zc == last_zc) ? rest + 1 : 0;
        last_xc = engn_xc, last_zc = engn_zc;
        trace.push_back(std::to_string(turn) + " wait " + std::to_string(engn_xc) + "," + std::to_string(engn_zc));
        // Past the script's hold of the camera (it follows the script's guard
        // while it walks) and at rest.
        if (turn > 16 && rest >= REST_TURNS) {
            trace.push_back(std::to_string(turn) + " before " + marker_in_frame());
            sdl_push::motion(CLICK_X, CLICK_Y);
            sdl_push::button(true, SDL_BUTTON_LEFT, CLICK_X, CLICK_Y);
            frames_after = 0;
        }
    } else {
        if (frames_after == 0)
            sdl_push::button(false, SDL_BUTTON_LEFT, CLICK_X, CLICK_Y);
        trace.push_back(std::to_string(turn) + " after " + marker_in_frame());
        if (++frames_after >= FRAMES_AFTER) {
            write_trace();
            _exit(0);
        }
    }
    if ((size_t)turn >= TURNS_MAX) {
        write_trace();
        _exit(0);
    }
}

void at_exit()
{
    write_trace();
    _exit(0);
}

[[noreturn]] void run_game(const std::string &dir)
{
    enter_installation(dir);
    game_sleep_until = on_turn;
    std::atexit(at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-l", "p", "-m", "0,1"};
    run_game_main(args);
    _exit(0);
}

TEST(GotoMarker, GroundClickSendsTheAgentAndShowsTheMarkerAtThePoint)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("goto_marker");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_game(dir), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(trace_path);
    // The click came once the view rested, with no marker near the point.
    size_t at = 0;
    while (at < lines.size() && lines[at].find(" before ") == std::string::npos)
        at++;
    ASSERT_LT(at, lines.size()) << "the view never came to rest\n" << lines.back();
    EXPECT_NE(lines[at].find(" before none"), std::string::npos) << lines[at];
    ASSERT_EQ(lines.size(), at + 1 + FRAMES_AFTER) << lines.back();
    // The marker's triangle at the clicked point in some of the frames that
    // follow (the animation points in every other frame), all among the
    // first ten; after its six frames it is gone.
    int shown = 0, first = -1, last = -1;
    for (int n = 0; n < FRAMES_AFTER; n++) {
        const std::string &l = lines[at + 1 + n];
        const size_t after = l.find(" after ");
        ASSERT_NE(after, std::string::npos) << l;
        if (l.compare(after + 7, std::string::npos, "none") == 0)
            continue;
        int mx = 0, my = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + after + 7, "%d,%d", &mx, &my), 2) << l;
        EXPECT_LE(std::abs(mx - CLICK_X), 6) << l;
        EXPECT_LE(std::abs(my - CLICK_Y), 6) << l;
        shown++;
        first = (first < 0) ? n : first;
        last = n;
    }
    EXPECT_GE(shown, 2);
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 10) << "the marker outlived its six frames";
    EXPECT_LE(last - first, 5) << "the marker outlived its six frames";
    // The order behind it: the steered agent (thing 4) to the clicked
    // ground at its height + 20, carried out.
    const std::string log = read_text_file(dir + "/error.log");
    const size_t go = log.find("process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data(4), X(");
    ASSERT_NE(go, std::string::npos) << log;
    EXPECT_NE(log.find("Y(20)", go), std::string::npos) << log;
    EXPECT_NE(log.find("): action done", go), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

} // namespace
