"""Indicators over whole frames of bars, fed by the compiled batch loop."""

import numpy as np
import pandas as pd

from .batch import _run_arrays
from .catalog import catalog
from .checks import check_bars
from .errors import UnknownKeyError
from .frame import bar_columns, feed_order


def _prepared(frame, sort, strict, volume_split):
    bars = bar_columns(frame, volume_split)
    order = feed_order(frame, bars, sort)
    check_bars(frame.index, bars, strict)
    return bars, order


def run(frame, key, params=None, updates=0, symbol=None, build="full", library=None, outputs=None, sort=False,
        strict=False, volume_split="volume1"):
    """Feeds every bar of ``frame`` to a new instance of ``key`` and returns its
    outputs after each bar as a DataFrame with named columns, indexed like
    ``frame`` (row by row, also with ``sort``).

    ``frame`` holds bars in one of the layouts frame.py describes. Bar times must
    go forward; ``sort=True`` feeds the rows in a stable time order instead of
    refusing. Suspect rows (see checks.py) give one BarsWarning per kind;
    ``strict=True`` makes the first a BarsError. With ``updates`` K above 1 each
    bar is fed as K calls while it forms (see forming_bar), and the row is read
    after the last. ``volume_split`` says how a lone volume column is split (see
    bar_columns)."""
    bars, order = _prepared(frame, sort, strict, volume_split)
    columns, values = _run_arrays(key, bars, rows=order, params=params, updates=updates, symbol=symbol, build=build,
                                  library=library, outputs=outputs)
    return pd.DataFrame(values.T, index=frame.index, columns=[c.name for c in columns], copy=False)


def run_all(frame, keys=None, params=None, updates=0, build="full", sort=False, strict=False, volume_split="volume1"):
    """The outputs of several keys over ``frame`` as one DataFrame whose columns are
    a MultiIndex (key, output): the listed ``keys``, or every key of the build.
    ``params`` maps a key to its parameters; the rest is as for run."""
    table = catalog(build)
    chosen = list(keys) if keys is not None else [info.key for info in table]
    params = dict(params or {})
    for key in (*chosen, *params):
        table.key(key)
    unasked = set(params) - set(chosen)
    if unasked:
        raise UnknownKeyError(f"parameters for keys that are not run: {', '.join(sorted(unasked))}")
    bars, order = _prepared(frame, sort, strict, volume_split)
    sizes = [len(table.key(key).columns) for key in chosen]
    out = np.empty((sum(sizes), len(frame)))
    names, start = [], 0
    for key, size in zip(chosen, sizes):
        columns, _ = _run_arrays(key, bars, rows=order, out=out[start:start + size], params=params.get(key),
                                 updates=updates, build=build)
        names += [(key, c.name) for c in columns]
        start += size
    columns = pd.MultiIndex.from_tuples(names, names=["key", "output"])
    return pd.DataFrame(out.T, index=frame.index, columns=columns, copy=False)
