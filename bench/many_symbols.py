#!/usr/bin/env python3
"""Many symbols at once: run(frame, key, by="symbol", workers=W) on threads, and
qvrindicators.dask.run on a LocalCluster of worker processes, over 400 symbols x
25,000 one-minute bars. Prints a Markdown section for docs/benchmarks.md.

Each measurement runs in a process of its own, so that one's memory does not
weigh on the next, and is the best of five whole calls."""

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


def bars(symbols, first=0, seed=1, symbols_as="strings", count=BARS):
    """One-minute bars of ``symbols`` symbols (named S000, S001, ... from ``first``, as plain strings or a
    categorical), ``count`` bars each, rows in time order with the symbols interleaved, as a market frame holds them."""
    stamps = pd.date_range("2024-01-02", periods=count, freq="min")
    rng = np.random.default_rng(seed + first)
    steps = rng.normal(0.0, 0.001, (count, symbols))
    close = 100.0 * np.exp(np.cumsum(steps, axis=0)).ravel()
    open_ = np.concatenate([np.full(symbols, 100.0), close[:-symbols]])
    wick = np.abs(rng.normal(0.0, 0.0005, (2, count * symbols))) * close
    frame = pd.DataFrame({
        "symbol": np.tile([f"S{i:03d}" for i in range(first, first + symbols)], count),
        "date": np.repeat((stamps.year * 10000 + stamps.month * 100 + stamps.day).to_numpy(np.int32), symbols),
        "time": np.repeat((stamps.hour * 100 + stamps.minute).to_numpy(np.int32), symbols),
        "open": open_, "high": np.maximum(open_, close) + wick[0], "low": np.minimum(open_, close) - wick[1],
        "close": close, "volume1": rng.integers(1, 500, count * symbols).astype(float),
        "volume2": rng.integers(1, 500, count * symbols).astype(float),
    })
    if symbols_as == "categorical":
        frame["symbol"] = frame["symbol"].astype("category")
    return frame


def threads(key, symbols_as, workers):
    """Seconds for run(by=) at each thread count, and for the part that stays on one thread."""
    import qvrindicators as qvr
    from qvrindicators.frame import bar_columns
    from qvrindicators.groups import group_codes

    frame = bars(SYMBOLS, symbols_as=symbols_as)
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


def one_worker(key, symbols):
    """Seconds of run(by=, workers=1) over a categorical frame of ``symbols`` symbols (the best of REPEATS
    calls), begun when standard input gives a line: so that several processes can start them at one moment."""
    import qvrindicators as qvr

    frame = bars(symbols, symbols_as="categorical")
    qvr.run(frame.iloc[:symbols], key, by="symbol", workers=1)  # the libraries loaded
    print("ready", flush=True)
    sys.stdin.readline()
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        qvr.run(frame, key, by="symbol", workers=1)
        times.append(time.perf_counter() - start)
    return {"best": min(times)}


def side_by_side(key, copies, symbols):
    """The best seconds of one_worker in each of ``copies`` processes running at the same time."""
    command = [sys.executable, __file__, "--one", json.dumps(["one_worker", key, symbols])]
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


def rate(seconds):
    return f"{SYMBOLS * BARS / seconds / 1e6:.1f}"


def bound(t, workers):
    """The speed-up at ``workers`` were only the part that stays on one thread off the line."""
    return t[1] / (t["serial"] + (t[1] - t["serial"]) / workers)


def met(speedup):
    return f"{speedup:.2f}" + ("" if speedup >= TARGET else " (under target)")


