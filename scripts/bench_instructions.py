#!/usr/bin/env python3
"""The instruction report: runs bench/instructions/instruction_feed.cpp under
callgrind, collecting only inside QVR_IndicatorSetBar and QVR_IndicatorValue,
and gives per key the instructions per new bar, per update and per read: it
writes the counts as JSON and prints every count that rose by more than 10 %
over the committed ones.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

PHASES = ("newBar", "update", "read")
RISE_REPORTED = 1.10
REPORT = "docs/benchmarks.md"
ROW = re.compile(r"^\| (\w+) \(([^)]*)\) \| ([\d,.]+) \| [^|]* \| ([\d,.]+) \| ([\d,.]+) \|")


def measure(feed, library):
    """{key: {"parameters": text, "newBar": n, "update": n, "read": n}}, per call."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                        "--toggle-collect=QVR_IndicatorSetBar", "--toggle-collect=QVR_IndicatorValue",
                        f"--callgrind-out-file={out}", feed, library],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = {}
        for path in sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1])):
            text = open(path).read()
            desc = re.search(r"^desc: Trigger: Client Request: (\w+) (\w+) (\d+) ?(.*)$", text, re.M)
            if desc is None:
                continue  # the dump at program exit: nothing is collected after the last read
            phase, key, calls, parameters = desc.groups()
            total = int(re.search(r"^summary: (\d+)$", text, re.M).group(1))
            row = counts.setdefault(key, {"parameters": parameters or "defaults"})
            row[phase] = total / int(calls)
    missing = [k for k, row in counts.items() if any(p not in row for p in PHASES)]
    if not counts or missing:
        sys.exit(f"instruction report incomplete: {missing or 'no counts'}")
    return counts


def committed():
    """The counts of the report as committed (HEAD), {key: {phase: n}}."""
    shown = subprocess.run(["git", "show", f"HEAD:{REPORT}"], capture_output=True, text=True)
    if shown.returncode != 0:
        print(f"no committed {REPORT} to compare with", file=sys.stderr)
        return {}
    rows = {}
    for line in shown.stdout.splitlines():
        m = ROW.match(line)
        if m:
            rows[m.group(1)] = {p: float(v.replace(",", "")) for p, v in zip(PHASES, m.groups()[2:])}
    return rows


def rises(counts, before):
    """Lines naming every count more than 10 % above its committed figure."""
    out = []
    for key, row in counts.items():
        for phase in PHASES:
            old = before.get(key, {}).get(phase)
            if old and row[phase] > old * RISE_REPORTED:
                out.append(f"{key} {phase}: {row[phase]:,.1f} instructions, committed {old:,.1f} "
                           f"(+{100 * (row[phase] / old - 1):.0f} %)")
    return out


def main(feed, library, path):
    counts = measure(feed, library)
    json.dump(counts, open(path, "w"), indent=1)
    for line in rises(counts, committed()):
        print("instruction count rose:", line)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("feed", help="the instruction feed program")
    parser.add_argument("library", help="the library measured")
    parser.add_argument("out", help="the JSON of counts written")
    a = parser.parse_args()
    main(a.feed, a.library, a.out)
