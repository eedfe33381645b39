// Two windows of the real program under one Xvfb play a network game over
// UDP on 127.0.0.1: "korvath -W -q -u A" and the same with "-u B", each
// logged in by hand (LOG IN, Enter), F1 and NETWORK clicked. A's INITIATE
// opens the session "A", B's list shows it and B's LOGON joins it; B types
// a chat line that both lobbies show; A raises the tech level, picks
// NORTHPORT on the world map (F2) and, back on the network page, its
// INITIATE starts mission 1 on both. In the mission view each player types
// a line on its message line: both error.log files show the session, the
// pages and sub-screens of the path and the executed orders of both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fx_install.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// $1 the game, $2 and $3 the installations of A and B, $4 the IPX socket
// offset. Each step waits on the game's own log lines; the script stops at
// the first that fails. How long a step may wait is counted in the frames
// the game has shown (its "-l t" lines): a busy machine can leave a game
// without a frame for any stretch of time, and the frames' own pace is
// what the pages follow. The script's "at" lines tell the step times in a
// failure's report.
const char *const two_windows = R"SH(
game="$1"; dir_a="$2"; dir_b="$3"; offset="$4"
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1320x500x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 600); do
  grep -q . "$tmp/display" 2>/dev/null && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
if ! grep -q . "$tmp/display"; then echo "no Xvfb"; kill $xvfb; exit 1; fi
export DISPLAY=":$(head -n 1 "$tmp/display")"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
start() {
  # Each game keeps its user files beside its installation, out of the
  # user's own folder.
  (cd "$1" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KORVATH_INSTALL_DIR="$1" \
    HOME="$1" XDG_DATA_HOME="$1/user" exec "$game" -W -q -l pt -u "$2" -I "$offset") &
  # The steps run in a subshell of their own: the end of the script finds
  # the games here.
  echo $! >> "$tmp/games"
  echo $! > "$tmp/$(basename "$1").pid"
}
# The window of the newest game: one that is not $1.
window_other_than() {
  for _ in $(seq 600); do
    for w in $(xdotool search --name Nimbrel 2>/dev/null); do
      [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
logged() { grep -q "$2" "$1/error.log" 2>/dev/null; }
# The frames the game of DIR has shown, in the menus and the mission view.
frames() { shown_n=$(grep -c -E ': (Menu turn|Turn) [0-9]+ shown$' "$1/error.log" 2>/dev/null) || :; echo "${shown_n:-0}"; }
# until_frames DIR FRAMES COMMAND: until the command succeeds, for as many
# more frames of the game of DIR at most (its last try comes after them);
# 1 when it never did, or the game ended.
until_frames() {
  uf_dir=$1; uf_until=$(( $(frames "$1") + $2 )); shift 2
  for _ in $(seq 3000); do
    uf_counted=$(frames "$uf_dir")
    eval "$*" && return 0
    [ "$uf_counted" -ge "$uf_until" ] && return 1
    kill -0 "$(cat "$tmp/$(basename "$uf_dir").pid")" 2>/dev/null || { echo "the game in $uf_dir ended"; return 1; }
    sleep 0.1
  done
  return 1
}
# wait_log DIR FRAMES LINE: until the game of DIR logs the line.
wait_log() {
  wl_dir=$1; wl_limit=$2; shift 2; wl_line="$*"
  until_frames "$wl_dir" "$wl_limit" 'logged "$wl_dir" "$wl_line"' && return 0
  echo "gave up waiting in $wl_dir for: $wl_line"; return 1
}
# tap DIR KEY: the key held over two frames of the game of DIR (whose
# window has the focus), which reads keys as held at its frame, then let go
# for one.
tap() {
  xdotool keydown "$2"
  until_frames "$1" 2 false || :
  xdotool keyup "$2"
  until_frames "$1" 1 false || :
}
# click WIN DIR X Y. The pointer comes into a window it left for the other
# at the point where it left, as far as the game hears, until it moves
# within the window: it is moved twice, the second time onto the point
# clicked. The game of DIR shows a frame with the pointer there before the
# press, and the button is held over a frame (the game reads it as held at
# its frame).
click() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool mousemove --window "$1" $(($3 + 1)) "$4"; xdotool mousemove --window "$1" "$3" "$4"
  until_frames "$2" 1 false || :
  xdotool mousedown --window "$1" 1
  until_frames "$2" 1 false || :
  xdotool mouseup --window "$1" 1
}
# A key held until the game has logged the line that shows it acted. A page
# that has just opened may drop a key that went down before it took keys:
# the key is then let go and pressed again, unless the line came meanwhile.
hold_until_log() {
  win=$1; dir=$2; key=$3; shift 3
  for try in 1 2 3; do
    logged "$dir" "$@" && return 0
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool keydown "$key"
    wait_log "$dir" 240 "$@"; held=$?
    xdotool keyup "$key"
    [ "$held" = 0 ] && return 0
  done
  return 1
}
# Main page, LOG IN, Enter (the name comes from -u), F1, NETWORK. A click
# while a page's buttons are still opening does nothing: each is clicked
# again until the game logs the page it opens.
to_network() {
  win=$1; dir=$2
  wait_log "$dir" 960 "show_menu_screen: Page 6\$" || return 1
  for try in 1 2 3 4 5; do
    click "$win" "$dir" 320 306
    wait_log "$dir" 64 "show_menu_screen: Page 10\$" && break
  done
  logged "$dir" "show_menu_screen: Page 10\$" || return 1
  hold_until_log "$win" "$dir" Return "show_menu_screen: Page 99\$" || return 1
  hold_until_log "$win" "$dir" F1 "show_menu_screen: Page 7\$" || return 1
  for try in 1 2 3 4 5; do
    click "$win" "$dir" 100 82
    wait_log "$dir" 64 "IPX over UDP" && return 0
  done
  return 1
}
# Lines of the log that match; a key held until there are more than $4.
count_log() { grep -c "$2" "$1/error.log" 2>/dev/null || true; }
# wait_more DIR FRAMES COUNT LINE: until the log has more than COUNT of the line.
wait_more() {
  wm_dir=$1; wm_count=$3; wm_line=$4
  until_frames "$1" "$2" '[ "$(count_log "$wm_dir" "$wm_line")" -gt "$wm_count" ]'
}
hold_until_more() {
  win=$1; dir=$2; key=$3; before=$4; shift 4
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$key"
  wait_more "$dir" 480 "$before" "$*" || :
  xdotool keyup "$key"
  [ "$(count_log "$dir" "$*")" -gt "$before" ]
}
# A button of the network page clicked until the game logs what it did.
click_until_log() {
  win=$1; dir=$2; x=$3; y=$4; shift 4
  for try in 1 2 3 4 5 6; do
    click "$win" "$dir" "$x" "$y"
    wait_log "$dir" 64 "$@" && return 0
  done
  return 1
}
t0=$(date +%s)
at() { echo "$1 at $(( $(date +%s) - t0 )) s"; }
(
  set -e
  start "$dir_a" A
  game_a=$!
  win_a=$(window_other_than none)
  to_network "$win_a" "$dir_a"
  at "A on the network page"
  # INITIATE: A hosts and is in its lobby.
  click_until_log "$win_a" "$dir_a" 260 196 'In the lobby of "A" as player 0'
  at "A hosts"
  start "$dir_b" B
  win_b=$(window_other_than "$win_a")
  # Side by side, so that each window takes its own clicks.
  xdotool windowmove --sync "$win_b" 660 0
  to_network "$win_b" "$dir_b"
  at "B on the network page"
  # LOGON, drawn once B's list shows A's session.
  click_until_log "$win_b" "$dir_b" 260 217 'Joined session "A" as player 1'
  wait_log "$dir_a" 480 'Player "B" logged on'
  at "B joined"
  # B's chat line reaches both lobbies. The chat box drops the keys typed
  # before it opened: a line that did not come is typed again, after
  # BackSpace has emptied what the box kept of it.
  wait_log "$dir_b" 480 'In the lobby of "A" as player 1'
  for try in 1 2 3 4; do
    xdotool windowfocus --sync "$win_b" 2>/dev/null
    for k in BackSpace BackSpace BackSpace BackSpace BackSpace h e l l o Return; do
      tap "$dir_b" "$k"
    done
    wait_log "$dir_b" 160 'Chat "B: hello"' && break
  done
  wait_log "$dir_a" 320 'Chat "B: hello"'
  wait_log "$dir_b" 320 'Chat "B: hello"'
  at "chat shown"
  # The tech level's right arrow, then the world map (F2): NORTHPORT (the
  # map takes the click once its outlines have grown); F1 and NETWORK bring
  # the page back, which names the city.
  click "$win_a" "$dir_a" 622 252
  until_frames "$dir_a" 8 false || :
  for trip in 1 2 3; do
    hold_until_more "$win_a" "$dir_a" F2 "$(count_log "$dir_a" "show_menu_screen: Page 3\$")" \
      "show_menu_screen: Page 3\$"
    # NORTHPORT clicked until the map logs a click on it.
    picks=$(count_log "$dir_a" 'input_world_cities: City [0-9]* "Northport"')
    for try in $(seq 8); do
      click "$win_a" "$dir_a" 127 132
      wait_more "$dir_a" 64 "$picks" 'input_world_cities: City [0-9]* "Northport"' && break
    done
    hold_until_more "$win_a" "$dir_a" F1 "$(count_log "$dir_a" "show_menu_screen: Page 7\$")" \
      "show_menu_screen: Page 7\$"
    subs=$(count_log "$dir_a" "Sub-screen 1\$")
    for try in 1 2 3 4 5; do
      click "$win_a" "$dir_a" 100 82
      wait_more "$dir_a" 80 "$subs" "Sub-screen 1\$" && break
    done
    wait_log "$dir_a" 80 'Lobby city 0 "Northport"' && break
    at "city not in the lobby yet"
  done
  wait_log "$dir_b" 320 'Lobby city 0 "Northport"'
  at "city picked"
  # INITIATE starts the game on both.
  click_until_log "$win_a" "$dir_a" 260 196 'do_user_interface'
  wait_log "$dir_a" 960 'do_user_interface'
  wait_log "$dir_b" 960 'do_user_interface'
  at "mission on both"
  say_hi() {
    xdotool windowfocus --sync "$1" 2>/dev/null
    for k in Return h i Return; do tap "$2" "$k"; done
  }
  for try in 1 2 3; do
    logged "$dir_a" 'Player 0 packet CHAT_MESSAGE_KEY(' || say_hi "$win_a" "$dir_a"
    logged "$dir_b" 'Player 1 packet CHAT_MESSAGE_KEY(' || say_hi "$win_b" "$dir_b"
    wait_log "$dir_a" 160 'Player 0 packet CHAT_MESSAGE_KEY(' && wait_log "$dir_b" 160 'Player 1 packet CHAT_MESSAGE_KEY(' && break
  done
  wait_log "$dir_a" 480 'Player 1 packet CHAT_MESSAGE_KEY('
  wait_log "$dir_b" 480 'Player 0 packet CHAT_MESSAGE_KEY('
  at "ordered"
)
steps=$?
[ "$steps" = 0 ] && echo "steps done"
# The games, then Xvfb.
games=$(cat "$tmp/games" 2>/dev/null)
for p in $games; do kill "$p" 2>/dev/null; done
for _ in $(seq 50); do
  alive=""
  for p in $games; do kill -0 "$p" 2>/dev/null && alive="$alive $p"; done
  [ -z "$alive" ] && break
  sleep 0.1
done
for p in $alive; do kill -9 "$p" 2>/dev/null; done
kill $xvfb 2>/dev/null
wait
rm -rf "$tmp"
)SH";

