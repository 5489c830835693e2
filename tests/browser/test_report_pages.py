"""Each sample's report page, made as the demo makes it (boxes from a box server
over data/boxes), in headless Chromium from file://: no console error or uncaught
exception, nothing loaded but the page, every key's pane drawn with data equal to
the replay tool's CSV bit for bit, the first view on the newest bars, numbers
formatted as formats.py writes them with the exact value in the hover title, no
constant output in a legend, and a screenshot that is not blank. Pages with a pane
all NaN and with keys whose parameters have no defaults open on the newest bars
too, and name the parameters to set. Live parameters: a change recomputes a key in
the page exactly as run computes it, with the trade marks and profiles of the
report; keys the page's web build computes otherwise keep their parameters; a page
made without a web build says so; a recompute over 10^5 bars is timed."""

import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from unittest import mock

import numpy as np
import pandas as pd
from matplotlib import image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
import qvrindicators as qvr  # noqa: E402
from qvrindicators import formats  # noqa: E402
from qvrindicators.locate import build_tree, web_build_dir  # noqa: E402
from qvrindicators.report import WARMUP, json_number, page_data, render, report  # noqa: E402
from qvrindicators.styles import box_color, style_for  # noqa: E402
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


# The demo's parameters, and SWINGRSI's boxes downloaded from the box server the tests start.
PARAMS = {**TEST_PARAMS, "SWINGRSI": {3: 1}}
FIRST_VIEW = 300

# What each legend value of a kind may hold: the numbers in it, each as its format writes them.
NUMBER = re.compile(r"-?[0-9][0-9.]*(?:e[+-][0-9]+)?[KMBT]?")


def significant_digits(token):
    """Significant digits of a number as written: trailing zeros count after a point."""
    mantissa = re.sub(r"e.*|[KMBT]$", "", token).lstrip("-")
    digits = mantissa.replace(".", "").lstrip("0")
    return len(digits) if "." in mantissa else len(digits.rstrip("0"))


def allowed(token, kind, decimals):
    """Whether ``token`` (a number as a legend writes it) has no more digits than its kind's format allows."""
    if kind == "price" and "e" not in token:
        return re.fullmatch(rf"-?[0-9]+\.[0-9]{{{decimals}}}" if decimals else "-?[0-9]+", token) is not None
    if kind == "count" and re.fullmatch("-?[0-9]+", token):
        return True
    fraction = re.sub(r"e.*|[KMBT]$", "", token).partition(".")[2]
    limit = formats.VOLUME_SIGNIFICANT if kind == "volume" else formats.SIGNIFICANT
    return significant_digits(token) <= limit and len(fraction) <= formats.MAX_DECIMALS


def js_text(v):
    """A double as text that JavaScript's Number() reads back to it."""
    return "NaN" if math.isnan(v) else ("Infinity" if v > 0 else "-Infinity") if math.isinf(v) else repr(v)


def replay_params(params=PARAMS):
    return [a for key, values in params.items() for i, v in values.items() for a in ("--param", f"{key}:{i}={v}")]


def replay_warmup():
    """The replay tool's warm-up option for the report's (the page's data are run's with the report's warm-up)."""
    return ["--warmup", WARMUP]


def symbol_of(bars):
    return bars.stem.split("-")[0].upper()


