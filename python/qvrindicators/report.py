"""One self-contained HTML page of a bars file and its keys: candles of every bar
with pan and zoom, a pane per key drawn as its row in styles.STYLES says, and a
legend of every output at the bar under the cursor. The page inlines the
standalone build of lightweight-charts and its data, so it opens from file://
with no network.

Numbers go into the page as JSON numbers, which read back to the same double;
whole numbers go in without ".0" (0 for 0.0, but -0.0 as it is). The values
JSON has no number for go in as the strings "NaN", "Infinity" and "-Infinity",
which the page turns back into numbers with Number()."""

import dataclasses
import html
import json
import math
import re
import warnings
from pathlib import Path

import numpy as np

from .catalog import catalog
from .parameters import runnable
from .describe import box_note, changed_params, source_text
from .errors import BarsError, LibraryNotFoundError
from .frame import bar_columns
from .locate import PACKAGE_DIR
from .runs import run
from .styles import DOWN, OPEN_STATES, UP, style_for, trade_marks

PAGE_DIR = PACKAGE_DIR / "report_page"
CHART_LIBRARY = PACKAGE_DIR / "report_assets" / "lightweight-charts.standalone.production.js"


def json_number(value):
    """A double as a JSON value that reads back to the same bits (see above);
    whole numbers are written without ".0", except -0.0."""
    if math.isfinite(value):
        whole = value.is_integer() and abs(value) < 2**53 and math.copysign(1.0, value) > 0
        return int(value) if whole else value
    return "NaN" if math.isnan(value) else "Infinity" if value > 0 else "-Infinity"


def _numbers(values):
    return [json_number(v) for v in values]


def _key_data(frame, info, params, close, **run_args):
    """A key's outputs over ``frame`` and how to draw them, as the page reads them."""
    # The library's own values by default: the page's legends follow the cursor only over bars a pane has.
    result = run(frame, info.key, params=params, **{"warmup": "keep", **run_args})
    style = style_for(info.key)
    marks = []
    if style.trades:
        for label, marker, color, where, price in trade_marks(result, close):
            at = (where & np.isfinite(price)).nonzero()[0]
            marks += [[int(i), float(price[i]), label, marker, color] for i in at]
        marks.sort(key=lambda m: m[0])
    return {
        "key": info.key,
        "title": style.title,
        "names": info.names,
        "meanings": [info.meaning(c.index) for c in info.columns],
        "changed": changed_params(info, params),
        "columns": [_numbers(column) for column in result.to_numpy().T.tolist()],
        "style": dataclasses.asdict(style),
        "marks": marks,
        "note": box_note(style, result),
    }


def page_data(frame, keys=None, params=None, source=None, build="full", library=None, **run_args):
    """What the page draws: the bars and, per key of ``build`` (or of ``keys``), its
    outputs and style."""
    table = catalog(build)
    params = params or {}
    for key in list(keys or ()) + list(params):
        table.key(key)
    bars = bar_columns(frame)
    if not len(frame):
        raise BarsError(f"no bars in {source or 'the frame'}")
    data = {
        "source": source_text(source),
        "build": build,
        "bars": {name: bars[name].tolist() if name in ("date", "time") else _numbers(bars[name].tolist())
                 for name in ("date", "time", "open", "high", "low", "close", "volume1", "volume2")},
        "colors": {"up": UP, "down": DOWN},
        "openStates": list(OPEN_STATES),
        "keys": [],
    }
    # Each key's run warns about the same suspect rows: the page's maker hears each warning once.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        for info in runnable([info for info in table if not keys or info.key in keys], params):
            data["keys"].append(_key_data(frame, info, params.get(info.key), bars["close"], build=build,
                                          library=library, **run_args))
    for category, message in dict.fromkeys((w.category, str(w.message)) for w in caught):
        warnings.warn(message, category, stacklevel=2)
    return data


def _script_json(data):
    """JSON that cannot end the script element it sits in: no "<" in it."""
    return json.dumps(data, allow_nan=False, separators=(",", ":")).replace("<", "\\u003c")


def _header(data):
    changed = [f"{k['key']}: {', '.join(k['changed'])}" for k in data["keys"] if k["changed"]]
    items = [("file", data["source"] or "bars"), ("build", data["build"]),
             ("bars", str(len(data["bars"]["date"]))), ("parameters", "; ".join(changed) or "all defaults")]
    return "".join(f'<span class="item"><b>{name}</b> {html.escape(text)}</span>' for name, text in items)


def render(data):
    """The page's HTML text for ``data`` (see page_data)."""
    if not CHART_LIBRARY.is_file():
        raise LibraryNotFoundError(f"the chart library {CHART_LIBRARY} is missing: run scripts/install-deps "
                                   "lightweight-charts (it fetches it from npm)")
    template = (PAGE_DIR / "page.html").read_text()
    parts = {
        "TITLE": html.escape(f"{data['source'] or 'bars'}: every key"),
        "STYLE": (PAGE_DIR / "page.css").read_text(),
        "HEADER": _header(data),
        "CHART_LIBRARY": CHART_LIBRARY.read_text().replace("</script", "<\\/script"),
        "DATA": _script_json(data),
        "SCRIPT": (PAGE_DIR / "page.js").read_text(),
    }
    return re.sub(r"@([A-Z_]+)@", lambda m: parts[m.group(1)], template)


def report(frame, output, keys=None, params=None, source=None, build="full", library=None, **run_args):
    """Writes the page of ``frame`` to ``output``."""
    data = page_data(frame, keys=keys, params=params, source=source, build=build, library=library, **run_args)
    output = Path(output)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(render(data))
