#!/usr/bin/env python3
"""Exits 0 when every test of the last CTest run that failed failed only because the leak
checker's own tracer crashed at the end of the process ("Tracer caught signal"), a fault
of the sanitizer runtime seen now and then under load, after the test itself passed.
Exits 1, naming them, when any failure is of another kind. Argument: the build folder."""
import os
import re
import sys

temporary = os.path.join(sys.argv[1], "Testing", "Temporary")
with open(os.path.join(temporary, "LastTestsFailed.log")) as f:
    failed = [line.strip().split(":", 1)[1] for line in f if ":" in line]
with open(os.path.join(temporary, "LastTest.log"), errors="replace") as f:
    log = f.read()

other = []
for name in failed:
    section = re.search(r"Testing: " + re.escape(name) + r"\n(.*?)\"" + re.escape(name) + r"\" end time", log, re.S)
    if not section or "Tracer caught signal" not in section.group(1) or "Test Passed" in section.group(1):
        other.append(name)
    elif re.search(r"^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:", section.group(1), re.M):
        other.append(name)
if other or not failed:
    print("Failed for a reason of their own: " + ", ".join(other))
    sys.exit(1)
print("Only the leak checker's tracer crashed in: " + ", ".join(failed) + "; running them once more.")
