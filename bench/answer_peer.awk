# What a user would write instead of `tolvenar -`: the band plan's arithmetic in plain awk, on the
# same lines and with the same answer lines, for bench/script_bench.sh to time beside the program.
#   awk -f bench/answer_peer.awk frequencies.txt
#
# Where it differs from the program:
# - Every number is a double. The program stores the entry as a single before it tests the limits
#   and finds the global number, so an entry within a few hundred-thousandths of a MHz of the
#   midpoint between two channels, or of a limit, can come out one channel apart (870.045 and
#   889.995 are on the program's side of their midpoints only because of that rounding).
# - A number is plain decimal digits with a sign and a point: no exponent, no type marks, no
#   overflow or type-mismatch, no escapes in the frequency column, and a line is not cut at 255
#   characters.
# The exit status is the program's: 0 when every entry is identified, 1 when one is not.
BEGIN {
    OFS = "\t"
    print "frequency", "status", "band", "transmit", "receive", "global", "cell", "channel"
    status = 0
}
{ sub(/\r$/, "") }
$0 == "" { print "", "empty", "", "", "", "", "", ""; status = 1; next }
$0 !~ /^[ \t]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)[ \t]*$/ {
    print $0, "not-a-number", "", "", "", "", "", ""; status = 1; next
}
{
    f = $0 + 0
    g = int((f - 870) / 0.03 + 0.5)
    if (f < 870.03 || f > 890 || g > 666) { print $0, "out-of-range", "", "", "", "", "", ""; status = 1; next }
    t = 870 + 0.03 * g
    if (g <= 333) { band = "A"; k = 333 - g } else { band = "B"; k = g - 334 }
    printf "%s\tok\t%s\t%.3f\t%.3f\t%d\t%d\t%d\n", $0, band, t, t - 45, g, k % 21 + 1, int(k / 21) + 1
}
END { exit status }
