"""Numbers as a person reads them on the page and the charts: prices at the
instrument's precision, volumes compact (68.2M), codes as whole numbers, the rest
to four significant digits. The report page formats with the same rules in
page.js (a browser test holds the two to each other); rounding is half away from
zero on the exact value of the double, as JavaScript's toFixed does."""

from decimal import ROUND_HALF_UP, Decimal

import numpy as np

MAX_PRICE_DECIMALS = 8
QUOTED_SHARE = 0.75
FLOAT32_NOISE = 1.2e-7  # relative: a float32 holds a quote to 6e-8 of it
SIGNIFICANT = 4  # oscillators, scores, ratios; units from 10**4 on
VOLUME_SIGNIFICANT = 3  # units from 10**3 on
MAX_DECIMALS = 8
HUGE = 1e15  # beyond this, digits say nothing: written with an exponent
UNITS = ("", "K", "M", "B", "T")
KINDS = ("price", "volume", "count", "value")
# The unit that ends an output's meaning in the catalog, and the kind it is formatted as.
_UNIT_KINDS = {"price": "price", "volume": "volume", "code": "count", "flag": "count", "bars": "count"}


def output_kind(meaning):
    """The format of an output whose catalog meaning ends in ", <unit>" (a note in
    brackets may follow): price, volume, count (codes, flags, bars) or value."""
    unit = meaning.rsplit(", ", 1)[-1].split(" (", 1)[0].strip()
    return _UNIT_KINDS.get(unit, "value")


def price_decimals(*prices):
    """The instrument's precision: the fewest decimals (up to MAX_PRICE_DECIMALS)
    that write QUOTED_SHARE of the finite prices as quoted. A price kept as float32
    (189.490005 for 189.49) counts as its quote; the share lets a few odd prices
    (split-adjusted history, say) not decide it."""
    values = np.concatenate([np.asarray(p, dtype=np.float64).ravel() for p in prices])
    values = values[np.isfinite(values)]
    for decimals in range(MAX_PRICE_DECIMALS):
        off = np.abs(values - np.round(values, decimals))
        if not values.size or np.mean(off <= np.abs(values) * FLOAT32_NOISE) >= QUOTED_SHARE:
            return decimals
    return MAX_PRICE_DECIMALS


def _rounded(value, decimals):
    return Decimal(value).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)


def _fixed(value, decimals):
    """toFixed(decimals), without the sign of a zero."""
    text = f"{_rounded(value, decimals):f}"
    return text[1:] if text.startswith("-") and not text.strip("-0.") else text


def _exponent(value, digits):
    """The decimal exponent of ``value`` rounded to ``digits`` significant digits."""
    d = Decimal(abs(value))
    return _rounded(abs(value), digits - 1 - d.adjusted()).adjusted()


def _exponential(value, digits):
    """toExponential(digits - 1): 2.33e+20."""
    e = _exponent(value, digits)
    scaled = _rounded(abs(value), digits - 1 - e).scaleb(-e)
    text = f"{scaled:.{digits - 1}f}"
    return f"{'-' if value < 0 else ''}{text}e{'+' if e >= 0 else '-'}{abs(e)}"


def scaled(value, digits, unit_from):
    """``digits`` significant digits; from 10**unit_from on, over K, M, B or T
    (68.2M); never more than MAX_DECIMALS decimals."""
    if value == 0:
        return "0"
    e = _exponent(value, digits)
    if e < unit_from:
        return _fixed(value, min(max(digits - 1 - e, 0), MAX_DECIMALS))
    unit = min(e // 3, len(UNITS) - 1)
    return _fixed(value / 10.0 ** (3 * unit), max(digits - 1 - (e - 3 * unit), 0)) + UNITS[unit]


def format_value(value, kind, decimals=2):
    """``value`` written for ``kind`` (see KINDS); ``decimals`` is the price precision."""
    value = float(value)
    if np.isnan(value):
        return "\u2013"
    if np.isinf(value):
        return "\u221e" if value > 0 else "-\u221e"
    if kind == "count" and value.is_integer() and abs(value) < HUGE:
        return str(int(value))
    if abs(value) >= HUGE:
        return _exponential(value, SIGNIFICANT)
    if kind == "price":
        return _fixed(value, decimals)
    if kind == "volume":
        return scaled(value, VOLUME_SIGNIFICANT, 3)
    return scaled(value, SIGNIFICANT, SIGNIFICANT)
