#!/usr/bin/env bash
# The program on a terminal lower than its 25-row screen: tmux runs it in an 80x12 window on a
# private server. The prompt and what is typed there must stay in view; the screen's bottom row
# stays on the terminal's last row.
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
binary=$1
require_tmux

start() {  # rows of the window
    start_pane small "$1" "\"$binary\""
    tm set-option -g escape-time 10
}

screen() { tm capture-pane -p -t 0 | sed 's/ *$//'; }
cursor() { tm display-message -p -t 0 '#{cursor_y} #{cursor_x} #{cursor_flag}'; }

wait_for_row() { wait_for row_is "$@"; }  # row, the text it reads exactly; up to 5 s

expect_screen() {  # name, then the 12 expected rows
    local name=$1; shift
    local expected
    expected=$(printf '%s\n' "$@" | sed 's/ *$//')
    [ "$(screen)" = "$expected" ] || {
        fail "$name: screen differs"
        diff <(printf '%s\n' "$expected") <(screen) | head -20
    }
}

# Rows 3 to 13 of the screen above its blank bottom row: the view that just takes the prompt in.
values=("     Cellular Band:" "Transmit Frequency:   0.000" " Receive Frequency:   0.000"
        "     Global Number:   0" "       Cell Number:   0" "    Channel Number:   0" "")

start 12
wait_for_row 11 "Transmit Frequency:" || fail "fresh start: no prompt on the terminal's row 11"
expect_screen "fresh start" "Empty entry exits." "Marrowdene" "" "${values[@]}" "Transmit Frequency:" ""
[ "$(cursor)" = "10 20 1" ] || fail "fresh start: cursor at $(cursor), expected shown at row 11 column 21"

# What is typed is seen where it is typed, and the result after ENTER.
tm send-keys -t 0 "870.04"
wait_for_row 11 "Transmit Frequency: 870.04" || fail "typing: row 11 is '$(row 11)'"
[ "$(cursor)" = "10 26 1" ] || fail "typing: cursor at $(cursor)"
tm send-keys -t 0 Enter
wait_for_row 4 "     Cellular Band: A" || fail "one entry: no result"
expect_screen "one entry" "Empty entry exits." "Marrowdene" "" "     Cellular Band: A" \
    "Transmit Frequency: 870.030" " Receive Frequency: 825.030" "     Global Number:   1" \
    "       Cell Number:  18" "    Channel Number:  16" "" "Transmit Frequency:" ""

# The refusal on the row below the prompt: the view moves down one row to show it, and the key
# typed for the wait is seen after it.
tm send-keys -t 0 "abc" Enter
wait_for_row 11 "Invalid Data. Press <ENTER>" || fail "invalid entry: row 11 is '$(row 11)'"
[ "$(row 10)" = "Transmit Frequency: abc" ] || fail "invalid entry: row 10 is '$(row 10)'"
[ "$(row 1)" = "Marrowdene" ] || fail "invalid entry: row 1 is '$(row 1)', the view did not move by one"
tm send-keys -t 0 "xy"
wait_for_row 11 "Invalid Data. Press <ENTER>xy" || fail "the wait: typed keys not seen on row 11"
# After the reset the prompt is back on row 13, still in view, so the view stays.
tm send-keys -t 0 Enter
wait_for_row 10 "Transmit Frequency:" || fail "after the wait: row 10 is '$(row 10)'"
expect_screen "after the wait" "Marrowdene" "" "${values[@]}" "Transmit Frequency:" "" ""
[ "$(cursor)" = "9 20 1" ] || fail "after the wait: cursor at $(cursor)"
tm send-keys -t 0 Enter
expect_end "end" 0

# Made smaller at the prompt and larger again: the prompt stays in view, then all is shown.
start 25
wait_for_row 13 "Transmit Frequency:" || fail "resize: no prompt"
tm resize-window -t 0 -x 80 -y 8
wait_for_row 7 "Transmit Frequency:" || fail "resize: at 8 rows, row 7 is '$(row 7)'"
tm send-keys -t 0 "885"
wait_for_row 7 "Transmit Frequency: 885" || fail "resize: typed text not seen at 8 rows"
[ "$(cursor)" = "6 23 1" ] || fail "resize: cursor at $(cursor) at 8 rows"
tm resize-window -t 0 -x 80 -y 25
wait_for_row 13 "Transmit Frequency: 885" || fail "resize: row 13 is '$(row 13)' after growing back"
[ "$(row 1)" = "Non-Wireline Cellular Telephone" ] || fail "resize: row 1 is '$(row 1)' after growing back"
tm send-keys -t 0 Enter
wait_for_row 6 "     Cellular Band: B" || fail "resize: no result for 885"
tm send-keys -t 0 Enter
expect_end "resize" 0

finish "tmux small terminal checks passed"
