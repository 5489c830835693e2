"""The report page: its numbers read back to the same bits, its header says what
it shows, and bad input gives one clear line. The page in a browser is tested in
tests/browser."""

import json
import math
import struct
import unittest
import warnings
from unittest import mock

import numpy as np

import qvrindicators as qvr
from qvrindicators import report
from qvrindicators.describe import changed_params
from qvrindicators.styles import trade_marks
from support import TEST_PARAMS, SampleFile, differing_cells
from test_chart import cli


def page_value(v):
    """A value as the page reads it: strings through JavaScript's Number()."""
    return {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf}[v] if isinstance(v, str) else float(v)


def bits(v):
    return struct.pack("<d", v)


class Numbers(unittest.TestCase):
    def test_every_kind_of_double_reads_back_to_its_bits(self):
        values = [0.0, -0.0, 1.0, -2.5, 0.1, 1 / 3, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                  2.0**53, 2.0**53 + 2, -(2.0**60), 431.91, 0.9835999999999999, math.inf, -math.inf]
        text = json.dumps([report.json_number(v) for v in values + [math.nan]], allow_nan=False)
        back = [page_value(v) for v in json.loads(text)]
        for v, b in zip(values, back):
            with self.subTest(value=v):
                self.assertEqual(bits(b), bits(v))
        self.assertTrue(math.isnan(back[-1]))
        self.assertTrue(text.startswith("[0, -0.0, 1, -2.5, "), text)  # whole numbers short, -0.0 with its sign


class Params(unittest.TestCase):
    def test_only_parameters_other_than_their_defaults_are_named(self):
        cases = [
            ("VEGA", {}, []),
            ("VEGA", {"signal_level": 2}, []),  # the default
            ("VEGA", {0: 3, "long_enabled": 1}, ["signal_level=3", "long_enabled=1"]),
            ("VEGA", {"long_enabled": 1, "signal_level": 3}, ["signal_level=3", "long_enabled=1"]),  # key order
            ("VDVRS", {0: 5}, ["volume_sum_length=5"]),  # no default: always named
            ("COMBO", {"first_length": 2.5}, ["first_length=2.5"]),
        ]
        for key, params, want in cases:
            with self.subTest(key=key, params=params):
                self.assertEqual(changed_params(qvr.catalog().key(key), params), want)


class Page(SampleFile):
    rows = 300

    def test_data_holds_each_keys_outputs_and_trade_marks(self):
        keys = ["STATICPCL", "VEGA"]
        params = {k: TEST_PARAMS.get(k) for k in keys if k in TEST_PARAMS}
        data = report.page_data(self.frame, keys=keys, params=params, source=self.bars)
        self.assertEqual([k["key"] for k in data["keys"]], keys)
        for k in data["keys"]:
            with self.subTest(key=k["key"]):
                result = qvr.run(self.frame, k["key"], params=params.get(k["key"]), warmup="keep")
                self.assertEqual(k["names"], list(result.columns))
                self.assertTrue(all(k["meanings"]), k["meanings"])
                got = np.array([[page_value(v) for v in column] for column in k["columns"]]).T
                self.assertEqual(differing_cells(got, result.to_numpy()), [])
        vega = data["keys"][1]
        self.assertEqual(vega["changed"], ["long_enabled=1", "short_enabled=1"])
        result = qvr.run(self.frame, "VEGA", params=params["VEGA"], warmup="keep")
        want = sorted((int(i), label) for label, _, _, where, _ in trade_marks(result, self.frame["close"])
                      for i in where.nonzero()[0])
        self.assertTrue(want)
        self.assertEqual(sorted((m[0], m[2]) for m in vega["marks"]), want)

    def test_header_names_file_build_bars_and_changed_parameters(self):
        path = self.out / "header.html"
        done = cli("report", self.bars, "-o", path, "--keys", "VEGA,RATIO", "--param", "VEGA:long_enabled=1",
                   "--param", "RATIO:0=5")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), str(path))
        page = path.read_text()
        header = page[page.index("<header>"):page.index("</header>")]
        for text in ("bars.csv", "full", "300", "VEGA: long_enabled=1"):
            self.assertIn(text, header)
        self.assertNotIn("RATIO", header)  # 5 is its default

    def test_a_file_name_cannot_break_out_of_the_page(self):
        name = self.out / "<img src=x onerror=alert(1)>.csv"
        name.write_text(self.bars.read_text())
        path = self.out / "escape.html"
        done = cli("report", name, "-o", path, "--keys", "RATIO")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse("<img" in path.read_text())
        data = report.page_data(self.frame, keys=["RATIO"])
        data["source"] = "</script><script>alert(1)</script>"
        page = report.render(data)
        self.assertEqual(page.count("</script>"), 3)  # data, chart library, own script
        self.assertFalse("<script>alert" in page)

    def test_bad_input_gives_one_line(self):
        header_only = self.out / "header-only.csv"
        header_only.write_text(self.bars.read_text().splitlines()[0] + "\n")
        cases = [
            ((self.bars, "--keys", "NOPE"), "unknown key 'NOPE'"),
            ((self.bars, "--param", "NOPE:0=1"), "unknown key 'NOPE'"),
            ((self.bars, "--param", "VEGA:nothing=1"), "has no parameter 'nothing'"),
            ((header_only,), f"no bars in {header_only}"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                path = self.out / "bad.html"
                done = cli("report", "-o", path, *args)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn(text, done.stderr)
                self.assertFalse(path.exists())

    def test_suspect_rows_are_warned_about_once(self):
        frame = self.frame.copy()
        frame.loc[10, "close"] = float("nan")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            report.page_data(frame, keys=["RATIO", "VOLDELTA", "COMBO"])
        self.assertEqual([(w.category, "NaN" in str(w.message)) for w in caught], [(qvr.BarsWarning, True)])

    def test_a_missing_chart_library_says_how_to_fetch_it(self):
        with mock.patch.object(report, "CHART_LIBRARY", self.out / "absent.js"):
            with self.assertRaisesRegex(qvr.LibraryNotFoundError, "install-deps lightweight-charts"):
                report.report(self.frame, self.out / "none.html", keys=["RATIO"])
        self.assertFalse((self.out / "none.html").exists())


if __name__ == "__main__":
    unittest.main()
