#!/usr/bin/env python3
"""Turns the JSON of the benchmark suite into docs/benchmarks.md, printed on standard output."""
import argparse
import json
import platform
import subprocess


TARGET_NS = 200  # per new bar at the defaults, every key but the profile keys
PROFILE_KEYS = {"MARKETMAP", "SWINGMAP"}

# Instructions per new bar before the bar feed, the window statistics and the
# profile building were reworked (callgrind, this report's parameters), and the
# targets: the ones named here, and for every other key 30 % below its figure.
INSTRUCTIONS_BEFORE = {
    "STATICPCL": 336.5, "SWINGRSI": 1151.6, "FLOATPCL": 840.4, "SWINGPCL": 848.4, "RATIO": 760.8,
    "VIXDIFF": 911.2, "VOLDELTA": 541.7, "VDVRS": 1370.5, "MARKETMAP": 16163.8, "SWINGMAP": 12590.5,
    "WALLIND": 363.4, "COMBO": 2492.0, "VEGA": 1231.7}
INSTRUCTION_TARGETS = {"STATICPCL": 120, "RATIO": 300, "FLOATPCL": 450, "VEGA": 700, "VDVRS": 900, "COMBO": 1600,
                       "MARKETMAP": 3500, "SWINGMAP": 3000}
# The widest profile's count, measured beside the keys', and its target against
# MARKETMAP's at the report's parameters.
WIDEST = "MARKETMAP_WIDEST"
WIDEST_TARGET = 4
READ_TARGET = 15


def instruction_target(key):
    return INSTRUCTION_TARGETS.get(key, 0.7 * INSTRUCTIONS_BEFORE[key])


def instruction_table(counts):
    out = ["## Instructions", "",
           "Made by `scripts/bench` with `valgrind --tool=callgrind`, collecting only inside "
           "`QVR_IndicatorSetBar` and `QVR_IndicatorValue`: the standard build (Release), a host "
           "(bench/instructions/instruction_feed.cpp) feeding one-minute bars of a random walk, one call per "
           "new bar, 1000 of each after 1000 bars of warm-up. Reads cycle over output indexes 0 to 3. Unlike "
           "the timings these counts do not move between runs: `scripts/bench` prints every count that rose "
           "by more than 10 % over the committed ones.", "",
           f"- Compiler: {first_line(['c++', '--version'])}; {first_line(['valgrind', '--version'])}", "",
           "| Key (parameters) | per new bar | target (before) | per update | per read |",
           "|---|---:|---:|---:|---:|"]
    for key, row in counts.items():
        if key == WIDEST:
            continue
        target = instruction_target(key)
        missed = " (over target)" if row["newBar"] > target else ""
        out.append(f"| {key} ({row['parameters']}) | {row['newBar']:,.1f}{missed} | "
                   f"{target:,.0f} ({INSTRUCTIONS_BEFORE[key]:,.0f}) | {row['update']:,.1f} | {row['read']:,.1f} |")
    worst = max((k for k in counts if k != WIDEST), key=lambda k: counts[k]["read"])
    out += ["", f"Target per read, on RATIO: at most {READ_TARGET} instructions; RATIO takes "
            f"{counts['RATIO']['read']:.1f}, the most any key takes is {counts[worst]['read']:.1f} ({worst}). "
            "Every key's first run of outputs holds at least 16 cells, those past its own outputs holding what an "
            "index outside them answers, so that a read of a small index that is no output takes the path of a "
            "read of an output; the cells add at most 112 bytes to an instance. VDVRS answers its output 0 for "
            "every index and keeps a single cell, reading other indexes on the longer path: more cells would "
            "have to be rewritten by each of its calculations, 9 instructions per new bar and per update, to "
            "spare 2 on a read of an index it does not have.", "",
            "The nine bar series, and the series that the swing detector, RATIO and VEGA read on every bar, are "
            "stored inside the instance, since their capacities are fixed: the bytes are the same, in one "
            "allocation instead of one per series, which saves a little allocator overhead: the memory column "
            "above stays within 3 % of its figures before this storage moved (10 % allowed). An instance now exists whole or not at all: when its memory (or that of a "
            "series still allocated apart) cannot be had, creation answers -1 and consumes no id "
            "(tests/fault/creation_fault_test.cpp).", "",
            "The profile keys took 9,630 (MARKETMAP) and 8,512 (SWINGMAP) instructions per new bar before their "
            "last round of work. Each bar's run of buckets and its share are now kept while the window's lowest "
            "low, bucket width and bucket count stay, so that only the bars that entered the window or changed "
            "are worked out again; the loops over bars and buckets are kernels chosen once at run time, AVX2 where "
            "the processor has it and otherwise portable loops, with the same IEEE operations on each bucket in "
            "the same order; and the zones' walks and marks read bit sets of the buckets and the rounds' ends "
            "instead of every bucket. The counts above are those of the AVX2 kernels, which valgrind runs. The "
            "kept runs add 6,000 bytes to an instance of either key. Most of a wide profile's cost is adding each "
            "bar's share over its run: about 17 instructions a run and 4 a group of four buckets, the groups "
            "before a run's last four added by an index counted up to zero (a loop written out in the kernel, "
            "since the compiler's own loop steps a pointer and compares it, 5 instructions a group).", ""]
    return out


