// Feeding bars to the web library as qvr-replay feeds them to the native one, and
// reading the outputs back. No imports: a test page carries this file inlined.

// The rows of a bars CSV with a header naming date, time, open, high, low, close,
// volume1, volume2 and optionally bar (numbered 1, 2, ... when it is absent).
export function parseBars(text) {
  const lines = text.replace(/^\uFEFF/, "").split(/\r?\n/).filter((l) => l.trim() !== "");
  const names = lines[0].split(",").map((n) => n.trim());
  const column = (name) => names.indexOf(name);
  const need = ["date", "time", "open", "high", "low", "close", "volume1", "volume2"];
  for (const n of need) if (column(n) < 0) throw new Error(`the bars have no column ${n}`);
  const barColumn = column("bar");
  return lines.slice(1).map((line, row) => {
    const f = line.split(",");
    const bar = { bar: barColumn < 0 ? row + 1 : Number(f[barColumn]) };
    for (const n of need) bar[n] = Number(f[column(n)]);
    return bar;
  });
}

// The call `call` of `calls` while bar b forms, as qvr-replay's --updates sends it.
export function formingBar(b, call, calls) {
  if (call >= calls) return b;
  const part = call / calls;
  const close = b.open + (b.close - b.open) * part;
  return { ...b, close, high: close > b.open ? close : b.open, low: close < b.open ? close : b.open,
    volume1: b.volume1 * part, volume2: b.volume2 * part };
}

// One instance of key fed every bar (each as `updates` calls, at least one), with
// params ([index, value] pairs) set first; the outputs `indexes` after each bar,
// row by row. Null when the library refuses the key.
export function replayKey(library, key, params, indexes, bars, updates) {
  const id = library.QVR_IndicatorInit("qvr-web-test", key, null);
  if (id < 0) return null;
  for (const [index, value] of params) library.QVR_IndicatorSetParameter(id, index, value);
  const calls = Math.max(updates, 1);
  const out = new Float64Array(bars.length * indexes.length);
  let at = 0;
  for (const bar of bars) {
    for (let call = 1; call <= calls; ++call) {
      const b = formingBar(bar, call, calls);
      library.QVR_IndicatorSetBar(id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
    }
    for (const index of indexes) out[at++] = library.QVR_IndicatorValue(id, index);
  }
  return out;
}

// The output indexes of a key of qvr-replay --list --json, in its CSV column order.
export function outputIndexes(keyInfo) {
  const indexes = [];
  for (const o of keyInfo.outputs) for (let i = o.first; i <= o.last; ++i) indexes.push(i);
  return indexes;
}

// A digest of doubles that any one differing word changes: the sum of their 32-bit
// words times 1, 3, 5, ... modulo 2^32, every NaN counted as the same NaN (its sign
// is the platform's).
export function digest(values) {
  const doubles = Float64Array.from(values, (v) => (Number.isNaN(v) ? NaN : v));
  const words = new Uint32Array(doubles.buffer);
  let sum = 0;
  for (let k = 0; k < words.length; ++k) sum = (sum + Math.imul(words[k], 2 * k + 1)) >>> 0;
  return sum.toString(16).padStart(8, "0");
}
