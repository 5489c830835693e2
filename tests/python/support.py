"""What the Python tests share: the build tree, the sample bars, and the keys of a build."""

import io
import os
import subprocess
import tempfile
import unittest
import warnings
from pathlib import Path

import numpy as np
import pandas as pd

import qvrindicators as qvr
from qvrindicators.locate import BUILDS, build_tree
from qvrindicators.styles import STYLES

SOURCE_TREE = Path(__file__).resolve().parents[2]
DATA = SOURCE_TREE / "data"
REPLAY = build_tree() / "qvr-replay"

# The demo's parameters of the chart styles: keys without defaults get values
# and the position tracker is switched on, so that every key has something to show.
TEST_PARAMS = {key: dict(style.demo_params) for key, style in STYLES.items() if style.demo_params}


# Resident memory is not read in a process with AddressSanitizer's runtime preloaded.
unless_sanitized = unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""),
                                   "AddressSanitizer keeps freed memory in its quarantine (up to 256 MB), so resident "
                                   "memory cannot show what a call gives back")


def sample_bars(name="btcusd-1min-2016-01-01-to-03.csv", rows=500):
    """The first rows of a sample file, as a frame and as its CSV text."""
    path = DATA / name
    with open(path) as f:
        lines = [next(f) for _ in range(rows + 1)]
    text = "".join(lines)
    return pd.read_csv(io.StringIO(text), float_precision="round_trip"), text


class SampleFile(unittest.TestCase):
    """Tests over the first ``rows`` sample bars: ``frame``, and ``bars``, their CSV
    file in the temporary directory ``out``."""

    rows = 500

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.out = Path(cls.dir.name)
        cls.frame, text = sample_bars(rows=cls.rows)
        cls.bars = cls.out / "bars.csv"
        cls.bars.write_text(text)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()


def catalog_keys(build="full"):
    return [k.key for k in qvr.catalog(build)]


def market(lengths, seed=7, categorical=False):
    """Sample bars dealt to symbols, ``lengths`` rows each, interleaved at random;
    each symbol's rows keep the sample's time order."""
    frame, _ = sample_bars(rows=sum(lengths))
    names = np.repeat([f"S{i}" for i in range(len(lengths))], lengths)
    np.random.default_rng(seed).shuffle(names)
    frame.insert(0, "symbol", pd.Categorical(names) if categorical else names)
    return frame


def panel(symbols, rows):
    """The same sample bars for each symbol (prices scaled per symbol), row after row in time order: every
    bar time appears once in each symbol."""
    frame, _ = sample_bars(rows=rows)
    prices = ["open", "high", "low", "close"]
    parts = [frame.assign(symbol=f"P{i}", **{c: frame[c] * (1 + i / 8) for c in prices}) for i in range(symbols)]
    return pd.concat(parts).iloc[np.argsort(np.tile(np.arange(rows), symbols), kind="stable")].reset_index(drop=True)


def by_symbol(frame, by="symbol"):
    """The rows ordered by symbol, each symbol's rows in their order."""
    labels = frame.index.get_level_values(by) if by in frame.index.names else frame[by]
    return frame.iloc[np.argsort(np.asarray(labels), kind="stable")]


def per_group(frame, key, by="symbol", **options):
    """A sequential loop: each group alone through run() with its name as the symbol, put back at its rows."""
    labels = np.asarray(frame.index.get_level_values(by) if by in frame.index.names else frame[by])
    alone = frame.drop(columns=[by], errors="ignore")
    columns = qvr.run(alone.iloc[:0], key, **options).columns
    rows = np.full((len(frame), len(columns)), np.nan)
    for name in pd.unique(labels):
        at = np.flatnonzero(labels == name)
        rows[at] = qvr.run(alone.iloc[at], key, symbol=str(name), **options).to_numpy()
    return pd.DataFrame(rows, index=frame.index, columns=columns)


class SameBits(unittest.TestCase):
    def assertSameBits(self, got, want):
        self.assertEqual(list(got.columns), list(want.columns))
        pd.testing.assert_index_equal(got.index, want.index)
        self.assertTrue(np.array_equal(got.to_numpy().view(np.uint64), want.to_numpy().view(np.uint64)))


def caught_warnings(call, category):
    """The messages of the warnings of ``category`` that call() gives, and the QvrError it raises (else None)."""
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        try:
            call()
            raised = None
        except qvr.QvrError as e:
            raised = e
    return [str(w.message) for w in seen if issubclass(w.category, category)], raised


def replay(args, stdin_text=None):
    """Runs the replay tool; returns (exit status, stdout, stderr)."""
    done = subprocess.run([str(REPLAY), *args], input=stdin_text, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def differing_cells(got, want):
    """(row, column) of the first cells of two float arrays whose bits differ; any
    NaN equals any NaN."""
    got, want = np.asarray(got, dtype=np.float64), np.asarray(want, dtype=np.float64)
    if got.shape != want.shape:
        return [("shape", got.shape, want.shape)]
    same = (got.view(np.uint64) == want.view(np.uint64)) | (np.isnan(got) & np.isnan(want))
    return np.argwhere(~same)[:5].tolist()


def png_size(path):
    """Width and height from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    assert head[12:16] == b"IHDR"
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


__all__ = ["BUILDS", "DATA", "REPLAY", "TEST_PARAMS", "SameBits", "SampleFile", "by_symbol", "catalog_keys",
           "caught_warnings", "differing_cells", "market", "panel", "per_group", "png_size", "replay", "sample_bars",
           "unless_sanitized"]

os.environ.setdefault("MPLBACKEND", "Agg")
