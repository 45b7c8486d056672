"""What the end-to-end scripts read off the screen and the document: a document line as a row
shows it, and the cells of a tmux capture with their colours.

The document is the raw form `textshow-pack --extract` writes: a header line (a flag byte, then
the title), then the text with LF line ends.

Commands (a capture made with `capture-pane -p -e -N` comes on standard input):
  title FILE              the title as the title row shows it
  shown-lines FILE M N    text lines M to N as rows show them, each as "number<TAB>text"; lines
                          with control bytes other than codes, links and tabs are left out, as
                          their glyphs are not modelled here
  colours ROW COLUMN      "fg bg" of that cell
  colours-of ROW CHAR     "fg bg" of the first cell on ROW that holds CHAR
  painted FG BG           "row:column=character" of each cell in those colours, on one line
A colour is a PC colour 0..15 from a 16-colour code, vga:N from a 24-bit colour of the VGA
palette, rgb:RRGGBB from another, 256:N from an indexed one, and - for the terminal's default.
"""
import os
import re
import sys

CODES = {3, 4, 5, 6, 16, 17}
LINK, TAB = 15, 9
COLUMNS, TITLE_COLUMNS = 80, 79

VGA = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
       "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI orders red before blue, the PC the other way


def read_document(path):
    """The title and the text lines; a final LF ends the last line, it starts no other."""
    with open(path, "rb") as f:
        header, _, text = f.read().partition(b"\n")
    lines = text.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return header[1:], lines


def shown_line(raw, strip=True):
    """What a row shows of a document line: codes and links hidden, tabs 8 blanks, cut at 80."""
    out, i = [], 0
    while i < len(raw):
        b = raw[i]
        i += 1
        if b == TAB:
            out.append(" " * 8)
        elif b == LINK:
            while i < len(raw) and 48 <= raw[i] <= 57:
                i += 1
        elif b not in CODES:
            out.append(bytes([b]).decode("cp437"))
    shown = "".join(out)[:COLUMNS]
    return shown.rstrip() if strip else shown


def plain(raw):
    """Whether every byte of the line is a printable character, a code, a link mark or a tab."""
    return all(b >= 32 and b != 127 or b in CODES or b in (LINK, TAB) for b in raw)


def _colour(params, k):
    """The colour an extended colour parameter at params[k] names, and how many it takes."""
    if k + 2 < len(params) and params[k + 1] == 5:
        return "256:%d" % params[k + 2], 3
    if k + 4 < len(params) and params[k + 1] == 2:
        rgb = "%02x%02x%02x" % tuple(params[k + 2:k + 5])
        return ("vga:%d" % VGA.index(rgb) if rgb in VGA else "rgb:" + rgb), 5
    return None, 1


def cells(capture):
    """The rows of a capture with escapes, each a list of (character, fg, bg). tmux writes a
    colour only where it changes, so colours carry over from one row to the next."""
    fg = bg = "-"
    rows = []
    for line in capture.split("\n"):
        row = []
        for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
            if not part.startswith("\x1b["):
                row.extend((ch, fg, bg) for ch in part)
                continue
            params = [int(p) if p else 0 for p in re.split("[;:]", part[2:-1])]
            k = 0
            while k < len(params):
                p, used = params[k], 1
                if p == 0:
                    fg = bg = "-"
                elif p == 39:
                    fg = "-"
                elif p == 49:
                    bg = "-"
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = str(ANSI_TO_PC[p % 10] + (8 if p >= 90 else 0))
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = str(ANSI_TO_PC[p % 10] + (8 if p >= 100 else 0))
                elif p in (38, 48):
                    colour, used = _colour(params, k)
                    if colour and p == 38:
                        fg = colour
                    elif colour:
                        bg = colour
                k += used
        rows.append(row)
    return rows


def main(argv):
    # Arguments and the capture are UTF-8 whatever the locale of the test run.
    sys.stdout.reconfigure(encoding="utf-8")
    command, args = argv[0], [os.fsencode(a).decode("utf-8") for a in argv[1:]]
    if command == "title":
        print(shown_line(read_document(args[0])[0])[:TITLE_COLUMNS].rstrip())
        return 0
    if command == "shown-lines":
        lines = read_document(args[0])[1]
        for n in range(int(args[1]), int(args[2]) + 1):
            if plain(lines[n - 1]):
                print("%d\t%s" % (n, shown_line(lines[n - 1])))
        return 0
    rows = cells(sys.stdin.buffer.read().decode("utf-8", "replace"))
    if command == "colours":
        row, column = int(args[0]), int(args[1])
        ok = row <= len(rows) and column <= len(rows[row - 1])
        print("%s %s" % rows[row - 1][column - 1][1:] if ok else "no-cell")
    elif command == "colours-of":
        row = rows[int(args[0]) - 1] if int(args[0]) <= len(rows) else []
        print(next(("%s %s" % (fg, bg) for ch, fg, bg in row if ch == args[1]), "no-" + args[1]))
    elif command == "painted":
        print(" ".join("%d:%d=%s" % (r, c, ch) for r, row in enumerate(rows, start=1)
                       for c, (ch, fg, bg) in enumerate(row, start=1) if (fg, bg) == tuple(args)))
    else:
        sys.exit("screen.py: unknown command " + command)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
