#!/usr/bin/env bash
# The screen batch ended from outside while its reader is paused: what left and where the input is
# left agree. Each line either has its whole answer in the output, up to the next prompt, and the
# input is left after it, or it has none of its answer there and the input is left at its start;
# never its echo and screen without the input left after it.
#
# The input is 3,000 numbered entries ("870.03!0000017" is entry 17) padded with blanks to one
# width (once with a tab first, which has the lines read byte by byte), then an empty line. The
# run writes to a pipe whose reader pauses, gets SIGTERM after 0.5 s, and is checked against a
# whole run. A reader that pauses 0.8 s takes everything in time: the output must be the whole
# run's, cut at the prompt for the entry after the last one the input was left after (with
# perhaps some of the bells its characters past 255 ring). One that pauses 2 s takes nothing for
# more than the end's patience (a second) but then takes what is still owed: the entry whose
# answer was under way is left to the next reader, so the output may go on into that answer, but
# not through the prompt after it. One that takes a little, then pauses 4 s, is given up on: the
# bytes still owed never leave, and every line whose answer they held is left to the next reader,
# so the output may end inside the answer of the first line left, but not through the prompt after
# it. No timing is checked: the signal may land anywhere, and the rule holds wherever it does.
# Usage: batch_ends_test.sh TOLVENAR
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
bin=$1
entries=3000

# The entries 1 to $entries, each line WIDTH bytes with its line end, then an empty line. With
# "tab", the first blank after the entry is a tab instead: an editing code, so that the lines are
# taken byte by byte rather than whole.
numbered() {  # width[, tab]
    awk -v n="$entries" -v pad=$(($1 - 15)) -v tab="${2:-}" 'BEGIN {
        blanks = ""; for (i = 0; i < pad; i++) blanks = blanks (i == 0 && tab == "tab" ? "\t" : " ")
        for (i = 1; i <= n; i++) printf "870.03!%07d%s\n", i, blanks
        print "" }'
}

# The offset of descriptor 3, which the run shared.
offset_of_3() { perl -e 'printf "%d\n", sysseek(STDIN, 0, 1)' <&3; }

# The byte offset, in FILE, of the echo of entry N after its prompt, or the file's size when
# there is none.
echo_at() {  # file, entry
    local at
    at=$(grep -abo "$(printf '870\\.03!%07d' "$2")" "$1" | head -n 1 | cut -d: -f1)
    if [ -n "$at" ]; then echo "$at"; else wc -c <"$1"; fi
}

for case in "15 - 0.8" "200 - 0.8" "255 - 0.8" "256 - 0.8" "2001 - 0.8" "200 tab 0.8" "200 - 2" "200 tab 2" \
    "15 - 4" "200 tab 4" "2001 - 4"; do
    read -r width tab pause <<<"$case"
    [ "$tab" = - ] && tab=""
    first=0
    [ "$pause" = 4 ] && first=1
    name="width $width${tab:+ $tab}, reader paused ${pause} s"
    numbered "$width" "$tab" >"$work/in"
    "$bin" <"$work/in" >"$work/whole"
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    { dd bs=1000 count="$first" 2>/dev/null; sleep "$pause"; cat; } <"$work/fifo" >"$work/out" &
    reader=$!
    exec 3<"$work/in"
    "$bin" <&3 >"$work/fifo" &
    pid=$!
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    wait "$reader"
    offset=$(offset_of_3)
    exec 3<&-
    expect_status "$name" "$status" 143
    [ $((offset % width)) = 0 ] || { fail "$name: input left at $offset, inside a line"; continue; }
    left_after=$((offset / width))
    [ "$left_after" -lt "$entries" ] || { fail "$name: the run was not cut"; continue; }
    # Everything up to the prompt for the first entry left to the next reader, and nothing more
    # but the bells its characters past 255 rang while they were read. After the long pause, as
    # much of that entry's answer as was under way, but never the whole of the prompt after it (the
    # bells of the entry after it come later).
    owed=$(echo_at "$work/whole" $((left_after + 1)))
    bells=$(head -c "$owed" "$work/whole" | tail -n 1 | tr -cd '\a' | wc -c)
    least=$((owed - bells))
    most=$owed
    if [ "$pause" != 0.8 ]; then
        next=$(echo_at "$work/whole" $((left_after + 2)))
        most=$((next - $(head -c "$next" "$work/whole" | tail -n 1 | tr -cd '\a' | wc -c) - 1))
    fi
    got=$(wc -c <"$work/out")
    if [ "$got" -gt "$most" ] || [ "$got" -lt "$least" ] || ! cmp -s -n "$got" "$work/out" "$work/whole"; then
        fail "$name: input left after entry $left_after, so $least to $most bytes are owed, but $got arrived" \
            "(the last entry echoed is $(grep -ao '870\.03![0-9]*' "$work/out" | tail -n 1))"
    fi
done

finish "batch ends: all cases passed"
