"""The compiled batch loop against the per-call path, bit for bit, and its entry's contract."""

import threading
import tracemalloc
import unittest

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.batch import _run_arrays
from qvrindicators.frame import bar_columns
from support import BUILDS, TEST_PARAMS, sample_bars


def per_call(frame, key, params, updates, build):
    """Every bar through Indicator.update, forming bars made in Python, one value call per output."""
    ind = qvr.Indicator(key, params=params, build=build)
    calls = max(updates, 1)
    rows = []
    for n, b in enumerate(frame.itertuples(index=False), start=1):
        for call in range(1, calls + 1):
            ind.update(n, b.date, b.time, *qvr.forming_bar(b.open, b.high, b.low, b.close, b.volume1, b.volume2, call,
                                                            calls))
        rows.append(ind.row())
    return np.array(rows, dtype=np.float64).reshape(len(rows), len(ind.columns))


def assert_same_bits(test, want, have):
    test.assertEqual(want.shape, have.shape)
    bad = np.argwhere(want.view(np.uint64) != have.view(np.uint64))
    test.assertEqual(bad.size, 0, f"first difference at row, column {bad[:1].tolist()}")


class AgainstPerCall(unittest.TestCase):
    def test_every_key_in_every_build(self):
        frame, _ = sample_bars(rows=300)
        for build in BUILDS:
            for info in qvr.catalog(build):
                for updates in (0, 3):
                    with self.subTest(build=build, key=info.key, updates=updates):
                        params = TEST_PARAMS.get(info.key)
                        got = qvr.run(frame, info.key, params=params, updates=updates, build=build).to_numpy()
                        assert_same_bits(self, per_call(frame, info.key, params, updates, build), got)


class Entry(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=400)
        cls.bars = bar_columns(cls.frame)
        cls.whole = qvr.run(cls.frame, "FLOATPCL").to_numpy().T

    def test_rows_feed_those_rows_in_order_into_their_own_slots(self):
        half = np.arange(200, 400)
        want = qvr.run(self.frame.iloc[200:].reset_index(drop=True), "FLOATPCL").to_numpy().T
        columns, out = _run_arrays("FLOATPCL", self.bars, rows=half)
        self.assertEqual([c.name for c in columns], qvr.catalog().key("FLOATPCL").names)
        assert_same_bits(self, want, out[:, 200:])
        self.assertTrue(np.isnan(out[:, :200]).all())

    def test_groups_on_threads_into_one_output_array(self):
        # Four instances at once, each given every fourth row, written into column slices of one array.
        groups = [np.arange(g, 400, 4) for g in range(4)]
        out = np.full((len(qvr.catalog().key("FLOATPCL").columns), 400), np.nan)
        threads = [threading.Thread(target=_run_arrays, args=("FLOATPCL", self.bars), kwargs={"rows": g, "out": out})
                   for g in groups]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for g in groups:
            want = qvr.run(self.frame.iloc[g].reset_index(drop=True), "FLOATPCL").to_numpy().T
            assert_same_bits(self, want, out[:, g])

    def test_out_may_be_a_slice_of_a_larger_array(self):
        big = np.zeros((12, 500))
        _, out = _run_arrays("FLOATPCL", self.bars, out=big[1:11, 50:450])
        self.assertIs(out.base, big)
        assert_same_bits(self, self.whole, big[1:11, 50:450])
        self.assertFalse(big[0].any() or big[11].any() or big[:, :50].any() or big[:, 450:].any())

    def test_refused_arguments(self):
        k = len(qvr.catalog().key("FLOATPCL").columns)
        short = dict(self.bars, close=self.bars["close"][:-1])
        cases = [
            ({"bars": short}, "one length"),
            ({"rows": [0, 400]}, "rows must be row numbers from 0 to 399"),
            ({"rows": [-1]}, "rows must be row numbers"),
            ({"out": np.empty((k, 399))}, f"shape ({k}, 400)"),
            ({"out": np.empty((k, 400), dtype=np.float32)}, "float64"),
            ({"out": np.empty((400, k)).T}, "contiguous rows"),
            ({"updates": -1}, "updates takes a count"),
        ]
        for kwargs, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                _run_arrays("FLOATPCL", kwargs.pop("bars", self.bars), **kwargs)
            self.assertIn(text, str(e.exception))


class Memory(unittest.TestCase):
    def test_a_million_bars_hold_the_output_array_and_a_constant(self):
        n = 10**6
        walk = 100 + np.cumsum(np.random.default_rng(1).normal(0, 0.3, n))
        step = np.arange(n)
        frame = pd.DataFrame({"date": 20200101 + step // 390, "time": step % 390, "open": walk, "high": walk + 0.1,
                              "low": walk - 0.1, "close": walk, "volume1": 1.0, "volume2": 2.0})
        tracemalloc.start()
        try:
            result = qvr.run(frame, "FLOATPCL")
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        output = result.to_numpy().nbytes
        self.assertEqual(output, n * 10 * 8)
        # About 8 MB of converted dates and times; Python floats per cell would be gigabytes.
        self.assertLess(peak, output + 48 * 2**20)


if __name__ == "__main__":
    unittest.main()
