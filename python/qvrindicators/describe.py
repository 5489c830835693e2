"""Texts that name what a chart or a page shows: the source, the parameters that
differ from the defaults, and the bars drawn."""

import os
from pathlib import Path

import numpy as np


def number_text(value):
    """A parameter value as a person writes it: 5 for 5.0, 0.25 for 0.25."""
    value = float(value)
    return str(int(value)) if value.is_integer() else repr(value)


def changed_params(info, params):
    """'name=value' for each of ``params`` (indexes or names to values) that is not
    the default of its parameter in ``info``, in the key's parameter order."""
    given = {info.param(which).index: float(value) for which, value in dict(params or {}).items()}
    return [f"{p.name}={number_text(given[p.index])}" for p in info.params
            if p.index in given and given[p.index] != p.default]


def source_text(source):
    return Path(source).name if source else ""


def window_text(shown, total):
    """Which bars a chart draws: 'all M bars' or 'last N of M bars'."""
    return f"all {total} bars" if shown >= total else f"last {shown} of {total} bars"


def box_note(style, result):
    """What to say where a key draws downloaded boxes and none arrived over
    ``result``; None where boxes arrived or the key draws none."""
    boxes = [l.name for l in style.levels if l.name.startswith("box") and l.name in result]
    if not boxes:
        return None
    values = result[boxes].to_numpy(dtype=np.float64)
    if (np.isfinite(values) & (values != 0.0)).any():
        return None
    server = os.environ.get("QVR_BOX_SERVER")
    return f"no boxes arrived from {server}" if server else "no boxes: no box server set (QVR_BOX_SERVER)"
