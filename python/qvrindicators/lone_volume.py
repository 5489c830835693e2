"""The one warning a frame with a lone volume column gets where it matters."""

import warnings
from typing import Iterable

import pandas as pd

from .errors import BarsWarning
from .stack import user_level

# The keys whose outputs read volume2 apart from volume1 (their up and down
# volume is volume1 - volume2); the others read only the sum.
VOLUME2_READERS = ("VOLDELTA", "VDVRS")


def warn_lone_volume(frame: pd.DataFrame, keys: Iterable[str], volume_split: str) -> None:
    """One BarsWarning when ``frame`` has a lone volume column, fed as volume1 with
    volume2 0 (``volume_split="volume1"``), and a key of ``keys`` reads volume2."""
    readers = [k for k in keys if k in VOLUME2_READERS]
    if volume_split != "volume1" or not readers or not isinstance(frame, pd.DataFrame):
        return
    names = {str(c).lower() for c in frame.columns}
    if "volume" in names and "volume1" not in names and "volume2" not in names:
        warnings.warn(f"a lone volume column is fed as volume1 with volume2 0, so {' and '.join(readers)} "
                      "see no down volume; volume_split=\"close-location\" splits it by where the close lies",
                      BarsWarning, stacklevel=user_level())
