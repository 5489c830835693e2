"""The compiled batch loop: one call feeds one instance a whole set of bar arrays."""

import ctypes
import numbers
from ctypes import POINTER, c_int, c_int32, c_int64, c_void_p

import numpy as np

from .checks import KINDS
from .errors import BarsError, LibraryNotFoundError
from .indicator import INT32_MAX, Indicator
from .locate import package_file

INT_FIELDS = ("date", "time")
FLOAT_FIELDS = ("open", "high", "low", "close", "volume1", "volume2")
FIELDS = ("bar", *INT_FIELDS, *FLOAT_FIELDS)


class _BarArrays(ctypes.Structure):
    _fields_ = [(name, c_void_p) for name in FIELDS]


class BarChecks(ctypes.Structure):
    """What the batch loop finds in the bars as it feeds them: with ``in_order``
    it stops before the first bar whose ``instant`` (None: made from its date and
    time, see date_time_instants) does not come after the one fed before it, at
    feeding position ``out_of_order`` (else -1); and it counts the suspect rows
    of each kind of KINDS (see checks.py), ``suspects()`` giving them as
    suspect_rows does."""

    _fields_ = [("instant", c_void_p), ("in_order", c_int32), ("out_of_order", c_int64),
                ("first", c_int64 * len(KINDS)), ("count", c_int64 * len(KINDS))]

    def __init__(self, instant, in_order):
        self.instants = None if instant is None else np.ascontiguousarray(instant, dtype=np.int64)
        super().__init__(None if self.instants is None else self.instants.ctypes.data, int(in_order))

    def suspects(self):
        return [(kind, self.first[k], self.count[k]) for k, kind in enumerate(KINDS) if self.count[k]]


# The batch library's functions and their arguments (all return nothing).
_SIGNATURES = {
    "qvr_batch_run": [c_void_p, c_void_p, c_int, POINTER(_BarArrays), c_int64, c_void_p, c_int32, c_void_p, c_int32,
                      c_void_p, c_int64, POINTER(BarChecks)],
    "qvr_batch_count_codes": [c_void_p, c_int32, c_int64, c_int64, c_void_p],
    "qvr_batch_place_rows": [c_void_p, c_int32, c_int64, c_int64, c_void_p, c_void_p, c_void_p],
}
_library = None


def batch_library():
    """The compiled batch library (lib/libqvrbatch.so), loaded once, its functions typed."""
    global _library
    if _library is None:
        path = package_file("lib/libqvrbatch.so")
        try:
            library = ctypes.CDLL(str(path))
            for name, arguments in _SIGNATURES.items():
                function = getattr(library, name)
                function.argtypes, function.restype = arguments, None
        except (OSError, AttributeError) as e:
            raise LibraryNotFoundError(f"cannot load the batch loop {path}: {e}") from None
        _library = library
    return _library


def _address(function):
    return ctypes.cast(function, c_void_p).value


def _run_arrays(key, bars, *, rows=None, out=None, params=None, updates=0, symbol=None, build="full", library=None,
                outputs=None, checks=None):
    """Feeds bars to a new instance of ``key`` in compiled code and returns
    ``(columns, out)``: the chosen OutputColumns and a float64 array of shape
    (len(columns), N) whose ``out[j, r]`` is output ``columns[j]`` read after the
    bar of row r was fed.

    ``bars`` maps "date", "time" (int32) and "open", "high", "low", "close",
    "volume1", "volume2" (float64) to arrays of one length N; "bar" (int32) is
    optional, else bar numbers are 1, 2, ... in feeding order. Arrays of another
    dtype or layout are converted (copied).

    ``rows`` (int64 row numbers, each in 0..N-1) feeds only those rows, in that
    order; other rows of ``out`` are left as they are (NaN when ``out`` is
    allocated here). ``out`` may be given: float64, shape (len(columns), N), each
    row contiguous (a slice ``big[:, a:b]`` or ``big[j0:j1]`` of a larger array
    qualifies); it is written in place and returned.

    ``updates`` K above 1 feeds each bar as K forming-bar calls (see
    forming_bar); ``params``, ``symbol``, ``build``, ``library`` and ``outputs``
    are those of Indicator. ``checks`` (a BarChecks over the N rows, else None)
    is filled in by the loop.

    The loop runs with the GIL released: calls on different instances (every call
    makes its own) may run on threads at once, also into disjoint rows of one
    ``out``. Nothing of ``bars``, ``rows`` or ``out`` may change during the call.
    """
    arrays = {name: np.ascontiguousarray(bars[name], dtype=np.int32) for name in INT_FIELDS}
    arrays.update({name: np.ascontiguousarray(bars[name], dtype=np.float64) for name in FLOAT_FIELDS})
    if bars.get("bar") is not None:
        arrays["bar"] = np.ascontiguousarray(bars["bar"], dtype=np.int32)
    n = len(arrays["date"])
    if any(a.shape != (n,) for a in arrays.values()) or (checks is not None and checks.instants is not None
                                                         and checks.instants.shape != (n,)):
        raise BarsError("bar arrays must be one-dimensional and of one length")
    if rows is not None:
        rows = np.ascontiguousarray(rows, dtype=np.int64)
        if rows.ndim != 1 or (rows.size and (rows.min() < 0 or rows.max() >= n)):
            raise BarsError(f"rows must be row numbers from 0 to {n - 1}")
    count = n if rows is None else len(rows)
    if "bar" not in arrays and count > INT32_MAX:
        raise BarsError(f"{count} bars without a bar column: bar numbers would pass 2147483647")
    if isinstance(updates, bool) or not isinstance(updates, numbers.Integral) or not 0 <= updates <= 10000:
        raise BarsError(f"updates takes a count from 0 to 10000, got {updates!r}")

    ind = Indicator(key, params=params, symbol=symbol, build=build, library=library, outputs=outputs)
    k = len(ind.columns)
    if out is None:
        out = np.empty((k, n)) if rows is None else np.full((k, n), np.nan)
    elif not (isinstance(out, np.ndarray) and out.dtype == np.float64 and out.shape == (k, n) and out.flags.writeable
              and (n < 2 or out.strides[1] == 8) and out.strides[0] % 8 == 0):
        raise BarsError(f"out must be a writable float64 array of shape ({k}, {n}) with contiguous rows")
    indexes = np.array([c.index for c in ind.columns], dtype=np.int32)
    pointers = _BarArrays(*(arrays[name].ctypes.data if name in arrays else None for name in FIELDS))
    lib = ind._lib
    batch_library().qvr_batch_run(_address(lib.QVR_IndicatorSetBar), _address(lib.QVR_IndicatorValue), ind.id,
                                  pointers, count, None if rows is None else rows.ctypes.data, max(int(updates), 1),
                                  indexes.ctypes.data, k, out.ctypes.data, out.strides[0] // 8 if k else 0, checks)
    return ind.columns, out
