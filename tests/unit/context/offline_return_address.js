// Runs the served offline page's script against a small stand-in for the DOM and checks where
// its retry goes. Usage: node offline_return_address.js OFFLINE_PAGE DEFAULT_TARGET
"use strict";
const assert = require("assert");
const fs = require("fs");
const vm = require("vm");

const [pagePath, defaultTarget] = process.argv.slice(2);
const page = fs.readFileSync(pagePath, "utf8");
const script = page.slice(page.indexOf("<script>") + "<script>".length, page.indexOf("</script>"));

function load(search) {
  const replaced = [];
  const timers = [];
  const count = { textContent: "" };
  const retry = { listeners: {}, addEventListener(type, fn) { this.listeners[type] = fn; } };
  const elements = { count, retry };
  vm.runInNewContext(script, {
    location: { search, replace: (url) => replaced.push(url) },
    document: { getElementById: (id) => elements[id] },
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    URL,
    URLSearchParams,
  });
  return { replaced, timers, count, retry };
}

function retryTarget(search) {
  const page = load(search);
  page.retry.listeners.click();
  assert.strictEqual(page.replaced.length, 1);
  return page.replaced[0];
}

const cases = [
  ["?to=https://app.bremholt.com/", "https://app.bremholt.com/"],
  ["?to=https%3A%2F%2Fapp.bremholt.com%2Fx%3Fa%3Db", "https://app.bremholt.com/x?a=b"],
  ["?to=https://a.example/&to=https://b.example/", "https://a.example/"],
  ["?to=+https://a.example/", "https://a.example/"],
  // As the shell escapes an address that failed to load.
  ["?to=https://app.bremholt.com/x?a=1%26b=2%2B3%2520%23top", "https://app.bremholt.com/x?a=1&b=2+3%20#top"],
  ["", defaultTarget],
  ["?to=", defaultTarget],
  ["?other=https://a.example/", defaultTarget],
  ["?to=javascript:alert(1)", defaultTarget],
  ["?to=%6Aavascript:alert(1)", defaultTarget],
  ["?to=JavaScript:alert(1)", defaultTarget],
  ["?to=data:text/html,hi", defaultTarget],
  ["?to=file:///etc/passwd", defaultTarget],
  ["?to=vizuvoziv://open/x", defaultTarget],
  ["?to=corvel://shell.localhost/splash.html", defaultTarget],
  ["?to=http://app.bremholt.com/", defaultTarget],
  ["?to=/relative/path", defaultTarget],
  ["?to=//evil.example/", defaultTarget],
  ["?to=https://", defaultTarget],
];

let failures = 0;
function check(name, fn) {
  try {
    fn();
  } catch (error) {
    failures += 1;
    console.error(`FAIL ${name}: ${error.message}`);
  }
}

for (const [search, expected] of cases) {
  check(`retry for "${search}"`, () => assert.strictEqual(retryTarget(search), expected));
}

check("countdown retries at zero", () => {
  const page = load("?to=https://app.bremholt.com/");
  assert.strictEqual(page.count.textContent, "RETRYING IN 15s");
  for (let secs = 14; secs >= 0; secs -= 1) {
    assert.deepStrictEqual(page.replaced, []);
    const timer = page.timers.shift();
    assert.strictEqual(timer.ms, 1000);
    timer.fn();
    assert.strictEqual(page.count.textContent, `RETRYING IN ${secs}s`);
  }
  assert.deepStrictEqual(page.replaced, ["https://app.bremholt.com/"]);
  assert.strictEqual(page.timers.length, 0);
});

check("default target is an https address", () => {
  assert.strictEqual(new URL(defaultTarget).protocol, "https:");
});

if (failures > 0) process.exit(1);
console.log(`offline page: ${cases.length + 2} checks passed`);
