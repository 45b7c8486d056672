#!/usr/bin/env python3
"""A real terminal judges the frames: a scripted session of the viewer (every navigation key,
links, Find and Repeat, the line editor, the print dialog) in a document whose text, highlight
and status colours all have a background, and after every key the terminal's cells compared
with the video memory that the session leaves (terminals_oracle, the whole viewer on the
scripted machine).

  judge.py tmux|screen|xterm MODE [--unknown] [--board] [COLUMNSxROWS ...]

tmux: the program in one tmux server, whose screen is read through a second server whose pane
is a client of the first (the pane's own capture leaves out cells erased in a colour): glyph,
colours and attributes of every cell. screen: GNU screen in such a pane, the same. xterm: under
Xvfb with a fixed bitmap font and geometry, the background of every cell (and that the cell
holds no colour but its own two) read from a screenshot's pixels. MODE is mono, 16, 256 or
truecolor (GNU screen shows no truecolour).
--board: a checkerboard instead, whose colours change at every cell (rows drawn a pen at a
time), in a short session of page and line keys.
--unknown: the program cannot tell which terminal it runs in, and counts on no fill: in tmux
under an outer terminal's name (TERM=xterm-256color), in GNU screen with tmux's variable too.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

BUILD = os.environ.get("TEXTSHOW_BUILD_DIR", "build")
PROGRAM = os.path.join(BUILD, "textshow")
PACK = os.path.join(BUILD, "textshow-pack")
ORACLE = os.path.join(BUILD, "tests", "terminals", "terminals_oracle")

COLOURS = "1F,4E,30"  # white on blue, yellow on red, black on cyan
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
VGA256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
VGA = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
       "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]
DEFAULT_FG, DEFAULT_BG = "c0c0c0", "203040"  # xterm's own colours, told apart from the PC's
# Glyphs that cover most of their cell: the background may not be the most common colour.
DENSE = {0x02, 0x08, 0x0A, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}

# The session, one key a step. The first frame is step 0.
KEYS = (
    ["Down", "Down", "Down", "Up", "Up", "Up", "Up", "PgDn", "PgDn", "Space", "PgUp", "Down", "Up", "End",
     "Up", "Up", "Down", "Home", "PgDn", "Up", "Home"]
    # links: forward to a page whose first line follows a highlight, back, and one that scrolls
    + ["1", "Up", "Up", "Home", "2", "Home", "3", "Down", "Home"]
    # Find: a word on the first page, one that jumps, Repeat, and one not there (a message)
    + ["F", "w", "a", "r", "r", "a", "n", "t", "y", "Enter", "R", "F", "Del", "t", "w", "e", "l", "v", "e",
       "Enter", "R", "R", "Home", "F", "z", "q", "Enter"]
    # the editor's keys in the Find field, then Esc
    + ["F", "a", "b", "c", "Left", "Left", "BSpace", "Ins", "x", "Home", "Del", "End", "y", "Esc"]
    # the print dialog: to a file, the name edited, then Esc
    + ["P", "F", "End", "BSpace", "BSpace", "z", "Esc", "Down", "Down", "PgUp", "End", "PgUp", "PgUp", "Home"]
)
BOARD_KEYS = ["PgDn", "Down", "Up", "PgUp", "End", "Home"]
# How long a loaded machine may take to show what a key leads to, beyond the time the program
# waits by itself (a message stands for two seconds). A step ends as soon as its screen shows, so
# only a screen that never comes costs this time.
DEADLINE = 30


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class Failure(Exception):
    """A terminal that did not come up."""


def document():
    """A header that allows a file, then about 200 lines: menus with links, highlights that run
    over rows and start right before a page's first line, rules and dot leaders, tabs."""
    hl, end, link = b"\x03", b"\x04", b"\x0f"
    lines = [b"fJudged frames: colours everywhere"]
    body = []
    body.append(b"   Menu")
    body.append(b"  1" + link + b"60 Prices, after a highlight")
    body.append(b"  2" + link + b"120 Terms of sale")
    body.append(b"  3" + link + b"9 Notes, a short jump")
    body.append(b"\xc4" * 78)
    for i in range(5, 14):
        body.append(b"  Item %02d " % i + b"." * 50 + b" %3d.00" % (i * 7))
    body.append(b"Every item carries a warranty of one year, " + hl + b"highlighted" + end + b" here.")
    body.append(b"\t" + hl + b"A highlight that runs on over rows" + b" " * 10)
    body.append(b"\tand goes on" + end + b", then stops.")
    while len(body) < 57:
        n = len(body) + 1
        body.append(b"Line %d: " % n + (b"=" * (n % 40)) + b" text" + (b"\xcd" * (n % 7)))
    body.append(hl + b"A highlight before the prices")
    body.append(b"   that goes on")
    body.append(b"   and on" + b"\xb1" * 20)
    body.append(b"   Prices" + end)  # line 60: the link's target
    while len(body) < 119:
        n = len(body) + 1
        body.append(b"  Part %03d " % n + b"." * (n % 60) + b" %4d" % (n * 3) + (hl + b" new" + end if n % 9 == 0 else b""))
    body.append(b"   Terms of sale")  # line 120
    for n in range(121, 200):
        text = b"Line %d of the terms" % n
        if n == 150:
            text = b"All hardware carries a twelve month return-to-base warranty."
        if n % 11 == 0:
            text = hl + text + b"\xdb\xdb"
        if n % 11 == 3:
            text = text + end
        body.append(text)
    return b"\n".join(lines + body) + b"\n"


