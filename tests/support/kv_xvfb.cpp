#include "kv_xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "kv_process.h"

bool have_programs(const std::vector<const char *> &names)
{
    for (const char *name : names) {
        const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return false;
    }
    return true;
}

namespace {

// The start of every run: $1 the game, $2 the installation, $3 where the
// pictures go, $4 $5 $6 kept for the steps, then the game's arguments. Xvfb
// (with the extra arguments KV_XVFB_ARGS) and the game start, and $win is
// the game's window. The server never resets: it would when the last client
// leaves, and a window search that ends just as the game connects would then
// refuse the game its display. Its keyboard does not repeat within a minute:
// a key is held until the game has acted on it (see hold_until), which on a
// busy machine takes longer than the usual delay of two thirds of a second,
// and a repeat would be taken for a second press.
const char *const xvfb_start = R"SH(
game="$1"; sample="$2"; out="$3"; wait_s="$4"; cx="$5"; cy="$6"
shift 6
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -ardelay 60000 $KV_XVFB_ARGS 3>"$tmp/display" >/dev/null 2>"$tmp/xvfb.log" &
xvfb=$!
# It tells its display once it has found a free one and started, which takes
# a while on a busy machine; waiting ends early if it gives up.
for _ in $(seq 600); do
  grep -q . "$tmp/display" 2>/dev/null && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
if ! grep -q . "$tmp/display"; then echo "no Xvfb"; cat "$tmp/xvfb.log"; kill $xvfb; exit 1; fi
export DISPLAY=":$(head -n 1 "$tmp/display")"
# The X11 and D-Bus libraries keep memory that the leak checker cannot trace
# back; leaks are checked in every other test.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
(cd "$sample" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KORVATH_INSTALL_DIR="$sample" exec "$game" "$@") &
game=$!
trap 'kill $game $xvfb 2>/dev/null' TERM
win=""
for _ in $(seq 300); do
  win=$(xdotool search --name Nimbrel 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 $game 2>/dev/null || break
  sleep 0.1
done
if [ -z "$win" ]; then echo "no window"; kill $game $xvfb 2>/dev/null; exit 1; fi
echo "window $win"
)SH";

// $4 seconds to the picture (counted from the log line KV_SHOT_AFTER_LOG when
// it is set; with KV_SHOT_AT_TURN set, the picture is taken once that turn has
// been shown instead, which needs "-l t"), $5 $6 the click (none when $5 is negative). With KV_HOLD_KEYS
// set, the pointer is centred in the window before the picture, and the keys
// are then held for KV_HOLD_S seconds and a second picture, shot2.ppm, taken
// while they are down.
const char *const xvfb_picture_steps = R"SH(
if [ -n "$KV_SHOT_AFTER_LOG" ]; then
  for _ in $(seq 300); do grep -q "$KV_SHOT_AFTER_LOG" "$sample/error.log" 2>/dev/null && break; sleep 0.1; done
fi
if [ -n "$KV_HOLD_KEYS" ]; then
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
  xdotool windowfocus --sync "$win" 2>/dev/null
fi
frozen=""
if [ -n "$KV_SHOT_AT_TURN" ]; then
  # The picture of a given turn: the program stops itself once that turn is
  # on the screen (kv_effects_demo does), and goes on once it is taken. A
  # picture taken while the game played on would show a later turn on a
  # busy machine, by as much as the dump takes.
  for _ in $(seq 1200); do
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' /proc/$game/status 2>/dev/null)
    [ "$state" = T ] && frozen=1 && break
    kill -0 $game 2>/dev/null || break
    sleep 0.05
  done
  echo "turn $KV_SHOT_AT_TURN${frozen:+ held}"
else
  sleep "$wait_s"
fi
echo "picture"
xwd -silent -id "$win" | "$KV_XWDTOPPM" | pnmtoplainpnm > "$out/shot.ppm" 2>/dev/null
[ -n "$frozen" ] && kill -CONT $game
if [ -n "$KV_HOLD_KEYS" ]; then
  xdotool keydown $KV_HOLD_KEYS
  sleep "$KV_HOLD_S"
  xwd -silent -id "$win" | "$KV_XWDTOPPM" | pnmtoplainpnm > "$out/shot2.ppm" 2>/dev/null
  xdotool keyup $KV_HOLD_KEYS
  echo "held"
fi
if [ "$cx" -ge 0 ]; then
  xdotool mousemove --window "$win" "$cx" "$cy"
  sleep 0.5
  xdotool click --window "$win" 1
  echo "clicked"
fi
)SH";

