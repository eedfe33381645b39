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

namespace {

bool have_program(const char *name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Starts Xvfb, runs the game windowed in the sample installation (on SDL's
// X driver: the test programs choose the dummy one for themselves), waits,
// saves a picture of the window as "shot.ppm", clicks at ($4, $5) of the
// window and prints the game's exit code as "exit=N".
const char *const xvfb_script = R"SH(
game="$1"; sample="$2"; out="$3"; cx="$4"; cy="$5"
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do grep -q . "$tmp/display" 2>/dev/null && break; sleep 0.1; done
if ! grep -q . "$tmp/display"; then echo "no Xvfb"; cat "$tmp/xvfb.log"; kill $xvfb; exit 1; fi
export DISPLAY=":$(head -n 1 "$tmp/display")"
(cd "$sample" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KORVATH_INSTALL_DIR="$sample" exec "$game" -W) &
game=$!
trap 'kill $game $xvfb 2>/dev/null' TERM
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name Nimbrel 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then echo "no window"; kill $game $xvfb; exit 1; fi
echo "window $win"
# The widgets open one after the other, about 40 frames at 16 a second.
sleep 6
echo "picture"
xwd -silent -id "$win" | xwdtopnm 2>/dev/null | pnmtoplainpnm > "$out/shot.ppm" 2>/dev/null
xdotool mousemove --window "$win" "$cx" "$cy"
sleep 0.5
xdotool click --window "$win" 1
echo "clicked"
code=timeout
for _ in $(seq 100); do
  if ! kill -0 $game 2>/dev/null; then wait $game; code=$?; break; fi
  sleep 0.1
done
[ "$code" = timeout ] && kill $game
kill $xvfb
rm -rf "$tmp"
echo "exit=$code"
)SH";

struct Picture {
    int w = 0, h = 0;
    std::vector<int> rgb;
    int at(int x, int y) const
    {
        const size_t i = 3 * ((size_t)y * (size_t)w + (size_t)x);
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

// A plain ("P3") picture file.
bool read_plain_ppm(const std::string &file, Picture &pic)
{
    std::ifstream in(file);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> pic.w >> pic.h >> maxval) || magic != "P3" || pic.w <= 0 || pic.h <= 0)
        return false;
    pic.rgb.resize((size_t)pic.w * (size_t)pic.h * 3);
    for (int &v : pic.rgb)
        if (!(in >> v))
            return false;
    return true;
}

TEST(WidgetsXvfb, TitleWidgetsOpenAndQuitEndsTheGame)
{
    for (const char *p : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtoplainpnm"})
        if (!have_program(p))
            GTEST_SKIP() << p << " is not installed (tools/install-deps.sh installs it)";
    const std::string dir = make_temp_dir("widgetsx");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The title screen at 320 x 200 is shown twice as large: the quit button
    // lies around (160, 7 * 200 / 10) of the screen.
    const int scale = 2;
    const int click_x = 160 * scale, click_y = (140 + 4) * scale;
    ProcessResult r = run_program("/bin/sh",
        {"-c", xvfb_script, "sh", built_program("korvath"), dir, dir, std::to_string(click_x),
            std::to_string(click_y)},
        dir, {}, 0, 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << read_text_file(dir + "/error.log");

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    ASSERT_EQ(pic.w, 320 * scale);
    ASSERT_EQ(pic.h, 200 * scale);
    const int bg = pic.at(4, 4);
    // The box (40, 20) - (279, 99): its frame colour on the corners and the
    // edges, the background outside.
    const int frame = pic.at(40 * scale, 20 * scale);
    EXPECT_NE(frame, bg);
    for (auto [x, y] : {std::pair{279, 20}, {40, 99}, {279, 99}, {160, 20}, {40, 60}})
        EXPECT_EQ(pic.at(x * scale, y * scale), frame) << x << "," << y;
    EXPECT_EQ(pic.at(36 * scale, 16 * scale), bg);
    // The button's top edge at y 140, on both sides of its middle, and the
    // background above its margin.
    const int edge = pic.at(154 * scale, 140 * scale);
    EXPECT_NE(edge, bg);
    EXPECT_EQ(pic.at(166 * scale, 140 * scale), edge);
    EXPECT_EQ(pic.at(160 * scale, 130 * scale), bg);
}

} // namespace
