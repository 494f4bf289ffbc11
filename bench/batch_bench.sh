#!/usr/bin/env bash
# Batch throughput: a million entries through tolvenar with redirected input and output, against
# cat copying the very output tolvenar wrote.
# Usage: bench/batch_bench.sh [path/to/tolvenar] [entries]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need /usr/bin/time awk
need_program "$binary"

write_entries "$entries" waits "$work/in"

# The screen batch ends with status 0 on every end, a failure report included.
run_tolvenar() {
    /usr/bin/time -f '%M' -o "$work/rss" "$binary" < "$work/in" > "$work/out" || fail "$binary: failed with status $?"
    wrote "$work/out" "$binary"
}
run_cat() { cat "$work/out" > "$work/copy"; }

best run_tolvenar
tolvenar_time=$best_time
best run_cat
cat_time=$best_time

echo "entries:            $entries"
echo "input bytes:        $(stat -c %s "$work/in")"
echo "output bytes:       $(stat -c %s "$work/out")"
printf 'tolvenar time:      %.3f s\n' "$tolvenar_time"
printf 'entries per second: %.0f\n' "$(awk "BEGIN { print $entries / $tolvenar_time }")"
echo "peak resident:      $(tail -n 1 "$work/rss") KiB"
printf 'cat time:           %.3f s\n' "$cat_time"
printf 'ratio to cat:       %.2f\n' "$(awk "BEGIN { print $tolvenar_time / $cat_time }")"
