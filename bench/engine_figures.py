#!/usr/bin/env python3
"""The engine's figures: memory over repeated grouped calls, a DatetimeIndex
against integer date and time columns, parameter grids against separate runs,
and short groups. Prints a Markdown section for docs/benchmarks.md.

Each measurement runs in a process of its own; times are the best of REPEATS
calls, taken in turns where two are compared, so that a busy spell of a shared
machine falls on both alike.

Usage: QVR_BUILD_TREE=build-release PYTHONPATH=python /usr/bin/python3 bench/engine_figures.py
"""

import json
import os
import subprocess
import sys
import time

import numpy as np
import pandas as pd

REPEATS = 3
STAMP_SYMBOLS, STAMP_BARS = 400, 25_000
GRID = {"lookback_length": [5, 10, 20, 40], "signal_length": [3, 5, 8, 13]}
SHORT_GROUPS, SHORT_BARS = 10**5, 20
MEMORY_GROUPS, MEMORY_BARS, MEMORY_CALLS = 2000, 500, 200


def walk(symbols, bars, seed=1):
    """One-minute bars of a random walk for each symbol (a categorical S0, S1, ...), rows in time order with
    the symbols interleaved; a DatetimeIndex of the bar times and int32 date and time columns."""
    stamps = pd.date_range("2024-01-02", periods=bars, freq="min")
    rng = np.random.default_rng(seed)
    close = 100.0 * np.exp(np.cumsum(rng.normal(0.0, 0.001, (bars, symbols)), axis=0)).ravel()
    open_ = np.concatenate([np.full(symbols, 100.0), close[:-symbols]])
    wick = np.abs(rng.normal(0.0, 0.0005, (2, bars * symbols))) * close
    index = pd.DatetimeIndex(np.repeat(stamps, symbols), name="time")
    return pd.DataFrame({
        "symbol": pd.Categorical.from_codes(np.tile(np.arange(symbols), bars), [f"S{i}" for i in range(symbols)]),
        "date": (index.year * 10000 + index.month * 100 + index.day).to_numpy(np.int32),
        "time": (index.hour * 100 + index.minute).to_numpy(np.int32),
        "open": open_, "high": np.maximum(open_, close) + wick[0], "low": np.minimum(open_, close) - wick[1],
        "close": close, "volume1": rng.integers(1, 500, bars * symbols).astype(float),
        "volume2": rng.integers(1, 500, bars * symbols).astype(float)}, index=index)


def in_turns(calls):
    """The best seconds of each call, REPEATS rounds of all of them."""
    times = {name: [] for name in calls}
    for _ in range(REPEATS):
        for name, call in calls.items():
            start = time.perf_counter()
            call()
            times[name].append(time.perf_counter() - start)
    return {name: min(t) for name, t in times.items()}


def stamps(workers):
    import qvrindicators as qvr

    frame = walk(STAMP_SYMBOLS, STAMP_BARS)
    columns = frame.reset_index(drop=True)
    indexed = frame.drop(columns=["date", "time"])
    aware = indexed.tz_localize("America/New_York")
    calls = {}
    for w in workers:
        calls[f"int {w}"] = lambda w=w: qvr.run(columns, "FLOATPCL", by="symbol", workers=w)
        calls[f"index {w}"] = lambda w=w: qvr.run(indexed, "FLOATPCL", by="symbol", workers=w)
        calls[f"aware {w}"] = lambda w=w: qvr.run(aware, "FLOATPCL", by="symbol", workers=w)
    return in_turns(calls)


def grids():
    import qvrindicators as qvr

    frame = walk(1, 10**6).reset_index(drop=True).drop(columns=["symbol"])
    sets = [{"lookback_length": a, "signal_length": b} for a in GRID["lookback_length"] for b in GRID["signal_length"]]
    return in_turns({"grid": lambda: qvr.run(frame, "RATIO", params=GRID, workers=4),
                     "separate": lambda: [qvr.run(frame, "RATIO", params=p, workers=1) for p in sets]})


def short_groups():
    import qvrindicators as qvr

    n = SHORT_GROUPS * SHORT_BARS
    bars = walk(1, n).reset_index(drop=True)
    grouped = bars.assign(symbol=pd.Categorical.from_codes(np.repeat(np.arange(SHORT_GROUPS), SHORT_BARS),
                                                           [f"S{i}" for i in range(SHORT_GROUPS)]),
                          time=np.tile(np.arange(SHORT_BARS, dtype=np.int32), SHORT_GROUPS), date=20240102)
    return in_turns({"groups": lambda: qvr.run(grouped, "RATIO", by="symbol", workers=1),
                     "one group": lambda: qvr.run(bars, "RATIO", by="symbol", workers=1)})


