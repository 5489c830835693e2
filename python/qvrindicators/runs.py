"""Indicators over whole frames of bars, fed by the compiled batch loop."""

from typing import Hashable, Iterable, Mapping, Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import usage
from .batch import BarChecks, _run_arrays
from .catalog import catalog
from .checks import check_bars, check_download
from .compact import bucket_count, compact_names, feed_compact, has_profile
from .errors import BarsError, UnknownKeyError
from .frame import bar_columns, feed_order, out_of_order, with_instants
from .groups import Groups, check_workers, run_grouped
from .layouts import accepting_layouts
from .lone_volume import warn_lone_volume
from .parameters import Params, runnable


def _prepared(frame, sort, strict, volume_split, groups=None):
    """The bars as arrays and the order to feed them, checked; with ``groups``,
    the groups placed in the frame's order or, with ``sort``, in a stable time
    order, and no order (the loop over the groups checks time order within each
    group, and the suspect rows, as it feeds them)."""
    bars = bar_columns(frame, volume_split, instants=groups is None or sort)
    if groups is None:
        order = feed_order(frame, bars, sort)
        check_bars(frame.index, bars, strict, rows=order)
        return bars, order
    groups.place(feed_order(frame, bars, sort=True) if sort else None)
    return bars, None


@accepting_layouts
def run(frame: pd.DataFrame, key: str, params: Params = None, updates: int = 0, symbol: Optional[str] = None,
        build: str = "full", library: Optional[str] = None, outputs: Optional[Sequence[Union[int, str]]] = None,
        sort: bool = False, strict: bool = False, volume_split: str = "volume1", by: Optional[Hashable] = None,
        workers: Optional[int] = None) -> pd.DataFrame:
    """Feeds every bar of ``frame`` to a new instance of ``key`` and returns its
    outputs after each bar as a DataFrame with named columns, indexed like
    ``frame`` (row by row, also with ``sort``).

    ``frame`` holds bars in one of the layouts frame.py describes. Bar times must
    go forward; ``sort=True`` feeds the rows in a stable time order instead of
    refusing. Suspect rows (see checks.py) give one BarsWarning per kind;
    ``strict=True`` makes the first a BarsError. With ``updates`` K above 1 each
    bar is fed as K calls while it forms (see forming_bar), and the row is read
    after the last. ``volume_split`` says how a lone volume column is split (see
    bar_columns).

    With ``by`` (a column or an index level) each group of rows is fed to an
    instance of its own whose symbol is the group's name, as run would feed the
    group alone (time order holds within each group), on ``workers`` threads
    (default: the usable cores); the result holds the key's outputs only."""
    warn_lone_volume(frame, [key], volume_split)
    groups = _groups(frame, by, workers)
    if groups is not None and symbol is not None:
        raise BarsError("symbol names the one instance of a frame; with by= each group is named by its own name")
    options = dict(params=params, updates=updates, build=build, library=library, outputs=outputs)
    if groups is None:
        columns, values = _checked_run(frame, key, sort, strict, volume_split, symbol=symbol, **options)
    else:
        bars, _ = _prepared(frame, sort, strict, volume_split, groups)
        columns, values = run_grouped(frame, groups, bars, key, in_order=not sort, strict=strict, **options)
    return pd.DataFrame(values.T, index=frame.index, columns=[c.name for c in columns], copy=False)


def _checked_run(frame, key, sort, strict, volume_split, **options):
    """(columns, out) of _run_arrays over the frame's rows, in time order with
    ``sort``, through one instance. The loop that feeds the bars checks them as
    it reads them, giving the errors and warnings of _prepared after the feed;
    where the key or its options are refused before any bar is fed, those of
    the bars come first, as there."""
    bars = bar_columns(frame, volume_split, instants=sort)
    order = feed_order(frame, bars, sort) if sort else None
    checks = BarChecks(bars["instant"], in_order=not sort)
    try:
        columns, out = _run_arrays(key, bars, rows=order, checks=checks, **options)
        refused = None
    except Exception as e:  # raised below, after the bars' own errors and warnings
        refused = e
    if refused is not None:
        if not sort:
            feed_order(frame, with_instants(bars))
        check_bars(frame.index, bars, strict, rows=order)
        raise refused
    if checks.out_of_order >= 0:
        raise out_of_order(frame, with_instants(bars), checks.out_of_order, checks.out_of_order - 1)
    check_bars(frame.index, bars, strict, checks.suspects(), rows=order)
    check_download(frame.index, key, checks, strict)
    return columns, out


