"""Each sample's report page, made as the demo makes it, in headless Chromium from
file://: no console error or uncaught exception, nothing loaded but the page,
every key's pane drawn with data equal to the replay tool's CSV bit for bit, and
a screenshot that is not blank."""

import io
import json
import os
import sys
import tempfile
import time
import unittest
from pathlib import Path

import numpy as np
import pandas as pd
from matplotlib import image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
import qvrindicators as qvr  # noqa: E402
from qvrindicators.report import report  # noqa: E402
from qvrindicators.styles import style_for  # noqa: E402
from support import DATA, TEST_PARAMS, catalog_keys, differing_cells, replay  # noqa: E402

CHROMEDRIVER = "/usr/bin/chromedriver"  # Debian's chromium-driver, for Debian's chromium
SIZE = (1600, 900)
LOAD_SECONDS = 60

# The page's numbers as JSON text: the strings "NaN", "Infinity", "-Infinity" and
# "-0" where JSON has no number or drops the sign.
READ_COLUMNS = """
const numbers = (k, v) => typeof v !== "number" ? v : Object.is(v, -0) ? "-0" : Number.isFinite(v) ? v : String(v);
const source = arguments[0] === null ? window.qvrReport.bars : window.qvrReport.keys[arguments[0]].columns;
return JSON.stringify(source, numbers);
"""


def browser(profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--window-size={SIZE[0]},{SIZE[1]}",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def replay_params():
    return [a for key, params in TEST_PARAMS.items() for i, v in params.items() for a in ("--param", f"{key}:{i}={v}")]


class ReportPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        out = Path(cls.dir.name)
        cls.samples = sorted(DATA.glob("*.csv"))
        assert cls.samples, f"no sample bars in {DATA}"
        for bars in cls.samples:
            status, _, err = replay(["--all", str(out / bars.stem), *replay_params(), str(bars)])
            assert status == 0, err
            report(qvr.read_bars(bars), out / bars.stem / "index.html", params=TEST_PARAMS, source=bars)
        cls.driver = browser(out / "profile")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.dir.cleanup()

    def open(self, page):
        self.driver.get(page.as_uri())
        deadline = time.monotonic() + LOAD_SECONDS
        while not self.driver.execute_script("return document.body.dataset.ready === 'true'"):
            self.assertLess(time.monotonic(), deadline, f"{page} did not finish drawing")
            time.sleep(0.1)

    def read(self, key=None):
        return json.loads(self.driver.execute_script(READ_COLUMNS, key))

    def test_each_sample_page(self):
        keys = catalog_keys()
        for bars in self.samples:
            page = Path(self.dir.name) / bars.stem / "index.html"
            with self.subTest(sample=bars.name):
                self.open(page)
                errors = [e for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")]
                self.assertEqual(errors, [])
                fetched = self.driver.execute_script(
                    "return performance.getEntriesByType('resource').map((e) => e.name)")
                self.assertEqual(fetched, [])
                panes = self.driver.execute_script(
                    "return Object.fromEntries([...document.querySelectorAll('section[data-key]')]"
                    ".map((e) => [e.dataset.key, Number(e.dataset.bars)]))")
                self.assertEqual(sorted(panes), sorted(keys))

                frame = pd.read_csv(bars, float_precision="round_trip")
                got_bars = self.read()
                for name in ("open", "high", "low", "close", "volume1", "volume2"):
                    self.assertEqual(differing_cells(np.array(got_bars[name], dtype=float), frame[name]), [], name)
                for key in keys:
                    with self.subTest(key=key):
                        style = style_for(key)
                        if style.levels or style.profile or style.trades:
                            self.assertEqual(panes[key], len(frame), "every candle drawn")
                        else:  # lines start once their windows fill
                            self.assertTrue(len(frame) // 2 < panes[key] <= len(frame), f"{panes[key]} bars drawn")
                        csv = pd.read_csv(page.parent / f"{key}.csv", float_precision="round_trip")
                        names = qvr.catalog().key(key).names
                        got = np.array(self.read(key), dtype=float).T
                        self.assertEqual(differing_cells(got, csv[names].to_numpy(dtype=np.float64)), [])

                # The cursor over the bars moves every pane's legend from the newest bar to its bar.
                legends = "return [...document.querySelectorAll('.legend .at')].map((e) => e.textContent)"
                newest = self.driver.execute_script(legends)
                top = self.driver.find_element(By.CSS_SELECTOR, "#bars .chart")
                ActionChains(self.driver).move_to_element_with_offset(top, -top.size["width"] // 4, 0).perform()
                at = self.driver.execute_script(legends)
                self.assertEqual(len(at), len(keys) + 1)
                self.assertEqual(len(set(newest)), 1, newest)
                self.assertEqual(len(set(at)), 1, at)
                self.assertNotEqual(at, newest)

                self.driver.set_window_size(*SIZE)
                shot = image.imread(io.BytesIO(self.driver.get_screenshot_as_png()), format="png")
                self.assertEqual(shot.shape[1], SIZE[0])
                pixels = shot[..., :3].reshape(-1, 3)
                colours = np.unique((pixels * 255).astype(np.uint8), axis=0)
                self.assertGreater(len(colours), 50, "screenshot has too few colours to hold charts")
                self.assertGreater(np.mean(np.any(pixels < 0.9, axis=1)), 0.02, "screenshot is nearly all white")


if __name__ == "__main__":
    unittest.main()
