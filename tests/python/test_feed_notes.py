"""Rows the bar feed drops and failed box downloads are told of, in the tool's words."""

import os
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.feed_notes import DROPPED, dropped_rows
from support import caught_warnings, replay

DEAD_SERVER = {"QVR_BOX_SERVER": "127.0.0.1:1"}  # a closed loopback port: the download gets no answer


def bars_with_numbers(numbers, symbols=None):
    n = len(numbers)
    frame = pd.DataFrame({"bar": numbers, "date": 20240102 + np.arange(n), "time": 930, "open": 10.0, "high": 11.0,
                          "low": 9.0, "close": 10.5, "volume1": 100.0, "volume2": 80.0},
                         index=pd.RangeIndex(100, 100 + n))
    if symbols is not None:
        frame["symbol"] = symbols
    return frame


class DroppedRows(unittest.TestCase):
    def test_the_feed_rule(self):
        # numbers, feeding order (None: as given), instances, dropped
        cases = [
            ([1, 2, 3], None, None, [0, 0, 0]),
            ([0, 0, 1], None, None, [0, 0, 0]),
            ([-5, -4, 1], None, None, [1, 1, 0]),
            ([5, 3, 5, 4, 9, 6], None, None, [0, 1, 0, 1, 0, 1]),
            ([2, 2, 2, 1], None, None, [0, 0, 0, 1]),
            ([1, 3, 2], [0, 2, 1], None, [0, 0, 0]),  # fed 1, 2, 3: none dropped, as frame order would
            ([2, 3, 1], [1, 0, 2], None, [1, 0, 1]),  # fed 3, 2, 1
            ([5, 1, 4, 2], None, [0, 1, 0, 1], [0, 0, 1, 0]),  # each instance its own newest bar
            ([], None, None, []),
        ]
        for numbers, rows, codes, dropped in cases:
            got = dropped_rows(np.array(numbers, dtype=np.int32), None if rows is None else np.array(rows),
                               None if codes is None else np.array(codes))
            self.assertEqual(got.tolist(), [bool(d) for d in dropped], (numbers, rows, codes))

    def test_run_warns_once_and_strict_refuses(self):
        frame = bars_with_numbers([-5, -4, 1, 2, 1])
        texts, raised = caught_warnings(lambda: qvr.run(frame, "STATICPCL"), qvr.BarsWarning)
        self.assertIsNone(raised)
        self.assertEqual(texts, [f"3 rows with {DROPPED}, the first at row 100"])
        _, raised = caught_warnings(lambda: qvr.run(frame, "STATICPCL", strict=True), qvr.BarsWarning)
        self.assertIsInstance(raised, qvr.BarsError)
        self.assertEqual(str(raised), f"row 100: {DROPPED} (strict=True)")
        sound = bars_with_numbers([1, 2, 2, 3])
        self.assertEqual(caught_warnings(lambda: qvr.run(sound, "STATICPCL", strict=True), qvr.BarsWarning), ([], None))

    def test_each_group_is_its_own_feed(self):
        frame = bars_with_numbers([5, 1, 4, 2, 6], symbols=["A", "B", "A", "B", "A"])
        for call in (lambda: qvr.run(frame, "STATICPCL", by="symbol"),
                     lambda: qvr.run_all(frame, ["STATICPCL", "RATIO"], by="symbol")):
            self.assertEqual(caught_warnings(call, qvr.BarsWarning)[0], [f"1 row with {DROPPED}, the first at row 102"])

    def test_as_the_tool_says_it(self):
        frame = bars_with_numbers([-5, -4, 1])
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "bars.csv"
            frame.to_csv(path, index=False)
            _, _, err = replay(["--key", "STATICPCL", str(path)])
        python, _ = caught_warnings(lambda: qvr.run(frame, "STATICPCL"), qvr.BarsWarning)
        self.assertEqual(err.splitlines(), [f"qvr-replay: warning: 2 rows with {DROPPED}, the first at {path}:2"])
        self.assertEqual(python, [f"2 rows with {DROPPED}, the first at row 100"])


class FailedDownload(unittest.TestCase):
    def setUp(self):
        self.frame = bars_with_numbers([1, 2, 3])
        patch = mock.patch.dict(os.environ, DEAD_SERVER)
        patch.start()
        self.addCleanup(patch.stop)

    def tool_text(self):
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "bars.csv"
            self.frame.to_csv(path, index=False)
            _, _, err = replay(["--key", "SWINGRSI", "--param", "download=1", str(path)])
        line, = err.splitlines()
        prefix = "qvr-replay: warning: SWINGRSI: 1 row with "
        self.assertTrue(line.startswith(prefix), line)
        return line[len(prefix):line.rindex(", the first at ")]

    def test_run_warns_in_the_tool_s_words(self):
        text = self.tool_text()
        self.assertIn("127.0.0.1:1", text)
        self.assertIn("result -3", text)
        run = lambda **options: qvr.run(self.frame, "SWINGRSI", params={"download": 1}, **options)  # noqa: E731
        messages, raised = caught_warnings(run, qvr.DownloadWarning)
        self.assertIsNone(raised)
        self.assertEqual(messages, [f"SWINGRSI: 1 row with {text}, the first at row 100"])
        _, raised = caught_warnings(lambda: run(strict=True), qvr.DownloadWarning)
        self.assertIsInstance(raised, qvr.DownloadError)
        self.assertEqual(str(raised), f"row 100: SWINGRSI: {text} (strict=True)")
        # Each instance downloads once: one row per group, the first group's first row named.
        panel = bars_with_numbers([1, 1, 2, 2], symbols=["A", "B", "A", "B"])
        grouped = lambda **options: qvr.run(panel, "SWINGRSI", params={"download": 1}, by="symbol",  # noqa: E731
                                            **options)
        self.assertEqual(caught_warnings(grouped, qvr.DownloadWarning)[0],
                         [f"SWINGRSI: 2 rows with {text}, the first at row 100"])
        self.assertIsInstance(caught_warnings(lambda: grouped(strict=True), qvr.DownloadWarning)[1], qvr.DownloadError)
        for by in (None, "symbol"):
            every = lambda: qvr.run_all(panel.drop(columns="bar"), ["RATIO", "SWINGRSI"],  # noqa: E731
                                        params={"SWINGRSI": {"download": 1}}, by=by)
            self.assertEqual(caught_warnings(every, qvr.DownloadWarning)[0],
                             [f"SWINGRSI: {1 if by is None else 2} row{'' if by is None else 's'} with {text}, "
                              "the first at row 100"], by)
        # Without the download asked for, nothing is said.
        self.assertEqual(caught_warnings(lambda: qvr.run(self.frame, "SWINGRSI", strict=True), qvr.DownloadWarning), ([], None))

    def test_update_warns_and_returns_the_result(self):
        text = self.tool_text()
        ind = qvr.Indicator("SWINGRSI", params={"download": 1})
        results = []
        messages, _ = caught_warnings(lambda: results.extend(ind.update(b, 20240102, 930 + b, 10, 11, 9, 10.5, 1, 1)
                                                    for b in (1, 2)), qvr.DownloadWarning)
        self.assertEqual(results, [-3, 0])
        self.assertEqual(messages, [f"SWINGRSI: {text}, at bar 1"])


if __name__ == "__main__":
    unittest.main()
