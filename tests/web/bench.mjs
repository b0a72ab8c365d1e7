// make bench-web: what a player waits for and what a frame costs in headless
// Chromium, on this machine (a benchmark, not a test):
//   - the page's files gzipped (what a server that compresses sends),
//   - the first picture on the canvas after navigation, from a loopback
//     server, over several fresh loads,
//   - the program's own time per frame for the benchmarks' loads
//     (bench/web_frames.cpp), the saturated field's 99th percentile first.
//   node tests/web/bench.mjs BUILD_WEB
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launch, serve } from "./browser.mjs";

const BUILD = path.resolve(process.argv[2] || "build-web");
const LOADS = 7;

let total = 0;
for (const name of ["index.html", "kestrin.js", "kestrin.wasm", "kestrin.data"]) {
  const data = fs.readFileSync(path.join(BUILD, name));
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  total += gz;
  console.log(`size: ${name} ${data.length} bytes, ${gz} gzipped`);
}
console.log(`size: in all ${total} bytes gzipped (${(total / 1048576).toFixed(2)} MiB)`);

const server = await serve(BUILD);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < LOADS; i++) {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => Module.firstPictureAt !== undefined, null, { timeout: 20000 });
    firsts.push(await page.evaluate(() => Module.firstPictureAt));
    await page.context().close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`start-up: first picture ${firsts.map((t) => t.toFixed(0)).join(", ")} ms after navigation; ` +
              `median ${firsts[LOADS >> 1].toFixed(0)} ms`);

  const page = await browser.newPage();
  const lines = [];
  page.on("console", (m) => {
    if (m.text().startsWith("web bench:")) {
      lines.push(m.text());
      console.log(m.text());
    }
  });
  await page.goto(server.url + "bench.html");
  await page.waitForFunction(() => document.getElementById("out").textContent.includes("web bench: done"),
                             null, { timeout: 600000, polling: 1000 });
} finally {
  await browser.close();
  server.close();
}
