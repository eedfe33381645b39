#!/usr/bin/env bash
# Every global and every function is declared once, in the header of the
# module that defines it. g++'s -Werror=redundant-decls reports a function
# declared twice where one source sees both declarations, but never a
# repeated `extern` variable, nor two headers no source includes together.
# This check reads the sources the way grep does:
# - an `extern` variable named in two places (two lines of one file, or two
#   files) fails;
# - a function prototype (a declaration at the start of a line, ending in ';'
#   and not a definition) of one name in two files, one of them a header,
#   fails: two headers, or a header and a source that declares it without
#   defining it. Functions local to a file (`static`) are left out, and so
#   are overloads declared in one file. Attributes written before a
#   declaration (`[[noreturn]]`) do not hide it.
# Usage: tools/check_declarations.sh [directory...]  (default: the game, its
# libraries, the tools, tests, fuzz targets and benchmarks)
# Exit code 0 when each name is declared once, 1 with the places otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(src qvlibrary qvsoundlib qvlumivor qvsmacklib kvrendersoft tools tests fuzz bench)

files=$(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)
[ -n "$files" ] || { echo "check_declarations: no sources under ${dirs[*]}" >&2; exit 1; }

# One line per declaration: kind, name, file:line.
# shellcheck disable=SC2086
decls=$(awk '
function strip_comments(s) {
    sub(/\/\/.*$/, "", s)
    gsub(/\/\*[^*]*\*\//, "", s)
    return s
}
# The declared names of an `extern` variable statement (without "extern").
function extern_names(stmt, where,    n, parts, i, p, m) {
    while (stmt ~ /<[^<>]*>/)
        gsub(/<[^<>]*>/, "", stmt)
    gsub(/\[[^]]*\]/, "", stmt)
    gsub(/=[^,;]*/, "", stmt)
    sub(/;.*$/, "", stmt)
    n = split(stmt, parts, ",")
    for (i = 1; i <= n; i++) {
        p = parts[i]
        if (match(p, /[A-Za-z_][A-Za-z0-9_]*[ \t]*$/)) {
            m = substr(p, RSTART, RLENGTH)
            gsub(/[ \t]/, "", m)
            print "var", m, where
        }
    }
}
FNR == 1 { pending = ""; in_block = 0 }
{
    line = strip_comments($0)
    # Block comments over several lines.
    if (in_block) {
        if (line ~ /\*\//) { sub(/^.*\*\//, "", line); in_block = 0 } else next
    }
    if (line ~ /\/\*/) { sub(/\/\*.*$/, "", line); in_block = 1 }
    where = FILENAME ":" FNR
    if (pending != "") {
        pending = pending " " line
        if (line ~ /[;{]/) { stmt = pending; pending = ""; where = pending_where } else next
    } else {
        # Attributes in front ([[noreturn]], [[nodiscard]]) are not part of
        # the declaration they stand before.
        while (line ~ /^\[\[[^]]*\]\]/) {
            sub(/^\[\[[^]]*\]\][ \t]*/, "", line)
        }
        if (line !~ /^[A-Za-z_]/) next
        if (line ~ /^(static|typedef|using|return|template|namespace|struct|class|enum|union|friend|inline|constexpr|consteval|#)/) next
        if (line ~ /^extern "C"/) next
        stmt = line
        # A prototype over several lines: gathered up to its end.
        if (stmt !~ /[;{]/ && stmt ~ /\(/) { pending = stmt; pending_where = where; next }
    }
    if (stmt ~ /^extern[ \t]/) {
        body = stmt
        sub(/^extern[ \t]+/, "", body)
        if (match(body, /\([ \t]*\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\)/)) {
            # A pointer to a function.
            m = substr(body, RSTART, RLENGTH)
            gsub(/[()* \t]/, "", m)
            print "var", m, where
        } else if (body ~ /\(/) {
            if (match(body, /[A-Za-z_][A-Za-z0-9_:]*[ \t]*\(/)) {
                m = substr(body, RSTART, RLENGTH); gsub(/[( \t]/, "", m)
                print "fn", m, where
            }
        } else {
            extern_names(body, where)
        }
        next
    }
    # A function prototype: a return type, a name, "(", and ";" before any "{".
    if (stmt ~ /\{/) next
    if (stmt !~ /;/) next
    if (!match(stmt, /^[A-Za-z_][A-Za-z0-9_:<>,* \t&]*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) next
    head = substr(stmt, RSTART, RLENGTH)
    sub(/[ \t]*\($/, "", head)
    match(head, /[A-Za-z_][A-Za-z0-9_]*$/)
    name = substr(head, RSTART, RLENGTH)
    print "fn", name, where
}
' $files)

status=0
# Variables: each name once in the whole tree.
dups=$(printf '%s\n' "$decls" | awk '$1 == "var" { n[$2]++; w[$2] = w[$2] " " $3 } END { for (k in n) if (n[k] > 1) print k ":" w[k] }' | LC_ALL=C sort)
if [ -n "$dups" ]; then
  status=1
  echo "Globals declared more than once (declare each once, in the header of the module that defines it):"
  printf '%s\n' "$dups" | sed 's/^/  /'
fi
# Functions: each name in one file (overloads of one file stay together).
dups=$(printf '%s\n' "$decls" | awk '$1 == "fn" {
    split($3, fl, ":"); f = fl[1]
    if (!((($2) SUBSEP f) in seen)) { seen[$2, f] = 1; n[$2]++ }
    if (f ~ /\.h$/) in_header[$2] = 1
    w[$2] = w[$2] " " $3
  } END { for (k in n) if (n[k] > 1 && (k in in_header)) print k ":" w[k] }' | LC_ALL=C sort)
if [ -n "$dups" ]; then
  status=1
  echo "Functions declared in more than one file (declare each once, in the header of the module that defines it):"
  printf '%s\n' "$dups" | sed 's/^/  /'
fi
if [ $status = 0 ]; then
  echo "check_declarations: $(printf '%s\n' "$decls" | grep -c .) declarations in $(printf '%s\n' "$files" | grep -c .) files, each declared once"
fi
exit $status
