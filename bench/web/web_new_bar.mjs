// FLOATPCL's and RATIO's new bar in the web build under Node against the native
// library, in one run: rounds alternate between the two sides, each the same bars
// (bench/web/native_new_bar.cpp writes them) after 1000 untimed ones, and each
// figure is the median of its rounds. Prints a section of docs/benchmarks.md.
// usage: node bench/web/web_new_bar.mjs NATIVE_BUILD_TREE WEB_BUILD_TREE
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

// "-": calls for id 0, which names no instance: what a call costs in itself.
const KEYS = ["FLOATPCL", "RATIO", "-"];
const BUILD = "standard";
const COUNT = 1_000_000;
const ROUNDS = 5;
const WARM_BARS = 1000;
const TARGET = 2;

const [nativeTree, webTree] = process.argv.slice(2).map((p) => resolve(p));
const program = join(nativeTree, "bench", "qvr_web_bench_native");
const nativeLibrary = join(nativeTree, BUILD, "libQVRIndicators.so");
const web = await import(pathToFileURL(join(webTree, "qvrindicators.mjs")).href);
const library = await web.loadLibrary(BUILD);

// The bars as columns, as a host that cares for speed holds them.
const rows = execFileSync(program, ["bars"], { encoding: "utf8", maxBuffer: 1 << 26 }).trim().split("\n").slice(1)
  .map((line) => line.split(",").map(Number));
const [opens, highs, lows, closes, volumes1, volumes2] = [0, 1, 2, 3, 4, 5].map((c) => Float64Array.from(rows, (r) => r[c]));

function webNewBar(key) {
  const id = key === "-" ? 0 : library.QVR_IndicatorInit("bench", key, "SYM");
  const setBar = library.QVR_IndicatorSetBar;
  const length = opens.length;
  const feed = (n) => {
    const j = n % length;
    return setBar(id, n, 20200101 + Math.floor(n / 390), n % 390, opens[j], highs[j], lows[j], closes[j], volumes1[j],
      volumes2[j]);
  };
  let n = 0;
  while (n < WARM_BARS) feed(++n);
  let sink = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < COUNT; ++i) sink += feed(++n);
  const ns = Number(process.hrtime.bigint() - start) / COUNT;
  return ns + sink * 0;
}

const nativeNewBar = (key) => Number(execFileSync(program, [nativeLibrary, key, String(COUNT)], { encoding: "utf8" }));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const figures = KEYS.map((key) => {
  const native = [], wasm = [];
  for (let r = 0; r < ROUNDS; ++r) {
    native.push(nativeNewBar(key));
    wasm.push(webNewBar(key));
  }
  return { key, native: median(native), web: median(wasm) };
});

console.log(`## The web build in Node against the native library

New bar: one \`QVR_IndicatorSetBar\` with the next bar number, at the key's defaults, in the ${BUILD} build: through \
\`qvrindicators.mjs\` in Node ${process.version} (WebAssembly, \`emcc -O3\`) and through the native \`libQVRIndicators.so\` \
(its own program, \`bench/web/native_new_bar.cpp\`), the same bars on both sides, ${ROUNDS} rounds of ${COUNT.toLocaleString("en")} \
alternating between them, the median of each. Made by \`node bench/web/web_new_bar.mjs\` (\`scripts/bench\` runs it).

Target: the web build's new bar at most ${TARGET} times the native one.

| Key | ns per new bar, native | ns per new bar, web build in Node | web / native | Target |
|---|---:|---:|---:|---:|`);
for (const r of figures) {
  const ratio = r.web / r.native;
  const name = r.key === "-" ? "a call for an id that names no instance" : r.key;
  const target = r.key === "-" ? "—" : `<= ${TARGET}`;
  const missed = r.key !== "-" && ratio > TARGET ? " (missed)" : "";
  console.log(`| ${name} | ${r.native.toFixed(1)} | ${r.web.toFixed(1)} | ${ratio.toFixed(2)}${missed} | ${target} |`);
}
console.log(`
The last row is the call alone, the lookup of an id that names no instance: what a key's new bar costs beyond it in \
the web build is its calculation as WebAssembly.`);
