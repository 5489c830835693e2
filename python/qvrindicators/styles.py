"""How each key is drawn: a small table keyed by key name. Output names are the
key table's own (a test checks each one against it); outputs a build lacks are
left out of its chart."""

from dataclasses import dataclass
from typing import Optional, Tuple

import numpy as np

SUPPORT, RESISTANCE, PIVOT, REFERENCE = "#2e7d32", "#c62828", "#1565c0", "#757575"
UP, DOWN = "#26a69a", "#ef5350"  # candles, and long and short trade marks


@dataclass(frozen=True)
class Line:
    name: str
    color: str
    style: str = "-"
    width: float = 1.2
    label: str = ""

    @property
    def legend(self):
        return self.label or self.name


@dataclass(frozen=True)
class Profile:
    """Where a profile key publishes its histogram: bucket j and its mark (2 peak,
    1 zone boundary) under these names with {j}, over window_low..window_high."""

    buckets: str = "bucket_{j}"
    marks: str = "mark_{j}"
    low: str = "window_low"
    high: str = "window_high"
    window: Optional[Tuple[str, str]] = None  # outputs: offsets back from the last bar that bound the window
    window_params: Optional[Tuple[str, str]] = None  # or the parameters that set them
    hint: str = ""  # what to set where the window holds one bar


@dataclass(frozen=True)
class KeyStyle:
    title: str
    levels: Tuple[Line, ...] = ()  # steps over the price; 0.0 means "no level yet"
    panel: Tuple[Line, ...] = ()  # lines in the panel below the price
    panel_label: str = ""
    flags: Tuple[Line, ...] = ()  # on/off (or signed) flags, as marks in a strip below
    profile: Optional[Profile] = None  # buckets of the last bar beside the price, peaks and zone boundaries
    trades: bool = False  # VEGA's entries, exits and stops as markers
    levels_while_open: bool = False  # levels drawn only while a position is open (see OPEN_STATES)
    states: Tuple[Tuple[int, str], ...] = ()  # codes of the panel's line, drawn as steps, and their names
    boxes: int = 0  # downloaded boxes box1_... to box<N>_..., shaded from level to level, coloured by marker
    # Parameters (index, value) the demo and the tests set so that the chart has something to show.
    demo_params: Tuple[Tuple[int, float], ...] = ()


def _pivots(title):
    return KeyStyle(
        title=title,
        levels=(
            Line("R3", RESISTANCE, ":", 1.0),
            Line("R2", RESISTANCE, "--", 1.0),
            Line("R1", RESISTANCE, "-", 1.2),
            Line("P", PIVOT, "-", 1.8, "P (pivot)"),
            Line("PO", PIVOT, ":", 1.0, "PO (pivot with new open)"),
            Line("S1", SUPPORT, "-", 1.2),
            Line("S2", SUPPORT, "--", 1.0),
            Line("S3", SUPPORT, ":", 1.0),
            Line("O", REFERENCE, "-.", 0.8, "O (range open)"),
            Line("C", REFERENCE, ":", 0.8, "C (prior close)"),
        ),
    )


_PROFILE_LEVELS = (
    Line("window_high", REFERENCE, "--", 1.0, "window high"),
    Line("window_low", REFERENCE, "--", 1.0, "window low"),
)

