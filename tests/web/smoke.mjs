// The page in headless Chromium, played as a player would: the title comes
// up, R offers one screenshot, the keys start a game, a finished game is
// signed into the chart, the chart is there again after a reload, a frozen
// (hidden) tab goes on when it is back, "Quit" leaves an end screen that
// starts the game again, the canvas's mouse chooses "Quit" wherever the
// page shows the canvas, and the page never throws.
//   node --test tests/web/smoke.mjs   (KESTRIN_WEB_BUILD, KESTRIN_DATA: the
//                                      page's folder and the host's data)
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { launch, serve } from "./browser.mjs";

const BUILD = path.resolve(process.env.KESTRIN_WEB_BUILD || "build-web");
const DATA = path.resolve(process.env.KESTRIN_DATA || "build/data");
const CHART = "/home/web_user/.kestrin.hscr";

let server, browser, page;
const errors = [];
const lines = [];
const downloads = [];

before(async () => {
  server = await serve(BUILD);
  browser = await launch();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1000 } });
  page = await context.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    lines.push(m.text());
  });
  page.on("download", (d) => downloads.push(d.suggestedFilename()));
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The number of pictures the page has shown.
const pictures = () => page.evaluate(() => Module.shownPictures || 0);

async function waitForPictures(n, what) {
  await page.waitForFunction((n) => (Module.shownPictures || 0) >= n, n, { timeout: 15000 })
    .catch(() => assert.fail(`no ${what}: ${errors.join("; ")}`));
}

// Holds `keys` down for `frames` of the game's frames, counted by the page.
async function hold(keys, frames) {
  await page.evaluate(async ([keys, frames]) => {
    const send = (type, code) => window.dispatchEvent(new KeyboardEvent(type, {
      code, key: code.startsWith("Key") ? code.slice(3).toLowerCase() : code.replace("Arrow", "Arrow"),
      bubbles: true, cancelable: true }));
    keys.forEach((k) => send("keydown", k));
    const start = Module.shownPictures;
    while (Module.shownPictures < start + frames) await new Promise((r) => requestAnimationFrame(r));
    keys.forEach((k) => send("keyup", k));
  }, [keys, frames]);
}

// Pixels of the canvas's rectangle as [r, g, b] triples.
async function pixels(x, y, w, h) {
  const flat = await page.evaluate(([x, y, w, h]) =>
    Array.from(Module.canvas.getContext("2d").getImageData(x, y, w, h).data), [x, y, w, h]);
  const out = [];
  for (let i = 0; i < flat.length; i += 4) out.push([flat[i], flat[i + 1], flat[i + 2]]);
  return out;
}

// The picture's colours as the display shows them: 5, 6 and 5 bits, widened.
const widen = (c, bits) => {
  const v = c >> (8 - bits);
  return (v << (8 - bits)) | (v >> (2 * bits - 8));
};

// The logo from the game's data, as it must stand on the title screen.
function logo() {
  const bmp = fs.readFileSync(path.join(DATA, "gfx/logo.bmp"));
  const offset = bmp.readUInt32LE(10), w = bmp.readInt32LE(18), rawH = bmp.readInt32LE(22);
  const bpp = bmp.readUInt16LE(28);
  assert.ok(bpp === 24 || bpp === 32, `logo.bmp has ${bpp} bits per pixel`);
  const h = Math.abs(rawH), stride = Math.ceil((w * bpp) / 32) * 4;
  const at = (x, y) => {
    const row = rawH > 0 ? h - 1 - y : y;
    const p = offset + row * stride + x * (bpp / 8);
    return [widen(bmp[p + 2], 5), widen(bmp[p + 1], 6), widen(bmp[p], 5)];
  };
  return { w, h, at };
}

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

async function titleIsUp() {
  const l = logo();
  const x0 = Math.floor((640 - l.w) / 2), y0 = 70;
  const shown = await pixels(x0, y0, l.w, l.h);
  const key = l.at(0, 0);
  let drawn = 0, matching = 0;
  for (let y = 0; y < l.h; y++) {
    for (let x = 0; x < l.w; x++) {
      const c = l.at(x, y);
      if (same(c, key)) continue;
      drawn++;
      if (same(c, shown[y * l.w + x])) matching++;
    }
  }
  return drawn > 1000 && matching === drawn;
}

// The menu's first entry, "Enter Shooting Range", in the highlight's yellow.
async function firstEntryHighlighted() {
  const p = await pixels(200, 228, 240, 30);
  return p.filter(([r, g, b]) => r > 180 && g > 150 && b < 110).length > 40;
}

// The score's red digits at the top left: the game's heads-up display.
async function hudIsUp() {
  const p = await pixels(10, 10, 100, 20);
  return p.filter(([r, g, b]) => r > 150 && g < 90 && b < 90).length > 40;
}

async function until(what, check, ms = 8000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) assert.fail(`${what} did not come: ${errors.join("; ")}`);
    await page.waitForTimeout(50);
  }
}

