#!/usr/bin/env bash
# Ctrl+C in the Windows program's answer lines, under wine in a real terminal (tmux), as a user
# at a console would press it: with standard input from a pipe that waits, and from files of
# lines and of lines longer than the input buffer while a slow reader holds standard output. The
# run ends as the console's close ends it (0xC000013A, which the shell sees as 58), with every row
# owed written and whole, and a file's offset left just after the last line answered.
# Usage: tests/windows/answer_ends_test.sh PATH/TO/tolvenar.exe PATH/TO/posix/tolvenar
# (WINEPREFIX as the caller sets it)
program=$1
posix=$2
# shellcheck source=tests/windows/ends_harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/ends_harness.sh"
lines_in() { [ "$(wc -l <"$1")" -ge "$2" ]; }  # file, count

# Runs a case's script in a pane, waits until the rows have begun, presses Ctrl+C and waits for
# the run to end; the script writes the run's pid to $work/pid.
ctrl_c_case() {  # name, script, rows to wait for
    rm -f "$work/pid" "$work/producer" "$work/out" "$work/offset"
    start_pane "$1" 25 "trap : INT
bash $2"
    poll 1200 test -s "$work/pid" || { fail "$1: the run did not start"; return 1; }
    poll 1200 lines_in "$work/out" "$3" || { fail "$1: no rows within 60 s"; return 1; }
    tm send-keys -t 0 C-c
    poll 600 gone "$(cat "$work/pid")" || { fail "$1: the run did not end after Ctrl+C"; kill -KILL "$(cat "$work/pid")"; }
    [ -s "$work/producer" ] && kill "$(cat "$work/producer")" 2>/dev/null
    expect_end "$1" "$ended_by_console" 600
}

# From a pipe that waits for more: the rows of the lines given, and the end.
printf '870.04\n880\n870.03\n' >"$work/three"
"$posix" - <"$work/three" >"$work/three.expected"
cat >"$work/pipe.sh" <<EOF
{ trap '' INT; echo \$BASHPID > "$work/producer"; cat "$work/three"; exec sleep 60; } |
    sh -c 'echo \$\$ > "$work/pid"; exec wine "$program" -' > "$work/out"
EOF
if ctrl_c_case "pipe" "$work/pipe.sh" 4; then
    cmp -s "$work/out" "$work/three.expected" || fail "pipe: the rows are not the POSIX program's"
fi

# From a file, shared as descriptor 3, its offset read after the end; the rows to the slow reader.
cat >"$work/file.sh" <<'EOF'
input=$1 out=$2 pid=$3 offset=$4 reader=$5 program=$6
exec 3<"$input"
sh -c 'echo $$ > "$1"; shift; exec wine "$@"' - "$pid" "$program" --no-header - <&3 |
    { trap '' INT; exec perl "$reader"; } > "$out"
status=${PIPESTATUS[0]}
perl -e 'printf "%d\n", sysseek(STDIN, 0, 1)' <&3 > "$offset"
exit "$status"
EOF
file_case() {  # name, input, line length
    printf 'bash %q %q %q %q %q %q %q\n' "$work/file.sh" "$2" "$work/out" "$work/pid" "$work/offset" \
        "$work/slow_reader.pl" "$program" >"$work/case.sh"
    ctrl_c_case "$1" "$work/case.sh" 1 || return
    local rows offset
    rows=$(wc -l <"$work/out")
    offset=$(cat "$work/offset")
    [ "$(tail -c 1 "$work/out" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$1: the last row is cut short"
    [ "$offset" = $((rows * $3)) ] || fail "$1: input left at $offset after $rows rows of lines of $3 bytes"
}

# Lines of 2,001 bytes, numbered: the rows are those of lines 1 to N, in turn.
awk 'BEGIN { for (i = 1; i <= 3000; i++) printf "870.03!%07d%1986s\n", i, "" }' >"$work/long"
file_case "file" "$work/long" 2001
awk -F '\t' 'NF != 8 || $1 !~ /^870\.03!/ || substr($1, 8, 7) + 0 != NR { exit 1 }' "$work/out" ||
    fail "file: the rows are not those of the lines in turn"

# Lines longer than the input buffer: a row begun is closed at the end, with its text so far.
# 60 lines of 200,000 x's, past any awk's sprintf buffer (mawk's is 8 KB), so made without one.
huge_line=$(head -c 200000 /dev/zero | tr '\0' x)
for _ in $(seq 60); do printf '%s\n' "$huge_line"; done >"$work/huge"
file_case "long lines" "$work/huge" 200001
awk -F '\t' 'NF != 8 || $1 !~ /^x+$/ || $2 != "not-a-number" { exit 1 }' "$work/out" ||
    fail "long lines: a row is not whole"

finish "wine Ctrl+C checks passed"
