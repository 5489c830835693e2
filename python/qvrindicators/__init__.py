"""Indicators of a built QVRIndicators library, driven from Python.

The library is loaded with ctypes; the live Indicator talks to it only through
its seven C functions, while whole frames are fed by the build's engine. What each key offers
(parameters, named outputs) comes from the key catalog the package carries.
"""

from . import accessor  # registers df.qvr
from .catalog import Catalog, KeyInfo, OutputColumn, ParamInfo, catalog
from .bar_file import read_bars
from .errors import (BarsError, BarsWarning, DownloadError, DownloadWarning, LibraryNotFoundError, ParameterError,
                     ParameterWarning, QvrError, UnknownKeyError, UnknownParameterError)
from .frame import forming_bar
from .indicator import Indicator
from .locate import VERSION as __version__
from .runs import run, run_all

__all__ = [
    "BarsError",
    "BarsWarning",
    "Catalog",
    "DownloadError",
    "DownloadWarning",
    "Indicator",
    "KeyInfo",
    "LibraryNotFoundError",
    "OutputColumn",
    "ParamInfo",
    "ParameterError",
    "ParameterWarning",
    "QvrError",
    "UnknownKeyError",
    "UnknownParameterError",
    "catalog",
    "forming_bar",
    "read_bars",
    "run",
    "run_all",
]
