#!/usr/bin/env bash
# Comments and assertion texts that point at the code stay true:
# - a path "src/<name>.cpp" or "src/<dir>/<name>.h" named in a source must
#   exist (the modules live in their subsystem's folder, src/<subsystem>/);
# - a comment is more than a step number ("// 3." or "// 8, 9." alone says
#   nothing about what the step does).
# Usage: tools/check_source_comments.sh [directory...]  (default: the game,
# its libraries, the tools, tests, fuzz targets and benchmarks)
# Exit code 0 when all hold, 1 with the places otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(src qvlibrary qvsoundlib qvlumivor qvsmacklib kvrendersoft tools tests fuzz bench)
status=0

# Paths of the game's sources named anywhere in a source; the assertion
# sources given as "../../src/<name>" without an extension are the game's own
# texts, not paths, and are left alone.
bad=$(grep -rnoE --include='*.cpp' --include='*.h' '(^|[^./A-Za-z0-9_])src/([A-Za-z0-9_]+/)*[A-Za-z0-9_]+\.(cpp|h)\b' "${dirs[@]}" |
  while IFS= read -r hit; do
    path=${hit#*:*:}
    path=${path#"${path%%src/*}"}
    [ -e "$path" ] || printf '%s\n' "$hit"
  done)
if [ -n "$bad" ]; then
  status=1
  echo "Paths of sources that do not exist (a module lives in src/<subsystem>/):"
  printf '%s\n' "$bad" | sed 's/^/  /'
fi

bad=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*//[[:space:]]*(step[[:space:]]*)?[0-9]+([,.][[:space:]]*[0-9]+)*[.,]?[[:space:]]*$' "${dirs[@]}" || true)
if [ -n "$bad" ]; then
  status=1
  echo "Comments that are only a step number (say what the step does):"
  printf '%s\n' "$bad" | sed 's/^/  /'
fi
[ $status = 0 ] && echo "check_source_comments: every named source exists, no bare step comment"
exit $status
