#!/usr/bin/env python3
"""The market-scale figure: run_all(frame, by="symbol", workers=W) with every key's default outputs over
400 symbols of one-minute bars, in bar-keys a second on 1, 4 and all workers, with the profile keys' share of
the time, and what bounds it: the time in the engine's call against the steps around it on one thread, the
instructions the engine retires a bar-key (callgrind, over 8 symbols of as many bars, with and without the
warm-up mask), and the bytes of the result. VIXDIFF and VDVRS, which have no defaults, get the demo's
parameters so that all 13 keys run.
Prints a Markdown section for docs/benchmarks.md.

Each worker count is the best of a few whole calls, taken in turns so that a busy spell of the machine falls
on all of them alike."""

import argparse
import glob
import os
import re
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from many_symbols import SYMBOLS, bars  # noqa: E402

PROFILE_KEYS = ("MARKETMAP", "SWINGMAP")
# The symbols of the frame callgrind counts, each with as many bars as the timed frame's.
COUNTED_SYMBOLS = 8
# The function of the engine's call that callgrind sees (QVR_EngineRun hands the job on to it).
ENGINE_CALL = "qvr::engine::(anonymous namespace)::run(QVR_EngineJob&)"
# The warm-ups counted: run_all's default, which masks what is not yet defined, and none.
WARMUPS = ("nan", "keep")


def clock_ghz():
    """The processor's clock as the system reports it, for instructions a cycle."""
    with open("/proc/cpuinfo") as f:
        return float(re.search(r"^cpu MHz\s*: ([\d.]+)", f.read(), re.M).group(1)) / 1e3


def keys_and_params():
    import qvrindicators as qvr
    from qvrindicators.parameters import unset_parameters
    from qvrindicators.styles import STYLES

    keys = [info.key for info in qvr.catalog()]
    return keys, {k: dict(STYLES[k].demo_params) for k in keys if unset_parameters(qvr.catalog()[k])}


class EngineClock:
    """The seconds spent in the engine's call (Feed.run) since the last reset."""

    def __init__(self):
        from qvrindicators.engine import Feed

        self.seconds = 0.0
        run = Feed.run

        def timed(feed):
            start = time.perf_counter()
            try:
                return run(feed)
            finally:
                self.seconds += time.perf_counter() - start

        Feed.run = timed


def best_seconds(call, repeats, clock):
    """The shortest of ``repeats`` calls, the engine's seconds in it, and the columns of the result (freed
    before the next call, so that one result at a time is held)."""
    best = None
    for _ in range(repeats):
        clock.seconds = 0.0
        start = time.perf_counter()
        columns = len(call().columns)
        took = time.perf_counter() - start
        if best is None or took < best[0]:
            best = (took, clock.seconds, columns)
    return best


def count_instructions(count):
    """Under callgrind (a dump after each engine call): run_all of each key alone over COUNTED_SYMBOLS symbols
    of ``count`` bars, for each of WARMUPS."""
    import qvrindicators as qvr

    keys, params = keys_and_params()
    frame = bars(COUNTED_SYMBOLS, symbols_as="categorical", count=count)
    for warmup in WARMUPS:
        for key in keys:
            qvr.run_all(frame, keys=[key], params={k: p for k, p in params.items() if k == key}, by="symbol",
                        workers=1, warmup=warmup)