def _feed(frame, key, bars, order, groups, grouped, **options):
    """(columns, out) of _run_arrays: the rows in ``order`` through one instance,
    or each group through its own, run_grouped taking ``grouped``; a failed
    download is told of (see check_download)."""
    if groups is None:
        checks = BarChecks(None, in_order=False)
        result = _run_arrays(key, bars, rows=order, checks=checks, **options)
        check_download(frame.index, key, checks, grouped["strict"])
        return result
    return run_grouped(frame, groups, bars, key, **grouped, **options)


def _groups(frame, by, workers):
    if by is None:
        if workers is not None:
            raise BarsError("workers= spreads the groups of by= over threads; a frame without by= is one instance")
        return None
    if not isinstance(frame, pd.DataFrame):
        raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
    return Groups(frame, by, check_workers(workers))


def _every_output(outputs):
    if outputs not in (None, "all"):
        raise BarsError(f"run_all takes outputs=None (the compact set) or outputs=\"all\", got {outputs!r}")
    return outputs == "all"


@accepting_layouts
def run_all(frame: pd.DataFrame, keys: Optional[Iterable[str]] = None, params: Optional[Mapping[str, Params]] = None,
            updates: int = 0, build: str = "full", sort: bool = False, strict: bool = False,
            volume_split: str = "volume1", by: Optional[Hashable] = None, workers: Optional[int] = None,
            outputs: Optional[str] = None) -> pd.DataFrame:
    """The outputs of several keys over ``frame`` as one DataFrame whose columns are
    a MultiIndex (key, output): the listed ``keys``, or every key of the build.
    ``params`` maps a key to its parameters; the rest is as for run.

    By default each key gives its principal columns (see compact.py: no constant
    outputs, and a profile's window, peak and zone summary in place of its
    per-bucket blocks); ``outputs="all"`` gives every output of every key. Keys
    whose calculation parameters have no defaults (VIXDIFF, VDVRS) run only with
    all of them in ``params``; otherwise they are left out with one
    ParameterWarning naming them and their parameters."""
    table = catalog(build)
    chosen = list(keys) if keys is not None else [info.key for info in table]
    params = dict(params or {})
    for key in (*chosen, *params):
        table.key(key)
    unasked = set(params) - set(chosen)
    if unasked:
        raise UnknownKeyError(f"parameters for keys that are not run: {', '.join(sorted(unasked))}")
    chosen = [info.key for info in runnable([table.key(key) for key in chosen], params)]
    warn_lone_volume(frame, chosen, volume_split)
    groups = _groups(frame, by, workers)
    bars, order = _prepared(frame, sort, strict, volume_split, groups)
    everything = _every_output(outputs)
    infos = [table.key(key) for key in chosen]
    names = [(info.key, name) for info in infos
             for name in (info.names if everything else compact_names(info))]
    out = np.empty((len(names), len(frame)))
    start = 0
    for i, info in enumerate(infos):
        # The first key's feed checks the bars of the groups.
        grouped = dict(in_order=not sort and i == 0, strict=strict, checked=i == 0)
        block = out[start:start + (len(info.names) if everything else len(compact_names(info)))]
        options = dict(params=params.get(info.key), updates=updates, build=build)
        if everything:
            _feed(frame, info.key, bars, order, groups, grouped, out=block, **options)
        else:
            feed_compact(info, bucket_count(info, options["params"]) if has_profile(info) else 0,
                         lambda chosen, into: _feed(frame, info.key, bars, order, groups, grouped, out=into,
                                                    outputs=chosen, **options), block)
        start += len(block)
    columns = pd.MultiIndex.from_tuples(names, names=["key", "output"])
    return pd.DataFrame(out.T, index=frame.index, columns=columns, copy=False)


# The texts help() shows, written to stand alone.
run.__doc__, run_all.__doc__ = usage.RUN, usage.RUN_ALL