def memory():
    import qvrindicators as qvr

    frame = walk(MEMORY_GROUPS, MEMORY_BARS).reset_index(drop=True)
    frame["symbol"] = frame["symbol"].astype(str)
    held = {}
    for call in range(1, MEMORY_CALLS + 1):
        qvr.run(frame, "RATIO", by="symbol")
        if call in (1, 10, 50, 100, 200):
            with open("/proc/self/statm") as f:
                held[str(call)] = int(f.read().split()[1]) * 4096 / 2**20
    return held


def measure(*args):
    done = subprocess.run([sys.executable, __file__, "--one", json.dumps(args)], capture_output=True, text=True,
                          check=True)
    return json.loads(done.stdout.splitlines()[-1])


def main():
    cores = len(os.sched_getaffinity(0))
    load = os.getloadavg()[0]
    lines = ["", "## The engine", "",
             f"Made by `bench/engine_figures.py` (run by `scripts/bench`) on {cores} usable cores (load average "
             f"{load:.1f} at the start; the machine is shared, so compare the ratios, which are taken within one "
             f"run, in turns). Best of {REPEATS} calls each.", ""]

    held = measure("memory")
    lines += [f"### Memory over repeated calls: `run(frame, \"RATIO\", by=\"symbol\")`, {MEMORY_GROUPS:,} symbols x "
              f"{MEMORY_BARS} bars", "", "| after call | " + " | ".join(held) + " |", "|---|" + "---:|" * len(held),
              "| resident MB | " + " | ".join(f"{v:.0f}" for v in held.values()) + " |", "",
              f"Target: at most 50 MB more after the last call than after the tenth: "
              f"{held['200'] - held['10']:+.0f} MB. Each group's instance is freed after its last row (the tests "
              "hold a loop of grouped calls and a Dask worker to the same bound).", ""]

    if cores < 4:
        lines += [f"### A `DatetimeIndex` against integer columns: not measured, {cores} cores (fewer than 4).", ""]
    else:
        counts = sorted({1, 4, cores})
        t = measure("stamps", counts)
        lines += [f"### A `DatetimeIndex` against integer columns: FLOATPCL, {STAMP_SYMBOLS} symbols x "
                  f"{STAMP_BARS:,} one-minute bars, a categorical symbol, `by=\"symbol\"`", "",
                  "| Bar times | " + " | ".join(f"{w} worker{'s' if w > 1 else ''} (s)" for w in counts)
                  + " | speed-up 1 to 4 |", "|---|" + "---:|" * (len(counts) + 1)]
        for kind, name in (("int", "int32 date and time columns"), ("index", "`DatetimeIndex`"),
                           ("aware", "zone-aware `DatetimeIndex`")):
            cells = " | ".join(f"{t[f'{kind} {w}']:.2f}" for w in counts)
            lines.append(f"| {name} | {cells} | {t[f'{kind} 1'] / t[f'{kind} 4']:.2f} |")
        ratio = {w: t[f"index {w}"] / t[f"int {w}"] for w in counts}
        scaling = (t["index 1"] / t["index 4"]) / (t["int 1"] / t["int 4"])
        lines += ["", f"`DatetimeIndex` over integer columns: {' / '.join(f'{ratio[w]:.2f}' for w in counts)} on "
                  f"{' / '.join(map(str, counts))} workers (targets: at most 1.15 on 1, 1.25 on 4); its speed-up from "
                  f"1 to 4 workers is {scaling:.2f} of the integer columns' (target: at least 0.9). The dates and "
                  "times are made from the stamps on the engine's threads; the zone-aware stamps' wall clock comes "
                  "from pandas' vectorised conversion, on one thread, once for each run of equal stamps.", ""]

    g = measure("grids")
    lines += ["### Parameter grids: 16 sets of RATIO over one symbol of 1,000,000 bars", "",
              "| `run(params=grid, workers=4)` (s) | 16 runs, `workers=1` (s) | Ratio |", "|---:|---:|---:|",
              f"| {g['grid']:.3f} | {g['separate']:.3f} | {g['separate'] / g['grid']:.2f} |", "",
              "Target: at least 3 times faster. The bars are read once and shared by the 16 sets, which are spread "
              "over the threads.", ""]

    s = measure("short_groups")
    beyond = (s["groups"] - s["one group"]) / SHORT_GROUPS * 1e6
    lines += [f"### Short groups: {SHORT_GROUPS:,} groups x {SHORT_BARS} bars of RATIO on one worker", "",
              "| groups (s) | the same bars as one group (s) | beyond the bars, per group |", "|---:|---:|---:|",
              f"| {s['groups']:.3f} | {s['one group']:.3f} | {beyond:.2f} µs |", "",
              "Target: at most 3 µs a group beyond the bars: making, starting and freeing an instance, and "
              "sorting the rows by group.", ""]
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--one":
        name, *args = json.loads(sys.argv[2])
        print(json.dumps(globals()[name](*args)))
    else:
        main()
