#!/usr/bin/env bash
# The Windows program's redirected ends under wine: a failed write or read is told as the POSIX
# program tells it, with status 1, a closed pipe ends quietly with status 0, a seekable input is
# left just after the lines read, input longer than one block reads as the POSIX program reads
# it, and the answer lines, their arguments in UTF-8, are the POSIX program's.
# Usage: tests/windows/redirection_test.sh PATH/TO/tolvenar.exe PATH/TO/posix/tolvenar
set -u
program=$1
posix=$2
export WINEDEBUG=-all
# Wine decodes the arguments through the locale: in one that is not UTF-8 an é would reach the
# program as other characters.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() { timeout 60 wine "$program" "$@"; }

printf '870.04\n\n' > "$work/one"

# A write or a read that fails: status 1 and the one line on standard error, in the POSIX
# program's words, for the screen's batch and the answer lines alike.
for target in full closed directory; do
    for form in screen lines; do
        if [ $form = screen ]; then set --; else set -- -; fi
        case $target in
            full) run "$@" < "$work/one" > /dev/full 2> "$work/err"; status=$?
                  "$posix" "$@" < "$work/one" > /dev/full 2> "$work/expected_err" ;;
            closed) run "$@" < "$work/one" >&- 2> "$work/err"; status=$?
                    "$posix" "$@" < "$work/one" >&- 2> "$work/expected_err" ;;
            directory) run "$@" < / > /dev/null 2> "$work/err"; status=$?
                       "$posix" "$@" < / > /dev/null 2> "$work/expected_err" ;;
        esac
        [ "$status" -eq 1 ] || fail "$target, $form: status $status"
        cmp -s "$work/err" "$work/expected_err" ||
            fail "$target, $form: standard error was '$(cat "$work/err")', POSIX '$(cat "$work/expected_err")'"
    done
done

# A reader that stops: the run ends at once, quietly, with status 0.
yes 870.03 | run 2> "$work/err" | head -c 100 > /dev/null
status=${PIPESTATUS[1]}
[ "$status" -eq 0 ] || fail "closed pipe: status $status"
[ ! -s "$work/err" ] || fail "closed pipe: standard error was '$(cat "$work/err")'"

# The next reader of a file starts on the line after the empty entry, with either line end.
for ends in lf crlf; do
    if [ $ends = lf ]; then printf '885\n\nrest\n' > "$work/in"; else printf '885\r\n\r\nrest\r\n' > "$work/in"; fi
    rest=$( { run > /dev/null; cat; } < "$work/in" | tr -d '\r')
    [ "$rest" = rest ] || fail "input put back ($ends): the next reader read '$rest'"
done

# Input of several blocks, from a file and from a pipe, gives the POSIX program's bytes.
awk 'BEGIN { for (i = 0; i < 12000; i++) printf "%.3f\n", 870.03 + (i % 666) * 0.03; print "" }' > "$work/long"
"$posix" < "$work/long" > "$work/expected"
run < "$work/long" > "$work/out"
cmp -s "$work/out" "$work/expected" || fail "long input from a file: output differs"
# shellcheck disable=SC2002 # the input is a pipe here, not the file
cat "$work/long" | run > "$work/out"
cmp -s "$work/out" "$work/expected" || fail "long input from a pipe: output differs"

# The answer lines: standard output, standard error and status as the POSIX program's.
printf '880.02\r\n\nabc\n870.03%%\n' > "$work/lines"
# shellcheck disable=SC2086 # each case is split into its arguments
# Arguments are taken as the characters typed, in UTF-8 as on POSIX: an é stays an é.
for args in "870.04 890 abc 1E39" "--plan" "--help" "--version" "--x" "-- -870" "-" "é880 870,04€ 𝟠𝟟𝟘"; do
    run $args < "$work/lines" > "$work/out" 2> "$work/err"
    status=$?
    "$posix" $args < "$work/lines" > "$work/expected" 2> "$work/expected_err"
    expected_status=$?
    [ $status -eq $expected_status ] || fail "answer lines '$args': status $status, POSIX $expected_status"
    cmp -s "$work/out" "$work/expected" || fail "answer lines '$args': output differs"
    cmp -s "$work/err" "$work/expected_err" || fail "answer lines '$args': standard error differs"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "wine redirection checks passed"
