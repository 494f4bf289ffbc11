#!/usr/bin/env bash
# The ends of a run as a hostile user tries them: a signal while the reader of standard output is
# slow, stopped or gone, while the terminal's output is stopped (Ctrl+S) or the run has lost the
# terminal's foreground; every signal that ends a run by default; a file-size limit; where a
# seekable standard input is left; the screen shown before each wait for input and after a stop;
# the terminal's suspend key; a terminal that cannot show the screen.
#
# The entries are numbered, and where the input is left is checked on lines of one length
# ("870.03!0000017" and blanks to 2,000 characters is entry 17), so that it shows as an offset
# that is, or is not, a whole number of lines. Cases at a
# terminal run in tmux on a private server and compare `stty -g` before and after.
# Usage: ends_test.sh TOLVENAR
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
bin=$1
line_length=2001

# fixed FROM TO: entries FROM to TO, 15 bytes a line.
fixed() { seq -f '870.03!%07g' "$1" "$2"; }
# long FROM TO: entries FROM to TO, each with blanks to 2,000 characters, 2,001 bytes a line.
long() { awk -v from="$1" -v to="$2" 'BEGIN { for (i = from; i <= to; i++) printf "870.03!%07d%1986s\n", i, "" }'; }

# The offset of descriptor 3, which the run shared.
offset_of_3() { perl -e 'printf "%d\n", sysseek(STDIN, 0, 1)' <&3; }

# The numbers of the entries a run echoed (the screen) or answered (the answer lines), one a line.
echoed_in() { grep -ao '870\.03![0-9]*' "$1" | cut -d'!' -f2 | sed 's/^0*//'; }
answered_in() { grep -a '^870\.03![0-9]* *	.*	[0-9]*$' "$1" | cut -d'!' -f2 | cut -c1-7 | sed 's/^0*//'; }

# The entries of an output are exactly 1 to N, and the input was left just after entry N.
expect_left_after() {  # name, output, offset, list function
    local name=$1 numbers last
    numbers=$("$4" "$2" | tr '\n' ' ')
    last=$("$4" "$2" | tail -n 1)
    [ -n "$last" ] || { fail "$name: no entry in the output"; return; }
    [ "$numbers" = "$(seq 1 "$last" | tr '\n' ' ')" ] || fail "$name: the entries are not 1 to $last"
    [ "$3" = $((last * line_length)) ] ||
        fail "$name: input left at $3, not just after entry $last ($((last * line_length)))"
}

expect_stderr() {  # name, file, text
    [ "$(cat "$2")" = "$3" ] || fail "$1: standard error '$(cat "$2")', expected '$3'"
}

# A reader that takes 1024 bytes every 0.6 s (with perl-base alone: select sleeps), and a pipe of
# one page to it, so that the pipe never has a page free within a second (1031 is F_SETPIPE_SZ).
cat >"$work/one_page.pl" <<'EOF'
fcntl(STDOUT, 1031, 4096) or die "F_SETPIPE_SZ: $!";
exec @ARGV or die "exec: $!";
EOF
cat >"$work/slow_reader.pl" <<'EOF'
binmode STDIN; binmode STDOUT;
my $b;
while (sysread(STDIN, $b, 1024)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.6); }
EOF

long 1 2000 >"$work/long"
yes 1-666 | head -n 300 >"$work/ranges"
# 30 lines of 200,000 x's, past any awk's sprintf buffer (mawk's is 8 KB), so made without one.
huge_line=$(head -c 200000 /dev/zero | tr '\0' x)
for _ in $(seq 30); do printf '%s\n' "$huge_line"; done >"$work/huge"
{ fixed 1 45; echo; } >"$work/in45"
"$bin" <"$work/in45" >"$work/ref45"
fixed 1 300 >"$work/in300"
"$bin" - <"$work/in300" >"$work/ref300"

