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
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvath mksample
./build/mksample sample
export KORVATH_INSTALL_DIR="$PWD/sample"
game="$PWD/build/korvath"

if [ -n "${DISPLAY:-}" ]; then
  cd sample && exec "$game" -W "$@"
fi

mkdir -p out
shot="$PWD/out/korvath-window.png"
disp=":$((90 + RANDOM % 9))"
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game_pid $xvfb 2>/dev/null || true' EXIT
sleep 1
(cd sample && DISPLAY="$disp" SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "$game" -W "$@") &
game_pid=$!
sleep "${KV_RUN_SECONDS:-5}"
if ! kill -0 "$game_pid" 2>/dev/null; then
  wait "$game_pid" || echo "The game ended early with exit code $?; see sample/error.log"
fi
DISPLAY="$disp" xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
echo "Picture of the game window: $shot"
echo "Log of the run: sample/error.log"
