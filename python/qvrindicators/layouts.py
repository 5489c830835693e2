"""The panel layouts people hold, brought to the one-frame layout the runs read:
bar times in a datetime level of a row MultiIndex, and wide frames whose column
levels are (field, symbol) or (symbol, field). Each gives, bit for bit, what the
per-symbol runs give."""

import functools
from typing import Callable, List, Optional, Tuple

import numpy as np
import pandas as pd

from .errors import BarsError
from .frame import PRICE_COLUMNS, TIME_COLUMNS


def _has_time_column(frame: pd.DataFrame) -> bool:
    return any(str(c).lower() in TIME_COLUMNS for c in frame.columns)


def time_level(frame: pd.DataFrame) -> Optional[int]:
    """The position of the datetime level of a row MultiIndex that gives the bar
    times: None where a column gives them or the index is not a MultiIndex; the
    first datetime level otherwise."""
    index = frame.index
    if not isinstance(index, pd.MultiIndex) or _has_time_column(frame):
        return None
    stamped = [i for i, level in enumerate(index.levels) if pd.api.types.is_datetime64_any_dtype(level.dtype)]
    if not stamped:
        raise BarsError(f"missing bar times: no date and time columns, no datetime column and no datetime level "
                        f"in the index (levels: {', '.join(map(str, index.names))})")
    return stamped[0]


def with_level_times(frame: pd.DataFrame) -> pd.DataFrame:
    """``frame`` with its bar times taken from the datetime level of its row
    MultiIndex as a datetime column (the index kept), or itself where it needs none."""
    level = time_level(frame)
    if level is None:
        return frame
    name = "datetime" if "datetime" not in {str(c).lower() for c in frame.columns} else None
    if name is None:
        raise BarsError("a column named datetime hides the index's bar times")
    return frame.assign(datetime=frame.index.get_level_values(level))


def wide_levels(frame: pd.DataFrame) -> Optional[Tuple[int, int]]:
    """(field level, symbol level) of a frame whose columns are a two-level
    MultiIndex with the bar fields (open, high, low, close, ...) in one level; None
    for any other frame."""
    columns = frame.columns
    if not isinstance(columns, pd.MultiIndex):
        return None
    if columns.nlevels != 2:
        raise BarsError(f"columns of {columns.nlevels} levels: a wide frame has two, (field, symbol) or "
                        "(symbol, field)")
    fields = [set(str(v).lower() for v in level) for level in columns.levels]
    holds = [set(PRICE_COLUMNS) <= f for f in fields]
    if holds[0] == holds[1]:
        raise BarsError("neither column level (or both) holds the bar fields open, high, low and close: a wide "
                        "frame has them in one level, the symbols in the other")
    return (0, 1) if holds[0] else (1, 0)


def symbols_of(frame: pd.DataFrame, symbol_level: int) -> List:
    """The symbols of a wide frame in the order of its columns."""
    return list(dict.fromkeys(frame.columns.get_level_values(symbol_level)))


def one_symbol(frame: pd.DataFrame, symbol, symbol_level: int) -> Tuple[pd.DataFrame, np.ndarray]:
    """The bars of ``symbol`` of a wide frame as a frame of one symbol, without the
    rows where every field of the symbol is empty (it has no bar at that time), and
    the mask of the rows kept."""
    bars = frame.xs(symbol, axis=1, level=symbol_level, drop_level=True)
    kept = bars.notna().any(axis=1).to_numpy()
    return (bars, kept) if kept.all() else (bars[kept], kept)


def on_every_row(result: pd.DataFrame, kept: np.ndarray, index: pd.Index) -> pd.DataFrame:
    """A symbol's result over the rows it has bars on, NaN on the others."""
    if kept.all():
        return result
    values = np.full((len(index), result.shape[1]), np.nan)
    values[kept] = result.to_numpy()
    return pd.DataFrame(values, index=index, columns=result.columns)


def wide(result: List[pd.DataFrame], symbols: List, symbol_level: int) -> pd.DataFrame:
    """Each symbol's result side by side, the symbol in the level where the input had it."""
    joined = pd.concat(result, axis=1, keys=symbols, names=["symbol"])
    if symbol_level == 0:
        return joined
    order = list(range(1, joined.columns.nlevels)) + [0]
    return joined.reorder_levels(order, axis=1)


def accepting_layouts(run_function: Callable) -> Callable:
    """``run_function(frame, ...)`` (run or run_all) over any of the layouts: a
    wide frame runs symbol by symbol over the rows where the symbol has a bar
    (each as ``symbol=`` where the function takes one and none is given) and comes
    back wide in the same way, NaN where a symbol has no bar; bar times in an index
    level become a column first."""

    @functools.wraps(run_function)
    def over_layouts(frame, *args, **kwargs):
        if isinstance(frame, pd.DataFrame):
            levels = wide_levels(frame)
            if levels is not None:
                if kwargs.get("by") is not None:
                    raise BarsError("by= groups the rows of a long frame; a wide frame's symbols are its columns")
                field_level, symbol_level = levels
                symbols = symbols_of(frame, symbol_level)
                named = "symbol" in run_function.__code__.co_varnames and kwargs.get("symbol") is None
                result = []
                for s in symbols:
                    bars, kept = one_symbol(frame, s, symbol_level)
                    got = over_layouts(bars, *args, **({**kwargs, "symbol": str(s)} if named else kwargs))
                    result.append(on_every_row(got, kept, frame.index))
                return wide(result, symbols, symbol_level)
            frame = with_level_times(frame)
        return run_function(frame, *args, **kwargs)

    return over_layouts


__all__ = ["accepting_layouts", "time_level", "wide_levels"]
