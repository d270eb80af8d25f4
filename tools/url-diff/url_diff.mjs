// The URL differential check: feeds the same inputs to our parser (through url_diff_probe)
// and to the URL Standard's reference parser (npm whatwg-url), and reports every input
// whose href or failure differs (README.md beside this file lists the differences known
// outside these inputs).
//   node url_diff.mjs PROBE FIXTURES_DIR [COUNT] [SEED]
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { mutationInputs } from "./mutations.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "package.json"));
const { URL: ReferenceUrl } = require("whatwg-url");

const [probe, fixtures, countText = "20000", seedText = "1"] = process.argv.slice(2);
if (!probe || !fixtures) {
  console.error("usage: node url_diff.mjs PROBE FIXTURES_DIR [COUNT] [SEED]");
  process.exit(2);
}

const readJson = (path) => JSON.parse(readFileSync(path, "utf8"));

function seedInputs() {
  const seeds = [];
  for (const c of readJson(join(fixtures, "urltestdata.json"))) {
    if (typeof c === "object") seeds.push([c.input, c.base ?? null]);
  }
  for (const c of readJson(join(fixtures, "toascii.json"))) {
    if (typeof c === "object") seeds.push([`https://${c.input}/x`, null]);
  }
  return seeds;
}

function referenceHref([input, base]) {
  try {
    return new ReferenceUrl(input, base ?? undefined).href;
  } catch {
    return null;
  }
}

function probeHrefs(inputs) {
  const lines = inputs.map((item) => JSON.stringify(item)).join("\n") + "\n";
  const run = spawnSync(probe, [], { input: lines, maxBuffer: 1 << 30, encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${probe} failed: ${run.stderr || run.error}`);
  const out = run.stdout.split("\n").slice(0, -1).map((line) => JSON.parse(line));
  if (out.length !== inputs.length) throw new Error(`${probe} answered ${out.length} of ${inputs.length}`);
  return out;
}

const inputs = mutationInputs(seedInputs(), Number(countText), Number(seedText));
if (inputs.length < Number(countText)) {
  console.error(`url_diff: only ${inputs.length} distinct inputs of ${countText}`);
  process.exit(1);
}
const ours = probeHrefs(inputs);
let differences = 0;
inputs.forEach((item, i) => {
  const theirs = referenceHref(item);
  if (ours[i] === theirs) return;
  differences++;
  console.log(`DIFF ${JSON.stringify(item)}\n  ours:      ${JSON.stringify(ours[i])}\n  reference: ${JSON.stringify(theirs)}`);
});
console.log(`url_diff: ${inputs.length} inputs, ${differences} differences`);
process.exit(differences === 0 ? 0 : 1);
