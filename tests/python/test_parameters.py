"""No silent NaN or zero: parameters that cannot be used are errors naming them,
values the key changes warn with what is used, and a lone volume column says what
it means for the keys that read volume2."""

import os
import subprocess
import sys
import unittest
import warnings

import qvrindicators as qvr
from qvrindicators.parameters import stored_value
from support import SampleFile, sample_bars


class Parameters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, _ = sample_bars(rows=60)

    def test_errors_name_the_parameter(self):
        cases = [
            ("RATIO", {"lookback_length": "x"}, qvr.ParameterError, "lookback_length",
             "key RATIO, parameter 'lookback_length': 'x' is not a number"),
            ("RATIO", {1: None}, qvr.ParameterError, "sum_length", "parameter 'sum_length': None is not a number"),
            ("RATIO", {"nope": 3}, qvr.UnknownParameterError, "nope", "key RATIO has no parameter 'nope'"),
            ("VIXDIFF", None, qvr.ParameterError, "momentum_length",
             "key VIXDIFF has no defaults for momentum_length, smoothing_length, difference_length, "
             "stochastic_periods, signal_length: set each (params={'momentum_length': ...}"),
            ("VDVRS", dict.fromkeys(range(4), 5), qvr.ParameterError, "ratio_sum_length",
             "key VDVRS has no defaults for ratio_sum_length"),
        ]
        for key, params, error, name, text in cases:
            with self.subTest(key=key, params=params), self.assertRaises(error) as e:
                qvr.run(self.frame, key, params=params)
            self.assertIn(text, str(e.exception))
            self.assertEqual(e.exception.parameter, name)
            self.assertIsInstance(e.exception, ValueError)  # the catches of before keep working

    def test_a_one_way_request_is_no_missing_parameter(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            qvr.run(self.frame, "SWINGRSI")

    def test_values_the_key_changes_warn_with_the_used_value(self):
        cases = [
            ("RATIO", {"lookback_length": 1000}, "key RATIO, parameter 'lookback_length': 1000 is used as 299 "
             "(whole numbers 1..299)"),
            ("RATIO", {0: 2.7}, "parameter 'lookback_length': 2.7 is used as 2"),
            ("COMBO", {"first_length": -1.5}, "parameter 'first_length': -1.5 is used as -1 (whole numbers)"),
            ("WALLIND", {"wall_mode": 3}, "parameter 'wall_mode': 3 is used as 0 (0 or 1)"),
            ("VEGA", {"stop_factor": 9}, "parameter 'stop_factor': 9 is used as 3 (-3..3)"),
        ]
        for key, params, text in cases:
            with self.subTest(key=key, params=params), self.assertWarns(qvr.ParameterWarning) as w:
                got = qvr.run(self.frame, key, params=params)
            self.assertIn(text, str(w.warning))
            self.assertEqual(w.filename, __file__)
            # The warning tells what the library did: the used value gives the same bits.
            used = {k: stored_value(qvr.catalog().key(key).param(k), float(v)) for k, v in params.items()}
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                same = qvr.run(self.frame, key, params=used)
            self.assertTrue((got.to_numpy().view("u8") == same.to_numpy().view("u8")).all())

    def test_values_kept_as_given_do_not_warn(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            qvr.run(self.frame, "RATIO", params={"lookback_length": 299.0, "sum_length": 1})
            qvr.run(self.frame, "COMBO", params={"band_factor": 2.25})

    def test_a_lone_volume_column_warns_for_the_keys_that_read_volume2(self):
        lone = self.frame.drop(columns=["volume2"]).rename(columns={"volume1": "Volume"})
        with self.assertWarns(qvr.BarsWarning) as w:
            qvr.run_all(lone, keys=["RATIO", "VOLDELTA"])
        self.assertIn("VOLDELTA see no down volume; volume_split=\"close-location\" splits it", str(w.warning))
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            qvr.run(lone, "RATIO")
            qvr.run(lone, "VOLDELTA", volume_split="close-location")


class CommandLine(SampleFile):
    rows = 120

    def charts(self, *args):
        done = subprocess.run([sys.executable, "-m", "qvrindicators", *map(str, args)], capture_output=True, text=True,
                              env={**os.environ, "PYTHONWARNINGS": "default"})
        return done.returncode, done.stderr

    def test_a_chart_of_a_key_without_defaults_names_its_parameters(self):
        status, err = self.charts("chart", self.bars, "--key", "VIXDIFF", "-o", self.out / "v.png")
        self.assertEqual(status, 1)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertIn("key VIXDIFF has no defaults for momentum_length, smoothing_length", err)
        self.assertFalse((self.out / "v.png").exists())

    def test_charts_leave_such_keys_out_with_one_warning(self):
        status, err = self.charts("charts", self.bars, "-o", self.out / "all", "--param", "VDVRS:0=5")
        self.assertEqual(status, 0, err)
        self.assertEqual(err.count("ParameterWarning"), 1, err)
        self.assertIn("VIXDIFF (momentum_length", err)
        self.assertIn("VDVRS (average_length", err)
        drawn = {p.stem for p in (self.out / "all").glob("*.png")}
        self.assertEqual(drawn, {k.key for k in qvr.catalog()} - {"VIXDIFF", "VDVRS"})


if __name__ == "__main__":
    unittest.main()
