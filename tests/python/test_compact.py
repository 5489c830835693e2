"""run_all's compact set: the principal outputs as run gives them, the profiles'
summary as a plain walk over their buckets finds it, and every output with
outputs="all"."""

import unittest

import numpy as np

import qvrindicators as qvr
from qvrindicators.compact import PROFILE_SUMMARY, compact_names, principal_columns
from support import TEST_PARAMS, SameBits, catalog_keys, panel, sample_bars


def plain_summary(low, high, buckets, marks):
    """PROFILE_SUMMARY of one row, walked bucket by bucket."""
    n = len(buckets)
    step = (high - low) / n
    peak = max(range(n), key=lambda j: (buckets[j], -j))
    lower = [j for j in range(peak + 1) if marks[j] == 1]
    upper = [j for j in range(peak, n) if marks[j] == 1]
    return [low + peak * step, sum(m == 2 for m in marks), low + lower[-1] * step if lower else low,
            low + upper[0] * step if upper else high]


class Compact(SameBits):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=400)
        cls.compact = qvr.run_all(cls.frame, params=TEST_PARAMS)
        cls.every = qvr.run_all(cls.frame, params=TEST_PARAMS, outputs="all")

    def test_every_key_gives_its_principal_outputs_as_run_does(self):
        self.assertEqual(list(self.compact.columns.unique("key")), catalog_keys())
        self.assertLess(self.compact.shape[1], 200)
        for info in qvr.catalog():
            with self.subTest(key=info.key):
                names = [c.name for c in principal_columns(info)]
                self.assertEqual(list(self.compact[info.key].columns), compact_names(info))
                self.assertSameBits(self.compact[info.key][names], self.every[info.key][names])
                constant = {o.name for o in info.outputs if o.constant}
                self.assertFalse(constant & set(self.compact[info.key].columns))

    def test_profiles_summarise_their_buckets(self):
        for key, count in (("MARKETMAP", 100), ("SWINGMAP", 100)):
            every, got = self.every[key], self.compact[key]
            buckets = every[[f"bucket_{j}" for j in range(count)]].to_numpy()
            marks = every[[f"mark_{j}" for j in range(count)]].to_numpy()
            rows = [r for r in range(0, len(every), 7) if buckets[r].max() > 0]
            self.assertGreater(len(rows), 20)
            self.assertTrue((got["peak_count"].to_numpy()[rows] > 0).any())
            for r in rows:
                want = plain_summary(every["window_low"].iat[r], every["window_high"].iat[r], buckets[r], marks[r])
                self.assertEqual(list(got[list(PROFILE_SUMMARY)].iloc[r]), want, f"{key} row {r}")

    def test_all_gives_every_output(self):
        for info in qvr.catalog():
            self.assertEqual(list(self.every[info.key].columns), info.names)
        with self.assertRaises(qvr.BarsError):
            qvr.run_all(self.frame, keys=["RATIO"], outputs=["ratio"])

    def test_groups_give_the_compact_set_of_each_group(self):
        frame = panel(3, 120)
        keys = ["RATIO", "MARKETMAP", "VEGA"]
        params = {key: TEST_PARAMS[key] for key in keys if key in TEST_PARAMS}
        got = qvr.run_all(frame, keys=keys, params=params, by="symbol")
        for symbol, rows in frame.groupby("symbol", sort=False):
            alone = qvr.run_all(rows.drop(columns="symbol"), keys=keys, params=params)
            self.assertSameBits(got.loc[rows.index], alone.set_axis(rows.index))


if __name__ == "__main__":
    unittest.main()
