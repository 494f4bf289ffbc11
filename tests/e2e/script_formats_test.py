#!/usr/bin/env python3
"""The rows for scripts as a script reads them: over hostile entries, Python's csv (tab-separated,
no quoting) and json find exactly one row for each entry, every row has the header's columns,
undoing the escapes of the frequency column gives each entry back, the JSON frequency is the
entry as UTF-8 with replacements, and no byte of the output is a control but the tab and the line
end. Usage: script_formats_test.py path/to/tolvenar"""

import csv
import io
import json
import re
import subprocess
import sys

BINARY = sys.argv[1]
COLUMNS = ["frequency", "status", "band", "transmit", "receive", "global", "cell", "channel"]
STATUSES = {"ok", "out-of-range", "not-a-number", "overflow", "type-mismatch", "empty"}
failures = []
csv.field_size_limit(1 << 30)  # the long entries are long fields


def check(condition, what):
    if not condition:
        failures.append(what if len(what) < 300 else what[:300] + "...")
    return condition


def run(arguments, data=b""):
    command = [BINARY.encode()] + [a if isinstance(a, bytes) else a.encode() for a in arguments]
    result = subprocess.run(command, input=data, capture_output=True, check=False)
    check(result.stderr == b"", f"{arguments[:3]}: standard error {result.stderr[:200]!r}")
    return result


def unescape(field):
    """The bytes a frequency field stands for: \\t \\n \\r \\\\ and \\xHH undone."""
    out = bytearray()
    raw = field.encode("utf-8")
    i = 0
    while i < len(raw):
        if raw[i] != 0x5C:
            out.append(raw[i])
            i += 1
            continue
        letter = chr(raw[i + 1])
        if letter == "x":
            out.append(int(raw[i + 2 : i + 4], 16))
            i += 4
        else:
            out += {"t": b"\t", "n": b"\n", "r": b"\r", "\\": b"\\"}[letter]
            i += 2
    return bytes(out)


def terminal_safe(output, what):
    """No C0 control but tab and LF, no DEL, no C1 control; the whole output is UTF-8."""
    try:
        text = output.decode("utf-8")
    except UnicodeDecodeError as error:
        check(False, f"{what}: not UTF-8: {error}")
        return
    bad = [c for c in text if (ord(c) < 0x20 and c not in "\t\n") or 0x7F <= ord(c) <= 0x9F]
    check(not bad, f"{what}: control characters {bad[:5]!r}")


def expected_status(entry):
    """The few entries whose answer is known without the program: the rest only need a status."""
    known = {b"": "empty", b"870.04": "ok", b"890": "out-of-range", b"880,5": "not-a-number",
             b"1D400": "overflow", b"12.5%": "type-mismatch"}
    return known.get(entry)


def check_tab_separated(entries, output, what, header=True, known=True):
    terminal_safe(output, what)
    rows = list(csv.reader(io.StringIO(output.decode("utf-8", "replace"), newline=""),
                           delimiter="\t", quoting=csv.QUOTE_NONE))
    if header:
        check(rows[:1] == [COLUMNS], f"{what}: header {rows[:1]!r}")
        rows = rows[1:]
    if not check(len(rows) == len(entries), f"{what}: {len(rows)} rows for {len(entries)} entries"):
        return
    for entry, row in zip(entries, rows):
        if not check(len(row) == len(COLUMNS), f"{what}: {len(row)} columns in {row!r}"):
            continue
        check(unescape(row[0]) == entry, f"{what}: {row[0]!r} is not {entry!r}")
        check(row[1] in STATUSES, f"{what}: status {row[1]!r}")
        check((row[1] == "ok") == all(row[2:]) and (row[1] == "ok" or not any(row[2:])),
              f"{what}: fields of {row!r}")
        if known and expected_status(entry) is not None:
            check(row[1] == expected_status(entry), f"{what}: {entry!r} gave {row[1]!r}")


