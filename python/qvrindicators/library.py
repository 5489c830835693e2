"""The seven C functions of a built library, through ctypes."""

import ctypes
from ctypes import c_char_p, c_double, c_int

from .errors import LibraryNotFoundError

_BAR_ARGS = [c_int, c_int, c_int, c_int, c_double, c_double, c_double, c_double, c_double, c_double]
# The ctypes form of the prototypes in include/qvr/indicators.h (a test holds the two to each other).
SIGNATURES = {
    "QVR_IndicatorInit": ([c_char_p, c_char_p, c_char_p], c_int),
    "QVR_IndicatorSetBar": (_BAR_ARGS, c_int),
    "QVR_IndicatorSetBarNoCalc": (_BAR_ARGS, c_int),
    "QVR_IndicatorSetParameter": ([c_int, c_int, c_double], c_int),
    "QVR_IndicatorValue": ([c_int, c_int], c_double),
    "QVR_IndicatorError": ([c_int], c_char_p),
    "QVR_IndicatorTest": ([], c_double),
}

_loaded = {}


def load(path):
    """The library at ``path`` with its seven functions typed; loaded once per path."""
    key = str(path)
    lib = _loaded.get(key)
    if lib is not None:
        return lib
    try:
        lib = ctypes.CDLL(key)
    except OSError as e:
        raise LibraryNotFoundError(f"cannot load library {key}: {e}") from None
    for name, (args, result) in SIGNATURES.items():
        try:
            f = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError(f"library {key} lacks the function {name}") from None
        f.argtypes = args
        f.restype = result
    _loaded[key] = lib
    return lib
