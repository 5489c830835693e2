"""The compiled batch loop: one call feeds one instance a whole set of bar arrays."""

import ctypes
import numbers
from ctypes import POINTER, c_char_p, c_int, c_int32, c_int64, c_void_p

import numpy as np

from .checks import KINDS
from .errors import BarsError, LibraryNotFoundError
from .indicator import CALLER, INT32_MAX, Indicator
from .locate import package_file

INT_FIELDS = ("date", "time")
FLOAT_FIELDS = ("open", "high", "low", "close", "volume1", "volume2")
FIELDS = ("bar", *INT_FIELDS, *FLOAT_FIELDS)


class _BarArrays(ctypes.Structure):
    _fields_ = [(name, c_void_p) for name in FIELDS]


def _bar_arrays(bars):
    """The bar arrays in the dtypes the loop reads, contiguous ("bar" only where given), and their pointers."""
    arrays = {name: np.ascontiguousarray(bars[name], dtype=np.int32) for name in INT_FIELDS}
    arrays.update({name: np.ascontiguousarray(bars[name], dtype=np.float64) for name in FLOAT_FIELDS})
    if bars.get("bar") is not None:
        arrays["bar"] = np.ascontiguousarray(bars["bar"], dtype=np.int32)
    return arrays, _BarArrays(*(arrays[name].ctypes.data if name in arrays else None for name in FIELDS))


_SUSPECT_TALLY = [("first", c_int64 * len(KINDS)), ("count", c_int64 * len(KINDS))]
# The rows whose set-bar calls returned nonzero (a failed download): how many, and the lowest (-1: none) with its result.
_FAILED_CALLS = [("failed_count", c_int64), ("failed_row", c_int64), ("failed_result", c_int32)]


def _tallied(tally):
    """A tally's suspect rows as suspect_rows gives them."""
    return [(kind, tally.first[k], tally.count[k]) for k, kind in enumerate(KINDS) if tally.count[k]]


class BarChecks(ctypes.Structure):
    """What the batch loop finds in the bars as it feeds them: with ``in_order``
    it stops before the first bar whose ``instant`` (None: made from its date and
    time, see date_time_instants) does not come after the one fed before it, at
    feeding position ``out_of_order`` (else -1); and it counts the suspect rows
    of each kind of KINDS (see checks.py), ``suspects()`` giving them as
    suspect_rows does; and the rows whose set-bar calls failed (_FAILED_CALLS)."""

    _fields_ = [("instant", c_void_p), ("in_order", c_int32), ("out_of_order", c_int64), *_SUSPECT_TALLY,
                *_FAILED_CALLS]

    def __init__(self, instant, in_order):
        self.instants = None if instant is None else np.ascontiguousarray(instant, dtype=np.int64)
        super().__init__(None if self.instants is None else self.instants.ctypes.data, int(in_order))

    def suspects(self):
        return _tallied(self)


class _GroupFeed(ctypes.Structure):
    _fields_ = [(name, c_void_p) for name in ("init", "set_parameter", "set_bar", "value")] + [
        ("caller", c_char_p), ("key", c_char_p), ("symbols", c_void_p), ("parameter_indexes", c_void_p),
        ("parameter_values", c_void_p), ("parameter_count", c_int32), ("codes", c_void_p), ("code_bytes", c_int32),
        ("group_count", c_int64), ("rows", c_void_p), ("order", c_void_p), ("positions", c_int64), ("bars", _BarArrays),
        ("calls", c_int32), ("outputs", c_void_p), ("output_count", c_int32), ("out", c_void_p),
        ("out_stride", c_int64), ("instant", c_void_p), ("in_order", c_int32), ("tallied", c_int32),
        ("threads", c_int32), ("slab_positions", c_int64), ("largest_group", c_int64), ("out_of_order", c_int64),
        ("out_of_order_before", c_int64), ("uncreated", c_int64), *_SUSPECT_TALLY, *_FAILED_CALLS]