// KV_STEPS, run with these helpers: grab (a picture into $tmp/grab.ppm),
// pixel X Y (its "r g b" there), colours (how many it has), keep NAME (it
// saved as $out/NAME.ppm), wait_until SECONDS COMMAND (until the command
// succeeds; 1 when it never did), press KEY [SECONDS] (held 0.2 s or as
// long as given, as a hand presses it), click X Y, close_window (as a window
// manager's close button does), hold_until KEY SECONDS COMMAND,
// script_camera_freed (the level's script let go of the camera; needs "-l s"),
// at_rest BYTES (the mission view stopped moving), turns_shown and
// turns_later N (counted turns of the mission view), frames_shown,
// frames_later N, within_frames N COMMAND (counted turns of the menus and
// the mission view) and tap KEY (a press the game sees at a frame); these
// need "-l t".
const char *const xvfb_script_steps = R"SH(
grab() { xwd -silent -id "$win" | "$KV_XWDTOPPM" > "$tmp/grab.ppm" 2>/dev/null; }
pixel() { pnmcut -left "$1" -top "$2" -width 1 -height 1 "$tmp/grab.ppm" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }
colours() { ppmhist -noheader "$tmp/grab.ppm" | wc -l; }
keep() { pnmtoplainpnm "$tmp/grab.ppm" > "$out/$1.ppm"; }
wait_until() {
  limit=$1; shift
  start=$(date +%s)
  while ! eval "$*"; do
    if [ $(( $(date +%s) - start )) -ge "$limit" ]; then echo "gave up waiting for: $*"; return 1; fi
    kill -0 $game 2>/dev/null || { echo "the game ended while waiting for: $*"; return 1; }
    sleep 0.2
  done
}
# A key or a click may end the game: the X calls that follow it then meet a
# window that is gone, which is no failure of the step.
window_gone() { ! xdotool getwindowname "$win" >/dev/null 2>&1; }
press() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$1"; sleep "${2:-0.2}"; xdotool keyup "$1" 2>/dev/null || window_gone
}
click() {
  xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
  xdotool mousedown --window "$win" 1; sleep 0.1; xdotool mouseup --window "$win" 1 2>/dev/null || window_gone
}
close_window() { "$KV_XCLOSE" "$win"; }
# hold_until KEY SECONDS COMMAND: the key held until the command succeeds.
# The game reads a key as held at its frame, and on a busy machine a frame
# can outlast any fixed hold, so that press and release arrive together and
# the press is lost. The game clears a key once it has acted on it, and the
# keyboard does not repeat within the hold, so the long hold stays one press.
hold_until() {
  key=$1; limit=$2; shift 2
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$key"
  wait_until "$limit" "$@"; held=$?
  xdotool keyup "$key"
  return $held
}
# script_camera_freed: the level's script has let go of the camera (its
# negated CAMERA_TRACK; the game logs scripts when run with "-l s").
script_camera_freed() { grep -q 'TNG_CMD_CAMERA_TRACK( Thing([0-9]*), Flags(0x08) ) [0-9]* accepted' "$sample/error.log"; }
# at_rest BYTES: two pictures of the mission view five turns or more apart
# differ in fewer bytes than given: the camera has stopped gliding (walkers,
# lamps and the ticker change far less of the view than a camera on its
# way). The turns are counted (needs "-l t"): two pictures a stretch of time
# apart show the same frame when the game got no turn of the processor in
# between, and a camera on its way would pass for one at rest.
at_rest() {
  grab && cp "$tmp/grab.ppm" "$tmp/rest.ppm" && turns_later 6 && grab || return 1
  n=$(cmp -l "$tmp/rest.ppm" "$tmp/grab.ppm" | wc -l)
  echo "view moved $n"
  [ "$n" -lt "$1" ]
}
# turns_shown: how many turns the game has shown in its mission view, by
# the lines "-l t" logs. turns_later N: waits until N more have been shown;
# a picture grabbed just before the call and one grabbed after it then lie
# at least N - 1 turns apart (the turn on the screen may not have logged yet).
turns_shown() { shown_n=$(grep -c ': Turn [0-9]* shown$' "$sample/error.log" 2>/dev/null) || :; echo "${shown_n:-0}"; }
turns_later() { counted_later turns_shown "$1" turns; }
# frames_shown: the turns shown in the menus and in the mission view alike;
# frames_later N waits for N more. tap KEY: the key held over two frames,
# so that the game, which reads keys as held at its frame, sees it however
# slowly it runs (a fixed hold can fall between two frames). The three need
# "-l t".
frames_shown() { shown_n=$(grep -c -E ': (Menu turn|Turn) [0-9]+ shown$' "$sample/error.log" 2>/dev/null) || :; echo "${shown_n:-0}"; }
frames_later() { counted_later frames_shown "$1" frames; }
tap() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$1"; frames_later 2; tapped=$?
  xdotool keyup "$1" 2>/dev/null || window_gone
  return $tapped
}
# within_frames N COMMAND: until the command succeeds, for N frames at
# most; 1 when it never did (its last try comes after the Nth frame).
within_frames() {
  within_n=$1; within_until=$(( $(frames_shown) + $1 )); shift
  for _ in $(seq 6000); do
    counted=$(frames_shown)
    eval "$*" && return 0
    [ "$counted" -ge "$within_until" ] && { echo "not within $within_n frames: $*"; return 1; }
    kill -0 $game 2>/dev/null || { echo "the game ended while waiting for: $*"; return 1; }
    sleep 0.05
  done
  echo "gave up waiting for: $*"
  return 1
}
# counted_later COUNTER N WHAT: until COUNTER (a function) tells N more
# than now.
counted_later() {
  until_count=$(( $($1) + $2 ))
  for _ in $(seq 1200); do
    [ "$($1)" -ge "$until_count" ] && return 0
    kill -0 $game 2>/dev/null || { echo "the game ended while waiting for $2 $3"; return 1; }
    sleep 0.05
  done
  echo "gave up waiting for $2 $3"
  return 1
}
# The steps stop at the first that fails. The subshell stands alone: on the
# left of && the shell would ignore set -e within it.
( set -e; eval "$KV_STEPS" )
steps_status=$?
[ "$steps_status" = 0 ] && echo "steps done"
)SH";

