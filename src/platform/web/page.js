// The page's side of the machine: it runs the module, draws its 2000 cells as text, turns the
// browser's keys and touches into BIOS keystrokes, prints and downloads the outputs, and offers to
// read the document again when the program has ended. It builds the page only from DOM nodes and
// text: nothing the module hands over is ever read as markup.
"use strict";
(() => {
  const COLUMNS = 80, ROWS = 25;
  const $ = (id) => document.getElementById(id);
  const screenBox = $("screen"), grid = $("grid"), cursor = $("cursor"), notice = $("notice");
  const again = $("again"), typing = $("typing"), hint = $("hint");

  const bytesOf = (id) => Uint8Array.from(atob($(id).textContent.replace(/\s+/g, "")), (c) => c.charCodeAt(0));
  // The module stands one character per byte: U+0100 + b for a byte that is not printable ASCII.
  const moduleText = $("module").textContent;
  const moduleBytes = new Uint8Array(moduleText.length);
  for (let i = 0; i < moduleText.length; ++i) moduleBytes[i] = moduleText.charCodeAt(i) & 0xFF;

  // The embedded font, handed to the browser as bytes: no address is ever fetched.
  try {
    const face = new FontFace("textshow", bytesOf("font").buffer);
    document.fonts.add(face);
    face.load().then(fit, () => {});
  } catch (e) { /* the page's fallback monospace font then */ }

  // The keys as the module takes them: [kind, value, modifiers], kind "typed" (a code page 437
  // byte), "grey" (Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del: 0 to 9), "function"
  // (1 to 12) or "extended" (a code); the modifiers 1 Shift, 2 Ctrl, 4 Alt.
  const GREY = { Home: 0, ArrowUp: 1, PageUp: 2, ArrowLeft: 3, ArrowRight: 4, End: 5, ArrowDown: 6, PageDown: 7,
                 Insert: 8, Delete: 9 };
  const FKEY = /^F([1-9]|1[0-2])$/;

  // The key for the event, or null when the browser keeps it.
  function keystroke(e) {
    const altGraph = e.getModifierState("AltGraph");
    const ctrl = e.ctrlKey && !altGraph, alt = e.altKey && !altGraph;
    if (e.metaKey) return null;
    const modifiers = (e.shiftKey ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0);
    const f = FKEY.exec(e.code);
    if (f) {
      const n = Number(f[1]);
      // The browser's own: reload, full screen, its tools, closing the tab or the window.
      if (n === 5 || n === 11 || n === 12 || (n === 4 && (ctrl || alt))) return null;
      return ["function", n, modifiers];
    }
    // The keypad's keys without Num Lock come as the keys they stand for.
    const grey = e.code in GREY ? GREY[e.code] : e.code.startsWith("Numpad") ? GREY[e.key] : undefined;
    if (grey !== undefined) return alt ? null : ["grey", grey, modifiers];  // Alt: history and the like
    if (alt || ctrl) return null;
    switch (e.key) {
      case "Escape": return ["typed", 27];
      case "Enter": return ["typed", 13];
      case "Backspace": return ["typed", 8];
      case "Tab": return e.shiftKey ? ["extended", 15] : ["typed", 9];
    }
    if ([...e.key].length !== 1) return null;
    const b = byteOf.get(e.key);
    return b === undefined ? null : ["typed", b];
  }

  // What the module shows, kept for taps: the cells, the cursor.
  const cells = new Uint8Array(COLUMNS * ROWS * 2);
  let glyphs = [], byteOf = new Map();
  let cursorShown = false;
  const rowNodes = [];
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement("div");
    row.className = "row";
    grid.appendChild(row);
    rowNodes.push(row);
  }

  function drawRow(r, blink) {
    const frag = document.createDocumentFragment();
    let c = 0;
    while (c < COLUMNS) {
      const attr = cells[(r * COLUMNS + c) * 2 + 1];
      let text = "";
      while (c < COLUMNS && cells[(r * COLUMNS + c) * 2 + 1] === attr) text += glyphs[cells[(r * COLUMNS + c++) * 2]];
      const span = document.createElement("span");
      const background = blink ? (attr >> 4) & 7 : attr >> 4;
      span.className = "f" + (attr & 15).toString(16) + " b" + background.toString(16) +
                       (blink && attr & 0x80 ? " k" : "");
      span.textContent = text;
      frag.appendChild(span);
    }
    rowNodes[r].replaceChildren(frag);
  }

  function placeCursor(column, row, start, end) {
    cursorShown = start <= end && start < 14 && column >= 1 && column <= COLUMNS && row >= 1 && row <= ROWS;
    cursor.hidden = !cursorShown;
    cursor.style.left = (column - 1) * 100 / COLUMNS + "%";
    cursor.style.top = ((row - 1) + Math.min(start, 7) / 8) * 100 / ROWS + "%";
    cursor.style.height = (Math.min(end, 7) - Math.min(start, 7) + 1) / 8 * 100 / ROWS + "%";
    if (cursorShown) {
      typing.focus({ preventScroll: true });
    } else if (document.activeElement === typing) {
      typing.blur();
    }
  }

  // The outputs the module opened: the printer's stream and the file's bytes.
  const outputs = [null, null];
  let fileName = "";
  let bells = 0;
  let audio = null;

  function beep() {
    document.body.dataset.bells = ++bells;
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator(), gain = audio.createGain();
      tone.frequency.value = 800;
      gain.gain.value = 0.1;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (e) { /* no sound: the count stays */ }
  }

  // A file name the reader's system takes: the last part of the path, without the characters
  // that no file name may hold.
  function cleanName(name) {
    const base = name.split(/[\\/]/).pop().replace(/[\x00-\x1f\x7f<>:"|?*]/g, "_").replace(/^[\s.]+|[\s.]+$/g, "");
    return base || "document.txt";
  }

  function download(bytes, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The printer's stream as pages of text: the glyphs in UTF-8, the document's codes as bold,
  // underline and italic, a new page at each form feed; the page-length command is the page's.
  const STYLE = { 3: ["u", true], 4: ["u", false], 6: ["b", true], 5: ["b", false], 16: ["i", true], 17: ["i", false] };
  const utf8 = new TextDecoder();
  function printStream(bytes) {
    const pages = $("print");
    pages.replaceChildren();
    let page = null, span = null, run = 0;
    const style = { b: false, u: false, i: false };
    const flush = (end) => {
      if (end > run) span.textContent += utf8.decode(bytes.subarray(run, end));
    };
    const open = () => {
      span = document.createElement("span");
      span.className = (style.b ? "pb " : "") + (style.u ? "pu " : "") + (style.i ? "pi" : "");
      page.appendChild(span);
    };
    const newPage = () => {
      page = document.createElement("pre");
      pages.appendChild(page);
      open();
    };
    newPage();
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b >= 32 || b === 9 || b === 10) continue;
      flush(i);
      if (b === 27) {
        i += 2;  // ESC "C" n
      } else if (b === 12) {
        newPage();
      } else if (b in STYLE) {
        style[STYLE[b][0]] = STYLE[b][1];
        open();
      }
      run = i + 1;
    }
    flush(bytes.length);
    pages.printed = bytes;  // the job as a printer would have had it
    window.print();
  }

  // One run of the program: a fresh instance of the compiled module.
  let compiled = null;
  let run = null;

  class Ended {
    constructor(code) { this.code = code; }
  }

  function start() {
    // The module's wait for a key, or for time (which only the time and the break end).
    let waiting = null;
    const sleep = (forKey, ms) => new Promise((resolve) => {
      const done = () => { waiting = null; clearTimeout(timer); resolve(0); };
      const timer = forKey ? 0 : setTimeout(done, ms);
      waiting = { forKey, done };
    });
    let resumeValue = 0, pending = null;
    let instance = null, suspendedStack = 0;
    const memory = () => new Uint8Array(instance.exports.memory.buffer);
    const text = (pointer, length) => Array.from(memory().subarray(pointer, pointer + length), (b) => glyphs[b]).join("");

    // An import that may suspend the module: a Promise from `body` unwinds it, and the module is
    // rewound into the same call with the Promise's value.
    const suspending = (body) => (...args) => {
      const e = instance.exports;
      if (e.asyncify_get_state() === 2) {
        e.asyncify_stop_rewind();
        return resumeValue;
      }
      const result = body(...args);
      if (!(result instanceof Promise)) return result;
      pending = result;
      e.asyncify_start_unwind(e.suspended());  // the saved stack starts empty
      return 0;
    };

    const imports = {
      screen(pointer, changed, column, row, startLine, endLine, blink) {
        cells.set(memory().subarray(pointer, pointer + cells.length));
        for (let r = 0; r < ROWS; ++r) if (changed & (1 << r)) drawRow(r, blink);
        placeCursor(column, row, startLine, endLine);
        notice.hidden = true;
        document.body.dataset.frames = (Number(document.body.dataset.frames) || 0) + 1;
      },
      echo(pointer, length) {
        // Lines of text as the entry writes them (the usage, "Valid colours"), not screen cells.
        notice.textContent += utf8.decode(memory().slice(pointer, pointer + length)).replace(/\r/g, "");
        notice.hidden = false;
      },
      wait_key: suspending(() => sleep(true)),
      wait: suspending((ms) => sleep(false, ms)),
      bell: beep,
      // Ready: a browser that can print (bit 7 not busy, bit 4 selected); else off line.
      printer_status: () => (typeof window.print === "function" ? 0x90 : 0x08),
      output_open(output, pointer, length) {
        outputs[output] = [];
        if (output === 1) fileName = cleanName(text(pointer, length));
        return 1;
      },
      output_write(output, pointer, count) {
        outputs[output].push(memory().slice(pointer, pointer + count));
        return 1;
      },
      output_close(output, complete) {
        const parts = outputs[output] || [];
        outputs[output] = null;
        const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        parts.reduce((at, p) => (bytes.set(p, at), at + p.length), 0);
        if (output === 0) printStream(bytes);
        else if (complete) download(bytes, fileName);
        return 1;
      },
      exit(code) { throw new Ended(code); },
    };

    run = {
      key(k) {
        if (!instance) return;
        instance.exports["key_" + k[0]](k[1], k[2] || 0);
        if (waiting && waiting.forKey) waiting.done();
      },
      pressBreak() {
        if (!instance) return;
        instance.exports.key_break();
        if (waiting) waiting.done();
      },
    };

    return WebAssembly.instantiate(compiled, { env: imports }).then(async (made) => {
      instance = made;
      const e = instance.exports;
      if (e.__wasm_call_ctors) e.__wasm_call_ctors();
      suspendedStack = e.suspended();
      if (!glyphs.length) {
        for (let b = 0; b < 256; ++b) glyphs.push(String.fromCodePoint(e.glyph(b) || 32));
        glyphs.forEach((g, b) => { if (b >= 32 && !byteOf.has(g)) byteOf.set(g, b); });
        document.title = documentTitle(e, memory());
      }
      // The colour argument: the address after '#'.
      let command = "";
      try { command = decodeURIComponent(location.hash.slice(1)); } catch (x) { command = location.hash.slice(1); }
      const commandBytes = Uint8Array.from([...command].slice(0, 127), (ch) => byteOf.get(ch) ?? 63);
      memory().set(commandBytes, e.command());
      try {
        e.run(commandBytes.length);
        while (e.asyncify_get_state() === 1) {
          e.asyncify_stop_unwind();
          resumeValue = await pending;
          e.asyncify_start_rewind(suspendedStack);
          e.run(commandBytes.length);
        }
      } catch (x) {
        if (!(x instanceof Ended)) throw x;
        ended(x.code);
      }
    });
  }

  // The document's title: its header line after the flag, as the title row shows it.
  function documentTitle(e, memory) {
    const at = e.title_start(), length = e.title_length();
    const title = Array.from(memory.subarray(at, at + length), (b) => (b === 9 ? " " : glyphs[b])).join("").trim();
    return title || "textshow";
  }

  function ended(code) {
    run = null;
    document.body.dataset.exit = code;
    cursor.hidden = true;
    typing.blur();
    again.hidden = false;
    again.focus();
  }

  again.addEventListener("click", () => {
    again.hidden = true;
    notice.hidden = true;
    notice.textContent = "";
    delete document.body.dataset.exit;
    start();
  });

  document.addEventListener("keydown", (e) => {
    if (!run) return;
    const selected = String(window.getSelection() || "") !== "";
    if (e.ctrlKey && (e.code === "Pause" || e.key === "Cancel" || (e.key.toLowerCase() === "c" && !selected))) {
      e.preventDefault();
      run.pressBreak();
      return;
    }
    const k = keystroke(e);
    if (!k) return;
    e.preventDefault();
    run.key(k);
  });

  // The on-screen keyboard of a phone types into a field through this hidden input.
  typing.addEventListener("input", () => {
    if (!run) return;
    for (const ch of typing.value) {
      const b = byteOf.get(ch);
      if (b !== undefined) run.key(["typed", b]);
    }
    typing.value = "";
  });

  // Touch: a swipe pages, a tap on a menu digit follows it, a tap on a word of the key-help row
  // is that key.
  const HELP = { P: ["typed", 80], F: ["typed", 70], R: ["typed", 82], Esc: ["typed", 27], Y: ["typed", 89],
                 N: ["typed", 78], PgUp: ["grey", 2], PgDn: ["grey", 7], Hm: ["grey", 0], End: ["grey", 5],
                 "\u2191": ["grey", 1], "\u2193": ["grey", 6] };
  let touchStart = null;
  grid.addEventListener("touchstart", (e) => {
    if (e.touches.length === 1) touchStart = { x: e.touches[0].clientX, y: e.touches[0].clientY };
  }, { passive: true });
  grid.addEventListener("touchend", (e) => {
    if (!touchStart || !run || e.changedTouches.length !== 1) return;
    const t = e.changedTouches[0], dx = t.clientX - touchStart.x, dy = t.clientY - touchStart.y;
    touchStart = null;
    const box = grid.getBoundingClientRect(), cellHeight = box.height / ROWS;
    if (Math.abs(dy) > Math.max(2 * cellHeight, 30) && Math.abs(dy) > Math.abs(dx)) {
      run.key(["grey", dy < 0 ? GREY.PageDown : GREY.PageUp]);
      return;
    }
    if (Math.abs(dx) > cellHeight || Math.abs(dy) > cellHeight) return;  // a pan, not a tap
    const column = Math.floor((t.clientX - box.left) / box.width * COLUMNS);
    const row = Math.floor((t.clientY - box.top) / cellHeight);
    if (column < 0 || column >= COLUMNS || row < 0 || row >= ROWS) return;
    const key = tapKey(row, column);
    if (key) {
      e.preventDefault();
      run.key(key);
    } else if (cursorShown) {
      typing.focus();
    }
  });

  function tapKey(row, column) {
    const at = (c) => glyphs[cells[(row * COLUMNS + c) * 2]];
    if (row < ROWS - 1) {
      const ch = at(column);
      return ch >= "1" && ch <= "9" ? ["typed", ch.charCodeAt(0)] : null;
    }
    // The word under the finger, between blanks, commas and slashes; a quoted letter names it.
    const stop = (c) => " ,/".includes(at(c));
    let from = column, to = column;
    if (stop(column)) return null;
    while (from > 0 && !stop(from - 1)) --from;
    while (to < COLUMNS - 1 && !stop(to + 1)) ++to;
    let word = "";
    for (let c = from; c <= to; ++c) word += at(c);
    const quoted = /"(.)"/.exec(word);
    return HELP[quoted ? quoted[1].toUpperCase() : word] || null;
  }

  // The screen as large as the window allows, with the PC's cell proportions (9 x 16 dots): the
  // text is laid out at one size and scaled as a whole. Where that makes the type too small to
  // read (a phone held upright), it keeps a readable size, the page pans, and a hint says why.
  const READABLE = 9;  // px of type
  function fit() {
    grid.style.transform = "";
    const natural = grid.getBoundingClientRect();
    const typeAtOne = parseFloat(getComputedStyle(grid).fontSize) * 400 / natural.height;
    const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
    let scale = Math.min(width / 720, height / 400);
    const narrow = scale * typeAtOne < READABLE && height > width;
    if (narrow) scale = READABLE / typeAtOne;
    grid.style.transform = "scale(" + scale * 720 / natural.width + "," + scale * 400 / natural.height + ")";
    screenBox.style.width = scale * 720 + "px";
    screenBox.style.height = scale * 400 + "px";
    document.documentElement.classList.toggle("narrow", narrow);
    hint.hidden = !narrow;
    document.body.dataset.type = (scale * typeAtOne).toFixed(1);
  }
  window.addEventListener("resize", fit);
  fit();

  WebAssembly.compile(moduleBytes).then((m) => {
    compiled = m;
    return start();
  });
})();
