"""The report page: its numbers read back to the same bits, its header says what
it shows, and bad input gives one clear line. The page in a browser is tested in
tests/browser."""

import base64
import json
import math
import struct
import unittest
import warnings
from unittest import mock

import numpy as np

import qvrindicators as qvr
from qvrindicators import formats, report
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


class Formats(unittest.TestCase):
    def test_price_precision_comes_from_the_bars(self):
        cases = [
            ([430.35, 430.4, 431.0], 2),
            ([189.490005, 64.501427, 188.589996, 124.769997], 2),  # float32 quotes; one adjusted price in four
            ([1.10345, 1.1035, 1.10351], 5),
            ([4500.0, 4501.0, float("nan")], 0),
            ([1 / 3, 2 / 3, 1 / 7, 1 / 3000], 8),  # no precision: the most decimals
        ]
        for prices, want in cases:
            with self.subTest(prices=prices):
                self.assertEqual(formats.price_decimals(prices), want)

    def test_each_catalog_unit_has_its_kind(self):
        kinds = {o.meaning.rsplit(", ", 1)[-1]: formats.output_kind(o.meaning) for info in qvr.catalog()
                 for o in info.outputs}
        self.assertEqual(kinds["price"], "price")
        self.assertEqual(kinds["price (0 while no wall is shown)"], "price")
        self.assertEqual(kinds["volume"], "volume")
        for unit in ("code", "flag", "bars"):
            self.assertEqual(kinds[unit], "count")
        for unit in ("-50..50", "0..1", "fraction of the range", "score (0 while no wall is shown)"):
            self.assertEqual(kinds[unit], "value")

    def test_numbers_are_written_for_a_person(self):
        cases = [
            (188.589996, "price", "188.59"), (0.125, "price", "0.13"), (-0.125, "price", "-0.13"),
            (-0.001, "price", "0.00"), (68_200_000.0, "volume", "68.2M"), (68_250_000.0, "volume", "68.3M"),
            (999_960.0, "volume", "1.00M"), (999.96, "volume", "1.00K"), (0.0727, "volume", "0.0727"),
            (0.9835999999999999, "volume", "0.984"), (40.423993, "value", "40.42"), (0.000834, "value", "0.0008340"),
            (12345.6, "value", "12.35K"), (5.0, "count", "5"), (2.5, "count", "2.500"), (2.333e20, "price", "2.333e+20"),
            (float("nan"), "value", "\u2013"), (-float("inf"), "price", "-\u221e"), (0.0, "value", "0"),
        ]
        for value, kind, want in cases:
            with self.subTest(value=value, kind=kind):
                self.assertEqual(formats.format_value(value, kind, 2), want)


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
                info = qvr.catalog().key(k["key"])
                constant = [o.name for o in info.outputs if o.constant]
                self.assertEqual(k["names"], [n for n in info.names if n not in constant])
                result = qvr.run(self.frame, k["key"], params=params.get(k["key"]), outputs=k["names"],
                                 warmup=report.WARMUP)
                self.assertTrue(all(k["meanings"]), k["meanings"])
                got = np.array([[page_value(v) for v in column] for column in k["columns"]]).T
                self.assertEqual(differing_cells(got, result.to_numpy()), [])
        vega = data["keys"][1]
        self.assertEqual(vega["changed"], ["long_enabled=1", "short_enabled=1"])
        self.assertTrue(constant)  # VEGA's constant outputs are left out
        result = qvr.run(self.frame, "VEGA", params=params["VEGA"], warmup=report.WARMUP)
        want = sorted((int(i), label) for label, _, _, where, _ in trade_marks(result, self.frame["close"])
                      for i in where.nonzero()[0])
        self.assertTrue(want)
        self.assertEqual(sorted((m[0], m[2]) for m in vega["marks"]), want)

    def test_a_pane_with_little_or_nothing_to_draw_says_why(self):
        data = {k["key"]: k for k in report.page_data(self.frame, keys=["VIXDIFF", "MARKETMAP", "SWINGMAP", "RATIO"],
                                                        source=self.bars)["keys"]}
        vixdiff = data["VIXDIFF"]
        self.assertEqual(vixdiff["columns"], [])  # not run at all
        (note,) = vixdiff["notes"]
        for p in qvr.catalog().key("VIXDIFF").params:
            self.assertIn(f"--param VIXDIFF:{p.name}={TEST_PARAMS['VIXDIFF'][p.index]:g}", note)
        self.assertIn("python3 -m qvrindicators report bars.csv", note)
        self.assertEqual(data["MARKETMAP"]["notes"], [
            "the profile at the newest bar covers one bar; its window runs from first_offset to last_offset bars "
            "back, both 0 by default, for example: python3 -m qvrindicators report bars.csv --param "
            "MARKETMAP:last_offset=40 -o index.html"])
        self.assertIn("--param SWINGMAP:signal_level=1", " ".join(data["SWINGMAP"]["notes"]))
        self.assertEqual(data["RATIO"]["notes"], [])
        with_params = report.page_data(self.frame, keys=["MARKETMAP"], params=TEST_PARAMS)["keys"][0]
        self.assertEqual(with_params["notes"], [])
        self.assertEqual(list(with_params["profile"]["back"][-1]), [0, 40])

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
        self.assertEqual(page.count("</script>"), 4)  # data, web module, chart library, own script
        self.assertFalse("<script>alert" in page)

    def fake_web_build(self):
        """A web build directory: the module with its line for the inlined .wasm, and a .wasm per build."""
        web = self.out / "web"
        for build in ("standard", "early"):
            (web / build).mkdir(parents=True, exist_ok=True)
            (web / build / "qvrindicators.wasm").write_bytes(f"\0asm {build} module".encode())
        (web / "qvrindicators.mjs").write_text("export const builds = [];\nconst INLINED = null;\n")
        return web

    def test_a_page_carries_one_web_build_and_says_which_keys_it_cannot_recompute(self):
        web = self.fake_web_build()
        keys = ["SWINGRSI", "VEGA", "RATIO"]
        cases = [("full", "standard", ["SWINGRSI"]), ("single-box", "standard", ["SWINGRSI"]),
                 ("standard", "standard", []), ("early", "early", [])]  # page build, web build, keys fixed
        for build, carried, fixed in cases:
            with self.subTest(build=build), mock.patch.dict("os.environ", {"QVR_WEB_BUILD": str(web)}):
                data = report.page_data(self.frame, keys=keys, build=build, source=self.bars)
                self.assertEqual(data["live"]["build"], carried)
                self.assertIsNone(data["live"]["why"])
                notes = {k["key"]: k["liveNote"] for k in data["keys"]}
                self.assertEqual(sorted(k for k, note in notes.items() if note), fixed)
                for key in fixed:
                    self.assertIn(f"needs a new report run (of the {build} build)", notes[key])
                    self.assertIn(notes[key], next(k["notes"] for k in data["keys"] if k["key"] == key))
                page = report.render(data)
                self.assertIn(f"<b>live</b> in the page ({carried} web build)", page)
                for other in ("standard", "early"):
                    module = base64.b64encode(f"\0asm {other} module".encode()).decode()
                    self.assertEqual(page.count(module), int(other == carried), other)

    def test_a_page_without_recomputes_says_why(self):
        web = self.fake_web_build()
        cases = [({"QVR_WEB_BUILD": str(self.out / "absent")}, {}, "no web build was found"),
                 ({"QVR_WEB_BUILD": str(web)}, {"updates": 3}, "updates"),
                 ({"QVR_WEB_BUILD": str(web)}, {"library": str(self.out / "lib.so")}, "a library file")]
        for env, options, why in cases:
            with self.subTest(why=why), mock.patch.dict("os.environ", env):
                live = report.live_build("full", **options)
                self.assertIsNone(live[0])
                self.assertIn(why, live[1])
        with mock.patch.dict("os.environ", {"QVR_WEB_BUILD": str(self.out / "absent")}):
            data = report.page_data(self.frame, keys=["RATIO"])
            self.assertIn("scripts/web", data["live"]["why"])
            page = report.render(data)
            self.assertNotIn("INLINED", page)
            self.assertIn("<b>live</b> no: no web build was found", page)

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
