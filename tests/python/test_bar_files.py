"""The table of good and bad bar files that qvr-replay's reader is run over too
(tests/replay/bar_files_test.cpp): read_bars gives the same bars, bit for bit, or
the same error."""

import io
import json
import tempfile
import unittest
from pathlib import Path

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.frame import bar_columns
from support import SOURCE_TREE, replay, sample_bars

FIELDS = ("bar", "date", "time", "open", "high", "low", "close", "volume1", "volume2")
CASES = json.loads((SOURCE_TREE / "tests" / "bar_files" / "cases.json").read_text())["cases"]


def expected_rows(case):
    """The case's bars as a list of rows of Python numbers."""
    return [[int(v) if i < 3 else float(v) for i, v in enumerate(row.split(","))] for row in case["bars"]]


class BarFiles(unittest.TestCase):
    def test_every_case_reads_as_tabled(self):
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "bars.csv"
            for case in CASES:
                with self.subTest(case["name"]):
                    path.write_bytes(case["bytes"].encode("latin-1"))
                    if "error" in case:
                        want = case["error"].encode("latin-1").decode("utf-8").replace("{file}", str(path))
                        with self.assertRaises(qvr.BarsError) as e:
                            qvr.read_bars(path)
                        self.assertEqual(str(e.exception), want)
                        continue
                    bars = bar_columns(qvr.read_bars(path), volume_split=case.get("split", "volume1"))
                    n = len(bars["date"])
                    bars["bar"] = bars.get("bar", np.arange(1, n + 1))
                    got = [[int(bars[f][r]) if i < 3 else float(bars[f][r]) for i, f in enumerate(FIELDS)]
                           for r in range(n)]
                    want = expected_rows(case)
                    # Bits, so that -0 differs from 0; any NaN equals any NaN.
                    bits = lambda rows: [[np.float64(v).tobytes() if isinstance(v, float) and v == v else  # noqa: E731
                                          ("nan" if isinstance(v, float) else v) for v in row] for row in rows]
                    self.assertEqual(bits(got), bits(want))

    def test_the_tool_and_run_agree_on_a_downloaded_layout(self):
        # ISO dates, no time column, a lone volume split by the close's place, columns in any case and an extra one.
        frame, _ = sample_bars(rows=300)
        days = pd.to_datetime(frame["date"].astype(str)) + pd.to_timedelta(np.arange(len(frame)), unit="D")
        text = pd.DataFrame({"Date": days.dt.strftime("%Y-%m-%d"), "Open": frame["open"], "High": frame["high"],
                             "Low": frame["low"], "Close": frame["close"], "Adj Close": frame["close"],
                             "Volume": frame["volume1"] + frame["volume2"]}).to_csv(index=False)
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "download.csv"
            path.write_text(text)
            status, out, err = replay(["--key", "VOLDELTA", "--volume-split", "close-location", str(path)])
            self.assertEqual((status, err), (0, ""))
            tool = pd.read_csv(io.StringIO(out), float_precision="round_trip")
            got = qvr.run(qvr.read_bars(path), "VOLDELTA", volume_split="close-location", warmup="keep")
        self.assertEqual(list(tool["date"]), [int(day.strftime("%Y%m%d")) for day in days])
        self.assertTrue((tool["time"] == 0).all())
        want = tool.drop(columns=["date", "time"]).to_numpy()
        self.assertEqual(want.tobytes(), got.to_numpy().tobytes())


if __name__ == "__main__":
    unittest.main()
