#!/bin/sh
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang into build-fuzz/.
# Usage: fuzz/build.sh [output directory]   (KV_JOBS sets the build jobs)
# Run e.g.: build-fuzz/fuzz/fuzz_rnc fuzz/corpus/fuzz_rnc -runs=1000000
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
cxx=""
for c in clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14; do
    if command -v "$c" >/dev/null 2>&1; then cxx=$(command -v "$c"); break; fi
done
if [ -z "$cxx" ]; then
    echo "fuzz/build.sh: no clang++ found; the fuzz targets need clang (tools/install-deps.sh installs it)" >&2
    exit 1
fi
cc=$(echo "$cxx" | sed 's/clang++/clang/')
cmake -S "$root" -B "$out" -DKV_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$out" -j "${KV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
echo "fuzz/build.sh: built the targets in $out/fuzz"
