#!/usr/bin/env bash
# The platform layer on a real terminal: the driver's grid as tmux shows it, cell for cell, and the
# terminal as it was found after every end (normal, SIGTERM, a stop and a resize on the way).
# Usage: tmux_render_test.sh RENDER_DRIVER. Exit 77 (skipped) without tmux.
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
driver=$1
require_tmux

export LC_ALL=C.UTF-8
private_server render

capture() { tm capture-pane -p -t "$1" | sed 's/ *$//'; }
# The expected rows, trailing blanks cut, in a terminal of ROWS x COLUMNS: the driver's cursor on
# row 13 is in view from row 1 on every size used here, so the rows that do not fit are those above
# the bottom row; the columns that do not fit are cut.
expected_on() {
    local rows=$1 columns=$2 dir=$3
    local height
    height=$(wc -l <"$dir/expected")
    if [ "$rows" -ge "$height" ]; then
        cat "$dir/expected"
    else
        head -n $((rows - 1)) "$dir/expected"
        tail -n 1 "$dir/expected"
    fi | while IFS= read -r line; do
        # Characters, not bytes: bash counts them in a UTF-8 locale, cut does not.
        printf '%s\n' "${line:0:$columns}"
    done | sed 's/ *$//'
}
shows() { [ "$(capture "$1")" = "$(expected_on "$2" "$3" "$4")" ]; }
flag() { tm display -p -t "$1" "$2"; }

# One pane per scenario, each running the driver between two readings of the terminal's modes.
start_scenario() {
    local name=$1 columns=${2:-80} rows=${3:-25}
    local dir="$work/$name"
    mkdir -p "$dir"
    # Job control, as in an interactive shell: the driver runs as a job of its own, and when it
    # stops the shell waits for the test's word to bring it back with fg.
    cat >"$dir/pane.sh" <<EOF
set -m
stty -g > '$dir/before'
sh -c 'echo \$\$ > "$dir/pid"; exec "$driver" render "$dir/expected" "$dir/key"'
status=\$?
if [ \$status = 148 ]; then
    stty -g > '$dir/stopped'
    while [ ! -e '$dir/go' ]; do sleep 0.05; done
    fg > /dev/null
    status=\$?
fi
stty -g > '$dir/after'
# Whatever of the typed input the driver left for the shell.
IFS= read -r -s -t 0.3 -n 16 leftover
printf %s "\$leftover" > '$dir/leftover'
echo \$status > '$dir/status'
printf X
sleep 60
EOF
    tm new-session -d -s "$name" -x "$columns" -y "$rows" "bash '$dir/pane.sh'"
    wait_for test -s "$dir/expected" || fail "$name: the driver did not start"
    wait_for shows "$name" "$rows" "$columns" "$dir" || fail "$name: the grid is not shown"
}

ended() { test -s "$1/status" && test -s "$1/after"; }

check_given_back() {
    local name=$1 status=$2
    local dir="$work/$name"
    wait_for ended "$dir" || { fail "$name: the driver did not end"; return; }
    [ "$(cat "$dir/status")" = "$status" ] || fail "$name: exit status $(cat "$dir/status"), not $status"
    cmp -s "$dir/before" "$dir/after" || fail "$name: terminal modes not restored"
    [ "$(flag "$name" '#{cursor_flag}')" = 1 ] || fail "$name: cursor left hidden"
    [ "$(flag "$name" '#{wrap_flag}')" = 1 ] || fail "$name: autowrap left off"
}

# One server for all the scenarios, with tmux's own wait after an Esc short.
tm start-server \; set-option -s exit-empty off \; set-option -s escape-time 10
[ "$(tm show-options -s -v escape-time)" = 10 ] || fail "tmux: escape-time not set"

# 1. The grid as shown, the raw mode, the cursor, a key, and the normal end.
start_scenario plain
dir="$work/plain"
tty=$(flag plain '#{pane_tty}')
modes=$(stty -F "$tty" -a)
for mode in -icanon -echo -isig -ixon -icrnl -opost; do
    grep -q -- "$mode" <<<"$modes" || fail "plain: raw mode lacks $mode"
done
[ "$(flag plain '#{cursor_x},#{cursor_y},#{cursor_flag}')" = "20,12,1" ] || fail "plain: cursor not shown at row 13, column 21"
[ "$(flag plain '#{wrap_flag}')" = 0 ] || fail "plain: autowrap on during the run"
[ "$(flag plain '#{alternate_on}')" = 0 ] || fail "plain: alternate screen in use"
# Spot checks of the glyphs that do not rely on the driver's own table.
row2=$(capture plain | sed -n 2p)
[ "${row2:0:4}" = " ☺☻♥" ] || fail "plain: row 2 begins '${row2:0:4}'"
row4=$(capture plain | sed -n 4p)
[[ $row4 == *"╔╩╦╠═╬"* ]] || fail "plain: box-drawing glyphs of bytes 201-206 missing"
[ "$(capture plain | sed -n 1p)" = "Known content: plain text, then every byte 0 to 255 from row 2 on" ] ||
    fail "plain: row 1 lost (the terminal scrolled?)"
tm send-keys -t plain Up
check_given_back plain 0
[ "$(cat "$dir/key")" = "0 72" ] || fail "plain: Up read as $(cat "$dir/key")"
# The last screen stays and the shell goes on at the cursor the program left.
[ "$(capture plain | sed -n 24p | cut -c1-5)" = "DoneX" ] || fail "plain: row 24 is '$(capture plain | sed -n 24p)'"
[ "$(capture plain | sed -n 1p)" = "$(sed -n 1p "$dir/expected")" ] || fail "plain: the last screen is gone"

