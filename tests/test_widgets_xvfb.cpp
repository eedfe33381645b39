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
    // The title screen comes up in the start-up mode, 640 x 480, its widgets
    // laid out in proportion: the box (w/8, h/10) of 3w/4 x 2h/5, the quit
    // button centred with its top at 7h/10.
    const int w = 640, h = 480;
    const int left = w / 8, top = h / 10, right = w / 8 + 3 * w / 4 - 1, bottom = h / 10 + 2 * h / 5 - 1;
    const int button_top = 7 * h / 10;
    const int click_x = w / 2, click_y = button_top + 8;
    ProcessResult r = run_program("/bin/sh",
        {"-c", xvfb_script, "sh", built_program("korvath"), dir, dir, std::to_string(click_x),
            std::to_string(click_y)},
        dir, {}, 0, 60000);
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
