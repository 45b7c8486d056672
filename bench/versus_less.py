#!/usr/bin/env python3
"""textshow beside less on the same text, in an 80 x 25 pty, with ptybench.py (beside this
script): bytes per step in 16, 256 and truecolor colours and without colour, as xterm
(TERM=xterm-256color with XTERM_VERSION) and as tmux (TERM=tmux-256color with TMUX); the bytes
of a checkerboard (a document whose colour changes every cell) against `less -R`; and CPU per
1000 keys of each kind from the process's own accounting (/proc/PID/schedstat), beside a floor
program (floor.c) that only waits for each key, reads it and writes as many bytes. The runs are
interleaved in rounds, so that a change in the machine's load falls on every program alike, and
the table gives the medians (the minimum beside it where the rounds differ).

  bench/versus_less.py BUILD_DIR [ROUNDS]      (default: build, 5 rounds)

The text is sample-20k.txt beside this script, packed with `textshow-pack --cp437 --keep-tabs`.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
ptybench = os.path.join(here, "ptybench.py")
sample = os.path.join(here, "sample-20k.txt")
work = tempfile.mkdtemp(prefix="versus-less-")


def pack(text, name, *options):
    program = os.path.join(work, name)
    subprocess.run([os.path.join(build, "textshow-pack"), *options, text, program], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return program


# The checkerboard: 60 lines of 80 cells, each cell in the other colour than its neighbours
# (underline on and off, shown as the highlight and the normal colour), and every cell in the
# other colour a page (22 lines) on; for less the same cells in the same colours as SGR.
HIGHLIGHT, NORMAL = "\x1b[1;33m", "\x1b[0;37m"
board_raw = bytearray(b"# Checkerboard\r")
board_sgr = []
for line in range(60):
    row_raw, row_sgr = bytearray(), []
    for column in range(80):
        glyph = "abcdefghijklmnopqrstuvwxyz"[(line + column) % 26]
        on = (line + column + line // 22) % 2 == 0
        row_raw += bytes([3 if on else 4]) + glyph.encode()
        row_sgr.append((HIGHLIGHT if on else NORMAL) + glyph)
    board_raw += row_raw + b"\r"
    board_sgr.append("".join(row_sgr) + "\x1b[0m")
with open(os.path.join(work, "board.txt"), "wb") as f:
    f.write(board_raw)
with open(os.path.join(work, "board-sgr.txt"), "w") as f:
    f.write("\n".join(board_sgr) + "\n")

program = pack(sample, "sample", "--cp437", "--keep-tabs")

# The floor: a program that only waits for each key, reads it and writes a prepared frame of the
# size textshow writes for that key (floor.c beside this script); where no C compiler is found,
# its column is left out.
floor = os.path.join(work, "floor")
try:
    subprocess.run(["cc", "-O2", "-o", floor, os.path.join(here, "floor.c")], check=True)
except (OSError, subprocess.CalledProcessError):
    floor = None
board = pack(os.path.join(work, "board.txt"), "board", "--raw", "--cp437", "--colours", "07,0E,70")

# The search row searches a word on the first page ("warranty", line 14: a scroll of three
# lines); "twelve" (line 255) jumps.
STEPS = ["first", "Down", "Up", "PgDn", "PgUp", "End", "Home", "find", "search", "again", "jump", "end"]
OURS = "first,Down,Up,PgDn,PgUp,End,Home,find=F,search=text:warranty\\r,again=F,jump=text:twelve\\r,end=Esc"
LESS = "first,Down,Up,PgDn,PgUp,End,Home,find=/,search=text:warranty\\r,again=/,jump=text:twelve\\r,end=q"
BOARD_STEPS = ["first", "PgDn", "Down"]
BOARD_OURS = "first,PgDn,Down,end=Esc"
BOARD_LESS = "first,PgDn,Down,end=q"
# 1000 keys of each kind: ten times 50 lines down and back; fifty times 10 pages down and back.
LINE_KEYS = "first,PgDn,PgDn," + ",".join(["Down*50,Up*50"] * 10) + ","
PAGE_KEYS = "first," + ",".join(["PgDn*10,PgUp*10"] * 50) + ","
KINDS = {"Down/Up": (LINE_KEYS, ("Down#", "Up#")), "PgDn/PgUp": (PAGE_KEYS, ("PgDn#", "PgUp#"))}
TERMINALS = {
    "xterm": ["--term", "xterm-256color", "--env", "XTERM_VERSION=XTerm(379)", "--unset", "TMUX"],
    "tmux": ["--term", "tmux-256color", "--env", "TMUX=/tmp/tmux-0/bench,1,0", "--unset", "XTERM_VERSION"],
}
MODES = ("16", "256", "truecolor", "mono")
LESS_ENV = ["--unset", "LESS", "--unset", "LESSOPEN", "--unset", "LESSCLOSE", "--env", "LESSHISTFILE=-"]


def ours(terminal, mode):
    return TERMINALS[terminal] + ["--env", "TEXTSHOW_COLORS=" + mode, "--unset", "NO_COLOR", "--unset", "COLORTERM"]


def bench(script, command, options, settle="0.03"):
    out = os.path.join(work, "run.jsonl")
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["python3", ptybench, "--repeat", "1", "--warmup", "0", "--settle", settle, "--response-wait", "0.3",
                    "--script", script, "--json", out] + options + ["--"] + command, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs = [json.loads(line) for line in open(out)]
    return next(r for r in runs if r.get("type") == "run")


def step_bytes(run, names):
    return {name: next(s["bytes"] for s in run["steps"] if s["label"] == name) for name in names}


def cpu_ms(run, prefixes):
    return sum(s["cpu_ms"] or 0 for s in run["steps"] if s["label"].startswith(prefixes))


# Every measurement, one run of it per round: name -> (script, command, options, settle, reading).
measures = {}
for terminal in TERMINALS:
    for mode in MODES:
        measures[("bytes", terminal, mode)] = (OURS, [program], ours(terminal, mode), "0.03",
                                               lambda r: step_bytes(r, STEPS))
    measures[("bytes", terminal, "less")] = (LESS, ["less", sample], TERMINALS[terminal] + LESS_ENV, "0.03",
                                             lambda r: step_bytes(r, STEPS))
for mode in MODES[:3]:
    measures[("board", "xterm", mode)] = (BOARD_OURS, [board], ours("xterm", mode), "0.03",
                                          lambda r: step_bytes(r, BOARD_STEPS))
measures[("board", "xterm", "less")] = (BOARD_LESS, ["less", "-R", os.path.join(work, "board-sgr.txt")],
                                        TERMINALS["xterm"] + LESS_ENV, "0.03", lambda r: step_bytes(r, BOARD_STEPS))
# The bytes textshow writes for each key of a kind, as xterm in 16 colours (the same every round).
FLOOR_BYTES = {"Down/Up": ("Down", "Up"), "PgDn/PgUp": ("PgDn", "PgUp")}
for kind, (keys, prefixes) in KINDS.items():
    measures[("cpu", kind, "16")] = (keys + "end=Esc", [program], ours("xterm", "16"), "0.005",
                                     lambda r, p=prefixes: cpu_ms(r, p))
    measures[("cpu", kind, "less")] = (keys + "end=q", ["less", sample], TERMINALS["xterm"] + LESS_ENV, "0.005",
                                       lambda r, p=prefixes: cpu_ms(r, p))

readings = {name: [] for name in measures}
for round_ in range(rounds):
    for name, (script, command, options, settle, read) in measures.items():
        readings[name].append(read(bench(script, command, options, settle)))
    if floor:
        for kind, (keys, prefixes) in KINDS.items():
            down, up = (readings[("bytes", "xterm", "16")][-1][step] for step in FLOOR_BYTES[kind])
            run = bench(keys + "end=Esc", [floor, str(down), str(up)], TERMINALS["xterm"], "0.005")
            readings.setdefault(("cpu", kind, "floor"), []).append(cpu_ms(run, prefixes))
    print("round %d of %d done" % (round_ + 1, rounds), file=sys.stderr)


def cell(values):
    median, low = statistics.median(values), min(values)
    return "%g" % median if median == low else "%g (%g)" % (median, low)


def table(title, kind, columns, steps):
    print("\n" + title)
    print("| step | " + " | ".join("%s %s" % c for c in columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for step in steps:
        print("| %s | %s |" % (step, " | ".join(cell([r[step] for r in readings[(kind,) + c]]) for c in columns)))


print("%d rounds; medians, the minimum in brackets where the rounds differ" % rounds)
table("bytes per step", "bytes", [(t, m) for t in TERMINALS for m in MODES + ("less",)], STEPS)
table("the checkerboard (less -R)", "board", [("xterm", m) for m in MODES[:3] + ("less",)], BOARD_STEPS)
def spread(values):
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))


print("\nCPU per 1000 keys, ms (xterm, 16 colours): median (least-most); the floor waits, reads and")
print("writes as many bytes")
print("| keys | textshow | less | ratio | floor | floor / less |")
print("|---|---|---|---|---|---|")
for kind in KINDS:
    ours_ms, less_ms = readings[("cpu", kind, "16")], readings[("cpu", kind, "less")]
    floor_ms = readings.get(("cpu", kind, "floor"))
    print("| %s | %s | %s | %.2f | %s | %s |" % (
        kind, spread(ours_ms), spread(less_ms), statistics.median(ours_ms) / statistics.median(less_ms),
        spread(floor_ms) if floor_ms else "-",
        "%.2f" % (statistics.median(floor_ms) / statistics.median(less_ms)) if floor_ms else "-"))
print("\nratio per round (textshow / less): " + "; ".join(
    "%s %s" % (kind, " ".join("%.2f" % (o / l) for o, l in zip(readings[("cpu", kind, "16")], readings[("cpu", kind, "less")])))
    for kind in KINDS))
