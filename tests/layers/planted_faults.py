#!/usr/bin/env python3
"""The layer check catches what it is there for: each planted fault, in a copy of the tree, makes
it fail and names the file; the tree as it stands passes."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(sys.argv[1]).resolve()
CHECK = SOURCE / "tools" / "check_layers.py"
PLANTS = [
    ("src/prompts/messages.cpp", "#include <unistd.h>\n", "<unistd.h>"),
    ("src/viewer/links.cpp", '#include "platform/posix/terminal_machine.h"\n', "the core includes no platform"),
    ("src/screen/text_screen.cpp", "#include <vector>\n", "<vector>"),
    ("src/output/print_job.cpp", '#include "viewer/program.h"\n', "goes up or sideways"),
    ("src/platform/posix/keys.cpp", '#include "platform/windows/console.h"\n', "only the core and its own folder"),
    ("tools/pack/document.cpp", '#include "platform/posix/terminal_machine.h"\n', "the tool takes only"),
    ("src/platform/windows/console_input.cpp", "Keystroke keys[64];\n", "writes the key queue again"),
    ("src/platform/dos/pc_machine.h", "void (*cleanup_)(void*) = nullptr;\n", "writes the ending cleanup again"),
    ("src/platform/windows/console_keys.cpp", "constexpr uint8_t kLetters[26] = {30, 48, 46, 32};\n",
     "writes the PC's keystroke table again"),
    ("src/platform/posix/frame_output.cpp", "constexpr int kMinRows = kScreenRows - 1;\n", "writes the small-window rule again"),
]


def run(root):
    return subprocess.run([sys.executable, str(CHECK), "--root", str(root)], capture_output=True, text=True)


def main():
    faults = 0
    clean = run(SOURCE)
    if clean.returncode != 0:
        print("the tree as it stands fails:\n" + clean.stdout)
        faults += 1
    for path, line, expect in PLANTS:
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            for part in ("src", "tools"):
                shutil.copytree(SOURCE / part, root / part)
            target = root / path
            target.write_text(line + target.read_text(encoding="utf-8"), encoding="utf-8")
            result = run(root)
            found = result.returncode == 1 and path in result.stdout and expect in result.stdout
            print(("caught" if found else "MISSED") + f": {line.strip()} in {path}")
            faults += not found
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