# 3 and 7. SIGTERM while the reader is slow: every byte owed arrives, for the screen batch and
# for the answer lines alike, because the reader keeps taking, though never a page a second.
case_slow_reader_gets_everything() {
    local form input ref status
    for form in screen lines; do
        if [ $form = screen ]; then set --; input=in45; ref=ref45; else set -- -; input=in300; ref=ref300; fi
        rm -f "$work/fifo"
        mkfifo "$work/fifo"
        perl "$work/slow_reader.pl" <"$work/fifo" >"$work/out" &
        local reader=$!
        perl "$work/one_page.pl" "$bin" "$@" <"$work/$input" >"$work/fifo" &
        local pid=$!
        sleep 0.5
        kill -TERM "$pid"
        wait "$pid"
        status=$?
        wait "$reader"
        expect_status "slow reader, $form" "$status" 143
        cmp -s "$work/out" "$work/$ref" ||
            fail "slow reader, $form: $(wc -c <"$work/out") of $(wc -c <"$work/$ref") bytes arrived"
    done
}

# cut_by_signal INPUT ARGUMENTS...: a run on INPUT, shared as descriptor 3 and left open, ended by
# SIGTERM after a second while its reader has not yet started, which it does half a second later;
# the reader's bytes are in $work/out, the run's status in $status.
cut_by_signal() {
    local input=$1 pid reader
    shift
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    { sleep 1.5; cat; } <"$work/fifo" >"$work/out" &
    reader=$!
    exec 3<"$input"
    "$bin" "$@" <&3 >"$work/fifo" &
    pid=$!
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    wait "$reader"
}

# The last byte of a file is a line end.
ends_whole() { [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ]; }

# 2 and 7. SIGTERM while the reader has not yet started: the input is left just after the last
# entry echoed or answered, and every one of them arrives.
case_signal_leaves_input_after_last_line() {
    local form status rows lines
    for form in screen lines; do
        if [ $form = screen ]; then set --; else set -- -; fi
        cut_by_signal "$work/long" "$@"
        expect_status "signal, $form" "$status" 143
        if [ $form = screen ]; then
            expect_left_after "signal, $form" "$work/out" "$(offset_of_3)" echoed_in
        else
            expect_left_after "signal, $form" "$work/out" "$(offset_of_3)" answered_in
            ends_whole "$work/out" || fail "signal, $form: the last answer is cut short"
        fi
        exec 3<&-
    done
    # A line of many rows counts as read once its first row has left: the rows of the line cut
    # are a beginning of its rows, and none reaches the reader twice.
    cut_by_signal "$work/ranges" --no-header --global -
    expect_status "signal, ranges" "$status" 143
    rows=$(wc -l <"$work/out")
    lines=$(($(offset_of_3) / 6))
    [ $(($(offset_of_3) % 6)) = 0 ] || fail "signal, ranges: input left at $(offset_of_3), inside a line"
    awk -F '\t' '$6 != (NR - 1) % 666 + 1 { exit 1 }' "$work/out" ||
        fail "signal, ranges: the rows are not the ranges' rows in turn"
    { [ "$rows" -gt $(((lines - 1) * 666)) ] && [ "$rows" -le $((lines * 666)) ]; } ||
        fail "signal, ranges: $rows rows, but the input was left after $lines lines of 666"
    ends_whole "$work/out" || fail "signal, ranges: the last row is cut short"
    exec 3<&-
    # A line longer than the input buffer counts as read once its row has begun to leave, and the
    # row is closed at the end: every row is whole, with the answer to its text as written.
    cut_by_signal "$work/huge" --no-header -
    expect_status "signal, long lines" "$status" 143
    lines=$(($(offset_of_3) / 200001))
    { [ "$lines" -gt 0 ] && [ $(($(offset_of_3) % 200001)) = 0 ]; } ||
        fail "signal, long lines: input left at $(offset_of_3), not after a whole line"
    [ "$(wc -l <"$work/out")" = "$lines" ] ||
        fail "signal, long lines: $(wc -l <"$work/out") rows for $lines lines read"
    awk -F '\t' -v lines="$lines" 'NF != 8 || $1 !~ /^x+$/ || $2 != "not-a-number" ||
                                  (NR < lines && length($1) != 200000) { exit 1 }' "$work/out" ||
        fail "signal, long lines: a row is not whole"
    ends_whole "$work/out" || fail "signal, long lines: the last row is cut short"
    exec 3<&-
}

