"""The seven C functions of a built library, through ctypes."""

import ctypes
from ctypes import c_char_p, c_double, c_int

from .errors import LibraryNotFoundError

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
    bar_args = [c_int, c_int, c_int, c_int, c_double, c_double, c_double, c_double, c_double, c_double]
    signatures = {
        "QVR_IndicatorInit": ([c_char_p, c_char_p, c_char_p], c_int),
        "QVR_IndicatorSetBar": (bar_args, c_int),
        "QVR_IndicatorSetBarNoCalc": (bar_args, c_int),
        "QVR_IndicatorSetParameter": ([c_int, c_int, c_double], c_int),
        "QVR_IndicatorValue": ([c_int, c_int], c_double),
        "QVR_IndicatorError": ([c_int], c_char_p),
        "QVR_IndicatorTest": ([], c_double),
    }
    for name, (args, result) in signatures.items():
        try:
            f = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError(f"library {key} lacks the function {name}") from None
        f.argtypes = args
        f.restype = result
    _loaded[key] = lib
    return lib