// The end of every run: waits for the game to end by itself.
const char *const xvfb_finish = R"SH(
code=timeout
for _ in $(seq 300); do
  if ! kill -0 $game 2>/dev/null; then wait $game; code=$?; break; fi
  sleep 0.1
done
[ "$code" = timeout ] && kill $game
kill $xvfb
rm -rf "$tmp"
echo "exit=$code"
)SH";

std::string xvfb_script_with(const char *steps)
{
    std::string script(xvfb_start);
    script.append(steps);
    script.append(xvfb_finish);
    return script;
}

const std::string xvfb_script = xvfb_script_with(xvfb_picture_steps);

// The environment of a run: the given entries and the project's helper
// programs (the window dump reader and the window closer).
std::vector<std::string> xvfb_env(std::vector<std::string> env)
{
    env.push_back("KV_XWDTOPPM=" + built_program("xwdtoppm"));
    env.push_back("KV_XCLOSE=" + built_program("kv_xclose"));
    return env;
}

} // namespace

XvfbRun run_game_under_xvfb(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, double shot_after_s, int click_x, int click_y, const std::string &after_log,
    const char *program, int shot_at_turn)
{
    char wait_s[32];
    std::snprintf(wait_s, sizeof(wait_s), "%.2f", shot_after_s);
    std::vector<std::string> argv = {"-c", xvfb_script, "sh", built_program(program), sample, out_dir, wait_s,
        std::to_string(click_x), std::to_string(click_y)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"KV_SHOT_AFTER_LOG=" + after_log};
    if (shot_at_turn >= 0)
        env.push_back("KV_SHOT_AT_TURN=" + std::to_string(shot_at_turn));
    ProcessResult r = run_program("/bin/sh", argv, sample, xvfb_env(env), 0, 90000);
    return XvfbRun{r.out, r.timed_out};
}

