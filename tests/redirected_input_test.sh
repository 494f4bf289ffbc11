#!/usr/bin/env bash
# Redirected standard input on the real platform layer: the bytes delivered (a lone line feed as
# a carriage return, CR LF as it is), and the file's offset put back so that the next command
# reads on from the line after the last one taken. Also standard output into a closed pipe.
# Usage: redirected_input_test.sh RENDER_DRIVER
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
driver=$1

# input bytes | line ends to take | what the driver delivers | what is left for the next reader
cases=(
    '12\r\n34\r\n56\r\n|1|49 50 13 |34\r\n56\r\n'
    '12\n34\n|1|49 50 13 |34\n'
    '12\n34\n|2|49 50 13 51 52 13 |'
    '1\r\n\n2\n|2|49 13 10 13 |2\n'
    '\n\n5\n|1|13 |\n5\n'
    '1\r\r\n2\r\n|2|49 13 13 |2\r\n'
    '5\r|1|53 13 |'
    '7|2|55 -1 |'
    '|1|-1 |'
    'a\tb\0c\r\n|1|97 9 98 0 99 13 |'
)
for case in "${cases[@]}"; do
    IFS='|' read -r bytes lines delivered rest <<<"$case"
    # shellcheck disable=SC2059 # the cases are written as printf formats
    printf "$bytes" >"$work/in"
    { "$driver" input "$lines" >"$work/out"; cat >"$work/rest"; } <"$work/in"
    [ "$(cat "$work/out")" = "$delivered" ] || fail "'$bytes' delivered '$(cat "$work/out")', not '$delivered'"
    # shellcheck disable=SC2059 # as above
    printf "$rest" >"$work/want"
    cmp -s "$work/rest" "$work/want" || fail "'$bytes' left '$(od -c "$work/rest" | head -2)' for the next reader"
done

# Two runs one after the other on one CR LF file, then the rest: no line is lost or taken twice,
# and the second run does not take the first one's line feed for an empty line.
printf '11\r\n22\r\n33\r\n' >"$work/in"
{ "$driver" input 1; "$driver" input 1; cat; } <"$work/in" >"$work/out"
[ "$(cat "$work/out")" = $'49 49 13 \n50 50 13 \n33\r' ] || fail "two runs: $(od -c "$work/out")"

# A line that ends exactly at the end of the first block read: its line feed is in the next one.
{ head -c 65535 /dev/zero | tr '\0' 'a'; printf '\r\nnext\r\n'; } >"$work/in"
{ "$driver" input 1 >/dev/null; cat >"$work/rest"; } <"$work/in"
[ "$(cat "$work/rest")" = $'next\r' ] || fail "block edge: the next reader got '$(head -c 20 "$work/rest" | od -c)'"

# Many lines across many blocks: the rest is exactly the lines not taken.
seq 1 40000 | sed 's/$/\r/' >"$work/in"
{ "$driver" input 25000 >"$work/out"; cat >"$work/rest"; } <"$work/in"
seq 25001 40000 | sed 's/$/\r/' >"$work/want"
cmp -s "$work/rest" "$work/want" || fail "40000 lines: the rest after 25000 differs"
[ "$(tr ' ' '\n' <"$work/out" | grep -c '^13$')" = 25000 ] || fail "40000 lines: not 25000 line ends delivered"

# Input that cannot seek: delivered all the same.
[ "$(printf '8\n9\n' | "$driver" input 1)" = "56 13 " ] || fail "pipe input"

# Output into a pipe closed early: the reader chose to stop, so the run ends with status 0.
"$driver" input 40000 <"$work/in" | head -c 10 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || fail "closed output pipe: exit status $status"

# Ended by a signal from outside: what was written still arrives, the offset is still put back,
# and the status tells of the signal. The input's file description is shared with this shell.
printf '12\r\n34\r\n' >"$work/held"
exec 3<"$work/held"
"$driver" hold 1 <&3 >"$work/out" &
pid=$!
sleep 0.3
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 143 ] || fail "SIGTERM: exit status $status"
[ "$(cat "$work/out")" = $'49 50 13 \nheld' ] || fail "SIGTERM: output '$(cat "$work/out")'"
[ "$(cat <&3)" = $'34\r' ] || fail "SIGTERM: the offset was not put back"
exec 3<&-

# Blocks, not bytes: a few system calls for the whole file (where strace can run here).
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
    ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=read,write -o "$work/trace" "$driver" input 25000 <"$work/in" >"$work/out"
    reads=$(grep -c '^[0-9]* *read(0,' "$work/trace")
    writes=$(grep -c '^[0-9]* *write(1,' "$work/trace")
    # 64 KiB blocks: the file is 190 KB; the output is written in blocks of that size too, and
    # what is pending is written before each read.
    most_writes=$(($(wc -c <"$work/out") / 65536 + 2 + reads))
    [ "$reads" -le 5 ] || fail "$reads reads of standard input for 190 KB"
    [ "$writes" -le "$most_writes" ] || fail "$writes writes of $(wc -c <"$work/out") bytes of standard output"
    echo "system calls for 25000 lines: $reads reads, $writes writes"
fi

finish "redirected input test: all cases passed"
