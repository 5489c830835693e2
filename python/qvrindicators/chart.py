"""Charts of a key's outputs over candles, drawn as its row in styles.STYLES says."""

import textwrap

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from matplotlib.ticker import FuncFormatter, MaxNLocator

from .catalog import catalog
from .describe import changed_params, is_constant, pane_notes, source_text, window_back, window_text
from .formats import format_value, output_kind, price_decimals
from .frame import bar_columns
from .locate import DEFAULT_BUILD
from .runs import run
from .shapes import box_runs, profile_shape
from .styles import DOWN, OPEN_STATES, UP, style_for, trade_marks

DPI = 100


def _bar_label(date, time, with_time):
    d = str(date)
    text = f"{d[:4]}-{d[4:6]}-{d[6:]}" if len(d) == 8 else d
    return f"{text} {time // 100:02d}:{time % 100:02d}" if with_time else text


def _present(values):
    """Levels with 0.0 (nothing published yet) and non-finite values left out."""
    v = np.asarray(values, dtype=np.float64).copy()
    v[~np.isfinite(v) | (v == 0.0)] = np.nan
    return v


def _draw_candles(ax, o, h, l, c):
    x = np.arange(len(o))
    up = c >= o
    colors = np.where(up, UP, DOWN)
    ax.vlines(x, l, h, colors=colors, linewidth=0.7, zorder=2)
    body = np.abs(c - o)
    tick = (np.nanmax(h) - np.nanmin(l)) * 0.002 if len(o) else 0
    ax.bar(x, np.maximum(body, tick), bottom=np.minimum(o, c), width=0.65, color=colors, linewidth=0, zorder=3)


def _price_limits(ax, l, h, levels):
    """Room for every candle and for the levels near them; far-off values (such as
    levels built before real bars arrived) stay off the chart."""
    finite = np.concatenate([l[np.isfinite(l)], h[np.isfinite(h)]])
    if not finite.size:
        return
    lo, hi = finite.min(), finite.max()
    span = hi - lo or abs(hi) * 0.01 or 1.0
    near = [v[(v > lo - span) & (v < hi + span)] for v in levels]
    if near:
        near = np.concatenate(near)
        lo, hi = min(lo, near.min(initial=lo)), max(hi, near.max(initial=hi))
    pad = (hi - lo) * 0.04 or span * 0.04
    ax.set_ylim(lo - pad, hi + pad)


def _draw_levels(ax, style, result, shown):
    """Draws the row's levels as steps; returns the values drawn."""
    drawn = []
    x = np.arange(len(shown))
    open_mask = None
    if style.levels_while_open and "state_code" in result:
        open_mask = ~np.isin(result["state_code"].to_numpy()[shown], OPEN_STATES)
    for line in style.levels:
        if line.name not in result:
            continue
        v = _present(result[line.name].to_numpy()[shown])
        if open_mask is not None:
            v[open_mask] = np.nan
        if np.isfinite(v).any():
            ax.step(x, v, where="mid", color=line.color, linestyle=line.style, linewidth=line.width,
                    label=line.legend, zorder=4)
            drawn.append(v[np.isfinite(v)])
    return drawn


def _draw_trades(ax, result, shown, close):
    x = np.arange(len(shown))
    for label, marker, color, where, price in trade_marks(result.iloc[shown], close):
        if where.any():
            ax.scatter(x[where], price[where], marker=marker, s=70, color=color, edgecolors="black",
                       linewidths=0.6, label=label, zorder=6)


def _draw_profile(ax, price_ax, profile, result, shape, shown_count, decimals):
    """The newest bar's profile beside the price, its window, peaks and zones
    named above it as the page's legend names them."""
    last = result.iloc[-1]
    n = shape.count[-1]
    low, high = last[profile.low], last[profile.high]
    ax.set_xlabel("volume at price (fullest = 1)")
    if n < 2 or not np.isfinite(low) or not np.isfinite(high):
        ax.text(0.5, 0.5, "no profile yet", transform=ax.transAxes, ha="center", va="center")
        return
    buckets = np.array([last[profile.buckets.format(j=j)] for j in range(n)])
    width = (high - low) / (n - 1) or 1.0
    bottoms = low + (np.arange(n) - 1) * width
    # Bars above the mark lines in the profile panel: a thin fullest bucket stays visible.
    ax.barh(bottoms, buckets, height=width, align="edge", color="#90a4ae", edgecolor="#607d8b", linewidth=0.3,
            zorder=3)
    for prices, color, style, size, label in ((shape.peaks[-1], "#ff8f00", "-", 1.3, "profile peak"),
                                              (shape.bounds[-1], "#5d4037", "--", 0.8, "zone boundary")):
        for j, price in enumerate(prices):
            for a in (ax, price_ax):
                a.axhline(price, color=color, linestyle=style, linewidth=size, zorder=5 if a is price_ax else 1,
                          label=label if a is price_ax and j == 0 else None)
    first, last_offset = shape.back[-1]
    known = bool(np.isfinite(first) and np.isfinite(last_offset))
    if profile.window and known:
        right, left = shown_count - 1 - min(first, last_offset), shown_count - 1 - max(first, last_offset)
        price_ax.axvspan(left - 0.5, right + 0.5, color="#fff59d", alpha=0.35, zorder=1, label="profile window")
    ax.set_xlim(0, max(float(np.nanmax(buckets)), 1e-12) * 1.05)

    def price(v):
        return format_value(v, "price", decimals)

    bounds = shape.bounds[-1]
    zones = ", ".join(f"{price(a)}\u2013{price(b)}" for a, b in zip(bounds, bounds[1:])) or "none"
    spanned = int(abs(first - last_offset)) + 1 if known else None
    over = "" if spanned is None else f", {spanned} bar{'s' if spanned != 1 else ''}"
    lines = [f"window {price(low)}\u2013{price(high)}{over}",
             f"peaks {', '.join(map(price, shape.peaks[-1])) or 'none'}", f"zones {zones}"]
    text = "\n".join(textwrap.fill(line, 34, subsequent_indent="  ") for line in lines)
    ax.text(0.03, 0.985, text, transform=ax.transAxes, ha="left", va="top", fontsize=7.5, color="#424242",
            bbox={"facecolor": "white", "edgecolor": "#bdbdbd", "alpha": 0.9}, zorder=8)


