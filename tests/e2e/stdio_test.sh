#!/usr/bin/env bash
# Standard input and output that lose nothing, each case as a demanding user met it: a signal in
# the middle of a slow write, a closed output pipe, non-blocking descriptors, signals ignored by
# the caller, failed reads and writes, closed standard descriptors, a paste followed by a
# sequence that is no key, and a run without a controlling terminal.
#
# The entries are numbered ("870.03!17" is entry 17), so that output repeated or lost shows as a
# break in the sequence of echoed entries. Cases at a terminal run in tmux on a private server
# and compare `stty -g` before and after. Every wait is bounded.
# Usage: stdio_test.sh TOLVENAR
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
bin=$1

# numbered FROM TO [end]: entries 870.03!FROM to 870.03!TO, and the empty entry that ends a run.
numbered() {
    seq "$1" "$2" | sed 's/^/870.03!/'
    [ "${3:-}" = end ] && echo
    return 0
}

# The entry numbers echoed in an output, one a line.
entries_in() { grep -ao 'Frequency: 870\.03![0-9]*' "$1" | cut -d'!' -f2; }

# The echoed entries are exactly 1 to N.
expect_entries() {  # name, output, N
    [ "$(entries_in "$2" | tr '\n' ' ')" = "$(seq 1 "$3" | tr '\n' ' ')" ] ||
        fail "$1: entries are not 1 to $3: $(entries_in "$2" | uniq -c | awk '$1 > 1' | head -3)"
}

# The echoed entries count up from 1 with none repeated or left out; the last may be cut short.
expect_entries_from_one() {  # name, output
    local got
    got=$(entries_in "$2" | sed '$d' | tr '\n' ' ')
    [ "$got" = "$(seq 1 "$(entries_in "$2" | sed '$d' | wc -l)" | tr '\n' ' ')" ] ||
        fail "$1: entries repeated or missing: $(entries_in "$2" | sort -n | uniq -d | head -3 | tr '\n' ' ')"
}

expect_stderr() {  # name, file, text
    [ "$(cat "$2")" = "$3" ] || fail "$1: standard error '$(cat "$2")', expected '$3'"
}

# Makes a descriptor of the program non-blocking (the flag is on the shared open file), then runs it.
cat >"$work/nonblocking.pl" <<'EOF'
use Fcntl;
my $fh = shift(@ARGV) eq 'in' ? \*STDIN : \*STDOUT;
fcntl($fh, F_SETFL, fcntl($fh, F_GETFL, 0) | O_NONBLOCK) or die "fcntl: $!";
exec @ARGV or die "exec: $!";
EOF
# A slow reader: 4 KB every 2 ms (with perl-base alone: select sleeps).
cat >"$work/slow_reader.pl" <<'EOF'
binmode STDIN; binmode STDOUT;
my $b;
while (sysread(STDIN, $b, 4096)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.002); }
EOF

numbered 1 20000 end >"$work/in20000"
"$bin" <"$work/in20000" >"$work/ref20000"
numbered 1 2000 end >"$work/in2000"
"$bin" <"$work/in2000" >"$work/ref2000"
numbered 1 6 end >"$work/in6"
"$bin" <"$work/in6" >"$work/ref6"

# 1. A signal while a write into a slow pipe is part done: what arrives is a prefix of the whole
# run's output, with no entry twice.
case_signal_during_slow_write() {
    local try status size
    for try in 1 2 3; do
        rm -f "$work/fifo"
        mkfifo "$work/fifo"
        perl "$work/slow_reader.pl" <"$work/fifo" >"$work/out" &
        local reader=$!
        "$bin" <"$work/in20000" >"$work/fifo" &
        local pid=$!
        sleep 0.4
        kill -TERM "$pid"
        wait "$pid"
        status=$?
        wait "$reader"
        size=$(wc -c <"$work/out")
        expect_status "slow pipe, try $try" "$status" 143
        { [ "$size" -gt 65536 ] && [ "$size" -lt "$(wc -c <"$work/ref20000")" ]; } ||
            fail "slow pipe, try $try: the signal did not come in the middle ($size bytes)"
        cmp -s -n "$size" "$work/out" "$work/ref20000" || fail "slow pipe, try $try: output is not the run's output"
        expect_entries_from_one "slow pipe, try $try" "$work/out"
    done
}

# 2. A reader that closes its end: the run ends at once, with status 0.
case_closed_output_pipe() {
    # shellcheck disable=SC2016 # expanded by the shell it starts
    timeout 10 bash -c 'yes 870.03 | "$1" | head -c 100 >"$2/out"; echo "${PIPESTATUS[1]}" >"$2/status"' _ "$bin" "$work"
    local ran=$?
    [ "$ran" = 124 ] && fail "closed output pipe: the run did not end"
    expect_status "closed output pipe" "$(cat "$work/status" 2>/dev/null)" 0
    [ "$(wc -c <"$work/out")" = 100 ] || fail "closed output pipe: $(wc -c <"$work/out") bytes read"
}

