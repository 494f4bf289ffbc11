#!/usr/bin/env bash
# The screen in a locale whose charset is not UTF-8, in tmux on a private server: each glyph goes
# to the terminal as one character of that charset (the glyph itself where the charset has it,
# else a plain ASCII stand-in), and typed bytes are read in it. In the C locale (ASCII) no byte
# beyond ASCII reaches the terminal, and one that is typed is refused with the bell; in an
# ISO-8859-1 locale that this test makes with localedef, é goes out and comes in as its one byte;
# in a KOI8-R one, no glyph goes out as a byte 0x80-0x9F.
# Ctrl+Z, with the terminal's suspend key undefined, is the character 26, the arrow →: "->" in
# these charsets, two characters for one cell, so its stand-in '>'.
#
# What the run sends is read from the pane's raw output (pipe-pane), as tmux shows only UTF-8.
# Usage: tmux_locale_test.sh TOLVENAR
# shellcheck source=tests/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
bin=$1
require_tmux
command -v localedef >/dev/null || {
    echo "SKIPPED: localedef is missing, so the ISO-8859-1 locale cannot be made:" \
        "install the tests' prerequisites (scripts/prerequisites tests)"
    exit 77
}

mkdir -p "$work/locales"
for made in en_US.ISO-8859-1 ru_RU.KOI8-R; do
    localedef -i "${made%.*}" -f "${made#*.}" "$work/locales/$made" 2>"$work/localedef.err" ||
        fail "localedef could not make $made: $(cat "$work/localedef.err")"
    [ "$(LOCPATH="$work/locales" LC_ALL=$made locale charmap 2>/dev/null)" = "${made#*.}" ] || {
        fail "the $made locale made is not usable"
        finish ""
    }
done

wait_for_row() { poll 60 row_starts "$@"; }  # row, text it starts with; up to 3 s
# The bytes the run sent to the terminal, in hexadecimal, one line, a blank before each.
sent() { od -An -v -tx1 "$work/raw" | tr -s ' \n' '  '; }

# Starts the run in LOCALE in a fresh pane, its raw output recorded from its first byte.
start_in() {  # name, locale
    rm -f "$work/go" "$work/raw"
    start_pane locale 25 "stty susp undef; until [ -e '$work/go' ]; do sleep 0.05; done
        LOCPATH='$work/locales' LC_ALL=$2 \"$bin\"; s=\$?; stty susp ^Z; (exit \$s)"
    sleep 0.2
    tm pipe-pane -t 0 -o "cat > '$work/raw'"
    touch "$work/go"
    wait_for_row 13 "Transmit Frequency:" || fail "$1: no prompt"
}

# The C locale: ASCII only, both ways.
start_in "C locale" C
tm send-keys -t 0 "88" C-z
wait_for_row 13 "Transmit Frequency: 88>" || fail "C locale: row 13 is '$(row 13)' after 88 and Ctrl+Z"
tm send-keys -t 0 -H e9
tm send-keys -t 0 "7"
wait_for_row 13 "Transmit Frequency: 88>7" || fail "C locale: row 13 is '$(row 13)' after a byte e9 and 7"
case $(sent) in *" 07 "*) ;; *) fail "C locale: no bell for the byte e9 typed" ;; esac
sent | grep -Eq ' [89a-f][0-9a-f]' && fail "C locale: a byte beyond ASCII reached the terminal: $(sent | tail -c 240)"
tm send-keys -t 0 C-u Enter
expect_end "C locale" 0

# ISO-8859-1: é is the byte e9 typed and shown; the arrow is its stand-in; no UTF-8 goes out.
start_in "ISO-8859-1" en_US.ISO-8859-1
tm send-keys -t 0 "88" C-z
tm send-keys -t 0 -H e9
tm send-keys -t 0 "7"
# shellcheck disable=SC2016 # expanded by eval, at each try
poll 60 eval 'case $(sent) in *" 38 38 3e "*" e9 "*" 37 "*) true ;; *) false ;; esac' ||
    fail "ISO-8859-1: 88, the arrow's '>', é as e9 and 7 were not sent in turn: $(sent | tail -c 240)"
case $(sent) in *" 07 "*) fail "ISO-8859-1: the bell rang for é" ;; esac
case $(sent) in *" e2 86 92 "* | *" c3 a9 "*) fail "ISO-8859-1: UTF-8 reached the terminal: $(sent | tail -c 240)" ;; esac
tm send-keys -t 0 C-u Enter
expect_end "ISO-8859-1" 0

# KOI8-R draws with the bytes 0x80-0x9F, which many terminals take as C1 controls (0x9B as
# ESC [). Typed there, ⌡ (9b), ° (9c) and a box line (80) are entered, but shown by their
# stand-ins; а (c1), which code page 437 lacks, rings the bell.
start_in "KOI8-R" ru_RU.KOI8-R
tm send-keys -t 0 "8"
tm send-keys -t 0 -H 9b 9c 80 c1
tm send-keys -t 0 "7"
# shellcheck disable=SC2016 # expanded by eval, at each try
poll 60 eval 'case $(sent) in *" 38 "*" 29 6f 2d "*" 37 "*) true ;; *) false ;; esac' ||
    fail "KOI8-R: 8, the stand-ins ')', 'o', '-' and 7 were not sent in turn: $(sent | tail -c 240)"
sent | grep -Eq ' [89][0-9a-f]' && fail "KOI8-R: a C1 byte reached the terminal: $(sent | tail -c 240)"
case $(sent) in *" 07 "*) ;; *) fail "KOI8-R: no bell for the а typed" ;; esac
tm send-keys -t 0 C-u Enter
expect_end "KOI8-R" 0

finish "locale checks passed"
