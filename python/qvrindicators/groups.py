"""Many symbols in one frame: the rows of each group fed to an instance of their
own, the groups spread over a pool of threads."""

import numbers
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

from .batch import FIELDS, INT_FIELDS, _run_arrays
from .errors import BarsError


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
    """Each row's group as a code, and the group names by code (in order of first appearance)."""
    codes, names = pd.factorize(group_labels(frame, by))
    if len(codes) and codes.min() < 0:
        row = frame.index[int(np.argmax(codes < 0))]
        raise BarsError(f"{by!r}, row {row!r}: no group name")
    return codes, names


class Groups:
    """The rows of a frame grouped by ``by``: ``order`` lists the row positions
    group after group, each group's rows in their frame order (a stable sort of
    factorised codes), so a group is the slice starts[g]:ends[g] of ``order``."""

    def __init__(self, frame, by):
        codes, self.names = group_codes(frame, by)
        # Codes of 16 bits sort by radix, in linear time.
        small = codes.astype(np.uint16) if len(self.names) <= 1 << 16 else codes
        self.order = np.argsort(small, kind="stable")
        self.sizes = np.bincount(codes, minlength=len(self.names))
        self.ends = np.cumsum(self.sizes)
        self.starts = self.ends - self.sizes

    def __len__(self):
        return len(self.names)

    def largest_first(self):
        """Group numbers, the longest first, so that a pool ends with its shortest jobs."""
        return np.argsort(-self.sizes, kind="stable")


def dispatch(job, groups, workers):
    """Calls ``job(g)`` for every group g on ``workers`` threads that each take
    the next group as they finish one; returns when all are done."""
    pending = iter(groups.largest_first().tolist())
    if workers == 1 or len(groups) <= 1:
        for g in pending:
            job(g)
        return

    def drain():
        for g in pending:
            job(g)

    with ThreadPoolExecutor(max_workers=min(workers, len(groups))) as pool:
        for done in [pool.submit(drain) for _ in range(min(workers, len(groups)))]:
            done.result()


def run_grouped(groups, order, workers, key, bars, out=None, **options):
    """Feeds each group's rows, in ``order`` (the rows group after group, as
    Groups.order or sorted within each group), to an instance of ``key`` of its
    own whose symbol is the group's name; bar numbers count from 1 within each
    group unless ``bars`` has a "bar" column. ``bars``, ``out``, ``options`` and
    the result (columns, out) are those of _run_arrays. Key, parameters and
    outputs are checked before any bar is fed."""
    workers = check_workers(workers)
    # In the batch loop's own types once, so that no group's call copies them.
    bars = {name: np.ascontiguousarray(bars[name], dtype=np.int32 if name in ("bar", *INT_FIELDS) else np.float64)
            for name in FIELDS if name in bars}
    columns, _ = _run_arrays(key, {name: values[:0] for name, values in bars.items()}, **options)
    if out is None:
        out = np.empty((len(columns), len(order)))  # every row is some group's

    def job(g):
        rows = order[groups.starts[g]:groups.ends[g]]
        _run_arrays(key, bars, rows=rows, out=out, symbol=str(groups.names[g]), **options)

    dispatch(job, groups, workers)
    return columns, out
