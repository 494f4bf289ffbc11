# shellcheck shell=bash
# What the Windows ends tests share: the tmux harness, wine, the status of an end by the console
# and a slow reader of standard output. Sourced after program and posix are set.
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
require_tmux
command -v wine >/dev/null || { echo "wine missing: skipped"; exit 77; }
export WINEDEBUG=-all
# shellcheck disable=SC2034 # used by the tests that source this
ended_by_console=58  # 0xC000013A, as a Unix status

gone() { ! kill -0 "$1" 2>/dev/null; }

# A reader that takes 16 KiB every 0.1 s, and keeps reading after Ctrl+C.
cat >"$work/slow_reader.pl" <<'PERL'
$SIG{INT} = 'IGNORE';
binmode STDIN; binmode STDOUT;
my $b;
while (sysread(STDIN, $b, 16384)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.1); }
PERL