# given_up INPUT ARGUMENTS...: a run on INPUT, shared as descriptor 3, writing into a pipe of one
# page whose reader takes nothing for three seconds; SIGTERM after one, so that the run gives the
# reader up. The reader's bytes are in $work/out, the run's status in $status.
given_up() {
    local input=$1 pid reader
    shift
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    { sleep 3; cat; } <"$work/fifo" >"$work/out" &
    reader=$!
    exec 3<"$input"
    perl "$work/one_page.pl" "$bin" "$@" <&3 >"$work/fifo" &
    pid=$!
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    wait "$reader"
}

# 2 and 3. SIGTERM while the reader of the answer lines takes nothing: the block it never got
# counts as not answered, and the input is left just after the last line a byte of whose rows
# reached it (their last row may be cut: the reader took nothing more).
case_reader_given_up_keeps_lines_not_answered() {
    local begun
    given_up "$work/long" --no-header -
    expect_status "given up" "$status" 143
    begun=$(awk 'END { print NR }' "$work/out")
    [ "$(awk -F '\t' '{ print substr($1, 8) + 0 }' "$work/out" | tr '\n' ' ')" = "$(seq 1 "$begun" | tr '\n' ' ')" ] ||
        fail "given up: the rows are not those of entries 1 to $begun"
    [ "$(offset_of_3)" = $((begun * line_length)) ] ||
        fail "given up: input left at $(offset_of_3), not after the $begun lines begun ($((begun * line_length)))"
    exec 3<&-
    given_up "$work/ranges" --no-header --global -
    expect_status "given up, ranges" "$status" 143
    begun=$(awk 'END { print int((NR + 665) / 666) }' "$work/out")
    [ "$(offset_of_3)" = $((begun * 6)) ] ||
        fail "given up, ranges: input left at $(offset_of_3), not after the $begun lines begun"
    exec 3<&-
}

# 2 and 4. A reader that goes away leaves the input at a line's end; so does a file-size limit,
# which is a failed write, told, with status 1.
case_other_ends_leave_input_at_line_end() {
    local form status offset
    for form in screen lines; do
        if [ $form = screen ]; then set --; else set -- -; fi
        exec 3<"$work/long"
        "$bin" "$@" <&3 | head -c 20000 >/dev/null
        status=${PIPESTATUS[0]}
        offset=$(offset_of_3)
        expect_status "closed pipe, $form" "$status" 0
        { [ "$offset" -gt 0 ] && [ $((offset % line_length)) = 0 ]; } ||
            fail "closed pipe, $form: input left at $offset, inside a line"
        exec 3<&-
        exec 3<"$work/long"
        (ulimit -f 100; exec "$bin" "$@") <&3 >"$work/out" 2>"$work/err"
        status=$?
        offset=$(offset_of_3)
        expect_status "file size limit, $form" "$status" 1
        expect_stderr "file size limit, $form" "$work/err" "tolvenar: standard output: File too large"
        { [ "$offset" -gt 0 ] && [ $((offset % line_length)) = 0 ]; } ||
            fail "file size limit, $form: input left at $offset, inside a line"
        exec 3<&-
    done
}

# 10. A dumb terminal does not keep the batch from running.
case_dumb_terminal_batch() {
    TERM=dumb "$bin" <"$work/in45" >"$work/out" 2>"$work/err"
    expect_status "dumb terminal, batch" "$?" 0
    cmp -s "$work/out" "$work/ref45" || fail "dumb terminal, batch: output differs"
}

