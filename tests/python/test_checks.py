"""Suspect rows are fed as given, and named: one warning per kind, or with strict=True an error."""

import unittest
import warnings

import qvrindicators as qvr
from support import sample_bars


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

    def test_strict_makes_the_first_suspect_row_an_error(self):
        frame = spoiled(self.frame, [("r6", "volume1", -2.0), ("r4", "low", 1e9)])
        _, messages = self.run_caught(frame)
        self.assertEqual(len(messages), 3)  # the high below the low also leaves the open and close outside
        with self.assertRaises(qvr.BarsError) as e:
            qvr.run(frame, "RATIO", strict=True)
        self.assertEqual(str(e.exception), "row 'r4': a high below the low (strict=True)")


if __name__ == "__main__":
    unittest.main()
