#!/usr/bin/env python3
"""textshow beside less on the same text, in an 80 x 25 pty, with ../shared/tools/ptybench.py:
bytes per step (median and minimum over the runs) and CPU per 1000 Down/Up keys (from the
process's own accounting, per step), in 16 colours, 256 colours and without colour, as xterm
(TERM=xterm-256color with XTERM_VERSION) and as tmux (TERM=tmux-256color with TMUX).

  bench/versus_less.py BUILD_DIR PTYBENCH SAMPLE [RUNS]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

build, ptybench, sample = sys.argv[1:4]
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
work = tempfile.mkdtemp(prefix="versus-less-")
program = os.path.join(work, "sample")
subprocess.run([os.path.join(build, "textshow-pack"), "--cp437", "--keep-tabs", sample, program], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

# The search row searches a word on the first page ("warranty", line 14: a scroll of three
# lines); "twelve" (line 255) jumps.
STEPS = ["first", "Down", "Up", "PgDn", "PgUp", "End", "Home", "find", "search", "again", "jump", "end"]
OURS = "first,Down,Up,PgDn,PgUp,End,Home,find=F,search=text:warranty\\r,again=F,jump=text:twelve\\r,end=Esc"
LESS = "first,Down,Up,PgDn,PgUp,End,Home,find=/,search=text:warranty\\r,again=/,jump=text:twelve\\r,end=q"
# 1000 keys that all move the page: five times 100 lines down and back.
KEYS = "first,PgDn,PgDn," + ",".join(["Down*100,Up*100"] * 5) + ","
TERMINALS = {
    "xterm": ["--term", "xterm-256color", "--env", "XTERM_VERSION=XTerm(379)", "--unset", "TMUX"],
    "tmux": ["--term", "tmux-256color", "--env", "TMUX=/tmp/tmux-0/bench,1,0", "--unset", "XTERM_VERSION"],
}
LESS_ENV = ["--unset", "LESS", "--unset", "LESSOPEN", "--unset", "LESSCLOSE", "--env", "LESSHISTFILE=-"]


def bench(script, command, options, repeat, settle="0.03"):
    out = os.path.join(work, "runs.jsonl")
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["python3", ptybench, "--repeat", str(repeat), "--warmup", "1", "--settle", settle, "--response-wait", "0.3", "--script",
                    script, "--json", out] + options + ["--"] + command, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return [json.loads(line) for line in open(out) if '"steps"' in line and json.loads(line).get("type") == "run"]


def bytes_of(results):
    table = {}
    for name in STEPS:
        values = [next(s["bytes"] for s in r["steps"] if s["label"] == name) for r in results]
        table[name] = (statistics.median(values), min(values))
    return table


def cpu_per_1000(results):
    values = [sum(s["cpu_ms"] or 0 for s in r["steps"] if s["label"].startswith(("Down#", "Up#"))) for r in results]
    return statistics.median(values), min(values)


rows = {}
for terminal, options in TERMINALS.items():
    for mode in ("16", "256", "mono"):
        env = options + ["--env", "TEXTSHOW_COLORS=" + mode, "--unset", "NO_COLOR"]
        rows[(terminal, mode)] = (bytes_of(bench(OURS, [program], env, runs)),
                                  cpu_per_1000(bench(KEYS + "end=Esc", [program], env, runs, "0.005")))
    less = options + LESS_ENV
    rows[(terminal, "less")] = (bytes_of(bench(LESS, ["less", sample], less, runs)),
                                cpu_per_1000(bench(KEYS + "end=q", ["less", sample], less, runs, "0.005")))

columns = [(t, m) for t in TERMINALS for m in ("16", "256", "mono", "less")]
print("bytes per step, median (minimum) of %d runs" % runs)
print("| step | " + " | ".join("%s %s" % c for c in columns) + " |")
print("|---" * (len(columns) + 1) + "|")
for name in STEPS:
    cells = []
    for c in columns:
        median, low = rows[c][0][name]
        cells.append("%g" % median if median == low else "%g (%g)" % (median, low))
    print("| %s | %s |" % (name, " | ".join(cells)))
cells = ["%.0f (%.0f)" % rows[c][1] for c in columns]
print("| CPU ms per 1000 Down/Up | %s |" % " | ".join(cells))
