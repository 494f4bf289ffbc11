# shellcheck shell=bash
# Sourced by the benchmarks: the checks that a benchmark can measure at all, a work directory
# removed at exit, the entries they time, the best of three in processor time, and the best of
# three in the clock's time. A benchmark that cannot
# measure, or one of whose runs fails or writes nothing, says why on standard error and exits
# with status 1 before it prints a figure.

# Said on standard error in the benchmark's name, and the benchmark ends.
fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# The commands named must be found; /usr/bin/time is named by its path, the GNU program.
need() {
    local tool part
    for tool in "$@"; do
        part=bench
        [ "$tool" = wine ] && part=windows-tests
        if [ "$tool" = /usr/bin/time ]; then
            [ -x /usr/bin/time ] || fail "/usr/bin/time: not found (scripts/prerequisites bench installs it)"
        else
            command -v "$tool" > /dev/null || fail "$tool: not found (scripts/prerequisites $part installs it)"
        fi
    done
}

# The program measured must be there: PATH, and the command that builds it.
need_program() {
    if [ ! -f "$1" ] || [ ! -x "$1" ]; then
        fail "$1: no such program (${2:-scripts/run builds build/release/app/tolvenar})"
    fi
}

# A run's output must hold something: FILE, WHAT wrote it.
wrote() {
    [ -s "$1" ] || fail "$2: wrote nothing"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# COUNT entries into FILE: frequencies spread over the band plan and a little beyond it, with 5%
# text and 5% below the band, the same for every run. With "waits" (what a plain run reads), each
# invalid entry is followed by the line its wait reads and an empty line ends them all; with
# "lines" (what `tolvenar -` reads), one line an entry. The random numbers are the program's own
# (the minimal standard generator, exact in awk's doubles), so that mawk and gawk, which differ in
# rand(), write the same entries.
write_entries() {  # count, waits or lines, file
    awk -v n="$1" -v waits="$([ "$2" = waits ] && echo 1 || echo 0)" '
    function random() { seed = (seed * 16807) % 2147483647; return seed / 2147483647; }
    BEGIN {
        seed = 1;
        for (i = 0; i < n; i++) {
            r = random();
            if (r < 0.05) { print "abc"; if (waits) print ""; }
            else if (r < 0.10) { printf "%.3f\n", 860 + random() * 10; if (waits) print ""; }
            else printf "%.4f\n", 870.03 + random() * 19.96;
        }
        if (waits) print "";
    }' > "$3"
}

seconds() { date +%s.%N; }

# best COMMAND...: best_time set to the best time in seconds of three runs of COMMAND, so that a
# busy moment of the machine does not decide. A run that fails ends the benchmark. After
# each run that is the best so far, the caller's kept_best is called with the command, where it
# is defined. The runs are not in a command substitution, where a failure would pass unseen.
best() {
    local start end took status
    best_time=""
    for _ in 1 2 3; do
        start=$(seconds)
        status=0
        "$@" || status=$?
        end=$(seconds)
        [ "$status" -eq 0 ] || fail "$*: failed with status $status"
        took=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best_time" ] || awk "BEGIN { exit !($took < $best_time) }"; then
            best_time=$took
            if declare -F kept_best > /dev/null; then kept_best "$@"; fi
        fi
    done
}

# The runner that measures processor time (bench/cpu_time.c), built for this run.
cpu_runner() {
    need cc
    cc -O2 -o "$work/cpu_time" "$(dirname "${BASH_SOURCE[0]}")/cpu_time.c" || fail "bench/cpu_time.c: does not build"
}

# on_cpu NAME COUNT COMMAND...: COMMAND run COUNT times in a row under the runner, with the
# caller's redirections; cpu_best[NAME] keeps the least processor time (user and system, seconds)
# of the calls so far, cpu_peak[NAME] the peak resident size (KiB) of that call. A status above
# 1 (1 says an entry was not identified) ends the benchmark. The callers interleave the commands
# they compare, round after round, so that a busy moment of the machine weighs on all of them.
declare -A cpu_best cpu_peak
on_cpu() {
    local name=$1 count=$2 status=0 took peak
    shift 2
    "$work/cpu_time" "$work/cpu.$name" "$count" "$@" || status=$?
    [ "$status" -le 1 ] || fail "$*: failed with status $status"
    read -r took peak < "$work/cpu.$name"
    if [ -z "${cpu_best[$name]:-}" ] || awk "BEGIN { exit !($took < ${cpu_best[$name]}) }"; then
        cpu_best[$name]=$took
        # shellcheck disable=SC2034 # read by the scripts that source this one
        cpu_peak[$name]=$peak
    fi
}

# ratio A B: A / B to two places.
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
