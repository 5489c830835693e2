"""pandas frames of bars, in the layouts people have, as the arrays the engine feeds.

Column names are matched in any case. Bar times come from integer ``date``
(yyyymmdd) and ``time`` (hhmm) columns; else from a datetime column named
``datetime``, ``timestamp``, ``date`` or ``time`` (the first found); else from a
DatetimeIndex. A timestamp gives the date and the hour and minute of its own
local time (seconds and below are dropped): a time-zone-aware timestamp keeps
the wall-clock time of its zone, not converted to UTC (tz_convert first to see
another zone's), while its order is that of the instants.
"""

import numbers

import numpy as np
import pandas as pd

from .errors import BarsError
from .indicator import INT32_MAX, INT32_MIN
from .labels import row_label

PRICE_COLUMNS = ("open", "high", "low", "close")
TIME_COLUMNS = ("datetime", "timestamp", "date", "time")
VOLUME_SPLITS = ("volume1", "close-location")
BAR_FIELDS = {*PRICE_COLUMNS, *TIME_COLUMNS, "bar", "volume", "volume1", "volume2"}


def forming_bar(open, high, low, close, volume1, volume2, call, calls):
    """What a live host sends at call ``call`` (1..calls) while a bar forms: the
    close moved call/calls of the way from the open, high and low the extremes of
    the open and that close, volumes scaled by call/calls; the last call sends the
    bar itself. Returns (open, high, low, close, volume1, volume2)."""
    if call >= calls:
        return open, high, low, close, volume1, volume2
    part = call / calls
    c = open + (close - open) * part
    return open, (c if c > open else open), (c if c < open else open), c, volume1 * part, volume2 * part


def _numeric(column, name):
    """``column`` as float64, or a BarsError naming the first cell that is not a number."""
    if pd.api.types.is_bool_dtype(column) or not (
        pd.api.types.is_numeric_dtype(column) or pd.api.types.is_object_dtype(column)
    ):
        raise BarsError(f"column {name!r} holds {column.dtype}, not numbers")
    if pd.api.types.is_numeric_dtype(column):
        return column.to_numpy(dtype=np.float64)
    values = np.empty(len(column), dtype=np.float64)
    for i, (label, v) in enumerate(column.items()):
        try:
            if isinstance(v, bool) or not isinstance(v, (numbers.Real, str)):
                raise ValueError
            values[i] = float(v.strip() if isinstance(v, str) else v)
        except ValueError:
            raise BarsError(f"column {name!r}, row {row_label(label)}: {v!r} is not a number") from None
    return values


def _integers(column, name):
    """``column`` as int32, or a BarsError naming the first cell that is not a 32-bit integer."""
    if isinstance(column.dtype, np.dtype) and column.dtype.kind in "iu":
        values = column.to_numpy()
        # Every value of a type that casts safely fits; only wider ones are looked at.
        if np.can_cast(values.dtype, np.int32) or not values.size or (
                values.min() >= INT32_MIN and values.max() <= INT32_MAX):
            return values.astype(np.int32, copy=False)
    values = _numeric(column, name)
    bad = ~np.isfinite(values) | (values != np.floor(values)) | (values < INT32_MIN) | (values > INT32_MAX)
    if bad.any():
        i = int(np.argmax(bad))
        raise BarsError(f"column {name!r}, row {row_label(column.index[i])}: {column.iloc[i]!r} is not a 32-bit integer")
    return values.astype(np.int32)


def _columns_by_name(frame):
    """The frame's columns by lower-case name; two columns that name one bar field in different cases are refused."""
    found = {}
    for name in frame.columns:
        low = str(name).lower()
        if low in found and low in BAR_FIELDS:
            raise BarsError(f"columns {found[low]!r} and {name!r} name the same column")
        found[low] = name
    return found


def _missing(frame, name, also=""):
    return BarsError(f"missing column {name!r} ({also}columns: {', '.join(map(str, frame.columns))})")


def date_time_instants(date, time):
    """The int64 order key of int32 dates and times: date * 2**32 + (time - INT32_MIN)."""
    instants = date.astype(np.int64)
    instants *= 2**32
    instants += time
    instants -= INT32_MIN
    return instants


def with_instants(bars):
    """``bars`` (of bar_columns) with "instant" made from the date and time where it is None."""
    if bars["instant"] is not None:
        return bars
    return {**bars, "instant": date_time_instants(bars["date"], bars["time"])}


def _times(frame, found, instants=True, wall=False):
    """(date, time, instants, stamp): int32 dates and times and an int64 order
    key (None without ``instants`` where it would be made from date and time);
    for timestamps with ``wall``, no dates and times but each row's wall-clock
    time in int64 nanoseconds, from which the engine makes them on its threads."""
    if "date" in found and not pd.api.types.is_datetime64_any_dtype(frame[found["date"]]):
        if "time" not in found:
            raise BarsError(f"missing column 'time' beside the integer column {found['date']!r}")
        date, time = (_integers(frame[found[n]], found[n]) for n in ("date", "time"))
        return date, time, date_time_instants(date, time) if instants else None, None
    stamped = [found[n] for n in TIME_COLUMNS if n in found and pd.api.types.is_datetime64_any_dtype(frame[found[n]])]
    if stamped:
        stamps, where = pd.DatetimeIndex(frame[stamped[0]]), f"column {stamped[0]!r}"
    elif isinstance(frame.index, pd.DatetimeIndex):
        stamps, where = frame.index, "the index"
    else:
        raise _missing(frame, "date", "bar times: date and time columns, a datetime column, or a DatetimeIndex; ")
    if stamps.hasnans:
        i = int(np.argmax(stamps.isna()))
        raise BarsError(f"{where}, row {row_label(frame.index[i])}: NaT is not a bar time")
    instants = stamps.asi8
    if wall:
        return None, None, instants, instants if stamps.tz is None else _wall_clock(stamps)
    local = stamps.tz_localize(None) if stamps.tz is not None else stamps
    date = (local.year * 10000 + local.month * 100 + local.day).to_numpy(dtype=np.int32)
    time = (local.hour * 100 + local.minute).to_numpy(dtype=np.int32)
    return date, time, instants, None


