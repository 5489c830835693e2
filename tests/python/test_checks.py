"""Suspect rows are fed as given, and named: one warning per kind, or with strict=True an error."""

import re
import tempfile
import unittest
import warnings
from pathlib import Path

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.engine import Feed, Plan
from qvrindicators.checks import KINDS, check_bars, suspect_rows
from qvrindicators.frame import bar_columns, feed_order
from qvrindicators.indicator import INT32_MAX, INT32_MIN
from support import caught_warnings, replay, sample_bars

NAN, INF = float("nan"), float("inf")


def bar_warnings(call):
    """The messages of the BarsWarnings that call() gives, and what it raises (else None)."""
    return caught_warnings(call, qvr.BarsWarning)


def spoiled(frame, changes):
    """frame with ``changes`` [(row label, column, value)] applied."""
    frame = frame.copy()
    for label, column, value in changes:
        frame.loc[label, column] = value
    return frame


class SuspectRows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=50)
        cls.frame.index = [f"r{i}" for i in range(50)]

    def run_caught(self, frame, **kwargs):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = qvr.run(frame, "RATIO", **kwargs)
        return result, [str(w.message) for w in caught if issubclass(w.category, qvr.BarsWarning)]

    def test_clean_bars_give_no_warning(self):
        self.assertEqual(self.run_caught(self.frame)[1], [])

    def test_one_warning_per_kind_with_the_first_row_and_the_count(self):
        inf, nan = float("inf"), float("nan")
        cases = [
            ([("r3", "close", nan), ("r9", "volume2", inf)],
             "2 rows with NaN or infinite prices or volumes, the first at row 'r3'"),
            ([("r5", "low", 1e9)], "1 row with a high below the low, the first at row 'r5'"),
            ([("r7", "open", 1.0), ("r8", "close", 1e6)],
             "2 rows with an open or close outside the high-low range, the first at row 'r7'"),
            ([("r2", "volume1", -1.0)], "1 row with negative volumes, the first at row 'r2'"),
        ]
        for changes, text in cases:
            with self.subTest(text=text):
                frame = spoiled(self.frame, changes)
                _, messages = self.run_caught(frame)
                self.assertIn(text, messages)
                self.assertEqual(len(messages), len(set(messages)))

    def test_the_tool_finds_the_same_kinds_counts_and_first_rows(self):
        """The rule lives in the host kit for the tool and in checks.py here: the two
        tell the same rows of the same bars, row k being line k + 2 of the file."""
        frame = spoiled(self.frame, [("r3", "close", NAN), ("r9", "volume2", INF), ("r5", "low", 1e9),
                                     ("r7", "open", 1.0), ("r8", "close", -INF), ("r2", "volume1", -1.0),
                                     ("r11", "high", NAN), ("r12", "volume1", -0.0), ("r14", "high", 1.0)])
        python = [m.replace(" the first at row ", " at ") for m in self.run_caught(frame)[1]]
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "bars.csv"
            frame.to_csv(path, index=False, na_rep="nan")
            _, _, err = replay(["--key", "RATIO", str(path)])
        prefix = "qvr-replay: warning: "
        tool = [line[len(prefix):].replace(f" the first at {path}:", " at ") for line in err.splitlines()]
        rows = {f"r{k}": str(k + 2) for k in range(len(frame))}
        python = [re.sub(r"'(r\d+)'$", lambda m: rows[m.group(1)], m) for m in python]
        self.assertEqual(len(python), 4)
        self.assertEqual(python, tool)

    def test_strict_makes_the_first_suspect_row_an_error(self):
        frame = spoiled(self.frame, [("r6", "volume1", -2.0), ("r4", "low", 1e9)])
        _, messages = self.run_caught(frame)
        self.assertEqual(len(messages), 3)  # the high below the low also leaves the open and close outside
        with self.assertRaises(qvr.BarsError) as e:
            qvr.run(frame, "RATIO", strict=True)
        self.assertEqual(str(e.exception), "row 'r4': a high below the low (strict=True)")