STYLES = {
    "STATICPCL": _pivots("daily pivot levels"),
    "FLOATPCL": _pivots("pivot levels of swing-to-swing ranges"),
    "SWINGPCL": _pivots("pivot levels of the last swing ranges"),
    "WALLIND": KeyStyle(
        title="pivot wall",
        levels=(Line("wall_high", RESISTANCE, "-", 1.6, "wall high"), Line("wall_low", SUPPORT, "-", 1.6, "wall low")),
        panel=(Line("wall_score", "#ef6c00", "-", 1.2, "wall score"),),
        panel_label="score",
    ),
    "MARKETMAP": KeyStyle(
        title="market profile of a bar window",
        levels=_PROFILE_LEVELS,
        profile=Profile(window_params=("first_offset", "last_offset"),
                        hint="its window runs from first_offset to last_offset bars back, both 0 by default"),
        demo_params=((2, 40),),  # the last 40 bars instead of the newest bar alone
    ),
    "SWINGMAP": KeyStyle(
        title="market profile between two swings",
        levels=_PROFILE_LEVELS,
        profile=Profile(window=("first_offset", "last_offset"),
                        hint="at signal_level 0 (the default) it records no swing to build it between"),
        demo_params=((4, 1),),  # records swings of code 1 and up
    ),
    "SWINGRSI": KeyStyle(
        title="swing value areas and boxes",
        levels=(
            Line("profile_upper", RESISTANCE, "-", 1.4, "value area high"),
            Line("profile_peak", PIVOT, "-", 1.6, "value area peak"),
            Line("profile_lower", SUPPORT, "-", 1.4, "value area low"),
        ),
        boxes=5,
    ),
    "VEGA": KeyStyle(
        title="value-area breakouts",
        levels=(Line("target", SUPPORT, "--", 1.4), Line("stop", RESISTANCE, "-", 1.4)),
        panel=(Line("state_code", "#455a64", "-", 1.0, "state code"),),
        panel_label="state",
        trades=True,
        levels_while_open=True,
        states=((1, "closed at target"), (2, "no event"), (3, "opened"), (4, "long held"), (5, "short held"),
                (6, "stopped")),
        demo_params=((6, 1), (7, 1)),  # trades both sides
    ),
    "RATIO": KeyStyle(
        title="range ratio",
        panel=(Line("ratio", PIVOT, "-", 1.3), Line("signal", "#ef6c00", "-", 1.0)),
        panel_label="ratio",
    ),
    "VOLDELTA": KeyStyle(
        title="up and down volume",
        panel=(Line("up_volume", SUPPORT, "-", 1.2, "up volume"), Line("down_volume", RESISTANCE, "-", 1.2, "down volume")),
        panel_label="volume",
    ),
    "VDVRS": KeyStyle(
        title="volume balance in its range",
        panel=(Line("result", PIVOT, "-", 1.3),),
        panel_label="VDVRS",
        # No defaults: every length 5, and a one-day stochastic range so that a few days of bars show it.
        demo_params=((0, 5), (1, 5), (2, 1), (3, 5), (4, 5)),
    ),
    "VIXDIFF": KeyStyle(
        title="volatility difference",
        panel=(Line("oscillator", PIVOT, "-", 1.3), Line("signal", "#ef6c00", "-", 1.0)),
        panel_label="oscillator",
        # No defaults: every length 5, and a one-day stochastic range so that a few days of bars show it.
        demo_params=((0, 5), (1, 5), (2, 5), (3, 1), (4, 5)),
    ),
    "COMBO": KeyStyle(
        title="TSI, squeeze and random-walk breakout",
        panel=(Line("tsi", PIVOT, "-", 1.3, "TSI"), Line("tsi_signal", "#ef6c00", "-", 1.0, "TSI signal")),
        panel_label="TSI",
        flags=(Line("squeeze", "#c62828", label="squeeze"), Line("walk_signal", "#2e7d32", label="walk breakout")),
    ),
}

# State codes of VEGA while it holds a position or just left one: its stop and target are drawn there.
OPEN_STATES = (1, 3, 4, 5, 6)

# VEGA outputs read by the trade markers.
TRADE_OUTPUTS = (
    "entry_signal", "long_entry_price", "short_entry_price", "long_exit_price", "short_exit_price", "state_code",
)


def trade_marks(result, close):
    """VEGA's trade markers over ``result`` (a frame of its outputs) and the closes:
    (label, marker, colour, where as booleans per row, price per row) for each kind."""
    r = {name: result[name].to_numpy() for name in TRADE_OUTPUTS}
    entry, state = r["entry_signal"], r["state_code"]
    exited = state == 1

    def changed(v):
        return np.diff(v, prepend=np.nan) != 0

    return [
        ("long entry", "^", UP, entry == 1, r["long_entry_price"]),
        ("short entry", "v", DOWN, entry == 2, r["short_entry_price"]),
        ("long exit at target", "X", UP, exited & changed(r["long_exit_price"]), r["long_exit_price"]),
        ("short exit at target", "X", DOWN, exited & changed(r["short_exit_price"]), r["short_exit_price"]),
        ("stopped", "s", "#212121", state == 6, np.asarray(close, dtype=np.float64)),
    ]


# A box's colour is that of its marker: marker m takes BOX_COLORS[(m - 1) % len(BOX_COLORS)].
BOX_COLORS = ("#8e24aa", "#00897b", "#f4511e", "#3949ab", "#c0ca33", "#6d4c41")
BOX_FIELDS = ("marker", "level1", "level2", "level3")


def box_color(marker):
    return BOX_COLORS[(int(marker) - 1) % len(BOX_COLORS)]


def box_names(n):
    """The outputs of box ``n``: its marker and its three levels."""
    return [f"box{n}_{field}" for field in BOX_FIELDS]


def style_for(key):
    """The key's row, or a plain one for a key not in the table: every output a
    line in the panel."""
    return STYLES.get(key) or KeyStyle(title=key)


def names_in(style):
    """Every output name the row refers to."""
    names = [l.name for l in style.levels + style.panel + style.flags]
    if style.profile:
        p = style.profile
        names += [p.buckets.format(j=0), p.marks.format(j=0), p.low, p.high, *(p.window or ())]
    if style.trades:
        names += TRADE_OUTPUTS
    for n in range(1, style.boxes + 1):
        names += box_names(n)
    return names
