#!/usr/bin/env bash
# The program in a real terminal: tmux runs it in an 80x25 window on a private server, keys are
# typed with send-keys and the screen is read with capture-pane.
set -u
binary=$1
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }

work=$(mktemp -d)
socket="tolvenar-test-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts a fresh window that runs the program between two readings of the terminal's mode.
start() {
    tm kill-server 2>/dev/null
    rm -f "$work"/*
    cat > "$work/run.sh" <<EOS
stty -g > "$work/mode.before"
"$binary"
echo "\$?" > "$work/status"
stty -g > "$work/mode.after"
EOS
    tm new-session -d -x 80 -y 25 "sh $work/run.sh; sleep 60"
    tm set-option -g escape-time 10
    wait_for_row 13 "Transmit Frequency:" || fail "$1: no prompt"
}

screen() { tm capture-pane -p -t 0; }
row() { screen | sed -n "${1}p"; }

# Waits until row N starts with the text (up to 5 s).
wait_for_row() {
    for _ in $(seq 100); do
        case "$(row "$1")" in "$2"*) return 0 ;; esac
        sleep 0.05
    done
    return 1
}

wait_for_status() {
    for _ in $(seq 100); do
        [ -s "$work/status" ] && [ -s "$work/mode.after" ] && return 0
        sleep 0.05
    done
    return 1
}

cursor() { tm display-message -p -t 0 '#{cursor_y} #{cursor_x}'; }

expect_screen() {  # name, then the expected rows from row 1; every other row must be blank
    local name=$1; shift
    local expected actual
    expected=$(printf '%s\n' "$@"; for _ in $(seq $((25 - $#))); do echo; done)
    actual=$(screen | sed 's/ *$//')
    [ "$actual" = "$(printf '%s' "$expected" | sed 's/ *$//')" ] || {
        fail "$name: screen differs"
        diff <(printf '%s' "$expected" | sed 's/ *$//') <(printf '%s\n' "$actual") | head -20
    }
}

expect_ended_cleanly() {
    wait_for_status || { fail "$1: did not end"; return; }
    [ "$(cat "$work/status")" = 0 ] || fail "$1: exit status $(cat "$work/status")"
    cmp -s "$work/mode.before" "$work/mode.after" || fail "$1: terminal mode not restored"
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
expect_ended_cleanly "empty entry"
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
expect_ended_cleanly "after the wait"

# Ctrl+C after typing 880: the break, the key wait, and any key ends with status 0.
start "break"
tm send-keys -t 0 "880" C-c
wait_for_row 14 "Hit any key to return to system" || fail "break: no key prompt"
[ "$(row 13)" = "Transmit Frequency: 880*Break*" ] || fail "break: row 13 is '$(row 13)'"
sleep 0.5
tm send-keys -t 0 "q"
expect_ended_cleanly "break"

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "tmux session checks passed"