test("the title appears", async () => {
  await page.goto(server.url);
  await waitForPictures(30, "pictures");
  await until("the title's logo", titleIsUp);
  assert.ok(lines.includes(`couldn't read highscore file: ${CHART}`), "a first visit has no chart yet");
});

test("R offers one screenshot per press", async () => {
  await hold(["KeyR"], 10);
  await until("the download", async () => downloads.length >= 1, 5000);
  await page.waitForTimeout(500);
  assert.deepEqual(downloads, ["screenshot0.bmp"]);
});

test("keys start a game and a finished game is signed", async () => {
  // A chart whose every place a score of 0 beats, kept by the browser.
  await page.evaluate(async (chart) => {
    let text = "";
    for (let i = 1; i <= 10; i++) text += `Low${i}\n${-i}\n`;
    FS.writeFile(chart, text);
    await new Promise((resolve) => FS.syncfs(false, resolve));
  }, CHART);
  lines.length = 0;
  await page.reload();
  await waitForPictures(30, "pictures after the reload");
  assert.ok(lines.includes(`loading highscores: ${CHART}`), "the chart written before the reload is read");
  await until("the title", titleIsUp);

  // The pointer starts at (0, 0) and moves 5 pixels a frame.
  await hold(["ArrowRight", "ArrowDown"], 48);
  for (let i = 0; i < 8 && !(await firstEntryHighlighted()); i++) await hold(["ArrowDown"], 1);
  assert.ok(await firstEntryHighlighted(), "the pointer is on \"Enter Shooting Range\"");
  await hold(["KeyX"], 3);
  await until("the game's heads-up display", hudIsUp);

  // Three minutes later by the clock the game reads.
  await page.evaluate(() => {
    const now = Date.now;
    Date.now = () => now.call(Date) + 181000;
  });
  await page.waitForTimeout(2500);  // the fades and the result
  for (let i = 0; i < 7; i++) await page.keyboard.press("Backspace", { delay: 30 });
  await page.keyboard.type("Smoke", { delay: 60 });
  await page.keyboard.press("Enter");
  await until("the signed chart", () => page.evaluate((chart) => {
    try { return FS.readFile(chart, { encoding: "utf8" }).startsWith("Smoke\n0\n"); } catch (e) { return false; }
  }, CHART));
});

test("the chart survives a reload", async () => {
  // The save's fsync has waited for the browser; a moment for the chart
  // screen's frames, then the page is loaded anew.
  await page.waitForTimeout(1000);
  lines.length = 0;
  await page.reload();
  await waitForPictures(30, "pictures after the second reload");
  assert.ok(lines.includes(`loading highscores: ${CHART}`));
  const chart = await page.evaluate((chart) => FS.readFile(chart, { encoding: "utf8" }), CHART);
  assert.match(chart, /^Smoke\n0\nLow1\n-1\n/);
});

test("a frozen tab goes on when it is back", async () => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Page.setWebLifecycleState", { state: "frozen" });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await cdp.send("Page.setWebLifecycleState", { state: "active" });
  const before = await pictures();
  await waitForPictures(before + 30, "pictures after the tab came back");
  await until("the title", titleIsUp);
});

test("Quit leaves an end screen that starts the game again", async () => {
  await page.keyboard.press("Escape");
  await page.waitForSelector("#end", { state: "visible", timeout: 10000 });
  assert.match(await page.textContent("#end-text"), /Dismissed/);
  assert.ok(lines.some((l) => l.startsWith("FPS: ")), "the loop's statistics are printed");
  await page.click("#again");
  await waitForPictures(30, "pictures after playing again");
  await until("the title", titleIsUp);
});

test("the mouse on the canvas chooses an entry", async () => {
  // The canvas's shown size, not its own, is what the mouse is measured in.
  await page.evaluate(() => { Module.canvas.style.width = "960px"; Module.canvas.style.height = "720px"; });
  const box = await page.locator("canvas").boundingBox();
  assert.equal(Math.round(box.width), 960);
  const at = (x, y) => [box.x + (x * box.width) / 640, box.y + (y * box.height) / 480];
  const menuKept = await page.evaluate(() => {
    const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    Module.canvas.dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.ok(menuKept, "the page's menu stays off the canvas");
  // "Quit", the menu's fifth row at y 390; the title's rest after playing
  // again may swallow the first click.
  for (let i = 0; i < 5 && !(await page.isVisible("#end")); i++) {
    await page.mouse.move(...at(300, 300));
    await page.mouse.move(...at(320, 398), { steps: 4 });
    await page.waitForTimeout(200);
    await page.mouse.down();
    await page.waitForTimeout(100);
    await page.mouse.up();
    await page.waitForTimeout(1000);
  }
  await page.waitForSelector("#end", { state: "visible", timeout: 10000 });
  assert.match(await page.textContent("#end-text"), /Dismissed/);
});

test("the page threw nothing", () => {
  assert.deepEqual(errors, []);
});
