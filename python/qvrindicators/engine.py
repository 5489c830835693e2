"""The research engine of a build (libqvrengine.so, include/qvr/engine.h): one
call feeds whole arrays of bars to instances, every group of rows to an
instance of its own for every lane (a key with one of its parameter sets), on
the engine's threads with the GIL released, and frees each instance after its
group's last row."""

import ctypes
import itertools
import numbers
import types
from ctypes import POINTER, c_char_p, c_int, c_int32, c_int64, c_void_p

import numpy as np

from .catalog import catalog
from .checks import KINDS
from .compact import PROFILE_SUMMARY
from .errors import BarsError, LibraryNotFoundError, ParameterError, UnknownKeyError
from .indicator import INT32_MAX
from .parameters import checked_params
from .locate import DEFAULT_BUILD, library_path

ABI = 3
WARMUPS = {"keep": 0, "nan": 1}
FED, NO_MEMORY, TOO_MANY_BARS, UNKNOWN_KEY, BAD_JOB = range(5)
INT_FIELDS = ("bar", "date", "time")
FLOAT_FIELDS = ("open", "high", "low", "close", "volume1", "volume2")
ENGINE_NAME = "libqvrengine.so"
# The positions the engine feeds together (0: its own choice); tests take fewer to cross slabs.
SLAB_POSITIONS = 0


class _Bars(ctypes.Structure):
    _fields_ = [(name, c_void_p) for name in (*INT_FIELDS, "stamp", *FLOAT_FIELDS)]


class _Profile(ctypes.Structure):
    _fields_ = [(name, c_int32) for name in ("bucket_count", "first_bucket", "first_mark", "window_low", "window_high")]


class _Lane(ctypes.Structure):
    # The failed_ fields: the rows whose set-bar calls returned nonzero (a failed download), set by the engine.
    _fields_ = [("key", c_char_p), ("parameter_indexes", c_void_p), ("parameter_values", c_void_p),
                ("parameter_count", c_int32), ("outputs", c_void_p), ("output_count", c_int32), ("out", c_void_p),
                ("out_stride", c_int64), ("profile", c_void_p), ("failed_count", c_int64), ("failed_row", c_int64),
                ("failed_result", c_int32)]


class _Job(ctypes.Structure):
    _fields_ = [
        ("abi", c_int32), ("lanes", c_void_p), ("lane_count", c_int32), ("symbols", c_void_p), ("codes", c_void_p),
        ("code_bytes", c_int32), ("group_count", c_int64), ("rows", c_void_p), ("positions", c_int64),
        ("bars", _Bars), ("calls", c_int32), ("instant", c_void_p), ("in_order", c_int32), ("tallied", c_int32),
        ("warmup", c_int32), ("threads", c_int32), ("slab_positions", c_int64), ("largest_group", c_int64),
        ("out_of_order", c_int64), ("out_of_order_before", c_int64), ("uncreated", c_int64),
        ("suspect_first", c_int64 * len(KINDS)), ("suspect_count", c_int64 * len(KINDS))]


_loaded = {}


def engine_library_path(build=DEFAULT_BUILD, library=None):
    """The engine beside the build's library (see library_path)."""
    return library_path(build, library).with_name(ENGINE_NAME)


def engine_library(build=DEFAULT_BUILD, library=None):
    """The engine of engine_library_path, loaded once, its functions typed."""
    path = engine_library_path(build, library)
    lib = _loaded.get(path)
    if lib is None:
        try:
            lib = ctypes.CDLL(str(path))
            lib.QVR_EngineRun.argtypes, lib.QVR_EngineRun.restype = [POINTER(_Job)], c_int
            lib.QVR_EngineBuild.argtypes, lib.QVR_EngineBuild.restype = [], c_char_p
        except (OSError, AttributeError) as e:
            raise LibraryNotFoundError(f"cannot load the engine {path}: {e}") from None
        _loaded[path] = lib
    return lib


def forming_calls(updates):
    """The set-bar calls per bar for ``updates``: K above 1 feeds each bar as K
    calls while it forms (see forming_bar), the row read after the last."""
    if isinstance(updates, bool) or not isinstance(updates, numbers.Integral) or not 0 <= updates <= 10000:
        raise BarsError(f"updates takes a count from 0 to 10000, got {updates!r}")
    return max(int(updates), 1)


def _swept(value):
    return isinstance(value, (list, tuple, range, np.ndarray))


