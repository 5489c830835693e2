#!/usr/bin/env python3
"""Many symbols at once: run(frame, key, by="symbol", workers=W) on threads, and
qvrindicators.dask.run on a LocalCluster of worker processes, over 400 symbols x
25,000 one-minute bars. Prints a Markdown section for docs/benchmarks.md.

Each measurement runs in a process of its own (instances live as long as their
process), and is the best of five whole calls."""

import json
import os
import subprocess
import sys
import time
from collections import Counter

import numpy as np
import pandas as pd

SYMBOLS, BARS, REPEATS = 400, 25_000, 5
KEYS = ("FLOATPCL", "RATIO")
PARTITION_SYMBOLS = 10  # the Dask frame: 40 partitions of 10 symbols


def bars(symbols, first=0, seed=1):
    """One-minute bars of ``symbols`` symbols (named S000, S001, ... from ``first``),
    rows in time order with the symbols interleaved, as a market frame holds them."""
    stamps = pd.date_range("2024-01-02", periods=BARS, freq="min")
    rng = np.random.default_rng(seed + first)
    steps = rng.normal(0.0, 0.001, (BARS, symbols))
    close = 100.0 * np.exp(np.cumsum(steps, axis=0)).ravel()
    open_ = np.concatenate([np.full(symbols, 100.0), close[:-symbols]])
    wick = np.abs(rng.normal(0.0, 0.0005, (2, BARS * symbols))) * close
    return pd.DataFrame({
        "symbol": np.tile([f"S{i:03d}" for i in range(first, first + symbols)], BARS),
        "date": np.repeat((stamps.year * 10000 + stamps.month * 100 + stamps.day).to_numpy(np.int32), symbols),
        "time": np.repeat((stamps.hour * 100 + stamps.minute).to_numpy(np.int32), symbols),
        "open": open_, "high": np.maximum(open_, close) + wick[0], "low": np.minimum(open_, close) - wick[1],
        "close": close, "volume1": rng.integers(1, 500, BARS * symbols).astype(float),
        "volume2": rng.integers(1, 500, BARS * symbols).astype(float),
    })


def threads(key, symbols_as, workers):
    """Seconds for run(by=) at each thread count, and for the part that stays on one thread."""
    import qvrindicators as qvr
    from qvrindicators.frame import bar_columns
    from qvrindicators.groups import group_codes

    frame = bars(SYMBOLS)
    if symbols_as == "categorical":
        frame["symbol"] = frame["symbol"].astype("category")
    calls = {w: lambda w=w: qvr.run(frame, key, by="symbol", workers=w) for w in workers}
    calls["serial"] = lambda: (group_codes(frame, "symbol"), bar_columns(frame, instants=False))
    times = {name: [] for name in calls}
    for _ in range(REPEATS):  # in turns, so that a busy spell of the machine falls on all of them alike
        for name, call in calls.items():
            start = time.perf_counter()
            call()
            times[name].append(time.perf_counter() - start)
    result = {name: min(t) for name, t in times.items()}
    result["spread"] = max(times[1]) / min(times[1])  # how far the slowest one-worker call was from the best
    return result


def one_worker(key):
    """Seconds of run(by=, workers=1) over the categorical frame (the best of REPEATS calls), begun when
    standard input gives a line: so that several processes can be started on them at the same moment."""
    import qvrindicators as qvr

    frame = bars(SYMBOLS)
    frame["symbol"] = frame["symbol"].astype("category")
    qvr.run(frame.iloc[:SYMBOLS], key, by="symbol", workers=1)  # the libraries loaded
    print("ready", flush=True)
    sys.stdin.readline()
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        qvr.run(frame, key, by="symbol", workers=1)
        times.append(time.perf_counter() - start)
    return {"best": min(times)}


def side_by_side(key, copies):
    """The best seconds of one_worker in each of ``copies`` processes running at the same time."""
    command = [sys.executable, __file__, "--one", json.dumps(["one_worker", key])]
    processes = [subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                 for _ in range(copies)]
    try:
        for p in processes:
            if p.stdout.readline().strip() != "ready":
                raise RuntimeError(f"a {key} process side by side stopped before its calls")
        for p in processes:
            p.stdin.write("go\n")
            p.stdin.flush()
        results = [json.loads(p.communicate()[0].splitlines()[-1])["best"] for p in processes]
        if any(p.returncode for p in processes):
            raise RuntimeError(f"a {key} process side by side failed")
        return results
    finally:
        for p in processes:
            p.kill()
            p.wait()


