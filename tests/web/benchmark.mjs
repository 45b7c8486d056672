// The web page's figures, measured in headless Chromium (not a test: nothing here passes or
// fails): the sizes of the module and of the page with a document packed in (and gzipped), the
// first frame after the navigation starts, and the script, style and layout time per key.
//   node tests/web/benchmark.mjs BUILD_DIR [DOCUMENT]
// DOCUMENT: a raw document (default bench/sample-20k.txt where it stands, else 20000 bytes of
// numbered lines).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(pathToFileURL(path.join(HERE, "../../node_modules/playwright-core/index.mjs")));
const build = path.resolve(process.argv[2] || "build");
const sample = path.join(HERE, "../../bench/sample-20k.txt");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "textshow-web-bench-"));
let document = process.argv[3];
if (!document) {
  document = sample;
  if (!fs.existsSync(sample)) {
    document = path.join(work, "sample.txt");
    let text = "fA sample of 20000 bytes\n";
    for (let n = 1; text.length < 19900; ++n) text += `Line ${n}: the quick brown fox jumps over the lazy dog.\n`;
    fs.writeFileSync(document, text);
  }
}
const page = path.join(work, "doc.html");
execFileSync(path.join(build, "textshow-pack"), ["--wrap", "--program", path.join(build, "web/textshow.html"), document, page],
             { stdio: ["ignore", "ignore", "inherit"] });
const html = fs.readFileSync(page);
const text = html.toString("utf8");
const moduleText = text.slice(text.indexOf('id="module">') + 12, text.indexOf("</script>", text.indexOf('id="module">')));
const moduleBytes = Buffer.byteLength(moduleText, "utf8");
const fontText = text.slice(text.indexOf('id="font">') + 10, text.indexOf("</script>", text.indexOf('id="font">')));
const kb = (n) => (n / 1024).toFixed(1) + " KiB";
console.log(`document            ${fs.statSync(document).size} bytes (${path.basename(document)})`);
console.log(`module              ${kb(moduleText.length)} (${kb(moduleBytes)} in the page)`);
console.log(`font                ${kb(Buffer.from(fontText, "base64").length)} (${kb(fontText.length)} as base64)`);
console.log(`page                ${kb(html.length)}, gzipped ${kb(zlib.gzipSync(html, { level: 9 }).length)}`);

const browser = await chromium.launch({ executablePath: process.env.TEXTSHOW_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
const firsts = [], paints = [];
for (let round = 0; round < 20; ++round) {
  const tab = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  // The moment the first frame is in the page, and the next frame the browser paints.
  await tab.addInitScript(() => {
    new MutationObserver((changes, observer) => {
      if (!document.body.dataset.frames) return;
      observer.disconnect();
      window.firstFrame = performance.now();
      requestAnimationFrame(() => setTimeout(() => { window.firstPaint = performance.now(); }, 0));
    }).observe(document, { subtree: true, childList: true, attributes: true });
  });
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.firstPaint);
  const [first, paint] = await tab.evaluate(() => [window.firstFrame, window.firstPaint]);
  firsts.push(first);
  paints.push(paint);
  await tab.close();
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`first frame         ${median(firsts).toFixed(1)} ms after the navigation start (median of 20; ` +
            `min ${Math.min(...firsts).toFixed(1)}, max ${Math.max(...firsts).toFixed(1)}), painted by ${median(paints).toFixed(1)} ms`);

// Per key: the browser's own counters of script, style and layout time over many keys, each
// waited for until its frame is in the page.
const tab = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await tab.goto(pathToFileURL(page).href);
await tab.waitForFunction(() => document.body.dataset.frames);
const cdp = await tab.context().newCDPSession(tab);
await cdp.send("Performance.enable");
const metrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
const keys = [];
for (let n = 0; n < 50; ++n) keys.push("PageDown", "ArrowDown", "PageUp", "ArrowUp");
const before = await metrics();
for (const k of keys) {
  const frames = await tab.evaluate(() => Number(document.body.dataset.frames));
  await tab.keyboard.press(k);
  await tab.waitForFunction((f) => Number(document.body.dataset.frames) > f, frames);
}
const after = await metrics();
// Playwright's own waits run script in the page too: measure them alone and take them off.
const idle = await metrics();
for (let n = 0; n < keys.length; ++n) {
  const frames = await tab.evaluate(() => Number(document.body.dataset.frames));
  await tab.waitForFunction((f) => Number(document.body.dataset.frames) >= f, frames);
}
const idleAfter = await metrics();
const per = (name) => ((after[name] - before[name]) - (idleAfter[name] - idle[name])) / keys.length * 1000;
console.log(`per key             script ${per("ScriptDuration").toFixed(3)} ms, style ${per("RecalcStyleDuration").toFixed(3)} ms, ` +
            `layout ${per("LayoutDuration").toFixed(3)} ms (${keys.length} keys: PgDn, Down, PgUp, Up)`);
await browser.close();
fs.rmSync(work, { recursive: true, force: true });
