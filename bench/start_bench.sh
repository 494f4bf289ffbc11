#!/usr/bin/env bash
# The start and end of a run: a `tolvenar --version` process against a C program that only
# prints a line, each started 500 times a round, interleaved over three rounds, in processor time.
# Usage: bench/start_bench.sh [path/to/tolvenar] [starts]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
starts=${2:-500}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need awk
need_program "$binary"
cpu_runner

printf '#include <stdio.h>\nint main(void) { puts("tolvenar 1.0.0"); return 0; }\n' > "$work/line.c"
cc -O2 -o "$work/line" "$work/line.c" || fail "a C program that prints a line does not build"

for _ in 1 2 3; do
    on_cpu tolvenar "$starts" "$binary" --version < /dev/null > /dev/null
    on_cpu line "$starts" "$work/line" < /dev/null > /dev/null
done

per_start() { awk "BEGIN { printf \"%.1f\", $1 / $starts * 1e6 }"; }
echo "starts:        $starts a round"
echo "tolvenar:      $(per_start "${cpu_best[tolvenar]}") us of processor time a run, ${cpu_peak[tolvenar]} KiB peak"
echo "C program:     $(per_start "${cpu_best[line]}") us of processor time a run, ${cpu_peak[line]} KiB peak"
echo "ratio:         $(ratio "${cpu_best[tolvenar]}" "${cpu_best[line]}")"
