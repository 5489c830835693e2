"use strict";
// Live parameters: each pane's parameters as inputs. A change recomputes the key
// in the page, with the web build the page carries (the module in #qvr-web), over
// every bar as run feeds them, and draws its pane again. VEGA's trade marks and
// the profiles' shapes are made here as styles.py and shapes.py make them (a
// browser test holds the two to each other).
(function () {
  const report = window.qvrReport;
  const raw = JSON.parse(document.getElementById("qvr-data").textContent);
  const live = raw.live;
  const bars = report.bars;
  const count = bars.date.length;
  const STOPPED = "#212121";

  // Per key: its parameters' values now (null where one without default is unset),
  // those given (as run is given them: the page's and the ones set here), its
  // columns and shapes as drawn and the last recompute's duration.
  const state = new Map(Object.values(report.keys).map((k) => [k.key,
    { values: new Map(k.params.map((p) => [p.name, p.value])),
      given: new Set(k.params.filter((p) => p.given).map((p) => p.name)), columns: k.columns,
      shapes: { marks: k.marks, boxes: k.boxes, profile: k.profile }, ms: null, queue: Promise.resolve() }]));

  // The module: imported from its text once, at the first recompute.
  let loaded = null;
  function module() {
    if (!loaded) {
      const url = URL.createObjectURL(new Blob([document.getElementById("qvr-web").textContent],
        { type: "text/javascript" }));
      loaded = import(url).then(async (m) => { await m.loadLibrary(live.build); return m; });
    }
    return loaded;
  }

  // What an instance stores for a host value, by the parameter's rule (catalog.cpp's paramStored).
  const truncated = (v) => (v > -2147483649 && v < 2147483648 ? Math.trunc(v) : -2147483648);
  function storedValue(p, v) {
    if (p.rule === "clamp_double") return Math.min(Math.max(v, p.low), p.high);
    if (p.rule === "unclamped") return v;
    const t = truncated(v);
    if (p.rule === "clamp_int") return Math.min(Math.max(t, p.low), p.high);
    if (p.rule === "zero_or_one") return t === 0 || t === 1 ? t : 0;
    return t;
  }

  // Which rows run leaves NaN with warmup "nan": the replay tool's WarmupMask, its
  // events seen as new dates or as changed bits of the outputs that wait for them.
  function warmupMask(k, ind, { values, given }) {
    const stored = (index) => {
      const p = k.params.find((q) => q.index === index);
      if (!p) return 0;
      return given.has(p.name) ? storedValue(p, values.get(p.name)) : p.default ?? 0;
    };
    const countOf = (c) => {
      let n = 0;
      let first = true;
      for (const index of c.params) {
        if (index < 0) continue;
        let v = Math.trunc(stored(index));
        if (c.high > 0) v = v < c.low ? c.low : v > c.high ? c.high : v;
        n = !c.largest ? n + v : first || v > n ? v : n;
        first = false;
      }
      return n + c.offset;
    };
    const bits = new Float64Array(1);
    const words = new Uint32Array(bits.buffer);
    const bitsOf = (v) => { bits[0] = v; return `${words[0]}:${words[1]}`; };
    const mode = k.params.find((p) => p.name === "wall_mode");
    const byDate = !mode || stored(mode.index) === 0;
    const fromOutputs = (e) => ["swing", "window_swings", "download"].includes(e) || (e === "range_end" && !byDate);
    const events = new Map();
    for (const w of k.warmups) {
      if (w.event === "none") continue;
      if (!events.has(w.event)) events.set(w.event, { outputs: [], before: [], bars: [], from: countOf(w.from) });
      const e = events.get(w.event);
      for (let i = w.first; i <= w.last; i += 1) { e.outputs.push(i); e.before.push(bitsOf(ind.value(i))); }
    }
    const rules = k.outputs.map((index) => k.warmups.find((w) => w.first <= index && index <= w.last));
    let lastDate = 0;
    // After each bar: whether each shown output is defined.
    return (bar, date) => {
      const newDate = date !== lastDate;
      lastDate = date;
      for (const [name, e] of events) {
        let happened = newDate;
        if (fromOutputs(name)) {
          happened = false;
          e.outputs.forEach((index, i) => {
            const now = bitsOf(ind.value(index));
            happened = happened || now !== e.before[i];
            e.before[i] = now;
          });
        }
        if (happened && bar >= e.from) e.bars.push(bar);
      }
      return rules.map((w) => {
        if (!w) return true;
        if (w.event === "none") return bar >= countOf(w.bars);
        const e = events.get(w.event);
        const needed = countOf(w.events);
        return needed >= 1 && e.bars.length >= needed && bar - e.bars[needed - 1] + 1 >= countOf(w.bars);
      });
    };
  }

  function run(m, k, s) {
    const { values, given } = s;
    const params = Object.fromEntries(k.params.filter((p) => given.has(p.name)).map((p) => [p.index,
      values.get(p.name)]));
    const ind = new m.Indicator(k.key, live.symbol, { build: live.build, params });
    const masked = live.warmup === "nan" ? warmupMask(k, ind, s) : null;
    const columns = k.outputs.map(() => new Array(count));
    const b = bars;
    const numbers = live.barNumbers;
    for (let i = 0; i < count; i += 1) {
      const bar = numbers ? numbers[i] : i + 1;
      ind.setBar(bar, b.date[i], b.time[i], b.open[i], b.high[i], b.low[i], b.close[i], b.volume1[i], b.volume2[i]);
      const defined = masked ? masked(bar, b.date[i]) : null;
      for (let j = 0; j < columns.length; j += 1) {
        columns[j][i] = defined && !defined[j] ? NaN : ind.value(k.outputs[j]);
      }
    }
    return columns;
  }

  // VEGA's trade marks as styles.trade_marks makes them: [bar, price, label, marker, colour].
  function tradeMarks(column) {
    const entry = column("entry_signal");
    const state = column("state_code");
    const changed = (v, i) => i === 0 || !(v[i] - v[i - 1] === 0);
    const kinds = [
      ["long entry", "^", raw.colors.up, (i) => entry[i] === 1, column("long_entry_price")],
      ["short entry", "v", raw.colors.down, (i) => entry[i] === 2, column("short_entry_price")],
      ["long exit at target", "X", raw.colors.up, (i) => state[i] === 1 && changed(column("long_exit_price"), i),
        column("long_exit_price")],
      ["short exit at target", "X", raw.colors.down, (i) => state[i] === 1 && changed(column("short_exit_price"), i),
        column("short_exit_price")],
      ["stopped", "s", STOPPED, (i) => state[i] === 6, bars.close],
    ];
    const marks = [];
    for (const [label, marker, color, where, price] of kinds) {
      for (let i = 0; i < count; i += 1) {
        if (where(i) && Number.isFinite(price[i])) marks.push([i, price[i], label, marker, color]);
      }
    }
    return marks.sort((a, b) => a[0] - b[0]);
  }

  // A profile's shape per bar as shapes.profile_shape makes it.
  function profileShape(k, column, values) {
    const p = k.style.profile;
    const block = (pattern) => {
      const list = [];
      while (column(pattern.replace("{j}", list.length))) list.push(column(pattern.replace("{j}", list.length)));
      return list;
    };
    const buckets = block(p.buckets);
    let marks = block(p.marks);
    if (marks.length !== buckets.length) marks = buckets.map(() => new Array(count).fill(0));
    const low = column(p.low);
    const high = column(p.high);
    const set = (v) => v !== 0 && !Number.isNaN(v);
    // numpy's nan_to_num with nan=0: warm-up rows have no window.
    const finite = (v) => (Number.isNaN(v) ? 0 : Number.isFinite(v) ? v : Math.sign(v) * Number.MAX_VALUE);
    const fixedBack = p.window_params ? p.window_params.map((name) => values.get(name)) : [0, 0];
    const shape = { count: [], peaks: [], bounds: [], back: [] };
    for (let i = 0; i < count; i += 1) {
      const marked = marks.map((m) => set(m[i]));
      const used = marked.some(Boolean) ? marked : buckets.map((b) => set(b[i]));
      const n = used.lastIndexOf(true) + 1;
      const width = (high[i] - low[i]) / (n - 1);
      const ok = n >= 2 && Number.isFinite(low[i]) && Number.isFinite(width);
      const centre = (j) => low[i] + (j - 0.5) * width;
      const centres = (code) => (ok ? marks.slice(0, n).flatMap((m, j) => (m[i] === code ? [centre(j)] : [])) : []);
      shape.count.push(n);
      shape.peaks.push(centres(2));
      shape.bounds.push(centres(1));
      shape.back.push(p.window ? p.window.map((name) => finite(column(name)[i])) : fixedBack);
    }
    return shape;
  }

  function shapesOf(k, columns, values) {
    const column = (name) => { const j = k.names.indexOf(name); return j < 0 ? null : columns[j]; };
    const drawsSomething = columns.some((c) => c.some(Number.isFinite));
    return {
      marks: k.style.trades ? tradeMarks(column) : [],
      boxes: [],  // the web builds download no boxes
      profile: k.style.profile ? profileShape(k, column, values) : null,
      notes: drawsSomething ? [] : [`nothing drawn: no output has a value in these ${count} bars`],
    };
  }

  const unsetOf = (k, values) => k.params.filter((p) => p.default === null && values.get(p.name) === null);
  const numberText = (v) => String(v);

  // Recomputes and draws key's pane with its values now; resolves once the pane is drawn.
  async function recompute(key) {
    const k = report.keys[key];
    const s = state.get(key);
    const unset = unsetOf(k, s.values);
    const changed = k.params.filter((p) => s.values.get(p.name) !== null && s.values.get(p.name) !== p.default)
      .map((p) => `${p.name}=${numberText(s.values.get(p.name))}`);
    const heading = document.querySelector(`section[data-key='${key}'] h2 .changed`)
      || document.querySelector(`section[data-key='${key}'] h2`).appendChild(document.createElement("span"));
    heading.className = "changed";
    heading.textContent = changed.length ? `(${changed.join(", ")})` : "";
    if (unset.length) {
      s.columns = [];
      s.shapes = { marks: [], boxes: [], profile: null };
      report.drawKey(key, [], { notes: [`nothing drawn: ${key} has no defaults for ${unset.map((p) => p.name)
        .join(", ")}; set them above`] });
    } else {
      try {
        const m = await module();
        const start = performance.now();
        s.columns = run(m, k, s);
        s.ms = performance.now() - start;
      } catch (e) {
        s.columns = [];
        s.shapes = { marks: [], boxes: [], profile: null };
        report.drawKey(key, [], { notes: [`nothing drawn: the page could not recompute ${key} (${e.message})`] });
        throw e;
      }
      const { notes, ...shapes } = shapesOf(k, s.columns, s.values);
      s.shapes = shapes;
      report.drawKey(key, s.columns, { ...shapes, notes });
    }
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  function inputOf(key, name) {
    return document.querySelector(`section[data-key='${key}'] .params input[name='${name}']`);
  }

  // Sets parameter ``name`` of ``key`` (null: unset) as its input does, and recomputes.
  function setParam(key, name, value) {
    const k = report.keys[key];
    const s = state.get(key);
    if (!k || !k.params.some((p) => p.name === name))
      return Promise.reject(new Error(`no parameter ${name} of key ${key} in this page`));
    if (!live.build || k.liveNote) return Promise.reject(new Error(live.why || k.liveNote));
    const number = value === null || value === "" ? null : Number(value);
    if (number !== null && !Number.isFinite(number))
      return Promise.reject(new Error(`parameter ${name} takes a number, not ${value}`));
    const p = k.params.find((q) => q.name === name);
    s.values.set(name, number === null ? p.default : number);
    if (number === null) s.given.delete(name);
    else s.given.add(name);
    inputOf(key, name).value = number === null ? "" : numberText(number);  // empty: left alone, at its default
    // One recompute of a key at a time, in the order asked; a failed one does not stop the next.
    const done = s.queue.catch(() => {}).then(() => recompute(key));
    s.queue = done;
    return done;
  }

  function inputs(k) {
    const section = document.querySelector(`section[data-key='${k.key}']`);
    const box = document.createElement("div");
    box.className = "params";
    section.insertBefore(box, section.querySelector(".notes"));
    const off = !live.build || k.liveNote;
    for (const p of k.params) {
      const label = document.createElement("label");
      const range = p.low === null && p.high === null ? "" : ` ${p.low ?? ""}..${p.high ?? ""}`;
      label.title = `${p.note} (${p.rule}${range}; default ${p.default ?? "none"})`;
      label.append(`${p.name} `);
      const input = document.createElement("input");
      Object.assign(input, { type: "number", name: p.name, step: "any", disabled: Boolean(off),
        value: p.given ? numberText(p.value) : "", placeholder: p.default === null ? "" : numberText(p.default) });
      if (p.low !== null) input.min = p.low;
      if (p.high !== null) input.max = p.high;
      input.addEventListener("change", () => setParam(k.key, p.name, input.value).catch((e) => console.warn(e)));
      label.append(input);
      box.append(label);
    }
    if (!live.build) {  // (a key's own reason is among its notes)
      const note = document.createElement("div");
      note.className = "note";
      note.textContent = `parameters fixed: ${live.why}`;
      box.append(note);
    }
  }

  Object.values(report.keys).forEach(inputs);
  Object.assign(report, {
    params: (key) => report.keys[key].params.map((p) => ({ ...p, value: state.get(key).values.get(p.name),
      given: state.get(key).given.has(p.name) })),
    setParam,
    // The drawn values of an output by its catalog name, one per bar, null where none is drawn.
    values: (key, output) => {
      const k = report.keys[key];
      const j = k.names.indexOf(output);
      if (j < 0) throw new Error(`key ${key} draws no output ${output}`);
      const column = state.get(key).columns[j];
      return column ? column.map((v) => (Number.isFinite(v) ? v : null)) : new Array(count).fill(null);
    },
    // The marks, boxes and profile shape drawn with the outputs, and how long the last recompute took.
    shapes: (key) => state.get(key).shapes,
    recomputeMs: (key) => state.get(key).ms,
  });
  document.body.dataset.live = live.build ? "on" : "off";
})();
