// Where the tests find the web build, the native build tree and the sample bars,
// and the native qvr-replay's output to hold the web builds to.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const root = fileURLToPath(new URL("../..", import.meta.url));
export const webTree = process.env.QVR_WEB_BUILD || join(root, "build-web");
export const buildTree = process.env.QVR_BUILD_TREE || join(root, "build");
export const replayTool = join(buildTree, "qvr-replay");
export const samples = readdirSync(join(root, "data")).filter((f) => f.endsWith(".csv")).sort()
  .map((f) => join(root, "data", f));
export const params = JSON.parse(readFileSync(new URL("../support/replay_params.json", import.meta.url), "utf8")).params;

for (const f of [join(webTree, "qvrindicators.mjs"), replayTool])
  if (!existsSync(f)) throw new Error(`missing ${f}: run scripts/web and build ${buildTree} first`);
if (samples.length === 0) throw new Error(`no sample bars in ${join(root, "data")}`);

export const web = await import(pathToFileURL(join(webTree, "qvrindicators.mjs")).href);

export function catalog(build) {
  return JSON.parse(execFileSync(replayTool, ["--list", "--json", "--build", build], { encoding: "utf8" })).keys;
}

export function keyParams(key) {
  return Object.entries(params[key] ?? {}).map(([i, v]) => [Number(i), v]);
}

// qvr-replay's numbers: its shortest round-trip text, with inf and nan spelled its way.
const SPECIAL = { inf: Infinity, "-inf": -Infinity, nan: NaN, "-nan": NaN };
export function replayNumber(text) {
  const v = text in SPECIAL ? SPECIAL[text] : Number(text);
  if (Number.isNaN(v) && !(text in SPECIAL)) throw new Error(`qvr-replay wrote '${text}'`);
  return v;
}

// qvr-replay --all over bars for one build and --updates count: each key's rows of
// output numbers (after date and time), by key.
export function nativeReplay(build, bars, updates) {
  const dir = mkdtempSync(join(tmpdir(), "qvr-web-"));
  try {
    const args = ["--all", dir, "--build", build, "--updates", String(updates)];
    for (const [key, values] of Object.entries(params))
      for (const [i, v] of Object.entries(values)) args.push("--param", `${key}:${i}=${v}`);
    execFileSync(replayTool, [...args, bars], { stdio: ["ignore", "ignore", "inherit"] });
    const out = {};
    for (const file of readdirSync(dir)) {
      const lines = readFileSync(join(dir, file), "utf8").trimEnd().split("\n");
      out[file.replace(/\.csv$/, "")] = {
        columns: lines[0].split(",").slice(2),
        rows: lines.slice(1).map((l) => l.split(",").slice(2).map(replayNumber)),
      };
    }
    return out;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
