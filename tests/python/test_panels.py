"""The panels people hold, each run as the per-symbol runs give it bit for bit;
and the surface around the runs: df.qvr, the catalog as a mapping, the texts of
help(), the row labels of messages, the type hints."""

import contextlib
import io
import pydoc
import unittest
import warnings

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.locate import PACKAGE_DIR
from support import SameBits, sample_bars

SYMBOLS = ("AAA", "BBB", "CCC")
FIELDS = ["open", "high", "low", "close", "volume1", "volume2"]


def symbol_bars(rows=240):
    """Each symbol's bars with a Datetime column: the sample's, prices scaled per
    symbol, the third symbol starting later (a panel's symbols need not share times)."""
    frame, _ = sample_bars(rows=rows)
    day = pd.to_datetime(frame["date"].astype(str), format="%Y%m%d")
    when = day + pd.to_timedelta(frame["time"] // 100 * 60 + frame["time"] % 100, unit="min")
    bars = frame[FIELDS].assign(Datetime=when.to_numpy())
    out = {}
    for i, s in enumerate(SYMBOLS):
        scaled = bars.assign(**{c: bars[c] * (1 + i / 8) for c in ("open", "high", "low", "close")})
        out[s] = scaled.iloc[30:] if i == 2 else scaled
    return out


def long_panel(bars, order):
    parts = [b.assign(Symbol=s) for s, b in bars.items()]
    index = ["Datetime", "Symbol"] if order == "time first" else ["Symbol", "Datetime"]
    return pd.concat(parts).set_index(index).sort_index(level="Datetime", sort_remaining=False, kind="stable")


def wide_panel(bars, order):
    frame = pd.concat({s: b.set_index("Datetime") for s, b in bars.items()}, axis=1, names=["symbol", "field"])
    return frame if order == "symbol first" else frame.swaplevel(axis=1).sort_index(axis=1, level=0, sort_remaining=False)


# (layout, how the panel is made, how one symbol's result is cut out of the panel's)
LAYOUTS = [
    ("(time, symbol) MultiIndex", lambda b: long_panel(b, "time first"), {"by": "Symbol"},
     lambda got, s, alone: got.xs(s, level="Symbol")),
    ("(symbol, time) MultiIndex", lambda b: long_panel(b, "symbol first"), {"by": "Symbol"},
     lambda got, s, alone: got.xs(s, level="Symbol")),
    ("wide, (symbol, field) columns", lambda b: wide_panel(b, "symbol first"), {},
     lambda got, s, alone: got[s].loc[alone.index]),
    ("wide, (field, symbol) columns", lambda b: wide_panel(b, "field first"), {},
     lambda got, s, alone: got.xs(s, level=got.columns.nlevels - 1, axis=1).loc[alone.index]),
    ("time from an index level", lambda b: b["AAA"].set_index(["Datetime", pd.Index(["x"] * len(b["AAA"]))]),
     {}, lambda got, s, alone: got.droplevel(1)),
]
RUNS = [
    ("run RATIO", lambda f, **kw: qvr.run(f, "RATIO", **kw)),
    ("run STATICPCL", lambda f, **kw: qvr.run(f, "STATICPCL", **kw)),
    ("run_all", lambda f, **kw: qvr.run_all(f, keys=["VOLDELTA", "MARKETMAP", "WALLIND"], **kw)),
]


class Panels(SameBits):
    @classmethod
    def setUpClass(cls):
        cls.bars = symbol_bars()

    def test_each_layout_gives_the_per_symbol_runs(self):
        for layout, make, options, cut in LAYOUTS:
            panel = make(self.bars)
            symbols = SYMBOLS if layout != "time from an index level" else ("AAA",)
            for run_name, run in RUNS:
                with self.subTest(layout=layout, run=run_name):
                    got = run(panel, **options)
                    for s in symbols:
                        alone = run(self.bars[s].set_index("Datetime"))
                        self.assertSameBits(cut(got, s, alone), alone)
                    if "wide" in layout:
                        self.assertEqual(len(got), len(panel))
                        self.assertEqual(got.columns.nlevels, panel.columns.nlevels + run_name.startswith("run_all"))
                    else:
                        self.assertTrue(got.index.equals(panel.index))

    def test_the_accessor_runs_as_the_functions_do(self):
        frame = self.bars["AAA"].set_index("Datetime")
        self.assertSameBits(frame.qvr.run("RATIO", params={"lookback_length": 9}),
                            qvr.run(frame, "RATIO", params={"lookback_length": 9}))
        self.assertSameBits(frame.qvr.run_all(keys=["RATIO", "COMBO"]), qvr.run_all(frame, keys=["RATIO", "COMBO"]))
        panel = long_panel(self.bars, "time first")
        self.assertSameBits(panel.qvr.run("RATIO", by="Symbol"), qvr.run(panel, "RATIO", by="Symbol"))

    def test_refused_panels_say_why(self):
        wide = wide_panel(self.bars, "symbol first")
        cases = [
            (wide.set_axis(pd.MultiIndex.from_product([["a", "b"], range(len(wide.columns) // 2)]), axis=1),
             {}, "neither column level (or both) holds the bar fields"),
            (wide, {"by": "symbol"}, "a wide frame's symbols are its columns"),
            (long_panel(self.bars, "time first").reset_index("Datetime", drop=True).set_index(
                pd.Index(range(len(long_panel(self.bars, "time first")))), append=True), {"by": "Symbol"},
             "no datetime level in the index (levels: Symbol, None)"),
        ]
        for frame, options, text in cases:
            with self.subTest(text=text), self.assertRaises(qvr.BarsError) as e:
                qvr.run(frame, "RATIO", **options)
            self.assertIn(text, str(e.exception))


class Surface(unittest.TestCase):
    def test_the_catalog_is_a_mapping(self):
        table = qvr.catalog()
        self.assertEqual(list(table.keys()), [info.key for info in table])
        self.assertIs(table["RATIO"], table.key("RATIO"))
        self.assertEqual(dict(table.items())["VEGA"], table["VEGA"])
        self.assertIn("RATIO", table)
        self.assertNotIn("ratio", table)
        self.assertEqual(len(table), len(list(table.values())))
        self.assertIsNone(table.get("NOPE"))
        with self.assertRaises(KeyError):
            table["NOPE"]
        self.assertEqual(table["RATIO"].outputs[0].warmup, "bar lookback_length + sum_length - 1")
        self.assertEqual(table["STATICPCL"].outputs[0].warmup_event, "new_date")

    def test_help_stands_alone(self):
        for function in (qvr.run, qvr.run_all):
            text = pydoc.render_doc(function, renderer=pydoc.plaintext)
            for needed in ("warmup", "MultiIndex", "(field, symbol)", "BarsWarning", "ParameterWarning",
                           "ParameterError", "UnknownKeyError", "volume_split", "by"):
                self.assertIn(needed, text, f"{function.__name__}: {needed}")
            self.assertNotIn("frame.py", text)
            self.assertNotIn("checks.py", text)

    def test_rows_are_named_as_the_frame_labels_them(self):
        frame, _ = sample_bars(rows=5)
        days = frame.set_index(pd.date_range("2024-09-30", periods=5, freq="-1B"))
        minutes = frame.set_index(pd.date_range("2024-09-30 09:30", periods=5, freq="min"))
        labelled = frame.set_index(pd.MultiIndex.from_arrays([list("abcde"), range(5)]))
        for bars, row in ((days.drop(columns=["date", "time"]), "row 2024-09-30:"),
                          (minutes.drop(columns=["date", "time"]), "row 2024-09-30 09:30:"),
                          (labelled, "row ('a', 0):")):
            bars = bars.copy()
            bars.iloc[0, bars.columns.get_loc("close")] = np.nan
            with self.subTest(row=row), self.assertRaises(qvr.BarsError) as e:
                qvr.run(bars, "RATIO", strict=True, sort=True)
            self.assertIn(row, str(e.exception))

    def test_type_hints_are_shipped(self):
        self.assertTrue((PACKAGE_DIR / "py.typed").is_file())
        self.assertIn("return", qvr.catalog.__annotations__)
        self.assertIn("return", qvr.Catalog.keys.__annotations__)


if __name__ == "__main__":
    unittest.main()
