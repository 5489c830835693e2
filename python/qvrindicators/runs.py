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


def _fed(frame, plan, bars, order, groups, symbol, out, workers, in_order, strict, checked, library=None):
    """Feeds the frame's rows in ``order`` to ``plan``'s instances, each group's
    through its own (one instance named ``symbol`` without groups), into ``out``.
    With ``in_order``, a bar time going backwards or repeating within a group is
    an error, for the first such row; with ``checked``, suspect rows are then
    warned about (or refused with ``strict``) as check_bars does."""
    names, codes = ((symbol,), None) if groups is None else (groups.names, groups.position_codes)
    feed = Feed(plan, bars, out, names=names, codes=codes, rows=order, in_order=in_order, tallied=checked,
                workers=workers, library=library).run()
    if feed.out_of_order >= 0:  # positions are rows: time order is checked only where the rows are not sorted
        raise out_of_order(frame, with_instants(bars), feed.out_of_order, feed.out_of_order_before)
    if checked:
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
    _fed(frame, plan, bars, order, groups, symbol, out, threads, in_order=not sort, strict=strict, checked=True,
         library=library)
    return _frame(frame, out, *plan.column_names())


def _frame(frame, out, names, levels):
    columns = names if levels is None else pd.MultiIndex.from_tuples(names, names=levels)
    return pd.DataFrame(out.T, index=frame.index, columns=columns, copy=False)


def run_all(frame, keys=None, params=None, updates=0, build="full", sort=False, strict=False, volume_split="volume1",
            by=None, workers=None, warmup="nan"):
    """The outputs of several keys over ``frame`` as one DataFrame whose columns are
    a MultiIndex (key, output): the listed ``keys``, or every key of the build.
    ``params`` maps a key to its parameters (without sweeps); the rest is as for
    run."""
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
    names, start = [], 0
    for i, plan in enumerate(plans):
        # The first key's feed checks the bars.
        _fed(frame, plan, bars, order, groups, None, out[start:start + plan.width], threads,
             in_order=not sort and i == 0, strict=strict, checked=i == 0)
        names += [(plan.key, c.name) for c in plan.columns]
        start += plan.width
    return _frame(frame, out, names, ["key", "output"])