def check_json(entries, output, what, known=True):
    terminal_safe(output, what)
    lines = output.split(b"\n")
    check(lines[-1] == b"", f"{what}: the last line has no end")
    lines = lines[:-1]
    if not check(len(lines) == len(entries), f"{what}: {len(lines)} objects for {len(entries)} entries"):
        return
    for entry, line in zip(entries, lines):
        try:
            row = json.loads(line)
        except ValueError as error:
            check(False, f"{what}: {line[:80]!r}: {error}")
            continue
        keys = list(row)
        check(keys in (COLUMNS[:2], COLUMNS), f"{what}: keys {keys!r}")
        check(row["frequency"] == entry.decode("utf-8", "replace"), f"{what}: {row['frequency']!r} for {entry!r}")
        check(row["status"] in STATUSES, f"{what}: status {row['status']!r}")
        check((row["status"] == "ok") == (len(keys) == len(COLUMNS)), f"{what}: {row!r}")
        if row["status"] == "ok":
            check(all(isinstance(row[k], (int, float)) for k in COLUMNS[3:]), f"{what}: numbers in {row!r}")
            check(row["band"] in ("A", "B"), f"{what}: band in {row!r}")
        if known and expected_status(entry) is not None:
            check(row["status"] == expected_status(entry), f"{what}: {entry!r} gave {row['status']!r}")


# Hostile entries: every byte alone and inside a number, escapes of terminals, text that is not
# UTF-8, separators of both forms, and entries longer than a typed line.
hostile = [bytes([b]) for b in range(1, 256)]
hostile += [b"88" + bytes([b]) + b"5" for b in range(1, 256)]
hostile += [
    b"", b"870.04", b"890", b"880,5", b"1D400", b"12.5%", b"880\tfoo", b"885\nbar", b"885\r",
    b"a\\b", b"\\x41", b'"quoted"', b"'", b"\x1b]0;title\x07", b"\x1b[2J", b"\xc2\x9b31m",
    b"\xe2\x82", b"\xed\xa0\x80", b"\xf0\x9f\x93\xa1", b"caf\xc3\xa9", b"\xff\xfe\xfd",
    b"870.04" + b" " * 300, b"870.0" + b"0" * 300, b"x" * 5000, (b"\xe2\x82\xac\x1b" * 3000) + b"\xe2",
]

# A global number or a range gives the band plan's rows, not the entry: those are left to the
# tests of exact output, and every other text gives one row here too.
GLOBAL_NUMBERS = re.compile(rb"[ \t\n\r]*[0-9]+[ \t\n\r]*(-[ \t\n\r]*[0-9]+[ \t\n\r]*)?")


def without_global_numbers(entries):
    return [e for e in entries if not GLOBAL_NUMBERS.fullmatch(e)]


for form in (["--"], ["--global", "--"]):
    frequencies = form == ["--"]
    entries = hostile if frequencies else without_global_numbers(hostile)
    result = run(form + entries)
    check_tab_separated(entries, result.stdout, f"{form} arguments", known=frequencies)
    check(result.returncode == 1, f"{form}: exit status {result.returncode}")
    result = run(["--json"] + form + entries)
    check_json(entries, result.stdout, f"{form} --json arguments", known=frequencies)

# Lines of standard input hold NUL too, and no line end; lines longer than the reading buffer
# are taken in pieces, here with a character of four bytes across every place of a cut.
line_entries = [e for e in hostile if b"\n" not in e and not e.endswith(b"\r")] + [b"\x00", b"8\x0080"]
line_entries += [b"a" * k + b"\xf0\x9f\x93\xa1" * 20000 + b"\x1b\xf0\x9f" for k in range(4)]
line_entries += [b"870.04" + b" " * 150000, b"\xc3" * 70000]
for form in (["-"], ["--global", "-"]):
    frequencies = form == ["-"]
    entries = line_entries if frequencies else without_global_numbers(line_entries)
    data = b"\n".join(entries) + b"\n"
    result = run(form, data)
    check_tab_separated(entries, result.stdout, f"{form} lines", known=frequencies)
    result = run(["--json"] + form, data)
    check_json(entries, result.stdout, f"{form} --json lines", known=frequencies)
    result = run(["--no-header"] + form, data)
    check_tab_separated(entries, result.stdout, f"{form} --no-header lines", header=False, known=frequencies)

# The band plan, whole and by global number, in both forms.
plan = run(["--plan"]).stdout
check_tab_separated([row.split(b"\t")[0] for row in plan.split(b"\n")[1:-1]], plan, "--plan")
check(len(plan.split(b"\n")) == 668, "--plan: not 667 lines")
check(run(["--global", "1-666"]).stdout == plan, "--global 1-666 is not the plan")
plan_objects = [json.loads(line) for line in run(["--json", "--plan"]).stdout.splitlines()]
check([o["global"] for o in plan_objects] == list(range(1, 667)), "--json --plan: global numbers")
check(all(o["status"] == "ok" and o["frequency"] == f"{o['transmit']:.3f}" for o in plan_objects),
      "--json --plan: rows")

for failure in failures[:40]:
    print(failure)
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("all rows as a script reads them")
