#!/bin/sh
# Configures the sanitizer build: clang with AddressSanitizer (leak detection
# included), UndefinedBehaviorSanitizer and the libFuzzer targets, tests on,
# benchmarks off, line tables for the reports. tools/test.sh --sanitize and
# fuzz/build.sh share it (one build serves both).
# Usage: tools/configure-san.sh [build directory, default build-san]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-san}
cxx=""
for c in clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14; do
    if command -v "$c" >/dev/null 2>&1; then cxx=$(command -v "$c"); break; fi
done
if [ -z "$cxx" ]; then
    echo "tools/configure-san.sh: no clang++ found; the sanitizer build and the fuzz targets need clang (tools/install-deps.sh installs it)" >&2
    exit 1
fi
cc=$(echo "$cxx" | sed 's/clang++/clang/')
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
    -DKV_FUZZ=ON -DKV_BUILD_BENCH=OFF -DKV_DEBUG_INFO=lines >/dev/null
