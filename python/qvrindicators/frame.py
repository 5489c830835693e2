"""Indicators over pandas frames of bars, fed as the replay tool feeds them."""

import numbers

import numpy as np
import pandas as pd

from .batch import _run_arrays
from .errors import BarsError
from .groups import run_grouped
from .indicator import INT32_MAX, INT32_MIN, Indicator

PRICE_COLUMNS = ("open", "high", "low", "close")
INT_COLUMNS = ("bar", "date", "time")


def forming_bar(open, high, low, close, volume1, volume2, call, calls):
    """What a live host sends at call ``call`` (1..calls) while a bar forms: the
    close moved call/calls of the way from the open, high and low the extremes of
    the open and that close, volumes scaled by call/calls; the last call sends the
    bar itself. Returns (open, high, low, close, volume1, volume2)."""
    if call >= calls:
        return open, high, low, close, volume1, volume2
    part = call / calls
    c = open + (close - open) * part
    return open, (c if c > open else open), (c if c < open else open), c, volume1 * part, volume2 * part


def read_bars(path):
    """A bars CSV (the columns the replay tool reads) as a DataFrame, numbers read back exactly."""
    return pd.read_csv(path, float_precision="round_trip", skipinitialspace=True)


def _numeric(frame, name):
    """Column ``name`` as float64, or a BarsError naming the first cell that is not a number."""
    column = frame[name]
    if pd.api.types.is_bool_dtype(column) or not (
        pd.api.types.is_numeric_dtype(column) or pd.api.types.is_object_dtype(column)
    ):
        raise BarsError(f"column {name!r} holds {column.dtype}, not numbers")
    if pd.api.types.is_numeric_dtype(column):
        return column.to_numpy(dtype=np.float64)
    values = np.empty(len(column), dtype=np.float64)
    for i, (label, v) in enumerate(column.items()):
        try:
            if isinstance(v, bool) or not isinstance(v, (numbers.Real, str)):
                raise ValueError
            values[i] = float(v.strip() if isinstance(v, str) else v)
        except ValueError:
            raise BarsError(f"column {name!r}, row {label!r}: {v!r} is not a number") from None
    return values


def _integers(frame, name, values):
    bad = ~np.isfinite(values) | (values != np.floor(values)) | (values < INT32_MIN) | (values > INT32_MAX)
    if bad.any():
        i = int(np.argmax(bad))
        raise BarsError(f"column {name!r}, row {frame.index[i]!r}: {frame[name].iloc[i]!r} is not a 32-bit integer")
    return values.astype(np.int64).tolist()


def bar_columns(frame):
    """The frame's bars as lists per column, checked as the replay tool checks a CSV:
    date, time, open, high, low, close and volume1 with volume2 (or volume alone,
    counted as volume1 with volume2 0) are needed; bar is optional (row numbers
    from 1 otherwise, left out here); other columns are left alone."""
    if not isinstance(frame, pd.DataFrame):
        raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
    have = set(frame.columns)
    volume1 = "volume1" if "volume1" in have or "volume" not in have else "volume"
    needed = ["date", "time", *PRICE_COLUMNS, volume1] + (["volume2"] if volume1 == "volume1" else [])
    for name in needed:
        if name not in have:
            raise BarsError(f"missing column {name!r} (columns: {', '.join(map(str, frame.columns))})")
    columns = {}
    for name in ["bar", *needed] if "bar" in have else needed:
        values = _numeric(frame, name)
        columns[name] = _integers(frame, name, values) if name in INT_COLUMNS else values.tolist()
    columns["volume1"] = columns.pop(volume1)
    columns.setdefault("volume2", [0.0] * len(frame))
    return columns


def run(frame, key, params=None, updates=0, symbol=None, build="full", library=None, outputs=None, by=None,
        workers=None):
    """Feeds every bar of ``frame`` to a new instance of ``key`` and returns its
    outputs after each bar as a DataFrame with named columns, indexed like
    ``frame``. With ``updates`` K above 1 each bar is fed as K calls while it forms
    (see forming_bar), and the row is read after the last.

    With ``by`` (a column or an index level) each group of rows is fed, in its
    order, to an instance of its own named by the group (see run_grouped), on
    ``workers`` threads (default: the usable cores)."""
    options = dict(params=params, updates=updates, build=build, library=library, outputs=outputs)
    if by is None:
        columns, values = _run_arrays(key, bar_columns(frame), symbol=symbol, **options)
    elif symbol is not None:
        raise BarsError("symbol names the one instance of a frame; with by= each group is named by its own name")
    else:
        columns, values = run_grouped(frame, by, workers, key, bar_columns(frame), **options)
    return pd.DataFrame(values.T, index=frame.index, columns=[c.name for c in columns], copy=False)
