// End-to-end tests of the web page in headless Chromium (Debian's chromium, driven by
// playwright-core): the page opened from file://, its 2000 cells (glyph, text and background
// colour as the browser computes them) and its cursor held to the scripted machine's frame after
// every key, its download, its printer stream, touch in a phone-sized window, and documents that
// hold markup.
//   node web_page.mjs CASE
// Environment: TEXTSHOW_BUILD_DIR (the build), TEXTSHOW_CHROMIUM (default /usr/bin/chromium).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(pathToFileURL(path.join(HERE, "../../node_modules/playwright-core/index.mjs")));
const BUILD = process.env.TEXTSHOW_BUILD_DIR;
const WEB = path.join(BUILD, "web");
const PACK = path.join(BUILD, "textshow-pack");
const ORACLE = path.join(BUILD, "web_expected");
const DEADLINE_MS = 10000;

const VGA = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
             "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"];

// Keys: the browser's key, and the BIOS keystroke the scripted machine gets for it.
const KEYS = {
  Down: ["ArrowDown", 0, 80], Up: ["ArrowUp", 0, 72], PgDn: ["PageDown", 0, 81], PgUp: ["PageUp", 0, 73],
  Home: ["Home", 0, 71], End: ["End", 0, 79], "C-PgUp": ["Control+PageUp", 0, 132],
  "C-PgDn": ["Control+PageDown", 0, 118], Left: ["ArrowLeft", 0, 75], Right: ["ArrowRight", 0, 77],
  Ins: ["Insert", 0, 82], Del: ["Delete", 0, 83], BSpace: ["Backspace", 8, 14], Enter: ["Enter", 13, 28],
  Escape: ["Escape", 27, 1], Space: ["Space", 32, 57], "M-F1": ["Alt+F1", 0, 104], "S-F3": ["Shift+F3", 0, 86],
  "C-F2": ["Control+F2", 0, 95],
};
const LETTER_ROWS = ["qwertyuiop", "asdfghjkl", "zxcvbnm"], ROW_SCANS = [16, 30, 44];

function key(token) {
  if (token in KEYS) return KEYS[token];
  if (token.length !== 1) throw new Error("no key " + token);
  let scan = 0;
  const lower = token.toLowerCase();
  LETTER_ROWS.forEach((row, i) => { if (row.includes(lower)) scan = ROW_SCANS[i] + row.indexOf(lower); });
  if (token >= "1" && token <= "9") scan = token.charCodeAt(0) - 47;
  return [token, token.charCodeAt(0), scan];
}

// Named keys as they are, other words as their characters one by one.
const tokens = (...parts) => parts.flatMap((p) => (p in KEYS ? [p] : [...p]));

class Failure extends Error {}

const folders = [];
function workFolder(name) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "textshow-web-" + name + "-"));
  folders.push(work);
  fs.mkdirSync(path.join(work, "oracle"));
  return work;
}

// A copy of the page with the document, packed by the tool.
function packed(work, documentBytes, name = "doc.html", base = "textshow.html") {
  const source = path.join(work, "doc.txt");
  fs.writeFileSync(source, documentBytes);
  const out = path.join(work, name);
  execFileSync(PACK, ["--cp437", "--keep-tabs", "--program", path.join(WEB, base), source, out], { stdio: "pipe" });
  return out;
}

const numbered = (header, count) =>
  header + Array.from({ length: count }, (_, i) => "Line " + (i + 1) + "\r\n").join("");

// The scripted machine's frames at every key read, and its exit code.
function oracle(program, keys, { args = "", work, printed } = {}) {
  const command = [program, "--drawn-printer"];
  if (args) command.push("--args", args);
  if (printed) command.push("--printed", printed);
  for (const t of keys) command.push(t === "break" ? "break" : key(t).slice(1).join(","));
  const lines = execFileSync(ORACLE, command, { cwd: work, encoding: "utf8" }).split("\n");
  const frames = [];
  let i = 0;
  while (lines[i].startsWith("screen")) {
    const rows = lines.slice(i + 1, i + 26).map((l) => l.split("\t"));
    const [, column, row, shown] = lines[i + 26].split(" ");
    frames.push({ rows, cursor: [Number(column), Number(row), shown === "1"] });
    i += 27;
  }
  return { frames, code: Number(lines[i].split(" ")[1]) };
}

