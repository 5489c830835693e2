"""Many symbols in one frame: the rows of each group fed to an instance of their
own, the groups spread over a pool of threads."""

import numbers
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

from .batch import _run_arrays, batch_library
from .checks import merged, suspect_rows
from .errors import BarsError
from .frame import date_time_instants, going_back, out_of_order
from .locate import library_path

# The work on every row is done in slices of about this many rows, which stay in
# the caches while they are checked and moved, and which the threads take in turn.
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
    starts[g]:ends[g] of ``order``, and row r went to place places[r]. The work
    on every row (checks, arranging the bars, putting the outputs back) runs on
    slices of consecutive rows that the threads take in turn (``bounds``), or
    one slice a thread for work made of many short numpy calls (``wide``)."""

    def __init__(self, frame, by, workers=1):
        codes, self.names = group_codes(frame, by)
        self.workers = workers
        rows, count = len(codes), len(self.names)
        slices = rows // SLICE_ROWS + 1
        self.bounds = np.linspace(0, rows, slices + 1).astype(np.int64).tolist()
        self.wide = np.linspace(0, rows, min(workers, slices) + 1).astype(np.int64).tolist()
        self.places = np.empty(rows, dtype=np.int64)
        # Each thread of the sort counts the rows of every group: no more threads than rows a group.
        threads = min(workers, slices, max(1, rows // max(count, 1)))
        self.order, self.sizes = stable_order(codes, count, threads, self.places)
        self.ends = np.cumsum(self.sizes)
        self.starts = self.ends - self.sizes

    def largest_first(self):
        """The numbers of the groups that have rows, the longest first, so that a pool ends with its shortest jobs."""
        ranked = np.argsort(-self.sizes, kind="stable")
        return ranked[:np.count_nonzero(self.sizes)]

    def in_slices(self, job, bounds=None):
        """job(first, last) for each slice of rows (of ``bounds``, else of self.bounds), on the threads; their
        results in row order."""
        bounds = self.bounds if bounds is None else bounds
        results = [None] * (len(bounds) - 1)

        def run(i):
            results[i] = job(bounds[i], bounds[i + 1])

        each(run, range(len(results)), self.workers)
        return results

    def suspects(self, bars):
        """The suspect_rows of ``bars`` (in frame order)."""
        return merged(self.in_slices(lambda first, last: suspect_rows(bars, first, last), self.wide))

    def arranged(self, bars):
        """The arrays of ``bars`` (of bar_columns) in group order, row r at places[r], "instant" made from the
        date and time where it is None."""
        arranged = {name: np.empty(len(self.places), dtype=np.int64 if values is None else values.dtype)
                    for name, values in bars.items()}

        def move(first, last):
            places = self.places[first:last]
            for name, values in bars.items():
                arranged[name][places] = (values[first:last] if values is not None else
                                          date_time_instants(bars["date"][first:last], bars["time"][first:last]))

        self.in_slices(move)
        return arranged

    def restore(self, arranged, out):
        """Fills ``out`` in frame order from the rows of ``arranged`` in group order: out[:, r] = arranged[:, places[r]]."""

        def take(first, last):
            places = self.places[first:last]
            for j in range(len(out)):
                np.take(arranged[j], places, out=out[j, first:last], mode="clip")  # places are all in range

        self.in_slices(take)


def stable_order(codes, count, threads, places=None):
    """The row positions sorted stably by code (0 .. count - 1), and the rows of
    each code; with ``places``, where each row went (order[places[r]] == r).
    ``threads`` slices of the rows are counted at once, then placed at once,
    each slice's rows of a code after those of the slices before it."""
    if codes.dtype.kind != "i":
        codes = codes.astype(np.int64)
    codes = np.ascontiguousarray(codes)
    bounds = np.linspace(0, len(codes), threads + 1).astype(np.int64).tolist()
    counts = np.zeros((threads, count), dtype=np.int64)
    library = batch_library()

    def count_slice(i):
        library.qvr_batch_count_codes(codes.ctypes.data, codes.itemsize, bounds[i], bounds[i + 1], counts[i].ctypes.data)

    each(count_slice, range(threads), threads)
    sizes = counts.sum(axis=0)
    nexts = np.cumsum(sizes) - sizes + np.cumsum(counts, axis=0) - counts  # where slice i's first row of code g goes
    order = np.empty(len(codes), dtype=np.int64)
    places = np.empty(len(codes), dtype=np.int64) if places is None else places

    def place_slice(i):
        library.qvr_batch_place_rows(codes.ctypes.data, codes.itemsize, bounds[i], bounds[i + 1], nexts[i].ctypes.data,
                                     order.ctypes.data, places.ctypes.data)

    each(place_slice, range(threads), threads)
    return order, sizes


def each(job, items, threads):
    """Calls ``job(item)`` for every item on ``threads`` threads that each take
    the next item as they finish one; returns when all are done."""
    pending = iter(items)

    def drain():
        for item in pending:
            job(item)

    threads = min(threads, len(items))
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
    ``bars`` has a "bar" column. ``bars`` are the frame's bars in group order
    (Groups.arranged); ``out``, ``options`` and the result (columns, out) are
    those of _run_arrays over the frame's rows. Key, parameters and outputs are
    checked before any bar is fed; bar times going backwards or repeating
    within a group are an error, for the first such row of the frame."""
    # The library is found once: finding it looks at files, which would hold the GIL for each group.
    options["library"] = library_path(options.get("build", "full"), options.get("library"))
    columns, _ = _run_arrays(key, {name: values[:0] for name, values in bars.items()}, **options)
    if out is None:
        out = np.empty((len(columns), len(groups.order)))  # every row is some group's
    arranged = np.empty(out.shape)  # the outputs in group order
    wrong = []

    def job(g):
        first, last = groups.starts[g], groups.ends[g]
        group = {name: values[first:last] for name, values in bars.items()}
        back = going_back(group["instant"], repeats=not sort)
        rows = None
        if sort and back.any():
            rows = np.argsort(group["instant"], kind="stable")
        elif back.any():
            i = first + int(np.argmax(back)) + 1
            wrong.append((groups.order[i], groups.order[i - 1]))
            return
        _run_arrays(key, group, rows=rows, out=arranged[:, first:last], symbol=str(groups.names[g]), **options)

    each(job, groups.largest_first().tolist(), groups.workers)
    if wrong:
        at, before = min(wrong)
        times = {name: {row: bars[name][groups.places[row]] for row in (at, before)} for name in ("instant", "date", "time")}
        raise out_of_order(frame, times, at, before)
    groups.restore(arranged, out)
    return columns, out