XvfbRun run_game_under_xvfb_holding_keys(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, double shot_after_s, const std::string &keys, double hold_s,
    const std::string &after_log)
{
    char wait_s[32], hold[32];
    std::snprintf(wait_s, sizeof(wait_s), "%.2f", shot_after_s);
    std::snprintf(hold, sizeof(hold), "%.2f", hold_s);
    std::vector<std::string> argv = {"-c", xvfb_script, "sh", built_program("korvath"), sample, out_dir, wait_s, "-1", "-1"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run_program("/bin/sh", argv, sample,
        xvfb_env({"KV_SHOT_AFTER_LOG=" + after_log, "KV_HOLD_KEYS=" + keys, std::string("KV_HOLD_S=") + hold}), 0, 90000);
    return XvfbRun{r.out, r.timed_out};
}

std::map<int, size_t> colour_counts(const Picture &pic)
{
    std::map<int, size_t> counts;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            counts[pic.at(x, y)]++;
    return counts;
}

std::string succeeded_status_fault(const std::vector<std::vector<std::string>> &status,
    const std::vector<std::vector<std::string>> &label)
{
    if (label.size() != 6)
        return "STATUS has " + std::to_string(label.size()) + " glyphs";
    if (status.size() != 9)
        return "the status text has " + std::to_string(status.size()) + " glyphs";
    if (status[0] != label[0])
        return "its first letter is not STATUS's S";
    if (status[1] != label[4])
        return "its second letter is not STATUS's U";
    if (status[2] != status[3] || status[4] != status[5] || status[4] != status[7] || status[6] != status[8])
        return "its letters do not pair as CC, EE, E and D, D";
    if (status[2] == status[4] || status[4] == status[6])
        return "its C, E and D are not three letters";
    return "";
}

std::vector<std::vector<std::string>> line_glyphs(const Picture &pic, int ink, int x0, int x1, int y0, int y1)
{
    std::vector<std::vector<std::string>> glyphs;
    std::vector<std::string> glyph;
    for (int x = x0; x <= x1; x++) {
        std::string column;
        for (int y = y0; y <= y1; y++)
            column += pic.at(x, y) == ink ? '#' : '.';
        if (column.find('#') != std::string::npos) {
            glyph.push_back(column);
        } else if (!glyph.empty()) {
            glyphs.push_back(glyph);
            glyph.clear();
        }
    }
    if (!glyph.empty())
        glyphs.push_back(glyph);
    return glyphs;
}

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

XvfbRun run_game_under_xvfb_steps(const std::string &sample, const std::string &out_dir,
    const std::vector<std::string> &args, const std::string &steps, const std::vector<std::string> &env,
    int timeout_ms)
{
    std::vector<std::string> argv = {"-c", xvfb_script_with(xvfb_script_steps), "sh", built_program("korvath"), sample, out_dir, "0", "-1", "-1"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> all_env = xvfb_env(env);
    all_env.push_back("KV_STEPS=" + steps);
    ProcessResult r = run_program("/bin/sh", argv, sample, all_env, 0, timeout_ms);
    return XvfbRun{r.out, r.timed_out};
}
