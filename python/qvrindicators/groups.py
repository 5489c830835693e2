"""Many symbols in one frame: the rows of each group, fed to an instance of their
own, and the threads to spread them over."""

import numbers
import os
import numpy as np
import pandas as pd

from .errors import BarsError
from .labels import row_label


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
    """The rows of a frame grouped by ``by`` (codes and names, see group_codes).
    Once placed, position p of the feeding order is
    frame row rows[p] (row p where ``rows`` is None) and belongs to group
    position_codes[p]."""

    def __init__(self, frame, by):
        if not isinstance(frame, pd.DataFrame):
            raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
        self.codes, self.names = group_codes(frame, by)

    def place(self, rows=None):
        """Feeds the frame's rows in their order, or ``rows`` (a permutation of them) in that order."""
        self.rows = rows
        self.position_codes = self.codes if rows is None else self.codes[rows]