def start_box_server():
    """The box server over data/boxes on a free port: (process, address)."""
    server = subprocess.Popen([str(build_tree() / "qvr-box-server"), "--dir", str(DATA / "boxes"), "--listen",
                               "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    assert line.startswith("listening on "), f"box server said {line!r}"
    return server, line.split()[-1]

# The legends as shown (a pane without a chart has none): per pane (None for the bars), its date and each
# item's name, value, kind and title.
READ_LEGENDS = """
return [...document.querySelectorAll('.legend')].filter((legend) => legend.querySelector('.at')).map((legend) => ({
  key: legend.closest('section').dataset.key || null,
  at: legend.querySelector('.at').textContent,
  items: [...legend.querySelectorAll('.item')].map((e) => ({ name: e.querySelector('.name').textContent.trim(),
    value: e.querySelector('.value').textContent, kind: e.querySelector('.value').dataset.kind || null,
    title: e.title })),
  kinds: [...legend.querySelectorAll('.kind')].map((e) => e.lastChild.textContent.trim()),
}));
"""


# Sets parameters of a key in turn through window.qvrReport.setParam: null, or the error's text.
SET_PARAMS = """
const [key, settings, done] = arguments;
(async () => { for (const [name, value] of settings) await window.qvrReport.setParam(key, name, value); })()
  .then(() => done(null), (e) => done(String(e)));
"""
# A key's drawn outputs as the hex of their doubles (null where none is drawn).
READ_VALUES = """
const [key, names] = arguments;
const hex = (v) => { if (v === null) return null; const d = new DataView(new ArrayBuffer(8)); d.setFloat64(0, v);
  return [...new Uint8Array(d.buffer)].map((b) => b.toString(16).padStart(2, "0")).join(""); };
return names.map((name) => window.qvrReport.values(key, name).map(hex));
"""
# A recompute timed from the call of setParam to its pane drawn, beside the recompute alone.
TIMED_SET = """
const [key, name, value, done] = arguments;
const start = performance.now();
window.qvrReport.setParam(key, name, value).then(() => done([performance.now() - start,
  window.qvrReport.recomputeMs(key)]), (e) => done(String(e)));
"""
MANY_BARS = 100_000


def from_hex(columns):
    return np.array([[np.nan if h is None else np.frombuffer(bytes.fromhex(h), ">f8")[0] for h in column]
                     for column in columns], dtype=np.float64).T


def drawn(values):
    """run's outputs as the page draws them: NaN where a value is not finite."""
    values = np.array(values, dtype=np.float64)
    return np.where(np.isfinite(values), values, np.nan)


def many_bars(count=MANY_BARS, seed=3):
    """A random walk of one-minute bars."""
    rng = np.random.default_rng(seed)
    close = np.round(100 + np.cumsum(rng.normal(0, 0.05, count)), 2)
    open_ = np.round(np.concatenate([[100.0], close[:-1]]), 2)
    spread = np.round(np.abs(rng.normal(0, 0.04, (2, count))), 2)
    volume = rng.integers(1, 500, (2, count)).astype(float)
    return pd.DataFrame({"datetime": pd.date_range("2020-01-01", periods=count, freq="min"), "open": open_,
                         "high": np.maximum(open_, close) + spread[0], "low": np.minimum(open_, close) - spread[1],
                         "close": close, "volume1": volume[0] + volume[1], "volume2": volume[1]})


class ReportPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        assert web_build_dir() is not None, "no web build for the pages' live parameters: run scripts/web first"
        cls.dir = tempfile.TemporaryDirectory()
        out = Path(cls.dir.name)
        cls.samples = sorted(DATA.glob("*.csv"))
        assert cls.samples, f"no sample bars in {DATA}"
        server, address = start_box_server()
        # Straight to the server, whatever proxy the environment names.
        local = {"QVR_BOX_SERVER": address, **{name: ",".join(filter(None, ["127.0.0.1", os.environ.get(name)]))
                                               for name in ("no_proxy", "NO_PROXY")}}
        try:
            with mock.patch.dict(os.environ, local):
                for bars in cls.samples:
                    status, _, err = replay(["--all", str(out / bars.stem), "--symbol", symbol_of(bars),
                                             *replay_warmup(), *replay_params(), str(bars)])
                    assert status == 0, err
                    report(qvr.read_bars(bars), out / bars.stem / "index.html", params=PARAMS, source=bars,
                           symbol=symbol_of(bars))
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()
        first = qvr.read_bars(cls.samples[0])
        # Keys whose parameters have no defaults, left unset, beside one that draws.
        cls.unset_page = out / "unset.html"
        report(first, cls.unset_page, keys=["RATIO", "VIXDIFF", "VDVRS"], source=cls.samples[0])
        # A pane whose every value is NaN, as a warm-up longer than the bars leaves it.
        data = page_data(first, keys=["RATIO", "COMBO"], source=cls.samples[0])
        data["keys"][1]["columns"] = [["NaN"] * len(first) for _ in data["keys"][1]["columns"]]
        cls.nan_page = out / "all-nan.html"
        cls.nan_page.write_text(render(data))
        # Every key with the replay tool's warm-up rows, NaN where an output is not yet defined.
        masked = out / "warmup"
        status, _, err = replay(["--all", str(masked), "--warmup", "nan", *replay_params(TEST_PARAMS),
                                 str(cls.samples[0])])
        assert status == 0, err
        data = page_data(first, params=TEST_PARAMS, source=cls.samples[0])
        for k in data["keys"]:
            csv = pd.read_csv(masked / f"{k['key']}.csv", float_precision="round_trip")
            k["columns"] = [[json_number(v) for v in csv[name].to_numpy(dtype=np.float64).tolist()]
                            for name in k["names"]]
        cls.warmup_page = out / "warmup.html"
        cls.warmup_page.write_text(render(data))
        # The early build's page carries the early web build: its VEGA recomputes too.
        cls.early_page = out / "early.html"
        report(first, cls.early_page, params=TEST_PARAMS, source=cls.samples[0], build="early")
        # Made where no web build is found.
        cls.fixed_page = out / "fixed.html"
        with mock.patch.dict(os.environ, {"QVR_WEB_BUILD": str(out / "no-web-build")}):
            report(first, cls.fixed_page, keys=["RATIO"], source=cls.samples[0])
        cls.many = many_bars()
        cls.many_page = out / "many.html"
        report(cls.many, cls.many_page, keys=["RATIO", "VOLDELTA"], source="many.csv")
        cls.driver = browser(out / "profile")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.dir.cleanup()

    def assertFirstViewOnNewestBars(self, bars):
        """Every chart shows the newest FIRST_VIEW bars (all, if fewer); the legends and the price tag read the
        newest bar."""
        count = len(bars)
        views = self.driver.execute_script("return window.qvrReport.views()")
        self.assertTrue(views)
        for view in views:
            with self.subTest(pane=view["key"]):
                self.assertTrue(count - 1 <= view["to"] <= count + 3, view)
                self.assertAlmostEqual(view["from"], max(count - FIRST_VIEW, 0), delta=6)
        self.assertLegendsAndTagsRead(bars, count - 1)

    def assertLegendsAndTagsRead(self, bars, row):
        """Every legend reads bar ``row``, and so does every last-price tag."""
        self.assertEqual(self.driver.execute_script("return window.qvrReport.shownBar()"), row)
        d = str(bars["date"].iloc[row])
        day = f"{d[:4]}-{d[4:6]}-{d[6:]}"
        for legend in self.driver.execute_script(READ_LEGENDS):
            self.assertTrue(legend["at"].startswith(day), legend)
        tags = [v["tag"] for v in self.driver.execute_script("return window.qvrReport.views()") if v["tag"] is not None]
        self.assertTrue(tags)
        self.assertEqual(set(tags), {bars["close"].iloc[row]})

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
                        csv = pd.read_csv(page.parent / f"{key}.csv", float_precision="round_trip")
                        if style.levels or style.profile or style.trades:
                            self.assertEqual(panes[key], len(frame), "every candle drawn")
                        else:  # lines start once their warm-up is over: the bars where a line has a value
                            lines = csv[[line.name for line in style.panel]]
                            self.assertEqual(panes[key], int(lines.notna().any(axis=1).sum()), "bars drawn")
                            self.assertGreater(panes[key], 0)
                        info = qvr.catalog().key(key)
                        constant = {o.name for o in info.outputs if o.constant}
                        names = [n for n in info.names if n not in constant]
                        self.assertEqual(self.driver.execute_script(
                            "return window.qvrReport.keys[arguments[0]].names", key), names)
                        got = np.array(self.read(key), dtype=float).T
                        self.assertEqual(differing_cells(got, csv[names].to_numpy(dtype=np.float64)), [])

                self.assertFirstViewOnNewestBars(frame)
                self.assertLegendsReadable(frame)
                self.assertDescriptionsFold()
                swingrsi = next(l for l in self.driver.execute_script(READ_LEGENDS) if l["key"] == "SWINGRSI")
                self.assertEqual(swingrsi["kinds"], ["boxes of marker 1", "boxes of marker 2"])
                self.assertBoxesShaded()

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

                # Dragged back in time, with the cursor gone, legends and price tags read the newest bar in view.
                drag = ActionChains(self.driver).move_to_element(top).click_and_hold()
                for _ in range(8):
                    drag = drag.move_by_offset(50, 0).pause(0.02)
                drag.release().move_to_element(self.driver.find_element(By.TAG_NAME, "header")).perform()
                time.sleep(0.3)
                views = self.driver.execute_script("return window.qvrReport.views()")
                self.assertEqual(len({(v["from"], v["to"]) for v in views}), 1, views)  # every pane followed
                view = views[0]
                self.assertLess(view["to"], len(frame) - 20, view)
                self.assertLegendsAndTagsRead(frame, math.ceil(view["to"]))

                # drawKey draws a pane again from outputs (here its own), as a recompute will.
                self.driver.execute_script(
                    "for (const k of Object.values(window.qvrReport.keys)) window.qvrReport.drawKey(k.key, k.columns)")
                time.sleep(0.2)
                again = self.driver.execute_script(
                    "return Object.fromEntries([...document.querySelectorAll('section[data-key]')]"
                    ".map((e) => [e.dataset.key, Number(e.dataset.bars)]))")
                self.assertEqual(again, panes)
                self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")], [])
                self.assertEqual(len(self.driver.execute_script("return window.qvrReport.views()")), len(keys) + 1)

                self.driver.set_window_size(*SIZE)
                shot = image.imread(io.BytesIO(self.driver.get_screenshot_as_png()), format="png")
                self.assertEqual(shot.shape[1], SIZE[0])
                pixels = shot[..., :3].reshape(-1, 3)
                colours = np.unique((pixels * 255).astype(np.uint8), axis=0)
                self.assertGreater(len(colours), 50, "screenshot has too few colours to hold charts")
                self.assertGreater(np.mean(np.any(pixels < 0.9, axis=1)), 0.02, "screenshot is nearly all white")


    def assertLegendsReadable(self, frame):
        """No legend number has more digits than its kind's format allows, none is a constant output, and each
        item's title holds the exact value (the bars' exact prices are in titles, never in the text)."""
        decimals = self.driver.execute_script("return JSON.parse(document.getElementById('qvr-data').textContent)"
                                              ".priceDecimals")
        self.assertEqual(decimals, 2)
        constants = {o.name for info in qvr.catalog() for o in info.outputs if o.constant}
        legends = self.driver.execute_script(READ_LEGENDS)
        text = self.driver.execute_script("return document.body.innerText")
        for legend in legends:
            with self.subTest(legend=legend["key"]):
                names = [item["name"] for item in legend["items"]]
                self.assertFalse(constants & set(names), names)
                for item in legend["items"]:
                    self.assertIsNotNone(item["kind"], item)
                    for token in NUMBER.findall(item["value"]):
                        self.assertTrue(allowed(token, item["kind"], decimals), (item, token))
        bars = next(l for l in legends if l["key"] is None)
        for item in bars["items"]:
            exact = frame[item["name"]].iloc[-1]
            self.assertIn(f"{item['name']} = {repr(float(exact)).removesuffix('.0')}", item["title"])
            self.assertEqual(item["value"], formats.format_value(exact, item["kind"], decimals))
        for name in ("close", "volume2"):
            exact = repr(float(frame[name].iloc[-1]))
            if len(exact) > 10:
                self.assertNotIn(exact, text)

    def assertBoxesShaded(self):
        """SWINGRSI's pane shows each marker's boxes as a band of its colour over the white."""
        pane = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='SWINGRSI'] .chart")
        self.driver.execute_script("arguments[0].scrollIntoView()", pane)
        shot = image.imread(io.BytesIO(pane.screenshot_as_png), format="png")[..., :3] * 255
        alpha = float(re.search(r"BOX_FILL_ALPHA = ([0-9.]+)", self.driver.page_source).group(1))
        for marker in (1, 2):
            colour = np.array([int(box_color(marker)[i:i + 2], 16) for i in (1, 3, 5)])
            band = 255 - alpha * (255 - colour)
            near = np.all(np.abs(shot - band) <= 3, axis=-1).mean()
            self.assertGreater(near, 0.01, f"marker {marker}: {near:.4f} of the pane in {band.round()}")

    def assertDescriptionsFold(self):
        """Each pane's header holds its key's catalog description on one line; a click opens it whole."""
        about = "return [...document.querySelectorAll('section[data-key] .about')].map((e) => [" \
                "e.closest('section').dataset.key, e.querySelector('summary').textContent, e.open, " \
                "e.getBoundingClientRect().height])"
        folded = self.driver.execute_script(about)
        self.assertEqual(sorted(k for k, *_ in folded), sorted(catalog_keys()))
        for key, text, is_open, height in folded:
            self.assertEqual(text, qvr.catalog().key(key).description)
            self.assertFalse(is_open)
            self.assertLess(height, 24, key)
        summary = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='VIXDIFF'] .about summary")
        self.driver.execute_script("arguments[0].scrollIntoView()", summary)
        summary.click()
        opened = {key: (is_open, height) for key, _, is_open, height in self.driver.execute_script(about)}
        self.assertTrue(opened["VIXDIFF"][0])
        self.assertGreater(opened["VIXDIFF"][1], 24)
        summary.click()

    def test_first_view_with_panes_without_values(self):
        frame = pd.read_csv(self.samples[0], float_precision="round_trip")
        for page, empty in ((self.nan_page, "COMBO"), (self.unset_page, "VIXDIFF")):
            with self.subTest(page=page.name):
                self.open(page)
                self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])
                drawn = self.driver.execute_script(
                    "return document.querySelector(`section[data-key='${arguments[0]}']`).dataset.bars", empty)
                self.assertEqual(drawn, "0")
                self.assertFirstViewOnNewestBars(frame)

    def test_warm_up_rows_are_not_drawn(self):
        frame = pd.read_csv(self.samples[0], float_precision="round_trip")
        self.open(self.warmup_page)
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])
        self.assertFirstViewOnNewestBars(frame)
        drawn = self.driver.execute_script(
            "return Object.fromEntries([...document.querySelectorAll('section[data-key]')]"
            ".map((e) => [e.dataset.key, Number(e.dataset.bars)]))")
        for key in catalog_keys():
            style = style_for(key)
            if style.levels or style.profile or style.trades or style.boxes:
                continue  # every candle is drawn there
            with self.subTest(key=key):
                csv = pd.read_csv(Path(self.dir.name) / "warmup" / f"{key}.csv", float_precision="round_trip")
                lines = [line.name for line in style.panel + style.flags]
                defined = int(np.isfinite(csv[lines].to_numpy(dtype=np.float64)).any(axis=1).sum())
                self.assertLess(defined, len(frame))  # the warm-up holds some rows
                self.assertEqual(drawn[key], defined)

    def test_a_pane_without_defaults_names_its_parameters(self):
        self.open(self.unset_page)
        panes = self.driver.execute_script(
            "return Object.fromEntries([...document.querySelectorAll('section[data-key]')].map((e) => [e.dataset.key, "
            "[[...e.querySelectorAll('.note')].map((n) => n.textContent), Number(e.dataset.bars)]]))")
        self.assertEqual(sorted(panes), ["RATIO", "VDVRS", "VIXDIFF"])
        self.assertEqual(panes["RATIO"][0], [])
        self.assertGreater(panes["RATIO"][1], 0)
        for key in ("VIXDIFF", "VDVRS"):
            with self.subTest(key=key):
                (note,), drawn = panes[key]
                self.assertEqual(drawn, 0)
                params = qvr.catalog().key(key).params
                for p in params:
                    self.assertIn(p.name, note)
                    self.assertRegex(note, rf"--param {key}:{p.name}=\d")
                self.assertIn(f"python3 -m qvrindicators report {self.samples[0].name}", note)

    def set_params(self, key, settings):
        self.assertIsNone(self.driver.execute_async_script(SET_PARAMS, key, list(settings.items())))

    def assertDrawnAsRun(self, key, frame, params, **run_args):
        """The key's pane draws run's outputs with ``params`` bit for bit, and the trade marks and profile shape
        that the report makes of them."""
        info = qvr.catalog(run_args.get("build", "full")).key(key)
        names = self.driver.execute_script("return window.qvrReport.keys[arguments[0]].names", key)
        got = from_hex(self.driver.execute_script(READ_VALUES, key, names))
        want = drawn(qvr.run(frame, key, params=params, outputs=names, **run_args).to_numpy())
        self.assertEqual(differing_cells(got, want), [])
        made = page_data(frame, keys=[key], params={key: params}, **run_args)["keys"][0]
        shapes = self.driver.execute_script("return window.qvrReport.shapes(arguments[0])", key)
        self.assertEqual(shapes["marks"], json.loads(json.dumps(made["marks"])))
        self.assertEqual(shapes["profile"], json.loads(json.dumps(made["profile"])))
        if made["marks"] or made["profile"]:
            self.assertTrue(shapes["marks"] or any(shapes["profile"]["peaks"]), f"{key}: nothing to compare")
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")], [])
        self.assertTrue(set(params) <= {p.name for p in info.params})

    def test_live_parameters_recompute_as_run(self):
        first = self.samples[0]
        frame = qvr.read_bars(first)
        sample_page = Path(self.dir.name) / first.stem / "index.html"
        full = qvr.catalog()

        def named(key, params):
            return {full.key(key).param(i).name: v for i, v in params.items()}

        cases = [  # page, key, the parameters set, run's options
            (sample_page, "RATIO", {"lookback_length": 10, "signal_length": 3}, dict(symbol=symbol_of(first))),
            (sample_page, "VEGA", {"stop_factor": 1.5, "target_percent": 0.5, "swing_length": 7},
             dict(symbol=symbol_of(first))),
            (sample_page, "MARKETMAP", {"bucket_count": 40, "last_offset": 25}, dict(symbol=symbol_of(first))),
            (sample_page, "COMBO", {"band_factor": 1.25, "walk_length": 12.7}, dict(symbol=symbol_of(first))),
            # Warm-ups that wait for swings, seen in the outputs that change with them.
            (sample_page, "FLOATPCL", {"swing_length": 8}, dict(symbol=symbol_of(first))),
            (sample_page, "SWINGMAP", {"end_swing": 3, "swing_length": 4}, dict(symbol=symbol_of(first))),
            (sample_page, "WALLIND", {"swing_length": 3, "wall_limit": 4}, dict(symbol=symbol_of(first))),
            (self.early_page, "VEGA", {"atr_length": 14, "width_length": 5}, dict(build="early")),
            # A key without defaults draws once all its parameters are set.
            (self.unset_page, "VIXDIFF", {p.name: 6 for p in full.key("VIXDIFF").params}, {}),
        ]
        for page, key, settings, run_args in cases:
            with self.subTest(page=page.name, key=key):
                self.open(page)
                self.assertEqual(self.driver.execute_script("return document.body.dataset.live"), "on")
                base = named(key, PARAMS.get(key, {}) if page == sample_page else
                             TEST_PARAMS.get(key, {}) if page == self.early_page else {})
                # A parameter set to its value again draws what the report drew, the others left alone
                # (VEGA's swing_length set to its default is not VEGA's swing_length left alone).
                same = self.driver.execute_script("return window.qvrReport.params(arguments[0])", key)[0]
                if same["value"] is not None:
                    self.set_params(key, {same["name"]: same["value"]})
                    base[same["name"]] = same["value"]
                    self.assertDrawnAsRun(key, frame, base, **run_args)
                self.set_params(key, settings)
                self.assertDrawnAsRun(key, frame, {**base, **settings}, **run_args)
                heading = self.driver.find_element(By.CSS_SELECTOR, f"section[data-key='{key}'] h2 .changed").text
                for name, value in settings.items():
                    if value != qvr.catalog(run_args.get("build", "full")).key(key).param(name).default:
                        self.assertIn(f"{name}={value:g}", heading)

    def test_live_parameter_inputs(self):
        first = self.samples[0]
        frame = qvr.read_bars(first)
        self.open(Path(self.dir.name) / first.stem / "index.html")
        # Every pane's inputs are its catalog parameters, at the values the page was made with.
        for info in qvr.catalog():
            with self.subTest(key=info.key):
                params = self.driver.execute_script("return window.qvrReport.params(arguments[0])", info.key)
                given = PARAMS.get(info.key, {})
                want = [{"index": p.index, "name": p.name, "rule": p.rule, "low": p.low, "high": p.high,
                         "default": p.default, "note": p.note, "value": given.get(p.index, p.default),
                         "given": p.index in given}
                        for p in info.params if p.rule != "exactly_one"]
                self.assertEqual(params, want)
                inputs = self.driver.find_elements(By.CSS_SELECTOR, f"section[data-key='{info.key}'] .params input")
                self.assertEqual([e.get_attribute("name") for e in inputs], [p["name"] for p in want])
                self.assertEqual([e.is_enabled() for e in inputs], [info.key != "SWINGRSI"] * len(inputs))
        # SWINGRSI's boxes come from the full build's download, which the web build lacks.
        note = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='SWINGRSI'] .notes .note").text
        self.assertIn("needs a new report run (of the full build)", note)
        self.assertIn(f"python3 -m qvrindicators report {first.name} --param SWINGRSI:swing_length=5", note)
        error = self.driver.execute_async_script(SET_PARAMS, "SWINGRSI", [["swing_length", 6]])
        self.assertIn("needs a new report run", error)
        self.assertIn("no parameter", self.driver.execute_async_script(SET_PARAMS, "RATIO", [["nonesuch", 1]]))
        # Typed into its input, a value recomputes the key.
        field = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='RATIO'] .params input[name='sum_length']")
        self.driver.execute_script("arguments[0].scrollIntoView()", field)
        field.clear()
        field.send_keys("8\t")
        deadline = time.monotonic() + LOAD_SECONDS
        heading = "section[data-key='RATIO'] h2 .changed"
        while "sum_length=8" not in self.driver.find_element(By.CSS_SELECTOR, heading).text:
            self.assertLess(time.monotonic(), deadline, "the typed value was not drawn")
            time.sleep(0.1)
        time.sleep(0.2)
        self.assertDrawnAsRun("RATIO", frame, {"sum_length": 8}, symbol=symbol_of(first))
        self.driver.find_element(By.CSS_SELECTOR, "section[data-key='RATIO']").screenshot(
            str(Path(self.dir.name) / "ratio.png"))
        # The page carries its web build's module once.
        self.assertEqual(self.driver.page_source.count("AGFzbQ"), 1)  # "\0asm" in base64

    def test_a_page_without_a_web_build_says_so(self):
        self.open(self.fixed_page)
        self.assertEqual(self.driver.execute_script("return document.body.dataset.live"), "off")
        self.assertNotIn("AGFzbQ", self.driver.page_source)
        inputs = self.driver.find_elements(By.CSS_SELECTOR, "section[data-key='RATIO'] .params input")
        self.assertTrue(inputs)
        self.assertFalse(any(e.is_enabled() for e in inputs))
        note = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='RATIO'] .params .note").text
        self.assertIn("no web build", note)
        self.assertIn("scripts/web", note)

    def test_a_failed_recompute_says_so_in_its_pane(self):
        self.open(self.unset_page)
        self.driver.execute_script("document.getElementById('qvr-web').textContent = "
                                   "'export function loadLibrary() { throw new Error(\"a broken module\"); }'")
        for _ in range(2):  # the next change still reaches the recompute
            self.assertIn("a broken module", self.driver.execute_async_script(SET_PARAMS, "RATIO",
                                                                              [["lookback_length", 8]]))
            notes = self.driver.find_element(By.CSS_SELECTOR, "section[data-key='RATIO'] .notes").text
            self.assertIn("the page could not recompute RATIO (a broken module)", notes)
        self.assertEqual(self.driver.execute_script("return window.qvrReport.values('RATIO', 'ratio')"),
                         [None] * len(pd.read_csv(self.samples[0])))

    def test_live_recompute_of_many_bars(self):
        """A recompute of RATIO and of VOLDELTA over 10^5 bars, timed (a figure for docs/benchmarks.md, not a
        limit), and RATIO's exact."""
        self.open(self.many_page)
        for key, name, value in (("RATIO", "lookback_length", 9), ("VOLDELTA", "sum_length", 7)):
            total, compute = self.driver.execute_async_script(TIMED_SET, key, name, value)
            print(f"\nfigure: {key} recomputed over {MANY_BARS} bars in {compute:.1f} ms, "
                  f"{total:.1f} ms with its pane drawn", file=sys.stderr)
        self.assertDrawnAsRun("RATIO", self.many, {"lookback_length": 9})

    def test_the_page_formats_as_python_does(self):
        self.open(self.unset_page)
        values = [0.0, -0.0, 0.125, -0.125, 2.5, 0.005, 49.3099, -0.000834, 1e-17, 68250000.0, 999960.0, 999.96,
                  0.0727, 12.0, 12345.6, -4.5e7, 1.5e12, 2.33e20, 9.9996e20, 5e-324, 1.7976931348623157e308,
                  math.nan, math.inf, -math.inf, 3.0, 2.0000001]
        for decimals in (0, 2, 5):
            got = self.driver.execute_script(
                "return arguments[0].map((v) => ['price', 'volume', 'count', 'value'].map((kind) => "
                "QvrFormat.format(Number(v), kind, arguments[1])))", [js_text(v) for v in values], decimals)
            want = [[formats.format_value(v, kind, decimals) for kind in formats.KINDS] for v in values]
            self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