# 3. Non-blocking standard input whose writer pauses, and non-blocking standard output whose
# reader starts late: both wait, and nothing is lost.
case_nonblocking_input() {
    { numbered 1 3; sleep 0.3; numbered 4 6 end; } | timeout 10 perl "$work/nonblocking.pl" in "$bin" >"$work/out"
    expect_status "non-blocking input" "${PIPESTATUS[1]}" 0
    cmp -s "$work/out" "$work/ref6" || fail "non-blocking input: output differs"
    expect_entries "non-blocking input" "$work/out" 6
}

case_nonblocking_output() {
    timeout 10 perl "$work/nonblocking.pl" out "$bin" <"$work/in2000" | { sleep 1; cat; } >"$work/out"
    expect_status "non-blocking output" "${PIPESTATUS[0]}" 0
    cmp -s "$work/out" "$work/ref2000" || fail "non-blocking output: $(wc -c <"$work/out") of $(wc -c <"$work/ref2000") bytes"
    expect_entries "non-blocking output" "$work/out" 2000
}

# The answer lines of "tolvenar -" wait for non-blocking descriptors just the same.
case_nonblocking_answer_lines() {
    numbered 1 20000 | sed 's/!.*//' >"$work/answer_in"
    "$bin" - <"$work/answer_in" >"$work/answer_ref"
    { head -n 3 "$work/answer_in"; sleep 0.3; tail -n +4 "$work/answer_in"; } |
        timeout 10 perl "$work/nonblocking.pl" in "$bin" - >"$work/out"
    expect_status "answer lines, non-blocking input" "${PIPESTATUS[1]}" 0
    cmp -s "$work/out" "$work/answer_ref" || fail "answer lines, non-blocking input: output differs"
    timeout 10 perl "$work/nonblocking.pl" out "$bin" - <"$work/answer_in" | { sleep 1; cat; } >"$work/out"
    expect_status "answer lines, non-blocking output" "${PIPESTATUS[0]}" 0
    cmp -s "$work/out" "$work/answer_ref" ||
        fail "answer lines, non-blocking output: $(wc -c <"$work/out") of $(wc -c <"$work/answer_ref") bytes"
}

# 4. A signal the caller ignores (nohup, a background job) stays ignored: the run goes on to its end.
case_ignored_signals() {
    local signal status
    for signal in HUP INT QUIT TERM; do
        { numbered 1 1000; sleep 0.6; numbered 1001 2000 end; } | (trap '' "$signal"; exec "$bin") >"$work/out" &
        local pid=$!
        sleep 0.3
        kill -"$signal" "$pid"
        wait "$pid"
        status=$?
        expect_status "ignored $signal" "$status" 0
        cmp -s "$work/out" "$work/ref2000" || fail "ignored $signal: output differs"
    done
}

# 5. A write or read that fails stops the run and says why, with status 1.
case_failed_write() {
    [ -w /dev/full ] || { echo "skip: no /dev/full"; return; }
    "$bin" <"$work/in6" >/dev/full 2>"$work/err"
    expect_status "/dev/full" "$?" 1
    expect_stderr "/dev/full" "$work/err" "tolvenar: standard output: No space left on device"
}

case_failed_read() {
    "$bin" </ >"$work/out" 2>"$work/err"
    expect_status "directory as input" "$?" 1
    expect_stderr "directory as input" "$work/err" "tolvenar: standard input: Is a directory"
}

# 6. Closed standard descriptors: a closed output fails its first write, a closed input is empty.
case_closed_descriptors() {
    "$bin" <"$work/in6" >&- 2>"$work/err"
    expect_status "closed output" "$?" 1
    expect_stderr "closed output" "$work/err" "tolvenar: standard output: Bad file descriptor"
    "$bin" <&- >"$work/out" 2>"$work/err"
    expect_status "closed input" "$?" 0
    [ "$(tail -c 64 "$work/out")" = $'Input past end of file in module TOLVENAR at address 0002:0210\r' ] ||
        fail "closed input: ends with '$(tail -c 64 "$work/out")'"
    # The answer lines take a closed standard input as empty too.
    "$bin" - <&- >"$work/out" 2>"$work/err"
    expect_status "answer lines, closed input" "$?" 0
    [ "$(cat "$work/out")" = "$(printf 'frequency\tstatus\tband\ttransmit\treceive\tglobal\tcell\tchannel')" ] ||
        fail "answer lines, closed input: '$(cat "$work/out")'"
    "$bin" 870.03 >&- 2>"$work/err"
    expect_status "answer lines, closed output" "$?" 1
    expect_stderr "answer lines, closed output" "$work/err" "tolvenar: standard output: Bad file descriptor"
}