def checkerboard():
    """60 lines of 80 cells, each in the other colour (highlight or normal) than its neighbours
    and than the cell a page (22 lines) on."""
    lines = [b"fA checkerboard"]
    for line in range(60):
        row = b""
        for column in range(80):
            on = (line + column + line // 22) % 2 == 0
            row += (b"\x03" if on else b"\x04") + b"abcdefghijklmnopqrstuvwxyz"[(line + column) % 26:][:1]
        lines.append(row)
    return b"\n".join(lines) + b"\n"


class Session:
    """The expected screens of the session, from the oracle."""

    def __init__(self, work, mode, board=False):
        raw = os.path.join(work, "doc.raw")
        with open(raw, "wb") as f:
            f.write(checkerboard() if board else document())
        self.keys = BOARD_KEYS if board else KEYS
        self.program = os.path.join(work, "judged")
        run([PACK, "--cp437", "--keep-tabs", "-c", COLOURS, raw, self.program])
        text = os.path.join(work, "doc.text")
        run([PACK, "--extract", self.program, text])
        keys = os.path.join(work, "keys")
        with open(keys, "w") as f:
            f.write("\n".join(self.keys) + "\n")
        out = run([ORACLE, text, COLOURS, mode, keys])
        self.screens = [json.loads(line) for line in out.splitlines()]
        if len(self.screens) != len(self.keys) + 1:
            fail("the oracle read %d keys of %d" % (len(self.screens) - 1, len(self.keys)))
        self.mode = mode

    def expected(self, step, columns, rows):
        """The screen at the key read after the step, and before it the screens of the waits
        on the way, each with its time: ((grid, cursor), [(seconds, (grid, cursor)), ...])."""
        screen = self.screens[step]
        return (self.cells(screen, columns, rows),
                [(wait["ms"] / 1000, self.cells(wait, columns, rows)) for wait in screen["waits"]])

    def cells(self, screen, columns, rows):
        """The terminal's cells, (glyph, fg, bg, bold, underline, blink, reverse) with colours
        as terminal colour numbers or None for the default, and where the cursor shows."""
        skip = 1 if rows < 25 else 0
        grid = []
        for row in range(1, rows + 1):
            line = []
            for column in range(1, columns + 1):
                srow = row + skip
                if srow > 25 or column > 80:
                    line.append((" ", None, None, 0, 0, 0, 0))
                    continue
                glyph, attr = screen["cells"][(srow - 1) * 80 + column - 1]
                line.append(self.look(glyph, attr, screen))
            grid.append(line)
        visible, column, row = screen["cursor"]
        return grid, ((column, row - skip) if visible else None)

    def look(self, glyph, attr, screen):
        if self.mode == "mono":
            bold, underline, blink, reverse, hidden = screen["mono"][str(attr)]
            return (" " if hidden else glyph, None, None, bold, underline, blink, reverse)
        bit7 = attr & 0x80
        fg, bg = attr & 15, (attr >> 4) & 7
        if bit7 and not screen["blink"]:
            bg |= 8
        table = {"16": lambda c: PC_TO_ANSI[c & 7] + (c & 8), "256": lambda c: VGA256[c],
                 "truecolor": lambda c: "rgb:" + VGA[c]}[self.mode]
        return (glyph, table(fg), table(bg), 0, 0, 1 if bit7 and screen["blink"] else 0, 0)


def run(command, **kw):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if result.returncode != 0:
        fail("%s: %s" % (" ".join(command), result.stderr.decode(errors="replace")))
    return result.stdout.decode()


def seen(cell):
    """What a reader sees of a cell: a blank shows its background (and an underline) only."""
    glyph, fg, bg, bold, underline, blink, reverse = cell
    if reverse:
        fg, bg = ("bg" if bg is None else bg), ("fg" if fg is None else fg)
    if glyph == " ":
        return (" ", bg, underline)
    return (glyph, fg, bg, bold, underline, blink)


def differences(expected, got):
    out = []
    for r, (erow, grow) in enumerate(zip(expected, got), 1):
        for c, (e, g) in enumerate(zip(erow, grow), 1):
            if seen(e) != seen(g):
                out.append("row %d column %d: expected %s, shown %s" % (r, c, seen(e), seen(g)))
    return out


# --- tmux and GNU screen ----------------------------------------------------------------------

def parse_sgr(params, state):
    parts = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(parts):
        p = parts[i]
        if p == 0:
            state.update(fg=None, bg=None, bold=0, underline=0, blink=0, reverse=0)
        elif p == 1:
            state["bold"] = 1
        elif p == 4:
            state["underline"] = 1
        elif p == 5:
            state["blink"] = 1
        elif p == 7:
            state["reverse"] = 1
        elif p == 22:
            state["bold"] = 0
        elif p == 24:
            state["underline"] = 0
        elif p == 25:
            state["blink"] = 0
        elif p == 27:
            state["reverse"] = 0
        elif 30 <= p <= 37:
            state["fg"] = p - 30
        elif 40 <= p <= 47:
            state["bg"] = p - 40
        elif 90 <= p <= 97:
            state["fg"] = p - 90 + 8
        elif 100 <= p <= 107:
            state["bg"] = p - 100 + 8
        elif p == 39:
            state["fg"] = None
        elif p == 49:
            state["bg"] = None
        elif p in (38, 48) and i + 2 < len(parts) and parts[i + 1] == 5:
            state["fg" if p == 38 else "bg"] = parts[i + 2]
            i += 2
        elif p in (38, 48) and i + 4 < len(parts) and parts[i + 1] == 2:
            state["fg" if p == 38 else "bg"] = "rgb:%02x%02x%02x" % tuple(parts[i + 2:i + 5])
            i += 4
        i += 1


def parse_capture(text, columns, rows):
    grid = []
    state = dict(fg=None, bg=None, bold=0, underline=0, blink=0, reverse=0)
    for line in text.split("\n")[:rows]:
        cells = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("@" <= line[j] <= "~"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    parse_sgr(line[i + 2:j], state)
                i = j + 1
                continue
            cells.append((ch, state["fg"], state["bg"], state["bold"], state["underline"], state["blink"],
                          state["reverse"]))
            i += 1
        cells += [(" ", None, None, 0, 0, 0, 0)] * (columns - len(cells))
        grid.append(cells[:columns])
    while len(grid) < rows:
        grid.append([(" ", None, None, 0, 0, 0, 0)] * columns)
    return grid


class Tmux:
    """The program in server A, read through server B, whose pane is a client of A; with
    `screen`, A's pane runs GNU screen, which runs the program."""

    KEYS = {"PgDn": "NPage", "PgUp": "PPage", "Ins": "IC", "Del": "DC", "Esc": "Escape"}

    def __init__(self, work, program, mode, columns, rows, screen=False, unknown=False):
        self.columns, self.rows = columns, rows
        tag = "%d-%d-%dx%d" % (os.getpid(), time.monotonic_ns() % 100000, columns, rows)
        self.inner, self.outer = "judge-a-" + tag, "judge-b-" + tag
        # The outer server's pane must have no bce, so that the client draws every cell it reads.
        conf = os.path.join(work, "tmux.conf")
        inner_conf = os.path.join(work, "tmux-inner.conf")
        for path, term in ((conf, "tmux-256color"), (inner_conf, "xterm-256color" if unknown and not screen else "tmux-256color")):
            with open(path, "w") as f:
                # The inner server passes truecolour on to its client, the outer pane.
                f.write("set -g status off\nset -g default-terminal %s\nset -g escape-time 0\n"
                        "set -as terminal-features ',tmux-256color:RGB'\n" % term)
        env = ["-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "-e", "TEXTSHOW_COLORS=" + mode]
        command = program
        if screen:
            folder = os.path.join(work, "screens")
            os.makedirs(folder, mode=0o700, exist_ok=True)
            rc = os.path.join(work, "screenrc")
            with open(rc, "w") as f:
                f.write("startup_message off\nterm screen-256color\nvbell off\naltscreen on\n")
            command = "env %s SCREENDIR=%s screen -c %s %s" % ("" if unknown else "-u TMUX", folder, rc, program)
        self.tm(self.inner, "-f", inner_conf, "new-session", "-d", "-s", "main", "-x", str(columns), "-y", str(rows),
                *env, command)
        self.tm(self.outer, "-f", conf, "new-session", "-d", "-s", "outer", "-x", str(columns), "-y", str(rows),
                "env -u TMUX tmux -L %s attach -t main" % self.inner)

    @staticmethod
    def tm(socket, *args):
        return subprocess.run(["tmux", "-L", socket] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode(errors="replace")

    def send(self, key):
        if len(key) == 1:
            self.tm(self.inner, "send-keys", "-t", "main", "-l", key)
        else:
            self.tm(self.inner, "send-keys", "-t", "main", self.KEYS.get(key, key))

    def cells(self):
        return parse_capture(self.tm(self.outer, "capture-pane", "-p", "-e", "-N", "-t", "outer"), self.columns,
                             self.rows)

    def close(self):
        # A server that ends leaves its socket behind.
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        for socket in (self.outer, self.inner):
            self.tm(socket, "kill-server")
            for _ in range(100):
                if subprocess.run(["tmux", "-L", socket, "has-session"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 0:
                    break
                time.sleep(0.02)
            try:
                os.remove(os.path.join(folder, socket))
            except OSError:
                pass


# --- xterm ------------------------------------------------------------------------------------

CELL_W, CELL_H = 6, 13
FONT = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1"


def rgb256(n):
    if n < 16:
        return VGA[PC_TO_ANSI[n & 7] + (n & 8)]
    if n >= 232:
        v = 8 + 10 * (n - 232)
        return "%02x%02x%02x" % (v, v, v)
    n -= 16
    levels = [0, 95, 135, 175, 215, 255]
    return "%02x%02x%02x" % (levels[n // 36], levels[n // 6 % 6], levels[n % 6])


class Xterm:
    KEYS = {"PgDn": "Next", "PgUp": "Prior", "Ins": "Insert", "Del": "Delete", "BSpace": "BackSpace",
            "Enter": "Return", "Esc": "Escape", "Space": "space"}

    def __init__(self, work, program, mode):
        self.columns, self.rows = 80, 25
        self.mode = mode
        self.xvfb = self.xterm = None
        self.log = open(os.path.join(work, "x.log"), "w+")
        # The window is watched for until a deadline. An xterm that cannot open its display ends
        # before it starts the program (seen with several servers starting and ending at once),
        # and is started again on a new server.
        deadline = time.monotonic() + DEADLINE
        while True:
            self.start(program, mode)
            self.window = None
            while self.window is None and self.xterm.poll() is None and time.monotonic() < deadline:
                out = subprocess.run(["xdotool", "search", "--name", "judged"], env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL).stdout.split()
                if out:
                    self.window = out[0].decode()
                else:
                    time.sleep(0.05)
            if self.window is not None:
                return
            ended = self.xterm.poll()
            self.close_processes()
            if ended is None or time.monotonic() >= deadline:
                self.log.seek(0)
                told = self.log.read().strip()
                self.log.close()
                raise Failure("no xterm window came up in %d s (xterm %s): %s" % (
                    DEADLINE, "running" if ended is None else "ended with %d" % ended, told))
            print("xterm ended with %d before its window came up; started again on a new server" % ended)

    def start(self, program, mode):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x400x24", "-nolisten",
                                      "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                os.close(read)
                self.close_processes()
                self.log.close()
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        # Its palette as the PC's in ANSI order, so that every colour is known to the pixel.
        resources = ["-xrm", "XTerm*allowSendEvents: true", "-xrm", "XTerm*cursorBlink: false"]
        for i in range(16):
            resources += ["-xrm", "XTerm*color%d: #%s" % (i, rgb256(i))]
        self.xterm = subprocess.Popen(
            ["xterm", "-geometry", "80x25+0+0", "-bw", "0", "-b", "0", "+sb", "-u8", "-fn", FONT, "-fg",
             "#" + DEFAULT_FG, "-bg", "#" + DEFAULT_BG, "-tn", "xterm-256color", "-title", "judged"] + resources +
            ["-e", "env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TEXTSHOW_COLORS=" + mode, program],
            env=self.env, stdout=self.log, stderr=self.log)

    def send(self, key):
        if len(key) == 1:
            command = ["xdotool", "type", "--window", self.window, key]
        else:
            command = ["xdotool", "key", "--window", self.window, self.KEYS.get(key, key)]
        subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pixels(self):
        width, height = self.columns * CELL_W, self.rows * CELL_H
        data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % (width, height), "-depth", "8",
                               "rgb:-"], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return data, width

    def close_processes(self):
        for p in (self.xterm, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def close(self):
        self.close_processes()
        self.log.close()


def xterm_colour(colour, mode, default):
    if colour is None or colour in ("fg", "bg"):
        return {"fg": DEFAULT_FG, "bg": DEFAULT_BG}.get(colour, default)
    if isinstance(colour, str):
        return colour[len("rgb:"):]
    return rgb256(colour)


def xterm_differences(expected, shot, cursor, mode):
    data, width = shot
    if len(data) < width * 25 * CELL_H * 3:
        return ["no screenshot"]
    out = []
    for r, erow in enumerate(expected, 1):
        for c, cell in enumerate(erow, 1):
            if (c, r) == cursor:
                continue
            glyph, fg, bg, bold, underline, blink, reverse = cell
            if reverse:
                fg, bg = ("bg" if bg is None else bg), ("fg" if fg is None else fg)
            want_bg = xterm_colour(bg, mode, DEFAULT_BG)
            want_fg = xterm_colour(fg, mode, DEFAULT_FG)
            counts = {}
            for y in range((r - 1) * CELL_H, r * CELL_H):
                row = y * width * 3
                for x in range((c - 1) * CELL_W, c * CELL_W):
                    i = row + x * 3
                    px = data[i:i + 3].hex()
                    counts[px] = counts.get(px, 0) + 1
            common = max(counts, key=counts.get)
            dense = glyph != " " and ord(glyph) > 127 and glyph_byte(glyph) in DENSE
            stray = set(counts) - {want_bg, want_fg}
            if bold and mode == "mono":
                stray = set()  # a bold font's colours are xterm's own choice
            if bold and glyph != " " and not dense:
                # xterm makes a bold glyph by striking it twice, a pixel apart: a capital may then
                # cover more of its cell than the background does, which must show all the same.
                wrong = common not in (want_bg, want_fg) or want_bg not in counts
            else:
                wrong = common != want_bg and not dense
            if wrong or stray or (glyph == " " and len(counts) > 1 and not underline):
                out.append("row %d column %d %r: expected background %s, pixels %s" % (r, c, glyph, want_bg,
                                                                                      sorted(counts.items())))
    return out


_CP437 = {}


def glyph_byte(glyph):
    if not _CP437:
        for b in range(256):
            try:
                _CP437[bytes([b]).decode("cp437")] = b
            except UnicodeDecodeError:
                pass
    return _CP437.get(glyph, -1)


# --- the session ------------------------------------------------------------------------------

def watch(compare, expected, seconds):
    """Compares until the screen shows what is expected or the time is up; the differences
    left, none when it showed."""
    deadline = time.monotonic() + seconds
    while True:
        diff = compare(expected)
        if not diff or time.monotonic() > deadline:
            return diff
        time.sleep(0.02)


def judge(keys, expected_at, compare, send, what):
    for step in range(len(keys) + 1):
        if step > 0:
            send(keys[step - 1])
        key = "the first frame" if step == 0 else "key %d (%s)" % (step, keys[step - 1])
        expected, waits = expected_at(step)
        # A message is watched for until it shows, as the screen after it may look like the one
        # before the key: the next key would then come while it stands. One not seen (the
        # machine too busy to look within its time) only lets the judge go on.
        for _, message in waits:
            diff = watch(compare, message, DEADLINE)
            if diff:
                print("%s, after %s: the message did not show: %d cells differ\n  %s" % (what, key, len(diff), "\n  ".join(diff[:8])))
        diff = watch(compare, expected, DEADLINE + sum(seconds for seconds, _ in waits))
        if diff:
            return ["%s, after %s: %d cells differ\n  %s" % (what, key, len(diff), "\n  ".join(diff[:8]))]
    return []


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("tmux", "screen", "xterm"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    terminal, mode = sys.argv[1], sys.argv[2]
    unknown = "--unknown" in sys.argv[3:]
    board = "--board" in sys.argv[3:]
    if mode not in ("mono", "16", "256", "truecolor") or (terminal == "screen" and mode == "truecolor"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sizes = [tuple(int(n) for n in s.split("x")) for s in sys.argv[3:] if not s.startswith("--")] or [(80, 25)]
    needed = {"tmux": ["tmux"], "screen": ["tmux", "screen"], "xterm": ["Xvfb", "xterm", "xdotool", "import"]}
    for tool in needed[terminal]:
        if shutil.which(tool) is None:
            fail("%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="judge-")

    def what(columns, rows):
        return "%s%s, %s%s, %dx%d" % (terminal, " taken for an unknown terminal" if unknown else "",
                                      "the checkerboard, " if board else "", mode, columns, rows)

    def judged(columns, rows, failures):
        folder = os.path.join(work, "%dx%d" % (columns, rows))
        os.mkdir(folder)
        if terminal == "xterm":
            t = Xterm(folder, session.program, mode)
            compare = lambda e: xterm_differences(e[0], t.pixels(), e[1], mode)
        else:
            t = Tmux(folder, session.program, mode, columns, rows, screen=terminal == "screen", unknown=unknown)
            compare = lambda e: differences(e[0], t.cells())
        try:
            failures += judge(session.keys, lambda s: session.expected(s, columns, rows), compare, t.send,
                              what(columns, rows))
        finally:
            t.close()

    def judged_or_told(columns, rows, failures):
        try:
            judged(columns, rows, failures)
        except Failure as e:
            failures.append("%s: %s" % (what(columns, rows), e))
        except Exception:  # a fault of the judge's own fails the test too
            failures.append("%s: %s" % (what(columns, rows), traceback.format_exc()))

    try:
        session = Session(work, mode, board)
        # The sizes side by side: most of a session's time is its messages' two seconds.
        failures = {size: [] for size in sizes}
        threads = [threading.Thread(target=judged_or_told, args=(*size, failures[size])) for size in sizes]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for size in sizes:
        print("%s: %s" % (what(*size), "differs" if failures[size] else "every cell as the video memory after every key"))
    failed = [f for size in sizes for f in failures[size]]
    if failed:
        fail("\n".join(failed))

if __name__ == "__main__":
    main()
