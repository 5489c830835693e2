// The web library's contract through its JavaScript face: the seven functions
// under their C names, ids from 35, the answers for an unknown id, the Indicator
// class, and no exception out of a call when memory runs out.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { webTree, web } from "./web_trees.mjs";

const bar = [20240102, 930, 10, 11, 9, 10.5, 100, 80];

test("the seven functions of a build, ids from 35 across keys", async () => {
  const lib = await web.loadLibrary("standard");
  assert.equal(await web.loadLibrary(), lib, "the standard build is the default and is loaded once");
  assert.equal(lib.QVR_IndicatorTest(), 1.2345);
  assert.equal(lib.QVR_IndicatorInit("t", "STATICPCL", "AAPL"), 35);
  assert.equal(lib.QVR_IndicatorInit("t", "staticpcl", "AAPL"), -1);
  assert.equal(lib.QVR_IndicatorInit("t", "STATICPCL ", null), -1);
  assert.equal(lib.QVR_IndicatorInit(null, null, null), -1);
  assert.equal(lib.QVR_IndicatorInit(null, "RATIO", null), 36, "a refused key takes no id");
  assert.equal(typeof lib.QVR_IndicatorError(35), "string");
  assert.equal(lib.QVR_IndicatorSetBar(35, 1, ...bar), 0);
  assert.equal(lib.QVR_IndicatorSetBarNoCalc(35, 2, ...bar), 0);
  assert.equal(lib.QVR_IndicatorSetParameter(35, 999, 1), 1);
  for (const unknown of [0, 34, 37, -1]) {
    assert.equal(lib.QVR_IndicatorSetBar(unknown, 1, ...bar), -1);
    assert.equal(lib.QVR_IndicatorSetBarNoCalc(unknown, 1, ...bar), 0);
    assert.equal(lib.QVR_IndicatorSetParameter(unknown, 0, 1), 0);
    assert.equal(lib.QVR_IndicatorValue(unknown, 0), 0);
    assert.equal(lib.QVR_IndicatorError(unknown), null);
  }
  const early = await web.loadLibrary("early");
  assert.equal(early.QVR_IndicatorInit("t", "VEGA", null), 35, "each build is a library of its own");
});

test("the download builds are not made for the web", async () => {
  assert.deepEqual([...web.builds], ["standard", "early"]);
  await assert.rejects(web.loadLibrary("full"), /no web build 'full'/);
});

test("Indicator: creation, parameters, values, refusal", async () => {
  await web.loadLibrary("early");
  const plain = new web.Indicator("RATIO", "ES", { build: "early" });
  const set = new web.Indicator("RATIO", "ES", { build: "early", params: { 0: 3 } });
  const lib = await web.loadLibrary("early");
  const byHand = lib.QVR_IndicatorInit("t", "RATIO", "ES");
  lib.QVR_IndicatorSetParameter(byHand, 0, 3);
  for (let i = 1; i <= 20; ++i) {
    const b = [20240102, 930 + i, 10 + (i % 7), 12 + (i % 5), 9 - (i % 3), 10 + (i % 4), 100 * i, 50 + i];
    plain.setBar(i, ...b);
    set.setBar(i, ...b);
    lib.QVR_IndicatorSetBar(byHand, i, ...b);
  }
  const outputs = [0, 1, 2, 3].map((i) => lib.QVR_IndicatorValue(byHand, i));
  assert.deepEqual(set.values(0, 3), outputs, "params are set as by hand");
  assert.notDeepEqual(plain.values(0, 3), outputs, "the parameter changes the outputs");
  assert.deepEqual(set.values(3, 2), []);
  assert.equal(set.value(2), outputs[2]);
  assert.equal(typeof set.error(), "string");
  assert.throws(() => new web.Indicator("NOPE", null, { build: "early" }), /cannot create an instance of key 'NOPE'/);
  assert.throws(() => new web.Indicator("RATIO", null, { params: { x: 1 }, build: "early" }), TypeError);
  assert.throws(() => set.values(0, Infinity), TypeError);
});

test("a build not loaded yet is named", async () => {
  const fresh = await import(`${pathToFileURL(join(webTree, "qvrindicators.mjs")).href}?fresh`);
  assert.throws(() => new fresh.Indicator("RATIO"), /await loadLibrary\("standard"\) first/);
});

test("out of memory: creation answers -1 and the instances made keep working", async () => {
  const limited = await import(pathToFileURL(join(webTree, "limited-memory", "qvrindicators.mjs")).href);
  const lib = await limited.loadLibrary("standard");
  const first = lib.QVR_IndicatorInit("t", "SWINGMAP", null);
  let made = 1;
  while (lib.QVR_IndicatorInit("t", "SWINGMAP", null) >= 0) assert.ok(++made < 10000, "16 MiB never ran out");
  assert.ok(made > 10, `only ${made} instances fitted`);
  assert.equal(lib.QVR_IndicatorInit("t", "SWINGMAP", null), -1);
  assert.equal(lib.QVR_IndicatorSetBar(first, 1, ...bar), 0);
  assert.equal(lib.QVR_IndicatorSetBar(first + made, 1, ...bar), -1, "the failed creations took no id");
});
