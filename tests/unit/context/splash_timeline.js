// Runs the served splash page's script on a virtual clock against a small stand-in for the DOM
// and checks the boot line and the mark over time. Usage: node splash_timeline.js SPLASH_PAGE
"use strict";
const assert = require("assert");
const fs = require("fs");
const vm = require("vm");

const page = fs.readFileSync(process.argv[2], "utf8");
const script = page.slice(page.indexOf("<script>") + "<script>".length, page.indexOf("</script>"));

function element(tag) {
  const classes = new Set();
  return {
    tag,
    children: [],
    className: "",
    classList: {
      add: (c) => classes.add(c),
      remove: (c) => classes.delete(c),
      contains: (c) => classes.has(c),
      toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)),
      all: () => [...classes].sort().join(" "),
    },
    appendChild(child) { this.children.push(child); },
    set textContent(text) { this.children = text === "" ? [] : [{ tag: "#text", text }]; },
    getBoundingClientRect() { return {}; },
  };
}

function textOf(node) {
  if (node.tag === "#text") return node.text;
  return node.children.map(textOf).join("");
}

// A page with its clock at 0 ms; run(ms) moves time forward firing timers in order.
function load({ reduced = false } = {}) {
  let now = 0;
  let timers = [];
  let nextId = 1;
  const mark = element("svg");
  ["mark", "enter"].forEach((c) => mark.classList.add(c));
  const elements = { wrap: element("span"), mark, bootline: element("span"), rulefill: element("div") };
  elements.bootline.classList.add("boot__line");
  const sandbox = {
    document: {
      getElementById: (id) => elements[id],
      createElement: element,
      createTextNode: (text) => ({ tag: "#text", text }),
    },
    setTimeout: (fn, ms) => { timers.push({ id: nextId, at: now + ms, fn }); return nextId++; },
    clearTimeout: (id) => { timers = timers.filter((t) => t.id !== id); },
    matchMedia: (query) => ({ matches: reduced && query === "(prefers-reduced-motion: reduce)" }),
  };
  sandbox.window = sandbox;
  vm.runInNewContext(script, sandbox);
  const line = elements.bootline;
  return {
    window: sandbox,
    elements,
    run(until) {
      for (;;) {
        timers.sort((a, b) => a.at - b.at || a.id - b.id);
        if (timers.length === 0 || timers[0].at > until) break;
        const timer = timers.shift();
        now = timer.at;
        timer.fn();
      }
      now = until;
      return this;
    },
    // What a person would read on the boot line, or "" while it is faded out.
    shown() { return line.classList.contains("is-on") ? textOf(line) : ""; },
    dots() { return line.children.some((c) => c.className === "boot__ellipsis"); },
    ready() { return line.classList.contains("is-ready"); },
  };
}

const WAKING = "WAKING THE PANEL \u2014 TRACKING SINCE 1969";
const COUNTRIES = "18 COUNTRIES ON THE LINE";
const EVERY = "EVERY CORVEL SHOWN WORKING";
const FINAL = "GETTING YOU THE CORVEL ...";
const READY = "THE CORVEL IS READY.";

