"""run_all over 10^6 bars: the compact set it gives by default against every output
(outputs="all"): columns, bytes of the result, seconds (best of two each).

Prints a Markdown section for docs/benchmarks.md (scripts/bench appends it). The
bars are python_run.py's; VIXDIFF and VDVRS, which have no defaults, get every
length 5, so that every key of the full build runs in both.

Usage: /usr/bin/python3 bench/run_all_size.py [--build-tree build-release] [--bars N]
"""

import argparse
import datetime
import gc
import os
import sys
import time
from pathlib import Path

SOURCE_TREE = Path(__file__).resolve().parents[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-tree", default=str(SOURCE_TREE / "build-release"))
    parser.add_argument("--bars", type=int, default=10**6)
    args = parser.parse_args()
    os.environ["QVR_BUILD_TREE"] = str(Path(args.build_tree).resolve())
    os.environ.pop("QVR_LIBRARY", None)
    sys.path[:0] = [str(SOURCE_TREE / "python"), str(SOURCE_TREE / "bench")]
    import qvrindicators as qvr
    from python_run import bars

    frame = bars(args.bars)
    params = {key: dict.fromkeys(range(5), 5) for key in ("VIXDIFF", "VDVRS")}
    load = os.getloadavg()[0]
    rows = []
    for label, outputs in (("every output (`outputs=\"all\"`, the former default)", "all"),
                           ("compact set (the default)", None)):
        times = []
        for _ in range(2):
            gc.collect()
            start = time.perf_counter()
            result = qvr.run_all(frame, params=params, outputs=outputs)
            times.append(time.perf_counter() - start)
            shape, size = result.shape, result.to_numpy().nbytes
            del result
        rows.append(f"| {label} | {shape[1]} | {size / 1e9:.2f} GB | {min(times):.2f} |")
    print(f"\n## run_all: the compact set\n\nMade by `bench/run_all_size.py` (called by `scripts/bench`) against "
          f"`{Path(args.build_tree).name}/`: `run_all(frame)` over {args.bars:,} bars of every key of the full "
          f"build, VIXDIFF and VDVRS with every length 5. Best of two each. Target: fewer than 200 columns by "
          f"default. Date: {datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')} "
          f"(load average {load:.1f} at the start).\n\n| run_all | Columns | Result | Seconds |\n|---|---:|---:|---:|")
    print("\n".join(rows))
    print("\nMemory beyond the result: none for the profiles' summary, which the engine computes after each bar from "
          "the instance's outputs: no bucket is stored.")


if __name__ == "__main__":
    main()