// What the page shows: per row the glyphs and the attributes, read back from the text and the
// colours the browser computed; the cursor's cell, or null.
function readScreen() {
  const hex = (rgb) => rgb.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, "0")).join("");
  const rows = [...document.querySelectorAll("#grid .row")].map((row) => {
    let glyphs = "", attrs = "";
    for (const span of row.children) {
      const style = getComputedStyle(span);
      const text = [...span.textContent];
      const cell = { fg: hex(style.color), bg: hex(style.backgroundColor), blink: style.animationName !== "none" };
      glyphs += text.join("");
      for (let n = 0; n < text.length; ++n) attrs += JSON.stringify(cell) + "|";
    }
    return [glyphs, attrs.split("|").slice(0, -1).map((a) => JSON.parse(a))];
  });
  const cursor = document.getElementById("cursor"), grid = document.getElementById("grid");
  let at = null;
  if (!cursor.hidden) {
    const c = cursor.getBoundingClientRect(), g = grid.getBoundingClientRect();
    at = [Math.floor((c.left + c.width / 2 - g.left) / g.width * 80) + 1,
          Math.floor((c.top + c.height / 2 - g.top) / g.height * 25) + 1];
  }
  return { rows, cursor: at };
}

function differences(shown, frame) {
  const diff = [];
  for (let r = 0; r < 25; ++r) {
    const [glyphs, attrs] = frame.rows[r];
    const [gotGlyphs, gotAttrs] = shown.rows[r] || ["", []];
    const want = [...glyphs], got = [...gotGlyphs];
    for (let c = 0; c < 80; ++c) {
      const attr = parseInt(attrs.slice(2 * c, 2 * c + 2), 16);
      const cell = gotAttrs[c] || {};
      // Frames at key reads are shown with blinking off: bit 7 is a light background.
      if (got[c] !== want[c] || cell.fg !== VGA[attr & 15] || cell.bg !== VGA[attr >> 4] || cell.blink) {
        diff.push(`row ${r + 1} column ${c + 1}: ${JSON.stringify(got[c])} ${cell.fg}/${cell.bg}${cell.blink ? " blinking" : ""}, ` +
                  `expected ${JSON.stringify(want[c])} ${attr.toString(16)}`);
      }
    }
  }
  const [column, row, visible] = frame.cursor;
  const wantCursor = visible ? [column, row] : null;
  if (JSON.stringify(shown.cursor) !== JSON.stringify(wantCursor)) {
    diff.push(`cursor at ${JSON.stringify(shown.cursor)}, expected ${JSON.stringify(wantCursor)}`);
  }
  return diff;
}

async function waitForFrame(page, frame, what) {
  const deadline = Date.now() + DEADLINE_MS;
  for (;;) {
    const diff = differences(await page.evaluate(readScreen), frame);
    if (!diff.length) return;
    if (Date.now() > deadline) {
      throw new Failure(`${what}: the page differs from the scripted machine\n${diff.slice(0, 12).join("\n")}`);
    }
    await page.waitForTimeout(20);
  }
}

async function waitFor(page, predicate, what, arg) {
  try {
    await page.waitForFunction(predicate, arg, { timeout: DEADLINE_MS });
  } catch (e) {
    throw new Failure("timed out waiting for " + what);
  }
}

let browser = null;
async function open(program, { hash = "", context = {} } = {}) {
  browser = browser || await chromium.launch({ executablePath: process.env.TEXTSHOW_CHROMIUM || "/usr/bin/chromium",
                                                args: ["--no-sandbox"] });
  const ctx = await browser.newContext({ viewport: { width: 1000, height: 600 }, acceptDownloads: true, ...context });
  const page = await ctx.newPage();
  page.errors = [];
  page.requests = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") page.errors.push(m.text()); });
  page.on("dialog", (d) => { page.errors.push("a dialog: " + d.message()); d.dismiss(); });
  page.on("request", (r) => { if (!r.url().startsWith("file:") && !r.url().startsWith("blob:")) page.requests.push(r.url()); });
  await page.addInitScript(() => {
    window.printCalls = 0;
    window.print = () => { window.printCalls++; };
  });
  await page.goto(pathToFileURL(program).href + hash);
  return page;
}

