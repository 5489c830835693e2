"""Many symbols in one frame: the rows of each group fed to an instance of their
own, the groups spread over a pool of threads."""

import numbers
import os
import numpy as np
import pandas as pd

from .batch import GroupFeed, forming_calls
from .checks import check_bars, check_download
from .errors import BarsError
from .frame import out_of_order, with_instants
from .indicator import Indicator
from .labels import row_label

# The rows are fed in slabs of this many positions, which stay in the caches while
# the threads feed them.
SLAB_POSITIONS = 1 << 16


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
        raise BarsError(f"{by!r}, row {row_label(row)}: no group name")
    return codes, names


class Groups:
    """The rows of a frame grouped by ``by`` (codes and names, see group_codes),
    for ``workers`` threads. Once placed, position p of the feeding order is
    frame row rows[p] (row p where ``rows`` is None) and belongs to group
    position_codes[p]."""

    def __init__(self, frame, by, workers=1):
        self.codes, self.names = group_codes(frame, by)
        self.workers = workers

    def place(self, rows=None):
        """Feeds the frame's rows in their order, or ``rows`` (a permutation of them) in that order."""
        self.rows = rows
        self.position_codes = self.codes if rows is None else self.codes[rows]


def run_grouped(frame, groups, bars, key, out=None, in_order=True, strict=False, checked=True, **options):
    """Feeds each group's rows of ``frame`` to an instance of ``key`` of its own
    whose symbol is the group's name, in the order of the groups' positions (see
    Groups.place), each group's on one thread; bar numbers count from 1 within
    each group unless ``bars`` (of bar_columns, in frame order) has a "bar" column. ``out``, ``options``
    and the result (columns, out) are those of _run_arrays over the frame's rows.
    Key, parameters and outputs are checked before any bar is fed. With
    ``in_order``, bar times going backwards or repeating within a group are an
    error, for the first such row of the frame; with ``checked``, suspect rows
    are then warned about (or refused with ``strict``) as check_bars does, and
    failed downloads always, as check_download does."""
    calls = forming_calls(options.pop("updates", 0))
    probe = Indicator(key, **options)
    if out is None:
        out = np.empty((len(probe.columns), len(frame)))  # every row is some group's
    feed = GroupFeed(probe, groups, bars, calls, out, in_order, checked, SLAB_POSITIONS)
    feed.run()
    if feed.uncreated:
        raise MemoryError(f"the library could not make an instance for {feed.uncreated} of the groups")
    if feed.out_of_order >= 0:  # positions are rows: time order is checked only where the rows are not sorted
        raise out_of_order(frame, with_instants(bars), feed.out_of_order, feed.out_of_order_before)
    if checked:
        check_bars(frame.index, bars, strict, feed.suspects(), rows=groups.rows, codes=groups.codes)
    check_download(frame.index, key, feed.failures, strict)
    return probe.columns, out
