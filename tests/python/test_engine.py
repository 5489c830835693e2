"""The engine against the per-call path, bit for bit: parameter grids, timestamps,
warm-up, its entry's contract, and the memory a long session holds."""

import ctypes
import json
import subprocess
import tracemalloc
import unittest
import warnings

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators import engine
from qvrindicators.engine import Feed, Plan, engine_library
from qvrindicators.locate import build_tree
from qvrindicators.checks import check_bars
from qvrindicators.frame import bar_columns
from qvrindicators.labels import row_label
from support import BUILDS, TEST_PARAMS, SameBits, market, per_group, sample_bars, unless_sanitized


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


# The keys whose outputs follow the bars' dates.
DATED_KEYS = ("STATICPCL", "VIXDIFF")


def walk(n):
    """n bars of a random walk, a minute apart."""
    close = 100 + np.cumsum(np.random.default_rng(1).normal(0, 0.3, n))
    step = np.arange(n)
    return pd.DataFrame({"date": 20200101 + step // 1440, "time": step % 1440 // 60 * 100 + step % 60,
                         "open": close, "high": close + 0.1, "low": close - 0.1, "close": close, "volume1": 1.0,
                         "volume2": 2.0})


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


class Layout(unittest.TestCase):
    def test_the_ctypes_structs_are_laid_out_as_the_c_ones(self):
        """Size and field offsets of each job struct, against what the C compiler
        makes of include/qvr/engine.h (tests/python/engine_layout.cpp)."""
        done = subprocess.run([str(build_tree() / "qvr_engine_layout")], capture_output=True, text=True, check=True)
        c = json.loads(done.stdout)
        for name, struct in (("bars", engine._Bars), ("profile", engine._Profile), ("lane", engine._Lane),
                             ("job", engine._Job)):
            with self.subTest(struct=name):
                self.assertEqual(ctypes.sizeof(struct), c[name]["size"])
                self.assertEqual([getattr(struct, f[0]).offset for f in struct._fields_], c[name]["offsets"])


class AgainstPerCall(unittest.TestCase):
    def test_every_key_in_every_build(self):
        frame, _ = sample_bars(rows=300)
        for build in BUILDS:
            self.assertEqual(engine_library(build).QVR_EngineBuild().decode(), build)
            for info in qvr.catalog(build):
                for updates in (0, 3):
                    with self.subTest(build=build, key=info.key, updates=updates):
                        params = TEST_PARAMS.get(info.key)
                        got = qvr.run(frame, info.key, params=params, updates=updates, build=build, warmup="keep")
                        assert_same_bits(self, per_call(frame, info.key, params, updates, build), got.to_numpy())

    def test_warmup_nan_only_blanks_cells(self):
        frame, _ = sample_bars(rows=300)
        for info in qvr.catalog():
            with self.subTest(key=info.key):
                params = TEST_PARAMS.get(info.key)
                keep = qvr.run(frame, info.key, params=params, warmup="keep").to_numpy()
                blanked = qvr.run(frame, info.key, params=params).to_numpy()
                shown = ~np.isnan(blanked)
                assert_same_bits(self, keep[shown], blanked[shown])
        with self.assertRaises(qvr.BarsError) as e:
            qvr.run(frame, "RATIO", warmup="zero")
        self.assertIn("warmup takes one of keep, nan", str(e.exception))


class Checks(unittest.TestCase):
    def test_blocks_of_rows_checked_at_once_find_what_each_row_finds(self):
        # The engine checks a lone frame's rows in blocks of 256 before feeding them: faults at and beside the
        # blocks' ends, in integer columns and in stamps.
        frame = walk(1000)
        for at in (1, 255, 256, 257, 511, 999):
            for layout in ("columns", "stamps"):
                data = frame.copy()
                data.loc[at, "time"] = data.loc[at - 1, "time"]
                if layout == "stamps":
                    data = data.set_index(pd.to_datetime(data["date"].astype(str) + data["time"].astype(str)
                                                         .str.zfill(4), format="%Y%m%d%H%M")).drop(columns=["date",
                                                                                                          "time"])
                with self.subTest(at=at, layout=layout), self.assertRaises(qvr.BarsError) as e:
                    qvr.run(data, "RATIO")
                self.assertIn(f"row {row_label(data.index[at])}: bar time", str(e.exception))
                self.assertIn("repeats", str(e.exception))
            spoiled = frame.copy()
            spoiled.loc[at, "low"] = spoiled.loc[at, "high"] + 1
            spoiled.loc[999 - at, "volume2"] = -1.0
            with self.subTest(at=at, suspect=True):
                with warnings.catch_warnings(record=True) as fed:
                    warnings.simplefilter("always")
                    qvr.run(spoiled, "RATIO")
                with warnings.catch_warnings(record=True) as checked:
                    warnings.simplefilter("always")
                    check_bars(spoiled.index, bar_columns(spoiled))
                self.assertEqual([str(w.message) for w in fed], [str(w.message) for w in checked])
                self.assertEqual(len(checked), 3)


