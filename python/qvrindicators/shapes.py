"""What the charts draw from a key's outputs besides lines: a profile's extent,
peaks and zone boundaries per bar, and the runs of bars over which a downloaded
box stays the same. The page and the PNG charts draw both from here."""

from dataclasses import dataclass
from typing import List, Tuple

import numpy as np

from .styles import box_color, box_names


@dataclass
class ProfileShape:
    """Per row: the bucket count N, one past the last marked (or, without marks,
    filled) bucket; the centres of the peak and zone-boundary buckets; and the
    window's offsets back (first, last). Bucket j spans low + (j - 1) * width
    upwards, width = (high - low) / (N - 1)."""

    count: List[int]
    peaks: List[List[float]]
    bounds: List[List[float]]
    back: List[Tuple[float, float]]


def _bucket_block(result, pattern):
    names = []
    while pattern.format(j=len(names)) in result:
        names.append(pattern.format(j=len(names)))
    return result[names].to_numpy(dtype=np.float64) if names else np.zeros((len(result), 0))


def profile_shape(profile, result, window_back=None):
    """The ProfileShape of every row of ``result``; ``window_back`` gives the
    offsets where the key has them as parameters rather than outputs."""
    buckets = _bucket_block(result, profile.buckets)
    marks = _bucket_block(result, profile.marks)
    if marks.shape != buckets.shape:
        marks = np.zeros_like(buckets)
    marked, filled = np.nan_to_num(marks) != 0, np.nan_to_num(buckets) != 0  # warm-up rows hold NaN
    used = np.where(marked.any(axis=1, keepdims=True), marked, filled)
    count = np.where(used.any(axis=1), buckets.shape[1] - np.argmax(used[:, ::-1], axis=1), 0)
    low, high = (result[name].to_numpy(dtype=np.float64) for name in (profile.low, profile.high))
    with np.errstate(invalid="ignore", divide="ignore"):
        width = (high - low) / (count - 1)
    if profile.window:
        # 0 in warm-up rows (NaN), which draw no buckets.
        back = list(zip(*(np.nan_to_num(result[name].to_numpy(dtype=np.float64), nan=0.0).tolist()
                          for name in profile.window)))
    else:
        back = [tuple(window_back or (0.0, 0.0))] * len(result)
    peaks, bounds = [], []
    for row in range(len(result)):
        n = count[row]
        ok = n >= 2 and np.isfinite(low[row]) and np.isfinite(width[row])
        centre = low[row] + (np.arange(n) - 0.5) * width[row] if ok else np.zeros(0)
        peaks.append(centre[marks[row, :n] == 2.0].tolist() if ok else [])
        bounds.append(centre[marks[row, :n] == 1.0].tolist() if ok else [])
    return ProfileShape([int(n) for n in count], peaks, bounds, back)


def box_runs(style, result):
    """The downloaded boxes: [box number, marker, first row, last row, levels,
    colour] for each run of rows over which a present box (a level other than 0:
    a download stores levels only with a marker, which may truncate to 0) keeps
    its marker and levels."""
    runs = []
    for n in range(1, style.boxes + 1):
        names = box_names(n)
        if not all(name in result for name in names):
            continue
        values = result[names].to_numpy(dtype=np.float64)
        present = np.isfinite(values).all(axis=1) & (values[:, 1:] != 0).any(axis=1)
        start = None
        for row in range(len(values) + 1):
            same = start is not None and row < len(values) and present[row] and np.array_equal(values[row],
                                                                                            values[start])
            if start is not None and not same:
                marker = values[start, 0]
                runs.append([n, int(marker), start, row - 1, values[start, 1:].tolist(), box_color(marker)])
                start = None
            if start is None and row < len(values) and present[row]:
                start = row
    return runs
