#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#   tools/test.sh             plain build in build/
#   tools/test.sh --sanitize  clang with AddressSanitizer + UndefinedBehaviorSanitizer
#                             in build-san/ (the fuzz targets are built there too)
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/install-deps.sh"

builddir=build
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  builddir=build-san
  sanitize=1
  . ./tools/sanitize-env.sh
fi
jobs=$(nproc 2>/dev/null || echo 2)

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
if [ $sanitize = 1 ]; then
  ./tools/configure-san.sh "$builddir"
else
  # File and line of each instruction: what a failure's backtrace needs, at
  # less cost than full debug information.
  # The fuzz targets' sources are compiled (and linked) by the sanitizer build.
  cmake -S . -B "$builddir" -DKV_DEBUG_INFO=lines -DKV_FUZZ_COMPILE_CHECK=OFF >/dev/null
fi
cmake --build "$builddir" -j "$jobs"
build_path=$(cd "$builddir" && pwd)
# The games and helpers started from this build's programs.
left_behind() {
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in
      "$build_path"/korvath|"$build_path"/kv_effects_demo) echo "${p#/proc/} $exe" ;;
    esac
  done
}
before=$(left_behind)
if [ -n "$before" ]; then
  echo "tools/test.sh: games of this build are already running; the check for games left behind counts only new ones:" >&2
  echo "$before" >&2
fi
status=0
# About half of a test's time goes to waiting (on the game's frames, its
# windows, its sound), so twice as many tests as cores keep the cores busy.
(cd "$builddir" && ctest --output-on-failure -j "$((jobs * 2))") || status=$?
# A test ends every game it starts: one still running now outlives its test.
after=$(left_behind)
left=$(comm -13 <(echo "$before" | sort) <(echo "$after" | sort) | grep . || true)
if [ -n "$left" ]; then
  echo "tools/test.sh: games left running by the tests:" >&2
  echo "$left" >&2
  for pid in $(echo "$left" | cut -d' ' -f1); do kill -9 "$pid" 2>/dev/null || true; done
  status=1
fi
exit $status
