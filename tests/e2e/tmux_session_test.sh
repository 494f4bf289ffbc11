#!/usr/bin/env bash
# The program in a real terminal: tmux runs it in an 80x25 window on a private server, keys are
# typed with send-keys and the screen is read with capture-pane.
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
binary=$1
require_tmux

wait_for_row() { wait_for row_starts "$@"; }  # row, text it starts with; up to 5 s

# Starts a fresh window that runs the program between two readings of the terminal's mode.
start() {
    start_pane session 25 "\"$binary\""
    tm set-option -g escape-time 10
    wait_for_row 13 "Transmit Frequency:" || fail "$1: no prompt"
}

fresh=("Non-Wireline Cellular Telephone" "Network Identification Utility" "Empty entry exits."
       "Marrowdene" "" "     Cellular Band:" "Transmit Frequency:   0.000" " Receive Frequency:   0.000"
       "     Global Number:   0" "       Cell Number:   0" "    Channel Number:   0" "")

# The fresh-start screen, cell for cell, and the cursor after the prompt.
start "fresh start"
expect_screen "fresh start" "${fresh[@]}" "Transmit Frequency:"
[ "$(cursor)" = "12 20" ] || fail "fresh start: cursor at $(cursor), expected row 13 column 21"
[ "$(row 7 | cut -c21-27)" = "  0.000" ] || fail "fresh start: transmit value columns"

# The road of one entry, then an empty entry ends the program and keeps the screen.
tm send-keys -t 0 "870.04" Enter
wait_for_row 6 "     Cellular Band: A" || fail "one entry: no result"
expect_screen "one entry" "Non-Wireline Cellular Telephone" "Network Identification Utility" \
    "Empty entry exits." "Marrowdene" "" "     Cellular Band: A" "Transmit Frequency: 870.030" \
    " Receive Frequency: 825.030" "     Global Number:   1" "       Cell Number:  18" \
    "    Channel Number:  16" "" "Transmit Frequency:"
tm send-keys -t 0 Enter
expect_end "empty entry" 0
[ "$(row 6)" = "     Cellular Band: A" ] || fail "empty entry: screen not kept"

# An invalid entry, its wait, and the fresh-start screen after it.
start "invalid entry"
tm send-keys -t 0 "abc" Enter
wait_for_row 14 "Invalid Data. Press <ENTER>" || fail "invalid entry: no refusal"
[ "$(row 13)" = "Transmit Frequency: abc" ] || fail "invalid entry: row 13 is '$(row 13)'"
tm send-keys -t 0 "x" Enter
sleep 0.3
wait_for_row 13 "Transmit Frequency:" || fail "invalid entry: no prompt after the wait"
expect_screen "after the wait" "${fresh[@]}" "Transmit Frequency:"
tm send-keys -t 0 Enter
expect_end "after the wait" 0

# Ctrl+C after typing 880: the break, the key wait, and any key ends with status 0.
start "break"
tm send-keys -t 0 "880" C-c
wait_for_row 14 "Hit any key to return to system" || fail "break: no key prompt"
[ "$(row 13)" = "Transmit Frequency: 880*Break*" ] || fail "break: row 13 is '$(row 13)'"
sleep 0.5
tm send-keys -t 0 "q"
expect_end "break" 0

finish "tmux session checks passed"
