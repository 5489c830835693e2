"""The compact set of columns run_all gives by default: what each key is run
for, without the outputs that never change and without the per-bucket blocks.

A key's principal columns are its single outputs (an index of its own in the
catalog) that the catalog does not mark constant, in table order. A key with
index ranges (MARKETMAP's and SWINGMAP's bucket_{j} and mark_{j}, the volume
profile bucket by bucket) adds, in their place, the profile's summary:

- ``peak_price``: the lower edge of the fullest bucket (the first of the largest
  bucket_{j}), bucket j's lower edge being window_low + j * (window_high -
  window_low) / bucket_count;
- ``peak_count``: how many buckets are marked a peak (mark 2);
- ``zone_low``, ``zone_high``: the lower edges of the nearest zone boundaries
  (mark 1) at or below and at or above the fullest bucket; window_low or
  window_high where there is none on that side.

Any other run of the outputs (the engine's included) gives these columns by
calling principal_columns and profile_summary; ``outputs="all"`` gives every
output instead.
"""

from typing import Callable, List, Mapping, Optional, Sequence, Tuple

import numpy as np

from .catalog import KeyInfo, OutputColumn
from .parameters import stored_value

PROFILE_SUMMARY = ("peak_price", "peak_count", "zone_low", "zone_high")
_CHUNK = 1 << 14


def principal_columns(info: KeyInfo) -> List[OutputColumn]:
    """The key's single outputs that are not constant, in table order."""
    single = {o.first for o in info.outputs if o.first == o.last and not o.constant}
    return [c for c in info.columns if c.index in single]


def has_profile(info: KeyInfo) -> bool:
    """Whether the key has per-bucket blocks, whose summary takes their place."""
    return any(o.first != o.last for o in info.outputs)


def compact_names(info: KeyInfo) -> List[str]:
    """The names of the key's columns in the compact set."""
    return [c.name for c in principal_columns(info)] + (list(PROFILE_SUMMARY) if has_profile(info) else [])


def profile_blocks(info: KeyInfo, bucket_count: int) -> Tuple[List[int], List[int]]:
    """The output indexes of the first ``bucket_count`` buckets and marks, which profile_summary reads."""
    blocks = [o for o in info.outputs if o.first != o.last]
    buckets, marks = (list(range(o.first, o.first + bucket_count)) for o in blocks)
    return buckets, marks


def profile_summary(window_low: np.ndarray, window_high: np.ndarray, buckets: np.ndarray, marks: np.ndarray,
                    bucket_count: int) -> np.ndarray:
    """The summary rows (PROFILE_SUMMARY order) of profiles whose first
    ``bucket_count`` buckets and marks are the rows of ``buckets`` and ``marks``
    (shape (bucket_count, rows)), as the module's text defines them."""
    n = buckets.shape[1]
    out = np.empty((len(PROFILE_SUMMARY), n))
    j = np.arange(bucket_count)[:, None]
    for a in range(0, n, _CHUNK):  # in pieces of rows, so that the temporaries stay small
        b = min(a + _CHUNK, n)
        low, high, hist, mark = window_low[a:b], window_high[a:b], buckets[:, a:b], marks[:, a:b]
        step = (high - low) / bucket_count
        peak = np.argmax(hist, axis=0)  # the first of the largest
        bounds = mark == 1
        below = np.where(bounds & (j <= peak), j, -1).max(axis=0)
        above = np.where(bounds & (j >= peak), j, bucket_count).min(axis=0)
        out[0, a:b] = low + peak * step
        out[1, a:b] = np.count_nonzero(mark == 2, axis=0)
        out[2, a:b] = np.where(below >= 0, low + below * step, low)
        out[3, a:b] = np.where(above < bucket_count, low + above * step, high)
        out[:, a:b][:, np.isnan(hist).all(axis=0)] = np.nan  # a masked row stays masked
    return out


def bucket_count(info: KeyInfo, params: Optional[Mapping]) -> int:
    """The buckets a profile key uses with ``params``: its bucket_count as stored."""
    row = info.param("bucket_count")
    given = [v for k, v in dict(params or {}).items() if info.param(k).index == row.index]
    return int(stored_value(row, float(given[-1])) if given else row.default)


def compact_feed(info: KeyInfo, bucket_count: int, out: np.ndarray) -> Tuple[List[int], np.ndarray, Callable[[], None]]:
    """How a run fills ``out`` (one row per compact_names(info), one column per
    bar): ``(outputs, into, finish)``, the output indexes the run reads into the
    rows of ``into``, and ``finish()``, which then fills ``out``; profiles are
    read whole and summarised."""
    principal = [c.index for c in principal_columns(info)]
    if not has_profile(info):
        return principal, out, lambda: None
    buckets, marks = profile_blocks(info, bucket_count)
    whole = np.empty((len(principal) + 2 * bucket_count, out.shape[1]))

    def finish():
        p = len(principal)
        out[:p] = whole[:p]
        low, high = (whole[principal.index(c.index)] for c in info.columns if c.name in ("window_low", "window_high"))
        out[p:] = profile_summary(low, high, whole[p:p + bucket_count], whole[p + bucket_count:], bucket_count)

    return principal + buckets + marks, whole, finish


__all__: Sequence[str] = ("PROFILE_SUMMARY", "compact_feed", "compact_names", "principal_columns", "profile_summary")