# At a terminal: tmux, a fresh private server for each case.
wait_for_row() { poll 60 row_starts "$@"; }  # row, text it starts with; up to 3 s
at_terminal() {  # name, command; in an 80x25 pane
    rm -f "$work/pid"
    start_pane stdio 25 "$2"
}

# 6, at a terminal: the closed descriptor is not taken by the terminal, so nothing is drawn on it
# and the keyboard is not read as a file.
case_closed_output_at_terminal() {
    at_terminal "closed output at a terminal" "echo text before the run; \"$bin\" <\"$work/in6\" >&- 2>\"$work/err\""
    expect_end "closed output at a terminal" 1
    expect_stderr "closed output at a terminal" "$work/err" "tolvenar: standard output: Bad file descriptor"
    [ "$(row 1)" = "text before the run" ] || fail "closed output at a terminal: row 1 is '$(row 1)'"
    screen | grep -q Cellular && fail "closed output at a terminal: the screen was drawn on the terminal"
}

case_closed_input_at_terminal() {
    at_terminal "closed input at a terminal" "\"$bin\" <&-"
    expect_end "closed input at a terminal" 0
    screen | grep -q "Input past end of file" || fail "closed input at a terminal: no end of input shown"
}

# 4, at a terminal: a stop signal ignored by the caller does not stop the run.
case_ignored_stop_at_terminal() {
    # Job control gives the run a process group of its own, which a stop would stop.
    at_terminal "ignored stop" "set -m; trap '' TSTP; sh -c 'echo \$\$ > \"$work/pid\"; exec \"$bin\"'"
    wait_for_row 13 "Transmit Frequency:" || fail "ignored stop: no prompt"
    kill -TSTP "$(cat "$work/pid")"
    sleep 0.3
    # The state field of /proc/PID/stat: T when stopped.
    case "$(awk '{ print $3 }' "/proc/$(cat "$work/pid")/stat")" in
        T*) fail "ignored stop: the run stopped"; kill -CONT "$(cat "$work/pid")" ;;
    esac
    tm send-keys -t 0 Enter
    expect_end "ignored stop" 0
}

# 7. Pasted text followed by a sequence that is no key is shown at once, with no further key.
case_paste_then_discarded_sequence() {
    at_terminal "paste" "\"$bin\""
    wait_for_row 13 "Transmit Frequency:" || fail "paste: no prompt"
    local sequence
    # ESC [ 201 ~ (end of a paste), ESC [ O (focus lost), ESC [ 12 ; 40 R (a cursor report),
    # ESC [ 1 ; 5 A (Ctrl+Up, a key the tables discard)
    for sequence in "1b 5b 32 30 31 7e" "1b 5b 4f" "1b 5b 31 32 3b 34 30 52" "1b 5b 31 3b 35 41"; do
        # shellcheck disable=SC2086
        tm send-keys -t 0 -H 38 37 30 2e 30 33 $sequence
        sleep 0.3
        [ "$(row 13 | sed 's/ *$//')" = "Transmit Frequency: 870.03" ] ||
            fail "paste, then $sequence: row 13 is '$(row 13)'"
        tm send-keys -t 0 C-u
        wait_for_row 13 "Transmit Frequency:" || fail "paste: the line was not erased"
        sleep 0.1
    done
    tm send-keys -t 0 C-u Enter
    expect_end "paste" 0
}

# 8. No controlling terminal: standard input and output that are the terminal are used instead.
case_no_controlling_terminal() {
    at_terminal "setsid" "setsid -w \"$bin\""
    wait_for_row 13 "Transmit Frequency:" || fail "setsid: nothing shown"
    tm send-keys -t 0 "870.04" Enter
    wait_for_row 6 "     Cellular Band: A" || fail "setsid: no result shown"
    tm send-keys -t 0 Enter
    expect_end "setsid" 0
}

plain_cases=(signal_during_slow_write closed_output_pipe nonblocking_input nonblocking_output
             nonblocking_answer_lines ignored_signals failed_write failed_read closed_descriptors)
terminal_cases=(closed_output_at_terminal closed_input_at_terminal ignored_stop_at_terminal
                paste_then_discarded_sequence no_controlling_terminal)

for c in "${plain_cases[@]}"; do "case_$c"; done
if command -v tmux >/dev/null; then
    for c in "${terminal_cases[@]}"; do
        "case_$c"
    done
else
    echo "skip: tmux missing, the cases at a terminal were not run"
fi

finish "standard input and output: all cases passed"
