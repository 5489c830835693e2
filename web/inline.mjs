// Writes the module with each build's WebAssembly carried inside it, in base64,
// for pages opened from file://, which can fetch no file beside them.
// usage: node inline.mjs MODULE.mjs OUT.mjs BUILD=FILE.wasm...
import { readFileSync, writeFileSync } from "node:fs";

const [source, target, ...wasmFiles] = process.argv.slice(2);
const inlined = Object.fromEntries(wasmFiles.map((arg) => {
  const [build, file] = arg.split(/=(.*)/s);
  return [build, readFileSync(file).toString("base64")];
}));
const marker = "const INLINED = null;";
const text = readFileSync(source, "utf8");
if (text.split(marker).length !== 2) throw new Error(`${source} has no single line '${marker}'`);
writeFileSync(target, text.replace(marker, `const INLINED = ${JSON.stringify(inlined)};`));