bool have_window_tools()
{
    return have_programs({"Xvfb", "xdotool"});
}

TEST(NetXvfb, TwoWindowsMeetThroughTheNetworkPageAndPlay)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb or xdotool is missing (tools/install-deps.sh installs them)";
    const std::string dir_a = make_temp_dir("net_xvfb_a"), dir_b = make_temp_dir("net_xvfb_b");
    ASSERT_EQ(fx_write_sample_installation(dir_a), (int)fx_sample_installation_files().size());
    ASSERT_EQ(fx_write_sample_installation(dir_b), (int)fx_sample_installation_files().size());
    const s16 offset = own_ipx_offset();
    ProcessResult r = run_program("/bin/sh",
        {"-c", two_windows, "sh", built_program("korvath"), dir_a, dir_b, std::to_string(offset)}, dir_a, {}, 0,
        480000);
    const std::string log_a = read_text_file(dir_a + "/error.log"), log_b = read_text_file(dir_b + "/error.log");
    EXPECT_FALSE(r.timed_out) << r.out;
    ASSERT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    EXPECT_NE(log_a.find("Created session \"A\" as \"A\""), std::string::npos);
    EXPECT_NE(log_a.find("Player \"B\" logged on"), std::string::npos);
    EXPECT_NE(log_b.find("Joined session \"A\" as player 1"), std::string::npos);
    // The path's pages and sub-screens, the lobby and the chat line on both.
    for (const std::string *log : {&log_a, &log_b})
        for (const char *line : {"show_menu_screen: Page 10", "show_menu_screen: Page 99", "show_menu_screen: Page 7",
                 "show_sysmenu_screen: Sub-screen 1", "In the lobby of \"A\"", "Chat \"B: hello\"",
                 "Lobby city 0 \"Northport\""})
            EXPECT_NE(log->find(line), std::string::npos) << line;
    EXPECT_NE(log_a.find("show_menu_screen: Page 3"), std::string::npos) << "the world map";
    // The host's "no city yet" is no city on either side: no warning names
    // the lobby's city.
    for (const std::string *log : {&log_a, &log_b})
        for (size_t at = log->find("Warning: "); at != std::string::npos; at = log->find("Warning: ", at + 1)) {
            const std::string line = log->substr(at, log->find('\n', at) - at);
            EXPECT_EQ(line.find("ity"), std::string::npos) << line;
        }
    // Both machines executed both players' orders.
    for (const std::string *log : {&log_a, &log_b})
        for (const char *order : {"Player 0 packet CHAT_MESSAGE_KEY(", "Player 1 packet CHAT_MESSAGE_KEY("})
            EXPECT_NE(log->find(order), std::string::npos) << order;
    std::error_code ec;
    if (!HasFailure()) {
        std::filesystem::remove_all(dir_a, ec);
        std::filesystem::remove_all(dir_b, ec);
    }
}

} // namespace
