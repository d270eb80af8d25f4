// One round of ada (Node's URL) on the shell-style set, as shell_set_bench does it for ours:
// CPU nanoseconds per URL to parse (making the URL object), and to parse and read href.
//   node shell_set_ada.mjs SET_JSON          one round, one line per set and task
//   node shell_set_ada.mjs SET_JSON --hrefs  every input's href ("failure" when it does not parse)
import { readFileSync } from "node:fs";
import { parseUrl } from "./node_url.mjs";

const [setPath, mode] = process.argv.slice(2);
const sets = JSON.parse(readFileSync(setPath, "utf8"));

function parseAll(urls) {
  let sink = 0;
  for (const u of urls) sink += parseUrl(u) === null ? 0 : 1;
  return sink;
}

function hrefAll(urls) {
  let sink = 0;
  for (const u of urls) sink += parseUrl(u)?.href.length ?? 0;
  return sink;
}

function nsPerUrl(urls, task) {
  let sink = task(urls);
  let passes = 0;
  const start = process.cpuUsage();
  let elapsed = 0;
  while (elapsed < 2e8) {
    sink += task(urls);
    passes++;
    const cpu = process.cpuUsage(start);
    elapsed = (cpu.user + cpu.system) * 1000;
  }
  if (sink === 1) console.log("");
  return elapsed / (passes * urls.length);
}

for (const name of ["web", "deep_links"]) {
  const urls = sets[name] ?? [];
  if (mode === "--hrefs") {
    for (const u of urls) console.log(parseUrl(u)?.href ?? "failure");
    continue;
  }
  console.log(`parse ${name} ${nsPerUrl(urls, parseAll).toFixed(1)}`);
  console.log(`href ${name} ${nsPerUrl(urls, hrefAll).toFixed(1)}`);
}
