"""The benchmark report's per-key figures (the instruction counts before the rework, and
the targets) name exactly the keys of the catalog, so that a new key cannot go unmeasured."""

import importlib.util
import unittest

import qvrindicators as qvr
from qvrindicators.locate import BUILDS
from support import SOURCE_TREE


def bench_report():
    found = importlib.util.spec_from_file_location("bench_report", SOURCE_TREE / "scripts/bench_report.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class BenchBaselines(unittest.TestCase):
    def test_every_key_has_a_baseline_and_every_target_a_key(self):
        report = bench_report()
        keys = {info.key for build in BUILDS for info in qvr.catalog(build)}
        self.assertEqual(set(report.INSTRUCTIONS_BEFORE), keys)
        self.assertLessEqual(set(report.INSTRUCTION_TARGETS), keys)
        for key in keys:
            self.assertGreater(report.instruction_target(key), 0, key)
