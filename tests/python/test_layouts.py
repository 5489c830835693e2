"""Frames in the layouts people have give the bits of the plain layout; the ones that cannot be fed say why."""

import importlib.machinery
import importlib.util
import io
import unittest

import numpy as np
import pandas as pd

import qvrindicators as qvr
from support import SOURCE_TREE, sample_bars

# Keys that read the dates (day ranges), the times and both volumes.
KEYS = ["STATICPCL", "WALLIND", "VOLDELTA", "FLOATPCL"]


def stamps(frame):
    """The frame's date and time integers as timestamps."""
    day = pd.to_datetime(frame["date"].astype(str), format="%Y%m%d")
    return pd.DatetimeIndex(day + pd.to_timedelta(frame["time"] // 100 * 60 + frame["time"] % 100, unit="min"))


def assert_same(test, want, have):
    test.assertEqual(list(want.columns), list(have.columns))
    bad = np.argwhere(want.to_numpy().view(np.uint64) != have.to_numpy().view(np.uint64))
    test.assertEqual(bad.size, 0, f"first difference at row, column {bad[:1].tolist()}")


class Accepted(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=600)
        cls.plain = qvr.run_all(cls.frame, keys=KEYS)
        cls.when = stamps(cls.frame)

    def layouts(self):
        f, when = self.frame, self.when
        bare = f.drop(columns=["date", "time"])
        # Columns the bars do not use may share a name in two cases.
        cased = f.rename(columns={"open": "Open", "high": "HIGH", "close": "Close", "volume2": "Volume2"})
        yield "any case", cased.assign(Symbol="X", symbol="x")
        yield "DatetimeIndex", bare.set_index(when)
        yield "datetime column", bare.assign(Timestamp=when)
        yield "datetime in the date column", bare.assign(date=when)
        yield "seconds are dropped", bare.set_index(when + pd.Timedelta(seconds=59))
        # The minute bars' times are UTC: the same wall-clock times in New York keep their dates and times.
        yield "zone-aware, local time kept", bare.set_index(when.tz_localize("America/New_York"))
        yield "zone-aware column", bare.assign(datetime=when.tz_localize("Asia/Tokyo"))

    def test_each_layout_gives_the_plain_bits_and_keeps_its_index(self):
        for name, frame in self.layouts():
            with self.subTest(layout=name):
                got = qvr.run_all(frame, keys=KEYS)
                self.assertTrue(got.index.equals(frame.index))
                assert_same(self, self.plain, got)

    def test_lone_volume_split_by_close_location(self):
        path = SOURCE_TREE / "scripts" / "make-sample-data"
        loader = importlib.machinery.SourceFileLoader("make_sample_data", str(path))
        script = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
        loader.exec_module(script)
        # Every seventh bar without a range: half of its volume goes to each side.
        flat = np.arange(len(self.frame)) % 7 == 0
        f = self.frame.assign(**{n: self.frame[n].where(~flat, self.frame["close"]) for n in ("open", "high", "low")})
        volume = f["volume1"] + f["volume2"]
        split = [script.split_volume(v, h, l, c) for v, h, l, c in zip(volume, f["high"], f["low"], f["close"])]
        want = f.assign(volume1=[s[0] for s in split], volume2=[s[1] for s in split])
        lone = f.drop(columns=["volume1", "volume2"]).assign(Volume=volume)
        assert_same(self, qvr.run_all(want, keys=KEYS), qvr.run_all(lone, keys=KEYS, volume_split="close-location"))
        alone = f.assign(volume1=volume, volume2=0.0)
        assert_same(self, qvr.run_all(alone, keys=KEYS), qvr.run_all(lone, keys=KEYS))

    def test_sort_feeds_in_time_order_and_keeps_the_input_rows(self):
        shuffled = self.frame.sample(frac=1.0, random_state=3)
        got = qvr.run(shuffled, "FLOATPCL", sort=True)
        self.assertTrue(got.index.equals(shuffled.index))
        assert_same(self, qvr.run(self.frame, "FLOATPCL").loc[shuffled.index], got)
        # Equal times keep their order, and a zone-aware index is ordered by instants, across a clock change.
        fall_back = pd.DatetimeIndex(["2024-11-03 01:30", "2024-11-03 01:10", "2024-11-03 01:20"]).tz_localize(
            "America/New_York", ambiguous=np.array([True, False, False]))
        frame = self.frame.iloc[:3].drop(columns=["date", "time"]).set_index(fall_back)
        self.assertTrue(qvr.run(frame, "STATICPCL").index.equals(fall_back))

    def test_read_bars_reads_timestamps(self):
        text = "Date,Open,High,Low,Close,Volume\n2024-01-02 09:30,10,12,9,11,5\n2024-01-02 09:31,11,12.5,10.5,12,6\n"
        frame = qvr.read_bars(io.StringIO(text))
        self.assertTrue(pd.api.types.is_datetime64_any_dtype(frame["Date"]))
        got = qvr.run(frame, "RATIO")
        want = qvr.run(pd.DataFrame({"date": [20240102] * 2, "time": [930, 931], "open": [10, 11], "high": [12, 12.5],
                                     "low": [9, 10.5], "close": [11, 12], "volume": [5, 6]}), "RATIO")
        assert_same(self, want, got)


class Refused(unittest.TestCase):
    def test_layouts_that_cannot_be_fed(self):
        frame, _ = sample_bars(rows=4)
        frame.index = ["a", "b", "c", "d"]
        bare = frame.drop(columns=["date", "time"])
        when = stamps(frame)
        back = frame.assign(time=[0, 2, 1, 3])
        cases = [
            (bare, {}, "missing column 'date' (bar times: date and time columns, a datetime column, or a Datetime"),
            (frame.drop(columns=["time"]), {}, "missing column 'time' beside the integer column 'date'"),
            (frame.assign(Close=frame["close"]), {}, "columns 'close' and 'Close' name the same column"),
            (bare.assign(datetime=when.where([True, False, True, True])), {},
             "column 'datetime', row 'b': NaT is not a bar time"),
            (back, {}, "row 'c': bar time 20160101 1 goes back from row 'b''s (20160101 2); pass sort=True"),
            (frame.assign(time=[0, 1, 1, 2]), {}, "row 'c': bar time 20160101 1 repeats row 'b''s"),
            (bare.set_index(pd.DatetimeIndex([when[0]] * 4)), {}, "row 2016-01-01: bar time 20160101 0 repeats row 2016-01-01's"),
            (frame, {"volume_split": "close-location"}, "volume_split applies to a lone volume column"),
            (frame.drop(columns=["volume2"]).rename(columns={"volume1": "volume"}), {"volume_split": "even"},
             "volume_split takes one of volume1, close-location, got 'even'"),
        ]
        for bad, kwargs, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                qvr.run(bad, "STATICPCL", **kwargs)
            self.assertIn(text, str(e.exception))
        qvr.run(back, "STATICPCL", sort=True)  # the same frame is fed once sorting is asked for

    def test_bar_files_with_bad_times(self):
        cases = [
            ("date,time,open,high,low,close,volume\n20240102,0,1,2,0,1,1\nx,1,1,2,0,1,1\n",
             "<stream>:3: column 'date': 'x' is not a 32-bit integer"),
            ("Timestamp,open,high,low,close,volume\n2024-01-02 09:30,1,2,0,1,1\nlater,1,2,0,1,1\n",
             "<stream>:3: column 'Timestamp': 'later' is not a date (YYYY-MM-DD, then HH:MM or HH:MM:SS or not)"),
        ]
        for text, message in cases:
            with self.subTest(message=message), self.assertRaises(qvr.BarsError) as e:
                qvr.run(qvr.read_bars(io.StringIO(text)), "RATIO")
            self.assertIn(message, str(e.exception))


class RunAll(unittest.TestCase):
    def test_every_key_as_run_gives_it(self):
        frame, _ = sample_bars(rows=300)
        params = {"MARKETMAP": {2: 40}, "VDVRS": dict.fromkeys(range(5), 5), "VIXDIFF": dict.fromkeys(range(5), 3)}
        got = qvr.run_all(frame, params=params, updates=2, build="standard", outputs="all")
        keys = [k.key for k in qvr.catalog("standard")]
        self.assertEqual(list(got.columns.names), ["key", "output"])
        self.assertEqual(list(dict.fromkeys(got.columns.get_level_values("key"))), keys)
        for key in keys:
            with self.subTest(key=key):
                assert_same(self, qvr.run(frame, key, params=params.get(key), updates=2, build="standard"), got[key])

    def test_keys_without_defaults_are_left_out_with_one_warning(self):
        frame, _ = sample_bars(rows=50)
        with self.assertWarns(qvr.ParameterWarning) as w:
            got = qvr.run_all(frame, keys=["RATIO", "VIXDIFF", "VDVRS"], params={"VDVRS": {0: 5, 1: 5}})
        self.assertEqual(list(dict.fromkeys(got.columns.get_level_values("key"))), ["RATIO"])
        self.assertEqual(str(w.warning), "left out, as their parameters have no defaults: VIXDIFF (momentum_length, "
                         "smoothing_length, difference_length, stochastic_periods, signal_length); VDVRS "
                         "(stochastic_periods, lookback_length, ratio_sum_length) (give them in params to run "
                         "these keys)")
        self.assertEqual(w.filename, __file__)

    def test_refusals(self):
        frame, _ = sample_bars(rows=5)
        for kwargs, error, text in [
            ({"keys": ["NOPE"]}, qvr.UnknownKeyError, "unknown key 'NOPE'"),
            ({"keys": ["RATIO"], "params": {"COMBO": {0: 3}}}, qvr.UnknownKeyError, "keys that are not run: COMBO"),
            ({"keys": ["RATIO"], "params": {"RATIO": {"nope": 3}}}, qvr.UnknownParameterError, "no parameter 'nope'"),
        ]:
            with self.subTest(text=text), self.assertRaises(error) as e:
                qvr.run_all(frame, **kwargs)
            self.assertIn(text, str(e.exception))


if __name__ == "__main__":
    unittest.main()
