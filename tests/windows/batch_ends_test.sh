#!/usr/bin/env bash
# Ctrl+C in the Windows program's screen batch (standard input from a file, standard output to a
# slow reader), under wine in a real terminal (tmux): what left and where the input is left
# agree. Each line either has its whole answer in the output, up to the next prompt, and the
# input is left after it, or it has nothing there and the input is left at its start; never its
# echo without the screen that answers it. The run ends as the console's close ends it
# (0xC000013A, which the shell sees as 58).
#
# The input is 3,000 numbered entries ("870.03!0000017" is entry 17) padded with blanks to one
# width (once with a tab first, which has the lines read byte by byte), then an empty line. The
# output must be the whole run's (the POSIX program's, byte for
# byte the same), cut at the prompt for the entry after the last one the input was left after,
# with perhaps some of the bells its characters past 255 ring. No timing is checked: Ctrl+C may
# land anywhere, and the rule holds wherever it does.
# Usage: tests/windows/batch_ends_test.sh PATH/TO/tolvenar.exe PATH/TO/posix/tolvenar
# (WINEPREFIX as the caller sets it)
program=$1
posix=$2
# shellcheck source=tests/windows/ends_harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/ends_harness.sh"
entries=3000
bytes_in() { [ "$(wc -c <"$1")" -ge "$2" ]; }  # file, count

# The run, its input shared as descriptor 3 whose offset is read after the end.
cat >"$work/run_case.sh" <<'EOF'
input=$1 out=$2 pid=$3 offset=$4 reader=$5 program=$6
exec 3<"$input"
sh -c 'echo $$ > "$1"; shift; exec wine "$@"' - "$pid" "$program" <&3 |
    { trap '' INT; exec perl "$reader"; } > "$out"
status=${PIPESTATUS[0]}
perl -e 'printf "%d\n", sysseek(STDIN, 0, 1)' <&3 > "$offset"
exit "$status"
EOF

# The byte offset, in FILE, of the echo of entry N after its prompt, or the file's size when
# there is none.
echo_at() {  # file, entry
    local at
    at=$(grep -abo "$(printf '870\\.03!%07d' "$2")" "$1" | head -n 1 | cut -d: -f1)
    if [ -n "$at" ]; then echo "$at"; else wc -c <"$1"; fi
}

# Presses Ctrl+C once SIZE bytes have arrived, and checks the end against the whole run. With
# "tab", the first blank after each entry is a tab: an editing code, so that the lines are taken
# byte by byte rather than whole.
ctrl_c_case() {  # name, width, bytes to wait for[, tab]
    local name=$1 width=$2
    awk -v n="$entries" -v pad=$((width - 15)) -v tab="${4:-}" 'BEGIN {
        blanks = ""; for (i = 0; i < pad; i++) blanks = blanks (i == 0 && tab == "tab" ? "\t" : " ")
        for (i = 1; i <= n; i++) printf "870.03!%07d%s\n", i, blanks
        print "" }' >"$work/in"
    "$posix" <"$work/in" >"$work/whole"
    rm -f "$work/pid" "$work/out" "$work/offset"
    start_pane "$name" 25 "trap : INT
$(printf 'bash %q %q %q %q %q %q %q' "$work/run_case.sh" "$work/in" "$work/out" "$work/pid" \
        "$work/offset" "$work/slow_reader.pl" "$program")"
    poll 1200 test -s "$work/pid" || { fail "$name: the run did not start"; return; }
    poll 1200 bytes_in "$work/out" "$3" || { fail "$name: no output within 60 s"; return; }
    tm send-keys -t 0 C-c
    poll 600 gone "$(cat "$work/pid")" || { fail "$name: the run did not end after Ctrl+C"; kill -KILL "$(cat "$work/pid")"; }
    expect_end "$name" "$ended_by_console" 600
    local offset left_after owed bells got
    offset=$(cat "$work/offset")
    [ $((offset % width)) = 0 ] || { fail "$name: input left at $offset, inside a line"; return; }
    left_after=$((offset / width))
    [ "$left_after" -lt "$entries" ] || { fail "$name: the run was not cut"; return; }
    # Everything up to the prompt for the first entry left to the next reader, and nothing more
    # but the bells its characters past 255 rang while they were read.
    owed=$(echo_at "$work/whole" $((left_after + 1)))
    bells=$(head -c "$owed" "$work/whole" | tail -n 1 | tr -cd '\a' | wc -c)
    got=$(wc -c <"$work/out")
    if [ "$got" -gt "$owed" ] || [ "$got" -lt $((owed - bells)) ] || ! cmp -s -n "$got" "$work/out" "$work/whole"; then
        fail "$name: input left after entry $left_after, so $((owed - bells)) bytes are owed, but $got arrived" \
            "(the last entry echoed is $(grep -ao '870\.03![0-9]*' "$work/out" | tail -n 1))"
    fi
}

for case in "200 100000" "200 300000" "2001 200000" "2001 600000" "200 200000 tab"; do
    read -r width size tab <<<"$case"
    ctrl_c_case "width $width${tab:+ $tab} after $size bytes" "$width" "$size" "$tab"
done

finish "wine screen batch Ctrl+C checks passed"
