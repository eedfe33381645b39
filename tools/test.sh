#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#   tools/test.sh             plain build in build/
#   tools/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/install-deps.sh"

builddir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  builddir=build-asan
  flags=(-DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF)
  # Leaks are reported and fail the test; tools/lsan.supp lists the few kept
  # by system libraries.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
jobs=$(nproc 2>/dev/null || echo 2)

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
cmake -S . -B "$builddir" "${flags[@]}" >/dev/null
cmake --build "$builddir" -j "$jobs"
cd "$builddir"
ctest --output-on-failure -j "$jobs"
