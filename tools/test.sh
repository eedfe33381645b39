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
  # Leaks are reported and fail the test; tools/lsan.supp lists the few kept
  # by system libraries.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
jobs=$(nproc 2>/dev/null || echo 2)

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
if [ $sanitize = 1 ]; then
  ./tools/configure-san.sh "$builddir"
else
  cmake -S . -B "$builddir" >/dev/null
fi
cmake --build "$builddir" -j "$jobs"
cd "$builddir"
ctest --output-on-failure -j "$jobs"
