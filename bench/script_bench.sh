#!/usr/bin/env bash
# Answer lines for a million entries: `tolvenar -` side by side with the awk program a user would
# write instead (../shared/bench/peer-plan.awk, in double precision), under mawk and gawk, on the
# same lines. Run from the project root.
# Usage: bench/script_bench.sh [path/to/tolvenar] [entries] [path/to/peer.awk]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
peer=${3:-../shared/bench/peer-plan.awk}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frequencies spread over the band plan, with 5% text and 5% below the band.
awk -v n="$entries" 'BEGIN {
    srand(1);
    for (i = 0; i < n; i++) {
        r = rand();
        if (r < 0.05) print "abc";
        else if (r < 0.10) printf "%.3f\n", 860 + rand() * 10;
        else printf "%.4f\n", 870.03 + rand() * 19.96;
    }
}' > "$work/in"

seconds() { date +%s.%N; }

# The best of three runs, so that a busy moment of the machine does not decide; the peak resident
# size of the best run.
best() {
    local name=$1
    shift
    local best_time=""
    for _ in 1 2 3; do
        local start end took
        start=$(seconds)
        /usr/bin/time -f '%M' -o "$work/rss" "$@" < "$work/in" > "$work/out.$name" || true
        end=$(seconds)
        took=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best_time" ] || awk "BEGIN { exit !($took < $best_time) }"; then
            best_time=$took
            cp "$work/rss" "$work/rss.$name"
        fi
    done
    echo "$best_time"
}

report() {
    local name=$1 took=$2
    printf '%-10s %7.3f s  %6.0f ns per entry  %6s KiB peak  %5.2f x tolvenar\n' "$name" "$took" \
        "$(awk "BEGIN { print $took / $entries * 1e9 }")" "$(tail -n 1 "$work/rss.$name")" \
        "$(awk "BEGIN { print $took / $tolvenar_time }")"
}

tolvenar_time=$(best tolvenar "$binary" -)
echo "entries:     $entries ($(stat -c %s "$work/in") bytes in, $(stat -c %s "$work/out.tolvenar") bytes out)"
report tolvenar "$tolvenar_time"
for awk_program in mawk gawk; do
    if command -v "$awk_program" > /dev/null; then
        report "$awk_program" "$(best "$awk_program" "$awk_program" -f "$peer")"
    else
        echo "$awk_program: not installed"
    fi
done
# The peer computes in double precision: its raster rounding differs near the midpoints.
if [ -e "$work/out.mawk" ]; then
    echo "lines where mawk's answer differs: $(diff "$work/out.tolvenar" "$work/out.mawk" | grep -c '^<' || true)"
fi
