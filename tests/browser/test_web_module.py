"""The web module in headless Chromium from file://: a page that carries
qvrindicators.inline.mjs replays both samples through every key of each web build,
one call a bar and three, and its digest of each key's outputs equals the digest
of qvr-replay's CSV (the native library). Nothing is fetched and nothing is logged
as an error."""

import json
import os
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import numpy as np
import pandas as pd
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SOURCE = Path(__file__).resolve().parents[1].parent
WEB = Path(os.environ.get("QVR_WEB_BUILD") or SOURCE / "build-web")
REPLAY = Path(os.environ.get("QVR_BUILD_TREE") or SOURCE / "build") / "qvr-replay"
SAMPLES = sorted((SOURCE / "data").glob("*.csv"))
PARAMS = json.loads((SOURCE / "tests/support/replay_params.json").read_text())["params"]
UPDATES = (0, 3)
CHROMEDRIVER = "/usr/bin/chromedriver"  # Debian's chromium-driver, for Debian's chromium
RUN_SECONDS = 120

# Runs in the page after the inlined modules: every build, sample, --updates and key.
PAGE_SCRIPT = """
const cases = JSON.parse(document.getElementById("cases").textContent);
try {
  const digests = {};
  for (const build of builds) {
    const library = await loadLibrary(build);
    for (const sample of cases.samples) {
      const bars = parseBars(document.getElementById(sample).textContent);
      for (const updates of cases.updates)
        for (const [key, indexes] of Object.entries(cases.keys[build])) {
          const params = Object.entries(cases.params[key] ?? {}).map(([i, v]) => [Number(i), v]);
          const values = replayKey(library, key, params, indexes, bars, updates);
          digests[`${build} ${sample} ${updates} ${key}`] = values === null ? "refused" : digest(values);
        }
    }
  }
  window.qvrDigests = digests;
} catch (e) {
  window.qvrFailure = String(e && e.stack || e);
}
document.body.dataset.done = "true";
"""


def native_digest(csv):
    """replay_bars.mjs's digest of a qvr-replay CSV's outputs (after date and time)."""
    values = pd.read_csv(csv, float_precision="round_trip").iloc[:, 2:].to_numpy(dtype=np.float64)
    values = np.where(np.isnan(values), np.nan, values).astype("<f8").ravel()
    words = values.view("<u4").astype(np.uint64)
    weights = 2 * np.arange(len(words), dtype=np.uint64) + 1
    return f"{int((words * weights).sum(dtype=np.uint64)) & 0xFFFFFFFF:08x}"


def output_indexes(build):
    listing = json.loads(subprocess.run([REPLAY, "--list", "--json", "--build", build], check=True,
                                        capture_output=True, text=True).stdout)
    return {k["key"]: [i for o in k["outputs"] for i in range(o["first"], o["last"] + 1)] for k in listing["keys"]}


def browser(profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class WebModuleInChromium(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for f in (WEB / "qvrindicators.inline.mjs", REPLAY):
            assert f.is_file(), f"missing {f}: run scripts/web and build {REPLAY.parent}"
        assert SAMPLES, "no sample bars in data/"
        cls.dir = tempfile.TemporaryDirectory()
        cls.out = Path(cls.dir.name)
        cls.builds = json.loads(subprocess.run(
            ["node", "--input-type=module", "-e",
             f"import {{ builds }} from {json.dumps((WEB / 'qvrindicators.mjs').as_uri())};"
             "console.log(JSON.stringify(builds))"], check=True, capture_output=True, text=True).stdout)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def expected(self):
        digests = {}
        params = [a for key, values in PARAMS.items() for i, v in values.items() for a in ("--param", f"{key}:{i}={v}")]
        for build in self.builds:
            for sample in SAMPLES:
                for updates in UPDATES:
                    run = self.out / f"{build}-{sample.stem}-{updates}"
                    subprocess.run([REPLAY, "--all", run, "--build", build, "--updates", str(updates), *params,
                                    sample], check=True, capture_output=True)
                    for csv in sorted(run.glob("*.csv")):
                        digests[f"{build} {sample.name} {updates} {csv.stem}"] = native_digest(csv)
        return digests

    def page(self):
        cases = {"samples": [s.name for s in SAMPLES], "updates": list(UPDATES), "params": PARAMS,
                 "keys": {build: output_indexes(build) for build in self.builds}}
        modules = (WEB / "qvrindicators.inline.mjs").read_text() + (SOURCE / "tests/web/replay_bars.mjs").read_text()
        data = "".join(f'<script type="text/plain" id="{s.name}">{s.read_text()}</script>\n' for s in SAMPLES)
        page = self.out / "index.html"
        page.write_text(f'<!doctype html><meta charset="utf-8"><title>qvrindicators.mjs</title><body>\n{data}'
                        f'<script type="application/json" id="cases">{json.dumps(cases)}</script>\n'
                        f'<script type="module">\n{modules}\n{PAGE_SCRIPT}</script>\n')
        return page

    def test_digests_equal_the_native_library(self):
        expected = self.expected()
        driver = browser(self.out / "profile")
        try:
            driver.get(self.page().as_uri())
            deadline = time.monotonic() + RUN_SECONDS
            while not driver.execute_script("return document.body && document.body.dataset.done === 'true'"):
                self.assertLess(time.monotonic(), deadline, "the page did not finish")
                time.sleep(0.2)
            self.assertIsNone(driver.execute_script("return window.qvrFailure ?? null"))
            errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")]
            self.assertEqual(errors, [])
            self.assertEqual(driver.execute_script("return performance.getEntriesByType('resource').length"), 0)
            got = driver.execute_script("return window.qvrDigests")
        finally:
            driver.quit()
        keys = sum(len(output_indexes(build)) for build in self.builds)
        self.assertEqual(len(expected), keys * len(SAMPLES) * len(UPDATES), "qvr-replay served every key")
        self.assertEqual(sorted(got), sorted(expected))
        self.assertEqual({k: {"page": got[k], "native": v} for k, v in expected.items() if got[k] != v}, {})


if __name__ == "__main__":
    unittest.main()
