#!/usr/bin/env bash
# The program in a real terminal: tmux runs it in an 80x25 window on a private server, keys are
# typed with send-keys and the screen is read with capture-pane.
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
binary=$1
require_tmux

wait_for_row() { wait_for row_starts "$@"; }  # row, text it starts with; up to 5 s
screen_has() { screen | grep -qF -- "$1"; }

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

# Pasted at the screen, a line past 255 characters keeps a start of what was pasted, at least 240
# characters: the characters are placed in batches, and once one would pass 255 the rest of the
# run up to the next editing key is dropped with it. Ctrl+T, an editing key, shows when the
# paste has been taken.
paste() {  # text
    printf '%s' "$1" >"$work/paste"
    tm load-buffer "$work/paste"
    tm paste-buffer -t 0
}
start "long pastes"
for n in 256 260 300 70000; do
    text=$(printf '0123456%.0s' $(seq $((n / 7 + 1))) | cut -c1-"$n")
    paste "$text"
    tm send-keys -t 0 C-t
    poll 400 row_starts 25 "1       2" || { fail "paste of $n: not taken"; continue; }
    shown=$(screen | sed -n '13,16p' | tr -d '\n')
    shown=${shown#Transmit Frequency: }
    case "$text" in
        "$shown"*) ;;
        *) fail "paste of $n: the line is not a start of the paste: '$shown'" ;;
    esac
    { [ "${#shown}" -ge 240 ] && [ "${#shown}" -le 255 ]; } || fail "paste of $n: the line holds ${#shown}"
    tm send-keys -t 0 C-t Escape
    { wait_for row_is 25 "" && wait_for row_is 13 "Transmit Frequency:"; } || fail "paste of $n: not erased"
done
# The line of 240 blanks, 16 nines and 870.03 is no channel 1: its start, blanks, is refused.
paste "$(printf '%240s' '')9999999999999999870.03"
tm send-keys -t 0 Enter
wait_for screen_has "Invalid Data. Press <ENTER>" || fail "pasted 262: no refusal"
screen | grep -q "Cellular Band: A" && fail "pasted 262: read as channel 1"
tm send-keys -t 0 Enter
wait_for_row 7 "Transmit Frequency:   0.000" || fail "pasted 262: no fresh screen after the wait"
tm send-keys -t 0 Enter
expect_end "long pastes" 0

finish "tmux session checks passed"
