// The real program in a window under Xvfb: the run with its picture, and the
// picture read back.
#pragma once
#include <map>
#include <string>
#include <vector>

struct XvfbRun {
    std::string out;     // what the run printed, with "exit=N" at its end
    bool timed_out = false;
};

// True when every named program is on the PATH.
bool have_programs(const std::vector<const char *> &names);

// Starts Xvfb and the game windowed in `sample` with `args` (on SDL's X
// driver), waits `shot_after_s` seconds after the window shows (and, when
// `after_log` is not empty, after the game logs that text), saves a
// picture of the window as `out_dir`/shot.ppm; then clicks at (click_x,
// click_y) of the window unless click_x is negative, and waits for the game
// to end by itself.
// `program` names another built program to run in the game's place. With
// `shot_at_turn` 0 or more, the picture is of that turn of the mission view
// instead, however long the game takes to reach it: the program (one that
// reads KV_SHOT_AT_TURN, as kv_effects_demo does) stops itself with that
// turn on the screen and is continued once the picture is taken.
XvfbRun run_game_under_xvfb(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, double shot_after_s, int click_x, int click_y,
    const std::string &after_log = std::string(), const char *program = "korvath", int shot_at_turn = -1);

// As above without a click: the pointer is centred in the window before the
// picture; then the keys (xdotool key names, space-separated) are held for
// `hold_s` seconds and a second picture, `out_dir`/shot2.ppm, is taken while
// they are down.
XvfbRun run_game_under_xvfb_holding_keys(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, double shot_after_s, const std::string &keys, double hold_s,
    const std::string &after_log = std::string());

// As above, but the run follows `steps`, a shell script with the helpers
// grab, pixel, colours, keep, wait_until, press, click, close_window,
// hold_until, turns_later, frames_later, within_frames and tap (see
// kv_xvfb.cpp); the output holds "steps done" when every step succeeded.
// `env` adds environment entries ("NAME=value") for the game; KV_XVFB_ARGS
// among them adds arguments to Xvfb.
XvfbRun run_game_under_xvfb_steps(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, const std::string &steps, const std::vector<std::string> &env,
    int timeout_ms);

struct Picture {
    int w = 0, h = 0;
    std::vector<int> rgb;
    int at(int x, int y) const
    {
        const size_t i = 3 * ((size_t)y * (size_t)w + (size_t)x);
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

// How many pixels of the picture have each colour (keyed by Picture::at).
std::map<int, size_t> colour_counts(const Picture &pic);

// The glyphs of the text in one line of a picture (rows y0..y1, columns
// x0..x1): the pixels of the colour `ink`, cut apart at empty columns, each
// glyph as its columns' marks.
std::vector<std::vector<std::string>> line_glyphs(const Picture &pic, int ink, int x0, int x1, int y0, int y1);

// Whether the glyphs `status` spell SUCCEEDED in the font of `label`, the
// glyphs of STATUS: its S and U, then C, C, E, E, D, E, D. Empty when they
// do; else what is wrong.
std::string succeeded_status_fault(const std::vector<std::vector<std::string>> &status,
    const std::vector<std::vector<std::string>> &label);

// A plain ("P3") picture file.
bool read_plain_ppm(const std::string &file, Picture &pic);
