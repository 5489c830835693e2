"""What a set-bar call tells beyond the outputs, worded as qvr-replay words it:
rows whose bar number the bar feed drops (it stores nothing for a number below
its newest one), and a box download that failed (the call's result)."""

import os

import numpy as np
import pandas as pd

DROPPED = "a bar number that neither starts a new bar nor updates the newest one"

# QVR_IndicatorSetBar's results and what each means.
RESULTS = {
    0: "the bar was taken",
    -1: "no instance has the id",
    -2: "no Internet session could be opened",
    -3: "no answer from the box server (no valid address, host not found, no connection, or none in time)",
}


def box_server_text():
    """The box server as the library reads it at each download."""
    return os.environ.get("QVR_BOX_SERVER") or "the library's default server (QVR_BOX_SERVER not set)"


def failed_download(result):
    """The words for a set-bar call that returned ``result`` (nonzero: only the box download fails)."""
    meaning = RESULTS.get(result, "a result the library does not define")
    return f"a failed box download from {box_server_text()} (result {result}: {meaning})"


def dropped_rows(bar, rows=None, codes=None):
    """Which rows the feed drops: those whose bar number is below the newest one
    fed to their instance before them (0 before the first). ``bar`` is in frame
    order; ``rows`` the feeding order (None: frame order); ``codes`` each row's
    group, one instance each (None: one instance)."""
    fed = bar if rows is None else bar[rows]
    if codes is None:
        newest = np.maximum.accumulate(np.concatenate(([0], fed[:-1]))) if len(fed) else fed
    else:
        groups = codes if rows is None else codes[rows]
        newest = pd.Series(fed).groupby(groups).cummax().groupby(groups).shift(1, fill_value=0).to_numpy()
        newest = np.maximum(newest, 0)
    dropped = fed < newest
    if rows is None:
        return dropped
    mask = np.zeros(len(bar), dtype=bool)
    mask[rows] = dropped
    return mask
