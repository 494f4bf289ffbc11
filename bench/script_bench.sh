#!/usr/bin/env bash
# Answer lines for a million entries: `tolvenar -` against cat copying the very output it wrote,
# `tolvenar --json -` against it, and side by side with the awk program a user would write instead
# (bench/answer_peer.awk, in double precision), under mawk and gawk, on the same lines.
# Usage: bench/script_bench.sh [path/to/tolvenar] [entries] [path/to/peer.awk]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
peer=${3:-$(dirname "${BASH_SOURCE[0]}")/answer_peer.awk}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need /usr/bin/time awk mawk gawk
need_program "$binary"
[ -f "$peer" ] || fail "$peer: no such awk program"

write_entries "$entries" lines "$work/in"

# One run of a program that answers the entries (NAME, command), its peak resident size kept for
# the best. Status 1 says that an entry was not identified; any other but 0 is a failure.
timed() {
    local name=$1 status=0
    shift
    /usr/bin/time -f '%M' -o "$work/rss" "$@" < "$work/in" > "$work/out.$name" || status=$?
    [ "$status" -le 1 ] || fail "$name: failed with status $status"
    wrote "$work/out.$name" "$name"
}
kept_best() { [ "$1" != timed ] || cp "$work/rss" "$work/rss.$2"; }
run_cat() { cat "$work/out.tolvenar" > "$work/copy"; }

best timed tolvenar "$binary" -
tolvenar_time=$best_time
best timed json "$binary" --json -
json_time=$best_time
best run_cat
cat_time=$best_time
best timed mawk mawk -f "$peer"
mawk_time=$best_time
best timed gawk gawk -f "$peer"
gawk_time=$best_time

report() {
    local name=$1 took=$2
    printf '%-10s %7.3f s  %6.0f ns per entry  %6s KiB peak  %5.2f x tolvenar\n' "$name" "$took" \
        "$(awk "BEGIN { print $took / $entries * 1e9 }")" "$(tail -n 1 "$work/rss.$name")" \
        "$(awk "BEGIN { print $took / $tolvenar_time }")"
}
echo "entries:     $entries ($(stat -c %s "$work/in") bytes in, $(stat -c %s "$work/out.tolvenar") bytes out)"
report tolvenar "$tolvenar_time"
report json "$json_time"
report mawk "$mawk_time"
report gawk "$gawk_time"
printf 'cat        %7.3f s  of the output tolvenar wrote\n' "$cat_time"
printf 'ratio to cat: %.2f\n' "$(awk "BEGIN { print $tolvenar_time / $cat_time }")"
# The peer computes in double precision: its raster rounding differs near the midpoints.
echo "lines where mawk's answer differs: $(diff "$work/out.tolvenar" "$work/out.mawk" | grep -c '^<' || true)"
