# shellcheck shell=bash
# Sourced by the benchmarks: a work directory removed at exit, the entries they time, and the
# best-of-three timing.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# COUNT entries into FILE: frequencies spread over the band plan and a little beyond it, with 5%
# text and 5% below the band, the same for every run. With "waits" (what a plain run reads), each
# invalid entry is followed by the line its wait reads and an empty line ends them all; with
# "lines" (what `tolvenar -` reads), one line an entry.
write_entries() {  # count, waits or lines, file
    awk -v n="$1" -v waits="$([ "$2" = waits ] && echo 1 || echo 0)" 'BEGIN {
        srand(1);
        for (i = 0; i < n; i++) {
            r = rand();
            if (r < 0.05) { print "abc"; if (waits) print ""; }
            else if (r < 0.10) { printf "%.3f\n", 860 + rand() * 10; if (waits) print ""; }
            else printf "%.4f\n", 870.03 + rand() * 19.96;
        }
        if (waits) print "";
    }' > "$3"
}

seconds() { date +%s.%N; }

# The best time of three runs of a command, so that a busy moment of the machine does not decide.
# After each run that is the best so far, the caller's kept_best is called with the command, where
# it is defined.
best() {
    local best_time="" start end took
    for _ in 1 2 3; do
        start=$(seconds)
        "$@"
        end=$(seconds)
        took=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best_time" ] || awk "BEGIN { exit !($took < $best_time) }"; then
            best_time=$took
            if declare -F kept_best > /dev/null; then kept_best "$@"; fi
        fi
    done
    echo "$best_time"
}
