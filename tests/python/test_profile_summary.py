"""The engine's summary of a profile against the same summary in numpy over the
profile's buckets and marks as the engine reads them out, bit for bit: real
runs of both profile keys, warm-up kept and masked, forming bars, several
bucket counts, and the cases the summary has to tell apart."""

import unittest

import numpy as np

from qvrindicators import catalog
from qvrindicators.compact import PROFILE_SUMMARY, compact_feed, principal_columns
from qvrindicators.engine import Feed, Plan
from qvrindicators.frame import bar_columns
from support import TEST_PARAMS, market


def numpy_summary(low, high, buckets, marks):
    """The summary rows (PROFILE_SUMMARY order) of the profiles whose buckets
    and marks are the rows of ``buckets`` and ``marks`` (shape (bucket_count,
    rows)), as numpy computes it: the fullest bucket is np.argmax's."""
    n = len(buckets)
    j = np.arange(n)[:, None]
    step = (high - low) / n
    peak = np.argmax(buckets, axis=0)
    bounds = marks == 1
    below = np.where(bounds & (j <= peak), j, -1).max(axis=0)
    above = np.where(bounds & (j >= peak), j, n).min(axis=0)
    out = np.stack([low + peak * step, np.count_nonzero(marks == 2, axis=0),
                    np.where(below >= 0, low + below * step, low), np.where(above < n, low + above * step, high)])
    out[:, np.isnan(buckets).all(axis=0)] = np.nan
    return out


def cases_met(buckets, marks):
    """How many rows show each case the summary tells apart."""
    n = len(buckets)
    j = np.arange(n)[:, None]
    counted = ~np.isnan(buckets).all(axis=0)
    peak = np.argmax(buckets, axis=0)
    bounds = marks == 1
    return {
        "masked": int((~counted).sum()),
        "ties of the largest": int((counted & ((buckets == buckets.max(axis=0)).sum(axis=0) > 1)).sum()),
        "no zone below": int((counted & ~(bounds & (j <= peak)).any(axis=0)).sum()),
        "no zone above": int((counted & ~(bounds & (j >= peak)).any(axis=0)).sum()),
        "zone at an end": int((counted & (bounds[0] | bounds[-1])).sum()),
        "zone at the peak": int((counted & bounds[peak, np.arange(buckets.shape[1])]).sum()),
        "peaks marked": int((counted & (marks == 2).any(axis=0)).sum()),
    }


class AgainstNumpy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame = market([700, 500, 300], categorical=True)
        cls.bars = bar_columns(cls.frame.drop(columns="symbol"), stamps=True)
        cls.codes = cls.frame["symbol"].cat.codes.to_numpy()
        cls.names = list(cls.frame["symbol"].cat.categories)

    def feed(self, key, params, warmup, updates):
        """The lane with the engine's summary and a lane of every output of the same instance's key."""
        info = catalog()[key]
        principal, profile = compact_feed(info, params)
        compact = Plan(key, params=params, outputs=principal, updates=updates, warmup=warmup, profile=profile)
        every = Plan(key, params=params, updates=updates, warmup=warmup)
        n = len(self.frame)
        lanes = [(compact, np.empty((compact.width, n))), (every, np.empty((every.width, n)))]
        Feed(lanes, self.bars, names=self.names, codes=self.codes, workers=2).run()
        return info, profile, lanes[0][1], lanes[1][1]

    def test_the_engines_summary_is_numpys(self):
        met = {}
        for key, base in (("MARKETMAP", TEST_PARAMS["MARKETMAP"]), ("MARKETMAP", {}),
                          ("SWINGMAP", TEST_PARAMS["SWINGMAP"])):
            for buckets in (None, 1, 7, 199):
                for warmup, updates in (("nan", 0), ("keep", 0), ("nan", 3)):
                    params = dict(base) if buckets is None else {**base, "bucket_count": buckets}
                    with self.subTest(key=key, params=params, warmup=warmup, updates=updates):
                        info, profile, got, every = self.feed(key, params, warmup, updates)
                        n, p = profile.bucket_count, len(principal_columns(info))
                        row = {c.index: i for i, c in enumerate(info.columns)}
                        hist = every[[row[profile.first_bucket + j] for j in range(n)]]
                        marks = every[[row[profile.first_mark + j] for j in range(n)]]
                        want = numpy_summary(every[row[profile.window_low]], every[row[profile.window_high]], hist,
                                             marks)
                        self.assertEqual(got.shape[0], p + len(PROFILE_SUMMARY))
                        self.assertTrue(np.array_equal(got[:p].view(np.uint64),
                                                       every[[row[c.index] for c in principal_columns(info)]]
                                                       .view(np.uint64)))
                        bad = np.argwhere(got[p:].view(np.uint64) != want.view(np.uint64))
                        self.assertEqual(bad.size, 0, f"first difference at summary row, bar {bad[:1].tolist()}")
                        for case, rows in cases_met(hist, marks).items():
                            met[case] = met.get(case, 0) + rows
        # The runs above hold every case, so that each one is compared somewhere.
        self.assertEqual([case for case, rows in met.items() if rows == 0], [])

    def test_refused_profiles(self):
        info = catalog()["MARKETMAP"]
        principal, profile = compact_feed(info, {})
        for wrong in ({"bucket_count": 0}, {"first_bucket": 2**31 - 1}, {"first_mark": 2**31 - 50}):
            plan = Plan("MARKETMAP", outputs=principal, profile=profile._replace(**wrong))
            with self.subTest(wrong=wrong), self.assertRaises(Exception) as e:
                Feed([(plan, np.empty((plan.width, len(self.frame))))], self.bars).run()
            self.assertIn("refused the job (4)", str(e.exception))


if __name__ == "__main__":
    unittest.main()