class Plan:
    """What a run of ``key`` asks, checked before any bar is fed: the parameter
    sets (a value given as a list, range or array is swept, several sweep their
    product, the first given the slowest), the outputs, the forming-bar calls
    and the warm-up rule. ``swept`` names the swept parameters and ``sets``
    holds each set's values of them. With ``profile`` (compact.Profile), each
    set's outputs are followed by the summary of that profile, in
    compact.PROFILE_SUMMARY order."""

    def __init__(self, key, params=None, build=DEFAULT_BUILD, outputs=None, updates=0, warmup="nan", profile=None):
        self.info = catalog(build).key(key)
        self.key = key
        self.build = build
        given = dict(params or {})
        axes = []  # each parameter's values as given
        for k, v in given.items():
            values = [x.item() if isinstance(x, np.generic) else x for x in np.asarray(v).ravel()] if _swept(v) else [v]
            if not values:
                p = self.info.param(k)
                raise ParameterError(f"key {key}, parameter {p.name!r}: an empty sweep gives no parameter set", p.name)
            axes.append(values)
        swept = [_swept(v) for v in given.values()]
        self.swept = [self.info.param(k).name for k, s in zip(given, swept) if s]
        grid = list(itertools.product(*axes))
        checked = [checked_params(self.info, dict(zip(given, row))) for row in grid]
        self.indexes = [index for index, _ in checked[0]]
        self.values = [[value for _, value in pairs] for pairs in checked]
        self.sets = [tuple(x for x, s in zip(row, swept) if s) for row in grid]
        chosen = outputs if outputs is not None else [c.index for c in self.info.columns]
        self.columns = [self.info.column(o) for o in chosen]
        self.calls = forming_calls(updates)
        if warmup not in WARMUPS:
            raise BarsError(f"warmup takes one of {', '.join(WARMUPS)}, got {warmup!r}")
        self.warmup = warmup
        self.profile = profile

    @property
    def rows(self):
        """The output rows of each set: its outputs, then its profile's summary."""
        return len(self.columns) + (len(PROFILE_SUMMARY) if self.profile else 0)

    @property
    def width(self):
        """The output rows of a feed: those of every set."""
        return len(self.values) * self.rows

    def column_names(self):
        """The result's columns: the outputs' names (and the summary's), or with a sweep (name, value...)
        tuples, one level per swept parameter and then the output, and the level names."""
        names = [c.name for c in self.columns] + (list(PROFILE_SUMMARY) if self.profile else [])
        if not self.swept:
            return names, None
        return [(*s, n) for s in self.sets for n in names], [*self.swept, "output"]


def _contiguous(array, dtype):
    return None if array is None else np.ascontiguousarray(array, dtype=dtype)


