"""What the Python tests share: the build tree, the sample bars, and the keys of a build."""

import io
import os
import subprocess
from pathlib import Path

import pandas as pd

import qvrindicators as qvr
from qvrindicators.locate import BUILDS, build_tree

SOURCE_TREE = Path(__file__).resolve().parents[2]
DATA = SOURCE_TREE / "data"
REPLAY = build_tree() / "qvr-replay"

# Keys whose parameters have no defaults get values here, and the position
# tracker is switched on, so that every key has something to show.
TEST_PARAMS = {
    "VDVRS": {0: 5, 1: 5, 2: 5, 3: 5, 4: 5},
    "VIXDIFF": {0: 5, 1: 5, 2: 5, 3: 5, 4: 5},
    "VEGA": {6: 1, 7: 1},
    "MARKETMAP": {2: 40},
    "SWINGMAP": {4: 1},
}


def sample_bars(name="btcusd-1min-2016-01-01-to-03.csv", rows=500):
    """The first rows of a sample file, as a frame and as its CSV text."""
    path = DATA / name
    with open(path) as f:
        lines = [next(f) for _ in range(rows + 1)]
    text = "".join(lines)
    return pd.read_csv(io.StringIO(text), float_precision="round_trip"), text


def catalog_keys(build="full"):
    return [k.key for k in qvr.catalog(build)]


def replay(args, stdin_text=None):
    """Runs the replay tool; returns (exit status, stdout, stderr)."""
    done = subprocess.run([str(REPLAY), *args], input=stdin_text, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def png_size(path):
    """Width and height from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    assert head[12:16] == b"IHDR"
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


__all__ = ["BUILDS", "DATA", "REPLAY", "TEST_PARAMS", "catalog_keys", "png_size", "replay", "sample_bars"]

os.environ.setdefault("MPLBACKEND", "Agg")
