#!/usr/bin/env bash
# What a run takes from the terminal it is started at, in tmux on a private server: nothing when
# both standard input and output are redirected (the terminal's keys Ctrl+C, Ctrl+\ and Ctrl+Z
# act on it as on any command), only the modes drawing needs when only standard input is, and
# the keyboard otherwise. Also Ctrl+L, which repaints the whole terminal from the screen, and job
# control: Ctrl+Z, bg, a read that stops the run again, fg.
# Usage: tmux_terminal_use_test.sh TOLVENAR
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
bin=$1
require_tmux

pane_tty() { tm display-message -p -t 0 '#{pane_tty}'; }
wait_for_row() { poll 60 row_starts "$@"; }  # row, text it starts with; up to 3 s

# Runs a shell command in a fresh 80x25 pane. The shell outlives a Ctrl+C that ends the run (a
# trap, unlike an ignored signal, is not passed on to the run), so that it can record the status.
at_terminal() {  # command
    start_pane terminal-use 25 "trap : INT; $1"
    sleep 0.3
}

# The terminal's local modes while the run holds it, from outside.
modes_now() { stty -a -F "$(pane_tty)" | tr ' ;' '\n'; }
expect_mode_quietly() { modes_now | grep -qx -- "$1"; }  # mode as stty names it
expect_mode() {  # name, mode as stty names it (isig, -isig, ...)
    modes_now | grep -qx -- "$2" || fail "$1: the terminal's mode is not $2 while the run holds it"
}

fresh=("Non-Wireline Cellular Telephone" "Network Identification Utility" "Empty entry exits."
       "Marrowdene" "" "     Cellular Band:" "Transmit Frequency:   0.000" " Receive Frequency:   0.000"
       "     Global Number:   0" "       Cell Number:   0" "    Channel Number:   0" "" "Transmit Frequency:")

# Both redirected: the terminal is not touched; the text on it before the run is still there.
at_terminal "echo first line before; echo second line before; printf '870.04\n885\n\n' | \"$bin\" > \"$work/out\""
expect_end "both redirected" 0
{ [ "$(row 1)" = "first line before" ] && [ "$(row 2)" = "second line before" ]; } ||
    fail "both redirected: the text before the run is gone: '$(row 1)' '$(row 2)'"
[ -z "$(screen | sed -n '3,$p' | tr -d ' \n')" ] || fail "both redirected: something was written to the terminal"
grep -q "Cellular Band: B" "$work/out" || fail "both redirected: the output lacks the entries' results"

# Both redirected, ended from the keyboard: Ctrl+C with 130, Ctrl+\ with 131.
for key in "C-c 130" 'C-\ 131'; do
    read -r key_name key_status <<<"$key"
    at_terminal "yes 885 | \"$bin\" > /dev/null"
    sleep 0.5
    tm send-keys -t 0 "$key_name"
    expect_end "both redirected, $key_name" "$key_status"
done

# Both redirected, stopped by Ctrl+Z like any job (job control gives the run its own process
# group, and the shell reports the stop as 148), then ended.
at_terminal "set -m; yes 885 | \"$bin\" > /dev/null; s=\$?; kill -KILL %1; (exit \$s)"
sleep 0.5
tm send-keys -t 0 C-z
expect_end "both redirected, C-z" 148

# Only standard input redirected: the screen is shown, the signal keys stay, Ctrl+C ends with 130.
at_terminal "yes 885 | \"$bin\""
wait_for_row 1 "Non-Wireline Cellular Telephone" || fail "input redirected: no screen shown"
expect_mode "input redirected" isig
expect_mode "input redirected" -echo
expect_mode "input redirected" icanon
tm send-keys -t 0 C-c
expect_end "input redirected, C-c" 130

# The keyboard: raw mode for the run, given back at its end.
at_terminal "\"$bin\""
wait_for_row 13 "Transmit Frequency:" || fail "keyboard: no prompt"
expect_mode "keyboard" -isig
expect_mode "keyboard" -icanon
tm send-keys -t 0 Enter
expect_end "keyboard" 0

# Ctrl+L repaints the whole terminal from the screen: what another program wrote over it goes.
at_terminal "\"$bin\""
wait_for_row 13 "Transmit Frequency:" || fail "repaint: no prompt"
tm send-keys -t 0 "870"
sleep 0.2
printf '\033[5;30Hwritten by another program\033[20;1Hand more' >"$(pane_tty)"
sleep 0.2
screen | grep -q "written by another program" || fail "repaint: the other program's text did not arrive"
tm send-keys -t 0 C-l
sleep 0.3
expected=$(printf '%s\n' "${fresh[@]:0:12}" "Transmit Frequency: 870"; for _ in $(seq 12); do echo; done)
[ "$(screen | sed 's/ *$//')" = "$expected" ] || {
    fail "repaint: the screen differs after Ctrl+L"
    diff <(printf '%s\n' "$expected") <(screen | sed 's/ *$//') | head -10
}
tm send-keys -t 0 C-u Enter
expect_end "repaint" 0

