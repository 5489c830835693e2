"""qvrindicators.dask on a cluster of worker processes started here on 127.0.0.1,
against the plain loop over the groups, bit for bit."""

import subprocess
import sys
import unittest

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
from dask.core import get_dependencies
from dask.layers import ShuffleLayer, SimpleShuffleLayer
from distributed import Client, LocalCluster

import qvrindicators as qvr
import qvrindicators.dask as qd
from qvrindicators.engine import engine_library_path
from support import SameBits, by_symbol, market, per_group, unless_sanitized


def partitions(*parts):
    """A dask frame of these pandas frames, one partition each, divisions unknown."""
    return dd.from_delayed([dask.delayed(part) for part in parts], meta=parts[0].iloc[:0])


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


def never_computed():
    raise AssertionError("a partition was computed")


def moved_rows(result, ddf):
    """True when some output partition depends on an input partition other than its own."""
    graph = dict(result.__dask_graph__())
    inputs = {key: i for i, key in enumerate(ddf.__dask_keys__())}
    for i, key in enumerate(result.__dask_keys__()):
        seen, todo, reached = set(), [key], set()
        while todo:
            k = todo.pop()
            if k in inputs:
                reached.add(inputs[k])
            elif k not in seen:
                seen.add(k)
                todo.extend(get_dependencies(graph, k))
        if reached != {i}:
            return True
    return False


class OnACluster(SameBits):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_against_the_loop(self):
        frame = market([260, 130, 71, 1, 1, 37])
        contiguous = by_symbol(frame)
        indexed = by_symbol(frame.set_index("symbol"))
        per_symbol = [part for _, part in frame.groupby("symbol", sort=False)]
        categorical = market([90, 60, 3], categorical=True)
        per_category = [part for _, part in categorical.groupby("symbol", sort=False)]  # each with every category
        # (name, pandas frame, its dask form, keys, options, whether rows may move between partitions)
        cases = [
            ("interleaved, every symbol split", frame, dd.from_pandas(frame, npartitions=4), ("RATIO", "FLOATPCL"),
             {}, True),
            ("contiguous, split at partition ends", contiguous, dd.from_pandas(contiguous, npartitions=5, sort=False),
             ("FLOATPCL",), {}, True),
            ("categorical symbols", categorical, dd.from_pandas(categorical, npartitions=3), ("RATIO",), {}, True),
            ("an empty partition", frame, partitions(frame.iloc[:100], frame.iloc[:0], frame.iloc[100:]),
             ("RATIO",), {"updates": 2}, True),
            ("symbol index, known divisions", indexed, dd.from_pandas(indexed, npartitions=3), ("RATIO", "FLOATPCL"),
             {}, False),
            ("one symbol a partition", pd.concat(per_symbol), partitions(*per_symbol), ("RATIO",),
             {"outputs": ["signal"]}, False),
            ("one categorical symbol a partition", pd.concat(per_category), partitions(*per_category), ("FLOATPCL",),
             {}, False),
        ]
        for name, expected_frame, ddf, keys, options, may_move in cases:
            for key in keys:
                with self.subTest(name, key=key):
                    result = qd.run(ddf, key, **options)
                    layers = result.__dask_graph__().layers
                    self.assertFalse(any(isinstance(layer, (ShuffleLayer, SimpleShuffleLayer)) or "shuffle" in n
                                         for n, layer in layers.items()), list(layers))
                    self.assertEqual(moved_rows(result, ddf), may_move)
                    self.assertEqual(result.divisions, ddf.divisions)
                    self.assertSameBits(result.compute(), per_group(expected_frame, key, **options))
        # The bars were fed in the worker processes, each of which loaded the engine itself.
        loaded = self.client.run(lambda: sorted(map(str, qvr.engine._loaded)))
        self.assertEqual(len(loaded), 2)
        self.assertIn(str(engine_library_path("full")), [path for paths in loaded.values() for path in paths])

    def test_a_grid_gives_every_sets_columns(self):
        frame = market([120, 60, 33])
        grid = {"lookback_length": [5, 12], "signal_length": [3, 4]}
        for npartitions in (1, 3):
            with self.subTest(npartitions=npartitions):
                result = qd.run(dd.from_pandas(frame, npartitions=npartitions), "RATIO", params=grid)
                self.assertSameBits(result.compute(), qvr.run(frame, "RATIO", by="symbol", params=grid))

    @unless_sanitized
    def test_a_worker_gives_its_instances_back(self):
        # 2,000 instances of about 30 kB a computation: held for good, 50 computations would keep 3 GB.
        n = 2000 * 25
        close = 100 + np.cumsum(np.random.default_rng(2).normal(0, 0.3, n))
        step = np.arange(n)
        frame = pd.DataFrame({"symbol": np.tile([f"S{i}" for i in range(2000)], 25), "date": 20200101 + step // 1440,
                              "time": step % 1440 // 60 * 100 + step % 60, "open": close, "high": close + 0.1,
                              "low": close - 0.1, "close": close, "volume1": 1.0, "volume2": 2.0})
        ddf = self.client.persist(dd.from_pandas(frame, npartitions=1))
        worker = list(self.client.scheduler_info()["workers"])[0]
        held = []
        for computation in range(50):
            self.client.compute(qd.run(ddf, "RATIO"), workers=[worker]).result()
            if computation in (9, 49):
                held.append(self.client.run(resident_bytes, workers=[worker])[worker])
        self.assertLessEqual(held[1] - held[0], 50 * 2**20, f"{held[0] / 2**20:.0f} MB after the tenth "
                             f"computation, {held[1] / 2**20:.0f} MB after the last")

    def test_bad_input_fails_before_any_work(self):
        never = dd.from_delayed([dask.delayed(never_computed)()], meta=market([1]).iloc[:0])
        cases = [
            ("missing by column", {"by": "ticker"}, qvr.BarsError, "no column or index level 'ticker'"),
            ("unknown key", {"key": "NOPE"}, qvr.UnknownKeyError, "unknown key 'NOPE'"),
            ("unknown output", {"outputs": ["nope"]}, qvr.UnknownParameterError, "no output 'nope'"),
        ]
        for name, options, error, text in cases:
            with self.subTest(name), self.assertRaises(error) as e:
                qd.run(never, options.pop("key", "RATIO"), **options)
            self.assertIn(text, str(e.exception))
        with self.assertRaises(qvr.BarsError):
            qd.run(market([3]), "RATIO")


class Imports(unittest.TestCase):
    def test_the_package_does_without_dask(self):
        code = "import sys, qvrindicators; qvrindicators.run; sys.exit('dask' in sys.modules)"
        self.assertEqual(subprocess.run([sys.executable, "-c", code]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
