#!/usr/bin/env bash
# The Windows program under wine against the POSIX program on the same redirected batch: the
# best of three runs of each, their ratio, and whether the outputs are the same bytes.
# Usage: bench/windows_ratio_bench.sh [tolvenar.exe] [posix tolvenar] [entries]
set -euo pipefail
program=${1:-build/windows/app/tolvenar.exe}
posix=${2:-build/release/app/tolvenar}
entries=${3:-100000}
# Wine decodes the arguments through the locale, so a UTF-8 one, as for the tests.
export WINEPREFIX=${WINEPREFIX:-$PWD/build/windows/wineprefix} WINEDEBUG=-all LC_ALL=C.UTF-8
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need wine awk
need_program "$program" "cmake --workflow --preset windows builds it"
need_program "$posix"

write_entries "$entries" waits "$work/in"
run_posix() {
    "$posix" < "$work/in" > "$work/posix.out" || fail "$posix: failed with status $?"
    wrote "$work/posix.out" "$posix"
}
run_wine() {
    wine "$program" < "$work/in" > "$work/wine.out" || fail "wine $program: failed with status $?"
    wrote "$work/wine.out" "wine $program"
}

wine "$program" < /dev/null > /dev/null 2>&1 || true  # the wine server up before timing
best run_posix
posix_time=$best_time
best run_wine
wine_time=$best_time
cmp -s "$work/posix.out" "$work/wine.out" || fail "the outputs of $program and $posix differ"

echo "entries:        $entries"
echo "output bytes:   $(stat -c %s "$work/posix.out")"
printf 'POSIX:          %.3f s\n' "$posix_time"
printf 'wine:           %.3f s\n' "$wine_time"
printf 'ratio:          %.2f\n' "$(awk "BEGIN { print $wine_time / $posix_time }")"
echo "outputs:        the same bytes"
