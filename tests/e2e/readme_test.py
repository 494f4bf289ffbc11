#!/usr/bin/env python3
"""The README's samples against the program. Each command shown after "$ " in an indented block
runs in bash, in a directory where build/release/app/tolvenar is the program under test and
rows.py is the README's Python example, and what it writes must be the lines shown under it, byte
for byte, with nothing on standard error. Then the example reads the rows of hostile entries and
must give every entry back. Usage: readme_test.py README.md path/to/tolvenar"""

import os
import re
import subprocess
import sys
import tempfile

README, BINARY = sys.argv[1], os.path.abspath(sys.argv[2])
failures = []


def samples(text):
    """(command, expected output) for each "$ " line of an indented block and the lines under it."""
    found, current = [], None
    for line in text.split("\n"):
        if line.startswith("    $ "):
            current = (line[6:], [])
            found.append(current)
        elif current and line.startswith("    "):
            current[1].append(line[4:] + "\n")
        else:
            current = None
    return [(command, "".join(output)) for command, output in found]


def python_example(text):
    match = re.search(r"^```python\n(.*?)^```$", text, re.S | re.M)
    return match[1] if match else None


with open(README, encoding="utf-8") as file:
    readme = file.read()
shown = samples(readme)
example = python_example(readme)
if not shown or example is None:
    sys.exit(f"FAIL: {README} has no samples or no Python example")

with tempfile.TemporaryDirectory() as work:
    os.makedirs(os.path.join(work, "build/release/app"))
    os.symlink(BINARY, os.path.join(work, "build/release/app/tolvenar"))
    with open(os.path.join(work, "rows.py"), "w", encoding="utf-8") as file:
        file.write(example)

    for command, expected in shown:
        result = subprocess.run(["bash", "-c", command], cwd=work, capture_output=True, check=False)
        if result.stdout != expected.encode("utf-8"):
            failures.append(f"{command}\n  shown:  {expected.encode()!r}\n  writes: {result.stdout!r}")
        if result.stderr:
            failures.append(f"{command}: standard error {result.stderr[:300]!r}")

    # The example over hostile entries, one a line: every byte alone (but LF, which ends a line,
    # and CR, which with it is a line end), the escapes' own characters, a CR inside, C1
    # controls, bytes that are not UTF-8 and a line longer than any buffer.
    entries = [bytes([b]) for b in range(256) if b not in (10, 13)]
    entries += [b"x\\x41y", b"\\\\t", b"\t\r\\", b"a\rb", b"\xc2\x9b", "é880".encode(), b"\xff\xfe",
                b"880.02", b"", b"8" * 70000]
    rows = subprocess.run([BINARY, "-"], input=b"\n".join(entries) + b"\n", capture_output=True,
                          check=False).stdout
    read = subprocess.run([sys.executable, "rows.py"], cwd=work, input=rows, capture_output=True,
                          check=False)
    given_back = read.stdout.decode("ascii").splitlines()
    if read.returncode != 0 or len(given_back) != len(entries):
        failures.append(f"rows.py: status {read.returncode}, {len(given_back)} lines for "
                        f"{len(entries)} entries; standard error {read.stderr[:300]!r}")
    else:
        for entry, line in zip(entries, given_back):
            if line.split(" ", 1)[1] != repr(entry):
                failures.append(f"rows.py: {entry[:40]!r} given back as {line[:80]}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"readme: {len(shown)} samples and the Python example agree with the program")
