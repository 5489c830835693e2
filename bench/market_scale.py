#!/usr/bin/env python3
"""The market-scale figure: run_all(frame, by="symbol", workers=W) with every key's default outputs over
400 symbols of one-minute bars, in bar-keys a second on 1, 4 and all workers, with the profile keys' share of
the time. VIXDIFF and VDVRS, which have no defaults, get the demo's parameters so that all 13 keys run.
Prints a Markdown section for docs/benchmarks.md.

Each worker count is the best of a few whole calls, taken in turns so that a busy spell of the machine falls
on all of them alike."""

import argparse
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from many_symbols import SYMBOLS, bars  # noqa: E402

PROFILE_KEYS = ("MARKETMAP", "SWINGMAP")


def best_seconds(call, repeats):
    """The shortest of ``repeats`` calls, and what the last one gave."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bars", type=int, default=5_000, help="one-minute bars per symbol")
    parser.add_argument("--repeats", type=int, default=3)
    a = parser.parse_args()

    import qvrindicators as qvr
    from qvrindicators.parameters import unset_parameters
    from qvrindicators.styles import STYLES

    frame = bars(SYMBOLS, symbols_as="categorical", count=a.bars)
    keys = [info.key for info in qvr.catalog()]
    params = {k: dict(STYLES[k].demo_params) for k in keys if unset_parameters(qvr.catalog()[k])}
    others = [k for k in keys if k not in PROFILE_KEYS]
    rows = len(frame)
    cores = os.cpu_count() or 1
    counts = sorted({1, min(4, cores), cores})

    def call(chosen, workers):
        asked = {k: p for k, p in params.items() if k in chosen}
        return lambda: qvr.run_all(frame, keys=chosen, params=asked, by="symbol", workers=workers)

    timed = {w: best_seconds(call(keys, w), a.repeats) for w in counts}
    seconds = {w: t for w, (t, _) in timed.items()}
    columns = len(timed[cores][1].columns)
    without = {w: best_seconds(call(others, w), a.repeats)[0] for w in (1, cores)}

    print(f"\n## Market scale\n\nMade by `bench/market_scale.py`: `run_all(frame, by=\"symbol\", workers=W)` with every "
          f"key's default outputs ({columns} columns; VIXDIFF and VDVRS with the demo's parameters) over "
          f"{SYMBOLS} symbols × {a.bars:,} one-minute bars ({rows:,} rows, a categorical symbol), the best of "
          f"{a.repeats} calls. A bar-key is one bar fed to one key. The issue's 25,000 bars a symbol do not fit "
          f"this machine's memory with the profiles' per-bar buckets held for their summary, so the figure is "
          f"taken over {a.bars:,}.\n")
    print("| Workers | seconds | bar-keys a second | without MARKETMAP and SWINGMAP |")
    print("|---:|---:|---:|---:|")
    for w in counts:
        rest = f"{rows * len(others) / without[w] / 1e6:.1f} M ({without[w]:.2f} s)" if w in without else "—"
        print(f"| {w} | {seconds[w]:.2f} | {rows * len(keys) / seconds[w] / 1e6:.1f} M | {rest} |")
    share = {w: 1 - without[w] / seconds[w] for w in without}
    print(f"\nThe profile keys' share of the time: {share[1]:.0%} on one worker, {share[cores]:.0%} on {cores}. "
          f"Speed-up from 1 to {cores} workers: {seconds[1] / seconds[cores]:.2f}. What bounds it is not the "
          f"library's calculation but the compact columns of the two profiles: `run_all` reads each bar's "
          f"2 x bucket_count cells of MARKETMAP and SWINGMAP into a block and summarises the block (peaks, zones) "
          f"in numpy after the pass, on one thread, which is also what holds the memory. The other eleven keys "
          f"reach {rows * len(others) / without[cores] / 1e6:.1f} M bar-keys a second on {cores} workers.")


if __name__ == "__main__":
    main()
