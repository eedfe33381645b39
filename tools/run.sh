#!/usr/bin/env bash
# Installs what the project needs, builds the game, writes the sample
# installation into sample/ and starts the game in it.
# With a display the game opens its window and runs until it is closed.
# Without one it runs under Xvfb for a few seconds and leaves a picture of the
# window in out/korvath-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/install-deps.sh"
cmake -S . -B build >/dev/null
cmake --build build -j "${KV_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target korvath mksample xwdtoppm
./build/mksample sample
export KORVATH_INSTALL_DIR="$PWD/sample"
game="$PWD/build/korvath"

if [ -n "${DISPLAY:-}" ]; then
  cd sample && exec "$game" -W "$@"
fi

mkdir -p out
shot="$PWD/out/korvath-window.png"
log="$PWD/sample/error.log"
tmp=$(mktemp -d)
game_pid=""
xvfb=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# Ends the run: the reason, the last lines of the game's log, a failing exit.
fail() {
  echo "tools/run.sh: $1" >&2
  if [ -f "$log" ]; then
    echo "--- last lines of $log:" >&2
    tail -n 20 "$log" >&2
  fi
  exit 1
}

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  grep -q . "$tmp/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
grep -q . "$tmp/display" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
disp=":$(head -n 1 "$tmp/display")"

rm -f "$log"
(cd sample && DISPLAY="$disp" SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null exec "$game" -W "$@") &
game_pid=$!
sleep "${KV_RUN_SECONDS:-5}"
if ! kill -0 "$game_pid" 2>/dev/null; then
  code=0
  wait "$game_pid" || code=$?
  game_pid=""
  fail "the game ended early with exit code $code"
fi
# The game's window alone, found by its title.
if ! DISPLAY="$disp" xwd -silent -name Nimbrel > "$tmp/window.xwd"; then
  fail "no window named Nimbrel on $disp"
fi
./build/xwdtoppm < "$tmp/window.xwd" | pnmtopng > "$shot" || fail "the window dump could not be converted"
kill "$game_pid" 2>/dev/null || true
code=0
wait "$game_pid" || code=$?
game_pid=""
[ "$code" -eq 0 ] || fail "the game ended with exit code $code when asked to stop"
echo "Picture of the game window: $shot"
echo "Log of the run: $log"