const checks = {
  "scripted timeline"() {
    const p = load();
    const at = (ms, text) => assert.strictEqual(p.run(ms).shown(), text, `at ${ms} ms`);
    at(1119, "");
    assert.strictEqual(p.elements.mark.classList.all(), "enter mark");
    at(1120, "");
    assert.strictEqual(p.elements.mark.classList.all(), "composing mark");
    assert.ok(p.elements.wrap.classList.contains("composing-wrap"));
    at(1299, "");
    at(1300, WAKING);
    at(2179, WAKING);
    at(2180, "");
    at(2450, COUNTRIES);
    at(3330, "");
    at(3600, EVERY);
    at(4480, "");
    at(4749, "");
    at(4750, FINAL);
    assert.ok(p.dots());
    at(60000, FINAL);
  },
  "ready while the second line shows"() {
    const p = load().run(3200);
    assert.strictEqual(p.shown(), COUNTRIES);
    p.window.zodiRazovido();
    assert.strictEqual(p.shown(), "");
    assert.strictEqual(p.run(3379).shown(), "");
    assert.strictEqual(p.run(3380).shown(), READY);
    assert.ok(p.ready() && !p.dots());
    assert.strictEqual(p.run(10000).shown(), READY, "no scripted line after ready");
    assert.strictEqual(p.elements.mark.classList.all(), "enter mark");
    assert.ok(!p.elements.wrap.classList.contains("composing-wrap"));
    assert.ok(p.elements.rulefill.classList.contains("is-done"));
  },
  "stage before the first line"() {
    const p = load().run(700);
    p.window.bootStage("REACHING THE EDGE");
    assert.strictEqual(p.run(899).shown(), "");
    assert.strictEqual(p.run(900).shown(), "REACHING THE EDGE ...");
    assert.strictEqual(p.run(1300).shown(), WAKING);
  },
  // The scripted lines keep running: a stage up before the final line gives way to the next
  // scripted one; from the final line on, a stage stays.
  "stage against the splash clock"() {
    const cases = [
      { at: 700, replacedAt: 1300, by: WAKING },
      { at: 2000, replacedAt: 2450, by: COUNTRIES },
      { at: 4500, replacedAt: 4750, by: FINAL },
      { at: 4751, replacedAt: null },
      { at: 9000, replacedAt: null },
    ];
    for (const { at, replacedAt, by } of cases) {
      const p = load().run(at);
      p.window.bootStage("UPDATING THE SHELL");
      assert.strictEqual(p.run(at + 200).shown(), "UPDATING THE SHELL ...", `stage at ${at} ms`);
      if (replacedAt === null) {
        assert.strictEqual(p.run(60000).shown(), "UPDATING THE SHELL ...", `stage at ${at} ms`);
      } else {
        assert.strictEqual(p.run(replacedAt - 1).shown(), "UPDATING THE SHELL ...", `stage at ${at} ms`);
        assert.strictEqual(p.run(replacedAt).shown(), by, `stage at ${at} ms`);
      }
    }
  },
  "late stage stays until ready"() {
    const p = load().run(6000);
    p.window.bootStage("UPDATING THE SHELL");
    assert.strictEqual(p.run(6200).shown(), "UPDATING THE SHELL ...");
    assert.strictEqual(p.run(30000).shown(), "UPDATING THE SHELL ...");
    p.window.zodiRazovido();
    assert.strictEqual(p.run(30180).shown(), READY);
  },
  "stage and ready within 200 ms"() {
    for (const order of ["ready-first", "stage-first"]) {
      const p = load().run(5000);
      if (order === "ready-first") {
        p.window.zodiRazovido();
        p.run(5100);
        p.window.bootStage("REACHING THE EDGE");
      } else {
        p.window.bootStage("REACHING THE EDGE");
        p.run(5100);
        p.window.zodiRazovido();
      }
      for (const ms of [5200, 5300, 6000]) {
        assert.notStrictEqual(p.run(ms).shown(), "REACHING THE EDGE ...", order);
      }
      assert.strictEqual(p.shown(), READY, order);
    }
  },
  "second ready changes nothing"() {
    const p = load().run(2000);
    p.window.zodiRazovido();
    p.run(2500);
    p.window.zodiRazovido();
    assert.strictEqual(p.shown(), READY);
    assert.strictEqual(p.run(2680).shown(), READY);
  },
  "ready before the composing state"() {
    const p = load().run(500);
    p.window.zodiRazovido();
    p.run(5000);
    assert.strictEqual(p.elements.mark.classList.all(), "enter mark");
    assert.ok(!p.elements.wrap.classList.contains("composing-wrap"));
  },
  "reduced motion"() {
    const p = load({ reduced: true });
    assert.strictEqual(p.shown(), FINAL);
    assert.strictEqual(p.run(0).elements.mark.classList.all(), "composing mark");
    assert.strictEqual(p.run(1300).shown(), FINAL);
    assert.strictEqual(p.run(5000).shown(), FINAL);
  },
  "stage text is text"() {
    const p = load().run(6000);
    p.window.bootStage("<b>X</b>");
    p.run(6200);
    assert.strictEqual(p.elements.bootline.children[0].tag, "#text");
    assert.strictEqual(p.shown(), "<b>X</b> ...");
  },
};

let failures = 0;
for (const [name, check] of Object.entries(checks)) {
  try {
    check();
  } catch (error) {
    failures += 1;
    console.error(`FAIL ${name}: ${error.message}`);
  }
}
if (failures > 0) process.exit(1);
console.log(`splash page: ${Object.keys(checks).length} checks passed`);
