"""Charts: a PNG of the asked size for every key, and one clear line for bad input."""

import io
import os
import re
import subprocess
import sys
import unittest

import numpy as np
import pandas as pd

from unittest import mock

import qvrindicators as qvr
from qvrindicators.__main__ import main
from qvrindicators.chart import chart, draw
from qvrindicators.parameters import unset_parameters
from qvrindicators.shapes import box_runs, profile_shape
from qvrindicators.styles import STYLES, box_color, names_in
from support import (BUILDS, DATA, SOURCE_TREE, TEST_PARAMS, SampleFile, catalog_keys, png_size, replay,
                     sample_bars)


def cli(*args):
    env = {**os.environ, "PYTHONPATH": str(SOURCE_TREE / "python"), "MPLBACKEND": "Agg"}
    return subprocess.run([sys.executable, "-m", "qvrindicators", *map(str, args)], capture_output=True, text=True,
                          env=env)


def drawn_text_boxes(fig):
    """(text, box in pixels) of every label drawn on ``fig``, a little shrunk so
    that labels which only touch do not count as overlapping; a legend counts as
    one box."""
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    texts = list(fig.texts)  # the title among them
    boxes = []
    for ax in fig.axes:
        for axis, (lo, hi) in ((ax.xaxis, sorted(ax.get_xlim())), (ax.yaxis, sorted(ax.get_ylim()))):
            texts += [t for t, at in zip(axis.get_ticklabels(), axis.get_ticklocs()) if lo <= at <= hi]
            texts.append(axis.label)
        texts += ax.texts
        if ax.get_legend():
            boxes.append(("legend", ax.get_legend().get_window_extent(renderer)))
    for t in texts:
        if t.get_visible() and t.get_text():
            boxes.append((t.get_text(), t.get_window_extent(renderer)))
    return [(text, box.expanded(0.98, 0.9)) for text, box in boxes]


