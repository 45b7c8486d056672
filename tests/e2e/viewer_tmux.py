"""The built-in manual in a real terminal emulator: the first page with its colours, a PgDn, and
Esc giving the terminal back with exit code 0."""
import os
import re
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("TEXTSHOW_BUILD_DIR", "build")
PROGRAM = os.environ.get("TEXTSHOW_PROGRAM", os.path.join(BUILD, "textshow"))
PACK = os.path.join(BUILD, "textshow-pack")
SOCKET = "viewer-e2e-%d" % os.getpid()

# 16-colour SGR codes of the PC colours, foreground (background is +10).
ANSI = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97]
STATUS, NORMAL, HIGHLIGHT = 0x3B, 0x4C, 0x40


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=True, capture_output=True, text=True).stdout


def screen_cells(capture):
    """(character, foreground, background) per cell of each row of a capture with escapes; the
    colours carry over from one row to the next as the capture writes them."""
    fg, bg, rows, out, i = None, None, [], [], 0
    row_text = capture
    while i < len(row_text):
        if row_text[i] == "\n":
            rows.append(out)
            out = []
            i += 1
            continue
        m = re.match(r"\x1b\[([0-9;:]*)m", row_text[i:])
        if m:
            params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))]
            j = 0
            while j < len(params):
                p = params[j]
                if p == 0:
                    fg = bg = None
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = p
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = p
                elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == 5:
                    if p == 38:
                        fg = ("256", params[j + 2])
                    else:
                        bg = ("256", params[j + 2])
                    j += 2
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                j += 1
            i += m.end()
            continue
        out.append((row_text[i], fg, bg))
        i += 1
    rows.append(out)
    return rows


def expect_colour(cell, attr, what):
    want = (ANSI[attr & 15], ANSI[(attr >> 4) & 7] + 10 if not attr & 0x80 else ANSI[8 + ((attr >> 4) & 7)] + 10)
    got = (cell[1], cell[2])
    assert got == want, "%s: colours %r, expected %r" % (what, got, want)


def shown_line(raw, strip=True):
    """What a row shows of a document line: codes and links hidden, tabs 8 blanks, cut at 80."""
    out, i = [], 0
    while i < len(raw):
        b = raw[i]
        i += 1
        if b == 9:
            out.extend([" "] * 8)
        elif b == 15:
            while i < len(raw) and 48 <= raw[i] <= 57:
                i += 1
        elif b in (3, 4, 5, 6, 16, 17):
            pass
        else:
            out.append(bytes([b]).decode("cp437"))
    shown = "".join(out)[:80]
    return shown.rstrip() if strip else shown


def wait_for(predicate, what, seconds=5.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        screen = tmux("capture-pane", "-p")
        if predicate(screen):
            return screen
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, screen))


def main():
    document = subprocess.run([PACK, "--extract", PROGRAM], check=True, capture_output=True).stdout
    lines = document.split(b"\n")
    title, text_lines = lines[0][1:], lines[1:]
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as tmp:
        code_file = os.path.join(tmp, "code")
        tmux("new-session", "-d", "-x", "80", "-y", "25", "-e", "TEXTSHOW_COLORS=16", "-e", "LANG=C.UTF-8",
             "sh -c '%s; echo $? > %s; echo ENDED; sleep 30'" % (PROGRAM, code_file))
        try:
            screen = wait_for(lambda s: "Esc to exit" in s, "the first page")
            rows = screen.split("\n")
            assert rows[0].rstrip() == shown_line(title)[:79].rstrip(), "title row %r" % rows[0]
            for n in range(1, 24):
                want = shown_line(text_lines[n - 1]) if all(b >= 32 and b != 127 or b in (3, 4, 5, 6, 9, 15, 16, 17)
                                                            for b in text_lines[n - 1]) else None
                if want is not None:
                    assert rows[n].rstrip() == want, "row %d: %r, expected %r" % (n + 1, rows[n], want)
            assert rows[24].startswith(" More.. \"P\"rint, \"F\"ind, \"R\"epeat, "), rows[24]
            assert rows[24].rstrip().endswith("L:   23"), rows[24]

            coloured = screen_cells(tmux("capture-pane", "-p", "-e", "-N"))
            expect_colour(coloured[0][0], STATUS, "title row")
            expect_colour(coloured[24][40], STATUS, "status row")
            expect_colour(coloured[1][79], NORMAL, "text row")
            # A highlighted cell on the first page (the manual opens with one).
            highlighted = False
            for n in range(1, 24):
                raw = text_lines[n - 1]
                on = next((i for i, b in enumerate(raw) if b in (3, 6, 16)), None)
                if on is not None and on + 1 < len(raw) and raw[on + 1] > 32 and 15 not in raw[:on + 2]:
                    column = len(shown_line(raw[:on], strip=False))
                    if column < 80 and 9 not in raw[:on]:
                        expect_colour(coloured[n][column], HIGHLIGHT, "highlight on row %d" % (n + 1))
                        highlighted = True
                        break
            assert highlighted, "no highlighted text found on the first page"

            tmux("send-keys", "PgDn")
            screen = wait_for(lambda s: s.split("\n")[24].rstrip().endswith("L:   45"), "the second page")
            want = shown_line(text_lines[22])
            assert screen.split("\n")[1].rstrip() == want, "after PgDn row 2: %r" % screen.split("\n")[1]

            tmux("send-keys", "Escape")
            wait_for(lambda s: "ENDED" in s, "the end of the program")
            with open(code_file) as f:
                assert f.read().strip() == "0", "exit code"
            state = tmux("display", "-p", "#{alternate_on} #{cursor_flag}").split()
            assert state == ["0", "1"], "terminal state after the end: %r" % state
        finally:
            subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("FAILED:", e)
        sys.exit(1)
