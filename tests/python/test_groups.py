"""run(by=...) over frames of many symbols against a plain loop over the groups, bit for bit."""

import os
import threading
import unittest
import warnings
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from unittest import mock
from urllib.parse import parse_qs, urlparse

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators import engine
from qvrindicators.checks import check_bars
from qvrindicators.frame import bar_columns
from support import TEST_PARAMS, SameBits, by_symbol, market, panel, per_group, catalog_keys


class AgainstTheLoop(SameBits):
    def test_every_key_over_symbols_of_different_lengths(self):
        frame = market([260, 130, 71, 1, 1, 37])
        for key in catalog_keys():
            with self.subTest(key=key):
                params = TEST_PARAMS.get(key)
                got = qvr.run(frame, key, by="symbol", params=params)
                self.assertSameBits(got, per_group(frame, key, params=params))

    def test_layouts_and_options(self):
        frame = market([150, 90, 9, 1])
        numbered = frame.assign(bar=frame.groupby("symbol").cumcount() // 2 + 1)  # every bar sent twice
        cases = [
            ("categorical symbols", market([150, 90, 9, 1], categorical=True), "symbol", {}),
            ("categories without rows", frame.astype({"symbol": pd.CategoricalDtype(["X", "S3", "S1", "S2", "S0"])}),
             "symbol", {}),
            *[(f"{bits}-bit codes", frame.astype({"symbol": pd.CategoricalDtype([f"S{i}" for i in range(count)])}),
               "symbol", {}) for bits, count in ((16, 200), (32, 40_000))],
            ("index level", frame.set_index("symbol"), "symbol", {}),
            ("level of a MultiIndex", frame.set_index("symbol", append=True), "symbol", {}),
            ("other column", frame.rename(columns={"symbol": "ticker"}), "ticker", {}),
            ("labelled rows", frame.set_axis([f"r{i}" for i in range(len(frame))]), "symbol", {}),
            ("bar column", numbered, "symbol", {}),
            ("forming bars", frame, "symbol", {"updates": 3}),
            ("some outputs", frame, "symbol", {"outputs": ["signal"]}),
            ("one thread", frame, "symbol", {"workers": 1}),
            ("more threads than groups", frame, "symbol", {"workers": 9}),
            ("one-row groups", market([1] * 40), "symbol", {}),
            ("more groups than one thread feeds at once", market([3] * 150), "symbol", {"workers": 1}),
            ("one group", market([120]), "symbol", {}),
            ("empty frame", frame.iloc[:0], "symbol", {}),
            ("same times in every symbol", panel(3, 120), "symbol", {}),
            ("symbols one after another", by_symbol(frame), "symbol", {}),
            ("out of time order, sorted", frame.sample(frac=1, random_state=3), "symbol", {"sort": True}),
            ("a DatetimeIndex", with_stamps(panel(3, 120)), "symbol", {}),
        ]
        for name, data, by, options in cases:
            with self.subTest(name):
                workers = options.pop("workers", None)
                got = qvr.run(data, "RATIO", by=by, workers=workers, **options)
                self.assertSameBits(got, per_group(data, "RATIO", by=by, **options))


    def test_run_all_by_group(self):
        # Every key in one pass over the bars, each group's instances side by side.
        market_frame = market([150, 90, 9, 1])
        cases = [("panel, 2 workers", panel(3, 150), {"workers": 2}),
                 ("symbols of different lengths, 3 workers", market_frame, {"workers": 3}),
                 ("shuffled, sorted, forming bars", market_frame.sample(frac=1, random_state=2),
                  {"workers": 1, "sort": True, "updates": 2})]
        with mock.patch.object(engine, "SLAB_POSITIONS", 7):
            for name, frame, options in cases:
                got = qvr.run_all(frame, params=TEST_PARAMS, by="symbol", outputs="all", **options)
                self.assertEqual(list(got.columns.unique("key")), catalog_keys())
                options.pop("workers")
                for key in catalog_keys():
                    with self.subTest(name, key=key):
                        self.assertSameBits(got[key], per_group(frame, key, params=TEST_PARAMS.get(key), **options))


class SmallSlabs(SameBits):
    """Rows fed in slabs of a few positions, as a large frame is."""

    def test_outputs_come_back_to_their_rows(self):
        frame = market([150, 90, 9, 1])
        cases = [
            ("interleaved", frame, {}),
            ("symbols one after another", by_symbol(frame), {}),
            ("out of time order, sorted", frame.sample(frac=1, random_state=4), {"sort": True}),
            ("forming bars", frame, {"updates": 2}),
        ]
        with mock.patch.object(engine, "SLAB_POSITIONS", 7):
            for name, data, options in cases:
                for workers in (1, 3):
                    with self.subTest(name, workers=workers):
                        got = qvr.run(data, "FLOATPCL", by="symbol", workers=workers, **options)
                        self.assertSameBits(got, per_group(data, "FLOATPCL", **options))

    def test_suspect_rows_are_named_as_in_the_whole_frame(self):
        # Symbols P0, P1, P2 row after row: row 3t + i is P<i>'s bar t, so a group's first suspect row
        # in group order (P0 first) need not be the frame's.
        frame = panel(3, 50).set_axis([f"r{i}" for i in range(150)])
        for row, column, value in [(129, "volume1", -1.0), (14, "volume2", -5.0), (82, "low", 1e9), (7, "low", 1e9),
                                   (100, "close", float("nan")), (40, "open", float("inf"))]:
            frame.iloc[row, frame.columns.get_loc(column)] = value
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            check_bars(frame.index, bar_columns(frame))
        whole = [str(w.message) for w in caught]
        self.assertIn("2 rows with negative volumes, the first at row 'r14'", whole)
        with mock.patch.object(engine, "SLAB_POSITIONS", 4):
            for workers in (1, 3, 5):
                with self.subTest(workers=workers):
                    with warnings.catch_warnings(record=True) as caught:
                        warnings.simplefilter("always")
                        qvr.run(frame, "RATIO", by="symbol", workers=workers)
                    self.assertEqual([str(w.message) for w in caught if issubclass(w.category, qvr.BarsWarning)],
                                     whole)
                    with self.assertRaises(qvr.BarsError) as e:
                        qvr.run(frame, "RATIO", by="symbol", workers=workers, strict=True)
                    self.assertEqual(str(e.exception), "row 'r7': a high below the low (strict=True)")


class BoxServer(BaseHTTPRequestHandler):
    """Answers a box request for symbol S<n> with one box whose levels are 100 + n, 101 + n, 102 + n."""

    def do_GET(self):
        symbol = parse_qs(urlparse(self.path).query)["symbol"][0]
        self.server.asked.append(symbol)
        n = 100 + int(symbol[1:])
        body = f"{n}:{n + 1}:{n + 2}:1\n".encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class SymbolText(SameBits):
    def test_each_group_is_named_by_its_symbol(self):
        # SWINGRSI asks a box server for its symbol's boxes: the levels it shows tell which name it sent.
        server = ThreadingHTTPServer(("127.0.0.1", 0), BoxServer)
        server.asked = []
        threading.Thread(target=server.serve_forever, daemon=True).start()
        frame = market([40, 25, 3])
        options = {"params": {3: 1}, "outputs": [6]}
        try:
            with mock.patch.dict(os.environ, {"QVR_BOX_SERVER": f"127.0.0.1:{server.server_port}"}):
                got = qvr.run(frame, "SWINGRSI", by="symbol", **options)
                want = per_group(frame, "SWINGRSI", **options)
        finally:
            server.shutdown()
            server.server_close()
        self.assertSameBits(got, want)
        self.assertEqual(sorted(set(server.asked)), ["S0", "S1", "S2"])
        levels = 100 + frame["symbol"].str[1:].astype(int)
        self.assertEqual(got.iloc[:, 0].tolist(), levels.astype(float).tolist())


def with_stamps(frame):
    """Bar times as a DatetimeIndex in place of the date and time columns."""
    text = frame["date"].astype(str) + frame["time"].astype(str).str.zfill(4)
    return frame.drop(columns=["date", "time"]).set_axis(pd.DatetimeIndex(pd.to_datetime(text, format="%Y%m%d%H%M")))


def swapped(frame, symbol, times):
    """The frame with the bars of the first two rows of ``symbol`` swapped (their labels staying), after
    giving them ``times``; returns it with those two labels."""
    i, j = np.flatnonzero(frame["symbol"].to_numpy() == symbol)[:2]
    data = frame.copy()
    data.loc[data.index[[i, j]], "time"] = times
    data.iloc[[i, j]] = data.iloc[[j, i]].to_numpy()
    return data, data.index[i], data.index[j]


class Refusals(unittest.TestCase):
    def test_bad_input_gives_one_clear_error(self):
        frame = market([5, 3])
        back, first, second = swapped(frame, "S0", [930, 931])
        twice, _, again = swapped(frame, "S1", [930, 930])
        both, first1, second1 = swapped(back, "S1", [930, 931])  # the frame's first such row is named
        named = min((second, first), (second1, first1))
        cases = [
            ("a symbol's time going back", back, {"by": "symbol"}, qvr.BarsError,
             f"row {second!r}: bar time 20160101 930 goes back from row {first!r}'s"),
            ("a symbol's time repeated", twice, {"by": "symbol"}, qvr.BarsError,
             f"row {again!r}: bar time 20160101 930 repeats"),
            *[(f"two symbols' times going back, {w} threads", both, {"by": "symbol", "workers": w}, qvr.BarsError,
               f"row {named[0]!r}: bar time 20160101 930 goes back from row {named[1]!r}'s") for w in (1, 2)],
            ("missing by column", frame, {"by": "ticker"}, qvr.BarsError, "no column or index level 'ticker'"),
            ("column and level", frame.set_index("symbol", drop=False), {"by": "symbol"}, qvr.BarsError,
             "'symbol' is both a column and an index level"),
            ("no symbol", frame.assign(symbol=["A"] * 7 + [None]), {"by": "symbol"}, qvr.BarsError,
             "'symbol', row 7: no group name"),
            ("unknown key", frame, {"by": "symbol", "key": "NOPE"}, qvr.UnknownKeyError, "unknown key 'NOPE'"),
            ("unknown key, no rows", frame.iloc[:0], {"by": "symbol", "key": "NOPE"}, qvr.UnknownKeyError,
             "unknown key 'NOPE'"),
            ("symbol and by", frame, {"by": "symbol", "symbol": "X"}, qvr.BarsError, "with by= each group is named"),
            *[(f"workers={w!r}", frame, {"by": "symbol", "workers": w}, qvr.BarsError, "workers takes a thread count")
              for w in (0, -2, 1.5, True)],
            ("unknown build", frame, {"by": "symbol", "build": "nope"}, qvr.LibraryNotFoundError,
             "unknown build 'nope'"),
            ("a library that is not there", frame, {"by": "symbol", "library": "/no/such/lib.so"},
             qvr.LibraryNotFoundError, "cannot load the engine /no/such/libqvrengine.so"),
        ]
        for name, data, options, error, text in cases:
            with self.subTest(name), self.assertRaises(error) as e:
                qvr.run(data, options.pop("key", "RATIO"), **options)
            self.assertIn(text, str(e.exception))
            self.assertNotIn("\n", str(e.exception))

    def test_run_all_checks_the_bars_of_the_groups_once(self):
        frame = panel(2, 40)
        frame.loc[5, "close"] = float("nan")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            qvr.run_all(frame, keys=["RATIO", "COMBO"], by="symbol")
        self.assertEqual([str(w.message) for w in caught if issubclass(w.category, qvr.BarsWarning)],
                         ["1 row with NaN or infinite prices or volumes, the first at row 5"])
        back, first, second = swapped(frame, "P1", [930, 931])
        with self.assertRaises(qvr.BarsError) as e:
            qvr.run_all(back, keys=["RATIO", "COMBO"], by="symbol")
        self.assertIn(f"row {second!r}: bar time", str(e.exception))
        self.assertIn(f"goes back from row {first!r}'s", str(e.exception))


if __name__ == "__main__":
    unittest.main()
