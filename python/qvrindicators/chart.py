"""Charts of a key's outputs over candles, drawn as its row in styles.STYLES says."""

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from matplotlib.ticker import FuncFormatter, MaxNLocator

from .catalog import catalog
from .describe import box_note, changed_params, source_text, window_text
from .frame import bar_columns
from .runs import run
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


def _profile_buckets(profile, last):
    """Bucket values, marks and count N of the last row: N is one past the last
    bucket that is marked (bucket N - 1 always is) or, without marks, filled."""
    buckets, marks = [], []
    j = 0
    while profile.buckets.format(j=j) in last:
        buckets.append(last[profile.buckets.format(j=j)])
        marks.append(last.get(profile.marks.format(j=j), 0.0))
        j += 1
    buckets, marks = np.array(buckets), np.array(marks)
    used = np.nonzero(marks)[0] if np.any(marks) else np.nonzero(buckets)[0]
    n = int(used[-1]) + 1 if used.size else 0
    return buckets[:n], marks[:n], n


def _draw_profile(ax, price_ax, profile, result, shown_count):
    last = result.iloc[-1]
    buckets, marks, n = _profile_buckets(profile, last)
    low, high = last[profile.low], last[profile.high]
    ax.set_xlabel("volume at price (fullest = 1)")
    if n < 2 or not np.isfinite(low) or not np.isfinite(high):
        ax.text(0.5, 0.5, "no profile yet", transform=ax.transAxes, ha="center", va="center")
        return
    width = (high - low) / (n - 1) or 1.0
    bottoms = low + (np.arange(n) - 1) * width
    # Bars above the mark lines in the profile panel: a thin fullest bucket stays visible.
    ax.barh(bottoms, buckets, height=width, align="edge", color="#90a4ae", edgecolor="#607d8b", linewidth=0.3,
            zorder=3)
    centers = bottoms + width / 2
    for j in np.nonzero(marks == 2.0)[0]:
        for a in (ax, price_ax):
            a.axhline(centers[j], color="#ff8f00", linewidth=1.3, zorder=5 if a is price_ax else 1,
                      label="profile peak" if a is price_ax and j == np.nonzero(marks == 2.0)[0][0] else None)
    bounds = np.nonzero(marks == 1.0)[0]
    for j in bounds:
        for a in (ax, price_ax):
            a.axhline(centers[j], color="#5d4037", linestyle="--", linewidth=0.8, zorder=5 if a is price_ax else 1,
                      label="zone boundary" if a is price_ax and j == bounds[0] else None)
    if profile.window:
        first, last_offset = (int(last[name]) for name in profile.window)
        right, left = shown_count - 1 - min(first, last_offset), shown_count - 1 - max(first, last_offset)
        price_ax.axvspan(left - 0.5, right + 0.5, color="#fff59d", alpha=0.35, zorder=1, label="profile window")
    ax.set_xlim(0, max(float(np.nanmax(buckets)), 1e-12) * 1.05)


def _draw_panel(ax, lines, result, shown, label, states=()):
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


def draw(frame, result, key, size=(1600, 900), bars=250, title=None, source=None, changed=()):
    """The chart of ``result`` (the outputs of ``key`` over ``frame``) as a Figure,
    ``size`` pixels wide and high, showing the last ``bars`` bars (all with 0).
    The line under the title names ``source`` (the bars file), the parameters
    ``changed`` from their defaults ('name=value') and the bars shown."""
    style = style_for(key)
    panel = style.panel
    if not (style.levels or style.panel or style.profile or style.flags):
        from .styles import Line

        panel = tuple(Line(name, f"C{i % 10}") for i, name in enumerate(result.columns[:8]))
    columns = bar_columns(frame)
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
                            left=0.085 if style.flags or style.states else 0.06, right=0.98, top=0.91, bottom=0.08)
    price = fig.add_subplot(grid[0, 0])
    axes = [price]
    _draw_candles(price, o, h, l, c)
    _price_limits(price, l, h, _draw_levels(price, style, result, shown))
    if style.trades:
        _draw_trades(price, result, shown, c)
    if style.profile:
        side = fig.add_subplot(grid[0, 1], sharey=price)
        side.tick_params(labelleft=False)
        _draw_profile(side, price, style.profile, result, len(shown))
    price.set_ylabel("price")
    if price.get_legend_handles_labels()[0]:
        price.legend(loc="upper left", fontsize=8, ncol=5, framealpha=0.85)
    row = 1
    if panel:
        ax = fig.add_subplot(grid[row, 0], sharex=price)
        _draw_panel(ax, panel, result, shown, style.panel_label or key, style.states)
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
    note = box_note(style, result)
    if note:
        price.text(0.5, 0.97, note, transform=price.transAxes, ha="center", va="top", fontsize=10, color="#6a1b9a",
                   bbox={"facecolor": "white", "edgecolor": "#6a1b9a", "boxstyle": "round", "alpha": 0.9}, zorder=8)
    return fig


def chart(frame, key, output, params=None, updates=0, symbol=None, build="full", library=None, size=(1600, 900),
          bars=250, title=None, source=None):
    """Runs ``key`` over ``frame`` and writes its chart as a PNG to ``output``;
    ``source`` names the bars file in the chart."""
    result = run(frame, key, params=params, updates=updates, symbol=symbol, build=build, library=library)
    info = catalog(build).key(key)
    fig = draw(frame, result, key, size=size, bars=bars, title=title, source=source,
               changed=changed_params(info, params))
    fig.savefig(output, dpi=DPI, format="png")
    return result
