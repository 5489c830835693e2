"""One indicator instance of a loaded library."""

import math
import numbers
import warnings

from .catalog import catalog
from .errors import BarsError, DownloadWarning, UnknownKeyError
from .feed_notes import failed_download
from .library import load
from .locate import DEFAULT_BUILD, library_path
from .parameters import checked_params

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
CALLER = b"qvrindicators"  # the caller id the package's instances are made with


def to_int32(name, value):
    """value as a 32-bit int: an integer, or a float with no fraction, in range."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise BarsError(f"{name} {value!r} is not a number")
    if isinstance(value, numbers.Integral):
        result = int(value)
    else:
        f = float(value)
        if not math.isfinite(f) or f != math.floor(f):
            raise BarsError(f"{name} {value!r} is not a 32-bit integer")
        result = int(f)
    if not INT32_MIN <= result <= INT32_MAX:
        raise BarsError(f"{name} {value!r} is not a 32-bit integer")
    return result


def to_double(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise BarsError(f"{name} {value!r} is not a number")
    return float(value)


class Indicator:
    """An instance of ``key`` in the library of ``build`` (or at ``library``).

    ``params`` maps parameter indexes or names to values, set before the first
    bar (see checked_params: a key whose calculation parameters have no defaults
    needs them all); ``outputs`` limits values() to some outputs (indexes or names).
    """

    def __init__(self, key, params=None, symbol=None, build=DEFAULT_BUILD, library=None, outputs=None):
        path = library_path(build, library)
        self.info = catalog(build).key(key)
        self.key = key
        self.library_path = path
        self._lib = load(path)
        self.parameters = checked_params(self.info, params)
        chosen = outputs if outputs is not None else [c.index for c in self.info.columns]
        self.columns = [self.info.column(o) for o in chosen]
        encoded = None if symbol is None else str(symbol).encode()
        self.id = self._lib.QVR_IndicatorInit(CALLER, key.encode(), encoded)
        if self.id < 0:
            raise UnknownKeyError(f"library {path} does not serve key {key!r}")
        for index, value in self.parameters:
            self._lib.QVR_IndicatorSetParameter(self.id, index, value)

    def update(self, bar, date, time, open, high, low, close, volume1, volume2, calculate=True):
        """Feeds one bar (a new bar, an update of the newest, or an older one that
        is ignored) and returns what the set-bar call returns."""
        f = self._lib.QVR_IndicatorSetBar if calculate else self._lib.QVR_IndicatorSetBarNoCalc
        result = f(
            self.id,
            to_int32("bar", bar),
            to_int32("date", date),
            to_int32("time", time),
            to_double("open", open),
            to_double("high", high),
            to_double("low", low),
            to_double("close", close),
            to_double("volume1", volume1),
            to_double("volume2", volume2),
        )
        if result != 0:  # only the box download fails
            warnings.warn(f"{self.key}: {failed_download(result)}, at bar {bar!r}", DownloadWarning, stacklevel=2)
        return result

    def value(self, which):
        """One output, by index or name (an index outside the key's table is read as the library answers it)."""
        index = int(which) if isinstance(which, numbers.Integral) else self.info.column(which).index
        return self._lib.QVR_IndicatorValue(self.id, index)

    def values(self):
        """The chosen outputs by name, in table order."""
        read = self._lib.QVR_IndicatorValue
        return {c.name: read(self.id, c.index) for c in self.columns}

    def row(self):
        """The chosen outputs' values, in table order."""
        read = self._lib.QVR_IndicatorValue
        return [read(self.id, c.index) for c in self.columns]

    def status(self):
        text = self._lib.QVR_IndicatorError(self.id)
        return None if text is None else text.decode(errors="replace")