# At a terminal: tmux, a fresh private server for each case.
wait_for_row() { poll 60 row_starts "$@"; }  # row, text it starts with; up to 3 s
pane_tty() { tm display-message -p -t 0 '#{pane_tty}'; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# A field of /proc/PID/stat (procps may be missing): 3 the state, 5 the process group, 8 the
# terminal's foreground process group.
stat_field() { awk -v n="$2" '{ print $n }' "/proc/$1/stat" 2>/dev/null; }
# T when stopped.
stopped() { case "$(stat_field "$1" 3)" in T*) return 0 ;; esac; return 1; }
at_terminal() {  # name, command; in an 80x25 pane
    rm -f "$work/pid" "$work/producer" "$work/go" "$work/err"
    start_pane ends 25 "$2"
    wait_for test -s "$work/pid" || fail "$1: the run did not start"
}
# The run, its pid in $work/pid; a producer that writes one entry and then waits, its pid in
# $work/producer, so that the pane's pipeline ends when the test ends the producer.
run_cmd="sh -c 'echo \$\$ > \"$work/pid\"; exec \"$bin\"'"
producer="sh -c 'echo \$\$ > \"$work/producer\"; echo 870.04; exec sleep 60'"
end_producer() { [ -s "$work/producer" ] && kill "$(cat "$work/producer")" 2>/dev/null; return 0; }
shown_result() { wait_for_row 6 "     Cellular Band: A"; }
# The terminal's modes now, from outside, against those found before the run.
modes_as_found() { [ "$(stty -g -F "$(pane_tty)")" = "$(cat "$work/mode.before")" ]; }
# The pane's own shell continues the job when the test says so.
fg_when_told="while [ ! -e \"$work/go\" ]; do sleep 0.05; done; fg"
# While the run is stopped another program clears the terminal and writes on it; fg then repaints.
write_over() { printf '\033[2J\033[1;1Hwritten while stopped' >"$(pane_tty)"; }
not_written_over() { ! screen | grep -q "written while stopped"; }
# Ctrl+Z: the run stops and gives the terminal back; written over meanwhile; fg repaints it.
stop_then_fg() {  # name
    tm send-keys -t 0 C-z
    poll 60 stopped "$(cat "$work/pid")" || fail "$1: the run did not stop"
    wait_for modes_as_found || fail "$1: the terminal was not given back"
    write_over
    wait_for eval '! not_written_over' || fail "$1: could not write over the screen"
    touch "$work/go"
    poll 60 not_written_over || fail "$1: not repainted after fg"
}

# 1. Output stopped by Ctrl+S: SIGTERM still ends the run at once, and the terminal is given back.
case_stopped_output() {
    at_terminal "stopped output" "$producer | $run_cmd"
    shown_result || fail "stopped output: no result shown"
    tm send-keys -t 0 C-s
    sleep 0.3
    local pid
    pid=$(cat "$work/pid")
    kill -TERM "$pid"
    # Within about a second; a run blocked on the terminal would wait for Ctrl+Q.
    poll 60 gone "$pid" || fail "stopped output: the run did not end within 3 s"
    tm send-keys -t 0 C-q
    kill -KILL "$pid" 2>/dev/null
    end_producer
    expect_end "stopped output" 143
}

# 4. Every signal that ends a run by default ends it with the terminal given back.
case_default_ending_signals() {
    local signal number
    for signal in HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU IO PWR; do
        at_terminal "SIG$signal" "$run_cmd"
        wait_for_row 13 "Transmit Frequency:" || fail "SIG$signal: no prompt"
        number=$(kill -l "$signal")
        kill -"$signal" "$(cat "$work/pid")"
        expect_end "SIG$signal" $((128 + number))
        [ "$(tm display-message -p -t 0 '#{wrap_flag}')" = 1 ] || fail "SIG$signal: autowrap left off"
    done
}

# 4. A file-size limit at the keyboard: told, status 1, the terminal given back. (With standard
# output redirected the screen's lines go there, and the terminal shows none.)
case_file_size_limit_at_terminal() {
    at_terminal "file size limit" "(ulimit -f 1; exec $run_cmd) > \"$work/out\" 2> \"$work/err\""
    local i
    for i in 1 2 3 4 5 6 7 8; do
        sleep 0.3
        [ -s "$work/mode.after" ] && break
        tm send-keys -t 0 "870.0$i" Enter
    done
    expect_end "file size limit" 1
    expect_stderr "file size limit" "$work/err" "tolvenar: standard output: File too large"
}

# 5. Input from a pipe: the result is shown while the next entry is awaited.
case_shown_before_wait() {
    at_terminal "shown before a wait" "$producer | $run_cmd"
    shown_result || fail "shown before a wait: the result was not shown while input was awaited"
    end_producer
    expect_end "shown before a wait" 0
}

# 5 and 6. Stopped with Ctrl+Z while a pipe is awaited, continued with fg: the terminal is taken
# back and repainted at once, with no new input.
case_stop_and_continue_under_pipe() {
    at_terminal "stop under a pipe" "set -m; $producer | $run_cmd; $fg_when_told"
    shown_result || fail "stop under a pipe: no result shown"
    stop_then_fg "stop under a pipe"
    shown_result || fail "stop under a pipe: the result is not shown after fg"
    modes_as_found && fail "stop under a pipe: the terminal was not taken back"
    end_producer
    expect_end "stop under a pipe" 0
}