class Grids(SameBits):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=400)

    def test_each_set_is_a_run_of_its_own(self):
        grid = {"lookback_length": [5, 10, 20], "signal_length": range(3, 6, 2)}
        cases = [("one frame", self.frame, {}), ("one frame, 4 workers", self.frame, {"workers": 4}),
                 ("forming bars", self.frame, {"updates": 2}),
                 ("by symbol", market([120, 70, 9, 1]), {"by": "symbol", "workers": 3})]
        for name, frame, options in cases:
            with self.subTest(name):
                got = qvr.run(frame, "RATIO", params={**grid, "lookback_length": np.array(grid["lookback_length"])},
                              **options)
                self.assertEqual(got.columns.names, ["lookback_length", "signal_length", "output"])
                self.assertEqual(len(got.columns), 6 * 2)
                self.assertTrue(got.index.equals(frame.index))
                for lookback in grid["lookback_length"]:
                    for signal in grid["signal_length"]:
                        one = {"lookback_length": lookback, "signal_length": signal}
                        alone = (per_group(frame, "RATIO", params=one, updates=options.get("updates", 0))
                                 if "by" in options else qvr.run(frame, "RATIO", params=one, **options))
                        self.assertSameBits(got[lookback][signal], alone)

    def test_a_fixed_value_beside_a_sweep_and_refusals(self):
        got = qvr.run(self.frame, "RATIO", params={"signal_length": 4, "lookback_length": [7, 9]}, outputs=["ratio"])
        self.assertEqual(list(got.columns), [(7, "ratio"), (9, "ratio")])
        self.assertSameBits(got[9], qvr.run(self.frame, "RATIO", params={"signal_length": 4, "lookback_length": 9},
                                            outputs=["ratio"]))
        for params, error, text in [({"lookback_length": []}, qvr.ParameterError, "an empty sweep"),
                                    ({"lookback_length": [5, "x"]}, qvr.ParameterError, "parameter 'lookback_length'"),
                                    ({"nope": [1, 2]}, qvr.UnknownParameterError, "no parameter 'nope'")]:
            with self.subTest(params=params), self.assertRaises(error) as e:
                qvr.run(self.frame, "RATIO", params=params)
            self.assertIn(text, str(e.exception))
        with self.assertRaises(qvr.BarsError):
            qvr.run_all(self.frame, keys=["RATIO"], params={"RATIO": {"lookback_length": [5, 6]}})


class Timestamps(SameBits):
    def test_dates_and_times_are_the_wall_clocks(self):
        # Minutes around leap days, centuries, the epoch and the ends of pandas' range, and a zone's clock changes.
        stamps = pd.DatetimeIndex(np.concatenate([
            pd.date_range("1677-09-22", periods=3000, freq="37min").asi8,
            pd.date_range("1899-12-31 23:00", periods=200, freq="1min").asi8,
            pd.date_range("1969-12-31 23:58:59.999999999", periods=400, freq="7s").asi8,
            pd.date_range("2000-02-27", periods=5000, freq="61min").asi8,
            pd.date_range("2100-02-28", periods=3000, freq="13min").asi8,
            pd.date_range("2262-04-10", periods=800, freq="3min").asi8]))
        n = len(stamps)
        walk = 100 + np.cumsum(np.random.default_rng(3).normal(0, 0.2, n))
        prices = {"open": walk, "high": walk + 0.5, "low": walk - 0.5, "close": walk, "volume1": 1.0, "volume2": 2.0}
        for zone in (None, "America/New_York", "Asia/Kathmandu"):
            with self.subTest(zone=zone):
                index = stamps if zone is None else stamps[600:-900].tz_localize("UTC").tz_convert(zone)
                frame = pd.DataFrame({k: (v[:len(index)] if isinstance(v, np.ndarray) else v)
                                      for k, v in prices.items()}, index=index)
                local = index.tz_localize(None) if zone else index
                fields = frame.reset_index(drop=True).assign(
                    date=(local.year * 10000 + local.month * 100 + local.day).to_numpy(np.int32),
                    time=(local.hour * 100 + local.minute).to_numpy(np.int32))
                # Keys that read each bar's date (no key reads the time: tests/engine holds the engine's times
                # to the calendar's).
                for key in DATED_KEYS:
                    self.assertSameBits(qvr.run(frame, key, params=TEST_PARAMS.get(key), warmup="keep")
                                        .reset_index(drop=True),
                                        qvr.run(fields, key, params=TEST_PARAMS.get(key), warmup="keep", sort=True))

    def test_repeated_aware_stamps_across_a_clock_change(self):
        # Every bar time once for each of three symbols, through the nights the clocks go forward and back. Where
        # they go back, the wall clock repeats an hour: the frame of integer columns is then sorted by it, which
        # changes the order of bars within that day only, and STATICPCL's levels follow the days alone.
        for start, keys in (("2024-03-10 00:30", DATED_KEYS), ("2024-11-03 00:30", ("STATICPCL",))):
            stamps = pd.date_range(start, periods=200, freq="1min", tz="America/New_York").repeat(3)
            bars = walk(len(stamps)).assign(symbol=np.tile(["A", "B", "C"], 200))
            local = stamps.tz_localize(None)
            fields = bars.assign(date=(local.year * 10000 + local.month * 100 + local.day).to_numpy(np.int32),
                                 time=(local.hour * 100 + local.minute).to_numpy(np.int32))
            stamped = bars.drop(columns=["date", "time"]).assign(datetime=stamps)
            for key in keys:
                with self.subTest(start=start, key=key):
                    options = dict(by="symbol", params=TEST_PARAMS.get(key), warmup="keep")
                    self.assertSameBits(qvr.run(stamped, key, **options), qvr.run(fields, key, sort=True, **options))

    def test_stamps_in_a_column_and_grouped(self):
        frame = market([200, 130, 40], categorical=True)
        stamped = frame.drop(columns=["date", "time"]).assign(
            datetime=pd.to_datetime(frame["date"].astype(str) + frame["time"].astype(str).str.zfill(4),
                                    format="%Y%m%d%H%M").dt.tz_localize("Europe/Berlin"))
        for workers in (1, 3):
            with self.subTest(workers=workers):
                for key in DATED_KEYS:
                    options = dict(by="symbol", params=TEST_PARAMS.get(key), workers=workers)
                    self.assertSameBits(qvr.run(stamped, key, **options), qvr.run(frame, key, **options))


