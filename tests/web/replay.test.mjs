// Every key of each web build over each sample, one call a bar and three, equals
// the native library through qvr-replay bit for bit; a NaN matches any NaN.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { test } from "node:test";

import { outputIndexes, parseBars, replayKey } from "./replay_bars.mjs";
import { catalog, keyParams, nativeReplay, samples, web } from "./web_trees.mjs";

const bitsView = new DataView(new ArrayBuffer(8));
function hex(v) {
  if (Number.isNaN(v)) return "nan";
  bitsView.setFloat64(0, v);
  return bitsView.getBigUint64(0).toString(16).padStart(16, "0");
}

// The first cell where the web outputs differ from the native rows, or null.
function firstDifference(webValues, native) {
  const width = native.columns.length;
  for (let row = 0; row < native.rows.length; ++row)
    for (let c = 0; c < width; ++c) {
      const want = hex(native.rows[row][c]), got = hex(webValues[row * width + c]);
      if (want !== got) return `row ${row + 1}, ${native.columns[c]}: native ${want}, web ${got}`;
    }
  return null;
}

for (const build of web.builds) {
  const keys = catalog(build);
  for (const sample of samples) {
    const bars = parseBars(readFileSync(sample, "utf8"));
    for (const updates of [0, 3]) {
      test(`${build} ${basename(sample)} --updates ${updates}`, async (t) => {
        const library = await web.loadLibrary(build);
        const native = nativeReplay(build, sample, updates);
        assert.deepEqual(Object.keys(native).sort(), keys.map((k) => k.key).sort(), "qvr-replay served every key");
        for (const info of keys) {
          await t.test(info.key, () => {
            const indexes = outputIndexes(info);
            assert.equal(native[info.key].columns.length, indexes.length, "qvr-replay's columns are the catalog's");
            assert.equal(native[info.key].rows.length, bars.length);
            const values = replayKey(library, info.key, keyParams(info.key), indexes, bars, updates);
            assert.notEqual(values, null, `the web library refuses ${info.key}`);
            assert.equal(firstDifference(values, native[info.key]), null);
          });
        }
      });
    }
  }
}