# 6. The run loses the terminal's foreground while it holds the terminal (its shell took it
# back), then is ended: it gives the terminal back rather than stopping on SIGTTOU.
case_ended_in_background() {
    local take_back="perl -MPOSIX -e 'open(my \$t, \"<\", \"/dev/tty\") or die; \$SIG{TTOU} = \"IGNORE\";
        select(undef, undef, undef, 0.05) until -e \"$work/away\"; tcsetpgrp(fileno(\$t), \$ARGV[0]) or die' \$\$"
    rm -f "$work/away"
    at_terminal "ended in the background" "set -m; $take_back & $producer | $run_cmd"
    shown_result || fail "ended in the background: no result shown"
    local pid
    pid=$(cat "$work/pid")
    touch "$work/away"
    # shellcheck disable=SC2016 # expanded by eval, at each try
    wait_for eval '[ "$(stat_field "$pid" 8)" != "$(stat_field "$pid" 5)" ]' ||
        fail "ended in the background: the foreground did not move"
    kill -TERM "$pid"
    poll 60 gone "$pid" || { fail "ended in the background: the run did not end"; kill -KILL "$pid"; }
    end_producer
    expect_end "ended in the background" 143
}

# 9. The terminal's suspend key stops the run as a job; fg repaints. With it undefined, Ctrl+Z is
# the character 26.
case_suspend_key() {
    at_terminal "suspend key" "set -m; $run_cmd; $fg_when_told"
    wait_for_row 13 "Transmit Frequency:" || fail "suspend key: no prompt"
    tm send-keys -t 0 "880"
    wait_for_row 13 "Transmit Frequency: 880" || fail "suspend key: 880 not shown"
    stop_then_fg "suspend key"
    [ "$(row 13 | sed 's/ *$//')" = "Transmit Frequency: 880" ] || fail "suspend key: row 13 is '$(row 13)' after fg"
    tm send-keys -t 0 C-u Enter
    expect_end "suspend key" 0

    at_terminal "suspend key undefined" "stty susp undef; $run_cmd; s=\$?; stty susp ^Z; (exit \$s)"
    wait_for_row 13 "Transmit Frequency:" || fail "suspend key undefined: no prompt"
    tm send-keys -t 0 "88" C-z
    wait_for_row 13 "Transmit Frequency: 88→" || fail "suspend key undefined: row 13 is '$(row 13)'"
    stopped "$(cat "$work/pid")" && fail "suspend key undefined: the run stopped"
    tm send-keys -t 0 C-u Enter
    expect_end "suspend key undefined" 0
}

# 10. A dumb terminal: the screen does not start; one line names the forms for lines.
case_dumb_terminal() {
    at_terminal "dumb terminal" "echo text before the run; TERM=dumb $run_cmd 2> \"$work/err\""
    expect_end "dumb terminal" 1
    { [ "$(wc -l <"$work/err")" = 1 ] && grep -q "tolvenar -" "$work/err" && grep -q "tolvenar FREQUENCY" "$work/err"; } ||
        fail "dumb terminal: standard error was '$(cat "$work/err")'"
    [ "$(row 1)" = "text before the run" ] || fail "dumb terminal: row 1 is '$(row 1)'"
    screen | grep -q Cellular && fail "dumb terminal: the screen was drawn"
}

plain_cases=(slow_reader_gets_everything signal_leaves_input_after_last_line
             reader_given_up_keeps_lines_not_answered
             other_ends_leave_input_at_line_end dumb_terminal_batch)
terminal_cases=(stopped_output default_ending_signals file_size_limit_at_terminal shown_before_wait
                stop_and_continue_under_pipe ended_in_background suspend_key dumb_terminal)

only=${ENDS_TEST_CASES:-}
for c in "${plain_cases[@]}"; do
    [ -z "$only" ] || [[ " $only " == *" $c "* ]] || continue
    "case_$c"
done
if command -v tmux >/dev/null; then
    for c in "${terminal_cases[@]}"; do
        [ -z "$only" ] || [[ " $only " == *" $c "* ]] || continue
        "case_$c"
    done
else
    echo "skip: tmux missing, the cases at a terminal were not run"
fi

finish "ends: all cases passed"
