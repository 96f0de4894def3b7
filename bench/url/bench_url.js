// Node's built-in URL over the same inputs as bench_url, for comparison.
// usage: node bench_url.js <urltestdata.json> [seconds]
'use strict';
const fs = require('fs');

const [file, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 3);
const cases = JSON.parse(fs.readFileSync(file, 'utf8'))
  .filter((t) => typeof t === 'object' && !t.failure)
  .map((t) => ({ input: t.input, base: t.base === null ? undefined : new URL(t.base) }));

let parses = 0;
let parsed = 0;
const start = process.hrtime.bigint();
const deadline = start + BigInt(Math.round(seconds * 1e9));
while (process.hrtime.bigint() < deadline) {
  for (const c of cases) {
    try {
      new URL(c.input, c.base);
      parsed++;
    } catch {
      // Counted as a parse all the same, as bench_url does.
    }
    parses++;
  }
}
const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`node parses/s: ${Math.round(parses / elapsed)}`);
