// Node's URL (ada) on the inputs of url_bench: the URL standard's test data without NUL,
// with bases, and the shell's own kinds of input. Timed in a loop inside Node, so that
// start-up does not count; a base is given as text, as Node's URL takes it.
//   node ada_bench.mjs FIXTURES_DIR [REPETITIONS]
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseUrl } from "./node_url.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const [fixtures, repetitionsText = "10"] = process.argv.slice(2);

function testDataInputs() {
  const cases = JSON.parse(readFileSync(join(fixtures, "urltestdata.json"), "utf8"));
  return cases
    .filter((c) => typeof c === "object" && !c.input.includes("\0"))
    .map((c) => [c.input, c.base ?? undefined]);
}

const sets = { testdata: testDataInputs() };
for (const [kind, urls] of Object.entries(JSON.parse(readFileSync(join(here, "shell_inputs.json"), "utf8")))) {
  sets[kind] = urls.map((u) => [u, undefined]);
}

// Nanoseconds per URL, wall clock and CPU time (as the C++ benchmarks report them), over
// enough rounds to take about 200 ms.
function timeOnce(inputs) {
  let sink = 0;
  let rounds = 0;
  const start = process.hrtime.bigint();
  const cpuStart = process.cpuUsage();
  let elapsed = 0n;
  while (elapsed < 200_000_000n) {
    for (const [input, base] of inputs) sink += parseUrl(input, base)?.href.length ?? 0;
    rounds++;
    elapsed = process.hrtime.bigint() - start;
  }
  const cpu = process.cpuUsage(cpuStart);
  if (sink < 0) console.log(sink);
  const urls = rounds * inputs.length;
  return { wall: Number(elapsed) / urls, cpu: ((cpu.user + cpu.system) * 1000) / urls };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const inputs of Object.values(sets)) timeOnce(inputs);
for (const [name, inputs] of Object.entries(sets)) {
  const runs = Array.from({ length: Number(repetitionsText) }, () => timeOnce(inputs));
  const wall = median(runs.map((r) => r.wall));
  const cpu = median(runs.map((r) => r.cpu));
  console.log(
    `ada ${process.versions.ada} (Node URL.parse)/${name}: ${wall.toFixed(0)} ns/URL wall, ` +
      `${cpu.toFixed(0)} ns/URL CPU, ${(1000 / cpu).toFixed(2)} M URLs/s (CPU)`,
  );
}
