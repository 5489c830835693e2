"""The wheel: built offline, installed with no index into a fresh venv, run outside the checkout."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

import numpy as np

import qvrindicators as qvr
from qvrindicators.locate import BUILDS, PACKAGE_DIR, VERSION, build_tree, web_build_dir
from support import SOURCE_TREE, TEST_PARAMS, sample_bars

# Run by the installed package: every key of every build over the bars, saved for
# comparison, and a report page.
INSTALLED_RUN = """
import json, sys
import numpy as np
import qvrindicators as qvr
from qvrindicators.engine import engine_library_path
from qvrindicators.locate import BUILDS, library_path
from qvrindicators.report import CHART_LIBRARY, report
bars, out, page = sys.argv[1], sys.argv[3], sys.argv[4]
params = {key: {int(i): v for i, v in p.items()} for key, p in json.loads(sys.argv[2]).items()}
frame = qvr.read_bars(bars)
results = {}
for build in BUILDS:
    for info in qvr.catalog(build):
        results[f"{build}/{info.key}"] = qvr.run(frame, info.key, params=params.get(info.key), build=build).to_numpy()
np.savez(out, **results)
report(frame, page, keys=["RATIO"])
files = [qvr.__file__, str(CHART_LIBRARY)]
files += [str(library_path(b)) for b in BUILDS] + [str(engine_library_path(b)) for b in BUILDS]
print(json.dumps({"version": qvr.__version__, "files": files}))
"""


def run(*args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, args))} failed ({done.returncode}): {done.stderr[-2000:]}")
    return done.stdout


class Wheel(unittest.TestCase):
    def test_installed_offline_it_runs_every_key_from_outside_the_checkout(self):
        # scripts/wheel would build a missing one, changing build-web/ while other tests read it.
        self.assertIsNotNone(web_build_dir(), "no web build for the wheel to carry: run scripts/web first")
        with tempfile.TemporaryDirectory() as d:
            d = Path(d)
            run(SOURCE_TREE / "scripts" / "wheel", d / "dist", env={**os.environ, "QVR_BUILD_TREE": str(build_tree())})
            wheels = list((d / "dist").glob("*.whl"))
            self.assertEqual(len(wheels), 1)
            self.assertRegex(wheels[0].name, rf"^qvrindicators-{re.escape(VERSION)}-py3-none-linux_\w+\.whl$")
            names = set(zipfile.ZipFile(wheels[0]).namelist())
            carried = {f"qvrindicators/{p.relative_to(PACKAGE_DIR)}" for p in PACKAGE_DIR.rglob("*")
                       if p.is_file() and "__pycache__" not in p.parts}
            carried |= {f"qvrindicators/lib/{b}/{name}" for b in BUILDS for name in ("libQVRIndicators.so",
                                                                                      "libqvrengine.so")}
            carried |= {f"qvrindicators/catalog/{b}.json" for b in BUILDS}
            carried |= {"qvrindicators/qvr_builds.json", "qvrindicators/web/qvrindicators.mjs",
                        "qvrindicators/web/standard/qvrindicators.wasm", "qvrindicators/web/early/qvrindicators.wasm"}
            self.assertEqual(carried - names, set())

            venv = d / "venv"
            run(sys.executable, "-m", "venv", "--system-site-packages", venv)
            python = venv / "bin" / "python"
            run(python, "-m", "pip", "install", "--quiet", "--no-index", wheels[0])
            _, text = sample_bars()
            (d / "bars.csv").write_text(text)
            # Neither the build tree nor QVR_LIBRARY is used while the package carries its own libraries.
            env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            env.update(QVR_BUILD_TREE=str(d / "no-build-tree"), QVR_LIBRARY=str(d / "no-library.so"),
                       QVR_WEB_BUILD=str(d / "no-web-build"))
            work = d / "elsewhere"
            work.mkdir()
            report = json.loads(run(python, "-c", INSTALLED_RUN, d / "bars.csv", json.dumps(TEST_PARAMS), d / "out.npz",
                                    d / "page.html", cwd=work, env=env))
            self.assertEqual(report["version"], VERSION)
            for path in report["files"]:
                self.assertTrue(Path(path).resolve().is_relative_to(venv.resolve()), path)
            page = (d / "page.html").read_text()
            self.assertIn("window.LightweightCharts", page)
            self.assertIn('const INLINED = {"standard":', page)  # the package's web build: live parameters

            frame = qvr.read_bars(d / "bars.csv")
            installed = np.load(d / "out.npz")
            self.assertEqual(len(installed.files), sum(len(list(qvr.catalog(b))) for b in BUILDS))
            for name in installed.files:
                build, key = name.split("/")
                with self.subTest(build=build, key=key):
                    here = qvr.run(frame, key, params=TEST_PARAMS.get(key), build=build).to_numpy()
                    self.assertTrue(np.array_equal(here.view(np.uint64), installed[name].view(np.uint64)))


if __name__ == "__main__":
    unittest.main()