def _wall_clock(stamps):
    """The int64 wall-clock nanoseconds of zone-aware stamps, by pandas' vectorised conversion: once for each
    run of equal stamps where the runs are long (a market frame repeats each bar time for every symbol)."""
    utc = stamps.asi8
    starts = np.flatnonzero(np.concatenate(([True], utc[1:] != utc[:-1]))) if len(utc) else utc
    if len(starts) * 4 > len(utc):
        return stamps.tz_localize(None).asi8
    return np.repeat(stamps[starts].tz_localize(None).asi8, np.diff(np.append(starts, len(utc))))


def _volumes(frame, found, volume_split):
    if volume_split not in VOLUME_SPLITS:
        raise BarsError(f"volume_split takes one of {', '.join(VOLUME_SPLITS)}, got {volume_split!r}")
    if "volume1" in found or "volume" not in found:
        for name in ("volume1", "volume2"):
            if name not in found:
                raise _missing(frame, name)
        if volume_split != "volume1":
            raise BarsError("volume_split applies to a lone volume column, and the frame has volume1 and volume2")
        return tuple(_numeric(frame[found[n]], found[n]) for n in ("volume1", "volume2"))
    return _numeric(frame[found["volume"]], found["volume"]), None


def close_location_split(volume, high, low, close):
    """volume1 the share of volume given by where the close lies in the bar's range
    (all of it at the high, none at the low, half with no range), volume2 the rest."""
    with np.errstate(divide="ignore", invalid="ignore"):
        share = np.where(high == low, 0.5, (close - low) / (high - low))
    volume1 = volume * share
    return volume1, volume - volume1


def bar_columns(frame, volume_split="volume1", instants=True, stamps=False):
    """The frame's bars as arrays (see the module's text for the layouts):
    "date", "time" (int32), "open" to "close", "volume1", "volume2" (float64),
    "bar" (int32) when the frame has it (else bar numbers count from 1), and
    "instant" (int64), which orders the bars; without ``instants`` it is None
    where it would be date_time_instants(date, time). A lone ``volume`` column
    counts as volume1 with volume2 0, or with ``volume_split="close-location"`` is
    split by where the close lies in the bar's range. With ``stamps``, bar times
    given as timestamps come as "stamp" (int64 wall-clock nanoseconds) with
    "date" and "time" None (see bar_time). Other columns are left alone."""
    if not isinstance(frame, pd.DataFrame):
        raise BarsError(f"bars must be a pandas DataFrame, not {type(frame).__name__}")
    found = _columns_by_name(frame)
    for name in PRICE_COLUMNS:
        if name not in found:
            raise _missing(frame, name)
    bars = {name: _numeric(frame[found[name]], found[name]) for name in PRICE_COLUMNS}
    volume1, volume2 = _volumes(frame, found, volume_split)
    if volume2 is None:
        volume1, volume2 = (close_location_split(volume1, bars["high"], bars["low"], bars["close"])
                            if volume_split == "close-location" else (volume1, np.zeros(len(frame))))
    bars.update(volume1=volume1, volume2=volume2)
    bars["date"], bars["time"], bars["instant"], bars["stamp"] = _times(frame, found, instants, stamps)
    if "bar" in found:
        bars["bar"] = _integers(frame[found["bar"]], found["bar"])
    return bars


def feed_order(frame, bars, sort=False):
    """None when the bars are in time order, else (with ``sort``) the rows in a
    stable time order; bar times going backwards or repeating are an error
    without ``sort``."""
    instant = bars["instant"]
    if sort:
        return np.argsort(instant, kind="stable") if going_back(instant).any() else None
    wrong = going_back(instant, repeats=True)
    if wrong.any():
        i = int(np.argmax(wrong)) + 1
        raise out_of_order(frame, bars, i, i - 1)
    return None


def going_back(instant, repeats=False):
    """For each bar after the first, whether its order key is below that of the
    bar before it (with ``repeats``, not above it). Compared, not subtracted: the
    difference of two keys may not fit in 64 bits."""
    return instant[1:] <= instant[:-1] if repeats else instant[1:] < instant[:-1]


def out_of_order(frame, bars, at, before):
    """The error for the row at position ``at``, whose bar time does not come after
    that of the row at position ``before``, the bar fed before it."""
    text = "goes back from" if bars["instant"][at] < bars["instant"][before] else "repeats"
    (date, time), (date_before, time_before) = bar_time(bars, at), bar_time(bars, before)
    return BarsError(f"row {row_label(frame.index[at])}: bar time {date} {time} {text} row "
                     f"{row_label(frame.index[before])}'s ({date_before} {time_before}); "
                     "pass sort=True to feed the rows in time order")


def bar_time(bars, i):
    """The date and time of row i of ``bars`` (of bar_columns), also where they come as stamps."""
    if bars.get("stamp") is None:
        return bars["date"][i], bars["time"][i]
    t = pd.Timestamp(int(bars["stamp"][i]))
    return t.year * 10000 + t.month * 100 + t.day, t.hour * 100 + t.minute
