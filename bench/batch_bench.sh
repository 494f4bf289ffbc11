#!/usr/bin/env bash
# Batch throughput: a million entries through tolvenar with redirected input and output, against
# cat copying the very output tolvenar wrote, in processor time, the two interleaved over three
# rounds and the best of each kept.
# Usage: bench/batch_bench.sh [path/to/tolvenar] [entries]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need awk
need_program "$binary"
cpu_runner

write_entries "$entries" waits "$work/in"

# The screen batch ends with status 0 on every end, a failure report included.
run_tolvenar() {
    on_cpu tolvenar 1 "$binary" < "$work/in" > "$work/out"
    wrote "$work/out" "$binary"
}
run_cat() { on_cpu cat 1 cat "$work/out" > "$work/copy"; }

for _ in 1 2 3; do
    run_tolvenar
    run_cat
done

echo "entries:            $entries"
echo "input bytes:        $(stat -c %s "$work/in")"
echo "output bytes:       $(stat -c %s "$work/out")"
printf 'tolvenar:           %.3f s of processor time\n' "${cpu_best[tolvenar]}"
printf 'entries per second: %.0f\n' "$(awk "BEGIN { print $entries / ${cpu_best[tolvenar]} }")"
echo "peak resident:      ${cpu_peak[tolvenar]} KiB"
printf 'cat:                %.3f s of processor time\n' "${cpu_best[cat]}"
echo "ratio to cat:       $(ratio "${cpu_best[tolvenar]}" "${cpu_best[cat]}")"