# 2. Resized during the wait, smaller and back; a stop and a continue; a lone Esc to end.
start_scenario resize
dir="$work/resize"
tm resize-window -t resize -x 60 -y 20
wait_for shows resize 20 60 "$dir" || fail "resize: 60x20 does not show rows 1-19, the bottom row and 60 columns"
tm resize-window -t resize -x 80 -y 25
wait_for shows resize 25 80 "$dir" || fail "resize: not repainted after growing back"
tty=$(flag resize '#{pane_tty}')
kill -TSTP "$(cat "$dir/pid")"
wait_for test -s "$dir/stopped" || fail "resize: the driver did not stop"
cmp -s "$dir/before" "$dir/stopped" || fail "resize: modes not given back on a stop"
[ "$(flag resize '#{cursor_flag}')" = 1 ] || fail "resize: cursor hidden while stopped"
[ "$(flag resize '#{wrap_flag}')" = 1 ] || fail "resize: autowrap off while stopped"
# Typed while stopped: the terminal echoes it over the grid; the line is then killed, so the
# driver has nothing to read when it is back and must repaint what the echo spoilt.
tm send-keys -t resize -l 'garbage'
echoed() { capture resize | grep -q garbage; }
wait_for echoed || fail "resize: no echo while stopped"
tm send-keys -t resize C-u
touch "$dir/go"
raw_again() { stty -F "$tty" -a | grep -q -- -icanon; }
wait_for raw_again || fail "resize: raw mode not taken again after fg"
wait_for shows resize 25 80 "$dir" || fail "resize: not repainted after fg"
tm send-keys -t resize Escape
check_given_back resize 0
[ "$(cat "$dir/key")" = "27 1" ] || fail "resize: Esc read as $(cat "$dir/key")"

# 3. Started on a small terminal: a 40-column screen of 25 rows, its bottom row on the last row.
start_scenario small 60 20
[ "$(wc -L <"$work/small/expected")" -le 40 ] || fail "small: the screen is not 40 columns wide"
[ "$(wc -l <"$work/small/expected")" = 25 ] || fail "small: the screen is not 25 rows high"
tm send-keys -t small a
check_given_back small 0

# 4. Ended from outside while waiting: the terminal is given back and the signal is the status.
# (Not SIGINT: a script whose job dies of it ends too, as if Ctrl+C had been typed at it.)
for signal_status in TERM:143 HUP:129; do
    name=${signal_status%%:*}
    start_scenario "$name"
    kill -"$name" "$(cat "$work/$name/pid")"
    check_given_back "$name" "${signal_status#*:}"
done

# 5. A lone Esc is a key of its own.
start_scenario escape
tm send-keys -t escape Escape
check_given_back escape 0
[ "$(cat "$work/escape/key")" = "27 1" ] || fail "escape: lone Esc read as $(cat "$work/escape/key")"

# 6. Keys typed ahead are seen waiting, then discarded, half sequences too; the next key is read.
dir="$work/discard"
mkdir -p "$dir"
tm new-session -d -s discard -x 80 -y 25 "'$driver' discard '$dir'; sleep 60"
wait_for test -s "$dir/started" || fail "discard: the driver did not start"
tm send-keys -t discard -l 'xyz' \; send-keys -t discard Up \; send-keys -t discard -l $'\e['
wait_for test -s "$dir/discarded" || fail "discard: keys not discarded"
[ "$(cat "$dir/discarded")" = "1 0" ] || fail "discard: waiting before and after: $(cat "$dir/discarded")"
tm send-keys -t discard q
wait_for test -s "$dir/key" || fail "discard: no key read after the discard"
[ "$(cat "$dir/key")" = "113 16" ] || fail "discard: read $(cat "$dir/key") after the discard, not q"

# 7. A long batch of passes: the screen keeps pace by time, never once per pass, and the end shows
# the last pass. Where strace can run, the writes to the terminal are counted.
dir="$work/batch"
mkdir -p "$dir"
tracer=""
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
    # The leak checker of a sanitized build cannot run under a tracer.
    tracer="env ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=write -o '$dir/trace'"
fi
tm new-session -d -s batch -x 80 -y 25 "$tracer '$driver' batch 100000; echo \$? > '$dir/status'; sleep 60"
batch_ended() { test -s "$dir/status"; }
wait_for batch_ended || wait_for batch_ended || fail "batch: did not end"
[ "$(cat "$dir/status")" = 0 ] || fail "batch: exit status $(cat "$dir/status")"
[ "$(capture batch | sed -n 13p)" = "Pass 100000 line 13" ] || fail "batch: the last pass is not shown"
if [ -n "$tracer" ]; then
    updates=$(grep -c 'write([0-9]*</dev/' "$dir/trace")
    echo "batch of 100000 passes: $updates writes to the terminal"
    [ "$updates" -lt 1000 ] || fail "batch: $updates writes to the terminal for 100000 passes"
fi

# 8. A key sequence cut in two by the end: the driver ends on 'a' while Esc [ has arrived and the
# rest comes a moment later; it takes in the rest, so the shell is not left a stray "A".
start_scenario tail
tm send-keys -t tail -l $'a\e[' \; run-shell 'sleep 0.005' \; send-keys -t tail -l A
check_given_back tail 0
[ "$(cat "$work/tail/key")" = "97 30" ] || fail "tail: a read as $(cat "$work/tail/key")"
[ -z "$(cat "$work/tail/leftover")" ] || fail "tail: '$(cat "$work/tail/leftover")' left in the input"

finish "tmux render test: all scenarios passed"