def _draw_boxes(ax, style, result, start, shown_count):
    """The downloaded boxes as bands from their lowest to their highest level over
    the bars they stood, coloured by marker, their middle level dashed."""
    named = set()
    for _, marker, first, last, levels, color in box_runs(style, result):
        a, b = max(first - start, 0), min(last - start, shown_count - 1)
        if a > b:
            continue
        label = None if marker in named else f"boxes of marker {marker}"
        named.add(marker)
        x = [a - 0.5, b + 0.5]
        ax.fill_between(x, min(levels), max(levels), color=color, alpha=0.18, linewidth=0.8, edgecolor=color,
                        zorder=1, label=label)
        ax.plot(x, [levels[1]] * 2, color=color, linestyle="--", linewidth=0.8, zorder=1)


def _draw_panel(ax, lines, result, shown, label, states=(), kind="value", decimals=2):
    """The panel's lines; with ``states`` they are codes, drawn as steps, each
    code named on the axis and in the legend."""
    x = np.arange(len(shown))
    for line in lines:
        if line.name in result:
            ax.plot(x, result[line.name].to_numpy()[shown], color=line.color, linestyle=line.style,
                    linewidth=line.width, label=line.legend, drawstyle="steps-mid" if states else "default")
    for code, name in states:
        ax.plot([], [], " ", label=f"{code} {name}")
    if states:
        codes = [code for code, _ in states]
        ax.set_yticks(codes, [name for _, name in states], fontsize=8)
        ax.set_ylim(min(codes) - 0.5, max(codes) + 1.5)  # the legend above the highest code
    lo, hi = ax.get_ylim()
    if lo < 0 < hi:
        ax.axhline(0.0, color="#9e9e9e", linewidth=0.6)
    if not states:
        ax.yaxis.set_major_formatter(_axis_format(kind, decimals))
    ax.set_ylabel(label)
    ax.legend(loc="upper left", fontsize=8, ncol=4 + len(states))


def _draw_flags(ax, flags, result, shown):
    x = np.arange(len(shown))
    for row, line in enumerate(flags):
        if line.name not in result:
            continue
        v = result[line.name].to_numpy()[shown]
        on = np.isfinite(v) & (v != 0)
        ax.scatter(x[on], np.full(on.sum(), row), marker="|", s=120, color=np.where(v[on] > 0, line.color, "#424242"))
    ax.set_yticks(range(len(flags)), [f.legend for f in flags], fontsize=8)
    ax.set_ylim(-0.6, len(flags) - 0.4)


def _axis_format(kind, decimals):
    return FuncFormatter(lambda v, _pos: format_value(v, kind, decimals))


