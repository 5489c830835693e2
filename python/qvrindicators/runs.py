"""Indicators over whole frames of bars, fed by the engine (engine.py)."""

from typing import Hashable, Iterable, Mapping, Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import usage
from .catalog import catalog
from .checks import check_bars, check_download
from .compact import compact_feed, compact_names
from .engine import Feed, Plan
from .errors import BarsError, UnknownKeyError
from .frame import bar_columns, feed_order, out_of_order, with_instants
from .groups import Groups, check_workers
from .layouts import accepting_layouts
from .locate import DEFAULT_BUILD
from .lone_volume import warn_lone_volume
from .parameters import Params, runnable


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
    check_bars does, and each key's failed downloads as check_download does."""
    names, codes = ((symbol,), None) if groups is None else (groups.names, groups.position_codes)
    feed = Feed(lanes, bars, names=names, codes=codes, rows=order, in_order=not sort, workers=workers,
                library=library).run()
    if feed.out_of_order >= 0:  # positions are rows: time order is checked only where the rows are not sorted
        raise out_of_order(frame, with_instants(bars), feed.out_of_order, feed.out_of_order_before)
    check_bars(frame.index, bars, strict, feed.suspects(), rows=order, codes=None if groups is None else groups.codes)
    for i, (plan, _) in enumerate(lanes):
        check_download(frame.index, plan.key, feed.failures(i), strict)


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
    order = None if sort else feed_order(frame, bars)
    check_bars(frame.index, bars, strict, rows=order)
    raise refused


def _frame(frame, out, names, levels):
    columns = names if levels is None else pd.MultiIndex.from_tuples(names, names=levels)
    return pd.DataFrame(out.T, index=frame.index, columns=columns, copy=False)


@accepting_layouts
def run(frame: pd.DataFrame, key: str, params: Params = None, updates: int = 0, symbol: Optional[str] = None,
        build: str = DEFAULT_BUILD, library: Optional[str] = None, outputs: Optional[Sequence[Union[int, str]]] = None,
        sort: bool = False, strict: bool = False, volume_split: str = "volume1", by: Optional[Hashable] = None,
        workers: Optional[int] = None, warmup: str = "nan") -> pd.DataFrame:
    """Feeds every bar of ``frame`` to a new instance of ``key`` and returns its
    outputs after each bar as a DataFrame with named columns, indexed like
    ``frame``; with a parameter swept (a list, range or array), every set's
    columns under a MultiIndex (see usage.RUN)."""
    warn_lone_volume(frame, [key], volume_split)
    if by is not None and symbol is not None:
        raise BarsError("symbol names the one instance of a frame; with by= each group is named by its own name")
    if not isinstance(frame, pd.DataFrame):
        raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
    groups = None if by is None else Groups(frame, by)
    threads = check_workers(workers)
    plan = _planned(frame, groups is not None, sort, strict, volume_split, key=key, params=params, build=build,
                    outputs=outputs, updates=updates, warmup=warmup)
    bars, order = _prepared(frame, sort, volume_split, groups)
    out = np.empty((plan.width, len(frame)))
    _fed(frame, [(plan, out)], bars, order, groups, symbol, threads, sort, strict, library)
    return _frame(frame, out, *plan.column_names())


def _every_output(outputs):
    if outputs not in (None, "all"):
        raise BarsError(f"run_all takes outputs=None (the compact set) or outputs=\"all\", got {outputs!r}")
    return outputs == "all"


@accepting_layouts
def run_all(frame: pd.DataFrame, keys: Optional[Iterable[str]] = None, params: Optional[Mapping[str, Params]] = None,
            updates: int = 0, build: str = DEFAULT_BUILD, sort: bool = False, strict: bool = False,
            volume_split: str = "volume1", by: Optional[Hashable] = None, workers: Optional[int] = None,
            outputs: Optional[str] = None, warmup: str = "nan") -> pd.DataFrame:
    """The outputs of several keys over ``frame`` as one DataFrame whose columns are
    a MultiIndex (key, output), every key fed from one pass over the bars (see
    usage.RUN_ALL)."""
    table = catalog(build)
    chosen = list(keys) if keys is not None else [info.key for info in table]
    params = dict(params or {})
    for key in (*chosen, *params):
        table.key(key)
    unasked = set(params) - set(chosen)
    if unasked:
        raise UnknownKeyError(f"parameters for keys that are not run: {', '.join(sorted(unasked))}")
    infos = runnable([table.key(key) for key in chosen], params)
    warn_lone_volume(frame, [info.key for info in infos], volume_split)
    everything = _every_output(outputs)
    names = [(info.key, name) for info in infos for name in (info.names if everything else compact_names(info))]
    out = np.empty((len(names), len(frame)))
    lanes, start = [], 0
    for info in infos:
        given = params.get(info.key)
        read, profile = ([c.index for c in info.columns], None) if everything else compact_feed(info, given)
        plan = Plan(info.key, params=given, build=build, outputs=read, updates=updates, warmup=warmup,
                    profile=profile)
        if plan.swept:
            raise BarsError(f"run_all takes one value for each parameter; sweep {info.key}'s in run")
        lanes.append((plan, out[start:start + plan.width]))
        start += plan.width
    groups = None if by is None else Groups(frame, by)
    threads = check_workers(workers)
    bars, order = _prepared(frame, sort, volume_split, groups)
    # One pass over the bars: every key's instances of a group side by side.
    if lanes:
        _fed(frame, lanes, bars, order, groups, None, threads, sort, strict)
    return _frame(frame, out, names, ["key", "output"])


# The texts help() shows, written to stand alone.
run.__doc__, run_all.__doc__ = usage.RUN, usage.RUN_ALL