// Runs the keys on the scripted machine and in the page, one at a time, each screen held to the
// scripted machine's; the page is left open for more checks.
async function scripted(work, program, keys, { args = "", context, press } = {}) {
  const { frames, code } = oracle(program, keys, { args, work: path.join(work, "oracle") });
  const page = await open(program, { hash: args ? "#" + args : "", context });
  await waitForFrame(page, frames[0], "at the start");
  for (let n = 1; n <= keys.length; ++n) {
    const t = keys[n - 1];
    if (press) await press(page, t);
    else if (t === "break") await page.keyboard.press("Control+Pause");
    else await page.keyboard.press(key(t)[0]);
    if (n < frames.length) await waitForFrame(page, frames[n], `after ${t} (key ${n})`);
  }
  return { page, code, frames };
}

async function expectExit(page, code) {
  await waitFor(page, () => document.body.dataset.exit !== undefined, "the end of the program");
  const got = Number(await page.evaluate(() => document.body.dataset.exit));
  if (got !== code) throw new Failure(`exit code ${got}, expected ${code}`);
}

function checkClean(page) {
  if (page.errors.length) throw new Failure("the page reported: " + page.errors.join("; "));
  if (page.requests.length) throw new Failure("the page made requests: " + page.requests.join(" "));
}

const manual = () => path.join(WEB, "textshow.html");

