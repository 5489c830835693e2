"""``df.qvr``: run and run_all as methods of the frame of bars."""

from typing import Any, Iterable, Mapping, Optional

import pandas as pd

from . import runs
from .parameters import Params


@pd.api.extensions.register_dataframe_accessor("qvr")
class QvrAccessor:
    """Indicators over this frame of bars: ``df.qvr.run("RATIO")`` is
    ``qvrindicators.run(df, "RATIO")`` and ``df.qvr.run_all()`` is
    ``qvrindicators.run_all(df)``, with the same arguments after the frame
    (``warmup=``, ``by=``, ``build=``, ...; see help(qvrindicators.run))."""

    def __init__(self, frame: pd.DataFrame) -> None:
        self._frame = frame

    def run(self, key: str, params: Params = None, **options: Any) -> pd.DataFrame:
        """qvrindicators.run over this frame."""
        return runs.run(self._frame, key, params=params, **options)

    def run_all(self, keys: Optional[Iterable[str]] = None, params: Optional[Mapping[str, Params]] = None,
                **options: Any) -> pd.DataFrame:
        """qvrindicators.run_all over this frame."""
        return runs.run_all(self._frame, keys=keys, params=params, **options)