class CheckedAsFed(unittest.TestCase):
    """The engine checks the bars as it feeds them; it must find what the array checks find."""

    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=50)
        cls.frame.index = [f"r{i}" for i in range(50)]

    def test_the_loop_finds_the_suspect_rows_in_any_feeding_order(self):
        huge = 1.7e308  # finite, but a row of them sums to infinity
        cases = [
            ("NaN high and low, no range to be outside", [("r3", "high", NAN), ("r3", "low", NAN)], [(0, 3, 1)]),
            ("infinities of both signs", [("r6", "open", INF), ("r9", "volume1", -INF), ("r2", "close", -INF),
                                          ("r11", "volume2", INF)], [(0, 2, 4), (2, 2, 2), (3, 9, 1)]),
            ("negative zeros", [("r4", "volume1", -0.0), ("r5", "volume2", -0.0), ("r7", "open", 0.0),
                                ("r7", "high", 0.0), ("r7", "low", -0.0), ("r7", "close", -0.0)], []),
            ("finite prices whose sum overflows", [("r8", n, huge) for n in ("open", "high", "low", "close")], []),
            ("NaN volume in the last row", [("r49", "volume2", NAN)], [(0, 49, 1)]),
            ("every kind in the first row", [("r0", "low", 1e9), ("r0", "volume1", -1.0), ("r0", "close", NAN)],
             [(0, 0, 1), (1, 0, 1), (2, 0, 1), (3, 0, 1)]),
        ]
        orders = [("in order", None), ("backwards", np.arange(49, -1, -1)),
                  ("shuffled", np.random.default_rng(5).permutation(50))]
        for name, changes, kinds in cases:
            frame = spoiled(self.frame, changes)
            bars = bar_columns(frame)
            want = [(KINDS[k], first, count) for k, first, count in kinds]
            with self.subTest(name):
                self.assertEqual(suspect_rows(bars), want)
            for order, rows in orders:
                with self.subTest(name, order=order):
                    plan = Plan("RATIO")
                    feed = Feed([(plan, np.empty((plan.width, 50)))], bars, rows=rows, in_order=False).run()
                    self.assertEqual(feed.suspects(), want)
                    shuffled = frame if rows is None else frame.iloc[rows]
                    self.assertEqual(bar_warnings(lambda: qvr.run(shuffled, "RATIO", sort=True)),
                                     bar_warnings(lambda: check_bars(shuffled.index, bar_columns(shuffled))))

    def test_bar_times_go_forward_by_their_order_keys(self):
        day = 20160101
        # Local times forward, instants back: the clock is set back an hour in between.
        fall_back = pd.DatetimeIndex(["2024-11-03 01:00", "2024-11-03 01:10", "2024-11-03 01:50"]).tz_localize(
            "America/New_York", ambiguous=np.array([True, False, True]))
        cases = [
            ("a new day at an earlier time", {"date": [day, day, day + 1], "time": [2358, 2359, 0]}, None),
            ("negative times", {"date": [day] * 3, "time": [-3, -2, 5]}, None),
            ("the ends of 32 bits", {"date": [INT32_MIN, -1, INT32_MAX], "time": [INT32_MAX, INT32_MIN, INT32_MIN]},
             None),
            ("back at the second row", {"date": [day] * 3, "time": [5, 4, 6]},
             "row 'r1': bar time 20160101 4 goes back from row 'r0''s (20160101 5)"),
            ("a repeat in the last row", {"date": [day] * 3, "time": [0, 1, 1]}, "row 'r2': bar time 20160101 1 repeats"),
            ("back past the lowest time of a day", {"date": [day] * 3, "time": [0, INT32_MIN, 1]}, "goes back"),
            ("zone-aware, back in instants", {"datetime": fall_back}, "row 'r2': bar time 20241103 150 goes back"),
            ("five centuries apart", {"datetime": pd.DatetimeIndex(["1700-01-01", "2000-01-01", "2200-01-01"])}, None),
        ]
        prices = self.frame.iloc[:3].drop(columns=["date", "time"])
        for name, times, error in cases:
            frame = prices.assign(symbol="S", **times)
            feeds = [("arrays", lambda: feed_order(frame, bar_columns(frame))), ("run", lambda: qvr.run(frame, "RATIO")),
                     ("run by symbol", lambda: qvr.run(frame, "RATIO", by="symbol"))]
            for how, feed in feeds:
                with self.subTest(name, how=how):
                    _, raised = bar_warnings(feed)
                    if error is None:
                        self.assertIsNone(raised)
                    else:
                        self.assertIsInstance(raised, qvr.BarsError)
                        self.assertIn(error, str(raised))

    def test_the_bars_are_judged_before_the_key_and_its_options(self):
        back = self.frame.assign(time=self.frame["time"].where(self.frame.index != "r30", 0))
        negative = spoiled(self.frame, [("r12", "volume2", -1.0)])
        negative_warning = "1 row with negative volumes, the first at row 'r12'"
        order_error = "row 'r30': bar time 20160101 0 goes back from row 'r29''s"
        cases = [
            ("bars out of order, an unknown key", back, "NOPE", {}, [], order_error),
            ("bars out of order, a bad update count", back, "RATIO", {"updates": -1}, [], order_error),
            ("out of order after a suspect row, strict", spoiled(back, [("r3", "close", NAN)]), "RATIO",
             {"strict": True}, [], order_error),
            ("a suspect row, strict, an unknown key", negative, "NOPE", {"strict": True}, [],
             "row 'r12': negative volumes (strict=True)"),
            ("a suspect row, an unknown key", negative, "NOPE", {}, [negative_warning], "'NOPE'"),
            ("a suspect row, unknown parameters", negative, "RATIO", {"params": {99: 1}}, [negative_warning], "99"),
        ]
        for name, frame, key, options, messages, error in cases:
            with self.subTest(name):
                got, raised = bar_warnings(lambda: qvr.run(frame, key, **options))
                self.assertEqual(got, messages)
                self.assertIn(error, str(raised))


if __name__ == "__main__":
    unittest.main()
