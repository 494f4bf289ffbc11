#!/usr/bin/env bash
# Answer lines for a million entries: `tolvenar -` against cat copying the very output it wrote,
# `tolvenar --json -` against it and against cat copying its own output, and side by side with
# the awk program a user would write instead (bench/answer_peer.awk, in double precision), under
# mawk and gawk, on the same lines. Processor time, the six interleaved over three rounds and the
# best of each kept.
# Usage: bench/script_bench.sh [path/to/tolvenar] [entries] [path/to/peer.awk]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
entries=${2:-1000000}
peer=${3:-$(dirname "${BASH_SOURCE[0]}")/answer_peer.awk}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need awk mawk gawk
need_program "$binary"
[ -f "$peer" ] || fail "$peer: no such awk program"
cpu_runner

write_entries "$entries" lines "$work/in"

# One run of a program that answers the entries: NAME, command.
timed() {
    local name=$1
    shift
    on_cpu "$name" 1 "$@" < "$work/in" > "$work/out.$name"
    wrote "$work/out.$name" "$name"
}

for _ in 1 2 3; do
    timed tolvenar "$binary" -
    timed json "$binary" --json -
    on_cpu cat 1 cat "$work/out.tolvenar" > "$work/copy"
    on_cpu cat_json 1 cat "$work/out.json" > "$work/copy"
    timed mawk mawk -f "$peer"
    timed gawk gawk -f "$peer"
done

report() {
    local name=$1 took=${cpu_best[$1]}
    printf '%-10s %7.3f s  %6.0f ns per entry  %6s KiB peak  %5.2f x tolvenar\n' "$name" "$took" \
        "$(awk "BEGIN { print $took / $entries * 1e9 }")" "${cpu_peak[$name]}" \
        "$(ratio "$took" "${cpu_best[tolvenar]}")"
}
echo "entries:     $entries ($(stat -c %s "$work/in") bytes in, $(stat -c %s "$work/out.tolvenar") bytes out)"
echo "processor time, best of three:"
report tolvenar
report json
report mawk
report gawk
printf 'cat        %7.3f s  of the output tolvenar wrote\n' "${cpu_best[cat]}"
echo "ratio to cat: $(ratio "${cpu_best[tolvenar]}" "${cpu_best[cat]}")"
printf 'cat        %7.3f s  of the output --json - wrote (%s bytes)\n' "${cpu_best[cat_json]}" \
    "$(stat -c %s "$work/out.json")"
echo "--json - to -: $(ratio "${cpu_best[json]}" "${cpu_best[tolvenar]}")"
# Its rows hold three times the bytes, which the kernel's write costs on their own.
echo "--json - to cat: $(ratio "${cpu_best[json]}" "${cpu_best[cat_json]}")"
# The peer computes in double precision: its raster rounding differs near the midpoints.
echo "lines where mawk's answer differs: $(diff "$work/out.tolvenar" "$work/out.mawk" | grep -c '^<' || true)"