def cluster(key, processes):
    """Seconds for qvrindicators.dask.run over a frame already on the workers, indexed by symbol (the best of
    REPEATS calls), and of that call the partitions each worker held and the seconds its tasks computed."""
    import dask
    import dask.dataframe as dd
    from distributed import Client, LocalCluster, get_task_stream, wait

    import qvrindicators.dask as qd

    firsts = range(0, SYMBOLS, PARTITION_SYMBOLS)
    divisions = [f"S{f:03d}" for f in firsts] + [f"S{SYMBOLS - 1:03d}"]
    with LocalCluster(n_workers=processes, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as local, Client(local) as client:
        calls = []
        for _ in range(REPEATS):
            # Made afresh for each call (delayed calls get new keys), so that no result of an earlier call is reused.
            parts = [dask.delayed(lambda f: bars(PARTITION_SYMBOLS, f).set_index("symbol"))(f) for f in firsts]
            ddf = dd.from_delayed(parts, meta=bars(1).iloc[:0].set_index("symbol"), divisions=divisions).persist()
            wait(ddf)
            held = Counter(w for holders in client.who_has(ddf).values() for w in holders)
            with get_task_stream() as stream:
                start = time.perf_counter()
                # Every output row is made on the workers, and only the row count comes back.
                assert len(qd.run(ddf, key)) == SYMBOLS * BARS
                seconds = time.perf_counter() - start
            busy = sum(s["stop"] - s["start"] for t in stream.data for s in t["startstops"] if s["action"] == "compute")
            calls.append({processes: seconds, "held": sorted(held.values()), "busy": busy})
            ddf = None  # let go before the next frame
        return min(calls, key=lambda c: c[processes])


def measure(*args):
    """Runs one measurement in a fresh process; its result as JSON."""
    done = subprocess.run([sys.executable, __file__, "--one", json.dumps(args)], capture_output=True, text=True,
                          check=True)
    return {(int(k) if k.isdigit() else k): v for k, v in json.loads(done.stdout.splitlines()[-1]).items()}


TARGET = 3.0  # speed-up from 1 to 4 workers
SIDE_BY_SIDE = 4  # one-worker processes run at the same time, against one alone


def rate(seconds):
    return f"{SYMBOLS * BARS / seconds / 1e6:.1f}"


def bound(t, workers):
    """The speed-up at ``workers`` were only the part that stays on one thread off the line."""
    return t[1] / (t["serial"] + (t[1] - t["serial"]) / workers)


def met(speedup):
    return f"{speedup:.2f}" + ("" if speedup >= TARGET else " (under target)")


def main():
    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 4, cores})
    lines = ["", "## Many symbols", "",
             f"Made by `bench/many_symbols.py` (run by `scripts/bench`) on {cores} usable cores "
             f"(load average {os.getloadavg()[0]:.1f} at the start). {SYMBOLS} symbols x {BARS:,} one-minute bars "
             f"({SYMBOLS * BARS:,} bars) with rows in time order and the symbols interleaved, as a market frame "
             f"holds them; each figure is the best of {REPEATS} whole calls, taken in turns, in millions of bars "
             f"per second (seconds in brackets). Target: a speed-up of at least {TARGET:g} from 1 to 4 workers with "
             "the symbol column categorical, as market frames hold it; plain strings are given beside it.", "",
             "### Threads: `run(frame, key, by=\"symbol\", workers=W)`", "",
             "| Key | symbol column | " + " | ".join(f"{w} worker{'s' if w > 1 else ''}" for w in counts)
             + f" | speed-up 4 | speed-up {cores} | on one thread | at most, 4 / {cores} | slowest / best, 1 worker "
             f"| {SIDE_BY_SIDE} processes at once |",
             "|---|---|" + "---:|" * (len(counts) + 6)]
    rows, slowed = {}, {}  # slowed: the slowest side-by-side process against one alone, per key
    for key in KEYS:
        for symbols_as in ("categorical", "strings"):
            t = rows[key, symbols_as] = measure("threads", key, symbols_as, counts)
            cells = " | ".join(f"{rate(t[w])} ({t[w]:.2f} s)" for w in counts)
            together, speedup = "—", f"{t[1] / t[4]:.2f}"  # plain strings: given beside the target
            if symbols_as == "categorical":
                slowed[key] = max(side_by_side(key, SIDE_BY_SIDE)) / t[1]
                together, speedup = f"{slowed[key]:.2f}", met(t[1] / t[4])
            lines.append(f"| {key} | {symbols_as} | {cells} | {speedup} | {t[1] / t[cores]:.2f} | "
                         f"{t['serial']:.2f} s | {bound(t, 4):.2f} / {bound(t, cores):.2f} | {t['spread']:.2f} | "
                         f"{together} |")
    best = max(rows.values(), key=lambda t: t[1] / t[cores])
    most = max(slowed.values())
    lines += ["", f"With all {cores} cores the best row reaches {best[1] / best[cores]:.1f} times one worker, against "
              f"{cores} for linear. Before any bar is fed, each row's group is looked up on one thread (a "
              "categorical's codes as they are; plain strings hashed one by one, so several times as long): the "
              "column \"on one thread\", which bounds the speed-up by itself in the column after it. The rest is one "
              "compiled call on threads of its own, with the GIL released: the rows of each group are counted in "
              "slices, the groups ranked by their first row and cut into runs of about equal rows, four a thread, "
              "the rows sorted by run, and each thread takes the next run as it finishes one, feeding it slab by "
              "slab, group after group, each output straight into its row of the result. No Python runs per group, "
              "and no bar is copied. The last column is the time of the slowest of "
              f"{SIDE_BY_SIDE} processes making the one-worker call at the same moment, each over a frame of its own, "
              "against the one-worker call alone: "
              + ("at most 1.05, so four whole streams of bars do not slow each other on this machine, and what keeps "
                 "four threads off the line lies in the one process. " if most <= 1.05 else
                 f"up to {most:.2f}, so four whole streams of bars slow each other on this machine, which is part "
                 "of what keeps four threads off the line. ")
              + "Inside the process, each thread takes whole runs (with four workers a sixteenth of the rows each), "
              "so one slowed by other work on its core ends after the rest; the steps before the feed (the counts, "
              "the sort by run, a first write of the outputs) are passes over memory, which gain less from threads "
              "than the feed; and all threads write into the same fresh output memory, which the system hands the "
              "call page by page (each thread first writes its own contiguous share once a page, so that the threads "
              "do not meet on the same fresh page: a tenth off FLOATPCL's call with four workers, little on RATIO's). "
              f"With all {cores} cores the threads also share the memory bus and the last cache. The machine's other "
              "tenants, outside this process, move all of it: the column before the last is how much slower the "
              "slowest of the five one-worker calls was than the best.",
              "", "### Dask: `qvrindicators.dask.run(ddf, key)` on a LocalCluster", "",
              f"The frame is indexed by symbol with known divisions, {SYMBOLS // PARTITION_SYMBOLS} partitions of "
              f"{PARTITION_SYMBOLS} symbols (rows in time order within each), already in the workers' memory; the "
              "call is timed until every output row is made on the workers, which send back only their count. "
              "Each partition is prepared in its own task, so nothing runs on one thread but the scheduling.", "",
              "| Key | 1 worker process | 4 worker processes | speed-up | partitions held, 4 workers | tasks computing, 1 / 4 "
              "workers |", "|---|---:|---:|---:|---|---:|"]
    runs = {}
    for key in KEYS:
        single, four = runs[key] = measure("cluster", key, 1), measure("cluster", key, 4)
        one, four_s = single[1], four[4]
        lines.append(f"| {key} | {rate(one)} ({one:.2f} s) | {rate(four_s)} ({four_s:.2f} s) | {met(one / four_s)} | "
                     f"{', '.join(map(str, four['held']))} | {single['busy']:.2f} / {four['busy']:.2f} s |")
    lines += ["", "The last two columns are of the timed calls: the partitions each of the four workers held, and the "
              "seconds all tasks computed, with one worker and with four. Where the four hold about as many "
              "partitions each and their tasks computed for longer in all than one worker's, the four lost inside "
              "the tasks, not to the scheduling: a partition's task takes longer while three others run beside it, "
              "the more so the more outputs it writes (FLOATPCL ten a bar, RATIO two), each task filling fresh "
              "memory with its partition's bars and outputs."]
    print("\n".join(lines + [""]))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--one"]:
        kind, *args = json.loads(sys.argv[2])
        print(json.dumps({"threads": threads, "one_worker": one_worker, "cluster": cluster}[kind](*args)))
    else:
        main()