def slowed(key, copies, symbols):
    """How much slower the slowest of ``copies`` one-worker processes at once was than one alone."""
    return max(side_by_side(key, copies, symbols)) / side_by_side(key, 1, symbols)[0]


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
             + f" | speed-up 4 | speed-up {cores} | on one thread | at most, 4 / {cores} | slowest / best, 1 worker |",
             "|---|---|" + "---:|" * (len(counts) + 5)]
    rows = {}
    for key in KEYS:
        for symbols_as in ("categorical", "strings"):
            t = rows[key, symbols_as] = measure("threads", key, symbols_as, counts)
            cells = " | ".join(f"{rate(t[w])} ({t[w]:.2f} s)" for w in counts)
            speedup = met(t[1] / t[4]) if symbols_as == "categorical" else f"{t[1] / t[4]:.2f}"
            lines.append(f"| {key} | {symbols_as} | {cells} | {speedup} | {t[1] / t[cores]:.2f} | "
                         f"{t['serial']:.2f} s | {bound(t, 4):.2f} / {bound(t, cores):.2f} | {t['spread']:.2f} |")
    best = max(rows.values(), key=lambda t: t[1] / t[cores])
    # One-worker calls in separate processes at once, each over a frame of its own: as many as there are cores
    # over a quarter of the symbols each, so that their frames fit in memory together.
    apart = ((4, SYMBOLS), (cores, SYMBOLS // 4))
    lines += ["", "| Key | " + " | ".join(f"{n} processes at once, {m} symbols each" for n, m in apart) + " |",
              "|---|" + "---:|" * len(apart)]
    worst = 0.0  # the most that one process for each core was slowed
    for key in KEYS:
        ratios = [slowed(key, n, m) for n, m in apart]
        worst = max(worst, ratios[-1])
        lines.append(f"| {key} | " + " | ".join(f"{r:.2f}" for r in ratios) + " |")
    apart_share, threads_share = 1 / worst, best[1] / best[cores] / cores
    lines += ["", f"With all {cores} cores the best row reaches {best[1] / best[cores]:.1f} times one worker, against "
              f"{cores} for linear. Before any bar is fed, each row's group is looked up on one thread (a "
              "categorical's codes as they are; plain strings hashed one by one, so several times as long): the "
              "column \"on one thread\", which bounds the speed-up by itself in the column after it. The rest is one "
              "compiled call on threads of its own, with the GIL released: the rows of each group are counted in "
              "slices, the groups ranked by their first row and cut into runs of about equal rows, as many for each "
              "thread (up to four), the rows sorted by run, and each thread takes the next run as it finishes one, "
              "feeding it slab by slab, group after group, each output straight into its row of the result. No "
              "Python runs per group, and no bar is copied.", "",
              "The second table sets one-worker calls side by side in separate processes, each over a frame of its "
              f"own: {apart[0][0]} of them, and one for each core (over a quarter of the symbols each, so that the "
              "frames fit in memory together), each figure the time of the slowest process against one process "
              f"alone. With one process for each core, each ran at {apart_share:.0%} of the speed of one alone at the "
              f"least, against {threads_share:.0%} of linear for the threads of one call in the best row: "
              + ("most of what keeps the threads off the line lies inside the process. "
                 if apart_share - threads_share >= 0.1 else
                 "the machine itself bounds the threads about as much as anything inside the process. ")
              + "Inside it, each thread takes whole runs, so one slowed by other work on its core ends after the "
              "rest; the steps before the feed (the counts, the sort by run, a first write of the outputs) are "
              "passes over memory, which gain less from threads than the feed; and where the symbols are "
              "interleaved, every bar time's block of rows is shared out among the threads, each reading and "
              "writing only its few rows of it, the fewer the more threads there are, so that the cache lines at "
              "the ends of its share are also another thread's. The outputs are fresh memory, which the system "
              "hands the call page by page: each thread first writes its own contiguous share once a page, so that "
              "the threads do not meet on the same fresh page (a tenth off FLOATPCL's call with four workers, little "
              "on RATIO's). The machine's other tenants, outside this process, move all of it: the last column of "
              "the first table is how much slower the slowest of the five one-worker calls was than the best.",
              "", "### Dask: `qvrindicators.dask.run(ddf, key)` on a LocalCluster", "",
              f"The frame is indexed by symbol with known divisions, {SYMBOLS // PARTITION_SYMBOLS} partitions of "
              f"{PARTITION_SYMBOLS} symbols (rows in time order within each), already in the workers' memory; the "
              "call is timed until every output row is made on the workers, which send back only their count. "
              "Each partition is prepared in its own task, so nothing runs on one thread but the scheduling.", "",
              "| Key | 1 worker process | 4 worker processes | speed-up | partitions held, 4 workers "
              "| tasks computing, 1 / 4 workers |", "|---|---:|---:|---:|---|---:|"]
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
