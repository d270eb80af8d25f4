// Inputs for the URL differential check: the seeds themselves, then seeded random
// mutations of them (inserted, deleted and duplicated characters, case flips,
// percent-encoding, and code points taken from the international hosts of the seeds).

// A small deterministic generator (mulberry32), so that a failure can be replayed.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const asciiPieces = [..."/\\?#@:[].%-_~ \t\nAZaz09", "%2e", "%2E", "..", "xn--", "%00", "%41", "%ff"];

function nonAsciiCodePoints(seeds) {
  const found = new Set();
  for (const [input] of seeds) {
    for (const ch of input) if (ch.codePointAt(0) > 0x7f) found.add(ch);
  }
  return [...found];
}

function percentEncode(ch) {
  return [...new TextEncoder().encode(ch)].map((b) => "%" + b.toString(16).toUpperCase().padStart(2, "0")).join("");
}

function mutateOnce(text, pick, chance, idna) {
  const chars = [...text];
  const at = Math.floor(chance() * (chars.length + 1));
  const kind = Math.floor(chance() * 6);
  if (kind === 0) chars.splice(at, 0, pick(asciiPieces));
  else if (kind === 1) chars.splice(at, 0, pick(idna));
  else if (chars.length === 0) return text;
  else if (kind === 2) chars.splice(Math.min(at, chars.length - 1), 1);
  else if (kind === 3) {
    const i = Math.min(at, chars.length - 1);
    chars.splice(i, 0, chars.slice(i, i + 1 + Math.floor(chance() * 4)).join(""));
  } else if (kind === 4) {
    const i = Math.min(at, chars.length - 1);
    const c = chars[i];
    chars[i] = c === c.toUpperCase() ? c.toLowerCase() : c.toUpperCase();
  } else {
    const i = Math.min(at, chars.length - 1);
    chars[i] = percentEncode(chars[i]);
  }
  return chars.join("");
}

// `count` distinct inputs [input, base or null], all well-formed Unicode.
export function mutationInputs(seeds, count, seed) {
  const chance = random(seed);
  const pick = (list) => list[Math.floor(chance() * list.length)];
  const idna = nonAsciiCodePoints(seeds);
  const seen = new Set();
  const out = [];
  const add = ([input, base]) => {
    const item = [input.toWellFormed(), base === null ? null : base.toWellFormed()];
    const key = JSON.stringify(item);
    if (seen.has(key) || out.length >= count) return;
    seen.add(key);
    out.push(item);
  };
  seeds.forEach(add);
  for (let tries = 0; out.length < count && tries < count * 20; tries++) {
    const [input, base] = pick(seeds);
    let text = input;
    const steps = 1 + Math.floor(chance() * 3);
    for (let s = 0; s < steps; s++) text = mutateOnce(text, pick, chance, idna);
    add([text, base]);
  }
  return out;
}
