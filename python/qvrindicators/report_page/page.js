// Draws the page's data (the JSON above) with lightweight-charts: the bars, then
// one pane per key, all on one time axis of bar numbers; the cursor's bar (else the
// newest bar in view) sets every legend and every profile. drawKey(key, columns)
// draws a key's pane from its outputs, and may be called again with new ones
// (live.js does, as parameters change).
(function () {
  const LC = LightweightCharts;
  const raw = JSON.parse(document.getElementById("qvr-data").textContent);
  const toNumber = (v) => (typeof v === "string" ? Number(v) : v);
  const bars = Object.fromEntries(Object.entries(raw.bars).map(([name, column]) => [name, column.map(toNumber)]));
  const keys = raw.keys.map((k) => ({ ...k, columns: k.columns.map((column) => column.map(toNumber)) }));
  const decimals = raw.priceDecimals;
  const format = (v, kind) => QvrFormat.format(v, kind, decimals);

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

  // The view every chart shows: the newest bars at first, then as the reader pans and zooms.
  let view = { from: Math.max(count - FIRST_VIEW, 0) - 0.5, to: last + 2 };
  let cursor = null; // the bar under the cursor, or null
  // Without a cursor, the bar the last-price tag reads: the newest bar in view.
  const newestInView = () => Math.min(Math.max(Math.ceil(view.to), 0), last);
  const shownBar = () => (cursor !== null ? cursor : newestInView());

  // Charts of the page: the time scale of each follows the others, and the cursor
  // of one is shown in all.
  const charts = [];
  function newChart(container, height) {
    container.style.height = `${height}px`;
    const chart = LC.createChart(container, {
      autoSize: true,
      layout: { background: { color: "#ffffff" }, textColor: "#424242", fontSize: 11,
        attributionLogo: false, panes: { separatorColor: "#e0e0e0" } },
      grid: { vertLines: { visible: false }, horzLines: { color: "#f3f3f3" } },
      rightPriceScale: { minimumWidth: 72, entireTextOnly: true },
      // The dates under the chart are dateAxis's; the chart's own would be cut at the left edge.
      timeScale: { minBarSpacing: 0.01, rightOffset: 2, tickMarkFormatter: () => "" },
      localization: { timeFormatter: (t) => barLabel(t, true) },
      crosshair: { mode: LC.CrosshairMode.Normal },
    });
    // Every chart spans every bar, its newest holding a value: time scales with the
    // same bars and the same newest bar read one logical range alike, also where
    // a pane has no value (its newest bar would otherwise be bar 0).
    const anchor = chart.addSeries(LC.LineSeries, { visible: false, priceScaleId: "anchor", priceLineVisible: false,
      lastValueVisible: false, crosshairMarkerVisible: false, autoscaleInfoProvider: () => null });
    anchor.setData(bars.date.map((_, i) => (i === last ? { time: i, value: 0 } : { time: i })));
    dateAxis(chart, anchor);
    const entry = { chart, anchor, anchorValues: null, onBar: [], drawn: new Set(), cleanups: [] };
    charts.push(entry);
    follow(entry);
    return entry;
  }

  // Bar dates under a chart every few bars (a step that leaves room for a label),
  // at multiples of the step so that they move with the bars; a label that would
  // stick out of either edge is left out.
  const DATE_STEPS = [1, 2, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60, 100, 120, 200, 240, 500, 1000, 2000, 5000, 10000,
    20000, 50000, 100000, 200000, 500000, 1000000];
  const LABEL_ROOM = 40; // pixels beyond a label's own width
  function dateAxis(chart, series) {
    const time = chart.timeScale();
    let views = [];
    const label = (x, text) => ({ coordinate: () => x, text: () => text, textColor: () => "#424242",
      backColor: () => "rgba(255, 255, 255, 0)", visible: () => true, tickVisible: () => true });
    series.attachPrimitive({
      updateAllViews() {
        views = [];
        const range = time.getVisibleLogicalRange();
        const width = time.width();
        const a = time.logicalToCoordinate(0);
        const b = time.logicalToCoordinate(1);
        if (!range || a === null || b === null || !width) return;
        const labelWidth = barLabel(last, false).length * 6.5;
        const step = DATE_STEPS.find((s) => s * (b - a) >= labelWidth + LABEL_ROOM)
          || DATE_STEPS[DATE_STEPS.length - 1];
        for (let i = Math.ceil(Math.max(range.from, 0) / step) * step; i <= Math.min(range.to, last); i += step) {
          const x = time.logicalToCoordinate(i);
          const inside = x !== null && x >= labelWidth / 2 && x <= width - labelWidth / 2;
          if (inside) views.push(label(x, barLabel(i, false)));
        }
      },
      timeAxisViews: () => views,
    });
  }

  function removeChart(entry) {
    charts.splice(charts.indexOf(entry), 1);
    entry.cleanups.forEach((f) => f());
    entry.chart.remove();
  }

  // Gives a series its points; the bars that hold a value count as drawn.
  function fill(entry, series, data) {
    series.setData(data);
    data.forEach((point) => ("value" in point || "open" in point) && entry.drawn.add(point.time));
  }

  // Every legend and profile at the bar shown, and the cursor in every chart but ``source``'s, where it is.
  let syncing = false;
  function showBar(source) {
    const i = shownBar();
    for (const c of charts) {
      if (cursor === null) c.chart.clearCrosshairPosition();
      else if (c.anchorValues && c.chart !== source) {
        // A series can place the cursor only at a bar where it has a value.
        const v = c.anchorValues[i];
        if (Number.isFinite(v)) c.chart.setCrosshairPosition(v, i, c.anchorSeries);
        else c.chart.clearCrosshairPosition();
      }
      c.onBar.forEach((f) => f(i));
    }
  }
  function follow(entry) {
    entry.chart.timeScale().setVisibleLogicalRange(view);
    entry.chart.timeScale().subscribeVisibleLogicalRangeChange((range) => {
      if (syncing || !range) return;
      view = range;
      syncing = true;
      charts.forEach((c) => c !== entry && c.chart.timeScale().setVisibleLogicalRange(range));
      syncing = false;
      if (cursor === null) showBar();
    });
    entry.chart.subscribeCrosshairMove((param) => {
      if (syncing) return;
      cursor = param.logical === undefined ? null : Math.min(Math.max(Math.round(param.logical), 0), last);
      syncing = true;
      showBar(entry.chart);
      syncing = false;
    });
  }

  // A series' numbers on its axis as in the legends; price axes leave out the tick
  // label that the last-price tag would cover.
  function priceFormat(kind, series) {
    const one = (v) => format(v, kind);
    return { type: "custom", minMove: QvrFormat.minMove(kind, decimals), formatter: one,
      tickmarksFormatter: (prices) => {
        const tag = series && series() ? tagCoordinate(series()) : null;
        return prices.map((p) => {
          const y = tag === null ? null : series().priceToCoordinate(p);
          return y !== null && Math.abs(y - tag) < 11 ? "" : one(p);
        });
      } };
  }
  function tagCoordinate(series) {
    for (let j = newestInView(); j >= 0; j -= 1) {
      if (Number.isFinite(bars.close[j])) return series.priceToCoordinate(bars.close[j]);
    }
    return null;
  }

  function candles(entry) {
    let series = null;
    series = entry.chart.addSeries(LC.CandlestickSeries, {
      upColor: raw.colors.up, downColor: raw.colors.down, wickUpColor: raw.colors.up,
      wickDownColor: raw.colors.down, borderVisible: false, priceLineVisible: false,
      priceFormat: priceFormat("price", () => series),
    }, 0);
    fill(entry, series, bars.open.map((o, i) => {
      const bar = { time: i, open: o, high: bars.high[i], low: bars.low[i], close: bars.close[i] };
      return [o, bar.high, bar.low, bar.close].every(Number.isFinite) ? bar : { time: i };
    }));
    entry.anchorSeries = series;
    entry.anchorValues = bars.close;
    return series;
  }

  function line(entry, style, kind, pane, options) {
    return entry.chart.addSeries(LC.LineSeries, {
      color: style.color, lineWidth: Math.max(1, Math.round(style.width)), lineStyle: LINE_STYLES[style.style],
      priceLineVisible: false, lastValueVisible: false, crosshairMarkerVisible: false,
      priceFormat: priceFormat(kind), ...options,
    }, pane);
  }

  // The legend: an item per output (or per box, or the profile's summary), its
  // value at the bar shown written for a person and the exact value in its title.
  function legend(container, items) {
    const at = element("span", "at", container);
    const shown = items.map((item) => {
      const e = element("span", "item", container);
      if (item.color) element("span", "swatch", e).style.background = item.color;
      element("span", "name", e, `${item.name} `);
      const value = element("span", "value", e);
      if (item.kind) value.dataset.kind = item.kind;
      return { e, value, item };
    });
    return (i) => {
      at.textContent = barLabel(i, true);
      for (const { e, value, item } of shown) {
        const [text, exact] = item.at(i);
        value.textContent = text;
        e.title = `${item.meaning}\n${exact}`;
      }
    };
  }

  // An output's legend item; a level at 0 (none published yet) reads as none.
  function outputItem(k, j, color) {
    const values = k.columns[j];
    const states = k.names[j].startsWith("state_code") ? new Map(k.style.states) : new Map();
    const level = k.style.levels.some((l) => l.name === k.names[j]);
    return { name: k.names[j], meaning: k.meanings[j], kind: k.kinds[j], color,
      at: (i) => {
        const v = values[i];
        const text = level && v === 0 ? "\u2013" : format(v, k.kinds[j]);
        return [states.has(v) ? `${text} ${states.get(v)}` : text, `${k.names[j]} = ${String(v)}`];
      } };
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
      fill(entry, line(entry, l, "price", 0, { lineType: LC.LineType.WithSteps, autoscaleInfoProvider: () => null }),
        points(values, keep));
      drawn[l.name] = l.color;
    }
    return drawn;
  }

  function panel(entry, k, column, kind, pane) {
    const drawn = {};
    for (const l of k.style.panel) {
      const values = column(l.name);
      if (!values) continue;
      const series = line(entry, l, kind, pane, k.style.states.length ? { lineType: LC.LineType.WithSteps } : {});
      fill(entry, series, points(values, Number.isFinite));
      if (!entry.anchorValues && values.some(Number.isFinite)) {
        entry.anchorSeries = series;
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
        title: f.label || f.name, priceFormat: priceFormat("count") }, pane);
      fill(entry, series, values.map((v, i) => (Number.isFinite(v)
        ? { time: i, value: v, color: v > 0 ? f.color : "#424242" } : { time: i })));
      drawn[f.name] = f.color;
      pane += 1;
    }
    return drawn;
  }

  // The left edge of bar ``first`` and the right edge of bar ``lastRow`` in pixels
  // (the time scale places whole bars only), or nulls.
  function barEdges(time, first, lastRow) {
    const a = time.logicalToCoordinate(first);
    const b = time.logicalToCoordinate(lastRow);
    const next = time.logicalToCoordinate(first + 1);
    if (a === null || b === null || next === null) return [null, null];
    const half = (next - a) / 2;
    return [a - half, b + half];
  }

  // Drawn below the candles by the chart itself, on every redraw: the downloaded
  // boxes as bands from their lowest to their highest level over the bars they
  // stood, coloured by marker, their middle level dashed.
  const BOX_FILL_ALPHA = 0.16;
  function boxZones(entry, series, runs) {
    const time = entry.chart.timeScale();
    const renderer = { draw: () => {}, drawBackground: (target) => target.useMediaCoordinateSpace(({ context: g }) => {
      for (const [, , first, lastRow, levels, color] of runs) {
        const [x1, x2] = barEdges(time, first, lastRow);
        const y = levels.map((l) => series.priceToCoordinate(l));
        if (x1 === null || y.some((v) => v === null)) continue;
        const top = Math.min(...y);
        const height = Math.max(Math.max(...y) - top, 1);
        g.globalAlpha = BOX_FILL_ALPHA;
        g.fillStyle = color;
        g.fillRect(x1, top, x2 - x1, height);
        g.globalAlpha = 0.9;
        g.strokeStyle = color;
        g.lineWidth = 1;
        g.strokeRect(x1, top, x2 - x1, height);
        g.setLineDash([4, 3]);
        g.beginPath();
        g.moveTo(x1, y[1]);
        g.lineTo(x2, y[1]);
        g.stroke();
        g.setLineDash([]);
        g.globalAlpha = 1;
      }
    }) };
    const view = { zOrder: () => "bottom", renderer: () => renderer };
    series.attachPrimitive({ updateAllViews() {}, paneViews: () => [view] });
  }

  function boxItems(k) {
    const boxes = [...new Set(k.boxes.map(([n]) => n))];
    const markers = new Map(k.boxes.map(([, marker, , , , color]) => [marker, color]));
    const kinds = [...markers].sort((a, b) => a[0] - b[0]).map(([marker, color]) => ({ symbol: "\u25a0", color,
      label: `boxes of marker ${marker}` }));
    const items = boxes.map((n) => ({ name: `box${n}`, kind: "price",
      meaning: `box ${n}: its three levels as the box server sent them, and its marker`,
      at: (i) => {
        const run = k.boxes.find(([m, , first, lastRow]) => m === n && first <= i && i <= lastRow);
        if (!run) return ["\u2013", `box${n}: none at this bar`];
        const [, marker, , , levels] = run;
        const sorted = [...levels].sort((a, b) => a - b);
        return [`${format(sorted[0], "price")}\u2013${format(sorted[2], "price")}`,
          `box${n}_marker = ${marker}, ${levels.map((l, j) => `box${n}_level${j + 1} = ${String(l)}`).join(", ")}`];
      } }));
    return { items, kinds, colorOf: (n) => (k.boxes.find(([m]) => m === n) || [])[5] };
  }

  // A profile beside the price, for the bar shown: bucket j spans
  // low + (j - 1) * width upwards (see shapes.py); peaks and zone boundaries as
  // lines across it, and the bars it was built from shaded where it says.
  function profile(entry, k, column, series, container) {
    const p = k.style.profile;
    const shape = k.profile;
    const buckets = [];
    const marks = [];
    for (let j = 0; column(p.buckets.replace("{j}", j)); j += 1) {
      buckets.push(column(p.buckets.replace("{j}", j)));
      marks.push(column(p.marks.replace("{j}", j)) || null);
    }
    const low = column(p.low);
    const high = column(p.high);
    const canvas = element("canvas", "profile", container);
    let bar = last;

    function histogram(g, x0, width) {
      const n = shape.count[bar];
      const lo = low[bar];
      const step = (high[bar] - lo) / (n - 1);
      g.font = "11px system-ui, sans-serif";
      g.fillStyle = "#616161";
      if (n < 2 || !Number.isFinite(lo) || !Number.isFinite(step)) {
        g.fillText("no profile at this bar", x0 + 4, 14);
        return;
      }
      g.fillText(`profile at ${barLabel(bar, true)}`, x0 + 4, 14);
      const values = buckets.slice(0, n).map((b) => b[bar]);
      const fullest = Math.max(...values.filter(Number.isFinite), 1e-12);
      for (let j = 0; j < n; j += 1) {
        const y1 = series.priceToCoordinate(lo + (j - 1) * step);
        const y2 = series.priceToCoordinate(lo + j * step);
        if (y1 === null || y2 === null || !Number.isFinite(values[j])) continue;
        const w = (values[j] / fullest) * (width - 4);
        g.fillStyle = "rgba(144, 164, 174, 0.75)";
        g.fillRect(x0 + width - w, Math.min(y1, y2), w, Math.max(Math.abs(y1 - y2), 1));
      }
      for (const [prices, color, dash] of [[shape.bounds[bar], "#5d4037", [4, 3]], [shape.peaks[bar], "#ff8f00", []]]) {
        for (const price of prices) {
          const y = series.priceToCoordinate(price);
          if (y === null) continue;
          g.strokeStyle = color;
          g.setLineDash(dash);
          g.lineWidth = dash.length ? 1 : 1.5;
          g.beginPath();
          g.moveTo(x0, y);
          g.lineTo(x0 + width, y);
          g.stroke();
        }
      }
      g.setLineDash([]);
    }

    function shadeWindow(g, height) {
      const [a, b] = shape.back[bar];
      if (!Number.isFinite(a) || !Number.isFinite(b)) return;
      const [x1, x2] = barEdges(entry.chart.timeScale(), bar - Math.max(a, b), bar - Math.min(a, b));
      if (x1 === null) return;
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
      shadeWindow(g, height);
      const width = Math.round(plot * 0.18);
      histogram(g, plot - width, width);
    };
    let queued = false;
    let removed = false;
    const redraw = () => {
      if (!queued) {
        queued = true;
        requestAnimationFrame(() => { queued = false; if (!removed) draw(); });
      }
    };
    entry.onBar.push((i) => { bar = i; redraw(); });
    entry.chart.timeScale().subscribeVisibleLogicalRangeChange(redraw);
    const resized = new ResizeObserver(redraw);
    resized.observe(container);
    entry.cleanups.push(() => { removed = true; resized.disconnect(); });
  }

  // The profile's legend: its window, its peaks and its zones at the bar shown.
  function profileItems(k) {
    const shape = k.profile;
    const low = k.columns[k.names.indexOf(k.style.profile.low)];
    const high = k.columns[k.names.indexOf(k.style.profile.high)];
    const prices = (list) => list.map((v) => format(v, "price"));
    const exact = (list) => list.map(String).join(", ") || "none";
    const bars = ([a, b]) => (Number.isFinite(a) && Number.isFinite(b) ? Math.abs(a - b) + 1 : NaN);
    return [
      { name: "window", kind: "price", color: "rgba(255, 235, 59, 0.6)",
        meaning: "the window's lowest low and highest high",
        at: (i) => [`${format(low[i], "price")}\u2013${format(high[i], "price")}`,
          `window_low = ${String(low[i])}, window_high = ${String(high[i])}`] },
      { name: "over", kind: "count", meaning: "the bars the window spans, counted back from the bar shown",
        at: (i) => [`${format(bars(shape.back[i]), "count")} ${bars(shape.back[i]) === 1 ? "bar" : "bars"}`,
          `bars back ${shape.back[i].join(" to ")}`] },
      { name: "peaks", kind: "price", color: "#ff8f00", meaning: "centres of the profile's peak buckets",
        at: (i) => [prices(shape.peaks[i]).join(", ") || "none", exact(shape.peaks[i])] },
      { name: "zones", kind: "price", color: "#5d4037", meaning: "the zones between the profile's boundary buckets",
        at: (i) => {
          const b = shape.bounds[i];
          const zones = b.slice(1).map((v, j) => `${format(b[j], "price")}\u2013${format(v, "price")}`);
          return [zones.join(", ") || "none", `boundaries ${exact(b)}`];
        } },
    ];
  }

  function markers(series, k) {
    LC.createSeriesMarkers(series, k.marks.map(([i, price, label, marker, color]) => (
      { time: i, position: "atPriceMiddle", price, shape: SHAPES[marker], color, size: 1.2 })));
    const kinds = new Map(k.marks.map(([, , label, marker, color]) => [label, [marker, color]]));
    return [...kinds].map(([label, [marker, color]]) => ({ label, symbol: SYMBOLS[marker], color }));
  }

  // A key's pane: its header (title, changed parameters, the catalog's description
  // folded to one line), its notes, then its legend and chart, which drawKey fills.
  const panes = new Map();
  function keyPane(k, parent) {
    const section = element("section", "pane", parent);
    section.dataset.key = k.key;
    const h = element("h2", "", section, `${k.key}: ${k.title} `);
    if (k.changed.length) element("span", "changed", h, `(${k.changed.join(", ")})`);
    const about = element("details", "about", section);
    element("summary", "", about, k.description);
    const notes = element("div", "notes", section);
    const legendBox = element("div", "legend", section);
    const container = element("div", "chart", section);
    panes.set(k.key, { k, section, notes, legendBox, container, entry: null });
  }

  // A note, the command line in it (if any) set as code, to copy.
  function noteElement(text) {
    const e = document.createElement("div");
    e.className = "note";
    const at = text.indexOf("python3 -m qvrindicators");
    e.append(at < 0 ? text : text.slice(0, at));
    if (at >= 0) element("code", "", e, text.slice(at));
    return e;
  }

  // ``shapes`` (optional): the marks, boxes, profile and notes that go with new columns.
  function drawKey(key, columns, shapes = {}) {
    const pane = panes.get(key);
    const k = { ...pane.k, columns, ...shapes };
    const s = k.style;
    if (pane.entry) removeChart(pane.entry);
    pane.entry = null;
    pane.legendBox.replaceChildren();
    pane.container.replaceChildren();
    pane.notes.replaceChildren(...k.notes.map(noteElement));
    pane.section.dataset.bars = "0";
    if (!columns.length) {
      pane.container.style.height = "0px";
      return;
    }
    const column = (name) => { const j = k.names.indexOf(name); return j < 0 ? null : k.columns[j]; };
    const overPrice = s.levels.length > 0 || s.profile !== null || s.trades || s.boxes > 0;
    const plain = !overPrice && !s.panel.length && !s.flags.length; // a key without a style: every output a line
    const heights = [...(overPrice ? [320] : []), ...(s.panel.length || plain ? [150] : []), ...s.flags.map(() => 44)];
    const entry = newChart(pane.container, heights.reduce((a, b) => a + b, 0));
    pane.entry = entry;
    let drawn = {};
    let kinds = [];
    let boxes = { items: [], kinds: [] };
    if (overPrice) {
      const price = candles(entry);
      drawn = levels(entry, k, column);
      if (s.trades) kinds = markers(price, k);
      if (s.boxes) {
        boxes = boxItems(k);
        boxZones(entry, price, k.boxes);
        k.boxes.forEach(([, , first, lastRow]) => { for (let i = first; i <= lastRow; i += 1) entry.drawn.add(i); });
      }
      if (s.profile) profile(entry, k, column, price, pane.container);
    }
    const panelPane = overPrice ? 1 : 0;
    const panelKind = s.panel.length && column(s.panel[0].name) ? k.kinds[k.names.indexOf(s.panel[0].name)] : "value";
    if (s.panel.length) Object.assign(drawn, panel(entry, k, column, panelKind, panelPane));
    Object.assign(drawn, flags(entry, k, column, panelPane + (s.panel.length ? 1 : 0)));
    if (plain) {
      const palette = ["#1565c0", "#ef6c00", "#2e7d32", "#c62828", "#6a1b9a", "#00838f", "#5d4037", "#455a64"];
      const lines = k.names.slice(0, 8).map((name, j) => ({ name, color: palette[j], style: "-", width: 1.2 }));
      k.style = { ...s, panel: lines };
      Object.assign(drawn, panel(entry, k, column, k.kinds[0], 0));
    }
    const chartPanes = entry.chart.panes();
    heights.forEach((height, i) => chartPanes[i] && chartPanes[i].setHeight(height));
    // Profiles are summed up, boxes grouped; their outputs are in the hover titles.
    const summed = new Set();
    if (s.profile) {
      const p = s.profile;
      k.names.forEach((name) => {
        if (/^(bucket|mark)_\d+$/.test(name) || [p.low, p.high, ...(p.window || [])].includes(name)) summed.add(name);
      });
    }
    if (s.boxes) k.names.forEach((name) => /^box\d+_/.test(name) && summed.add(name));
    const items = k.names.map((name, j) => (summed.has(name) ? null : outputItem(k, j, drawn[name])))
      .filter(Boolean);
    entry.onBar.push(legend(pane.legendBox, [...(s.profile ? profileItems(k) : []), ...items,
      ...boxes.items.map((item) => ({ ...item, color: boxes.colorOf(Number(item.name.slice(3))) }))]));
    for (const kind of [...kinds, ...boxes.kinds]) {
      const item = element("span", "kind", pane.legendBox);
      element("span", "", item, kind.symbol).style.color = kind.color;
      element("span", "", item, ` ${kind.label}`);
    }
    pane.section.dataset.bars = String(entry.drawn.size);
    entry.chart.timeScale().setVisibleLogicalRange(view);
    showBar();
  }

  const top = document.getElementById("bars");
  const priceEntry = newChart(top.querySelector(".chart"), 380);
  candles(priceEntry);
  const fields = ["open", "high", "low", "close", "volume1", "volume2"];
  const fieldItems = fields.map((name) => {
    const kind = name.startsWith("volume") ? "volume" : "price";
    return { name, kind, meaning: `the bar's ${name}`,
      at: (i) => [format(bars[name][i], kind), `${name} = ${String(bars[name][i])}`] };
  });
  priceEntry.onBar.push(legend(top.querySelector(".legend"), fieldItems));
  const paneParent = document.getElementById("panes");
  keys.forEach((k) => keyPane(k, paneParent));
  keys.forEach((k) => drawKey(k.key, k.columns));
  showBar();

  // The numbers as drawn, and what the page shows, for whoever reads the page with a script.
  window.qvrReport = {
    bars, keys: Object.fromEntries(keys.map((k) => [k.key, k])), format, drawKey,
    views: () => charts.map((c) => ({ key: c.chart.chartElement().closest("section").dataset.key || null,
      ...c.chart.timeScale().getVisibleLogicalRange(),
      tag: c.anchorValues === bars.close ? c.anchorSeries.lastValueData(false).price : null })),
    shownBar,
  };
  document.body.dataset.ready = "true";
})();
