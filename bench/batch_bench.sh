#!/usr/bin/env bash
# Batch throughput: a million entries through tolvenar with redirected input and output, against
# cat copying a file of the same size as tolvenar's output.
# Usage: bench/batch_bench.sh [path/to/tolvenar] [entries]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

write_entries "$entries" waits "$work/in"

run_tolvenar() { /usr/bin/time -f '%M' -o "$work/rss" "$binary" < "$work/in" > "$work/out"; }
run_cat() { cat "$work/out" > "$work/copy"; }

tolvenar_time=$(best run_tolvenar)
cat_time=$(best run_cat)

echo "entries:            $entries"
echo "input bytes:        $(stat -c %s "$work/in")"
echo "output bytes:       $(stat -c %s "$work/out")"
printf 'tolvenar time:      %.3f s\n' "$tolvenar_time"
printf 'entries per second: %.0f\n' "$(awk "BEGIN { print $entries / $tolvenar_time }")"
echo "peak resident:      $(cat "$work/rss") KiB"
printf 'cat time:           %.3f s\n' "$cat_time"
printf 'ratio to cat:       %.2f\n' "$(awk "BEGIN { print $tolvenar_time / $cat_time }")"