const CASES = {
  async startup() {
    // The manual's first page with its title, in its own colours; Esc ends with exit code 0 and
    // the page offers to read it again, which starts it anew.
    const work = workFolder("startup");
    const { page, code } = await scripted(work, manual(), ["Escape"]);
    await expectExit(page, code);
    if (code !== 0) throw new Failure("the scripted machine's Esc gave " + code);
    if (await page.title() !== "textshow - the manual") throw new Failure("title " + await page.title());
    await page.click("#again");
    await waitForFrame(page, oracle(manual(), [], { work }).frames[0], "read again");
    checkClean(page);
  },

  async navigation() {
    const work = workFolder("navigation");
    const keys = ["Down", "Down", "Space", "PgDn", "PgDn", "Up", "PgUp", "End", "Home", "C-PgDn", "C-PgUp",
                  "M-F1", "S-F3", "C-F2", "Home"];
    const { page, frames } = await scripted(work, packed(work, numbered("fNavigation\r\n", 100)), keys);
    // The browser keeps its own shortcuts: find, print, reload, back, its tools, a new tab.
    const kept = [["KeyF", "f", { ctrlKey: true }], ["KeyP", "p", { ctrlKey: true }], ["F5", "F5", {}],
                  ["ArrowLeft", "ArrowLeft", { altKey: true }], ["F12", "F12", {}], ["KeyT", "t", { metaKey: true }],
                  ["Digit1", "1", { altKey: true }]];
    const taken = await page.evaluate((events) => events.map(([code, key, modifiers]) => {
      const e = new KeyboardEvent("keydown", { code, key, cancelable: true, bubbles: true, ...modifiers });
      document.dispatchEvent(e);
      return e.defaultPrevented ? code : null;
    }).filter(Boolean), kept);
    if (taken.length) throw new Failure("the page took the browser's keys " + taken.join(" "));
    await page.waitForTimeout(100);
    await waitForFrame(page, frames[frames.length - 1], "after the browser's keys");
    checkClean(page);
  },

  async link() {
    // Menu entries of the manual and back; a broken link sounds the bell and says so.
    const work = workFolder("link");
    const { page } = await scripted(work, manual(), ["2", "Home", "7"]);
    checkClean(page);
    // A mark with no line number behind it: the bell, and the message on row 25 meanwhile.
    const broken = packed(work, numbered("fLinks\r\n1\x0F" + "x broken\r\n", 40));
    const run = await scripted(work, broken, ["1", "Down"], {
      press: async (p, t) => {
        await p.keyboard.press(key(t)[0]);
        if (t === "1") {
          await waitFor(p, () => document.querySelectorAll("#grid .row")[24].textContent.startsWith("Invalid line number"),
                        "the message of the broken link");
        }
      },
    });
    const bells = Number(await run.page.evaluate(() => document.body.dataset.bells || 0));
    if (bells !== 1) throw new Failure(`${bells} bells for the broken link, expected 1`);
    checkClean(run.page);
  },

  async find_repeat() {
    const work = workFolder("find");
    const doc = numbered("fFinding\r\n", 60).replace("Line 30\r", "Line 30 apple\r").replace("Line 50\r", "Line 50 Apple\r");
    const keys = tokens("F", "apple", "Enter", "R", "R", "f", "Enter", "F", "zzz", "Enter");
    const { page } = await scripted(work, packed(work, doc), keys);
    checkClean(page);
  },

  async editor() {
    const work = workFolder("editor");
    const keys = tokens("F", "abc", "Left", "Left", "Ins", "x", "Home", "Del", "End", "BSpace", "Right", "Ins", "yz",
                        "Escape", "F", "Escape");
    const { page } = await scripted(work, packed(work, numbered("fEditing\r\n", 30)), keys);
    checkClean(page);
  },

  async break() {
    // Ctrl+Pause, and Ctrl+C with nothing selected: the break, exit code 255. With text
    // selected, Ctrl+C is the browser's copy and the program goes on.
    const work = workFolder("break");
    const doc = packed(work, numbered("fBreak\r\n", 40));
    const first = await scripted(work, doc, ["break"]);
    await expectExit(first.page, 255);
    const second = await scripted(work, doc, ["Down"]);
    await second.page.evaluate(() => window.getSelection().selectAllChildren(document.querySelector("#grid .row")));
    await second.page.keyboard.press("Control+C");
    await second.page.keyboard.press("ArrowDown");
    await waitForFrame(second.page, oracle(doc, ["Down", "Down"], { work: path.join(work, "oracle") }).frames[2],
                       "Down after a copy");
    await second.page.evaluate(() => window.getSelection().removeAllRanges());
    await second.page.keyboard.press("Control+C");
    await expectExit(second.page, 255);
    checkClean(second.page);
  },

  async colour_argument() {
    // doc.html#11 is the colour argument 11; a rejected one is told, with exit code 0.
    const work = workFolder("colours");
    const doc = packed(work, numbered("fColours\r\n", 40));
    for (const args of ["11", "$12", "0"]) {
      const { page } = await scripted(work, doc, ["Down"], { args });
      checkClean(page);
    }
    const page = await open(doc, { hash: "#99" });
    await expectExit(page, 0);
    const notice = await page.evaluate(() => document.getElementById("notice").textContent);
    if (!notice.includes("Valid colours 0..18")) throw new Failure("the notice: " + JSON.stringify(notice));
    // --help: the usage as lines of text.
    const help = await open(doc, { hash: "#--help" });
    await expectExit(help, 0);
    const usage = await help.evaluate(() => document.getElementById("notice").textContent);
    if (!usage.startsWith("Usage: textshow") || !usage.includes("\nShows the document")) {
      throw new Failure("the usage: " + JSON.stringify(usage.slice(0, 120)));
    }
  },

  async light_backgrounds() {
    // Bit 7 of the attribute is a light background while the program runs (blinking off).
    const work = workFolder("light");
    const doc = path.join(work, "light.html");
    fs.writeFileSync(path.join(work, "doc.txt"), numbered("fLight\r\n", 40).replace("Line 3\r", "\x06Line\x05 3\r"));
    execFileSync(PACK, ["--cp437", "-c", "9F,F1,E4", "--program", manual(), path.join(work, "doc.txt"), doc],
                 { stdio: "pipe" });
    const { page } = await scripted(work, doc, ["Down"]);
    checkClean(page);
  },

  async save() {
    // Send to "F"ile downloads the file job's bytes under the name typed, cleaned of what no file
    // name may hold; the offered name first, then one typed.
    const work = workFolder("save");
    const doc = packed(work, "fSaving\r\nTab\there, \x06bold\x05 and a \x0f" + "12link\r\n" + numbered("", 40));
    for (const [typed, wanted, saved] of [["", "OUTFILE.TXT", "OUTFILE.TXT"], ["../a<b>:c.txt", "a_b__c.txt", "../a<b>:c.txt"]]) {
      const keys = tokens("P", "F", ...(typed ? [typed] : []), "Enter");
      const oracleWork = path.join(work, "oracle", "sub");
      fs.mkdirSync(oracleWork, { recursive: true });
      const { frames } = oracle(doc, keys, { work: oracleWork });
      const page = await open(doc);
      await waitForFrame(page, frames[0], "at the start");
      let download = null;
      for (let n = 1; n <= keys.length; ++n) {
        if (n === keys.length) {
          [download] = await Promise.all([page.waitForEvent("download", { timeout: DEADLINE_MS }),
                                          page.keyboard.press(key(keys[n - 1])[0])]);
        } else {
          await page.keyboard.press(key(keys[n - 1])[0]);
        }
        if (n < frames.length) await waitForFrame(page, frames[n], `after ${keys[n - 1]} (key ${n})`);
      }
      const got = fs.readFileSync(await download.path());
      const want = fs.readFileSync(path.join(oracleWork, saved));
      if (!got.equals(want)) throw new Failure(`the download differs from the file job's:\n${got.slice(0, 120)}\n${want.slice(0, 120)}`);
      // The readable text: no codes, CR LF line ends, in UTF-8.
      if (got.includes(6) || got.includes(15) || !got.toString("latin1").includes("\r\n") || got.includes(0x09)) {
        throw new Failure("the download is not the readable text: " + JSON.stringify(got.slice(0, 80).toString("latin1")));
      }
      if (download.suggestedFilename() !== wanted) throw new Failure("downloaded as " + download.suggestedFilename());
      checkClean(page);
    }
  },

  async print() {
    // Send to "P"rinter: the browser's print of the job's printer stream, its codes as bold,
    // underline and italic, each form feed a new page.
    const work = workFolder("print");
    const doc = packed(work, "pPrinting\r\nA\x06B\x05\tC \x03U\x04 \x10I\x11\r\n" + numbered("", 70));
    const expected = path.join(work, "expected.prn");
    const keys = tokens("P", "Enter", "n");
    const { frames } = oracle(doc, keys, { work: path.join(work, "oracle"), printed: expected });
    const page = await open(doc);
    await waitForFrame(page, frames[0], "at the start");
    for (let n = 1; n <= keys.length; ++n) {
      await page.keyboard.press(key(keys[n - 1])[0]);
      if (n < frames.length) await waitForFrame(page, frames[n], `after ${keys[n - 1]} (key ${n})`);
    }
    await waitFor(page, () => window.printCalls > 0, "the print");
    const printed = Buffer.from(await page.evaluate(() => Array.from(document.getElementById("print").printed)));
    const want = fs.readFileSync(expected);
    if (!printed.equals(want)) throw new Failure(`the printed stream (${printed.length} bytes) differs from the job's (${want.length})`);
    const view = await page.evaluate(() => ({
      pages: document.querySelectorAll("#print pre").length,
      bold: [...document.querySelectorAll("#print .pb")].map((e) => e.textContent).join(""),
      underline: [...document.querySelectorAll("#print .pu")].map((e) => e.textContent).join(""),
      italic: [...document.querySelectorAll("#print .pi")].map((e) => e.textContent).join(""),
      first: document.querySelector("#print pre").textContent.split("\n").slice(0, 7),
    }));
    const feeds = [...want].filter((b) => b === 12).length;
    if (view.pages !== feeds + 1 || view.bold !== "B" || view.underline !== "U" || view.italic !== "I" ||
        view.first[0].trim() !== "1." || !view.first[6].startsWith("AB") || !view.first[6].endsWith("C U I")) {
      throw new Failure("the print view: " + JSON.stringify(view) + ", form feeds " + feeds);
    }
    checkClean(page);
  },

  async touch() {
    // In a phone-sized window: a swipe up pages down, down pages up, a tap on a menu digit
    // follows it, a tap on "F"ind opens the field, where the on-screen keyboard types.
    const work = workFolder("touch");
    const context = { viewport: { width: 640, height: 360 }, hasTouch: true, isMobile: true };
    const keys = ["PgDn", "PgUp", "2", "Home", "F", ...tokens("keys"), "Enter"];
    const { frames } = oracle(manual(), keys, { work: path.join(work, "oracle") });
    const page = await open(manual(), { context });
    const cdp = await page.context().newCDPSession(page);
    const cellCentre = async (column, row) => {
      const g = await page.evaluate(() => { const r = document.getElementById("grid").getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      return [g[0] + (column - 0.5) * g[2] / 80, g[1] + (row - 0.5) * g[3] / 25];
    };
    const touch = async (points) => {
      for (const [type, x, y] of points) {
        await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
      }
    };
    const swipe = async (fromRow, toRow) => {
      const [x, y0] = await cellCentre(40, fromRow), [, y1] = await cellCentre(40, toRow);
      const steps = [["touchStart", x, y0]];
      for (let i = 1; i <= 5; ++i) steps.push(["touchMove", x, y0 + (y1 - y0) * i / 5]);
      await touch([...steps, ["touchEnd", x, y1]]);
    };
    const tap = async (column, row) => {
      const [x, y] = await cellCentre(column, row);
      await touch([["touchStart", x, y], ["touchEnd", x, y]]);
    };
    const find = (frame, row, text) => [...frame.rows[row - 1][0]].join("").indexOf(text) + 1;
    await waitForFrame(page, frames[0], "at the start");
    await swipe(18, 6);
    await waitForFrame(page, frames[1], "after a swipe up");
    await swipe(6, 18);
    await waitForFrame(page, frames[2], "after a swipe down");
    const menuRow = frames[2].rows.findIndex(([g]) => g.includes("2  The keys")) + 1;
    await tap(find(frames[2], menuRow, "2  The keys"), menuRow);
    await waitForFrame(page, frames[3], "after a tap on the digit 2");
    await page.keyboard.press("Home");
    await waitForFrame(page, frames[4], "after Home");
    await tap(find(frames[4], 25, '"F"ind') + 2, 25);
    await waitForFrame(page, frames[5], 'after a tap on "F"ind');
    if (!await page.evaluate(() => document.activeElement === document.getElementById("typing"))) {
      throw new Failure("the field is open but the on-screen keyboard's input has no focus");
    }
    for (let n = 0; n < 4; ++n) {
      await page.keyboard.insertText("keys"[n]);
      await waitForFrame(page, frames[6 + n], "after the on-screen keyboard typed " + "keys"[n]);
    }
    await page.keyboard.press("Enter");
    await waitForFrame(page, frames[10], "after Enter");
    checkClean(page);

    // Upright, 80 columns would be too small to read: the page says so and pans.
    const upright = await open(manual(), { context: { ...context, viewport: { width: 360, height: 640 } } });
    await waitForFrame(upright, frames[0], "upright at the start");
    const state = await upright.evaluate(() => ({
      hint: !document.getElementById("hint").hidden, type: Number(document.body.dataset.type),
      pans: document.scrollingElement.scrollWidth > document.scrollingElement.clientWidth,
    }));
    if (!state.hint || !state.pans || state.type < 9) throw new Failure("upright: " + JSON.stringify(state));
  },

  async markup() {
    // A document whose title and text hold markup shows it as text: no element, no script, no
    // request comes of it, and the page's policy refuses every request.
    const work = workFolder("markup");
    const title = '<script>alert(1)</script> & "q" </title><b>';
    const doc = packed(work, "f" + title + "\r\n<b>bold?</b> &amp; \"x\" <img src=x onerror=alert(2)>\r\n" +
                             "<script>alert(3)</script>\r\n");
    const { page } = await scripted(work, doc, tokens("F", "<img", "Enter"));
    if (await page.title() !== title.trim()) throw new Failure("title " + JSON.stringify(await page.title()));
    const elements = await page.evaluate(() => ({
      scripts: document.scripts.length, grid: document.querySelectorAll("#grid *:not(.row):not(span)").length,
      images: document.images.length, bold: document.querySelectorAll("b").length,
    }));
    if (elements.scripts !== 3 || elements.grid || elements.images || elements.bold) {
      throw new Failure("markup became elements: " + JSON.stringify(elements));
    }
    const refused = await page.evaluate(() => new Promise((resolve) => {
      document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true });
      fetch("file:///etc/hostname").catch(() => {});
    }));
    if (!refused.startsWith("connect-src")) throw new Failure("a request was not refused by the policy: " + refused);
    page.errors = page.errors.filter((e) => !e.includes("Content Security Policy") && !e.includes("Failed to fetch"));
    checkClean(page);
  },

  async tool() {
    // textshow-pack writes a document into a copy of the page and reads it back; a page that is
    // cut off or damaged is refused with the reason, and OUTPUT is then not written at all.
    const work = workFolder("tool");
    const text = "fTool\r\nOne \x06two\x05\r\n";
    const doc = packed(work, text);
    const extracted = path.join(work, "back.txt");
    execFileSync(PACK, ["--extract", doc, extracted], { stdio: "pipe" });
    if (fs.readFileSync(extracted, "latin1") !== text.replace(/\r\n/g, "\n")) {
      throw new Failure("extracted: " + JSON.stringify(fs.readFileSync(extracted, "latin1")));
    }
    const page = fs.readFileSync(doc, "latin1");
    const module = page.indexOf('id="module">') + 'id="module">'.length;
    let cut = module + 4000;
    while ((page.charCodeAt(cut) & 0xC0) === 0x80) ++cut;  // not inside a byte's two characters
    const damaged = [
      ["cut off", page.slice(0, Math.floor(page.length * 0.6)), "cut off"],
      ["module cut", page.slice(0, cut) + page.slice(page.indexOf("</script>", module)), "not a whole WebAssembly module"],
      ["module damaged", page.slice(0, module + 100) + "\xC4<" + page.slice(module + 101), "stands for no byte"],
      ["module twice", page.replace("</body>", '<script type="application/wasm" id="module">AAAA</script></body>'), "module element"],
    ];
    for (const [what, bytes, reason] of damaged) {
      const program = path.join(work, "damaged.html"), out = path.join(work, "out.html");
      fs.writeFileSync(program, bytes, "latin1");
      let message = "";
      try {
        execFileSync(PACK, ["--cp437", "--program", program, path.join(work, "doc.txt"), out], { stdio: "pipe" });
      } catch (e) {
        message = String(e.stderr);
      }
      if (!message.includes(reason) || fs.existsSync(out)) {
        throw new Failure(`${what}: ${message ? "told " + JSON.stringify(message) : "accepted"}` +
                          (fs.existsSync(out) ? ", and OUTPUT was written" : ""));
      }
    }
    // The packed page still runs, with its title.
    const { page: shown } = await scripted(work, doc, ["Down"]);
    if (await shown.title() !== "Tool") throw new Failure("title " + await shown.title());
    checkClean(shown);
  },

  async sizes() {
    // 80 x 25 cells at every window size, with the PC's proportions, inside the window.
    const work = workFolder("sizes");
    for (const [width, height] of [[1280, 720], [800, 600], [500, 900], [400, 250]]) {
      const { page } = await scripted(work, manual(), ["PgDn"], { context: { viewport: { width, height } } });
      const box = await page.evaluate(() => {
        const r = document.getElementById("grid").getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      });
      const scale = Math.min(width / 720, height / 400);
      const near = (a, b) => Math.abs(a - b) < 1.5;
      if (!near(box[2], 720 * scale) || !near(box[3], 400 * scale) || box[0] < -0.5 || box[1] < -0.5 ||
          box[0] + box[2] > width + 0.5 || box[1] + box[3] > height + 0.5) {
        throw new Failure(`at ${width} x ${height} the screen is ${box.map((v) => v.toFixed(1))}`);
      }
      checkClean(page);
    }
    // A window that changes is fitted again.
    const { page } = await scripted(work, manual(), []);
    await page.setViewportSize({ width: 600, height: 900 });
    await waitFor(page, () => Math.abs(document.getElementById("grid").getBoundingClientRect().width - 600) < 1.5,
                  "the screen fitted to the new window");
  },
};

const name = process.argv[2];
if (!CASES[name]) {
  console.error("cases: " + Object.keys(CASES).join(" "));
  process.exit(2);
}
try {
  await CASES[name]();
  console.log(name + ": passed");
} catch (e) {
  console.error(name + ": " + (e instanceof Failure ? e.message : e.stack));
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  // A failed case keeps its folder for a look.
  if (!process.exitCode) for (const work of folders) fs.rmSync(work, { recursive: true, force: true });
}
