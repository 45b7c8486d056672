#!/usr/bin/env python3
"""End-to-end tests of the Windows programs under wine, in tmux: the console program's screen
(text and colours, read with capture-pane) against the scripted machine's frames for the same
keys, its files, printer output, exit codes and the console it leaves, and textshow-pack.exe
against the Linux tool.

  wine_console.py prefix-start | prefix-stop | CASE
Every case runs in a tmux server and a folder of its own; all share one wine prefix and one
persistent wineserver, which prefix-start prepares and prefix-stop ends.
"""
import itertools
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import screen  # noqa: E402  the capture's cells with their colours

BUILD = os.environ["TEXTSHOW_BUILD_DIR"]
WINDOWS = os.path.join(BUILD, "windows")
PREFIX = os.path.join(BUILD, "wine-prefix")
ORACLE = os.path.join(BUILD, "windows_expected")
PACK = os.path.join(BUILD, "textshow-pack")


def wine_env(**extra):
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.pop("DISPLAY", None)  # a console program then gets the terminal as its console
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra)
    return env


def prefix_start():
    started = time.monotonic()
    # A server that stays until prefix-stop; one that runs already (exit code 2) is kept. It
    # and what wineboot starts must not hold the test's output open, or the test never ends.
    os.makedirs(PREFIX, exist_ok=True)
    quiet = dict(env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 start_new_session=True)
    if subprocess.run(["wineserver", "-p"], **quiet).returncode not in (0, 2):
        raise SystemExit("wineserver did not start")
    subprocess.run(["wineboot", "-i"], check=True, **quiet)
    print("wine prefix ready in %.1f s" % (time.monotonic() - started))


def prefix_stop():
    subprocess.run(["wineserver", "-k"], env=wine_env())


# Keys: the tmux keys that make the console report the key, and the BIOS keystroke the
# scripted machine gets for it. tmux's own Home and End (ESC [1~ and ESC [4~) reach a wine
# console with no key code, so the xterm forms are sent.
KEYS = {
    "Down": (["Down"], 0, 80), "Up": (["Up"], 0, 72), "PgDn": (["PgDn"], 0, 81), "PgUp": (["PgUp"], 0, 73),
    "Home": (["-H", "1b", "5b", "48"], 0, 71), "End": (["-H", "1b", "5b", "46"], 0, 79),
    "C-PgUp": (["C-PgUp"], 0, 132), "C-PgDn": (["C-PgDn"], 0, 118),
    "Left": (["Left"], 0, 75), "Right": (["Right"], 0, 77), "Ins": (["IC"], 0, 82), "Del": (["DC"], 0, 83),
    "BSpace": (["BSpace"], 8, 14), "Enter": (["Enter"], 13, 28), "Escape": (["Escape"], 27, 1),
    "Space": (["Space"], 32, 57), "M-F1": (["M-F1"], 0, 104), "S-F3": (["S-F3"], 0, 86),
}


def key(token):
    """(tmux arguments, character, scan) of a token: a named key, or one plain character."""
    if token in KEYS:
        return KEYS[token]
    assert len(token) == 1, token
    return (["-l", token], ord(token), 0)


def tokens(*parts):
    """Named keys as they are, other words as their characters one by one."""
    out = []
    for p in parts:
        out.extend([p] if p in KEYS else list(p))
    return out


class Failure(Exception):
    pass


SESSIONS = itertools.count()


