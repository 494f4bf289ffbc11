#!/usr/bin/env bash
# Bytes sent to the terminal for one typed character at the end of the line, measured from what
# the program writes to a tmux pane (private server, 80x25).
# Usage: bench/typing_bytes.sh [path/to/tolvenar]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
work=$(mktemp -d)
socket="tolvenar-bytes-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

tm new-session -d -x 80 -y 25 "$binary"
tm set-option -g escape-time 10
for _ in $(seq 100); do
    tm capture-pane -p -t 0 | sed -n 13p | grep -q '^Transmit Frequency:' && break
    sleep 0.05
done
tm pipe-pane -o -t 0 "cat >> $work/bytes"
sleep 0.2
total=0
for key in 8 7 0 . 0 4; do
    before=$(stat -c %s "$work/bytes" 2>/dev/null || echo 0)
    tm send-keys -t 0 "$key"
    sleep 0.3
    after=$(stat -c %s "$work/bytes")
    echo "typed '$key': $((after - before)) bytes"
    total=$((total + after - before))
done
echo "total for 6 characters: $total bytes"
od -c "$work/bytes" | head -20
