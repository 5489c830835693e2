"""Indicator: one instance driven bar by bar, and what it refuses."""

import ctypes
import os
import re
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import qvrindicators as qvr
from qvrindicators.locate import BUILDS, library_path
from qvrindicators.library import SIGNATURES
from support import SOURCE_TREE, TEST_PARAMS, sample_bars, catalog_keys


class Signatures(unittest.TestCase):
    C_TYPES = {"int": ctypes.c_int, "double": ctypes.c_double, "const char*": ctypes.c_char_p}

    def c_type(self, declaration):
        """The ctypes type of a C type, or of a parameter declaration with its name."""
        text = re.sub(r"\s*\*\s*", "*", declaration.strip())
        text = re.sub(r"\s+\w+$", "", text) if text not in self.C_TYPES else text
        text = re.sub(r"\*\w+$", "*", text)
        return self.C_TYPES[text]

    def header_prototypes(self):
        """Name: (argument types, result type) of every function the public header declares."""
        text = (SOURCE_TREE / "include/qvr/indicators.h").read_text()
        found = {}
        for result, name, args in re.findall(r"^QVR_API\s+([^;(]+?)\s*\b(QVR_\w+)\s*\(([^)]*)\)\s*;", text, re.M):
            arguments = [] if args.strip() == "void" else [self.c_type(a) for a in args.split(",")]
            found[name] = (arguments, self.c_type(result))
        return found

    def test_the_ctypes_signatures_are_the_headers(self):
        prototypes = self.header_prototypes()
        self.assertEqual(len(prototypes), 7)
        self.assertEqual(SIGNATURES, prototypes)


class Instances(unittest.TestCase):
    def test_update_and_values_give_the_rows_of_run(self):
        frame, _ = sample_bars(rows=120)
        for key in catalog_keys():
            with self.subTest(key=key):
                params = TEST_PARAMS.get(key)
                ind = qvr.Indicator(key, params=params)
                expected = qvr.run(frame, key, params=params, warmup="keep")
                for n, row in enumerate(frame.itertuples(index=False), start=1):
                    result = ind.update(n, row.date, row.time, row.open, row.high, row.low, row.close, row.volume1,
                                        row.volume2)
                    self.assertIsInstance(result, int)
                values = ind.values()
                self.assertEqual(list(values), list(expected.columns))
                for name, v in values.items():
                    want = expected[name].iloc[-1]
                    self.assertTrue(v == want or (v != v and want != want), f"{name}: {v} != {want}")

    def test_outputs_and_values_by_name(self):
        ind = qvr.Indicator("STATICPCL", outputs=["P", 7, "R3"])
        self.assertEqual([c.name for c in ind.columns], ["P", "R1", "R3"])
        for day, (o, h, l, c) in enumerate([(10, 12, 8, 11.5), (11, 11, 11, 11), (12, 13, 9, 10)], start=1):
            ind.update(day, 20240100 + day, 0, o, h, l, c, 1, 1)
        # The third day's levels come from the second day's bar: H = L = C = 11.
        self.assertEqual(ind.values(), {"P": 11.0, "R1": 11.0, "R3": 11.0})
        self.assertEqual(ind.value("PO"), (11 + 11 + 12) / 3)
        self.assertEqual(ind.value(42), -1.0)  # outside the table, as the key's table says

    def test_calculate_false_stores_without_calculating(self):
        ind = qvr.Indicator("STATICPCL")
        ind.update(1, 20240101, 0, 10, 12, 8, 11, 1, 1, calculate=False)
        ind.update(2, 20240102, 0, 11, 11, 11, 11, 1, 1, calculate=False)
        self.assertEqual(ind.update(3, 20240103, 0, 12, 13, 9, 10, 1, 1), 0)
        # No day's range was collected: the levels come from the reset range, not from the bars.
        self.assertNotEqual(ind.value("P"), 11.0)

    def test_status_text_and_distinct_ids(self):
        a, b = qvr.Indicator("STATICPCL", symbol="AAPL"), qvr.Indicator("STATICPCL")
        self.assertNotEqual(a.id, b.id)
        self.assertIsInstance(a.status(), str)



