"""Indicators of a built QVRIndicators library, driven from Python.

The library is loaded with ctypes and talked to only through its seven C
functions; what each key offers (parameters, named outputs) comes from the key
table that ``qvr-replay --list --json`` prints.
"""

from .catalog import Catalog, KeyInfo, OutputColumn, ParamInfo, catalog
from .errors import BarsError, LibraryNotFoundError, QvrError, UnknownKeyError, UnknownParameterError
from .frame import forming_bar, read_bars, run
from .indicator import Indicator

__all__ = [
    "BarsError",
    "Catalog",
    "Indicator",
    "KeyInfo",
    "LibraryNotFoundError",
    "OutputColumn",
    "ParamInfo",
    "QvrError",
    "UnknownKeyError",
    "UnknownParameterError",
    "catalog",
    "forming_bar",
    "read_bars",
    "run",
]
