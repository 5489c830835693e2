"""Indicators over a dask DataFrame of many symbols, run by Dask's own scheduler
(a dask.distributed cluster, or Dask's local ones). Every symbol's bars are one
stream, fed in their order to one instance on one worker; each worker loads the
library from its own installed package."""

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

from .errors import BarsError
from .runs import run as run_frame
from .groups import group_codes, group_labels
from .locate import DEFAULT_BUILD


def run(ddf, key, by="symbol", params=None, updates=0, build=DEFAULT_BUILD, outputs=None, warmup="nan"):
    """``key`` over every symbol of ``ddf``, grouped by the column or index
    ``by``, as qvrindicators.run(frame, key, by=by) gives it for the whole
    frame: a lazy dask DataFrame of the key's outputs, partitioned and indexed
    like ``ddf``. A parameter grid (see qvrindicators.run) gives every set's
    columns.

    A frame indexed by ``by`` with known divisions is run partition by partition
    as it stands. Otherwise this call reads the ``by`` column once to learn
    which partitions hold each symbol: when every symbol lies in one partition
    the frame is again run as it stands; else the rows of each symbol that is
    split are brought to one partition's task, in partition order, and their
    results back to the partitions they came from. Columns, key, parameters and
    outputs are checked before anything is computed."""
    if not isinstance(ddf, dd.DataFrame):
        raise BarsError(f"bars must be a dask DataFrame, not {type(ddf).__name__}")
    options = dict(key=key, by=by, params=params, updates=updates, build=build, outputs=outputs, warmup=warmup)
    meta = _run_partition(ddf._meta, **options)
    if ddf.index.name == by and ddf.known_divisions:
        return ddf.map_partitions(_run_partition, meta=meta, **options)
    labels = ddf[[by]] if by in ddf.columns else ddf[[]]
    sizes = dask.compute(*[dask.delayed(_sizes, pure=True)(part, by) for part in labels.to_delayed()])
    homes = _homes(sizes)
    if all(homes[name] == p for p, names in enumerate(sizes) for name in names):
        return ddf.map_partitions(_run_partition, meta=meta, **options)
    return _gathered(ddf, sizes, homes, meta, options)


def _run_partition(part, **options):
    return run_frame(part, workers=1, **options)


def _sizes(part, by):
    """The partition's symbols with their row counts."""
    codes, names = group_codes(part, by)
    return {name: n for name, n in zip(names.tolist(), np.bincount(codes, minlength=len(names)).tolist()) if n}


def _homes(sizes):
    """The partition whose task runs each symbol: its own when it lies in one;
    when split, the least loaded of the partitions holding it, the largest
    symbols placed first."""
    places, load = {}, [0] * len(sizes)
    for p, counts in enumerate(sizes):
        for name, count in counts.items():
            places.setdefault(name, []).append(p)
    homes = {name: ps[0] for name, ps in places.items() if len(ps) == 1}
    for name, p in homes.items():
        load[p] += sizes[p][name]
    split = [(sum(sizes[p][name] for p in ps), name, ps) for name, ps in places.items() if len(ps) > 1]
    for total, name, ps in sorted(split, key=lambda s: -s[0]):
        homes[name] = min(ps, key=lambda p: load[p])
        load[homes[name]] += total
    return homes


def _gathered(ddf, sizes, homes, meta, options):
    """The graph for symbols split across partitions: per (source, home) pair
    the source's rows of the home's symbols, per home one run over its pieces
    in source order, per partition its results put back in its row order."""
    parts = ddf.to_delayed()
    wanted = {}
    for p, counts in enumerate(sizes):
        for name in counts:
            wanted.setdefault((p, homes[name]), []).append(name)
    select, run_pieces = dask.delayed(_select, pure=True), dask.delayed(_run_pieces, pure=True)
    ran = {}
    for h in sorted(set(homes.values())):
        sources = sorted(p for p, home in wanted if home == h)
        ran[h] = run_pieces([select(parts[p], options["by"], wanted[p, h]) for p in sources], sources, **options)
    assemble = dask.delayed(_assemble, pure=True)
    outs = [assemble([ran[h][p] for h in sorted({homes[name] for name in counts})], meta)
            for p, counts in enumerate(sizes)]
    return dd.from_delayed(outs, meta=meta, divisions=ddf.divisions, prefix="qvr-gathered", verify_meta=False)


def _select(part, by, names):
    """The rows of ``part`` whose symbol is one of ``names``, and their positions in it."""
    at = np.flatnonzero(group_labels(part, by).isin(names))
    return part.iloc[at], at


def _run_pieces(pieces, sources, **options):
    """Runs the pieces as one frame, in their order; the results per source partition, with their positions."""
    result = _run_partition(pd.concat([piece for piece, _ in pieces]), **options)
    ends = np.cumsum([len(piece) for piece, _ in pieces])
    return {p: (result.iloc[end - len(at):end], at) for p, end, (_, at) in zip(sources, ends, pieces)}


def _assemble(pieces, meta):
    """A partition's results from its pieces, in the partition's row order."""
    if not pieces:
        return meta
    at = np.concatenate([at for _, at in pieces])
    order = np.empty_like(at)
    order[at] = np.arange(len(at))
    return pd.concat([result for result, _ in pieces]).iloc[order]
