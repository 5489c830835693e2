"""One self-contained HTML page of a bars file and its keys: candles of every bar
with pan and zoom, a pane per key drawn as its row in styles.STYLES says (with the
catalog's description and the notes of describe.py), and a legend of the outputs
at the bar under the cursor, written as formats.py writes numbers. The page inlines
the standalone build of lightweight-charts, its own scripts and its data, so it
opens from file:// with no network.

Where a web build is found (scripts/web; see locate.web_build_dir), the page
carries one of its modules too, the page's build or else the standard one, and
each pane's parameters are inputs: a change recomputes the key in the page over
every bar. A key that the carried build computes otherwise than the page's build
(the catalog rows differ) keeps its inputs read-only and names the command that
makes it anew.

Numbers go into the page as JSON numbers, which read back to the same double;
whole numbers go in without ".0" (0 for 0.0, but -0.0 as it is). The values
JSON has no number for go in as the strings "NaN", "Infinity" and "-Infinity",
which the page turns back into numbers with Number()."""

import base64
import dataclasses
import html
import json
import math
import re
import warnings
from pathlib import Path

import numpy as np

from .catalog import catalog
from .describe import changed_params, command_line, is_constant, pane_notes, source_text, unset_note, window_back
from .errors import BarsError, LibraryNotFoundError
from .formats import output_kind, price_decimals
from .frame import bar_columns
from .locate import DEFAULT_BUILD, PACKAGE_DIR, WEB_MODULE, package_file, web_build_dir
from .parameters import unset_parameters
from .runs import run
from .shapes import box_runs, profile_shape
from .styles import DOWN, OPEN_STATES, UP, style_for, trade_marks

PAGE_DIR = PACKAGE_DIR / "report_page"
SCRIPTS = ("format.js", "page.js", "live.js")  # the page's own code, in this order
CHART_LIBRARY = PACKAGE_DIR / "report_assets" / "lightweight-charts.standalone.production.js"
INLINED_LINE = "const INLINED = null;"  # the web module's line that carries the .wasm (web/inline.mjs)
WEB_FALLBACK = "standard"  # the web build of the download builds' keys
WEB_WASM = "qvrindicators.wasm"

# The page's data: NaN on each output's warm-up rows, which the page does not draw (run_args may say otherwise).
WARMUP = "nan"


def json_number(value):
    """A double as a JSON value that reads back to the same bits (see above);
    whole numbers are written without ".0", except -0.0."""
    if math.isfinite(value):
        whole = value.is_integer() and abs(value) < 2**53 and math.copysign(1.0, value) > 0
        return int(value) if whole else value
    return "NaN" if math.isnan(value) else "Infinity" if value > 0 else "-Infinity"


def _numbers(values):
    return [json_number(v) for v in values]


def _param_data(info, params):
    """The key's parameters as the page's inputs: the catalog's row, the value used
    (None where a parameter without default is unset) and whether it was given: a
    key may tell a default set from one left alone (VEGA's swing_length does). A
    one-way request (the download) is no input."""
    given = {info.param(which).index: float(value) for which, value in dict(params or {}).items()}
    return [{"index": p.index, "name": p.name, "rule": p.rule, "low": p.low, "high": p.high, "default": p.default,
             "note": p.note, "value": given.get(p.index, p.default), "given": p.index in given}
            for p in info.params if p.rule != "exactly_one"]


def warmup_rules(build, key):
    """The key's warm-up rules as the catalog JSON holds them, per output range, for
    the page to mask its recomputed rows as run does (see live.js)."""
    rows = next(k for k in json.loads(package_file(f"catalog/{build}.json").read_text())["keys"] if k["key"] == key)
    return [{"first": o["first"], "last": o["last"], **o["warmup"]} for o in rows["outputs"]]


def _key_data(frame, info, params, close, source, live_note=None, **run_args):
    """A key's outputs over ``frame`` and how to draw them, as the page reads them:
    the outputs that change (constant ones stay out), none where parameters
    without defaults are unset (the pane says which to set)."""
    style = style_for(info.key)
    shown = [c for c in info.columns if not is_constant(info, c.index)]
    data = {
        "key": info.key,
        "title": style.title,
        "description": info.description,
        "names": [c.name for c in shown],
        "outputs": [c.index for c in shown],
        "params": _param_data(info, params),
        "liveNote": live_note,
        "meanings": [info.meaning(c.index) for c in shown],
        "kinds": [output_kind(info.meaning(c.index)) for c in shown],
        "changed": changed_params(info, params),
        "columns": [],
        "style": dataclasses.asdict(style),
        "marks": [],
        "boxes": [],
        "profile": None,
        "notes": [live_note] if live_note else [],
    }
    unset = unset_parameters(info, [info.param(which).index for which in dict(params or {})])
    if unset:
        data["notes"].append(unset_note(info, style, unset, "report", source))
        return data
    result = run(frame, info.key, params=params, outputs=[c.name for c in shown], **{"warmup": WARMUP, **run_args})
    data["columns"] = [_numbers(column) for column in result.to_numpy().T.tolist()]
    if style.trades:
        for label, marker, color, where, price in trade_marks(result, close):
            at = (where & np.isfinite(price)).nonzero()[0]
            data["marks"] += [[int(i), float(price[i]), label, marker, color] for i in at]
        data["marks"].sort(key=lambda m: m[0])
    data["boxes"] = box_runs(style, result)
    shape = profile_shape(style.profile, result, window_back(info, style, params)) if style.profile else None
    data["profile"] = dataclasses.asdict(shape) if shape else None
    data["notes"] += pane_notes(info, style, params, result, shape, "report", source)
    return data


