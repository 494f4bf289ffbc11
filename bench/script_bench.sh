#!/usr/bin/env bash
# Answer lines for a million entries: `tolvenar -` side by side with the awk program a user would
# write instead (../shared/bench/peer-plan.awk, in double precision), under mawk and gawk, on the
# same lines. Run from the project root.
# Usage: bench/script_bench.sh [path/to/tolvenar] [entries] [path/to/peer.awk]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
peer=${3:-../shared/bench/peer-plan.awk}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

write_entries "$entries" lines "$work/in"

# One run of a program on the entries (NAME, command), its peak resident size kept for the best.
timed() {
    local name=$1
    shift
    /usr/bin/time -f '%M' -o "$work/rss" "$@" < "$work/in" > "$work/out.$name" || true
}
kept_best() { cp "$work/rss" "$work/rss.$2"; }

report() {
    local name=$1 took=$2
    printf '%-10s %7.3f s  %6.0f ns per entry  %6s KiB peak  %5.2f x tolvenar\n' "$name" "$took" \
        "$(awk "BEGIN { print $took / $entries * 1e9 }")" "$(tail -n 1 "$work/rss.$name")" \
        "$(awk "BEGIN { print $took / $tolvenar_time }")"
}

tolvenar_time=$(best timed tolvenar "$binary" -)
echo "entries:     $entries ($(stat -c %s "$work/in") bytes in, $(stat -c %s "$work/out.tolvenar") bytes out)"
report tolvenar "$tolvenar_time"
for awk_program in mawk gawk; do
    if command -v "$awk_program" > /dev/null; then
        report "$awk_program" "$(best timed "$awk_program" "$awk_program" -f "$peer")"
    else
        echo "$awk_program: not installed"
    fi
done
# The peer computes in double precision: its raster rounding differs near the midpoints.
if [ -e "$work/out.mawk" ]; then
    echo "lines where mawk's answer differs: $(diff "$work/out.tolvenar" "$work/out.mawk" | grep -c '^<' || true)"
fi
