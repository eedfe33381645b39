#!/bin/sh
# Builds the libFuzzer targets straight from the library sources they need.
# Usage: fuzz/build.sh [output directory]   (default: build-fuzz/ at the top)
# Run e.g.: build-fuzz/fuzz_rnc -runs=1000000   and   build-fuzz/fuzz_ini -runs=1000000
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz/build.sh: clang++ not found; skipping the fuzz targets"
    exit 0
fi
mkdir -p "$out"
general=$root/qvlibrary/src/general
system=$root/qvlibrary/src/x86-win-sdl2
flags="-std=c++20 -g -O1 -fwrapv -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$general -I$system"
clang++ $flags "$here/fuzz_rnc.cpp" "$general/lqrnc.cpp" "$general/lqmemory.cpp" \
    "$system/lqfile.cpp" "$system/lqlog.cpp" "$system/lqtime.cpp" -o "$out/fuzz_rnc"
clang++ $flags "$here/fuzz_ini.cpp" "$general/lqini.cpp" -o "$out/fuzz_ini"
echo "fuzz/build.sh: built $out/fuzz_rnc and $out/fuzz_ini"
