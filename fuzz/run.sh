#!/bin/sh
# Regression run of every fuzz target: its seed corpus, then a short bounded
# search from it. Usage: fuzz/run.sh [build directory] [seconds per target]
# Targets run side by side, one per core (KV_JOBS sets how many).
set -e
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--one" ]; then
    # One target: fuzz/run.sh --one <program> <seconds> <work directory>
    bin=$2; secs=$3; work=$4
    name=$(basename "$bin")
    seeds=$here/corpus/$name
    mkdir -p "$work/$name"
    if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/$name"/; fi
    if (cd "$work" && "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "$work/$name" >"$work/$name.log" 2>&1); then
        echo "fuzz/run.sh: $name $(grep -E "^(#[0-9]+ +DONE|Done)" "$work/$name.log" | tail -1)"
        exit 0
    fi
    tail -40 "$work/$name.log"
    echo "fuzz/run.sh: $name failed" >&2
    exit 1
fi
root=$(dirname "$here")
out=$(cd "${1:-$root/build-san}" && pwd)
secs=${2:-5}
jobs=${KV_JOBS:-$(nproc 2>/dev/null || echo 2)}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for bin in "$out"/fuzz/fuzz_*; do
    [ -x "$bin" ] && n=$((n + 1))
done
if [ "$n" -eq 0 ]; then
    echo "fuzz/run.sh: no fuzz targets in $out/fuzz (fuzz/build.sh builds them)" >&2
    exit 1
fi
for bin in "$out"/fuzz/fuzz_*; do
    [ -x "$bin" ] && printf '%s\n' "$bin"
done | xargs -P "$jobs" -I{} "$here/run.sh" --one {} "$secs" "$work" || {
    echo "fuzz/run.sh: a target failed (its output is above)" >&2; exit 1; }
echo "fuzz/run.sh: $n targets ran $secs s each"
