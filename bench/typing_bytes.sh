#!/usr/bin/env bash
# Bytes sent to the terminal for one typed character at the end of the line, measured from what
# the program writes to a tmux pane (private server, 80x25).
# Usage: bench/typing_bytes.sh [path/to/tolvenar]
set -euo pipefail
binary=${1:-build/release/app/tolvenar}
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need tmux
need_program "$binary"
socket="tolvenar-bytes-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

tm new-session -d -x 80 -y 25 "$binary"
tm set-option -g escape-time 10
prompt=false
for _ in $(seq 100); do
    if tm capture-pane -p -t 0 2>/dev/null | sed -n 13p | grep -q '^Transmit Frequency:'; then
        prompt=true
        break
    fi
    sleep 0.05
done
$prompt || fail "$binary: no prompt on row 13 of the pane after 5 s"
tm pipe-pane -o -t 0 "cat >> $work/bytes"
sleep 0.2
total=0
declare -a typed
for key in 8 7 0 . 0 4; do
    before=$(stat -c %s "$work/bytes" 2>/dev/null || echo 0)
    tm send-keys -t 0 "$key"
    sleep 0.3
    after=$(stat -c %s "$work/bytes" 2>/dev/null || echo 0)
    [ "$after" -gt "$before" ] || fail "$binary: nothing written to the terminal for '$key'"
    typed+=("typed '$key': $((after - before)) bytes")
    total=$((total + after - before))
done
printf '%s\n' "${typed[@]}"
echo "total for 6 characters: $total bytes"
od -c "$work/bytes" | head -20