def first_line(command):
    return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0]


def median_ns(runs, name):
    for r in runs:
        if r.get("run_name") == name and r.get("aggregate_name", "median") == "median":
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[r["time_unit"]]
            return r["real_time"] * scale, r
    return None, None


def descriptions(replay):
    """What each key computes, as the catalog printed by the replay tool says."""
    listing = subprocess.run([replay, "--list", "--json", "--build", "full"], capture_output=True, text=True,
                             check=True).stdout
    return {k["key"]: k["description"] for k in json.loads(listing)["keys"]}


def main(path, replay, instructions_path):
    what = descriptions(replay)
    data = json.load(open(path))
    runs = data["benchmarks"]
    ctx = data["context"]
    cxx = first_line(["c++", "--version"])
    names = []
    for r in runs:
        n = r.get("run_name", r["name"])
        if n.startswith("newBar/") and n[7:] not in names:
            names.append(n[7:])
    out = ["# Benchmarks", "",
           "Made by `scripts/bench`; every figure is the median of its repetitions, measured through the seven "
           "entry points of the full build (`QVR_IndicatorSetBar`, `QVR_IndicatorValue`), one call at a time.", "",
           f"- Machine: {ctx.get('host_name', '?')}, {ctx['num_cpus']} CPUs at {ctx['mhz_per_cpu']} MHz, "
           f"{platform.system()} {platform.release()}",
           f"- Compiler: {cxx}; flags: `-O3 -DNDEBUG -ffp-contract=off -fno-fast-math` (CMake Release)",
           f"- Date: {ctx['date']}",
           "- On a shared virtual machine the same figure can move by a third between runs as neighbours "
           "load the host; compare figures of one run with each other, as the ratios below do.", "",
           "## Each key at its defaults", "",
           "New bar: one `QVR_IndicatorSetBar` with the next bar number. Update: one `QVR_IndicatorSetBar` "
           "with the newest bar number again (the forming bar changes). Memory: heap bytes held by one "
           "instance after 10^5 bars (the swing-driven keys keep one 8-byte change per bar, so about 800 KB). "
           "VDVRS and VIXDIFF, which have no defaults, run with every length at 5.", "",
           f"Target: under {TARGET_NS} ns per new bar for every key but the profile keys (marked where missed).", "",
           "| Key | ns per new bar | ns per update | bytes after 10^5 bars | What it computes |",
           "|---|---:|---:|---:|---|"]
    for k in names:
        nb, _ = median_ns(runs, f"newBar/{k}")
        up, _ = median_ns(runs, f"update/{k}")
        mem = next((r["bytes"] for r in runs if r.get("run_name", "").startswith(f"memory/{k}/")
                    and "bytes" in r), None)
        missed = " (over target)" if k not in PROFILE_KEYS and nb >= TARGET_NS else ""
        memory = f"{mem:,.0f}" if mem is not None else "?"
        out.append(f"| {k} | {nb:.1f}{missed} | {up:.1f} | {memory} | {what[k]} |")
    value, _ = median_ns(runs, "valueRead")
    h3, _ = median_ns(runs, "swingHistory/1000/iterations:200000")
    h6, _ = median_ns(runs, "swingHistory/1000000/iterations:200000")
    i1, _ = median_ns(runs, "liveInstances/1")
    i4, _ = median_ns(runs, "liveInstances/10000")
    jump, _ = median_ns(runs, "barJump/iterations:2000/manual_time")
    one, _ = median_ns(runs, "newBar/STATICPCL")
    floatpcl, _ = median_ns(runs, "newBar/FLOATPCL")
    arithmetic, _ = median_ns(runs, "swingArithmetic")
    resident, _ = median_ns(runs, "floatPclOnResidentMemory/iterations:10000000")
    _, fresh = median_ns(runs, "freshPage/manual_time")
    page_ns = fresh["per_page"] * 1e9
    mm0, _ = median_ns(runs, "marketMapWidth/0")
    mm1, _ = median_ns(runs, "marketMapWidth/1")
    counts = json.load(open(instructions_path))
    wide, base = counts[WIDEST]["newBar"], counts["MARKETMAP"]["newBar"]
    out += ["", "## Reads and scaling", "",
            "| Figure | Value | Target | What it says |", "|---|---:|---:|---|",
            f"| ns per `QVR_IndicatorValue` | {value:.2f} | < 5 | a read is a lookup by id and a load of a stored output |",
            f"| FLOATPCL new bar, 10^6 against 10^3 bars of history | {h6 / h3:.2f} ({h6:.1f} / {h3:.1f} ns) | <= 1.2 | the swing detector's cost per bar does not grow with history |",
            f"| FLOATPCL new bar against one swing detector step's arithmetic on plain locals (bench/swing_arithmetic_bench.cpp) | {floatpcl / arithmetic:.2f} ({floatpcl:.1f} / {arithmetic:.1f} ns) | <= 1.6 | what the bar feed, the series, the range and the call through the library add to the detector's arithmetic as written, less what the detector saves on a turn: the written step adds the 50-value mean as one chain of 50 additions, where the detector settles almost every turn's bands from bounds on that sum taken in eight short chains |",
            f"| FLOATPCL new bar on memory already in place, against the same arithmetic (bench/fresh_page_bench.cpp) | {resident / arithmetic:.2f} ({resident:.1f} / {arithmetic:.1f} ns) | — | the calls of the row above, with the change list's blocks cut from memory written before the run: the ratio without the fresh pages below |",
            f"| First write to a fresh 4 KB page (bench/fresh_page_bench.cpp) | {page_ns / 1000:.1f} µs | — | the swing-driven keys' change lists take a fresh page every 512 new bars (8 bytes a bar): {page_ns / 512:.1f} ns of FLOATPCL's new bar above on this machine, a cost of its memory that the arithmetic on plain locals does not have |",
            f"| RATIO call with 10^4 live instances against one | {i4 / i1:.2f} ({i4:.1f} / {i1:.1f} ns) | <= 1.2 | finding an instance does not walk the others |",
            f"| STATICPCL bar-number jump 1 to 2147483647 against one new bar | {jump / one:.0f} ({jump:.0f} / {one:.1f} ns) | <= 300 | a jump fills each series once instead of once per skipped number |",
            f"| MARKETMAP 199 buckets over offsets 0..298 against 40 buckets over offsets 0..60, instructions per new bar (below) | {wide / base:.2f} ({wide:,.0f} / {base:,.0f}) | <= {WIDEST_TARGET} | the profile's cost grows with the window's bars and its buckets: most of it is adding each bar's share over its run of buckets, in the walk's order |",
            f"| The same in time | {mm1 / mm0:.2f} ({mm1:.0f} / {mm0:.0f} ns) | — | |",
            ""]
    out += instruction_table(counts)
    print("\n".join(out))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("suite_json", help="the benchmark suite's JSON")
    parser.add_argument("replay", help="the qvr-replay whose catalog describes the keys")
    parser.add_argument("instructions_json", help="the instruction counts of bench_instructions.py")
    a = parser.parse_args()
    main(a.suite_json, a.replay, a.instructions_json)