def instructions_per_bar(count):
    """{warmup: {key: instructions a bar in the engine's call}} over COUNTED_SYMBOLS symbols of ``count`` bars,
    counted by callgrind in a process of its own."""
    keys, _ = keys_and_params()
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", f"--toggle-collect={ENGINE_CALL}",
                        f"--dump-after={ENGINE_CALL}", f"--callgrind-out-file={out}", sys.executable, __file__,
                        "--count-instructions", "--bars", str(count)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        totals = []
        for path in sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1])):
            text = open(path).read()
            if f"desc: Trigger: --dump-after={ENGINE_CALL}" in text:
                totals.append(int(re.search(r"^summary: (\d+)$", text, re.M).group(1)))
    if len(totals) != len(keys) * len(WARMUPS):
        sys.exit(f"callgrind gave {len(totals)} engine calls for {len(keys)} keys under {len(WARMUPS)} warm-ups")
    per_bar = iter(t / (COUNTED_SYMBOLS * count) for t in totals)
    return {warmup: {k: next(per_bar) for k in keys} for warmup in WARMUPS}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bars", type=int, default=25_000, help="one-minute bars per symbol")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--count-instructions", action="store_true", help=argparse.SUPPRESS)
    a = parser.parse_args()
    if a.count_instructions:
        count_instructions(a.bars)
        return

    import qvrindicators as qvr
    from qvrindicators.locate import build_tree

    counts = instructions_per_bar(a.bars)
    counted, kept = counts["nan"], counts["keep"]
    frame = bars(SYMBOLS, symbols_as="categorical", count=a.bars)
    keys, params = keys_and_params()
    others = [k for k in keys if k not in PROFILE_KEYS]
    rows = len(frame)
    cores = os.cpu_count() or 1
    counts = sorted({1, min(4, cores), cores})
    clock = EngineClock()
    load = os.getloadavg()[0]

    def call(chosen, workers):
        asked = {k: p for k, p in params.items() if k in chosen}
        return lambda: qvr.run_all(frame, keys=chosen, params=asked, by="symbol", workers=workers)

    timed = {w: best_seconds(call(keys, w), a.repeats, clock) for w in counts}
    seconds = {w: t for w, (t, _, _) in timed.items()}
    engine = {w: e for w, (_, e, _) in timed.items()}
    columns = timed[cores][2]
    others_timed = {w: best_seconds(call(others, w), a.repeats, clock) for w in (1, cores)}
    without = {w: t for w, (t, _, _) in others_timed.items()}
    peak_gb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 / 1e9
    result_gb = rows * columns * 8 / 1e9

    print(f"\n## Market scale\n\nMade by `bench/market_scale.py`: `run_all(frame, by=\"symbol\", workers=W)` with every "
          f"key's default outputs ({columns} columns; VIXDIFF and VDVRS with the demo's parameters) over "
          f"{SYMBOLS} symbols × {a.bars:,} one-minute bars ({rows:,} rows, a categorical symbol), the best of "
          f"{a.repeats} calls, against `{build_tree().name}/` (load average {load:.1f} at the start). A bar-key is "
          f"one bar fed to one key. The "
          f"profiles' compact columns (peak_price, peak_count, zone_low, zone_high) are computed by the engine after "
          f"each bar, on its threads; no bucket is stored. Peak resident memory of the process: {peak_gb:.1f} GB, "
          f"of which the result {result_gb:.1f} GB.\n")
    print("| Workers | seconds | of which in the engine's call | bar-keys a second | without MARKETMAP and SWINGMAP |")
    print("|---:|---:|---:|---:|---:|")
    for w in counts:
        rest = f"{rows * len(others) / without[w] / 1e6:.1f} M ({without[w]:.2f} s)" if w in without else "—"
        print(f"| {w} | {seconds[w]:.2f} | {engine[w]:.2f} | {rows * len(keys) / seconds[w] / 1e6:.1f} M | {rest} |")
    share = {w: 1 - without[w] / seconds[w] for w in without}
    per_bar_key = sum(counted.values()) / len(keys)
    profiles = sum(counted[k] for k in PROFILE_KEYS)
    rate = {w: rows * sum(counted.values()) / engine[w] / 1e9 for w in (1, cores)}  # G instructions a second
    ghz = clock_ghz()
    others_gb = rows * others_timed[cores][2] * 8 / 1e9
    print(f"\nThe profile keys' share of the time: {share[1]:.0%} on one worker, {share[cores]:.0%} on {cores}. "
          f"Speed-up from 1 to {cores} workers: {seconds[1] / seconds[cores]:.2f}.\n")
    print(f"What bounds it, measured: the instructions. callgrind counts, in the engine's call over "
          f"{COUNTED_SYMBOLS} symbols × {a.bars:,} bars like those timed, each key alone, {per_bar_key:,.0f} "
          f"instructions a bar-key on average over the {len(keys)} keys ({sum(counted.values()):,.0f} a bar for all "
          f"of them), of which MARKETMAP {counted['MARKETMAP']:,.0f} and SWINGMAP {counted['SWINGMAP']:,.0f} "
          f"({profiles / sum(counted.values()):.0%} of the bar); the dearest of the rest: "
          + ", ".join(f"{k} {counted[k]:,.0f}" for k in sorted(others, key=counted.get, reverse=True)[:3])
          + f". The engine retires {rate[1]:.1f} G instructions a second on one worker ({rate[1] / ghz:.2f} a cycle "
          f"at the {ghz:.2f} GHz the system reports) and {rate[cores] / cores:.1f} G a core on {cores} "
          f"({rate[cores]:.1f} G in all); at that rate 10^8 bar-keys a second would take at most "
          f"{rate[cores] * 1e9 / 1e8:,.0f} instructions a bar-key, "
          + (f"{1 - rate[cores] * 1e9 / 1e8 / per_bar_key:.0%} fewer than now" if rate[cores] * 1e9 / 1e8 < per_bar_key
             else "which the keys are within")
          + f". Of the bar's instructions, {sum(counted.values()) - sum(kept.values()):,.0f} are the "
          f"default warm-up mask's questions whether an output not yet defined is now (without it, "
          f"warmup=\"keep\": {sum(kept.values()):,.0f}), {counted['SWINGRSI'] - kept['SWINGRSI']:,.0f} of them "
          f"SWINGRSI's, whose twenty box outputs wait for a download that a research run never makes (one read of "
          f"each warm-up row is asked after every bar, for all that share it). Not the steps on one "
          f"thread: outside the engine's call (grouping, the bar arrays, the "
          f"frame of the result) {seconds[cores] - engine[cores]:.2f} s of the {seconds[cores]:.2f} s on {cores} "
          f"workers. Not memory: the result is written at {result_gb / engine[cores]:.1f} GB a second on {cores} "
          f"workers, its pages first touched in the call, where the keys without the profiles write theirs "
          f"({others_gb:.1f} GB) at {others_gb / others_timed[cores][1]:.1f} GB "
          f"a second.")

if __name__ == "__main__":
    main()