class Charts(SampleFile):
    rows = 400

    def test_every_key_gives_a_png_of_the_default_size(self):
        keys = catalog_keys()
        self.assertTrue(keys)
        for key in keys:
            with self.subTest(key=key):
                path = self.out / f"{key}.png"
                chart(self.frame, key, path, params=TEST_PARAMS.get(key))
                self.assertGreater(path.stat().st_size, 10000)
                self.assertEqual(png_size(path), (1600, 900))

    def test_every_key_draws_from_any_outputs(self):
        # Every row of the style table draws whatever the outputs hold: zeros,
        # noise around the price, NaN.
        rng = np.random.default_rng(7)
        price = self.frame["close"].to_numpy()
        tables = {(info.key, tuple(info.names)): (build, info) for build in BUILDS for info in qvr.catalog(build)}
        for build, info in tables.values():
            for fill in ("zeros", "noise", "nan"):
                with self.subTest(build=build, key=info.key, fill=fill):
                    n = len(self.frame)
                    values = {"zeros": np.zeros((n, len(info.names))),
                              "noise": price[:, None] + rng.normal(0, 1, (n, len(info.names))),
                              "nan": np.full((n, len(info.names)), np.nan)}[fill]
                    result = pd.DataFrame(values, index=self.frame.index, columns=info.names)
                    fig = draw(self.frame, result, info.key, size=(640, 360))
                    path = self.out / f"{build}-{info.key}-{fill}.png"
                    fig.savefig(path, dpi=100)
                    self.assertEqual(png_size(path), (640, 360))

    def outputs(self, key, **rows):
        """Zero outputs of key with some cells set: rows maps a column to {row: value}."""
        info = qvr.catalog().key(key)
        result = pd.DataFrame(0.0, index=self.frame.index, columns=info.names)
        for name, cells in rows.items():
            for row, value in cells.items():
                result.iloc[row:, result.columns.get_loc(name)] = value
        return result

    def test_vega_entries_exits_and_stops_are_marked(self):
        n = len(self.frame)
        result = self.outputs("VEGA", entry_signal={n - 90: 1, n - 89: 0, n - 30: 2, n - 29: 0},
                              long_entry_price={n - 90: 430.0}, long_exit_price={n - 60: 431.0},
                              short_entry_price={n - 30: 429.0}, state_code={n - 90: 3, n - 89: 4, n - 60: 1,
                                                                             n - 59: 2, n - 30: 3, n - 20: 6, n - 19: 2},
                              stop={n - 90: 429.5}, target={n - 90: 431.0})
        labels = draw(self.frame, result, "VEGA").axes[0].get_legend_handles_labels()[1]
        for label in ("long entry", "long exit at target", "short entry", "stopped", "stop", "target"):
            self.assertIn(label, labels)
        self.assertNotIn("short exit at target", labels)

    def test_profile_has_one_bar_per_bucket_with_peaks_and_boundaries(self):
        last = len(self.frame) - 1
        cells = {f"bucket_{j}": {last: float(j % 7)} for j in range(1, 40)}
        cells.update({"mark_0": {last: 1.0}, "mark_20": {last: 2.0}, "mark_30": {last: 1.0}, "mark_39": {last: 1.0}})
        result = self.outputs("MARKETMAP", window_low={0: 425.0}, window_high={0: 432.0}, **cells)
        fig = draw(self.frame, result, "MARKETMAP")
        price, profile = fig.axes[0], fig.axes[1]
        self.assertEqual(len(profile.patches), 40)
        labels = price.get_legend_handles_labels()[1]
        self.assertEqual(labels.count("profile peak"), 1)
        self.assertEqual(labels.count("zone boundary"), 1)
        width = (432.0 - 425.0) / 39
        peak_lines = [l.get_ydata()[0] for l in price.get_lines() if l.get_label() == "profile peak"]
        self.assertAlmostEqual(peak_lines[0], 425.0 + 19.5 * width)

    def test_profile_shape_per_row(self):
        last = len(self.frame) - 1
        cells = {f"bucket_{j}": {last: 1.0} for j in range(1, 11)}
        cells.update({"mark_0": {last: 1.0}, "mark_4": {last: 2.0}, "mark_7": {last: 1.0}, "mark_10": {last: 1.0}})
        result = self.outputs("MARKETMAP", window_low={0: 100.0}, window_high={0: 110.0}, **cells)
        result.iloc[0] = np.nan  # a warm-up row
        shape = profile_shape(STYLES["MARKETMAP"].profile, result, (0.0, 40.0))
        self.assertEqual((shape.count[0], shape.peaks[0], shape.bounds[0]), (0, [], []))
        self.assertEqual(shape.count[last], 11)  # one past the last marked bucket
        self.assertEqual(shape.peaks[last], [103.5])  # bucket j's centre: low + (j - 0.5) * (high - low) / (N - 1)
        self.assertEqual(shape.bounds[last], [99.5, 106.5, 109.5])
        self.assertEqual(shape.back[last], (0.0, 40.0))

    def test_warm_up_rows_are_not_drawn(self):
        # The replay tool's warm-up rows are NaN: STATICPCL's levels before its second date (about 1e20 as the
        # library keeps them) leave no line, and the lines that are drawn stay among the bars' prices.
        frame, text = sample_bars("aapl-daily-2013-2018.csv", rows=300)  # a date a bar
        bars = self.out / "daily.csv"
        bars.write_text(text)
        status, out, err = replay(["--key", "STATICPCL", "--warmup", "nan", str(bars)])
        self.assertEqual(status, 0, err)
        masked = pd.read_csv(io.StringIO(out), float_precision="round_trip")
        self.assertTrue(masked.iloc[0, 2:].isna().all())
        status, out, err = replay(["--key", "STATICPCL", "--warmup", "keep", str(bars)])
        self.assertGreater(pd.read_csv(io.StringIO(out)).iloc[0, 2:].abs().max(), 1e19)  # what the mask hides
        result = masked.drop(columns=["date", "time"]).set_axis(frame.index)
        price = draw(frame, result, "STATICPCL", bars=0).axes[0]
        names = {line.legend for line in STYLES["STATICPCL"].levels}
        levels = [line.get_ydata() for line in price.get_lines() if line.get_label() in names]
        self.assertTrue(levels)
        low, high = frame["low"].min(), frame["high"].max()
        for y in levels:
            self.assertTrue(np.isnan(y[0]))
            drawn = y[np.isfinite(y)]
            self.assertTrue(drawn.size and (drawn > 2 * low - high).all() and (drawn < 2 * high - low).all())

    def test_vega_states_are_named_steps(self):
        n = len(self.frame)
        result = self.outputs("VEGA", state_code={0: 2, n - 50: 3, n - 49: 4, n - 20: 1, n - 19: 2})
        panel = draw(self.frame, result, "VEGA").axes[1]
        names = [name for _, name in STYLES["VEGA"].states]
        self.assertEqual([t.get_text() for t in panel.get_yticklabels()], names)
        labels = panel.get_legend_handles_labels()[1]
        for code, name in STYLES["VEGA"].states:
            self.assertIn(f"{code} {name}", labels)
        state = [line for line in panel.get_lines() if line.get_label() == "state code"]
        self.assertEqual([line.get_drawstyle() for line in state], ["steps-mid"])

    def test_numbers_and_notes_as_the_page_writes_them(self):
        figures = []

        def keep(*a, **k):
            figures.append(draw(*a, **k))
            return figures[-1]

        with mock.patch("qvrindicators.chart.draw", keep):
            for key in ("VOLDELTA", "MARKETMAP"):
                chart(self.frame, key, self.out / f"{key}.png", source=self.bars)
        volume, marketmap = figures
        ticks = [t.get_text() for t in volume.axes[0].get_yticklabels()]
        self.assertTrue(ticks and all(re.fullmatch(r"[0-9]+\.[0-9]{2}", t) for t in ticks), ticks)  # the price
        ticks = [t.get_text() for t in volume.axes[1].get_yticklabels()]
        self.assertTrue(all(re.fullmatch(r"-?[0-9.]{1,4}[KMBT]?", t) for t in ticks), ticks)  # compact volumes
        texts = [t.get_text().replace("\n    ", " ") for t in marketmap.axes[0].texts]
        self.assertIn("--param last_offset=40", texts[0])
        profile = " ".join(t.get_text() for t in marketmap.axes[1].texts)
        self.assertRegex(profile, r"window [0-9]+\.[0-9]{2}\u2013[0-9]+\.[0-9]{2}, 1 bar\n")
        self.assertRegex(profile, r"peaks [0-9]+\.[0-9]{2}")

    def test_title_line_names_file_parameters_and_bars_shown(self):
        n = len(self.frame)
        cases = [
            ((), f"last 250 of {n} bars"),
            (("--bars", "10"), f"last 10 of {n} bars"),
            (("--bars", "0"), f"all {n} bars"),
            (("--bars", str(n + 1)), f"all {n} bars"),
        ]
        for args, window in cases:
            with self.subTest(args=args):
                figures = []

                def keep(*a, **k):
                    figures.append(draw(*a, **k))
                    return figures[-1]

                with mock.patch("qvrindicators.chart.draw", keep):
                    status = main(["chart", str(self.bars), "--key", "VEGA", "--param", "long_enabled=1",
                                   "--param", "signal_level=2", "-o", str(self.out / "title.png"), *args])
                self.assertEqual(status, 0)
                lines = [t.get_text() for t in figures[0].texts if t is not figures[0]._suptitle]
                self.assertEqual(lines, [f"bars.csv  \u00b7  long_enabled=1  \u00b7  {window}"])

    def test_swingrsi_says_where_no_boxes_arrived(self):
        n = len(self.frame)
        empty = f"nothing drawn: no output has a value in these {n} bars"
        request = ("no boxes: set download=1 to fetch them from the box server (QVR_BOX_SERVER), for example: "
                   "python3 -m qvrindicators chart BARS.csv --key SWINGRSI --param download=1 -o SWINGRSI.png")
        download = {"download": 1}
        cases = [
            (None, {}, {}, [request, empty]),
            ("127.0.0.1:9", {}, {}, [request, empty]),
            (None, download, {}, ["no boxes: no box server set (QVR_BOX_SERVER)", empty]),
            ("127.0.0.1:9", download, {}, ["no boxes arrived from 127.0.0.1:9", empty]),
            (None, {}, {"box1_level1": {n - 5: 431.0}}, []),
            ("127.0.0.1:9", download, {"box1_level1": {n - 5: 431.0}, "box1_marker": {n - 5: 2.0}}, []),
        ]
        for server, params, cells, notes in cases:
            with self.subTest(server=server, params=params, boxes=bool(cells)):
                env = {k: v for k, v in os.environ.items() if k != "QVR_BOX_SERVER"}
                if server:
                    env["QVR_BOX_SERVER"] = server
                with mock.patch.dict(os.environ, env, clear=True):
                    price = draw(self.frame, self.outputs("SWINGRSI", **cells), "SWINGRSI", params=params).axes[0]
                text = "\n".join(t.get_text() for t in price.texts).replace("\n    ", " ")
                self.assertEqual(text.split("\n") if text else [], notes)
                if cells:  # the box as a zone, named by its marker
                    marker = int(cells.get("box1_marker", {0: 0.0}).popitem()[1])
                    self.assertIn(f"boxes of marker {marker}", price.get_legend_handles_labels()[1])

    def test_boxes_are_runs_of_rows_that_keep_marker_and_levels(self):
        n = len(self.frame)
        result = self.outputs("SWINGRSI", box1_marker={10: 1.0, 20: 2.0}, box1_level1={10: 5.0}, box1_level2={10: 4.0},
                              box1_level3={10: 3.0, 30: 2.5}, box3_level2={n - 1: 7.0})
        result.iloc[40:45, result.columns.get_loc("box1_level1")] = np.nan  # rows without a value stop a run
        runs = box_runs(STYLES["SWINGRSI"], result)
        self.assertEqual([r[:5] for r in runs], [
            [1, 1, 10, 19, [5.0, 4.0, 3.0]], [1, 2, 20, 29, [5.0, 4.0, 3.0]], [1, 2, 30, 39, [5.0, 4.0, 2.5]],
            [1, 2, 45, n - 1, [5.0, 4.0, 2.5]], [3, 0, n - 1, n - 1, [0.0, 7.0, 0.0]]])  # a marker of 0 with levels
        self.assertEqual({r[5] for r in runs if r[1] == 2}, {box_color(2)})
        self.assertNotEqual(box_color(1), box_color(2))

    def test_no_two_labels_overlap_and_none_is_cut_off(self):
        # The demo's parameters, and the defaults, whose charts carry notes (parameters to set, a one-bar profile).
        for key in catalog_keys():
            runs_at_defaults = not unset_parameters(qvr.catalog().key(key))  # else chart() refuses the defaults
            for params, bars in ((TEST_PARAMS.get(key), 250), (TEST_PARAMS.get(key), 0), (None, 250)):
                if params is None and not runs_at_defaults:
                    continue
                with self.subTest(key=key, params=params, bars=bars):
                    figures = []

                    def keep(*a, **k):
                        figures.append(draw(*a, **k))
                        return figures[-1]

                    with mock.patch("qvrindicators.chart.draw", keep):
                        chart(self.frame, key, self.out / "overlap.png", params=params, bars=bars, source="bars.csv")
                    fig = figures[0]
                    boxes = drawn_text_boxes(fig)
                    page = fig.bbox
                    for text, box in boxes:
                        self.assertTrue(page.x0 <= box.x0 and box.x1 <= page.x1 and page.y0 <= box.y0
                                        and box.y1 <= page.y1, f"{text!r} is cut off")
                    for i, (a, box_a) in enumerate(boxes):
                        for b, box_b in boxes[i + 1:]:
                            self.assertFalse(box_a.overlaps(box_b), f"{a!r} overlaps {b!r}")

    def test_style_table_names_only_outputs_of_the_key(self):
        for key, style in STYLES.items():
            tables = [qvr.catalog(b).key(key).names for b in BUILDS]
            known = set().union(*tables)
            for name in names_in(style):
                self.assertIn(name, known, f"{key}: {name}")
            for name in style.profile.window_params or () if style.profile else ():
                qvr.catalog().key(key).param(name)  # a parameter of the key
        self.assertEqual(set(STYLES), {k.key for k in qvr.catalog()})

    def test_cli_writes_the_requested_size(self):
        for size in ("1600x900", "1001x333", "640x480"):
            with self.subTest(size=size):
                path = self.out / f"cli-{size}.png"
                done = cli("chart", self.bars, "--key", "STATICPCL", "--size", size, "-o", path)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                self.assertEqual(png_size(path), tuple(int(v) for v in size.split("x")))

    def test_cli_default_size_over_a_whole_sample_file(self):
        path = self.out / "daily.png"
        done = cli("chart", DATA / "aapl-daily-2013-2018.csv", "--key", "STATICPCL", "--bars", "0", "-o", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(png_size(path), (1600, 900))

    def test_cli_bad_input_gives_one_line(self):
        missing = self.out / "missing-close.csv"
        missing.write_text("date,time,open,high,low,volume1,volume2\n1,0,1,2,0,1,1\n")
        text_cell = self.out / "text-cell.csv"
        text_cell.write_text("date,time,open,high,low,close,volume1,volume2\n1,0,1,2,0,1,1,1\n1,1,1,2,0,x,1,1\n")
        cases = [
            ((self.bars, "--key", "NOPE"), 1, "unknown key 'NOPE'"),
            ((missing, "--key", "STATICPCL"), 1, "missing column 'close'"),
            ((text_cell, "--key", "STATICPCL"), 1, "text-cell.csv:3: column 'close': 'x' is not a number"),
            ((self.out / "none.csv", "--key", "STATICPCL"), 1, "none.csv"),
            ((self.bars, "--key", "STATICPCL", "--param", "0=1"), 1, "has no parameter 0"),
            ((self.bars, "--key", "STATICPCL", "--size", "big"), 2, "WIDTHxHEIGHT"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                path = self.out / "bad.png"
                path.unlink(missing_ok=True)
                done = cli("chart", *args, "-o", path)
                self.assertEqual(done.returncode, status)
                lines = done.stderr.strip().splitlines()
                self.assertIn(text, lines[-1])
                if status == 1:
                    self.assertEqual(len(lines), 1, done.stderr)
                    self.assertTrue(lines[0].startswith("qvrindicators: "))
                self.assertFalse(path.exists())


if __name__ == "__main__":
    unittest.main()
