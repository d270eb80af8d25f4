// Node's URL (ada) on the inputs of url_bench: the URL standard's test data without NUL,
// with bases, and the shell's own kinds of input. Timed in a loop inside Node, so that
// start-up does not count; a base is given as text, as Node's URL takes it.
//   node ada_bench.mjs FIXTURES_DIR [REPETITIONS]
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [fixtures, repetitionsText = "10"] = process.argv.slice(2);

function testDataInputs() {
  const cases = JSON.parse(readFileSync(join(fixtures, "urltestdata.json"), "utf8"));
  return cases
    .filter((c) => typeof c === "object" && !c.input.includes("\0"))
    .map((c) => [c.input, c.base ?? undefined]);
}

const sets = {
  testdata: testDataInputs(),
  shell: JSON.parse(readFileSync(join(here, "shell_inputs.json"), "utf8")).map((u) => [u, undefined]),
};

// Nanoseconds per URL over enough rounds to take about 200 ms.
function timeOnce(inputs) {
  let sink = 0;
  let rounds = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 200_000_000n) {
    for (const [input, base] of inputs) sink += URL.parse(input, base)?.href.length ?? 0;
    rounds++;
    elapsed = process.hrtime.bigint() - start;
  }
  if (sink < 0) console.log(sink);
  return Number(elapsed) / (rounds * inputs.length);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const inputs of Object.values(sets)) timeOnce(inputs);
for (const [name, inputs] of Object.entries(sets)) {
  const ns = median(Array.from({ length: Number(repetitionsText) }, () => timeOnce(inputs)));
  console.log(`ada ${process.versions.ada} (Node URL.parse)  ${name}  ${ns.toFixed(1)} ns/URL  ${(1000 / ns).toFixed(2)} M URLs/s`);
}