def draw(frame, result, key, size=(1600, 900), bars=250, title=None, source=None, changed=(), notes=None,
         params=None):
    """The chart of ``result`` (the outputs of ``key`` over ``frame``, set with
    ``params``) as a Figure, ``size`` pixels wide and high, showing the last
    ``bars`` bars (all with 0). The line under the title names ``source`` (the
    bars file), the parameters ``changed`` from their defaults ('name=value') and
    the bars shown; ``notes`` (else those of describe.pane_notes) say why little
    or nothing is drawn."""
    style = style_for(key)
    info = catalog().key(key)
    panel = style.panel
    if not (style.levels or style.panel or style.profile or style.flags or style.boxes):
        from .styles import Line

        changing = [name for name in result.columns if not is_constant(info, info.column(name).index)]
        panel = tuple(Line(name, f"C{i % 10}") for i, name in enumerate(changing[:8]))
    shape = profile_shape(style.profile, result, window_back(info, style, params)) if style.profile else None
    if notes is None:
        notes = pane_notes(info, style, params, result, shape, "chart", source)
    columns = bar_columns(frame)
    decimals = price_decimals(*(columns[n] for n in ("open", "high", "low", "close")))
    total = len(frame)
    start = max(total - bars, 0) if bars else 0
    shown = np.arange(start, total)
    o, h, l, c = (np.asarray(columns[n], dtype=np.float64)[shown] for n in ("open", "high", "low", "close"))

    width, height = size
    # A hair over the size, so that truncating width * dpi never loses a pixel.
    fig = Figure(figsize=((width + 0.01) / DPI, (height + 0.01) / DPI), dpi=DPI)
    FigureCanvasAgg(fig)
    rows = [5] + ([2] if panel else []) + ([0.35 + 0.25 * len(style.flags)] if style.flags else [])
    cols = [5, 1.2] if style.profile else [1]
    # Room left of the axes for named ticks, and between price and profile for the
    # last date label and the profile's first tick label.
    grid = fig.add_gridspec(len(rows), len(cols), height_ratios=rows, width_ratios=cols, hspace=0.06, wspace=0.08,
                            left=(136 if style.flags or style.states else 96) / width, right=0.98, top=0.91,
                            bottom=0.08)
    price = fig.add_subplot(grid[0, 0])
    axes = [price]
    _draw_candles(price, o, h, l, c)
    _price_limits(price, l, h, _draw_levels(price, style, result, shown))
    if style.boxes:
        _draw_boxes(price, style, result, start, len(shown))
    if style.trades:
        _draw_trades(price, result, shown, c)
    if style.profile:
        side = fig.add_subplot(grid[0, 1], sharey=price)
        side.tick_params(labelleft=False)
        _draw_profile(side, price, style.profile, result, shape, len(shown), decimals)
    price.yaxis.set_major_formatter(_axis_format("price", decimals))
    price.set_ylabel("price")
    if price.get_legend_handles_labels()[0]:
        price.legend(loc="upper left", fontsize=8, ncol=5, framealpha=0.85)
    row = 1
    if panel:
        ax = fig.add_subplot(grid[row, 0], sharex=price)
        kind = output_kind(info.meaning(panel[0].name)) if panel[0].name in info.names else "value"
        _draw_panel(ax, panel, result, shown, style.panel_label or key, style.states, kind, decimals)
        axes.append(ax)
        row += 1
    if style.flags:
        ax = fig.add_subplot(grid[row, 0], sharex=price)
        _draw_flags(ax, style.flags, result, shown)
        axes.append(ax)

    dates = np.asarray(columns["date"])[shown]
    times = np.asarray(columns["time"])[shown]
    with_time = bool(np.any(times != 0))

    def label(x, _pos):
        i = int(round(x))
        return _bar_label(dates[i], times[i], with_time) if 0 <= i < len(shown) else ""

    for ax in axes:
        ax.grid(True, color="#eeeeee", linewidth=0.6)
        if ax is not axes[-1]:
            ax.tick_params(labelbottom=False)
    bottom = axes[-1]
    bottom.xaxis.set_major_locator(MaxNLocator(nbins=8, integer=True))
    bottom.xaxis.set_major_formatter(FuncFormatter(label))
    bottom.set_xlabel("bar (date and time)" if with_time else "bar (date)")
    price.set_xlim(-1, len(shown))
    fig.suptitle(title or f"{key}: {style.title}", fontsize=13, y=0.985)
    about = [source_text(source), ", ".join(changed) or "default parameters", window_text(len(shown), total)]
    fig.text(0.5, 0.935, "  \u00b7  ".join(t for t in about if t), ha="center", va="center", fontsize=10,
             color="#424242")
    if notes:
        # Below the legend, where there is one.
        top = 0.97
        if price.get_legend():
            fig.canvas.draw()
            legend = price.get_legend().get_window_extent().transformed(price.transAxes.inverted())
            top = legend.y0 - 0.02
        # As many characters a line as the axes hold at about 0.55 em a character.
        size = 9.5
        chars = int(price.get_position().width * width * 0.92 / (size * DPI / 72 * 0.55))
        text = "\n".join(textwrap.fill(n, chars, subsequent_indent="    ") for n in notes)
        price.text(0.5, top, text, transform=price.transAxes, ha="center", va="top", fontsize=size, color="#6a1b9a",
                   bbox={"facecolor": "white", "edgecolor": "#6a1b9a", "boxstyle": "round", "alpha": 0.9}, zorder=8)
    return fig


def chart(frame, key, output, params=None, updates=0, symbol=None, build=DEFAULT_BUILD, library=None, size=(1600, 900),
          bars=250, title=None, source=None):
    """Runs ``key`` over ``frame`` and writes its chart as a PNG to ``output``;
    ``source`` names the bars file in the chart. A key whose parameters have no
    defaults is refused unless they are set (run's ParameterError names them)."""
    info = catalog(build).key(key)
    shown = [c.name for c in info.columns if not is_constant(info, c.index)]
    result = run(frame, key, params=params, updates=updates, symbol=symbol, build=build, library=library,
                 outputs=shown)
    fig = draw(frame, result, key, size=size, bars=bars, title=title, source=source,
               changed=changed_params(info, params), params=params)
    fig.savefig(output, dpi=DPI, format="png")
    return result