class Entry(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=400)
        cls.bars = bar_columns(cls.frame, stamps=True)
        cls.plan = Plan("FLOATPCL")
        cls.whole = qvr.run(cls.frame, "FLOATPCL").to_numpy().T

    def test_rows_feed_those_rows_in_order_into_their_own_slots(self):
        want = qvr.run(self.frame.iloc[200:].reset_index(drop=True), "FLOATPCL").to_numpy().T
        out = np.full((self.plan.width, 400), np.nan)
        Feed([(self.plan, out)], self.bars, rows=np.arange(200, 400)).run()
        assert_same_bits(self, want, out[:, 200:])
        self.assertTrue(np.isnan(out[:, :200]).all())

    def test_out_may_be_a_slice_of_a_larger_array(self):
        big = np.zeros((12, 500))
        Feed([(self.plan, big[1:11, 50:450])], self.bars).run()
        assert_same_bits(self, self.whole, big[1:11, 50:450])
        self.assertFalse(big[0].any() or big[11].any() or big[:, :50].any() or big[:, 450:].any())

    def test_refused_arguments(self):
        k = self.plan.width
        short = dict(self.bars, close=self.bars["close"][:-1])
        cases = [
            ({"bars": short}, "one length"),
            ({"bars": dict(self.bars, date=None)}, "need dates and times"),
            ({"out": np.empty((k, 399))}, f"shape ({k}, 400)"),
            ({"out": np.empty((k, 400), dtype=np.float32)}, "float64"),
            ({"out": np.empty((400, k)).T}, "contiguous rows"),
        ]
        for kwargs, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                Feed([(self.plan, kwargs.pop("out", np.empty((k, 400))))], kwargs.pop("bars", self.bars)).run()
            self.assertIn(text, str(e.exception))
        feed = Feed([(self.plan, np.empty((k, 400)))], self.bars)
        feed._job.abi = 99
        with self.assertRaises(qvr.BarsError) as e:
            feed.run()
        self.assertIn("refused the job (4)", str(e.exception))
        feed = Feed([(self.plan, np.empty((k, 400)))], self.bars)
        feed._lanes[0].key = b"NOPE"
        with self.assertRaises(qvr.UnknownKeyError) as e:
            feed.run()
        self.assertIn("the full engine does not serve every key of 'NOPE'", str(e.exception))
        with self.assertRaises(qvr.BarsError) as e:
            qvr.run(self.frame, "FLOATPCL", updates=-1)
        self.assertIn("updates takes a count", str(e.exception))


class Memory(unittest.TestCase):
    def test_a_million_bars_hold_the_output_array_and_a_constant(self):
        n = 10**6
        frame = walk(n)
        tracemalloc.start()
        try:
            result = qvr.run(frame, "FLOATPCL")
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        output = result.to_numpy().nbytes
        self.assertEqual(output, n * 10 * 8)
        # The instants and the converted dates and times; Python floats per cell would be gigabytes.
        self.assertLess(peak, output + 48 * 2**20)

    @unless_sanitized
    def test_grouped_calls_give_their_instances_back(self):
        # 2,000 instances of about 30 kB a call: held for good, 200 calls would keep gigabytes.
        frame = walk(2000 * 25).assign(symbol=np.tile([f"S{i}" for i in range(2000)], 25))
        held = []
        for call in range(200):
            qvr.run(frame, "RATIO", by="symbol", workers=4)
            if call in (9, 199):
                held.append(resident_bytes())
        self.assertLessEqual(held[1] - held[0], 50 * 2**20, f"{held[0] / 2**20:.0f} MB after the tenth call, "
                             f"{held[1] / 2**20:.0f} MB after the last")


if __name__ == "__main__":
    unittest.main()
