"""Many symbols in one frame: the rows of each group fed to an instance of their
own, the groups spread over a pool of threads."""

import numbers
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

from .batch import FIELDS, INT_FIELDS, _run_arrays
from .errors import BarsError
from .frame import out_of_order


# Rows below this many a thread are sorted on one.
SLICE_ROWS = 1 << 16


def usable_cores():
    """The cores this process may run on (its affinity mask where the system has one)."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def check_workers(workers):
    """The thread count: ``workers``, or the usable cores when it is None."""
    if workers is None:
        return usable_cores()
    if isinstance(workers, bool) or not isinstance(workers, numbers.Integral) or workers < 1:
        raise BarsError(f"workers takes a thread count of 1 or more, got {workers!r}")
    return int(workers)


def group_labels(frame, by):
    """Each row's group name: column ``by``, else index level ``by``."""
    in_columns = by in frame.columns
    in_index = by is not None and by in frame.index.names
    if in_columns and in_index:
        raise BarsError(f"{by!r} is both a column and an index level; rename one to group by the other")
    if in_index:
        return frame.index.get_level_values(by)
    if not in_columns:
        names = ", ".join(map(str, frame.columns))
        raise BarsError(f"no column or index level {by!r} to group by (columns: {names})")
    labels = frame[by]
    if isinstance(labels, pd.DataFrame):
        raise BarsError(f"{len(labels.columns)} columns are named {by!r}; group by a column of its own")
    return labels


def group_codes(frame, by):
    """Each row's group as a code, and the group names by code: a categorical's
    own codes and categories (some perhaps without rows), else the codes of
    pd.factorize (names in order of first appearance)."""
    labels = group_labels(frame, by)
    if isinstance(labels.dtype, pd.CategoricalDtype):
        values = labels.array
        codes, names = values.codes, values.categories
    else:
        codes, names = pd.factorize(labels)
    if len(codes) and codes.min() < 0:
        row = frame.index[int(np.argmax(codes < 0))]
        raise BarsError(f"{by!r}, row {row!r}: no group name")
    return codes, names


class Groups:
    """The rows of a frame grouped by ``by``, for ``workers`` threads: ``order``
    lists the row positions group after group, each group's rows in their frame
    order (a stable sort of the codes), so group g is the slice
    starts[g]:ends[g] of ``order``."""

    def __init__(self, frame, by, workers=1):
        codes, self.names = group_codes(frame, by)
        self.workers = workers
        self.order, self.sizes = stable_order(codes, len(self.names), min(workers, len(codes) // SLICE_ROWS + 1))
        self.ends = np.cumsum(self.sizes)
        self.starts = self.ends - self.sizes

    def largest_first(self):
        """The numbers of the groups that have rows, the longest first, so that a pool ends with its shortest jobs."""
        ranked = np.argsort(-self.sizes, kind="stable")
        return ranked[:np.count_nonzero(self.sizes)]


def stable_order(codes, count, threads):
    """The row positions sorted stably by code (0 .. count - 1), and the rows of
    each code: ``threads`` slices of the rows sorted at once, then each slice's
    rows of a code put after those of the slices before it."""
    small = codes.astype(np.uint16) if count <= 1 << 16 else codes  # 16-bit codes sort by radix, in linear time
    if threads <= 1:
        return np.argsort(small, kind="stable"), np.bincount(codes, minlength=count)
    bounds = np.linspace(0, len(codes), threads + 1).astype(np.int64)

    def sort_slice(i):
        a, b = bounds[i], bounds[i + 1]
        return np.argsort(small[a:b], kind="stable") + a, np.bincount(codes[a:b], minlength=count)

    order = np.empty(len(codes), dtype=np.int64)
    with ThreadPoolExecutor(max_workers=threads) as pool:
        slices = list(pool.map(sort_slice, range(threads)))
        counts = np.array([c for _, c in slices])
        sizes = counts.sum(axis=0)
        firsts = np.cumsum(sizes) - sizes + np.cumsum(counts, axis=0) - counts  # where slice i's rows of code g go

        def place(i):
            rows, c = slices[i]
            order[np.repeat(firsts[i] - (np.cumsum(c) - c), c) + np.arange(len(rows))] = rows

        list(pool.map(place, range(threads)))
    return order, sizes


def dispatch(job, groups, workers):
    """Calls ``job(g)`` for every group g with rows on ``workers`` threads that
    each take the next group as they finish one; returns when all are done."""
    jobs = groups.largest_first().tolist()
    threads = min(workers, len(jobs))
    pending = iter(jobs)

    def drain():
        for g in pending:
            job(g)

    if threads <= 1:
        drain()
        return
    with ThreadPoolExecutor(max_workers=threads) as pool:
        for done in [pool.submit(drain) for _ in range(threads)]:
            done.result()


def run_grouped(frame, groups, bars, sort, key, out=None, **options):
    """Feeds each group's rows of ``frame`` to an instance of ``key`` of its own
    whose symbol is the group's name, in the frame's order or, with ``sort``,
    in a stable time order; bar numbers count from 1 within each group unless
    ``bars`` has a "bar" column. ``bars``, ``out``, ``options`` and the result
    (columns, out) are those of _run_arrays. Key, parameters and outputs are
    checked before any bar is fed; bar times going backwards or repeating
    within a group are an error, for the first such row of the frame."""
    instant = bars["instant"]
    # In the batch loop's own types once, so that no group's call copies them.
    bars = {name: np.ascontiguousarray(bars[name], dtype=np.int32 if name in ("bar", *INT_FIELDS) else np.float64)
            for name in FIELDS if name in bars}
    columns, _ = _run_arrays(key, {name: values[:0] for name, values in bars.items()}, **options)
    if out is None:
        out = np.empty((len(columns), len(groups.order)))  # every row is some group's
    wrong = []

    def job(g):
        rows = groups.order[groups.starts[g]:groups.ends[g]]
        step = np.diff(instant[rows])
        if sort and (step < 0).any():
            rows = rows[np.argsort(instant[rows], kind="stable")]
        elif not sort and (step <= 0).any():
            i = int(np.argmax(step <= 0)) + 1
            wrong.append((rows[i], rows[i - 1]))
            return
        _run_arrays(key, bars, rows=rows, out=out, symbol=str(groups.names[g]), **options)

    dispatch(job, groups, groups.workers)
    if wrong:
        raise out_of_order(frame, {**bars, "instant": instant}, *min(wrong))
    return columns, out
