"""run() over frames: the columns it needs, the cells it refuses, the forming bars."""

import unittest

import numpy as np
import pandas as pd

import qvrindicators as qvr


def bars(**columns):
    base = {"date": [20240102, 20240102, 20240103], "time": [930, 931, 930], "open": [10.0, 11.0, 12.0],
            "high": [12.0, 12.5, 13.0], "low": [9.0, 10.5, 11.0], "close": [11.0, 12.0, 12.5],
            "volume1": [5.0, 6.0, 7.0], "volume2": [1.0, 2.0, 3.0]}
    base.update(columns)
    return pd.DataFrame({k: v for k, v in base.items() if v is not None})


class Columns(unittest.TestCase):
    def test_result_is_indexed_like_the_input(self):
        frame = bars().set_index(pd.Index(["a", "b", "c"]))
        got = qvr.run(frame, "STATICPCL")
        self.assertEqual(list(got.index), ["a", "b", "c"])
        self.assertEqual(list(got.columns), qvr.catalog().key("STATICPCL").names)

    def test_lone_volume_counts_as_volume1(self):
        split = qvr.run(bars(volume2=[0.0, 0.0, 0.0]), "STATICPCL")
        lone = qvr.run(bars(volume1=None, volume2=None, volume=[5.0, 6.0, 7.0]), "STATICPCL")
        pd.testing.assert_frame_equal(split, lone)

    def test_bar_column_is_used(self):
        # Bar numbers 1, 1, 2: the second row updates bar 1 instead of adding a bar.
        numbered = qvr.run(bars(bar=[1, 1, 2]), "STATICPCL")
        rows = qvr.run(bars(), "STATICPCL")
        self.assertFalse(numbered.equals(rows))

    def test_extra_columns_are_left_alone(self):
        pd.testing.assert_frame_equal(qvr.run(bars(symbol=["X", "X", "X"]), "STATICPCL"), qvr.run(bars(), "STATICPCL"))

    def test_missing_columns(self):
        cases = [(bars(close=None), "missing column 'close'"), (bars(volume2=None), "missing column 'volume2'"),
                 (bars(volume1=None, volume2=None), "missing column 'volume1'")]
        for frame, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                qvr.run(frame, "STATICPCL")
            self.assertIn(text, str(e.exception))

    def test_cells_that_are_not_numbers(self):
        cases = [
            (bars(close=[11.0, "abc", 12.5]), "column 'close', row 1: 'abc' is not a number"),
            (bars(open=["10", " 11 ", None]), "column 'open', row 2: None is not a number"),
            (bars(date=[20240102, 20240102.5, 20240103]), "column 'date', row 1: 20240102.5 is not a 32-bit integer"),
            (bars(time=[1, 2, 2**31]), "column 'time', row 2: 2147483648 is not a 32-bit integer"),
            (bars(high=[True, False, True]), "column 'high' holds bool, not numbers"),
        ]
        for frame, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                qvr.run(frame, "STATICPCL")
            self.assertEqual(str(e.exception), text)

    def test_numbers_as_text_are_read(self):
        as_text = bars(open=["10", " 11 ", "12"], close=["11", "12", "12.5"])
        pd.testing.assert_frame_equal(qvr.run(as_text, "STATICPCL"), qvr.run(bars(), "STATICPCL"))

    def test_bad_updates_and_frames(self):
        for updates in (-1, 10001, 1.5, True):
            with self.subTest(updates=updates), self.assertRaises(qvr.BarsError):
                qvr.run(bars(), "STATICPCL", updates=updates)
        with self.assertRaises(qvr.BarsError):
            qvr.run([[1, 2, 3]], "STATICPCL")


class FormingBar(unittest.TestCase):
    def test_calls_widen_toward_the_bar(self):
        o, h, l, c = 0.1, 0.75, 0.05, 0.7
        self.assertEqual(qvr.forming_bar(o, h, l, c, 300, 90, 7, 7), (o, h, l, c, 300, 90))
        self.assertEqual(qvr.forming_bar(10, 15, 9, 14, 300, 90, 1, 4), (10, 11.0, 10, 11.0, 75.0, 22.5))
        self.assertEqual(qvr.forming_bar(20, 21, 15, 16, 4, 2, 1, 2), (20, 20, 18.0, 18.0, 2.0, 1.0))
        highs = [qvr.forming_bar(50, 58, 41, 57, 1, 1, i, 9)[1] for i in range(1, 10)]
        self.assertEqual(highs, sorted(highs))

    def test_updates_one_is_plain(self):
        frame = bars()
        pd.testing.assert_frame_equal(qvr.run(frame, "STATICPCL", updates=1), qvr.run(frame, "STATICPCL"))
        self.assertFalse(np.array_equal(qvr.run(frame, "STATICPCL", updates=4).to_numpy(),
                                        qvr.run(frame, "STATICPCL").to_numpy()))


if __name__ == "__main__":
    unittest.main()
