#!/bin/sh
# Regression run of every fuzz target: its seed corpus, then a short bounded
# search from it. Usage: fuzz/run.sh [build directory] [seconds per target]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$(cd "${1:-$root/build-fuzz}" && pwd)
secs=${2:-5}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for bin in "$out"/fuzz/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    seeds=$here/corpus/$name
    mkdir -p "$work/$name"
    if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/$name"/; fi
    echo "fuzz/run.sh: $name"
    (cd "$work" && "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "$work/$name" >"$work/$name.log" 2>&1) || {
        tail -40 "$work/$name.log"; echo "fuzz/run.sh: $name failed" >&2; exit 1; }
    grep -E "^(#[0-9]+ +DONE|Done)" "$work/$name.log" | tail -1 || true
done
