# Sourced by tools/test.sh --sanitize: the sanitizers' options for the tests.
# Leaks are reported and fail the test; tools/lsan.supp lists the few kept by
# system libraries. Some tests run the game as another user (one whom file
# permissions bind), who may not reach the checkout (a clone in root's home):
# the leak check reads its suppressions from a copy that every user can read,
# removed when the sourcing shell exits.
kv_lsan_dir=$(mktemp -d /tmp/kv-lsan-XXXXXX)
trap 'rm -rf "$kv_lsan_dir"' EXIT
cp "$(dirname "${BASH_SOURCE[0]}")/lsan.supp" "$kv_lsan_dir/lsan.supp"
chmod 755 "$kv_lsan_dir"
chmod 644 "$kv_lsan_dir/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$kv_lsan_dir/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
