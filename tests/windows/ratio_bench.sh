#!/usr/bin/env bash
# The Windows program under wine against the POSIX program on the same redirected batch: the
# best of three runs of each, their ratio, and whether the outputs are the same bytes.
# Usage: tests/windows/ratio_bench.sh [tolvenar.exe] [posix tolvenar] [entries]
set -euo pipefail
program=${1:-build/windows/app/tolvenar.exe}
posix=${2:-build/release/app/tolvenar}
entries=${3:-100000}
export WINEPREFIX=${WINEPREFIX:-$PWD/build/windows/wineprefix} WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The batch benchmark's mix: frequencies over the band plan and a little beyond it, some invalid
# entries (each followed by the line its wait reads), and an empty line at the end.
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

best() {  # output file, command...
    local out=$1; shift
    local best_time=""
    for _ in 1 2 3; do
        local start end took
        start=$(date +%s.%N)
        "$@" < "$work/in" > "$out"
        end=$(date +%s.%N)
        took=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best_time" ] || awk "BEGIN { exit !($took < $best_time) }"; then best_time=$took; fi
    done
    echo "$best_time"
}

wine "$program" < /dev/null > /dev/null 2>&1 || true  # the wine server up before timing
posix_time=$(best "$work/posix.out" "$posix")
wine_time=$(best "$work/wine.out" wine "$program")

echo "entries:        $entries"
echo "output bytes:   $(stat -c %s "$work/posix.out")"
printf 'POSIX:          %.3f s\n' "$posix_time"
printf 'wine:           %.3f s\n' "$wine_time"
printf 'ratio:          %.2f\n' "$(awk "BEGIN { print $wine_time / $posix_time }")"
if cmp -s "$work/posix.out" "$work/wine.out"; then echo "outputs:        the same bytes"; else echo "outputs:        DIFFER"; exit 1; fi