class Session:
    """A program under wine in a tmux server of its own, in the folder `work`."""

    def __init__(self, work, program, args="", env=None, rows=25, columns=80, line=None):
        self.work = work
        # A number of its own: an id() comes again once its object has gone, and a new server
        # on the socket of one still ending fails to start.
        self.socket = "textshow-wine-%d-%d" % (os.getpid(), next(SESSIONS))
        self.code_file = os.path.join(work, "code")
        line = line or " ".join([program] + ([shlex.quote(args)] if args else []))
        command = "wine %s; echo $? > '%s'; sleep 60" % (line, self.code_file)
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-s", "main",
                        "-x", str(columns), "-y", str(rows), "-c", work, command, ";",
                        "set-option", "-g", "status", "off"], env=wine_env(**(env or {})), check=True)

    def tm(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True).stdout

    def send(self, token):
        self.tm("send-keys", "-t", "main", *key(token)[0])

    def cells(self):
        return screen.cells(self.tm("capture-pane", "-p", "-e", "-N", "-t", "main"))

    def cursor(self):
        x, y, shown = self.tm("display", "-p", "-t", "main", "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, shown == "1"

    def text(self):
        return self.tm("capture-pane", "-p", "-t", "main")

    def exit_code(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.code_file) and open(self.code_file).read().strip():
                return int(open(self.code_file).read())
            time.sleep(0.05)
        raise Failure("the program did not end; the screen:\n" + self.text())

    def close(self):
        self.tm("kill-server")


def colour(value, default):
    return default if value == "-" else int(value)


def differences(cells, expected, first_row=1):
    """The cells where the capture differs from the expected frame: character or colours."""
    diff = []
    rows, _ = expected
    for r in range(first_row, 26):
        glyphs, attrs = rows[r - 1]
        line = cells[r - first_row] if r - first_row < len(cells) else []
        for c in range(1, 81):
            ch, fg, bg = line[c - 1] if c - 1 < len(line) else (" ", "-", "-")
            want = glyphs[c - 1]
            attr = int(attrs[2 * (c - 1):2 * c], 16)
            if ch != want or colour(fg, 7) != attr & 15 or colour(bg, 0) != attr >> 4:
                diff.append("row %d column %d: %r %s/%s, expected %r %X" % (r, c, ch, fg, bg, want, attr))
    return diff


def oracle(program, keys, args="", work=None, printed=None, options=()):
    """The scripted machine's frames at every key read, its cursors, and its exit code."""
    command = [ORACLE, program] + list(options)
    if args:
        command += ["--args", args]
    if printed:
        command += ["--printed", printed]
    command += ["%d,%d" % key(t)[1:] for t in keys]
    out = subprocess.run(command, capture_output=True, text=True, encoding="utf-8", check=True, cwd=work).stdout
    frames, lines = [], out.split("\n")
    i = 0
    while lines[i].startswith("screen"):
        rows = [tuple(line.split("\t")) for line in lines[i + 1:i + 26]]
        _, column, row, shown = lines[i + 26].split()
        frames.append((rows, (int(column), int(row), shown == "1")))
        i += 27
    return frames, int(lines[i].split()[1])


def wait_for_frame(session, frame, what, first_row=1, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        diff = differences(session.cells(), frame, first_row)
        cursor_ok = True
        want = frame[1]
        if not diff and want[2] and want[1] >= first_row:
            cursor_ok = session.cursor() == (want[0], want[1] - first_row + 1, True)
        if not diff and cursor_ok:
            return
        if time.monotonic() > deadline:
            detail = "\n".join(diff[:12]) if diff else "cursor at %s, expected %s" % (session.cursor(), want)
            raise Failure("%s: the console differs from the scripted machine\n%s\n--- screen:\n%s"
                          % (what, detail, session.text()))
        time.sleep(0.05)


def scripted(work, program, keys, args="", env=None, first_row=1, rows=25, options=()):
    """Runs the keys on the scripted machine and on the console, one key at a time, each screen
    held to the scripted machine's; the session is left running for more checks."""
    frames, code = oracle(program, keys, args, work=os.path.join(work, "oracle"), options=options)
    session = Session(work, program, args, env, rows=rows)
    try:
        wait_for_frame(session, frames[0], "at the start", first_row)
        # wine's console host may still be taking over the terminal when the first frame shows:
        # a key sent at once was seen lost (twice, each in the first run after a build).
        time.sleep(0.3)
        for n, token in enumerate(keys, start=1):
            session.send(token)
            if n < len(frames):
                wait_for_frame(session, frames[n], "after %s (key %d)" % (token, n), first_row)
    except Exception:
        session.close()
        raise
    return session, code


def packed(work, document, name="doc.exe", base="textshow.exe"):
    """A copy of a Windows program with the document, packed by the Linux tool."""
    source = os.path.join(work, "doc.txt")
    with open(source, "wb") as f:
        f.write(document)
    out = os.path.join(work, name)
    subprocess.run([PACK, "--cp437", "--keep-tabs", "--program", os.path.join(WINDOWS, base), source, out],
                   check=True, capture_output=True)
    return out


def numbered(header, count):
    return header + b"".join(b"Line %d\r\n" % n for n in range(1, count + 1))


# The cases.

def case_startup(work):
    """The manual's first page with its title, in its own colours; Esc ends with exit code 0."""
    session, _ = scripted(work, os.path.join(WINDOWS, "textshow.exe"), [])
    try:
        session.send("Escape")
        if session.exit_code() != 0:
            raise Failure("Esc: exit code %d" % session.exit_code())
    finally:
        session.close()


def case_navigation(work):
    keys = ["Down", "Down", "Space", "PgDn", "PgDn", "Up", "PgUp", "End", "Home", "C-PgDn", "C-PgUp",
            "M-F1", "S-F3", "Home"]
    session, _ = scripted(work, packed(work, numbered(b"fNavigation\r\n", 100)), keys)
    session.close()


def case_link(work):
    """A menu entry of the manual, and back."""
    session, _ = scripted(work, os.path.join(WINDOWS, "textshow.exe"), ["2", "Home", "7"])
    session.close()


def case_find_repeat(work):
    doc = numbered(b"fFinding\r\n", 60).replace(b"Line 30", b"Line 30 apple").replace(b"Line 50", b"Line 50 Apple")
    keys = tokens("F", "apple", "Enter", "R", "R", "f", "Enter", "F", "zzz", "Enter")
    session, _ = scripted(work, packed(work, doc), keys)
    session.close()


def case_editor(work):
    keys = tokens("F", "abc", "Left", "Left", "Ins", "x", "Home", "Del", "End", "BSpace", "Right", "Ins", "yz",
                  "Escape", "F", "Escape")
    session, _ = scripted(work, packed(work, numbered(b"fEditing\r\n", 30)), keys)
    session.close()


# A form with codes, links, a tab and characters outside ASCII, in code page 437, and what a
# save makes of it: UTF-8 text, codes and link targets gone, the tab as 8 blanks; or the PC's
# bytes (TEXTSHOW_SAVE=cp437).
SAMPLE = (b"fSaving\r\n" b"Cr\x8ame fra\x8cche\tand \x06bold\x05, \x03under\x04, \x10italic\x11\r\n"
          b"\x0f" b"3Menu entry \x0f" b"1\x06x\x05\r\n" b"\xda\xc4\xbf \x9c" b"5 \xe1\r\n")
SAMPLE_TEXT = ["Crème fraîche        and bold, under, italic", "Menu entry x", "┌─┐ £5 ß"]
SAMPLE_PC = (b"Cr\x8ame fra\x8cche        and \x06bold\x05, \x03under\x04, \x10italic\x11\r\n"
             b"Menu entry \x06x\x05\r\n\xda\xc4\xbf \x9c" b"5 \xe1\r\n")


def saved(work, name, timeout=10):
    path = os.path.join(work, name)
    deadline = time.monotonic() + timeout
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.3)
    return open(path, "rb").read() if os.path.exists(path) else None


def case_print_to_file(work):
    """The offered OUTFILE.TXT: UTF-8 text with CR LF; saved again after the question."""
    program = packed(work, SAMPLE + numbered(b"", 40))
    keys = tokens("P", "F", "Enter")
    session, _ = scripted(work, program, keys)
    try:
        got = saved(work, "OUTFILE.TXT")
        want_head = "".join(line + "\r\n" for line in SAMPLE_TEXT).encode()
        if got is None or not got.startswith(want_head) or not got.endswith(b"Line 40\r\n"):
            raise Failure("OUTFILE.TXT is not the text with CR LF:\n%r" % (got or b"")[:200])
        want = open(os.path.join(work, "oracle", "OUTFILE.TXT"), "rb").read()
        if got != want:
            raise Failure("OUTFILE.TXT differs from the scripted machine's:\n%r\n%r" % (got[:200], want[:200]))
        # Saved again: the question, and the old file replaced only when the job is done.
        for t in ("P", "F", "Enter"):
            session.send(t)
        time.sleep(0.5)
        if "Overwrite" not in session.text():
            raise Failure("no question before the file is replaced:\n" + session.text())
        session.send("y")
        time.sleep(1)
        if open(os.path.join(work, "OUTFILE.TXT"), "rb").read() != want or [
                n for n in os.listdir(work) if n.startswith("~textshow")]:
            raise Failure("the replaced file is not the job's, or a temporary file stayed: %s" % os.listdir(work))
    finally:
        session.close()


def case_save_pc_bytes(work):
    """TEXTSHOW_SAVE=cp437: the PC's bytes, codes and all, with CR LF."""
    program = packed(work, SAMPLE)
    session, _ = scripted(work, program, tokens("P", "F", "Enter"), env={"TEXTSHOW_SAVE": "cp437"},
                          options=["--save-cp437"])
    try:
        got = saved(work, "OUTFILE.TXT")
        if got != SAMPLE_PC:
            raise Failure("TEXTSHOW_SAVE=cp437 saved\n%r, expected\n%r" % (got, SAMPLE_PC))
    finally:
        session.close()


def case_save_long_name(work):
    """A 60-character path typed in full is the file's name: nothing is cut."""
    folder = "Documents-letters-to-the-society"
    os.makedirs(os.path.join(work, folder))
    name = folder + "\\" + "application-form-2025.txt"
    name += "x" * (60 - len(name))
    assert len(name) == 60
    session, _ = scripted(work, packed(work, SAMPLE), tokens("P", "F", name, "Enter"))
    try:
        on_disk = os.path.join(work, folder, name.split("\\")[1])
        if saved(work, on_disk) is None:
            raise Failure("no file %s; the folder holds %s" % (name, os.listdir(os.path.join(work, folder))))
    finally:
        session.close()


def print_job(work, printer, printed, before=b""):
    """Prints a document with TEXTSHOW_PRINTER set to `printer`; the bytes that reach the file
    `printed` must be `before` and then the scripted printer's."""
    doc = b"pPrinting\r\n" + b"A\x06B\x05\tC\r\n" + numbered(b"", 70)
    program = packed(work, doc)
    keys = tokens("P", "Enter", "n")
    frames, _ = oracle(program, keys, work=os.path.join(work, "oracle"), printed=os.path.join(work, "expected.prn"))
    want = before + open(os.path.join(work, "expected.prn"), "rb").read()
    session = Session(work, program, env={"TEXTSHOW_PRINTER": printer})
    try:
        wait_for_frame(session, frames[0], "at the start")
        for n, token in enumerate(keys, start=1):
            session.send(token)
            if n < len(frames):
                wait_for_frame(session, frames[n], "after %s" % token)
        path = os.path.join(work, printed)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and (not os.path.exists(path) or open(path, "rb").read() != want):
            time.sleep(0.1)
        got = open(path, "rb").read() if os.path.exists(path) else b""
        if got != want:
            raise Failure("%s got %d bytes, expected %d:\n%r\n%r" % (printer, len(got), len(want), got[:120],
                                                                     want[:120]))
    finally:
        session.close()


def case_print_to_command(work):
    """A printer command gets the printer's bytes, page layout and codes, on its input."""
    probe = subprocess.run(["winepath", "-w", os.path.join(WINDOWS, "console-probe.exe")], env=wine_env(),
                           capture_output=True, text=True).stdout.strip()
    print_job(work, "|%s --copy printed.prn" % probe, "printed.prn")


def case_print_to_file_printer(work):
    """A printer that is an existing file: the job is appended to it."""
    with open(os.path.join(work, "printer.prn"), "wb") as f:
        f.write(b"EARLIER JOB\r\n")
    print_job(work, "printer.prn", "printer.prn", before=b"EARLIER JOB\r\n")


def case_drawn_page(work):
    """What a queue drawn through its driver gets, the job's styled text, drawn as pages into
    metafiles and read back: the lines where the page puts them, bold, underline and italic
    where the codes are, a page at each form feed (page length 13: a line a page)."""
    program = packed(work, SAMPLE.replace(b"fSaving", b"pSaving"))
    stream = os.path.join(work, "styled.prn")
    oracle(program, tokens("P", "13", "Enter", "n"), work=os.path.join(work, "oracle"), printed=stream,
           options=["--drawn-printer"])
    # Into a file, not a pipe: what wine starts for the drawing may hold a pipe open long after.
    report = os.path.join(work, "drawn.txt")
    with open(report, "wb") as out:
        subprocess.run(["wine", os.path.join(WINDOWS, "page-drawing.exe"), stream, "13"], env=wine_env(),
                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL, check=True)
    drawn = open(report, "rb").read().decode("utf-8").splitlines()

    def runs(page, row, pieces):
        out, column = [], 1
        for style, text in pieces:
            out.append("%d %d %d %s %s" % (page, row, column, style, text))
            column += len(text)
        return out

    want = []
    for page, pieces in enumerate([[("-", "Crème fraîche        and "), ("b", "bold"), ("-", ", "), ("u", "under"),
                                    ("-", ", "), ("i", "italic")],
                                   [("-", "Menu entry "), ("b", "x")], [("-", "┌─┐ £5 ß")]], start=1):
        want += runs(page, 1, [("-", "%73d." % page)]) + runs(page, 7, pieces)
    want.append("pages 3")
    if drawn != want:
        raise Failure("the drawn pages:\n%s\nexpected:\n%s" % ("\n".join(drawn), "\n".join(want)))


def case_printer_command_fails(work):
    """A printer command that fails is told with its exit status."""
    program = packed(work, numbered(b"pPrinting\r\n", 3))
    session = Session(work, program, env={"TEXTSHOW_PRINTER": "|cmd /c exit 3"})
    try:
        wait_text(session, "Esc to exit")
        time.sleep(0.3)
        for t in tokens("P", "Enter", "n"):
            session.send(t)
        wait_text(session, "Printer command failed, status 3")
    finally:
        session.close()


def case_printer_command_keeps_off_the_keys(work):
    """A printer command that reads the console reads none of the reader's keys: Esc, given
    while it waits, ends the job."""
    program = packed(work, b"pPrinting\r\nText\r\n")
    session = Session(work, program, env={"TEXTSHOW_PRINTER": "|cmd /c type con > con.txt"})
    try:
        wait_text(session, "Esc to exit")
        for t in tokens("P", "Enter", "n"):
            session.send(t)
        wait_text(session, "PRINTING")
        time.sleep(1)
        for t in tokens("abc", "Enter", "Escape"):
            session.send(t)
        deadline = time.monotonic() + 5
        while "PRINTING" in session.text():
            if time.monotonic() > deadline:
                raise Failure("Esc did not end the job of a command that reads the console:\n" + session.text())
            time.sleep(0.05)
        got = open(os.path.join(work, "con.txt"), "rb").read() if os.path.exists(os.path.join(work, "con.txt")) else b""
        if b"abc" in got:
            raise Failure("the printer command read the reader's keys: %r" % got)
    finally:
        session.close()


def case_printer_not_ready(work):
    """No default printer under wine, and so LPT1, which is not there either: the beep and the
    message."""
    program = packed(work, b"pPrinting\r\nText\r\n")
    session = Session(work, program)
    try:
        wait_text(session, "Esc to exit")
        session.send("P")
        wait_text(session, "PRINTER NOT READY")
    finally:
        session.close()


def wait_text(session, text, timeout=10):
    deadline = time.monotonic() + timeout
    while text not in session.text():
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for %r; the screen:\n%s" % (text, session.text()))
        time.sleep(0.05)


def console_state(work, name):
    with open(os.path.join(work, name)) as f:
        return f.read().strip()


def case_break(work):
    """Ctrl-C: exit code 255, "^C" where the cursor stood, and the console as it was found:
    the user's screen buffer active, its input mode back. The probe starts the program in its
    own console and looks at the console before and after."""
    probe = os.path.join(WINDOWS, "console-probe.exe")
    program = subprocess.run(["winepath", "-w", os.path.join(WINDOWS, "textshow.exe")], env=wine_env(),
                             capture_output=True, text=True).stdout.strip()
    session = Session(work, None, line="%s --run before.txt after.txt '%s'" % (probe, program))
    try:
        wait_text(session, "Esc to exit")
        session.tm("send-keys", "-t", "main", "C-c")
        code = session.exit_code()
        if code != 255:
            raise Failure("exit code %d after Ctrl-C, expected 255" % code)
        before, after = console_state(work, "before.txt"), console_state(work, "after.txt")
        if before != after or "active=user" not in after:
            raise Failure("the console after Ctrl-C is not as it was: before %r, after %r" % (before, after))
        if "^C" not in session.text():
            raise Failure("no ^C where the cursor stood:\n" + session.text())
    finally:
        session.close()


def stuck_file_job(work):
    """The program with a file job into a pipe that never reads, waiting for it to take bytes:
    the session and the pipe's holder."""
    pipe = "\\\\.\\pipe\\ts%d" % os.getpid()
    holder = subprocess.Popen(["wine", os.path.join(WINDOWS, "console-probe.exe"), "--hold-pipe", pipe],
                              env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = packed(work, numbered(b"fBig\r\n", 1500))
    session = Session(work, program)
    try:
        wait_text(session, "Esc to exit")
        # As in scripted(): wine's console host may still be taking the terminal over. On a
        # loaded machine its keys come late.
        time.sleep(0.5)
        session.send("P")
        wait_text(session, "Send to \"P\"rinter", timeout=20)
        session.send("F")
        wait_text(session, "Send to file:", timeout=20)
        session.tm("send-keys", "-t", "main", "-l", pipe)
        session.send("Enter")
        deadline = time.monotonic() + 10
        while "SENDING TO FILE" not in session.text() and "Overwrite" not in session.text():
            if time.monotonic() > deadline:
                raise Failure("the job did not start:\n" + session.text())
            time.sleep(0.05)
        if "Overwrite" in session.text():
            session.send("y")
        wait_text(session, "SENDING TO FILE")
        time.sleep(0.5)
        if "SENDING TO FILE" not in session.text():
            raise Failure("the job ended although the pipe takes nothing:\n" + session.text())
    except Exception:
        session.close()
        holder.kill()
        raise
    return session, holder


def case_stuck_output(work):
    """A file job into a pipe that never reads waits with the keys served: Ctrl-C ends the
    program with exit code 255 while the write is pending."""
    session, holder = stuck_file_job(work)
    try:
        session.tm("send-keys", "-t", "main", "C-c")
        code = session.exit_code()
        if code != 255:
            raise Failure("Ctrl-C while the write waits: exit code %d" % code)
    finally:
        session.close()
        holder.kill()


def case_stuck_output_escape(work):
    """Esc typed behind a full key queue while the file job waits gives the job up, as on
    POSIX, and the next Esc ends the program with exit code 0."""
    session, holder = stuck_file_job(work)
    try:
        session.tm("send-keys", "-t", "main", "-l", "x" * 100)
        time.sleep(0.5)
        session.send("Escape")
        deadline = time.monotonic() + 5
        while "SENDING TO FILE" in session.text():
            if time.monotonic() > deadline:
                raise Failure("Esc behind 100 keys did not give the job up:\n" + session.text())
            time.sleep(0.05)
        # The job's message stands for 2 s, and the keys typed ahead are read after it: an Esc
        # typed before they are is lost behind them, as behind a full BIOS buffer. So Esc is
        # typed again until one ends the program, for as long as a loaded machine may take.
        deadline = time.monotonic() + 30
        code = None
        while code is None:
            session.send("Escape")
            try:
                code = session.exit_code(timeout=1)
            except Failure:
                if time.monotonic() > deadline:
                    raise
        if code != 0:
            raise Failure("Esc after the job was given up: exit code %d" % code)
    finally:
        session.close()
        holder.kill()


def case_break_at_once(work):
    """Ctrl-C is taken when it reaches the program: while a message stands, and behind 3,000
    typed Repeats of a failed search, no later than Ctrl-C on the page with nothing before it."""
    times = {}
    for name, search, ahead in (("on the page", False, 0), ("while a message stands", True, 0),
                                ("behind 3000 Repeats", True, 3000)):
        session = Session(work, os.path.join(WINDOWS, "textshow.exe"))
        try:
            wait_text(session, "Esc to exit")
            time.sleep(0.3)
            if search:
                session.send("F")
                session.tm("send-keys", "-t", "main", "-l", "qqqzzzqqq")
                session.send("Enter")
                wait_text(session, "NOT FOUND")
            if ahead:
                session.tm("send-keys", "-t", "main", "-l", "r" * ahead)
            started = time.monotonic()
            session.tm("send-keys", "-t", "main", "C-c")
            code = session.exit_code(timeout=60)
            times[name] = time.monotonic() - started
        finally:
            session.close()
        os.remove(os.path.join(work, "code"))
        if code != 255:
            raise Failure("Ctrl-C %s: exit code %d" % (name, code))
    print("; ".join("Ctrl-C %s ended it in %.2f s" % item for item in times.items()))
    for name, seconds in times.items():
        if seconds > times["on the page"] + 1.0:
            raise Failure("Ctrl-C %s took %.2f s, on the page %.2f s" % (name, seconds, times["on the page"]))


def start_save(work, program, name):
    """The program in a session at its first page, with P F and the name typed, Enter not yet."""
    session = Session(work, program)
    wait_text(session, "Esc to exit")
    time.sleep(0.3)
    for t in ("P", "F"):
        session.send(t)
    wait_text(session, "Send to file:")
    for _ in range(len("OUTFILE.TXT")):  # the name offered
        session.send("BSpace")
    session.tm("send-keys", "-t", "main", "-l", name)
    return session


def refused_save(work, program, name):
    """Saves over `name` (Enter, Y to the question): the dialog's refusal, never a full disk."""
    session = start_save(work, program, name)
    try:
        session.send("Enter")
        wait_text(session, "Overwrite")
        session.send("y")
        wait_text(session, "File not found")
        if "Out of disk space" in session.text():
            raise Failure("told as a full disk:\n" + session.text())
    finally:
        session.close()


def leftovers(work):
    return [n for n in os.listdir(work) if n.startswith("~textshow")]


def case_break_during_save(work):
    """Ctrl-C in the middle of a save (under wine a job of 18 KB takes about two seconds):
    exit code 255, no new file under its name, an old one with its text, nothing left beside
    it. Esc there ends the job and keeps what was written."""
    program = packed(work, numbered(b"fBig\r\n", 1800))
    whole = numbered(b"", 1800)
    path = os.path.join(work, "SAVED.TXT")
    for existing, end in ((False, "C-c"), (True, "C-c"), (False, "Escape")):
        if existing:
            with open(path, "wb") as f:
                f.write(b"old\r\n")
        session = start_save(work, program, "SAVED.TXT")
        try:
            session.tm("send-keys", "-t", "main", *(["Enter", "y"] if existing else ["Enter"]))
            wait_text(session, "SENDING TO FILE")
            time.sleep(0.3)
            session.tm("send-keys", "-t", "main", end)
            if end == "Escape":
                wait_text(session, "Esc to exit")
                session.send("Escape")
            code = session.exit_code()
            if code != (0 if end == "Escape" else 255):
                raise Failure("exit code %d after %s" % (code, end))
            if existing and open(path, "rb").read() not in (b"old\r\n", whole):
                raise Failure("the old file was changed: %d bytes" % os.path.getsize(path))
            # A job that ran to its end before the key (a machine far faster) leaves the whole file.
            if not existing and end == "C-c" and os.path.exists(path) and open(path, "rb").read() != whole:
                raise Failure("a new file of %d bytes was left under its name" % os.path.getsize(path))
            if end == "Escape" and not os.path.exists(path):
                raise Failure("Esc did not keep what was written")
            if leftovers(work):
                raise Failure("left beside it: %s" % leftovers(work))
        finally:
            session.close()
            os.remove(os.path.join(work, "code"))
            if os.path.exists(path):
                os.remove(path)


def case_unwritable_file(work):
    """A file another program holds open for writing, and a read-only one, are refused at once with the dialog's
    message, not written and then told as a full disk; the file stays as it was."""
    path = os.path.join(work, "HELD.TXT")
    holder = subprocess.Popen(["wine", os.path.join(WINDOWS, "console-probe.exe"), "--hold-file",
                               "HELD.TXT"], cwd=work, env=wine_env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    program = packed(work, numbered(b"fSaving\r\n", 40))
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(path) or os.path.getsize(path) == 0:
            if time.monotonic() > deadline:
                raise Failure("the holder did not start")
            time.sleep(0.05)
        refused_save(work, program, "HELD.TXT")
        if open(path, "rb").read() != b"held\r\n" or leftovers(work):
            raise Failure("the held file changed, or something was left: %s" % os.listdir(work))
    finally:
        holder.kill()
    # A read-only file (mode 0444, which wine shows as the read-only attribute): the same.
    path = os.path.join(work, "READONLY.TXT")
    with open(path, "wb") as f:
        f.write(b"kept\r\n")
    os.chmod(path, 0o444)
    refused_save(work, program, "READONLY.TXT")
    if open(path, "rb").read() != b"kept\r\n" or leftovers(work):
        raise Failure("the read-only file changed, or something was left: %s" % os.listdir(work))


def case_console_as_file(work):
    """The console as the file (CONOUT$, CON) or as the printer is refused with the dialog's
    message: the document's bytes would reach the screen as its codes."""
    program = packed(work, numbered(b"fSaving\r\n", 40))
    for name in ("CONOUT$", "CON"):
        refused_save(work, program, name)
    # And as the printer.
    program = packed(work, b"pPrinting\r\n" + numbered(b"", 40))
    session = Session(work, program, env={"TEXTSHOW_PRINTER": "CONOUT$"})
    try:
        wait_text(session, "Esc to exit")
        time.sleep(0.3)
        for t in tokens("P", "Enter", "n"):
            session.send(t)
        wait_text(session, "PRINTER NOT READY")
    finally:
        session.close()


def case_colour_argument(work):
    session = Session(work, os.path.join(WINDOWS, "textshow.exe"), "19")
    try:
        code = session.exit_code()
        if code != 0 or "Valid colours 0..18" not in session.text():
            raise Failure("exit code %d, screen:\n%s" % (code, session.text()))
    finally:
        session.close()
    # A valid one selects the scheme, as on the scripted machine.
    session, _ = scripted(work, os.path.join(WINDOWS, "textshow.exe"), [], args="$0A")
    session.close()


def case_options(work):
    """--help, -h and /? print the usage, --version the version, to standard output (a pipe, and
    the console) with exit code 0; another rejected argument still gets "Valid colours 0..18"."""
    program = os.path.join(WINDOWS, "textshow.exe")
    usage = b"Usage: textshow [SCHEME | --help | /? | --version]\r\n"
    for argument, first in (("--help", usage), ("-h", usage), ("/?", usage), ("--version", b"textshow 1.0.0\r\n")):
        got = subprocess.run(["wine", program, argument], capture_output=True, env=wine_env(), cwd=work)
        if got.returncode != 0 or not got.stdout.startswith(first):
            raise Failure("%s through a pipe: exit %d, %r" % (argument, got.returncode, got.stdout[:200]))
        if first == usage and (b"TEXTSHOW_PRINTER" not in got.stdout or b"Keys:" not in got.stdout):
            raise Failure("%s: the usage lacks the keys or the environment: %r" % (argument, got.stdout))
    for argument, text in (("/?", "Usage: textshow"), ("--helps", "Valid colours 0..18")):
        session = Session(work, program, argument)
        try:
            code = session.exit_code()
            if code != 0 or text not in session.text():
                raise Failure("%s in the console: exit code %d, screen:\n%s" % (argument, code, session.text()))
        finally:
            session.close()
        os.remove(os.path.join(work, "code"))


def case_sizes(work):
    """80 x 24: the title row left out; larger: the screen at the top-left and nothing around
    it; smaller: the notice, where Esc ends the program. Wine's console keeps the size it
    started with, so each size is a start of its own."""
    program = packed(work, numbered(b"fSizes\r\n", 50))
    frames, _ = oracle(program, ["Down"], work=os.path.join(work, "oracle"))
    for rows, columns, first_row in ((24, 80, 2), (30, 100, 1)):
        session = Session(work, program, rows=rows, columns=columns)
        try:
            wait_for_frame(session, frames[0], "at %d x %d" % (columns, rows), first_row)
            session.send("Down")
            wait_for_frame(session, frames[1], "at %d x %d after Down" % (columns, rows), first_row)
            outside = [(r, c, cell) for r, line in enumerate(session.cells(), start=1) for c, cell in
                       enumerate(line, start=1) if (r > 25 or c > 80) and cell != (" ", "-", "-")]
            if outside:
                raise Failure("cells outside the screen at %d x %d: %s" % (columns, rows, outside[:5]))
        finally:
            session.close()
        if os.path.exists(os.path.join(work, "code")):
            os.remove(os.path.join(work, "code"))
    session = Session(work, program, rows=20, columns=60)
    try:
        wait_text(session, "Please enlarge the window to 80 x 24")
        session.send("Down")
        session.send("Escape")
        if session.exit_code() != 0:
            raise Failure("Esc at the notice: exit code %d" % session.exit_code())
    finally:
        session.close()


def case_plain_text(work):
    """Standard output no console: the plain text, as the Linux program writes it."""
    doc = b"fPlain\r\n\tTab, \x06bold\x05, \x0f" + b"3link, \xc9\xcd\xbb box\r\n" + numbered(b"", 5)
    program = packed(work, doc)
    linux = os.path.join(work, "linux-doc")
    source = os.path.join(work, "doc.txt")
    subprocess.run([PACK, "--cp437", "--keep-tabs", "--program", os.path.join(BUILD, "textshow"), source, linux],
                   check=True, capture_output=True)
    want = subprocess.run([linux], capture_output=True, env=dict(os.environ, LANG="C.UTF-8")).stdout
    got = subprocess.run(["wine", program], capture_output=True, env=wine_env(), cwd=work)
    if got.returncode != 0 or got.stdout != want:
        raise Failure("plain text differs (exit %d):\n%r\n%r" % (got.returncode, got.stdout, want))
    refused = subprocess.run(["wine", packed(work, b"pPrint only\r\nText\r\n", "p.exe")], capture_output=True,
                             env=wine_env(), cwd=work)
    if refused.returncode != 1 or b"may not be saved" not in refused.stderr:
        raise Failure("a document that may not be saved: exit %d, %r" % (refused.returncode, refused.stderr))


def run_tool(command, work, stdin=None):
    result = subprocess.run(command, capture_output=True, cwd=work, env=wine_env(), input=stdin)
    return result.returncode, result.stdout, result.stderr.replace(b"\r\n", b"\n")


def case_tool(work):
    """textshow-pack.exe under wine packs the same bytes as the Linux tool, both forms, to and
    from standard input and output, and says the same when it refuses."""
    exe = os.path.join(WINDOWS, "textshow-pack.exe")
    shutil.copy(os.path.join(WINDOWS, "textshow.exe"), os.path.join(work, "textshow.exe"))
    shutil.copy(os.path.join(HERE, "..", "..", "docs", "manual.tsrc"), os.path.join(work, "manual.tsrc"))
    with open(os.path.join(work, "doc.txt"), "wb") as f:
        f.write("fPrices\nTea\t3.20\nCrème brûlée ┌─┐\n".encode())
    with open(os.path.join(work, "wide.txt"), "wb") as f:
        f.write(b"x" * 81 + b"\n")
    cases = [
        ("raw", ["-p", "textshow.exe", "doc.txt", "OUT"], None),
        ("source", ["-p", "textshow.exe", "-s", "5", "manual.tsrc", "OUT"], None),
        ("stdin-stdout", ["-p", "textshow.exe", "-", "-"], b"fFrom input\nText\n"),
        ("too-wide", ["-p", "textshow.exe", "wide.txt", "OUT"], None),
        ("missing", ["-p", "textshow.exe", "nothing.txt", "OUT"], None),
        ("not-a-program", ["-p", "doc.txt", "doc.txt", "OUT"], None),
        ("the-program-itself", ["-p", "textshow.exe", "doc.txt", "textshow.exe"], None),
        ("a-folder", ["-p", "textshow.exe", "doc.txt", "folder"], None),
        ("a-name-ending-in-a-slash", ["-p", "textshow.exe", "doc.txt", "new/"], None),
    ]
    os.makedirs(os.path.join(work, "folder"))
    for name, args, stdin in cases:
        for f in ("OUT",):
            if os.path.exists(os.path.join(work, f)):
                os.remove(os.path.join(work, f))
        linux = run_tool([PACK] + args, work, stdin)
        linux_out = open(os.path.join(work, "OUT"), "rb").read() if os.path.exists(os.path.join(work, "OUT")) else None
        if linux_out is not None:
            os.remove(os.path.join(work, "OUT"))
        windows = run_tool(["wine", exe] + args, work, stdin)
        windows_out = open(os.path.join(work, "OUT"), "rb").read() if os.path.exists(os.path.join(work, "OUT")) else None
        if linux != windows or linux_out != windows_out:
            raise Failure("%s: Linux %r, wine %r (files %s)" % (name, (linux[0], linux[2]), (windows[0], windows[2]),
                                                                 linux_out == windows_out))
    # The Windows tool finds the programs beside itself, named with or without ".exe".
    beside = [("default", ["doc.txt", "OUT"], os.path.join(WINDOWS, "textshow.exe")),
              ("10k", ["-p", "textshow-10k", "doc.txt", "OUT"], os.path.join(WINDOWS, "textshow-10k.exe"))]
    for name, args, program in beside:
        linux = run_tool([PACK, "-p", program] + args[-2:], work)
        want = open(os.path.join(work, "OUT"), "rb").read()
        os.remove(os.path.join(work, "OUT"))
        windows = run_tool(["wine", exe] + args, work)
        if linux != windows or not os.path.exists(os.path.join(work, "OUT")) or \
                open(os.path.join(work, "OUT"), "rb").read() != want:
            raise Failure("%s program: Linux %r, wine %r" % (name, linux, windows))
        os.remove(os.path.join(work, "OUT"))
    # Back out of a program, as the Linux tool takes it.
    subprocess.run([PACK, "-p", "textshow.exe", "doc.txt", "doc.exe"], cwd=work, check=True, capture_output=True)
    for args in (["--extract", "doc.exe"], ["--extract", "--source", "doc.exe"]):
        if run_tool([PACK] + args, work) != run_tool(["wine", exe] + args, work):
            raise Failure("%s differs between the tools" % " ".join(args))


def case_tool_dropped(work):
    """A document dropped on textshow-pack.exe (its one argument, a full Windows path): the
    program beside the document under its name with .exe, from the textshow.exe beside the tool;
    the messages in the console as Unicode (a warning that quotes an em dash), and the window
    held until a key is pressed."""
    with open(os.path.join(work, "prices.txt"), "wb") as f:
        f.write("fPrices \u2014 spring\nTea\t3.20\n".encode())
    dropped = subprocess.run(["winepath", "-w", os.path.join(work, "prices.txt")], env=wine_env(),
                             capture_output=True, text=True, check=True).stdout.strip()
    tool = os.path.join(WINDOWS, "textshow-pack.exe")
    session = Session(work, tool, line="%s %s" % (shlex.quote(tool), shlex.quote(dropped)), columns=200)
    try:
        wait_text(session, "Press a key to close this window.", timeout=20)
        shown = session.text()
        if 'U+2014 "\u2014"' not in shown:
            raise Failure("the warning does not show the em dash; the screen:\n" + shown)
        time.sleep(0.5)
        if os.path.exists(session.code_file):
            raise Failure("the tool ended without waiting for a key")
        session.send("Space")
        code = session.exit_code()
    finally:
        session.close()
    if code != 0:
        raise Failure("exit code %d; the screen:\n%s" % (code, shown))
    subprocess.run([PACK, "-p", os.path.join(WINDOWS, "textshow.exe"), "prices.txt", "want.exe"], cwd=work,
                   check=True, capture_output=True)
    got = os.path.join(work, "prices.exe")
    if not os.path.exists(got) or open(got, "rb").read() != open(os.path.join(work, "want.exe"), "rb").read():
        raise Failure("prices.exe is not the program the Linux tool writes; the folder holds %s" % os.listdir(work))
    # Started with nothing (a double-click on the tool): the usage stays until a key.
    os.remove(session.code_file)
    session = Session(work, tool, line=shlex.quote(tool))
    try:
        wait_text(session, "Press a key to close this window.", timeout=20)
        if "Usage: textshow-pack" not in session.text():
            raise Failure("no usage shown; the screen:\n" + session.text())
        session.send("Space")
        code = session.exit_code()
    finally:
        session.close()
    if code != 2:
        raise Failure("a double-click on the tool: exit code %d, not 2" % code)


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def main(argv):
    if argv[0] == "prefix-start":
        prefix_start()
        return 0
    if argv[0] == "prefix-stop":
        prefix_stop()
        return 0
    work = tempfile.mkdtemp(prefix="textshow-wine-")
    os.makedirs(os.path.join(work, "oracle"), exist_ok=True)
    started = time.monotonic()
    try:
        CASES[argv[0]](work)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%s passed in %.1f s" % (argv[0], time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