class CatalogTexts(unittest.TestCase):
    def test_every_key_and_column_is_described_for_every_build(self):
        for build in BUILDS:
            for info in qvr.catalog(build):
                with self.subTest(build=build, key=info.key):
                    self.assertIn(build, info.builds)
                    self.assertGreater(len(info.description), 40)
                    self.assertEqual(info.build_differences != "", info.key in ("SWINGRSI", "VEGA"))
                    for c in info.columns:
                        self.assertRegex(info.meaning(c.index), r"^[^\n]+, [^,\n]+$")

    def test_demo_parameters_of_the_styles_are_parameters_of_their_keys(self):
        for build in BUILDS:
            for key, params in TEST_PARAMS.items():
                for index, value in params.items():
                    with self.subTest(build=build, key=key, index=index):
                        p = qvr.catalog(build).key(key).param(index)
                        if p.low is not None:
                            self.assertTrue(p.low <= value <= p.high)

    def test_a_range_of_outputs_shares_one_meaning(self):
        info = qvr.catalog().key("MARKETMAP")
        self.assertEqual(info.meaning("bucket_0"), info.meaning(298))
        self.assertNotEqual(info.meaning("bucket_0"), info.meaning("mark_0"))
        self.assertEqual(info.meaning("window_low"), "lowest low of the profile window, price")


class Refusals(unittest.TestCase):
    def assertOneLine(self, error):
        self.assertNotIn("\n", str(error.exception))

    def test_unknown_key(self):
        with self.assertRaises(qvr.UnknownKeyError) as e:
            qvr.Indicator("staticpcl")
        self.assertIn("unknown key 'staticpcl'", str(e.exception))
        self.assertIn("STATICPCL", str(e.exception))
        self.assertOneLine(e)

    def test_unknown_parameter_by_index_and_name(self):
        for params, text in (({0: 1}, "key STATICPCL has no parameter 0"), ({"nope": 1}, "no parameter 'nope'")):
            with self.subTest(params=params), self.assertRaises(qvr.UnknownParameterError) as e:
                qvr.Indicator("STATICPCL", params=params)
            self.assertIn(text, str(e.exception))

    def test_unknown_output(self):
        with self.assertRaises(qvr.UnknownParameterError) as e:
            qvr.Indicator("STATICPCL", outputs=["Q"])
        self.assertIn("no output 'Q'", str(e.exception))

    def test_bar_values_that_cannot_be_sent(self):
        ind = qvr.Indicator("STATICPCL")
        bad = [
            ((2**31, 1, 0, 1, 1, 1, 1, 0, 0), "bar 2147483648 is not a 32-bit integer"),
            ((1, 20240101.5, 0, 1, 1, 1, 1, 0, 0), "date 20240101.5 is not a 32-bit integer"),
            ((1, 1, float("nan"), 1, 1, 1, 1, 0, 0), "time nan is not a 32-bit integer"),
            ((1, 1, 0, "1", 1, 1, 1, 0, 0), "open '1' is not a number"),
            ((1, 1, 0, 1, 1, 1, None, 0, 0), "close None is not a number"),
        ]
        for args, text in bad:
            with self.subTest(args=args), self.assertRaises(qvr.BarsError) as e:
                ind.update(*args)
            self.assertEqual(str(e.exception), text)
        # NaN and infinite prices are the host's to send.
        self.assertEqual(ind.update(1, 20240101, 0, float("nan"), float("inf"), -1e308, 0, 0, 0), 0)

    def test_library_not_found_or_not_loadable(self):
        with tempfile.TemporaryDirectory() as d:
            text = Path(d) / "libQVRIndicators.so"
            text.write_text("not a library")
            for path, message in ((Path(d) / "none.so", "cannot load library"), (text, "cannot load library")):
                with self.subTest(path=path), self.assertRaises(qvr.LibraryNotFoundError) as e:
                    qvr.Indicator("STATICPCL", library=path)
                self.assertIn(message, str(e.exception))
            with mock.patch.dict(os.environ, {"QVR_BUILD_TREE": d, "QVR_LIBRARY": ""}):
                with self.assertRaises(qvr.LibraryNotFoundError) as e:
                    qvr.Indicator("STATICPCL")
                self.assertIn("no full library found", str(e.exception))

    def test_unknown_build(self):
        with self.assertRaises(qvr.LibraryNotFoundError) as e:
            qvr.Indicator("STATICPCL", build="gold")
        self.assertIn("unknown build 'gold'", str(e.exception))

    def test_library_from_the_environment(self):
        early = library_path("early")
        with mock.patch.dict(os.environ, {"QVR_LIBRARY": str(early)}):
            self.assertEqual(qvr.Indicator("STATICPCL").library_path, early)


if __name__ == "__main__":
    unittest.main()
