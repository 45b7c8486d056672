#!/usr/bin/env python3
"""The DOS program on a slow PC: DOSBox at cycles=fixed 3000 (about a slow 286 or a 386SX), the
sample text packed into TEXTSHOW.EXE, and the timer (bench/dos/timer.cpp, built as
BUILD_DIR/dos/obj/TIMER.elf.bin) around the run: it types each key when the program waits for
one and stamps the time with the PC's timer there. A key's time runs from the program's read of
it to its next read: the whole command and its frame. Medians of the runs.

  bench/dos_times.py BUILD_DIR [RUNS [PROGRAM]]      (default: build, 3 runs)

PROGRAM: another TEXTSHOW-BARE.EXE to measure (another build's), with this build's timer.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
program = sys.argv[3] if len(sys.argv) > 3 else os.path.join(build, "dos/obj/TEXTSHOW-BARE.EXE")
work = tempfile.mkdtemp(prefix="dos-times-")
PIT_HZ = 1193182

subprocess.run([os.path.join(build, "textshow-pack"), "--program", program,
                "--cp437", "--keep-tabs", os.path.join(here, "sample-20k.txt"), os.path.join(work, "DOC.EXE")],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shutil.copy(os.path.join(build, "dos/obj/TIMER.elf.bin"), os.path.join(work, "TIMER.COM"))

ESC, ENTER, DOWN, PGDN = (0x1B, 0x01), (0x0D, 0x1C), (0x00, 0x50), (0x00, 0x51)


def typed(text):
    return [(ord(ch), 0) for ch in text]


# name: (keys, which keys' times count): the key times are the index of the key in the list.
SCRIPTS = {
    "start and end": ([ESC], None),
    "PgDn": ([PGDN] * 10 + [ESC], range(0, 10)),
    "Down": ([DOWN] * 10 + [ESC], range(0, 10)),
    # "twelve" stands first on line 255; "appears" only on the last line, 419.
    "search to line 255": ([(ord("F"), 0x21)] + typed("twelve") + [ENTER, ESC], [7]),
    "search to the last line": ([(ord("F"), 0x21)] + typed("appears") + [ENTER, ESC], [8]),
}


def run(keys):
    with open(os.path.join(work, "KEYS"), "wb") as f:
        f.write(bytes(b for key in keys for b in key))
    times = os.path.join(work, "TIMES")
    if os.path.exists(times):
        os.remove(times)
    with open(os.path.join(work, "dosbox.conf"), "w") as f:
        f.write("[sdl]\nusescancodes=false\n[dosbox]\nmachine=vgaonly\nmemsize=4\n"
                "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 3000\n"
                "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                '[autoexec]\nmount c "%s"\nc:\nTIMER.COM\nexit\n' % work)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    subprocess.run(["timeout", "120", "dosbox", "-conf", "dosbox.conf", "-exit"], cwd=work, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    data = open(times, "rb").read()
    stamps = []
    for at in range(0, len(data), 6):
        ticks, count = struct.unpack_from("<IH", data, at)
        stamps.append((ticks * 65536 + ((65536 - count) & 0xFFFF)) / PIT_HZ * 1000)
    return stamps  # ms: before the start, at every wait for a key, after the end


results = {name: [] for name in SCRIPTS}
results["start"], results["end"] = [], []
for _ in range(runs):
    for name, (keys, counted) in SCRIPTS.items():
        stamps = run(keys)
        if len(stamps) != len(keys) + 2:
            sys.exit("%s: %d stamps for %d keys" % (name, len(stamps), len(keys)))
        if counted is None:
            results["start"].append(stamps[1] - stamps[0])
            results["end"].append(stamps[-1] - stamps[-2])
        else:
            results[name].append(statistics.median(stamps[i + 2] - stamps[i + 1] for i in counted))

print("DOSBox at cycles=fixed 3000, ms, median of %d runs (the slowest in brackets)" % runs)
print("| step | ms |")
print("|---|---|")
for name in ["start", "end"] + [n for n in SCRIPTS if n != "start and end"]:
    print("| %s | %.1f (%.1f) |" % (name, statistics.median(results[name]), max(results[name])))
