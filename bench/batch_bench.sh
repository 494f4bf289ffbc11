#!/usr/bin/env bash
# Batch throughput: a million entries through tolvenar with redirected input and output, against
# cat copying a file of the same size as tolvenar's output.
# Usage: bench/batch_bench.sh [path/to/tolvenar] [entries]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frequencies spread over the band plan and a little beyond it, with some invalid entries (each
# followed by the line its wait reads), and an empty line at the end.
awk -v n="$entries" 'BEGIN {
    srand(1);
    for (i = 0; i < n; i++) {
        r = rand();
        if (r < 0.05) { print "abc"; print ""; }
        else if (r < 0.10) { printf "%.3f\n", 860 + rand() * 10; print ""; }
        else printf "%.4f\n", 870.03 + rand() * 19.96;
    }
    print "";
}' > "$work/in"

seconds() { date +%s.%N; }

# The best of three runs of each, so that a busy moment of the machine does not decide.
best() {
    local best_time=""
    for _ in 1 2 3; do
        local start end took
        start=$(seconds)
        "$@"
        end=$(seconds)
        took=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best_time" ] || awk "BEGIN { exit !($took < $best_time) }"; then best_time=$took; fi
    done
    echo "$best_time"
}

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
