#!/usr/bin/env bash
# The Windows program on wine's console in a real terminal: tmux runs it in an 80x25 window on a
# private server, keys are typed with send-keys and the screen is read with capture-pane.
# Wine's console takes Ctrl+C from the terminal as a signal, not as a key: the terminal then
# drops what was typed but not yet read, so the test lets the typed text show before Ctrl+C.
# Ctrl+Break has no terminal form; the key translation's tests cover the keys wine cannot send.
# Then console_give_back.exe runs the program in a console of its own making and checks the
# console's modes and cursor after each end.
# Usage: tests/windows/tmux_smoke_test.sh PATH/TO/tolvenar.exe PATH/TO/console_give_back.exe
# (WINEPREFIX as the caller sets it)
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
program=$1
checker=$2
require_tmux
command -v wine >/dev/null || { echo "wine missing: skipped"; exit 77; }

wait_for_row() { poll 1200 row_starts "$@"; }  # row, text it starts with; up to 60 s: wine is slow to start, slower still on a loaded machine

# Starts a fresh window that runs the program between two readings of the terminal's mode. The
# shell outlives the SIGINT of Ctrl+C, which the whole foreground group gets.
start() {
    start_pane wine-session 25 "trap : INT
WINEDEBUG=-all LC_ALL=C.UTF-8 wine \"$program\""
    wait_for_row 13 "Transmit Frequency:" || fail "$1: no prompt"
}

expect_ended_cleanly() { expect_end "$1" 0 200; }  # name; up to 10 s

fresh=("Non-Wireline Cellular Telephone" "Network Identification Utility" "Empty entry exits."
       "Marrowdene" "" "     Cellular Band:" "Transmit Frequency:   0.000" " Receive Frequency:   0.000"
       "     Global Number:   0" "       Cell Number:   0" "    Channel Number:   0" "")

# The fresh screen and the cursor after the prompt; one entry and its result; an invalid entry,
# its wait and the fresh screen after it; editing keys; Ctrl+C, "*Break*", and any key ends
# with status 0.
start "session"
expect_screen "fresh start" "${fresh[@]}" "Transmit Frequency:"
[ "$(cursor)" = "12 20" ] || fail "fresh start: cursor at $(cursor), expected row 13 column 21"

tm send-keys -t 0 "870.04" Enter
wait_for_row 6 "     Cellular Band: A" || fail "one entry: no result"
expect_screen "one entry" "Non-Wireline Cellular Telephone" "Network Identification Utility" \
    "Empty entry exits." "Marrowdene" "" "     Cellular Band: A" "Transmit Frequency: 870.030" \
    " Receive Frequency: 825.030" "     Global Number:   1" "       Cell Number:  18" \
    "    Channel Number:  16" "" "Transmit Frequency:"

tm send-keys -t 0 "abc" Enter
wait_for_row 14 "Invalid Data. Press <ENTER>" || fail "invalid entry: no refusal"
[ "$(row 13)" = "Transmit Frequency: abc" ] || fail "invalid entry: row 13 is '$(row 13)'"
tm send-keys -t 0 "x" Enter
# The fresh screen is back when the band's row has lost the letter of the entry before.
# shellcheck disable=SC2016 # expanded by eval, at each poll
poll 300 eval '[ "$(row 6 | sed "s/ *\$//")" = "     Cellular Band:" ]' || fail "after the wait: no fresh screen"
expect_screen "after the wait" "${fresh[@]}" "Transmit Frequency:"

# Editing keys through wine's console: Left and Ins put a 0 into "87.04"; Esc erases the line.
tm send-keys -t 0 "87.04" Left Left Left IC "0"
wait_for_row 13 "Transmit Frequency: 870.04" || fail "editing: row 13 is '$(row 13)'"
tm send-keys -t 0 Enter
wait_for_row 6 "     Cellular Band: A" || fail "editing: no result"
tm send-keys -t 0 "123"
wait_for_row 13 "Transmit Frequency: 123" || fail "Esc: 123 not shown"
tm send-keys -t 0 Escape
# shellcheck disable=SC2016 # as above
wait_for eval '[ "$(row 13 | sed "s/ *\$//")" = "Transmit Frequency:" ]' 
[ "$(row 13 | sed 's/ *$//')" = "Transmit Frequency:" ] || fail "Esc: row 13 is '$(row 13)'"

tm send-keys -t 0 "880"
wait_for_row 13 "Transmit Frequency: 880" || fail "break: 880 not shown"
tm send-keys -t 0 C-c
wait_for_row 14 "Hit any key to return to system" || fail "break: no key prompt"
[ "$(row 13)" = "Transmit Frequency: 880*Break*" ] || fail "break: row 13 is '$(row 13)'"
sleep 1
tm send-keys -t 0 "q"
expect_ended_cleanly "break"

# An empty entry ends the program with status 0 and keeps the screen.
start "empty entry"
tm send-keys -t 0 Enter
expect_ended_cleanly "empty entry"
[ "$(row 1)" = "Non-Wireline Cellular Telephone" ] || fail "empty entry: screen not kept"

# The console's own modes and cursor, as the program found them, after an empty entry and Ctrl+C.
kill_server
private_server wine-checker
rm -f "$work/status"
tm new-session -d -x 80 -y 25 \
    "WINEDEBUG=-all LC_ALL=C.UTF-8 wine '$checker' '$program' 2> '$work/checker.err'; echo \$? > '$work/status'; sleep 60"
poll 600 test -s "$work/status"
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || {
    fail "console given back: status '$(cat "$work/status" 2>/dev/null)', $(cat "$work/checker.err" 2>/dev/null)"
    screen | grep -v "^$" | tail -5
}

finish "wine tmux checks passed"
