"""Texts that name what a chart or a page shows: the source, the parameters that
differ from the defaults, and the bars drawn."""

import os
from pathlib import Path

import numpy as np

from .shapes import box_runs
from .styles import box_names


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


# The rule of a request: a parameter whose one value is 1, as a download is asked for.
REQUEST_RULE = "exactly_one"


def unasked(info, params):
    """The requests of ``info`` that ``params`` does not make (no calculation
    parameter: see parameters.unset_parameters)."""
    given = {info.param(which).index for which in dict(params or {})}
    return [p for p in info.params if p.rule == REQUEST_RULE and p.index not in given]


def box_note(info, style, params, result, command, source=None):
    """What to say where a key draws downloaded boxes and none arrived over
    ``result``: the request to make, or the server that sent none; None where
    boxes arrived or the key draws none."""
    if not style.boxes or box_runs(style, result) or box_names(1)[0] not in result:
        return None
    requests = unasked(info, params)
    if requests:
        example = command_line(command, info.key, [(p.name, 1) for p in requests], source)
        names = " and ".join(f"{p.name}=1" for p in requests)
        return f"no boxes: set {names} to fetch them from the box server (QVR_BOX_SERVER), for example: {example}"
    server = os.environ.get("QVR_BOX_SERVER")
    return f"no boxes arrived from {server}" if server else "no boxes: no box server set (QVR_BOX_SERVER)"


def example_value(style, param):
    """A value to show in an example: the demo's, else the lowest the parameter takes."""
    return dict(style.demo_params).get(param.index, param.low if param.low is not None else 1)


def command_line(command, key, settings, source=None):
    """The command that draws ``key`` with ``settings`` ((name, value) pairs) set:
    ``command`` is "report" (the page) or "chart" (the PNG)."""
    bars = source_text(source) or "BARS.csv"
    if command == "chart":
        options = [f"--param {name}={number_text(v)}" for name, v in settings]
        return " ".join(["python3 -m qvrindicators chart", bars, "--key", key, *options, "-o", f"{key}.png"])
    options = [f"--param {key}:{name}={number_text(v)}" for name, v in settings]
    return " ".join(["python3 -m qvrindicators report", bars, *options, "-o", "index.html"])


def unset_note(info, style, unset, command, source=None):
    """What a key's pane says where parameters without defaults are unset."""
    names = ", ".join(p.name for p in unset)
    example = command_line(command, info.key, [(p.name, example_value(style, p)) for p in unset], source)
    return f"nothing drawn: {info.key} has no defaults for {names}; set them, for example: {example}"


def empty_note(rows):
    return f"nothing drawn: no output has a value in these {rows} bars"


def profile_note(info, style, params, shape, command, source=None):
    """What to say where the newest bar's profile covers a single bar: the style's
    hint and the demo's parameters as the command line that sets them."""
    if shape.count[-1] >= 2 and shape.back[-1][0] != shape.back[-1][1]:
        return None
    given = {info.param(w).index for w in dict(params or {})}
    settings = [(info.param(i).name, v) for i, v in style.demo_params if i not in given]
    hint = f"; {style.profile.hint}" if style.profile.hint else ""
    example = f", for example: {command_line(command, info.key, settings, source)}" if settings else ""
    return f"the profile at the newest bar covers one bar{hint}{example}"


def is_constant(info, index):
    """Whether the catalog marks output ``index`` of ``info`` as never changing."""
    return next(o.constant for o in info.outputs if o.first <= index <= o.last)


def window_back(info, style, params):
    """A profile's window offsets (first, last) where parameters set them, else None."""
    names = style.profile.window_params if style.profile else None
    if not names:
        return None
    given = {info.param(w).index: float(v) for w, v in dict(params or {}).items()}
    return tuple(given.get(info.param(n).index, info.param(n).default) for n in names)


def has_values(style, result):
    """Whether any output the style draws holds a value in ``result``: a level
    other than 0, or a finite value of a panel line or flag, or a profile."""
    present = [n for n in (l.name for l in style.levels) if n in result]
    finite = [n for n in (l.name for l in style.panel + style.flags) if n in result]
    if style.profile:
        finite.append(style.profile.low)
    if not (present or finite or style.boxes):
        finite = list(result.columns)  # a key without a style draws every output
    levels = result[present].to_numpy(dtype=np.float64)
    lines = result[finite].to_numpy(dtype=np.float64)
    return bool((np.isfinite(levels) & (levels != 0)).any() or np.isfinite(lines).any() or box_runs(style, result))


def pane_notes(info, style, params, result, shape, command, source=None):
    """What a key's pane or chart says besides its data, over ``result``
    (``shape``: its ProfileShape, or None): why nothing or little is drawn."""
    notes = [profile_note(info, style, params, shape, command, source) if shape else None,
             box_note(info, style, params, result, command, source),
             None if has_values(style, result) else empty_note(len(result))]
    return [n for n in notes if n]
