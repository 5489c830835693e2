"use strict";
// Draws the page's data (the JSON above) with lightweight-charts: the bars, then
// one chart per key, all on one time axis of bar numbers; the cursor's bar sets
// every legend and every profile.
(function () {
  const LC = LightweightCharts;
  const raw = JSON.parse(document.getElementById("qvr-data").textContent);
  const toNumber = (v) => (typeof v === "string" ? Number(v) : v);
  const bars = Object.fromEntries(Object.entries(raw.bars).map(([name, column]) => [name, column.map(toNumber)]));
  const keys = raw.keys.map((k) => ({ ...k, columns: k.columns.map((column) => column.map(toNumber)) }));
  // The numbers as drawn, for whoever reads the page with a script.
  window.qvrReport = { bars, keys: Object.fromEntries(keys.map((k) => [k.key, k])) };

  const count = bars.date.length;
  const last = count - 1;
  const withTime = bars.time.some((t) => t !== 0);
  const FIRST_VIEW = 300;
  const LINE_STYLES = { "-": LC.LineStyle.Solid, "--": LC.LineStyle.Dashed, ":": LC.LineStyle.Dotted,
    "-.": LC.LineStyle.LargeDashed };
  const SHAPES = { "^": "arrowUp", "v": "arrowDown", "X": "circle", "s": "square" };
  const SYMBOLS = { "^": "\u25b2", "v": "\u25bc", "X": "\u25cf", "s": "\u25a0" };

  const pad = (n) => String(n).padStart(2, "0");
  function barLabel(i, full) {
    if (!(i >= 0 && i < count)) return "";
    const d = String(bars.date[i]);
    const day = d.length === 8 ? `${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6)}` : d;
    const t = bars.time[i];
    const clock = `${pad(Math.floor(t / 100))}:${pad(t % 100)}`;
    if (!withTime) return day;
    return full ? `${day} ${clock}` : `${day.slice(5)} ${clock}`;
  }
  const present = (v) => Number.isFinite(v) && v !== 0;
  const points = (values, keep) =>
    values.map((v, i) => (keep(v, i) ? { time: i, value: v } : { time: i }));

  function element(tag, className, parent, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }

  // Charts of the page: the time scale of each follows the others, and the cursor
  // of one is shown in all.
  const charts = [];
  function newChart(container, height) {
    container.style.height = `${height}px`;
    const chart = LC.createChart(container, {
      autoSize: true,
      layout: { background: { color: "#ffffff" }, textColor: "#424242", fontSize: 11,
        attributionLogo: false, panes: { separatorColor: "#e0e0e0" } },
      grid: { vertLines: { color: "#f3f3f3" }, horzLines: { color: "#f3f3f3" } },
      rightPriceScale: { minimumWidth: 96 },
      timeScale: { minBarSpacing: 0.01, rightOffset: 2, tickMarkFormatter: (t) => barLabel(t, false) },
      localization: { timeFormatter: (t) => barLabel(t, true) },
      crosshair: { mode: LC.CrosshairMode.Normal },
    });
    const entry = { chart, anchor: null, anchorValues: null, onBar: [], drawn: new Set() };
    charts.push(entry);
    return entry;
  }

  // Gives a series its points; the bars that hold a value count as drawn.
  function fill(entry, series, data) {
    series.setData(data);
    data.forEach((point) => ("value" in point || "open" in point) && entry.drawn.add(point.time));
  }

  let syncing = false;
  function showBar(i, source) {
    for (const c of charts) {
      if (c !== source && c.anchor) {
        if (i === null) c.chart.clearCrosshairPosition();
        else c.chart.setCrosshairPosition(Number.isFinite(c.anchorValues[i]) ? c.anchorValues[i] : 0, i, c.anchor);
      }
      c.onBar.forEach((f) => f(i === null ? last : i));
    }
  }
  function follow(entry) {
    entry.chart.timeScale().subscribeVisibleLogicalRangeChange((range) => {
      if (syncing || !range) return;
      syncing = true;
      charts.forEach((c) => c !== entry && c.chart.timeScale().setVisibleLogicalRange(range));
      syncing = false;
    });
    entry.chart.subscribeCrosshairMove((param) => {
      if (syncing) return;
      syncing = true;
      const i = param.logical === undefined ? null : Math.min(Math.max(Math.round(param.logical), 0), last);
      showBar(i, entry);
      syncing = false;
    });
  }

  function candles(entry) {
    const series = entry.chart.addSeries(LC.CandlestickSeries, {
      upColor: raw.colors.up, downColor: raw.colors.down, wickUpColor: raw.colors.up,
      wickDownColor: raw.colors.down, borderVisible: false, priceLineVisible: false,
    }, 0);
    fill(entry, series, bars.open.map((o, i) => {
      const bar = { time: i, open: o, high: bars.high[i], low: bars.low[i], close: bars.close[i] };
      return [o, bar.high, bar.low, bar.close].every(Number.isFinite) ? bar : { time: i };
    }));
    entry.anchor = series;
    entry.anchorValues = bars.close;
    return series;
  }

  function line(entry, style, values, pane, options) {
    return entry.chart.addSeries(LC.LineSeries, {
      color: style.color, lineWidth: Math.max(1, Math.round(style.width)), lineStyle: LINE_STYLES[style.style],
      priceLineVisible: false, lastValueVisible: false, crosshairMarkerVisible: false, ...options,
    }, pane);
  }

  // The legend: every output's value at bar i, and what the swatches mean.
  function legend(container, k, drawn) {
    const at = element("span", "at", container);
    const items = k.names.map((name, j) => {
      const item = element("span", "", container);
      item.title = k.meanings[j] || name;
      const color = drawn[name];
      if (color) element("span", "swatch", item).style.background = color;
      element("span", "", item, `${name} `);
      return element("span", "", item);
    });
    const states = new Map(k.style.states);
    return (i) => {
      at.textContent = barLabel(i, true);
      items.forEach((value, j) => {
        const v = k.columns[j][i];
        value.textContent = states.has(v) && k.names[j].startsWith("state_code") ? `${v} ${states.get(v)}` : String(v);
      });
    };
  }

  function levels(entry, k, column) {
    const s = k.style;
    const state = column("state_code");
    const open = new Set(raw.openStates);
    const drawn = {};
    for (const l of s.levels) {
      const values = column(l.name);
      if (!values) continue;
      const keep = (v, i) => present(v) && (!s.levels_while_open || !state || open.has(state[i]));
      if (!values.some(keep)) continue;
      // Levels do not widen the price scale: it follows the candles.
      fill(entry, line(entry, l, values, 0, { lineType: LC.LineType.WithSteps, autoscaleInfoProvider: () => null }),
        points(values, keep));
      drawn[l.name] = l.color;
    }
    return drawn;
  }

  function panel(entry, k, column, pane) {
    const drawn = {};
    for (const l of k.style.panel) {
      const values = column(l.name);
      if (!values) continue;
      const series = line(entry, l, values, pane, k.style.states.length ? { lineType: LC.LineType.WithSteps } : {});
      fill(entry, series, points(values, Number.isFinite));
      if (!entry.anchor) {
        entry.anchor = series;
        entry.anchorValues = values;
      }
      drawn[l.name] = l.color;
    }
    return drawn;
  }

  function flags(entry, k, column, firstPane) {
    const drawn = {};
    let pane = firstPane;
    for (const f of k.style.flags) {
      const values = column(f.name);
      if (!values) continue;
      const series = entry.chart.addSeries(LC.HistogramSeries, { priceLineVisible: false, lastValueVisible: false,
        title: f.label || f.name }, pane);
      fill(entry, series, values.map((v, i) => (Number.isFinite(v)
        ? { time: i, value: v, color: v > 0 ? f.color : "#424242" } : { time: i })));
      drawn[f.name] = f.color;
      pane += 1;
    }
    return drawn;
  }

  // A profile beside the price, for the bar under the cursor: bucket j spans
  // low + (j - 1) * width upwards, width = (high - low) / (N - 1), N one past the
  // last marked (or, without marks, filled) bucket; peaks and zone boundaries
  // as lines across it, and the bars it was built from shaded where it says.
  function profile(entry, k, column, series, container) {
    const p = k.style.profile;
    const buckets = [];
    const marks = [];
    for (let j = 0; column(p.buckets.replace("{j}", j)); j += 1) {
      buckets.push(column(p.buckets.replace("{j}", j)));
      marks.push(column(p.marks.replace("{j}", j)) || null);
    }
    const low = column(p.low);
    const high = column(p.high);
    const offsets = p.window ? p.window.map(column) : null;
    const canvas = element("canvas", "profile", container);
    let bar = last;

    function histogram(g, x0, width) {
      const values = buckets.map((b) => b[bar]);
      const marked = marks.map((m) => (m ? m[bar] : 0));
      const used = marked.some((m) => m) ? marked : values;
      const n = used.reduce((found, v, j) => (v ? j + 1 : found), 0);
      const lo = low[bar];
      const step = (high[bar] - lo) / (n - 1) || 1;
      g.font = "11px system-ui, sans-serif";
      g.fillStyle = "#616161";
      if (n < 2 || !Number.isFinite(lo) || !Number.isFinite(high[bar])) {
        g.fillText("no profile yet", x0 + 4, 14);
        return;
      }
      g.fillText(`profile at ${barLabel(bar, true)}`, x0 + 4, 14);
      const fullest = Math.max(...values.slice(0, n).filter(Number.isFinite), 1e-12);
      for (let j = 0; j < n; j += 1) {
        const y1 = series.priceToCoordinate(lo + (j - 1) * step);
        const y2 = series.priceToCoordinate(lo + j * step);
        if (y1 === null || y2 === null || !Number.isFinite(values[j])) continue;
        const w = (values[j] / fullest) * (width - 4);
        g.fillStyle = "rgba(144, 164, 174, 0.75)";
        g.fillRect(x0 + width - w, Math.min(y1, y2), w, Math.max(Math.abs(y1 - y2), 1));
        if (marked[j] === 2 || marked[j] === 1) {
          const y = series.priceToCoordinate(lo + (j - 0.5) * step);
          g.strokeStyle = marked[j] === 2 ? "#ff8f00" : "#5d4037";
          g.setLineDash(marked[j] === 2 ? [] : [4, 3]);
          g.lineWidth = marked[j] === 2 ? 1.5 : 1;
          g.beginPath();
          g.moveTo(x0, y);
          g.lineTo(x0 + width, y);
          g.stroke();
        }
      }
    }

    function shadeWindow(g, height) {
      const [a, b] = offsets.map((o) => o[bar]);
      if (!Number.isFinite(a) || !Number.isFinite(b)) return;
      const time = entry.chart.timeScale();
      const x1 = time.logicalToCoordinate(bar - Math.max(a, b) - 0.5);
      const x2 = time.logicalToCoordinate(bar - Math.min(a, b) + 0.5);
      if (x1 === null || x2 === null) return;
      g.fillStyle = "rgba(255, 245, 157, 0.35)";
      g.fillRect(x1, 0, x2 - x1, height);
    }

    const draw = () => {
      const plot = container.clientWidth - entry.chart.priceScale("right").width();
      const height = entry.chart.panes()[0].getHeight();
      const ratio = window.devicePixelRatio || 1;
      Object.assign(canvas.style, { left: "0px", width: `${plot}px`, height: `${height}px` });
      canvas.width = plot * ratio;
      canvas.height = height * ratio;
      const g = canvas.getContext("2d");
      g.scale(ratio, ratio);
      if (offsets) shadeWindow(g, height);
      const width = Math.round(plot * 0.18);
      histogram(g, plot - width, width);
    };
    let queued = false;
    const redraw = () => {
      if (!queued) {
        queued = true;
        requestAnimationFrame(() => { queued = false; draw(); });
      }
    };
    entry.onBar.push((i) => { bar = i; redraw(); });
    entry.chart.timeScale().subscribeVisibleLogicalRangeChange(redraw);
    new ResizeObserver(redraw).observe(container);
    return { [p.buckets.replace("{j}", 0)]: "#90a4ae" };
  }

  function markers(series, k) {
    LC.createSeriesMarkers(series, k.marks.map(([i, price, label, marker, color]) => (
      { time: i, position: "atPriceMiddle", price, shape: SHAPES[marker], color, size: 1.2 })));
    const kinds = new Map(k.marks.map(([, , label, marker, color]) => [label, [marker, color]]));
    return [...kinds].map(([label, [marker, color]]) => ({ label, symbol: SYMBOLS[marker], color }));
  }

  function keyPane(k, parent) {
    const s = k.style;
    const section = element("section", "pane", parent);
    section.dataset.key = k.key;
    const h = element("h2", "", section, `${k.key}: ${k.title} `);
    if (k.changed.length) element("span", "changed", h, `(${k.changed.join(", ")})`);
    if (k.note) element("div", "note", section, k.note);
    const legendBox = element("div", "legend", section);
    const overPrice = s.levels.length > 0 || s.profile !== null || s.trades;
    const heights = [...(overPrice ? [320] : []), ...(s.panel.length ? [150] : []), ...s.flags.map(() => 44)];
    const container = element("div", "chart", section);
    const entry = newChart(container, heights.reduce((a, b) => a + b, 0));
    const column = (name) => { const j = k.names.indexOf(name); return j < 0 ? null : k.columns[j]; };
    let drawn = {};
    let kinds = [];
    if (overPrice) {
      const price = candles(entry);
      drawn = levels(entry, k, column);
      if (s.trades) kinds = markers(price, k);
      if (s.profile) Object.assign(drawn, profile(entry, k, column, price, container));
    }
    const panelPane = overPrice ? 1 : 0;
    if (s.panel.length) Object.assign(drawn, panel(entry, k, column, panelPane));
    Object.assign(drawn, flags(entry, k, column, panelPane + (s.panel.length ? 1 : 0)));
    const panes = entry.chart.panes();
    heights.forEach((height, i) => panes[i] && panes[i].setHeight(height));
    for (const kind of kinds) {
      const item = element("span", "", legendBox);
      element("span", "", item, kind.symbol).style.color = kind.color;
      element("span", "", item, ` ${kind.label}`);
    }
    entry.onBar.push(legend(legendBox, k, drawn));
    section.dataset.bars = String(entry.drawn.size);
    follow(entry);
  }

  const top = document.getElementById("bars");
  const priceEntry = newChart(top.querySelector(".chart"), 380);
  candles(priceEntry);
  const fields = ["open", "high", "low", "close", "volume1", "volume2"];
  priceEntry.onBar.push(legend(top.querySelector(".legend"),
    { names: fields, meanings: [], style: { states: [] }, columns: fields.map((n) => bars[n]) }, {}));
  follow(priceEntry);
  const panes = document.getElementById("panes");
  keys.forEach((k) => keyPane(k, panes));
  // The newest bars first, as the PNG charts show them; zoom out for all.
  priceEntry.chart.timeScale().setVisibleLogicalRange({ from: count - FIRST_VIEW, to: last + 2 });
  showBar(null, null);
  document.body.dataset.ready = "true";
})();
