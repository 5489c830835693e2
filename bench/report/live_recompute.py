#!/usr/bin/env python3
"""A report page's live recompute over 10^5 one-minute bars in headless Chromium:
setParam of RATIO and of VOLDELTA, the recompute alone (the web build fed every
bar) and until the pane is drawn again, the median of a few rounds. The page, the
browser and the timing are the browser test's (tests/browser/test_report_pages.py,
which prints the same figures). Prints a Markdown section for docs/benchmarks.md."""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "tests" / "python"), str(ROOT / "tests" / "browser")]
from qvrindicators.report import report  # noqa: E402
from test_report_pages import MANY_BARS, TIMED_SET, browser, many_bars  # noqa: E402

ROUNDS = 7
CHANGES = (("RATIO", "lookback_length", (9, 10)), ("VOLDELTA", "sum_length", (7, 8)))
TARGET_MS = 100


def main():
    with tempfile.TemporaryDirectory() as d:
        page = Path(d) / "many.html"
        report(many_bars(), page, keys=[key for key, _, _ in CHANGES], source="many.csv")
        driver = browser(Path(d) / "profile")
        try:
            driver.get(page.as_uri())
            while not driver.execute_script("return document.body.dataset.ready === 'true'"):
                time.sleep(0.1)
            rows = []
            for key, name, values in CHANGES:
                times = [driver.execute_async_script(TIMED_SET, key, name, values[i % 2]) for i in range(ROUNDS)]
                total, compute = (statistics.median(t[i] for t in times) for i in (0, 1))
                rows.append((key, name, compute, total))
        finally:
            driver.quit()
    version = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.split(" built")[0]
    print("## The report page: a live recompute in Chromium\n")
    print(f"One parameter changed through `window.qvrReport.setParam` on a page of {MANY_BARS:,} one-minute bars "
          f"({version}, headless, the page's standard web build): the recompute alone (a new instance fed every "
          f"bar, its outputs read) and until the pane is drawn again (lightweight-charts given every point anew), "
          f"the median of {ROUNDS} changes. Made by `bench/report/live_recompute.py` (`scripts/bench` runs it).\n")
    print(f"Target: the recompute of an O(1) key within {TARGET_MS} ms.\n")
    print("| Key | parameter | recompute, ms | with the pane drawn, ms | Target |")
    print("|---|---|---:|---:|---:|")
    for key, name, compute, total in rows:
        met = "" if compute <= TARGET_MS else " (missed)"
        print(f"| {key} | {name} | {compute:.1f}{met} | {total:.1f} | <= {TARGET_MS} |")
    print("\nThe rest of a change is the chart library's: its `setData`, given every point of each line anew.")


if __name__ == "__main__":
    main()
