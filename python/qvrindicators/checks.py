"""Rows a person feeding bars should hear about: the library computes on whatever it
is given, as hosts expect, but these are almost surely mistakes in the data."""

import warnings

import numpy as np

from .errors import BarsError, BarsWarning, DownloadError, DownloadWarning
from .feed_notes import DROPPED, dropped_rows, failed_download
from .labels import row_label
from .stack import user_level

NON_FINITE = "NaN or infinite prices or volumes"
KINDS = (NON_FINITE, "a high below the low", "an open or close outside the high-low range", "negative volumes")


def _suspects(bars):
    """(kind, mask of its rows) for each kind of suspect row there may be, in the order of KINDS."""
    o, h, l, c, v1, v2 = values = tuple(bars[n] for n in ("open", "high", "low", "close", "volume1", "volume2"))
    # A sum is finite when every value is (or, rarely, when it overflows): the masks only then.
    if not all(np.isfinite(np.add.reduce(v)) for v in values):
        yield NON_FINITE, ~np.logical_and.reduce([np.isfinite(v) for v in values])
    yield KINDS[1], h < l
    yield KINDS[2], (o < l) | (o > h) | (c < l) | (c > h)
    yield KINDS[3], (v1 < 0) | (v2 < 0)


def suspect_rows(bars):
    """(kind, first row, count) for each kind of suspect row of ``bars``, in the order of KINDS."""
    return [(kind, int(np.argmax(rows)), int(np.count_nonzero(rows))) for kind, rows in _suspects(bars) if rows.any()]


def check_bars(index, bars, strict=False, found=None, rows=None, codes=None):
    """One warning per kind of suspect row, with the first row's index label and
    the count; with ``strict`` the first suspect row is a BarsError instead.
    ``found`` is the bars' suspect_rows where they are already known. Rows whose
    bar number the feed drops are a kind too, fed in the order ``rows`` to the
    instances of ``codes`` (see dropped_rows)."""
    found = suspect_rows(bars) if found is None else list(found)
    if bars.get("bar") is not None:
        dropped = dropped_rows(bars["bar"], rows, codes)
        if dropped.any():
            found.append((DROPPED, int(np.argmax(dropped)), int(np.count_nonzero(dropped))))
    if strict and found:
        kind, first, _ = min(found, key=lambda suspect: suspect[1])  # the earlier kind where rows tie
        raise BarsError(f"row {row_label(index[first])}: {kind} (strict=True)")
    for kind, first, count in found:
        warnings.warn(f"{count} row{'s' if count > 1 else ''} with {kind}, the first at row {row_label(index[first])}",
                      BarsWarning, stacklevel=user_level())


def check_download(index, key, failures, strict=False):
    """One warning when the feed of ``key`` saw set-bar calls fail (``failures``
    has the batch loop's failed_count, failed_row and failed_result), naming the
    first row and the count; with ``strict`` a DownloadError instead."""
    if failures.failed_count == 0:
        return
    count, text = failures.failed_count, failed_download(failures.failed_result)
    label = row_label(index[failures.failed_row])
    if strict:
        raise DownloadError(f"row {label}: {key}: {text} (strict=True)")
    warnings.warn(f"{key}: {count} row{'s' if count > 1 else ''} with {text}, the first at row {label}",
                  DownloadWarning, stacklevel=user_level())
