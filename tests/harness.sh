# shellcheck shell=bash
# Sourced by the shell tests: a work directory removed at exit, failures counted and reported,
# and tmux on private servers of the test's own, each ended at exit. Every wait is bounded.
set -u
# The screen's glyphs go out in UTF-8 only in a UTF-8 locale, which the tests expect wherever they
# run; a test of another locale sets it for the run alone.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
sockets=()  # every private server this run has named, for the end
socket=""   # the one tm speaks to

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_status() {  # name, got, wanted
    [ "$2" = "$3" ] || fail "$1: exit status $2, expected $3"
}

# The last line of a test: its failures, or its word of success.
finish() {  # message when all passed
    if [ "$failures" -gt 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "$1"
}

# Runs a command every 50 ms until it succeeds, up to TRIES times.
poll() {  # tries, command...
    local tries=$1 _
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
wait_for() { poll 100 "$@"; }  # up to 5 s

require_tmux() {
    command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
}

# Names a fresh private server (started by the first tm new-session or start-server on it).
private_server() {  # name of the test
    socket="tolvenar-$1-$$-${#sockets[@]}"
    sockets+=("$socket")
}
tm() { tmux -L "$socket" -f /dev/null "$@"; }
# Ends the current server, which is this run's own; a killed server leaves its socket behind.
kill_server() {
    local socket_path
    socket_path=$(tm display-message -p '#{socket_path}' 2>/dev/null)
    tm kill-server 2>/dev/null
    [ -n "$socket_path" ] && rm -f "$socket_path"
    return 0
}

screen() { tm capture-pane -p -t 0; }
row() { screen | sed -n "${1}p"; }
row_starts() {  # row, text
    case "$(row "$1")" in "$2"*) return 0 ;; esac
    return 1
}
row_is() { [ "$(row "$1")" = "$2" ]; }  # row, text
cursor() { tm display-message -p -t 0 '#{cursor_y} #{cursor_x}'; }

# The whole 25-row screen: the rows given, from row 1, and every other row blank; trailing
# blanks do not count.
expect_screen() {  # name, then the expected rows from row 1
    local name=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@"; for _ in $(seq $((25 - $#))); do echo; done)
    actual=$(screen | sed 's/ *$//')
    [ "$actual" = "$(printf '%s' "$expected" | sed 's/ *$//')" ] || {
        fail "$name: screen differs"
        diff <(printf '%s' "$expected" | sed 's/ *$//') <(printf '%s\n' "$actual") | head -20
    }
}

# Runs a shell command in a fresh pane 80 columns wide on a server of its own (the previous one
# ended), between two readings of the terminal's mode. The pane stays for its screen to be read.
start_pane() {  # name of the test, rows, command
    [ -n "$socket" ] && kill_server
    private_server "$1"
    rm -f "$work/status" "$work/mode.before" "$work/mode.after"
    cat >"$work/run.sh" <<EOS
stty -g > "$work/mode.before"
$3
echo "\$?" > "$work/status"
stty -g > "$work/mode.after"
EOS
    tm new-session -d -x 80 -y "$2" "bash $work/run.sh; sleep 60"
}

# Waits for the pane's command to end (up to 5 s, or TRIES times 50 ms), then checks its status
# and that the terminal's mode is as it was found.
expect_end() {  # name, status[, tries]
    poll "${3:-100}" test -s "$work/mode.after" || { fail "$1: did not end"; return; }
    expect_status "$1" "$(cat "$work/status")" "$2"
    cmp -s "$work/mode.before" "$work/mode.after" || fail "$1: terminal mode not restored"
}

harness_cleanup() {
    local s
    for s in "${sockets[@]}"; do socket=$s kill_server; done
    rm -rf "$work"
}
trap harness_cleanup EXIT
