"""Python's run(frame, key) against a plain C loop making the same calls over the same bars.

Prints a Markdown section for docs/benchmarks.md (scripts/bench appends it). Both
sides drive one library of the build tree: run() from a DataFrame with integer
date and time columns, to the DataFrame it returns; the C loop (bench/plain_loop.c)
over the frame's columns already in arrays, one QVR_IndicatorSetBar per bar and one
QVR_IndicatorValue per selected output into a preallocated array. Best of three
each, timed in the same run.

Usage: /usr/bin/python3 bench/python_run.py [--build-tree build-release]
"""

import argparse
import ctypes
import datetime
import os
import sys
import time
from ctypes import c_int, c_int32, c_int64, c_void_p
from pathlib import Path

import numpy as np
import pandas as pd

SOURCE_TREE = Path(__file__).resolve().parents[1]
# Key, bars, and the ratio it should stay under (MARKETMAP is reported only).
CASES = [("RATIO", 10**6, 1.3), ("FLOATPCL", 10**6, 1.3), ("COMBO", 10**6, 1.3), ("MARKETMAP", 10**5, None)]
REPEATS = 3


def bars(n):
    """A deterministic random walk, 390 bars a day, with integer date and time columns."""
    rng = np.random.default_rng(42)
    close = np.maximum(1.0, 100.0 + np.cumsum(rng.normal(0.0, 0.3, n)))
    open = np.concatenate([[100.0], close[:-1]])
    step = np.arange(n)
    return pd.DataFrame({"date": 20200101 + step // 390, "time": step % 390, "open": open,
                         "high": np.maximum(open, close) + rng.random(n) * 0.2,
                         "low": np.minimum(open, close) - rng.random(n) * 0.2, "close": close,
                         "volume1": np.floor(rng.random(n) * 800), "volume2": np.floor(rng.random(n) * 800)})


def best(prepare):
    """The shortest of three timings of the call that prepare() returns (prepared untimed)."""
    times = []
    for _ in range(REPEATS):
        call = prepare()
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-tree", default=str(SOURCE_TREE / "build-release"))
    tree = Path(parser.parse_args().build_tree).resolve()
    os.environ["QVR_BUILD_TREE"] = str(tree)
    os.environ.pop("QVR_LIBRARY", None)
    sys.path.insert(0, str(SOURCE_TREE / "python"))
    import qvrindicators as qvr
    from qvrindicators.frame import bar_columns

    plain = ctypes.CDLL(str(tree / "bench" / "libqvr_plain_loop.so")).qvr_plain_loop
    plain.argtypes = [c_void_p, c_void_p, c_int, c_int64, *[c_void_p] * 8, c_void_p, c_int32, c_void_p]
    plain.restype = None

    def c_loop(frame, key):
        ind = qvr.Indicator(key)
        address = [ctypes.cast(f, c_void_p).value for f in (ind._lib.QVR_IndicatorSetBar, ind._lib.QVR_IndicatorValue)]
        columns = [frame["date"].to_numpy(np.int32), frame["time"].to_numpy(np.int32)]
        columns += [frame[n].to_numpy() for n in ("open", "high", "low", "close", "volume1", "volume2")]
        outputs = np.array([c.index for c in ind.columns], dtype=np.int32)
        out = np.empty((len(outputs), len(frame)))

        def call():
            plain(*address, ind.id, len(frame), *[c.ctypes.data for c in columns], outputs.ctypes.data, len(outputs),
                  out.ctypes.data)

        return call

    print("## Python: run(frame, key) against a plain C loop\n")
    print(f"Made by `bench/python_run.py` (called by `scripts/bench`) against `{tree.name}/`: `run(frame, key)` from a "
          "DataFrame with integer `date` and `time` columns, to the DataFrame it returns, against a C loop over the "
          "same bars already in arrays making the same calls (one `QVR_IndicatorSetBar` per bar, one "
          "`QVR_IndicatorValue` per output, into a preallocated array). The bars' checks (suspect rows, time order) "
          "are made by the engine as it reads the bars, and outputs not yet defined are masked (`warmup=\"nan\"`). "
          "Each key at its defaults with all its outputs; best of three each, in the same run. Target: at most 1.3 "
          "times the C loop. "
          f"Date: {datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')} "
          f"(load average {os.getloadavg()[0]:.1f} at the start).\n")
    print("| Key | Bars | Outputs | run (s) | of it, frame to arrays (s) | C loop (s) | Ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for key, n, target in CASES:
        frame = bars(n)
        # Every timing feeds a new instance: run() makes its own, the C loop's is made before its timer starts.
        python_time = best(lambda: lambda: qvr.run(frame, key))
        c_time = best(lambda: c_loop(frame, key))
        frame_time = best(lambda: lambda: bar_columns(frame, instants=False))
        ratio = python_time / c_time
        mark = "" if target is None else (" (over target)" if ratio > target else "")
        outputs = len(qvr.catalog().key(key).columns)
        times = " | ".join(f"{t:.3f}" for t in (python_time, frame_time, c_time))
        print(f"| {key} | {n:,} | {outputs} | {times} | {ratio:.2f}{mark} |")
    print("\nMemory: the output array, plus 8 bytes a bar while the dates and times are converted from 64-bit columns "
          "(an eighth of the frame's own size), and nothing per output cell beyond its 8 bytes; "
          "tests/python/test_engine.py bounds it with tracemalloc over 10^6 bars.")


if __name__ == "__main__":
    main()
