#!/bin/sh
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang, in the
# sanitizer build (build-san/, shared with tools/test.sh --sanitize).
# Usage: fuzz/build.sh [build directory]   (KV_JOBS sets the build jobs)
# Run e.g.: build-san/fuzz/fuzz_rnc fuzz/corpus/fuzz_rnc -runs=1000000
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-san}
"$root/tools/configure-san.sh" "$out"
cmake --build "$out" -j "${KV_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target kv_fuzzers
echo "fuzz/build.sh: built the targets in $out/fuzz"