def live_build(build, library=None, **run_args):
    """(the web build the page carries, None) or (None, why the page cannot recompute)."""
    if library is not None:
        return None, "the page was made with a library file of its own"
    if run_args.get("updates", 0) > 1 or run_args.get("sort") or run_args.get("volume_split", "volume1") != "volume1":
        return None, "the page was made with updates, sort or volume_split, which it does not repeat"
    web = web_build_dir()
    if web is None:
        return None, "no web build was found when it was made (scripts/web builds one)"
    return (build if (web / build / WEB_WASM).is_file() else WEB_FALLBACK), None


def _live_note(info, web_table, web, build, params, source):
    """What a key's pane says where the page's web build computes it otherwise."""
    if web is None or web_table.get(info.key) == info:
        return None
    first = [(p["name"], p["value"]) for p in _param_data(info, params)[:1] if p["value"] is not None]
    example = command_line("report", info.key, first, source)
    return (f"{info.key} in the page's {web} web build is not the {build} build's: a change of its parameters "
            f"needs a new report run (of the {build} build), for example: {example}")


def page_data(frame, keys=None, params=None, source=None, build=DEFAULT_BUILD, library=None, **run_args):
    """What the page draws: the bars and, per key of ``build`` (or of ``keys``), its
    outputs and style, and how it recomputes them (see live_build)."""
    table = catalog(build)
    web, why = live_build(build, library, **run_args)
    web_table = catalog(web) if web else None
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
        "priceDecimals": price_decimals(*(bars[name] for name in ("open", "high", "low", "close"))),
        "colors": {"up": UP, "down": DOWN},
        "openStates": list(OPEN_STATES),
        "keys": [],
        "live": {"build": web, "why": why, "symbol": run_args.get("symbol"),
                 "warmup": run_args.get("warmup", WARMUP),
                 "barNumbers": bars["bar"].tolist() if "bar" in bars else None},
    }
    # Each key's run warns about the same suspect rows: the page's maker hears each warning once.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        for info in table:
            if not keys or info.key in keys:
                note = _live_note(info, web_table, web, build, params.get(info.key), source)
                data["keys"].append(_key_data(frame, info, params.get(info.key), bars["close"], source, note,
                                              build=build, library=library, **run_args))
                data["keys"][-1]["warmups"] = warmup_rules(web, info.key) if web and not note else []
    for category, message in dict.fromkeys((w.category, str(w.message)) for w in caught):
        warnings.warn(message, category, stacklevel=2)
    return data


def _script_json(data):
    """JSON that cannot end the script element it sits in: no "<" in it."""
    return json.dumps(data, allow_nan=False, separators=(",", ":")).replace("<", "\\u003c")


def _header(data):
    changed = [f"{k['key']}: {', '.join(k['changed'])}" for k in data["keys"] if k["changed"]]
    live = data["live"]
    items = [("file", data["source"] or "bars"), ("build", data["build"]),
             ("bars", str(len(data["bars"]["date"]))), ("parameters", "; ".join(changed) or "all defaults"),
             ("live", f"in the page ({live['build']} web build)" if live["build"] else f"no: {live['why']}")]
    return "".join(f'<span class="item"><b>{name}</b> {html.escape(text)}</span>' for name, text in items)


def web_module(build):
    """The web module's text carrying ``build``'s .wasm alone, in base64 (as
    web/inline.mjs writes it with every build), to sit in the page."""
    web = web_build_dir()
    text = (web / WEB_MODULE).read_text()
    wasm = base64.b64encode((web / build / WEB_WASM).read_bytes()).decode()
    if text.count(INLINED_LINE) != 1:
        raise LibraryNotFoundError(f"{web / WEB_MODULE} has no single line '{INLINED_LINE}'")
    return text.replace(INLINED_LINE, f"const INLINED = {json.dumps({build: wasm})};")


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
        "WEB_MODULE": web_module(data["live"]["build"]).replace("</script", "<\\/script") if data["live"]["build"]
        else "",
        "SCRIPT": "\n".join((PAGE_DIR / name).read_text() for name in SCRIPTS),
    }
    return re.sub(r"@([A-Z_]+)@", lambda m: parts[m.group(1)], template)


def report(frame, output, keys=None, params=None, source=None, build=DEFAULT_BUILD, library=None, **run_args):
    """Writes the page of ``frame`` to ``output``."""
    data = page_data(frame, keys=keys, params=params, source=source, build=build, library=library, **run_args)
    output = Path(output)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(render(data))