class Feed:
    """One engine call: the rows of ``bars`` (of bar_columns) in the order of
    ``rows`` (None: their own), grouped by ``codes`` (None: one group, named
    ``names[0]``), each group fed to an instance of its own named by
    ``names[code]`` for each lane: each (plan, out) of ``lanes`` gives one for
    each of its parameter sets, output j of set s after row r going to
    ``out[s * len(plan.columns) + j, r]`` (float64, each row contiguous). The
    plans share their build, forming-bar calls and warm-up rule. ``in_order``:
    stop a group at its first bar whose instant does not come after the one
    before (out_of_order, the first such position, and out_of_order_before, the
    position of the bar before it, else -1); ``tallied``: count the suspect rows
    (suspects())."""

    def __init__(self, lanes, bars, names=(None,), codes=None, rows=None, in_order=True, tallied=True, workers=1,
                 library=None):
        first = lanes[0][0]
        self._lib = engine_library(first.build, library)
        arrays = {name: _contiguous(bars.get(name), np.int32) for name in INT_FIELDS}
        arrays["stamp"] = _contiguous(bars.get("stamp"), np.int64)
        arrays.update({name: _contiguous(bars[name], np.float64) for name in FLOAT_FIELDS})
        n = len(arrays["open"])
        if arrays["stamp"] is None and (arrays["date"] is None or arrays["time"] is None):
            raise BarsError("bar arrays need dates and times, or stamps")
        if any(a is not None and a.shape != (n,) for a in arrays.values()):
            raise BarsError("bar arrays must be one-dimensional and of one length")
        self._plans = list(lanes)
        self._lanes = (_Lane * sum(len(plan.values) for plan, _ in lanes))()
        kept = []
        place = 0
        for plan, out in lanes:
            if (plan.build, plan.calls, plan.warmup) != (first.build, first.calls, first.warmup):
                raise BarsError("the plans of one feed must share their build, updates and warmup")
            if not (out.dtype == np.float64 and out.shape == (plan.width, n) and (n < 2 or out.strides[1] == 8)
                    and out.strides[0] % 8 == 0 and out.flags.writeable):
                raise BarsError(f"out must be a writable float64 array of shape ({plan.width}, {n}) with contiguous "
                                "rows")
            indexes = np.array(plan.indexes, dtype=np.int32)
            outputs = np.array([c.index for c in plan.columns], dtype=np.int32)
            key = plan.key.encode()
            profile = _Profile(*plan.profile) if plan.profile else None
            summary = None if profile is None else ctypes.addressof(profile)
            kept += [indexes, outputs, key, out, profile]
            for s, values in enumerate(plan.values):
                values = np.array(values, dtype=np.float64)
                kept.append(values)
                self._lanes[place] = _Lane(key, indexes.ctypes.data, values.ctypes.data, len(indexes),
                                           outputs.ctypes.data, len(outputs),
                                           out[s * plan.rows:].ctypes.data if plan.rows else None,
                                           out.strides[0] // 8, summary, 0, -1, 0)
                place += 1
        self._symbols = (c_char_p * len(names))(*(None if name is None else str(name).encode() for name in names))
        if codes is not None:
            codes = np.ascontiguousarray(codes if codes.dtype.kind == "i" else codes.astype(np.int64))
        rows = _contiguous(rows, np.int64)
        instants = _contiguous(bars.get("instant"), np.int64)
        positions = n if rows is None else len(rows)
        # Kept while the job points into them.
        self._arrays = (arrays, codes, rows, instants, kept)

        def at(array):
            return None if array is None else array.ctypes.data

        self._job = _Job(
            ABI, ctypes.addressof(self._lanes), len(self._lanes), ctypes.addressof(self._symbols), at(codes),
            0 if codes is None else codes.itemsize, len(names), at(rows), positions,
            _Bars(*(at(arrays[name]) for name in (*INT_FIELDS, "stamp", *FLOAT_FIELDS))), first.calls,
            at(instants), int(in_order), int(tallied), WARMUPS[first.warmup], workers, SLAB_POSITIONS)

    def run(self):
        result = self._lib.QVR_EngineRun(ctypes.byref(self._job))
        if result == NO_MEMORY:
            raise MemoryError("no memory for the engine's bookkeeping")
        if result == TOO_MANY_BARS:
            raise BarsError(f"{self._job.largest_group} bars in a group without a bar column: bar numbers would "
                            f"pass {INT32_MAX}")
        if result == UNKNOWN_KEY:
            keys = ", ".join(sorted({repr(lane.key.decode()) for lane in self._lanes}))
            raise UnknownKeyError(f"the {self._lib.QVR_EngineBuild().decode()} engine does not serve every key of "
                                  f"{keys}")
        if result != FED:
            raise BarsError(f"the engine refused the job ({result})")
        if self._job.uncreated:
            raise MemoryError(f"no instance could be made for {self._job.uncreated} of the groups")
        return self

    @property
    def out_of_order(self):
        return self._job.out_of_order

    @property
    def out_of_order_before(self):
        return self._job.out_of_order_before

    def failures(self, i):
        """The rows whose set-bar calls failed in the lanes of ``lanes[i]`` (its sets together): an object
        with failed_count, failed_row (-1: none) and failed_result, as check_download reads them."""
        first = sum(len(plan.values) for plan, _ in self._plans[:i])
        lanes = [self._lanes[first + s] for s in range(len(self._plans[i][0].values))]
        failed = [lane for lane in lanes if lane.failed_count]
        lowest = min(failed, key=lambda lane: lane.failed_row, default=None)
        return types.SimpleNamespace(failed_count=sum(lane.failed_count for lane in lanes),
                                     failed_row=-1 if lowest is None else lowest.failed_row,
                                     failed_result=0 if lowest is None else lowest.failed_result)

    def suspects(self):
        """The suspect rows fed as suspect_rows gives them."""
        job = self._job
        return [(kind, job.suspect_first[k], job.suspect_count[k]) for k, kind in enumerate(KINDS)
                if job.suspect_count[k]]
