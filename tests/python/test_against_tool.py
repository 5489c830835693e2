"""The package gives the replay tool's numbers, key by key and build by build."""

import io
import json
import tempfile
import unittest
from pathlib import Path

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.locate import package_file
from support import BUILDS, TEST_PARAMS, replay, sample_bars


def param_args(key):
    return [a for i, v in TEST_PARAMS.get(key, {}).items() for a in ("--param", f"{i}={v}")]


class AgainstTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frame, text = sample_bars()
        cls.dir = tempfile.TemporaryDirectory()
        cls.bars = Path(cls.dir.name) / "bars.csv"
        cls.bars.write_text(text)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_every_key_in_every_build(self):
        checked = 0
        for build in BUILDS:
            library = qvr.locate.library_path(build)
            for info in qvr.catalog(build):
                for updates, warmup in ((0, "keep"), (3, "keep"), (0, "nan"), (3, "nan")):
                    with self.subTest(build=build, key=info.key, updates=updates, warmup=warmup):
                        status, out, err = replay(["--key", info.key, "--library", str(library), "--updates",
                                                   str(updates), "--warmup", warmup, *param_args(info.key),
                                                   str(self.bars)])
                        self.assertEqual(status, 0, err)
                        expected = pd.read_csv(io.StringIO(out), float_precision="round_trip")
                        got = qvr.run(self.frame, info.key, params=TEST_PARAMS.get(info.key), updates=updates,
                                      build=build, warmup=warmup)
                        self.assertEqual(list(expected.columns), ["date", "time", *info.names])
                        self.assertEqual(list(got.columns), info.names)
                        self.assertTrue(got.index.equals(self.frame.index))
                        want = expected[info.names].to_numpy(dtype=np.float64)
                        have = got.to_numpy()
                        same = (want == have) | (np.isnan(want) & np.isnan(have))
                        bad = np.argwhere(~same)
                        self.assertEqual(bad.size, 0, f"first difference at row, column {bad[:1].tolist()}")
                        checked += 1
        self.assertGreater(checked, 0, "no build serves any key")

    def test_each_build_has_its_own_table(self):
        # SWINGRSI publishes five boxes in the full build, one in the single-box
        # build and none in the others; only the early build's VEGA lacks level_mode.
        boxes = {"full": 5, "single-box": 1, "standard": 0, "early": 0}
        for build in BUILDS:
            rsi = qvr.catalog(build).key("SWINGRSI")
            self.assertEqual(sum(n.endswith("_marker") for n in rsi.names), boxes[build], build)
            vega = [p.name for p in qvr.catalog(build).key("VEGA").params]
            self.assertEqual("level_mode" in vega, build != "early", build)
            status, out, err = replay(["--list", "--json", "--build", build])
            self.assertEqual(status, 0, err)
            self.assertEqual(json.loads(out)["build"], build)

    def test_the_carried_catalog_is_the_tools(self):
        for build in BUILDS:
            with self.subTest(build=build):
                status, out, err = replay(["--list", "--json", "--build", build])
                self.assertEqual(status, 0, err)
                self.assertEqual(json.loads(package_file(f"catalog/{build}.json").read_text()), json.loads(out))


if __name__ == "__main__":
    unittest.main()
