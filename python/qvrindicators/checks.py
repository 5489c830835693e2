"""Rows a person feeding bars should hear about: the library computes on whatever it
is given, as hosts expect, but these are almost surely mistakes in the data."""

import warnings

import numpy as np

from .errors import BarsError, BarsWarning


def _suspects(bars):
    """(kind, mask of its rows) for each kind of suspect row there may be."""
    o, h, l, c, v1, v2 = values = tuple(bars[n] for n in ("open", "high", "low", "close", "volume1", "volume2"))
    # A sum is finite when every value is (or, rarely, when it overflows): the masks only then.
    if not all(np.isfinite(np.add.reduce(v)) for v in values):
        yield "NaN or infinite prices or volumes", ~np.logical_and.reduce([np.isfinite(v) for v in values])
    yield "a high below the low", h < l
    yield "an open or close outside the high-low range", (o < l) | (o > h) | (c < l) | (c > h)
    yield "negative volumes", (v1 < 0) | (v2 < 0)


def check_bars(index, bars, strict=False):
    """One warning per kind of suspect row, with the first row's index label and
    the count; with ``strict`` the first suspect row is a BarsError instead."""
    found = []
    for kind, rows in _suspects(bars):
        if rows.any():
            found.append((int(np.argmax(rows)), len(found), kind, int(np.count_nonzero(rows))))
    if strict and found:
        first, _, kind, _ = min(found)
        raise BarsError(f"row {index[first]!r}: {kind} (strict=True)")
    for first, _, kind, count in found:
        warnings.warn(f"{count} row{'s' if count > 1 else ''} with {kind}, the first at row {index[first]!r}",
                      BarsWarning, stacklevel=4)
