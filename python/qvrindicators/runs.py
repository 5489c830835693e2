"""Indicators over whole frames of bars, fed by the engine (engine.py)."""

import numpy as np
import pandas as pd

from .catalog import catalog
from .checks import check_bars
from .engine import Feed, Plan
from .errors import BarsError, UnknownKeyError
from .frame import bar_columns, feed_order, out_of_order, with_instants
from .groups import Groups, check_workers


def _prepared(frame, sort, volume_split, groups=None):
    """The bars as arrays, and the rows in the order to feed them: the frame's
    (None), or with ``sort`` a stable time order. With ``groups``, they are
    placed in that order. The engine checks time order within each group, and
    counts the suspect rows, as it feeds them."""
    bars = bar_columns(frame, volume_split, instants=sort, stamps=True)
    order = feed_order(frame, bars, sort=True) if sort else None
    if groups is not None:
        groups.place(order)
    return bars, order


def _fed(frame, lanes, bars, order, groups, symbol, workers, sort, strict, library=None):
    """Feeds the frame's rows in ``order`` to the instances of ``lanes`` (see
    Feed), each group's through its own (one instance a lane named ``symbol``
    without groups), checking the bars as they are read: without ``sort``, a bar
    time going backwards or repeating within a group is an error, for the first
    such row; suspect rows are then warned about (or refused with ``strict``) as
    check_bars does."""
    names, codes = ((symbol,), None) if groups is None else (groups.names, groups.position_codes)
    feed = Feed(lanes, bars, names=names, codes=codes, rows=order, in_order=not sort, workers=workers,
                library=library).run()
    if feed.out_of_order >= 0:  # positions are rows: time order is checked only where the rows are not sorted
        raise out_of_order(frame, with_instants(bars), feed.out_of_order, feed.out_of_order_before)
    check_bars(frame.index, bars, strict, feed.suspects())


def _planned(frame, grouped, sort, strict, volume_split, **options):
    """The Plan of ``options``; where it is refused, before any bar is fed, the
    bars' own errors and warnings come first for a frame of one instance."""
    try:
        return Plan(**options)
    except Exception as e:  # raised below, after the bars' own errors and warnings
        if grouped:
            raise
        refused = e
    bars = bar_columns(frame, volume_split)
    if not sort:
        feed_order(frame, bars)
    check_bars(frame.index, bars, strict)
    raise refused


def run(frame, key, params=None, updates=0, symbol=None, build="full", library=None, outputs=None, sort=False,
        strict=False, volume_split="volume1", by=None, workers=None, warmup="nan"):
    """Feeds every bar of ``frame`` to a new instance of ``key`` and returns its
    outputs after each bar as a DataFrame with named columns, indexed like
    ``frame`` (row by row, also with ``sort``).

    ``frame`` holds bars in one of the layouts frame.py describes. Bar times must
    go forward; ``sort=True`` feeds the rows in a stable time order instead of
    refusing. Suspect rows (see checks.py) give one BarsWarning per kind;
    ``strict=True`` makes the first a BarsError. With ``updates`` K above 1 each
    bar is fed as K calls while it forms (see forming_bar), and the row is read
    after the last. ``volume_split`` says how a lone volume column is split (see
    bar_columns). ``warmup="nan"`` gives NaN where the instance says an output is
    not defined yet (its window still filling); ``"keep"`` gives the library's
    values as they are.

    A parameter given as a list, range or array is swept, several sweep their
    product: the columns are then a MultiIndex with a level per swept parameter,
    named by it, and then the output; each set's columns are what a run with
    that set alone gives.

    With ``by`` (a column or an index level) each group of rows is fed to an
    instance of its own whose symbol is the group's name, as run would feed the
    group alone (time order holds within each group); the result holds the key's
    outputs only, in the input's rows. The (set, group) pairs are spread over
    ``workers`` threads (default: the usable cores)."""
    if by is not None and symbol is not None:
        raise BarsError("symbol names the one instance of a frame; with by= each group is named by its own name")
    if not isinstance(frame, pd.DataFrame):
        raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
    groups = None if by is None else Groups(frame, by)
    threads = check_workers(workers)
    plan = _planned(frame, groups is not None, sort, strict, volume_split, key=key, params=params, build=build, outputs=outputs,
                    updates=updates, warmup=warmup)
    bars, order = _prepared(frame, sort, volume_split, groups)
    out = np.empty((plan.width, len(frame)))
    _fed(frame, [(plan, out)], bars, order, groups, symbol, threads, sort, strict, library)
    return _frame(frame, out, *plan.column_names())


def _frame(frame, out, names, levels):
    columns = names if levels is None else pd.MultiIndex.from_tuples(names, names=levels)
    return pd.DataFrame(out.T, index=frame.index, columns=columns, copy=False)


def run_all(frame, keys=None, params=None, updates=0, build="full", sort=False, strict=False, volume_split="volume1",
            by=None, workers=None, warmup="nan"):
    """The outputs of several keys over ``frame`` as one DataFrame whose columns are
    a MultiIndex (key, output): the listed ``keys``, or every key of the build.
    ``params`` maps a key to its parameters (without sweeps); the rest is as for
    run. The keys are fed in one pass over the bars, each group's instances side
    by side, each bar handed to each key in turn; every key's columns equal its
    own run's."""
    table = catalog(build)
    chosen = list(keys) if keys is not None else [info.key for info in table]
    params = dict(params or {})
    for key in (*chosen, *params):
        table.key(key)
    unasked = set(params) - set(chosen)
    if unasked:
        raise UnknownKeyError(f"parameters for keys that are not run: {', '.join(sorted(unasked))}")
    plans = [Plan(key, params=params.get(key), build=build, updates=updates, warmup=warmup) for key in chosen]
    for plan in plans:
        if plan.swept:
            raise BarsError(f"run_all takes one value for each parameter; sweep {plan.key}'s in run")
    groups = None if by is None else Groups(frame, by)
    threads = check_workers(workers)
    bars, order = _prepared(frame, sort, volume_split, groups)
    out = np.empty((sum(plan.width for plan in plans), len(frame)))
    ends = np.cumsum([plan.width for plan in plans])
    lanes = [(plan, out[end - plan.width:end]) for plan, end in zip(plans, ends)]
    # One pass over the bars: every key's instances of a group side by side.
    if lanes:
        _fed(frame, lanes, bars, order, groups, None, threads, sort, strict)
    names = [(plan.key, c.name) for plan in plans for c in plan.columns]
    return _frame(frame, out, names, ["key", "output"])