# Job control at an interactive shell: Ctrl+Z, then bg, where the run's first read of the
# terminal stops it again (SIGTTIN), then fg. The run takes the terminal back at once: its screen
# repainted, its own modes (stty -g as before the stop), and the keys typed next its own, so that
# one Enter gives the answer to the whole entry. After bg the shell waits for a file rather than
# read the terminal, so that the line typed meanwhile is the run's read, not the shell's.
stopped() { case "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" in T*) return 0 ;; esac; return 1; }
run_modes() { [ "$(stty -g -F "$(pane_tty)")" = "$raw_modes" ]; }
rm -f "$work/go"
at_terminal "bash --norc --noprofile -i"
tm send-keys -t 0 "PS1='$ '; sh -c 'echo \$\$ > \"$work/pid\"; exec \"$bin\"'" Enter
wait_for_row 13 "Transmit Frequency:" || fail "job control: no prompt"
pid=$(cat "$work/pid")
raw_modes=$(stty -g -F "$(pane_tty)")
tm send-keys -t 0 "870"
wait_for_row 13 "Transmit Frequency: 870" || fail "job control: 870 not shown"
tm send-keys -t 0 C-z
poll 60 stopped "$pid" || fail "job control: Ctrl+Z did not stop the run"
tm send-keys -t 0 "bg; until [ -e '$work/go' ]; do sleep 0.05; done" Enter
# shellcheck disable=SC2016 # expanded by eval, at each try
poll 60 eval '! stopped "$pid"' || fail "job control: bg did not continue the run"
tm send-keys -t 0 ":" Enter
poll 60 stopped "$pid" || fail "job control: a line typed after bg did not stop the run"
touch "$work/go"
tm send-keys -t 0 fg Enter
poll 60 run_modes || fail "job control: the modes after fg are not the run's: $(stty -g -F "$(pane_tty)")"
wait_for_row 13 "Transmit Frequency: 870" || fail "job control: not repainted after fg"
[ "$(row 13 | sed 's/ *$//')" = "Transmit Frequency: 870" ] || fail "job control: row 13 is '$(row 13)' after fg"
tm send-keys -t 0 ".04" Enter
wait_for_row 6 "     Cellular Band: A" || fail "job control: one Enter did not answer 870.04"
row_is 7 "Transmit Frequency: 870.030" || fail "job control: row 7 is '$(row 7)'"
tm send-keys -t 0 Enter
wait_for_row 14 '$' || fail "job control: the run did not end on an empty entry"
# The shell's status is fg's: the run's.
tm send-keys -t 0 exit Enter
expect_end "job control" 0

# Stopped from outside (SIGSTOP, which the run cannot catch, so it cannot give the terminal back:
# the shell does), then continued from outside while the shell runs another job in the
# foreground, in raw mode. A key typed to that job stops the run by its read (SIGTTIN); the run
# must leave the other job's terminal alone: its modes, and not a byte written. fg takes it back.
rm -f "$work/go" "$work/raw"
at_terminal "bash --norc --noprofile -i"
tm send-keys -t 0 "PS1='$ '; sh -c 'echo \$\$ > \"$work/pid\"; exec \"$bin\"'" Enter
wait_for_row 13 "Transmit Frequency:" || fail "stopped from outside: no prompt"
pid=$(cat "$work/pid")
raw_modes=$(stty -g -F "$(pane_tty)")
tm send-keys -t 0 "870"
wait_for_row 13 "Transmit Frequency: 870" || fail "stopped from outside: 870 not shown"
kill -STOP "$pid"
tm send-keys -t 0 "m=\$(stty -g); stty raw -echo; until [ -e '$work/go' ]; do sleep 0.05; done; stty \$m" Enter
poll 60 expect_mode_quietly -isig || fail "stopped from outside: the other job did not take raw mode"
other=$(stty -g -F "$(pane_tty)")
other_modes() { [ "$(stty -g -F "$(pane_tty)")" = "$other" ]; }
tm pipe-pane -t 0 -o "cat > '$work/raw'"
sleep 0.1
kill -CONT "$pid"
tm send-keys -t 0 "x"
poll 60 stopped "$pid" || fail "stopped from outside: a key typed to the other job did not stop the run"
sleep 0.2  # for what the run may have written to reach the record
other_modes || fail "stopped from outside: the run changed the other job's modes: $(stty -g -F "$(pane_tty)")"
# The shell tells of the stop, in plain text; the run's bytes would begin with CAN or Esc.
! od -An -v -tx1 "$work/raw" | grep -Eqw '18|1b' ||
    fail "stopped from outside: the run wrote to the other job's terminal: $(od -An -tx1 "$work/raw" | head -3)"
touch "$work/go"
# shellcheck disable=SC2016 # expanded by eval, at each try
poll 60 eval '! expect_mode_quietly -isig' || fail "stopped from outside: the other job did not end"
tm send-keys -t 0 C-u fg Enter
poll 60 run_modes || fail "stopped from outside: the modes after fg are not the run's"
wait_for_row 13 "Transmit Frequency: 870" || fail "stopped from outside: not repainted after fg"
tm send-keys -t 0 ".04" Enter
wait_for_row 7 "Transmit Frequency: 870.030" || fail "stopped from outside: one Enter did not answer 870.04"
tm send-keys -t 0 Enter
wait_for_row 14 '$' || fail "stopped from outside: the run did not end on an empty entry"
tm send-keys -t 0 exit Enter
expect_end "stopped from outside" 0

finish "terminal use checks passed"
