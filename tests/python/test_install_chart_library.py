"""scripts/install-chart-library against a stand-in npm that packs the checked files:
it installs them, fetches nothing once they are there, refuses a package that does
not match, and puts each file into place whole, so that a report made meanwhile
never reads half a library."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from qvrindicators.report import CHART_LIBRARY
from support import SOURCE_TREE

# Packs $FAKE_PACKAGE/package as npm pack would, noting each call in $NPM_CALLS.
FAKE_NPM = """#!/bin/sh
echo "$*" >> "$NPM_CALLS"
tar -czf lightweight-charts.tgz -C "$FAKE_PACKAGE" package
echo lightweight-charts.tgz
"""


class InstallChartLibrary(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = Path(self.dir.name)
        (root / "scripts").mkdir()
        shutil.copy(SOURCE_TREE / "scripts" / "install-chart-library", root / "scripts")
        self.dest = root / "python" / "qvrindicators" / "report_assets"
        self.package = root / "npm" / "package"
        (self.package / "dist").mkdir(parents=True)
        self.library = CHART_LIBRARY.read_bytes()
        (self.package / "dist" / CHART_LIBRARY.name).write_bytes(self.library)
        shutil.copy(CHART_LIBRARY.parent / "LICENSE", self.package / "LICENSE")
        bin_dir = root / "bin"
        bin_dir.mkdir()
        (bin_dir / "npm").write_text(FAKE_NPM)
        (bin_dir / "npm").chmod(0o755)
        self.calls = root / "npm-calls"
        self.env = {**os.environ, "PATH": f"{bin_dir}:{os.environ['PATH']}", "FAKE_PACKAGE": str(self.package.parent),
                    "NPM_CALLS": str(self.calls)}
        self.script = root / "scripts" / "install-chart-library"

    def tearDown(self):
        self.dir.cleanup()

    def install(self):
        return subprocess.run([str(self.script)], capture_output=True, text=True, env=self.env)

    def fetches(self):
        return len(self.calls.read_text().splitlines()) if self.calls.exists() else 0

    def test_installs_the_checked_files_and_fetches_nothing_once_they_are_there(self):
        for fetched in (1, 1):
            done = self.install()
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual((self.dest / CHART_LIBRARY.name).read_bytes(), self.library)
            self.assertEqual(sorted(p.name for p in self.dest.iterdir()), ["LICENSE", CHART_LIBRARY.name])
            self.assertEqual(self.fetches(), fetched)

    def test_a_half_written_library_is_replaced_whole_not_rewritten_in_place(self):
        self.dest.mkdir(parents=True)
        half = self.library[:len(self.library) // 2]
        (self.dest / CHART_LIBRARY.name).write_bytes(half)
        # A reader that opened the old file (here a second name of it) keeps what it read.
        os.link(self.dest / CHART_LIBRARY.name, self.dest.parent / "reader")
        done = self.install()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((self.dest / CHART_LIBRARY.name).read_bytes(), self.library)
        self.assertEqual((self.dest.parent / "reader").read_bytes(), half)
        self.assertEqual(sorted(p.name for p in self.dest.iterdir()), ["LICENSE", CHART_LIBRARY.name])

    def test_a_package_that_does_not_match_is_refused_and_nothing_is_installed(self):
        (self.package / "dist" / CHART_LIBRARY.name).write_bytes(self.library + b"\n")
        done = self.install()
        self.assertEqual(done.returncode, 1)
        self.assertIn("does not match its pinned checksums", done.stderr)
        self.assertFalse(self.dest.exists())


if __name__ == "__main__":
    unittest.main()