class GroupFeed:
    """One call of the compiled loop over groups (group_feed.cpp): every group of
    ``groups`` (placed, see Groups.place) fed to an instance like ``probe``'s
    (key, parameters, outputs, library) named by its group, on the groups'
    threads, each bar as ``calls`` forming-bar calls, its outputs written to its
    row of ``out`` (float64, outputs x rows, each output's row contiguous).
    ``in_order``: stop a group at its first bar whose time does not come after
    the one before (``out_of_order``, the first such row, and
    ``out_of_order_before``, the row of the bar before it, else -1);
    ``tallied``: count the suspect rows (suspects())."""

    def __init__(self, probe, groups, bars, calls, out, in_order, tallied, slab_positions):
        lib = probe._lib
        arrays, pointers = _bar_arrays(bars)
        self._symbols = (c_char_p * len(groups.names))(*(str(name).encode() for name in groups.names))
        indexes = np.array([index for index, _ in probe.parameters], dtype=np.int32)
        values = np.array([value for _, value in probe.parameters], dtype=np.float64)
        outputs = np.array([c.index for c in probe.columns], dtype=np.int32)
        codes = groups.position_codes
        if codes.dtype.kind != "i":
            codes = codes.astype(np.int64)
        codes = np.ascontiguousarray(codes)
        instants, rows = (None if a is None else np.ascontiguousarray(a, dtype=np.int64)
                          for a in (bars["instant"], groups.rows))
        # Numpy's own memory for the loop's sort of the positions: large pages where the system gives them.
        order = np.empty(len(codes), dtype=np.int64)
        # Kept while the struct points into them.
        self._arrays = (arrays, indexes, values, outputs, codes, instants, rows, order)

        def at(array):
            return None if array is None else array.ctypes.data

        self._struct = _GroupFeed(
            *(_address(f) for f in (lib.QVR_IndicatorInit, lib.QVR_IndicatorSetParameter, lib.QVR_IndicatorSetBar,
                                    lib.QVR_IndicatorValue)),
            CALLER, probe.key.encode(), ctypes.cast(self._symbols, c_void_p), at(indexes), at(values), len(indexes),
            at(codes), codes.itemsize, len(groups.names), at(rows), at(order), len(codes), pointers, calls, at(outputs),
            len(outputs), at(out), out.strides[0] // 8, at(instants), int(in_order), int(tallied), groups.workers,
            slab_positions)

    def run(self):
        result = batch_library().qvr_batch_run_groups(ctypes.byref(self._struct))
        if result == 1:
            raise MemoryError("no memory for the loop over the groups")
        if result == 2:
            raise BarsError(f"{self._struct.largest_group} bars in a group without a bar column: bar numbers would "
                            "pass 2147483647")

    @property
    def uncreated(self):
        return self._struct.uncreated

    @property
    def out_of_order(self):
        return self._struct.out_of_order

    @property
    def out_of_order_before(self):
        return self._struct.out_of_order_before

    def suspects(self):
        return _tallied(self._struct)

    @property
    def failures(self):
        """The struct, whose _FAILED_CALLS fields check_download reads."""
        return self._struct


# The batch library's functions: their arguments and result.
_SIGNATURES = {
    "qvr_batch_run": ([c_void_p, c_void_p, c_int, POINTER(_BarArrays), c_int64, c_void_p, c_int32, c_void_p, c_int32,
                       c_void_p, c_int64, POINTER(BarChecks)], None),
    "qvr_batch_run_groups": ([POINTER(_GroupFeed)], c_int),
}
_library = None


def batch_library():
    """The compiled batch library (lib/libqvrbatch.so), loaded once, its functions typed."""
    global _library
    if _library is None:
        path = package_file("lib/libqvrbatch.so")
        try:
            library = ctypes.CDLL(str(path))
            for name, (arguments, result) in _SIGNATURES.items():
                function = getattr(library, name)
                function.argtypes, function.restype = arguments, result
        except (OSError, AttributeError) as e:
            raise LibraryNotFoundError(f"cannot load the batch loop {path}: {e}") from None
        _library = library
    return _library


def _address(function):
    return ctypes.cast(function, c_void_p).value


def forming_calls(updates):
    """The set-bar calls per bar for ``updates`` (see _run_arrays)."""
    if isinstance(updates, bool) or not isinstance(updates, numbers.Integral) or not 0 <= updates <= 10000:
        raise BarsError(f"updates takes a count from 0 to 10000, got {updates!r}")
    return max(int(updates), 1)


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
    arrays, pointers = _bar_arrays(bars)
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
    calls = forming_calls(updates)
    ind = Indicator(key, params=params, symbol=symbol, build=build, library=library, outputs=outputs)
    k = len(ind.columns)
    if out is None:
        out = np.empty((k, n)) if rows is None else np.full((k, n), np.nan)
    elif not (isinstance(out, np.ndarray) and out.dtype == np.float64 and out.shape == (k, n) and out.flags.writeable
              and (n < 2 or out.strides[1] == 8) and out.strides[0] % 8 == 0):
        raise BarsError(f"out must be a writable float64 array of shape ({k}, {n}) with contiguous rows")
    indexes = np.array([c.index for c in ind.columns], dtype=np.int32)
    lib = ind._lib
    batch_library().qvr_batch_run(_address(lib.QVR_IndicatorSetBar), _address(lib.QVR_IndicatorValue), ind.id,
                                  pointers, count, None if rows is None else rows.ctypes.data, calls,
                                  indexes.ctypes.data, k, out.ctypes.data, out.strides[0] // 8 if k else 0, checks)
    return ind.columns, out
